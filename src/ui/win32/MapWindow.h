#pragma once
// The map of the change in plain Win32: a child window that draws Tfrm_Space's map with GDI (a
// heading with the shown folder, a tile for each folder below it) and hands the mouse and
// Backspace to the behaviour. Its tool tip names the tile under the pointer.

#include <functional>
#include <string>
#include <utility>

#include "ui/Tfrm_Space.h"
#include "ui/win32/Win32.h"

namespace win32ui {

inline constexpr const wchar_t* kMapClass = L"Varnhold.Map";

class TMapWindow {
public:
    // Creates the map, hidden, as a child of `parent` with the control id `id`.
    TMapWindow(HINSTANCE instance, HWND parent, int id, Tfrm_Space& form);
    TMapWindow(const TMapWindow&) = delete;
    TMapWindow& operator=(const TMapWindow&) = delete;

    [[nodiscard]] HWND Handle() const { return window_; }
    // The font of the heading and the labels; the window that owns it keeps it alive.
    void SetFont(HFONT font) { font_ = font; }
    // Called with a point of the map (in its client area) where the user asked for its menu,
    // and that point on the screen.
    void SetOnMenu(std::function<void(POINT inMap, POINT onScreen)> onMenu) {
        onMenu_ = std::move(onMenu);
    }
    // Lays the map out to the window's size, so that a point of it leads to the tile drawn there.
    void LayOut();
    [[nodiscard]] int HeadingHeight() const;
    // Draws the whole map into `dc`.
    void Paint(HDC dc);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void PaintBuffered();
    void PaintHeading(HDC dc, int width);
    void PaintTile(HDC dc, const treemap::DrawnTile& tile);
    void MakeToolTip();
    void FollowPointer(int x, int y);
    void ShowMenu(LPARAM where);

    HWND window_ = nullptr;
    HWND tip_ = nullptr;
    HFONT font_ = nullptr;
    Tfrm_Space& form_;
    std::function<void(POINT, POINT)> onMenu_;
    std::wstring hint_; // the tool tip's text, alive until it asks again
};

} // namespace win32ui
