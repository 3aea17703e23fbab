#include "ui/Tfrm_Space.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "database/DriveExclusions.h"
#include "history/Columns.h"
#include "history/History.h"
#include "history/Moment.h"
#include "history/Recording.h"
#include "platform/FindOnDisk.h"
#include "platform/Platform.h"
#include "report/Report.h"
#include "report/SizeText.h"
#include "ui/HistoryText.h"
#include "util/ByteCounts.h"
#include "util/TCFile.h"

namespace form {

std::string ErrorText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

std::string DriveHintText(char letter, const std::string& folder) {
    return std::string(kDriveHint) + "\n-" + letter + "- is " + folder;
}

std::string NoBaselineText(char letter, std::string_view keptIn) {
    std::string text = std::string("Drive ") + letter +
                       " has no baseline yet.\n\nPress F9 to check it, then \"Save database as "
                       "default\" (the red flag) to keep what the check found as the drive's "
                       "baseline. Later checks list the folders that changed since.";
    // The folder on a line of its own: a path breaks at no blank.
    if (!keptIn.empty())
        text.append("\n\nBaselines are kept in\n").append(keptIn);
    return text;
}

std::string NoHistoryText(char letter) {
    return std::string("Drive ") + letter +
           " has no history yet.\n\nEvery Check adds a snapshot of the drive to its history.";
}

std::string FolderFilesTitle(const std::string& folder) {
    return "Files that changed in " + folder;
}

std::vector<TFileRow> FolderFileRows(const report::FolderFiles& files) {
    std::vector<TFileRow> rows;
    for (const report::FileChange& file : files.files)
        rows.push_back(
            {report::SignedSizeText(file.Change()), report::KindWord(file.kind), file.name});
    return rows;
}

std::string FolderFilesNote(const report::FolderFiles& files) {
    if (files.restChange != 0 || (files.files.empty() && files.restFiles > 0))
        return std::to_string(files.restFiles) +
               (files.restFiles == 1 ? " smaller file: " : " smaller files: ") +
               report::SignedSizeText(files.restChange);
    return files.files.empty() ? "None of its files changed." : "";
}

std::string NotRecordedText(char letter, const std::string& reason) {
    return ErrorText(std::string("The check was not added to the history of drive ") + letter +
                     ": " + reason);
}

namespace {

// "1 folder", "12,345 folders".
std::string Counted(std::uint64_t count, const char* noun) {
    return ExactBytesText(static_cast<std::int64_t>(count)) + " " + noun + (count == 1 ? "" : "s");
}

std::string ChangedPart(std::optional<std::size_t> changed) {
    return changed ? ", " + ExactBytesText(static_cast<std::int64_t>(*changed)) + " changed" : "";
}

} // namespace

std::string CheckedText(char letter, std::uint64_t folders, std::optional<std::size_t> changed,
                        double seconds) {
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.1f", seconds);
    return std::string("Checked drive ") + letter + ": " + Counted(folders, "folder") + " walked" +
           ChangedPart(changed) + ", in " + elapsed + " s";
}

// The list stays empty without a baseline, and says how to save one; the status line says that
// there is none and where the walk went, so that the first Check does not look like one that
// found nothing. It stays short: a narrow window's status bar shows the start of it only.
std::string FirstCheckText(char letter, std::uint64_t folders, double seconds, bool recorded) {
    const std::string checked = CheckedText(letter, folders, std::nullopt, seconds);
    return checked + "; no baseline yet" + (recorded ? ": the walk is kept in the history" : "");
}

std::string LoadedText(const std::string& file, std::uint64_t folders,
                       std::optional<std::size_t> changed) {
    return "Loaded " + file + ": " + Counted(folders, "folder") + ChangedPart(changed);
}

std::string SavedText(const std::string& file, std::uint64_t folders) {
    return "Saved " + file + " (" + Counted(folders, "folder") + ")";
}

std::string BaselineSavedText(char letter, const std::string& file, std::uint64_t folders) {
    return std::string("Baseline of drive ") + letter + ": saved to " + file + " (" +
           Counted(folders, "folder") + ")";
}

std::string UnreadableText(const std::vector<database::UnreadableFolder>& folders) {
    constexpr std::size_t kNamed = 2;
    if (folders.empty())
        return {};
    std::string text = Counted(folders.size(), "folder") + " could not be read; " +
                       (folders.size() == 1 ? "it counts" : "they count") + " 0 bytes: ";
    for (std::size_t i = 0; i < std::min(folders.size(), kNamed); ++i)
        text += (i == 0 ? "" : folders.size() == kNamed ? " and " : ", ") + folders[i].path;
    if (folders.size() > kNamed)
        text +=
            " and " + ExactBytesText(static_cast<std::int64_t>(folders.size() - kNamed)) + " more";
    return text + ".";
}

std::string FolderOf(const std::string& file) {
    return std::string(platform::FolderPart(file));
}

std::string ExistingFolder(const std::string& folder) {
    std::filesystem::path path(std::u8string(folder.begin(), folder.end()));
    for (std::error_code error; !path.empty(); path = path.parent_path()) {
        if (std::filesystem::is_directory(path, error)) {
            const std::u8string text = (path / "").u8string();
            return {text.begin(), text.end()};
        }
        if (path == path.parent_path())
            break;
    }
    return {};
}

} // namespace form

namespace {

std::unique_ptr<TDataBase> EmptyBase() {
    return TDataBase::CreateFrom({}, {}, {});
}

} // namespace

TFormServices TFormServices::System() {
    TFormServices services;
    services.places = platform::LocatePlaces(platform::SystemProgramFolder());
    services.drives = std::make_shared<platform::SystemDrives>(services.places.drivesFolder,
                                                               services.places.sharedDrivesFolder);
    return services;
}

Tfrm_Space::Tfrm_Space(TFormParts& parts, TFormServices services)
    : parts_(parts), services_(std::move(services)), DB_Default(EmptyBase()) {
    if (!services_.runFile)
        services_.runFile = &TCFile::RunFile;
    if (!services_.drives)
        services_.drives = std::make_shared<platform::SystemDrives>(
            services_.places.drivesFolder, services_.places.sharedDrivesFolder);
}

Tfrm_Space::~Tfrm_Space() = default;

// ---- Handlers -------------------------------------------------------------------------------

void Tfrm_Space::FormCreate() {
    RunCommand(&Tfrm_Space::Create);
}
void Tfrm_Space::CBx_DrivesChange() {
    RunCommand(&Tfrm_Space::ChangeDrive);
}
// Most drop-downs find the same drives and change nothing; the box is disabled only when the
// chosen drive has gone and its drive change runs.
void Tfrm_Space::CBx_DrivesDropDown() {
    if (busy_)
        return;
    const std::optional<char> before = ChosenLetter();
    bool chosenGone = false;
    RunAnyTime([this, before, &chosenGone] {
        const std::string letters = TCFile::GetDrives(*services_.drives);
        if (letters == driveLetters_)
            return;
        FillDriveBox(letters, before);
        chosenGone = ChosenLetter() != before;
    });
    if (chosenGone)
        RunCommand(&Tfrm_Space::ChangeDrive);
}
void Tfrm_Space::Act_GoExecute() {
    if (checking_) // Check again while a Check walks: the user wants it stopped
        return Act_CancelExecute();
    RunCommand(&Tfrm_Space::Check);
}
void Tfrm_Space::Act_LoadExecute() {
    RunCommand(&Tfrm_Space::Load);
}
void Tfrm_Space::LoadFile(const std::string& file) {
    RunCommand([this, &file] {
        DisableGo();
        SetStatus(form::kLoading);
        LoadNamed(file);
    });
}
void Tfrm_Space::Act_SaveAsExecute() {
    RunCommand(&Tfrm_Space::SaveAs);
}
void Tfrm_Space::Act_SaveAsDefaultExecute() {
    RunCommand(&Tfrm_Space::SaveAsDefault);
}
// Help and the maker link touch no database, so they work also while a command runs.
void Tfrm_Space::Act_HelpExecute() {
    RunAnyTime([this] { Help(); });
}
void Tfrm_Space::pnl_MornatClick() {
    RunAnyTime([this] { OpenMakersPage(); });
}

// Sorting and copying change no database, so they too work while a command runs.
void Tfrm_Space::ListView_ColumnClick(int column) {
    RunAnyTime([this, column] {
        list_.ClickHeader(column);
        ShowListRows();
    });
}
void Tfrm_Space::ListView_OpenFolder(int row) {
    RunAnyTime([this, row] {
        if (IsFolderRow(row))
            services_.runFile(HostFolderOfRow(row), {}, {}, form::kShowNormal);
    });
}
// A folder that is gone is copied as the path it had: the user may look for it elsewhere, or
// learn what was there.
void Tfrm_Space::ListView_CopyPath(int row) {
    RunAnyTime([this, row] {
        if (IsFolderRow(row))
            parts_.CopyToClipboard(HostPathOfRow(row));
    });
}
void Tfrm_Space::ListView_CopyRow(int row) {
    RunAnyTime([this, row] {
        if (const report::Row* shown = list_.RowAt(row)) {
            std::string text = shown->caption;
            if (shown->change)
                text.append("\t").append(report::ChangeText(*shown->change));
            parts_.CopyToClipboard(text);
        }
    });
}

// Both read the drive's history and the compare replaces what the list shows, so they wait
// for a running command like the database commands.
void Tfrm_Space::ListView_FolderHistory(int row) {
    if (IsFolderRow(row))
        RunCommand([this, folder = list_.RowAt(row)->caption] { ShowFolderHistory(folder); });
}
void Tfrm_Space::ListView_FolderFiles(int row) {
    if (IsFolderRow(row))
        RunCommand([this, folder = list_.RowAt(row)->caption] { ShowFolderFiles(folder); });
}
void Tfrm_Space::Act_CompareExecute() {
    RunCommand(&Tfrm_Space::CompareWithSnapshot);
}

void Tfrm_Space::ListView_UseCount(database::Measure measure) {
    RunCommand([this, measure] {
        measure_ = measure;
        if (DB_Current)
            ShowChanges();
    });
}

void Tfrm_Space::ListView_ShowSubtrees(std::optional<int> depth) {
    RunAnyTime([this, depth] {
        list_.ShowSubtrees(depth);
        ShowListRows();
    });
}

// The map changes no database, so it works while a command runs, like sorting.
void Tfrm_Space::ListView_ShowMap(bool shown) {
    RunAnyTime([this, shown] {
        mapShown_ = shown;
        ShowMapOfReport();
        parts_.ShowMap(shown);
    });
}

void Tfrm_Space::Map_Click(int x, int y) {
    RunAnyTime([this, x, y] {
        if (map_.InHeading(x, y))
            return Map_GoUp();
        if (const std::optional<std::size_t> tile = map_.TileAt(x, y))
            parts_.SelectRow(list_.FindFolder(map_.Tiles()[*tile].folder));
    });
}

void Tfrm_Space::Map_DoubleClick(int x, int y) {
    RunAnyTime([this, x, y] {
        const std::optional<std::size_t> tile = map_.TileAt(x, y);
        if (tile && map_.Tiles()[*tile].foldersBelow)
            ShowMapFolder(std::string(map_.Tiles()[*tile].folder));
    });
}

void Tfrm_Space::Map_GoUp() {
    RunAnyTime([this] {
        if (const std::string parent = map_.ParentFolder(); !parent.empty())
            ShowMapFolder(parent);
    });
}

void Tfrm_Space::Map_FolderHistory(int x, int y) {
    if (const std::optional<std::size_t> tile = map_.TileAt(x, y))
        RunCommand([this, folder = std::string(map_.Tiles()[*tile].folder)] {
            ShowFolderHistory(folder);
        });
}

std::string Tfrm_Space::Map_HintAt(int x, int y) const {
    if (map_.InHeading(x, y))
        return map_.ParentFolder().empty() ? std::string() : "Up to " + map_.ParentFolder();
    const std::optional<std::size_t> tile = map_.TileAt(x, y);
    return tile ? map_.HintText(*tile) : std::string();
}

void Tfrm_Space::Act_CancelExecute() {
    if (checking_)
        progress_.cancel = true;
}

void Tfrm_Space::PollProgress() {
    if (checking_)
        parts_.SetProgress(TWalkProgress{progress_.folders.load(), expectedFolders_});
}

// A walk writes nothing and its result would be thrown away on the way out, so a close stops it
// and goes at once; Load and the saves run to their end first, so no file is cut short.
bool Tfrm_Space::FormCloseQuery() {
    if (!busy_)
        return true;
    closePending_ = true;
    Act_CancelExecute();
    return false;
}

// ---- Running a command ----------------------------------------------------------------------

// The long loops of a command let the window take events, so another command can arrive while
// this one still holds or builds a database. It is ignored, and the drive box is disabled, so
// that no database is ever used after its release or released twice.
void Tfrm_Space::RunCommand(Body body) {
    RunCommand([this, body] { (this->*body)(); });
}

void Tfrm_Space::RunCommand(const std::function<void()>& body) {
    if (busy_)
        return;
    busy_ = true;
    parts_.SetDrivesEnabled(false);
    const std::optional<std::string> failure = Attempt(body);
    // The closing steps, on every way out: normal end, cancel, early stop and failure alike.
    // Only a command that did its work says so; any other end empties the status line, so that
    // it never keeps the word of an earlier command.
    if (failure)
        doneText_.clear();
    if (!doneText_.empty())
        parts_.SetStatusText(doneText_);
    else if (statusSet_ || doneShown_)
        parts_.SetStatusText({});
    doneShown_ = !doneText_.empty();
    doneText_.clear();
    if (goDisabled_)
        parts_.SetGoEnabled(true);
    statusSet_ = goDisabled_ = false;
    if (failure)
        parts_.ShowError(*failure);
    parts_.SetDrivesEnabled(true);
    busy_ = false;
    if (std::exchange(closePending_, false))
        parts_.CloseWindow();
}

void Tfrm_Space::RunAnyTime(const std::function<void()>& body) {
    if (const std::optional<std::string> failure = Attempt(body))
        parts_.ShowError(*failure);
}

// The one place where failures that leave a handler are caught; everything the handler did
// before the failure stays as it is.
std::optional<std::string> Tfrm_Space::Attempt(const std::function<void()>& body) {
    try {
        body();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return form::ErrorText("out of memory");
    } catch (const std::exception& failure) {
        return form::ErrorText(failure.what());
    } catch (...) {
        return form::ErrorText("Unknown failure");
    }
}

void Tfrm_Space::SetStatus(const char* text) {
    parts_.SetStatusText(text);
    statusSet_ = true;
}

void Tfrm_Space::DisableGo() {
    parts_.SetGoEnabled(false);
    goDisabled_ = true;
}

// ---- Drives and baselines -------------------------------------------------------------------

// The letter between the hyphens of the chosen drive item, or none when no item is chosen.
std::optional<char> Tfrm_Space::ChosenLetter() const {
    const std::string text = parts_.DriveText();
    if (text.size() < 2)
        return std::nullopt;
    return TCFile::DriveLetterOf(std::string_view(text).substr(1, 1));
}

// The old baseline goes first. Should the read fail, an empty base stands in for it, so the
// comparisons never meet a released or missing baseline, and the next Check reads it again.
// A file that is there but cannot be read is no missing baseline: the list does not say so.
void Tfrm_Space::ReadBaseline(char letter) {
    DB_Default = EmptyBase();
    baselineRead_ = false;
    parts_.SetPlaceholder({});
    DB_Default = TDataBase::CreateLoad(services_.places.BaselinePath(letter));
    baselineRead_ = true;
    if (DB_Default->size() != 0) {
        measure_ = DB_Default->Measure(); // the drive's count is the one its baseline keeps
        return;
    }
    // A copy that keeps its baselines beside itself needs no word on where they are.
    const platform::Places& places = services_.places;
    parts_.SetPlaceholder(form::NoBaselineText(
        letter, places.portable ? std::string_view() : std::string_view(places.baselineFolder)));
}

// The tool tip names the folder the chosen drive stands for, with its links resolved, so that a
// user can tell drives that are links to folders apart.
void Tfrm_Space::ShowDriveFolder(std::optional<char> letter) {
    const std::optional<std::string> root = letter ? services_.drives->Root(*letter) : std::nullopt;
    if (!root) {
        parts_.SetDriveHint(form::kDriveHint);
        return;
    }
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(*root, error);
    parts_.SetDriveHint(form::DriveHintText(*letter, error ? *root : real.string()));
}

// Drive c when present, else the first present drive, so that a letter is always at hand
// while there is any drive at all.
void Tfrm_Space::FillDriveBox(const std::string& letters, std::optional<char> keep) {
    std::vector<std::string> items;
    for (const char letter : letters)
        items.push_back({'-', letter, '-'});
    std::size_t chosen = keep ? letters.find(*keep) : std::string::npos;
    if (chosen == std::string::npos)
        chosen = letters.find('c');
    if (chosen == std::string::npos && !letters.empty())
        chosen = 0;
    parts_.SetDriveItems(items, chosen == std::string::npos ? -1 : static_cast<int>(chosen));
    driveLetters_ = letters;
}

// An installed copy's program folder belongs to the system, not to the user: its dialogs start
// where its baselines are.
void Tfrm_Space::Create() {
    FillDriveBox(TCFile::GetDrives(*services_.drives), std::nullopt);
    ForgetSnapshot();
    ShowDriveFolder(ChosenLetter());
    if (const std::optional<char> letter = ChosenLetter())
        ReadBaseline(*letter);
    DB_Current.reset();
    const platform::Places& places = services_.places;
    LastDir = places.portable ? places.programFolder : places.baselineFolder;
}

// The last check or load belongs to the drive left behind, so it goes first: should reading the
// new baseline fail, it must not stay to be saved as the new drive's baseline.
void Tfrm_Space::ChangeDrive() {
    DB_Current.reset();
    ForgetSnapshot();
    list_.Clear();
    ShowMapOfReport();
    parts_.ClearRows();
    parts_.SetUnreadableNote({});
    const std::optional<char> letter = ChosenLetter();
    ShowDriveFolder(letter);
    if (!letter)
        return;
    ReadBaseline(*letter);
}

// ---- Database commands ----------------------------------------------------------------------

void Tfrm_Space::Check() {
    const std::optional<char> letter = ChosenLetter();
    if (!letter)
        return;
    SetStatus(form::kCalculating);
    const auto start = std::chrono::steady_clock::now();
    // The fresh base replaces the current one only when the walk has succeeded: a drive that
    // is gone fails the command, and a walk the user stopped ends it, with the list as it was.
    auto scanned = ScanWithProgress(*letter);
    if (!scanned)
        return;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    DB_Current = std::move(scanned);
    ForgetSnapshot();
    // A baseline file that could not be read fails the Check by its own message rather than
    // pass for a drive without a baseline. The walk stays, so Save as default can replace it.
    if (!baselineRead_) {
        ShowChanges(); // against the stand-in: no rows of an older report stay
        ReadBaseline(*letter);
    }
    const std::optional<std::size_t> changed = ShowChanges();
    const bool recorded = RecordCheck(*letter);
    SetDoneText(changed
                    ? form::CheckedText(*letter, DB_Current->size(), changed, took.count())
                    : form::FirstCheckText(*letter, DB_Current->size(), took.count(), recorded));
}

std::unique_ptr<TDataBase> Tfrm_Space::ScanWithProgress(char letter) {
    progress_.folders = 0;
    progress_.cancel = false;
    expectedFolders_ = DB_Default->size();
    checking_ = true;
    parts_.SetProgress(TWalkProgress{0, expectedFolders_});
    // On every way out, failures included, the progress goes.
    struct EndOfWalk {
        Tfrm_Space& form;
        ~EndOfWalk() {
            form.checking_ = false;
            form.parts_.SetProgress(std::nullopt);
        }
    } end{*this};
    TDataBase::ScanOptions options;
    options.source = services_.folders;
    options.progress = &progress_;
    options.exclusions = database::DriveExclusions(services_.places, letter,
                                                   services_.drives->Root(letter).value_or(""));
    try {
        auto scanned = TDataBase::CreateScan(std::string{letter, ':'}, *services_.drives, options);
        // A stop that came while the walk handed on its last entries counts all the same.
        return progress_.cancel ? nullptr : std::move(scanned);
    } catch (const database::WalkCancelled&) {
        return nullptr;
    }
}

void Tfrm_Space::Load() {
    DisableGo();
    SetStatus(form::kLoading);
    // The folder of the baselines may not be there before the first is saved.
    const std::optional<std::string> file = parts_.ChooseFileToLoad(form::ExistingFolder(LastDir));
    if (file)
        LoadNamed(*file);
}

void Tfrm_Space::LoadNamed(const std::string& file) {
    LastDir = form::FolderOf(file);
    // A named file must be there and be a database; otherwise the current base stays.
    auto loaded = TDataBase::CreateLoad(file, TDataBase::IfMissing::Fail);
    DB_Current = std::move(loaded);
    ForgetSnapshot();
    const std::optional<std::size_t> changed = ShowChanges();
    SetDoneText(form::LoadedText(file, DB_Current->size(), changed));
}

void Tfrm_Space::SaveAs() {
    if (!DB_Current) {
        parts_.ShowInformation(form::kNothingToSave);
        return;
    }
    DisableGo();
    SetStatus(form::kSaving);
    const std::optional<std::string> file = parts_.ChooseFileToSave(form::ExistingFolder(LastDir));
    if (!file)
        return;
    LastDir = form::FolderOf(*file);
    DB_Current->UseMeasure(measure_);
    DB_Current->SaveToFile(*file, services_.writeFaults);
    SetDoneText(form::SavedText(*file, DB_Current->size()));
}

namespace {

// A loaded file may be of another drive. It shares no folder with a walk of this one, so as
// this drive's baseline it would show every folder as changed.
void RefuseBaseOfAnotherDrive(const TDataBase& base, char letter) {
    const std::optional<char> drive = report::DriveOf(base);
    if (drive && *drive != letter)
        throw std::runtime_error(std::string("The current database is of drive ") + *drive +
                                 ", not of drive " + letter +
                                 "; it cannot be the baseline of drive " + letter);
}

} // namespace

// A failed write throws before the old baseline is touched, so the drive keeps both its
// baseline file and DB_Default.
void Tfrm_Space::SaveAsDefault() {
    if (!DB_Current) {
        parts_.ShowInformation(form::kNothingToSave);
        return;
    }
    // The drive box is disabled while this runs, so the letter taken here is the one chosen
    // when the file is written.
    const std::optional<char> letter = ChosenLetter();
    if (!letter)
        return;
    RefuseBaseOfAnotherDrive(*DB_Current, *letter);
    if (!parts_.Confirm(form::kSetAsDefault))
        return;
    SetStatus(form::kSaving);
    DB_Current->UseMeasure(measure_);
    const std::string baselineFile = services_.places.BaselinePath(*letter);
    DB_Current->SaveToFile(baselineFile, services_.writeFaults);
    ForgetSnapshot();
    ReadBaseline(*letter);
    SetDoneText(form::BaselineSavedText(*letter, baselineFile, DB_Current->size()));
}

// ---- Help and the maker link ----------------------------------------------------------------

void Tfrm_Space::Help() {
    const std::string& path = services_.places.helpFile;
    if (platform::Probe(path).kind == platform::EntryKind::File)
        services_.runFile(path, {}, {}, form::kShowNormal);
}

void Tfrm_Space::OpenMakersPage() {
    services_.runFile(form::kMakersAddress, {}, {}, form::kShowHidden);
}

// ---- The change report ----------------------------------------------------------------------

// The rows go to the list in one step rather than one by one, so that a report of a million
// folders appears at once; the list fits its "Folder" column to what is left beside "Change".
std::optional<std::size_t> Tfrm_Space::ShowChanges() {
    parts_.ClearRows();
    unreadable_ = database::UnreadableIndex(DB_Current->Unreadable());
    TDataBase& baseline = snapshotBase_ ? *snapshotBase_ : *DB_Default;
    if (baseline.size() != 0) {
        try {
            report::CountAlike(baseline, *DB_Current, measure_, "The baseline",
                               "the current database");
        } catch (const report::CountMismatch& mismatch) {
            list_.SetRows({});
            ShowMapOfReport();
            throw std::runtime_error(std::string(mismatch.what()) + ". " + form::kOtherCountHint);
        }
    } else {
        DB_Current->UseMeasure(measure_);
    }
    std::uint64_t excludedOneSide = 0;
    // A folder gone is listed as gone even where it held nothing: it is no change of bytes, but
    // one a user looking at the drive's folders wants to know of.
    std::vector<report::Row> rows =
        report::CompareBases(baseline, *DB_Current, &excludedOneSide, report::EmptyOneSide::Gone);
    // Below a folder the walk could not read, a folder that held nothing was not seen: not gone.
    std::erase_if(rows, [this](const report::Row& row) {
        return row.gone && row.change == 0 && unreadable_.Covers(row.caption);
    });
    if (snapshotBase_ && !rows.empty())
        rows.front().caption = report::HeadingCaption(comparisonHeading_);
    // The heading, the separator and the total stand around the changed folders.
    const std::optional<std::size_t> changed =
        rows.empty() ? std::nullopt : std::optional(rows.size() - 3);
    list_.SetRows(std::move(rows));
    ShowListRows();
    ShowMapOfReport();
    ShowListNote(excludedOneSide);
    return changed;
}

void Tfrm_Space::ShowListRows() {
    parts_.ClearRows();
    parts_.AppendRows(list_.ShownRows(
        [this](const std::string& caption) { return unreadable_.Covers(caption); }));
    const bool sorted = list_.SortOrder() != TResultList::Order::Report;
    // Folders sort A to Z first (arrow up), changes largest first (arrow down).
    const bool descending =
        (list_.SortOrder() == TResultList::Order::Reversed) == (list_.SortColumn() == 0);
    parts_.SetSortIndicator(sorted ? list_.SortColumn() : -1, descending);
}

void Tfrm_Space::ShowMapOfReport() {
    if (mapShown_)
        map_.Show(list_.ReportRows());
    else
        map_.Clear();
    parts_.RedrawMap();
}

void Tfrm_Space::ShowMapFolder(const std::string& folder) {
    map_.Show(list_.ReportRows(), folder);
    parts_.RedrawMap();
}

// The file format has no room for folders that could not be read, so the window names them
// beside the list, and the list marks the rows of those that changed. Folders that only one of
// the two bases left out by its exclusions show no change, and the same line says so.
void Tfrm_Space::ShowListNote(std::uint64_t excludedOneSide) {
    std::string note = form::UnreadableText(DB_Current->Unreadable());
    if (excludedOneSide > 0)
        note += (note.empty() ? "" : " ") + report::ExcludedOneSideText(excludedOneSide);
    parts_.SetUnreadableNote(note);
}

// ---- Folders of the rows --------------------------------------------------------------------

std::string Tfrm_Space::DriveRootOfRow(int row) const {
    return DriveRootOf(list_.RowAt(row)->caption);
}

std::string Tfrm_Space::DriveRootOf(const std::string& caption) const {
    // C: names drive c as well: a loaded file may write its letters in either case.
    const char letter =
        caption.size() >= 2 && caption[1] == ':' ? static_cast<char>(caption[0] | 0x20) : '?';
    const std::optional<std::string> root = services_.drives->Root(letter);
    if (!root)
        throw std::runtime_error("cannot find " + caption + ": its drive is not present");
    return *root;
}

std::string Tfrm_Space::HostFolderOfRow(int row) const {
    const std::string& caption = list_.RowAt(row)->caption;
    const std::optional<std::string> folder =
        platform::FindFolderOnDisk(DriveRootOfRow(row), std::string_view(caption).substr(2));
    if (!folder)
        throw std::runtime_error("cannot find " + caption + ": the folder is not there any more");
    return *folder;
}

// ---- The drive's history --------------------------------------------------------------------

namespace {

// Every file of the history that cannot be used, one a line, for the user to hear of.
std::string DamagedText(const history::Listing& listing) {
    std::string text;
    for (const history::DamagedSnapshot& damaged : listing.damaged)
        text += (text.empty() ? "" : "\n") + damaged.message + "; it is left out.";
    return text;
}

std::string MomentText(const history::SnapshotHeader& header) {
    return header.timeText.empty() ? history::IsoMoment(header.moment) : header.timeText;
}

std::vector<TSnapshotRow> SnapshotRows(const history::Listing& listing) {
    std::vector<TSnapshotRow> rows;
    const std::vector<history::Snapshot>& snapshots = listing.snapshots;
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        const history::SnapshotHeader& header = snapshots[i].header;
        rows.push_back(
            {MomentText(header), form::ExactBytesText(header.bytes),
             i == 0 ? ""
                    : report::ChangeText(util::SubtractCounts(
                          header.bytes, snapshots[i - 1].header.bytes,
                          "the change from " + snapshots[i - 1].name + " to " + snapshots[i].name)),
             false});
    }
    for (const history::DamagedSnapshot& damaged : listing.damaged)
        rows.push_back({damaged.name, "damaged", damaged.message, true});
    return rows;
}

} // namespace

// The list shows first: it is the Check's result, and it stands whatever happens to the
// recording, whose failure is told after it.
bool Tfrm_Space::RecordCheck(char letter) {
    try {
        const history::Outcome outcome =
            history::RecordWalk(services_.places, *services_.drives, letter, *DB_Current,
                                std::time(nullptr), services_.writeFaults);
        for (const std::string& note : outcome.notes)
            parts_.ShowInformation(std::string("History of drive ") + letter + ": " + note);
        return true;
    } catch (const std::exception& failure) {
        parts_.ShowError(form::NotRecordedText(letter, failure.what()));
        return false;
    }
}

// A snapshot that does not list the folder has no point on the chart: it is no folder of
// 0 bytes.
void Tfrm_Space::ShowFolderHistory(const std::string& caption) {
    const std::optional<char> letter =
        TCFile::DriveLetterOf(std::string_view(caption).substr(0, 2));
    if (!letter)
        return;
    // A loaded file may write its letters in either case; a walk writes them small.
    const std::string folder = std::string(1, *letter) + caption.substr(1);
    SetStatus(form::kReadingHistory);
    const history::Store store(services_.places.HistoryFolder(*letter));
    const history::Listing listing = store.List();
    if (listing.snapshots.empty()) {
        const std::string damaged = DamagedText(listing);
        parts_.ShowInformation(form::NoHistoryText(*letter) + (damaged.empty() ? "" : "\n\n") +
                               damaged);
        return;
    }
    TFolderHistory chart{"History of " + folder, {}, DamagedText(listing)};
    for (const history::SeriesPoint& point :
         history::FolderSeries(store, listing.snapshots, folder))
        if (point.own)
            chart.points.push_back({point.moment, *point.own, point.subtree});
    const std::size_t missing = listing.snapshots.size() - chart.points.size();
    if (chart.points.empty()) {
        parts_.ShowInformation(folder + " is in none of the " +
                               std::to_string(listing.snapshots.size()) + " snapshots of drive " +
                               *letter + ".");
        return;
    }
    if (missing > 0)
        chart.note += (chart.note.empty() ? "" : "\n") + std::to_string(missing) + " of the " +
                      std::to_string(listing.snapshots.size()) +
                      " snapshots do not list the folder; they have no point.";
    parts_.ShowFolderHistory(chart);
}

// The baseline file keeps no files; the snapshot of the walk it was saved from does, and stands
// in for it here.
void Tfrm_Space::ShowFolderFiles(const std::string& caption) {
    if (!DB_Current)
        return;
    const TDataBase* baseline = snapshotBase_ ? snapshotBase_.get() : DB_Default.get();
    std::unique_ptr<TDataBase> walked;
    const std::optional<char> letter =
        TCFile::DriveLetterOf(std::string_view(caption).substr(0, 2));
    if (baseline->Details() == nullptr && letter) {
        SetStatus(form::kReadingHistory);
        walked = history::SnapshotOfWalk(history::Store(services_.places.HistoryFolder(*letter)),
                                         *baseline);
        if (walked != nullptr)
            baseline = walked.get();
    }
    if (baseline->Details() == nullptr || DB_Current->Details() == nullptr) {
        parts_.ShowInformation("The files of " + caption +
                               " are not known: a Load reads folders only, and the history holds "
                               "no snapshot of the walk the baseline was saved from.\n\nCompare "
                               "with a snapshot of the history (Ctrl+H) after the next Check.");
        return;
    }
    const auto find = [&caption](const TDataBase& base) -> std::optional<std::size_t> {
        const std::string folded = platform::FoldCase(caption);
        for (std::size_t i = base.size(); i-- > 0;) {
            const std::string path = base.Folders()[i];
            if (path == caption || platform::FoldCase(path) == folded)
                return i;
        }
        return std::nullopt;
    };
    // In the count the list shows, where both hold it.
    const database::Measure measure =
        baseline->Holds(measure_) && DB_Current->Holds(measure_) ? measure_ : baseline->Measure();
    const std::optional<report::FolderFiles> files =
        report::CompareFiles(*baseline, find(*baseline), *DB_Current, find(*DB_Current), measure);
    if (!files)
        return;
    const std::optional<TFileChoice> choice =
        parts_.ChooseFile(form::FolderFilesTitle(caption), form::FolderFileRows(*files),
                          form::FolderFilesNote(*files));
    if (!choice || choice->row >= files->files.size())
        return;
    // A gone file is copied as the path it had, as a gone folder is; opening it says it is gone.
    const std::string root = DriveRootOf(caption);
    platform::FolderFinder finder(root);
    std::string path = platform::HostPathOf(root, caption, finder);
    if (!path.empty() && !platform::IsPathSeparator(path.back()))
        path += platform::kPathSeparator;
    path += files->files[choice->row].name;
    if (choice->action == TFileChoice::Action::CopyPath)
        parts_.CopyToClipboard(path);
    else if (files->files[choice->row].kind == report::FileChange::Kind::Gone)
        throw std::runtime_error("cannot open " + path + ": the file is not there any more");
    else
        services_.runFile(path, {}, {}, form::kShowNormal);
}

// Both bases are read before either is used, so a damaged snapshot changes nothing shown.
// Without a Check or Load to compare, the newest snapshot stands in for it as if it had been
// loaded: Save as and Save as default then save it.
void Tfrm_Space::CompareWithSnapshot() {
    const std::optional<char> letter = ChosenLetter();
    if (!letter)
        return;
    DisableGo();
    SetStatus(form::kReadingHistory);
    const history::Store store(services_.places.HistoryFolder(*letter));
    const history::Listing listing = store.List();
    if (listing.snapshots.empty() && listing.damaged.empty()) {
        parts_.ShowInformation(form::NoHistoryText(*letter));
        return;
    }
    const std::string title = std::string("Drive ") + *letter + ": the snapshot to compare " +
                              (DB_Current ? "the current database" : "the newest snapshot") +
                              " with";
    const std::optional<std::size_t> chosen = parts_.ChooseSnapshot(title, SnapshotRows(listing));
    if (!chosen)
        return;
    if (*chosen >= listing.snapshots.size())
        throw std::runtime_error(listing.damaged.at(*chosen - listing.snapshots.size()).message);
    const history::Snapshot& snapshot = listing.snapshots[*chosen];
    std::unique_ptr<TDataBase> earlier = store.Load(snapshot.name);
    std::string heading = "the snapshot of " + MomentText(snapshot.header);
    if (!DB_Current) {
        const history::Snapshot& newest = listing.snapshots.back();
        DB_Current = store.Load(newest.name);
        heading += ", up to the snapshot of " + MomentText(newest.header);
    }
    snapshotBase_ = std::move(earlier);
    comparisonHeading_ = std::move(heading);
    ShowChanges();
}

void Tfrm_Space::ForgetSnapshot() {
    snapshotBase_.reset();
    comparisonHeading_.clear();
}

std::string Tfrm_Space::HostPathOfRow(int row) const {
    const std::string root = DriveRootOfRow(row);
    platform::FolderFinder finder(root);
    return platform::HostPathOf(root, list_.RowAt(row)->caption, finder);
}
