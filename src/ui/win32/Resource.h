#pragma once
// Numbers shared by the resource script and the window's code. Plain #defines: the resource
// compiler reads this file too.

// The program icon comes first, so that the shell shows it for the program file.
#define IDI_PROGRAM 1

// The six command pictures, in the order of the window's image list.
#define IDI_PICTURE_CHECK 11
#define IDI_PICTURE_LOAD 12
#define IDI_PICTURE_SAVE_AS 13
#define IDI_PICTURE_DEFAULT 14
#define IDI_PICTURE_HELP 15
#define IDI_PICTURE_QUESTION 16

// Commands: the five actions.
#define IDC_ACT_GO 101
#define IDC_ACT_LOAD 102
#define IDC_ACT_SAVE_AS 103
#define IDC_ACT_SAVE_AS_DEFAULT 104
#define IDC_ACT_HELP 105
// Short-cuts without a button: Esc stops a Check, Ctrl+Q closes the window.
#define IDC_ACT_CANCEL 106
#define IDC_ACT_CLOSE 107
// Ctrl+H: compare with a snapshot of the drive's history.
#define IDC_ACT_COMPARE 108

// The result list's row menu.
#define IDC_ROW_OPEN_FOLDER 111
#define IDC_ROW_COPY_PATH 112
#define IDC_ROW_COPY_ROW 113
#define IDC_ROW_FOLDER_HISTORY 114
#define IDC_ROW_FOLDER_FILES 115

// The list's view: folders' own changes, or subtree totals 1 to 5 levels deep (131-135).
#define IDC_VIEW_OWN_CHANGES 130
#define IDC_VIEW_SUBTREES 131
// The count the list compares: file lengths, or bytes on disk.
#define IDC_VIEW_COUNT_LENGTHS 140
#define IDC_VIEW_COUNT_DISK 141
// The map of the change beside the list, and its menu's own commands.
#define IDC_VIEW_MAP 142
#define IDC_MAP_GO_IN 150
#define IDC_MAP_UP 151

// Child windows.
#define IDC_LIST_VIEW 201
#define IDC_STATUS_BAR 202
#define IDC_PNL_TOP 203
#define IDC_TOOL_BAR 204
#define IDC_CBX_DRIVES 205
#define IDC_PNL_MORNAT 206
#define IDC_LBL_UNREADABLE 207
#define IDC_PROGRESS_TEXT 208
#define IDC_PROGRESS_BAR 209
#define IDC_MAP_VIEW 210
