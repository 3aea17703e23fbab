#include "report/Subtrees.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "report/FoldedKey.h"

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

std::vector<Row> SubtreeRows(const std::vector<Row>& rows, int depth) {
    if (rows.size() < 3)
        return rows;
    std::unordered_map<std::string_view, std::size_t, FoldedHash, FoldedEqual> indexOf;
    std::vector<Row> subtrees;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!IsFolderRow(rows, i))
            continue;
        const std::string& path = rows[i].caption;
        for (const std::size_t length : AncestorLengths(path, depth)) {
            const std::string_view folder = std::string_view(path).substr(0, length);
            const auto [at, added] = indexOf.try_emplace(folder, subtrees.size());
            if (added)
                subtrees.push_back({std::string(folder), 0});
            // Wrapping arithmetic, as the total's: a sum that overflows in between still ends
            // right when the true sum fits.
            *subtrees[at->second].change =
                static_cast<std::int64_t>(static_cast<std::uint64_t>(*subtrees[at->second].change) +
                                          static_cast<std::uint64_t>(rows[i].change.value_or(0)));
        }
    }
    // The map's keys view the rows' captions, which stay; the sort moves only the copies.
    std::erase_if(subtrees, [](const Row& row) { return row.change == 0; });
    std::sort(subtrees.begin(), subtrees.end(),
              [](const Row& a, const Row& b) { return BeforeInTree(a.caption, b.caption); });
    std::vector<Row> result{rows.front()};
    result.insert(result.end(), subtrees.begin(), subtrees.end());
    result.insert(result.end(), rows.end() - 2, rows.end());
    return result;
}

} // namespace report
