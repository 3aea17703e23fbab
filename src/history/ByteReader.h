#pragma once
// Reads the numbers and texts of a snapshot's bytes, throwing FormatError at any that runs past
// their end: a damaged file must never make a reader go astray.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "history/SnapshotFormat.h"

namespace history {

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
    template <class T> T Fixed() {
        const std::string_view raw = Take(sizeof(T));
        std::make_unsigned_t<T> bits = 0;
        for (std::size_t i = sizeof(T); i-- > 0;)
            bits = static_cast<decltype(bits)>((bits << 8) | static_cast<unsigned char>(raw[i]));
        return static_cast<T>(bits);
    }
    std::uint64_t Varint() {
        std::uint64_t value = 0;
        for (unsigned shift = 0; shift < 64; shift += 7) {
            const auto byte = static_cast<unsigned char>(Take(1)[0]);
            // The tenth byte holds the 64th bit alone: any other bit of it lies past 64.
            if (shift == 63 && byte > 1)
                throw FormatError("a number has bits past 64");
            value |= std::uint64_t{byte & 0x7fu} << shift;
            if ((byte & 0x80) == 0)
                return value;
        }
        throw FormatError("a number is too long");
    }
    std::int64_t Signed() {
        const std::uint64_t coded = Varint();
        return static_cast<std::int64_t>((coded >> 1) ^ (~(coded & 1) + 1));
    }
    std::string_view Take(std::uint64_t count) {
        if (count > bytes_.size() - at_)
            throw FormatError("it is cut short");
        const std::string_view part = bytes_.substr(at_, static_cast<std::size_t>(count));
        at_ += static_cast<std::size_t>(count);
        return part;
    }
    std::string_view Text() { return Take(Varint()); }
    std::string_view ShortText() { return Take(Fixed<std::uint16_t>()); }
    // A path front-coded against `previous`, which receives it; returns how many bytes of
    // `previous` it kept. A reader's work for each folder grows with its path, so a path may
    // keep no more than the path before holds and grow no longer than kLongestPath: a few bytes
    // of a body can then not stand for gigabytes of paths.
    std::size_t FrontCoded(std::string& previous) {
        const std::uint64_t shared = Varint();
        if (shared > previous.size())
            throw FormatError("a folder path refers to more than the path before it");
        const std::string_view rest = Text();
        if (rest.size() > kLongestPath - shared)
            throw FormatError("a folder path is longer than " + std::to_string(kLongestPath >> 20) +
                              " MiB");
        previous.resize(static_cast<std::size_t>(shared));
        previous.append(rest);
        return static_cast<std::size_t>(shared);
    }
    [[nodiscard]] std::size_t at() const { return at_; }
    [[nodiscard]] bool AtEnd() const { return at_ == bytes_.size(); }
    [[nodiscard]] std::string_view Left() const { return bytes_.substr(at_); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// The operations of a delta body, in the low two bits of each coded count.
enum DeltaOperation : std::uint64_t { kKeep = 0, kResize = 1, kLeaveOut = 2, kInsert = 3 };

// The counts a body holds for each folder. A body of the first format holds file lengths alone
// and begins with its count; a later one begins with kColumnsMark, a varint of 0 written in two
// bytes, which no writer of a count makes, then the byte of its columns and, where it holds both,
// the unit of its bytes on disk (as a power of two): disks give room in whole blocks, so the
// room is written in blocks beyond the blocks the lengths fill, a number of a byte or so.
inline constexpr std::string_view kColumnsMark("\x80\x00", 2);
inline constexpr unsigned kLargestDiskUnitShift = 12; // 4096 bytes

struct BodyLayout {
    std::uint8_t columns = kLengthColumn;
    unsigned diskUnitShift = 0;
};

[[nodiscard]] inline BodyLayout ReadLayout(ByteReader& in) {
    BodyLayout layout;
    if (!in.Left().starts_with(kColumnsMark))
        return layout;
    (void)in.Take(kColumnsMark.size());
    layout.columns = in.Fixed<std::uint8_t>();
    if (layout.columns == 0 || (layout.columns & ~kBothColumns) != 0)
        throw FormatError("its body holds counts of an unknown kind");
    if (layout.columns == kBothColumns) {
        layout.diskUnitShift = in.Fixed<std::uint8_t>();
        if (layout.diskUnitShift > kLargestDiskUnitShift)
            throw FormatError("its body gives an impossible unit of bytes on disk");
    }
    return layout;
}

// The blocks of 2^shift bytes that `length` bytes fill, the last one in part: what a folder's
// room on disk is told against. Nothing for a length below 1.
[[nodiscard]] inline std::int64_t BlocksFilled(std::int64_t length, unsigned shift) {
    if (length <= 0)
        return 0;
    const std::int64_t unit = std::int64_t{1} << shift;
    return length / unit + (length % unit != 0 ? 1 : 0);
}

// One folder's counts as a body holds them: each column held, in the order of their bits; where
// both are held, the room on disk in units beyond the units the lengths fill.
[[nodiscard]] inline FolderCounts ReadCounts(ByteReader& in, const BodyLayout& layout) {
    FolderCounts counts;
    if ((layout.columns & kLengthColumn) != 0)
        counts.length = in.Signed();
    if (layout.columns == kDiskColumn) {
        counts.disk = in.Signed();
    } else if (layout.columns == kBothColumns) {
        const std::int64_t units =
            Plus(in.Signed(), BlocksFilled(counts.length, layout.diskUnitShift));
        counts.disk =
            static_cast<std::int64_t>(static_cast<std::uint64_t>(units) << layout.diskUnitShift);
    }
    return counts;
}

// A resized folder's counts: `counts` with one difference per column held.
[[nodiscard]] inline FolderCounts ReadResize(ByteReader& in, std::uint8_t columns,
                                             FolderCounts counts) {
    // The differences are of bytes: a resize is rare enough that units would spare little.
    if ((columns & kLengthColumn) != 0)
        counts.length = Plus(counts.length, in.Signed());
    if ((columns & kDiskColumn) != 0)
        counts.disk = Plus(counts.disk, in.Signed());
    return counts;
}

// What a body of a later format holds after its unreadable folders: sections, each a tag and its
// bytes, that a reader passes over where it does not know the tag.
inline void SkipSections(ByteReader& in, bool marked) {
    if (marked) {
        const std::uint64_t sections = in.Varint();
        for (std::uint64_t i = 0; i < sections; ++i) {
            (void)in.Varint();
            (void)in.Text();
        }
    }
    if (!in.AtEnd())
        throw FormatError("its body goes on past its end");
}

// Reads a raw full body folder by folder, each path checked as it is read: every reader of a
// full body goes through here, so that none takes a damaged one another refuses.
class FullBodyReader {
public:
    explicit FullBodyReader(std::string_view raw)
        : in_(raw), marked_(raw.starts_with(kColumnsMark)), layout_(ReadLayout(in_)),
          count_(in_.Varint()) {}

    [[nodiscard]] std::uint64_t Count() const { return count_; }
    [[nodiscard]] const BodyLayout& Layout() const { return layout_; }
    // Whether the body begins with kColumnsMark, and so ends with sections.
    [[nodiscard]] bool Marked() const { return marked_; }
    // Steps to the next folder; false past the last one. Throws FormatError at a path that is
    // empty, holds a NUL or lies off the first folder's drive.
    bool Next() {
        if (read_ == count_)
            return false;
        shared_ = in_.FrontCoded(path_);
        if (read_ == 0)
            drive_ = DriveOfPath(path_);
        CheckFolderPath(path_, drive_);
        counts_ = ReadCounts(in_, layout_);
        ++read_;
        return true;
    }
    [[nodiscard]] const std::string& Path() const { return path_; }
    // How many bytes the path shares with the one before it.
    [[nodiscard]] std::size_t Shared() const { return shared_; }
    [[nodiscard]] const FolderCounts& Counts() const { return counts_; }
    // The bytes after the last folder (the unreadable folders), once every folder was read, and
    // a reader of them.
    [[nodiscard]] std::string_view Rest() const { return in_.Left(); }
    [[nodiscard]] ByteReader& Remaining() { return in_; }

private:
    ByteReader in_;
    bool marked_;
    BodyLayout layout_;
    std::uint64_t count_;
    std::uint64_t read_ = 0;
    std::string path_;
    std::string drive_;
    std::size_t shared_ = 0;
    FolderCounts counts_;
};

// Reads a raw delta body run by run against its base, a snapshot of `baseFolders` folders
// holding the counts `baseColumns`: every reader of a delta goes through here. Each run is one
// operation on `Count()` folders, starting at folder `Cursor()` of the base (inserted folders
// take none of the base's). Inserted paths are checked as they are read, on `drive` (the base's
// drive; the first inserted path's for a base without folders).
class DeltaBodyReader {
public:
    DeltaBodyReader(std::string_view raw, std::uint8_t baseColumns, std::uint64_t baseFolders,
                    std::string drive)
        : in_(raw), marked_(raw.starts_with(kColumnsMark)), layout_(ReadLayout(in_)),
          baseFolders_(baseFolders), drive_(std::move(drive)) {
        if (layout_.columns != baseColumns)
            throw FormatError("it holds other counts than its base");
        runs_ = in_.Varint();
    }

    [[nodiscard]] const BodyLayout& Layout() const { return layout_; }
    [[nodiscard]] bool Marked() const { return marked_; }
    // Steps to the next run; false after the last, once every folder of the base is accounted
    // for. Throws FormatError at a run past the base's end, or at a base folder left unaccounted.
    bool NextRun() {
        if (op_ != kInsert)
            cursor_ += count_;
        if (read_ == runs_) {
            if (cursor_ != baseFolders_)
                throw FormatError("it leaves folders of its base unaccounted for");
            return false;
        }
        ++read_;
        const std::uint64_t coded = in_.Varint();
        count_ = coded >> 2;
        op_ = static_cast<DeltaOperation>(coded & 3);
        if (op_ != kInsert && count_ > baseFolders_ - cursor_)
            throw FormatError("it refers to more folders than its base has");
        return true;
    }
    [[nodiscard]] DeltaOperation Op() const { return op_; }
    [[nodiscard]] std::uint64_t Count() const { return count_; }
    [[nodiscard]] std::uint64_t Cursor() const { return cursor_; }

    // A resized folder's counts, from `before`, its counts in the base.
    [[nodiscard]] FolderCounts Resized(const FolderCounts& before) {
        return ReadResize(in_, layout_.columns, before);
    }
    // An inserted folder's path, front-coded against `previous`, which receives it; returns how
    // many bytes of `previous` it kept. Throws FormatError at a path that is empty, holds a NUL
    // or lies off the drive.
    std::size_t InsertedPath(std::string& previous) {
        const std::size_t shared = in_.FrontCoded(previous);
        if (drive_.empty())
            drive_ = DriveOfPath(previous);
        CheckFolderPath(previous, drive_);
        return shared;
    }
    // An inserted folder's counts, read after its path.
    [[nodiscard]] FolderCounts InsertedCounts() { return ReadCounts(in_, layout_); }
    // The bytes after the last run (the unreadable folders), once every run was read.
    [[nodiscard]] ByteReader& Remaining() { return in_; }

private:
    ByteReader in_;
    bool marked_;
    BodyLayout layout_;
    std::uint64_t baseFolders_;
    std::string drive_;
    std::uint64_t runs_ = 0;
    std::uint64_t read_ = 0;
    DeltaOperation op_ = kInsert;
    std::uint64_t count_ = 0;
    std::uint64_t cursor_ = 0;
};

} // namespace history
