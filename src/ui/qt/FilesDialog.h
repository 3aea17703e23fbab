#pragma once
// The Qt window's list of the files behind a folder's change, from which a file is opened or its
// path copied. A dialog the caller runs and owns.

#include <string>
#include <vector>

#include <QDialog>

#include "ui/FormParts.h"

namespace qtwindow {

// The object name of the dialog's table, by which tests find it.
inline constexpr const char* kFilesTableName = "filesTable";

// What the dialog ends with besides Rejected (closed): the table's current row is the file.
inline constexpr int kOpenFile = 1;
inline constexpr int kCopyFilePath = 2;

// The files `rows` in a table headed by `title`, with `note` below it; Open (or a double click)
// ends it with kOpenFile, Copy path with kCopyFilePath.
[[nodiscard]] QDialog* MakeFilesDialog(const std::string& title, const std::vector<TFileRow>& rows,
                                       const std::string& note, QWidget* parent);

} // namespace qtwindow
