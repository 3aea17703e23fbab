#include "ui/ResultList.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_set>
#include <utility>

#include "platform/Platform.h"
#include "report/Subtrees.h"

namespace {
// The report's rows are the heading, the folders, the separator and the total.
constexpr std::size_t kRowsAroundFolders = 3;
} // namespace

void TResultList::SetRows(std::vector<report::Row> rows) {
    rows_ = std::move(rows);
    ShowSubtrees(depth_);
}

// The report's own rows stay as they came, so going back to them needs no new comparison. The
// drive's root has no row: its subtree is the total, which the list shows already.
void TResultList::ShowSubtrees(std::optional<int> depth) {
    depth_ = depth;
    subtrees_ = depth ? report::SubtreeRows(rows_, *depth, report::RootRow::LeftOut)
                      : std::vector<report::Row>{};
    Sort();
}

// Folder names sort A to Z first; changes sort the largest growth first, which is what a user
// looking for lost space wants to see at the top.
void TResultList::ClickHeader(int column) {
    if (column != column_ || order_ == Order::Report) {
        column_ = column;
        order_ = Order::Sorted;
    } else {
        order_ = order_ == Order::Sorted ? Order::Reversed : Order::Report;
    }
    Sort();
}

std::size_t TResultList::FolderCount() const {
    return Rows().size() < kRowsAroundFolders ? 0 : Rows().size() - kRowsAroundFolders;
}

void TResultList::Sort() {
    sorted_.clear();
    if (order_ == Order::Report || FolderCount() < 2)
        return;
    sorted_.resize(FolderCount());
    std::iota(sorted_.begin(), sorted_.end(), std::size_t{1});
    const bool reversed = order_ == Order::Reversed;
    const std::vector<report::Row>& rows = Rows();
    if (column_ == 0) {
        // Folded once per row rather than once per comparison.
        std::vector<std::string> keys(rows.size());
        for (const std::size_t i : sorted_)
            keys[i] = platform::FoldCase(rows[i].caption);
        std::stable_sort(sorted_.begin(), sorted_.end(), [&](std::size_t a, std::size_t b) {
            return reversed ? keys[b] < keys[a] : keys[a] < keys[b];
        });
    } else {
        const auto change = [&rows](std::size_t i) {
            return rows[i].change.value_or(0);
        };
        std::stable_sort(sorted_.begin(), sorted_.end(), [&](std::size_t a, std::size_t b) {
            return reversed ? change(a) < change(b) : change(b) < change(a);
        });
    }
}

std::size_t TResultList::ReportIndex(std::size_t shown) const {
    const bool folderRow = shown >= 1 && shown <= FolderCount();
    return folderRow && !sorted_.empty() ? sorted_[shown - 1] : shown;
}

std::vector<TListRow>
TResultList::ShownRows(const std::function<bool(const std::string&)>& unreadable) const {
    const std::vector<report::Row>& rows = Rows();
    std::vector<TListRow> shown;
    shown.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const report::Row& row = rows[ReportIndex(i)];
        const bool folder = i >= 1 && i <= FolderCount();
        const bool notRead = folder && unreadable(row.caption);
        std::string change = row.change ? report::ChangeText(*row.change) : "";
        // A folder below one the walk could not read was not seen: it is not known to be gone.
        if (folder && row.gone && !notRead)
            change = form::kGoneMark + ("  " + change);
        shown.push_back({row.caption, std::move(change), notRead});
    }
    return shown;
}

const report::Row* TResultList::RowAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= Rows().size())
        return nullptr;
    return &Rows()[ReportIndex(static_cast<std::size_t>(index))];
}

bool TResultList::IsFolderRow(int index) const {
    return index >= 1 && static_cast<std::size_t>(index) <= FolderCount();
}

namespace {

bool IsInside(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '\\';
}

} // namespace

// A folder whose own change is 0 has no row of its own while the list shows own changes; a
// folder inside it then stands for it. Subtree totals end at a depth; a folder below it is in
// the subtree of the row above it.
int TResultList::FindFolder(std::string_view folder) const {
    int inside = -1;
    int above = -1;
    std::size_t aboveLength = 0;
    for (std::size_t shown = 1; shown <= FolderCount(); ++shown) {
        const std::string& caption = Rows()[ReportIndex(shown)].caption;
        if (caption == folder)
            return static_cast<int>(shown);
        if (inside < 0 && IsInside(caption, folder))
            inside = static_cast<int>(shown);
        if (caption.size() > aboveLength && IsInside(folder, caption)) {
            above = static_cast<int>(shown);
            aboveLength = caption.size();
        }
    }
    return inside >= 0 ? inside : above;
}

std::vector<std::string> form::ChangeTextShapes(const std::vector<TListRow>& rows, char digit) {
    std::vector<std::string> shapes;
    std::unordered_set<std::string> seen;
    for (const TListRow& row : rows) {
        std::string shape = row.change;
        std::replace_if(
            shape.begin(), shape.end(), [](char c) { return c >= '0' && c <= '9'; }, digit);
        if (!shape.empty() && seen.insert(shape).second)
            shapes.push_back(std::move(shape));
    }
    return shapes;
}
