/*
 * Builds the Qt dialog that lists the files behind a folder's change and lets one be opened or its
 * path copied. The table comes from MakeChoiceTable and is filled by FillFilesTable, one row per
 * TFileRow in the order given. Open, Enter or a double click end the dialog with kOpenFile, and
 * Copy path ends it with kCopyFilePath; in each case the table's current row names the file. Close
 * gives Rejected.
 */
#include "ui/qt/FilesDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/qt/HistoryDialogs.h"
#include "ui/qt/QtText.h"

namespace qtwindow {

namespace {

constexpr QSize kFilesSize{560, 320};

// Three columns: the change, right-aligned so its figures line up, then the status, then the
// file's name through PathText; the columns are sized to their contents only once every row is in.
void FillFilesTable(QTableWidget* table, const std::vector<TFileRow>& rows) {
    table->setColumnCount(3);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Change"), QStringLiteral("Status"), QStringLiteral("File")});
    table->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const TFileRow& file = rows[static_cast<std::size_t>(row)];
        auto* change = new QTableWidgetItem(Text(file.change));
        change->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, 0, change);
        table->setItem(row, 1, new QTableWidgetItem(Text(file.status)));
        table->setItem(row, 2, new QTableWidgetItem(PathText(file.name)));
    }
    table->resizeColumnsToContents();
}

} // namespace

QDialog* MakeFilesDialog(const std::string& title, const std::vector<TFileRow>& rows,
                         const std::string& note, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(PathText(title));
    QTableWidget* table = MakeChoiceTable(kFilesTableName);
    FillFilesTable(table, rows);
    // Enter on a file opens it: the focus starts in the table, not on a button.
    table->setFocus();
    // The first file starts as the current row, so Enter or Open acts on it at once; with no rows
    // there is no current row, so both buttons are disabled below.
    if (!rows.empty())
        table->setCurrentCell(0, 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* open = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::ActionRole);
    QPushButton* copy =
        buttons->addButton(QStringLiteral("Copy path"), QDialogButtonBox::ActionRole);
    open->setEnabled(!rows.empty());
    copy->setEnabled(!rows.empty());
    open->setDefault(true);
    QObject::connect(open, &QPushButton::clicked, dialog, [dialog] { dialog->done(kOpenFile); });
    QObject::connect(copy, &QPushButton::clicked, dialog,
                     [dialog] { dialog->done(kCopyFilePath); });
    // The Close button emits rejected, which ends the dialog as Rejected.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(table, &QTableWidget::cellDoubleClicked, dialog,
                     [dialog] { dialog->done(kOpenFile); });
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(table, 1);
    // The note is shown only when there is one, as plain text so that its characters are never
    // read as markup.
    if (!note.empty()) {
        auto* below = new QLabel(Text(note));
        below->setTextFormat(Qt::PlainText);
        column->addWidget(below);
    }
    column->addWidget(buttons);
    dialog->resize(kFilesSize);
    return dialog;
}

} // namespace qtwindow
