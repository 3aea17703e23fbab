#pragma once
// A drive's history: one snapshot file per recorded walk in the drive's history folder, never
// changed once written (a pruning rewrites a snapshot whole, atomically, before its base goes).
// Snapshots are ordered by their moment, then by file name: two recorded in one second keep the
// order they were recorded in, and one recorded while the clock was set back sorts by the moment
// it was given, before the later ones.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/KeepRule.h"
#include "history/SnapshotFormat.h"
#include "platform/Platform.h"

class TDataBase;

namespace platform {
class WriteFaults;
}

namespace history {

// Beside the snapshots, a copy of the one recorded last, so that the next recording reads one
// file instead of a chain of deltas. Its name is no snapshot's: listings pass it over.
inline constexpr std::string_view kNewestCopy = "newest.copy";

struct Snapshot {
    std::string name; // the file's name in the history folder
    SnapshotHeader header;
};

// A file of the history folder that cannot be used, and why.
struct DamagedSnapshot {
    std::string name;
    std::string message; // "cannot read FILE: REASON"
};

struct Listing {
    std::vector<Snapshot> snapshots; // in the history's order
    std::vector<DamagedSnapshot> damaged;
};

// Moves the snapshot `damaged.name` of `listing` (of the history folder `folder`) to its damaged
// ones, with every delta that depends on it; returns what was moved, the snapshot first.
std::vector<DamagedSnapshot> SetAsideDamaged(Listing& listing, DamagedSnapshot damaged,
                                             const std::string& folder);

// What a recording or a pruning did, beyond its main work, for the user to hear.
struct Outcome {
    std::string name;               // the snapshot recorded
    std::vector<std::string> notes; // things the user should know (damaged files, the clock)
    std::vector<std::string> removed;
    std::vector<std::string> rewritten;
};

class Store {
public:
    // `folder` ends in a separator; it is created by the first recording. `faults` lets a test
    // make a write fail.
    explicit Store(std::string folder, const platform::WriteFaults* faults = nullptr);

    [[nodiscard]] const std::string& Folder() const { return folder_; }

    // Every snapshot by its header only, and the files that are damaged. A delta whose base is
    // missing or damaged is damaged itself. Throws platform::FileError when the folder exists
    // but cannot be listed; a missing folder is an empty history.
    [[nodiscard]] Listing List() const;
    // The snapshot `name` whole, through its chain of deltas. Throws platform::FileError naming
    // the file and the reason when it, or a snapshot its chain goes through, is damaged.
    [[nodiscard]] std::unique_ptr<TDataBase> Load(const std::string& name) const;
    // The same, starting from `known` (the snapshot `knownName`, already loaded) when `name` is
    // a delta of it: a series read in order decodes each file once.
    [[nodiscard]] std::unique_ptr<TDataBase>
    LoadNext(const std::string& name, const std::string& knownName, const TDataBase& known) const;

    // The raw body of the snapshot `name` alone (a delta's changes, not the base they apply
    // to). Throws platform::FileError naming the file and the reason when it is damaged.
    [[nodiscard]] std::string RawBody(const std::string& name) const;

    // Where a recorded base comes from: a walk that has just ended, whose moment is now, or a
    // database file of the past, whose moment may lie before the newest snapshot's.
    enum class Origin { Walk, Import };

    // Adds `base`, walked at `moment` (seconds since 1970 UTC) on a drive with `space`. A walk
    // whose moment lies before the newest snapshot's says that the clock is behind. Throws
    // platform::FileError when the snapshot cannot be written; earlier snapshots are untouched.
    Outcome Record(const TDataBase& base, std::int64_t moment,
                   const std::optional<platform::DriveSpace>& space, Origin origin = Origin::Walk);

    // Removes what `rule` does not keep at `now`, first writing in full every kept snapshot
    // whose base goes. Damaged files are left alone and named.
    Outcome Prune(std::int64_t now, const KeepRule& rule = {});

    // Deltas in a row before a snapshot is written in full again: bounds the work of a Load.
    static constexpr unsigned kLongestChain = 16;

private:
    [[nodiscard]] std::string PathOf(const std::string& name) const { return folder_ + name; }
    // The whole file of the snapshot `name`, `depth` deltas down a chain. Throws
    // platform::FileError.
    [[nodiscard]] std::string ReadSnapshotFile(const std::string& name, unsigned depth) const;
    [[nodiscard]] std::string NewName(std::int64_t moment, const Listing& listing) const;
    struct Known {
        const std::string& name;
        const TDataBase& base;
    };
    [[nodiscard]] std::unique_ptr<TDataBase> LoadChain(const std::string& name, unsigned depth,
                                                       const Known* known = nullptr) const;
    void Write(const std::string& name, const SnapshotHeader& header,
               const std::string& rawBody) const;
    void WriteFull(const std::string& name, SnapshotHeader header,
                   const std::string& rawFull) const;
    // Writes `header` with a delta from `last` when it is worth it; false when it was not
    // written, or when its base went meanwhile (the caller writes it in full then).
    bool WriteDelta(Outcome& outcome, SnapshotHeader header, const std::string& full,
                    const Snapshot* last) const;
    void WriteNewestCopy(const std::string& name, SnapshotHeader header,
                         const std::string& rawFull) const;
    // The raw full body of `snapshot` from the newest copy, when it is the one copied and whole.
    [[nodiscard]] std::optional<std::string> ReadNewestCopy(const Snapshot& snapshot) const;
    [[nodiscard]] std::string RawFullOf(const Snapshot& snapshot) const;
    // Throws platform::FileError when a file of the chain of `name` is damaged.
    void CheckChain(const std::string& name, unsigned depth) const;

    std::string folder_;
    const platform::WriteFaults* faults_;
};

// The snapshot of `store` recorded from the walk that `base` was saved from (a baseline file),
// with what that walk kept below its folders and in `base`'s count: the newest of the same time
// text, folder count and bytes that kept its files. Null where there is none or it cannot be
// read.
[[nodiscard]] std::unique_ptr<TDataBase> SnapshotOfWalk(const Store& store, const TDataBase& base);

} // namespace history
