// The window's behaviour (Tfrm_Space) against a fake window: drives and baselines, the four
// database commands with their states, the busy rule, failures, help and the maker link. The
// core is real: drives are links beside a temporary program folder, as the program finds them.

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/Wide.h"
#else
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeParts.h"
#include "TestSupport.h"
#include "database/TDataBase.h"
#include "history/History.h"
#include "platform/Platform.h"
#include "report/Report.h"
#include "report/SizeText.h"
#include "ui/FileFilter.h"
#include "ui/HistorySupport.h"
#include "ui/HistoryText.h"
#include "ui/ResultList.h"
#include "ui/Tfrm_Space.h"

namespace fs = std::filesystem;

void PrintTo(const TListRow& row, std::ostream* out) {
    *out << "{\"" << row.caption << "\", \"" << row.change << "\"}";
}
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::TestDrives;
using testsupport::WriteFile;

namespace {

// What a base holds, for comparing bases by content (a replaced base may reuse an address).
struct BaseContent {
    std::string time;
    std::vector<std::string> folders;
    std::vector<std::int64_t> sizes;
    bool operator==(const BaseContent&) const = default;
};

BaseContent Content(const TDataBase& base) {
    BaseContent content{base.TimeText(), {}, {base.Sizes().begin(), base.Sizes().end()}};
    for (std::size_t i = 0; i < base.Folders().size(); ++i)
        content.folders.emplace_back(base.Folders()[i]);
    return content;
}

// The count of `folder` in `base`; -1 when the base has no such folder. The order of a scan
// follows the directory listing, so tests look folders up by name.
std::int64_t SizeOf(const TDataBase& base, std::string_view folder) {
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (base.Folders()[i] == folder)
            return base.Sizes()[i];
    }
    return -1;
}

// `status` with the seconds a Check took written as "#": the clock is no part of what a test
// can know.
std::string WithoutSeconds(std::string status) {
    const std::size_t in = status.find(", in ");
    const std::size_t unit = in == std::string::npos ? in : status.find(" s", in);
    if (status.starts_with("Checked drive ") && unit != std::string::npos)
        status.replace(in + 5, unit - in - 5, "#");
    return status;
}

std::vector<std::string> WithoutSeconds(std::vector<std::string> statuses) {
    for (std::string& status : statuses)
        status = WithoutSeconds(std::move(status));
    return statuses;
}

void ReplaceAll(std::string& text, std::string_view what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

struct Entry {
    std::string folder;
    std::int64_t size;
};

std::string DatabaseText(const std::string& time, const std::vector<Entry>& entries) {
    std::string text = "Time=" + time + "\r\n";
    for (const Entry& entry : entries)
        text += entry.folder + "=" + std::to_string(entry.size) + "\r\n";
    return text;
}

#ifdef _WIN32
// A file that exists but cannot be opened: another program holds it open without sharing.
class UnreadableFile {
public:
    explicit UnreadableFile(const fs::path& file) {
        WriteFile(file, "Time=t\r\n");
        handle_ = ::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << file;
    }
    ~UnreadableFile() { ::CloseHandle(handle_); }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

private:
    HANDLE handle_;
};
const std::string kUnreadableReason = platform::win32::ErrorText(ERROR_SHARING_VIOLATION);
#else
// A file that exists but cannot be opened for reading, also by root: a socket.
class UnreadableFile {
public:
    explicit UnreadableFile(const fs::path& file) { Make(file); }

private:
    static void Make(const fs::path& file);
};
const std::string kUnreadableReason = std::strerror(ENXIO);

void UnreadableFile::Make(const fs::path& file) {
    fs::create_directories(file.parent_path());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(file.string().size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, file.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}
#endif

struct ShellCall {
    std::string file;
    std::string parameters;
    std::string folder;
    int show;
    bool operator==(const ShellCall&) const = default;
};

template <typename Case> std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

const std::string kHeadingPrefix = "------    Changes since ";

} // namespace

class FormTest : public ::testing::Test {
protected:
    FormTest() {
        LinkDrive('c', tree_.path());
        WriteFile(tree_.path() / "docs" / "a.txt", std::string(100, 'x'));
        WriteFile(tree_.path() / "music" / "b.mp3", std::string(40, 'y'));
    }
    ~FormTest() override {
        form_.reset();
        platform::SetMessageHandler({});
    }

    [[nodiscard]] std::string ProgramFolder() const {
        return program_.path().string() + platform::kPathSeparator;
    }
    [[nodiscard]] std::string Elsewhere() const {
        return elsewhere_.path().string() + platform::kPathSeparator;
    }
    [[nodiscard]] std::string BaselineFile(char letter) const {
        return ProgramFolder() + "default" + platform::kPathSeparator + letter + ".vnh";
    }
    void LinkDrive(char letter, const fs::path& target) const {
        drives_->roots[letter] = target.string();
    }
    void MakeDriveCAbsent() const { drives_->roots.erase('c'); }
    // The baseline that most tests start from: docs has grown by 10 since, music is unchanged.
    void WriteUsualBaseline() const {
        WriteFile(BaselineFile('c'),
                  DatabaseText("base time", {{"c:\\docs", 90}, {"c:\\music", 40}, {"c:", 0}}));
    }
    Tfrm_Space& Start() {
        TFormServices services;
        services.places = places_.value_or(platform::PortablePlaces(ProgramFolder()));
        services.drives = drives_;
        if (!desktopOpener_)
            services.runFile = [this](const std::string& file, const std::string& parameters,
                                      const std::string& folder, int show) {
                shell_.push_back({file, parameters, folder, show});
            };
        services.writeFaults = &writeFaults_;
        services.folders = folderSource_;
        form_ = std::make_unique<Tfrm_Space>(parts_, std::move(services));
        form_->FormCreate();
        return *form_;
    }
    // Forgets what the window showed so far, so that a test looks at one command only.
    void ForgetShown() {
        parts_.statusHistory.clear();
        parts_.shown.clear();
        parts_.statusWhileOpen.clear();
        parts_.goWhileOpen.clear();
    }
    [[nodiscard]] std::vector<TListRow> UsualRows() const {
        return {{kHeadingPrefix + "base time    ------", ""},
                {"c:\\docs", "+10"},
                {report::kSeparator, ""},
                {"Total:", "+10"}};
    }

    TempFolder program_;
    TempFolder tree_;
    TempFolder elsewhere_;
    std::optional<platform::Places> places_; // beside the program unless a test says otherwise
    std::shared_ptr<TestDrives> drives_ = std::make_shared<TestDrives>();
    int writeError_ = 0;     // what every write fails with; 0: writes go through
    std::string lockedName_; // a folder the walks may not read
    testsupport::FailingWrites writeFaults_{[this](std::uint64_t) {
        return writeError_;
    }};
    testsupport::FailingFolders folders_{[this](std::string_view name) {
        return name == lockedName_ ? EACCES : 0;
    }};
    const platform::FolderSource* folderSource_ = &folders_;
    FakeParts parts_;
    bool desktopOpener_ = false; // true: files go to the system's opener, not to shell_
    std::vector<ShellCall> shell_;
    std::unique_ptr<Tfrm_Space> form_;
};

// ---- Start-up and the drive box -------------------------------------------------------------

struct StartCase {
    const char* name;
    std::string presentDrives; // each gets a link to the tree; c is made absent when missing
    std::vector<std::string> items;
    int chosen;
};

void PrintTo(const StartCase& test, std::ostream* out) {
    *out << test.name;
}

class StartUp : public FormTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, FillsTheDriveBoxAndReadsTheChosenDrivesBaseline) {
    const StartCase& test = GetParam();
    if (test.presentDrives.find('c') == std::string::npos)
        MakeDriveCAbsent();
    for (const char letter : test.presentDrives) {
        if (letter != 'c')
            LinkDrive(letter, tree_.path());
        WriteFile(BaselineFile(letter), DatabaseText("t", {{std::string{letter, ':'}, 1}}));
    }

    const Tfrm_Space& form = Start();

    EXPECT_EQ(parts_.driveItems, test.items);
    EXPECT_EQ(parts_.chosen, test.chosen);
    if (test.chosen >= 0) {
        const char letter = test.items[static_cast<std::size_t>(test.chosen)][1];
        EXPECT_EQ(Content(form.DefaultBase()).folders, (std::vector<std::string>{{letter, ':'}}));
    } else {
        EXPECT_EQ(form.DefaultBase().size(), 0U);
    }
    EXPECT_EQ(form.CurrentBase(), nullptr);
    EXPECT_EQ(form.LastFolder(), ProgramFolder());
    EXPECT_TRUE(parts_.rows.empty());
    EXPECT_EQ(parts_.status, "");
    EXPECT_TRUE(parts_.goEnabled);
    EXPECT_TRUE(parts_.drivesEnabled);
    EXPECT_TRUE(parts_.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Drives, StartUp,
    ::testing::Values(StartCase{"OnlyC", "c", {"-c-"}, 0},
                      StartCase{"ACD_ChoosesC", "acd", {"-a-", "-c-", "-d-"}, 1},
                      StartCase{"WithoutC_ChoosesFirst", "dz", {"-d-", "-z-"}, 0},
                      StartCase{"NoDriveAtAll", "", {}, -1}),
    CaseName<StartCase>);

TEST_F(FormTest, StartUpWithoutBaselineFilesShowsNoErrorAndCreatesNoFolder) {
    const Tfrm_Space& form = Start();
    EXPECT_EQ(form.DefaultBase().size(), 0U);
    EXPECT_TRUE(parts_.shown.empty());
    EXPECT_FALSE(fs::exists(program_.path() / "default"));
}

// A copy that keeps its baselines away from itself (it may not write beside itself) says where
// while the drive has none, and saves the baseline there.
TEST_F(FormTest, ACopyKeepingItsBaselinesElsewhereNamesThatFolderAndSavesThere) {
    places_ = platform::PortablePlaces(ProgramFolder());
    places_->baselineFolder = Elsewhere() + "default" + platform::kPathSeparator;
    places_->portable = false;
    Tfrm_Space& form = Start();
    EXPECT_NE(parts_.placeholder.find("Baselines are kept in\n" + places_->baselineFolder),
              std::string::npos)
        << parts_.placeholder;
    EXPECT_EQ(parts_.placeholder.find(form::NoBaselineText('c')), 0U);

    form.Act_GoExecute();
    form.Act_SaveAsDefaultExecute();
    EXPECT_TRUE(fs::is_regular_file(elsewhere_.path() / "default" / "c.vnh"));
    EXPECT_FALSE(fs::exists(program_.path() / "default"));
}

TEST_F(FormTest, WithoutAnyDriveTheCommandsThatNeedALetterDoNothing) {
    MakeDriveCAbsent();
    WriteFile(Elsewhere() + "saved.vnh", DatabaseText("saved", {{"c:\\x", 5}}));
    Tfrm_Space& form = Start();

    form.Act_GoExecute();
    EXPECT_EQ(form.CurrentBase(), nullptr);
    EXPECT_TRUE(parts_.statusHistory.empty());

    // Load needs no letter; Save as default then has nowhere to write and asks nothing.
    parts_.loadAnswer = Elsewhere() + "saved.vnh";
    form.Act_LoadExecute();
    ASSERT_NE(form.CurrentBase(), nullptr);
    ForgetShown();
    form.Act_SaveAsDefaultExecute();
    EXPECT_TRUE(parts_.shown.empty());
    EXPECT_FALSE(fs::exists(program_.path() / "default"));
}

TEST_F(FormTest, ChangingDriveReadsItsBaselineAnewAndForgetsTheCurrentBase) {
    LinkDrive('d', tree_.path());
    WriteUsualBaseline();
    WriteFile(BaselineFile('d'), DatabaseText("d time", {{"d:", 3}}));
    Tfrm_Space& form = Start();
    form.Act_GoExecute();
    ASSERT_EQ(parts_.rows, UsualRows());
    ForgetShown();

    parts_.ChooseDrive(form, 1);
    EXPECT_EQ(Content(form.DefaultBase()), (BaseContent{"d time", {"d:"}, {3}}));
    EXPECT_EQ(form.CurrentBase(), nullptr);
    EXPECT_TRUE(parts_.rows.empty());
    // What the Check said belongs to the drive left behind.
    EXPECT_EQ(parts_.statusHistory, std::vector<std::string>{""});
    EXPECT_EQ(form.LastFolder(), ProgramFolder());

    form.Act_SaveAsExecute();
    EXPECT_EQ(parts_.shown, std::vector<std::string>{"information: There is nothing to save!"});

    // Back on c, its baseline file is read again, not taken from a cache.
    WriteFile(BaselineFile('c'), DatabaseText("newer", {{"c:", 7}}));
    parts_.ChooseDrive(form, 0);
    EXPECT_EQ(Content(form.DefaultBase()), (BaseContent{"newer", {"c:"}, {7}}));
}

// A drive added while the window is open, as `varnhold-cli drives add` adds one, shows when the
// box drops down; the chosen drive stays chosen, and one that is gone is left as a drive change
// leaves it.
TEST_F(FormTest, TheDriveBoxReadsTheDrivesAgainWhenItDropsDown) {
    WriteUsualBaseline();
    WriteFile(BaselineFile('a'), DatabaseText("a time", {{"a:", 3}}));
    Tfrm_Space& form = Start();
    form.Act_GoExecute();
    ASSERT_EQ(parts_.rows, UsualRows());

    const struct {
        const char* name;
        std::function<void()> meanwhile;
        std::vector<std::string> items;
        int chosen;
        bool keepsTheCheck;
    } steps[] = {
        {"a drive after c", [&] { LinkDrive('d', tree_.path()); }, {"-c-", "-d-"}, 0, true},
        {"a drive before c", [&] { LinkDrive('a', tree_.path()); }, {"-a-", "-c-", "-d-"}, 1, true},
        {"nothing new", [] {}, {"-a-", "-c-", "-d-"}, 1, true},
        {"c gone", [&] { MakeDriveCAbsent(); }, {"-a-", "-d-"}, 0, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.meanwhile();
        form.CBx_DrivesDropDown();
        EXPECT_EQ(parts_.driveItems, step.items);
        EXPECT_EQ(parts_.chosen, step.chosen);
        EXPECT_EQ(form.CurrentBase() != nullptr, step.keepsTheCheck);
        EXPECT_EQ(parts_.rows, step.keepsTheCheck ? UsualRows() : std::vector<TListRow>{});
        EXPECT_TRUE(parts_.drivesEnabled);
    }
    EXPECT_EQ(Content(form.DefaultBase()), (BaseContent{"a time", {"a:"}, {3}}));
    EXPECT_NE(parts_.driveHint.find("-a- is"), std::string::npos) << parts_.driveHint;
}

// ---- The four commands and their states -----------------------------------------------------

enum class Command { Check, Load, SaveAs, SaveAsDefault };
enum class Current { Unchanged, Rescanned, Loaded, Absent };

struct CommandCase {
    const char* name;
    Command command;
    bool withCurrent; // a Check ran before the command
    bool answer;      // the dialog or the confirmation box is confirmed
    Current current;
    bool baselineReplaced;
    bool lastDirMoves;
    bool listRebuilt;
    std::string shown; // the one dialog or box shown; "@" stands for LastDir before
    // Every status text, the seconds of a Check written as "#"; "%E" stands for the folder the
    // dialogs answer in, "%B" for drive c's baseline file.
    std::vector<std::string> statusHistory;
    bool goWhileOpen;
};

void PrintTo(const CommandCase& test, std::ostream* out) {
    *out << test.name;
}

class CommandState : public FormTest, public ::testing::WithParamInterface<CommandCase> {
protected:
    static void ExpectCurrent(const Tfrm_Space& form, Current expected,
                              const std::optional<BaseContent>& before) {
        if (expected == Current::Absent) {
            EXPECT_EQ(form.CurrentBase(), nullptr);
            return;
        }
        ASSERT_NE(form.CurrentBase(), nullptr);
        const BaseContent now = Content(*form.CurrentBase());
        switch (expected) {
        case Current::Unchanged:
            EXPECT_EQ(now, *before);
            break;
        case Current::Rescanned:
            EXPECT_EQ(SizeOf(*form.CurrentBase(), "c:\\docs"), 150);
            break;
        case Current::Loaded:
            EXPECT_EQ(now, (BaseContent{"saved time", {"c:\\docs"}, {7}}));
            break;
        case Current::Absent:
            break;
        }
    }
    // `shown` is the one dialog or box expected ("" for none); "@" stands for LastDir before.
    void ExpectShownOnce(const std::string& shown, bool goWhileOpen) const {
        if (shown.empty()) {
            EXPECT_TRUE(parts_.shown.empty());
            return;
        }
        const auto at = shown.find('@');
        const std::string text =
            at == std::string::npos ? shown : shown.substr(0, at) + ProgramFolder();
        EXPECT_EQ(parts_.shown, std::vector<std::string>{text});
        EXPECT_EQ(parts_.goWhileOpen, std::vector<bool>{goWhileOpen});
    }
    void Run(Tfrm_Space& form, Command command) {
        switch (command) {
        case Command::Check:
            form.Act_GoExecute();
            break;
        case Command::Load:
            form.Act_LoadExecute();
            break;
        case Command::SaveAs:
            form.Act_SaveAsExecute();
            break;
        case Command::SaveAsDefault:
            form.Act_SaveAsDefaultExecute();
            break;
        }
    }
};

TEST_P(CommandState, LeavesDatabasesFolderStatusAndCheckInTheirExpectedStates) {
    const CommandCase& test = GetParam();
    WriteUsualBaseline();
    const std::string savedFile = Elsewhere() + "saved.vnh";
    const std::string outFile = Elsewhere() + "out.vnh";
    WriteFile(savedFile, DatabaseText("saved time", {{"c:\\docs", 7}}));
    Tfrm_Space& form = Start();
    if (test.withCurrent)
        form.Act_GoExecute();
    const std::optional<BaseContent> currentBefore =
        form.CurrentBase() ? std::optional(Content(*form.CurrentBase())) : std::nullopt;
    const BaseContent baselineBefore = Content(form.DefaultBase());
    const std::string baselineFileBefore = ReadFile(BaselineFile('c'));
    const std::vector<TListRow> rowsBefore = parts_.rows;
    WriteFile(tree_.path() / "docs" / "a.txt", std::string(150, 'x')); // a rescan differs
    ForgetShown();
    parts_.loadAnswer = test.answer ? std::optional(savedFile) : std::nullopt;
    parts_.saveAnswer = test.answer ? std::optional(outFile) : std::nullopt;
    parts_.confirmAnswer = test.answer;

    Run(form, test.command);

    ExpectCurrent(form, test.current, currentBefore);
    if (test.baselineReplaced) {
        EXPECT_EQ(Content(form.DefaultBase()), *currentBefore);
        EXPECT_NE(ReadFile(BaselineFile('c')), baselineFileBefore);
    } else {
        EXPECT_EQ(Content(form.DefaultBase()), baselineBefore);
        EXPECT_EQ(ReadFile(BaselineFile('c')), baselineFileBefore);
    }
    EXPECT_EQ(form.LastFolder(), test.lastDirMoves ? Elsewhere() : ProgramFolder());
    if (test.listRebuilt) {
        EXPECT_NE(parts_.rows, rowsBefore);
    } else {
        EXPECT_EQ(parts_.rows, rowsBefore);
    }
    const bool wroteOut = test.command == Command::SaveAs && test.answer && test.withCurrent;
    EXPECT_EQ(fs::exists(outFile), wroteOut);
    if (wroteOut) {
        EXPECT_EQ(Content(*TDataBase::CreateLoad(outFile)), *currentBefore);
    }

    ExpectShownOnce(test.shown, test.goWhileOpen);
    std::vector<std::string> statuses = test.statusHistory;
    for (std::string& status : statuses) {
        ReplaceAll(status, "%E", Elsewhere());
        ReplaceAll(status, "%B", BaselineFile('c'));
    }
    EXPECT_EQ(WithoutSeconds(parts_.statusHistory), statuses);
    EXPECT_EQ(parts_.status, parts_.statusHistory.empty() ? "" : parts_.statusHistory.back());
    EXPECT_TRUE(parts_.goEnabled);
    EXPECT_TRUE(parts_.drivesEnabled);
    EXPECT_FALSE(form.Busy());
}

const std::string kCalc = form::kCalculating;
// What a Check of the usual tree says when done: c:, docs and music, of which docs changed.
const std::string kCheckedUsual = "Checked drive c: 3 folders walked, 1 changed, in # s";
const std::string kLoad = form::kLoading;
const std::string kSave = form::kSaving;
const std::string kNothing = std::string("information: ") + form::kNothingToSave;
const std::string kConfirm = std::string("confirm: ") + form::kSetAsDefault;

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandState,
    ::testing::Values(CommandCase{"Check",
                                  Command::Check,
                                  true,
                                  true,
                                  Current::Rescanned,
                                  false,
                                  false,
                                  true,
                                  "",
                                  {kCalc, kCheckedUsual},
                                  true},
                      CommandCase{"LoadConfirmed",
                                  Command::Load,
                                  true,
                                  true,
                                  Current::Loaded,
                                  false,
                                  true,
                                  true,
                                  "open: @",
                                  {kLoad, "Loaded %Esaved.vnh: 1 folder, 3 changed"},
                                  false},
                      CommandCase{"LoadCancelled",
                                  Command::Load,
                                  true,
                                  false,
                                  Current::Unchanged,
                                  false,
                                  false,
                                  false,
                                  "open: @",
                                  {kLoad, ""},
                                  false},
                      CommandCase{"SaveAsConfirmed",
                                  Command::SaveAs,
                                  true,
                                  true,
                                  Current::Unchanged,
                                  false,
                                  true,
                                  false,
                                  "save: @",
                                  {kSave, "Saved %Eout.vnh (3 folders)"},
                                  false},
                      CommandCase{"SaveAsCancelled",
                                  Command::SaveAs,
                                  true,
                                  false,
                                  Current::Unchanged,
                                  false,
                                  false,
                                  false,
                                  "save: @",
                                  {kSave, ""},
                                  false},
                      CommandCase{"SaveAsDefaultConfirmed",
                                  Command::SaveAsDefault,
                                  true,
                                  true,
                                  Current::Unchanged,
                                  true,
                                  false,
                                  false,
                                  kConfirm,
                                  {kSave, "Baseline of drive c: saved to %B (3 folders)"},
                                  true},
                      CommandCase{"SaveAsDefaultCancelled",
                                  Command::SaveAsDefault,
                                  true,
                                  false,
                                  Current::Unchanged,
                                  false,
                                  false,
                                  false,
                                  kConfirm,
                                  {""}, // the Check's word goes with the next command
                                  true},
                      CommandCase{"SaveAsWithoutCurrent",
                                  Command::SaveAs,
                                  false,
                                  true,
                                  Current::Absent,
                                  false,
                                  false,
                                  false,
                                  kNothing,
                                  {},
                                  true},
                      CommandCase{"SaveAsDefaultWithoutCurrent",
                                  Command::SaveAsDefault,
                                  false,
                                  true,
                                  Current::Absent,
                                  false,
                                  false,
                                  false,
                                  kNothing,
                                  {},
                                  true}),
    CaseName<CommandCase>);

// The status line's word on a command that is done: counts grouped by threes, one folder
// singular, no count of changes without a baseline, seconds to a tenth.
TEST(StatusText, SaysWhatACommandDid) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {form::CheckedText('c', 12345, 17, 3.24),
         "Checked drive c: 12,345 folders walked, 17 changed, in 3.2 s"},
        {form::CheckedText('d', 1, std::nullopt, 0.04),
         "Checked drive d: 1 folder walked, in 0.0 s"},
        {form::FirstCheckText('d', 2, 1.26, true),
         "Checked drive d: 2 folders walked, in 1.3 s; no baseline yet: the walk is kept in the "
         "history"},
        {form::FirstCheckText('e', 1, 0.04, false),
         "Checked drive e: 1 folder walked, in 0.0 s; no baseline yet"},
        {form::LoadedText("x.vnh", 2, 0), "Loaded x.vnh: 2 folders, 0 changed"},
        {form::LoadedText("x.vnh", 1000, std::nullopt), "Loaded x.vnh: 1,000 folders"},
        {form::SavedText("out.vnh", 1), "Saved out.vnh (1 folder)"},
        {form::BaselineSavedText('c', "c.vnh", 1234567),
         "Baseline of drive c: saved to c.vnh (1,234,567 folders)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

// An installed copy's program folder is the system's (/usr/bin): its dialogs start where the
// user's baselines are, or before the first one is saved, in the nearest folder above that.
TEST_F(FormTest, FileDialogsStartBesideAPortableProgramAndInAnInstalledCopysData) {
    const std::string data =
        Elsewhere() + "varnhold" + platform::kPathSeparator + "default" + platform::kPathSeparator;
    // The Check between the two dialogs records the drive's history beside the baselines, so
    // the data folder's parent is there for the second one.
    const std::string dataParent = Elsewhere() + "varnhold" + platform::kPathSeparator;
    const struct {
        const char* name;
        bool portable;
        bool dataThere;
        std::string openFolder;
        std::string saveFolder;
    } copies[] = {
        {"portable", true, true, ProgramFolder(), ProgramFolder()},
        {"installed", false, true, data, data},
        {"installed, before its first baseline", false, false, Elsewhere(), dataParent},
    };
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.name);
        fs::remove_all(Elsewhere() + "varnhold");
        if (copy.dataThere)
            fs::create_directories(data);
        platform::Places places = platform::PortablePlaces(ProgramFolder());
        if (!copy.portable) {
            places.baselineFolder = data;
            places.portable = false;
        }
        places_ = places;
        Start();
        ForgetShown();
        form_->Act_LoadExecute(); // cancelled
        form_->Act_GoExecute();
        form_->Act_SaveAsExecute(); // cancelled
        EXPECT_EQ(parts_.shown, (std::vector<std::string>{"open: " + copy.openFolder,
                                                          "save: " + copy.saveFolder}));
    }
}

TEST_F(FormTest, TheFirstBaselineIsWrittenAndTheNextCheckComparesWithIt) {
    Tfrm_Space& form = Start();
    form.Act_GoExecute();
    EXPECT_TRUE(parts_.rows.empty()); // nothing to compare with yet

    form.Act_SaveAsDefaultExecute();
    ASSERT_TRUE(fs::is_regular_file(BaselineFile('c')));
    EXPECT_EQ(Content(form.DefaultBase()), Content(*form.CurrentBase()));
    EXPECT_TRUE(parts_.rows.empty()); // the list is not rebuilt by Save as default

    WriteFile(tree_.path() / "music" / "c.mp3", std::string(2000, 'z'));
    form.Act_GoExecute();
    const std::string time = form.DefaultBase().TimeText();
    EXPECT_EQ(parts_.rows, (std::vector<TListRow>{{kHeadingPrefix + time + "    ------", ""},
                                                  {"c:\\music", "+2,000"},
                                                  {report::kSeparator, ""},
                                                  {"Total:", "+2,000"}}));
}

// A typed name without a file, an empty file or a video is no empty database: taken as one, it
// would show every folder of the baseline as gone.
TEST_F(FormTest, LoadingWhatIsNoDatabaseIsRefusedAndTheListStays) {
    WriteUsualBaseline();
    WriteFile(Elsewhere() + "cut.vnh", "");
    WriteFile(Elsewhere() + "movie.mkv", "\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01");
    Tfrm_Space& form = Start();
    form.Act_GoExecute();
    const BaseContent current = Content(*form.CurrentBase());
    const struct {
        std::string name, message;
    } cases[] = {
        {"typed name.vnh",
         "cannot read " + Elsewhere() + "typed name.vnh: " + platform::ErrorText(ENOENT) + "."},
        {"cut.vnh", Elsewhere() + "cut.vnh is empty: not a database file."},
        {"movie.mkv", "cannot read " + Elsewhere() + "movie.mkv: not a database file."},
    };
    for (const auto& c : cases) {
        ForgetShown();
        parts_.loadAnswer = Elsewhere() + c.name;
        form.Act_LoadExecute();
        ASSERT_EQ(parts_.shown.size(), 2U) << c.name;
        EXPECT_EQ(parts_.shown[1], "error: " + c.message);
        ASSERT_NE(form.CurrentBase(), nullptr);
        EXPECT_EQ(Content(*form.CurrentBase()), current) << c.name;
        EXPECT_EQ(parts_.rows, UsualRows()) << c.name;
    }
}

// A file given on the command line (a .vnh file opened from the file manager) loads as if the
// Load dialog had named it; a failure shows in the error box, and no dialog opens.
TEST_F(FormTest, AFileGivenOnTheCommandLineLoadsAsLoadDoes) {
    WriteUsualBaseline();
    WriteFile(Elsewhere() + "given.vnh",
              DatabaseText("given time", {{"c:\\docs", 100}, {"c:\\music", 40}, {"c:", 0}}));
    Tfrm_Space& form = Start();
    ForgetShown();
    form.LoadFile(Elsewhere() + "given.vnh");
    EXPECT_EQ(parts_.rows, UsualRows());
    EXPECT_EQ(form.LastFolder(), Elsewhere());
    EXPECT_TRUE(parts_.shown.empty()) << parts_.shown.front();
    EXPECT_EQ(parts_.statusHistory.back(),
              "Loaded " + Elsewhere() + "given.vnh: 3 folders, 1 changed");

    ForgetShown();
    form.LoadFile(Elsewhere() + "gone.vnh");
    EXPECT_EQ(parts_.shown,
              (std::vector<std::string>{"error: cannot read " + Elsewhere() +
                                        "gone.vnh: " + platform::ErrorText(ENOENT) + "."}));
    EXPECT_EQ(parts_.rows, UsualRows()) << "the list stays";
}

// ---- Busy rule ------------------------------------------------------------------------------

TEST_F(FormTest, DuringACheckOtherCommandsAreIgnoredAndHelpWorks) {
    WriteUsualBaseline();
    WriteFile(ProgramFolder() + "ReadMe.txt", "help");
    LinkDrive('d', tree_.path());
    Tfrm_Space& form = Start();
    parts_.loadAnswer = Elsewhere() + "saved.vnh";
    parts_.saveAnswer = Elsewhere() + "out.vnh";
    int pumps = 0;
    bool drivesDuring = true;
    platform::SetMessageHandler([&] {
        if (pumps++ != 0)
            return;
        drivesDuring = parts_.drivesEnabled;
        form.Act_LoadExecute();
        form.Act_SaveAsExecute();
        form.Act_SaveAsDefaultExecute();
        parts_.ChooseDrive(form, 2);
        form.CBx_DrivesChange();
        form.Act_HelpExecute();
    });

    form.Act_GoExecute();
    platform::SetMessageHandler({});

    ASSERT_GT(pumps, 0);
    EXPECT_FALSE(drivesDuring);
    EXPECT_EQ(WithoutSeconds(parts_.statusHistory),
              (std::vector<std::string>{kCalc, kCheckedUsual}));
    EXPECT_TRUE(parts_.shown.empty());
    EXPECT_EQ(shell_.size(), 1U);
    EXPECT_EQ(parts_.rows, UsualRows());
    EXPECT_EQ(Content(form.DefaultBase()).time, "base time");
    EXPECT_TRUE(parts_.drivesEnabled);
    EXPECT_TRUE(form.FormCloseQuery()); // idle: the window may close at once
    EXPECT_EQ(parts_.closes, 0);
}

// The ways a user stops a running Check, and how many closes of the window each brings.
struct StopPress {
    const char* name;
    std::function<void(Tfrm_Space&, FakeParts&)> press;
    int closes;
};
static std::vector<StopPress> StopPresses() {
    return {
        {"Esc", [](Tfrm_Space& form, FakeParts&) { form.Act_CancelExecute(); }, 0},
        {"F9 again", [](Tfrm_Space& form, FakeParts& parts) { parts.PressF9(form); }, 0},
        {"close", [](Tfrm_Space& form, FakeParts&) { EXPECT_FALSE(form.FormCloseQuery()); }, 1},
    };
}

// Esc, Check pressed again, or closing the window stop a running Check: the walk ends, the
// current base and the list stay as they were and nothing is written; a close then goes at once.
TEST_F(FormTest, ACheckStopsOnEscCheckAgainOrCloseAndKeepsWhatWasShown) {
    const std::vector<StopPress> cases = StopPresses();
    WriteUsualBaseline();
    Tfrm_Space& form = Start();
    form.Act_GoExecute();
    const BaseContent before = Content(*form.CurrentBase());
    WriteFile(tree_.path() / "music" / "more.mp3", std::string(7, 'z'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetShown();
        parts_.closes = 0;
        bool checkingWhenPressed = false;
        platform::SetMessageHandler([&] {
            checkingWhenPressed = form.Checking();
            c.press(form, parts_);
        });
        form.Act_GoExecute();
        platform::SetMessageHandler({});

        EXPECT_TRUE(checkingWhenPressed);
        EXPECT_EQ(Content(*form.CurrentBase()), before);
        EXPECT_EQ(parts_.rows, UsualRows());
        EXPECT_EQ(parts_.statusHistory, (std::vector<std::string>{kCalc, ""}));
        EXPECT_TRUE(parts_.shown.empty());
        EXPECT_EQ(parts_.progress, std::nullopt);
        EXPECT_FALSE(form.Checking());
        EXPECT_FALSE(form.Busy());
        EXPECT_EQ(parts_.closes, c.closes);
    }
    EXPECT_FALSE(fs::exists(Elsewhere() + "out.vnh"));
    // Esc with no Check running changes nothing, and the next Check runs to its end.
    form.Act_CancelExecute();
    form.Act_GoExecute();
    EXPECT_EQ(parts_.rows[2], (TListRow{"c:\\music", "+7"}));
}

// A folder that never answers (a network file system gone away) holds a worker inside the
// system: Esc, Check again and a close still end the Check at once, and the window goes back to
// idle with what it showed.
TEST_F(FormTest, ACheckHeldByAFolderThatNeverAnswersStillStops) {
    const std::vector<StopPress> cases = StopPresses();
    WriteUsualBaseline();
    WriteFile(tree_.path() / "stuck" / "x", "1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::StuckFolders* stuck = testsupport::NewStuckFolders();
        folderSource_ = stuck;
        Tfrm_Space& form = Start();
        parts_.closes = 0;
        platform::SetMessageHandler([&] {
            if (stuck->Held() && form.Checking())
                c.press(form, parts_);
        });
        form.Act_GoExecute();
        platform::SetMessageHandler({});
        stuck->Release();

        EXPECT_TRUE(stuck->Held());
        EXPECT_FALSE(form.Checking());
        EXPECT_FALSE(form.Busy());
        EXPECT_EQ(form.CurrentBase(), nullptr);
        EXPECT_EQ(parts_.closes, c.closes);
        EXPECT_TRUE(form.FormCloseQuery());
    }
}

TEST_F(FormTest, ACheckShowsTheFoldersWalkedAgainstTheBaselinesCount) {
    WriteUsualBaseline(); // three folders
    for (int i = 0; i < 40; ++i)
        fs::create_directories(tree_.path() / "many" / std::to_string(i));
    Tfrm_Space& form = Start();
    std::vector<TWalkProgress> polled;
    platform::SetMessageHandler([&] {
        form.PollProgress();
        if (parts_.progress)
            polled.push_back(*parts_.progress);
    });
    form.Act_GoExecute();
    platform::SetMessageHandler({});

    ASSERT_FALSE(parts_.progressHistory.empty());
    EXPECT_EQ(parts_.progressHistory.front(), (TWalkProgress{0, 3}));
    EXPECT_EQ(parts_.progressHistory.back(), std::nullopt);
    ASSERT_FALSE(polled.empty());
    for (std::size_t i = 0; i < polled.size(); ++i) {
        EXPECT_EQ(polled[i].expected, 3U);
        EXPECT_LE(polled[i].folders, 44U); // c:, docs, music, many and its 40
        if (i > 0) {
            EXPECT_GE(polled[i].folders, polled[i - 1].folders);
        }
    }
    form.PollProgress(); // no Check running: nothing to show
    EXPECT_EQ(parts_.progress, std::nullopt);
}

std::string CommandName(const ::testing::TestParamInfo<Command>& info) {
    return info.param == Command::Load ? "Load" : "SaveAs";
}
void PrintTo(Command command, std::ostream* out) {
    *out << static_cast<int>(command);
}

class CheckDuringDialog : public FormTest, public ::testing::WithParamInterface<Command> {};

TEST_P(CheckDuringDialog, F9DoesNothingWhileLoadOrSaveAsRuns) {
    WriteUsualBaseline();
    WriteFile(Elsewhere() + "saved.vnh", DatabaseText("saved time", {{"c:\\docs", 7}}));
    Tfrm_Space& form = Start();
    form.Act_GoExecute();
    ForgetShown();
    parts_.loadAnswer = Elsewhere() + "saved.vnh";
    parts_.saveAnswer = Elsewhere() + "out.vnh";
    parts_.whileOpen = [&] {
        parts_.PressF9(form); // the action is disabled: the key does not reach the handler
        form.Act_GoExecute(); // and the handler itself would ignore it
    };
    const std::string expected = GetParam() == Command::Load ? kLoad : kSave;
    const std::string done = GetParam() == Command::Load
                                 ? "Loaded " + Elsewhere() + "saved.vnh: 1 folder, 3 changed"
                                 : "Saved " + Elsewhere() + "out.vnh (3 folders)";

    if (GetParam() == Command::Load)
        form.Act_LoadExecute();
    else
        form.Act_SaveAsExecute();

    EXPECT_EQ(parts_.goWhileOpen, std::vector<bool>{false});
    EXPECT_EQ(parts_.statusHistory, (std::vector<std::string>{expected, done}));
    EXPECT_TRUE(parts_.goEnabled);
}

INSTANTIATE_TEST_SUITE_P(Commands, CheckDuringDialog,
                         ::testing::Values(Command::Load, Command::SaveAs), CommandName);

// ---- Failures -------------------------------------------------------------------------------

TEST_F(FormTest, FailedSavesAreReportedAndLoseNothing) {
    WriteUsualBaseline();
    Tfrm_Space& form = Start();
    form.Act_GoExecute();
    const BaseContent current = Content(*form.CurrentBase());
    const BaseContent baseline = Content(form.DefaultBase());
    const std::string baselineFile = ReadFile(BaselineFile('c'));
    ForgetShown();
    writeError_ = ENOSPC;

    form.Act_SaveAsDefaultExecute();
    ASSERT_EQ(parts_.shown.size(), 2U);
    EXPECT_EQ(parts_.shown[1], "error: cannot write " + BaselineFile('c') + ": " +
                                   platform::ErrorText(ENOSPC) + ".");
    EXPECT_EQ(ReadFile(BaselineFile('c')), baselineFile);
    EXPECT_EQ(Content(form.DefaultBase()), baseline);

    parts_.saveAnswer = Elsewhere() + "out.vnh";
    form.Act_SaveAsExecute();
    ASSERT_EQ(parts_.shown.size(), 4U);
    EXPECT_EQ(parts_.shown[3].rfind("error: cannot write " + Elsewhere() + "out.vnh", 0), 0U);
    EXPECT_FALSE(fs::exists(Elsewhere() + "out.vnh"));
    EXPECT_EQ(form.LastFolder(), Elsewhere()); // chosen before the write

    EXPECT_EQ(Content(*form.CurrentBase()), current);
    EXPECT_EQ(parts_.status, "");
    EXPECT_TRUE(parts_.goEnabled);
    EXPECT_TRUE(parts_.drivesEnabled);
    EXPECT_FALSE(form.Busy());
}

TEST_F(FormTest, UnreadableBaselineAtStartUpIsReportedAndAnEmptyBaselineStandsIn) {
    const UnreadableFile unreadable(BaselineFile('c'));
    Tfrm_Space& form = Start();
    ASSERT_EQ(parts_.shown.size(), 1U);
    EXPECT_EQ(parts_.shown[0],
              "error: cannot read " + BaselineFile('c') + ": " + kUnreadableReason + ".");
    EXPECT_EQ(form.DefaultBase().size(), 0U);
    EXPECT_EQ(form.CurrentBase(), nullptr);
    EXPECT_TRUE(parts_.drivesEnabled);

    // The Check walks, then fails as the file is still unreadable; the walk stays, so Save as
    // default can replace that file.
    form.Act_GoExecute();
    EXPECT_NE(form.CurrentBase(), nullptr);
    EXPECT_TRUE(parts_.rows.empty());
    EXPECT_EQ(parts_.shown, (std::vector<std::string>{parts_.shown[0], parts_.shown[0]}));
}

// An empty file is a baseline cut short, not a drive without one: the window says so at once
// and on every Check, until Save as default replaces the file.
TEST_F(FormTest, AnEmptyBaselineFileFailsTheCheckUntilItIsReplaced) {
    WriteFile(BaselineFile('c'), "");
    LinkDrive('d', tree_.path());
    Tfrm_Space& form = Start();
    const std::string refusal = "error: " + BaselineFile('c') + " is empty: not a database file.";
    EXPECT_EQ(parts_.shown, (std::vector<std::string>{refusal}));
    parts_.ChooseDrive(form, 1);
    EXPECT_EQ(parts_.placeholder, form::NoBaselineText('d'));
    parts_.ChooseDrive(form, 0);
    EXPECT_EQ(parts_.placeholder, "") << "drive c has a baseline file, if a broken one";
    ForgetShown();

    form.Act_GoExecute();
    EXPECT_EQ(parts_.shown, (std::vector<std::string>{refusal}));
    ASSERT_NE(form.CurrentBase(), nullptr);
    EXPECT_TRUE(parts_.rows.empty());
    EXPECT_EQ(parts_.status, "");

    ForgetShown();
    form.Act_SaveAsDefaultExecute();
    EXPECT_EQ(parts_.shown.size(), 1U) << "the question only";
    EXPECT_EQ(Content(form.DefaultBase()), Content(*form.CurrentBase()));
    WriteFile(tree_.path() / "music" / "c.mp3", std::string(2000, 'z'));
    form.Act_GoExecute();
    EXPECT_EQ(parts_.shown.size(), 1U);
    EXPECT_EQ(parts_.rows.size(), 4U);
}

// The check of drive c is gone with the change, also when d's baseline cannot be read: kept, it
// could be saved as d's baseline.
TEST_F(FormTest, UnreadableBaselineOnDriveChangeIsReportedAndTheLastCheckIsForgotten) {
    WriteUsualBaseline();
    LinkDrive('d', tree_.path());
    const UnreadableFile unreadable(BaselineFile('d'));
    Tfrm_Space& form = Start();
    form.Act_GoExecute();
    ForgetShown();

    parts_.ChooseDrive(form, 1);
    ASSERT_EQ(parts_.shown.size(), 1U);
    EXPECT_EQ(parts_.shown[0].rfind("error: cannot read " + BaselineFile('d'), 0), 0U);
    EXPECT_EQ(form.DefaultBase().size(), 0U);
    EXPECT_EQ(form.CurrentBase(), nullptr);
    EXPECT_TRUE(parts_.rows.empty());
    EXPECT_TRUE(parts_.drivesEnabled);

    form.Act_SaveAsDefaultExecute();
    EXPECT_EQ(parts_.shown.back(), kNothing);
    EXPECT_EQ(form.DefaultBase().size(), 0U);
}

// A loaded database of another drive shares no folder with a walk of this one: as its baseline
// it would show every folder as changed. Letter case names the same drive.
TEST_F(FormTest, SaveAsDefaultTakesOnlyADatabaseOfTheChosenDrive) {
    WriteUsualBaseline();
    const std::string baselineFile = ReadFile(BaselineFile('c'));
    const struct {
        const char* file;
        std::vector<Entry> entries;
        std::string shown; // after the open dialog
    } cases[] = {
        {"d.vnh",
         {{"d:\\docs", 5}, {"d:", 0}},
         "error: The current database is of drive d, not of drive c; it cannot be the baseline "
         "of drive c."},
        {"upper.vnh", {{"C:\\docs", 5}, {"C:", 0}}, kConfirm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(Elsewhere() + c.file, DatabaseText("loaded", c.entries));
        Tfrm_Space& form = Start();
        const BaseContent baseline = Content(form.DefaultBase());
        parts_.loadAnswer = Elsewhere() + c.file;
        form.Act_LoadExecute();
        ForgetShown();

        form.Act_SaveAsDefaultExecute();
        EXPECT_EQ(parts_.shown, std::vector<std::string>{c.shown});
        const bool saved = c.shown == kConfirm;
        EXPECT_EQ(ReadFile(BaselineFile('c')) == baselineFile, !saved);
        EXPECT_EQ(Content(form.DefaultBase()) == baseline, !saved);
    }
}

TEST_F(FormTest, UnreadableFileInLoadIsReportedAndTheCurrentBaseStays) {
    WriteUsualBaseline();
    const fs::path unreadable = elsewhere_.path() / "socket.vnh";
    const UnreadableFile held(unreadable);
    Tfrm_Space& form = Start();
    form.Act_GoExecute();
    ForgetShown();
    parts_.loadAnswer = unreadable.string();

    form.Act_LoadExecute();
    ASSERT_EQ(parts_.shown.size(), 2U);
    EXPECT_EQ(parts_.shown[1].rfind("error: cannot read " + unreadable.string(), 0), 0U);
    ASSERT_NE(form.CurrentBase(), nullptr) << "the base the list shows stays";
    EXPECT_EQ(parts_.rows, UsualRows());
    EXPECT_EQ(parts_.statusHistory, (std::vector<std::string>{kLoad, ""}));
    EXPECT_TRUE(parts_.goEnabled);
}

// ---- Help and the maker link ----------------------------------------------------------------

enum class HelpFile { Present, Folder, Missing, OnlyInWorkingFolder };

std::string HelpFileName(const ::testing::TestParamInfo<HelpFile>& info) {
    static const char* const names[] = {"Present", "Folder", "Missing", "OnlyInWorkingFolder"};
    return names[static_cast<int>(info.param)];
}

void PrintTo(HelpFile file, std::ostream* out) {
    *out << static_cast<int>(file);
}

class Help : public FormTest, public ::testing::WithParamInterface<HelpFile> {};

TEST_P(Help, OpensReadMeBesideTheProgramOnlyWhenItIsAFile) {
    const std::string readMe = ProgramFolder() + "ReadMe.txt";
    const fs::path workingBefore = fs::current_path();
    switch (GetParam()) {
    case HelpFile::Present:
        WriteFile(readMe, "help");
        break;
    case HelpFile::Folder:
        fs::create_directories(readMe);
        break;
    case HelpFile::Missing:
        break;
    case HelpFile::OnlyInWorkingFolder:
        WriteFile(elsewhere_.path() / "ReadMe.txt", "help");
        fs::current_path(elsewhere_.path());
        break;
    }
    Tfrm_Space& form = Start();
    ForgetShown();

    form.Act_HelpExecute();
    form.Act_HelpExecute();
    fs::current_path(workingBefore);

    const ShellCall call{readMe, "", "", 1};
    const std::vector<ShellCall> expected = GetParam() == HelpFile::Present
                                                ? std::vector<ShellCall>{call, call}
                                                : std::vector<ShellCall>{};
    EXPECT_EQ(shell_, expected);
    EXPECT_TRUE(parts_.shown.empty());
    EXPECT_TRUE(parts_.statusHistory.empty());
}

INSTANTIATE_TEST_SUITE_P(ReadMe, Help,
                         ::testing::Values(HelpFile::Present, HelpFile::Folder, HelpFile::Missing,
                                           HelpFile::OnlyInWorkingFolder),
                         HelpFileName);

TEST_F(FormTest, MakerPanelClickOpensTheMakersAddressOnce) {
    Tfrm_Space& form = Start();
    form.pnl_MornatClick();
    EXPECT_EQ(shell_, (std::vector<ShellCall>{{form::kMakersAddress, "", "", 0}}));
}

#ifndef _WIN32 // the opener on Linux is a program found on the PATH
// Without an opener, Help, the maker link and Open folder each say so in the error box.
TEST_F(FormTest, WithoutAnOpenerHelpTheMakerLinkAndOpenFolderSaySo) {
    const std::string readMe = ProgramFolder() + "ReadMe.txt";
    WriteFile(readMe, "help");
    WriteFile(tree_.path() / "docs" / "more.txt", "1234567890");
    WriteUsualBaseline();
    desktopOpener_ = true;
    Tfrm_Space& form = Start();
    form.Act_GoExecute();
    ASSERT_TRUE(form.IsFolderRow(1));
    const std::string docs = (fs::canonical(tree_.path()) / "docs").string();
    ForgetShown();

    const std::string savedPath = std::getenv("PATH");
    ::setenv("PATH", elsewhere_.path().c_str(), 1); // an empty folder
    form.Act_HelpExecute();
    form.pnl_MornatClick();
    form.ListView_OpenFolder(1);
    ::setenv("PATH", savedPath.c_str(), 1);

    const std::string reason = ": xdg-open is not installed.";
    EXPECT_EQ(parts_.shown, (std::vector<std::string>{
                                "error: cannot open " + readMe + reason,
                                "error: cannot open " + std::string(form::kMakersAddress) + reason,
                                "error: cannot open " + docs + reason}));
}
#endif

// ---- Texts ----------------------------------------------------------------------------------

TEST(FormTexts, ErrorBoxAddsAFullStopAfterLettersAndDigitsOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Out of memory", "Out of memory."},
        {"code 42", "code 42."},
        {"Done!", "Done!"},
        {"Ends.", "Ends."},
        {"(quoted)", "(quoted)"},
        {"", ""},
        {"path/", "path/."},
        {"caf\xc3\xa9", "caf\xc3\xa9."},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(form::ErrorText(message), shown) << message;
}

// The chart's value axis counts in the largest power of 1024 its values fill, up to a round top;
// a point tells its figures both ways.
TEST(FormTexts, ChartUnitsTopsAndPointTexts) {
    const struct {
        std::int64_t largest;
        const char* unit;
        double top; // of the axis, in that unit
    } cases[] = {
        {0, "bytes", 1},       {777, "bytes", 1000},     {1023, "bytes", 2000},
        {1024, "KiB", 2},      {5 * 1024, "KiB", 10},    {3 << 20, "MiB", 5},
        {1LL << 40, "TiB", 2}, {1LL << 50, "TiB", 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.largest);
        const form::TByteUnit unit = form::ChartUnit(c.largest);
        EXPECT_STREQ(unit.name, c.unit);
        EXPECT_EQ(form::ChartTop(static_cast<double>(c.largest) / unit.bytes), c.top);
    }
}

// A point's figures are written as the value axis writes its labels, in the chart's one unit,
// whatever each figure's own size; in a unit larger than a byte the exact count follows.
TEST(FormTexts, ChartFiguresTakeTheChartsUnitEverywhere) {
    const form::TByteUnit bytes = form::ChartUnit(777);
    const form::TByteUnit mebibytes = form::ChartUnit(3 << 20);
    const struct {
        std::int64_t value;
        form::TByteUnit unit;
        const char* figure;
    } cases[] = {
        {0, bytes, "0 bytes"},           {777, bytes, "777 bytes"},
        {1234567, mebibytes, "1.2 MiB"}, {1536, mebibytes, "0.0 MiB"},
        {3 << 20, mebibytes, "3.0 MiB"}, {0, mebibytes, "0.0 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(form::ChartFigureText(c.value, c.unit), c.figure);
    }
    EXPECT_STREQ(form::ChartFigureFormat(bytes), "%.0f");
    EXPECT_STREQ(form::ChartFigureFormat(mebibytes), "%.1f");
    EXPECT_EQ(form::ChartPointText("5/1/24 10:15", {0, 1536, 1234567}, mebibytes),
              "5/1/24 10:15\nFolder with its subfolders: 1.2 MiB (1,234,567 bytes)\nOwn files: "
              "0.0 MiB (1,536 bytes)");
    EXPECT_EQ(form::ChartPointText("5/1/24", {0, 12, 700}, bytes),
              "5/1/24\nFolder with its subfolders: 700 bytes\nOwn files: 12 bytes");
}

// The time axis labels hours and minutes when every snapshot is of one local day, dates
// otherwise; which day a moment is of is the window's (its time zone), so two days in UTC may
// be one locally and the other way round. A lone moment gets room either side to fit its labels.
TEST(FormTexts, ChartLabelsTimesWhenAllSnapshotsAreOfOneDay) {
    constexpr std::int64_t kDay = 86400, kHour = 3600;
    constexpr std::int64_t kNoon = 20000 * kDay + 12 * kHour;
    const form::LocalDayFn utc = [](std::int64_t moment) {
        return moment / kDay;
    };
    const form::LocalDayFn eastOfUtc = [](std::int64_t moment) {
        return (moment + 13 * kHour) / kDay;
    };
    const auto points = [](std::vector<std::int64_t> moments) {
        std::vector<TFolderHistoryPoint> result;
        for (const std::int64_t moment : moments)
            result.push_back({moment, 1, 2});
        return result;
    };
    using form::TimeLabels;
    const struct {
        const char* name;
        std::vector<TFolderHistoryPoint> points;
        form::LocalDayFn localDay;
        TimeLabels labels;
        form::TChartSpan span;
    } cases[] = {
        {"one snapshot", points({kNoon}), utc, TimeLabels::Times, {kNoon - kHour, kNoon + kHour}},
        {"morning and evening",
         points({kNoon - 4 * kHour, kNoon + 11 * kHour}),
         utc,
         TimeLabels::Times,
         {kNoon - 4 * kHour, kNoon + 11 * kHour}},
        {"two days", points({kNoon, kNoon + kDay}), utc, TimeLabels::Dates, {kNoon, kNoon + kDay}},
        {"last just past midnight",
         points({kNoon, kNoon + 12 * kHour}),
         utc,
         TimeLabels::Dates,
         {kNoon, kNoon + 12 * kHour}},
        {"one day in UTC, two locally",
         points({kNoon - 4 * kHour, kNoon + 11 * kHour}),
         eastOfUtc,
         TimeLabels::Dates,
         {kNoon - 4 * kHour, kNoon + 11 * kHour}},
        {"two days in UTC, one locally",
         points({kNoon + 11 * kHour, kNoon + 13 * kHour}),
         eastOfUtc,
         TimeLabels::Times,
         {kNoon + 11 * kHour, kNoon + 13 * kHour}},
        {"two of one moment on two days",
         points({kNoon, kNoon, kNoon + kDay}),
         utc,
         TimeLabels::Dates,
         {kNoon, kNoon + kDay}},
        {"none", {}, utc, TimeLabels::Dates, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(form::ChartTimeLabels(c.points, c.localDay), c.labels);
        EXPECT_EQ(form::ChartSpan(c.points, c.labels), c.span);
    }
    // A lone moment labelled with dates gets a day either side.
    EXPECT_EQ(form::ChartSpan(points({kNoon}), TimeLabels::Dates),
              (form::TChartSpan{kNoon - kDay, kNoon + kDay}));
}

TEST(FormTexts, FolderOfAFileKeepsItsSeparator) {
    EXPECT_EQ(form::FolderOf("/home/u/saved.vnh"), "/home/u/");
    EXPECT_EQ(form::FolderOf("/saved.vnh"), "/");
    EXPECT_EQ(form::FolderOf("saved.vnh"), "");
}

TEST(FormTexts, DialogFilterBecomesNameFiltersInOrder) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {form::kDatabaseFilter, {"Varnhold database (*.vnh)", "Any file (*)"}},
        {"Texts|*.txt;*.log", {"Texts (*.txt *.log)"}},
        {"Lone description", {}},
        {"", {}},
    };
    for (const auto& [filter, names] : cases)
        EXPECT_EQ(form::NameFilters(filter), names) << filter;
}

// ---- Walks that cannot be trusted -----------------------------------------------------------

// A drive that is gone must not pass for a drive whose folders were all deleted: the Check fails,
// and the list and the current base stay, so a Save as default cannot wipe the baseline.
TEST_F(FormTest, ACheckOfADriveThatIsGoneFailsAndReplacesNothing) {
    WriteUsualBaseline();
    Tfrm_Space& form = Start();
    form.Act_GoExecute();
    const BaseContent current = Content(*form.CurrentBase());
    const std::string baselineFile = ReadFile(BaselineFile('c'));
    fs::rename(tree_.path(), elsewhere_.path() / "moved"); // the drive box still offers c
    ForgetShown();

    form.Act_GoExecute();
    ASSERT_EQ(parts_.shown.size(), 1U);
    EXPECT_TRUE(parts_.shown[0].starts_with("error: drive c: is not present")) << parts_.shown[0];
    EXPECT_EQ(Content(*form.CurrentBase()), current);
    EXPECT_EQ(parts_.rows, UsualRows());
    EXPECT_EQ(ReadFile(BaselineFile('c')), baselineFile);
    EXPECT_EQ(parts_.statusHistory, (std::vector<std::string>{kCalc, ""}));
}

// The file has no room for folders that could not be read; the window marks their rows and
// names them beside the list.
TEST_F(FormTest, FoldersThatCouldNotBeReadAreMarkedAndNamed) {
    WriteFile(BaselineFile('c'),
              DatabaseText("base time",
                           {{"c:\\docs\\old", 5}, {"c:\\docs", 90}, {"c:\\music", 40}, {"c:", 0}}));
    Tfrm_Space& form = Start();
    lockedName_ = "docs";
    form.Act_GoExecute();
    EXPECT_EQ(parts_.rows, (std::vector<TListRow>{{kHeadingPrefix + "base time    ------", ""},
                                                  {"c:\\docs\\old", "-5", true},
                                                  {"c:\\docs", "-90", true},
                                                  {report::kSeparator, ""},
                                                  {"Total:", "-95"}}));
    EXPECT_EQ(parts_.unreadableNote, "1 folder could not be read; it counts 0 bytes: c:\\docs.");

    lockedName_.clear();
    WriteUsualBaseline();
    form.CBx_DrivesChange(); // reads the baseline again
    form.Act_GoExecute();
    EXPECT_EQ(parts_.rows, UsualRows());
    EXPECT_EQ(parts_.unreadableNote, "");
}

// A folder that could not be read and held nothing before has no change and so no row: the line
// beside the list is where the user finds it.
TEST_F(FormTest, AnUnreadableFolderWithoutARowIsNamedBesideTheList) {
    WriteFile(BaselineFile('c'),
              DatabaseText("base time",
                           {{"c:\\docs", 90}, {"c:\\music", 40}, {"c:\\empty", 0}, {"c:", 0}}));
    fs::create_directories(tree_.path() / "empty");
    lockedName_ = "empty";
    Start().Act_GoExecute();
    EXPECT_EQ(parts_.rows, UsualRows());
    EXPECT_EQ(parts_.unreadableNote, "1 folder could not be read; it counts 0 bytes: c:\\empty.");
}

TEST(FormTexts, UnreadableFoldersAreCountedAndTheFirstTwoNamed) {
    const auto folders = [](std::vector<std::string> paths) {
        std::vector<database::UnreadableFolder> unreadable;
        for (std::string& path : paths)
            unreadable.push_back({std::move(path), "/host", EACCES});
        return unreadable;
    };
    const struct {
        std::vector<std::string> paths;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{"c:\\a"}, "1 folder could not be read; it counts 0 bytes: c:\\a."},
        {{"c:\\a", "c:\\b"}, "2 folders could not be read; they count 0 bytes: c:\\a and c:\\b."},
        {{"c:\\a", "c:\\b", "c:\\c"},
         "3 folders could not be read; they count 0 bytes: c:\\a, c:\\b and 1 more."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(form::UnreadableText(folders(c.paths)), c.text);
}

// Check walks with the drive's ignore file beside its baseline; a folder the baseline holds and
// the walk left out is no shrinking, and the line beside the list says so.
TEST_F(FormTest, CheckLeavesOutTheFoldersOfTheIgnoreFileAndSaysSo) {
    WriteUsualBaseline();
    WriteFile(ProgramFolder() + "default" + platform::kPathSeparator + "c.ignore", "music/\r\n");
    Tfrm_Space& form = Start();
    form.Act_GoExecute();
    EXPECT_EQ(parts_.rows, UsualRows());
    EXPECT_EQ(parts_.unreadableNote, "(1 folder left out of one side by exclusions)");
    EXPECT_EQ(form.CurrentBase()->Exclusions(), std::vector<std::string>{"music/"});
}

TEST_F(FormTest, DriveBoxHintNamesTheFolderTheChosenDriveStandsFor) {
    LinkDrive('d', elsewhere_.path());
    Start();
    EXPECT_EQ(parts_.driveHint,
              "Choose a drive for checking\n-c- is " + fs::canonical(tree_.path()).string());
    parts_.ChooseDrive(*form_, 1);
    EXPECT_EQ(parts_.driveHint,
              "Choose a drive for checking\n-d- is " + fs::canonical(elsewhere_.path()).string());
}

// ---- The result list: sorting, opening and copying ------------------------------------------

class ResultList : public FormTest {
protected:
    // Loads a file against a baseline, so that the rows come in a known order: b +20, a -5,
    // C +100.
    void LoadThreeChanges() {
        WriteFile(BaselineFile('c'),
                  DatabaseText("then", {{"c:\\b", 10}, {"c:\\a", 10}, {"c:\\C", 10}, {"c:", 0}}));
        const std::string loaded = Elsewhere() + "now.vnh";
        WriteFile(loaded,
                  DatabaseText("now", {{"c:\\b", 30}, {"c:\\a", 5}, {"c:\\C", 110}, {"c:", 0}}));
        Start();
        parts_.loadAnswer = loaded;
        form_->Act_LoadExecute();
    }
    // Loads a file against a baseline whose changes nest: a +5 holds a\x +20, which holds
    // a\x\deep +30; b -5 beside them.
    void LoadNestedChanges() {
        WriteFile(BaselineFile('c'), DatabaseText("then", {{"c:\\a", 10},
                                                           {"c:\\a\\x", 10},
                                                           {"c:\\a\\x\\deep", 10},
                                                           {"c:\\b", 10},
                                                           {"c:", 0}}));
        const std::string loaded = Elsewhere() + "now.vnh";
        WriteFile(loaded, DatabaseText("now", {{"c:\\a", 15},
                                               {"c:\\a\\x", 30},
                                               {"c:\\a\\x\\deep", 40},
                                               {"c:\\b", 5},
                                               {"c:", 0}}));
        Start();
        parts_.loadAnswer = loaded;
        form_->Act_LoadExecute();
    }
    [[nodiscard]] std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const TListRow& row : parts_.rows)
            captions.push_back(row.caption);
        return captions;
    }
};

TEST_F(ResultList, HeaderClicksSortReverseAndRestoreWithHeadingAndTotalInPlace) {
    LoadThreeChanges();
    const std::string heading = kHeadingPrefix + "then    ------";
    const std::vector<std::string> report = {heading, "c:\\b", "c:\\a", "c:\\C", report::kSeparator,
                                             "Total:"};
    ASSERT_EQ(Captions(), report);
    const struct {
        int column;
        std::vector<std::string> folders;
        int indicator; // the column marked in the header, -1 for none
        bool descending;
    } clicks[] = {
        {0, {"c:\\a", "c:\\b", "c:\\C"}, 0, false}, // A to Z, letter case ignored
        {0, {"c:\\C", "c:\\b", "c:\\a"}, 0, true},
        {0, {"c:\\b", "c:\\a", "c:\\C"}, -1, false}, // the report's own order again
        {1, {"c:\\C", "c:\\b", "c:\\a"}, 1, true},   // the largest growth first
        {0, {"c:\\a", "c:\\b", "c:\\C"}, 0, false},  // another column starts afresh
        {1, {"c:\\C", "c:\\b", "c:\\a"}, 1, true},
        {1, {"c:\\a", "c:\\b", "c:\\C"}, 1, false},
        {1, {"c:\\b", "c:\\a", "c:\\C"}, -1, false},
    };
    int step = 0;
    for (const auto& click : clicks) {
        SCOPED_TRACE(++step);
        form_->ListView_ColumnClick(click.column);
        std::vector<std::string> expected = {heading};
        expected.insert(expected.end(), click.folders.begin(), click.folders.end());
        expected.insert(expected.end(), {report::kSeparator, "Total:"});
        EXPECT_EQ(Captions(), expected);
        EXPECT_EQ(parts_.rows.back().change, "+115");
        EXPECT_EQ(parts_.sortColumn, click.indicator);
        if (click.indicator >= 0) {
            EXPECT_EQ(parts_.sortDescending, click.descending);
        }
    }
    // The chosen sort stays in force for the next report.
    form_->ListView_ColumnClick(0);
    parts_.loadAnswer = Elsewhere() + "now.vnh";
    form_->Act_LoadExecute();
    EXPECT_EQ(parts_.rows[1].caption, "c:\\a");
}

TEST_F(ResultList, CopyAndOpenTakeTheRealFolderWithItsLetterCase) {
    WriteFile(tree_.path() / "Papers" / "Letters" / "To Anna.txt", std::string(7, 'x'));
    fs::create_directories(tree_.path() / "Gone");
    WriteFile(BaselineFile('c'), DatabaseText("then", {{"c:\\papers\\letters", 0},
                                                       {"c:\\papers", 0},
                                                       {"c:\\gone", 0},
                                                       {"c:\\docs", 100},
                                                       {"c:\\music", 40},
                                                       {"c:\\missing", 3},
                                                       {"c:", 0}}));
    Start();
    form_->Act_GoExecute();
    const std::vector<std::string> captions = {parts_.rows[1].caption, parts_.rows[2].caption};
    ASSERT_EQ(captions, (std::vector<std::string>{"c:\\papers\\letters", "c:\\missing"}));
    const std::string letters = (fs::canonical(tree_.path()) / "Papers" / "Letters").string();

    form_->ListView_CopyPath(1);
    EXPECT_EQ(parts_.clipboard, letters);
    form_->ListView_CopyRow(1);
    EXPECT_EQ(parts_.clipboard, "c:\\papers\\letters\t+7");
    form_->ListView_CopyRow(0);
    EXPECT_EQ(parts_.clipboard, parts_.rows[0].caption);
    form_->ListView_OpenFolder(1);
    EXPECT_EQ(shell_, (std::vector<ShellCall>{{letters, "", "", form::kShowNormal}}));

    // The heading, separator and total name no folder: nothing opens, nothing is copied.
    parts_.clipboard.clear();
    for (const int row : {0, 3, 4, 99}) {
        form_->ListView_OpenFolder(row);
        form_->ListView_CopyPath(row);
        EXPECT_FALSE(form_->IsFolderRow(row)) << row;
    }
    EXPECT_EQ(shell_.size(), 1u);
    EXPECT_EQ(parts_.clipboard, "");

    // A folder that is gone since is said to be gone, not opened somewhere else; its path is
    // copied as where it was.
    ForgetShown();
    form_->ListView_OpenFolder(2);
    EXPECT_EQ(parts_.shown,
              (std::vector<std::string>{
                  "error: cannot find c:\\missing: the folder is not there any more."}));
    EXPECT_EQ(shell_.size(), 1u);
    ForgetShown();
    form_->ListView_CopyPath(2);
    EXPECT_EQ(parts_.clipboard, (fs::canonical(tree_.path()) / "missing").string());
    EXPECT_TRUE(parts_.shown.empty());
}

TEST_F(ResultList, TheEmptyListSaysWhenTheDriveHasNoBaseline) {
    Start();
    EXPECT_EQ(parts_.placeholder, form::NoBaselineText('c'));
    EXPECT_NE(parts_.placeholder.find("Save database as default"), std::string::npos);
    form_->Act_GoExecute();
    EXPECT_TRUE(parts_.rows.empty());
    EXPECT_EQ(parts_.placeholder, form::NoBaselineText('c'));

    form_->Act_SaveAsDefaultExecute();
    EXPECT_EQ(parts_.placeholder, "");

    LinkDrive('d', tree_.path());
    parts_.driveItems = {"-c-", "-d-"};
    parts_.ChooseDrive(*form_, 1);
    EXPECT_EQ(parts_.placeholder, form::NoBaselineText('d'));
    parts_.ChooseDrive(*form_, 0);
    EXPECT_EQ(parts_.placeholder, "");
}

// ---- The drive's history --------------------------------------------------------------------

namespace {

using testsupport::HistoryMoment;
using testsupport::RecordedBase;

// Drive c's history as most tests here start from: docs grows, docs\old goes in the third
// snapshot, music is listed only in the first.
const std::vector<RecordedBase> kUsualHistory = {
    {"day one", {{"c:\\docs", 90}, {"c:\\docs\\old", 5}, {"c:\\music", 40}, {"c:", 0}}},
    {"day two", {{"c:\\docs", 100}, {"c:\\docs\\old", 5}, {"c:", 1}}},
    {"day three", {{"c:\\docs", 120}, {"c:", 1}}},
};

} // namespace

class HistoryTest : public FormTest {
protected:
    [[nodiscard]] std::string HistoryFolder() const {
        return platform::PortablePlaces(ProgramFolder()).HistoryFolder('c');
    }
    void RecordHistory(const std::vector<RecordedBase>& bases) const {
        testsupport::RecordHistory(HistoryFolder(), bases);
    }
    [[nodiscard]] std::vector<history::Snapshot> Snapshots() const {
        return history::Store(HistoryFolder()).List().snapshots;
    }
    // Shows `entries` in the list as the current database, through Load: no walk, no recording.
    void LoadCurrent(const std::vector<Entry>& entries) {
        WriteFile(Elsewhere() + "now.vnh", DatabaseText("now", entries));
        parts_.loadAnswer = Elsewhere() + "now.vnh";
        form_->Act_LoadExecute();
    }
    [[nodiscard]] int RowOf(const std::string& caption) const {
        for (std::size_t i = 0; i < parts_.rows.size(); ++i)
            if (parts_.rows[i].caption == caption)
                return static_cast<int>(i);
        return -1;
    }
};

// A completed Check adds exactly what it walked to the drive's history, beside the baselines.
TEST_F(HistoryTest, ACheckRecordsWhatItWalkedIntoTheDrivesHistory) {
    WriteUsualBaseline();
    Tfrm_Space& form = Start();
    form.Act_GoExecute();
    EXPECT_TRUE(parts_.shown.empty());
    const std::vector<history::Snapshot> snapshots = Snapshots();
    ASSERT_EQ(snapshots.size(), 1U);
    EXPECT_EQ(snapshots[0].header.folders, form.CurrentBase()->size());
    EXPECT_EQ(snapshots[0].header.bytes, 140);
    // The drive's size and free space were measured: the drive is a folder of this machine.
    EXPECT_GT(snapshots[0].header.driveSize, 0);
    EXPECT_GE(snapshots[0].header.driveFree, 0);
    const auto recorded = history::Store(HistoryFolder()).Load(snapshots[0].name);
    EXPECT_EQ(Content(*recorded), Content(*form.CurrentBase()));
}

// The walk's result stands when its recording fails: the list shows, then the failure is told,
// naming the file and why; the earlier snapshot is untouched.
TEST_F(HistoryTest, AFailedRecordingIsToldAfterTheListAndLosesNothing) {
    WriteUsualBaseline();
    Tfrm_Space& form = Start();
    form.Act_GoExecute();
    const std::vector<history::Snapshot> before = Snapshots();
    ASSERT_EQ(before.size(), 1U);
    writeError_ = ENOSPC;
    ForgetShown();
    std::vector<TListRow> rowsWhenTold;
    parts_.whileOpen = [&] {
        rowsWhenTold = parts_.rows;
    };

    form.Act_GoExecute();
    ASSERT_EQ(parts_.shown.size(), 1U);
    const std::string prefix =
        "error: The check was not added to the history of drive c: cannot write " + HistoryFolder();
    EXPECT_TRUE(parts_.shown[0].starts_with(prefix)) << parts_.shown[0];
    EXPECT_TRUE(parts_.shown[0].ends_with(std::string(": ") + platform::ErrorText(ENOSPC) + "."))
        << parts_.shown[0];
    EXPECT_EQ(rowsWhenTold, UsualRows());
    EXPECT_EQ(parts_.rows, UsualRows());
    ASSERT_EQ(Snapshots().size(), 1U);
    EXPECT_EQ(Snapshots()[0].name, before[0].name);
    EXPECT_FALSE(form.Busy());
}

// A Check of a drive without a baseline has no rows to show; the status line says what was
// walked, where the walk went and how it becomes the baseline, and leaves out the history when
// the walk could not be added to it.
TEST_F(HistoryTest, ACheckWithoutABaselineSaysTheWalkIsKeptAndHowToMakeItTheBaseline) {
    Tfrm_Space& form = Start();
    form.Act_GoExecute();
    EXPECT_TRUE(parts_.rows.empty());
    ASSERT_EQ(Snapshots().size(), 1U);
    const std::string walked = "Checked drive c: 3 folders walked, in # s; ";
    EXPECT_EQ(WithoutSeconds(parts_.status),
              walked + "no baseline yet: the walk is kept in the history");

    writeError_ = ENOSPC;
    form.Act_GoExecute();
    ASSERT_EQ(Snapshots().size(), 1U);
    EXPECT_EQ(WithoutSeconds(parts_.status), walked + "no baseline yet");

    // Saved as the baseline, the next Check compares with it and says no more of it.
    writeError_ = 0;
    form.Act_SaveAsDefaultExecute();
    form.Act_GoExecute();
    EXPECT_EQ(WithoutSeconds(parts_.status),
              "Checked drive c: 3 folders walked, 0 changed, in # s");
}

struct UnrecordedCase {
    const char* name;
    std::function<void(HistoryTest&, Tfrm_Space&)> before; // before the Check
    bool failed;                                           // the Check ends in an error box
};

class UnrecordedCheck : public HistoryTest, public ::testing::WithParamInterface<UnrecordedCase> {
public:
    void MoveDriveAway() { fs::rename(tree_.path(), elsewhere_.path() / "moved"); }
};

// A Check that is stopped or fails adds nothing to the history.
TEST_P(UnrecordedCheck, AddsNoSnapshot) {
    WriteUsualBaseline();
    Tfrm_Space& form = Start();
    GetParam().before(*this, form);
    form.Act_GoExecute();
    platform::SetMessageHandler({});
    EXPECT_EQ(!parts_.shown.empty(), GetParam().failed);
    EXPECT_TRUE(Snapshots().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Checks, UnrecordedCheck,
    ::testing::Values(UnrecordedCase{"Stopped",
                                     [](HistoryTest&, Tfrm_Space& form) {
                                         platform::SetMessageHandler(
                                             [&form] { form.Act_CancelExecute(); });
                                     },
                                     false},
                      UnrecordedCase{"DriveGone",
                                     [](HistoryTest& test, Tfrm_Space&) {
                                         static_cast<UnrecordedCheck&>(test).MoveDriveAway();
                                     },
                                     true}),
    CaseName<UnrecordedCase>);

namespace {

// The middle pixel of the map's tile of `folder` (its own files' tile for `ownFiles`), in a map
// laid out to 400 by 300 under a heading of 20.
std::pair<int, int> TileCentre(TChangeMap& map, const std::string& folder, bool ownFiles = false) {
    for (const treemap::DrawnTile& tile : map.Layout(400, 300, 20)) {
        const TMapTile& shown = map.Tiles()[tile.index];
        if (shown.folder == folder && shown.ownFiles == ownFiles)
            return {(tile.pixels.left + tile.pixels.right) / 2,
                    (tile.pixels.top + tile.pixels.bottom) / 2};
    }
    ADD_FAILURE() << "no tile of " << folder;
    return {-1, -1};
}

} // namespace

// The chart's points: each snapshot that lists the folder, with its own bytes and those of its
// subtree; the others are left out and said to be.
TEST_F(HistoryTest, TheFoldersChartHoldsItsBytesInEverySnapshotThatListsIt) {
    WriteUsualBaseline();
    RecordHistory(kUsualHistory);
    Start();
    LoadCurrent({{"c:\\docs", 130}, {"c:\\music", 41}, {"c:", 1}});
    struct ChartCase {
        std::string folder;
        std::vector<TFolderHistoryPoint> points;
        std::string note;
    };
    const ChartCase cases[] = {
        {"c:\\docs",
         {{HistoryMoment(0), 90, 95}, {HistoryMoment(1), 100, 105}, {HistoryMoment(2), 120, 120}},
         ""},
        {"c:\\music",
         {{HistoryMoment(0), 40, 40}},
         "2 of the 3 snapshots do not list the folder; they have no point."},
    };
    for (const ChartCase& test : cases) {
        SCOPED_TRACE(test.folder);
        parts_.charts.clear();
        const int row = RowOf(test.folder);
        ASSERT_GE(row, 0);
        form_->ListView_FolderHistory(row);
        ASSERT_EQ(parts_.charts.size(), 1U);
        EXPECT_EQ(parts_.charts[0].title, "History of " + test.folder);
        EXPECT_EQ(parts_.charts[0].points, test.points);
        EXPECT_EQ(parts_.charts[0].note, test.note);
    }
    // The heading names no folder: no chart.
    parts_.charts.clear();
    form_->ListView_FolderHistory(0);
    EXPECT_TRUE(parts_.charts.empty());

    // The map's tiles open the same charts as the rows.
    form_->ListView_ShowMap(true);
    for (const ChartCase& test : cases) {
        SCOPED_TRACE(test.folder);
        parts_.charts.clear();
        const auto [x, y] = TileCentre(form_->Map(), test.folder);
        form_->Map_FolderHistory(x, y);
        ASSERT_EQ(parts_.charts.size(), 1U);
        EXPECT_EQ(parts_.charts[0].title, "History of " + test.folder);
        EXPECT_EQ(parts_.charts[0].points, test.points);
    }
}

// Without a history, or without the folder in it, the window says so instead of an empty chart;
// a damaged file is named, never read as a drive without folders.
TEST_F(HistoryTest, NoHistoryNoFolderAndADamagedFileAreToldClearly) {
    WriteUsualBaseline();
    Start();
    LoadCurrent({{"c:\\docs", 130}, {"c:\\new", 3}, {"c:", 1}});
    ForgetShown();
    form_->ListView_FolderHistory(RowOf("c:\\docs"));
    EXPECT_EQ(parts_.shown, std::vector<std::string>{"information: " + form::NoHistoryText('c')});

    RecordHistory(kUsualHistory);
    WriteFile(HistoryFolder() + "20000101T000000Z.vnhs", "not a snapshot");
    ForgetShown();
    form_->ListView_FolderHistory(RowOf("c:\\new"));
    EXPECT_EQ(parts_.shown, std::vector<std::string>{
                                "information: c:\\new is in none of the 3 snapshots of drive c."});

    ForgetShown();
    form_->ListView_FolderHistory(RowOf("c:\\docs"));
    ASSERT_EQ(parts_.charts.size(), 1U);
    EXPECT_EQ(parts_.charts[0].points.size(), 3U);
    EXPECT_TRUE(parts_.charts[0].note.starts_with("cannot read " + HistoryFolder() +
                                                  "20000101T000000Z.vnhs: "))
        << parts_.charts[0].note;
    EXPECT_TRUE(parts_.charts[0].note.ends_with("; it is left out.")) << parts_.charts[0].note;
}

// The files behind a folder's change: after a Check, against the baseline saved from an earlier
// walk, whose files the history keeps; a loaded file has none, and the window says so.
TEST_F(HistoryTest, AFoldersFilesThatChangedAreShownFromTheWalks) {
    Tfrm_Space& form = Start();
    form.Act_GoExecute();
    form.Act_SaveAsDefaultExecute();
    testsupport::WriteSparseFile(tree_.path() / "docs" / "video", std::int64_t{3} << 20);
    form.Act_GoExecute();
    ForgetShown();
    form.ListView_FolderFiles(RowOf("c:\\docs"));
    ASSERT_EQ(parts_.shown.size(), 1U);
    EXPECT_EQ(parts_.shown[0], "files: Files that changed in c:\\docs");
    EXPECT_EQ(
        parts_.fileLists[0],
        (std::vector<TFileRow>{{report::SignedSizeText(std::int64_t{3} << 20), "new", "video"}}));
    EXPECT_EQ(parts_.fileNotes[0], "") << "the other files of the folder did not change";

    // What is done with a file is done with its path on disk.
    const std::string video = (tree_.path() / "docs" / "video").string();
    parts_.fileAnswer = TFileChoice{0, TFileChoice::Action::CopyPath};
    form.ListView_FolderFiles(RowOf("c:\\docs"));
    EXPECT_EQ(parts_.clipboard, video);
    parts_.fileAnswer = TFileChoice{0, TFileChoice::Action::Open};
    form.ListView_FolderFiles(RowOf("c:\\docs"));
    ASSERT_FALSE(shell_.empty());
    EXPECT_EQ(shell_.back().file, video);
    parts_.fileAnswer.reset();

    LoadCurrent({{"c:\\docs", 130}, {"c:", 1}});
    ForgetShown();
    form.ListView_FolderFiles(RowOf("c:\\docs"));
    ASSERT_EQ(parts_.shown.size(), 1U);
    EXPECT_TRUE(parts_.shown[0].starts_with("information: The files of c:\\docs are not known"))
        << parts_.shown[0];
}

// The snapshots offered to compare with, oldest first: moment, total and change.
TEST_F(HistoryTest, CompareOffersTheSnapshotsWithTheirTotalsAndChanges) {
    RecordHistory(kUsualHistory);
    Start();
    LoadCurrent({{"c:\\docs", 130}, {"c:", 1}});
    form_->Act_CompareExecute();
    ASSERT_EQ(parts_.snapshotLists.size(), 1U);
    EXPECT_EQ(parts_.snapshotLists[0],
              (std::vector<TSnapshotRow>{{"day one", "135", "", false},
                                         {"day two", "106", "-29", false},
                                         {"day three", "121", "+15", false}}));
    EXPECT_EQ(parts_.snapshotTitles[0],
              "Drive c: the snapshot to compare the current database with");
}

// The chosen snapshot takes the baseline's place in the list, in memory only; the heading says
// what is compared. The next Load goes back to the baseline.
TEST_F(HistoryTest, AChosenSnapshotTakesTheBaselinesPlaceUntilTheNextLoad) {
    WriteUsualBaseline();
    RecordHistory(kUsualHistory);
    const std::string baselineFile = ReadFile(BaselineFile('c'));
    Tfrm_Space& form = Start();
    LoadCurrent({{"c:\\docs", 130}, {"c:", 1}});
    parts_.snapshotAnswer = 1;
    form.Act_CompareExecute();
    const std::vector<TListRow> sinceDayTwo = {
        {kHeadingPrefix + "the snapshot of day two    ------", ""},
        {"c:\\docs", "+30"},
        {"c:\\docs\\old", "gone  -5"},
        {report::kSeparator, ""},
        {"Total:", "+25"}};
    EXPECT_EQ(parts_.rows, sinceDayTwo);
    ASSERT_NE(form.ComparedSnapshot(), nullptr);
    EXPECT_EQ(form.ComparedSnapshot()->TimeText(), "day two");
    EXPECT_EQ(form.DefaultBase().TimeText(), "base time");
    EXPECT_EQ(ReadFile(BaselineFile('c')), baselineFile);

    // Cancelled: nothing changes.
    parts_.snapshotAnswer.reset();
    form.Act_CompareExecute();
    EXPECT_EQ(parts_.rows, sinceDayTwo);

    LoadCurrent({{"c:\\docs", 130}, {"c:", 1}});
    EXPECT_EQ(form.ComparedSnapshot(), nullptr);
    EXPECT_EQ(parts_.rows.front().caption, kHeadingPrefix + "base time    ------");
}

// Before any Check or Load the newest snapshot is what the earlier one is compared with, as if
// it had been loaded.
TEST_F(HistoryTest, WithoutACurrentDatabaseTheNewestSnapshotIsCompared) {
    RecordHistory(kUsualHistory);
    Tfrm_Space& form = Start();
    parts_.snapshotAnswer = 0;
    form.Act_CompareExecute();
    EXPECT_EQ(parts_.snapshotTitles.at(0),
              "Drive c: the snapshot to compare the newest snapshot with");
    ASSERT_NE(form.CurrentBase(), nullptr);
    EXPECT_EQ(form.CurrentBase()->TimeText(), "day three");
    EXPECT_EQ(
        parts_.rows,
        (std::vector<TListRow>{
            {kHeadingPrefix + "the snapshot of day one, up to the snapshot of day three    ------",
             ""},
            {"c:\\docs", "+30"},
            {"c:\\docs\\old", "gone  -5"},
            {"c:\\music", "gone  -40"},
            {"c:", "+1"},
            {report::kSeparator, ""},
            {"Total:", "-14"}}));
}

// A damaged snapshot is listed by its name and, chosen, fails by its own message; an empty
// history is said to be one.
TEST_F(HistoryTest, CompareNamesADamagedSnapshotAndAnEmptyHistory) {
    Tfrm_Space& form = Start();
    form.Act_CompareExecute();
    EXPECT_EQ(parts_.shown, std::vector<std::string>{"information: " + form::NoHistoryText('c')});
    EXPECT_TRUE(parts_.snapshotLists.empty());

    RecordHistory({kUsualHistory[0]});
    WriteFile(HistoryFolder() + "20000101T000000Z.vnhs", "not a snapshot");
    LoadCurrent({{"c:\\docs", 130}, {"c:", 1}});
    const std::vector<TListRow> shownBefore = parts_.rows;
    ForgetShown();
    parts_.snapshotAnswer = 1;
    form.Act_CompareExecute();
    ASSERT_EQ(parts_.snapshotLists.size(), 1U);
    ASSERT_EQ(parts_.snapshotLists[0].size(), 2U);
    const TSnapshotRow& damaged = parts_.snapshotLists[0][1];
    EXPECT_TRUE(damaged.damaged);
    EXPECT_EQ(damaged.moment, "20000101T000000Z.vnhs");
    EXPECT_TRUE(damaged.change.starts_with("cannot read " + HistoryFolder())) << damaged.change;
    ASSERT_EQ(parts_.shown.size(), 2U);
    EXPECT_EQ(parts_.shown[1], "error: " + form::ErrorText(damaged.change));
    EXPECT_EQ(parts_.rows, shownBefore);
    EXPECT_EQ(form.ComparedSnapshot(), nullptr);
}

// Subtree totals: each folder near the root with the change of all it holds. Baseline and file
// have a\x\deep (+30) below a\x (+20) below A (+5), and b (-5): 50 in all. The drive's root has
// no row at any depth: its subtree is the total, so the rows of level 1 add up to the total.
// A folder gone since the baseline says so in its change, and one gone that held nothing is
// listed as gone rather than left out, among the subtree totals too; the marks go with their
// rows when they are sorted.
TEST_F(ResultList, GoneFoldersAreMarkedAndThoseThatHeldNothingAreListed) {
    WriteFile(
        BaselineFile('c'),
        DatabaseText(
            "then",
            {{"c:\\docs", 90}, {"c:\\old\\empty", 0}, {"c:\\old", 5}, {"c:\\void", 0}, {"c:", 0}}));
    WriteFile(Elsewhere() + "now.vnh", DatabaseText("now", {{"c:\\docs", 100}, {"c:", 0}}));
    Start();
    parts_.loadAnswer = Elsewhere() + "now.vnh";
    form_->Act_LoadExecute();
    const std::string heading = parts_.rows.at(0).caption;
    const TListRow separator{report::kSeparator, ""};
    const TListRow total{"Total:", "+5"};
    const struct {
        const char* name;
        std::function<void()> show;
        std::vector<TListRow> folders;
    } views[] = {
        {"own changes",
         [] {},
         {{"c:\\docs", "+10"},
          {"c:\\old\\empty", "gone  0"},
          {"c:\\old", "gone  -5"},
          {"c:\\void", "gone  0"}}},
        {"subtree totals",
         [this] { form_->ListView_ShowSubtrees(1); },
         {{"c:\\docs", "+10"}, {"c:\\old", "gone  -5"}, {"c:\\void", "gone  0"}}},
        {"sorted by change",
         [this] { form_->ListView_ColumnClick(1); },
         {{"c:\\docs", "+10"}, {"c:\\void", "gone  0"}, {"c:\\old", "gone  -5"}}},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.name);
        view.show();
        std::vector<TListRow> expected = {{heading, ""}};
        expected.insert(expected.end(), view.folders.begin(), view.folders.end());
        expected.insert(expected.end(), {separator, total});
        EXPECT_EQ(parts_.rows, expected);
    }
    EXPECT_EQ(parts_.status, "Loaded " + Elsewhere() + "now.vnh: 2 folders, 4 changed");
}

TEST_F(ResultList, SubtreeTotalsReplaceTheFoldersAndStayUntilSwitchedBack) {
    fs::create_directories(tree_.path() / "A" / "x" / "deep");
    LoadNestedChanges();
    const std::vector<TListRow> own = parts_.rows;
    ASSERT_EQ(own.size(), 7u);
    const std::string heading = own.front().caption;
    const TListRow separator{report::kSeparator, ""};
    const TListRow total{"Total:", "+50"};
    ASSERT_EQ(own.back(), total);
    EXPECT_EQ(form_->SubtreeDepth(), std::nullopt);

    const struct {
        std::optional<int> depth;
        std::vector<TListRow> folders;
    } views[] = {
        {1, {{"c:\\a", "+55"}, {"c:\\b", "-5"}}},
        {2, {{"c:\\a", "+55"}, {"c:\\a\\x", "+50"}, {"c:\\b", "-5"}}},
        {5, {{"c:\\a", "+55"}, {"c:\\a\\x", "+50"}, {"c:\\a\\x\\deep", "+30"}, {"c:\\b", "-5"}}},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(*view.depth);
        form_->ListView_ShowSubtrees(view.depth);
        std::vector<TListRow> expected = {{heading, ""}};
        expected.insert(expected.end(), view.folders.begin(), view.folders.end());
        expected.insert(expected.end(), {separator, total});
        EXPECT_EQ(parts_.rows, expected);
        EXPECT_EQ(form_->SubtreeDepth(), view.depth);
    }

    // Sorted by change, the largest first, then reversed; the total stays last.
    form_->ListView_ShowSubtrees(1);
    form_->ListView_ColumnClick(1);
    EXPECT_EQ(Captions(),
              (std::vector<std::string>{heading, "c:\\a", "c:\\b", report::kSeparator, "Total:"}));
    form_->ListView_ColumnClick(1);
    EXPECT_EQ(Captions(),
              (std::vector<std::string>{heading, "c:\\b", "c:\\a", report::kSeparator, "Total:"}));

    // A subtree's row opens and copies its folder, in its letter case on the disk.
    const std::string a = (fs::canonical(tree_.path()) / "A").string();
    form_->ListView_CopyPath(2);
    EXPECT_EQ(parts_.clipboard, a);
    form_->ListView_OpenFolder(2);
    EXPECT_EQ(shell_, (std::vector<ShellCall>{{a, "", "", form::kShowNormal}}));

    // The view stays through the next load and a drive's empty list, until switched back.
    form_->ListView_ColumnClick(1); // the report's order again
    form_->Act_LoadExecute();
    EXPECT_EQ(parts_.rows[1], (TListRow{"c:\\a", "+55"}));
    EXPECT_EQ(form_->SubtreeDepth(), 1);
    form_->ListView_ShowSubtrees(std::nullopt);
    EXPECT_EQ(parts_.rows, own);
}

// The map beside the list, over the changes of the test above: a +5 with a\x +20 and
// a\x\deep +30 below it, b -5.
TEST_F(ResultList, TheMapSelectsTheRowOfATileGoesInOnADoubleClickAndUpFromItsHeading) {
    LoadNestedChanges();
    EXPECT_FALSE(parts_.mapShown);
    EXPECT_TRUE(form_->Map().Tiles().empty()) << "a hidden map is not kept up to date";
    form_->ListView_ShowMap(true);
    EXPECT_TRUE(parts_.mapShown);
    EXPECT_TRUE(form_->MapShown());
    TChangeMap& map = form_->Map();
    EXPECT_EQ(map.Folder(), "c:");
    EXPECT_EQ(map.Tiles(),
              (std::vector<TMapTile>{{"c:\\a", 55, false, true}, {"c:\\b", -5, false, false}}));

    // A click selects the tile's row, wherever the list's order puts it.
    const auto click = [&](const std::string& folder, bool ownFiles = false) {
        const auto [x, y] = TileCentre(map, folder, ownFiles);
        form_->Map_Click(x, y);
        return parts_.selectedRow < 0
                   ? std::string("none")
                   : parts_.rows[static_cast<std::size_t>(parts_.selectedRow)].caption;
    };
    EXPECT_EQ(click("c:\\a"), "c:\\a");
    EXPECT_EQ(parts_.selectedRow, 1);
    EXPECT_EQ(click("c:\\b"), "c:\\b");
    form_->ListView_ColumnClick(1); // the largest growth first: deep, x, a, b
    EXPECT_EQ(click("c:\\a"), "c:\\a");
    EXPECT_EQ(parts_.selectedRow, 3);

    // Going in: the folder's subfolders and its own files; a folder with none below stays shut.
    const int redraws = parts_.mapRedraws;
    {
        const auto [x, y] = TileCentre(map, "c:\\a");
        form_->Map_DoubleClick(x, y);
    }
    EXPECT_GT(parts_.mapRedraws, redraws);
    EXPECT_EQ(map.Folder(), "c:\\a");
    EXPECT_EQ(map.Tiles(),
              (std::vector<TMapTile>{{"c:\\a\\x", 50, false, true}, {"c:\\a", 5, true, false}}));
    EXPECT_EQ(click("c:\\a", true), "c:\\a");
    {
        const auto [x, y] = TileCentre(map, "c:\\a\\x");
        form_->Map_DoubleClick(x, y);
    }
    EXPECT_EQ(map.Folder(), "c:\\a\\x");
    {
        const auto [x, y] = TileCentre(map, "c:\\a\\x\\deep");
        form_->Map_DoubleClick(x, y);
    }
    EXPECT_EQ(map.Folder(), "c:\\a\\x") << "deep holds no changed folder";

    // Up: a click on the heading, and Backspace; at the drive's root there is no more up.
    EXPECT_EQ(form_->Map_HintAt(5, 5), "Up to c:\\a");
    form_->Map_Click(5, 5);
    EXPECT_EQ(map.Folder(), "c:\\a");
    form_->Map_GoUp();
    EXPECT_EQ(map.Folder(), "c:");
    form_->Map_GoUp();
    EXPECT_EQ(map.Folder(), "c:");
    EXPECT_EQ(form_->Map_HintAt(5, 5), "");

    // Subtree totals one level deep have no row of x: the row of a, which holds it, stands in.
    form_->ListView_ShowSubtrees(1);
    form_->Map_DoubleClick(TileCentre(map, "c:\\a").first, TileCentre(map, "c:\\a").second);
    form_->Map_Click(TileCentre(map, "c:\\a\\x").first, TileCentre(map, "c:\\a\\x").second);
    EXPECT_EQ(parts_.rows.at(static_cast<std::size_t>(parts_.selectedRow)).caption, "c:\\a");
    form_->ListView_ShowSubtrees(std::nullopt);
    form_->Map_GoUp();

    // A new report starts at the top again; switched off, the map is no longer kept.
    form_->Map_DoubleClick(TileCentre(map, "c:\\a").first, TileCentre(map, "c:\\a").second);
    EXPECT_EQ(map.Folder(), "c:\\a");
    form_->Act_LoadExecute();
    EXPECT_EQ(map.Folder(), "c:");
    form_->ListView_ShowMap(false);
    EXPECT_FALSE(parts_.mapShown);
    EXPECT_TRUE(map.Tiles().empty());
}

TEST(FormTexts, ChangeTextShapesAreDistinctWithEveryDigitAlike) {
    const std::vector<TListRow> rows = {
        {"heading", ""}, {"c:\\a", "+2,147,483,648"}, {"c:\\b", "-5"},
        {"c:\\c", "+7"}, {"c:\\d", "+1,000,000,000"}, {"Total:", "+3,147,483,660"}};
    EXPECT_EQ(form::ChangeTextShapes(rows, '8'),
              (std::vector<std::string>{"+8,888,888,888", "-8", "+8"}));
}

namespace {

// A drive counts as its baseline does: the list compares that count, the menu's choice of the
// other is refused until Save as default keeps a baseline of it, and from then on the drive
// counts that way.
TEST_F(FormTest, TheListComparesTheCountOfTheDrivesBaselineAndSaveAsDefaultKeepsTheChoice) {
    WriteFile(BaselineFile('c'), "Time=base time\r\nCount=disk\r\nc:\\docs=90\r\nc:\\music=40\r\n"
                                 "c:=0\r\n");
    Tfrm_Space& form = Start();
    EXPECT_EQ(form.CountShown(), database::Measure::Disk);
    form.Act_GoExecute();
    ASSERT_TRUE(form.CurrentBase() != nullptr);
    EXPECT_EQ(form.CurrentBase()->Measure(), database::Measure::Disk);
    ASSERT_FALSE(parts_.rows.empty());
    const auto errors = [this] {
        std::vector<std::string> found;
        for (const std::string& opened : parts_.shown)
            if (opened.starts_with("error: "))
                found.push_back(opened);
        return found;
    };
    EXPECT_TRUE(errors().empty());

    form.ListView_UseCount(database::Measure::Length);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("The baseline counts bytes on disk"), std::string::npos)
        << errors()[0];
    EXPECT_TRUE(parts_.rows.empty()) << "no rows of one count against the other";

    parts_.confirmAnswer = true;
    form.Act_SaveAsDefaultExecute();
    EXPECT_EQ(ReadFile(BaselineFile('c')).find("Count="), std::string::npos);
    form.Act_GoExecute();
    EXPECT_EQ(form.CountShown(), database::Measure::Length);
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_FALSE(parts_.rows.empty());
}

} // namespace
