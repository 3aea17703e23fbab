#pragma once
// Class-level file operations: the present drives and opening a file or address with the
// program the desktop associates with it.

#include <cstdint>
#include <string>

class TCFile {
public:
    TCFile() = delete;

    // One lower-case letter per present drive, in alphabetical order ("acde").
    static std::string GetDrives();
    // The letters of a drive mask: bit 0 for a ... bit 25 for z; higher bits are not looked at.
    static std::string DriveLettersFromMask(std::uint32_t mask);
    // Asks the desktop to open `file` (a path or an address). Reports nothing. The whole text is
    // handed over, however long. `parameters` and `showCommand` (a show-window value) are passed
    // on where the system's opener takes them (Windows).
    static void RunFile(const std::string& file, const std::string& parameters,
                        const std::string& folder, int showCommand);
};
