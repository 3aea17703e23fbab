// The real Win32 window, made hidden and driven through its messages as Windows would drive it:
// keys go through the message loop's short-cuts, commands arrive as WM_COMMAND, and what the
// window shows is read back from its controls (the list view's rows, the status bar, the tool
// bar's items). Boxes and dialogs are real too: a timer of the test thread, which their own
// message loop runs, reads them and presses one of their buttons.

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Places.h"
#include "platform/Platform.h"
#include "platform/win32/Wide.h"
#include "ui/HistorySupport.h"
#include "ui/win32/HistoryDialogs.h"
#include "ui/win32/MessagePump.h"
#include "ui/win32/Resource.h"
#include "ui/win32/SpaceWindow.h"

namespace fs = std::filesystem;
using platform::win32::Narrow;
using testsupport::TempFolder;
using testsupport::TestDrives;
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

std::string WindowText(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return Narrow(text);
}

// The part's own WS_VISIBLE: the window around it is hidden in these tests.
bool Shown(HWND part) {
    return (GetWindowLongW(part, GWL_STYLE) & WS_VISIBLE) != 0;
}

std::string ClipboardText() {
    std::string text;
    if (OpenClipboard(nullptr) == 0)
        return "(clipboard not open)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT); data != nullptr) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data)); wide != nullptr) {
            text = Narrow(wide);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// The sort arrow of each header item: 'u' up, 'd' down, '-' none.
std::string SortArrows(HWND list) {
    HWND header = ListView_GetHeader(list);
    std::string arrows;
    for (int i = 0; i < Header_GetItemCount(header); ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, i, &item);
        arrows += (item.fmt & HDF_SORTUP) != 0 ? 'u' : (item.fmt & HDF_SORTDOWN) != 0 ? 'd' : '-';
    }
    return arrows;
}

// A press and release of the left button on the header item `column`.
void ClickHeader(HWND list, int column) {
    HWND header = ListView_GetHeader(list);
    RECT item{};
    Header_GetItemRect(header, column, &item);
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
}

// The list's client area as the list draws it into a picture, pixel by pixel.
std::vector<std::uint32_t> ListPicture(HWND list) {
    RECT client{};
    GetClientRect(list, &client);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP picture = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, picture);
    SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    GdiFlush();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(client.right * client.bottom));
    if (bits != nullptr)
        std::memcpy(pixels.data(), bits, pixels.size() * sizeof(std::uint32_t));
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
    return pixels;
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

// Picks the item with mnemonic `key` in the first popup menu that opens on this thread while it
// lives, as a user typing the underlined letter would; with more keys, one each time the timer
// finds a menu open (a key that opens a submenu, then one of its items).
class TMenuChooser {
public:
    explicit TMenuChooser(wchar_t key) : TMenuChooser(std::wstring(1, key)) {}
    explicit TMenuChooser(std::wstring keys) : keys_(std::move(keys)) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 30, Tick);
    }
    ~TMenuChooser() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    TMenuChooser(const TMenuChooser&) = delete;
    TMenuChooser& operator=(const TMenuChooser&) = delete;

    int opened = 0;

private:
    static BOOL CALLBACK FindMenu(HWND window, LPARAM found) {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (std::wstring(name) == L"#32768" && IsWindowVisible(window)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND menu = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindMenu, reinterpret_cast<LPARAM>(&menu));
        if (menu == nullptr || current_ == nullptr ||
            current_->opened >= static_cast<int>(current_->keys_.size()))
            return;
        PostMessageW(menu, WM_CHAR, current_->keys_[static_cast<std::size_t>(current_->opened)], 1);
        ++current_->opened;
    }

    static inline TMenuChooser* current_ = nullptr;
    std::wstring keys_;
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
        drives_->roots = {{'c', tree_.path().string()}, {'d', tree_.path().string()}};
        services.drives = drives_;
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
    // A key pressed with Ctrl held down.
    void PressControlKey(HWND part, UINT key) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        PressKey(part, key);
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    }
    // Drive d with a baseline that lists zz, gone now, before DOCS, here as docs: sorting by
    // name changes their order, and the path of DOCS has a letter case of its own on disk.
    void CheckDriveD() {
        WriteFile(program_.path() / "default" / "d.vnh",
                  "Time=then\r\nd:\\zz=5\r\nd:\\DOCS=90\r\nd:=0\r\n");
        CheckDriveDAgainstItsBaseline();
    }
    void CheckDriveDAgainstItsBaseline() {
        PressKey(window_->CBx_Drives, VK_DOWN);
        PressKey(window_->ListView, VK_F9);
    }
    // The window shown and active, with the focus on `part`, as the user has it.
    void ShowWithFocusOn(HWND part) {
        window_->Show(SW_SHOW);
        SetForegroundWindow(window_->frm_Space);
        win32ui::DispatchPending(*window_);
        SetFocus(part);
        ASSERT_EQ(GetFocus(), part);
    }
    void Command(int command) {
        SendMessageW(window_->frm_Space, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    }

    TempFolder program_;
    TempFolder tree_;
    std::shared_ptr<TestDrives> drives_ = std::make_shared<TestDrives>();
    std::vector<std::string> shell_;
    int closed_ = 0;
    std::unique_ptr<TSpaceWindow> window_;
};

TEST_F(Win32WindowTest, PartsHaveTheirSizesAndPlaces) {
    const TSpaceWindow& w = *window_;
    const auto s = [&w](int pixels) {
        return w.Scale(pixels);
    };
    // The design size: 489 by 278 with the frame, a client area of 481 by 251.
    RECT client{};
    GetClientRect(w.frm_Space, &client);
    EXPECT_EQ(Width(client), s(481));
    EXPECT_EQ(Height(client), s(251));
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
    const int width = s(481);
    const int height = s(251);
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
    // The items from left to right at 96 pixels per inch: separators 8 wide, the drive box 40,
    // buttons 23 wide and 22 high. The drive box stands on a separator's place (command 0).
    struct ItemCase {
        const char* name;
        int left;
        int width;
        int command; // 0: a separator, or the place of the drive box
    };
    const ItemCase items[] = {
        {"ToolButton3", 0, 8, 0},
        {"CBx_Drives", 8, 40, 0},
        {"ToolButton1", 48, 8, 0},
        {"TlBt_Go", 56, 23, IDC_ACT_GO},
        {"ToolButton2", 79, 8, 0},
        {"TlBt_Load", 87, 23, IDC_ACT_LOAD},
        {"TlBt_SaveAs", 110, 23, IDC_ACT_SAVE_AS},
        {"TlBt_SaveAsDefault", 133, 23, IDC_ACT_SAVE_AS_DEFAULT},
        {"ToolButton4", 156, 8, 0},
        {"ToolButton5", 164, 23, IDC_ACT_HELP},
    };
    ASSERT_EQ(SendMessageW(w.ToolBar, TB_BUTTONCOUNT, 0, 0),
              static_cast<LRESULT>(std::size(items)));
    // At other densities each width is scaled on its own, so a left edge is the sum of the
    // scaled widths before it.
    int scaledLeft = 0;
    int designLeft = 0;
    for (std::size_t i = 0; i < std::size(items); ++i) {
        const ItemCase& expected = items[i];
        SCOPED_TRACE(expected.name);
        ASSERT_EQ(designLeft, expected.left) << "the table of this test adds up";
        RECT item{};
        SendMessageW(w.ToolBar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(item.left, scaledLeft);
        EXPECT_EQ(Width(item), w.Scale(expected.width));
        designLeft += expected.width;
        scaledLeft += w.Scale(expected.width);
        TBBUTTON button{};
        SendMessageW(w.ToolBar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
        EXPECT_EQ(button.idCommand, expected.command);
        EXPECT_EQ((button.fsStyle & BTNS_SEP) != 0, expected.command == 0);
        if (expected.command != 0) {
            EXPECT_EQ(Height(item), w.Scale(22));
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
    // The drive box's hint names the folder the chosen drive stands for, on a line of its own.
    const std::string driveHint =
        ToolTipText(tips, w.ToolBar, reinterpret_cast<UINT_PTR>(w.CBx_Drives));
    const std::string lead = "Choose a drive for checking\n-c- is ";
    ASSERT_EQ(driveHint.substr(0, lead.size()), lead);
    EXPECT_TRUE(fs::equivalent(driveHint.substr(lead.size()), tree_.path())) << driveHint;
    EXPECT_EQ(ToolTipText(tips, w.pnl_Top, reinterpret_cast<UINT_PTR>(w.pnl_Mornat)),
              form::kMakersAddress);
}

TEST_F(Win32WindowTest, DriveBoxListAndStatusBarHaveTheirSettings) {
    const TSpaceWindow& w = *window_;
    EXPECT_EQ(GetWindowLongW(w.CBx_Drives, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    EXPECT_EQ(SendMessageW(w.CBx_Drives, CB_GETMINVISIBLE, 0, 0), 10);
    EXPECT_EQ(SendMessageW(w.CBx_Drives, CB_GETITEMHEIGHT, 0, 0), w.Scale(13));
    // Every text in the system's message font, whose face the system links to the scripts it
    // has not (Greek, CJK), at the character height of 11: bold in the drive box.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    const std::wstring messageFace = metrics.lfMessageFont.lfFaceName;
    ASSERT_NE(messageFace, L"MS Sans Serif") << "this system's message font tells nothing";
    for (const HWND part : {w.CBx_Drives, w.ListView, w.StatusBar, w.pnl_Mornat}) {
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(part, WM_GETFONT, 0, 0)), sizeof font,
                   &font);
        EXPECT_EQ(font.lfFaceName, messageFace);
        EXPECT_EQ(font.lfWeight, part == w.CBx_Drives ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ(font.lfHeight, -w.Scale(11));
    }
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
    // The status line says what was done; the walk's time is the clock's.
    EXPECT_TRUE(
        StatusText(w.StatusBar).starts_with("Checked drive c: 2 folders walked, 1 changed, in "))
        << StatusText(w.StatusBar);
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

    w.Parts().SetDriveItems({"-c-", "-d-", "-e-"}, 0);
    ShowWithFocusOn(w.CBx_Drives);
    PressKey(GetFocus(), VK_DOWN); // the user picks -d-
    EXPECT_EQ(w.Parts().DriveText(), "-d-");
    EXPECT_EQ(w.Form().CurrentBase(), nullptr);
    EXPECT_EQ(ListView_GetItemCount(w.ListView), 0);
    // The box keeps the focus through the drive change, so Down goes on to the next drive.
    EXPECT_EQ(GetFocus(), w.CBx_Drives);
    PressKey(GetFocus(), VK_DOWN);
    EXPECT_EQ(w.Parts().DriveText(), "-e-");
    EXPECT_EQ(GetFocus(), w.CBx_Drives);
}

// The short-cuts close the dropped-down list of drives and run; Esc stays the box's own.
TEST_F(Win32WindowTest, ShortCutsWorkWhileTheDriveBoxIsDroppedDown) {
    TSpaceWindow& w = *window_;
    ShowWithFocusOn(w.CBx_Drives);
    const auto dropped = [&w] {
        return SendMessageW(w.CBx_Drives, CB_GETDROPPEDSTATE, 0, 0) != 0;
    };
    SendMessageW(w.CBx_Drives, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(dropped());
    PressKey(w.CBx_Drives, VK_F9);
    EXPECT_EQ(ListRows(w.ListView).size(), 4u) << "the check ran";
    EXPECT_FALSE(dropped());

    SendMessageW(w.CBx_Drives, CB_SHOWDROPDOWN, TRUE, 0);
    PressKey(w.CBx_Drives, VK_F1);
    EXPECT_EQ(shell_, std::vector<std::string>{program_.path().string() + "\\ReadMe.txt 1"});
    EXPECT_FALSE(dropped());

    SendMessageW(w.CBx_Drives, CB_SHOWDROPDOWN, TRUE, 0);
    PressKey(w.CBx_Drives, VK_ESCAPE);
    EXPECT_FALSE(dropped());
    EXPECT_EQ(ListRows(w.ListView).size(), 4u);
}

// A drive added meanwhile (as `varnhold-cli drives add` adds one) shows when the box drops down.
TEST_F(Win32WindowTest, TheDriveBoxReadsTheDrivesAgainWhenItDropsDown) {
    TSpaceWindow& w = *window_;
    ShowWithFocusOn(w.CBx_Drives);
    drives_->roots['e'] = tree_.path().string();
    SendMessageW(w.CBx_Drives, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_EQ(SendMessageW(w.CBx_Drives, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(w.Parts().DriveText(), "-c-");
    SendMessageW(w.CBx_Drives, CB_SHOWDROPDOWN, FALSE, 0);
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
    // The status bar says where the baseline went.
    EXPECT_TRUE(StatusText(w.StatusBar)
                    .starts_with("Baseline of drive c: saved to " + baseline.string() + " ("))
        << StatusText(w.StatusBar);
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
    EXPECT_TRUE(StatusText(w.StatusBar)
                    .starts_with("Loaded " + (saved / "other.vnh").string() + ": 3 folders"))
        << StatusText(w.StatusBar);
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

TEST_F(Win32WindowTest, EscStopsACheckWhoseProgressShowsBesideTheStatusText) {
    TSpaceWindow& w = *window_;
    EXPECT_FALSE(Shown(w.ProgressBar));
    PressKey(w.ListView, VK_F9);
    const std::vector<TListRow> rowsBefore = ListRows(w.ListView);
    ASSERT_EQ(rowsBefore.size(), 4u);
    const TDataBase* before = w.Form().CurrentBase();
    WriteFile(tree_.path() / "new" / "b.txt", "more");
    bool looked = false;
    bool barShown = false;
    std::string status;
    std::string polled;
    LRESULT maximum = 0;
    platform::SetMessageHandler([&] {
        if (std::exchange(looked, true))
            return;
        barShown = Shown(w.ProgressBar) && Shown(w.ProgressText);
        status = StatusText(w.StatusBar);
        SendMessageW(w.frm_Space, WM_TIMER, win32ui::kProgressTimer, 0); // the poll's tick
        polled = WindowText(w.ProgressText);
        maximum = SendMessageW(w.ProgressBar, PBM_GETRANGE, FALSE, 0);
        PressKey(w.ListView, VK_ESCAPE);
    });
    PressKey(w.ListView, VK_F9);
    platform::SetMessageHandler({});

    ASSERT_TRUE(looked);
    EXPECT_TRUE(barShown);
    EXPECT_EQ(status, "Calculating spaces...");
    EXPECT_TRUE(std::regex_match(polled, std::regex("[0-9]+ folders?"))) << polled;
    EXPECT_EQ(maximum, 1000); // drive c's baseline has folders to go by
    // Stopped: the list and the current base are as they were, and the progress is gone.
    EXPECT_EQ(w.Form().CurrentBase(), before);
    EXPECT_EQ(ListRows(w.ListView), rowsBefore);
    EXPECT_FALSE(Shown(w.ProgressBar));
    EXPECT_FALSE(Shown(w.ProgressText));
    EXPECT_EQ(StatusText(w.StatusBar), "");
    SendMessageW(w.frm_Space, WM_TIMER, win32ui::kProgressTimer, 0); // a tick still on its way
    EXPECT_FALSE(Shown(w.ProgressBar));
}

TEST_F(Win32WindowTest, ProgressShowsFoldersWalkedAndTheShareOfTheBaseline) {
    TSpaceWindow& w = *window_;
    const struct {
        TWalkProgress progress;
        const char* text;
        bool marquee; // no share known: the bar only shows that the walk is alive
        int position;
    } cases[] = {
        {{1, 0}, "1 folder", true, 0},
        {{1234567, 0}, "1,234,567 folders", true, 0},
        {{50, 200}, "50 folders", false, 250},
        {{300, 200}, "300 folders", false, 999}, // the drive grew: never full before the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        w.Parts().SetProgress(c.progress);
        EXPECT_TRUE(Shown(w.ProgressBar));
        EXPECT_EQ(WindowText(w.ProgressText), c.text);
        EXPECT_EQ((GetWindowLongW(w.ProgressBar, GWL_STYLE) & PBS_MARQUEE) != 0, c.marquee);
        if (!c.marquee) {
            EXPECT_EQ(SendMessageW(w.ProgressBar, PBM_GETPOS, 0, 0), c.position);
        }
    }
    // Both lie inside the status bar, the bar at its right end.
    RECT bar{};
    GetClientRect(w.StatusBar, &bar);
    const RECT progress = RectIn(w.ProgressBar, w.StatusBar);
    EXPECT_EQ(Width(progress), w.Scale(layout::kProgressBarWidth));
    EXPECT_GT(progress.left, bar.right / 2);
    EXPECT_LE(progress.right, bar.right);
    EXPECT_LE(RectIn(w.ProgressText, w.StatusBar).right, progress.left);
    w.Parts().SetProgress(std::nullopt);
    EXPECT_FALSE(Shown(w.ProgressBar));
    EXPECT_FALSE(Shown(w.ProgressText));
}

TEST_F(Win32WindowTest, ACloseDuringACheckStopsItAndClosesAtOnce) {
    TSpaceWindow& w = *window_;
    bool closedDuringWalk = false;
    platform::SetMessageHandler([&] {
        if (std::exchange(closedDuringWalk, true))
            return;
        SendMessageW(w.frm_Space, WM_CLOSE, 0, 0);
        EXPECT_TRUE(IsWindow(w.frm_Space)); // the walk is stopped first
    });
    PressKey(w.ListView, VK_F9);
    platform::SetMessageHandler({});
    ASSERT_TRUE(closedDuringWalk);
    EXPECT_EQ(w.Form().CurrentBase(), nullptr); // the stopped walk's base was not kept
    win32ui::DispatchPending(w);
    EXPECT_FALSE(IsWindow(w.frm_Space));
    EXPECT_EQ(closed_, 1);
}

TEST_F(Win32WindowTest, HeaderClicksSortKeepingHeadingAndTotalInPlace) {
    TSpaceWindow& w = *window_;
    CheckDriveD();
    const auto folders = [&w] {
        const std::vector<TListRow> rows = ListRows(w.ListView);
        EXPECT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows.back().caption, "Total:");
        return rows.size() == 5 ? rows[1].caption + " " + rows[2].caption : std::string();
    };
    EXPECT_EQ(folders(), "d:\\zz d:\\DOCS");
    EXPECT_EQ(SortArrows(w.ListView), "--");
    const struct {
        int column;
        const char* folders;
        const char* arrows;
    } clicks[] = {
        {0, "d:\\DOCS d:\\zz", "u-"}, // by name, A to Z
        {0, "d:\\zz d:\\DOCS", "d-"}, // again: reversed
        {0, "d:\\zz d:\\DOCS", "--"}, // a third time: the report's order
        {1, "d:\\DOCS d:\\zz", "-d"}, // by change, the largest first
    };
    for (const auto& click : clicks) {
        ClickHeader(w.ListView, click.column);
        EXPECT_EQ(folders(), click.folders);
        EXPECT_EQ(SortArrows(w.ListView), click.arrows);
    }
}

TEST_F(Win32WindowTest, ARowOpensWithEnterOrADoubleClickAndItsMenuCopies) {
    TSpaceWindow& w = *window_;
    CheckDriveD();
    ASSERT_EQ(ListRows(w.ListView).at(2).caption, "d:\\DOCS");
    const auto openedDocs = [this] {
        if (shell_.empty())
            return false;
        const std::string opened = shell_.back().substr(0, shell_.back().size() - 2);
        // The real folder, in its letter case on disk.
        return fs::path(opened).filename() == "docs" &&
               fs::equivalent(opened, tree_.path() / "docs") && shell_.back().ends_with(" 1");
    };
    ListView_SetItemState(w.ListView, 2, LVIS_FOCUSED | LVIS_SELECTED,
                          LVIS_FOCUSED | LVIS_SELECTED);
    PressKey(w.ListView, VK_RETURN);
    ASSERT_EQ(shell_.size(), 1u);
    EXPECT_TRUE(openedDocs()) << shell_.back();
    RECT row{};
    ListView_GetItemRect(w.ListView, 2, &row, LVIR_BOUNDS);
    SendMessageW(w.ListView, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(row.left + 5, row.top + 2));
    ASSERT_EQ(shell_.size(), 2u);
    EXPECT_TRUE(openedDocs()) << shell_.back();
    ListView_GetItemRect(w.ListView, 0, &row, LVIR_BOUNDS); // the heading opens nothing
    SendMessageW(w.ListView, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(row.left + 5, row.top + 2));
    EXPECT_EQ(shell_.size(), 2u);

    // The menu key opens the focused row's menu; "r" picks Copy row.
    {
        TMenuChooser choose(L'r');
        SendMessageW(w.frm_Space, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.ListView),
                     MAKELPARAM(-1, -1));
        EXPECT_EQ(choose.opened, 1);
    }
    EXPECT_EQ(ClipboardText(), "d:\\DOCS\t+10");
    {
        TMenuChooser choose(L'p');
        SendMessageW(w.frm_Space, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.ListView),
                     MAKELPARAM(-1, -1));
    }
    const std::string path = ClipboardText();
    EXPECT_EQ(fs::path(path).filename(), "docs");
    EXPECT_TRUE(fs::equivalent(path, tree_.path() / "docs")) << path;

    // The heading names no folder: only Copy row is offered.
    struct MenuCase {
        int row;
        bool folderItems;
    };
    for (const MenuCase& c : {MenuCase{0, false}, MenuCase{2, true}}) {
        SCOPED_TRACE(c.row);
        HMENU menu = w.MakeRowMenu(c.row);
        ASSERT_EQ(GetMenuItemCount(menu), 7);
        const char* texts[] = {"&Open folder",
                               "Copy &path",
                               "Copy &row",
                               "",
                               "&History of this folder...",
                               "&Files that changed...",
                               "Compare with an &earlier snapshot...\tCtrl+H"};
        for (UINT i = 0; i < 7; ++i) {
            wchar_t text[64] = {};
            GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
            EXPECT_EQ(Narrow(text), texts[i]);
            const UINT state = GetMenuState(menu, i, MF_BYPOSITION);
            if (i == 3) { // the line between the list's items and the history's
                EXPECT_NE(state & MF_SEPARATOR, 0U);
                continue;
            }
            EXPECT_EQ((state & MF_GRAYED) == 0, i == 2 || i == 6 || c.folderItems);
        }
        DestroyMenu(menu);
    }
}

// The window's manifest makes UTF-8 the code page of this process; a baseline that an older
// 8-bit program wrote in the system's code page still pairs with the walk, as it does in the
// companion, which has no such manifest.
TEST_F(Win32WindowTest, ABaselineOfAnOlder8BitProgramPairsWithTheWalk) {
    ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8)) << "not run under the window's manifest";
    DWORD page = 0;
    GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                   reinterpret_cast<LPWSTR>(&page), sizeof page / sizeof(wchar_t));
    const std::wstring cafe = L"caf\u00E9";
    char ansi[8] = {};
    BOOL lost = FALSE;
    if (WideCharToMultiByte(page, 0, cafe.c_str(), 4, ansi, sizeof ansi, nullptr, &lost) != 4 ||
        lost)
        GTEST_SKIP() << "code page " << page << " has no single byte for e with acute";

    WriteFile(tree_.path() / cafe / "menu", "1234567");
    WriteFile(program_.path() / "default" / "d.vnh",
              "Time=then\r\nd:\\" + std::string(ansi, 4) + "=7\r\nd:\\docs=100\r\nd:=0\r\n");
    CheckDriveDAgainstItsBaseline();
    const std::vector<TListRow> rows = ListRows(window_->ListView);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().caption, "Total:");
    for (const TListRow& row : rows)
        EXPECT_FALSE(row.caption.starts_with("d:\\caf")) << row.caption << " " << row.change;
}

TEST_F(Win32WindowTest, TheEmptyListSaysHowToSaveABaselineForADriveWithoutOne) {
    TSpaceWindow& w = *window_;
    EXPECT_EQ(w.Placeholder(), "");  // drive c has a baseline
    PressKey(w.CBx_Drives, VK_DOWN); // drive d has none
    EXPECT_EQ(w.Placeholder(), form::NoBaselineText('d'));
    EXPECT_EQ(ListView_GetItemCount(w.ListView), 0);

    // Drawn by the list itself, over its empty rows, and not once a row is there.
    const std::vector<std::uint32_t> withText = ListPicture(w.ListView);
    w.Parts().SetPlaceholder({});
    const std::vector<std::uint32_t> blank = ListPicture(w.ListView);
    EXPECT_NE(withText, blank);
    w.Parts().SetPlaceholder(form::NoBaselineText('d'));
    w.Parts().AppendRows({{"x", "+1"}});
    const std::vector<std::uint32_t> withRow = ListPicture(w.ListView);
    w.Parts().SetPlaceholder({});
    EXPECT_EQ(withRow, ListPicture(w.ListView));
}

TEST_F(Win32WindowTest, ControlKeysLoadSaveSaveAsDefaultAndClose) {
    TSpaceWindow& w = *window_;
    {
        TBoxAnswerer answer(IDCANCEL);
        PressControlKey(w.ListView, 'O');
        ASSERT_EQ(answer.seen.size(), 1u);
        EXPECT_EQ(answer.seen[0].caption, "Load database");
    }
    {
        TBoxAnswerer answer(IDOK);
        PressControlKey(w.ListView, 'S'); // nothing checked yet
        ASSERT_EQ(answer.seen.size(), 1u);
        EXPECT_EQ(answer.seen[0].text, "There is nothing to save!");
    }
    // Ctrl+D saves the baseline from the keyboard, whichever part has the focus.
    PressKey(w.ListView, VK_F9);
    for (HWND part : {w.ListView, w.CBx_Drives}) {
        TBoxAnswerer answer(IDCANCEL);
        PressControlKey(part, 'D');
        ASSERT_EQ(answer.seen.size(), 1u);
        EXPECT_EQ(answer.seen[0].text, "The current database will be set as default!");
    }
    PressKey(w.ListView, 'Q'); // without Ctrl, nothing
    EXPECT_TRUE(IsWindow(w.frm_Space));
    PressControlKey(w.CBx_Drives, 'Q');
    EXPECT_FALSE(IsWindow(w.frm_Space));
    EXPECT_EQ(closed_, 1);
}

// ---- The drive's history ---------------------------------------------------------------------

class Win32HistoryTest : public Win32WindowTest {
protected:
    void RecordHistory() const {
        testsupport::RecordHistory(
            platform::PortablePlaces(program_.path().string() + "\\").HistoryFolder('c'),
            testsupport::kWindowHistory);
    }
};

// The row menu's item opens the chart dialog with a point for each snapshot (the Check adds the
// last); the point under the mouse is told below the chart.
TEST_F(Win32HistoryTest, TheRowMenuOpensTheFoldersChartWithItsPoints) {
    RecordHistory();
    TSpaceWindow& w = *window_;
    PressKey(w.ListView, VK_F9);
    ASSERT_EQ(ListRows(w.ListView).at(1).caption, "c:\\docs");
    ListView_SetItemState(w.ListView, 1, LVIS_FOCUSED | LVIS_SELECTED,
                          LVIS_FOCUSED | LVIS_SELECTED);
    std::vector<TFolderHistoryPoint> points;
    std::string firstPoint;
    {
        TBoxAnswerer answer(IDCANCEL, [&](HWND box) {
            if (const TFolderHistory* chart = win32ui::ChartOf(box))
                points = chart->points;
            firstPoint = win32ui::PointTextAt(box, 0);
        });
        TMenuChooser choose(L'h');
        SendMessageW(w.frm_Space, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.ListView),
                     MAKELPARAM(-1, -1));
        ASSERT_EQ(answer.seen.size(), 1U);
        EXPECT_EQ(answer.seen[0].caption, "History of c:\\docs");
    }
    using testsupport::HistoryMoment;
    ASSERT_EQ(points.size(), 4U);
    EXPECT_EQ(std::vector<TFolderHistoryPoint>(points.begin(), points.begin() + 3),
              (std::vector<TFolderHistoryPoint>{{HistoryMoment(0), 50, 55},
                                                {HistoryMoment(1), 70, 75},
                                                {HistoryMoment(2), 80, 80}}));
    EXPECT_EQ(points[3].subtree, 100); // the Check's own walk
    EXPECT_NE(firstPoint.find("Folder with its subfolders: 55 bytes   Own files: 50 bytes"),
              std::string::npos)
        << firstPoint;
}

// Ctrl+H lists the snapshots; the one chosen is what the list compares with.
TEST_F(Win32HistoryTest, CtrlHListsTheSnapshotsAndComparesWithTheChosenOne) {
    RecordHistory();
    TSpaceWindow& w = *window_;
    PressKey(w.ListView, VK_F9);
    std::vector<std::vector<std::string>> shown;
    {
        TBoxAnswerer answer(IDOK, [&](HWND box) {
            HWND list = GetDlgItem(box, win32ui::kSnapshotList);
            for (int row = 0; row < ListView_GetItemCount(list); ++row) {
                std::vector<std::string> texts;
                for (int column = 0; column < 3; ++column) {
                    wchar_t text[256] = {};
                    ListView_GetItemText(list, row, column, text, 256);
                    texts.push_back(Narrow(text));
                }
                shown.push_back(texts);
            }
            ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
            ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
        });
        PressControlKey(w.ListView, 'H');
        ASSERT_EQ(answer.seen.size(), 1U);
    }
    ASSERT_EQ(shown.size(), 4U); // the three recorded, and the Check's
    EXPECT_EQ(shown[0], (std::vector<std::string>{"day one", "55", ""}));
    EXPECT_EQ(shown[1], (std::vector<std::string>{"day two", "75", "+20"}));
    EXPECT_EQ(shown[2], (std::vector<std::string>{"day three", "80", "+5"}));
    const std::vector<TListRow> rows = ListRows(w.ListView);
    ASSERT_GE(rows.size(), 2U);
    EXPECT_EQ(rows[0].caption, "------    Changes since the snapshot of day two    ------");
    EXPECT_EQ(rows[1], (TListRow{"c:\\docs", "+30"}));
}

// The row menu's files: the kept files that changed, from which a file's path is copied.
TEST_F(Win32HistoryTest, TheFilesOfAFolderAreListedAndAFilesPathCopied) {
    TSpaceWindow& w = *window_;
    PressKey(w.ListView, VK_F9);
    {
        TBoxAnswerer answer(IDOK); // the walk with its files becomes the baseline
        PressControlKey(w.ListView, 'D');
        ASSERT_EQ(answer.seen.size(), 1u);
    }
    testsupport::WriteSparseFile(tree_.path() / "docs" / "video", std::int64_t{3} << 20);
    PressKey(w.ListView, VK_F9);
    ASSERT_EQ(ListRows(w.ListView).at(1).caption, "c:\\docs");
    ListView_SetItemState(w.ListView, 1, LVIS_FOCUSED | LVIS_SELECTED,
                          LVIS_FOCUSED | LVIS_SELECTED);
    std::vector<std::string> shown;
    {
        TBoxAnswerer answer(win32ui::kFilesCopyPath, [&](HWND box) {
            HWND list = GetDlgItem(box, win32ui::kFilesList);
            ASSERT_EQ(ListView_GetItemCount(list), 1);
            for (int column = 0; column < 3; ++column) {
                wchar_t text[256] = {};
                ListView_GetItemText(list, 0, column, text, 256);
                shown.push_back(Narrow(text));
            }
        });
        TMenuChooser choose(L'f');
        SendMessageW(w.frm_Space, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.ListView),
                     MAKELPARAM(-1, -1));
        ASSERT_EQ(answer.seen.size(), 1U);
        EXPECT_EQ(answer.seen[0].caption, "Files that changed in c:\\docs");
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"+3.0 MiB", "new", "video"}));
    EXPECT_EQ(ClipboardText(), (tree_.path() / "docs" / "video").string());
}

// The largest changes a drive can show, the total's included, show whole; the user may drag the
// column wider, by either of its dividers, and it keeps that width.
TEST_F(Win32WindowTest, TheChangeColumnGrowsToItsWidestTextAndKeepsTheUsersWidth) {
    TSpaceWindow& w = *window_;
    const auto s = [&w](int pixels) {
        return w.Scale(pixels);
    };
    for (const char* change : {"+2,147,483,648", "+9,223,372,036,854,775,807"}) {
        SCOPED_TRACE(change);
        w.Parts().ClearRows();
        w.Parts().AppendRows({{"c:\\big", change}, {"Total:", change}});
        const int text =
            ListView_GetStringWidth(w.ListView, platform::win32::Widen(change).c_str());
        EXPECT_GE(ListView_GetColumnWidth(w.ListView, 1), text + s(6));
        RECT list{};
        GetClientRect(w.ListView, &list);
        EXPECT_EQ(ListView_GetColumnWidth(w.ListView, 0),
                  list.right - ListView_GetColumnWidth(w.ListView, 1));
    }

    // A divider dragged: the header tells the list, which keeps the width through a resize and
    // a smaller report.
    HWND header = ListView_GetHeader(w.ListView);
    const auto drag = [&](int item, int width) {
        HDITEMW dragged{};
        dragged.mask = HDI_WIDTH;
        dragged.cxy = width;
        NMHEADERW notice{};
        notice.hdr = {header, static_cast<UINT_PTR>(GetDlgCtrlID(header)),
                      static_cast<UINT>(HDN_ENDTRACKW)};
        notice.iItem = item;
        notice.pitem = &dragged;
        SendMessageW(w.ListView, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
        win32ui::DispatchPending(w);
    };
    drag(1, s(300));
    SetWindowPos(w.frm_Space, nullptr, 0, 0, s(700), s(300), SWP_NOMOVE | SWP_NOZORDER);
    w.Parts().ClearRows();
    w.Parts().AppendRows({{"c:\\docs", "+10"}, {"Total:", "+10"}});
    EXPECT_EQ(ListView_GetColumnWidth(w.ListView, 1), s(300));
    RECT list{};
    GetClientRect(w.ListView, &list);
    drag(0, list.right - s(250)); // "Folder" narrower: "Change" takes what it gave up
    EXPECT_EQ(ListView_GetColumnWidth(w.ListView, 1), s(250));
    EXPECT_EQ(ListView_GetColumnWidth(w.ListView, 0), list.right - s(250));
}

// A path that the "Folder" column cuts shows whole in its tip; one that shows whole has none.
TEST_F(Win32WindowTest, AFolderCutByItsColumnShowsWholeInItsTip) {
    TSpaceWindow& w = *window_;
    EXPECT_TRUE(ListView_GetExtendedListViewStyle(w.ListView) & LVS_EX_INFOTIP);
    const std::string longPath =
        "c:\\usr\\share\\doc\\a-package-with-a-long-name\\examples\\and-a-longer-folder-below";
    w.Parts().AppendRows({{longPath, "+1"}, {"c:\\docs", "+10"}});
    const auto tipOf = [&w](int row) {
        wchar_t text[1024] = L"(not asked)";
        NMLVGETINFOTIPW tip{};
        tip.hdr = {w.ListView, IDC_LIST_VIEW, static_cast<UINT>(LVN_GETINFOTIPW)};
        tip.pszText = text;
        tip.cchTextMax = 1024;
        tip.iItem = row;
        SendMessageW(w.frm_Space, WM_NOTIFY, IDC_LIST_VIEW, reinterpret_cast<LPARAM>(&tip));
        return Narrow(text);
    };
    EXPECT_EQ(tipOf(0), longPath);
    EXPECT_EQ(tipOf(1), "");
}

// The list's menu, on a row or off the rows, switches the rows between each folder's own change
// and the totals of subtrees; the rows' commands work on them.
TEST_F(Win32WindowTest, TheListsMenuSwitchesBetweenOwnChangesAndSubtreeTotals) {
    TSpaceWindow& w = *window_;
    WriteFile(tree_.path() / "docs" / "deep" / "b.txt", std::string(25, 'x'));
    WriteFile(program_.path() / "default" / "d.vnh",
              "Time=then\r\nd:\\docs=90\r\nd:\\docs\\deep=5\r\nd:=0\r\n");
    CheckDriveDAgainstItsBaseline();
    const std::vector<TListRow> own = ListRows(w.ListView);
    ASSERT_EQ(own.size(), 5u); // docs +10, docs\deep +20

    struct MenuCase {
        int row;
        // A row's three, a separator and its three history items, then a separator and the
        // two view choices, a separator and the two counts, and a separator and the map.
        int items;
    };
    for (const MenuCase& c : {MenuCase{2, 15}, MenuCase{-1, 7}}) {
        SCOPED_TRACE(c.row);
        HMENU menu = w.MakeListMenu(c.row);
        ASSERT_EQ(GetMenuItemCount(menu), c.items);
        const auto ownItem = static_cast<UINT>(c.items - 7);
        wchar_t text[64] = {};
        GetMenuStringW(menu, ownItem, text, 64, MF_BYPOSITION);
        EXPECT_EQ(Narrow(text), "Show folders' o&wn changes");
        EXPECT_TRUE(GetMenuState(menu, ownItem, MF_BYPOSITION) & MF_CHECKED);
        HMENU levels = GetSubMenu(menu, c.items - 6);
        ASSERT_NE(levels, nullptr);
        EXPECT_EQ(GetMenuItemCount(levels), 5);
        GetMenuStringW(menu, static_cast<UINT>(c.items - 4), text, 64, MF_BYPOSITION);
        EXPECT_EQ(Narrow(text), "Count file &lengths");
        EXPECT_TRUE(GetMenuState(menu, static_cast<UINT>(c.items - 4), MF_BYPOSITION) & MF_CHECKED);
        GetMenuStringW(menu, static_cast<UINT>(c.items - 3), text, 64, MF_BYPOSITION);
        EXPECT_EQ(Narrow(text), "Count bytes on &disk");
        GetMenuStringW(menu, static_cast<UINT>(c.items - 1), text, 64, MF_BYPOSITION);
        EXPECT_EQ(Narrow(text), "Show the &map of the change");
        EXPECT_FALSE(GetMenuState(menu, static_cast<UINT>(c.items - 1), MF_BYPOSITION) &
                     MF_CHECKED);
        DestroyMenu(menu);
    }

    ListView_SetItemState(w.ListView, 1, LVIS_FOCUSED | LVIS_SELECTED,
                          LVIS_FOCUSED | LVIS_SELECTED);
    {
        TMenuChooser choose(L"s1"); // Show subtree totals, 1 level below the drive
        SendMessageW(w.frm_Space, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.ListView),
                     MAKELPARAM(-1, -1));
        EXPECT_EQ(choose.opened, 2);
    }
    // The drive's root has no row: its subtree is the total.
    const std::vector<TListRow> subtrees = {own[0], {"d:\\docs", "+30"}, own[3], own[4]};
    EXPECT_EQ(ListRows(w.ListView), subtrees);
    {
        TMenuChooser choose(L'p'); // Copy path of the subtree's row
        ListView_SetItemState(w.ListView, 1, LVIS_FOCUSED | LVIS_SELECTED,
                              LVIS_FOCUSED | LVIS_SELECTED);
        SendMessageW(w.frm_Space, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.ListView),
                     MAKELPARAM(-1, -1));
    }
    EXPECT_TRUE(fs::equivalent(ClipboardText(), tree_.path() / "docs")) << ClipboardText();

    PressKey(w.ListView, VK_F9); // kept through the next check
    EXPECT_EQ(ListRows(w.ListView), subtrees);
    {
        TMenuChooser choose(L'w'); // from the header's menu: each folder's own change again
        RECT item{};
        Header_GetItemRect(ListView_GetHeader(w.ListView), 0, &item);
        POINT at{item.left + 2, item.top + 2};
        ClientToScreen(ListView_GetHeader(w.ListView), &at);
        SendMessageW(w.frm_Space, WM_CONTEXTMENU,
                     reinterpret_cast<WPARAM>(ListView_GetHeader(w.ListView)),
                     MAKELPARAM(at.x, at.y));
        EXPECT_EQ(choose.opened, 1);
    }
    EXPECT_EQ(ListRows(w.ListView), own);
}

// The map beside the list, under Wine: the list's menu shows it and the tool bar stays as it is;
// each tile is drawn in its change's colour, a click selects its row, a double click goes in
// and Backspace goes up. On drive d, docs grew by 30 (10 of its own, 20 in deep) and music
// shrank by 400.
TEST_F(Win32WindowTest, TheMapBesideTheListSelectsRowsGoesInAndUp) {
    TSpaceWindow& w = *window_;
    WriteFile(tree_.path() / "docs" / "deep" / "b.txt", std::string(25, 'x'));
    WriteFile(tree_.path() / "music" / "c.mp3", std::string(100, 'x'));
    WriteFile(program_.path() / "default" / "d.vnh",
              "Time=then\r\nd:\\docs=90\r\nd:\\docs\\deep=5\r\nd:\\music=500\r\nd:=0\r\n");
    CheckDriveDAgainstItsBaseline();
    ASSERT_EQ(ListRows(w.ListView).size(), 6u);
    const auto buttons = SendMessageW(w.ToolBar, TB_BUTTONCOUNT, 0, 0);
    RECT before{};
    GetClientRect(w.frm_Space, &before);
    {
        TMenuChooser choose(L'm');
        SendMessageW(w.frm_Space, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.ListView),
                     MAKELPARAM(-1, -1));
        EXPECT_EQ(choose.opened, 1);
    }
    ASSERT_TRUE(Shown(w.MapView));
    EXPECT_EQ(SendMessageW(w.ToolBar, TB_BUTTONCOUNT, 0, 0), buttons);
    RECT after{};
    GetClientRect(w.frm_Space, &after);
    EXPECT_GT(after.right, before.right) << "the window grows to make room for the map";
    const RECT list = RectIn(w.ListView, w.frm_Space), map = RectIn(w.MapView, w.frm_Space);
    EXPECT_EQ(list.right, map.left) << "the map lies right of the list";
    EXPECT_EQ(list.top, map.top);

    const TChangeMap& shown = w.Form().Map();
    ASSERT_EQ(shown.Tiles().size(), 2u);
    EXPECT_EQ(shown.Tiles()[0].folder, "d:\\music");
    EXPECT_EQ(shown.Tiles()[1].folder, "d:\\docs");
    w.LayOutMap();
    // A point near a tile's lower right corner, clear of its label and frame.
    const auto inside = [&shown](std::size_t index) {
        for (const treemap::DrawnTile& tile : shown.Drawn()) {
            if (tile.index == index)
                return POINT{tile.pixels.right - 4, tile.pixels.bottom - 4};
        }
        return POINT{-1, -1};
    };
    const std::vector<std::uint32_t> picture = ListPicture(w.MapView);
    RECT client{};
    GetClientRect(w.MapView, &client);
    const auto colour = [&](POINT at) {
        return picture.at(static_cast<std::size_t>(at.y * client.right + at.x));
    };
    const auto red = [](std::uint32_t pixel) {
        return (pixel >> 16) & 0xFF;
    };
    const auto blue = [](std::uint32_t pixel) {
        return pixel & 0xFF;
    };
    EXPECT_GT(blue(colour(inside(0))), red(colour(inside(0)))) << "shrunk: blue";
    EXPECT_GT(red(colour(inside(1))), blue(colour(inside(1)))) << "grown: red";

    const auto selected = [&w] {
        const int row = ListView_GetNextItem(w.ListView, -1, LVNI_SELECTED);
        return row < 0 ? std::string("none")
                       : ListRows(w.ListView)[static_cast<std::size_t>(row)].caption;
    };
    const auto mouse = [&w](UINT message, POINT at) {
        SendMessageW(w.MapView, message, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    };
    mouse(WM_LBUTTONDOWN, inside(0));
    EXPECT_EQ(selected(), "d:\\music");
    EXPECT_TRUE(GetWindowLongW(w.ListView, GWL_STYLE) & LVS_SHOWSELALWAYS)
        << "the row shows as selected while the map has the focus";
    mouse(WM_LBUTTONDOWN, inside(1));
    EXPECT_EQ(selected(), "d:\\docs");
    const std::string hint = w.Form().Map_HintAt(inside(1).x, inside(1).y);
    EXPECT_TRUE(hint.starts_with("d:\\docs\n+30 bytes (")) << hint;

    mouse(WM_LBUTTONDBLCLK, inside(1));
    EXPECT_EQ(shown.Folder(), "d:\\docs");
    ASSERT_EQ(shown.Tiles().size(), 2u);
    EXPECT_EQ(shown.Tiles()[0].folder, "d:\\docs\\deep");
    w.LayOutMap();
    mouse(WM_LBUTTONDOWN, inside(0));
    EXPECT_EQ(selected(), "d:\\docs\\deep");
    {
        HMENU menu = w.MakeMapMenu(inside(0).x, inside(0).y);
        EXPECT_TRUE(GetMenuState(menu, IDC_MAP_GO_IN, MF_BYCOMMAND) & MF_GRAYED)
            << "deep holds no changed folder";
        EXPECT_FALSE(GetMenuState(menu, IDC_MAP_UP, MF_BYCOMMAND) & MF_GRAYED);
        EXPECT_FALSE(GetMenuState(menu, IDC_ROW_FOLDER_HISTORY, MF_BYCOMMAND) & MF_GRAYED);
        DestroyMenu(menu);
    }
    PressKey(w.MapView, VK_BACK);
    EXPECT_EQ(shown.Folder(), "d:");

    {
        TMenuChooser choose(L'm');
        SendMessageW(w.MapView, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.MapView),
                     MAKELPARAM(-1, -1));
        EXPECT_EQ(choose.opened, 1);
    }
    EXPECT_FALSE(Shown(w.MapView));
    EXPECT_EQ(RectIn(w.ListView, w.frm_Space).right, after.right) << "the list has it all again";
}

TEST(Win32DialogFilter, PairsEndInZerosWithDatabaseFilesFirst) {
    const std::wstring filter = TSpaceWindow::DialogFilter();
    EXPECT_EQ(filter,
              std::wstring(L"Varnhold database (*.vnh)\0*.vnh\0Any file (*.*)\0*.*\0\0", 52));
}
