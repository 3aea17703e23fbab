#pragma once
// The Qt window's two views of a drive's history: the chart of a folder over its snapshots, and
// the list of snapshots to compare with. Both are dialogs the caller runs and owns.

#include <string>
#include <vector>

#include <QDialog>
#include <QTableWidget>

#include "ui/FormParts.h"

namespace qtwindow {

// Object names of the dialogs' parts, by which tests find them.
inline constexpr const char* kChartName = "historyChart";
inline constexpr const char* kSnapshotTableName = "snapshotTable";

// A chart of `history`: the folder with its subfolders and its own files, one line each, over a
// time axis in local dates; the mouse on a point shows its figures.
[[nodiscard]] QDialog* MakeFolderHistoryDialog(const TFolderHistory& history, QWidget* parent);

// A table of rows to choose one from, read-only, named `name` for tests to find it.
[[nodiscard]] QTableWidget* MakeChoiceTable(const char* name);

// The snapshots `rows` in a table headed by `title`; on acceptance the table's current row is
// the one chosen. Damaged files are listed, greyed, and cannot be chosen.
[[nodiscard]] QDialog* MakeSnapshotDialog(const std::string& title,
                                          const std::vector<TSnapshotRow>& rows, QWidget* parent);

} // namespace qtwindow
