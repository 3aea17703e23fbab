#pragma once
// Class-level file operations: the present drives, drive letters, and opening a file or address
// with the program the desktop associates with it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Drives;
}

class TCFile {
public:
    TCFile() = delete;

    // One lower-case letter per present drive, in alphabetical order ("acde").
    static std::string GetDrives(const platform::Drives& drives);
    // The letters of a drive mask: bit 0 for a ... bit 25 for z; higher bits are not looked at.
    static std::string DriveLettersFromMask(std::uint32_t mask);
    // The drive letter, lower-cased, that `text` names: a letter, with or without a colon
    // ("c", "C:"); none for any other text.
    static std::optional<char> DriveLetterOf(std::string_view text);
    // Asks the desktop to open `file` (a path or an address). Throws platform::FileError naming
    // `file` and the reason when the opener cannot be started; what the opener does afterwards
    // is not waited for. The whole text is handed over, however long. `parameters` and
    // `showCommand` (a show-window value) are passed on where the system's opener takes them
    // (Windows).
    static void RunFile(const std::string& file, const std::string& parameters,
                        const std::string& folder, int showCommand);
};
