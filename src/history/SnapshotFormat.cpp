#include "history/SnapshotFormat.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace history {

namespace {
constexpr std::string_view kMagic("VNHSNAP\n", 8);
// Deflate never makes a body more than about 1032 times smaller: a raw length beyond that is a
// damaged header, and must not make the reader ask for gigabytes.
constexpr std::uint64_t kMostExpansion = 1040;
constexpr std::uint64_t kMostExpansionSlack = 1 << 16;

// ---- Writing ---------------------------------------------------------------------------------

class ByteWriter {
public:
    template <class T> void Fixed(T value) {
        auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            text_.push_back(static_cast<char>(bits & 0xff));
            bits = static_cast<decltype(bits)>(bits >> 8);
        }
    }
    void Varint(std::uint64_t value) {
        while (value >= 0x80) {
            text_.push_back(static_cast<char>((value & 0x7f) | 0x80));
            value >>= 7;
        }
        text_.push_back(static_cast<char>(value));
    }
    void Signed(std::int64_t value) {
        Varint((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
    }
    void Bytes(std::string_view bytes) { text_.append(bytes); }
    void Text(std::string_view bytes) {
        Varint(bytes.size());
        Bytes(bytes);
    }
    void ShortText(std::string_view bytes) {
        Fixed(static_cast<std::uint16_t>(bytes.size()));
        Bytes(bytes);
    }
    // `path` as the bytes it shares with `previous`, then the rest.
    void FrontCoded(std::string_view path, std::string_view previous) {
        const std::size_t most = std::min(path.size(), previous.size());
        std::size_t shared = 0;
        while (shared < most && path[shared] == previous[shared])
            ++shared;
        Varint(shared);
        Text(path.substr(shared));
    }
    [[nodiscard]] std::string& text() { return text_; }

private:
    std::string text_;
};

// ---- Reading ---------------------------------------------------------------------------------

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
    // A path front-coded against `previous`, which receives it.
    void FrontCoded(std::string& previous) {
        const std::uint64_t shared = Varint();
        if (shared > previous.size())
            throw FormatError("a folder path refers to more than the path before it");
        previous.resize(static_cast<std::size_t>(shared));
        previous.append(Text());
    }
    [[nodiscard]] std::size_t at() const { return at_; }
    [[nodiscard]] bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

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
void RunStream(z_stream& stream, std::string_view input, std::string& output, Step step) {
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
        if (result == Z_STREAM_END)
            return;
        if (result != Z_OK && result != Z_BUF_ERROR)
            throw FormatError("its body does not decompress");
        if (result == Z_BUF_ERROR && stream.avail_in == 0 && left == 0)
            throw FormatError("its body is cut short");
    }
}

std::string Compress(std::string_view raw) {
    z_stream stream{};
    if (::deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::bad_alloc();
    std::string packed;
    try {
        RunStream(stream, raw, packed, [](z_stream& s, bool last) {
            return ::deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
        });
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
        RunStream(stream, packed, raw, [](z_stream& s, bool) { return ::inflate(&s, Z_NO_FLUSH); });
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

void ReadUnreadable(ByteReader& in, TDataBase::Builder& builder) {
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
    if (!in.AtEnd())
        throw FormatError("its body goes on past its end");
}

// a + b, wrapping around as the writer's subtraction did (a damaged file must not overflow).
std::int64_t Plus(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

enum Operation : std::uint64_t { kKeep = 0, kResize = 1, kLeaveOut = 2, kInsert = 3 };

// The operations of a delta, run-length merged as they are added.
class DeltaWriter {
public:
    void Add(Operation op, std::string_view path = {}, std::int64_t value = 0) {
        if (op != op_ || count_ == 0)
            Close();
        op_ = op;
        ++count_;
        if (op == kResize)
            payload_.Signed(value);
        if (op == kInsert) {
            payload_.FrontCoded(path, previous_);
            payload_.Signed(value);
        }
    }
    void Skip(std::uint64_t count) {
        Close();
        op_ = kLeaveOut;
        count_ = count;
        Close();
    }
    // The path that the next inserted path is front-coded against: the last one of `to`.
    void Previous(std::string_view path) { previous_.assign(path); }
    std::string Finish(const TDataBase& to) {
        Close();
        ByteWriter out;
        out.Varint(operations_);
        out.Bytes(ops_.text());
        WriteUnreadable(out, to);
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
    ByteWriter ops_;
    ByteWriter payload_;
    Operation op_ = kKeep;
    std::uint64_t count_ = 0;
    std::uint64_t operations_ = 0;
    std::string previous_;
};

// Finds the folders of a base by their paths, in the base's order: each path once, also when
// the base holds it more than once (every occurrence pairs with one of the other base).
class PathIndex {
public:
    explicit PathIndex(const TDataBase& base) : base_(base), next_(base.size(), kNone) {
        chains_.reserve(base.size());
        TFolderList::PathWriter paths(base.Folders());
        for (std::size_t i = 0; i < base.size(); ++i) {
            const auto index = static_cast<std::uint32_t>(i);
            const auto [chain, made] = chains_.try_emplace(Hash(paths.Path(i)), index, index);
            if (!made) {
                next_[chain->second.second] = index;
                chain->second.second = index;
            }
        }
    }

    // The first folder at or after `cursor` whose path is `path`; none when there is none.
    // The cursor never goes back, so the folders before it are dropped from the chains for good.
    std::optional<std::size_t> Find(std::string_view path, std::size_t cursor) {
        const auto chain = chains_.find(Hash(path));
        if (chain == chains_.end())
            return std::nullopt;
        std::uint32_t& first = chain->second.first;
        while (first != kNone && first < cursor)
            first = next_[first];
        for (std::uint32_t at = first; at != kNone; at = next_[at]) {
            if (base_.Folders()[at] == path) // another path of the same hash is passed over
                return at;
        }
        return std::nullopt;
    }

private:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    static std::size_t Hash(std::string_view path) { return std::hash<std::string_view>{}(path); }

    const TDataBase& base_;
    // Per hash, the first and the last folder of its chain.
    std::unordered_map<std::size_t, std::pair<std::uint32_t, std::uint32_t>> chains_;
    std::vector<std::uint32_t> next_; // the next folder of the same hash
};
// For every folder of `from`, how many folders before it have a path that `to` holds too (by
// hash: a rare false count only makes a delta less compact, never wrong).
std::vector<std::uint32_t> StayingBefore(const TDataBase& from, const TDataBase& to) {
    std::vector<std::size_t> hashes;
    hashes.reserve(to.size());
    TFolderList::PathWriter toPaths(to.Folders());
    for (std::size_t i = 0; i < to.size(); ++i)
        hashes.push_back(std::hash<std::string_view>{}(toPaths.Path(i)));
    std::sort(hashes.begin(), hashes.end());
    std::vector<std::uint32_t> staying(from.size() + 1, 0);
    TFolderList::PathWriter fromPaths(from.Folders());
    for (std::size_t i = 0; i < from.size(); ++i) {
        const std::size_t hash = std::hash<std::string_view>{}(fromPaths.Path(i));
        staying[i + 1] =
            staying[i] + (std::binary_search(hashes.begin(), hashes.end(), hash) ? 1 : 0);
    }
    return staying;
}
} // namespace

// ---- Header ----------------------------------------------------------------------------------

std::string EncodeSnapshot(SnapshotHeader header, std::string_view rawBody) {
    if (header.base.size() > kLongestHeaderText)
        throw std::length_error("snapshot base name too long");
    if (header.timeText.size() > kLongestHeaderText)
        header.timeText.resize(kLongestHeaderText);
    const std::string body = Compress(rawBody);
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
    out.Fixed(Checksum(out.text()));
    out.Bytes(body);
    return std::move(out.text());
}

SnapshotHeader DecodeHeader(std::string_view file, std::size_t& length) {
    ByteReader in(file);
    if (file.size() < kMagic.size() || in.Take(kMagic.size()) != kMagic)
        throw FormatError("not a snapshot file");
    SnapshotHeader header;
    if (in.Fixed<std::uint16_t>() != kFormatVersion)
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
    const std::uint32_t expected = Checksum(file.substr(0, in.at()));
    if (in.Fixed<std::uint32_t>() != expected)
        throw FormatError("its header's checksum does not match");
    if ((header.kind == SnapshotKind::Delta) == header.base.empty())
        throw FormatError("its header names no base for a delta, or one for a full snapshot");
    length = in.at();
    return header;
}

std::string DecodeBody(std::string_view file, const SnapshotHeader& header,
                       std::size_t headerLength) {
    const std::string_view body = file.substr(headerLength);
    if (body.size() < header.bodyLength)
        throw FormatError("it is cut short");
    if (body.size() > header.bodyLength)
        throw FormatError("it goes on past its body");
    if (Checksum(body) != header.bodyCrc)
        throw FormatError("its body's checksum does not match");
    return Decompress(body, header.rawLength);
}

// ---- Bodies ----------------------------------------------------------------------------------

std::int64_t SumOfBytes(const TDataBase& base) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < base.size(); ++i)
        sum += base.Sizes()[i];
    return sum;
}

std::string EncodeFull(const TDataBase& base) {
    ByteWriter out;
    out.Varint(base.size());
    TFolderList::PathWriter paths(base.Folders());
    std::string previous;
    for (std::size_t i = 0; i < base.size(); ++i) {
        const std::string_view path = paths.Path(i);
        out.FrontCoded(path, previous);
        out.Signed(base.Sizes()[i]);
        previous.assign(path);
    }
    WriteUnreadable(out, base);
    return std::move(out.text());
}

std::string EncodeDelta(const TDataBase& from, const TDataBase& to, std::uint64_t& changes) {
    PathIndex index(from);
    // A folder that moved in the order must not make the delta leave out the folders it passed:
    // past a few that stay, it is inserted instead.
    constexpr std::uint32_t kMostPassed = 8;
    const std::vector<std::uint32_t> staying = StayingBefore(from, to);
    DeltaWriter delta;
    TFolderList::PathWriter paths(to.Folders());
    std::size_t cursor = 0; // the first folder of `from` not yet kept or left out
    changes = 0;
    for (std::size_t i = 0; i < to.size(); ++i) {
        const std::string_view path = paths.Path(i);
        const std::int64_t size = to.Sizes()[i];
        const std::optional<std::size_t> found = index.Find(path, cursor);
        if (found && staying[*found] - staying[cursor] <= kMostPassed) {
            const std::size_t at = *found;
            if (at > cursor)
                delta.Skip(at - cursor);
            changes += at - cursor;
            const std::int64_t difference = Plus(size, -from.Sizes()[at]);
            delta.Add(difference == 0 ? kKeep : kResize, {}, difference);
            changes += difference == 0 ? 0 : 1;
            cursor = at + 1;
        } else {
            delta.Add(kInsert, path, size);
            ++changes;
        }
        delta.Previous(path);
    }
    if (cursor < from.size())
        delta.Skip(from.size() - cursor);
    changes += from.size() - cursor;
    return delta.Finish(to);
}

std::unique_ptr<TDataBase> DecodeFull(std::string_view raw, std::string timeText) {
    ByteReader in(raw);
    TDataBase::Builder builder(std::move(timeText));
    const std::uint64_t count = in.Varint();
    std::string path;
    for (std::uint64_t i = 0; i < count; ++i) {
        in.FrontCoded(path);
        builder.Add(path, in.Signed());
    }
    ReadUnreadable(in, builder);
    return builder.Finish();
}

std::unique_ptr<TDataBase> DecodeDelta(std::string_view raw, const TDataBase& from,
                                       std::string timeText) {
    ByteReader in(raw);
    TDataBase::Builder builder(std::move(timeText));
    TFolderList::PathWriter basePaths(from.Folders());
    std::size_t cursor = 0;
    std::string previous;
    const std::uint64_t operations = in.Varint();
    for (std::uint64_t o = 0; o < operations; ++o) {
        const std::uint64_t coded = in.Varint();
        const std::uint64_t count = coded >> 2;
        const auto op = static_cast<Operation>(coded & 3);
        if (op != kInsert && count > from.size() - cursor)
            throw FormatError("it refers to more folders than its base has");
        for (std::uint64_t n = 0; n < count; ++n) {
            if (op == kInsert) {
                in.FrontCoded(previous);
                builder.Add(previous, in.Signed());
                continue;
            }
            if (op != kLeaveOut) {
                previous.assign(basePaths.Path(cursor));
                const std::int64_t difference = op == kResize ? in.Signed() : 0;
                builder.Add(previous, Plus(from.Sizes()[cursor], difference));
            }
            ++cursor;
        }
    }
    if (cursor != from.size())
        throw FormatError("it leaves folders of its base unaccounted for");
    ReadUnreadable(in, builder);
    return builder.Finish();
}

} // namespace history
