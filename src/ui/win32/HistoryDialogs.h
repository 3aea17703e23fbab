#pragma once
// The Win32 window's views of a drive's history: the chart of a folder over its snapshots,
// drawn with GDI, the list of snapshots to compare with, and the files behind a folder's change.
// All are modal dialogs made from templates in memory, so they need no resources.

#include <optional>
#include <string>
#include <vector>

#include "ui/FormParts.h"
#include "ui/win32/Win32.h"

namespace win32ui {

// Parts of the dialogs, by which tests find them.
inline constexpr int kChartPointText = 301; // what the point under the mouse holds
inline constexpr int kChartNote = 302;
inline constexpr int kSnapshotList = 303;
inline constexpr int kSnapshotHeading = 304;
inline constexpr int kFilesList = 305;
inline constexpr int kFilesNote = 306;
inline constexpr int kFilesCopyPath = 307;

// Shows the chart of `history` until the user closes it; `dpi` sizes it like its owner.
void RunFolderHistoryDialog(HWND owner, UINT dpi, const TFolderHistory& history);
// The history a chart dialog shows; null for any other window.
[[nodiscard]] const TFolderHistory* ChartOf(HWND dialog);
// The text of the point nearest to `x` (client pixels of the chart dialog), as it shows while
// the mouse is there; empty when the chart has no point.
[[nodiscard]] std::string PointTextAt(HWND dialog, int x);

// The snapshots `rows` under `title`: the index of the one chosen, none when cancelled or when
// a damaged file was chosen.
[[nodiscard]] std::optional<std::size_t> RunSnapshotDialog(HWND owner, UINT dpi,
                                                           const std::string& title,
                                                           const std::vector<TSnapshotRow>& rows);

// The files `rows` of a folder in a dialog titled `title`, with `note` below them: the file
// chosen with Open (or a double click) or Copy path; none when the dialog was closed.
[[nodiscard]] std::optional<TFileChoice> RunFilesDialog(HWND owner, UINT dpi,
                                                        const std::string& title,
                                                        const std::vector<TFileRow>& rows,
                                                        const std::string& note);

} // namespace win32ui
