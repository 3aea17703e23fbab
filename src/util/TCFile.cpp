#include "util/TCFile.h"

#include "platform/Platform.h"

std::string TCFile::GetDrives() {
    return DriveLettersFromMask(platform::LogicalDriveMask(platform::ProgramFolder()));
}

std::string TCFile::DriveLettersFromMask(std::uint32_t mask) {
    std::string letters;
    for (char letter = 'a'; letter <= 'z'; ++letter, mask >>= 1) {
        if ((mask & 1u) != 0)
            letters += letter;
    }
    return letters;
}

void TCFile::RunFile(const std::string& file, const std::string& parameters,
                     const std::string& folder, int showCommand) {
    // A failure to start the opener is not reported, as nothing could be done about it here.
    // A text with a zero character ends there, as it would in a C string.
    platform::OpenWithDesktop(file.c_str(), parameters.c_str(), folder.c_str(), showCommand);
}
