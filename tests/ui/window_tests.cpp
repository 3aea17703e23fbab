// The real Qt window, offscreen: its parts and their settings, the pictures, the short-cuts
// reaching their handlers whichever part has the focus, the drive box, and a very large report
// through the list's model. Dialogs and boxes are never opened here: they would wait for a
// person.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineSeries>
#include <QMenu>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Platform.h"
#include "report/Report.h"
#include "ui/ChangeMap.h"
#include "ui/FileFilter.h"
#include "ui/HistorySupport.h"
#include "ui/HistoryText.h"
#include "ui/qt/FilesDialog.h"
#include "ui/qt/HistoryDialogs.h"
#include "ui/qt/MessagePump.h"
#include "ui/qt/SpaceWindow.h"

namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::TestDrives;
using testsupport::WriteFile;

namespace {

// Builds a real TSpaceWindow over temporary program and drive folders, drives it with QTest key
// and mouse events, and checks its widgets, list model, map, menus and history dialogs. The
// fixture writes a small tree and a baseline for drive c before the window is created. It also
// records every file the window asks the shell to open into shell_, so nothing is really opened.
// Most tests press F9 first so the list holds a check's result, then act on it. LookAtDialog
// examines and closes modal dialogs from a zero-interval timer. Two standalone tests exercise
// TResultModel with a million rows and the message pump's interval.
bool HasVisiblePixels(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Any pixel with non-zero alpha counts, so a fully transparent picture fails while a
            // single coloured dot passes; the scan stops at the first such pixel.
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

// The look of a desktop set to open items on a single click.
class SingleClickStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        // Only single-click activation is answered here; every other hint goes to the base style,
        // so the list changes in that one behaviour alone.
        if (hint == SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

} // namespace

class WindowTest : public ::testing::Test {
protected:
    WindowTest() {
        // A 100-byte file in docs against the baseline's 90 for c:\docs gives the +10 that later
        // tests expect on the docs row.
        WriteFile(tree_.path() / "docs" / "a.txt", std::string(100, 'x'));
        // The default baseline for drive c, in CRLF lines, gives docs 90 and the root 0. No file
        // is written for drive d, and the placeholder test relies on that.
        WriteFile(program_.path() / "default" / "c.vnh", "Time=then\r\nc:\\docs=90\r\nc:=0\r\n");
        // The F1 test expects the shell to be asked for this file's path.
        WriteFile(program_.path() / "ReadMe.txt", "help");
        TFormServices services;
        // The program folder is given with a trailing separator; the F1 test expects the help
        // file's path to be this folder followed directly by ReadMe.txt.
        services.places = platform::PortablePlaces(program_.path().string() + "/");
        // Both letters point at the same tree, so c and d walk identical files and differ only in
        // their baselines.
        drives_->roots = {{'c', tree_.path().string()}, {'d', tree_.path().string()}};
        services.drives = drives_;
        // Records the file and the show value as one string and ignores the two unnamed strings;
        // nothing is launched.
        services.runFile = [this](const std::string& file, const std::string&, const std::string&,
                                  int show) {
            shell_.push_back(file + " " + std::to_string(show));
        };
        window_ = std::make_unique<TSpaceWindow>(std::move(services));
        window_->Create();
    }
    // The window is destroyed in the destructor body, before any member, so it never outlives the
    // folders or the shell_ vector its callback writes to.
    ~WindowTest() override { window_.reset(); }
    // Key clicks and focus checks need an active window. ASSERT in this void helper only leaves
    // the helper, so the calling test carries on after a failure.
    void ShowActive() {
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    TempFolder program_;
    TempFolder tree_;
    // Shared with the window, so a test can add a drive to roots later and the window sees it on
    // its next read.
    std::shared_ptr<TestDrives> drives_ = std::make_shared<TestDrives>();
    // Each entry is a file and its show value joined by a space, for example the help file's path
    // followed by " 1".
    std::vector<std::string> shell_;
    std::unique_ptr<TSpaceWindow> window_;
};

TEST_F(WindowTest, ActionsCarryTheirTextsPicturesAndShortCutsOntoTheirButtons) {
    TSpaceWindow& w = *window_;
    EXPECT_EQ(w.windowTitle(), "Varnhold 1.0");
    EXPECT_EQ(w.size(), qtwindow::kClientSize);
    EXPECT_FALSE(w.windowIcon().isNull());

    // Each row pairs an action with its expected text, tool tip, index in ImageList, short-cut and
    // tool button; the table's order must match ActionList.
    struct ActionCase {
        QAction* action;
        const char* caption;
        const char* hint;
        int picture;
        QKeySequence shortcut;
        QToolButton* button;
    };
    const ActionCase actions[] = {
        {w.Act_Go, "Chech spaces", "Check spaces", 0, QKeySequence(Qt::Key_F9), w.TlBt_Go},
        {w.Act_Load, "Load database", "Load database", 1, QKeySequence("Ctrl+O"), w.TlBt_Load},
        {w.Act_SaveAs, "Save database as...", "Save database as...", 2, QKeySequence("Ctrl+S"),
         w.TlBt_SaveAs},
        {w.Act_SaveAsDefault, "Save database as default", "Save database as default", 3,
         QKeySequence("Ctrl+D"), w.TlBt_SaveAsDefault},
        {w.Act_Help, "Help", "Help", 4, QKeySequence(Qt::Key_F1), w.ToolButton5},
    };
    // Exactly five actions, compared by position with the table. Act_Close is not among them and
    // is checked on its own at the end.
    ASSERT_EQ(w.ActionList.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const ActionCase& test = actions[i];
        SCOPED_TRACE(test.caption);
        EXPECT_EQ(w.ActionList.at(i), test.action);
        EXPECT_EQ(test.action->text(), test.caption);
        EXPECT_EQ(test.action->toolTip(), test.hint);
        EXPECT_EQ(test.action->shortcut(), test.shortcut);
        EXPECT_TRUE(test.action->isEnabled());
        // The pictures are compared as rendered 16-pixel images, the action's against the one it
        // was given from ImageList.
        EXPECT_EQ(test.action->icon().pixmap(16).toImage(),
                  w.ImageList.at(test.picture).pixmap(16).toImage());
        EXPECT_EQ(test.button->defaultAction(), test.action);
        EXPECT_EQ(test.button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_EQ(test.button->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(test.button->size(), QSize(23, 22));
        EXPECT_EQ(test.button->focusPolicy(), Qt::NoFocus); // Tab never stops on a button
    }
    EXPECT_EQ(w.Act_Close->shortcut(), QKeySequence("Ctrl+Q"));
}

TEST_F(WindowTest, ToolBarHoldsItsItemsInOrderBesideTheMakerPanel) {
    TSpaceWindow& w = *window_;
    // The tool bar's items, left to right, separators included.
    const QList<QAction*> items = w.ToolBar->actions();
    // nullptr marks a slot where a separator is expected. The other entries are the widgets the
    // tool bar shows for its actions, left to right.
    const std::vector<QWidget*> widgets = {
        nullptr,       w.CBx_Drives,         nullptr, w.TlBt_Go,    nullptr, w.TlBt_Load,
        w.TlBt_SaveAs, w.TlBt_SaveAsDefault, nullptr, w.ToolButton5};
    ASSERT_EQ(static_cast<std::size_t>(items.size()), widgets.size());
    // The separators in the order they sit on the bar, matched one by one against the nullptr
    // slots as the loop reaches them.
    const std::vector<QAction*> separators = {w.ToolButton3, w.ToolButton1, w.ToolButton2,
                                              w.ToolButton4};
    std::size_t separator = 0;
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const QAction* item = items.at(static_cast<qsizetype>(i));
        if (widgets[i] == nullptr) {
            EXPECT_TRUE(item->isSeparator()) << i;
            EXPECT_EQ(item, separators.at(separator++)) << i;
        } else {
            // widgetForAction takes a non-const pointer, hence the cast; the item itself is not
            // changed.
            EXPECT_EQ(w.ToolBar->widgetForAction(const_cast<QAction*>(item)), widgets[i]) << i;
        }
    }

    EXPECT_FALSE(w.CBx_Drives->isEditable());
    EXPECT_GE(w.CBx_Drives->width(), 40);
    EXPECT_GE(w.CBx_Drives->width(), w.CBx_Drives->sizeHint().width()); // "-c-" is not cut
    EXPECT_TRUE(w.CBx_Drives->font().bold());
    EXPECT_EQ(w.CBx_Drives->maxVisibleItems(), 10);
    // canonical resolves the temporary tree's real path, so a tree reached through a symbolic link
    // still matches the tip.
    EXPECT_EQ(w.CBx_Drives->toolTip(),
              QString::fromStdString("Choose a drive for checking\n-c- is " +
                                     fs::canonical(tree_.path()).string()));
    EXPECT_EQ(w.CBx_Drives->cursor().shape(), Qt::PointingHandCursor);
    // The fixture's two drives, c and d, with c chosen first.
    EXPECT_EQ(w.CBx_Drives->count(), 2);
    EXPECT_EQ(w.CBx_Drives->currentText(), "-c-");

    EXPECT_EQ(w.pnl_Top->height(), 29);
    EXPECT_GE(w.pnl_Mornat->width(), 87);
    EXPECT_EQ(w.pnl_Mornat->text(), form::kMakersNotice);
    EXPECT_EQ(w.pnl_Mornat->toolTip(), form::kMakersAddress);
    EXPECT_EQ(w.pnl_Mornat->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(w.pnl_Mornat->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(WindowTest, FileDialogsOfferDatabaseFilesFirst) {
    TSpaceWindow& w = *window_;
    for (QFileDialog* dialog : {w.OpD, w.SvD}) {
        EXPECT_EQ(dialog->defaultSuffix(), "vnh");
        EXPECT_EQ(dialog->nameFilters(),
                  QStringList({"Varnhold database (*.vnh)", "Any file (*)"}));
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    }
    EXPECT_EQ(w.OpD->windowTitle(), "Load database");
    EXPECT_EQ(w.OpD->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(w.OpD->fileMode(), QFileDialog::ExistingFile)
        << "a load takes only a file that is there";
    EXPECT_EQ(w.SvD->fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(w.SvD->windowTitle(), "Save database");
    EXPECT_EQ(w.SvD->acceptMode(), QFileDialog::AcceptSave);
}

TEST_F(WindowTest, ListHasTwoColumnsFolderFillingWhatChangeLeaves) {
    ShowActive();
    TSpaceWindow& w = *window_;
    const QAbstractItemModel* model = w.ListView->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Folder");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Change");
    EXPECT_FALSE(w.ListView->header()->isHidden());
    EXPECT_FALSE(w.ListView->isSortingEnabled());
    EXPECT_EQ(w.ListView->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(w.ListView->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(w.ListView->selectionMode(), QAbstractItemView::SingleSelection);
    // The list first, then the drive box, and back: the tool buttons take no focus.
    EXPECT_EQ(QApplication::focusWidget(), w.ListView);
    QTest::keyClick(w.ListView, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.CBx_Drives);
    QTest::keyClick(w.CBx_Drives, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.ListView);

    // The rows go straight into the model through Parts, without a check. The change is
    // right-aligned, neither column is editable, and short text gets no tool tip.
    w.Parts().AppendRows({{"c:\\docs", "+10"}, {"Total:", "+10"}});
    EXPECT_EQ(model->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_FALSE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEditable));
    for (const int column : {0, 1})
        EXPECT_FALSE(model->index(0, column).data(Qt::ToolTipRole).isValid()) << column;

    // Widening the window widens "Folder" only; rows that bring a scroll bar narrow it.
    const int makerWidth = w.pnl_Mornat->width();
    // At both widths the Change column stays at 100 and Folder takes the rest of the viewport. For
    // example, a viewport 460 wide leaves 360 for Folder. The maker panel keeps its width.
    for (const int width : {481, 800}) {
        w.resize(width, 251);
        // Lets the resize and layout events run before the widths are read.
        QApplication::processEvents();
        EXPECT_EQ(w.ListView->columnWidth(1), 100) << width;
        EXPECT_EQ(w.ListView->columnWidth(0), w.ListView->viewport()->width() - 100) << width;
        EXPECT_EQ(w.pnl_Mornat->width(), makerWidth) << width;
    }
    // 500 more rows need a vertical scroll bar in a window 251 high. The viewport narrows by the
    // bar, and Folder must shrink with it while Change keeps 100.
    std::vector<TListRow> many(500, TListRow{"c:\\x", "+1"});
    w.Parts().AppendRows(std::move(many));
    // The view lays its rows out once the event loop comes round to it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.ListView->verticalScrollBar()->isVisible(); }));
    EXPECT_EQ(w.ListView->columnWidth(0), w.ListView->viewport()->width() - 100);
}

TEST_F(WindowTest, PicturesAndProgramIconLoadWithPixelsAlsoAtDoubleSize) {
    // Six pictures are expected. Each, and the program icon, must render at the size asked for, 16
    // and 32, and must not be fully transparent.
    ASSERT_EQ(window_->ImageList.size(), 6);
    std::vector<QIcon> icons(window_->ImageList.begin(), window_->ImageList.end());
    icons.push_back(qtwindow::ProgramIcon());
    for (std::size_t i = 0; i < icons.size(); ++i) {
        for (const int size : {16, 32}) {
            const QImage image = icons[i].pixmap(size).toImage();
            EXPECT_EQ(image.size(), QSize(size, size)) << i;
            EXPECT_TRUE(HasVisiblePixels(image)) << i << " at " << size;
        }
    }
}

TEST_F(WindowTest, F9AndF1ReachTheirHandlersWhicheverPartHasTheFocus) {
    ShowActive();
    TSpaceWindow& w = *window_;
    // The same two keys are tried with the focus on the list, the drive box and a tool button. The
    // rows are cleared first, so each F9 shows its own result.
    for (QWidget* focus : std::vector<QWidget*>{w.ListView, w.CBx_Drives, w.TlBt_Load}) {
        SCOPED_TRACE(focus->metaObject()->className());
        focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), focus);
        w.Parts().ClearRows();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
        EXPECT_EQ(w.Model().rowCount(), 4); // heading, c:\docs +10, separator, total
        const std::size_t calls = shell_.size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        // Each F1 adds exactly one shell call.
        EXPECT_EQ(shell_.size(), calls + 1);
    }
    // The help file is opened with show value 1.
    EXPECT_EQ(shell_.back(), program_.path().string() + "/ReadMe.txt 1");

    // While Check is disabled, F9 and its button do nothing.
    w.Parts().SetGoEnabled(false);
    w.Parts().ClearRows();
    QTest::keyClick(w.ListView, Qt::Key_F9);
    QTest::mouseClick(w.TlBt_Go, Qt::LeftButton);
    EXPECT_EQ(w.Model().rowCount(), 0);
    EXPECT_FALSE(w.TlBt_Go->isEnabled());
}

TEST_F(WindowTest, OnlyTheUsersDriveChoiceRunsTheDriveChange) {
    ShowActive();
    TSpaceWindow& w = *window_;
    // A check first, so there is a current base that a drive change would drop.
    QTest::keyClick(w.ListView, Qt::Key_F9);
    ASSERT_NE(w.Form().CurrentBase(), nullptr);

    w.Parts().SetDriveItems({"-c-", "-d-"}, 1); // from code: no change event
    // Setting the items from code keeps the base and the four rows.
    EXPECT_NE(w.Form().CurrentBase(), nullptr);
    EXPECT_EQ(w.Model().rowCount(), 4);

    w.Parts().SetDriveItems({"-c-", "-d-", "-e-"}, 0);
    w.CBx_Drives->setFocus();
    QTest::keyClick(w.CBx_Drives, Qt::Key_Down); // the user picks -d-
    EXPECT_EQ(w.CBx_Drives->currentText(), "-d-");
    // The user's choice runs the drive change, which drops the base and empties the list.
    EXPECT_EQ(w.Form().CurrentBase(), nullptr);
    EXPECT_EQ(w.Model().rowCount(), 0);
    // The box keeps the focus through the drive change, so Down goes on to the next drive.
    EXPECT_EQ(QApplication::focusWidget(), w.CBx_Drives);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(w.CBx_Drives->currentText(), "-e-");
    EXPECT_EQ(QApplication::focusWidget(), w.CBx_Drives);
}

TEST_F(WindowTest, DriveBoxDropsDownAtMostTenDrives) {
    ShowActive();
    TSpaceWindow& w = *window_;
    std::vector<std::string> items;
    for (char letter = 'a'; letter <= 'z'; ++letter)
        items.push_back({'-', letter, '-'});
    // All 26 letters with c chosen, so the popup has far more items than it may show at once.
    w.Parts().SetDriveItems(items, 2);
    w.CBx_Drives->showPopup();
    QAbstractItemView* popup = w.CBx_Drives->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }));
    const int rowHeight = popup->sizeHintForRow(0);
    ASSERT_GT(rowHeight, 0);
    // The viewport must hold between nine and ten rows, plus two pixels at most, and with 26 items
    // the scroll bar must show.
    EXPECT_LE(popup->viewport()->height(), 10 * rowHeight + 2);
    EXPECT_GE(popup->viewport()->height(), 9 * rowHeight);
    EXPECT_TRUE(popup->verticalScrollBar()->isVisible());
    w.CBx_Drives->hidePopup();
}

// A drive added meanwhile (as `varnhold-cli drives add` adds one) shows when the box drops down.
TEST_F(WindowTest, DriveBoxReadsTheDrivesAgainWhenItDropsDown) {
    ShowActive();
    TSpaceWindow& w = *window_;
    // Drive e is added to the shared table after the window was built, without telling the window.
    drives_->roots['e'] = tree_.path().string();
    w.CBx_Drives->showPopup();
    // Opening the popup reads the drives again: e comes last and the choice stays on c.
    EXPECT_EQ(w.CBx_Drives->count(), 3);
    EXPECT_EQ(w.CBx_Drives->itemText(2), "-e-");
    EXPECT_EQ(w.CBx_Drives->currentText(), "-c-");
    // The popup may be visible at once or only after events run; either passes.
    EXPECT_TRUE(w.CBx_Drives->view()->isVisible() ||
                QTest::qWaitFor([&] { return w.CBx_Drives->view()->isVisible(); }));
    w.CBx_Drives->hidePopup();
}

TEST_F(WindowTest, MakerPanelShowsItsWholeTextAtLargerFonts) {
    TSpaceWindow& w = *window_;
    // At each size the panel must be at least as wide as the notice in that font, and never
    // narrower than 87.
    for (const int points : {8, 10, 12, 16}) {
        QFont font = w.pnl_Mornat->font();
        font.setPointSize(points);
        w.pnl_Mornat->setFont(font);
        const int text = QFontMetrics(font).horizontalAdvance(form::kMakersNotice);
        EXPECT_GE(w.pnl_Mornat->width(), std::max(87, text)) << points << " pt";
    }
}

TEST_F(WindowTest, StatusLineKeepsItsTextWhileTheMouseRestsOnActions) {
    ShowActive();
    TSpaceWindow& w = *window_;
    w.Parts().SetStatusText("Calculating spaces...");
    // An empty status tip, the kind sent as the mouse leaves an action's button, must not wipe the
    // text the window set. The mouse then moves onto another button as well.
    QStatusTipEvent tip(QString{});
    QApplication::sendEvent(w.TlBt_Go, &tip);
    QTest::mouseMove(w.TlBt_Load);
    EXPECT_EQ(w.StatusText->text(), "Calculating spaces...");
    EXPECT_TRUE(w.StatusText->isVisible());
}

TEST_F(WindowTest, MakerPanelClickOpensTheAddress) {
    ShowActive();
    QTest::mouseClick(window_->pnl_Mornat, Qt::LeftButton);
    // The address goes to the shell with show value 0, unlike the help file's 1.
    EXPECT_EQ(shell_, std::vector<std::string>{std::string(form::kMakersAddress) + " 0"});
}

// Drive d's baseline lists zz before docs, so that sorting by name changes the order.
TEST_F(WindowTest, HeaderSortsEnterOpensAndTheMenuCopiesTheRealPath) {
    WriteFile(program_.path() / "default" / "d.vnh",
              "Time=then\r\nd:\\zz=5\r\nd:\\DOCS=90\r\nd:=0\r\n");
    ShowActive();
    TSpaceWindow& w = *window_;
    w.CBx_Drives->setFocus();
    // Down picks drive d, and F9 checks it against the baseline just written.
    QTest::keyClick(w.CBx_Drives, Qt::Key_Down);
    QTest::keyClick(w.ListView, Qt::Key_F9);
    // Reads the two folder rows that sit between the heading and the separator.
    const auto folders = [&] {
        return std::vector<QString>{w.Model().index(1, 0).data().toString(),
                                    w.Model().index(2, 0).data().toString()};
    };
    // Heading, two folders, separator and total.
    ASSERT_EQ(w.Model().rowCount(), 5);
    EXPECT_EQ(folders(), (std::vector<QString>{"d:\\zz", "d:\\DOCS"}));

    QHeaderView* header = w.ListView->header();
    // Five pixels into the Folder section, at half the header's height.
    const QPoint onFolder(header->sectionViewportPosition(0) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onFolder);
    // After sorting, DOCS comes before zz, and Total: stays last at row 4.
    EXPECT_EQ(folders(), (std::vector<QString>{"d:\\DOCS", "d:\\zz"}));
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(w.Model().index(4, 0).data().toString(), "Total:");

    // Enter on the row opens the folder itself, in its real letter case.
    const std::string docs = (fs::canonical(tree_.path()) / "docs").string();
    w.ListView->setFocus();
    w.ListView->setCurrentIndex(w.Model().index(1, 0));
    shell_.clear();
    QTest::keyClick(w.ListView, Qt::Key_Return);
    EXPECT_EQ(shell_, std::vector<std::string>{docs + " 1"});

    // The test owns the returned menu and deletes it through unique_ptr at the end of the scope.
    const std::unique_ptr<QMenu> menu(w.MakeRowMenu(1));
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items[0]->text(), "Open folder");
    EXPECT_EQ(items[1]->text(), "Copy path");
    EXPECT_EQ(items[2]->text(), "Copy row");
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4]->text(), "History of this folder...");
    EXPECT_EQ(items[5]->text(), "Files that changed...");
    EXPECT_EQ(items[6], w.Act_Compare);
    // Copy path gives the real folder, and Copy row gives the caption and the change joined by a
    // tab.
    items[1]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(docs));
    items[2]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "d:\\DOCS\t+10");

    // The heading names no folder: only Copy row is offered.
    const std::unique_ptr<QMenu> headingMenu(w.MakeRowMenu(0));
    // Index 3 is the separator. Open, Copy path, History and Files are disabled on the heading,
    // while Copy row and Compare stay enabled.
    EXPECT_FALSE(headingMenu->actions()[0]->isEnabled());
    EXPECT_FALSE(headingMenu->actions()[1]->isEnabled());
    EXPECT_TRUE(headingMenu->actions()[2]->isEnabled());
    EXPECT_FALSE(headingMenu->actions()[4]->isEnabled());
    EXPECT_FALSE(headingMenu->actions()[5]->isEnabled());
    EXPECT_TRUE(headingMenu->actions()[6]->isEnabled());
}

// A click that only meant to select a row opens nothing, also on such a desktop.
TEST_F(WindowTest, ARowOpensOnADoubleClickOrEnterNeverOnASingleClick) {
    ShowActive();
    TSpaceWindow& w = *window_;
    auto* style = new SingleClickStyle;
    style->setParent(w.ListView); // goes with the list
    w.ListView->setStyle(style);
    // Confirms the list now uses the single-click style before any of the clicks below.
    ASSERT_EQ(w.ListView->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr,
                                             w.ListView),
              1);
    QTest::keyClick(w.ListView, Qt::Key_F9);
    ASSERT_EQ(w.Model().rowCount(), 4); // heading, c:\docs +10, separator, total
    const QPoint onDocs = w.ListView->visualRect(w.Model().index(1, 0)).center();
    const std::string docs = (fs::canonical(tree_.path()) / "docs").string() + " 1";

    QTest::mouseClick(w.ListView->viewport(), Qt::LeftButton, {}, onDocs);
    EXPECT_EQ(w.ListView->currentIndex().row(), 1);
    EXPECT_EQ(shell_, std::vector<std::string>{}) << "a single click selects only";
    // A double click opens docs once. Enter from the keypad, sent with its keypad modifier, opens
    // it a second time.
    QTest::mouseDClick(w.ListView->viewport(), Qt::LeftButton, {}, onDocs);
    EXPECT_EQ(shell_, std::vector<std::string>{docs});
    QTest::keyClick(w.ListView, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(shell_, (std::vector<std::string>{docs, docs}));
}

TEST_F(WindowTest, TheViewDrawsThePlaceholderOnlyWhileTheListIsEmpty) {
    ShowActive();
    TSpaceWindow& w = *window_;
    EXPECT_TRUE(w.ListView->Placeholder().isEmpty()); // drive c has a baseline
    w.CBx_Drives->setFocus();
    QTest::keyClick(w.CBx_Drives, Qt::Key_Down); // drive d has none
    EXPECT_EQ(w.ListView->Placeholder().toStdString(), form::NoBaselineText('d'));
    EXPECT_EQ(w.Model().rowCount(), 0);

    // Grabs what the viewport draws now, so the placeholder and the rows can be compared as
    // images.
    const auto picture = [&] {
        return w.ListView->viewport()->grab().toImage();
    };
    const QImage withText = picture();
    // Clearing the placeholder on the empty list changes the picture, which shows the text was
    // drawn.
    w.Parts().SetPlaceholder({});
    const QImage blank = picture();
    EXPECT_NE(withText, blank);
    // With a row present, setting or clearing the placeholder makes no difference to the picture:
    // it is drawn only while the list is empty.
    w.Parts().SetPlaceholder(form::NoBaselineText('d'));
    w.Parts().AppendRows({{"x", "+1"}});
    const QImage withRow = picture();
    w.Parts().SetPlaceholder({});
    EXPECT_EQ(withRow, picture());
}

TEST_F(WindowTest, EscStopsACheckWhoseProgressShowsBesideTheStatusText) {
    ShowActive();
    TSpaceWindow& w = *window_;
    QTest::keyClick(w.ListView, Qt::Key_F9);
    ASSERT_EQ(w.Model().rowCount(), 4);
    // The base from the first check, which a stopped check must leave in place.
    const TDataBase* before = w.Form().CurrentBase();
    // A new file, so a second check that ran to the end would give different rows.
    WriteFile(tree_.path() / "new" / "b.txt", "more");
    bool barShown = false;
    QString status;
    // The handler is called from inside the second check. It records whether the progress bar and
    // its text show and what the status line says, then presses Escape in the focused widget.
    platform::SetMessageHandler([&] {
        barShown = w.ProgressBar->isVisible() && w.ProgressText->isVisible();
        status = w.StatusText->text();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QTest::keyClick(w.ListView, Qt::Key_F9);
    // Removes the handler so later code sees none.
    platform::SetMessageHandler({});

    EXPECT_TRUE(barShown);
    EXPECT_EQ(status, "Calculating spaces...");
    // After Escape the old base and its four rows are kept, the bar is hidden and the status is
    // cleared.
    EXPECT_EQ(w.Form().CurrentBase(), before);
    EXPECT_EQ(w.Model().rowCount(), 4);
    EXPECT_FALSE(w.ProgressBar->isVisible());
    EXPECT_EQ(w.StatusText->text(), "");
}

TEST_F(WindowTest, ProgressShowsFoldersWalkedAndTheShareOfTheBaseline) {
    ShowActive();
    TSpaceWindow& w = *window_;
    const struct {
        TWalkProgress progress;
        const char* text;
        int maximum; // 0: no share known, the bar only shows that the walk is alive
        int value;
    } cases[] = {
        {{1, 0}, "1 folder", 0, -1},
        {{1234567, 0}, "1,234,567 folders", 0, -1},
        {{50, 200}, "50 folders", 1000, 250},
        {{300, 200}, "300 folders", 1000, 999}, // the drive grew: never full before the end
    };
    // With a baseline of 200 folders, 50 walked is a quarter, 250 of 1000. 300 walked would be
    // 1500 and stops at 999.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        w.Parts().SetProgress(c.progress);
        EXPECT_TRUE(w.ProgressBar->isVisible());
        EXPECT_EQ(w.ProgressText->text(), c.text);
        EXPECT_EQ(w.ProgressBar->maximum(), c.maximum);
        // A negative value means the case sets no expectation on the bar's value.
        if (c.value >= 0) {
            EXPECT_EQ(w.ProgressBar->value(), c.value);
        }
    }
    // nullopt hides both the bar and its text.
    w.Parts().SetProgress(std::nullopt);
    EXPECT_FALSE(w.ProgressBar->isVisible());
    EXPECT_FALSE(w.ProgressText->isVisible());
}

// The largest changes a drive can show, the total's included, show whole at any font size, and
// the column stays as wide as the user dragged it.
TEST_F(WindowTest, TheChangeColumnGrowsToItsWidestTextAndKeepsTheUsersWidth) {
    ShowActive();
    TSpaceWindow& w = *window_;
    QHeaderView* header = w.ListView->header();
    const struct {
        const char* change;
        int points;
    } cases[] = {{"+2,147,483,648", 0}, {"+2,147,483,648", 14}, {"+9,223,372,036,854,775,807", 0}};
    // Each case starts from empty rows and the default column width, with the given point size, or
    // the application's font when points is 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.change) + " at " + std::to_string(c.points) + " pt");
        w.Parts().ClearRows();
        header->resizeSection(1, qtwindow::kChangeColumnWidth);
        QFont font = QApplication::font();
        if (c.points > 0)
            font.setPointSize(c.points);
        w.ListView->setFont(font);
        w.Parts().AppendRows({{"c:\\big", c.change}, {"Total:", c.change}});
        QApplication::processEvents();
        const int text = QFontMetrics(font).horizontalAdvance(QString::fromLatin1(c.change));
        // The column must fit the text plus the margin on each side.
        EXPECT_GE(w.ListView->columnWidth(1), text + 2 * w.ListView->TextMargin());
        EXPECT_EQ(w.ListView->columnWidth(0),
                  w.ListView->viewport()->width() - w.ListView->columnWidth(1));
        const QPoint onTotal = w.ListView->visualRect(w.Model().index(1, 1)).center();
        // CutTextAt gives an empty string where the text shows whole; row 1, column 1 holds the
        // total's change.
        EXPECT_EQ(w.ListView->CutTextAt(onTotal), QString{});
    }
    w.ListView->setFont(QApplication::font());

    // Dragged wider by the user, it keeps that width through smaller reports.
    EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Interactive);
    // The column is Interactive, so the user can drag it. A width of 260 set here must stay after
    // a smaller report is appended.
    header->resizeSection(1, 260);
    w.Parts().ClearRows();
    w.Parts().AppendRows({{"c:\\docs", "+10"}, {"Total:", "+10"}});
    EXPECT_EQ(w.ListView->columnWidth(1), 260);
}

// A path that the "Folder" column cuts shows whole in its tool tip; one that shows whole has none.
TEST_F(WindowTest, AFolderCutByItsColumnShowsWholeInItsToolTip) {
    ShowActive();
    TSpaceWindow& w = *window_;
    // Long enough to be cut in the Folder column at the window's size, while c:\docs beside it
    // shows whole.
    const std::string longPath =
        "c:\\usr\\share\\doc\\a-package-with-a-long-name\\examples\\and-a-longer-folder-below";
    w.Parts().AppendRows({{longPath, "+1"}, {"c:\\docs", "+10"}});
    QApplication::processEvents();
    const auto at = [&](int row) {
        return w.ListView->visualRect(w.Model().index(row, 0)).center();
    };
    EXPECT_EQ(w.ListView->CutTextAt(at(0)), QString::fromStdString(longPath));
    EXPECT_EQ(w.ListView->CutTextAt(at(1)), QString{});

    // A tool tip event at the long row's centre, with the matching global point, must make the
    // view show the whole path.
    QHelpEvent help(QEvent::ToolTip, at(0), w.ListView->viewport()->mapToGlobal(at(0)));
    QApplication::sendEvent(w.ListView->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QString::fromStdString(longPath));
    QToolTip::hideText();
}

// The list's menu, on a row, in the empty area or on the header, switches the rows between each
// folder's own change and the totals of subtrees; sorting and the row's commands work on them.
TEST_F(WindowTest, TheListsMenuSwitchesBetweenOwnChangesAndSubtreeTotals) {
    // deep goes from 5 to 25, an own change of +20. docs goes from 90 to 100, an own change of
    // +10. docs with its subtree is +30.
    WriteFile(program_.path() / "default" / "c.vnh",
              "Time=then\r\nc:\\docs=90\r\nc:\\docs\\deep=5\r\nc:=0\r\n");
    WriteFile(tree_.path() / "docs" / "deep" / "b.txt", std::string(25, 'x'));
    // The fixture's window is replaced by one built after the new baseline is written; services
    // are given in order: places, drives, then the shell hook.
    window_ = std::make_unique<TSpaceWindow>(TFormServices{
        platform::PortablePlaces(program_.path().string() + "/"), drives_,
        [this](const std::string& file, const std::string&, const std::string&, int show) {
            shell_.push_back(file + " " + std::to_string(show));
        }});
    window_->Create();
    ShowActive();
    TSpaceWindow& w = *window_;
    QTest::keyClick(w.ListView, Qt::Key_F9);
    // The folder captions of every row, heading included.
    const auto captions = [&] {
        std::vector<QString> shown;
        for (int row = 0; row < w.Model().rowCount(); ++row)
            shown.push_back(w.Model().index(row, 0).data().toString());
        return shown;
    };
    ASSERT_EQ(w.Model().rowCount(), 5); // docs +10, docs\deep +20
    const QString heading = captions().front();

    // Collects the view choices in menu order: every entry of each submenu, and each checkable
    // item at the top level.
    const auto choices = [](QMenu* menu) {
        std::vector<QAction*> found;
        for (QAction* item : menu->actions()) {
            if (item->menu() != nullptr) {
                const QList<QAction*> levels = item->menu()->actions();
                found.insert(found.end(), levels.begin(), levels.end());
            } else if (item->isCheckable()) {
                found.push_back(item);
            }
        }
        return found;
    };
    // On both menus, index 0 is own changes, 6 and 7 are the two ways of counting, and 8 is the
    // map; index 1 is one level below the drive.
    for (const int row : {1, -1}) { // a row's menu, and the empty area's or header's
        SCOPED_TRACE(row);
        const std::unique_ptr<QMenu> menu(w.MakeListMenu(row));
        const std::vector<QAction*> views = choices(menu.get());
        ASSERT_EQ(views.size(), 9u);
        EXPECT_EQ(views[0]->text(), "Show folders' own changes");
        EXPECT_TRUE(views[0]->isChecked());
        EXPECT_EQ(views[6]->text(), "Count file lengths");
        EXPECT_TRUE(views[6]->isChecked()) << "the count of the drive's baseline";
        EXPECT_EQ(views[7]->text(), "Count bytes on disk");
        EXPECT_FALSE(views[7]->isChecked());
        EXPECT_EQ(views[8]->text(), form::kShowMapMenuItem);
        EXPECT_FALSE(views[8]->isChecked());
        // A row's: Open, Copy path, Copy row, -, History of this folder, Files that changed,
        // Compare, - before them; the counts and the map each after a separator of their own.
        EXPECT_EQ(menu->actions().size(), row < 0 ? 7 : 15);
    }
    {
        const std::unique_ptr<QMenu> menu(w.MakeListMenu(-1));
        choices(menu.get())[1]->trigger(); // 1 level below the drive
    }
    // The drive's root has no row: its subtree is the total.
    EXPECT_EQ(captions(),
              (std::vector<QString>{heading, "c:\\docs", report::kSeparator, "Total:"}));
    // docs' subtree, 10 of its own and 20 in deep, is +30. It is also the total, since docs is the
    // only folder one level down.
    EXPECT_EQ(w.Model().index(1, 1).data().toString(), "+30");
    EXPECT_EQ(w.Model().index(3, 1).data().toString(), "+30");

    QHeaderView* header = w.ListView->header();
    const QPoint onChange(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onChange);
    // With a single folder row, sorting by Change leaves docs at row 1.
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(captions()[1], "c:\\docs");
    const std::string docs = (fs::canonical(tree_.path()) / "docs").string();
    const std::unique_ptr<QMenu> rowMenu(w.MakeListMenu(1));
    rowMenu->actions()[1]->trigger(); // Copy path
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(docs));
    // The row menu shows the one-level choice checked.
    EXPECT_TRUE(choices(rowMenu.get())[1]->isChecked());

    QTest::keyClick(w.ListView, Qt::Key_F9); // kept through the next check
    EXPECT_EQ(w.Model().rowCount(), 4);
    EXPECT_EQ(w.Form().SubtreeDepth(), 1);
    // Choosing own changes again clears the subtree depth.
    choices(rowMenu.get())[0]->trigger();
    EXPECT_EQ(w.Form().SubtreeDepth(), std::nullopt);
    EXPECT_EQ(captions()[1], "c:\\docs\\deep"); // the largest own change first
}

// The map beside the list: the list's menu shows it and the tool bar stays as it is; a tile is
// drawn in its change's colour, names its folder when the mouse rests on it, selects its row on
// a click and goes in on a double click; Backspace goes up. docs grew by 30 (10 of its own, 20
// in deep), music shrank by 400.
TEST_F(WindowTest, TheMapBesideTheListSelectsRowsGoesInAndUp) {
    WriteFile(program_.path() / "default" / "c.vnh",
              "Time=then\r\nc:\\docs=90\r\nc:\\docs\\deep=5\r\nc:\\music=500\r\nc:=0\r\n");
    WriteFile(tree_.path() / "docs" / "deep" / "b.txt", std::string(25, 'x'));
    WriteFile(tree_.path() / "music" / "c.mp3", std::string(100, 'x'));
    window_->Form().CBx_DrivesChange(); // reads the baseline written above
    ShowActive();
    TSpaceWindow& w = *window_;
    QTest::keyClick(w.ListView, Qt::Key_F9);
    // Heading, docs, deep, music, separator and total.
    ASSERT_EQ(w.Model().rowCount(), 6);
    // The tool bar's item count, kept to show that the map adds nothing to the bar.
    const int toolItems = static_cast<int>(w.ToolBar->actions().size());
    const auto mapChoice = [](QMenu* menu) -> QAction* {
        for (QAction* item : menu->actions()) {
            if (item->text() == form::kShowMapMenuItem)
                return item;
        }
        return nullptr;
    };
    {
        const std::unique_ptr<QMenu> menu(w.MakeListMenu(1));
        ASSERT_NE(mapChoice(menu.get()), nullptr);
        mapChoice(menu.get())->trigger();
    }
    ASSERT_TRUE(w.MapView->isVisible());
    EXPECT_GE(w.MapView->width(), 200) << "the window grows to make room for the map";
    EXPECT_EQ(w.ToolBar->actions().size(), toolItems);
    const TChangeMap& map = w.Form().Map();
    ASSERT_EQ(map.Folder(), "c:");
    // Two tiles at the drive's root, music listed before docs; music went from 500 to 100.
    ASSERT_EQ(map.Tiles().size(), 2u);
    EXPECT_EQ(map.Tiles()[0].folder, "c:\\music");
    EXPECT_EQ(map.Tiles()[1].folder, "c:\\docs");

    const QImage drawn = w.MapView->grab().toImage();
    w.MapView->LayOut();
    // Drawn is read only after LayOut, and the points below are taken from these rectangles.
    ASSERT_EQ(map.Drawn().size(), 2u);
    // A point near a tile's lower right corner, clear of its label and frame.
    const auto inside = [&map](std::size_t index) {
        for (const treemap::DrawnTile& tile : map.Drawn()) {
            if (tile.index == index)
                return QPoint(tile.pixels.right - 4, tile.pixels.bottom - 4);
        }
        // (-1, -1) when no tile with that index was drawn.
        return QPoint(-1, -1);
    };
    // Colours are read from the image grabbed before LayOut, at the same tile positions.
    const QColor music = drawn.pixelColor(inside(0)), docs = drawn.pixelColor(inside(1));
    EXPECT_GT(music.blue(), music.red()) << "shrunk: blue";
    EXPECT_GT(docs.red(), docs.blue()) << "grown: red";

    // The caption of the list's current row, or an empty string when none is current.
    const auto rowCaption = [&w] {
        return w.ListView->currentIndex().isValid()
                   ? w.Model().index(w.ListView->currentIndex().row(), 0).data().toString()
                   : QString();
    };
    // A single click on a tile makes that folder's row current in the list.
    QTest::mouseClick(w.MapView, Qt::LeftButton, {}, inside(0));
    EXPECT_EQ(rowCaption(), "c:\\music");
    QTest::mouseClick(w.MapView, Qt::LeftButton, {}, inside(1));
    EXPECT_EQ(rowCaption(), "c:\\docs");

    // A tool tip event over docs must show its folder, then its change of 30 bytes.
    QHelpEvent hover(QEvent::ToolTip, inside(1), w.MapView->mapToGlobal(inside(1)));
    QApplication::sendEvent(w.MapView, &hover);
    EXPECT_TRUE(QToolTip::text().startsWith("c:\\docs\n+30 bytes"))
        << QToolTip::text().toStdString();
    QToolTip::hideText();

    {
        const std::unique_ptr<QMenu> menu(w.MakeMapMenu(inside(1).x(), inside(1).y()));
        ASSERT_GE(menu->actions().size(), 4);
        EXPECT_TRUE(menu->actions()[0]->isEnabled()) << "docs holds a changed folder";
        EXPECT_FALSE(menu->actions()[1]->isEnabled()) << "no way up from the drive's root";
        EXPECT_EQ(menu->actions()[3]->text(), form::kHistoryMenuItem);
        EXPECT_TRUE(menu->actions()[3]->isEnabled());
    }

    // The double click goes into docs. Its tiles are deep and docs' own files.
    QTest::mouseDClick(w.MapView, Qt::LeftButton, {}, inside(1));
    EXPECT_EQ(map.Folder(), "c:\\docs");
    ASSERT_EQ(map.Tiles().size(), 2u);
    EXPECT_EQ(map.Tiles()[0].folder, "c:\\docs\\deep");
    EXPECT_TRUE(map.Tiles()[1].ownFiles);
    // The tiles changed, so they are laid out again before the click at tile 0.
    w.MapView->LayOut();
    QTest::mouseClick(w.MapView, Qt::LeftButton, {}, inside(0));
    EXPECT_EQ(rowCaption(), "c:\\docs\\deep");
    w.MapView->setFocus();
    // Backspace in the focused map goes back up to the drive's root.
    QTest::keyClick(w.MapView, Qt::Key_Backspace);
    EXPECT_EQ(map.Folder(), "c:");

    {
        // The map choice is checked while the map shows, and triggering it again hides the map.
        const std::unique_ptr<QMenu> menu(w.MakeListMenu(-1));
        ASSERT_TRUE(mapChoice(menu.get())->isChecked());
        mapChoice(menu.get())->trigger();
    }
    EXPECT_FALSE(w.MapView->isVisible());
}

TEST_F(WindowTest, CtrlQClosesTheWindow) {
    ShowActive();
    // Ctrl+Q from the list closes the window; the window may hide only once events run.
    QTest::keyClick(window_->ListView, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->isVisible(); }));
}

// ---- The drive's history ---------------------------------------------------------------------

namespace {

// Runs `open`, which brings up a modal dialog; `look` sees the dialog, then it closes with
// `result`. False when no dialog came up.
bool LookAtDialog(const std::function<void()>& open, const std::function<void(QDialog&)>& look,
                  int result) {
    // The timer fires on each turn of the dialog's own event loop and polls for the active modal
    // dialog. Before the dialog is up, each firing finds none and returns.
    bool looked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        poll.stop();
        look(*dialog);
        looked = true;
        // done ends the dialog's exec with the given result, after which open returns.
        dialog->done(result);
    });
    poll.start(0);
    open();
    // Stops the poll also when no dialog came up at all.
    poll.stop();
    return looked;
}

} // namespace

class HistoryWindowTest : public WindowTest {
protected:
    // Writes the shared test history into drive c's history folder under the program folder.
    void RecordHistory() const {
        testsupport::RecordHistory(
            platform::PortablePlaces(program_.path().string() + "/").HistoryFolder('c'),
            testsupport::kWindowHistory);
    }
};

// The row menu's item opens the chart: a line for the folder with its subfolders and one for
// its own files, a point for each snapshot, over a time axis. The Check itself adds the last.
TEST_F(HistoryWindowTest, TheRowMenuOpensTheFoldersChartWithItsPoints) {
    RecordHistory();
    ShowActive();
    TSpaceWindow& w = *window_;
    // F9 adds the Check's own snapshot as the last point of each line.
    QTest::keyClick(w.ListView, Qt::Key_F9);
    ASSERT_EQ(w.Model().index(1, 0).data().toString(), "c:\\docs");
    const std::unique_ptr<QMenu> menu(w.MakeRowMenu(1));
    std::map<QString, std::vector<QPointF>> lines;
    QString title;
    EXPECT_TRUE(LookAtDialog([&] { menu->actions()[4]->trigger(); },
                             [&](QDialog& dialog) {
                                 title = dialog.windowTitle();
                                 // The chart is found by the object name qtwindow gives it.
                                 const auto* view = dialog.findChild<QChartView*>(
                                     QString::fromLatin1(qtwindow::kChartName));
                                 ASSERT_NE(view, nullptr);
                                 // An ASSERT in this lambda ends only the lambda, and LookAtDialog
                                 // still closes the dialog.
                                 for (QAbstractSeries* series : view->chart()->series()) {
                                     const auto* line = qobject_cast<QLineSeries*>(series);
                                     ASSERT_NE(line, nullptr);
                                     const QList<QPointF> points = line->points();
                                     lines[line->name()] = {points.begin(), points.end()};
                                 }
                             },
                             QDialog::Rejected));
    EXPECT_EQ(title, "History of c:\\docs");
    // The x values are milliseconds: each recorded day's moment times 1000.
    const auto at = [](std::size_t day) {
        return static_cast<double>(testsupport::HistoryMoment(day)) * 1000.0;
    };
    ASSERT_EQ(lines.size(), 2U);
    std::vector<QPointF> subtree = lines["Folder with its subfolders"];
    std::vector<QPointF> own = lines["Own files"];
    ASSERT_EQ(subtree.size(), 4U);
    ASSERT_EQ(own.size(), 4U);
    // The first three points are the recorded snapshots, and the fourth is the Check's.
    EXPECT_EQ(std::vector<QPointF>(subtree.begin(), subtree.begin() + 3),
              (std::vector<QPointF>{{at(0), 55}, {at(1), 75}, {at(2), 80}}));
    EXPECT_EQ(std::vector<QPointF>(own.begin(), own.begin() + 3),
              (std::vector<QPointF>{{at(0), 50}, {at(1), 70}, {at(2), 80}}));
    EXPECT_EQ(subtree[3].y(), 100); // the Check's own walk
}

// Ctrl+H lists the snapshots; the one chosen is what the list compares with.
TEST_F(HistoryWindowTest, CtrlHListsTheSnapshotsAndComparesWithTheChosenOne) {
    RecordHistory();
    ShowActive();
    TSpaceWindow& w = *window_;
    QTest::keyClick(w.ListView, Qt::Key_F9);
    std::vector<QStringList> shown;
    EXPECT_TRUE(LookAtDialog(
        [&] { QTest::keyClick(w.ListView, Qt::Key_H, Qt::ControlModifier); },
        [&](QDialog& dialog) {
            auto* table =
                dialog.findChild<QTableWidget*>(QString::fromLatin1(qtwindow::kSnapshotTableName));
            ASSERT_NE(table, nullptr);
            for (int row = 0; row < table->rowCount(); ++row)
                shown.push_back({table->item(row, 0)->text(), table->item(row, 1)->text(),
                                 table->item(row, 2)->text()});
            // Chooses the second row, day two, before the dialog is accepted.
            table->setCurrentCell(1, 0);
        },
        QDialog::Accepted));
    ASSERT_EQ(shown.size(), 4U); // the three recorded, and the Check's
    // The third column is the difference from the row above: 75 - 55 = +20 and 80 - 75 = +5. The
    // first row has none.
    EXPECT_EQ(shown[0], (QStringList{"day one", "55", ""}));
    EXPECT_EQ(shown[1], (QStringList{"day two", "75", "+20"}));
    EXPECT_EQ(shown[2], (QStringList{"day three", "80", "+5"}));
    EXPECT_EQ(w.Model().index(0, 0).data().toString(),
              "------    Changes since the snapshot of day two    ------");
    EXPECT_EQ(w.Model().index(1, 0).data().toString(), "c:\\docs");
    // Against day two's own 70, the Check's 100 for docs gives +30.
    EXPECT_EQ(w.Model().index(1, 1).data().toString(), "+30");
}

// The row menu's files: the kept files that changed, from which a file's path is copied.
TEST_F(HistoryWindowTest, TheFilesOfAFolderAreListedAndAFilesPathCopied) {
    ShowActive();
    TSpaceWindow& w = *window_;
    QTest::keyClick(w.ListView, Qt::Key_F9);
    // The walk with its files becomes the baseline, once the question is answered.
    EXPECT_TRUE(
        LookAtDialog([&] { w.Act_SaveAsDefault->trigger(); }, [](QDialog&) {}, QMessageBox::Ok));
    // A sparse file of 3 << 20 bytes, added after the baseline was saved. The files dialog lists
    // it as new at +3.0 MiB.
    testsupport::WriteSparseFile(tree_.path() / "docs" / "video", std::int64_t{3} << 20);
    // The check runs by triggering the action directly, without a key.
    w.Act_Go->trigger();
    ASSERT_EQ(w.Model().index(1, 0).data().toString(), "c:\\docs");
    const std::unique_ptr<QMenu> menu(w.MakeRowMenu(1));
    QStringList shown;
    EXPECT_TRUE(LookAtDialog([&] { menu->actions()[5]->trigger(); },
                             [&](QDialog& dialog) {
                                 shown << dialog.windowTitle();
                                 auto* table = dialog.findChild<QTableWidget*>(
                                     QString::fromLatin1(qtwindow::kFilesTableName));
                                 ASSERT_NE(table, nullptr);
                                 ASSERT_EQ(table->rowCount(), 1);
                                 for (int column = 0; column < 3; ++column)
                                     shown << table->item(0, column)->text();
                             },
                             qtwindow::kCopyFilePath));
    EXPECT_EQ(shown, (QStringList{"Files that changed in c:\\docs", "+3.0 MiB", "new", "video"}));
    // The expected path is built from the tree's path as given, without canonical.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromStdString((tree_.path() / "docs" / "video").string()));
}

// The tester checks the model's signals and indexes while rows are appended, and stops the test
// fatally at the first breach.
TEST(ResultModel, AMillionRowsGoInAtOnceAndScrollToTheEnd) {
    TResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTreeView view;
    view.setModel(&model);
    // Uniform row heights let the view place a million rows without measuring each one.
    view.setUniformRowHeights(true);
    view.resize(400, 200);
    view.show();

    constexpr int kRows = 1'000'000;
    std::vector<TListRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.push_back({"c:\\folder" + std::to_string(i), "+" + std::to_string(i)});
    // A million rows go in one Append and the total in a second, so the model must add to the rows
    // it already holds.
    model.Append(std::move(rows));
    model.Append({{"Total:", "+1"}});

    ASSERT_EQ(model.rowCount(), kRows + 1);
    EXPECT_EQ(model.index(kRows - 1, 0).data().toString(), "c:\\folder999999");
    EXPECT_EQ(model.index(kRows, 1).data().toString(), "+1");
    view.scrollToBottom();
    QApplication::processEvents();
    const QRect last = view.visualRect(model.index(kRows, 0));
    // After scrolling to the bottom, the total's row must lie inside the visible viewport.
    EXPECT_TRUE(view.viewport()->rect().intersects(last));

    // Clear leaves no rows and no valid index.
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.index(0, 0).isValid());
}

TEST(MessagePump, LetsPendingEventsRunOnlyOnceTheIntervalHasPassed) {
    bool ran = false;
    // A zero-delay timer leaves a pending event that runs only when events are processed.
    QTimer::singleShot(0, [&ran] { ran = true; });

    // With an interval of an hour, ProcessMessages comes too soon and lets nothing run.
    qtwindow::InstallMessagePump(std::chrono::hours(1));
    platform::ProcessMessages();
    EXPECT_FALSE(ran);

    // An interval of zero has always passed, so the pending timer runs.
    qtwindow::InstallMessagePump(std::chrono::milliseconds(0));
    platform::ProcessMessages();
    EXPECT_TRUE(ran);
    // Removes the pump so later tests run without it.
    qtwindow::RemoveMessagePump();
}
