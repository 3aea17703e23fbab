// The window's construction and looks: its parts, their sizes and places, fonts, pictures and
// short-cuts, all scaled to the density of the monitor the window is on.

#include "ui/win32/SpaceWindow.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/win32/Wide.h"
#include "ui/FileFilter.h"
#include "ui/ResultList.h"
#include "ui/win32/Resource.h"
#include "ui/win32/WindowClasses.h"

namespace win32ui {

using platform::win32::Narrow;
using platform::win32::Widen;
namespace {

// Check's caption keeps the spelling it has always had; users see the hints.
const std::array<TAction, 5> kActions = {{
    {IDC_ACT_GO, L"Chech spaces", L"Check spaces", 0, VK_F9, &Tfrm_Space::Act_GoExecute},
    {IDC_ACT_LOAD, L"Load database", L"Load database", 1, 0, &Tfrm_Space::Act_LoadExecute},
    {IDC_ACT_SAVE_AS, L"Save database as...", L"Save database as...", 2, 0,
     &Tfrm_Space::Act_SaveAsExecute},
    {IDC_ACT_SAVE_AS_DEFAULT, L"Save database as default", L"Save database as default", 3, 0,
     &Tfrm_Space::Act_SaveAsDefaultExecute},
    {IDC_ACT_HELP, L"Help", L"Help", 4, VK_F1, &Tfrm_Space::Act_HelpExecute},
}};

const std::array<TToolItem, 10> kToolItems = {{
    {"ToolButton3", 0, layout::kSeparator},
    {"CBx_Drives", 0, layout::kDriveBoxWidth},
    {"ToolButton1", 0, layout::kSeparator},
    {"TlBt_Go", IDC_ACT_GO, layout::kButtonWidth},
    {"ToolButton2", 0, layout::kSeparator},
    {"TlBt_Load", IDC_ACT_LOAD, layout::kButtonWidth},
    {"TlBt_SaveAs", IDC_ACT_SAVE_AS, layout::kButtonWidth},
    {"TlBt_SaveAsDefault", IDC_ACT_SAVE_AS_DEFAULT, layout::kButtonWidth},
    {"ToolButton4", 0, layout::kSeparator},
    {"ToolButton5", IDC_ACT_HELP, layout::kButtonWidth},
}};

constexpr int kPictures[] = {IDI_PICTURE_CHECK,   IDI_PICTURE_LOAD, IDI_PICTURE_SAVE_AS,
                             IDI_PICTURE_DEFAULT, IDI_PICTURE_HELP, IDI_PICTURE_QUESTION};

HMENU ChildId(int id) {
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

// The system's reason goes with the failure, so that the error box can say why.
[[noreturn]] void ThrowLastError(const char* what) {
    const auto error = static_cast<int>(GetLastError());
    throw std::system_error(error, std::system_category(), std::string("Cannot create ") + what);
}

HWND Checked(HWND window, const char* what) {
    if (window == nullptr)
        ThrowLastError(what);
    return window;
}

} // namespace

const std::array<TAction, 5>& TSpaceWindow::Actions() {
    return kActions;
}

std::wstring TSpaceWindow::DialogFilter() {
    std::wstring filter = Widen(form::kDatabaseFilter);
    for (wchar_t& c : filter) {
        if (c == L'|')
            c = L'\0';
    }
    filter.append(2, L'\0'); // the last pair's end, and the list's
    return filter;
}

TSpaceWindow::TSpaceWindow(HINSTANCE instance, TFormServices services)
    : instance_(instance), form_(*this, std::move(services)) {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES |
                                      ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    RegisterClasses(instance);
    frm_Space = Checked(CreateWindowExW(WS_EX_CONTROLPARENT, kMainClass,
                                        Widen(form::kWindowCaption).c_str(), WS_OVERLAPPEDWINDOW,
                                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                        nullptr, nullptr, instance, this),
                        "the window");
    MakeParts();
    MakeShortCuts();
    ApplyDpi(GetDpiForWindow(frm_Space));
    SizeAndCentre();
}

TSpaceWindow::~TSpaceWindow() {
    if (IsWindow(frm_Space))
        DestroyWindow(frm_Space);
    if (shortCuts_ != nullptr)
        DestroyAcceleratorTable(shortCuts_);
    if (ImageList != nullptr)
        ImageList_Destroy(ImageList);
    if (RowMarks != nullptr)
        ImageList_Destroy(RowMarks);
    if (mark_ != nullptr)
        DestroyIcon(mark_);
    DeleteObject(font_);
    DeleteObject(boldFont_);
}

void TSpaceWindow::Create() {
    form_.FormCreate();
}

void TSpaceWindow::Show(int showCommand) {
    ShowWindow(frm_Space, showCommand);
    UpdateWindow(frm_Space);
    SetFocus(ListView);
}

int TSpaceWindow::Scale(int pixels) const {
    return MulDiv(pixels, static_cast<int>(dpi_), layout::kDesignDpi);
}

// ---- Parts ----------------------------------------------------------------------------------

// The list is made first: the keyboard goes from it to the drive box.
void TSpaceWindow::MakeParts() {
    MakeList();
    MakeMap();
    MakeStatusBar();
    // Drawn by the window (a mark and a text); hidden until a walk leaves folders unread.
    lbl_Unreadable =
        Checked(CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | SS_OWNERDRAW, 0, 0, 0, 0, frm_Space,
                                ChildId(IDC_LBL_UNREADABLE), instance_, nullptr),
                "the unreadable note");
    pnl_Top = Checked(CreateWindowExW(WS_EX_CONTROLPARENT, kTopStripClass, L"",
                                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                      frm_Space, ChildId(IDC_PNL_TOP), instance_, nullptr),
                      "the top strip");
    MakeToolBar();
    MakeDriveBox();
    pnl_Mornat = Checked(CreateWindowExW(0, kMakerPanelClass, Widen(form::kMakersNotice).c_str(),
                                         WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, pnl_Top,
                                         ChildId(IDC_PNL_MORNAT), instance_, nullptr),
                         "the maker panel");
    MakeToolTips();
}

// Read-only, one row selected at a time across both columns, no sorting; virtual, so that a
// report of a million rows is one count handed over. The selected row shows also while another
// part has the focus: a click on the map selects the row of its tile.
void TSpaceWindow::MakeList() {
    ListView =
        Checked(CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA |
                                    LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS,
                                0, 0, 0, 0, frm_Space, ChildId(IDC_LIST_VIEW), instance_, nullptr),
                "the result list");
    // Info tips: a path that its column cuts shows whole (LVN_GETINFOTIP).
    ListView_SetExtendedListViewStyle(ListView,
                                      LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP);
    SetWindowSubclass(ListView, ListProc, 0, reinterpret_cast<DWORD_PTR>(this));
    LVCOLUMNW folder{};
    folder.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
    folder.fmt = LVCFMT_LEFT;
    folder.pszText = const_cast<wchar_t*>(L"Folder");
    ListView_InsertColumn(ListView, 0, &folder);
    LVCOLUMNW change = folder;
    change.fmt = LVCFMT_RIGHT;
    change.pszText = const_cast<wchar_t*>(L"Change");
    ListView_InsertColumn(ListView, 1, &change);
}

// One text across the bar, no panels; the walk's progress lies over its right end while a Check
// runs, so the text keeps the bar's whole width the rest of the time.
void TSpaceWindow::MakeStatusBar() {
    StatusBar =
        Checked(CreateWindowExW(0, STATUSCLASSNAMEW, L"",
                                WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | SBARS_SIZEGRIP |
                                    CCS_NORESIZE | CCS_NOPARENTALIGN,
                                0, 0, 0, 0, frm_Space, ChildId(IDC_STATUS_BAR), instance_, nullptr),
                "the status bar");
    SendMessageW(StatusBar, SB_SIMPLE, TRUE, 0);
    ProgressText = Checked(
        CreateWindowExW(0, WC_STATICW, L"",
                        WS_CHILD | SS_RIGHT | SS_CENTERIMAGE | SS_NOPREFIX | SS_ENDELLIPSIS, 0, 0,
                        0, 0, StatusBar, ChildId(IDC_PROGRESS_TEXT), instance_, nullptr),
        "the progress text");
    ProgressBar =
        Checked(CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | PBS_SMOOTH, 0, 0, 0, 0,
                                StatusBar, ChildId(IDC_PROGRESS_BAR), instance_, nullptr),
                "the progress bar");
}

// No edges of its own: the strip's bevels are its frame. Pictures only, with tool tips.
void TSpaceWindow::MakeToolBar() {
    ToolBar = Checked(
        CreateWindowExW(WS_EX_CONTROLPARENT, TOOLBARCLASSNAMEW, L"",
                        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                            CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER,
                        0, 0, 0, 0, pnl_Top, ChildId(IDC_TOOL_BAR), instance_, nullptr),
        "the tool bar");
    SendMessageW(ToolBar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SetWindowSubclass(ToolBar, HandOverButtons, 0, 0);
}

// A drop-down list: the user picks one of its items and cannot type.
void TSpaceWindow::MakeDriveBox() {
    CBx_Drives =
        Checked(CreateWindowExW(0, WC_COMBOBOXW, L"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                                0, 0, 0, 0, ToolBar, ChildId(IDC_CBX_DRIVES), instance_, nullptr),
                "the drive box");
    SendMessageW(CBx_Drives, CB_SETMINVISIBLE, layout::kDriveItemsShown, 0);
    SetWindowSubclass(CBx_Drives, HandOverAll, 0, 0);
}

// The buttons take their hints by command (TTN_GETDISPINFO); the drive box and the maker panel
// join the tool bar's tip window with texts of their own.
void TSpaceWindow::MakeToolTips() {
    const auto tips = reinterpret_cast<HWND>(SendMessageW(ToolBar, TB_GETTOOLTIPS, 0, 0));
    if (tips == nullptr)
        return;
    const std::wstring driveHint = Widen(form::kDriveHint);
    const std::wstring address = Widen(form::kMakersAddress);
    for (const auto& [tool, text] : {std::pair{CBx_Drives, driveHint}, {pnl_Mornat, address}}) {
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = GetParent(tool);
        info.uId = reinterpret_cast<UINT_PTR>(tool);
        info.lpszText = const_cast<wchar_t*>(text.c_str()); // copied by the tip window
        SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
    // The drive box's tip names the drive's folder on a line of its own: a tip breaks lines
    // only when it has a width to keep to.
    SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, Scale(400));
}

// F9 and F1 work whichever part has the focus: the message loop offers every key to this table
// before the part sees it. Beside them the short-cuts every desktop program has, and Esc, which
// stops a Check (without the table a dialog-like window would turn it into IDCANCEL).
void TSpaceWindow::MakeShortCuts() {
    std::vector<ACCEL>& keys = shortCutKeys_;
    for (const TAction& action : kActions) {
        if (action.key != 0)
            keys.push_back(
                {FVIRTKEY, static_cast<WORD>(action.key), static_cast<WORD>(action.command)});
    }
    keys.push_back({FVIRTKEY | FCONTROL, 'O', IDC_ACT_LOAD});
    keys.push_back({FVIRTKEY | FCONTROL, 'S', IDC_ACT_SAVE_AS});
    // The tool buttons take no focus, so without it the keyboard could not save a baseline.
    keys.push_back({FVIRTKEY | FCONTROL, 'D', IDC_ACT_SAVE_AS_DEFAULT});
    keys.push_back({FVIRTKEY | FCONTROL, 'Q', IDC_ACT_CLOSE});
    keys.push_back({FVIRTKEY | FCONTROL, 'H', IDC_ACT_COMPARE});
    keys.push_back({FVIRTKEY, VK_ESCAPE, IDC_ACT_CANCEL});
    shortCuts_ = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
    if (shortCuts_ == nullptr)
        ThrowLastError("the short-cuts");
}

// ---- Density --------------------------------------------------------------------------------

// Everything whose size depends on the density: fonts, pictures, tool bar items, places.
void TSpaceWindow::ApplyDpi(UINT dpi) {
    const UINT before = dpi_;
    dpi_ = dpi == 0 ? layout::kDesignDpi : dpi;
    changeWidth_ = MulDiv(changeWidth_, static_cast<int>(dpi_), static_cast<int>(before));
    MakeFonts();
    MakePictures();
    MakeRowMarks();
    FillToolBar();
    Layout();
}

// The system's message font at the window's own character height: its face is the one the
// system links other scripts to (Greek, Cyrillic, CJK), which an old bitmap face has not.
LOGFONTW TSpaceWindow::MessageFont() const {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW font{};
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi_))
        font = metrics.lfMessageFont;
    else
        lstrcpynW(font.lfFaceName, layout::kFontName, LF_FACESIZE);
    font.lfHeight = -Scale(layout::kFontHeight);
    font.lfWidth = 0;
    return font;
}

void TSpaceWindow::MakeFonts() {
    const auto font = [this](LONG weight) {
        LOGFONTW face = MessageFont();
        face.lfWeight = weight;
        return CreateFontIndirectW(&face);
    };
    HFONT oldFont = std::exchange(font_, font(FW_NORMAL));
    HFONT oldBold = std::exchange(boldFont_, font(FW_BOLD));
    for (HWND part : {ListView, StatusBar, pnl_Mornat, ProgressText})
        SendMessageW(part, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    SendMessageW(CBx_Drives, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_), TRUE);
    map_->SetFont(font_);
    DeleteObject(oldFont);
    DeleteObject(oldBold);
}

// Each picture is an icon with sizes for several densities; the image list takes the one drawn
// for this density, with its transparency.
void TSpaceWindow::MakePictures() {
    const int size = Scale(layout::kPicture);
    HIMAGELIST pictures = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 6, 0);
    if (pictures == nullptr)
        ThrowLastError("the pictures");
    for (const int id : kPictures) {
        const auto icon = static_cast<HICON>(
            LoadImageW(instance_, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
        if (icon == nullptr)
            ThrowLastError("the pictures");
        ImageList_AddIcon(pictures, icon);
        DestroyIcon(icon);
    }
    SendMessageW(ToolBar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pictures));
    if (ImageList != nullptr)
        ImageList_Destroy(ImageList);
    ImageList = pictures;
}

// The list's one picture: the system's warning sign, beside a folder that could not be read.
// The list owns no picture list (LVS_SHAREIMAGELISTS): the window gives it this one only while a
// row needs it, since it sets every row's text off by a picture's width.
void TSpaceWindow::MakeRowMarks() {
    const int size = Scale(layout::kPicture);
    // The system's own image of the sign (OIC_WARNING), drawn at this size.
    auto* const mark =
        static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(32515), IMAGE_ICON, size, size, 0));
    HIMAGELIST marks = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 0);
    if (marks == nullptr)
        ThrowLastError("the list's marks");
    if (mark != nullptr)
        ImageList_AddIcon(marks, mark);
    if (ListView_GetImageList(ListView, LVSIL_SMALL) != nullptr)
        ListView_SetImageList(ListView, marks, LVSIL_SMALL);
    if (RowMarks != nullptr)
        ImageList_Destroy(RowMarks);
    RowMarks = marks;
    if (mark_ != nullptr)
        DestroyIcon(mark_);
    mark_ = mark;
}

// The items are made anew at each density, since a separator's width is fixed when it is added.
void TSpaceWindow::FillToolBar() {
    while (SendMessageW(ToolBar, TB_BUTTONCOUNT, 0, 0) > 0)
        SendMessageW(ToolBar, TB_DELETEBUTTON, 0, 0);
    SendMessageW(ToolBar, TB_SETBITMAPSIZE, 0,
                 MAKELPARAM(Scale(layout::kPicture), Scale(layout::kPicture)));
    std::vector<TBBUTTON> buttons;
    for (const TToolItem& item : kToolItems) {
        TBBUTTON button{};
        button.idCommand = item.command;
        if (item.command == 0) {
            button.fsStyle = BTNS_SEP;
            button.iBitmap = Scale(item.width);
        } else {
            const bool go = item.command == IDC_ACT_GO;
            for (const TAction& action : kActions) {
                if (action.command == item.command)
                    button.iBitmap = action.picture;
            }
            button.fsStyle = BTNS_BUTTON;
            button.fsState = go && !goEnabled_ ? 0 : TBSTATE_ENABLED;
        }
        buttons.push_back(button);
    }
    SendMessageW(ToolBar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    SendMessageW(ToolBar, TB_SETBUTTONSIZE, 0,
                 MAKELPARAM(Scale(layout::kButtonWidth), Scale(layout::kButtonHeight)));
    SendMessageW(ToolBar, TB_AUTOSIZE, 0, 0);
    PlaceDriveBox();
}

// Over its place in the tool bar, 2 from the top; its closed height is set through the height of
// its selection field, which the control adds its edges to.
void TSpaceWindow::PlaceDriveBox() {
    SendMessageW(CBx_Drives, CB_SETITEMHEIGHT, 0, Scale(layout::kDriveItemHeight));
    RECT place{};
    SendMessageW(ToolBar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&place));
    const int dropped = Scale(layout::kDriveItemHeight) * layout::kDriveItemsShown + Scale(2);
    const int height = Scale(layout::kDriveBoxHeight);
    MoveWindow(CBx_Drives, place.left, Scale(layout::kDriveBoxTop), Scale(layout::kDriveBoxWidth),
               height + dropped, TRUE);
    for (int field = height - 6, attempt = 0; attempt < 3; ++attempt) {
        SendMessageW(CBx_Drives, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
        RECT closed{};
        GetWindowRect(CBx_Drives, &closed);
        const int off = height - static_cast<int>(closed.bottom - closed.top);
        if (off == 0 || field + off < 1)
            break;
        field += off;
    }
}

// ---- Places ---------------------------------------------------------------------------------

// The client area gets its design size at this density, and the window is centred on the work
// area of its monitor.
void TSpaceWindow::SizeAndCentre() {
    RECT frame{0, 0, Scale(layout::kClientWidth), Scale(layout::kClientHeight)};
    AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT, dpi_);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(frm_Space, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    SetWindowPos(frm_Space, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The strip along the top, the status bar along the bottom, the list between them; the map, while
// it shows, takes the right half of the list's room.
void TSpaceWindow::Layout() {
    if (StatusBar == nullptr)
        return; // still being made
    RECT client{};
    GetClientRect(frm_Space, &client);
    const int width = client.right;
    const int top = Scale(layout::kTopHeight);
    const int status = Scale(layout::kStatusHeight);
    // The note's own WS_VISIBLE: the window itself may still be hidden.
    const bool noted = (GetWindowLongW(lbl_Unreadable, GWL_STYLE) & WS_VISIBLE) != 0;
    const int note = noted ? Scale(layout::kNoteHeight) : 0;
    const int bottom = static_cast<int>(client.bottom);
    MoveWindow(pnl_Top, 0, 0, width, top, TRUE);
    MoveWindow(StatusBar, 0, bottom - status, width, status, TRUE);
    MoveWindow(lbl_Unreadable, 0, bottom - status - note, width, note, TRUE);
    const int between = std::max(0, bottom - top - status - note);
    const int listWidth = MapVisible() ? width / 2 : width;
    MoveWindow(ListView, 0, top, listWidth, between, TRUE);
    MoveWindow(MapView, listWidth, top, width - listWidth, between, TRUE);
    LayoutTopStrip();
    LayoutProgress();
    FitColumns();
}

// The bar at the right end, left of the size grip; the count of folders left of the bar.
void TSpaceWindow::LayoutProgress() {
    RECT bar{};
    GetClientRect(StatusBar, &bar);
    const int grip = GetSystemMetricsForDpi(SM_CXVSCROLL, dpi_);
    const int gap = Scale(2);
    const int height = std::max(0, static_cast<int>(bar.bottom) - 2 * Scale(3));
    const int barLeft = static_cast<int>(bar.right) - grip - Scale(layout::kProgressBarWidth);
    MoveWindow(ProgressBar, barLeft, Scale(3), Scale(layout::kProgressBarWidth), height, TRUE);
    const int textWidth = Scale(layout::kProgressTextWidth);
    MoveWindow(ProgressText, barLeft - gap - textWidth, gap, textWidth,
               std::max(0, static_cast<int>(bar.bottom) - 2 * gap), TRUE);
}

// Inside the bevels: the tool bar takes what the maker panel leaves at the right end.
void TSpaceWindow::LayoutTopStrip() {
    RECT strip{};
    GetClientRect(pnl_Top, &strip);
    const int bevels = Scale(layout::kBevels);
    const int maker = Scale(layout::kMakerWidth);
    const int height = Scale(layout::kToolBarHeight);
    const int inner = static_cast<int>(strip.right) - 2 * bevels;
    MoveWindow(ToolBar, bevels, bevels, std::max(0, inner - maker), height, TRUE);
    MoveWindow(pnl_Mornat, bevels + std::max(0, inner - maker), bevels, maker, height, TRUE);
}

// "Change" keeps its width, at least its usual one; "Folder" takes the rest of the list's client
// width, which is narrower by a scroll bar when the rows bring one.
void TSpaceWindow::FitColumns() {
    const int change = std::max(Scale(layout::kChangeWidth), changeWidth_);
    ListView_SetColumnWidth(ListView, 1, change);
    RECT client{};
    GetClientRect(ListView, &client);
    ListView_SetColumnWidth(ListView, 0, std::max(0, static_cast<int>(client.right) - change));
}

// Measured by shapes, each digit as the font's widest, so that a million rows cost a few
// measurements; the room the list leaves around a cell's text comes on top.
void TSpaceWindow::FitChangeToText() {
    int digit = 0;
    char widestDigit = '0';
    for (char c = '0'; c <= '9'; ++c) {
        const wchar_t text[] = {static_cast<wchar_t>(c), L'\0'};
        if (const int width = ListView_GetStringWidth(ListView, text); width > digit) {
            digit = width;
            widestDigit = c;
        }
    }
    int widest = 0;
    for (const std::string& shape : form::ChangeTextShapes(rows_, widestDigit))
        widest = std::max(widest, ListView_GetStringWidth(ListView, Widen(shape).c_str()));
    changeWidth_ = std::max(changeWidth_, widest + Scale(layout::kCellPadding));
    FitColumns();
}

// A divider the user dragged: "Change" keeps the width it got, also when it was the divider
// between "Folder" and "Change", which the user drags to give "Change" more room.
void TSpaceWindow::KeepDraggedWidth(const NMHEADERW& header) {
    if (header.pitem == nullptr || (header.pitem->mask & HDI_WIDTH) == 0)
        return;
    RECT client{};
    GetClientRect(ListView, &client);
    changeWidth_ =
        header.iItem == 1 ? header.pitem->cxy : static_cast<int>(client.right) - header.pitem->cxy;
    PostMessageW(frm_Space, kFitColumnsMessage, 0, 0);
}

} // namespace win32ui
