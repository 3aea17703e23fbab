#pragma once
// Shared between the platform's implementation files; not part of its interface.

#include <string>
#include <string_view>

namespace platform::internal {
// Appends `run` (well-formed UTF-8 without ASCII in it) lowered by the user's locale.
void AppendLowered(std::string& out, std::string_view run);
} // namespace platform::internal
