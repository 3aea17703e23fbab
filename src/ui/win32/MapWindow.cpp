/*
 * A child window that draws a treemap of a change and hands mouse and key input to the form that
 * owns it. The constructor registers the class once and creates the window with `this` attached,
 * so Procedure can route each message to HandleMessage. Every paint, click, hover and menu first
 * calls LayOut, so the form's map is sized to the current client area and heading before it draws
 * or hit-tests. Painting goes through an off-screen bitmap: the heading first, then each tile with
 * its frame and labels. The tool tip takes its text on demand from hint_, which FollowPointer
 * updates as the pointer moves.
 */
#include "ui/win32/MapWindow.h"

#include <algorithm>
#include <stdexcept>

#include "platform/win32/Wide.h"

namespace win32ui {

using platform::win32::Widen;

namespace {

// Pixels between text and the edges of a tile or the heading; it also pads the heading's height on
// both sides.
constexpr int kTextMargin = 3;
constexpr int kTipWidth = 600; // wide enough for a long path; longer ones break

COLORREF ColourOf(form::TMapColour colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

// Dark text on pale tiles, white on strong ones.
COLORREF TextColourOn(form::TMapColour colour) {
    // Weighted lightness from 0 to 255. Pure red (255,0,0) gives 76 and white text; yellow
    // (255,255,0) gives 225 and black text.
    const int lightness = (299 * colour.red + 587 * colour.green + 114 * colour.blue) / 1000;
    return lightness > 150 ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

// The brush is deleted right after use, so painting many tiles does not pile up GDI objects.
void Fill(HDC dc, const RECT& area, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

// Double clicks come only to a class that asks for them.
void RegisterMapClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW known{};
    known.cbSize = sizeof known;
    // A second map in the same instance finds the class already there and reuses it.
    if (GetClassInfoExW(instance, kMapClass, &known))
        return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_HAND);
    windowClass.lpszClassName = kMapClass;
    RegisterClassExW(&windowClass);
}

} // namespace

TMapWindow::TMapWindow(HINSTANCE instance, HWND parent, int id, Tfrm_Space& form) : form_(form) {
    RegisterMapClass(instance, Procedure);
    // The window starts at zero size and without WS_VISIBLE, so the owner has to size and show it.
    window_ =
        CreateWindowExW(WS_EX_CLIENTEDGE, kMapClass, L"", WS_CHILD | WS_TABSTOP, 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
    if (window_ == nullptr)
        throw std::runtime_error("Cannot create the map of the change");
    MakeToolTip();
}

// One tool over the whole map whose text the map gives when asked: the tile under the pointer.
void TMapWindow::MakeToolTip() {
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX, 0, 0,
                           0, 0, window_, nullptr, nullptr, nullptr);
    if (tip_ == nullptr)
        return; // the map works without its tool tip
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes uId the map's handle, so one tool covers the whole client area.
    // TTF_SUBCLASS lets the tool tip see the map's mouse messages without the map passing them on.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(window_);
    // The tool tip asks for its text with TTN_GETDISPINFOW, which HandleMessage answers from
    // hint_.
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, kTipWidth);
}

int TMapWindow::HeadingHeight() const {
    // This measures with the same font Paint selects, so the band the layout leaves at the top
    // matches the drawn heading. A tmHeight of 16 gives 22.
    HDC dc = GetDC(window_);
    HGDIOBJ old =
        SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    return static_cast<int>(metrics.tmHeight) + 2 * kTextMargin;
}

void TMapWindow::LayOut() {
    RECT client{};
    GetClientRect(window_, &client);
    // Tiles follow the current client size and leave the heading band free above them.
    form_.Map().Layout(client.right, client.bottom, HeadingHeight());
}

LRESULT CALLBACK TMapWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<TMapWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Messages that come before WM_NCCREATE find no object and get default handling.
    auto* self = reinterpret_cast<TMapWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // WM_NCDESTROY is still handled, but no later message can reach the object once it is gone.
    if (message == WM_NCDESTROY)
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return self->HandleMessage(message, wParam, lParam);
}

LRESULT TMapWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintBuffered();
        return 0;
    case WM_PRINTCLIENT:
        // This draws straight into the given DC, without the off-screen bitmap.
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return 1; // the map paints every pixel
    case WM_LBUTTONDOWN:
        SetFocus(window_);
        LayOut();
        form_.Map_Click(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        LayOut();
        form_.Map_DoubleClick(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        FollowPointer(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_BACK) {
            form_.Map_GoUp();
            return 0;
        }
        break;
    case WM_GETDLGCODE:
        // The dialog manager then passes characters and arrow keys to the map instead of using
        // them to move focus.
        return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_CONTEXTMENU:
        ShowMenu(lParam);
        return 0;
    case WM_NOTIFY:
        if (auto& header = *reinterpret_cast<NMHDR*>(lParam); header.code == TTN_GETDISPINFOW) {
            // The tool tip is given a pointer into hint_, which stays the same until the pointer
            // moves over another tile.
            reinterpret_cast<NMTTDISPINFOW&>(header).lpszText = hint_.data();
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// A new tile under the pointer takes the tool tip down, so that it asks for the new text when
// it shows again.
void TMapWindow::FollowPointer(int x, int y) {
    LayOut();
    std::wstring hint = Widen(form_.Map_HintAt(x, y));
    // The same text means the pointer is still over the same tile, so the shown tip stays up.
    if (hint == hint_)
        return;
    hint_ = std::move(hint);
    if (tip_ != nullptr) {
        SendMessageW(tip_, TTM_POP, 0, 0);
        // An empty hint turns the tool tip off, so no blank tip shows where there is no tile.
        SendMessageW(tip_, TTM_ACTIVATE, !hint_.empty(), 0);
    }
}

// The menu key gives no point: the menu then opens at the map's top left corner.
void TMapWindow::ShowMenu(LPARAM where) {
    POINT onScreen{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
    POINT inMap = onScreen;
    // WM_CONTEXTMENU gives (-1,-1) when the menu was opened from the keyboard.
    if (onScreen.x == -1 && onScreen.y == -1) {
        inMap = {0, 0};
        onScreen = inMap;
        ClientToScreen(window_, &onScreen);
    } else {
        ScreenToClient(window_, &inMap);
    }
    LayOut();
    // The map point is for finding the tile, and the screen point is for placing the menu. With no
    // handler set, nothing happens.
    if (onMenu_)
        onMenu_(inMap, onScreen);
}

// Drawn into a picture first and put on the screen in one step, so that the map does not
// flicker while the window is resized.
void TMapWindow::PaintBuffered() {
    PAINTSTRUCT paint{};
    HDC screen = BeginPaint(window_, &paint);
    RECT client{};
    GetClientRect(window_, &client);
    HDC dc = CreateCompatibleDC(screen);
    // When the client area is empty, a size of at least 1 keeps the bitmap from having zero size.
    HBITMAP picture = CreateCompatibleBitmap(screen, std::max<LONG>(client.right, 1),
                                             std::max<LONG>(client.bottom, 1));
    HGDIOBJ oldPicture = SelectObject(dc, picture);
    Paint(dc);
    BitBlt(screen, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    // The bitmap is deselected first, because GDI does not delete a bitmap that is still selected
    // into a DC.
    SelectObject(dc, oldPicture);
    DeleteObject(picture);
    DeleteDC(dc);
    EndPaint(window_, &paint);
}

void TMapWindow::Paint(HDC dc) {
    LayOut();
    RECT client{};
    GetClientRect(window_, &client);
    Fill(dc, client, ColourOf(form::kMapGround));
    HGDIOBJ oldFont =
        SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    // Text is drawn over the tile colours without a box behind it.
    SetBkMode(dc, TRANSPARENT);
    PaintHeading(dc, client.right);
    HPEN frame = CreatePen(PS_SOLID, 1, ColourOf(form::kMapFrame));
    HGDIOBJ oldPen = SelectObject(dc, frame);
    // One frame pen is selected once and used for all tiles.
    for (const treemap::DrawnTile& tile : form_.Map().Drawn())
        PaintTile(dc, tile);
    SelectObject(dc, oldPen);
    DeleteObject(frame);
    SelectObject(dc, oldFont);
}

void TMapWindow::PaintHeading(HDC dc, int width) {
    RECT heading{0, 0, width, HeadingHeight()};
    // The heading uses the system's button colours, not the map's colours.
    FillRect(dc, &heading, GetSysColorBrush(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT text{kTextMargin, 0, width - kTextMargin, heading.bottom};
    std::wstring line = Widen(form_.Map().HeadingText());
    // DT_PATH_ELLIPSIS shortens a long path in the middle and keeps its last part.
    DrawTextW(dc, line.data(), static_cast<int>(line.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_PATH_ELLIPSIS);
}

// A frame on the top and left edges only, so that two tiles that touch share one line and the
// smallest tiles keep their colour.
void TMapWindow::PaintTile(HDC dc, const treemap::DrawnTile& tile) {
    const TChangeMap& map = form_.Map();
    const treemap::Pixels& p = tile.pixels;
    const form::TMapColour colour = map.Colour(tile.index);
    Fill(dc, RECT{p.left, p.top, p.right, p.bottom}, ColourOf(colour));
    // LineTo leaves out its end point. The top line still covers the corner, and p.right lies just
    // outside the tile.
    MoveToEx(dc, p.left, p.bottom - 1, nullptr);
    LineTo(dc, p.left, p.top);
    LineTo(dc, p.right, p.top);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT text{p.left + kTextMargin, p.top + 1, p.right - kTextMargin, p.bottom - 1};
    // Labels need at least three average characters of width and one line of height. With 7-pixel
    // characters a tile 24 pixels wide has 18 pixels for text and gets no label.
    if (text.right - text.left < 3 * metrics.tmAveCharWidth ||
        text.bottom - text.top < metrics.tmHeight)
        return;
    SetTextColor(dc, TextColourOn(colour));
    std::wstring label = Widen(map.LabelText(tile.index));
    DrawTextW(dc, label.data(), static_cast<int>(label.size()), &text,
              DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    // The change label goes on a second line, and only when two full lines fit.
    if (text.bottom - text.top < 2 * metrics.tmHeight)
        return;
    text.top += metrics.tmHeight;
    std::wstring change = Widen(map.ChangeLabelText(tile.index));
    DrawTextW(dc, change.data(), static_cast<int>(change.size()), &text,
              DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

} // namespace win32ui
