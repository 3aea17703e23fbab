// TFormParts: the status line, the drive box, file dialogs and message boxes.
#include <cstdint>
#include <utility>

#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include "report/ProgressText.h"
#include "ui/qt/QtText.h"
#include "ui/qt/SpaceWindow.h"

using qtwindow::PathBytes;
using qtwindow::PathText;
using qtwindow::Text;

void TSpaceWindow::SetStatusText(const std::string& text) {
    StatusText->setText(Text(text));
}

// With a baseline to go by the bar shows its share (never full before the end: a drive may have
// grown); without one it only shows that the walk is alive.
void TSpaceWindow::SetProgress(std::optional<TWalkProgress> progress) {
    if (!progress) {
        progressPoll_.stop();
        ProgressText->hide();
        ProgressBar->hide();
        return;
    }
    ProgressText->setText(Text(report::FoldersWalkedText(progress->folders)));
    if (progress->expected == 0) {
        ProgressBar->setRange(0, 0);
    } else {
        constexpr int kSteps = 1000;
        const std::uint64_t share =
            report::WalkedShare(progress->folders, progress->expected, kSteps);
        ProgressBar->setRange(0, kSteps);
        ProgressBar->setValue(static_cast<int>(share));
    }
    ProgressText->show();
    ProgressBar->show();
    if (!progressPoll_.isActive())
        progressPoll_.start();
}

void TSpaceWindow::SetGoEnabled(bool enabled) {
    Act_Go->setEnabled(enabled);
}

void TSpaceWindow::SetDriveItems(const std::vector<std::string>& items, int chosen) {
    const QSignalBlocker quiet(CBx_Drives);
    CBx_Drives->clear();
    for (const std::string& item : items)
        CBx_Drives->addItem(Text(item));
    CBx_Drives->setCurrentIndex(chosen);
}

std::string TSpaceWindow::DriveText() const {
    return CBx_Drives->currentIndex() < 0 ? std::string{} : CBx_Drives->currentText().toStdString();
}

void TSpaceWindow::SetDriveHint(const std::string& text) {
    CBx_Drives->setToolTip(PathText(text));
}

// A disabled box hands its focus on to the next part; a user who walks the drives with the
// arrow keys gets it back when the drive change is done, so that the next key reaches the box.
void TSpaceWindow::SetDrivesEnabled(bool enabled) {
    if (!enabled && CBx_Drives->hasFocus())
        drivesHadFocus_ = true;
    CBx_Drives->setEnabled(enabled);
    if (enabled && std::exchange(drivesHadFocus_, false))
        CBx_Drives->setFocus(Qt::OtherFocusReason);
}

std::optional<std::string> TSpaceWindow::ChooseFileToLoad(const std::string& folder) {
    return RunFileDialog(OpD, folder);
}

std::optional<std::string> TSpaceWindow::ChooseFileToSave(const std::string& folder) {
    return RunFileDialog(SvD, folder);
}

std::optional<std::string> TSpaceWindow::RunFileDialog(QFileDialog* dialog,
                                                       const std::string& folder) {
    dialog->setDirectory(PathText(folder));
    dialog->selectNameFilter(dialog->nameFilters().value(0)); // database files first, each time
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return PathBytes(dialog->selectedFiles().constFirst());
}

// Message texts are shown as they are, never read as markup (a path may hold "<").
int TSpaceWindow::RunBox(QMessageBox::Icon icon, const QString& title, const std::string& text,
                         QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, Text(text), buttons, this);
    box.setTextFormat(Qt::PlainText);
    if (buttons.testFlag(QMessageBox::Cancel)) {
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
    }
    return box.exec();
}

void TSpaceWindow::ShowInformation(const std::string& text) {
    RunBox(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok);
}

bool TSpaceWindow::Confirm(const std::string& text) {
    return RunBox(QMessageBox::Question, QStringLiteral("Confirm"), text,
                  QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void TSpaceWindow::ShowError(const std::string& text) {
    RunBox(QMessageBox::Critical, QString::fromLatin1(form::kApplicationTitle), text,
           QMessageBox::Ok);
}

// Deferred, so that the handler that asks for it has returned before the window goes.
void TSpaceWindow::CloseWindow() {
    QTimer::singleShot(0, this, &QWidget::close);
}
