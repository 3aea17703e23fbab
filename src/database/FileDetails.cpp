/*
 * Finds a folder's kept files and owner sums by binary search in vectors ordered by folder, and
 * tells whether owners were read.
 */
#include "database/FileDetails.h"

#include <algorithm>

namespace database {

namespace {
// The records of `folder` in `records`, which are ordered by folder.
template <class Record>
std::span<const Record> RecordsOf(const std::vector<Record>& records, std::uint32_t folder) {
    const auto byFolder = [](const Record& record, std::uint32_t f) {
        return record.folder < f;
    };
    // Binary search for the first record of `folder`; the scan then stops at another folder, so a
    // folder without records gets an empty span.
    const auto first = std::lower_bound(records.begin(), records.end(), folder, byFolder);
    auto last = first;
    while (last != records.end() && last->folder == folder)
        ++last;
    return {first, last};
}
} // namespace

std::span<const KeptFile> FileDetails::KeptOf(std::uint32_t folder) const {
    return RecordsOf(kept, folder);
}

std::span<const OwnerBytes> FileDetails::OwnersOf(std::uint32_t folder) const {
    return RecordsOf(ownerBytes, folder);
}

bool FileDetails::OwnersRead() const {
    // Without owner sums, owners count as read only when no folder holds files.
    return !ownerBytes.empty() || std::all_of(fileCounts.begin(), fileCounts.end(),
                                              [](std::uint32_t n) { return n == 0; });
}

} // namespace database
