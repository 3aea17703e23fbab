// The main window's events: each command, click and choice goes to its handler in Tfrm_Space;
// the rest is looks (sizes, densities, tool tips, the texts of the virtual list).

#include <algorithm>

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
        // CloseWindow) when the command has ended.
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
        return;
    }
    if (command == IDC_PNL_MORNAT) {
        form_.pnl_MornatClick();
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
    if (header.hwndFrom == ListView && header.code == LVN_GETDISPINFOW) {
        GiveRowText(reinterpret_cast<NMLVDISPINFOW&>(header));
        return 0;
    }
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
    if (TranslateAcceleratorW(frm_Space, shortCuts_, &message) != 0)
        return true;
    // Tab and Shift+Tab go between the list and the drive box.
    return IsDialogMessageW(frm_Space, &message) != 0;
}

} // namespace win32ui
