/*
 * Measures the drive and records a finished walk into its history folder, treating a drive whose
 * space cannot be read as having unknown size.
 */
#include "history/Recording.h"

namespace history {

std::optional<platform::DriveSpace> SpaceIfKnown(const std::string& root) {
    try {
        return platform::SpaceOf(root);
    } catch (const platform::FileError&) {
        return std::nullopt;
    }
}

Outcome RecordWalk(const platform::Places& places, const platform::Drives& drives, char letter,
                   const TDataBase& base, std::int64_t moment,
                   const platform::WriteFaults* faults) {
    const std::optional<std::string> root = drives.Root(letter);
    Store store(places.HistoryFolder(letter), faults);
    // A letter with no root also records the space as unknown.
    return store.Record(base, moment, root ? SpaceIfKnown(*root) : std::nullopt);
}

} // namespace history
