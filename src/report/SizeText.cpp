#include "report/SizeText.h"

#include <array>
#include <cmath>

namespace report {

namespace {
constexpr std::array<const char*, 7> kUnits = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};

// The text of `value` units: whole units from 10 on, and for bytes; tenths below.
std::string Figure(double value, std::size_t unit) {
    if (unit == 0 || value >= 10)
        return std::to_string(std::llround(value));
    const long long tenths = std::llround(value * 10);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}
} // namespace

std::string SizeText(std::uint64_t bytes) {
    std::size_t unit = 0;
    double value = static_cast<double>(bytes);
    // Rounding may carry a figure to 1024 of its unit (1023.6 MiB): it is then the next unit's 1.
    while (unit + 1 < kUnits.size() && value >= 1023.5) {
        value /= 1024;
        ++unit;
    }
    // 9.96 rounds to 10.0: shown as 10, as any figure from 10 on.
    if (unit > 0 && value < 10 && value >= 9.95)
        value = 10;
    return Figure(value, unit) + " " + kUnits[unit];
}

std::string SignedSizeText(std::int64_t bytes) {
    // The magnitude as unsigned, so that the most negative value has one too.
    const std::uint64_t magnitude =
        bytes < 0 ? 0 - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
    const char* sign = bytes > 0 ? "+" : bytes < 0 ? "-" : "";
    return sign + SizeText(magnitude);
}

} // namespace report
