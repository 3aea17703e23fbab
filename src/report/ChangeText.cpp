#include <cstdint>
#include <string>

#include "report/Report.h"

namespace report {

std::string ChangeText(std::int64_t n) {
    // The magnitude as unsigned, so that the most negative value is grouped like any other.
    const std::uint64_t magnitude =
        n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const std::string digits = std::to_string(magnitude);
    std::string text = n > 0 ? "+" : n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

std::string CountText(std::int64_t n) {
    std::string text = ChangeText(n);
    if (!text.empty() && text.front() == '+')
        text.erase(0, 1);
    return text;
}

} // namespace report
