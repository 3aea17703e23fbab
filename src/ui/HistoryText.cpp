/*
 * Works out the scales and texts of a folder's history chart. ChartUnit picks a power of 1024 for
 * the value axis, and ChartTop rounds the axis top up. The figure and point texts write values in
 * the unit a caller picked once, so the axis and the points agree. ChartTimeLabels and ChartSpan
 * decide the time axis's labels and width; none of the functions keeps state.
 */
#include "ui/HistoryText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "report/Report.h"

namespace form {

TByteUnit ChartUnit(std::int64_t largest) {
    static constexpr std::array<const char*, 5> kNames = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    TByteUnit unit{kNames[0], 1};
    // For largest 5,000,000 the unit passes KiB (1024) and MiB (1,048,576) but not GiB, so it is
    // MiB. Zero or a negative value stays in bytes, and the unit never goes past TiB.
    for (std::size_t i = 1; i < kNames.size() && static_cast<double>(largest) >= unit.bytes * 1024;
         ++i)
        unit = {kNames[i], unit.bytes * 1024};
    return unit;
}

double ChartTop(double largest) {
    if (largest <= 0)
        return 1;
    // For largest 3.7 the power is 1 and the target 3.885: 1, 2 and 2.5 fall short, so 5 is the
    // top. For 9.8 none of the four factors reaches 10.29, so the top is 10.
    const double power = std::pow(10.0, std::floor(std::log10(largest)));
    for (const double factor : {1.0, 2.0, 2.5, 5.0})
        if (power * factor >= largest * 1.05)
            return power * factor;
    return power * 10;
}

std::string ExactBytesText(std::int64_t bytes) {
    return report::CountText(bytes);
}

const char* ChartFigureFormat(const TByteUnit& unit) {
    return unit.bytes > 1 ? "%.1f" : "%.0f";
}

std::string ChartFigureText(std::int64_t bytes, const TByteUnit& unit) {
    // Even the widest int64 figure in tenths takes 22 characters, well within 48.
    char figure[48];
    std::snprintf(figure, sizeof figure, ChartFigureFormat(unit),
                  static_cast<double>(bytes) / unit.bytes);
    return std::string(figure) + " " + unit.name;
}

namespace {

// In a larger unit the exact count follows, since a figure in tenths of it hides small changes.
std::string BytesLine(const char* what, std::int64_t bytes, const TByteUnit& unit) {
    std::string line = std::string(what) + ": " + ChartFigureText(bytes, unit);
    if (unit.bytes > 1)
        line += " (" + ExactBytesText(bytes) + " bytes)";
    return line;
}

constexpr std::int64_t kSecondsPerHour = 60 * 60;
constexpr std::int64_t kSecondsPerDay = 24 * kSecondsPerHour;

} // namespace

std::string ChartPointText(const std::string& moment, const TFolderHistoryPoint& point,
                           const TByteUnit& unit) {
    return moment + "\n" + BytesLine(kSubtreeSeries, point.subtree, unit) + "\n" +
           BytesLine(kOwnSeries, point.own, unit);
}

TimeLabels ChartTimeLabels(const std::vector<TFolderHistoryPoint>& points,
                           const LocalDayFn& localDay) {
    // A chart without points labels its axis with dates.
    if (points.empty())
        return TimeLabels::Dates;
    const std::int64_t day = localDay(points.front().moment);
    for (const TFolderHistoryPoint& point : points) {
        if (localDay(point.moment) != day)
            return TimeLabels::Dates;
    }
    return TimeLabels::Times;
}

TChartSpan ChartSpan(const std::vector<TFolderHistoryPoint>& points, TimeLabels labels) {
    if (points.empty())
        return {};
    // Min and max are taken by moment, so the span does not rely on the points being in order.
    const auto [first, last] =
        std::minmax_element(points.begin(), points.end(),
                            [](const auto& a, const auto& b) { return a.moment < b.moment; });
    if (first->moment != last->moment)
        return {first->moment, last->moment};
    // For a lone moment m labelled with times, the span runs from m − 3600 to m + 3600.
    const std::int64_t room = labels == TimeLabels::Times ? kSecondsPerHour : kSecondsPerDay;
    return {first->moment - room, last->moment + room};
}

} // namespace form
