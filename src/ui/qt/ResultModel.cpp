/*
 * A flat two-column table model over a vector of result rows. The folder column shows each row's
 * caption, and the change column shows its change text aligned right. Rows marked unreadable carry
 * a warning icon in the folder column. Only Clear and Append change the rows, and each wraps its
 * change in the model's reset or insert notifications, so attached views stay in step.
 */
#include "ui/qt/ResultModel.h"

#include <iterator>

#include <QApplication>
#include <QStyle>

TResultModel::TResultModel(QObject* parent) : QAbstractTableModel(parent) {}

int TResultModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has rows; no row has children, which keeps the model flat.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TResultModel::data(const QModelIndex& index, int role) const {
    // Invalid indexes and child indexes are rejected before the vector is read, so the row number
    // used below is always in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TListRow& row = rows_[static_cast<std::size_t>(index.row())];
    // No tool tips here: the view shows a text whole in its tip only where its column cuts it.
    if (role == Qt::DisplayRole)
        return QString::fromStdString(index.column() == FolderColumn ? row.caption : row.change);
    if (role == Qt::TextAlignmentRole && index.column() == ChangeColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DecorationRole && index.column() == FolderColumn && row.unreadable)
        return UnreadableMark();
    return {};
}

QIcon TResultModel::UnreadableMark() {
    return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
}

QVariant TResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section == FolderColumn ? QStringLiteral("Folder") : QStringLiteral("Change");
    if (role == Qt::TextAlignmentRole && section == ChangeColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

// Read-only rows: they can be selected, never edited.
Qt::ItemFlags TResultModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TResultModel::Clear() {
    // An empty model is left alone, so views get no needless reset.
    if (rows_.empty())
        return;
    beginResetModel();
    // Swapping with an empty vector releases the capacity as well; clear alone would keep it.
    std::vector<TListRow>{}.swap(rows_); // gives the memory of a large report back at once
    endResetModel();
}

void TResultModel::Append(std::vector<TListRow> rows) {
    // An empty batch would make the last row one before the first, so it returns before any
    // insertion is announced.
    if (rows.empty())
        return;
    const int first = rowCount();
    // For example, with 3 rows already present, appending 2 announces rows 3 to 4.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    // Into an empty model the whole batch is moved in at once, with no per-row moves.
    if (rows_.empty())
        rows_ = std::move(rows);
    else
        rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                     std::make_move_iterator(rows.end()));
    endInsertRows();
}
