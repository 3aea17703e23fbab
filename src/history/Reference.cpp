/*
 * Resolves a user's snapshot reference to an index into a history-ordered list of snapshots.
 * FindSnapshot tries, in order, the words first and last or a count back from the newest, then an
 * age before `now`, then an ISO date or moment. The last two take the newest snapshot at or before
 * the moment named. Text matching none of these throws std::invalid_argument.
 */
#include "history/Reference.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "history/Moment.h"

namespace history {

namespace {
// A whole number of at least one digit and nothing else; none when it does not fit.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts a leading minus for a signed type, so a negative value is rejected here.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// The seconds of an age "12h", "7d", "4w"; none for any other text.
std::optional<std::int64_t> AgeSeconds(std::string_view text) {
    if (text.size() < 2)
        return std::nullopt;
    std::int64_t unit = 0;
    switch (text.back()) {
    case 'h':
        unit = 3600;
        break;
    case 'd':
        unit = 24 * 3600;
        break;
    case 'w':
        unit = 7 * 24 * 3600;
        break;
    default:
        return std::nullopt;
    }
    const std::optional<std::int64_t> count = WholeNumber(text.substr(0, text.size() - 1));
    // The cap keeps count times a week's seconds far below the int64 limit; 7d gives 604800.
    if (!count || *count > std::int64_t{1} << 40)
        return std::nullopt;
    return *count * unit;
}

// The last snapshot at or before `moment`.
std::optional<std::size_t> LastAtOrBefore(const std::vector<Snapshot>& snapshots,
                                          std::int64_t moment) {
    // Scans from the newest, so with the history's rising moments the first match is the latest
    // one not after `moment`.
    for (std::size_t i = snapshots.size(); i-- > 0;) {
        if (snapshots[i].header.moment <= moment)
            return i;
    }
    return std::nullopt;
}
} // namespace

std::optional<std::size_t> FindSnapshot(const std::vector<Snapshot>& snapshots,
                                        std::string_view when, std::int64_t now) {
    // This is checked first, so -7d is read as a count back and throws, since 7d is no whole
    // number.
    if (when == "first" || when == "last" || when.starts_with('-')) {
        const std::optional<std::int64_t> back =
            when == "first" || when == "last" ? 0 : WholeNumber(when.substr(1));
        if (!back)
            throw std::invalid_argument("not a snapshot: " + std::string(when));
        if (snapshots.empty() || *back >= static_cast<std::int64_t>(snapshots.size()))
            return std::nullopt;
        // With five snapshots, -0 and last give 4, -2 gives 2, and -5 gives none.
        return when == "first" ? 0 : snapshots.size() - 1 - static_cast<std::size_t>(*back);
    }
    if (const std::optional<std::int64_t> age = AgeSeconds(when))
        return LastAtOrBefore(snapshots, now - *age);
    if (const std::optional<std::int64_t> moment = ParseIsoMoment(when))
        return LastAtOrBefore(snapshots, *moment);
    throw std::invalid_argument("not a snapshot: " + std::string(when) +
                                " (first, last, -N, a date, or an age such as 7d)");
}

} // namespace history
