#pragma once
// The parts of the main window that its behaviour (Tfrm_Space) talks to. A toolkit window
// implements this; the tests implement it with a fake that answers dialogs and boxes, so the
// behaviour runs without a display and without a person.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One row of the result list as shown: the "Folder" column and the "Change" column.
struct TListRow {
    std::string caption;
    std::string change;
    // The folder could not be read now: it counts 0 and the list marks it.
    bool unreadable = false;
    bool operator==(const TListRow&) const = default;
};

// How far a walk has come: folders walked so far, and the folders it is expected to walk (the
// baseline's count; 0 when there is none to go by).
struct TWalkProgress {
    std::uint64_t folders = 0;
    std::uint64_t expected = 0;
    bool operator==(const TWalkProgress&) const = default;
};

// A folder over the drive's history, for its chart: in each snapshot that lists the folder, the
// bytes of its own files and those of its whole subtree.
struct TFolderHistoryPoint {
    std::int64_t moment = 0; // seconds since 1970 UTC
    std::int64_t own = 0;
    std::int64_t subtree = 0;
    bool operator==(const TFolderHistoryPoint&) const = default;
};
struct TFolderHistory {
    std::string title;
    std::vector<TFolderHistoryPoint> points; // oldest first
    // What the chart leaves out and why (damaged snapshots, snapshots without the folder).
    std::string note;
};

// One snapshot of the drive's history as the list to choose from shows it.
struct TSnapshotRow {
    std::string moment; // the walk's local time
    std::string total;  // the bytes of every folder
    std::string change; // since the snapshot before
    // A file of the history that cannot be read: `moment` names it, `change` tells why.
    bool damaged = false;
    bool operator==(const TSnapshotRow&) const = default;
};

// A file of a folder whose change is shown, as the files' dialog lists it.
struct TFileRow {
    std::string change; // "+4.0 MiB"
    std::string status; // "new", "gone", "grown", "shrunk"
    std::string name;
    bool operator==(const TFileRow&) const = default;
};

// What the user chose to do with a file of that dialog.
struct TFileChoice {
    enum class Action { Open, CopyPath };
    std::size_t row = 0;
    Action action = Action::Open;
};

class TFormParts {
public:
    virtual ~TFormParts() = default;

    // The one text of the status line.
    virtual void SetStatusText(const std::string& text) = 0;
    // The progress shown beside the status text; none hides it. While it shows, the window asks
    // Tfrm_Space::PollProgress now and then for the latest figures.
    virtual void SetProgress(std::optional<TWalkProgress> progress) = 0;
    // Enables or disables Act_Go, and with it F9 and the first tool button.
    virtual void SetGoEnabled(bool enabled) = 0;

    // Replaces the drive box's items and chooses item `chosen` (-1: none). Raises no change event.
    virtual void SetDriveItems(const std::vector<std::string>& items, int chosen) = 0;
    // The text of the chosen drive item; empty when none is chosen.
    [[nodiscard]] virtual std::string DriveText() const = 0;
    // The drive box's tool tip.
    virtual void SetDriveHint(const std::string& text) = 0;
    virtual void SetDrivesEnabled(bool enabled) = 0;

    virtual void ClearRows() = 0;
    // Appends `rows` at the end of the result list, in their order, in one step.
    virtual void AppendRows(std::vector<TListRow> rows) = 0;
    // The line beside the list that tells how many folders the last walk could not read;
    // an empty text hides it.
    virtual void SetUnreadableNote(const std::string& text) = 0;
    // Marks column `column` (-1: none) in the list's header as the one the rows are sorted by,
    // its arrow pointing down for `descending`.
    virtual void SetSortIndicator(int column, bool descending) = 0;
    // What the list shows while it has no rows; empty: nothing.
    virtual void SetPlaceholder(const std::string& text) = 0;
    // Puts `text` on the clipboard.
    virtual void CopyToClipboard(const std::string& text) = 0;
    // Selects the list's row `row` (-1: none) and scrolls it into sight.
    virtual void SelectRow(int row) = 0;

    // Shows or hides the map of the change beside the list.
    virtual void ShowMap(bool shown) = 0;
    // The map shows other tiles: it is drawn again from Tfrm_Space::Map().
    virtual void RedrawMap() = 0;

    // The open dialog OpD, started in `folder`: the chosen file's full path, or none when the
    // user cancelled. The file need not exist.
    [[nodiscard]] virtual std::optional<std::string>
    ChooseFileToLoad(const std::string& folder) = 0;
    // The save dialog SvD, started in `folder`; it asks before an existing file is overwritten.
    [[nodiscard]] virtual std::optional<std::string>
    ChooseFileToSave(const std::string& folder) = 0;

    // Information box with one OK button.
    virtual void ShowInformation(const std::string& text) = 0;
    // Confirmation box with OK and Cancel: true only for OK.
    [[nodiscard]] virtual bool Confirm(const std::string& text) = 0;
    // The error box: application title as caption, error icon, one OK button.
    virtual void ShowError(const std::string& text) = 0;

    // The chart of a folder's bytes over the drive's history, in its own window.
    virtual void ShowFolderHistory(const TFolderHistory& history) = 0;
    // The drive's snapshots to compare with, headed by `title`: the index of the one chosen, or
    // none when the user cancelled.
    [[nodiscard]] virtual std::optional<std::size_t>
    ChooseSnapshot(const std::string& title, const std::vector<TSnapshotRow>& rows) = 0;

    // The files that changed in a folder, headed by `title`, with `note` (the rest of its files)
    // below them: the file chosen and what to do with it, or none when the dialog was closed.
    [[nodiscard]] virtual std::optional<TFileChoice> ChooseFile(const std::string& title,
                                                                const std::vector<TFileRow>& rows,
                                                                const std::string& note) = 0;

    // Closes the window once the event being handled now has returned.
    virtual void CloseWindow() = 0;
};
