#pragma once
// Thresholds in the range syntax of monitoring plugins, with sizes as the companion takes them:
// "10G" alerts outside 0 to 10G, "10G:" below 10G, "~:10G" above 10G, "1G:2G" outside 1G to 2G,
// and "@1G:2G" inside 1G to 2G. Both ends belong to the range; an end may be negative ("-1G:").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

struct SizeRange {
    std::optional<std::int64_t> low;  // none: no lower end ("~")
    std::optional<std::int64_t> high; // none: no upper end
    bool inside = false;              // "@": alert inside the range rather than outside

    [[nodiscard]] bool Alerts(std::int64_t value) const;
    // The same range in plain bytes, as the performance data gives thresholds.
    [[nodiscard]] std::string BytesText() const;
};

// None when `text` is no range of sizes, or its low end lies above its high end.
[[nodiscard]] std::optional<SizeRange> ParseSizeRange(std::string_view text);

} // namespace cli
