#include "report/Subtrees.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace report {

namespace {

// The lengths of the prefixes of `path` that name it and each folder above it, the drive's
// root first, at most `depth` levels below the root.
std::vector<std::size_t> AncestorLengths(std::string_view path, int depth) {
    std::vector<std::size_t> lengths;
    std::size_t end = path.find('\\');
    for (int level = 0; level <= depth; ++level) {
        if (end == std::string_view::npos) {
            lengths.push_back(path.size());
            break;
        }
        lengths.push_back(end);
        end = path.find('\\', end + 1);
    }
    return lengths;
}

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

void SubtreeTotals::Add(std::string_view path, std::int64_t change) {
    for (const std::size_t length : AncestorLengths(path, depth_)) {
        const std::string_view folder = path.substr(0, length);
        auto at = changes_.find(folder);
        if (at == changes_.end())
            at = changes_.emplace(std::string(folder), 0).first;
        // Exact in between: a sum that passes a count's range on the way still ends right when
        // the true sum fits.
        at->second += change;
    }
}

std::vector<Row> SubtreeTotals::Rows() const {
    std::vector<Row> rows;
    for (const auto& [folder, change] : changes_) {
        if (change == 0)
            continue;
        const std::optional<std::int64_t> fitting = util::Fitting(change);
        if (!fitting)
            util::ThrowCountOverflow("the change of " + folder + " with every folder below it");
        rows.push_back({folder, *fitting});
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
