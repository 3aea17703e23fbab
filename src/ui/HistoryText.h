#pragma once
// Texts and scales both windows share for a folder's history chart: the unit its value axis
// counts in, and what a point says when the mouse rests on it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/FormParts.h"

namespace form {

inline constexpr const char* kSubtreeSeries = "Folder with its subfolders";
inline constexpr const char* kOwnSeries = "Own files";
inline constexpr const char* kHistoryMenuItem = "History of this folder...";
inline constexpr const char* kCompareMenuItem = "Compare with an earlier snapshot...";
// The caption of the list of snapshots to compare with.
inline constexpr const char* kCompareTitle = "Compare with an earlier snapshot";

// A power of 1024 the value axis counts in, so that its labels stay short.
struct TByteUnit {
    const char* name; // "bytes", "KiB", "MiB", ...
    double bytes;     // bytes per unit
};
// The largest unit that `largest` bytes fill at least once.
[[nodiscard]] TByteUnit ChartUnit(std::int64_t largest);

// The top of the value axis for a largest value of `largest` units: a round figure (1, 2, 2.5
// or 5 times a power of ten) a little above it, so that the axis's five steps read easily.
[[nodiscard]] double ChartTop(double largest);
inline constexpr int kChartSteps = 5;

// The printf form of a figure in `unit` on the chart: tenths of a power of 1024, whole bytes.
// The value axis's labels and the figures a point tells share it, so the chart reads alike.
[[nodiscard]] const char* ChartFigureFormat(const TByteUnit& unit);
// `bytes` in `unit` as the chart writes its figures: "1.2 MiB", "777 bytes".
[[nodiscard]] std::string ChartFigureText(std::int64_t bytes, const TByteUnit& unit);

// Bytes as the list writes them, grouped by threes without a sign: "1,234,567".
[[nodiscard]] std::string ExactBytesText(std::int64_t bytes);

// The text of `point` on the chart, `moment` being its moment as the window writes local times,
// its figures in the chart's `unit`.
[[nodiscard]] std::string ChartPointText(const std::string& moment,
                                         const TFolderHistoryPoint& point, const TByteUnit& unit);

// What the time axis labels its moments with: local dates, or the hours and minutes when every
// snapshot is of one local day (the dates would all be the same).
enum class TimeLabels { Dates, Times };
// The local day of a moment (seconds since 1970 UTC) as a number, one per day, from the window.
using LocalDayFn = std::function<std::int64_t(std::int64_t moment)>;
[[nodiscard]] TimeLabels ChartTimeLabels(const std::vector<TFolderHistoryPoint>& points,
                                         const LocalDayFn& localDay);

// The moments the time axis spans, in seconds since 1970 UTC: from the first point to the last;
// a lone moment gets room either side, a day for dates and an hour for times, so that the axis
// has a width and its labels say something.
struct TChartSpan {
    std::int64_t first = 0;
    std::int64_t last = 0;
    bool operator==(const TChartSpan&) const = default;
};
[[nodiscard]] TChartSpan ChartSpan(const std::vector<TFolderHistoryPoint>& points,
                                   TimeLabels labels);

} // namespace form
