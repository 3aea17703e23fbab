#include "database/NumberReader.h"

#include <limits>

namespace database {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Hexadecimal digits whose value fits in 32 bits, read as a signed 32-bit pattern ($FFFFFFFF is
// -1): hand-made files written for 32-bit counts keep their meaning.
std::optional<std::int64_t> ParseHex32(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::optional<std::int64_t> ParseDecimal(std::string_view text) {
    const bool negative = text.front() == '-';
    if (text.front() == '-' || text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    // The magnitude may reach 2^63 only for a negative number.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return static_cast<std::int64_t>(negative ? 0 - value : value);
}
} // namespace

std::optional<std::int64_t> ParseCount(std::string_view text) noexcept {
    // The usual count: digits alone, too few to overflow, so no step needs a check.
    if (!text.empty() && text.size() <= 18) {
        std::uint64_t value = 0;
        bool digits = true;
        for (const char c : text) {
            const auto digit = static_cast<unsigned char>(c - '0');
            digits = digits && digit <= 9;
            value = value * 10 + digit;
        }
        if (digits)
            return static_cast<std::int64_t>(value);
    }
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(start);
    if (text.front() == '$' || text.front() == 'x' || text.front() == 'X')
        return ParseHex32(text.substr(1));
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ParseHex32(text.substr(2));
    return ParseDecimal(text);
}

} // namespace database
