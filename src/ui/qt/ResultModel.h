#pragma once
// The rows of the result list, kept in a plain vector: a report of a million folders is one
// vector handed over in one step, and the view asks only for the rows it shows.

#include <vector>

#include <QAbstractTableModel>
#include <QIcon>

#include "ui/FormParts.h"

class TResultModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { FolderColumn = 0, ChangeColumn = 1 };
    static constexpr int kColumnCount = 2;

    explicit TResultModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The mark of a folder that could not be read now.
    [[nodiscard]] static QIcon UnreadableMark();

    void Clear();
    // Appends `rows` at the end in one insertion.
    void Append(std::vector<TListRow> rows);
    [[nodiscard]] const std::vector<TListRow>& Rows() const { return rows_; }

private:
    std::vector<TListRow> rows_;
};
