#include "history/SnapshotFormat.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "history/ByteReader.h"
#include "history/ByteWriter.h"
#include "history/DetailSections.h"
#include "platform/LargeMemory.h"
#include "util/ByteCounts.h"

namespace history {

namespace {
constexpr std::string_view kMagic("VNHSNAP\n", 8);
// Deflate never makes a body more than about 1032 times smaller: a raw length beyond that is a
// damaged header, and must not make the reader ask for gigabytes.
constexpr std::uint64_t kMostExpansion = 1040;
constexpr std::uint64_t kMostExpansionSlack = 1 << 16;
constexpr std::size_t kFullBytesPerFolder = 24;
// The most a raw body takes for each folder (a front-coded path, its counts, and in a delta the
// operations around it) and for each unreadable folder (two texts and a number), and beyond them
// for the sections: a header's raw length is held to these by its counts, so that a small file
// can not make a reader inflate gigabytes.
constexpr std::uint64_t kMostRawPerFolder = kLongestPath + 128;
constexpr std::uint64_t kMostRawPerUnreadable = 2 * kLongestPath + 64;
constexpr std::uint64_t kMostRawSections = std::uint64_t{16} << 20;

// ---- Writing ---------------------------------------------------------------------------------

// The sections after the unreadable folders, each a tag and its bytes.
void WriteSections(ByteWriter& out, const std::vector<Section>& sections) {
    out.Varint(sections.size());
    for (const Section& section : sections) {
        out.Varint(section.tag);
        out.Text(section.bytes);
    }
}

std::vector<Section> SectionsOf(const TDataBase& base) {
    std::vector<Section> sections;
    if (!base.Exclusions().empty()) {
        ByteWriter patterns;
        patterns.Varint(base.Exclusions().size());
        for (const std::string& pattern : base.Exclusions())
            patterns.Text(pattern);
        sections.push_back({kExclusionsSection, std::move(patterns.text())});
    }
    if (base.Details() != nullptr)
        AppendDetailSections(sections, *base.Details());
    return sections;
}

std::uint32_t Checksum(std::string_view bytes) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (!bytes.empty()) {
        const std::size_t part = std::min<std::size_t>(bytes.size(), 1u << 30);
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(part));
        bytes.remove_prefix(part);
    }
    return static_cast<std::uint32_t>(crc);
}

// ---- Compression -----------------------------------------------------------------------------

// Feeds `input` to a zlib stream in parts that fit its 32-bit counters, collecting the output.
template <class Step>
void RunStream(z_stream& stream, std::string_view input, std::string& output, std::size_t most,
               Step step) {
    constexpr std::size_t kPart = 1u << 30;
    std::array<char, 1 << 16> buffer{};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    std::size_t left = input.size();
    for (;;) {
        if (stream.avail_in == 0 && left > 0) {
            stream.avail_in = static_cast<uInt>(std::min(left, kPart));
            left -= stream.avail_in;
        }
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        const int result = step(stream, left == 0);
        output.append(buffer.data(), buffer.size() - stream.avail_out);
        if (output.size() > most)
            throw FormatError("its body inflates past the length its header gives");
        if (result == Z_STREAM_END)
            return;
        if (result != Z_OK && result != Z_BUF_ERROR)
            throw FormatError("its body does not decompress");
        if (result == Z_BUF_ERROR && stream.avail_in == 0 && left == 0)
            throw FormatError("its body is cut short");
    }
}

// Level 4 makes a body about 1% larger than zlib's default level, in less than half the time:
// the front-coded paths and small numbers of a body leave the longer searches little to find.
constexpr int kSmallLevel = 4;

std::string Compress(std::string_view raw, Packing packing) {
    z_stream stream{};
    if (::deflateInit(&stream, packing == Packing::Small ? kSmallLevel : Z_NO_COMPRESSION) != Z_OK)
        throw std::bad_alloc();
    std::string packed;
    try {
        // Room for the most deflate can give, taken at once: a body stored as it is would
        // otherwise be copied again at every doubling, and pages never written cost nothing.
        packed.reserve(::deflateBound(&stream, static_cast<uLong>(raw.size())));
        RunStream(
            stream, raw, packed, std::numeric_limits<std::size_t>::max(),
            [](z_stream& s, bool last) { return ::deflate(&s, last ? Z_FINISH : Z_NO_FLUSH); });
    } catch (...) {
        ::deflateEnd(&stream);
        throw;
    }
    ::deflateEnd(&stream);
    return packed;
}

std::string Decompress(std::string_view packed, std::uint64_t rawLength) {
    if (rawLength > packed.size() * kMostExpansion + kMostExpansionSlack)
        throw FormatError("its header gives an impossible length");
    z_stream stream{};
    if (::inflateInit(&stream) != Z_OK)
        throw std::bad_alloc();
    std::string raw;
    raw.reserve(static_cast<std::size_t>(rawLength));
    try {
        // Inflating stops at the length the header gives: what lies past it is never made.
        RunStream(stream, packed, raw, static_cast<std::size_t>(rawLength),
                  [](z_stream& s, bool) { return ::inflate(&s, Z_NO_FLUSH); });
    } catch (...) {
        ::inflateEnd(&stream);
        throw;
    }
    ::inflateEnd(&stream);
    if (raw.size() != rawLength)
        throw FormatError("its body has another length than its header gives");
    return raw;
}

// ---- Bodies ----------------------------------------------------------------------------------

void WriteUnreadable(ByteWriter& out, const TDataBase& base) {
    out.Varint(base.Unreadable().size());
    for (const database::UnreadableFolder& folder : base.Unreadable()) {
        out.Text(folder.path);
        out.Text(folder.hostPath);
        out.Signed(folder.error);
    }
}

// The unreadable folders of a body, and where they end.
std::string_view SkipUnreadable(ByteReader& in) {
    const std::size_t start = in.at();
    const std::string_view all = in.Left();
    const std::uint64_t count = in.Varint();
    for (std::uint64_t i = 0; i < count; ++i) {
        (void)in.Text();
        (void)in.Text();
        (void)in.Signed();
    }
    return all.substr(0, in.at() - start);
}

// The rest of a body after its folders: the bytes of its unreadable folders, then its sections.
struct BodyRest {
    std::string_view unreadable;
    std::vector<std::pair<std::uint64_t, std::string_view>> sections;
};

BodyRest SplitRest(std::string_view rest, bool marked) {
    ByteReader in(rest);
    BodyRest parts;
    parts.unreadable = SkipUnreadable(in);
    if (marked) {
        const std::uint64_t sections = in.Varint();
        for (std::uint64_t i = 0; i < sections; ++i) {
            const std::uint64_t tag = in.Varint();
            parts.sections.emplace_back(tag, in.Text());
        }
    }
    if (!in.AtEnd())
        throw FormatError("its body goes on past its end");
    return parts;
}

// The details a body's rest holds, whole (a full body's).
std::shared_ptr<const database::FileDetails> DetailsOfRest(const BodyRest& rest,
                                                           std::uint64_t folders) {
    DetailSections details;
    for (const auto& [tag, bytes] : rest.sections)
        details.Take(tag, bytes);
    return details.Full(folders);
}

// Where a delta's folders came from: folder i of its base went on as folder toOf[i].
struct DeltaOrigin {
    const TDataBase* from = nullptr;
    platform::LargeVector<std::uint32_t> toOf;
};

void ReadUnreadable(ByteReader& in, TDataBase::Builder& builder, bool marked, std::uint64_t folders,
                    const DeltaOrigin* origin = nullptr) {
    const std::uint64_t count = in.Varint();
    for (std::uint64_t i = 0; i < count; ++i) {
        database::UnreadableFolder folder;
        folder.path = in.Text();
        folder.hostPath = in.Text();
        const std::int64_t error = in.Signed();
        if (error < std::numeric_limits<int>::min() || error > std::numeric_limits<int>::max())
            throw FormatError("an error number is out of range");
        folder.error = static_cast<int>(error);
        builder.AddUnreadable(std::move(folder));
    }
    if (!marked) {
        SkipSections(in, marked);
        return;
    }
    DetailSections details;
    const std::uint64_t sections = in.Varint();
    for (std::uint64_t i = 0; i < sections; ++i) {
        const std::uint64_t tag = in.Varint();
        const std::string_view bytes = in.Text();
        if (details.Take(tag, bytes) || tag != kExclusionsSection)
            continue; // the details are made below; another tag is a later writer's
        ByteReader patterns(bytes);
        std::vector<std::string> exclusions;
        const std::uint64_t patternCount = patterns.Varint();
        for (std::uint64_t p = 0; p < patternCount; ++p)
            exclusions.emplace_back(patterns.Text());
        if (!patterns.AtEnd())
            throw FormatError("its exclusions go on past their end");
        builder.SetExclusions(std::move(exclusions));
    }
    if (!in.AtEnd())
        throw FormatError("its body goes on past its end");
    if (origin == nullptr)
        builder.SetDetails(details.Full(folders));
    else
        builder.SetDetails(details.Delta(origin->from->Details().get(), origin->toOf, folders));
}

// The operations of a delta, run-length merged as they are added.
class DeltaWriter {
public:
    explicit DeltaWriter(const BodyLayout& layout) : layout_(layout) {}
    // `value` is the new counts of an insertion, the differences of a resize; an inserted path
    // is written as the `shared` bytes it has in common with the path before it, then the rest.
    void Add(DeltaOperation op, const FolderCounts& value = {}, std::string_view path = {},
             std::size_t shared = 0) {
        if (op != op_ || count_ == 0)
            Close();
        op_ = op;
        ++count_;
        if (op == kInsert) {
            payload_.Varint(shared);
            payload_.Text(path.substr(shared));
        }
        if (op == kInsert)
            payload_.Counts(value, layout_);
        if (op == kResize) {
            if ((layout_.columns & kLengthColumn) != 0)
                payload_.Signed(value.length);
            if ((layout_.columns & kDiskColumn) != 0)
                payload_.Signed(value.disk);
        }
    }
    void Skip(std::uint64_t count) {
        Close();
        op_ = kLeaveOut;
        count_ = count;
        Close();
    }
    // The body, ending with `unreadable`: the bytes that list the new unreadable folders.
    std::string Finish(std::string_view unreadable) {
        Close();
        ByteWriter out;
        out.BodyStart(layout_);
        out.Varint(operations_);
        out.Bytes(ops_.text());
        out.Bytes(unreadable);
        return std::move(out.text());
    }

private:
    void Close() {
        if (count_ == 0)
            return;
        ops_.Varint(count_ << 2 | op_);
        ops_.Bytes(payload_.text());
        payload_.text().clear();
        ++operations_;
        count_ = 0;
    }
    BodyLayout layout_;
    ByteWriter ops_;
    ByteWriter payload_;
    DeltaOperation op_ = kKeep;
    std::uint64_t count_ = 0;
    std::uint64_t operations_ = 0;
};

// What a delta holds after its operations: the unreadable folders and the sections of the full
// body `to`, its details as changes from those of `from` where both have them. Both readers
// must have read every folder; folder i of `to` continues folder fromOf[i] of `from`.
std::string DeltaRest(const FullBodyReader& from, const FullBodyReader& to,
                      const platform::LargeVector<std::uint32_t>& fromOf) {
    const BodyRest toRest = SplitRest(to.Rest(), true);
    const BodyRest fromRest = SplitRest(from.Rest(), from.Marked());
    const auto toDetails = DetailsOfRest(toRest, to.Count());
    const auto fromDetails = DetailsOfRest(fromRest, from.Count());
    std::vector<Section> sections;
    DetailSections ignored;
    for (const auto& [tag, bytes] : toRest.sections) {
        if (!ignored.Take(tag, bytes))
            sections.push_back({tag, std::string(bytes)});
    }
    if (toDetails != nullptr && fromDetails != nullptr)
        AppendDetailChanges(sections, *fromDetails, *toDetails, fromOf);
    else if (toDetails != nullptr)
        AppendDetailSections(sections, *toDetails);
    ByteWriter out;
    out.Bytes(toRest.unreadable);
    WriteSections(out, sections);
    return std::move(out.text());
}

platform::LargeVector<std::uint64_t> PathHashes(std::string_view full) {
    FullBodyReader reader(full);
    platform::LargeVector<std::uint64_t> hashes;
    hashes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(reader.Count(), full.size())));
    while (reader.Next())
        hashes.push_back(std::hash<std::string_view>{}(reader.Path()));
    return hashes;
}

// The folders of a body by the hashes of their paths: per hash, a chain of its folders in
// rising order. An open-addressed table of 32-bit numbers keeps it small for 10M folders.
class HashChains {
public:
    explicit HashChains(const platform::LargeVector<std::uint64_t>& hashes)
        : hashes_(hashes), next_(hashes.size(), kNone) {
        std::size_t slots = 16;
        while (slots < 2 * hashes.size())
            slots *= 2;
        slots_.assign(slots, kNone);
        mask_ = slots - 1;
        for (std::size_t i = hashes.size(); i-- > 0;) {
            std::uint32_t& head = Slot(hashes[i]);
            next_[i] = head;
            head = static_cast<std::uint32_t>(i);
        }
    }

    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    // The first folder whose path has `hash` (kNone for none) and the one after `folder` of the
    // same hash, as long as Find has not moved the chain's head.
    [[nodiscard]] std::uint32_t First(std::uint64_t hash) const { return slots_[SlotOf(hash)]; }
    [[nodiscard]] std::uint32_t Next(std::uint32_t folder) const { return next_[folder]; }

    // The first folder at or after `cursor` whose path has `hash`. The cursor never goes back,
    // so a chain's head moves past the folders before it for good (the last one stays as the
    // slot's mark, so that other hashes still find their slots).
    [[nodiscard]] std::optional<std::size_t> Find(std::uint64_t hash, std::size_t cursor) {
        std::uint32_t& head = Slot(hash);
        while (head != kNone && head < cursor && next_[head] != kNone)
            head = next_[head];
        if (head == kNone || head < cursor)
            return std::nullopt;
        return head;
    }

private:
    [[nodiscard]] std::size_t SlotOf(std::uint64_t hash) const {
        std::size_t at = static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> 20) & mask_;
        while (slots_[at] != kNone && hashes_[slots_[at]] != hash)
            at = (at + 1) & mask_;
        return at;
    }
    std::uint32_t& Slot(std::uint64_t hash) { return slots_[SlotOf(hash)]; }

    const platform::LargeVector<std::uint64_t>& hashes_;
    platform::LargeVector<std::uint32_t> next_;
    platform::LargeVector<std::uint32_t> slots_;
    std::size_t mask_ = 0;
};

// For every folder of `from`, how many folders before it have a path that `to` holds too (by
// hash: a rare false count only makes a delta less compact, never wrong). `to` is followed
// through `from` in order, so that only a folder out of that order is looked up in `index`,
// whose chains it leaves as they were.
platform::LargeVector<std::uint32_t> StayingBefore(const platform::LargeVector<std::uint64_t>& from,
                                                   const platform::LargeVector<std::uint64_t>& to,
                                                   const HashChains& index) {
    // A folder whose path `from` holds once is marked alone; one held more often marks every
    // folder of its path, once for all.
    platform::LargeVector<std::uint8_t> shared(from.size(), 0);
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (index.Next(static_cast<std::uint32_t>(i)) != HashChains::kNone)
            shared[i] = shared[index.Next(static_cast<std::uint32_t>(i))] = 1;
    }
    platform::LargeVector<std::uint8_t> inTo(from.size(), 0);
    const auto markAll = [&](std::uint32_t first) {
        for (std::uint32_t at = first; at != HashChains::kNone && inTo[at] == 0;
             at = index.Next(at))
            inTo[at] = 1;
    };
    std::size_t cursor = 0;
    for (const std::uint64_t hash : to) {
        if (cursor < from.size() && from[cursor] == hash) {
            if (shared[cursor] == 0)
                inTo[cursor] = 1;
            else
                markAll(index.First(hash));
            ++cursor;
            continue;
        }
        const std::uint32_t first = index.First(hash);
        markAll(first);
        if (first != HashChains::kNone && first >= cursor)
            cursor = first + std::size_t{1};
    }
    platform::LargeVector<std::uint32_t> staying(from.size() + 1, 0);
    for (std::size_t i = 0; i < from.size(); ++i)
        staying[i + 1] = staying[i] + inTo[i];
    return staying;
}
} // namespace

// ---- Header ----------------------------------------------------------------------------------

std::string EncodeSnapshot(SnapshotHeader header, std::string_view rawBody, Packing packing) {
    if (header.base.size() > kLongestHeaderText)
        throw std::length_error("snapshot base name too long");
    if (header.timeText.size() > kLongestHeaderText)
        header.timeText.resize(kLongestHeaderText);
    const std::string body = Compress(rawBody, packing);
    ByteWriter out;
    out.Bytes(kMagic);
    out.Fixed(kFormatVersion);
    out.Fixed(static_cast<std::uint8_t>(header.kind));
    out.Fixed(static_cast<std::uint8_t>(std::min(header.depth, 255u)));
    out.Fixed(header.moment);
    out.Fixed(header.folders);
    out.Fixed(header.bytes);
    out.Fixed(header.driveSize);
    out.Fixed(header.driveFree);
    out.Fixed(header.unreadable);
    out.Fixed(static_cast<std::uint64_t>(body.size()));
    out.Fixed(static_cast<std::uint64_t>(rawBody.size()));
    out.Fixed(Checksum(body));
    out.ShortText(header.base);
    out.ShortText(header.timeText);
    out.Fixed(header.columns);
    out.Fixed(header.diskBytes);
    out.Fixed(Checksum(out.text()));
    out.Bytes(body);
    return std::move(out.text());
}

SnapshotHeader DecodeHeader(std::string_view file, std::size_t& length) {
    ByteReader in(file);
    if (file.size() < kMagic.size() || in.Take(kMagic.size()) != kMagic)
        throw FormatError("not a snapshot file");
    SnapshotHeader header;
    header.version = in.Fixed<std::uint16_t>();
    if (header.version != kFormatVersion && header.version != kFirstFormatVersion)
        throw FormatError("a snapshot of another format version");
    const auto kind = in.Fixed<std::uint8_t>();
    if (kind > 1)
        throw FormatError("a snapshot of an unknown kind");
    header.kind = static_cast<SnapshotKind>(kind);
    header.depth = in.Fixed<std::uint8_t>();
    header.moment = in.Fixed<std::int64_t>();
    header.folders = in.Fixed<std::uint64_t>();
    header.bytes = in.Fixed<std::int64_t>();
    header.driveSize = in.Fixed<std::int64_t>();
    header.driveFree = in.Fixed<std::int64_t>();
    header.unreadable = in.Fixed<std::uint64_t>();
    header.bodyLength = in.Fixed<std::uint64_t>();
    header.rawLength = in.Fixed<std::uint64_t>();
    header.bodyCrc = in.Fixed<std::uint32_t>();
    header.base = in.ShortText();
    header.timeText = in.ShortText();
    if (header.version != kFirstFormatVersion) {
        header.columns = in.Fixed<std::uint8_t>();
        header.diskBytes = in.Fixed<std::int64_t>();
        if (header.columns == 0 || (header.columns & ~kBothColumns) != 0)
            throw FormatError("its header gives counts of an unknown kind");
    }
    const std::uint32_t expected = Checksum(file.substr(0, in.at()));
    if (in.Fixed<std::uint32_t>() != expected)
        throw FormatError("its header's checksum does not match");
    if ((header.kind == SnapshotKind::Delta) == header.base.empty())
        throw FormatError("its header names no base for a delta, or one for a full snapshot");
    length = in.at();
    return header;
}

void CheckBody(std::string_view file, const SnapshotHeader& header, std::size_t headerLength) {
    const std::string_view body = file.substr(headerLength);
    if (body.size() < header.bodyLength)
        throw FormatError("it is cut short");
    if (body.size() > header.bodyLength)
        throw FormatError("it goes on past its body");
    if (Checksum(body) != header.bodyCrc)
        throw FormatError("its body's checksum does not match");
}

void CheckLengths(const SnapshotHeader& header) {
    const util::WideCount mostRaw = util::WideCount{header.folders} * kMostRawPerFolder +
                                    util::WideCount{header.unreadable} * kMostRawPerUnreadable +
                                    kMostRawSections;
    if (header.rawLength > mostRaw)
        throw FormatError("its header gives a raw body longer than its " +
                          std::to_string(header.folders) + " folders can take");
    // Deflate adds a few bytes for each block it stores as it is, and a few for the stream.
    if (header.bodyLength > util::WideCount{header.rawLength} + header.rawLength / 1024 + 1024)
        throw FormatError("its header gives a body longer than deflate makes of its raw length");
}

std::string DecodeBody(std::string_view file, const SnapshotHeader& header,
                       std::size_t headerLength) {
    CheckLengths(header);
    CheckBody(file, header, headerLength);
    return Decompress(file.substr(headerLength), header.rawLength);
}

// ---- Bodies ----------------------------------------------------------------------------------

namespace {
// A path as a message shows it: its start alone when it is long, a control byte (a NUL would
// end the message) as '?'.
std::string Quoted(std::string_view path) {
    constexpr std::size_t kMostShown = 100;
    std::string shown(path.substr(0, kMostShown));
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 32)
            c = '?';
    }
    return "\"" + shown + (path.size() > kMostShown ? "...\"" : "\"");
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
} // namespace

std::string_view DriveOfPath(std::string_view path) {
    return path.substr(0, 2);
}

void CheckFolderPath(std::string_view path, std::string_view drive) {
    if (path.empty())
        throw FormatError("a folder has an empty path");
    if (path.find('\0') != std::string_view::npos)
        throw FormatError("the folder path " + Quoted(path) + " holds a NUL byte");
    if (drive.size() != 2 || !IsAsciiLetter(drive[0]) || drive[1] != ':')
        throw FormatError("the folder path " + Quoted(path) +
                          " does not begin with a drive (such as c:)");
    if (!path.starts_with(drive) || (path.size() > 2 && path[2] != '\\'))
        throw FormatError("the folder path " + Quoted(path) + " is not on the drive " +
                          Quoted(drive) + " of the first folder");
}

std::int64_t SumOfBytes(const TDataBase& base, database::Measure measure) {
    if (!base.Holds(measure))
        return 0;
    util::CountSum sum;
    for (const TDataBase::Count size : base.Sizes(measure))
        sum += size;
    return sum.Value("the sum of the folders' bytes");
}

std::int64_t WrappedSumOfBytes(const TDataBase& base, database::Measure measure) {
    if (!base.Holds(measure))
        return 0;
    util::CountSum sum;
    for (const TDataBase::Count size : base.Sizes(measure))
        sum += size;
    return Wrapped(sum.Wide());
}

std::uint8_t ColumnsOf(const TDataBase& base) {
    return static_cast<std::uint8_t>((base.Holds(database::Measure::Length) ? kLengthColumn : 0) |
                                     (base.Holds(database::Measure::Disk) ? kDiskColumn : 0));
}

namespace {
// The counts of folder `i` of `base`, in the columns it holds.
class CountsOfBase {
public:
    explicit CountsOfBase(const TDataBase& base) : columns_(ColumnsOf(base)) {
        if ((columns_ & kLengthColumn) != 0)
            lengths_ = &base.Sizes(database::Measure::Length);
        if ((columns_ & kDiskColumn) != 0)
            disks_ = &base.Sizes(database::Measure::Disk);
    }
    [[nodiscard]] std::uint8_t Columns() const { return columns_; }
    // The largest unit, up to a block of 4096 bytes, that every folder's room on disk is a whole
    // number of.
    [[nodiscard]] BodyLayout Layout() const {
        BodyLayout layout{columns_, 0};
        if (columns_ != kBothColumns)
            return layout;
        std::uint64_t bits = 0;
        for (const TDataBase::Count disk : *disks_)
            bits |= static_cast<std::uint64_t>(disk);
        while (layout.diskUnitShift < kLargestDiskUnitShift &&
               (bits & (std::uint64_t{1} << layout.diskUnitShift)) == 0)
            ++layout.diskUnitShift;
        return layout;
    }
    [[nodiscard]] FolderCounts operator[](std::size_t i) const {
        return {lengths_ ? (*lengths_)[i] : 0, disks_ ? (*disks_)[i] : 0};
    }

private:
    std::uint8_t columns_;
    const platform::LargeVector<TDataBase::Count>* lengths_ = nullptr;
    const platform::LargeVector<TDataBase::Count>* disks_ = nullptr;
};

// Builds a base of the columns a body holds.
TDataBase::Builder BuilderFor(std::uint8_t columns, std::string timeText) {
    if (columns == kBothColumns)
        return TDataBase::Builder(std::move(timeText), true);
    return TDataBase::Builder(std::move(timeText), columns == kDiskColumn
                                                       ? database::Measure::Disk
                                                       : database::Measure::Length);
}

void AddFolder(TDataBase::Builder& builder, std::string_view path, std::uint8_t columns,
               const FolderCounts& counts) {
    if (columns == kBothColumns)
        builder.Add(path, counts.length, counts.disk);
    else
        builder.Add(path, columns == kDiskColumn ? counts.disk : counts.length);
}

FolderCounts Difference(const FolderCounts& to, const FolderCounts& from) {
    return {Minus(to.length, from.length), Minus(to.disk, from.disk)};
}
} // namespace

std::string EncodeFull(const TDataBase& base) {
    ByteWriter out;
    // About what a walk's folders take (a name or two new per path and its bytes): growing the
    // text step by step would copy it again and again.
    out.text().reserve(base.size() * kFullBytesPerFolder);
    const CountsOfBase counts(base);
    const BodyLayout layout = counts.Layout();
    out.BodyStart(layout);
    out.Varint(base.size());
    TFolderList::PathWriter paths(base.Folders());
    std::string previous;
    std::string drive;
    for (std::size_t i = 0; i < base.size(); ++i) {
        const std::string_view path = paths.Path(i);
        if (i == 0)
            drive = DriveOfPath(path);
        CheckFolderPath(path, drive);
        if (path.size() > kLongestPath)
            throw FormatError("the folder path " + Quoted(path) + " is longer than " +
                              std::to_string(kLongestPath >> 20) + " MiB");
        out.FrontCoded(path, previous);
        out.Counts(counts[i], layout);
        previous.assign(path);
    }
    WriteUnreadable(out, base);
    WriteSections(out, SectionsOf(base));
    return std::move(out.text());
}

std::string EncodeDelta(const TDataBase& from, const TDataBase& to, std::uint64_t& changes) {
    return EncodeDelta(EncodeFull(from), EncodeFull(to), changes);
}

std::string EncodeDelta(std::string_view fromFull, std::string_view toFull,
                        std::uint64_t& changes) {
    const platform::LargeVector<std::uint64_t> fromHashes = PathHashes(fromFull);
    const platform::LargeVector<std::uint64_t> toHashes = PathHashes(toFull);
    // A folder that moved in the order must not make the delta leave out the folders it passed:
    // past a few that stay, it is inserted instead.
    constexpr std::uint32_t kMostPassed = 8;
    HashChains index(fromHashes);
    const platform::LargeVector<std::uint32_t> staying = StayingBefore(fromHashes, toHashes, index);
    FullBodyReader from(fromFull);
    FullBodyReader to(toFull);
    if (from.Layout().columns != to.Layout().columns)
        throw FormatError("a delta joins only snapshots of the same counts");
    std::size_t cursor = 0; // the first folder of `from` not yet kept or left out, read last
    from.Next();
    DeltaWriter delta(to.Layout());
    changes = 0;
    platform::LargeVector<std::uint32_t> fromOf(static_cast<std::size_t>(to.Count()), kNoFolder);
    for (std::size_t i = 0; to.Next(); ++i) {
        const bool inOrder = cursor < fromHashes.size() && fromHashes[cursor] == toHashes[i];
        const std::optional<std::size_t> found =
            inOrder ? std::optional<std::size_t>(cursor) : index.Find(toHashes[i], cursor);
        if (found && staying[*found] - staying[cursor] <= kMostPassed) {
            if (*found > cursor)
                delta.Skip(*found - cursor);
            changes += *found - cursor;
            for (; cursor < *found; ++cursor)
                from.Next();
            if (from.Path() == to.Path()) { // another path of the same hash is inserted
                const FolderCounts difference = Difference(to.Counts(), from.Counts());
                const bool same = difference == FolderCounts{};
                delta.Add(same ? kKeep : kResize, difference);
                changes += same ? 0 : 1;
                fromOf[i] = static_cast<std::uint32_t>(cursor);
                ++cursor;
                from.Next();
                continue;
            }
        }
        delta.Add(kInsert, to.Counts(), to.Path(), to.Shared());
        ++changes;
    }
    changes += fromHashes.size() - cursor;
    if (cursor < fromHashes.size())
        delta.Skip(fromHashes.size() - cursor);
    while (from.Next()) {
    }
    return delta.Finish(DeltaRest(from, to, fromOf));
}

std::unique_ptr<TDataBase> DecodeFull(std::string_view raw, std::string timeText) {
    FullBodyReader reader(raw);
    const std::uint8_t columns = reader.Layout().columns;
    TDataBase::Builder builder = BuilderFor(columns, std::move(timeText));
    while (reader.Next())
        AddFolder(builder, reader.Path(), columns, reader.Counts());
    ReadUnreadable(reader.Remaining(), builder, reader.Marked(), reader.Count());
    return builder.Finish();
}

std::unique_ptr<TDataBase> DecodeDelta(std::string_view raw, const TDataBase& from,
                                       std::string timeText) {
    const CountsOfBase fromCounts(from);
    TFolderList::PathWriter basePaths(from.Folders());
    DeltaBodyReader reader(raw, fromCounts.Columns(), from.size(),
                           from.size() > 0 ? std::string(DriveOfPath(basePaths.Path(0))) : "");
    const std::uint8_t columns = reader.Layout().columns;
    TDataBase::Builder builder = BuilderFor(columns, std::move(timeText));
    std::string previous;
    std::uint64_t made = 0; // folders of the new base so far
    DeltaOrigin origin{&from, {}};
    if (from.Details() != nullptr)
        origin.toOf.assign(from.size(), kNoFolder);
    while (reader.NextRun()) {
        const DeltaOperation op = reader.Op();
        for (std::uint64_t n = 0; n < reader.Count(); ++n) {
            if (op == kInsert) {
                reader.InsertedPath(previous);
                AddFolder(builder, previous, columns, reader.InsertedCounts());
                ++made;
                continue;
            }
            if (op == kLeaveOut)
                continue;
            const auto cursor = static_cast<std::size_t>(reader.Cursor() + n);
            previous.assign(basePaths.Path(cursor));
            FolderCounts counts = fromCounts[cursor];
            if (op == kResize)
                counts = reader.Resized(counts);
            AddFolder(builder, previous, columns, counts);
            if (!origin.toOf.empty())
                origin.toOf[cursor] = static_cast<std::uint32_t>(made);
            ++made;
        }
    }
    ReadUnreadable(reader.Remaining(), builder, reader.Marked(), made, &origin);
    return builder.Finish();
}

} // namespace history
