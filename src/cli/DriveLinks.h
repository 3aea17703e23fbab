#pragma once
// The drive links of a copy of Varnhold: a symbolic link named by one letter in its drives
// folder makes that drive stand for the folder it leads to.

#include <string>

namespace cli {

// Makes drive `letter` stand for `folder` (a full path to a folder): the link drivesFolder/letter
// is made or replaced in one step, so the drive always stands for the old folder or the new one.
// Throws platform::FileError naming what failed; a folder or file of that name is never replaced.
void AddDriveLink(const std::string& drivesFolder, char letter, const std::string& folder);

// Removes the link of drive `letter`. Throws platform::FileError when there is none, or when
// something other than a link has that name (it is left as it is).
void RemoveDriveLink(const std::string& drivesFolder, char letter);

} // namespace cli
