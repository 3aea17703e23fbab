#pragma once
// The behaviour of Varnhold's one window, free of any toolkit: the two databases, the folder the
// file dialogs share, the busy state and every handler. It reaches the window's parts only through
// TFormParts, so a window of any toolkit can carry it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/TDataBase.h"
#include "database/UnreadableIndex.h"
#include "database/Walk.h"
#include "platform/Places.h"
#include "report/FileChanges.h"
#include "ui/ChangeMap.h"
#include "ui/FormParts.h"
#include "ui/ResultList.h"

namespace form {
inline constexpr const char* kApplicationTitle = "Varnhold";
inline constexpr const char* kWindowCaption = "Varnhold 1.0";
// The maker panel's caption, and the address it shows as its hint and opens when clicked.
inline constexpr const char* kMakersNotice = "Varnhold 2026";
inline constexpr const char* kMakersAddress = "https://varnhold.example.org/";

inline constexpr const char* kCalculating = "Calculating spaces...";
inline constexpr const char* kLoading = "Loading database...";
inline constexpr const char* kSaving = "Saving database...";
inline constexpr const char* kNothingToSave = "There is nothing to save!";
// Said after a comparison of two different counts was refused.
inline constexpr const char* kOtherCountHint =
    "Save as default keeps a baseline of the count the list's menu chooses";
inline constexpr const char* kSetAsDefault = "The current database will be set as default!";
inline constexpr const char* kDriveHint = "Choose a drive for checking";
// The drive box's tool tip while drive `letter`, standing for `folder`, is chosen.
[[nodiscard]] std::string DriveHintText(char letter, const std::string& folder);
// What the empty list says while the chosen drive has no baseline; `keptIn`, when given, is the
// folder the baseline will be saved in, for a copy that keeps it away from the program.
[[nodiscard]] std::string NoBaselineText(char letter, std::string_view keptIn = {});
// The deepest level the list's subtree totals offer; deeper levels are the companion's.
inline constexpr int kDeepestSubtreeChoice = 5;

// Show commands handed to the shell with a file or address.
inline constexpr int kShowNormal = 1;
inline constexpr int kShowHidden = 0;

inline constexpr const char* kReadingHistory = "Reading the drive's history...";
// The row menu's command for the files behind a folder's change.
inline constexpr const char* kFilesThatChanged = "Files that changed...";
// The title of the files' dialog of folder `folder`.
[[nodiscard]] std::string FolderFilesTitle(const std::string& folder);
// Its rows: each kept file that changed, the largest change first.
[[nodiscard]] std::vector<TFileRow> FolderFileRows(const report::FolderFiles& files);
// The line below them: the rest of its files ("412 smaller files: +38 MiB"), or that none of its
// files changed.
[[nodiscard]] std::string FolderFilesNote(const report::FolderFiles& files);

// What the window says when drive `letter`'s history holds no snapshot to show.
[[nodiscard]] std::string NoHistoryText(char letter);
// What the status line says once a command has done its work: "Checked drive c: 12,345 folders
// walked, 17 changed, in 3.2 s". `changed` is none when there was no baseline to compare with.
[[nodiscard]] std::string CheckedText(char letter, std::uint64_t folders,
                                      std::optional<std::size_t> changed, double seconds);
// What the status line says after a Check of a drive without a baseline: what CheckedText says,
// then that the walk is kept in the history (when `recorded`) and that Save database as default
// makes it the baseline.
[[nodiscard]] std::string FirstCheckText(char letter, std::uint64_t folders, double seconds,
                                         bool recorded);
[[nodiscard]] std::string LoadedText(const std::string& file, std::uint64_t folders,
                                     std::optional<std::size_t> changed);
[[nodiscard]] std::string SavedText(const std::string& file, std::uint64_t folders);
[[nodiscard]] std::string BaselineSavedText(char letter, const std::string& file,
                                            std::uint64_t folders);
// What the line beside the list says of the folders a walk could not read: how many, and the
// first two by name, since a folder whose count did not change has no row to mark. Empty for
// none.
[[nodiscard]] std::string UnreadableText(const std::vector<database::UnreadableFolder>& folders);
// The error told when a Check's walk could not be added to drive `letter`'s history.
[[nodiscard]] std::string NotRecordedText(char letter, const std::string& reason);

// A failure's message as the error box shows it: with a full stop added when it ends in a
// character that sorts after "." (a letter or a digit, not "!" or ")").
[[nodiscard]] std::string ErrorText(const std::string& message);
// The folder of a full file path, up to and including its last separator.
[[nodiscard]] std::string FolderOf(const std::string& file);
// `folder` when it is there, else the nearest folder above it that is, each ending in a
// separator; empty when none is.
[[nodiscard]] std::string ExistingFolder(const std::string& folder);
} // namespace form

// How a file or address is handed to the desktop; TCFile::RunFile unless a test listens. It
// throws when it cannot hand it over, and the window shows why in its error box.
using TRunFileFn = std::function<void(const std::string& file, const std::string& parameters,
                                      const std::string& folder, int showCommand)>;

// What the window's behaviour needs from the world, handed in, so that a test can stand in for
// any of it.
struct TFormServices {
    platform::Places places;
    std::shared_ptr<const platform::Drives> drives;
    TRunFileFn runFile;                                 // empty: TCFile::RunFile
    const platform::WriteFaults* writeFaults = nullptr; // null: writes go through
    const platform::FolderSource* folders = nullptr;    // null: the file system

    // The machine's drives and this copy's places, as the program itself runs.
    static TFormServices System();
};

class Tfrm_Space {
public:
    using RunFileFn = TRunFileFn;

    Tfrm_Space(TFormParts& parts, TFormServices services);
    ~Tfrm_Space();
    Tfrm_Space(const Tfrm_Space&) = delete;
    Tfrm_Space& operator=(const Tfrm_Space&) = delete;

    // Handlers, one per event of the window. None of them lets a failure escape: a failure is
    // shown in the error box, and the window goes on.
    void FormCreate();
    void CBx_DrivesChange();
    // The drive box drops down: the machine's drives are read again, so that a drive added
    // meanwhile shows. The chosen drive stays chosen; when it is gone, another is chosen and
    // the drive change runs for it.
    void CBx_DrivesDropDown();
    void Act_GoExecute();
    void Act_LoadExecute();
    // Loads `file` as Load does once its dialog has named it: a file given on the command line.
    void LoadFile(const std::string& file);
    void Act_SaveAsExecute();
    void Act_SaveAsDefaultExecute();
    void Act_HelpExecute();
    void pnl_MornatClick();
    // Esc: stops a running Check. The walk stops, DB_Current and the list stay as they were and
    // nothing is written. Check pressed again during a Check does the same.
    void Act_CancelExecute();
    // Shows how far a running Check has come; the window calls it now and then while the
    // progress shows, so the walk never has to report itself.
    void PollProgress();
    // The result list: a click on a column's header, and the commands on a row (the row's
    // index as shown). Opening and copying work on changed folders only.
    void ListView_ColumnClick(int column);
    void ListView_OpenFolder(int row);
    void ListView_CopyPath(int row);
    void ListView_CopyRow(int row);
    // The chart of the row's folder over the drive's history.
    void ListView_FolderHistory(int row);
    // The row's folder's files that changed: its kept files that are new, gone, grown or shrunk
    // since the baseline, and the rest of its files together.
    void ListView_FolderFiles(int row);
    // Ctrl+H, and the row menu: the drive's snapshots to choose from; the chosen one takes the
    // baseline's place in the list's comparison until the next Check, Load, drive change or
    // Save as default. The baseline file stays as it is.
    void Act_CompareExecute();
    // The list shows subtree totals of the folders at most `depth` levels below the drive's
    // root, or (none) each folder's own change; the choice stays for later checks and loads.
    void ListView_ShowSubtrees(std::optional<int> depth);
    [[nodiscard]] std::optional<int> SubtreeDepth() const { return list_.SubtreeDepth(); }
    [[nodiscard]] bool IsFolderRow(int row) const { return list_.IsFolderRow(row); }
    // The map of the change beside the list: shown or hidden by the list's menu; it starts at
    // the drive's root and goes back there with each new report.
    void ListView_ShowMap(bool shown);
    [[nodiscard]] bool MapShown() const { return mapShown_; }
    // The map as the window draws it; the window lays it out to its size before drawing and
    // before handing on the mouse.
    [[nodiscard]] TChangeMap& Map() { return map_; }
    // The mouse on the map, at the pixel (`x`, `y`) of its last layout. A click on a tile selects
    // the folder's row in the list, a click on the heading goes up; a double click on a tile
    // goes into its folder when it holds changed folders of its own.
    void Map_Click(int x, int y);
    void Map_DoubleClick(int x, int y);
    // Backspace, and the map's menu: the map shows the folder above.
    void Map_GoUp();
    // The chart over the drive's history of the folder of the tile at (`x`, `y`).
    void Map_FolderHistory(int x, int y);
    // The tool tip at (`x`, `y`): the tile's folder and change, or where the heading goes up to.
    [[nodiscard]] std::string Map_HintAt(int x, int y) const;
    // Which count the list compares: the files' lengths, or the bytes they occupy on the disk.
    // A drive's baseline sets it when the drive is chosen; the choice is what Save as default
    // then keeps for the drive.
    void ListView_UseCount(database::Measure measure);
    [[nodiscard]] database::Measure CountShown() const { return measure_; }
    // Whether the window may close now. A close asked for while a command runs is kept and
    // carried out (through TFormParts::CloseWindow) when that command has ended.
    [[nodiscard]] bool FormCloseQuery();

    // Read access, for the window's looks and for tests.
    [[nodiscard]] const TDataBase* CurrentBase() const { return DB_Current.get(); }
    [[nodiscard]] const TDataBase& DefaultBase() const { return *DB_Default; }
    [[nodiscard]] const std::string& LastFolder() const { return LastDir; }
    [[nodiscard]] bool Busy() const { return busy_; }
    [[nodiscard]] bool Checking() const { return checking_; }
    [[nodiscard]] const platform::Places& Places() const { return services_.places; }
    // The snapshot that stands in for the baseline in the list's comparison; null: none.
    [[nodiscard]] const TDataBase* ComparedSnapshot() const { return snapshotBase_.get(); }

private:
    using Body = void (Tfrm_Space::*)();

    // The command bodies, run by RunCommand under the busy rule.
    void Create();
    void ChangeDrive();
    void Check();
    void Load();
    void SaveAs();
    void SaveAsDefault();
    void Help();
    void OpenMakersPage();

    void RunCommand(Body body);
    void RunCommand(const std::function<void()>& body);
    void LoadNamed(const std::string& file);
    void RunAnyTime(const std::function<void()>& body);
    [[nodiscard]] std::optional<std::string> Attempt(const std::function<void()>& body);

    // Shows the comparison of DB_Current with the baseline; returns how many folders changed,
    // none when there is no baseline to compare with.
    std::optional<std::size_t> ShowChanges();
    void ShowListRows();
    // The map of the list's report, from the drive's root; empty while the map is hidden.
    void ShowMapOfReport();
    void ShowMapFolder(const std::string& folder);
    // The folder on this machine that the changed folder of shown row `row` stands for; it
    // must be there.
    [[nodiscard]] std::string HostFolderOfRow(int row) const;
    // The same folder's path, also when it is gone: then where it was.
    [[nodiscard]] std::string HostPathOfRow(int row) const;
    [[nodiscard]] std::string DriveRootOfRow(int row) const;
    [[nodiscard]] std::string DriveRootOf(const std::string& caption) const;

    void SetStatus(const char* text);
    // What the status line says when the running command ends without a failure.
    void SetDoneText(std::string text) { doneText_ = std::move(text); }
    void DisableGo();
    [[nodiscard]] std::optional<char> ChosenLetter() const;
    // Fills the drive box with the drives `letters`, choosing `keep` when it is among them,
    // else drive c, else the first.
    void FillDriveBox(const std::string& letters, std::optional<char> keep);
    void ReadBaseline(char letter);
    // A walk of drive `letter` that shows its progress; none when the user stopped it.
    [[nodiscard]] std::unique_ptr<TDataBase> ScanWithProgress(char letter);
    void ShowDriveFolder(std::optional<char> letter);

    // The line beside the list: folders not read, and folders left out of one side only.
    void ShowListNote(std::uint64_t excludedOneSide);

    // The drive's history.
    // Whether the walk was added to the history; a failure is told in the error box.
    bool RecordCheck(char letter);
    void ShowFolderHistory(const std::string& folder);
    void ShowFolderFiles(const std::string& folder);
    void CompareWithSnapshot();
    void ForgetSnapshot();

    TFormParts& parts_;
    TFormServices services_;

    std::unique_ptr<TDataBase> DB_Current;
    std::unique_ptr<TDataBase> DB_Default;
    // A snapshot of the drive's history chosen to compare with, in place of DB_Default, and
    // what the list's heading says of the comparison.
    std::unique_ptr<TDataBase> snapshotBase_;
    std::string comparisonHeading_;
    // The drives the drive box lists.
    std::string driveLetters_;
    // False while an empty base stands in for a baseline file that could not be read.
    bool baselineRead_ = true;
    std::string LastDir;
    database::Measure measure_ = database::Measure::Length;

    bool busy_ = false;
    // While a Check walks: its counters and stop flag, and the folders it is expected to walk.
    bool checking_ = false;
    database::WalkProgress progress_;
    std::uint64_t expectedFolders_ = 0;
    bool closePending_ = false;
    // What the running command changed that its closing steps must put back.
    bool statusSet_ = false;
    std::string doneText_;
    // Whether the status line still tells what an earlier command did.
    bool doneShown_ = false;
    bool goDisabled_ = false;
    // The rows of the last report, in the order the user sorted them.
    TResultList list_;
    TChangeMap map_;
    bool mapShown_ = false;
    // The folded paths of the folders the walk of DB_Current could not read.
    database::UnreadableIndex unreadable_;
};
