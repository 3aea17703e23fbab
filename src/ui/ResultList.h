#pragma once
// The rows of the result list as the report made them, and the order the user sorted them in.
// A click on a column header sorts the changed folders by that column, a second click reverses
// them, a third gives back the report's own order; the heading row stays first, the separator
// and the total last.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/Report.h"
#include "ui/FormParts.h"

class TResultList {
public:
    // The order the folder rows are shown in.
    enum class Order { Report, Sorted, Reversed };

    // Takes a new report's rows (none: an empty list). The chosen sort stays in force.
    void SetRows(std::vector<report::Row> rows);
    void Clear() { SetRows({}); }
    // A click on the header of `column` (0 Folder, 1 Change).
    void ClickHeader(int column);
    // Shows, in place of each changed folder, the folders 1 to `depth` levels below the
    // drive's root with the change of their whole subtrees; none gives back each folder's own
    // change. The total stays, the sort and the choice stay in force for the next report.
    void ShowSubtrees(std::optional<int> depth);
    [[nodiscard]] std::optional<int> SubtreeDepth() const { return depth_; }

    // The rows as the list shows them now; `unreadable` tells which folders to mark as not read.
    [[nodiscard]] std::vector<TListRow>
    ShownRows(const std::function<bool(const std::string& folder)>& unreadable) const;
    // The report row shown at `index`; nullptr when there is none.
    [[nodiscard]] const report::Row* RowAt(int index) const;
    // Whether the row shown at `index` is a changed folder (not the heading, separator or total).
    [[nodiscard]] bool IsFolderRow(int index) const;
    // The shown row of `folder` (a stored path); where it has none, the first shown row of a
    // folder inside it, else the row of the nearest folder above it; -1 when none shows.
    [[nodiscard]] int FindFolder(std::string_view folder) const;
    // The report's rows as it made them, whatever the list shows.
    [[nodiscard]] const std::vector<report::Row>& ReportRows() const { return rows_; }

    [[nodiscard]] int SortColumn() const { return column_; }
    [[nodiscard]] Order SortOrder() const { return order_; }

private:
    // The rows as the chosen view makes them, in the report's order.
    [[nodiscard]] const std::vector<report::Row>& Rows() const {
        return depth_ ? subtrees_ : rows_;
    }
    [[nodiscard]] std::size_t FolderCount() const;
    [[nodiscard]] std::size_t ReportIndex(std::size_t shown) const;
    void Sort();

    std::vector<report::Row> rows_; // in the report's order
    // While subtree totals show: their depth, and their rows made from rows_.
    std::optional<int> depth_;
    std::vector<report::Row> subtrees_;
    // For each shown folder row, its index in Rows(); empty while the report's order is in force.
    std::vector<std::size_t> sorted_;
    int column_ = 0;
    Order order_ = Order::Report;
};

namespace form {
// What the "Change" column writes before the change of a folder that is gone ("gone  -1,234"):
// a folder that held nothing, gone, is listed too, and its 0 alone would read as no change.
inline constexpr const char* kGoneMark = "gone";
// The distinct shapes of the change texts of `rows`, each digit written as `digit`. Drawn with the
// font's widest digit, the widest shape is at least as wide as any of the texts, so a column
// fits a million rows after a handful of measurements.
[[nodiscard]] std::vector<std::string> ChangeTextShapes(const std::vector<TListRow>& rows,
                                                        char digit);
} // namespace form
