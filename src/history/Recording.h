#pragma once
// A completed walk of a drive recorded into that drive's history, as both programs do it: the
// history folder beside the baselines, and the drive's size and free space at that moment.

#include <cstdint>
#include <optional>
#include <string>

#include "history/History.h"
#include "platform/Places.h"
#include "platform/Platform.h"

class TDataBase;

namespace history {

// The size and free space of the file system holding `root`; none when it cannot be measured,
// so that a snapshot records them as unknown, never as 0.
[[nodiscard]] std::optional<platform::DriveSpace> SpaceIfKnown(const std::string& root);

// Adds `base`, a walk of drive `letter` completed at `moment`, to the drive's history in
// `places`. Throws platform::FileError when the snapshot cannot be written.
Outcome RecordWalk(const platform::Places& places, const platform::Drives& drives, char letter,
                   const TDataBase& base, std::int64_t moment,
                   const platform::WriteFaults* faults = nullptr);

} // namespace history
