#include "ui/Tfrm_Space.h"

#include <exception>
#include <new>
#include <utility>

#include "platform/Platform.h"
#include "report/Report.h"
#include "util/TCFile.h"

namespace form {

std::string ErrorText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

std::string FolderOf(const std::string& file) {
    return std::string(platform::FolderPart(file));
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
    services.drives = std::make_shared<platform::SystemDrives>(services.places.drivesFolder);
    return services;
}

Tfrm_Space::Tfrm_Space(TFormParts& parts, TFormServices services)
    : parts_(parts), services_(std::move(services)), DB_Default(EmptyBase()) {
    if (!services_.runFile)
        services_.runFile = &TCFile::RunFile;
    if (!services_.drives)
        services_.drives = std::make_shared<platform::SystemDrives>(services_.places.drivesFolder);
}

Tfrm_Space::~Tfrm_Space() = default;

// ---- Handlers -------------------------------------------------------------------------------

void Tfrm_Space::FormCreate() {
    RunCommand(&Tfrm_Space::Create);
}
void Tfrm_Space::CBx_DrivesChange() {
    RunCommand(&Tfrm_Space::ChangeDrive);
}
void Tfrm_Space::Act_GoExecute() {
    RunCommand(&Tfrm_Space::Check);
}
void Tfrm_Space::Act_LoadExecute() {
    RunCommand(&Tfrm_Space::Load);
}
void Tfrm_Space::Act_SaveAsExecute() {
    RunCommand(&Tfrm_Space::SaveAs);
}
void Tfrm_Space::Act_SaveAsDefaultExecute() {
    RunCommand(&Tfrm_Space::SaveAsDefault);
}
// Help and the maker link touch no database, so they work also while a command runs.
void Tfrm_Space::Act_HelpExecute() {
    RunAnyTime(&Tfrm_Space::Help);
}
void Tfrm_Space::pnl_MornatClick() {
    RunAnyTime(&Tfrm_Space::OpenMakersPage);
}

bool Tfrm_Space::FormCloseQuery() {
    if (!busy_)
        return true;
    closePending_ = true;
    return false;
}

// ---- Running a command ----------------------------------------------------------------------

// The long loops of a command let the window take events, so another command can arrive while
// this one still holds or builds a database. It is ignored, and the drive box is disabled, so
// that no database is ever used after its release or released twice.
void Tfrm_Space::RunCommand(Body body) {
    if (busy_)
        return;
    busy_ = true;
    parts_.SetDrivesEnabled(false);
    const std::optional<std::string> failure = Attempt(body);
    // The closing steps, on every way out: normal end, cancel, early stop and failure alike.
    if (statusSet_)
        parts_.SetStatusText({});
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

void Tfrm_Space::RunAnyTime(Body body) {
    if (const std::optional<std::string> failure = Attempt(body))
        parts_.ShowError(*failure);
}

// The one place where failures that leave a handler are caught; everything the handler did
// before the failure stays as it is.
std::optional<std::string> Tfrm_Space::Attempt(Body body) {
    try {
        (this->*body)();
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
// comparisons never meet a released or missing baseline.
void Tfrm_Space::ReadBaseline(char letter) {
    DB_Default = EmptyBase();
    DB_Default = TDataBase::CreateLoad(services_.places.BaselinePath(letter));
}

void Tfrm_Space::Create() {
    const std::string letters = TCFile::GetDrives(*services_.drives);
    std::vector<std::string> items;
    // Drive c when present, else the first present drive, so that a letter is always at hand
    // while there is any drive at all.
    int chosen = letters.empty() ? -1 : 0;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        items.push_back({'-', letters[i], '-'});
        if (letters[i] == 'c')
            chosen = static_cast<int>(i);
    }
    parts_.SetDriveItems(items, chosen);
    if (const std::optional<char> letter = ChosenLetter())
        ReadBaseline(*letter);
    DB_Current.reset();
    LastDir = services_.places.programFolder;
}

void Tfrm_Space::ChangeDrive() {
    const std::optional<char> letter = ChosenLetter();
    if (!letter)
        return;
    ReadBaseline(*letter);
    DB_Current.reset();
    parts_.ClearRows();
    parts_.SetUnreadableNote({});
}

// ---- Database commands ----------------------------------------------------------------------

void Tfrm_Space::Check() {
    const std::optional<char> letter = ChosenLetter();
    if (!letter)
        return;
    SetStatus(form::kCalculating);
    // The fresh base replaces the current one only when the walk has succeeded: a drive that
    // is gone fails the command and leaves the list as it was.
    TDataBase::ScanOptions options;
    options.source = services_.folders;
    auto scanned = TDataBase::CreateScan(std::string{*letter, ':'}, *services_.drives, options);
    DB_Current = std::move(scanned);
    ShowChanges();
}

void Tfrm_Space::Load() {
    DisableGo();
    SetStatus(form::kLoading);
    const std::optional<std::string> file = parts_.ChooseFileToLoad(LastDir);
    if (!file)
        return;
    LastDir = form::FolderOf(*file);
    // A named file must be there and be a database; otherwise the current base stays.
    auto loaded = TDataBase::CreateLoad(*file, TDataBase::IfMissing::Fail);
    DB_Current = std::move(loaded);
    ShowChanges();
}

void Tfrm_Space::SaveAs() {
    if (!DB_Current) {
        parts_.ShowInformation(form::kNothingToSave);
        return;
    }
    DisableGo();
    SetStatus(form::kSaving);
    const std::optional<std::string> file = parts_.ChooseFileToSave(LastDir);
    if (!file)
        return;
    LastDir = form::FolderOf(*file);
    DB_Current->SaveToFile(*file, services_.writeFaults);
}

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
    if (!parts_.Confirm(form::kSetAsDefault))
        return;
    SetStatus(form::kSaving);
    DB_Current->SaveToFile(services_.places.BaselinePath(*letter), services_.writeFaults);
    ReadBaseline(*letter);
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
void Tfrm_Space::ShowChanges() {
    parts_.ClearRows();
    std::vector<report::Row> rows = report::CompareBases(*DB_Default, *DB_Current);
    unreadableKeys_.clear();
    for (const database::UnreadableFolder& folder : DB_Current->Unreadable())
        unreadableKeys_.insert(platform::FoldCase(folder.path));
    newRows_.clear();
    newRows_.reserve(rows.size());
    for (report::Row& row : rows) {
        if (row.change)
            AddRow(std::move(row.caption), *row.change);
        else
            newRows_.push_back({std::move(row.caption), {}});
    }
    parts_.AppendRows(std::exchange(newRows_, {}));
    ShowUnreadableNote();
}

void Tfrm_Space::AddRow(std::string text, std::int64_t n) {
    const bool unreadable = UnreadableNow(text);
    newRows_.push_back({std::move(text), report::ChangeText(n), unreadable});
}

// A folder below one that could not be read was not read either: it is marked too.
bool Tfrm_Space::UnreadableNow(const std::string& caption) const {
    if (unreadableKeys_.empty())
        return false;
    const std::string folded = platform::FoldCase(caption);
    for (std::size_t end = folded.find('\\'); end != std::string::npos;
         end = folded.find('\\', end + 1)) {
        if (unreadableKeys_.contains(folded.substr(0, end)))
            return true;
    }
    return unreadableKeys_.contains(folded);
}
// The file format has no room for folders that could not be read, so the window tells how many
// there were beside the list, and the list marks their rows.
void Tfrm_Space::ShowUnreadableNote() {
    const std::size_t count = DB_Current->Unreadable().size();
    if (count == 0)
        parts_.SetUnreadableNote({});
    else if (count == 1)
        parts_.SetUnreadableNote(
            "1 folder could not be read; it counts 0 bytes (marked in the list).");
    else
        parts_.SetUnreadableNote(
            std::to_string(count) +
            " folders could not be read; they count 0 bytes (marked in the list).");
}
