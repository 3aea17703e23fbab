#pragma once
// Moments of snapshots: seconds since 1970 UTC, written and read as ISO 8601 without the
// system's time functions, so that every system gives the same text for the same moment.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace history {

// "2024-05-01T13:45:00Z"
[[nodiscard]] std::string IsoMoment(std::int64_t seconds);
// "20240501T134500Z": the same, for a file name.
[[nodiscard]] std::string CompactMoment(std::int64_t seconds);

// "2024-05-01" (the end of that day: its last second), "2024-05-01T13:45", "2024-05-01T13:45:07"
// (a space may stand for the T, and a final Z is allowed): the moment in UTC it names; none for
// any other text or a date that does not exist.
[[nodiscard]] std::optional<std::int64_t> ParseIsoMoment(std::string_view text);

} // namespace history
