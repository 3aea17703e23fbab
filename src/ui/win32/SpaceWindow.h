#pragma once
// Varnhold's main window in plain Win32 (common controls 6). It builds every part of the window
// under its name, routes each event to its handler in Tfrm_Space and implements TFormParts for
// it; it holds no behaviour of its own beyond looks.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/FormParts.h"
#include "ui/Tfrm_Space.h"
#include "ui/win32/MapWindow.h"
#include "ui/win32/Win32.h"

namespace win32ui {

// Sizes in pixels at 96 pixels per inch; the window scales them to its monitor's density.
namespace layout {
inline constexpr int kDesignDpi = 96;
inline constexpr int kClientWidth = 481;
inline constexpr int kClientHeight = 251;
inline constexpr int kTopHeight = 29;
inline constexpr int kBevels = 2; // the top strip's lowered and raised bevel, one pixel each
inline constexpr int kToolBarHeight = 25;
inline constexpr int kMakerWidth = 87;
inline constexpr int kStatusHeight = 19;
inline constexpr int kNoteHeight = 19; // the line under the list about unreadable folders
inline constexpr int kChangeWidth = 100;
inline constexpr int kCellPadding = 12; // the list's room around a cell's text, both sides
inline constexpr int kButtonWidth = 23;
inline constexpr int kButtonHeight = 22;
inline constexpr int kPicture = 16;
inline constexpr int kSeparator = 8;
inline constexpr int kDriveBoxWidth = 40;
inline constexpr int kDriveBoxHeight = 21;
inline constexpr int kDriveBoxTop = 2;
inline constexpr int kDriveItemHeight = 13;
inline constexpr int kDriveItemsShown = 10;
inline constexpr int kFontHeight = 11;
// The walk's progress at the status bar's right end, left of the size grip.
inline constexpr int kProgressBarWidth = 120;
inline constexpr int kProgressTextWidth = 110;
inline constexpr UINT kProgressPollMs = 100; // ten looks a second: plenty, and free for the walk
// The face where the system names no message font.
inline constexpr const wchar_t* kFontName = L"MS Sans Serif";
inline constexpr COLORREF kMakerColour = RGB(0, 0, 255);
} // namespace layout

// The timer that asks the behaviour for a walk's figures while the progress shows.
inline constexpr UINT_PTR kProgressTimer = 1;
// Posted once the user has dragged a divider of the list's header and the header has taken it.
inline constexpr UINT kFitColumnsMessage = WM_APP + 1;

// A command with its texts, picture and short-cut. Captions show nowhere on screen, since the
// tool bar shows pictures only; hints show as tool tips.
struct TAction {
    int command;
    const wchar_t* caption;
    const wchar_t* hint;
    int picture;
    UINT key; // a plain function key, or 0 for none
    void (Tfrm_Space::*handler)();
};

// One item of the tool bar: a button showing an action, or a gap of `width` (a separator, or
// the place of the drive box).
struct TToolItem {
    const char* name;
    int command; // 0 for a separator
    int width;   // at 96 pixels per inch
};

class TSpaceWindow final : private TFormParts {
public:
    // Creates the window with all its parts, hidden. Throws when Windows refuses a part.
    explicit TSpaceWindow(HINSTANCE instance, TFormServices services = TFormServices::System());
    ~TSpaceWindow() override;
    TSpaceWindow(const TSpaceWindow&) = delete;
    TSpaceWindow& operator=(const TSpaceWindow&) = delete;

    // Runs the creation handler; call once, before the window is first shown.
    void Create();
    // Shows the window, centred where it was placed at creation, with the list focused.
    void Show(int showCommand);
    // Called once the window has gone (closed by the user or by the behaviour).
    void SetOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

    // The row menu of the list's row `row` (Open folder, Copy path, Copy row, then the drive's
    // history: History of this folder, Compare with an earlier snapshot); the caller destroys it.
    [[nodiscard]] HMENU MakeRowMenu(int row);
    // The list's context menu: the row menu of `row` (none: the empty area or the header), then
    // the choice between folders' own changes and subtree totals. The caller destroys it.
    [[nodiscard]] HMENU MakeListMenu(int row);
    // The map's context menu at its pixel (`x`, `y`): going in and up, the history of the tile's
    // folder, then what the list's menu offers. The caller destroys it.
    [[nodiscard]] HMENU MakeMapMenu(int x, int y);
    // Runs a command of the map's menu chosen at (`x`, `y`).
    void RunMapCommand(int x, int y, int command);
    // Lays the map out to its size, so that a point of it leads to the tile drawn there.
    void LayOutMap() { map_->LayOut(); }
    // What the empty list shows; empty when nothing.
    [[nodiscard]] std::string Placeholder() const;

    // Gives `message` to the short-cuts and the keyboard navigation between parts; true when
    // one of them has used it and it must not be dispatched again.
    bool PreTranslate(MSG& message);

    [[nodiscard]] Tfrm_Space& Form() { return form_; }
    [[nodiscard]] TFormParts& Parts() { return *this; }
    // `pixels` at 96 pixels per inch, at the window's density.
    [[nodiscard]] int Scale(int pixels) const;

    static const std::array<TAction, 5>& Actions();
    // The filter of both file dialogs in the form GetOpenFileName takes: pairs ended by zeros.
    [[nodiscard]] static std::wstring DialogFilter();

    // The parts, by the names the window's behaviour was designed with: handles owned by the
    // window, public like a form designer's fields so that tests can look at them.
    HWND frm_Space = nullptr;
    HWND ListView = nullptr;
    HIMAGELIST ImageList = nullptr;
    HWND StatusBar = nullptr;
    HWND pnl_Top = nullptr;
    HWND ToolBar = nullptr;
    HWND CBx_Drives = nullptr;
    HWND pnl_Mornat = nullptr;
    HWND lbl_Unreadable = nullptr; // how many folders the last walk could not read
    HIMAGELIST RowMarks = nullptr; // the mark of a row whose folder could not be read
    // In the status bar while a Check walks: the folders walked, and the share of the baseline.
    HWND ProgressText = nullptr;
    HWND ProgressBar = nullptr;
    // The map of the change, beside the list while the list's menu shows it.
    HWND MapView = nullptr;

private:
    friend struct TWindowProcs;

    // Construction and looks, by concern.
    static void RegisterClasses(HINSTANCE instance);
    void MakeParts();
    void MakeToolBar();
    void MakeDriveBox();
    void MakeList();
    void MakeMap();
    [[nodiscard]] bool MapVisible() const;
    void MakeStatusBar();
    void MakeToolTips();
    void MakeShortCuts();
    void ApplyDpi(UINT dpi);
    [[nodiscard]] LOGFONTW MessageFont() const;
    void MakeFonts();
    void MakePictures();
    void MakeRowMarks();
    void FillToolBar();
    void PlaceDriveBox();
    void SizeAndCentre();
    void Layout();
    void LayoutTopStrip();
    void FitColumns();
    // Widens "Change" to its widest text when it is narrower.
    void FitChangeToText();
    void KeepDraggedWidth(const NMHEADERW& header);
    void LayoutProgress();

    // Events.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void HandleCommand(int command, int code);
    LRESULT HandleNotify(NMHDR& header);
    LRESULT HandleListNotify(NMHDR& header);
    void GiveRowText(NMLVDISPINFOW& info);
    void ShowRowMenu(HWND source, LPARAM where);
    void RunRowCommand(int row, int command);
    void AddViewChoices(HMENU menu);
    // Runs a choice of AddViewChoices; false when `command` is none of them.
    bool RunViewChoice(int command);
    void GiveInfoTip(NMLVGETINFOTIPW& tip);
    [[nodiscard]] int FocusedRow() const;
    [[nodiscard]] bool DriveBoxDropped() const;
    bool RunShortCut(MSG& message);
    [[nodiscard]] bool IsShortCut(const MSG& message) const;
    void PaintPlaceholder(HDC dc);
    static LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR self);
    void DrawNote(const DRAWITEMSTRUCT& item);
    void HandleDpiChanged(UINT dpi, const RECT& suggested);
    void HandleActivate(bool active);

    // TFormParts
    void SetStatusText(const std::string& text) override;
    void SetProgress(std::optional<TWalkProgress> progress) override;
    void SetGoEnabled(bool enabled) override;
    void SetDriveItems(const std::vector<std::string>& items, int chosen) override;
    [[nodiscard]] std::string DriveText() const override;
    void SetDriveHint(const std::string& text) override;
    void SetDrivesEnabled(bool enabled) override;
    void ClearRows() override;
    void AppendRows(std::vector<TListRow> rows) override;
    void SetUnreadableNote(const std::string& text) override;
    void SetSortIndicator(int column, bool descending) override;
    void SetPlaceholder(const std::string& text) override;
    void CopyToClipboard(const std::string& text) override;
    void SelectRow(int row) override;
    void ShowMap(bool shown) override;
    void RedrawMap() override;
    [[nodiscard]] std::optional<std::string> ChooseFileToLoad(const std::string& folder) override;
    [[nodiscard]] std::optional<std::string> ChooseFileToSave(const std::string& folder) override;
    void ShowInformation(const std::string& text) override;
    [[nodiscard]] bool Confirm(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void ShowFolderHistory(const TFolderHistory& history) override;
    [[nodiscard]] std::optional<std::size_t>
    ChooseSnapshot(const std::string& title, const std::vector<TSnapshotRow>& rows) override;
    [[nodiscard]] std::optional<TFileChoice> ChooseFile(const std::string& title,
                                                        const std::vector<TFileRow>& rows,
                                                        const std::string& note) override;
    void CloseWindow() override;

    [[nodiscard]] std::optional<std::string> RunFileDialog(bool save, const std::string& folder);
    int RunBox(const std::string& text, const wchar_t* caption, UINT style);
    void ShowRowCount();

    HINSTANCE instance_;
    Tfrm_Space form_;
    std::function<void()> onClosed_;
    UINT dpi_ = layout::kDesignDpi;
    HFONT font_ = nullptr;
    HFONT boldFont_ = nullptr;
    HICON mark_ = nullptr; // the unreadable mark at this density
    HACCEL shortCuts_ = nullptr;
    std::vector<ACCEL> shortCutKeys_; // the table's keys, to know one before it is translated
    HWND focused_ = nullptr;          // the part that had the focus when the window was deactivated
    bool goEnabled_ = true;
    bool drivesHadFocus_ = false;  // the drive box had the focus when it was disabled
    bool pollingProgress_ = false; // the progress timer runs
    // The rows of the list; the list view is virtual and asks for the texts it shows.
    std::vector<TListRow> rows_;
    bool marked_ = false; // some row is of a folder that could not be read
    // The width of "Change" as its texts or the user made it, at this density; never less than
    // its usual width.
    int changeWidth_ = 0;
    std::wstring rowText_; // the text last given to the list view, alive until it asks again
    std::wstring placeholder_;
    std::unique_ptr<TMapWindow> map_;
};

} // namespace win32ui
