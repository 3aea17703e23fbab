#pragma once
// The change report: which folders of the current base hold a different number of bytes than in
// the baseline, by how much each and in all. A pure function of the two bases.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TDataBase;

namespace report {

struct Row {
    std::string caption;
    // The change shown in the "Change" column; none for the heading and the separator.
    std::optional<std::int64_t> change;
    bool operator==(const Row&) const = default;
};

inline constexpr const char* kSeparator =
    "-------------------------------------------------------------------------";
inline constexpr const char* kTotalCaption = "Total:";
[[nodiscard]] std::string HeadingCaption(const std::string& baselineTime);

// The rows comparing `current` with `baseline`: the heading, the changed folders of the baseline
// in its order, the folders found only in the current base in its order, the separator and the
// total. An empty baseline gives no rows at all.
[[nodiscard]] std::vector<Row> CompareBases(const TDataBase& baseline, const TDataBase& current);

// The drive a base records, taken from the path of its last folder (a walk ends with the drive's
// root, "c:"), lower-cased; none for an empty base or a path without a drive. Bases of two drives
// share no folder, so comparing them shows every folder as changed.
[[nodiscard]] std::optional<char> DriveOf(const TDataBase& base);

// The signed change text: "+" for a positive number, digits grouped by threes with ",".
[[nodiscard]] std::string ChangeText(std::int64_t n);

} // namespace report
