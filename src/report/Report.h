#pragma once
// The change report: which folders of the current base hold a different number of bytes than in
// the baseline, by how much each and in all. A pure function of the two bases.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/Measure.h"

class TDataBase;

namespace report {

// Two bases that hold different counts (file lengths, bytes on disk): comparing them would report
// the difference of the counts as a change.
class CountMismatch : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes the two bases count alike: in `wanted` where given, which both must hold; else in the
// baseline's own count, which the current base takes where it holds it (a walk holds both);
// else in the current base's own count, where the baseline holds it. Throws CountMismatch naming
// both bases (`baselineName`, `currentName`) and their counts.
void CountAlike(TDataBase& baseline, TDataBase& current, std::optional<database::Measure> wanted,
                std::string_view baselineName, std::string_view currentName);

struct Row {
    std::string caption;
    // The change shown in the "Change" column; none for the heading and the separator.
    std::optional<std::int64_t> change;
    // A folder of the baseline that the current base does not hold any more.
    bool gone = false;
    bool operator==(const Row&) const = default;
};

inline constexpr const char* kSeparator =
    "-------------------------------------------------------------------------";
inline constexpr const char* kTotalCaption = "Total:";
[[nodiscard]] std::string HeadingCaption(const std::string& baselineTime);

// Where a changed folder is stored: an entry of the baseline, or of the current base for a
// folder found only there. A few bytes, where its path would take a hundred or more.
struct FolderRef {
    bool inCurrent = false;
    std::size_t entry = 0;
    // For a folder of the baseline, the current base's folder it pairs with; kUnpaired for one
    // that is gone (and for a folder of the current base).
    std::size_t paired = kUnpaired;
    static constexpr std::size_t kUnpaired = static_cast<std::size_t>(-1);
    // Whether the folder is in one base only, and whether that is the baseline.
    [[nodiscard]] bool OneSide() const { return inCurrent || paired == kUnpaired; }
    [[nodiscard]] bool Gone() const { return !inCurrent && paired == kUnpaired; }
};

// A changed folder as the comparison meets it; `path` is valid only while it is being handed on.
struct ChangedFolder {
    std::string_view path;
    std::int64_t change = 0;
    FolderRef ref;
    // Found in one base only: gone when `ref` is in the baseline, new when in the current base.
    bool oneSide = false;
    [[nodiscard]] bool Gone() const { return oneSide && !ref.inCurrent; }
};

// Whether a folder found in one base only, that holds no bytes of its own, is handed on: it is
// no change, but a browser of the tree marks it as new or gone, and a list can say that a
// folder is gone although it held nothing (Gone: those gone are handed on, those new are not).
enum class EmptyOneSide { LeftOut, Gone, Visited };
using ChangeVisitor = std::function<void(const ChangedFolder&)>;

// Compares `current` with `baseline` and hands each changed folder to `visit` as it is found, in
// the order of the report's rows: the changed folders of the baseline in its order, then the
// folders found only in the current base in its order. Returns the total of all changes; none
// for an empty baseline, which gives no report at all. Nothing is kept of the rows, so a report
// of millions of folders can be written without ever standing whole in memory. The current base
// is read in the baseline's own count; throws CountMismatch when it does not hold that count.
// Bases walked with different exclusions: a folder found on one side only, that the other
// side's patterns leave out (itself or a folder above it), is no change; it is neither visited
// nor part of the total, and is counted in `excludedOneSide` (when given).
std::optional<std::int64_t> VisitChanges(const TDataBase& baseline, const TDataBase& current,
                                         const ChangeVisitor& visit,
                                         std::uint64_t* excludedOneSide = nullptr,
                                         EmptyOneSide empty = EmptyOneSide::LeftOut);

// "(2 folders left out of one side by exclusions)": told with a report whose bases were walked
// with different exclusions, so that a reader knows why those folders show no change.
[[nodiscard]] std::string ExcludedOneSideText(std::uint64_t folders);

// The stored path of the folder `ref` names.
[[nodiscard]] std::string PathOf(const TDataBase& baseline, const TDataBase& current,
                                 const FolderRef& ref);

// A comparison's changed folders kept small, for readers that need them more than once: each
// one's change and where its path is stored, in the order VisitChanges found them.
struct KeptChanges {
    std::optional<std::int64_t> total; // none for an empty baseline
    std::uint64_t excludedOneSide = 0;
    std::vector<std::int64_t> changes;
    std::vector<FolderRef> folders;
};
[[nodiscard]] KeptChanges KeepChanges(const TDataBase& baseline, const TDataBase& current,
                                      EmptyOneSide empty = EmptyOneSide::LeftOut);
// Hands the kept changes to `visit` as VisitChanges did; returns their total.
std::optional<std::int64_t> VisitKept(const KeptChanges& kept, const TDataBase& baseline,
                                      const TDataBase& current, const ChangeVisitor& visit,
                                      std::uint64_t* excludedOneSide = nullptr);

// The rows comparing `current` with `baseline`: the heading, the changed folders in the order
// VisitChanges finds them (those gone marked), the separator and the total. An empty baseline
// gives no rows at all.
[[nodiscard]] std::vector<Row> CompareBases(const TDataBase& baseline, const TDataBase& current,
                                            std::uint64_t* excludedOneSide = nullptr,
                                            EmptyOneSide empty = EmptyOneSide::LeftOut);

// The drive a base records, taken from the path of its last folder (a walk ends with the drive's
// root, "c:"), lower-cased; none for an empty base or a path without a drive. Bases of two drives
// share no folder, so comparing them shows every folder as changed.
[[nodiscard]] std::optional<char> DriveOf(const TDataBase& base);

// The signed change text: "+" for a positive number, digits grouped by threes with ",".
[[nodiscard]] std::string ChangeText(std::int64_t n);
// The same without the "+": a count or a size rather than a change.
[[nodiscard]] std::string CountText(std::int64_t n);

} // namespace report
