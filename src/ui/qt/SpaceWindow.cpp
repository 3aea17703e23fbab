// The window's construction, part by part, and its own events.
#include "ui/qt/SpaceWindow.h"

#include <utility>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/FileFilter.h"
#include "ui/qt/QtText.h"

namespace {

using qtwindow::Text;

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
    // The tool buttons take no focus, so without it the keyboard could not save a baseline.
    Act_SaveAsDefault->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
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
    MakeHistoryActions();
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
    CBx_Drives = new TDriveBox;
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
    CBx_Drives->SetOnDropDown([this] { form_.CBx_DrivesDropDown(); });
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
