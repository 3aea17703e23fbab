#include "ui/HistoryText.h"

#include <array>
#include <cmath>

#include "report/Report.h"
#include "report/SizeText.h"

namespace form {

TByteUnit ChartUnit(std::int64_t largest) {
    static constexpr std::array<const char*, 5> kNames = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    TByteUnit unit{kNames[0], 1};
    for (std::size_t i = 1; i < kNames.size() && static_cast<double>(largest) >= unit.bytes * 1024;
         ++i)
        unit = {kNames[i], unit.bytes * 1024};
    return unit;
}

double ChartTop(double largest) {
    if (largest <= 0)
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(largest)));
    for (const double factor : {1.0, 2.0, 2.5, 5.0})
        if (power * factor >= largest * 1.05)
            return power * factor;
    return power * 10;
}

std::string ExactBytesText(std::int64_t bytes) {
    std::string text = report::ChangeText(bytes);
    if (!text.empty() && text.front() == '+')
        text.erase(0, 1);
    return text;
}

namespace {

std::string BytesLine(const char* what, std::int64_t bytes) {
    return std::string(what) + ": " + report::SizeText(static_cast<std::uint64_t>(bytes)) + " (" +
           ExactBytesText(bytes) + " bytes)";
}

} // namespace

std::string ChartPointText(const std::string& date, const TFolderHistoryPoint& point) {
    return date + "\n" + BytesLine(kSubtreeSeries, point.subtree) + "\n" +
           BytesLine(kOwnSeries, point.own);
}

} // namespace form
