#pragma once
// From a stored folder path back to the folder on this machine. A walk stores names with A-Z
// lowered, and a loaded file may write a name in any case, so the stored text is not a host
// path: each level is looked up on the disk, letter case included.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The host path of the folder that `below` stands for under the host folder `root` (links in
// `root` resolved). `below` is
// the stored path after the drive ("\home\anna", or empty for the root itself). Each name is
// taken as it is when such a folder exists, else the folder whose name folds to the same text
// (the first in byte order when several do). None when a level is not there.
[[nodiscard]] std::optional<std::string> FindFolderOnDisk(const std::string& root,
                                                          std::string_view below);

} // namespace platform
