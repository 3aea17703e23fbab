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
    // `previous` it kept.
    std::size_t FrontCoded(std::string& previous) {
        const std::uint64_t shared = Varint();
        if (shared > previous.size())
            throw FormatError("a folder path refers to more than the path before it");
        previous.resize(static_cast<std::size_t>(shared));
        previous.append(Text());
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

} // namespace history
