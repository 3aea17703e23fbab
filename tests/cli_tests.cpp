// The command-line companion as a user runs it: a real process from its own program folder.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CliInProcess.h"
#include "TestSupport.h"
#include "cli/Cli.h"
#include "cli/DriveLinks.h"
#include "platform/Platform.h"

#ifdef _WIN32
#include "platform/win32/Wide.h"
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

#ifdef _WIN32
// Drive T: of the Wine prefix the tests run in (the test runner makes it; on Windows itself,
// `subst T: <an empty folder>`). A real process finds its drives as the system gives them, so
// the tests that need one share this drive, one at a time, and empty it before and after.
class TestDrive {
public:
    TestDrive() { Empty(); }
    ~TestDrive() { Empty(); }
    TestDrive(const TestDrive&) = delete;
    TestDrive& operator=(const TestDrive&) = delete;
    [[nodiscard]] const fs::path& path() const { return root_; }

private:
    void Empty() const {
        if (!fs::is_directory(root_))
            throw std::runtime_error("these tests need a drive T: of their own");
        std::error_code empty; // an empty drive root lists nothing, not even "." and ".."
        for (auto entry = fs::directory_iterator(root_, empty); entry != fs::directory_iterator();
             ++entry)
            fs::remove_all(entry->path());
    }
    const fs::path root_{"T:\\"};
};
#else
// A folder linked as drive t beside the program.
class TestDrive : public TempFolder {};
#endif

struct Result {
    int status;
    std::string out, err;
};

// The companion's commands run in this process, on drive t at `tree`, with baselines beside
// `program`, reading folders through `folders`.
cli::Context InProcessContext(const TempFolder& program, const TempFolder& tree,
                              const platform::FolderSource& folders) {
    cli::Context context;
    context.places = platform::PortablePlaces(program.path().string() + "/");
    context.drives = std::make_shared<platform::FixedDrives>(
        std::map<char, std::string>{{'t', tree.path().string()}});
    context.folders = &folders;
    return context;
}

class Cli : public ::testing::Test {
protected:
    Cli() : program_(VARNHOLD_CLI_BINARY) {
#ifdef _WIN32
        // Drive t is the system's; the copy keeps its baselines beside it all the same.
        WriteFile(program_.path() / "portable", "");
#else
        program_.LinkDrive('t', tree_.path());
#endif
    }

    // Runs the program with `arguments`; its input comes from `feed` (a command) when given.
    Result Run(const std::string& arguments, std::string out = "", const std::string& feed = "") {
        if (out.empty())
            out = scratch_ / "out";
        const std::string err = scratch_ / "err";
#ifdef _WIN32
        // cmd.exe takes off the outermost quotes of a command that begins with one; the wide
        // call keeps names outside the ANSI code page.
        const std::string command = "\"cd /d \"" + scratch_.path().string() + "\" && " +
                                    (feed.empty() ? "" : feed + " | ") + "\"" +
                                    program_.Binary().string() + "\" " + arguments + " >\"" + out +
                                    "\" 2>\"" + err + "\"\"";
        const int status = _wsystem(platform::win32::Widen(command).c_str());
#else
        const std::string command = "cd '" + scratch_.path().string() + "' && " +
                                    (feed.empty() ? "" : feed + " | ") + "LC_ALL=C '" +
                                    program_.Binary().string() + "' " + arguments + " >'" + out +
                                    "' 2>'" + err + "'";
        const int raw = std::system(command.c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
        return {status, fs::is_regular_file(out) ? ReadFile(out) : "", ReadFile(err)};
    }

    TestDrive tree_;
    TempFolder scratch_;
    testsupport::ProgramFolder program_;
};

TEST_F(Cli, ScanWritesTheDatabaseOfADrive) {
    WriteFile(tree_.path() / "Docs/a", "12345");
    const Result result = Run("scan t:");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("Time=")) << result.out;
#ifdef _WIN32 // a drive that ignores letter case: its names are stored lowered
    EXPECT_TRUE(result.out.ends_with("\r\nt:\\docs=5\r\nt:=0\r\n")) << result.out;
#else
    EXPECT_TRUE(result.out.ends_with("\r\nt:\\Docs=5\r\nt:=0\r\n")) << result.out;
#endif

    // Two walks may start in different seconds: their time lines may differ.
    ASSERT_EQ(Run("scan T -o sub/x.vnh").status, 0);
    const std::string saved = ReadFile(scratch_.path() / "sub/x.vnh");
    EXPECT_EQ(saved.substr(saved.find("\r\n")), result.out.substr(result.out.find("\r\n")))
        << "relative names are taken from the working folder";
}

TEST_F(Cli, CheckShowsTheChangesSinceTheSavedBaseline) {
    WriteFile(tree_.path() / "docs/a", "12345");
    WriteFile(tree_.path() / "gone/b", "1");
    Result first = Run("check t");
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.out, "");
    EXPECT_EQ(first.err, "varnhold-cli: drive t: has no baseline in " +
                             (program_.path() / "default").string() + platform::kPathSeparator +
                             ": save one with `varnhold-cli save-default t`\n");

    ASSERT_EQ(Run("save-default t").status, 0);
    EXPECT_TRUE(fs::is_regular_file(program_.path() / "default/t.vnh"));
    WriteFile(tree_.path() / "docs/more", std::string(1500, 'x'));
    fs::remove_all(tree_.path() / "gone");

    const Result second = Run("check t");
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err, "");
    // The two folders come in the order the file system listed them.
    const std::string rows = second.out.substr(second.out.find('\n') + 1);
    const std::string tail = std::string(73, '-') + "\nTotal:\t+1,499\n";
    EXPECT_TRUE(rows == "t:\\docs\t+1,500\nt:\\gone\t-1\n" + tail ||
                rows == "t:\\gone\t-1\nt:\\docs\t+1,500\n" + tail)
        << rows;
}

// Files written with LF line ends (scripts, editors, converting checkouts) or with a byte-order
// mark read as the bases they hold: read as one time line, they would compare as no folder at
// all and save as an empty baseline.
TEST_F(Cli, DiffComparesTwoFilesAndSaveDefaultTakesAFile) {
    const struct {
        const char* form;
        std::string old, now;
    } cases[] = {
        {"CR LF", "Time=then\r\nt:\\a=10\r\nt:=5\r\n", "Time=now\r\nT:\\A=25\r\nt:=5\r\n"},
        {"LF, and a byte-order mark", "Time=then\nt:\\a=10\nt:=5\n",
         "\xEF\xBB\xBFTime=now\nT:\\A=25\nt:=5\n"},
    };
    for (const auto& c : cases) {
        WriteFile(scratch_.path() / "old.vnh", c.old);
        WriteFile(scratch_.path() / "new.vnh", c.now);
        const Result diff = Run("diff old.vnh new.vnh");
        EXPECT_EQ(diff.status, 0) << c.form << ": " << diff.err;
        EXPECT_EQ(diff.out, "------    Changes since then    ------\nt:\\a\t+15\n" +
                                std::string(73, '-') + "\nTotal:\t+15\n")
            << c.form;

        const Result saved = Run("save-default t: old.vnh");
        ASSERT_EQ(saved.status, 0) << c.form << ": " << saved.err;
        EXPECT_TRUE(saved.out.ends_with(" (2 folders)\n")) << c.form << ": " << saved.out;
        EXPECT_EQ(ReadFile(program_.path() / "default/t.vnh"), "Time=then\r\nt:\\a=10\r\nt:=5\r\n")
            << c.form;
    }
}

// A base of another drive shares no folder with a walk of this one: as its baseline, it would
// show every folder as changed. Letter case names the same drive.
TEST_F(Cli, SaveDefaultTakesOnlyABaseOfItsOwnDrive) {
    const std::string before = "Time=before\r\nt:=1\r\n";
    WriteFile(program_.path() / "default/t.vnh", before);
    const struct {
        std::string file, text;
        int status;
        std::string err, baseline;
    } cases[] = {
        {"h.vnh", "Time=h\r\nh:\\x=1\r\nh:=0\r\n", 1,
         "varnhold-cli: h.vnh is a base of drive h, not of drive t; it cannot be the baseline of "
         "drive t (nothing was saved)\n",
         before},
        {"upper.vnh", "Time=T\r\nT:\\x=1\r\nT:=0\r\n", 0, "", "Time=T\r\nT:\\x=1\r\nT:=0\r\n"},
    };
    for (const auto& c : cases) {
        WriteFile(scratch_.path() / c.file, c.text);
        const Result result = Run("save-default t " + c.file);
        EXPECT_EQ(result.status, c.status) << c.file;
        EXPECT_EQ(result.err, c.err) << c.file;
        EXPECT_EQ(ReadFile(program_.path() / "default/t.vnh"), c.baseline) << c.file;
    }
}

TEST_F(Cli, DrivesListsLettersAndRoots) {
    const Result result = Run("drives");
    EXPECT_EQ(result.status, 0);
#ifdef _WIN32
    EXPECT_NE(result.out.find("c\tC:\\\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("t\tT:\\\n"), std::string::npos) << result.out;
#else
    EXPECT_EQ(result.out, "c\t/\nt\t" + fs::canonical(tree_.path()).string() + "\n");
#endif
}

#ifdef _WIN32
TEST_F(Cli, DrivesAreTheMachinesLettersAndTakeNoAddOrRemove) {
    for (const char* arguments : {"drives add e T:\\", "drives remove t"}) {
        SCOPED_TRACE(arguments);
        const Result refused = Run(arguments);
        EXPECT_EQ(refused.status, 2);
        EXPECT_TRUE(refused.err.starts_with("varnhold-cli: drives: the drives are this machine's "
                                            "drive letters; they take no add or remove\n"))
            << refused.err;
    }
    EXPECT_FALSE(fs::exists(program_.path() / "drives"));
}
#else
TEST_F(Cli, DrivesAddAndRemoveManageTheLinksOfThisCopy) {
    const std::string tree = fs::canonical(tree_.path()).string();
    WriteFile(tree_.path() / "docs/a", "12345");
    const Result added = Run("drives add e " + tree);
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "drive e is " + tree + "\n");
    EXPECT_EQ(fs::read_symlink(program_.path() / "drives/e"), tree);
    EXPECT_TRUE(Run("scan e").out.ends_with("e:\\docs=5\r\ne:=0\r\n")) << "the new drive is walked";

    // Adding again points the drive elsewhere; c can be moved off / and back.
    fs::create_directories(scratch_.path() / "other");
    ASSERT_EQ(Run("drives add E: other").status, 0) << "relative to the working folder";
    EXPECT_EQ(fs::read_symlink(program_.path() / "drives/e"), scratch_.path() / "other");
    ASSERT_EQ(Run("drives add c " + tree).status, 0);
    EXPECT_EQ(Run("drives").out, "c\t" + tree + "\ne\t" +
                                     fs::canonical(scratch_.path() / "other").string() + "\nt\t" +
                                     tree + "\n");
    const Result removed = Run("drives remove c");
    EXPECT_EQ(removed.out, "drive c is / again\n");
    EXPECT_TRUE(Run("drives").out.starts_with("c\t/\n"));
    EXPECT_EQ(Run("drives remove e").out, "drive e is removed\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(program_.path() / "drives/e")));
    EXPECT_TRUE(fs::is_directory(tree_.path()));

    // Never a folder or file of that name, nor a link to what is no folder.
    fs::create_directories(program_.path() / "drives/f");
    WriteFile(scratch_.path() / "file", "x");
    const struct {
        std::string arguments;
        int status;
        std::string message;
    } refused[] = {
        {"drives remove f", 1, "drives/f: it is not a link; it is left as it is\n"},
        {"drives add f " + tree, 1, "drives/f: it is not a link; it is left as it is\n"},
        {"drives add g file", 1, "file: Not a directory\n"},
        {"drives add g nothere", 1, "nothere: No such file or directory\n"},
        {"drives remove g", 1, "drives/g: No such file or directory\n"},
        {"drives add g", 2, "varnhold-cli: drives: expected add DRIVE FOLDER or remove DRIVE\n"},
    };
    for (const auto& c : refused) {
        const Result result = Run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        EXPECT_NE(result.err.find(c.message), std::string::npos)
            << c.arguments << ": " << result.err;
    }
    EXPECT_TRUE(fs::is_directory(program_.path() / "drives/f"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(program_.path() / "drives/g")));
}
#endif

TEST_F(Cli, FailuresAndUsageErrors) {
    struct Case {
        std::string arguments;
        int status;
        std::string message; // the start of stderr
    };
    std::vector<Case> cases = {
        {"", 2, "varnhold-cli: no command given\nusage:"},
        {"frobnicate", 2, "varnhold-cli: unknown command: frobnicate\nusage:"},
        {"check", 2, "varnhold-cli: check: missing argument\nusage:"},
        {"check tt", 2, "varnhold-cli: not a drive: tt\nusage:"},
        {"diff a.vnh", 2, "varnhold-cli: diff: missing argument\nusage:"},
        {"check q", 1, "varnhold-cli: drive q: is not present\n"},
        {"drives extra", 2, "varnhold-cli: drives: too many arguments\nusage:"},
        {"diff old.vnh old.vnh --sort largest", 2,
         "varnhold-cli: diff: not an order: largest (change, -change, path or size)\nusage:"},
        {"diff old.vnh old.vnh --sort", 2,
         "varnhold-cli: diff: --sort needs an order (change, -change, path or size)\nusage:"},
        {"diff old.vnh old.vnh --by-owner --sort size", 2,
         "varnhold-cli: diff: --by-owner takes no --files, --fail-if-grown, --min-change, --gone "
         "or --sort\nusage:"},
        {"diff missing.vnh missing.vnh", 1,
         "varnhold-cli: cannot read " + (scratch_ / "missing.vnh") + ": " +
             platform::ErrorText(ENOENT) + "\n"},
        {"scan t -o file/x/y.vnh", 1,
         "varnhold-cli: cannot create folder " + (scratch_ / "file") + ": "},
    };
#ifdef _WIN32
    cases.push_back(
        {"browse t", 2, "varnhold-cli: browse: this build has no terminal browser\nusage:"});
    cases.push_back({"scan t -o \"\"", 2, "varnhold-cli: scan: -o needs a file name\nusage:"});
    cases.push_back(
        {"scan t -o .", 1,
         "varnhold-cli: cannot write " + scratch_.path().string() + ": Is a directory\n"});
#else
    cases.push_back({"browse", 2, "varnhold-cli: browse: missing argument\nusage:"});
    cases.push_back({"browse t a b c", 2, "varnhold-cli: browse: too many arguments\nusage:"});
    cases.push_back({"browse t old.vnh --exclude x old.vnh", 2,
                     "varnhold-cli: browse: --exclude and --exclude-from are for a walk"});
    cases.push_back({"browse t", 1,
                     "varnhold-cli: browse: shows the change on a terminal, and standard input or "
                     "output is none"});
    cases.push_back({"scan t -o ''", 2, "varnhold-cli: scan: -o needs a file name\nusage:"});
    cases.push_back(
        {"scan t -o .", 1,
         "varnhold-cli: cannot write " + scratch_.path().string() + "/.: Is a directory\n"});
    cases.push_back(
        {"scan t -o /dev/null", 1, "varnhold-cli: cannot write /dev/null: not a regular file\n"});
    cases.push_back({"diff /proc/self/exe old.vnh", 1,
                     "varnhold-cli: cannot read /proc/self/exe: not a database file\n"});
    cases.push_back(
        {"diff /dev/zero old.vnh", 1,
         "varnhold-cli: /dev/zero: line 1 holds a name longer than 64 KiB: not a database "
         "file\n"});
#endif
    WriteFile(scratch_.path() / "old.vnh", "Time=then\r\nt:=5\r\n");
    WriteFile(scratch_.path() / "file", "a file where a folder would be");
    for (const auto& c : cases) {
        const Result result = Run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        EXPECT_TRUE(result.err.starts_with(c.message)) << c.arguments << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.arguments;
    }
}

// One parser reads every command line: an option's value after a space or an equals sign, options
// on either side of the operands, -- before operands, and one answer to what a command does not
// take, whichever command it is.
TEST_F(Cli, EveryCommandReadsItsOptionsAlike) {
    WriteFile(scratch_.path() / "old.vnh", "Time=then\r\nt:=5\r\nt:\\x=1\r\n");
    WriteFile(scratch_.path() / "new.vnh", "Time=now\r\nt:=7\r\nt:\\x=4\r\n");
    const Result expected = Run("diff old.vnh new.vnh --depth 0 --bytes");
    ASSERT_EQ(expected.status, 0) << expected.err;
    ASSERT_NE(expected.out.find("t:\t+5\n"), std::string::npos) << expected.out;
    for (const char* same :
         {"diff --depth=0 old.vnh new.vnh --bytes", "diff --bytes old.vnh --depth 0 new.vnh",
          "diff --depth 0 --bytes -- old.vnh new.vnh"}) {
        const Result result = Run(same);
        EXPECT_EQ(result.status, 0) << same << ": " << result.err;
        EXPECT_EQ(result.out, expected.out) << same;
    }

    const struct {
        std::string arguments;
        int status;
        std::string message; // the start of stderr
    } cases[] = {
        {"diff old.vnh old.vnh --nope", 2, "varnhold-cli: diff: unknown option --nope\nusage:"},
        {"check t --nope", 2, "varnhold-cli: check: unknown option --nope\nusage:"},
        {"scan t -q", 2, "varnhold-cli: scan: unknown option -q\nusage:"},
        {"save-default t --nope=1", 2, "varnhold-cli: save-default: unknown option --nope=1\n"},
        {"browse t --nope", 2, "varnhold-cli: browse: unknown option --nope\nusage:"},
        {"drives --nope", 2, "varnhold-cli: drives: unknown option --nope\nusage:"},
        {"history t --nope", 2, "varnhold-cli: history: unknown option --nope\nusage:"},
        {"history import t old.vnh --nope", 2,
         "varnhold-cli: history import: unknown option --nope\nusage:"},
        {"export t@last --nope", 2, "varnhold-cli: export: unknown option --nope\nusage:"},
        {"trend t --dayz 3", 2, "varnhold-cli: trend: unknown option --dayz\nusage:"},
        {"--nope", 2, "varnhold-cli: unknown option --nope\nusage:"},
        // Each limit is one rule, whichever command takes the option.
        {"diff old.vnh old.vnh --depth 70000", 2,
         "varnhold-cli: diff: not a number of levels: 70000 (0 to 65536)\nusage:"},
        {"trend t --depth 70000", 2,
         "varnhold-cli: trend: not a number of levels: 70000 (0 to 65536)\nusage:"},
        {"check t --top -1", 2,
         "varnhold-cli: check: --top takes a whole number of at least 0, not -1\nusage:"},
        {"trend t --top=x", 2,
         "varnhold-cli: trend: --top takes a whole number of at least 0, not x\nusage:"},
        {"diff old.vnh old.vnh --depth=", 2,
         "varnhold-cli: diff: --depth needs a number of levels\nusage:"},
        // After --, and where another command's name stands, an operand is an operand.
        {"diff -- -old.vnh old.vnh", 1,
         "varnhold-cli: cannot read " + (scratch_ / "-old.vnh") + ": "},
        {"diff old.vnh scan", 1, "varnhold-cli: cannot read " + (scratch_ / "scan") + ": "},
    };
    for (const auto& c : cases) {
        const Result result = Run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        EXPECT_TRUE(result.err.starts_with(c.message)) << c.arguments << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.arguments;
    }
}

TEST_F(Cli, HelpVersionAndAFullOutput) {
    EXPECT_EQ(Run("--version").out, "varnhold-cli 1.0.3.11\n");
    EXPECT_NE(Run("--help").out.find("save-default DRIVE [FILE]"), std::string::npos);
#ifdef _WIN32 // no terminal browser in this build
    EXPECT_EQ(Run("--help").out.find("browse"), std::string::npos);
#else
    EXPECT_NE(Run("--help").out.find("browse DRIVE [A [B]]"), std::string::npos);
#endif
#ifndef _WIN32 // a full device to write to
    const Result full = Run("scan t", "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "varnhold-cli: cannot write standard output: No space left on device\n");
#endif
}

#ifdef _WIN32
// The arguments reach the program whole, as UTF-16: a name outside the ANSI code page (Cyrillic
// and Japanese here) is found, and its rows come out in UTF-8.
TEST_F(Cli, FileNamesOutsideTheAnsiCodePage) {
    const std::string name = "\xD0\x96\xE6\x97\xA5\xE6\x9C\xAC.vnh";
    WriteFile(scratch_.path() / fs::path(std::u8string(name.begin(), name.end())),
              "Time=then\r\nt:\\\xD0\x96=10\r\n");
    WriteFile(scratch_.path() / "now.vnh", "Time=now\r\nt:\\\xD0\x96=25\r\n");
    const Result diff = Run("diff " + name + " now.vnh");
    EXPECT_EQ(diff.status, 0) << diff.err;
    EXPECT_EQ(diff.out, "------    Changes since then    ------\nt:\\\xD0\x96\t+15\n" +
                            std::string(73, '-') + "\nTotal:\t+15\n");
}
#endif

} // namespace

namespace {

#ifndef _WIN32 // /dev/stdin
// A pipe is read to its end: `diff <(...) file`, `cat x | save-default c /dev/stdin`.
TEST_F(Cli, FilesComeThroughPipesWhole) {
    std::string text = "Time=then\r\n";
    for (int i = 0; i < 20000; ++i)
        text += "t:\\folder" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    WriteFile(scratch_.path() / "big.vnh", text);
    const Result same = Run("diff /dev/stdin big.vnh", "", "cat big.vnh");
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out,
              "------    Changes since then    ------\n" + std::string(73, '-') + "\nTotal:\t0\n");
    ASSERT_EQ(Run("save-default t /dev/stdin", "", "cat big.vnh").status, 0);
    EXPECT_EQ(ReadFile(program_.path() / "default/t.vnh"), text);
}

#endif

// An empty file or pipe is a copy cut short, and a video begins with the byte that ends a
// database file: taken as empty bases, they would show every folder as deleted or save an
// empty baseline.
TEST_F(Cli, EmptyFilesAndVideosAreNoDatabases) {
    WriteFile(scratch_.path() / "old.vnh", "Time=then\r\nt:=5\r\n");
    WriteFile(scratch_.path() / "empty.vnh", "");
    WriteFile(scratch_.path() / "movie.mkv", "\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01");
    const std::string empty = (scratch_ / "empty.vnh") + " is empty: not a database file\n";
    struct Case {
        std::string arguments, feed, message;
    };
    std::vector<Case> cases = {
        {"save-default t empty.vnh", "", empty},
        {"diff old.vnh empty.vnh", "", empty},
        {"save-default t movie.mkv", "",
         "cannot read " + (scratch_ / "movie.mkv") + ": not a database file\n"},
    };
#ifndef _WIN32
    cases.push_back({"save-default t /dev/stdin", testsupport::Program("true"),
                     "/dev/stdin is empty: not a database file\n"});
#endif
    for (const auto& c : cases) {
        const Result result = Run(c.arguments, "", c.feed);
        EXPECT_EQ(result.status, 1) << c.arguments;
        EXPECT_EQ(result.err, "varnhold-cli: " + c.message) << c.arguments;
        EXPECT_EQ(result.out, "") << c.arguments;
    }
    EXPECT_FALSE(fs::exists(program_.path() / "default")) << "no baseline saved";

    // Only a missing baseline file means that the drive has none.
    WriteFile(program_.path() / "default" / "t.vnh", "");
    const Result check = Run("check t");
    EXPECT_EQ(check.status, 1);
    EXPECT_TRUE(check.err.starts_with("varnhold-cli: ")) << check.err;
    EXPECT_TRUE(check.err.ends_with("t.vnh is empty: not a database file\n")) << check.err;
    EXPECT_EQ(check.out, "");
}

// A folder name is no way to forge report lines or terminal escapes in another user's terminal.
TEST_F(Cli, ControlBytesOfFolderNamesAreWrittenAsQuestionMarks) {
    WriteFile(scratch_.path() / "old.vnh", "Time=then\r\nt:\\a\tb\x1b[2J\x7f=1\r\n");
    WriteFile(scratch_.path() / "new.vnh", "Time=now\r\nt:\\a\tb\x1b[2J\x7f=2\r\n");
    const Result result = Run("diff old.vnh new.vnh");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "------    Changes since then    ------\nt:\\a?b?[2J?\t+1\n" +
                              std::string(73, '-') + "\nTotal:\t+1\n");
}

#ifndef _WIN32 // a full device to write to
// The baseline is saved; the line that says so is lost; the user learns both.
TEST_F(Cli, SaveDefaultWithAFullOutputSavesAndSaysSo) {
    WriteFile(scratch_.path() / "old.vnh", "Time=then\r\nt:=5\r\n");
    const Result result = Run("save-default t old.vnh", "/dev/full");
    EXPECT_EQ(result.status, 1);
    const std::string target = (program_.path() / "default/t.vnh").string();
    EXPECT_EQ(result.err, "varnhold-cli: baseline of drive t saved to " + target +
                              " (1 folders), but cannot write standard output: No space left "
                              "on device\n");
    EXPECT_EQ(ReadFile(target), "Time=then\r\nt:=5\r\n");
}

#endif

#ifndef _WIN32 // links, their owners, and drive links
// A link that another user planted on the way to a saved file is refused and named, also in
// the middle of the path; the file it leads to is left alone.
TEST_F(Cli, ScanRefusesAnotherUsersLinkOnTheWayToItsFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    WriteFile(scratch_.path() / "victim/c.vnh", "precious");
    fs::create_directories(scratch_.path() / "shared");
    const fs::path reports = scratch_.path() / "shared/reports";
    fs::create_symlink(scratch_.path() / "victim", reports);
    ASSERT_EQ(::lchown(reports.c_str(), 65534, 65534), 0); // nobody
    const Result result = Run("scan t -o shared/reports/c.vnh");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "varnhold-cli: cannot write " + reports.string() +
                              ": it is a link that belongs to another user\n");
    EXPECT_EQ(ReadFile(scratch_.path() / "victim/c.vnh"), "precious");
}

// A drive link is never half made: adds of one letter at once all succeed, the link leads to
// one of their folders, and no new link is left behind.
TEST(DriveLinks, AddsOfOneLetterAtOnceAllSucceed) {
    TempFolder program, first, second;
    const std::string drives = (program.path() / "drives").string();
    std::atomic<int> failures = 0;
    const auto add = [&](const TempFolder& folder) {
        for (int i = 0; i < 1500; ++i) {
            try {
                cli::AddDriveLink(drives, 'e', folder.path().string());
            } catch (const platform::FileError&) {
                ++failures;
            }
        }
    };
    std::thread other(add, std::cref(second));
    add(first);
    other.join();
    EXPECT_EQ(failures, 0);
    const fs::path leadsTo = fs::read_symlink(program.path() / "drives/e");
    EXPECT_TRUE(leadsTo == first.path() || leadsTo == second.path()) << leadsTo;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(drives))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"e"});
}

// A new link that a killed add left goes with the next add once it is surely nobody's; a link
// that another add may be making now, and whatever is no link, stay.
TEST(DriveLinks, AddsRemoveNewLinksThatKilledAddsLeft) {
    TempFolder program, folder;
    const fs::path drives = program.path() / "drives";
    const std::string now = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count());
    fs::create_directories(drives);
    for (const std::string& name : std::vector<std::string>{".new-e", ".new-e-1000000000-abcdefgh",
                                                            ".new-f-" + now + "-abcdefgh"})
        fs::create_directory_symlink(folder.path(), drives / name);
    WriteFile(drives / ".new-g", "a file of the user's own");
    cli::AddDriveLink(drives.string(), 'e', folder.path().string());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(drives))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".new-f-" + now + "-abcdefgh", ".new-g", "e"}));
}

// default/ swapped for another user's link while a walk runs: the save that follows the walk
// looks at every link again, and refuses.
TEST(CliInProcess, SaveDefaultRefusesADefaultFolderSwappedForAnotherUsersLink) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    TempFolder tree, program, victim;
    WriteFile(tree.path() / "docs/a", "12345");
    WriteFile(victim.path() / "t.vnh", "precious");
    const fs::path defaultFolder = program.path() / "default";
    fs::create_directories(defaultFolder);
    bool swapped = false;
    const testsupport::FailingFolders swapping([&](std::string_view) {
        if (!std::exchange(swapped, true)) {
            fs::rename(defaultFolder, program.path() / "default.before");
            fs::create_directory_symlink(victim.path(), defaultFolder);
            EXPECT_EQ(::lchown(defaultFolder.c_str(), 65534, 65534), 0); // nobody
        }
        return 0;
    });
    const cli::Context context = InProcessContext(program, tree, swapping);
    const testsupport::ProcessResult result =
        testsupport::RunInProcess({"save-default", "t"}, context);
    EXPECT_EQ(result.status, cli::kFailure);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(result.err, "varnhold-cli: cannot write " + defaultFolder.string() +
                              ": it is a link that belongs to another user\n");
    EXPECT_EQ(ReadFile(victim.path() / "t.vnh"), "precious");
}

#endif

// Folders that could not be read: the output is complete, they count 0, and stderr names each
// (at most five, then a count) with the exit status 3.
TEST(CliInProcess, FoldersThatCouldNotBeReadAreNamedWithExitStatusThree) {
    TempFolder tree, program;
    for (int i = 0; i < 23; ++i)
        WriteFile(tree.path() / ("locked" + std::to_string(i)) / "f", "1");
    WriteFile(tree.path() / "open/f", "12");
    const testsupport::FailingFolders locked(
        [](std::string_view name) { return name.starts_with("locked") ? EACCES : 0; });
    const cli::Context context = InProcessContext(program, tree, locked);
    const testsupport::ProcessResult result = testsupport::RunInProcess({"scan", "t"}, context);
    EXPECT_EQ(result.status, cli::kIncomplete);
    const std::string& written = result.out;
    const std::string& said = result.err;
    EXPECT_NE(written.find("t:\\locked7=0\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("t:\\open=2\r\n"), std::string::npos) << written;
    std::size_t lines = 0;
    for (std::size_t at = said.find('\n'); at != std::string::npos; at = said.find('\n', at + 1))
        ++lines;
    EXPECT_EQ(lines, 6u) << said;
    EXPECT_NE(said.find("varnhold-cli: cannot read t:\\locked"), std::string::npos) << said;
    EXPECT_NE(said.find("(" + (tree.path() / "locked").string()), std::string::npos) << said;
    EXPECT_NE(said.find("): " + platform::ErrorText(EACCES) + "\n"), std::string::npos) << said;
    EXPECT_TRUE(said.ends_with("varnhold-cli: 18 more folders could not be read; they count 0 "
                               "bytes (--allow-unreadable counts them in one line, with exit "
                               "status 0)\n"))
        << said;
}

// ---- Leaving folders out ------------------------------------------------------------------

TEST_F(Cli, ExcludeAndExcludeFromLeaveFoldersOutOfAWalkAndTheFileRecordsThem) {
    WriteFile(tree_.path() / "keep/a", "12345");
    WriteFile(tree_.path() / "web/node_modules/x/b", "1");
    WriteFile(tree_.path() / "build/c", "12");
    WriteFile(tree_.path() / "src/build/d", "123");
    WriteFile(scratch_.path() / "patterns.txt", "\xEF\xBB\xBF# build output\r\n/build\r\n");

    const Result result =
        Run("scan t --exclude node_modules --exclude-from patterns.txt --no-history");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string& out = result.out;
    EXPECT_NE(out.find("\r\nExclude=node_modules=\r\nExclude=/build=\r\nt:\\"), std::string::npos)
        << out;
    for (const char* kept : {"t:\\keep=5\r\n", "t:\\src\\build=3\r\n", "t:\\web=0\r\n"})
        EXPECT_NE(out.find(kept), std::string::npos) << kept << "\n" << out;
    for (const char* left : {"node_modules", "t:\\build"})
        EXPECT_EQ(out.find(left, out.find("\r\nt:")), std::string::npos) << left << "\n" << out;
}

// The drive's ignore file beside its baseline counts for every walk; a baseline saved without
// it shows no false shrinking, and the report says how many folders it left out.
TEST_F(Cli, TheIgnoreFileBesideTheBaselineAndAComparisonAcrossExclusions) {
    WriteFile(tree_.path() / "docs/a", "1");
    WriteFile(tree_.path() / "docs/cache/big", std::string(1000, 'x'));
    WriteFile(tree_.path() / "cache/old/c", "12");
    ASSERT_EQ(Run("save-default t --no-history").status, 0);
    WriteFile(program_.path() / "default/t.ignore", "cache/\n");
    WriteFile(tree_.path() / "docs/a", "12");

    const Result text = Run("check t --no-history");
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.substr(text.out.find('\n') + 1),
              "t:\\docs\t+1\n(3 folders left out of one side by exclusions)\n" +
                  std::string(73, '-') + "\nTotal:\t+1\n");

    const Result json = Run("check t --json --no-history");
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"excluded_one_side\": 3,\n  \"total\": 1,"), std::string::npos)
        << json.out;

    // Saved with the ignore file, the baseline compares like with like again.
    ASSERT_EQ(Run("save-default t --no-history").status, 0);
    EXPECT_NE(ReadFile(program_.path() / "default/t.vnh").find("\r\nExclude=cache/=\r\n"),
              std::string::npos);
    const Result again = Run("check t --no-history");
    EXPECT_EQ(again.out.find("left out"), std::string::npos) << again.out;
}

TEST_F(Cli, ExclusionOptionsAreForWalksOnly) {
    WriteFile(tree_.path() / "a/b", "1");
    ASSERT_EQ(Run("scan t -o x.vnh --no-history").status, 0);
    const struct {
        const char* arguments;
        int status;
    } cases[] = {
        {"diff x.vnh x.vnh --exclude a", 2},
        {"save-default t x.vnh --exclude a", 2},
        {"scan t --exclude", 2},
        {"scan t --exclude-from", 2},
        {"scan t --exclude-from missing.txt", 1},
    };
    for (const auto& c : cases) {
        const Result result = Run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments << "\n" << result.err;
        EXPECT_EQ(result.out, "") << c.arguments;
    }
}

#ifndef _WIN32
// A drive that holds this copy's own folders: its baselines and history are no growth of it.
TEST_F(Cli, OwnFoldersInsideTheDriveAreLeftOut) {
    program_.LinkDrive('p', program_.path());
    ASSERT_EQ(Run("save-default t").status, 0); // a baseline and a snapshot in the history
    const Result result = Run("scan p");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("\r\nExclude=/default/=\r\nExclude=/history/=\r\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("p:\\default"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("p:\\history"), std::string::npos) << result.out;
}
#endif

} // namespace

namespace {

// An 11 GiB sparse image takes next to no room: counted on the disk, it is no growth, and the
// drive keeps counting that way once its baseline does.
TEST_F(Cli, ADriveCountedOnTheDiskSeesNoGrowthInAHole) {
    WriteFile(tree_.path() / "vm/notes", "1");
    const Result saved = Run("save-default t --disk-usage");
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_NE(saved.out.find("counting bytes on disk"), std::string::npos) << saved.out;
    EXPECT_NE(ReadFile(program_.path() / "default/t.vnh").find("\r\nCount=disk\r\n"),
              std::string::npos);

    testsupport::WriteSparseFile(tree_.path() / "vm/image", std::int64_t{11} << 30);
    const Result onDisk = Run("check t --fail-if-grown 10G --bytes");
    EXPECT_EQ(onDisk.status, 0) << onDisk.out << onDisk.err;
    EXPECT_NE(onDisk.out.find("Total:\t"), std::string::npos) << onDisk.out;

    // The lengths need a baseline of lengths: refused before the walk, naming both counts.
    const Result lengths = Run("check t --apparent-size");
    EXPECT_EQ(lengths.status, 1);
    EXPECT_NE(lengths.err.find("counts bytes on disk, not file lengths"), std::string::npos)
        << lengths.err;
    EXPECT_NE(lengths.err.find("save-default t --apparent-size"), std::string::npos) << lengths.err;

    // A later save without an option keeps the drive's count; two files of two counts are no
    // pair.
    ASSERT_EQ(Run("scan t -o now.vnh").status, 0);
    EXPECT_NE(ReadFile(scratch_.path() / "now.vnh").find("\r\nCount=disk\r\n"), std::string::npos);
    ASSERT_EQ(Run("scan t --apparent-size -o length.vnh").status, 0);
    const Result mixed = Run("diff now.vnh length.vnh");
    EXPECT_EQ(mixed.status, 1);
    EXPECT_NE(mixed.err.find("now.vnh counts bytes on disk, length.vnh counts file lengths"),
              std::string::npos)
        << mixed.err;
    const Result grown = Run("diff --apparent-size length.vnh length.vnh");
    EXPECT_EQ(grown.status, 0) << grown.err;
    EXPECT_EQ(Run("scan t --disk-usage --apparent-size").status, 2);
}

} // namespace
