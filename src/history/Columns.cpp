#include "history/Columns.h"

#include <algorithm>
#include <array>

#include "database/TDataBase.h"
#include "history/ByteReader.h"
#include "history/History.h"
#include "history/Moment.h"
#include "platform/Platform.h"
#include "util/ByteCounts.h"

namespace history {

namespace {

constexpr char kSeparator = '\\';

// Passes over the unreadable folders at the end of a body: a column counts folders only, but a
// body that does not end where they do is damaged.
void SkipUnreadable(ByteReader& in, bool marked) {
    const std::uint64_t count = in.Varint();
    for (std::uint64_t i = 0; i < count; ++i) {
        (void)in.Text();
        (void)in.Text();
        (void)in.Signed();
    }
    SkipSections(in, marked);
}

std::size_t Reserved(std::uint64_t count, std::size_t bodyBytes) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(count, bodyBytes));
}

// Room for `count` elements and as many more: large vectors are mapped, not touched, until they
// are written, so the room costs no memory, while a vector that outgrows its room moves whole,
// touching a fresh copy of every page and holding two copies at once.
template <class T> void ReserveTwice(platform::LargeVector<T>& vector, std::size_t count) {
    if (vector.capacity() < count)
        vector.reserve(2 * count);
}

// The vector of the column before last, emptied for the next one: reusing its memory spares the
// faults of fresh pages at every column.
template <class T>
platform::LargeVector<T>& Spare(platform::LargeVector<T>& spare, std::size_t room) {
    spare.clear();
    ReserveTwice(spare, room);
    return spare;
}

} // namespace

// ---- The tree of names -----------------------------------------------------------------------

std::uint64_t FolderColumns::HashOf(Row parent, std::string_view name) {
    return (std::hash<std::string_view>{}(name) + std::uint64_t{parent} * 0x9E3779B97F4A7C15ull) *
           0xC2B2AE3D27D4EB4Full;
}

std::uint32_t FolderColumns::TagOf(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 32);
}

std::size_t FolderColumns::SlotOf(Row parent, std::string_view name, std::uint64_t hash) const {
    // Each slot keeps a part of its row's hash beside it, so that a probe of another row rarely
    // reads that row's name.
    const std::uint32_t tag = TagOf(hash);
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = tag & mask;
    while (slots_[at].row != kNoRow &&
           (slots_[at].tag != tag || parents_[slots_[at].row] != parent ||
            Name(slots_[at].row) != name))
        at = (at + 1) & mask;
    return at;
}

void FolderColumns::Grow(std::size_t size) {
    platform::LargeVector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    const std::size_t mask = size - 1;
    // A slot's place comes from its tag alone, so growing reads no name and hashes none.
    for (const Slot& slot : old) {
        if (slot.row == kNoRow)
            continue;
        std::size_t at = slot.tag & mask;
        while (slots_[at].row != kNoRow)
            at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

FolderColumns::Row FolderColumns::Child(Row parent, std::string_view name) {
    if (indexLater_)
        return Append(parent, name);
    MakeRoom(parents_.size() + 1);
    const std::uint64_t hash = HashOf(parent, name);
    const std::size_t slot = SlotOf(parent, name, hash);
    if (slots_[slot].row != kNoRow)
        return slots_[slot].row;
    const Row row = Append(parent, name);
    slots_[slot] = Slot{row, TagOf(hash)};
    return row;
}

FolderColumns::Row FolderColumns::Append(Row parent, std::string_view name) {
    if (parents_.size() >= kNoRow)
        throw std::length_error("more than 2^32 - 1 folder names in a history");
    if (names_.size() + name.size() > std::numeric_limits<NameEnd>::max())
        throw std::length_error("more than 4 GiB of folder names in a history");
    const auto row = static_cast<Row>(parents_.size());
    parents_.push_back(parent);
    names_.append(name);
    starts_.push_back(static_cast<NameEnd>(names_.size()));
    return row;
}

void FolderColumns::StartFrom(Row row) {
    std::vector<Row>& up = climbed_;
    up.clear();
    for (Row at = row; at != kNoRow; at = parents_[at])
        up.push_back(at);
    path_.clear();
    chain_.clear();
    for (std::size_t i = up.size(); i-- > 0;) {
        path_.append(Name(up[i]));
        chain_.emplace_back(up[i], path_.size());
        if (i > 0)
            path_.push_back(kSeparator);
    }
}

FolderColumns::Row FolderColumns::Resolve(std::string_view path, std::size_t shared, Row guess) {
    // The names of the path before that this one keeps whole: those ending before the bytes it
    // shares, and one ending right there when this path has a separator there too.
    while (!chain_.empty() && chain_.back().second > shared)
        chain_.pop_back();
    if (!chain_.empty() && chain_.back().second == shared && shared < path.size() &&
        path[shared] != kSeparator)
        chain_.pop_back();
    if (!chain_.empty() && chain_.back().second == path.size())
        return chain_.back().first;
    std::size_t start = chain_.empty() ? 0 : chain_.back().second + 1;
    for (;;) {
        const std::size_t found = path.find(kSeparator, start);
        const std::size_t end = found == std::string_view::npos ? path.size() : found;
        const Row parent = chain_.empty() ? kNoRow : chain_.back().first;
        const std::string_view name = path.substr(start, end - start);
        const bool guessed = guess != kNoRow && parents_[guess] == parent && Name(guess) == name;
        chain_.emplace_back(guessed ? guess : Child(parent, name), end);
        if (end == path.size())
            return chain_.back().first;
        start = end + 1;
    }
}

std::string FolderColumns::PathOf(Row row) const {
    std::vector<Row> up;
    for (Row at = row; at != kNoRow; at = parents_[at])
        up.push_back(at);
    std::string path;
    for (std::size_t i = up.size(); i-- > 0;) {
        path.append(Name(up[i]));
        if (i > 0)
            path.push_back(kSeparator);
    }
    return path;
}

std::optional<FolderColumns::Row> FolderColumns::Find(std::string_view path) const {
    if (slots_.empty())
        return std::nullopt;
    Row row = kNoRow;
    for (std::size_t start = 0;;) {
        const std::size_t found = path.find(kSeparator, start);
        const std::size_t end = found == std::string_view::npos ? path.size() : found;
        const std::string_view name = path.substr(start, end - start);
        const std::size_t slot = SlotOf(row, name, HashOf(row, name));
        if (slots_[slot].row == kNoRow)
            return std::nullopt;
        row = slots_[slot].row;
        if (end == path.size())
            return row;
        start = end + 1;
    }
}

// ---- Columns ---------------------------------------------------------------------------------

void FolderColumns::ReadFull(std::string_view raw) {
    if (parents_.empty())
        return ReadFirst(raw);
    ReadFullBody(raw);
}

void FolderColumns::ReadFirst(std::string_view raw) {
    // The names of the first column are most of the series', and a table of names filled one
    // by one takes a wait for memory at each: they go into the tree unlooked-up and the table is
    // made after them in one pass, which can ask for the places of several rows at once. A
    // body that lists a folder twice gives two rows of one name, found then, and is read again
    // the slow way.
    indexLater_ = true;
    try {
        ReadFullBody(raw);
    } catch (...) {
        indexLater_ = false;
        ForgetTree();
        throw;
    }
    indexLater_ = false;
    if (!IndexNames()) {
        ForgetTree();
        ReadFullBody(raw);
    }
}

void FolderColumns::ForgetTree() {
    parents_.clear();
    starts_.assign(1, 0);
    names_.clear();
    platform::LargeVector<Slot>().swap(slots_);
    rows_.clear();
    own_.clear();
    disk_.clear();
    ownSum_ = {};
    diskSum_ = {};
}

bool FolderColumns::IndexNames() {
    const std::size_t rows = RowCount();
    MakeRoom(rows);
    const std::size_t mask = slots_.size() - 1;
    // The hashes of the next rows, whose slots are asked for while this one is placed.
    constexpr std::size_t kAhead = 16;
    std::array<std::uint64_t, kAhead> ahead{};
    const auto hashOf = [&](std::size_t row) {
        const std::uint64_t hash = HashOf(parents_[row], Name(static_cast<Row>(row)));
        __builtin_prefetch(&slots_[TagOf(hash) & mask]);
        return hash;
    };
    for (std::size_t row = 0; row < std::min(rows, kAhead); ++row)
        ahead[row] = hashOf(row);
    for (std::size_t row = 0; row < rows; ++row) {
        const std::uint64_t hash = ahead[row % kAhead];
        if (row + kAhead < rows)
            ahead[row % kAhead] = hashOf(row + kAhead);
        const std::size_t slot = SlotOf(parents_[row], Name(static_cast<Row>(row)), hash);
        if (slots_[slot].row != kNoRow)
            return false;
        slots_[slot] = Slot{static_cast<Row>(row), TagOf(hash)};
    }
    return true;
}

void FolderColumns::ReadFullBody(std::string_view raw) {
    FullBodyReader reader(raw);
    const std::size_t count = Reserved(reader.Count(), raw.size());
    platform::LargeVector<Row>& rows = Spare(nextRows_, count);
    platform::LargeVector<std::int64_t>& own = Spare(nextOwn_, count);
    platform::LargeVector<std::int64_t>& disk = Spare(nextDisk_, count);
    MakeRoom(count);
    if (parents_.empty()) { // the first column: its names are most of the series'
        ReserveTwice(parents_, count);
        ReserveTwice(starts_, count + 1);
        names_.reserve(raw.size());
    }
    // A full snapshot in a series lists mostly the folders of the column before, in its order:
    // each folder is first taken for the one after the folder before it there, which spares
    // looking its name up.
    platform::LargeVector<std::uint32_t> placeBefore(RowCount(), kNoRow);
    for (std::size_t p = 0; p < rows_.size(); ++p)
        placeBefore[rows_[p]] = static_cast<std::uint32_t>(p);
    std::size_t next = 0; // in rows_
    chain_.clear();
    util::CountSum ownSum, diskSum;
    while (reader.Next()) {
        const Row row =
            Resolve(reader.Path(), reader.Shared(), next < rows_.size() ? rows_[next] : kNoRow);
        rows.push_back(row);
        own.push_back(reader.Counts().length);
        disk.push_back(reader.Counts().disk);
        ownSum += reader.Counts().length;
        diskSum += reader.Counts().disk;
        const std::uint32_t place = row < placeBefore.size() ? placeBefore[row] : kNoRow;
        if (place != kNoRow)
            next = place + std::size_t{1};
    }
    SkipUnreadable(reader.Remaining(), reader.Marked());
    rows_.swap(rows);
    own_.swap(own);
    disk_.swap(disk);
    columns_ = reader.Layout().columns;
    ownSum_ = ownSum;
    diskSum_ = diskSum;
    readAsDelta_ = false;
    changes_.clear();
}

void FolderColumns::DropCounts() {
    // Swapped with empty ones: assigning `{}` would only empty them, keeping their memory. Those
    // of the column before last are kept, as the next column is read into them.
    platform::LargeVector<std::int64_t>().swap(own_);
    platform::LargeVector<std::int64_t>().swap(disk_);
}

void FolderColumns::MakeRoom(std::size_t rows) {
    // At most three slots in four taken: the tags spare a probe the names of the rows it passes,
    // so probes stay cheap that full, and 10M rows and the folders a month of snapshots adds to
    // them fit in 128 MiB of slots, where a table grown twice as large would take 256.
    if (4 * rows <= 3 * slots_.size())
        return;
    std::size_t size = std::max<std::size_t>(64, 2 * slots_.size());
    while (3 * size < 4 * rows)
        size *= 2;
    Grow(size);
}

void FolderColumns::ReadDelta(std::string_view raw) {
    DeltaBodyReader reader(raw, columns_, rows_.size(),
                           rows_.empty() ? "" : std::string(DriveOfPath(PathOf(rows_[0]))));
    platform::LargeVector<Row>& rows = Spare(nextRows_, rows_.size());
    platform::LargeVector<std::int64_t>& own = Spare(nextOwn_, rows_.size());
    platform::LargeVector<std::int64_t>& disk = Spare(nextDisk_, rows_.size());
    std::vector<Change>& changes = nextChanges_;
    changes.clear();
    util::CountSum ownSum = ownSum_, diskSum = diskSum_;
    const auto changed = [&](const Change& change) {
        changes.push_back(change);
        ownSum += change.ownAfter;
        ownSum -= change.ownBefore;
        diskSum += change.diskAfter;
        diskSum -= change.diskBefore;
    };
    // Inserted paths are front-coded against the folder before them, which may be one kept
    // from the column before: its path is written out only then.
    path_.clear();
    chain_.clear();
    Row lastKept = kNoRow;
    while (reader.NextRun()) {
        const DeltaOperation op = reader.Op();
        const auto from = static_cast<std::size_t>(reader.Cursor());
        const auto to = op == kInsert ? from : from + static_cast<std::size_t>(reader.Count());
        if (op == kKeep || op == kResize) {
            rows.insert(rows.end(), rows_.begin() + static_cast<std::ptrdiff_t>(from),
                        rows_.begin() + static_cast<std::ptrdiff_t>(to));
            if (op == kKeep) {
                own.insert(own.end(), own_.begin() + static_cast<std::ptrdiff_t>(from),
                           own_.begin() + static_cast<std::ptrdiff_t>(to));
                disk.insert(disk.end(), disk_.begin() + static_cast<std::ptrdiff_t>(from),
                            disk_.begin() + static_cast<std::ptrdiff_t>(to));
            }
            for (std::size_t i = from; op == kResize && i < to; ++i) {
                const FolderCounts counts = reader.Resized(FolderCounts{own_[i], disk_[i]});
                own.push_back(counts.length);
                disk.push_back(counts.disk);
                changed({rows_[i], 0, own_[i], counts.length, disk_[i], counts.disk});
            }
            if (to > from)
                lastKept = rows.back();
        }
        for (std::size_t i = from; op == kLeaveOut && i < to; ++i)
            changed({rows_[i], -1, own_[i], 0, disk_[i], 0});
        for (std::uint64_t i = 0; op == kInsert && i < reader.Count(); ++i) {
            if (lastKept != kNoRow) {
                StartFrom(lastKept);
                lastKept = kNoRow;
            }
            const std::size_t shared = reader.InsertedPath(path_);
            rows.push_back(Resolve(path_, shared, kNoRow));
            const FolderCounts counts = reader.InsertedCounts();
            own.push_back(counts.length);
            disk.push_back(counts.disk);
            changed({rows.back(), 1, 0, counts.length, 0, counts.disk});
        }
    }
    SkipUnreadable(reader.Remaining(), reader.Marked());
    rows_.swap(rows);
    own_.swap(own);
    disk_.swap(disk);
    ownSum_ = ownSum;
    diskSum_ = diskSum;
    readAsDelta_ = true;
    changes_.swap(changes);
}

// ---- Reading a history -----------------------------------------------------------------------

void LoadEach(
    const Store& store, const std::vector<Snapshot>& snapshots, std::size_t from,
    const std::function<void(std::size_t, const TDataBase& base, const TDataBase* before)>& visit) {
    std::unique_ptr<TDataBase> before;
    for (std::size_t i = from; i < snapshots.size(); ++i) {
        const Snapshot& snapshot = snapshots[i];
        std::unique_ptr<TDataBase> base;
        try {
            base = before != nullptr ? store.LoadNext(snapshot.name, snapshots[i - 1].name, *before)
                                     : store.Load(snapshot.name);
        } catch (const platform::FileError& error) {
            throw DamagedInSeries(snapshot.name, error.what());
        }
        visit(i, *base, before.get());
        before = std::move(base);
    }
}

namespace {

// The first snapshot of the chain that `from` continues, where the list holds all of it: reading
// columns from its full snapshot on is far cheaper than building `from` whole through its chain.
std::size_t ChainStart(const std::vector<Snapshot>& snapshots, std::size_t from) {
    std::size_t start = from;
    while (start > 0 && snapshots[start].header.kind != SnapshotKind::Full &&
           snapshots[start].header.base == snapshots[start - 1].name)
        --start;
    return snapshots[start].header.kind == SnapshotKind::Full ? start : from;
}

} // namespace

void ReadColumns(const Store& store, const std::vector<Snapshot>& snapshots, std::size_t from,
                 FolderColumns& columns, const std::function<void(std::size_t)>& visit) {
    const std::size_t start = from < snapshots.size() ? ChainStart(snapshots, from) : from;
    for (std::size_t i = start; i < snapshots.size(); ++i) {
        const Snapshot& snapshot = snapshots[i];
        const std::string path = store.Folder() + snapshot.name;
        const auto damaged = [&](const std::string& reason) {
            return DamagedInSeries(
                snapshot.name, platform::FileFailure("read", path, "damaged snapshot: " + reason));
        };
        try {
            const bool continues = snapshot.header.kind != SnapshotKind::Full && i > start &&
                                   snapshot.header.base == snapshots[i - 1].name;
            // Any other is read whole, which is when a series takes the most memory: the counts
            // of the column before, which reading it whole does not need, make room for it.
            if (!continues)
                columns.DropCounts();
            if (continues)
                columns.ReadDelta(store.RawBody(snapshot.name));
            else if (snapshot.header.kind == SnapshotKind::Full)
                columns.ReadFull(store.RawBody(snapshot.name));
            else
                columns.ReadFull(EncodeFull(*store.Load(snapshot.name)));
        } catch (const FormatError& error) {
            throw damaged(error.what());
        } catch (const platform::FileError& error) {
            throw DamagedInSeries(snapshot.name, error.what());
        }
        if (columns.Rows().size() != snapshot.header.folders ||
            columns.OwnSum() != snapshot.header.bytes ||
            Wrapped(columns.OwnOnDiskSum()) != snapshot.header.diskBytes)
            throw damaged("its folders do not add up to its header");
        if (i >= from)
            visit(i);
    }
}

namespace {

// Where each row of a tree lies from one folder's row: outside, below it, or the folder itself.
// A row below the folder was made after it, from its parent; so no row before it is below it.
class PlaceOfRows {
public:
    enum Place : std::uint8_t { kUnknown, kOutside, kBelow, kItself };

    PlaceOfRows(const FolderColumns& columns, FolderColumns::Row folder)
        : columns_(columns), folder_(folder) {}

    Place Of(FolderColumns::Row row) {
        if (places_.size() < columns_.RowCount())
            places_.resize(columns_.RowCount(), kUnknown);
        FolderColumns::Row at = row;
        while (places_[at] == kUnknown) {
            if (at == folder_) {
                places_[at] = kItself;
            } else if (at < folder_ || columns_.Parent(at) == FolderColumns::kNoRow) {
                places_[at] = kOutside;
            } else {
                climbed_.push_back(at);
                at = columns_.Parent(at);
            }
        }
        const Place below = places_[at] == kOutside ? kOutside : kBelow;
        for (const FolderColumns::Row climbed : climbed_)
            places_[climbed] = below;
        climbed_.clear();
        return places_[row];
    }

private:
    const FolderColumns& columns_;
    FolderColumns::Row folder_;
    std::vector<Place> places_;
    std::vector<FolderColumns::Row> climbed_;
};

} // namespace

void SubtreeSums(const FolderColumns& columns, const platform::LargeVector<std::int64_t>& own,
                 platform::LargeVector<std::int64_t>& sums,
                 platform::LargeVector<std::uint8_t>& listed) {
    const std::size_t rows = columns.RowCount();
    sums.assign(rows, 0);
    listed.assign(rows, 0);
    for (std::size_t p = 0; p < columns.Rows().size(); ++p) {
        const FolderColumns::Row row = columns.Rows()[p];
        const std::optional<std::int64_t> sum = util::SumOf(sums[row], own[p]);
        if (!sum)
            util::ThrowCountOverflow("the bytes of " + columns.PathOf(row));
        sums[row] = *sum;
        if (listed[row] < kMostListings)
            ++listed[row];
    }
    for (std::size_t row = rows; row-- > 0;) {
        const FolderColumns::Row parent = columns.Parent(static_cast<FolderColumns::Row>(row));
        if (parent == FolderColumns::kNoRow)
            continue;
        const std::optional<std::int64_t> sum = util::SumOf(sums[parent], sums[row]);
        if (!sum)
            util::ThrowCountOverflow("the bytes of " + columns.PathOf(parent) +
                                     " with every folder below it");
        sums[parent] = *sum;
    }
}

namespace {

// One folder's own bytes, how many times the column lists it, and the bytes of its subtree, in
// the column now: counted whole from a column, then moved by the changes of each delta.
class FolderSums {
public:
    FolderSums(const FolderColumns& columns, FolderColumns::Row folder)
        : places_(columns, folder) {}

    void Count(const FolderColumns& columns) {
        own_ = subtree_ = {};
        listings_ = 0;
        for (std::size_t p = 0; p < columns.Rows().size(); ++p)
            Move(columns.Rows()[p], 0, columns.Own()[p], 1);
    }
    void Change(const FolderColumns& columns) {
        for (const FolderColumns::Change& change : columns.Changes())
            Move(change.row, change.ownBefore, change.ownAfter, change.listed);
    }

    [[nodiscard]] SeriesPoint Point(std::int64_t moment, std::string_view folder) const {
        const std::string what = "the bytes of " + std::string(folder) + " at " + IsoMoment(moment);
        SeriesPoint point{moment, std::nullopt, 0};
        if (listings_ > 0)
            point.own = own_.Value(what);
        point.subtree = subtree_.Value(what + " with every folder below it");
        return point;
    }

private:
    // A row's bytes from `before` to `after`, and its listings by `listings`.
    void Move(FolderColumns::Row row, std::int64_t before, std::int64_t after, int listings) {
        const PlaceOfRows::Place place = places_.Of(row);
        if (place == PlaceOfRows::kItself) {
            (own_ += after) -= before;
            listings_ += listings;
        }
        if (place != PlaceOfRows::kOutside)
            (subtree_ += after) -= before;
    }

    PlaceOfRows places_;
    util::CountSum own_;
    util::CountSum subtree_;
    std::int64_t listings_ = 0;
};

} // namespace

std::vector<SeriesPoint> FolderSeries(const Store& store, const std::vector<Snapshot>& snapshots,
                                      std::string_view folder) {
    FolderColumns columns;
    std::optional<FolderSums> sums;
    std::vector<SeriesPoint> series;
    ReadColumns(store, snapshots, 0, columns, [&](std::size_t i) {
        const std::int64_t moment = snapshots[i].header.moment;
        // A folder the tree does not hold yet is in no column so far, nor is any below it.
        if (!sums) {
            const std::optional<FolderColumns::Row> row = columns.Find(folder);
            if (!row) {
                series.push_back({moment, std::nullopt, 0});
                return;
            }
            sums.emplace(columns, *row);
            sums->Count(columns);
        } else if (columns.ReadAsDelta()) {
            // A delta changes a few folders of millions: the sums move by those alone.
            sums->Change(columns);
        } else {
            sums->Count(columns);
        }
        series.push_back(sums->Point(moment, folder));
    });
    return series;
}

} // namespace history
