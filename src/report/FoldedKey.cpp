#include "report/FoldedKey.h"

#include <bit>
#include <cstring>
#include <string>

#include "platform/Platform.h"

namespace report {

// The word tricks below read the first byte of a text as the lowest byte of a word.
static_assert(std::endian::native == std::endian::little,
              "folded keys read texts as little-endian words");

namespace {
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kOnes = 0x0101010101010101ull;

std::uint64_t Load8(const char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The bytes of `text` from `at` to its end (fewer than eight), the bytes above them 0. A text of
// eight bytes or more gives them by one load of its last eight bytes: a copy of a variable
// length through memory would stall the loads that follow it.
std::uint64_t LoadRest(std::string_view text, std::size_t at) {
    const std::size_t rest = text.size() - at;
    if (rest == 0)
        return 0;
    if (text.size() >= 8)
        return Load8(text.data() + text.size() - 8) >> (8 * (8 - rest));
    std::uint64_t word = 0;
    for (std::size_t k = rest; k-- > 0;)
        word = (word << 8) | static_cast<unsigned char>(text[at + k]);
    return word;
}

// A-Z to a-z in each byte of a word whose bytes are all below 0x80.
std::uint64_t LowerAsciiWord(std::uint64_t word) {
    const std::uint64_t atLeastA = word + kOnes * (0x80 - 'A');
    const std::uint64_t aboveZ = word + kOnes * (0x80 - 'Z' - 1);
    const std::uint64_t upper = atLeastA & ~aboveZ & kHighBits;
    return word | (upper >> 2);
}

bool IsAscii(std::string_view text) {
    std::size_t i = 0;
    std::uint64_t high = 0;
    for (; i + 8 <= text.size(); i += 8)
        high |= Load8(text.data() + i);
    high |= LoadRest(text, i);
    return (high & kHighBits) == 0;
}

// Calls take(word) for each eight bytes of `text`, lowered when `lower` (for ASCII text only).
template <bool lower, class Take> void ForEachWord(std::string_view text, Take&& take) {
    const auto fold = [](std::uint64_t word) {
        return lower ? LowerAsciiWord(word) : word;
    };
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8)
        take(fold(Load8(text.data() + i)));
    if (i < text.size())
        take(fold(LoadRest(text, i)));
}

// Hash steps over the eight-byte words of a folded form.
std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    return hash ^ (hash >> 32);
}

std::size_t HashWords(std::string_view folded) {
    std::uint64_t hash = folded.size() * 0x9E3779B97F4A7C15ull;
    ForEachWord<false>(folded, [&hash](std::uint64_t word) { hash = Mix(hash, word); });
    return static_cast<std::size_t>(hash);
}

// Hashes an ASCII text as its folded form in one pass; false when the text is not ASCII.
bool HashAscii(std::string_view text, std::size_t& result) {
    std::uint64_t hash = text.size() * 0x9E3779B97F4A7C15ull;
    std::uint64_t high = 0;
    ForEachWord<false>(text, [&](std::uint64_t word) {
        high |= word;
        hash = Mix(hash, LowerAsciiWord(word & ~kHighBits));
    });
    result = static_cast<std::size_t>(hash);
    return (high & kHighBits) == 0;
}

bool EqualFoldedAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        if (LowerAsciiWord(Load8(a.data() + i)) != LowerAsciiWord(Load8(b.data() + i)))
            return false;
    }
    return LowerAsciiWord(LoadRest(a, i)) == LowerAsciiWord(LoadRest(b, i));
}
} // namespace

// Both ways hash the same bytes, the folded form, so a path of other bytes whose folded form is
// ASCII still meets its ASCII twin.
std::size_t FoldedHash::operator()(std::string_view path) const {
    std::size_t hash = 0;
    return HashAscii(path, hash) ? hash : HashWords(platform::FoldCase(path));
}

bool FoldedEqual::operator()(std::string_view a, std::string_view b) const {
    if (a == b) // the usual match: the same folder written the same way
        return true;
    if (IsAscii(a) && IsAscii(b))
        return EqualFoldedAscii(a, b);
    return platform::FoldCase(a) == platform::FoldCase(b);
}

} // namespace report
