/*
 * Turns threshold text into a SizeRange, decides whether a size alerts, and writes the range back
 * in plain bytes. ParseSizeRange splits the text at the first colon and reads each end with
 * ParseEnd, which uses SignedSize for the sign.
 */
#include "cli/SizeRange.h"

#include "cli/ReportOutput.h"

namespace cli {

namespace {
std::optional<std::int64_t> SignedSize(std::string_view text) {
    const bool negative = text.starts_with('-');
    // The minus is taken off before ParseSize, so "-1G" is the size of "1G" negated.
    const std::optional<std::int64_t> size = ParseSize(negative ? text.substr(1) : text);
    if (!size)
        return std::nullopt;
    return negative ? -*size : *size;
}

// One end of a range: `text` empty means `whenEmpty`, "~" (low end only) no end at all.
bool ParseEnd(std::string_view text, std::optional<std::int64_t> whenEmpty, bool mayBeOpen,
              std::optional<std::int64_t>& end) {
    if (text.empty()) {
        end = whenEmpty;
        return true;
    }
    if (text == "~" && mayBeOpen) {
        end.reset();
        return true;
    }
    end = SignedSize(text);
    return end.has_value();
}
} // namespace

bool SizeRange::Alerts(std::int64_t value) const {
    const bool within = (!low || value >= *low) && (!high || value <= *high);
    return inside ? within : !within;
}

std::string SizeRange::BytesText() const {
    std::string text = inside ? "@" : "";
    // A low end of 0 with a high end is written as the high end alone, so "0:10" and "10" both
    // give "10".
    if (low == 0 && high)
        return text + std::to_string(*high);
    text += low ? std::to_string(*low) : "~";
    text += ":";
    if (high)
        text += std::to_string(*high);
    return text;
}

std::optional<SizeRange> ParseSizeRange(std::string_view text) {
    SizeRange range;
    range.inside = text.starts_with('@');
    if (range.inside)
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    const std::size_t colon = text.find(':');
    // Without a colon the whole text is the high end and the low end is 0: "10G" means 0 to 10G.
    const std::string_view lowText = colon == std::string_view::npos ? "" : text.substr(0, colon);
    const std::string_view highText =
        colon == std::string_view::npos ? text : text.substr(colon + 1);
    if (!ParseEnd(lowText, 0, true, range.low) ||
        !ParseEnd(highText, std::nullopt, false, range.high))
        return std::nullopt;
    if (range.low && range.high && *range.low > *range.high)
        return std::nullopt;
    return range;
}

} // namespace cli
