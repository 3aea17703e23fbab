/*
 * Static helpers that turn a drive bit mask into lower-case letters, read a drive letter from
 * short text, and pass a file to the desktop's opener through the platform layer.
 */
#include "util/TCFile.h"

#include "platform/Platform.h"

std::string TCFile::GetDrives(const platform::Drives& drives) {
    return DriveLettersFromMask(drives.Mask());
}

std::optional<char> TCFile::DriveLetterOf(std::string_view text) {
    if (text.size() == 2 && text[1] == ':')
        text.remove_suffix(1);
    if (text.size() != 1)
        return std::nullopt;
    // Adding 32 lower-cases an ASCII capital: 'C' (67) becomes 'c' (99).
    const char letter =
        text[0] >= 'A' && text[0] <= 'Z' ? static_cast<char>(text[0] + 32) : text[0];
    if (letter < 'a' || letter > 'z')
        return std::nullopt;
    return letter;
}

std::string TCFile::DriveLettersFromMask(std::uint32_t mask) {
    std::string letters;
    // The mask shifts once per letter, so bit 0 is tested for 'a'; mask 5 gives "ac".
    for (char letter = 'a'; letter <= 'z'; ++letter, mask >>= 1) {
        if ((mask & 1u) != 0)
            letters += letter;
    }
    return letters;
}

void TCFile::RunFile(const std::string& file, const std::string& parameters,
                     const std::string& folder, int showCommand) {
    // A text with a zero character ends there, as it would in a C string.
    platform::OpenWithDesktop(file.c_str(), parameters.c_str(), folder.c_str(), showCommand);
}
