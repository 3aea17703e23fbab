#pragma once
// The snapshot file: a small uncompressed header, so that a listing of many snapshots reads a
// few hundred bytes of each, then a zlib-compressed body. A full body holds every folder with
// its own bytes; a delta body holds how the folders of another snapshot (its base) became these.
// The format is the same on every system: numbers are little-endian or variable-length, texts
// are bytes.
//
// Header, in this order:
//   magic "VNHSNAP\n" (8 bytes), format version (u16), kind (u8: 0 full, 1 delta),
//   depth (u8: deltas between this snapshot and the full one its chain starts from),
//   moment (i64, seconds since 1970 UTC), folders (u64), sum of own bytes (i64),
//   drive size and free bytes (i64 each, -1 unknown), unreadable folders (u64),
//   body length (u64, compressed), raw length (u64, uncompressed), body CRC-32 (u32),
//   base's file name (u16 length and bytes; empty for a full snapshot),
//   local time text (u16 length and bytes), then from format 2 on: the columns (u8: 1 lengths,
//   2 bytes on disk, 3 both) and the sum of the bytes on disk (i64); then the header CRC-32 (u32)
//   of all the header before it.
//
// Body (before compression; "v" is an unsigned LEB128 varint, "z" a zigzag-coded signed one):
//   full:  v count, then per folder: v shared, v rest, rest bytes, z own bytes
//          (its path front-coded: the bytes it shares with the path before it, then the rest)
//   delta: v operations, then each: v (n << 2 | op) and its payload, where op is
//          0 keep the base's next n folders, 1 keep them with new bytes (n times z difference),
//          2 leave out the base's next n folders, 3 insert n folders (each front-coded as in a
//          full body, with z own bytes)
//   both then: v unreadable count, per folder: v length and path, v length and host path,
//          z error number.
// From format 2 on, a body begins with the bytes 0x80 0x00 and its columns (u8); each "z own
// bytes" above is then one z per column held, the bytes on disk as their difference from the
// lengths where both are held (a resize: one z difference per column); and after the unreadable
// folders come sections: v count, each a v tag and its bytes (v length), which a reader passes
// over where it does not know the tag.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "database/TDataBase.h"
#include "util/ByteCounts.h"

namespace history {

// What is wrong with a snapshot file's bytes ("checksum does not match", "cut short").
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SnapshotKind : std::uint8_t { Full = 0, Delta = 1 };

// The counts a snapshot holds for each folder, as bits: the files' lengths, the bytes they occupy
// on the disk. A walk measures both; a database file holds one.
enum ColumnBits : std::uint8_t { kLengthColumn = 1, kDiskColumn = 2, kBothColumns = 3 };

struct FolderCounts {
    std::int64_t length = 0;
    std::int64_t disk = 0;
    bool operator==(const FolderCounts&) const = default;
};

// a + b and a - b, wrapping around as the writer's subtraction did: a damaged file must not
// overflow.
[[nodiscard]] inline std::int64_t Plus(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
[[nodiscard]] inline std::int64_t Minus(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

struct SnapshotHeader {
    SnapshotKind kind = SnapshotKind::Full;
    unsigned depth = 0;
    std::string base;          // the file name of a delta's base snapshot
    std::int64_t moment = 0;   // seconds since 1970 UTC
    std::string timeText;      // the walk's local time text, as its database file has it
    std::uint16_t version = 0; // as read; a new file gets kFormatVersion
    std::uint64_t folders = 0;
    std::int64_t bytes = 0; // the sum of the folders' lengths (0 where none are held)
    std::uint8_t columns = kLengthColumn;
    std::int64_t diskBytes = 0;  // the sum of the room they take on the disk (0 where not held),
                                 // modulo 2^64 (WrappedSumOfBytes)
    std::int64_t driveSize = -1; // -1: unknown
    std::int64_t driveFree = -1; // -1: unknown
    std::uint64_t unreadable = 0;
    std::uint64_t bodyLength = 0;
    std::uint64_t rawLength = 0;
    std::uint32_t bodyCrc = 0;
};

// No folder's path in a snapshot is longer: far beyond any a walk meets (a thousand levels of
// the longest names a file system allows), and a bound on a reader's work for each folder.
inline constexpr std::size_t kLongestPath = std::size_t{1} << 20;

// Throws FormatError unless `path` can be a folder of a snapshot whose folders lie on the drive
// `drive` ("c:", taken from its first folder): it is that drive's root or a path below it, and
// holds no NUL, which no file system's name holds. What a snapshot holds is written out as a
// database file; a path that is none must not come back from a history.
void CheckFolderPath(std::string_view path, std::string_view drive);
// The drive of `path`, as CheckFolderPath wants it: its first two bytes.
[[nodiscard]] std::string_view DriveOfPath(std::string_view path);

inline constexpr std::uint16_t kFormatVersion = 2;
inline constexpr std::uint16_t kFirstFormatVersion = 1;
// No header is longer: its two texts are bounded.
inline constexpr std::size_t kLongestHeader = 256 + 2 * 1024;
inline constexpr std::size_t kLongestHeaderText = 1024;

// How a body is compressed: small for the history's files; stored as it is (still in deflate's
// format) for a copy that is replaced at every recording and read at the next, where compressing
// would cost more than the whole rest of a recording.
enum class Packing { Small, Stored };

// The file for `header` and its raw body: fills in the lengths and checksums.
[[nodiscard]] std::string EncodeSnapshot(SnapshotHeader header, std::string_view rawBody,
                                         Packing packing = Packing::Small);
// The header at the start of `file` (which may hold only its beginning); `length` receives the
// header's length. Throws FormatError.
[[nodiscard]] SnapshotHeader DecodeHeader(std::string_view file, std::size_t& length);
// Throws FormatError unless the lengths `header` gives fit its counts: a raw body no longer than
// its folders and unreadable folders can take, and a compressed one no longer than deflate makes
// of that. What is read of a file is bounded by them.
void CheckLengths(const SnapshotHeader& header);
// Checks the body of the whole file `file` against its header's length and checksum, without
// decompressing it. Throws FormatError.
void CheckBody(std::string_view file, const SnapshotHeader& header, std::size_t headerLength);
// The raw body of the whole file `file`, checked against its header; inflating stops at the
// raw length the header gives. Throws FormatError.
[[nodiscard]] std::string DecodeBody(std::string_view file, const SnapshotHeader& header,
                                     std::size_t headerLength);

// The raw full body of `base`.
[[nodiscard]] std::string EncodeFull(const TDataBase& base);
// The raw delta body turning `from` into `to`; `changes` receives how many folders it inserts,
// leaves out or gives new bytes.
[[nodiscard]] std::string EncodeDelta(const TDataBase& from, const TDataBase& to,
                                      std::uint64_t& changes);
// The same from the raw full bodies of the two, read once each in order.
[[nodiscard]] std::string EncodeDelta(std::string_view fromFull, std::string_view toFull,
                                      std::uint64_t& changes);
// The base a raw body describes (`from` for a delta). Throws FormatError.
[[nodiscard]] std::unique_ptr<TDataBase> DecodeFull(std::string_view raw, std::string timeText);
[[nodiscard]] std::unique_ptr<TDataBase> DecodeDelta(std::string_view raw, const TDataBase& from,
                                                     std::string timeText);

// The sum of every folder's own bytes in `measure` (0 where the base does not hold it), exact:
// it is the total a history shows. Throws util::CountOverflow when no count holds it.
[[nodiscard]] std::int64_t SumOfBytes(const TDataBase& base,
                                      database::Measure measure = database::Measure::Length);
// The same modulo 2^64: a header's sum of the bytes on disk, which is never shown and only checks
// the body, so that a base whose counts add up beyond a count is still kept as it is.
[[nodiscard]] std::int64_t WrappedSumOfBytes(const TDataBase& base, database::Measure measure);
// `sum` modulo 2^64, as WrappedSumOfBytes gives it.
[[nodiscard]] inline std::int64_t Wrapped(util::WideCount sum) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(sum));
}
// The columns a base holds.
[[nodiscard]] std::uint8_t ColumnsOf(const TDataBase& base);

} // namespace history
