#include "history/KeepRule.h"

#include <utility>

#include "util/ByteCounts.h"

namespace history {

namespace {
constexpr std::int64_t kDay = 24 * 60 * 60;
constexpr std::int64_t kWeek = 7 * kDay;
// 1 January 1970 was a Thursday: three days on, weeks start on a Monday.
constexpr std::int64_t kMondayShift = 3 * kDay;

// Rounds down, also for moments before 1970.
std::int64_t FloorDivide(util::WideCount value, std::int64_t step) {
    const util::WideCount quotient = value / step;
    return static_cast<std::int64_t>(quotient * step > value ? quotient - 1 : quotient);
}

// The group a snapshot falls in: the last of each group is kept. A young snapshot is a group of
// its own (its index tells it apart).
std::pair<int, std::int64_t> GroupOf(std::int64_t moment, std::int64_t now, std::size_t index,
                                     const KeepRule& rule) {
    // Moments come from files and may lie anywhere in a count's range: reckoned wide, an age
    // or a shifted moment cannot overflow.
    const util::WideCount age = util::WideCount{now} - moment;
    if (age < util::WideCount{rule.everyOneDays} * kDay)
        return {0, static_cast<std::int64_t>(index)};
    if (age < util::WideCount{rule.dailyUntilDays} * kDay)
        return {1, FloorDivide(moment, kDay)};
    return {2, FloorDivide(util::WideCount{moment} + kMondayShift, kWeek)};
}
} // namespace

std::vector<bool> ChooseKept(const std::vector<std::int64_t>& moments, std::int64_t now,
                             const KeepRule& rule) {
    std::vector<bool> kept(moments.size(), true);
    for (std::size_t i = 0; i + 1 < moments.size(); ++i)
        kept[i] = GroupOf(moments[i], now, i, rule) != GroupOf(moments[i + 1], now, i + 1, rule);
    return kept;
}

} // namespace history
