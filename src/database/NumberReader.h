#pragma once
// The count of a database line, read by the file's number rules: blanks before it are passed
// over; then a decimal number with an optional sign in the signed 64-bit range, or, without a
// sign, a hexadecimal number ($1F, x1F, 0x1F) that fits in 32 bits and is read as a signed 32-bit
// value. Nothing may follow the digits.

#include <cstdint>
#include <optional>
#include <string_view>

namespace database {
[[nodiscard]] std::optional<std::int64_t> ParseCount(std::string_view text) noexcept;
}
