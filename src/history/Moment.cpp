/*
 * Converts between seconds since 1970 UTC and calendar text using only integer date arithmetic.
 * Format splits the seconds into whole days and a time of day, turns the days into a date through
 * CivilFromDays, and prints both. ParseIsoMoment reads fixed-width fields with Digits and Expect,
 * checks the date against DaysInMonth, and turns it back into seconds through DaysFromCivil.
 */
#include "history/Moment.h"

#include <cstdio>

namespace history {

namespace {
constexpr std::int64_t kDay = 24 * 60 * 60;

struct Civil {
    std::int64_t year;
    int month; // 1-12
    int day;   // 1-31
};

// The days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back (the
// well-known era arithmetic: 400-year cycles of 146097 days, years starting in March).
std::int64_t DaysFromCivil(Civil date) {
    // January and February count as months of the year before, so that a leap day falls at the end
    // of a year.
    const std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
    // Subtracting 399 first makes the division round down for years before 0: year -1 gives era
    // -1, not 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear =
        (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // The constant moves the count's origin to 1970-01-01: that date gives year 1969 here, era 4,
    // day of era 135080, and 0 in the end.
    return era * 146097 + dayOfEra - 719468;
}

Civil CivilFromDays(std::int64_t days) {
    days += 719468;
    // Rounds down as in DaysFromCivil, so days before the first era fall in a negative one.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    const auto day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    const auto month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::string Format(const char* format, std::int64_t seconds) {
    // C++ division truncates toward zero: for -1 second, days is 0 and rest is -1, which the
    // correction turns into day -1 at 86399 seconds, 1969-12-31T23:59:59Z.
    std::int64_t days = seconds / kDay;
    std::int64_t rest = seconds % kDay;
    if (rest < 0) {
        rest += kDay;
        --days;
    }
    const Civil date = CivilFromDays(days);
    // Wide enough for the year of any int64 count of seconds (at most 12 digits and a sign) with
    // the 16 other characters.
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<long long>(date.year), date.month,
                  date.day, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                  static_cast<int>(rest % 60));
    return text;
}

// Reads exactly `digits` digits at `at`; none when they are not all there.
std::optional<int> Digits(std::string_view text, std::size_t& at, std::size_t digits) {
    // The first test keeps the unsigned subtraction from wrapping when `at` lies past the end; on
    // any failure `at` is left where it was.
    if (at > text.size() || text.size() - at < digits)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    at += digits;
    return value;
}

bool Expect(std::string_view text, std::size_t& at, std::string_view choices) {
    if (at >= text.size() || choices.find(text[at]) == std::string_view::npos)
        return false;
    ++at;
    return true;
}

int DaysInMonth(std::int64_t year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}
} // namespace

std::string IsoMoment(std::int64_t seconds) {
    return Format("%04lld-%02d-%02dT%02d:%02d:%02dZ", seconds);
}

std::string CompactMoment(std::int64_t seconds) {
    return Format("%04lld%02d%02dT%02d%02d%02dZ", seconds);
}

std::optional<std::int64_t> ParseIsoMoment(std::string_view text) {
    std::size_t at = 0;
    const auto year = Digits(text, at, 4);
    const bool dashes = Expect(text, at, "-");
    const auto month = Digits(text, at, 2);
    const bool dash = Expect(text, at, "-");
    const auto day = Digits(text, at, 2);
    // The month is checked before DaysInMonth, which indexes its table by month - 1; the
    // short-circuit order keeps that index within 0 to 11.
    if (!year || !dashes || !month || !dash || !day || *month < 1 || *month > 12 || *day < 1 ||
        *day > DaysInMonth(*year, *month))
        return std::nullopt;
    const std::int64_t date = DaysFromCivil({*year, *month, *day}) * kDay;
    // A bare date stands for the last second of that day: 1970-01-01 gives 86399.
    if (at == text.size())
        return date + kDay - 1;
    if (!Expect(text, at, "T "))
        return std::nullopt;
    const auto hour = Digits(text, at, 2);
    const bool colon = Expect(text, at, ":");
    const auto minute = Digits(text, at, 2);
    std::optional<int> second = 0;
    // Seconds are optional and count as 0 when absent.
    if (at < text.size() && text[at] == ':') {
        ++at;
        second = Digits(text, at, 2);
    }
    if (at < text.size() && text[at] == 'Z')
        ++at;
    // Fields are checked together at the end; a missing field, leftover text, or an hour, minute
    // or second out of range gives none.
    if (!hour || !colon || !minute || !second || at != text.size() || *hour > 23 || *minute > 59 ||
        *second > 59)
        return std::nullopt;
    return date + *hour * 3600 + *minute * 60 + *second;
}

} // namespace history
