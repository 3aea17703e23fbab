#pragma once
// Writes the numbers and texts of a snapshot's bytes, as ByteReader reads them.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "history/ByteReader.h"

namespace history {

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
    // One folder's counts, as ReadCounts reads them; the room on disk is a whole number of
    // the layout's units.
    void Counts(const FolderCounts& counts, const BodyLayout& layout) {
        if ((layout.columns & kLengthColumn) != 0)
            Signed(counts.length);
        if (layout.columns == kDiskColumn)
            Signed(counts.disk);
        else if (layout.columns == kBothColumns)
            Signed(Minus(counts.disk / (std::int64_t{1} << layout.diskUnitShift),
                         BlocksFilled(counts.length, layout.diskUnitShift)));
    }
    // The start of a body of `layout`.
    void BodyStart(const BodyLayout& layout) {
        Bytes(kColumnsMark);
        Fixed(layout.columns);
        if (layout.columns == kBothColumns)
            Fixed(static_cast<std::uint8_t>(layout.diskUnitShift));
    }
    [[nodiscard]] std::string& text() { return text_; }

private:
    std::string text_;
};

} // namespace history
