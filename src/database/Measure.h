#pragma once
// The two ways a folder's files are counted. Their lengths say how much data they hold; the
// bytes they occupy on the disk say how much room they take, which is what fills a drive: a
// sparse or compressed file takes less than its length, a small file a whole block, and a file
// with several names takes its room once.

#include <optional>
#include <string_view>

namespace database {

enum class Measure { Length, Disk };

// "file lengths", "bytes on disk": how messages name a count.
[[nodiscard]] constexpr std::string_view MeasureName(Measure measure) {
    return measure == Measure::Disk ? "bytes on disk" : "file lengths";
}

// The word a database file's count line holds ("length", "disk").
[[nodiscard]] constexpr std::string_view MeasureWord(Measure measure) {
    return measure == Measure::Disk ? "disk" : "length";
}

[[nodiscard]] constexpr std::optional<Measure> MeasureOfWord(std::string_view word) {
    if (word == "disk")
        return Measure::Disk;
    if (word == "length")
        return Measure::Length;
    return std::nullopt;
}

} // namespace database
