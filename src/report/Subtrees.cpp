#include "report/Subtrees.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace report {

namespace {

std::vector<std::string_view> Names(std::string_view path) {
    std::vector<std::string_view> names;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find('\\', at), path.size());
        names.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

// Path order by levels: "t:\a" before "t:\a\b" before "t:\a-b", as a tree lists them.
bool BeforeInTree(std::string_view a, std::string_view b) {
    const std::vector<std::string_view> namesA = Names(a), namesB = Names(b);
    return std::lexicographical_compare(namesA.begin(), namesA.end(), namesB.begin(), namesB.end());
}

bool IsFolderRow(const std::vector<Row>& rows, std::size_t i) {
    return i >= 1 && i + 2 < rows.size();
}

} // namespace

// `path` and each folder above it, the drive's root first, at most `depth_` levels below the
// root; each prefix is looked up without making a string of it.
void SubtreeTotals::Add(std::string_view path, std::int64_t change) {
    std::size_t end = path.find('\\');
    for (int level = 0; level <= depth_; ++level) {
        const std::string_view folder = path.substr(0, std::min(end, path.size()));
        auto at = changes_.find(folder);
        if (at == changes_.end())
            at = changes_.emplace(std::string(folder), 0).first;
        // Wrapping arithmetic, as the total's: a sum that overflows in between still ends right
        // when the true sum fits.
        at->second = static_cast<std::int64_t>(static_cast<std::uint64_t>(at->second) +
                                               static_cast<std::uint64_t>(change));
        if (end == std::string_view::npos)
            break;
        end = path.find('\\', end + 1);
    }
}

std::vector<Row> SubtreeTotals::Rows() const {
    std::vector<Row> rows;
    for (const auto& [folder, change] : changes_) {
        if (change != 0)
            rows.push_back({folder, change});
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
            totals.Add(rows[i].caption, rows[i].change.value_or(0));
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
