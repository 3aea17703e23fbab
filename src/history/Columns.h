#pragma once
// A series of snapshots read as columns. The folders' names are kept once for the whole series,
// in one tree whose rows keep their numbers from the first snapshot that lists them to the last,
// and each snapshot is a column: its folders in order, each by its row, with its own bytes. A
// delta is applied to the column before it, so reading a series neither builds a base nor
// writes out a path, and a question about one folder looks at numbers only.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/LargeMemory.h"
#include "platform/Platform.h"
#include "util/ByteCounts.h"

class TDataBase;

namespace history {

class Store;
struct Snapshot;

class FolderColumns {
public:
    using Row = std::uint32_t;
    static constexpr Row kNoRow = std::numeric_limits<Row>::max();

    // The next column from a raw full body, or from a raw delta body of the column now. Throws
    // FormatError, leaving the column as it was.
    void ReadFull(std::string_view raw);
    void ReadDelta(std::string_view raw);
    // Gives back the memory of the column's counts, keeping its folders: all that reading a full
    // body takes from the column now is its order.
    void DropCounts();

    // The column: each folder's row, in the snapshot's order, and its own bytes: the lengths of
    // its files, and the bytes they occupy on the disk (0 where the snapshot does not hold them).
    [[nodiscard]] const platform::LargeVector<Row>& Rows() const { return rows_; }
    [[nodiscard]] const platform::LargeVector<std::int64_t>& Own() const { return own_; }
    [[nodiscard]] const platform::LargeVector<std::int64_t>& OwnOnDisk() const { return disk_; }
    // The counts the column holds (ColumnBits).
    [[nodiscard]] std::uint8_t Columns() const { return columns_; }
    // The sums of Own() and OwnOnDisk(), exact.
    [[nodiscard]] util::WideCount OwnSum() const { return ownSum_.Wide(); }
    [[nodiscard]] util::WideCount OwnOnDiskSum() const { return diskSum_.Wide(); }

    // A folder the column changed from the column before, when it was read as a delta of it.
    struct Change {
        Row row = kNoRow;
        int listed = 0; // 1: the column lists it and the one before did not; -1: the reverse
        std::int64_t ownBefore = 0, ownAfter = 0;
        std::int64_t diskBefore = 0, diskAfter = 0;
    };
    // Whether the column was read as a delta of the column before, and then its changes in the
    // order of the delta: a reader that keeps something of every row updates only these. A
    // folder listed twice in a column may show in them twice.
    [[nodiscard]] bool ReadAsDelta() const { return readAsDelta_; }
    [[nodiscard]] const std::vector<Change>& Changes() const { return changes_; }

    // The tree: every name of every column so far. A row's parent comes before it.
    [[nodiscard]] std::size_t RowCount() const { return parents_.size(); }
    [[nodiscard]] Row Parent(Row row) const { return parents_[row]; }
    [[nodiscard]] std::string PathOf(Row row) const;
    // The row of the stored path `path`, none when no column so far holds it or a folder below.
    [[nodiscard]] std::optional<Row> Find(std::string_view path) const;

private:
    [[nodiscard]] std::string_view Name(Row row) const {
        return std::string_view(names_).substr(starts_[row], starts_[row + 1] - starts_[row]);
    }
    struct Slot {
        Row row = kNoRow; // kNoRow: a free slot
        std::uint32_t tag = 0;
    };

    // The row of `path`, which kept `shared` bytes of the path that chain_ describes; `guess` is
    // tried before any name is looked up.
    Row Resolve(std::string_view path, std::size_t shared, Row guess);
    // Room in the table for `rows` rows, so that it grows once, not step by step.
    void MakeRoom(std::size_t rows);
    // Makes path_ and chain_ those of `row`.
    void StartFrom(Row row);
    Row Child(Row parent, std::string_view name);
    // A new row of `name` below `parent`, not yet in the table.
    Row Append(Row parent, std::string_view name);
    // The first column, and the next ones.
    void ReadFirst(std::string_view raw);
    void ReadFullBody(std::string_view raw);
    // Puts every row of the tree into the table; false when two rows have one parent and name.
    bool IndexNames();
    // Back to a tree and column of nothing.
    void ForgetTree();
    [[nodiscard]] static std::uint64_t HashOf(Row parent, std::string_view name);
    // The part of a hash a slot keeps, which also gives the slot's place in the table.
    [[nodiscard]] static std::uint32_t TagOf(std::uint64_t hash);
    [[nodiscard]] std::size_t SlotOf(Row parent, std::string_view name, std::uint64_t hash) const;
    void Grow(std::size_t size);

    platform::LargeVector<Row> parents_;
    // Where each row's name starts in names_, and the end: 32 bits, as 4 bytes a row are memory
    // a drive's tree can spare and 4 GiB of names is more than a history of any drive holds.
    using NameEnd = std::uint32_t;
    platform::LargeVector<NameEnd> starts_{0};
    std::string names_;
    platform::LargeVector<Slot> slots_;              // rows by parent and name, open-addressed
    std::string path_;                               // the path resolved last
    std::vector<std::pair<Row, std::size_t>> chain_; // its rows, each with where its name ends
    bool indexLater_ = false;  // new rows are put into the table by IndexNames, not one by one
    std::vector<Row> climbed_; // StartFrom's rows, kept for its next call
    platform::LargeVector<Row> rows_;
    platform::LargeVector<std::int64_t> own_;
    platform::LargeVector<std::int64_t> disk_;
    std::uint8_t columns_ = 0;
    util::CountSum ownSum_;
    util::CountSum diskSum_;
    bool readAsDelta_ = false;
    std::vector<Change> changes_;
    platform::LargeVector<Row> nextRows_; // the memory of the column before, for the next one
    platform::LargeVector<std::int64_t> nextOwn_;
    platform::LargeVector<std::int64_t> nextDisk_;
    std::vector<Change> nextChanges_;
};

// Each row's bytes with those of every row below it, in the column now: `own` (the column's
// Own() or OwnOnDisk()) at the rows it lists, each row's sum then handed to its parent, the
// last made first, so that no path is compared. `sums` and `listed` (how many times the column
// lists the row itself, kMostListings for that many or more) get one entry per row of the tree;
// their memory is reused from call to call. A sum no count holds is refused (CountOverflow),
// never wrapped.
constexpr std::uint8_t kMostListings = 255;
void SubtreeSums(const FolderColumns& columns, const platform::LargeVector<std::int64_t>& own,
                 platform::LargeVector<std::int64_t>& sums,
                 platform::LargeVector<std::uint8_t>& listed);

// A snapshot of a series that cannot be read; the message names its file and why.
class DamagedInSeries : public platform::FileError {
public:
    DamagedInSeries(std::string name, const std::string& message)
        : platform::FileError(message), name_(std::move(name)) {}
    // The snapshot's name in its history folder.
    [[nodiscard]] const std::string& Name() const { return name_; }

private:
    std::string name_;
};

// Reads `snapshots` from `from` to the end, in order, into `columns`, calling `visit` with each
// one's index once its column is read. A delta continues the column before when its base is the
// snapshot before; any other is read whole through its chain. A delta at `from` is reached from
// the full snapshot of its chain, where the list holds the chain, without a visit before `from`.
// Throws DamagedInSeries naming the first snapshot that cannot be read: the caller sets it aside
// with what depends on it.
void ReadColumns(const Store& store, const std::vector<Snapshot>& snapshots, std::size_t from,
                 FolderColumns& columns, const std::function<void(std::size_t)>& visit);

// Loads `snapshots` from `from` to the end, in order, each a delta of the one before decoded from
// it, calling `visit` with each one's index, its base and the base before it (none for the
// first). Throws DamagedInSeries as ReadColumns does.
void LoadEach(
    const Store& store, const std::vector<Snapshot>& snapshots, std::size_t from,
    const std::function<void(std::size_t, const TDataBase& base, const TDataBase* before)>& visit);

struct SeriesPoint {
    std::int64_t moment = 0;
    std::optional<std::int64_t> own; // none: the snapshot does not list the folder
    std::int64_t subtree = 0;        // its own bytes and those of every folder below it
};

// The stored path `folder` in each of `snapshots`, in order.
[[nodiscard]] std::vector<SeriesPoint>
FolderSeries(const Store& store, const std::vector<Snapshot>& snapshots, std::string_view folder);

} // namespace history
