#pragma once
// A window without a toolkit for the tests of Tfrm_Space: it keeps what the behaviour shows,
// answers dialogs and boxes as a test tells it, and acts as the real parts do for a user (a
// disabled action or drive box does not react).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/FormParts.h"
#include "ui/Tfrm_Space.h"

class FakeParts final : public TFormParts {
public:
    // ---- What the user answers ----
    std::optional<std::string> loadAnswer; // none: the open dialog is cancelled
    std::optional<std::string> saveAnswer; // none: the save dialog is cancelled
    bool confirmAnswer = true;
    std::optional<std::size_t> snapshotAnswer; // none: the snapshot list is cancelled
    std::optional<TFileChoice> fileAnswer;     // none: the files' dialog is closed
    // Runs while a dialog or box is open, as if the user acted then.
    std::function<void()> whileOpen;

    // ---- What the window shows ----
    std::string status;
    std::vector<std::string> statusHistory; // every text set, in order
    std::optional<TWalkProgress> progress;
    std::vector<std::optional<TWalkProgress>> progressHistory;
    bool goEnabled = true;
    std::vector<std::string> driveItems;
    int chosen = -1;
    bool drivesEnabled = true;
    std::string driveHint;
    std::vector<TListRow> rows;
    std::string unreadableNote;
    int sortColumn = -1;
    bool sortDescending = false;
    std::string placeholder;
    std::string clipboard;
    // Every dialog and box, as "<kind>: <text or folder>", in order.
    std::vector<std::string> shown;
    // The status text and the state of Act_Go while each dialog or box was open.
    std::vector<std::string> statusWhileOpen;
    std::vector<bool> goWhileOpen;
    int closes = 0;
    // The folder charts shown, and the snapshot lists offered (with their titles), in order.
    std::vector<TFolderHistory> charts;
    std::vector<std::string> snapshotTitles;
    std::vector<std::vector<TSnapshotRow>> snapshotLists;
    std::vector<std::vector<TFileRow>> fileLists;
    std::vector<std::string> fileNotes;
    int selectedRow = -1;
    bool mapShown = false;
    int mapRedraws = 0;

    // ---- The user's hands: they reach a handler only when the real part would react ----
    void PressF9(Tfrm_Space& form) const {
        if (goEnabled)
            form.Act_GoExecute();
    }
    void ChooseDrive(Tfrm_Space& form, int index) {
        if (!drivesEnabled)
            return;
        chosen = index;
        form.CBx_DrivesChange();
    }

    // ---- TFormParts ----
    void SetStatusText(const std::string& text) override {
        status = text;
        statusHistory.push_back(text);
    }
    void SetProgress(std::optional<TWalkProgress> now) override {
        progress = now;
        progressHistory.push_back(now);
    }
    void SetGoEnabled(bool enabled) override { goEnabled = enabled; }
    void SetDriveItems(const std::vector<std::string>& items, int index) override {
        driveItems = items;
        chosen = index;
    }
    [[nodiscard]] std::string DriveText() const override {
        return chosen < 0 ? std::string{} : driveItems.at(static_cast<std::size_t>(chosen));
    }
    void SetDriveHint(const std::string& text) override { driveHint = text; }
    void SetDrivesEnabled(bool enabled) override { drivesEnabled = enabled; }
    void ClearRows() override { rows.clear(); }
    void AppendRows(std::vector<TListRow> more) override {
        rows.insert(rows.end(), more.begin(), more.end());
    }
    void SetUnreadableNote(const std::string& text) override { unreadableNote = text; }
    void SetSortIndicator(int column, bool descending) override {
        sortColumn = column;
        sortDescending = descending;
    }
    void SetPlaceholder(const std::string& text) override { placeholder = text; }
    void CopyToClipboard(const std::string& text) override { clipboard = text; }
    void SelectRow(int row) override { selectedRow = row; }
    void ShowMap(bool show) override { mapShown = show; }
    void RedrawMap() override { ++mapRedraws; }
    [[nodiscard]] std::optional<std::string> ChooseFileToLoad(const std::string& folder) override {
        Open("open: " + folder);
        return loadAnswer;
    }
    [[nodiscard]] std::optional<std::string> ChooseFileToSave(const std::string& folder) override {
        Open("save: " + folder);
        return saveAnswer;
    }
    void ShowInformation(const std::string& text) override { Open("information: " + text); }
    [[nodiscard]] bool Confirm(const std::string& text) override {
        Open("confirm: " + text);
        return confirmAnswer;
    }
    void ShowError(const std::string& text) override { Open("error: " + text); }
    void ShowFolderHistory(const TFolderHistory& history) override {
        charts.push_back(history);
        Open("chart: " + history.title);
    }
    [[nodiscard]] std::optional<std::size_t>
    ChooseSnapshot(const std::string& title, const std::vector<TSnapshotRow>& offered) override {
        snapshotTitles.push_back(title);
        snapshotLists.push_back(offered);
        Open("snapshots: " + title);
        return snapshotAnswer;
    }
    [[nodiscard]] std::optional<TFileChoice> ChooseFile(const std::string& title,
                                                        const std::vector<TFileRow>& files,
                                                        const std::string& note) override {
        fileLists.push_back(files);
        fileNotes.push_back(note);
        Open("files: " + title);
        return fileAnswer;
    }
    void CloseWindow() override { ++closes; }

private:
    void Open(std::string what) {
        shown.push_back(std::move(what));
        statusWhileOpen.push_back(status);
        goWhileOpen.push_back(goEnabled);
        if (whileOpen)
            whileOpen();
    }
};
