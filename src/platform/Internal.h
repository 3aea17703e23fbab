#pragma once
// Shared between the platform's implementation files; not part of its interface.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::internal {
// The errno a test asks opening folder `name` to fail with, or 0.
int OpenFolderFault(std::string_view name);
// The errno a test asks the next write to fail with, or 0.
int WriteFault(std::uint64_t written);
// The folder of the running executable as the system reports it.
std::string SystemProgramFolder();
// Appends `run` (well-formed UTF-8, no ASCII in it) lowered by the user's locale.
void AppendLowered(std::string& out, std::string_view run);
} // namespace platform::internal
