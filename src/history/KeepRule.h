#pragma once
// Which snapshots a history keeps as it ages: every one of the last days, then the last of each
// day, then the last of each week. Days and weeks are UTC days and Monday-to-Sunday UTC weeks,
// so the choice is the same whatever the time zone of the machine that prunes.

#include <cstdint>
#include <vector>

namespace history {

struct KeepRule {
    std::int64_t everyOneDays = 7;    // younger than this: every snapshot is kept
    std::int64_t dailyUntilDays = 90; // younger than this: the last of each day
};

// For snapshots at `moments` (seconds since 1970 UTC, in the history's order: rising), which to
// keep at `now`. The last one (the newest) is always kept, and so is any from the future.
[[nodiscard]] std::vector<bool> ChooseKept(const std::vector<std::int64_t>& moments,
                                           std::int64_t now, const KeepRule& rule = {});

} // namespace history
