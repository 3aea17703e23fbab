#pragma once
// Sums, differences and negations of byte counts. A count is a signed 64-bit number, and a file
// may hold any such number (a hand-made database file, a damaged snapshot): adding two of them may
// pass what 64 bits hold, which in C++ is undefined and in practice a wrap that shows eight
// exbibytes of growth as a loss. Every sum and change the program shows is made here: exact while
// it is made, in a wider type, and refused with a message naming it when the result does not fit.

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace util {

// Wide enough for any sum of 2^64 counts: a sum made in it is exact whatever the order.
__extension__ using WideCount = __int128;

// A sum or change of counts that a signed 64-bit count cannot hold.
class CountOverflow : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

// Throws CountOverflow: "WHAT lies beyond the most a count holds (+-9,223,...,807 bytes)".
[[noreturn]] inline void ThrowCountOverflow(std::string_view what) {
    throw CountOverflow(std::string(what) +
                        " lies beyond the most a byte count holds (-9,223,372,036,854,775,808 to "
                        "+9,223,372,036,854,775,807 bytes)");
}

// `wide` as a count; none when it does not fit.
[[nodiscard]] inline std::optional<std::int64_t> Fitting(WideCount wide) {
    if (wide < std::numeric_limits<std::int64_t>::min() ||
        wide > std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    return static_cast<std::int64_t>(wide);
}

// a + b and a - b, exact; none when the result does not fit. For loops whose message is made
// only when it is needed.
[[nodiscard]] inline std::optional<std::int64_t> SumOf(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return std::nullopt;
    return sum;
}
[[nodiscard]] inline std::optional<std::int64_t> DifferenceOf(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return std::nullopt;
    return difference;
}

// a + b, a - b and -a, exact; each throws CountOverflow naming `what` when it does not fit.
[[nodiscard]] inline std::int64_t AddCounts(std::int64_t a, std::int64_t b, std::string_view what) {
    const std::optional<std::int64_t> sum = SumOf(a, b);
    if (!sum)
        ThrowCountOverflow(what);
    return *sum;
}
[[nodiscard]] inline std::int64_t SubtractCounts(std::int64_t a, std::int64_t b,
                                                 std::string_view what) {
    const std::optional<std::int64_t> difference = DifferenceOf(a, b);
    if (!difference)
        ThrowCountOverflow(what);
    return *difference;
}
[[nodiscard]] inline std::int64_t NegateCount(std::int64_t a, std::string_view what) {
    return SubtractCounts(0, a, what);
}

// a - b as a floating-point number, for fits and rates: exact before it is rounded.
[[nodiscard]] inline double DifferenceAsDouble(std::int64_t a, std::int64_t b) {
    return static_cast<double>(WideCount{a} - b);
}

// A sum of many counts, exact whatever their order: the most a count holds, plus one, less one,
// is the most a count holds.
class CountSum {
public:
    CountSum& operator+=(std::int64_t count) {
        sum_ += count;
        return *this;
    }
    CountSum& operator-=(std::int64_t count) {
        sum_ -= count;
        return *this;
    }
    [[nodiscard]] WideCount Wide() const { return sum_; }
    // The sum; throws CountOverflow naming `what` when it does not fit a count.
    [[nodiscard]] std::int64_t Value(std::string_view what) const {
        const std::optional<std::int64_t> value = Fitting(sum_);
        if (!value)
            ThrowCountOverflow(what);
        return *value;
    }

private:
    WideCount sum_ = 0;
};

} // namespace util
