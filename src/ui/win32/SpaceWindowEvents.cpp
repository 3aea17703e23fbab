// The main window's events: each command, click and choice goes to its handler in Tfrm_Space;
// the rest is looks (sizes, densities, tool tips, the texts of the virtual list).

#include <algorithm>
#include <optional>
#include <string>

#include "platform/win32/Wide.h"
#include "ui/win32/Resource.h"
#include "ui/win32/SpaceWindow.h"

namespace win32ui {

using platform::win32::Narrow;
using platform::win32::Widen;

LRESULT TSpaceWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        Layout();
        return 0;
    case WM_COMMAND:
        HandleCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY:
        return HandleNotify(*reinterpret_cast<NMHDR*>(lParam));
    case WM_TIMER:
        if (wParam == kProgressTimer) {
            form_.PollProgress();
            return 0;
        }
        break;
    case WM_CONTEXTMENU:
        // The list's header hands its menu on to the list, and the list to the window.
        if (const auto source = reinterpret_cast<HWND>(wParam);
            source == ListView || source == ListView_GetHeader(ListView)) {
            ShowRowMenu(source, lParam);
            return 0;
        }
        break;
    case kFitColumnsMessage:
        FitColumns();
        return 0;
    case WM_DRAWITEM:
        if (wParam == IDC_LBL_UNREADABLE) {
            DrawNote(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        break;
    case WM_ACTIVATE:
        HandleActivate(LOWORD(wParam) != WA_INACTIVE);
        return 0;
    case WM_DPICHANGED:
        HandleDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_CLOSE:
        // A close asked for during a command is kept by the behaviour and asked again (through
        // CloseWindow) when the command has ended; a Check is stopped for it, so that comes at
        // once.
        if (form_.FormCloseQuery())
            DestroyWindow(frm_Space);
        return 0;
    case WM_NCDESTROY:
        if (onClosed_)
            onClosed_();
        break;
    default:
        break;
    }
    return DefWindowProcW(frm_Space, message, wParam, lParam);
}

void TSpaceWindow::HandleCommand(int command, int code) {
    if (command == IDC_CBX_DRIVES) {
        // Only the user's choice: choosing an item from code sends no CBN_SELCHANGE.
        if (code == CBN_SELCHANGE)
            form_.CBx_DrivesChange();
        // Sent before the list shows, so the drives read now are the ones it shows.
        if (code == CBN_DROPDOWN)
            form_.CBx_DrivesDropDown();
        return;
    }
    if (command == IDC_PNL_MORNAT) {
        form_.pnl_MornatClick();
        return;
    }
    // Esc comes through the short-cut table; IDCANCEL is Esc as the dialog keys report it.
    if (command == IDC_ACT_CANCEL || command == IDCANCEL) {
        form_.Act_CancelExecute();
        return;
    }
    if (command == IDC_ACT_COMPARE) {
        form_.Act_CompareExecute();
        return;
    }
    if (command == IDC_ACT_CLOSE) {
        SendMessageW(frm_Space, WM_CLOSE, 0, 0);
        return;
    }
    // The short-cut table knows nothing of a disabled action: F9 is turned away here.
    if (command == IDC_ACT_GO && !goEnabled_)
        return;
    const auto* action = std::find_if(Actions().begin(), Actions().end(),
                                      [command](const TAction& a) { return a.command == command; });
    if (action != Actions().end())
        (form_.*(action->handler))();
}

LRESULT TSpaceWindow::HandleNotify(NMHDR& header) {
    if (header.hwndFrom == ListView)
        return HandleListNotify(header);
    if (header.code == TTN_GETDISPINFOW) {
        auto& tip = reinterpret_cast<NMTTDISPINFOW&>(header);
        for (const TAction& action : Actions()) {
            if (header.idFrom == static_cast<UINT_PTR>(action.command))
                tip.lpszText = const_cast<wchar_t*>(action.hint);
        }
        return 0;
    }
    return 0;
}

// The texts of the rows, a click on a column's header, and a double click on a row.
LRESULT TSpaceWindow::HandleListNotify(NMHDR& header) {
    switch (header.code) {
    case LVN_GETDISPINFOW:
        GiveRowText(reinterpret_cast<NMLVDISPINFOW&>(header));
        break;
    case LVN_GETINFOTIPW:
        GiveInfoTip(reinterpret_cast<NMLVGETINFOTIPW&>(header));
        break;
    case LVN_COLUMNCLICK:
        form_.ListView_ColumnClick(reinterpret_cast<NMLISTVIEW&>(header).iSubItem);
        break;
    case NM_DBLCLK:
        if (const int row = reinterpret_cast<NMITEMACTIVATE&>(header).iItem; row >= 0)
            form_.ListView_OpenFolder(row);
        break;
    default:
        break;
    }
    return 0;
}

// The row under the pointer, or with the menu key the focused row, below that row's top left.
// Off the rows (the empty area, the header) only the choice of what the list shows is offered.
void TSpaceWindow::ShowRowMenu(HWND source, LPARAM where) {
    POINT at{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
    int row = -1;
    if (at.x == -1 && at.y == -1) {
        row = FocusedRow();
        RECT item{};
        if (row >= 0 && ListView_GetItemRect(ListView, row, &item, LVIR_LABEL))
            at = {item.left, item.bottom};
        else
            at = {0, 0};
        ClientToScreen(ListView, &at);
    } else if (source == ListView) {
        LVHITTESTINFO hit{};
        hit.pt = at;
        ScreenToClient(source, &hit.pt);
        row = ListView_SubItemHitTest(source, &hit);
        if ((hit.flags & LVHT_ONITEM) == 0)
            row = -1;
    }
    HMENU menu = MakeListMenu(row);
    const int command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x,
                                       at.y, 0, frm_Space, nullptr);
    DestroyMenu(menu);
    if (!RunViewChoice(command) && row >= 0)
        RunRowCommand(row, command);
}

HMENU TSpaceWindow::MakeListMenu(int row) {
    HMENU menu = row >= 0 ? MakeRowMenu(row) : CreatePopupMenu();
    if (GetMenuItemCount(menu) > 0)
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AddViewChoices(menu);
    return menu;
}

// What the list shows: each folder's own change, or the totals of whole subtrees down to a
// depth; the choice in force is checked.
void TSpaceWindow::AddViewChoices(HMENU menu) {
    const std::optional<int> depth = form_.SubtreeDepth();
    const auto checked = [](bool chosen) {
        return static_cast<UINT>(MF_STRING | (chosen ? MF_CHECKED : MF_UNCHECKED));
    };
    AppendMenuW(menu, checked(!depth), IDC_VIEW_OWN_CHANGES, L"Show folders' o&wn changes");
    HMENU subtrees = CreatePopupMenu();
    for (int level = 1; level <= form::kDeepestSubtreeChoice; ++level) {
        const std::wstring text = L"&" + std::to_wstring(level) +
                                  (level == 1 ? L" level" : L" levels") + L" below the drive";
        AppendMenuW(subtrees, checked(depth == level),
                    static_cast<UINT_PTR>(IDC_VIEW_SUBTREES + level - 1), text.c_str());
    }
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(subtrees), L"Show &subtree totals");
    // Which count the list compares: the lengths of the files, or the room they take on disk.
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    const bool onDisk = form_.CountShown() == database::Measure::Disk;
    AppendMenuW(menu, checked(!onDisk), IDC_VIEW_COUNT_LENGTHS, L"Count file &lengths");
    AppendMenuW(menu, checked(onDisk), IDC_VIEW_COUNT_DISK, L"Count bytes on &disk");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, checked(form_.MapShown()), IDC_VIEW_MAP, L"Show the &map of the change");
}

bool TSpaceWindow::RunViewChoice(int command) {
    if (command == IDC_VIEW_OWN_CHANGES) {
        form_.ListView_ShowSubtrees(std::nullopt);
        return true;
    }
    if (command == IDC_VIEW_MAP) {
        form_.ListView_ShowMap(!form_.MapShown());
        return true;
    }
    if (command == IDC_VIEW_COUNT_LENGTHS || command == IDC_VIEW_COUNT_DISK) {
        form_.ListView_UseCount(command == IDC_VIEW_COUNT_DISK ? database::Measure::Disk
                                                               : database::Measure::Length);
        return true;
    }
    const int level = command - IDC_VIEW_SUBTREES + 1;
    if (level < 1 || level > form::kDeepestSubtreeChoice)
        return false;
    form_.ListView_ShowSubtrees(level);
    return true;
}

// Opening and copying the path only make sense for a changed folder's row.
HMENU TSpaceWindow::MakeRowMenu(int row) {
    HMENU menu = CreatePopupMenu();
    const UINT folderOnly = form_.IsFolderRow(row) ? MF_ENABLED : MF_GRAYED;
    AppendMenuW(menu, MF_STRING | folderOnly, IDC_ROW_OPEN_FOLDER, L"&Open folder");
    AppendMenuW(menu, MF_STRING | folderOnly, IDC_ROW_COPY_PATH, L"Copy &path");
    AppendMenuW(menu, MF_STRING, IDC_ROW_COPY_ROW, L"Copy &row");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | folderOnly, IDC_ROW_FOLDER_HISTORY,
                L"&History of this folder...");
    AppendMenuW(menu, MF_STRING | folderOnly, IDC_ROW_FOLDER_FILES, L"&Files that changed...");
    AppendMenuW(menu, MF_STRING, IDC_ACT_COMPARE, L"Compare with an &earlier snapshot...\tCtrl+H");
    return menu;
}

void TSpaceWindow::RunRowCommand(int row, int command) {
    switch (command) {
    case IDC_ROW_OPEN_FOLDER:
        form_.ListView_OpenFolder(row);
        break;
    case IDC_ROW_COPY_PATH:
        form_.ListView_CopyPath(row);
        break;
    case IDC_ROW_COPY_ROW:
        form_.ListView_CopyRow(row);
        break;
    case IDC_ROW_FOLDER_HISTORY:
        form_.ListView_FolderHistory(row);
        break;
    case IDC_ROW_FOLDER_FILES:
        form_.ListView_FolderFiles(row);
        break;
    case IDC_ACT_COMPARE:
        form_.Act_CompareExecute();
        break;
    default: // the menu was closed without a choice
        break;
    }
}

int TSpaceWindow::FocusedRow() const {
    return ListView_GetNextItem(ListView, -1, LVNI_FOCUSED);
}

// The list view asks for the texts of the rows it shows; only those are ever turned into
// UTF-16. The text stays alive in rowText_ until the next question.
void TSpaceWindow::GiveRowText(NMLVDISPINFOW& info) {
    LVITEMW& item = info.item;
    if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= rows_.size())
        return;
    const TListRow& row = rows_[static_cast<std::size_t>(item.iItem)];
    if ((item.mask & LVIF_IMAGE) != 0)
        item.iImage = row.unreadable && item.iSubItem == 0 ? 0 : I_IMAGENONE;
    if ((item.mask & LVIF_TEXT) != 0) {
        rowText_ = Widen(item.iSubItem == 0 ? row.caption : row.change);
        item.pszText = rowText_.data();
    }
}

// Only a path that its column cuts gets a tip: one that repeats what shows whole would only
// stand in the way.
void TSpaceWindow::GiveInfoTip(NMLVGETINFOTIPW& tip) {
    if (tip.pszText == nullptr || tip.cchTextMax <= 0)
        return;
    tip.pszText[0] = L'\0';
    if (tip.iItem < 0 || static_cast<std::size_t>(tip.iItem) >= rows_.size())
        return;
    const std::wstring caption = Widen(rows_[static_cast<std::size_t>(tip.iItem)].caption);
    const int mark = marked_ ? Scale(layout::kPicture) : 0;
    const int room = ListView_GetColumnWidth(ListView, 0) - mark - Scale(layout::kCellPadding);
    if (ListView_GetStringWidth(ListView, caption.c_str()) <= room)
        return;
    const std::size_t kept = std::min(caption.size(), static_cast<std::size_t>(tip.cchTextMax - 1));
    caption.copy(tip.pszText, kept);
    tip.pszText[kept] = L'\0';
}

// The same mark as the rows it speaks of, so the eye goes from the note to them.
void TSpaceWindow::DrawNote(const DRAWITEMSTRUCT& item) {
    RECT area = item.rcItem;
    FillRect(item.hDC, &area, GetSysColorBrush(COLOR_BTNFACE));
    const int size = Scale(layout::kPicture);
    const int margin = Scale(4);
    if (mark_ != nullptr)
        DrawIconEx(item.hDC, area.left + margin, area.top + (area.bottom - area.top - size) / 2,
                   mark_, size, size, 0, nullptr, DI_NORMAL);
    area.left += margin + size + margin;
    wchar_t text[512] = {};
    GetWindowTextW(item.hwndItem, text, 512);
    HGDIOBJ oldFont = SelectObject(item.hDC, font_);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(item.hDC, text, -1, &area,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(item.hDC, oldFont);
}

void TSpaceWindow::HandleDpiChanged(UINT dpi, const RECT& suggested) {
    ApplyDpi(dpi);
    SetWindowPos(frm_Space, nullptr, suggested.left, suggested.top,
                 suggested.right - suggested.left, suggested.bottom - suggested.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The part that had the focus gets it back when the window is activated again.
void TSpaceWindow::HandleActivate(bool active) {
    if (!active) {
        HWND focus = GetFocus();
        focused_ = focus != nullptr && IsChild(frm_Space, focus) ? focus : nullptr;
        return;
    }
    SetFocus(focused_ != nullptr && IsWindow(focused_) ? focused_ : ListView);
}

bool TSpaceWindow::PreTranslate(MSG& message) {
    if (!IsWindow(frm_Space))
        return false;
    if (RunShortCut(message))
        return true;
    // Enter on a row opens its folder; the dialog keys below would take it for their OK.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && message.hwnd == ListView) {
        if (const int row = FocusedRow(); row >= 0)
            form_.ListView_OpenFolder(row);
        return true;
    }
    // Tab and Shift+Tab go between the list and the drive box.
    return IsDialogMessageW(frm_Space, &message) != 0;
}

bool TSpaceWindow::DriveBoxDropped() const {
    return SendMessageW(CBx_Drives, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

// While the drive box is dropped down Esc is its own: it closes the list of drives. Any other
// short-cut closes that list first, as a click elsewhere would, and then runs: the list would
// otherwise hold the mouse and stand over the window through the whole command.
bool TSpaceWindow::RunShortCut(MSG& message) {
    if (!IsShortCut(message))
        return false;
    if (DriveBoxDropped()) {
        if (message.wParam == VK_ESCAPE)
            return false;
        SendMessageW(CBx_Drives, CB_SHOWDROPDOWN, FALSE, 0);
    }
    return TranslateAcceleratorW(frm_Space, shortCuts_, &message) != 0;
}

bool TSpaceWindow::IsShortCut(const MSG& message) const {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
        return false;
    const auto held = [](int key) {
        return GetKeyState(key) < 0;
    };
    return std::any_of(shortCutKeys_.begin(), shortCutKeys_.end(), [&](const ACCEL& key) {
        return key.key == message.wParam && ((key.fVirt & FCONTROL) != 0) == held(VK_CONTROL) &&
               ((key.fVirt & FSHIFT) != 0) == held(VK_SHIFT) &&
               ((key.fVirt & FALT) != 0) == held(VK_MENU);
    });
}

// The empty list's text, in the colour of disabled text, across the list below its header.
void TSpaceWindow::PaintPlaceholder(HDC dc) {
    if (placeholder_.empty() || !rows_.empty())
        return;
    RECT area{};
    GetClientRect(ListView, &area);
    RECT header{};
    if (HWND headerControl = ListView_GetHeader(ListView);
        headerControl != nullptr && GetWindowRect(headerControl, &header) != 0)
        area.top += header.bottom - header.top;
    const int margin = Scale(layout::kFontHeight + 2);
    InflateRect(&area, -margin, -margin);
    HGDIOBJ oldFont = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, placeholder_.c_str(), static_cast<int>(placeholder_.size()), &area,
              DT_CENTER | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, oldFont);
}

// The list view paints itself first; the placeholder goes over the empty list, on screen and in
// a printed picture alike. Drawn here rather than through the list view's own empty text, which
// not every version of the control offers.
LRESULT CALLBACK TSpaceWindow::ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR /*id*/, DWORD_PTR self) {
    auto& owner = *reinterpret_cast<TSpaceWindow*>(self);
    switch (message) {
    case WM_PAINT: {
        RECT update{};
        const bool any = GetUpdateRect(window, &update, FALSE) != 0;
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        if (any && !owner.placeholder_.empty() && owner.rows_.empty()) {
            HDC dc = GetDC(window);
            IntersectClipRect(dc, update.left, update.top, update.right, update.bottom);
            owner.PaintPlaceholder(dc);
            ReleaseDC(window, dc);
        }
        return result;
    }
    case WM_SIZE: // the text is laid out across the whole list
        if (!owner.placeholder_.empty() && owner.rows_.empty())
            InvalidateRect(window, nullptr, TRUE);
        break;
    case WM_PRINTCLIENT: {
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        owner.PaintPlaceholder(reinterpret_cast<HDC>(wParam));
        return result;
    }
    case WM_NOTIFY: { // from the header, which is the list's own child
        const auto& header = *reinterpret_cast<const NMHEADERW*>(lParam);
        if (header.hdr.code == HDN_ENDTRACKW || header.hdr.code == HDN_ENDTRACKA)
            owner.KeepDraggedWidth(header);
        break;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, ListProc, 0);
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace win32ui
