#pragma once
// The files of a folder changed since a moment, read from the folder itself: whatever their
// size, they say what was written there since a baseline was taken.

#include <cstdint>
#include <string>
#include <vector>

namespace database {

struct ModifiedFile {
    std::string name;
    std::int64_t length = 0;
    std::int64_t disk = 0;
    std::int64_t modified = 0; // seconds since 1970 UTC
};

// The files directly in the folder `hostPath` last changed at or after `since` (seconds since
// 1970 UTC), the latest first, those of one moment by name. Throws platform::FileError naming
// the folder and the reason when it cannot be listed.
[[nodiscard]] std::vector<ModifiedFile> FilesModifiedSince(const std::string& hostPath,
                                                           std::int64_t since);

} // namespace database
