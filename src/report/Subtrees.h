#pragma once
// Changes of whole subtrees: a folder's own change and the changes of every folder below it,
// for the folders near the drive's root. Growth spread over many small folders then shows as
// one large change of the folder that holds them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "report/Report.h"
#include "util/ByteCounts.h"

namespace report {

// Adds up folder changes, given one at a time, into the subtrees of the folders at most `depth`
// levels below the drive's root ("t:" is level 0, "t:\a" level 1). Only those folders are kept,
// so the changes can come straight from a comparison of millions of folders.
class SubtreeTotals {
public:
    explicit SubtreeTotals(int depth) : depth_(depth) {}
    // A folder `gone` since the baseline has a row marked gone when it is within the depth,
    // even where nothing changed (a folder that held no bytes).
    void Add(std::string_view path, std::int64_t change, bool gone = false);
    // A row for each folder whose subtree changed or that is gone, in path order, a folder
    // before those below it. Paths that differ in letter case are two folders, as the walk of a
    // drive that tells case apart stores them.
    [[nodiscard]] std::vector<Row> Rows() const;
    // Hands each folder whose subtree changed, and that change, to `visit(path, change)`, in no
    // particular order: cheaper than Rows() for a reader that orders them its own way.
    template <class Visit> void VisitChanged(Visit visit) const {
        for (const auto& [folder, change] : changes_) {
            if (change == 0)
                continue;
            const std::optional<std::int64_t> fitting = util::Fitting(change);
            if (!fitting)
                util::ThrowCountOverflow("the change of " + folder + " with every folder below it");
            visit(std::string_view(folder), *fitting);
        }
    }

private:
    // Looks up a path's prefixes without making a string of each.
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const {
            return std::hash<std::string_view>{}(path);
        }
    };

    int depth_;
    std::unordered_map<std::string, util::WideCount, PathHash, std::equal_to<>> changes_;
    std::unordered_set<std::string, PathHash, std::equal_to<>> gone_;
};

// Path order by levels: "t:\a" before "t:\a\b" before "t:\a-b", as a tree lists them.
[[nodiscard]] bool BeforeInTree(std::string_view a, std::string_view b);

// Whether the drive's root has a row among the subtrees. Its subtree is the whole drive, so
// beside the folders below it, its row repeats the total and the rows add up to twice it.
enum class RootRow { Shown, LeftOut };

// The report `rows` (heading, folder rows, separator, total) with the folder rows replaced by
// one row for each folder at most `depth` levels below the drive's root ("t:" is level 0,
// "t:\a" level 1) whose subtree changed, the root's as `root` says: its change is the sum of
// the changes of the folder and of every changed folder below it. Rows are in path order, a
// folder before those below it; the total row stays as it is.
[[nodiscard]] std::vector<Row> SubtreeRows(const std::vector<Row>& rows, int depth, RootRow root);

} // namespace report
