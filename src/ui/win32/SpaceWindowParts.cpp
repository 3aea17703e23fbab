// What the window's behaviour asks of its parts (TFormParts): the status line, the drive box,
// the rows, and the dialogs and boxes, each with its texts, caption and buttons.

#include <algorithm>
#include <stdexcept>

#include "platform/win32/Wide.h"
#include "ui/FileFilter.h"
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

void TSpaceWindow::SetDrivesEnabled(bool enabled) {
    EnableWindow(CBx_Drives, enabled ? TRUE : FALSE);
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

// The virtual list learns only the number of rows; a scroll bar that the rows bring narrows the
// "Folder" column at once.
void TSpaceWindow::ShowRowCount() {
    ListView_SetImageList(ListView, marked_ ? RowMarks : nullptr, LVSIL_SMALL);
    ListView_SetItemCountEx(ListView, static_cast<int>(rows_.size()), LVSICF_NOSCROLL);
    InvalidateRect(ListView, nullptr, TRUE);
    FitColumns();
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

// Posted, so that the handler that asks for it has returned before the window goes.
void TSpaceWindow::CloseWindow() {
    PostMessageW(frm_Space, WM_CLOSE, 0, 0);
}

} // namespace win32ui
