#pragma once
// Texts and scales both windows share for a folder's history chart: the unit its value axis
// counts in, and what a point says when the mouse rests on it.

#include <cstdint>
#include <string>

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

// Bytes as the list writes them, grouped by threes without a sign: "1,234,567".
[[nodiscard]] std::string ExactBytesText(std::int64_t bytes);

// The text of `point` on the chart, `date` being its moment as the window writes local dates.
[[nodiscard]] std::string ChartPointText(const std::string& date, const TFolderHistoryPoint& point);

} // namespace form
