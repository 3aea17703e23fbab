#include "history/History.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <random>
#include <set>

#include "database/TDataBase.h"
#include "history/ByteReader.h"
#include "history/ByteWriter.h"
#include "history/Moment.h"
#include "platform/AtomicFileWriter.h"
#include "platform/Folder.h"
#include "util/ByteCounts.h"

namespace history {

namespace {
constexpr std::string_view kExtension = ".vnhs";
// A chain longer than any a recording makes is a loop of damaged files.
constexpr unsigned kMostChainRead = 4 * Store::kLongestChain;
constexpr std::string_view kNewestCopyMagic("VNHCOPY\n", 8);

// Snapshot files are named "20240501T134500Z-000042-9f3a0c1e.vnhs": the moment, the number of
// the recording (one more than any before it in the folder), and a random part, so that two
// programs recording at once never pick one name.
bool IsSnapshotName(std::string_view name) {
    return name.size() > kExtension.size() && name.ends_with(kExtension) && name[0] != '.' &&
           name.find_first_of("/\\") == std::string_view::npos;
}

// The number of the recording in a snapshot's name; 0 when it has none.
std::uint64_t SequenceOf(std::string_view name) {
    const std::size_t first = name.find('-');
    const std::size_t second = name.find('-', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos)
        return 0;
    std::uint64_t number = 0;
    for (const char c : name.substr(first + 1, second - first - 1)) {
        if (c < '0' || c > '9' || number > std::numeric_limits<std::uint64_t>::max() / 16)
            return 0;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return number;
}

std::vector<std::string> SnapshotNames(const std::string& folder) {
    int error = 0;
    const platform::OpenFolder open = platform::OpenFolder::Open(folder, error);
    if (!open.valid()) {
        if (error == ENOENT)
            return {};
        throw platform::FileError(platform::FileFailure("list", folder, error));
    }
    std::vector<std::string> names;
    error = open.List([&names](const platform::FolderEntry& entry) {
        if (!entry.isFolder && IsSnapshotName(entry.name))
            names.emplace_back(entry.name);
    });
    if (error != 0)
        throw platform::FileError(platform::FileFailure("list", folder, error));
    return names;
}

bool InHistoryOrder(const Snapshot& a, const Snapshot& b) {
    return a.header.moment != b.header.moment ? a.header.moment < b.header.moment : a.name < b.name;
}

// Moves every delta whose base is not among the good snapshots to the damaged ones, until none
// is left (a chain's damage reaches every snapshot after it).
void DropBrokenChains(Listing& listing, const std::string& folder) {
    for (bool changed = true; changed;) {
        changed = false;
        std::set<std::string> good;
        for (const Snapshot& snapshot : listing.snapshots)
            good.insert(snapshot.name);
        auto broken = [&](const Snapshot& s) {
            return s.header.kind == SnapshotKind::Delta && !good.contains(s.header.base);
        };
        for (const Snapshot& snapshot : listing.snapshots) {
            if (broken(snapshot))
                listing.damaged.push_back(
                    {snapshot.name,
                     platform::FileFailure("read", folder + snapshot.name,
                                           "its base snapshot " + snapshot.header.base +
                                               " is missing or damaged")});
        }
        changed = std::erase_if(listing.snapshots, broken) > 0;
    }
}

// The snapshot recorded last: the one with the highest number.
const Snapshot* LastRecorded(const Listing& listing) {
    const Snapshot* last = nullptr;
    for (const Snapshot& snapshot : listing.snapshots) {
        if (last == nullptr || SequenceOf(snapshot.name) >= SequenceOf(last->name))
            last = &snapshot;
    }
    return last;
}

SnapshotHeader HeaderOf(const TDataBase& base, std::int64_t moment,
                        const std::optional<platform::DriveSpace>& space) {
    SnapshotHeader header;
    header.moment = moment;
    header.timeText = base.TimeText();
    header.folders = base.size();
    header.bytes = SumOfBytes(base, database::Measure::Length);
    header.columns = ColumnsOf(base);
    header.diskBytes = WrappedSumOfBytes(base, database::Measure::Disk);
    header.unreadable = base.Unreadable().size();
    if (space) {
        header.driveSize = static_cast<std::int64_t>(space->size);
        header.driveFree = static_cast<std::int64_t>(space->free);
    }
    return header;
}

} // namespace

std::vector<DamagedSnapshot> SetAsideDamaged(Listing& listing, DamagedSnapshot damaged,
                                             const std::string& folder) {
    const std::size_t before = listing.damaged.size();
    if (std::erase_if(listing.snapshots,
                      [&](const Snapshot& snapshot) { return snapshot.name == damaged.name; }) > 0)
        listing.damaged.push_back(std::move(damaged));
    DropBrokenChains(listing, folder);
    return {listing.damaged.begin() + static_cast<std::ptrdiff_t>(before), listing.damaged.end()};
}

namespace {
[[noreturn]] void Damaged(const std::string& path, const std::string& reason) {
    throw platform::FileError(platform::FileFailure("read", path, "damaged snapshot: " + reason));
}
} // namespace

Store::Store(std::string folder, const platform::WriteFaults* faults)
    : folder_(std::move(folder)), faults_(faults) {}

Listing Store::List() const {
    Listing listing;
    for (const std::string& name : SnapshotNames(folder_)) {
        const std::string path = PathOf(name);
        try {
            std::size_t length = 0;
            SnapshotHeader header =
                DecodeHeader(platform::ReadRegularFileStart(path, kLongestHeader), length);
            if (header.kind == SnapshotKind::Delta && !IsSnapshotName(header.base))
                throw FormatError("its base is not a snapshot's name");
            listing.snapshots.push_back({name, std::move(header)});
        } catch (const FormatError& error) {
            listing.damaged.push_back(
                {name, platform::FileFailure("read", path,
                                             std::string("damaged snapshot: ") + error.what())});
        } catch (const platform::FileError& error) {
            listing.damaged.push_back({name, error.what()});
        }
    }
    DropBrokenChains(listing, folder_);
    std::sort(listing.snapshots.begin(), listing.snapshots.end(), InHistoryOrder);
    std::sort(listing.damaged.begin(), listing.damaged.end(),
              [](const DamagedSnapshot& a, const DamagedSnapshot& b) { return a.name < b.name; });
    return listing;
}

std::unique_ptr<TDataBase> Store::Load(const std::string& name) const {
    return LoadChain(name, 0);
}

std::unique_ptr<TDataBase> Store::LoadNext(const std::string& name, const std::string& knownName,
                                           const TDataBase& known) const {
    const Known start{knownName, known};
    return LoadChain(name, 0, &start);
}

std::string Store::ReadSnapshotFile(const std::string& name, unsigned depth) const {
    const std::string path = PathOf(name);
    if (!IsSnapshotName(name))
        Damaged(path, "not a snapshot's name");
    if (depth > kMostChainRead)
        Damaged(path, "its chain of deltas does not end");
    // Its header first: what is read of the rest is bounded by the lengths it gives, so that
    // junk named like a snapshot is refused before it is read whole.
    std::size_t length = 0;
    SnapshotHeader header;
    try {
        header = DecodeHeader(platform::ReadRegularFileStart(path, kLongestHeader), length);
        CheckLengths(header);
    } catch (const FormatError& error) {
        Damaged(path, error.what());
    }
    // One byte more than it gives, so that a file going on past its body is seen.
    return platform::ReadRegularFileStart(path,
                                          length + static_cast<std::size_t>(header.bodyLength) + 1);
}

std::unique_ptr<TDataBase> Store::LoadChain(const std::string& name, unsigned depth,
                                            const Known* known) const {
    const std::string path = PathOf(name);
    const std::string file = ReadSnapshotFile(name, depth);
    std::unique_ptr<TDataBase> base;
    SnapshotHeader header;
    try {
        std::size_t length = 0;
        header = DecodeHeader(file, length);
        const std::string raw = DecodeBody(file, header, length);
        if (header.kind == SnapshotKind::Full) {
            base = DecodeFull(raw, header.timeText);
        } else if (known != nullptr && header.base == known->name) {
            base = DecodeDelta(raw, known->base, header.timeText);
        } else {
            std::unique_ptr<TDataBase> from;
            try {
                from = LoadChain(header.base, depth + 1);
            } catch (const platform::FileError& error) {
                Damaged(path, "its base cannot be read (" + std::string(error.what()) + ")");
            }
            base = DecodeDelta(raw, *from, header.timeText);
        }
    } catch (const FormatError& error) {
        Damaged(path, error.what());
    }
    try {
        if (base->size() == header.folders &&
            SumOfBytes(*base, database::Measure::Length) == header.bytes &&
            WrappedSumOfBytes(*base, database::Measure::Disk) == header.diskBytes)
            return base;
    } catch (const util::CountOverflow&) {
        // A header holds a count: folders whose bytes add up beyond one match no header.
    }
    Damaged(path, "its folders do not add up to its header");
}

std::string Store::RawBody(const std::string& name) const {
    const std::string path = PathOf(name);
    const std::string file = ReadSnapshotFile(name, 0);
    try {
        std::size_t length = 0;
        const SnapshotHeader header = DecodeHeader(file, length);
        return DecodeBody(file, header, length);
    } catch (const FormatError& error) {
        Damaged(path, error.what());
    }
}

std::string Store::NewName(std::int64_t moment, const Listing& listing) const {
    std::uint64_t sequence = 0;
    for (const Snapshot& snapshot : listing.snapshots)
        sequence = std::max(sequence, SequenceOf(snapshot.name));
    for (const DamagedSnapshot& damaged : listing.damaged)
        sequence = std::max(sequence, SequenceOf(damaged.name));
    std::random_device random;
    char tail[32];
    std::snprintf(tail, sizeof tail, "-%06" PRIu64 "-%08" PRIx32, sequence + 1,
                  static_cast<std::uint32_t>(random()));
    return CompactMoment(moment) + tail + std::string(kExtension);
}

void Store::Write(const std::string& name, const SnapshotHeader& header,
                  const std::string& rawBody) const {
    platform::AtomicFileWriter writer(PathOf(name), faults_);
    writer.Write(EncodeSnapshot(header, rawBody));
    writer.Commit();
}

void Store::WriteFull(const std::string& name, SnapshotHeader header,
                      const std::string& rawFull) const {
    header.kind = SnapshotKind::Full;
    header.depth = 0;
    header.base.clear();
    Write(name, header, rawFull);
}

// The newest copy: magic, the recorded snapshot's name (u16 length and bytes), then that
// snapshot as a full snapshot file, its body stored uncompressed.
void Store::WriteNewestCopy(const std::string& name, SnapshotHeader header,
                            const std::string& rawFull) const {
    header.kind = SnapshotKind::Full;
    header.depth = 0;
    header.base.clear();
    // The magic, then the name of the snapshot copied, then that snapshot as a full one.
    ByteWriter start;
    start.Bytes(kNewestCopyMagic);
    start.ShortText(name);
    platform::AtomicFileWriter writer(PathOf(std::string(kNewestCopy)), faults_);
    writer.Write(start.text());
    writer.Write(EncodeSnapshot(header, rawFull, Packing::Stored));
    writer.Commit();
}

std::optional<std::string> Store::ReadNewestCopy(const Snapshot& snapshot) const {
    const std::string path = PathOf(std::string(kNewestCopy));
    try {
        // Its header first: the lengths it gives, checked against the snapshot it copies, bound
        // what is read of the rest. Junk, a link to a device or a FIFO in its place is no copy.
        const std::string start = platform::ReadRegularFileStart(
            path, kNewestCopyMagic.size() + sizeof(std::uint16_t) +
                      std::numeric_limits<std::uint16_t>::max() + kLongestHeader);
        ByteReader in(start);
        if (in.Take(kNewestCopyMagic.size()) != kNewestCopyMagic)
            return std::nullopt;
        if (in.ShortText() != snapshot.name)
            return std::nullopt; // a copy of another snapshot
        const std::size_t fileAt = in.at();
        std::size_t length = 0;
        const SnapshotHeader header = DecodeHeader(std::string_view(start).substr(fileAt), length);
        if (header.moment != snapshot.header.moment || header.folders != snapshot.header.folders ||
            header.bytes != snapshot.header.bytes || header.columns != snapshot.header.columns ||
            header.diskBytes != snapshot.header.diskBytes ||
            header.unreadable != snapshot.header.unreadable)
            return std::nullopt;
        CheckLengths(header);
        // One byte more than it gives, so that a file going on past its body is seen.
        const std::string text = platform::ReadRegularFileStart(
            path, fileAt + length + static_cast<std::size_t>(header.bodyLength) + 1);
        return DecodeBody(std::string_view(text).substr(fileAt), header, length);
    } catch (const FormatError&) {
        return std::nullopt;
    } catch (const platform::FileError&) {
        return std::nullopt;
    }
}

void Store::CheckChain(const std::string& name, unsigned depth) const {
    const std::string path = PathOf(name);
    const std::string file = ReadSnapshotFile(name, depth);
    SnapshotHeader header;
    try {
        std::size_t length = 0;
        header = DecodeHeader(file, length);
        CheckBody(file, header, length);
    } catch (const FormatError& error) {
        Damaged(path, error.what());
    }
    if (header.kind == SnapshotKind::Delta)
        CheckChain(header.base, depth + 1);
}

std::string Store::RawFullOf(const Snapshot& snapshot) const {
    // A delta on the copy must be as readable as the chain it continues: the chain's files are
    // checked, which costs far less than reading them.
    if (std::optional<std::string> copy = ReadNewestCopy(snapshot)) {
        CheckChain(snapshot.name, 0);
        return std::move(*copy);
    }
    return EncodeFull(*Load(snapshot.name));
}

Outcome Store::Record(const TDataBase& base, std::int64_t moment,
                      const std::optional<platform::DriveSpace>& space, Origin origin) {
    platform::CreateFolders(folder_);
    const Listing listing = List();
    Outcome outcome;
    for (const DamagedSnapshot& damaged : listing.damaged)
        outcome.notes.push_back(damaged.message + "; it is left out");
    // Only a walk's moment is now; a file of the past is placed among the earlier snapshots.
    if (origin == Origin::Walk && !listing.snapshots.empty() &&
        moment < listing.snapshots.back().header.moment)
        outcome.notes.push_back("the clock is behind the newest snapshot (" +
                                IsoMoment(listing.snapshots.back().header.moment) +
                                "): this one is ordered by its own moment, " + IsoMoment(moment));
    outcome.name = NewName(moment, listing);
    const SnapshotHeader header = HeaderOf(base, moment, space);
    const std::string full = EncodeFull(base);
    if (!WriteDelta(outcome, header, full, LastRecorded(listing)))
        WriteFull(outcome.name, header, full);
    try {
        WriteNewestCopy(outcome.name, header, full);
    } catch (const platform::FileError& error) {
        outcome.notes.push_back(std::string(error.what()) +
                                "; the next recording reads the history instead");
    }
    return outcome;
}

bool Store::WriteDelta(Outcome& outcome, SnapshotHeader header, const std::string& full,
                       const Snapshot* last) const {
    // A delta keeps its base's counts for the folders it leaves as they were: it joins only
    // snapshots of the same counts.
    if (last == nullptr || last->header.depth + 1 >= kLongestChain ||
        last->header.columns != header.columns)
        return false;
    try {
        std::uint64_t changes = 0;
        const std::string delta = EncodeDelta(RawFullOf(*last), full, changes);
        // A delta that changes most folders saves little and lengthens the chain.
        if (changes > header.folders / 2)
            return false;
        header.kind = SnapshotKind::Delta;
        header.depth = last->header.depth + 1;
        header.base = last->name;
        Write(outcome.name, header, delta);
        // A pruning that removed the base meanwhile cannot have rewritten this one.
        return platform::Probe(PathOf(last->name)).kind == platform::EntryKind::File;
    } catch (const platform::FileError& error) {
        outcome.notes.push_back(std::string(error.what()) + "; this snapshot is written in full");
        return false;
    }
}

Outcome Store::Prune(std::int64_t now, const KeepRule& rule) {
    const Listing listing = List();
    Outcome outcome;
    for (const DamagedSnapshot& damaged : listing.damaged)
        outcome.notes.push_back(damaged.message + "; it is left alone");
    std::vector<std::int64_t> moments;
    for (const Snapshot& snapshot : listing.snapshots)
        moments.push_back(snapshot.header.moment);
    const std::vector<bool> kept = ChooseKept(moments, now, rule);
    std::set<std::string> going;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!kept[i])
            going.insert(listing.snapshots[i].name);
    }
    // Every snapshot stays readable at every moment: the ones whose base goes are written in
    // full before anything is removed.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Snapshot& snapshot = listing.snapshots[i];
        if (kept[i] && going.contains(snapshot.header.base)) {
            WriteFull(snapshot.name, snapshot.header, EncodeFull(*Load(snapshot.name)));
            outcome.rewritten.push_back(snapshot.name);
        }
    }
    for (const std::string& name : going) {
        platform::RemoveFile(PathOf(name));
        outcome.removed.push_back(name);
    }
    return outcome;
}

std::unique_ptr<TDataBase> SnapshotOfWalk(const Store& store, const TDataBase& base) {
    try {
        const Listing listing = store.List();
        for (auto at = listing.snapshots.rbegin(); at != listing.snapshots.rend(); ++at) {
            // Two walks of one second share a time text; their bytes tell them apart.
            const std::int64_t bytes =
                base.Measure() == database::Measure::Disk ? at->header.diskBytes : at->header.bytes;
            if (at->header.timeText != base.TimeText() || at->header.folders != base.size() ||
                bytes != SumOfBytes(base, base.Measure()))
                continue;
            std::unique_ptr<TDataBase> walked = store.Load(at->name);
            if (walked->Details() != nullptr && walked->UseMeasure(base.Measure()))
                return walked;
        }
    } catch (const std::exception&) {
        // A history that cannot be read has no such snapshot to give.
    }
    return nullptr;
}

} // namespace history
