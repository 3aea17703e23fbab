/*
 * Sets each owner's bytes per folder from two bases side by side, read from the file details each
 * base kept. DriveOwners reads the drive's sums straight off the last listed folder, the root.
 * CompareOwners gathers both bases into one ordered map keyed by folder and owner, keeps the pairs
 * whose sums differ, and orders them by folder level, then by size of change.
 */
#include "report/OwnerChanges.h"

#include <algorithm>
#include <map>
#include <utility>

#include "database/TDataBase.h"
#include "util/ByteCounts.h"

namespace report {

namespace {

// Levels below the drive's root: "c:" is 0, "c:\home" 1.
int LevelOf(const std::string& folder) {
    // Counts backslashes, so "c:\home\docs" is at level 2.
    return static_cast<int>(std::count(folder.begin(), folder.end(), '\\'));
}

using Sums =
    std::map<std::pair<std::string, std::string>, std::pair<util::CountSum, util::CountSum>>;

// Adds each owner's bytes of `base` at folders down to `depth` to `sums`, before or after.
void Gather(Sums& sums, const TDataBase& base, database::Measure measure, int depth, bool after) {
    // Dereferenced unchecked: the base must have kept its files.
    const database::FileDetails& details = *base.Details();
    for (const database::OwnerBytes& owned : details.ownerBytes) {
        std::string folder = base.Folders()[owned.folder];
        if (LevelOf(folder) > depth)
            continue;
        const std::int64_t bytes = measure == database::Measure::Disk ? owned.disk : owned.length;
        // The map makes the pair on first sight of a folder and owner, so an owner found in only
        // one base still gets a pair, its other side left as first made.
        auto& pair = sums[{std::move(folder), details.owners[owned.owner]}];
        (after ? pair.second : pair.first) += bytes;
    }
}

} // namespace

std::vector<OwnerSum> DriveOwners(const TDataBase& base, database::Measure measure) {
    std::vector<OwnerSum> owners;
    const auto& details = base.Details();
    if (details == nullptr)
        return owners;
    // A walk lists the drive's root last, and only walks keep owners: the root's sums are the
    // drive's, read without building the path of every folder that has sums.
    if (base.size() == 0)
        return owners;
    // The root is the last entry; if that entry is not at level 0, no owners are given.
    const auto root = static_cast<std::uint32_t>(base.size() - 1);
    if (LevelOf(base.Folders()[root]) != 0)
        return owners;
    for (const database::OwnerBytes& owned : details->OwnersOf(root))
        owners.push_back({details->owners[owned.owner],
                          measure == database::Measure::Disk ? owned.disk : owned.length});
    // Equal sums fall back to the owner's name, so ties do not follow the order in which the
    // details list owners.
    std::stable_sort(owners.begin(), owners.end(), [](const OwnerSum& a, const OwnerSum& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.owner < b.owner;
    });
    return owners;
}

std::vector<OwnerChange> CompareOwners(const TDataBase& before, const TDataBase& after,
                                       database::Measure measure, int depth) {
    Sums sums;
    Gather(sums, before, measure, depth, false);
    Gather(sums, after, measure, depth, true);
    std::vector<OwnerChange> changes;
    for (const auto& [key, bytes] : sums) {
        const std::string what = key.second + "'s bytes in " + key.first;
        const std::int64_t was = bytes.first.Value(what);
        const std::int64_t is = bytes.second.Value(what);
        if (was != is) {
            // DifferenceOf gives nothing when after minus before does not fit a signed 64-bit
            // count.
            if (!util::DifferenceOf(is, was))
                util::ThrowCountOverflow("the change of " + what);
            changes.push_back({key.first, key.second, was, is});
        }
    }
    const auto size = [](const OwnerChange& change) {
        // The size ignores sign: a drop of 5 ranks above a growth of 3.
        return change.Change() < 0 ? -change.Change() : change.Change();
    };
    std::stable_sort(changes.begin(), changes.end(),
                     [&](const OwnerChange& a, const OwnerChange& b) {
                         // The drive's rows (level 0) come before those at levels 1 and 2,
                         // whatever their sizes.
                         if (LevelOf(a.folder) != LevelOf(b.folder))
                             return LevelOf(a.folder) < LevelOf(b.folder);
                         return size(a) > size(b);
                     });
    return changes;
}

} // namespace report
