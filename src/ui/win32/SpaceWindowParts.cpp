// What the window's behaviour asks of its parts (TFormParts): the status line, the drive box,
// the rows, and the dialogs and boxes, each with its texts, caption and buttons.

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/win32/Wide.h"
#include "report/ProgressText.h"
#include "report/Report.h"
#include "ui/FileFilter.h"
#include "ui/win32/HistoryDialogs.h"
#include "ui/win32/Resource.h"
#include "ui/win32/SpaceWindow.h"

namespace win32ui {

using platform::win32::Narrow;
using platform::win32::Widen;
namespace {

// Room for a path of the longest length Windows allows.
constexpr std::size_t kPathRoom = 32768;

} // namespace

// Painted at once: the status line tells what a long command is doing while it runs.
void TSpaceWindow::SetStatusText(const std::string& text) {
    SendMessageW(StatusBar, SB_SETTEXTW, SB_SIMPLEID,
                 reinterpret_cast<LPARAM>(Widen(text).c_str()));
    UpdateWindow(StatusBar);
}

// With a baseline to go by the bar shows its share (never full before the end: a drive may have
// grown); without one it runs as a marquee, showing only that the walk is alive.
void TSpaceWindow::SetProgress(std::optional<TWalkProgress> progress) {
    if (!progress) {
        KillTimer(frm_Space, kProgressTimer);
        pollingProgress_ = false;
        SendMessageW(ProgressBar, PBM_SETMARQUEE, FALSE, 0);
        ShowWindow(ProgressText, SW_HIDE);
        ShowWindow(ProgressBar, SW_HIDE);
        return;
    }
    SetWindowTextW(ProgressText, Widen(report::FoldersWalkedText(progress->folders)).c_str());
    const LONG_PTR style = GetWindowLongPtrW(ProgressBar, GWL_STYLE);
    const bool marquee = progress->expected == 0;
    if (marquee != ((style & PBS_MARQUEE) != 0)) {
        SendMessageW(ProgressBar, PBM_SETMARQUEE, FALSE, 0);
        SetWindowLongPtrW(ProgressBar, GWL_STYLE,
                          marquee ? style | PBS_MARQUEE : style & ~PBS_MARQUEE);
    }
    if (marquee) {
        SendMessageW(ProgressBar, PBM_SETMARQUEE, TRUE, 0);
    } else {
        constexpr std::uint64_t kSteps = 1000;
        const std::uint64_t share =
            report::WalkedShare(progress->folders, progress->expected, kSteps);
        SendMessageW(ProgressBar, PBM_SETRANGE32, 0, static_cast<LPARAM>(kSteps));
        SendMessageW(ProgressBar, PBM_SETPOS, static_cast<WPARAM>(share), 0);
    }
    ShowWindow(ProgressText, SW_SHOWNA);
    ShowWindow(ProgressBar, SW_SHOWNA);
    UpdateWindow(StatusBar);
    // Set once: setting it again would restart the interval, and it would never come.
    if (!pollingProgress_)
        pollingProgress_ =
            SetTimer(frm_Space, kProgressTimer, layout::kProgressPollMs, nullptr) != 0;
}

void TSpaceWindow::SetGoEnabled(bool enabled) {
    goEnabled_ = enabled;
    SendMessageW(ToolBar, TB_ENABLEBUTTON, IDC_ACT_GO, MAKELPARAM(enabled ? TRUE : FALSE, 0));
}

// CB_SETCURSEL sends no change notification, so no drive change runs from here.
void TSpaceWindow::SetDriveItems(const std::vector<std::string>& items, int chosen) {
    SendMessageW(CBx_Drives, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items)
        SendMessageW(CBx_Drives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
    SendMessageW(CBx_Drives, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

std::string TSpaceWindow::DriveText() const {
    const auto index = SendMessageW(CBx_Drives, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return {};
    const auto length = SendMessageW(CBx_Drives, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR)
        return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(CBx_Drives, CB_GETLBTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return Narrow(text);
}

// The drive box's tool in the tool bar's tip window; the tip window keeps its own copy.
void TSpaceWindow::SetDriveHint(const std::string& text) {
    const auto tips = reinterpret_cast<HWND>(SendMessageW(ToolBar, TB_GETTOOLTIPS, 0, 0));
    if (tips == nullptr)
        return;
    std::wstring hint = Widen(text);
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = GetParent(CBx_Drives);
    info.uId = reinterpret_cast<UINT_PTR>(CBx_Drives);
    info.lpszText = hint.data();
    SendMessageW(tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

// A disabled box loses the focus; a user who walks the drives with the arrow keys gets it back
// when the drive change is done, so that the next key reaches the box.
void TSpaceWindow::SetDrivesEnabled(bool enabled) {
    if (!enabled && GetFocus() == CBx_Drives)
        drivesHadFocus_ = true;
    EnableWindow(CBx_Drives, enabled ? TRUE : FALSE);
    if (enabled && std::exchange(drivesHadFocus_, false))
        SetFocus(CBx_Drives);
}

void TSpaceWindow::ClearRows() {
    rows_.clear();
    marked_ = false;
    ShowRowCount();
}

void TSpaceWindow::AppendRows(std::vector<TListRow> rows) {
    marked_ = marked_ || std::any_of(rows.begin(), rows.end(),
                                     [](const TListRow& row) { return row.unreadable; });
    if (rows_.empty())
        rows_ = std::move(rows);
    else
        rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                     std::make_move_iterator(rows.end()));
    ShowRowCount();
}

// An empty text hides the note and gives its line back to the list.
void TSpaceWindow::SetUnreadableNote(const std::string& text) {
    SetWindowTextW(lbl_Unreadable, Widen(text).c_str());
    ShowWindow(lbl_Unreadable, text.empty() ? SW_HIDE : SW_SHOW);
    InvalidateRect(lbl_Unreadable, nullptr, TRUE);
    Layout();
}

// The arrow of the sorted column in the list's header; the other column shows none.
void TSpaceWindow::SetSortIndicator(int column, bool descending) {
    HWND header = ListView_GetHeader(ListView);
    const int count = Header_GetItemCount(header);
    for (int i = 0; i < count; ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, i, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == column)
            item.fmt |= descending ? HDF_SORTDOWN : HDF_SORTUP;
        Header_SetItem(header, i, &item);
    }
}

void TSpaceWindow::SetPlaceholder(const std::string& text) {
    std::wstring placeholder = Widen(text);
    if (placeholder == placeholder_)
        return;
    placeholder_ = std::move(placeholder);
    InvalidateRect(ListView, nullptr, TRUE);
}

std::string TSpaceWindow::Placeholder() const {
    return Narrow(placeholder_);
}

// As UTF-16 text, the form every program on the system reads. Another program may hold the
// clipboard for a moment, so opening it is tried a few times.
void TSpaceWindow::CopyToClipboard(const std::string& text) {
    const std::wstring wide = Widen(text);
    bool open = false;
    for (int attempt = 0; attempt < 5 && !open; ++attempt) {
        open = OpenClipboard(frm_Space) != 0;
        if (!open)
            Sleep(20);
    }
    if (!open)
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "cannot open the clipboard");
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    void* place = memory != nullptr ? GlobalLock(memory) : nullptr;
    if (place != nullptr) {
        std::memcpy(place, wide.c_str(), bytes);
        GlobalUnlock(memory);
    }
    const bool put = place != nullptr && EmptyClipboard() != 0 &&
                     SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    const auto error = static_cast<int>(GetLastError());
    CloseClipboard();
    if (!put) {
        if (memory != nullptr)
            GlobalFree(memory); // still ours: the clipboard did not take it
        throw std::system_error(error, std::system_category(),
                                "cannot put the text on the clipboard");
    }
}

// The virtual list learns only the number of rows; a scroll bar that the rows bring narrows the
// "Folder" column at once.
void TSpaceWindow::ShowRowCount() {
    ListView_SetImageList(ListView, marked_ ? RowMarks : nullptr, LVSIL_SMALL);
    ListView_SetItemCountEx(ListView, static_cast<int>(rows_.size()), LVSICF_NOSCROLL);
    InvalidateRect(ListView, nullptr, TRUE);
    FitChangeToText();
}

std::optional<std::string> TSpaceWindow::ChooseFileToLoad(const std::string& folder) {
    return RunFileDialog(false, folder);
}

std::optional<std::string> TSpaceWindow::ChooseFileToSave(const std::string& folder) {
    return RunFileDialog(true, folder);
}

// Both dialogs: no read-only box, resizable, database files offered first, ".vnh" added to a
// name typed without extension. The open dialog takes only a file that is there (a typed name
// without a file would compare an empty base and show every folder as gone); the save dialog
// asks before it overwrites one. Neither changes the working folder.
std::optional<std::string> TSpaceWindow::RunFileDialog(bool save, const std::string& folder) {
    const std::wstring filter = DialogFilter();
    const std::wstring start = Widen(folder);
    const std::wstring title = Widen(save ? form::kSaveTitle : form::kLoadTitle);
    const std::wstring extension = Widen(form::kDefaultExtension);
    std::wstring file(kPathRoom, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = frm_Space;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = extension.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR |
                   (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    if ((save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog)) != 0)
        return Narrow(file.c_str());
    if (const DWORD failure = CommDlgExtendedError(); failure != 0)
        throw std::runtime_error("The file dialog could not be shown (dialog error " +
                                 std::to_string(failure) + ")");
    return std::nullopt; // cancelled
}

int TSpaceWindow::RunBox(const std::string& text, const wchar_t* caption, UINT style) {
    return MessageBoxW(frm_Space, Widen(text).c_str(), caption, style);
}

void TSpaceWindow::ShowInformation(const std::string& text) {
    RunBox(text, L"Information", MB_OK | MB_ICONINFORMATION);
}

// OK is the default button; Cancel, Esc and closing the box all answer no.
bool TSpaceWindow::Confirm(const std::string& text) {
    return RunBox(text, L"Confirm", MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1) == IDOK;
}

void TSpaceWindow::ShowError(const std::string& text) {
    RunBox(text, Widen(form::kApplicationTitle).c_str(), MB_OK | MB_ICONERROR);
}

void TSpaceWindow::ShowFolderHistory(const TFolderHistory& history) {
    RunFolderHistoryDialog(frm_Space, dpi_, history);
}

std::optional<std::size_t> TSpaceWindow::ChooseSnapshot(const std::string& title,
                                                        const std::vector<TSnapshotRow>& rows) {
    return RunSnapshotDialog(frm_Space, dpi_, title, rows);
}

std::optional<TFileChoice> TSpaceWindow::ChooseFile(const std::string& title,
                                                    const std::vector<TFileRow>& rows,
                                                    const std::string& note) {
    return RunFilesDialog(frm_Space, dpi_, title, rows, note);
}

// Posted, so that the handler that asks for it has returned before the window goes.
void TSpaceWindow::CloseWindow() {
    PostMessageW(frm_Space, WM_CLOSE, 0, 0);
}

} // namespace win32ui
