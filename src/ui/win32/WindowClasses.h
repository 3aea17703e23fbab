#pragma once
// The window classes of the main window and its two panels, and the cursor rules of the parts
// that show a hand over what can be clicked.

#include "ui/win32/Win32.h"

namespace win32ui {

inline constexpr const wchar_t* kMainClass = L"Varnhold.frm_Space";
inline constexpr const wchar_t* kTopStripClass = L"Varnhold.pnl_Top";
inline constexpr const wchar_t* kMakerPanelClass = L"Varnhold.pnl_Mornat";

// Subclass procedures: the hand pointer over the tool bar's buttons (not its gaps), and over the
// whole of a part.
LRESULT CALLBACK HandOverButtons(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR id, DWORD_PTR data);
LRESULT CALLBACK HandOverAll(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                             DWORD_PTR data);

} // namespace win32ui
