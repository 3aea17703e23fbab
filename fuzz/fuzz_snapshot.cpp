// The snapshot file reader: its header, its compressed body, and the decoders of full and delta
// bodies behind the checksums. Any bytes decode or end in history::FormatError; what decodes
// encodes again, in full and as a delta, to the same base; and a body that loads reads as the
// same column for trend and a folder's series.
//
// The first byte of an input chooses what the rest is:
//   0: a whole snapshot file;
//   1: a raw full body, decoded directly;
//   2: a raw delta body over a base of the columns the second byte chooses;
//   3: a compressed body, wrapped in a header whose lengths and checksums fit it, so that inflating
//      junk and decoding what it gives are reached behind the checks.

#include <zlib.h>

#include <functional>

#include "FuzzSupport.h"
#include "SnapshotFuzz.h"
#include "database/FolderList.h"
#include "history/Columns.h"
#include "history/SnapshotFormat.h"

namespace {

using history::FormatError;

void Expect(const fuzz::SnapshotContents& decoded, const fuzz::SnapshotContents& contents,
            const char* what) {
    if (decoded == contents)
        return;
    fuzz::PrintDifference(decoded, contents);
    fuzz::Broken(what);
}

// Whether each folder's kept files are listed as a walk lists them: in ListedBefore's order,
// each name once. A delta puts a changed folder's list in that order, so only such a base can
// be a delta's new side; every base a recording writes comes from a walk.
bool ListedAsWalked(const database::FileDetails* details) {
    if (details == nullptr)
        return true;
    for (std::size_t i = 1; i < details->kept.size(); ++i) {
        const database::KeptFile& before = details->kept[i - 1];
        const database::KeptFile& file = details->kept[i];
        if (before.folder == file.folder && !database::ListedBefore(before, file))
            return false;
    }
    for (const database::KeptFile& file : details->kept) {
        for (const database::KeptFile& other : details->KeptOf(file.folder)) {
            if (&other != &file && other.name == file.name)
                return false;
        }
    }
    return true;
}

// Encodes `base` again, in full and, where it lies on the drive of the delta's base, as a delta
// from a base of its columns, and decodes both.
void CheckRoundTrip(const TDataBase& base) {
    const fuzz::SnapshotContents contents = fuzz::ContentsOf(base);
    try {
        const std::string full = history::EncodeFull(base);
        Expect(fuzz::ContentsOf(*history::DecodeFull(full, base.TimeText())), contents,
               "a decoded base encodes as another");
        if ((!contents.paths.empty() && !contents.paths.front().starts_with("c:")) ||
            !ListedAsWalked(base.Details().get()))
            return;
        const std::unique_ptr<TDataBase> from = fuzz::DeltaBase(history::ColumnsOf(base));
        std::uint64_t changes = 0;
        const std::string delta = history::EncodeDelta(*from, base, changes);
        Expect(fuzz::ContentsOf(*history::DecodeDelta(delta, *from, base.TimeText())), contents,
               "a decoded base encodes as a delta of another");
    } catch (const FormatError& error) {
        std::fprintf(stderr, "fuzz: %s\n", error.what());
        fuzz::Broken("a decoded base does not encode and decode again");
    }
}

// The column read from a body that `decoded` was loaded from holds its folders, each by its path,
// with its own bytes in the counts the body holds.
void ExpectSameColumn(const history::FolderColumns& columns, const TDataBase& decoded) {
    if (columns.Rows().size() != decoded.size())
        fuzz::Broken("the column holds another number of folders than the loaded base");
    TFolderList::PathWriter paths(decoded.Folders());
    const bool lengths = decoded.Holds(database::Measure::Length);
    const bool disk = decoded.Holds(database::Measure::Disk);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (columns.PathOf(columns.Rows()[i]) != paths.Path(i))
            fuzz::Broken("the column names a folder otherwise than the loaded base");
        const std::int64_t length = lengths ? decoded.Sizes(database::Measure::Length)[i] : 0;
        const std::int64_t room = disk ? decoded.Sizes(database::Measure::Disk)[i] : 0;
        if (columns.Own()[i] != length || columns.OwnOnDisk()[i] != room)
            fuzz::Broken("the column counts a folder otherwise than the loaded base");
    }
}

// Reads a column as trend does; a body that loads must read.
void ReadColumn(const std::function<void()>& read) {
    try {
        read();
    } catch (const FormatError& error) {
        std::fprintf(stderr, "fuzz: %s\n", error.what());
        fuzz::Broken("the columns refuse a body that loads");
    }
}

std::uint8_t ColumnsOfByte(std::uint8_t byte) {
    return static_cast<std::uint8_t>(byte % 3 + 1);
}

void DecodeFile(std::string_view file) {
    std::size_t length = 0;
    const history::SnapshotHeader header = history::DecodeHeader(file, length);
    const std::string raw = history::DecodeBody(file, header, length);
    if (header.kind == history::SnapshotKind::Full)
        CheckRoundTrip(*history::DecodeFull(raw, header.timeText));
    else
        CheckRoundTrip(
            *history::DecodeDelta(raw, *fuzz::DeltaBase(header.columns), header.timeText));
}

void Put(std::string& bytes, std::size_t at, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

std::uint32_t Crc(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        ::crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A snapshot file whose body is `packed` as it is, said to inflate to `rawLength` bytes.
std::string WrappedBody(std::string_view packed, std::uint64_t rawLength) {
    history::SnapshotHeader header;
    header.folders = 1 << 10;
    std::string file = history::EncodeSnapshot(header, "");
    std::size_t length = 0;
    (void)history::DecodeHeader(file, length);
    file.resize(length);
    // The lengths and the body's checksum follow the magic, the version, the kind, the depth and
    // six counts of 8 bytes; the header's checksum ends it.
    constexpr std::size_t kBodyLengthAt = 8 + 2 + 1 + 1 + 6 * 8;
    Put(file, kBodyLengthAt, packed.size(), 8);
    Put(file, kBodyLengthAt + 8, rawLength, 8);
    Put(file, kBodyLengthAt + 16, Crc(packed), 4);
    Put(file, length - 4, Crc(std::string_view(file).substr(0, length - 4)), 4);
    file.append(packed);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::string_view rest = fuzz::Text(data + 1, size - 1);
    try {
        switch (data[0] % 4) {
        case 0:
            DecodeFile(rest);
            break;
        case 1: {
            const auto decoded = history::DecodeFull(rest, "2024-05-01 13:45:00");
            history::FolderColumns columns;
            ReadColumn([&] { columns.ReadFull(rest); });
            ExpectSameColumn(columns, *decoded);
            CheckRoundTrip(*decoded);
            break;
        }
        case 2: {
            const auto from = fuzz::DeltaBase(ColumnsOfByte(data[1]));
            const std::string_view delta = rest.substr(1);
            const auto decoded = history::DecodeDelta(delta, *from, "2024-05-01 13:45:00");
            history::FolderColumns columns;
            columns.ReadFull(history::EncodeFull(*from));
            ReadColumn([&] { columns.ReadDelta(delta); });
            ExpectSameColumn(columns, *decoded);
            CheckRoundTrip(*decoded);
            break;
        }
        default:
            if (rest.size() >= 2)
                DecodeFile(WrappedBody(
                    rest.substr(2),
                    static_cast<std::uint8_t>(rest[0]) |
                        static_cast<std::uint64_t>(static_cast<std::uint8_t>(rest[1])) << 8));
            break;
        }
    } catch (const FormatError&) {
    }
    return 0;
}
