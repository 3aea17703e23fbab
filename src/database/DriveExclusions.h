#pragma once
// The folders a walk of a drive leaves out: this program's own folders (baselines and history)
// where they lie inside the drive, the patterns of the drive's ignore file beside its baseline,
// and those the user adds for one walk.

#include <memory>
#include <string>
#include <vector>

#include "database/Exclusions.h"

namespace platform {
struct Places;
}

namespace database {

// The lines of a pattern file in the syntax of gitignore files: LF or CR LF line ends, a UTF-8
// byte-order mark at the start skipped. Throws platform::FileError naming the file and the
// reason when it cannot be read (a missing file included), or when it is far too long to be one.
[[nodiscard]] std::vector<std::string> ReadPatternFile(const std::string& path);

// Anchored patterns for this program's folders of baselines and history, as far as they lie
// inside the host folder `hostRoot` (links resolved on both sides): a walk must not report the
// program's own files as the drive's growth.
[[nodiscard]] std::vector<std::string> OwnFolderPatterns(const platform::Places& places,
                                                         const std::string& hostRoot);

// Every pattern a walk of drive `letter` at `hostRoot` leaves folders out by: its own folders,
// then the drive's ignore file (when there is one), then `added`; a later pattern wins over an
// earlier one. Compiled with the letter case of this system's names; null when nothing is left
// out. Throws platform::FileError when the ignore file cannot be read, std::invalid_argument
// for a pattern that holds a line break.
[[nodiscard]] std::shared_ptr<const Exclusions>
DriveExclusions(const platform::Places& places, char letter, const std::string& hostRoot,
                const std::vector<std::string>& added = {});

} // namespace database
