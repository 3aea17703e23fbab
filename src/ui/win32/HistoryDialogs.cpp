/*
 * Builds three modal Win32 dialogs from empty in-memory templates: a chart of a folder's own and
 * subtree bytes over its snapshots, a list of snapshots to compare with, and a list of a folder's
 * changed files. Each Run function fills a state struct on its own stack and passes its address as
 * the dialog's init parameter. Because the dialog is modal, that struct outlives it, and the
 * choice is read back after DialogBoxIndirectParamW returns. Each dialog procedure makes its child
 * controls on WM_INITDIALOG, sizes the dialog from design-dpi constants scaled to the given dpi,
 * and lays the children out again on every WM_SIZE. The chart keeps its state in a window
 * property, which ChartOf and PointTextAt read back; the two list dialogs keep theirs in
 * DWLP_USER.
 */
#include "ui/win32/HistoryDialogs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/win32/Wide.h"
#include "ui/HistoryText.h"

namespace win32ui {

using platform::win32::Narrow;
using platform::win32::Widen;

namespace {

// Every pixel constant below is at this dpi, and Scaled maps it to the dialog's dpi: kMargin 8 at
// 144 dpi becomes MulDiv(8, 144, 96) = 12.
constexpr int kDesignDpi = 96;
// Outer window sizes at design dpi; SizeDialog scales them and centres the window on its owner.
constexpr SIZE kChartSize{640, 420};
constexpr SIZE kSnapshotSize{520, 340};
constexpr int kMargin = 8;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kTextLine = 18;
// At most this many vertical time lines with labels, spread across the points.
constexpr int kMostDateLabels = 6;
constexpr int kPointRadius = 3;
constexpr COLORREF kSubtreeColour = RGB(32, 96, 192);
constexpr COLORREF kOwnColour = RGB(40, 150, 60);
constexpr COLORREF kGridColour = RGB(224, 224, 224);

// MulDiv multiplies in 64 bits and rounds, so kButtonWidth 80 at 120 dpi becomes exactly 100.
int Scaled(int pixels, UINT dpi) {
    return MulDiv(pixels, static_cast<int>(dpi), kDesignDpi);
}

// A dialog template with no items, in memory: the caption and the system's dialog font; the
// dialog makes and places its parts itself.
std::vector<WORD> EmptyTemplate(const std::wstring& caption) {
    // The zeroed fixed header gives no items and a zero position and size; SizeDialog sets the
    // real size later. The variable part is appended as WORDs: menu, class, caption, then the
    // point size and face name.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(words.data());
    // DS_SETFONT makes the dialog manager read the point size and face name appended after the
    // caption; the dialog's font then passes to each child in MakeChild.
    dialog->style =
        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    // Appends a string as UTF-16 words with the terminating zero the template format requires.
    const auto text = [&words](const std::wstring& value) {
        for (const wchar_t c : value)
            words.push_back(static_cast<WORD>(c));
        words.push_back(0);
    };
    words.push_back(0); // no menu
    words.push_back(0); // the dialog class
    text(caption);
    words.push_back(8); // points
    text(L"MS Shell Dlg");
    // The caller must keep this vector alive across DialogBoxIndirectParamW, which reads the
    // template from its data.
    return words;
}

// Children start at zero size and get their places from the Layout functions. The id travels in
// the HMENU slot, as child windows require, so GetDlgItem finds them.
HWND MakeChild(HWND dialog, const wchar_t* kind, const std::wstring& text, DWORD style, int id) {
    HWND child = CreateWindowExW(0, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                 dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
    // A window made with CreateWindowExW starts with the system font, so the dialog's font is
    // handed on explicitly.
    SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(SendMessageW(dialog, WM_GETFONT, 0, 0)),
                 FALSE);
    return child;
}

// Centres on the parent, or on the desktop when there is none; the 640 by 420 chart at 120 dpi
// becomes an 800 by 525 window.
void SizeDialog(HWND dialog, SIZE size, UINT dpi) {
    RECT owner{};
    GetWindowRect(GetParent(dialog) ? GetParent(dialog) : GetDesktopWindow(), &owner);
    const int width = Scaled(size.cx, dpi);
    const int height = Scaled(size.cy, dpi);
    SetWindowPos(dialog, nullptr, (owner.left + owner.right - width) / 2,
                 (owner.top + owner.bottom - height) / 2, width, height, SWP_NOZORDER);
}

SYSTEMTIME LocalTimeOf(std::int64_t moment) {
    // `moment` counts seconds since 1970 in UTC, and 11644473600 seconds lie between 1601 and
    // 1970. A moment of 0 therefore gives 116444736000000000 ticks.
    const std::int64_t ticks = (moment + 11644473600LL) * 10000000LL; // since 1601, in 100 ns
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME universal{};
    SYSTEMTIME local{};
    FileTimeToSystemTime(&utc, &universal);
    // When the zone conversion fails, the time is shown in UTC.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        local = universal;
    return local;
}

// A moment as the user's local date, in the user's short form.
std::wstring LocalDate(std::int64_t moment) {
    const SYSTEMTIME local = LocalTimeOf(moment);
    wchar_t text[80] = {};
    // A failed format call gives an empty string, so the axis or point text shows nothing for this
    // moment.
    if (GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, text, 80,
                        nullptr) == 0)
        return {};
    return text;
}

// A moment as the user's local hours and minutes.
std::wstring LocalTime(std::int64_t moment) {
    const SYSTEMTIME local = LocalTimeOf(moment);
    wchar_t text[80] = {};
    if (GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, text, 80) == 0)
        return {};
    return text;
}

// One comparable number per local calendar day, year * 10000 + month * 100 + day. Two moments on
// the same local day give equal numbers; form::ChartTimeLabels is handed this function.
std::int64_t LocalDay(std::int64_t moment) {
    const SYSTEMTIME local = LocalTimeOf(moment);
    return local.wYear * 10000LL + local.wMonth * 100LL + local.wDay;
}

// ---- The chart ------------------------------------------------------------------------------

struct ChartState {
    // Borrowed from RunFolderHistoryDialog's caller; it stays valid because the dialog is modal.
    const TFolderHistory* history;
    UINT dpi;
    // The unit every byte count is divided by before plotting, chosen from the largest figure.
    form::TByteUnit unit;
    double top; // of the value axis, in units
    // Whether the time axis shows dates or times of day.
    form::TimeLabels labels = form::TimeLabels::Dates;
};

// The chart's state hangs on its dialog under this name, which also tells a chart dialog from
// any other.
constexpr const wchar_t* kChartProperty = L"Varnhold.FolderHistory";

// Null before WM_INITDIALOG sets the property, after WM_DESTROY removes it, and for any window
// that is not a chart; every caller checks for that.
ChartState* StateOf(HWND dialog) {
    return static_cast<ChartState*>(GetPropW(dialog, kChartProperty));
}

// The area the lines are drawn in: room for the value labels on the left, the dates below, the
// legend above and the point's text, the note and the button at the bottom.
RECT PlotArea(HWND dialog, const ChartState& state) {
    RECT client{};
    GetClientRect(dialog, &client);
    const auto s = [&](int pixels) {
        return Scaled(pixels, state.dpi);
    };
    // Below the plot: the button and the two-line point text, plus two more lines when there is a
    // note. At 96 dpi with a note, below = 24 + 36 + 36 = 96, so the bottom edge sits 8 + 96 + 18
    // + 16 = 138 pixels above the client's bottom.
    const int below =
        kButtonHeight + 2 * kTextLine + (state.history->note.empty() ? 0 : 2 * kTextLine);
    return {client.left + s(70), client.top + s(kMargin + kTextLine + kMargin),
            client.right - s(48), client.bottom - s(kMargin + below + kTextLine + 2 * kMargin)};
}

using Span = form::TChartSpan;
// The moments at the axis's two ends, from form::ChartSpan; XOf maps them onto plot.left and
// plot.right.
Span TimeSpan(const ChartState& state) {
    return form::ChartSpan(state.history->points, state.labels);
}

// A linear map of time to x: with a plot from 100 to 600 and a span from 0 to 1000, moment 250
// gives 100 + round(250 * 500 / 1000) = 225.
int XOf(const RECT& plot, const Span& span, std::int64_t moment) {
    return plot.left + static_cast<int>(std::llround(static_cast<double>(moment - span.first) *
                                                     (plot.right - plot.left) /
                                                     static_cast<double>(span.last - span.first)));
}
// Bytes become units, then a share of the axis top. With 3 units, a top of 4 and a plot from 100
// to 500, y = 500 - round(0.75 * 400) = 200. Larger values sit higher because y grows downward.
int YOf(const RECT& plot, const ChartState& state, std::int64_t bytes) {
    const double share = static_cast<double>(bytes) / state.unit.bytes / state.top;
    return plot.bottom - static_cast<int>(std::lround(share * (plot.bottom - plot.top)));
}

void WriteText(HDC dc, int x, int y, const std::wstring& text, UINT align) {
    // The alignment makes (x, y) the named corner: TA_RIGHT | TA_TOP puts the text's top-right
    // corner there.
    SetTextAlign(dc, align);
    TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

void DrawAxes(HDC dc, const RECT& plot, const ChartState& state) {
    const TFolderHistory& history = *state.history;
    HPEN grid = CreatePen(PS_SOLID, 1, kGridColour);
    HGDIOBJ old = SelectObject(dc, grid);
    // Draws kChartSteps + 1 grid lines from the bottom to the top, each labelled at its left with
    // its value in units.
    for (int i = 0; i <= form::kChartSteps; ++i) {
        const double value = state.top * i / form::kChartSteps;
        const int y = plot.bottom - (plot.bottom - plot.top) * i / form::kChartSteps;
        MoveToEx(dc, plot.left, y, nullptr);
        LineTo(dc, plot.right, y);
        char label[32] = {};
        // The format comes from form::ChartFigureFormat and takes one double; snprintf cuts any
        // longer label to fit the 32 chars.
        std::snprintf(label, sizeof label, form::ChartFigureFormat(state.unit), value);
        WriteText(dc, plot.left - Scaled(6, state.dpi), y - Scaled(7, state.dpi), Widen(label),
                  TA_RIGHT | TA_TOP);
    }
    WriteText(dc, plot.left - Scaled(6, state.dpi), plot.top - Scaled(kTextLine + 4, state.dpi),
              Widen(state.unit.name), TA_RIGHT | TA_TOP);
    const Span span = TimeSpan(state);
    const std::size_t count = history.points.size();
    const std::size_t labels = std::min<std::size_t>(count, kMostDateLabels);
    // A label that would run into the one before (two snapshots close together) is left out.
    int labelledUpTo = plot.left - Scaled(100, state.dpi);
    for (std::size_t i = 0; i < labels; ++i) {
        // Spreads the labelled points evenly from first to last. With 11 points and 6 labels, the
        // indices are 0, 2, 4, 6, 8 and 10. A single point takes index 0, which avoids dividing by
        // zero.
        const std::size_t index = labels == 1 ? 0 : i * (count - 1) / (labels - 1);
        const std::int64_t moment = history.points[index].moment;
        const int x = XOf(plot, span, moment);
        MoveToEx(dc, x, plot.top, nullptr);
        LineTo(dc, x, plot.bottom);
        const std::wstring date =
            state.labels == form::TimeLabels::Times ? LocalTime(moment) : LocalDate(moment);
        SIZE extent{};
        GetTextExtentPoint32W(dc, date.c_str(), static_cast<int>(date.size()), &extent);
        // The grid line is drawn in any case. Its label is written only if its left edge lies more
        // than 8 scaled pixels past the right edge of the last label written.
        if (x - extent.cx / 2 <= labelledUpTo + Scaled(8, state.dpi))
            continue;
        WriteText(dc, x, plot.bottom + Scaled(4, state.dpi), date, TA_CENTER | TA_TOP);
        labelledUpTo = x + extent.cx / 2;
    }
    // The grid pen is deselected before it is deleted, so the frame uses the DC's earlier pen.
    // With PaintChart's NULL_BRUSH selected, Rectangle draws only the outline.
    SelectObject(dc, old);
    DeleteObject(grid);
    Rectangle(dc, plot.left - 1, plot.top - 1, plot.right + 1, plot.bottom + 1);
}

// `value` is a pointer to a member, so the same code draws either series; each point also gets a
// filled dot.
void DrawLine(HDC dc, const RECT& plot, const ChartState& state, COLORREF colour,
              std::int64_t TFolderHistoryPoint::*value) {
    const Span span = TimeSpan(state);
    std::vector<POINT> points;
    for (const TFolderHistoryPoint& point : state.history->points)
        points.push_back({XOf(plot, span, point.moment), YOf(plot, state, point.*value)});
    HPEN pen = CreatePen(PS_SOLID, Scaled(2, state.dpi), colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Polyline(dc, points.data(), static_cast<int>(points.size()));
    const int r = Scaled(kPointRadius, state.dpi);
    for (const POINT& at : points)
        Ellipse(dc, at.x - r, at.y - r, at.x + r + 1, at.y + r + 1);
    // Each object is selected out of the DC before it is deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// Above the plot: each series gets a short sample line, then its name. x then advances past that
// text, plus gaps, to the next pair.
void DrawLegend(HDC dc, const RECT& plot, const ChartState& state) {
    const auto s = [&](int pixels) {
        return Scaled(pixels, state.dpi);
    };
    int x = plot.left;
    const int y = s(kMargin);
    for (const auto& [colour, name] : {std::pair{kSubtreeColour, form::kSubtreeSeries},
                                       std::pair{kOwnColour, form::kOwnSeries}}) {
        HPEN pen = CreatePen(PS_SOLID, s(2), colour);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, x, y + s(7), nullptr);
        LineTo(dc, x + s(20), y + s(7));
        SelectObject(dc, old);
        DeleteObject(pen);
        const std::wstring text = Widen(name);
        WriteText(dc, x + s(26), y, text, TA_LEFT | TA_TOP);
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        x += s(26) + extent.cx + s(20);
    }
}

void PaintChart(HWND dialog, const ChartState& state) {
    PAINTSTRUCT paint{};
    // BeginPaint and EndPaint run even when nothing is drawn, which validates the invalid region
    // so WM_PAINT does not repeat.
    HDC dc = BeginPaint(dialog, &paint);
    HGDIOBJ oldFont =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const RECT plot = PlotArea(dialog, state);
    // A dialog shrunk past its margins leaves an empty or inverted plot area; then only the child
    // controls show.
    if (!state.history->points.empty() && plot.right > plot.left && plot.bottom > plot.top) {
        DrawAxes(dc, plot, state);
        DrawLine(dc, plot, state, kSubtreeColour, &TFolderHistoryPoint::subtree);
        DrawLine(dc, plot, state, kOwnColour, &TFolderHistoryPoint::own);
        DrawLegend(dc, plot, state);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
    EndPaint(dialog, &paint);
}

void LayoutChart(HWND dialog, const ChartState& state) {
    RECT client{};
    GetClientRect(dialog, &client);
    const auto s = [&](int pixels) {
        return Scaled(pixels, state.dpi);
    };
    const int buttonTop = client.bottom - s(kMargin + kButtonHeight);
    MoveWindow(GetDlgItem(dialog, IDCANCEL), client.right - s(kMargin + kButtonWidth), buttonTop,
               s(kButtonWidth), s(kButtonHeight), TRUE);
    // The note's height is 0 when the note is empty, which puts the point text straight above the
    // button.
    const int noteHeight = state.history->note.empty() ? 0 : s(2 * kTextLine);
    const int width = client.right - s(2 * kMargin);
    MoveWindow(GetDlgItem(dialog, kChartPointText), s(kMargin),
               buttonTop - s(kMargin) - noteHeight - s(2 * kTextLine), width, s(2 * kTextLine),
               TRUE);
    MoveWindow(GetDlgItem(dialog, kChartNote), s(kMargin), buttonTop - s(kMargin) - noteHeight,
               width, noteHeight, TRUE);
    // The plot area depends on the client size, so the whole chart is repainted after every
    // layout.
    InvalidateRect(dialog, nullptr, TRUE);
}

std::string PointText(const ChartState& state, const RECT& plot, int x) {
    const TFolderHistory& history = *state.history;
    if (history.points.empty())
        return {};
    const Span span = TimeSpan(state);
    // Picks the point nearest to x in screen pixels; on a tie, min_element keeps the earlier
    // point.
    const auto nearest = std::min_element(history.points.begin(), history.points.end(),
                                          [&](const auto& a, const auto& b) {
                                              return std::abs(XOf(plot, span, a.moment) - x) <
                                                     std::abs(XOf(plot, span, b.moment) - x);
                                          });
    std::string text =
        form::ChartPointText(Narrow(LocalDate(nearest->moment) + L" " + LocalTime(nearest->moment)),
                             *nearest, state.unit);
    // One line under the chart: the figures follow the date, set apart.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, "   ");
    return text;
}

INT_PTR CALLBACK ChartProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    ChartState* state = StateOf(dialog);
    switch (message) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<ChartState*>(lParam);
        // The property is set before SizeDialog, whose resize sends WM_SIZE, so that handler
        // already finds the state.
        SetPropW(dialog, kChartProperty, state);
        MakeChild(dialog, L"BUTTON", L"Close", BS_DEFPUSHBUTTON | WS_TABSTOP, IDCANCEL);
        MakeChild(dialog, L"STATIC", L"Rest the mouse on the chart to see a snapshot's figures.",
                  SS_LEFT | SS_NOPREFIX, kChartPointText);
        MakeChild(dialog, L"STATIC", Widen(state->history->note), SS_LEFT | SS_NOPREFIX,
                  kChartNote);
        SizeDialog(dialog, kChartSize, state->dpi);
        LayoutChart(dialog, *state);
        return TRUE;
    }
    case WM_SIZE:
        if (state)
            LayoutChart(dialog, *state);
        return TRUE;
    case WM_DESTROY:
        RemovePropW(dialog, kChartProperty);
        return FALSE;
    case WM_PAINT:
        if (!state)
            return FALSE;
        PaintChart(dialog, *state);
        return TRUE;
    case WM_MOUSEMOVE:
        if (state)
            SetDlgItemTextW(
                dialog, kChartPointText,
                Widen(PointText(*state, PlotArea(dialog, *state), GET_X_LPARAM(lParam))).c_str());
        return TRUE;
    case WM_COMMAND:
        // Enter (IDOK), Esc and the Close button (IDCANCEL) all end the chart the same way; it
        // returns no choice.
        if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

// ---- The snapshots ----------------------------------------------------------------------------

struct SnapshotState {
    // All three pointers are borrowed from RunSnapshotDialog's caller.
    const std::string* title;
    const std::vector<TSnapshotRow>* rows;
    UINT dpi;
    // Set only by Compare, and only when an undamaged row is selected.
    std::optional<std::size_t> chosen;
};

// A column of a dialog's list: its title, its width at the design's dpi, and its alignment.
struct ListColumn {
    const wchar_t* title;
    int width;
    int format; // LVCFMT_LEFT or LVCFMT_RIGHT
};

// Makes the list `id` of `dialog` with `columns`, a row of texts for each of `rows`, and row
// `selected` (when there is one) selected and in view.
HWND MakeList(HWND dialog, int id, const std::array<ListColumn, 3>& columns,
              const std::vector<std::array<std::wstring, 3>>& rows, int selected, UINT dpi) {
    HWND list =
        MakeChild(dialog, WC_LISTVIEWW, L"",
                  LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, id);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (int i = 0; i < 3; ++i) {
        const ListColumn& shown = columns[static_cast<std::size_t>(i)];
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = shown.format;
        column.cx = Scaled(shown.width, dpi);
        column.pszText = const_cast<wchar_t*>(shown.title);
        ListView_InsertColumn(list, i, &column);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The texts are copied because LVITEMW takes non-const pointers. The list view keeps its
        // own copy of each text, so this copy may go after each pass.
        std::array<std::wstring, 3> texts = rows[i];
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        // Rows go in order at their own index, so item i is rows[i]. The WM_COMMAND handlers rely
        // on that when they index the rows with the selected item.
        item.iItem = static_cast<int>(i);
        item.pszText = texts[0].data();
        ListView_InsertItem(list, &item);
        ListView_SetItemText(list, static_cast<int>(i), 1, texts[1].data());
        ListView_SetItemText(list, static_cast<int>(i), 2, texts[2].data());
    }
    if (selected >= 0) {
        // The focused state goes with the selection, so the arrow keys start from that row.
        ListView_SetItemState(list, selected, LVIS_FOCUSED | LVIS_SELECTED,
                              LVIS_FOCUSED | LVIS_SELECTED);
        ListView_EnsureVisible(list, selected, FALSE);
    }
    return list;
}

HWND MakeSnapshotList(HWND dialog, const std::vector<TSnapshotRow>& rows, UINT dpi) {
    std::vector<std::array<std::wstring, 3>> texts;
    for (const TSnapshotRow& row : rows)
        texts.push_back({Widen(row.moment), Widen(row.total), Widen(row.change)});
    // The newest snapshot that can be chosen, so that Enter compares with it at once.
    int newest = -1;
    // Walks back from the last row. For rows [fine, fine, damaged], newest is 1; if every row is
    // damaged it stays -1 and nothing is selected.
    for (std::size_t i = rows.size(); i > 0 && newest < 0; --i) {
        if (!rows[i - 1].damaged)
            newest = static_cast<int>(i - 1);
    }
    return MakeList(dialog, kSnapshotList,
                    {ListColumn{L"Snapshot", 190, LVCFMT_LEFT},
                     {L"Total bytes", 120, LVCFMT_RIGHT},
                     {L"Change", 150, LVCFMT_RIGHT}},
                    texts, newest, dpi);
}

void LayoutSnapshots(HWND dialog, UINT dpi) {
    RECT client{};
    GetClientRect(dialog, &client);
    const auto s = [&](int pixels) {
        return Scaled(pixels, dpi);
    };
    const int buttonTop = client.bottom - s(kMargin + kButtonHeight);
    MoveWindow(GetDlgItem(dialog, IDCANCEL), client.right - s(kMargin + kButtonWidth), buttonTop,
               s(kButtonWidth), s(kButtonHeight), TRUE);
    // Compare sits just left of Cancel in the bottom-right corner; the heading takes two lines at
    // the top, and the list fills the space between.
    MoveWindow(GetDlgItem(dialog, IDOK), client.right - s(2 * (kMargin + kButtonWidth)), buttonTop,
               s(kButtonWidth), s(kButtonHeight), TRUE);
    MoveWindow(GetDlgItem(dialog, kSnapshotHeading), s(kMargin), s(kMargin),
               client.right - s(2 * kMargin), s(2 * kTextLine), TRUE);
    const int listTop = s(kMargin + 2 * kTextLine + 4);
    MoveWindow(GetDlgItem(dialog, kSnapshotList), s(kMargin), listTop,
               client.right - s(2 * kMargin), buttonTop - s(kMargin) - listTop, TRUE);
}

INT_PTR CALLBACK SnapshotProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<SnapshotState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<SnapshotState*>(lParam);
        // Before WM_INITDIALOG this slot reads 0, so state is null for earlier messages; the
        // handlers check for that.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        MakeChild(dialog, L"STATIC", Widen(*state->title), SS_LEFT | SS_NOPREFIX, kSnapshotHeading);
        HWND list = MakeSnapshotList(dialog, *state->rows, state->dpi);
        MakeChild(dialog, L"BUTTON", L"Compare", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK);
        MakeChild(dialog, L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL);
        SizeDialog(dialog, kSnapshotSize, state->dpi);
        LayoutSnapshots(dialog, state->dpi);
        SetFocus(list);
        return FALSE; // the focus is set
    }
    case WM_SIZE:
        if (state)
            LayoutSnapshots(dialog, state->dpi);
        return TRUE;
    case WM_NOTIFY: {
        const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
        // A double click posts IDOK, so it passes through the same damaged-row check as the
        // Compare button.
        if (header.idFrom == static_cast<UINT_PTR>(kSnapshotList) && header.code == NM_DBLCLK)
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && state) {
            const int index =
                ListView_GetNextItem(GetDlgItem(dialog, kSnapshotList), -1, LVNI_SELECTED);
            // With no selection or a damaged row, the dialog still ends with IDOK but leaves
            // chosen empty, so RunSnapshotDialog returns nullopt, as it does for Cancel.
            if (index >= 0 && !(*state->rows)[static_cast<std::size_t>(index)].damaged)
                state->chosen = static_cast<std::size_t>(index);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

// ---- The files of a folder ---------------------------------------------------------------------

constexpr SIZE kFilesSize{560, 320};
// The space between neighbouring buttons at design dpi.
constexpr int kButtonGap = 6;

struct FilesState {
    const std::string* title;
    const std::vector<TFileRow>* rows;
    const std::string* note;
    UINT dpi;
    // Set only by Open or Copy path while a row is selected.
    std::optional<TFileChoice> chosen;
};

HWND MakeFilesList(HWND dialog, const std::vector<TFileRow>& rows, UINT dpi) {
    std::vector<std::array<std::wstring, 3>> texts;
    for (const TFileRow& row : rows)
        texts.push_back({Widen(row.change), Widen(row.status), Widen(row.name)});
    return MakeList(dialog, kFilesList,
                    {ListColumn{L"Change", 100, LVCFMT_RIGHT},
                     {L"Status", 70, LVCFMT_LEFT},
                     {L"File", 340, LVCFMT_LEFT}},
                    texts, rows.empty() ? -1 : 0, dpi);
}

void LayoutFiles(HWND dialog, UINT dpi) {
    RECT client{};
    GetClientRect(dialog, &client);
    const auto s = [&](int pixels) {
        return Scaled(pixels, dpi);
    };
    const int buttonTop = client.bottom - s(kMargin + kButtonHeight);
    // The buttons are placed right to left. With a client right edge of 544 at 96 dpi, Close sits
    // at 456, Copy path at 370 and Open at 284.
    int right = client.right - s(kMargin);
    for (const int id : {IDCANCEL, kFilesCopyPath, IDOK}) {
        right -= s(kButtonWidth);
        MoveWindow(GetDlgItem(dialog, id), right, buttonTop, s(kButtonWidth), s(kButtonHeight),
                   TRUE);
        right -= s(kButtonGap);
    }
    // The note is one line just above the buttons; the list fills from the top margin down to
    // above the note.
    const int noteTop = buttonTop - s(kMargin + kTextLine);
    MoveWindow(GetDlgItem(dialog, kFilesNote), s(kMargin), noteTop, client.right - s(2 * kMargin),
               s(kTextLine), TRUE);
    MoveWindow(GetDlgItem(dialog, kFilesList), s(kMargin), s(kMargin),
               client.right - s(2 * kMargin), noteTop - s(2 * kMargin), TRUE);
}

INT_PTR CALLBACK FilesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<FilesState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<FilesState*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        HWND list = MakeFilesList(dialog, *state->rows, state->dpi);
        MakeChild(dialog, L"STATIC", Widen(*state->note), SS_LEFT | SS_NOPREFIX, kFilesNote);
        // With no rows, Open and Copy path start disabled, so only Close can end the dialog.
        const DWORD usable = state->rows->empty() ? WS_DISABLED : 0;
        MakeChild(dialog, L"BUTTON", L"Open", BS_DEFPUSHBUTTON | WS_TABSTOP | usable, IDOK);
        MakeChild(dialog, L"BUTTON", L"Copy path", BS_PUSHBUTTON | WS_TABSTOP | usable,
                  kFilesCopyPath);
        MakeChild(dialog, L"BUTTON", L"Close", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL);
        SizeDialog(dialog, kFilesSize, state->dpi);
        LayoutFiles(dialog, state->dpi);
        SetFocus(list);
        return FALSE; // the focus is set
    }
    case WM_SIZE:
        if (state)
            LayoutFiles(dialog, state->dpi);
        return TRUE;
    case WM_NOTIFY: {
        const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
        if (header.idFrom == static_cast<UINT_PTR>(kFilesList) && header.code == NM_DBLCLK)
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    case WM_COMMAND: {
        const int command = LOWORD(wParam);
        if ((command == IDOK || command == kFilesCopyPath) && state) {
            const int index =
                ListView_GetNextItem(GetDlgItem(dialog, kFilesList), -1, LVNI_SELECTED);
            if (index >= 0)
                state->chosen = TFileChoice{static_cast<std::size_t>(index),
                                            command == IDOK ? TFileChoice::Action::Open
                                                            : TFileChoice::Action::CopyPath};
            // The dialog's result is the command id, but RunFilesDialog reads only state.chosen.
            EndDialog(dialog, command);
            return TRUE;
        }
        if (command == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

} // namespace

void RunFolderHistoryDialog(HWND owner, UINT dpi, const TFolderHistory& history) {
    // The unit, top and labels given here are replaced below, once the points have been read.
    ChartState state{&history, dpi, form::ChartUnit(0), 1, form::TimeLabels::Dates};
    std::int64_t largest = 0;
    // The largest own or subtree figure picks the unit and the axis top. With no points it stays
    // 0, and ChartUnit(0) and ChartTop(0) are used.
    for (const TFolderHistoryPoint& point : history.points)
        largest = std::max({largest, point.own, point.subtree});
    state.unit = form::ChartUnit(largest);
    state.top = form::ChartTop(static_cast<double>(largest) / state.unit.bytes);
    state.labels = form::ChartTimeLabels(history.points, LocalDay);
    const std::vector<WORD> dialog = EmptyTemplate(Widen(history.title));
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                            reinterpret_cast<const DLGTEMPLATE*>(dialog.data()), owner, ChartProc,
                            reinterpret_cast<LPARAM>(&state));
}

// The history shown by an open chart dialog, or null for any other window.
const TFolderHistory* ChartOf(HWND dialog) {
    const ChartState* state = StateOf(dialog);
    return state ? state->history : nullptr;
}

// The same text the hover line shows for client x, or an empty string when `dialog` is not a
// chart.
std::string PointTextAt(HWND dialog, int x) {
    const ChartState* state = StateOf(dialog);
    return state ? PointText(*state, PlotArea(dialog, *state), x) : std::string{};
}

std::optional<std::size_t> RunSnapshotDialog(HWND owner, UINT dpi, const std::string& title,
                                             const std::vector<TSnapshotRow>& rows) {
    SnapshotState state{&title, &rows, dpi, std::nullopt};
    // The caption is always kCompareTitle; `title` becomes the heading above the list.
    const std::vector<WORD> dialog = EmptyTemplate(Widen(form::kCompareTitle));
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                            reinterpret_cast<const DLGTEMPLATE*>(dialog.data()), owner,
                            SnapshotProc, reinterpret_cast<LPARAM>(&state));
    // Empty after Cancel or Esc, and after Compare with no selection or a damaged row.
    return state.chosen;
}

std::optional<TFileChoice> RunFilesDialog(HWND owner, UINT dpi, const std::string& title,
                                          const std::vector<TFileRow>& rows,
                                          const std::string& note) {
    FilesState state{&title, &rows, &note, dpi, std::nullopt};
    // Here `title` is the caption itself, and `note` goes in the line above the buttons.
    const std::vector<WORD> dialog = EmptyTemplate(Widen(title));
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                            reinterpret_cast<const DLGTEMPLATE*>(dialog.data()), owner, FilesProc,
                            reinterpret_cast<LPARAM>(&state));
    return state.chosen;
}

} // namespace win32ui
