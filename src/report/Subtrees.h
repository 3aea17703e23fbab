#pragma once
// Changes of whole subtrees: a folder's own change and the changes of every folder below it,
// for the folders near the drive's root. Growth spread over many small folders then shows as
// one large change of the folder that holds them.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "report/FoldedKey.h"
#include "report/Report.h"

namespace report {

// Adds up folder changes, given one at a time, into the subtrees of the folders at most `depth`
// levels below the drive's root ("t:" is level 0, "t:\a" level 1). Only those folders are kept,
// so the changes can come straight from a comparison of millions of folders.
class SubtreeTotals {
public:
    explicit SubtreeTotals(int depth) : depth_(depth) {}
    void Add(std::string_view path, std::int64_t change);
    // A row for each folder whose subtree changed, in path order, a folder before those below
    // it. Paths that differ only in letter case are one folder, named as the first path added.
    [[nodiscard]] std::vector<Row> Rows() const;

private:
    int depth_;
    std::unordered_map<std::string, std::int64_t, FoldedHash, FoldedEqual> changes_;
};

// The report `rows` (heading, folder rows, separator, total) with the folder rows replaced by
// one row for each folder at most `depth` levels below the drive's root ("t:" is level 0,
// "t:\a" level 1) whose subtree changed: its change is the sum of the changes of the folder
// and of every changed folder below it. Rows are in path order, a folder before those below
// it; the total row stays as it is. Paths that differ only in letter case are one folder, named
// as the first row that names it.
[[nodiscard]] std::vector<Row> SubtreeRows(const std::vector<Row>& rows, int depth);

} // namespace report
