// The drive's history in the window: the row menu's items, Ctrl+H, and the two dialogs.
#include <memory>

#include <QTableWidget>

#include "ui/HistoryText.h"
#include "ui/Tfrm_Space.h"
#include "ui/qt/FilesDialog.h"
#include "ui/qt/HistoryDialogs.h"
#include "ui/qt/SpaceWindow.h"

// Act_Compare is made once and added to the window itself, so Ctrl+H works whenever the window is
// active. AddHistoryItems and MakeMapMenu put this same action into their menus, so the menu item
// and the shortcut share one trigger.
void TSpaceWindow::MakeHistoryActions() {
    Act_Compare = new QAction(QString::fromLatin1(form::kCompareMenuItem), this);
    Act_Compare->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    Act_Compare->setShortcutContext(Qt::WindowShortcut);
    connect(Act_Compare, &QAction::triggered, this, [this] { form_.Act_CompareExecute(); });
    addAction(Act_Compare);
}

// Both items are added to every row menu but enabled only for folder rows. Their lambdas capture
// `row`, so the handler gets the row the menu was built for, even if the selection moves while the
// menu is open.
void TSpaceWindow::AddHistoryItems(QMenu* menu, int row) {
    menu->addSeparator();
    QAction* history = menu->addAction(QString::fromLatin1(form::kHistoryMenuItem),
                                       [this, row] { form_.ListView_FolderHistory(row); });
    history->setEnabled(form_.IsFolderRow(row));
    QAction* files = menu->addAction(QString::fromLatin1(form::kFilesThatChanged),
                                     [this, row] { form_.ListView_FolderFiles(row); });
    files->setEnabled(form_.IsFolderRow(row));
    menu->addAction(Act_Compare);
}

// The dialog is owned here and deleted when this returns; exec blocks until the user closes it.
void TSpaceWindow::ShowFolderHistory(const TFolderHistory& history) {
    const std::unique_ptr<QDialog> dialog(qtwindow::MakeFolderHistoryDialog(history, this));
    dialog->exec();
}

std::optional<std::size_t> TSpaceWindow::ChooseSnapshot(const std::string& title,
                                                        const std::vector<TSnapshotRow>& rows) {
    const std::unique_ptr<QDialog> dialog(qtwindow::MakeSnapshotDialog(title, rows, this));
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    // The choice is read after the dialog has ended, from the table found by its object name. With
    // no such table or no current row, nothing is chosen. An accepted dialog whose current row is
    // damaged also gives nullopt rather than that index.
    const auto* table =
        dialog->findChild<QTableWidget*>(QString::fromLatin1(qtwindow::kSnapshotTableName));
    const int chosen = table ? table->currentRow() : -1;
    if (chosen < 0 || rows[static_cast<std::size_t>(chosen)].damaged)
        return std::nullopt;
    return static_cast<std::size_t>(chosen);
}

std::optional<TFileChoice> TSpaceWindow::ChooseFile(const std::string& title,
                                                    const std::vector<TFileRow>& rows,
                                                    const std::string& note) {
    const std::unique_ptr<QDialog> dialog(qtwindow::MakeFilesDialog(title, rows, note, this));
    // Unlike ChooseSnapshot, the exec result says which button ended the dialog. Only kOpenFile or
    // kCopyFilePath, together with a current row, makes a choice; any other result gives nullopt.
    const int result = dialog->exec();
    const auto* table =
        dialog->findChild<QTableWidget*>(QString::fromLatin1(qtwindow::kFilesTableName));
    const int chosen = table ? table->currentRow() : -1;
    if (chosen < 0 || (result != qtwindow::kOpenFile && result != qtwindow::kCopyFilePath))
        return std::nullopt;
    return TFileChoice{static_cast<std::size_t>(chosen), result == qtwindow::kOpenFile
                                                             ? TFileChoice::Action::Open
                                                             : TFileChoice::Action::CopyPath};
}
