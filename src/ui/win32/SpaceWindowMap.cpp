// The map of the change beside the list: its place, its menu, and the parts the behaviour
// drives (showing it, drawing it again, selecting a row for a tile).

#include <algorithm>

#include "ui/win32/Resource.h"
#include "ui/win32/SpaceWindow.h"

namespace win32ui {

void TSpaceWindow::MakeMap() {
    map_ = std::make_unique<TMapWindow>(instance_, frm_Space, IDC_MAP_VIEW, form_);
    MapView = map_->Handle();
    map_->SetOnMenu([this](POINT inMap, POINT onScreen) {
        HMENU menu = MakeMapMenu(inMap.x, inMap.y);
        const int command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                           onScreen.x, onScreen.y, 0, frm_Space, nullptr);
        DestroyMenu(menu);
        RunMapCommand(inMap.x, inMap.y, command);
    });
}

// The tile's folder: going in and up, its history; then what the list's menu offers.
HMENU TSpaceWindow::MakeMapMenu(int x, int y) {
    HMENU menu = CreatePopupMenu();
    const TChangeMap& map = form_.Map();
    const std::optional<std::size_t> tile = map.TileAt(x, y);
    const auto enabled = [](bool yes) {
        return static_cast<UINT>(MF_STRING | (yes ? MF_ENABLED : MF_GRAYED));
    };
    AppendMenuW(menu, enabled(tile && map.Tiles()[*tile].foldersBelow), IDC_MAP_GO_IN,
                L"&Go into this folder");
    AppendMenuW(menu, enabled(!map.ParentFolder().empty()), IDC_MAP_UP,
                L"&Up one level\tBackspace");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, enabled(tile.has_value()), IDC_ROW_FOLDER_HISTORY,
                L"&History of this folder...");
    AppendMenuW(menu, MF_STRING, IDC_ACT_COMPARE, L"Compare with an &earlier snapshot...\tCtrl+H");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AddViewChoices(menu);
    return menu;
}

void TSpaceWindow::RunMapCommand(int x, int y, int command) {
    switch (command) {
    case IDC_MAP_GO_IN:
        form_.Map_DoubleClick(x, y);
        break;
    case IDC_MAP_UP:
        form_.Map_GoUp();
        break;
    case IDC_ROW_FOLDER_HISTORY:
        form_.Map_FolderHistory(x, y);
        break;
    case IDC_ACT_COMPARE:
        form_.Act_CompareExecute();
        break;
    default:
        RunViewChoice(command);
        break;
    }
}

bool TSpaceWindow::MapVisible() const {
    return MapView != nullptr && (GetWindowLongW(MapView, GWL_STYLE) & WS_VISIBLE) != 0;
}

// A window as small as it first opens has no room for both; it grows to give the map about the
// list's width, as far as the monitor's work area allows.
void TSpaceWindow::ShowMap(bool shown) {
    ShowWindow(MapView, shown ? SW_SHOW : SW_HIDE);
    RECT client{};
    GetClientRect(frm_Space, &client);
    const int wanted = Scale(2 * layout::kClientWidth);
    if (shown && client.right < wanted && !IsZoomed(frm_Space)) {
        RECT frame{};
        GetWindowRect(frm_Space, &frame);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(frm_Space, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT& work = monitor.rcWork;
        const int width =
            std::min<int>(frame.right - frame.left + wanted - client.right, work.right - work.left);
        const int left = std::max<int>(work.left, std::min<int>(frame.left, work.right - width));
        SetWindowPos(frm_Space, nullptr, left, frame.top, width, frame.bottom - frame.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Layout();
    RedrawMap();
}

void TSpaceWindow::RedrawMap() {
    if (MapView != nullptr)
        InvalidateRect(MapView, nullptr, FALSE);
}

void TSpaceWindow::SelectRow(int row) {
    ListView_SetItemState(ListView, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row < 0 || row >= ListView_GetItemCount(ListView))
        return;
    ListView_SetItemState(ListView, row, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(ListView, row, FALSE);
}

} // namespace win32ui
