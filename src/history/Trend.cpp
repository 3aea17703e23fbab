/*
 * Fits growth lines to series of byte counts. FitGrowth finds a series' last clean-up and fits
 * Slope to the points from there on. ColumnFit works out, once for all series, the mean and spread
 * of the days from each possible start column. Each series' State, built by Add and Hold in the
 * header, then gives the same slope through Result. ForecastFull runs FitGrowth on a drive's use
 * and extends the line into its free bytes.
 */
#include "history/Trend.h"

#include <algorithm>

#include "util/ByteCounts.h"

namespace history {

namespace {

// The slope in bytes per day of the least-squares line through `points`. The moments are
// taken from the first one's, so that the sums keep their precision.
std::optional<double> Slope(const std::vector<Point>& points, std::size_t first) {
    // With first at the last index the count is 1: a single point gives no line.
    const std::size_t count = points.size() - first;
    if (count < 2)
        return std::nullopt;
    // Taking days from the first moment keeps the values small, so their squares in the sums stay
    // precise.
    const std::int64_t origin = points[first].moment;
    double meanDays = 0;
    double meanBytes = 0;
    for (std::size_t i = first; i < points.size(); ++i) {
        meanDays += static_cast<double>(points[i].moment - origin) / kSecondsPerDay;
        meanBytes += static_cast<double>(points[i].bytes);
    }
    meanDays /= static_cast<double>(count);
    meanBytes /= static_cast<double>(count);
    double covariance = 0;
    double variance = 0;
    for (std::size_t i = first; i < points.size(); ++i) {
        const double days =
            static_cast<double>(points[i].moment - origin) / kSecondsPerDay - meanDays;
        covariance += days * (static_cast<double>(points[i].bytes) - meanBytes);
        variance += days * days;
    }
    // The variance is 0 when every moment is equal: no slope then.
    if (variance == 0)
        return std::nullopt;
    // Example: points at day 0 with 100 bytes and day 1 with 300 give means 0.5 and 200,
    // covariance 100, variance 0.5: a slope of 200 bytes per day.
    return covariance / variance;
}

} // namespace

// before - before / 2 rounds half up: before 5 gives 3, so after must be at most 2, a drop of at
// least 3 out of 5. A before of 0 or less is never a clean-up.
bool IsCleanup(std::int64_t before, std::int64_t after) {
    // before - after > before / 2, without a difference that may pass a count's range.
    return before > 0 && after < before - before / 2;
}

Growth FitGrowth(const std::vector<Point>& series) {
    Growth growth;
    if (series.empty())
        return growth;
    // Each clean-up found replaces the one before, so the line starts after the last.
    std::size_t first = 0;
    for (std::size_t i = 1; i < series.size(); ++i) {
        if (IsCleanup(series[i - 1].bytes, series[i].bytes)) {
            growth.cleanup = Cleanup{series[i].moment, series[i - 1].bytes, series[i].bytes};
            first = i;
        }
    }
    // The change spans the whole series, drops included, not only the fitted points.
    growth.change =
        util::SubtractCounts(series.back().bytes, series.front().bytes, "the change of the series");
    growth.bytesPerDay = Slope(series, first);
    growth.fitted = series.size() - first;
    return growth;
}

// The mean and variance for each start column cost a quadratic loop over the columns. It runs once
// per ColumnFit, not once per series.
ColumnFit::ColumnFit(std::vector<std::int64_t> moments) : moments_(std::move(moments)) {
    double sum = 0;
    for (const std::int64_t moment : moments_) {
        days_.push_back(static_cast<double>(moment - moments_.front()) / kSecondsPerDay);
        sum += days_.back();
        daysUpTo_.push_back(sum);
    }
    for (std::size_t from = 0; from < days_.size(); ++from) {
        double mean = 0;
        for (std::size_t i = from; i < days_.size(); ++i)
            mean += days_[i];
        mean /= static_cast<double>(days_.size() - from);
        double variance = 0;
        for (std::size_t i = from; i < days_.size(); ++i)
            variance += (days_[i] - mean) * (days_[i] - mean);
        meanDays_.push_back(mean);
        variance_.push_back(variance);
    }
}

Growth ColumnFit::Result(const State& given) const {
    // Works on a copy so that Result stays const. Hold extends the series' last bytes up to the
    // last column.
    State state = given;
    Hold(state, moments_.size() - 1);
    Growth growth;
    growth.change = util::SubtractCounts(state.last, state.first, "the change of the series");
    growth.fitted = moments_.size() - state.lineFrom;
    // lineFrom leaves 0 only when Add met a clean-up at that column.
    if (state.lineFrom > 0)
        growth.cleanup = Cleanup{moments_[state.lineFrom], state.before, state.start};
    // The same conditions Slope checks: two points at least and moments that differ.
    if (growth.fitted >= 2 && variance_[state.lineFrom] != 0)
        growth.bytesPerDay = state.covariance / variance_[state.lineFrom];
    return growth;
}

Forecast ForecastFull(const std::vector<Point>& use, std::int64_t freeNow) {
    Forecast forecast;
    forecast.use = FitGrowth(use);
    const std::size_t fitted = forecast.use.fitted;
    // fitted is 0 only for an empty series. The span runs from the first fitted point to the last.
    if (fitted > 0)
        forecast.spanSeconds = use.back().moment - use[use.size() - fitted].moment;
    // Checked in this order. Example: three snapshots two hours apart give TooShortSpan, however
    // steep the line.
    if (fitted < kForecastSnapshots)
        forecast.kind = Forecast::Kind::TooFewSnapshots;
    else if (forecast.spanSeconds < kForecastSpan)
        forecast.kind = Forecast::Kind::TooShortSpan;
    else if (forecast.use.bytesPerDay && *forecast.use.bytesPerDay > 0) {
        forecast.kind = Forecast::Kind::Filling;
        // Example: 10 GB free at a slope of 1 GB per day gives 10 days.
        forecast.daysToFull = static_cast<double>(freeNow) / *forecast.use.bytesPerDay;
    } else
        forecast.kind = Forecast::Kind::NotFilling;
    return forecast;
}

std::size_t DepthOf(std::string_view path) {
    // Counts backslashes only: "t:\a\b" has 2.
    return static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\'));
}

} // namespace history
