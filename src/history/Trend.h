#pragma once
// How fast a series of byte counts grows: a least-squares line through its points, started
// again after the last clean-up (a sudden drop), so that a folder emptied last week and filling
// since is judged by how it fills now, not by the drop.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "util/ByteCounts.h"

namespace history {

constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;

struct Point {
    std::int64_t moment = 0; // seconds since 1970 UTC
    std::int64_t bytes = 0;
};

// A drop between two points in a row that takes away more than half of what was there: a
// clean-up, not the ordinary churn of a folder. A drop to nothing from nothing is none.
[[nodiscard]] bool IsCleanup(std::int64_t before, std::int64_t after);

struct Cleanup {
    std::int64_t moment = 0; // of the first point after the drop
    std::int64_t before = 0;
    std::int64_t after = 0;
};

struct Growth {
    // Bytes per day of the line through the points after the last clean-up; none when fewer
    // than two points, or points of a single moment, are left for it.
    std::optional<double> bytesPerDay;
    std::int64_t change = 0;        // the last point's bytes less the first's
    std::optional<Cleanup> cleanup; // the last one
    std::size_t fitted = 0;         // points the line goes through
};

// `series` in the order of its moments.
[[nodiscard]] Growth FitGrowth(const std::vector<Point>& series);

// FitGrowth for many series of the same moments given one column at a time: each series keeps
// a few numbers instead of its points, so that a drive's every folder can be fitted at once. A
// series need only be given the columns where its bytes change: those of the columns skipped are
// taken to be its last bytes given, as they are for the columns after its last one.
class ColumnFit {
public:
    // The state of a series never given a column is that of one given 0 bytes at the first.
    struct State {
        std::int64_t first = 0;  // the first point's bytes
        std::int64_t last = 0;   // the last point's bytes so far
        std::int64_t start = 0;  // the bytes of the first point of the line
        std::int64_t before = 0; // the bytes before the last clean-up
        double covariance = 0;   // of the days and the bytes since the line's start, up to `at`
        std::uint32_t lineFrom = 0;
        std::uint32_t at = 0; // the last column the covariance takes in
    };

    // `moments` of every column, rising.
    explicit ColumnFit(std::vector<std::int64_t> moments);

    // Adds the bytes of `column` to a series that was given every column before it where its
    // bytes changed. A column is given at most once, and in order.
    void Add(State& state, std::size_t column, std::int64_t bytes) const {
        if (column == 0) {
            state = State{bytes, bytes, bytes, 0, 0, 0, 0};
            return;
        }
        Hold(state, column - 1);
        if (IsCleanup(state.last, bytes))
            state = State{state.first,
                          bytes,
                          bytes,
                          state.last,
                          0,
                          static_cast<std::uint32_t>(column),
                          static_cast<std::uint32_t>(column)};
        state.covariance +=
            (days_[column] - meanDays_[state.lineFrom]) * Difference(bytes, state.start);
        state.last = bytes;
        state.at = static_cast<std::uint32_t>(column);
    }
    // What FitGrowth gives for the series once every column where its bytes changed was added.
    [[nodiscard]] Growth Result(const State& state) const;

private:
    // Takes the series' last bytes as those of every column after `at` up to `column`: their
    // days' distances to the line's mean, summed, times the bytes over the line's start.
    void Hold(State& state, std::size_t column) const {
        if (column <= state.at)
            return;
        const double distances = (daysUpTo_[column] - daysUpTo_[state.at]) -
                                 static_cast<double>(column - state.at) * meanDays_[state.lineFrom];
        state.covariance += distances * Difference(state.last, state.start);
        state.at = static_cast<std::uint32_t>(column);
    }

    // util::DifferenceAsDouble, taken from 64 bits where the difference fits them: the double is
    // the same, and converting one from 128 bits is a call of its own for every row and column.
    [[nodiscard]] static double Difference(std::int64_t a, std::int64_t b) {
        std::int64_t difference = 0;
        return __builtin_sub_overflow(a, b, &difference) ? util::DifferenceAsDouble(a, b)
                                                         : static_cast<double>(difference);
    }

    std::vector<std::int64_t> moments_;
    std::vector<double> days_;     // each column's days since the first
    std::vector<double> daysUpTo_; // the sum of the days of every column up to each
    std::vector<double> meanDays_; // per first column of a line, the mean of the days from it
    std::vector<double> variance_; // and the sum of their squared distances to that mean
};

// A forecast rests on at least this many snapshots after the drive's last clean-up, spread
// over at least this long: a line through a few snapshots taken seconds apart says nothing of
// the weeks to come, however steep it is.
constexpr std::size_t kForecastSnapshots = 3;
constexpr std::int64_t kForecastSpan = kSecondsPerDay;

// When a drive fills, from the bytes in use (size less free) at each moment and its free
// bytes now: the line through the use after the last clean-up, extended until it takes the
// free bytes.
struct Forecast {
    enum class Kind {
        Filling,         // daysToFull holds the days
        NotFilling,      // the line does not rise
        TooFewSnapshots, // fewer than kForecastSnapshots to rest on
        TooShortSpan,    // they span less than kForecastSpan
    };
    Growth use;
    Kind kind = Kind::TooFewSnapshots;
    std::int64_t spanSeconds = 0; // from the first snapshot the line goes through to the last
    // Days until no byte is free; none unless kind is Filling.
    std::optional<double> daysToFull;
};
[[nodiscard]] Forecast ForecastFull(const std::vector<Point>& use, std::int64_t freeNow);

// How many folders down from its drive's root a stored path is: "t:" 0, "t:\a" 1, "t:\a\b" 2.
[[nodiscard]] std::size_t DepthOf(std::string_view path);

} // namespace history
