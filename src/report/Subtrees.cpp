#include "report/Subtrees.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace report {

// Only the names where the two paths first differ decide, so nothing is split or allocated:
// sorting the subtrees of a million folders compares paths tens of millions of times.
bool BeforeInTree(std::string_view a, std::string_view b) {
    const std::size_t differ = static_cast<std::size_t>(
        std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    if (differ == a.size() && differ == b.size())
        return false;
    // The names that hold the first difference begin alike, after the last separator before it.
    const std::size_t separator = a.substr(0, differ).rfind('\\');
    const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
    const std::string_view nameA = a.substr(start, a.find('\\', start) - start);
    const std::string_view nameB = b.substr(start, b.find('\\', start) - start);
    if (nameA != nameB)
        return nameA < nameB;
    // The same name, one path ending with it: the folder comes before those below it.
    return differ == a.size();
}

namespace {

bool IsFolderRow(const std::vector<Row>& rows, std::size_t i) {
    return i >= 1 && i + 2 < rows.size();
}

} // namespace

// `path` and each folder above it, the drive's root first, at most `depth_` levels below the
// root; each prefix is looked up without making a string of it.
void SubtreeTotals::Add(std::string_view path, std::int64_t change, bool gone) {
    std::size_t end = path.find('\\');
    for (int level = 0; level <= depth_; ++level) {
        const std::string_view folder = path.substr(0, end);
        if (gone && end == std::string_view::npos)
            gone_.emplace(folder);
        auto at = changes_.find(folder);
        if (at == changes_.end())
            at = changes_.emplace(std::string(folder), 0).first;
        // Exact in between: a sum that passes a count's range on the way still ends right when
        // the true sum fits.
        at->second += change;
        if (end == std::string_view::npos)
            break;
        end = path.find('\\', end + 1);
    }
}

std::vector<Row> SubtreeTotals::Rows() const {
    std::vector<Row> rows;
    VisitChanged([this, &rows](std::string_view folder, std::int64_t change) {
        rows.push_back({std::string(folder), change, gone_.contains(folder)});
    });
    // A folder gone whose subtree held nothing has no change to be visited for.
    for (const std::string& folder : gone_) {
        if (changes_.at(folder) == 0)
            rows.push_back({folder, 0, true});
    }
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return BeforeInTree(a.caption, b.caption); });
    return rows;
}

std::vector<Row> SubtreeRows(const std::vector<Row>& rows, int depth, RootRow root) {
    if (rows.size() < 3)
        return rows;
    SubtreeTotals totals(depth);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (IsFolderRow(rows, i))
            totals.Add(rows[i].caption, rows[i].change.value_or(0), rows[i].gone);
    }
    std::vector<Row> result{rows.front()};
    for (Row& subtree : totals.Rows()) {
        // Only the drive's root has no separator in its path.
        if (root == RootRow::Shown || subtree.caption.find('\\') != std::string::npos)
            result.push_back(std::move(subtree));
    }
    result.insert(result.end(), rows.end() - 2, rows.end());
    return result;
}

} // namespace report
