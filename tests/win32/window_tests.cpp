// The real Win32 window, made hidden and driven through its messages as Windows would drive it:
// keys go through the message loop's short-cuts, commands arrive as WM_COMMAND, and what the
// window shows is read back from its controls (the list view's rows, the status bar, the tool
// bar's items). Boxes and dialogs are real too: a timer of the test thread, which their own
// message loop runs, reads them and presses one of their buttons.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Places.h"
#include "platform/Platform.h"
#include "platform/win32/Wide.h"
#include "ui/win32/MessagePump.h"
#include "ui/win32/Resource.h"
#include "ui/win32/SpaceWindow.h"

namespace fs = std::filesystem;
using platform::win32::Narrow;
using testsupport::TempFolder;
using testsupport::WriteFile;
using win32ui::TSpaceWindow;
namespace layout = win32ui::layout;

namespace {

// ---- Reading the controls -------------------------------------------------------------------

RECT RectIn(HWND part, HWND parent) {
    RECT rect{};
    GetWindowRect(part, &rect);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

int Width(const RECT& rect) {
    return rect.right - rect.left;
}
int Height(const RECT& rect) {
    return rect.bottom - rect.top;
}

std::vector<TListRow> ListRows(HWND list) {
    std::vector<TListRow> rows;
    const int count = ListView_GetItemCount(list);
    for (int i = 0; i < count; ++i) {
        wchar_t caption[512] = {};
        wchar_t change[64] = {};
        ListView_GetItemText(list, i, 0, caption, 512);
        ListView_GetItemText(list, i, 1, change, 64);
        rows.push_back({Narrow(caption), Narrow(change)});
    }
    return rows;
}

// The text of the simple-mode bar. Wine answers it for part 0 only, Windows for SB_SIMPLEID.
std::string StatusText(HWND statusBar) {
    wchar_t text[256] = {};
    for (const WPARAM part : {WPARAM{SB_SIMPLEID}, WPARAM{0}}) {
        if (SendMessageW(statusBar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text)) != 0)
            break;
    }
    return Narrow(text);
}

std::string ToolTipText(HWND tips, HWND owner, UINT_PTR id) {
    wchar_t text[256] = {};
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = owner;
    info.uId = id;
    info.lpszText = text;
    SendMessageW(tips, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
    return Narrow(text);
}

// ---- Answering boxes ------------------------------------------------------------------------

// What a box or dialog showed, and the button the test pressed in it.
struct TBoxSeen {
    std::string caption;
    std::string text;
    bool ok = false;
    bool cancel = false;
};

// Answers every box or dialog that opens on this thread while it lives, pressing `button`;
// `whileOpen` runs once per box before the press, as if the user acted then.
class TBoxAnswerer {
public:
    explicit TBoxAnswerer(int button, std::function<void(HWND)> whileOpen = {})
        : button_(button), whileOpen_(std::move(whileOpen)) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 30, Tick);
    }
    ~TBoxAnswerer() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    TBoxAnswerer(const TBoxAnswerer&) = delete;
    TBoxAnswerer& operator=(const TBoxAnswerer&) = delete;

    std::vector<TBoxSeen> seen;

private:
    static BOOL CALLBACK FindBox(HWND window, LPARAM found) {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND box = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
        if (box == nullptr || current_ == nullptr)
            return;
        TBoxSeen seen;
        wchar_t text[1024] = {};
        GetWindowTextW(box, text, 1024);
        seen.caption = Narrow(text);
        GetDlgItemTextW(box, 0xFFFF, text, 1024); // a message box's text
        seen.text = Narrow(text);
        seen.ok = GetDlgItem(box, IDOK) != nullptr;
        seen.cancel = GetDlgItem(box, IDCANCEL) != nullptr;
        current_->seen.push_back(seen);
        if (current_->whileOpen_)
            current_->whileOpen_(box);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(current_->button_, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, current_->button_)));
    }

    static inline TBoxAnswerer* current_ = nullptr;
    int button_;
    std::function<void(HWND)> whileOpen_;
    UINT_PTR timer_ = 0;
};

} // namespace

// A hidden window of a portable copy in a temporary folder, with a baseline for drive c; drives
// c and d are a small tree. Help and the maker link are heard, not handed to the shell.
class Win32WindowTest : public ::testing::Test {
protected:
    Win32WindowTest() {
        WriteFile(tree_.path() / "docs" / "a.txt", std::string(100, 'x'));
        WriteFile(program_.path() / "default" / "c.vnh", "Time=then\r\nc:\\docs=90\r\nc:=0\r\n");
        WriteFile(program_.path() / "ReadMe.txt", "help");
        TFormServices services;
        services.places = platform::PortablePlaces(program_.path().string() + "\\");
        services.drives = std::make_shared<platform::FixedDrives>(std::map<char, std::string>{
            {'c', tree_.path().string()}, {'d', tree_.path().string()}});
        services.runFile = [this](const std::string& file, const std::string&, const std::string&,
                                  int show) {
            shell_.push_back(file + " " + std::to_string(show));
        };
        window_ = std::make_unique<TSpaceWindow>(GetModuleHandleW(nullptr), std::move(services));
        window_->SetOnClosed([this] { ++closed_; });
        window_->Create();
    }
    ~Win32WindowTest() override {
        window_.reset();
        win32ui::RemoveMessagePump();
    }

    // A key pressed while `part` has the focus, through the window's message loop.
    void PressKey(HWND part, UINT key) {
        PostMessageW(part, WM_KEYDOWN, key, 1);
        PostMessageW(part, WM_KEYUP, key, 1u | (1u << 30) | (1u << 31));
        win32ui::DispatchPending(*window_);
    }
    void Command(int command) {
        SendMessageW(window_->frm_Space, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    }

    TempFolder program_;
    TempFolder tree_;
    std::vector<std::string> shell_;
    int closed_ = 0;
    std::unique_ptr<TSpaceWindow> window_;
};

TEST_F(Win32WindowTest, PartsHaveTheirSizesAndPlaces) {
    const TSpaceWindow& w = *window_;
    const auto s = [&w](int pixels) {
        return w.Scale(pixels);
    };
    RECT client{};
    GetClientRect(w.frm_Space, &client);
    EXPECT_EQ(Width(client), s(layout::kClientWidth));
    EXPECT_EQ(Height(client), s(layout::kClientHeight));
    wchar_t caption[64] = {};
    GetWindowTextW(w.frm_Space, caption, 64);
    EXPECT_EQ(Narrow(caption), "Varnhold 1.0");
    EXPECT_FALSE(IsWindowVisible(w.frm_Space));

    struct PlaceCase {
        const char* name;
        HWND part;
        HWND parent;
        RECT expected;
    };
    const int width = s(layout::kClientWidth);
    const int height = s(layout::kClientHeight);
    const PlaceCase places[] = {
        {"pnl_Top", w.pnl_Top, w.frm_Space, {0, 0, width, s(29)}},
        {"ListView", w.ListView, w.frm_Space, {0, s(29), width, height - s(19)}},
        {"StatusBar", w.StatusBar, w.frm_Space, {0, height - s(19), width, height}},
        {"ToolBar", w.ToolBar, w.pnl_Top, {s(2), s(2), width - s(2) - s(87), s(27)}},
        {"pnl_Mornat", w.pnl_Mornat, w.pnl_Top, {width - s(2) - s(87), s(2), width - s(2), s(27)}},
        {"CBx_Drives", w.CBx_Drives, w.ToolBar, {s(8), s(2), s(48), s(23)}},
    };
    for (const PlaceCase& place : places) {
        SCOPED_TRACE(place.name);
        const RECT at = RectIn(place.part, place.parent);
        EXPECT_EQ(at.left, place.expected.left);
        EXPECT_EQ(at.top, place.expected.top);
        EXPECT_EQ(at.right, place.expected.right);
        EXPECT_EQ(at.bottom, place.expected.bottom);
    }

    // Widening the window widens the list and the tool bar; the maker panel keeps its width.
    SetWindowPos(w.frm_Space, nullptr, 0, 0, s(800), s(300), SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Width(RectIn(w.pnl_Mornat, w.pnl_Top)), s(87));
    RECT list{};
    GetClientRect(w.ListView, &list);
    EXPECT_EQ(ListView_GetColumnWidth(w.ListView, 1), s(100));
    EXPECT_EQ(ListView_GetColumnWidth(w.ListView, 0), list.right - s(100));
}

TEST_F(Win32WindowTest, ToolBarItemsStandWhereTheLayoutPutsThem) {
    const TSpaceWindow& w = *window_;
    const auto& items = TSpaceWindow::ToolItems();
    ASSERT_EQ(SendMessageW(w.ToolBar, TB_BUTTONCOUNT, 0, 0), static_cast<LRESULT>(items.size()));
    // Left edges at 96 pixels per inch; at other densities each width is scaled on its own.
    const int lefts[] = {0, 8, 48, 56, 79, 87, 110, 133, 156, 164};
    int designLeft = 0;
    int scaledLeft = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].name);
        EXPECT_EQ(designLeft, lefts[i]);
        RECT item{};
        SendMessageW(w.ToolBar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(item.left, scaledLeft);
        EXPECT_EQ(Width(item), w.Scale(items[i].width));
        designLeft += items[i].width;
        scaledLeft += w.Scale(items[i].width);
        TBBUTTON button{};
        SendMessageW(w.ToolBar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
        EXPECT_EQ(button.idCommand, items[i].command);
        EXPECT_EQ((button.fsStyle & BTNS_SEP) != 0, items[i].command == 0);
        if (items[i].command != 0) {
            EXPECT_EQ(Height(item), w.Scale(layout::kButtonHeight));
            EXPECT_TRUE(button.fsState & TBSTATE_ENABLED);
        }
    }
}

TEST_F(Win32WindowTest, ActionsShowTheirPicturesAndHints) {
    const TSpaceWindow& w = *window_;
    EXPECT_EQ(ImageList_GetImageCount(w.ImageList), 6);
    int cx = 0;
    int cy = 0;
    ImageList_GetIconSize(w.ImageList, &cx, &cy);
    EXPECT_EQ(cx, w.Scale(16));
    EXPECT_EQ(cy, w.Scale(16));

    const auto tips = reinterpret_cast<HWND>(SendMessageW(w.ToolBar, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    struct HintCase {
        int command;
        int picture;
        const char* hint;
    };
    const HintCase hints[] = {
        {IDC_ACT_GO, 0, "Check spaces"},
        {IDC_ACT_LOAD, 1, "Load database"},
        {IDC_ACT_SAVE_AS, 2, "Save database as..."},
        {IDC_ACT_SAVE_AS_DEFAULT, 3, "Save database as default"},
        {IDC_ACT_HELP, 4, "Help"},
    };
    for (const HintCase& hint : hints) {
        SCOPED_TRACE(hint.hint);
        const auto index =
            SendMessageW(w.ToolBar, TB_COMMANDTOINDEX, static_cast<WPARAM>(hint.command), 0);
        TBBUTTON button{};
        SendMessageW(w.ToolBar, TB_GETBUTTON, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&button));
        EXPECT_EQ(button.iBitmap, hint.picture);
        EXPECT_EQ(ToolTipText(tips, w.ToolBar, static_cast<UINT_PTR>(hint.command)), hint.hint);
    }
    EXPECT_EQ(ToolTipText(tips, w.ToolBar, reinterpret_cast<UINT_PTR>(w.CBx_Drives)),
              "Choose a drive for checking");
    EXPECT_EQ(ToolTipText(tips, w.pnl_Top, reinterpret_cast<UINT_PTR>(w.pnl_Mornat)),
              form::kMakersAddress);
}

TEST_F(Win32WindowTest, DriveBoxListAndStatusBarHaveTheirSettings) {
    const TSpaceWindow& w = *window_;
    EXPECT_EQ(GetWindowLongW(w.CBx_Drives, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    EXPECT_EQ(SendMessageW(w.CBx_Drives, CB_GETMINVISIBLE, 0, 0), 10);
    EXPECT_EQ(SendMessageW(w.CBx_Drives, CB_GETITEMHEIGHT, 0, 0), w.Scale(13));
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w.CBx_Drives, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_EQ(font.lfHeight, -w.Scale(11));
    EXPECT_EQ(SendMessageW(w.CBx_Drives, CB_GETCOUNT, 0, 0), 2); // -c- and -d-
    wchar_t chosen[8] = {};
    GetWindowTextW(w.CBx_Drives, chosen, 8);
    EXPECT_EQ(Narrow(chosen), "-c-");

    const auto style = static_cast<DWORD>(GetWindowLongW(w.ListView, GWL_STYLE));
    EXPECT_EQ(style & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT));
    EXPECT_TRUE(style & LVS_OWNERDATA);
    EXPECT_TRUE(style & LVS_SINGLESEL);
    EXPECT_FALSE(style &
                 (LVS_EDITLABELS | LVS_SORTASCENDING | LVS_SORTDESCENDING | LVS_NOCOLUMNHEADER));
    EXPECT_TRUE(ListView_GetExtendedListViewStyle(w.ListView) & LVS_EX_FULLROWSELECT);
    struct ColumnCase {
        const char* text;
        int format;
    };
    const ColumnCase columns[] = {{"Folder", LVCFMT_LEFT}, {"Change", LVCFMT_RIGHT}};
    for (int i = 0; i < 2; ++i) {
        wchar_t text[32] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT;
        column.pszText = text;
        column.cchTextMax = 32;
        ASSERT_TRUE(ListView_GetColumn(w.ListView, i, &column));
        EXPECT_EQ(Narrow(text), columns[i].text);
        EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, columns[i].format);
    }
    EXPECT_TRUE(SendMessageW(w.StatusBar, SB_ISSIMPLE, 0, 0));
    EXPECT_EQ(StatusText(w.StatusBar), "");
}

TEST_F(Win32WindowTest, F9ChecksAndTheListShowsTheReportRows) {
    TSpaceWindow& w = *window_;
    PressKey(w.ListView, VK_F9);
    const std::vector<TListRow> rows = ListRows(w.ListView);
    const std::vector<TListRow> expected = {
        {"------    Changes since then    ------", ""},
        {"c:\\docs", "+10"},
        {std::string(73, '-'), ""},
        {"Total:", "+10"},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(StatusText(w.StatusBar), "");
    EXPECT_NE(w.Form().CurrentBase(), nullptr);

    // "Folder" fills what "Change" leaves, also beside the scroll bar the rows brought.
    RECT list{};
    GetClientRect(w.ListView, &list);
    EXPECT_EQ(ListView_GetColumnWidth(w.ListView, 0), list.right - w.Scale(100));
}

TEST_F(Win32WindowTest, UnreadableFoldersAreMarkedAndTheNoteTakesALineFromTheList) {
    TSpaceWindow& w = *window_;
    w.Parts().AppendRows({{"c:\\docs", "+10", false}, {"c:\\locked", "-5", true}});
    const auto imageOf = [&w](int row) {
        LVITEMW item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        ListView_GetItem(w.ListView, &item);
        return item.iImage;
    };
    EXPECT_EQ(imageOf(0), I_IMAGENONE);
    EXPECT_EQ(imageOf(1), 0);
    EXPECT_EQ(ImageList_GetImageCount(ListView_GetImageList(w.ListView, LVSIL_SMALL)), 1);
    w.Parts().ClearRows(); // without marked rows no room is kept for a mark
    EXPECT_EQ(ListView_GetImageList(w.ListView, LVSIL_SMALL), nullptr);

    const int listHeight = Height(RectIn(w.ListView, w.frm_Space));
    w.Parts().SetUnreadableNote("1 folder could not be read");
    wchar_t text[128] = {};
    GetWindowTextW(w.lbl_Unreadable, text, 128);
    EXPECT_EQ(Narrow(text), "1 folder could not be read");
    const RECT note = RectIn(w.lbl_Unreadable, w.frm_Space);
    EXPECT_EQ(Height(note), w.Scale(layout::kNoteHeight));
    EXPECT_EQ(note.bottom, RectIn(w.StatusBar, w.frm_Space).top);
    EXPECT_EQ(Height(RectIn(w.ListView, w.frm_Space)), listHeight - Height(note));

    w.Parts().SetUnreadableNote({});
    EXPECT_FALSE(GetWindowLongW(w.lbl_Unreadable, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(Height(RectIn(w.ListView, w.frm_Space)), listHeight);
}

TEST_F(Win32WindowTest, ShortCutsReachTheirHandlersFromEveryPartOnlyWhileEnabled) {
    TSpaceWindow& w = *window_;
    for (HWND part : {w.ListView, w.CBx_Drives, w.frm_Space}) {
        w.Parts().ClearRows();
        PressKey(part, VK_F9);
        EXPECT_GT(ListView_GetItemCount(w.ListView), 0);
        const std::size_t calls = shell_.size();
        PressKey(part, VK_F1);
        ASSERT_EQ(shell_.size(), calls + 1);
        EXPECT_EQ(shell_.back(), program_.path().string() + "\\ReadMe.txt 1");
    }

    // While Check is disabled, F9 and the first button do nothing, and the button is greyed.
    w.Parts().SetGoEnabled(false);
    w.Parts().ClearRows();
    PressKey(w.ListView, VK_F9);
    EXPECT_EQ(ListView_GetItemCount(w.ListView), 0);
    EXPECT_FALSE(SendMessageW(w.ToolBar, TB_ISBUTTONENABLED, IDC_ACT_GO, 0));

    Command(IDC_PNL_MORNAT);
    EXPECT_EQ(shell_.back(), std::string(form::kMakersAddress) + " 0");
}

TEST_F(Win32WindowTest, OnlyTheUsersDriveChoiceRunsTheDriveChange) {
    TSpaceWindow& w = *window_;
    PressKey(w.ListView, VK_F9);
    ASSERT_NE(w.Form().CurrentBase(), nullptr);

    w.Parts().SetDriveItems({"-c-", "-d-"}, 1); // from code: no change event
    EXPECT_NE(w.Form().CurrentBase(), nullptr);
    EXPECT_GT(ListView_GetItemCount(w.ListView), 0);

    w.Parts().SetDriveItems({"-c-", "-d-"}, 0);
    PressKey(w.CBx_Drives, VK_DOWN); // the user picks -d-
    EXPECT_EQ(w.Parts().DriveText(), "-d-");
    EXPECT_EQ(w.Form().CurrentBase(), nullptr);
    EXPECT_EQ(ListView_GetItemCount(w.ListView), 0);
}

TEST_F(Win32WindowTest, TheKeyboardGoesFromTheListToTheDriveBox) {
    TSpaceWindow& w = *window_;
    w.Show(SW_SHOW);
    SetForegroundWindow(w.frm_Space);
    win32ui::DispatchPending(w);
    ASSERT_EQ(GetFocus(), w.ListView);
    PressKey(w.ListView, VK_TAB);
    EXPECT_EQ(GetFocus(), w.CBx_Drives);
}

TEST_F(Win32WindowTest, BoxesShowTheirTextsCaptionsAndButtons) {
    TSpaceWindow& w = *window_;
    {
        TBoxAnswerer answer(IDOK);
        Command(IDC_ACT_SAVE_AS); // nothing checked yet
        ASSERT_EQ(answer.seen.size(), 1u);
        EXPECT_EQ(answer.seen[0].caption, "Information");
        EXPECT_EQ(answer.seen[0].text, "There is nothing to save!");
        EXPECT_TRUE(answer.seen[0].ok);
        EXPECT_FALSE(answer.seen[0].cancel);
    }
    PressKey(w.ListView, VK_F9);
    const fs::path baseline = program_.path() / "default" / "c.vnh";
    const std::string before = testsupport::ReadFile(baseline);
    {
        TBoxAnswerer answer(IDCANCEL);
        Command(IDC_ACT_SAVE_AS_DEFAULT);
        ASSERT_EQ(answer.seen.size(), 1u);
        EXPECT_EQ(answer.seen[0].caption, "Confirm");
        EXPECT_EQ(answer.seen[0].text, "The current database will be set as default!");
        EXPECT_TRUE(answer.seen[0].ok);
        EXPECT_TRUE(answer.seen[0].cancel);
    }
    EXPECT_EQ(testsupport::ReadFile(baseline), before);
    {
        TBoxAnswerer answer(IDOK);
        Command(IDC_ACT_SAVE_AS_DEFAULT);
        EXPECT_EQ(answer.seen.size(), 1u);
    }
    EXPECT_NE(testsupport::ReadFile(baseline), before);
    EXPECT_EQ(StatusText(w.StatusBar), "");
}

// The file dialogs are real: the test types a name into the dialog's name field and presses OK.
TEST_F(Win32WindowTest, FileDialogsTakeTheTypedNameStartWhereTheLastOneEndedAndAddVnh) {
    TSpaceWindow& w = *window_;
    const fs::path saved = program_.path() / "saved";
    WriteFile(saved / "other.vnh", "Time=x\r\nc:\\docs=90\r\nc:=0\r\nc:\\new=1000\r\n");
    const auto typeName = [](HWND dialog, const std::string& name) {
        for (const int field : {cmb13, edt1})
            SetDlgItemTextW(dialog, field, platform::win32::Widen(name).c_str());
    };
    std::string statusWhileOpen;
    bool goWhileOpen = true;
    {
        TBoxAnswerer answer(IDOK, [&](HWND dialog) {
            statusWhileOpen = StatusText(w.StatusBar);
            goWhileOpen = SendMessageW(w.ToolBar, TB_ISBUTTONENABLED, IDC_ACT_GO, 0) != 0;
            typeName(dialog, (saved / "other.vnh").string());
        });
        Command(IDC_ACT_LOAD);
        ASSERT_EQ(answer.seen.size(), 1u);
        EXPECT_EQ(answer.seen[0].caption, "Load database");
    }
    EXPECT_EQ(statusWhileOpen, "Loading database...");
    EXPECT_FALSE(goWhileOpen);
    const std::vector<TListRow> rows = ListRows(w.ListView);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], (TListRow{"c:\\new", "+1,000"}));
    EXPECT_EQ(w.Form().LastFolder(), saved.string() + "\\");
    EXPECT_EQ(StatusText(w.StatusBar), "");
    EXPECT_TRUE(SendMessageW(w.ToolBar, TB_ISBUTTONENABLED, IDC_ACT_GO, 0));

    // A bare name is saved in the folder the last dialog ended in, with ".vnh" added.
    {
        TBoxAnswerer answer(IDOK, [&](HWND dialog) { typeName(dialog, "copy"); });
        Command(IDC_ACT_SAVE_AS);
        ASSERT_GE(answer.seen.size(), 1u);
        EXPECT_EQ(answer.seen[0].caption, "Save database");
    }
    EXPECT_EQ(testsupport::ReadFile(saved / "copy.vnh").substr(0, 6), "Time=x");
}

TEST_F(Win32WindowTest, AFailedSaveIsShownInTheErrorBoxCaptionedWithTheTitle) {
    PressKey(window_->ListView, VK_F9);
    const fs::path baseline = program_.path() / "default" / "c.vnh";
    fs::remove(baseline);
    fs::create_directories(baseline); // a folder where the baseline file belongs
    TBoxAnswerer answer(IDOK);
    Command(IDC_ACT_SAVE_AS_DEFAULT);
    ASSERT_EQ(answer.seen.size(), 2u); // the confirmation, then the failure
    EXPECT_EQ(answer.seen[1].caption, "Varnhold");
    EXPECT_NE(answer.seen[1].text.find("c.vnh"), std::string::npos) << answer.seen[1].text;
    EXPECT_EQ(answer.seen[1].text.back(), '.');
    EXPECT_TRUE(fs::is_directory(baseline));
}

TEST_F(Win32WindowTest, ACloseDuringACommandWaitsForItsEnd) {
    TSpaceWindow& w = *window_;
    PressKey(w.ListView, VK_F9);
    {
        TBoxAnswerer answer(IDCANCEL, [&w](HWND) { SendMessageW(w.frm_Space, WM_CLOSE, 0, 0); });
        Command(IDC_ACT_SAVE_AS_DEFAULT);
        ASSERT_EQ(answer.seen.size(), 1u);
        EXPECT_TRUE(IsWindow(w.frm_Space)); // kept while the command ran
    }
    win32ui::DispatchPending(w);
    EXPECT_FALSE(IsWindow(w.frm_Space));
    EXPECT_EQ(closed_, 1);
}

TEST_F(Win32WindowTest, TheMessagePumpRunsPendingKeysOnlyOnceTheIntervalHasPassed) {
    TSpaceWindow& w = *window_;
    PostMessageW(w.ListView, WM_KEYDOWN, VK_F1, 1);
    win32ui::InstallMessagePump(w, std::chrono::hours(1));
    platform::ProcessMessages();
    EXPECT_TRUE(shell_.empty());

    win32ui::InstallMessagePump(w, std::chrono::milliseconds(0));
    platform::ProcessMessages();
    EXPECT_EQ(shell_.size(), 1u);
}

TEST(Win32DialogFilter, PairsEndInZerosWithDatabaseFilesFirst) {
    const std::wstring filter = TSpaceWindow::DialogFilter();
    EXPECT_EQ(filter,
              std::wstring(L"Varnhold database (*.vnh)\0*.vnh\0Any file (*.*)\0*.*\0\0", 52));
}
