// The window procedures. The main window's goes to TSpaceWindow::HandleMessage; the top strip
// only draws its bevels and passes its children's notifications up; the maker panel draws its
// blue text and reports a click as a command of its own.

#include "ui/win32/WindowClasses.h"

#include "ui/win32/Resource.h"
#include "ui/win32/SpaceWindow.h"

namespace win32ui {

// Static members, so their addresses fit a window class's WNDPROC; the type holds no state.
struct TWindowProcs {
    static LRESULT CALLBACK Main(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK TopStrip(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK MakerPanel(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void PaintMaker(HWND window);
};

namespace {

HCURSOR Hand() {
    return LoadCursorW(nullptr, IDC_HAND);
}

// Each class is redrawn whole on any resize, through CS_HREDRAW and CS_VREDRAW, over a button-face
// background.
void Register(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HCURSOR cursor,
              HICON icon, HICON smallIcon) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.hIconSm = smallIcon;
    windowClass.hCursor = cursor;
    // A system colour is passed as a brush handle by its index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

// With LR_SHARED the system owns the icon, so nothing here destroys it; the metric pair picks the
// large or the small icon size.
HICON ProgramIcon(HINSTANCE instance, int metricX, int metricY) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                         GetSystemMetrics(metricX), GetSystemMetrics(metricY),
                                         LR_SHARED));
}

} // namespace

void TSpaceWindow::RegisterClasses(HINSTANCE instance) {
    WNDCLASSEXW known{};
    known.cbSize = sizeof known;
    // Registration happens once per instance. An existing main class is taken to mean all three
    // exist, so a second call does nothing.
    if (GetClassInfoExW(instance, kMainClass, &known))
        return;
    Register(instance, kMainClass, TWindowProcs::Main, LoadCursorW(nullptr, IDC_ARROW),
             ProgramIcon(instance, SM_CXICON, SM_CYICON),
             ProgramIcon(instance, SM_CXSMICON, SM_CYSMICON));
    Register(instance, kTopStripClass, TWindowProcs::TopStrip, LoadCursorW(nullptr, IDC_ARROW),
             nullptr, nullptr);
    Register(instance, kMakerPanelClass, TWindowProcs::MakerPanel, Hand(), nullptr, nullptr);
}

// Links each main window to its TSpaceWindow. The object pointer must arrive as the creation
// parameter and is kept in the window's user data for later messages.
LRESULT CALLBACK TWindowProcs::Main(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is the first message that carries the creation parameters, so frm_Space is set
    // before CreateWindow returns.
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<TSpaceWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->frm_Space = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TSpaceWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE, or after WM_NCDESTROY has cleared the link, find no
    // object and get default handling.
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // The link is cleared while this last message is still forwarded, so no message after it
    // reaches the object.
    if (message == WM_NCDESTROY)
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return self->HandleMessage(message, wParam, lParam);
}

// A lowered outer bevel and a raised inner one, one pixel each, around the tool bar and the
// maker panel; the notifications of the parts inside go on to the main window.
LRESULT CALLBACK TWindowProcs::TopStrip(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        RECT area{};
        GetClientRect(window, &area);
        DrawEdge(dc, &area, BDR_SUNKENOUTER | BDR_RAISEDINNER, BF_RECT);
        EndPaint(window, &paint);
        return 0;
    }
    // The bevel follows the whole client rectangle, so the old edges are repainted after a size
    // change.
    case WM_SIZE:
        InvalidateRect(window, nullptr, TRUE);
        break;
    case WM_COMMAND:
    case WM_NOTIFY:
        // Child controls notify their direct parent, so the strip hands these messages to the main
        // window and returns its answer.
        return SendMessageW(GetParent(window), message, wParam, lParam);
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Fills with the button-face colour, then centres the window text on one line in
// layout::kMakerColour. Text longer than 255 characters is cut by the fixed buffer.
void TWindowProcs::PaintMaker(HWND window) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT area{};
    GetClientRect(window, &area);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    // A window with no font falls back to the stock GUI font; the old object is restored before
    // EndPaint.
    HGDIOBJ oldFont = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, layout::kMakerColour);
    DrawTextW(dc, text, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    EndPaint(window, &paint);
}

// Blue text on the strip's colour; a click is a press and a release of the left button over
// the panel, as with a button.
LRESULT CALLBACK TWindowProcs::MakerPanel(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintMaker(window);
        return 0;
    case WM_SETFONT:
        // The font handle lives in the user data slot, which WM_GETFONT and PaintMaker read back;
        // before any WM_SETFONT it is zero.
        SetWindowLongPtrW(window, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
        // A nonzero low word of lParam asks for a redraw with the new font.
        if (LOWORD(lParam) != 0)
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return GetWindowLongPtrW(window, GWLP_USERDATA);
    case WM_LBUTTONDOWN:
        // The capture makes the release reach the panel even after the pointer has left it.
        SetCapture(window);
        return 0;
    case WM_LBUTTONUP: {
        // A release with no press on the panel, such as a drag begun elsewhere, is not a click.
        if (GetCapture() != window)
            return 0;
        ReleaseCapture();
        RECT area{};
        GetClientRect(window, &area);
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Only a release inside the client area counts, so dragging off the panel cancels the
        // click. The parent receives it as STN_CLICKED from IDC_PNL_MORNAT.
        if (PtInRect(&area, at))
            SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(IDC_PNL_MORNAT, STN_CLICKED),
                         reinterpret_cast<LPARAM>(window));
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// A tool bar subclass procedure that sets the cursor itself only while the pointer is over a
// button.
LRESULT CALLBACK HandOverButtons(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR /*id*/, DWORD_PTR /*data*/) {
    // wParam names the window under the pointer, so a child of the tool bar keeps its own cursor;
    // only the client area counts, not the border.
    if (message == WM_SETCURSOR && reinterpret_cast<HWND>(wParam) == window &&
        LOWORD(lParam) == HTCLIENT) {
        POINT at{};
        GetCursorPos(&at);
        ScreenToClient(window, &at);
        // A negative result means the point is on no button; the style check below also keeps
        // separators out.
        const auto index =
            static_cast<int>(SendMessageW(window, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&at)));
        TBBUTTON button{};
        if (index >= 0 &&
            SendMessageW(window, TB_GETBUTTON, static_cast<WPARAM>(index),
                         reinterpret_cast<LPARAM>(&button)) &&
            (button.fsStyle & BTNS_SEP) == 0) {
            SetCursor(Hand());
            // Returning TRUE stops default handling from resetting the arrow.
            return TRUE;
        }
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// Shows the hand anywhere in the client area of the window it subclasses; other hit areas keep
// their default cursor.
LRESULT CALLBACK HandOverAll(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                             UINT_PTR /*id*/, DWORD_PTR /*data*/) {
    if (message == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT) {
        SetCursor(Hand());
        return TRUE;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace win32ui
