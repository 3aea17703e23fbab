// The command-line companion as a user runs it: a real process from its own program folder.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"

#ifdef _WIN32
#include "platform/win32/Wide.h"
#else
#include <sys/wait.h>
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

class Cli : public ::testing::Test {
protected:
    Cli() : program_(VARNHOLD_CLI_BINARY) {
#ifndef _WIN32
        program_.LinkDrive('t', tree_.path());
#endif
    }

    Result Run(const std::string& arguments, std::string out = "") {
        if (out.empty())
            out = scratch_ / "out";
        const std::string err = scratch_ / "err";
#ifdef _WIN32
        // cmd.exe takes off the outermost quotes of a command that begins with one.
        const std::string command = "\"cd /d \"" + scratch_.path().string() + "\" && \"" +
                                    program_.Binary().string() + "\" " + arguments + " >\"" + out +
                                    "\" 2>\"" + err + "\"\"";
        const int status = _wsystem(platform::win32::Widen(command).c_str());
#else
        const std::string command = "cd '" + scratch_.path().string() + "' && LC_ALL=C '" +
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
    EXPECT_TRUE(result.out.ends_with("\r\nt:\\docs=5\r\nt:=0\r\n")) << result.out;

    ASSERT_EQ(Run("scan T -o sub/x.vnh").status, 0);
    // The two walks may start in different seconds: the entries must agree, not the time line.
    const auto entries = [](const std::string& text) {
        return text.substr(text.find("\r\n"));
    };
    EXPECT_EQ(entries(ReadFile(scratch_.path() / "sub/x.vnh")), entries(result.out))
        << "relative names are taken from the working folder";
}

TEST_F(Cli, CheckShowsTheChangesSinceTheSavedBaseline) {
    WriteFile(tree_.path() / "docs/a", "12345");
    WriteFile(tree_.path() / "gone/b", "1");
    Result first = Run("check t");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "");
    EXPECT_NE(first.err.find("save-default t"), std::string::npos) << first.err;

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

TEST_F(Cli, DiffComparesTwoFilesAndSaveDefaultTakesAFile) {
    WriteFile(scratch_.path() / "old.vnh", "Time=then\r\nt:\\a=10\r\nt:=5\r\n");
    WriteFile(scratch_.path() / "new.vnh", "Time=now\r\nT:\\A=25\r\nt:=5\r\n");
    const Result diff = Run("diff old.vnh new.vnh");
    EXPECT_EQ(diff.status, 0) << diff.err;
    EXPECT_EQ(diff.out, "------    Changes since then    ------\nt:\\a\t+15\n" +
                            std::string(73, '-') + "\nTotal:\t+15\n");

    ASSERT_EQ(Run("save-default t: old.vnh").status, 0);
    EXPECT_EQ(ReadFile(program_.path() / "default/t.vnh"), "Time=then\r\nt:\\a=10\r\nt:=5\r\n");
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

TEST_F(Cli, FailuresAndUsageErrors) {
    const struct {
        std::string arguments;
        int status;
        std::string message; // the start of stderr
    } cases[] = {
        {"", 2, "varnhold-cli: no command given\nusage:"},
        {"frobnicate", 2, "varnhold-cli: unknown command: frobnicate\nusage:"},
        {"check", 2, "varnhold-cli: check: missing argument\nusage:"},
        {"check tt", 2, "varnhold-cli: not a drive: tt\nusage:"},
        {"diff a.vnh", 2, "varnhold-cli: diff: missing argument\nusage:"},
        {"check q", 1, "varnhold-cli: drive q is not present\n"},
        {"diff missing.vnh missing.vnh", 1,
         "varnhold-cli: cannot read " + (scratch_ / "missing.vnh") +
             ": No such file or directory\n"},
        {"scan t -o file/x/y.vnh", 1,
         "varnhold-cli: cannot create folder " + (scratch_ / "file") + ": "},
    };
    WriteFile(scratch_.path() / "file", "a file where a folder would be");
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
