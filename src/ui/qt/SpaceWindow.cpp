#include "ui/qt/SpaceWindow.h"

#include <algorithm>

#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "report/Report.h"
#include "ui/FileFilter.h"

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// File names are bytes on this system; Qt's file name codec keeps them as the file system has
// them.
QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
std::string PathBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString PngBase64(const QPixmap& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

const char* const kPictureFiles[] = {
    ":/pictures/check.svg",   ":/pictures/load.svg", ":/pictures/save-as.svg",
    ":/pictures/default.svg", ":/pictures/help.svg", ":/pictures/question.svg",
};

} // namespace

QIcon qtwindow::ProgramIcon() {
    return QIcon(QStringLiteral(":/pictures/varnhold.svg"));
}

TSpaceWindow::TSpaceWindow(TFormServices services, QWidget* parent)
    : QMainWindow(parent), form_(*this, std::move(services)) {
    setWindowTitle(form::kWindowCaption);
    setWindowIcon(qtwindow::ProgramIcon());
    MakePictures();
    MakeActions();
    MakeDialogs();
    MakeTopStrip();
    MakeList();
    MakeStatusBar();
    // The list first, then the drive box.
    setTabOrder(ListView, CBx_Drives);
    ListView->setFocus();
    resize(qtwindow::kClientSize);
}

TSpaceWindow::~TSpaceWindow() = default;

void TSpaceWindow::Create() {
    form_.FormCreate();
}

// ---- Construction ---------------------------------------------------------------------------

void TSpaceWindow::MakePictures() {
    for (const char* file : kPictureFiles)
        ImageList.append(QIcon(QString::fromLatin1(file)));
}

// Check's caption keeps the spelling it has always had; captions show nowhere on screen, users
// see the hints as tool tips.
void TSpaceWindow::MakeActions() {
    Act_Go = MakeAction(0, "Chech spaces", "Check spaces", Qt::Key_F9, &Tfrm_Space::Act_GoExecute);
    Act_Load = MakeAction(1, "Load database", "Load database", {}, &Tfrm_Space::Act_LoadExecute);
    Act_SaveAs = MakeAction(2, "Save database as...", "Save database as...", {},
                            &Tfrm_Space::Act_SaveAsExecute);
    Act_SaveAsDefault = MakeAction(3, "Save database as default", "Save database as default", {},
                                   &Tfrm_Space::Act_SaveAsDefaultExecute);
    Act_Help = MakeAction(4, "Help", "Help", Qt::Key_F1, &Tfrm_Space::Act_HelpExecute);
    // The short-cuts every desktop program has; they add to the function keys.
    Act_Load->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    Act_SaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Act_Close = new QAction(QStringLiteral("Close"), this);
    Act_Close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    Act_Close->setShortcutContext(Qt::WindowShortcut);
    connect(Act_Close, &QAction::triggered, this, &QWidget::close);
    addAction(Act_Close);
    Act_Cancel = new QAction(QStringLiteral("Stop"), this);
    Act_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    Act_Cancel->setShortcutContext(Qt::WindowShortcut);
    connect(Act_Cancel, &QAction::triggered, this, [this] { form_.Act_CancelExecute(); });
    addAction(Act_Cancel);
}

// Each action is made once and belongs to the window, so that its short-cut works whichever
// part has the focus; the tool buttons only show it.
QAction* TSpaceWindow::MakeAction(int picture, const char* caption, const char* hint,
                                  QKeySequence shortcut, void (Tfrm_Space::*handler)()) {
    auto* action = new QAction(ImageList.at(picture), QString::fromLatin1(caption), this);
    action->setToolTip(QString::fromLatin1(hint));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, handler] { (form_.*handler)(); });
    addAction(action);
    ActionList.append(action);
    return action;
}

void TSpaceWindow::MakeDialogs() {
    QStringList filters;
    for (const std::string& filter : form::NameFilters(form::kDatabaseFilter))
        filters.append(Text(filter));
    OpD = new QFileDialog(this, form::kLoadTitle);
    OpD->setAcceptMode(QFileDialog::AcceptOpen);
    OpD->setFileMode(QFileDialog::ExistingFile); // a typed name must be a file that is there
    SvD = new QFileDialog(this, form::kSaveTitle);
    SvD->setAcceptMode(QFileDialog::AcceptSave); // asks before overwriting
    SvD->setFileMode(QFileDialog::AnyFile);
    for (QFileDialog* dialog : {OpD, SvD}) {
        dialog->setDefaultSuffix(form::kDefaultExtension);
        dialog->setNameFilters(filters);
    }
}

// A lowered outer bevel with a raised inner one, each one pixel, as the strip's frame.
void TSpaceWindow::MakeTopStrip() {
    pnl_Top = new QFrame;
    pnl_Top->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnl_Top->setLineWidth(1);
    pnl_Top->setFixedHeight(29);
    auto* inner = new QFrame(pnl_Top);
    inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
    inner->setLineWidth(1);
    auto* outerLayout = new QVBoxLayout(pnl_Top);
    outerLayout->setContentsMargins(1, 1, 1, 1);
    outerLayout->addWidget(inner);
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    MakeToolBar(inner);
    row->addWidget(ToolBar, 1);
    pnl_Mornat = new TClickPanel(inner);
    pnl_Mornat->setText(form::kMakersNotice);
    pnl_Mornat->setToolTip(form::kMakersAddress);
    pnl_Mornat->FitWidthToText(87);
    pnl_Mornat->setAlignment(Qt::AlignCenter);
    pnl_Mornat->setCursor(Qt::PointingHandCursor);
    QPalette blue = pnl_Mornat->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    pnl_Mornat->setPalette(blue);
    pnl_Mornat->SetOnClick([this] { form_.pnl_MornatClick(); });
    row->addWidget(pnl_Mornat);
}

void TSpaceWindow::MakeToolBar(QWidget* strip) {
    ToolBar = new QToolBar(strip);
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize({16, 16});
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The strip's bevels are the tool bar's edges: it draws no frame and keeps no margin of its
    // own, so the 22 high buttons fit the 29 high strip.
    ToolBar->setStyleSheet(
        QStringLiteral("QToolBar { border: none; padding: 0px; spacing: 0px; }"));
    ToolButton3 = ToolBar->addSeparator();
    CBx_Drives = new QComboBox;
    CBx_Drives->setEditable(false);
    CBx_Drives->setMaxVisibleItems(10);
    // Some styles drop a combo box down as a menu of every item, whatever the limit; as a list
    // it keeps to 10 items and scrolls.
    CBx_Drives->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    QFont bold = CBx_Drives->font();
    bold.setBold(true);
    CBx_Drives->setFont(bold);
    // At least 40 wide, and as wide as its items need: this style's drop-down arrow is wider
    // than 40 allows for, and a box cut to "-c" would hide the letter's end.
    CBx_Drives->setMinimumWidth(40);
    CBx_Drives->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    CBx_Drives->setToolTip(form::kDriveHint);
    CBx_Drives->setCursor(Qt::PointingHandCursor);
    // Only a choice by the user: choosing from code raises no change event.
    connect(CBx_Drives, &QComboBox::activated, this, [this] { form_.CBx_DrivesChange(); });
    ToolBar->addWidget(CBx_Drives);
    ToolButton1 = ToolBar->addSeparator();
    TlBt_Go = MakeButton(Act_Go);
    ToolButton2 = ToolBar->addSeparator();
    TlBt_Load = MakeButton(Act_Load);
    TlBt_SaveAs = MakeButton(Act_SaveAs);
    TlBt_SaveAsDefault = MakeButton(Act_SaveAsDefault);
    ToolButton4 = ToolBar->addSeparator();
    ToolButton5 = MakeButton(Act_Help);
}

QToolButton* TSpaceWindow::MakeButton(QAction* action) {
    auto* button = new QToolButton;
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setIconSize({16, 16});
    button->setFixedSize(23, 22);
    button->setCursor(Qt::PointingHandCursor);
    // Tool buttons take no focus: Tab goes from the list to the drive box and back.
    button->setFocusPolicy(Qt::NoFocus);
    ToolBar->addWidget(button);
    return button;
}

// "Folder" takes what "Change" leaves, also when rows bring a vertical scroll bar.
void TSpaceWindow::MakeList() {
    ListView = new TResultView;
    ListView->setModel(&model_);
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    ListView->setUniformRowHeights(true); // a million rows scroll without measuring each
    ListView->setSortingEnabled(false);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setAllColumnsShowFocus(true);
    ListView->setTextElideMode(Qt::ElideMiddle);
    QHeaderView* header = ListView->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSectionResizeMode(TResultModel::FolderColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(TResultModel::ChangeColumn, QHeaderView::Fixed);
    header->resizeSection(TResultModel::ChangeColumn, qtwindow::kChangeColumnWidth);
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(pnl_Top);
    column->addWidget(ListView, 1);
    lbl_Unreadable = new QLabel;
    lbl_Unreadable->setContentsMargins(4, 3, 4, 3);
    lbl_Unreadable->setWordWrap(true);
    lbl_Unreadable->hide();
    column->addWidget(lbl_Unreadable);
    setCentralWidget(central);
    ConnectList();
}

// The header sorts, a row opens with a double click or Enter, and offers its menu.
void TSpaceWindow::ConnectList() {
    connect(ListView->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { form_.ListView_ColumnClick(column); });
    ListView->SetOnOpen([this](int row) { form_.ListView_OpenFolder(row); });
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& where) {
        const QModelIndex index = ListView->indexAt(where);
        if (!index.isValid())
            return;
        const std::unique_ptr<QMenu> menu(MakeRowMenu(index.row()));
        menu->exec(ListView->viewport()->mapToGlobal(where));
    });
}

QMenu* TSpaceWindow::MakeRowMenu(int row) {
    auto* menu = new QMenu(this);
    const bool folder = form_.IsFolderRow(row);
    QAction* open = menu->addAction(QStringLiteral("Open folder"),
                                    [this, row] { form_.ListView_OpenFolder(row); });
    QAction* copyPath =
        menu->addAction(QStringLiteral("Copy path"), [this, row] { form_.ListView_CopyPath(row); });
    menu->addAction(QStringLiteral("Copy row"), [this, row] { form_.ListView_CopyRow(row); });
    open->setEnabled(folder);
    copyPath->setEnabled(folder);
    return menu;
}

// One text across the bar, in a permanent part so that hovering over actions, which sends
// status tips, never overwrites it.
void TSpaceWindow::MakeStatusBar() {
    StatusBar = statusBar();
    StatusText = new QLabel;
    StatusText->setContentsMargins(2, 0, 2, 0);
    StatusBar->addPermanentWidget(StatusText, 1);
    ProgressText = new QLabel;
    ProgressText->setContentsMargins(2, 0, 2, 0);
    ProgressBar = new QProgressBar;
    ProgressBar->setMaximumHeight(14);
    ProgressBar->setFixedWidth(120);
    StatusBar->addPermanentWidget(ProgressText);
    StatusBar->addPermanentWidget(ProgressBar);
    ProgressText->hide();
    ProgressBar->hide();
    // Ten looks a second are plenty for a person, and cost the walk nothing.
    progressPoll_.setInterval(100);
    connect(&progressPoll_, &QTimer::timeout, this, [this] { form_.PollProgress(); });
}

// ---- Window events --------------------------------------------------------------------------

void TSpaceWindow::closeEvent(QCloseEvent* event) {
    if (form_.FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TSpaceWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (std::exchange(shown_, true) || screen() == nullptr)
        return;
    const QRect centred = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameSize(),
                                              screen()->availableGeometry());
    move(centred.topLeft());
}

// ---- TFormParts -----------------------------------------------------------------------------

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
    std::string folders = report::ChangeText(static_cast<std::int64_t>(progress->folders));
    if (folders.front() == '+')
        folders.erase(0, 1);
    ProgressText->setText(Text(folders + (progress->folders == 1 ? " folder" : " folders")));
    if (progress->expected == 0) {
        ProgressBar->setRange(0, 0);
    } else {
        constexpr int kSteps = 1000;
        const auto share =
            std::min<std::uint64_t>(progress->folders * kSteps / progress->expected, kSteps - 1);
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

void TSpaceWindow::ClearRows() {
    model_.Clear();
}

void TSpaceWindow::AppendRows(std::vector<TListRow> rows) {
    model_.Append(std::move(rows));
}

// The same mark as the rows it speaks of, so the eye goes from the note to them.
void TSpaceWindow::SetUnreadableNote(const std::string& text) {
    if (text.empty()) {
        lbl_Unreadable->hide();
        lbl_Unreadable->clear();
        return;
    }
    const int size = fontMetrics().height();
    const QPixmap mark = TResultModel::UnreadableMark().pixmap(size, size);
    lbl_Unreadable->setText(QStringLiteral("<img src=\"data:image/png;base64,%1\"> %2")
                                .arg(PngBase64(mark), Text(text).toHtmlEscaped()));
    lbl_Unreadable->show();
}

void TSpaceWindow::SetSortIndicator(int column, bool descending) {
    ListView->header()->setSortIndicator(column,
                                         descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TSpaceWindow::SetPlaceholder(const std::string& text) {
    ListView->SetPlaceholder(Text(text));
}

// Paths are bytes on this system, so the clipboard gets them as the file name codec reads them.
void TSpaceWindow::CopyToClipboard(const std::string& text) {
    QGuiApplication::clipboard()->setText(PathText(text));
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
