// `varnhold-cli browse` on a real terminal: the program runs in a tmux pane of a server of the
// test's own, keys are sent to it, and the screen is read back with `capture-pane`. Nothing
// waits for a time to pass: each step polls the screen until what it expects is there, with a
// bound far beyond what a loaded machine needs.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProcessResult;
using testsupport::Program;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Far beyond what a walk of a few folders and a redraw take on a loaded machine; only a
// browser that never shows what is expected waits this long.
constexpr auto kPatience = std::chrono::seconds(60);

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

class BrowseTerminal : public ::testing::Test {
protected:
    BrowseTerminal() : program_(VARNHOLD_CLI_BINARY) {
        program_.LinkDrive('t', tree_.path());
        // The pane stays after the program ends, with its last screen; the server stays when its
        // last pane is closed, so that the next browser starts in it.
        WriteFile(config_, "set -g remain-on-exit on\nset -g default-terminal screen\n"
                           "set -g status off\nset -g exit-empty off\n");
    }
    ~BrowseTerminal() override { (void)Run("kill-server"); }

    // The drive before and after: media came, docs\old went, café grew by a byte.
    void MakeChange() {
        WriteFile(tree_.path() / "docs/old/a", std::string(100000, 'x'));
        WriteFile(tree_.path() / "cache/c", std::string(5000, 'x'));
        WriteFile(tree_.path() / "caf\xC3\xA9/c", "x");
        ASSERT_EQ(Cli("save-default t").status, 0);
        WriteFile(tree_.path() / "media/photos/p", std::string(3000000, 'x'));
        WriteFile(tree_.path() / "media/new/n", std::string(20000, 'x'));
        WriteFile(tree_.path() / "caf\xC3\xA9/c", "xx");
        fs::remove_all(tree_.path() / "docs/old");
    }

    // Runs the program without a terminal, its output caught.
    ProcessResult Cli(const std::string& arguments) {
        return testsupport::RunShell(Quoted(program_.Binary().string()) + " " + arguments,
                                     scratch_);
    }

    ProcessResult Run(const std::string& arguments) {
        return testsupport::RunShell(Program("tmux") + " -S " + Quoted(socket_) + " -f " +
                                         Quoted(config_) + " " + arguments,
                                     scratch_);
    }

    // Starts `browse ARGUMENTS` in a pane of `width` × `height` with `environment` (NAME=value).
    // A shell runs it and writes its exit status to a file: tmux does not always learn the
    // status of a program that ends in its pane.
    void Start(const std::string& arguments, int width, int height,
               const std::vector<std::string>& environment) {
        fs::remove(status_);
        WriteFile(script_, Quoted(program_.Binary().string()) + " browse " + arguments +
                               "\necho $? >" + Quoted(status_) + "\n");
        std::string command = "new-session -d -s browse -x " + std::to_string(width) + " -y " +
                              std::to_string(height);
        for (const std::string& variable : environment)
            command += " -e " + Quoted(variable);
        command += " -- " + Program("sh") + " " + Quoted(script_);
        const ProcessResult started = Run(command);
        ASSERT_EQ(started.status, 0) << started.err;
    }

    void Keys(const std::string& keys) {
        const ProcessResult sent = Run("send-keys -t browse " + keys);
        ASSERT_EQ(sent.status, 0) << sent.err;
    }

    // The pane's text; with `escapes`, its colours and attributes as escape sequences too; with
    // `joined`, its lines joined where the pane wrapped them.
    std::string Screen(bool escapes = false, bool joined = false) {
        return Run(std::string("capture-pane -p ") + (escapes ? "-e " : "") +
                   (joined ? "-J " : "") + "-t browse")
            .out;
    }

    // The screen once `seen` holds for it; fails the test with the last screen otherwise.
    std::string WaitFor(const std::function<bool(const std::string&)>& seen, const char* what,
                        bool escapes = false, bool joined = false) {
        const auto giveUp = std::chrono::steady_clock::now() + kPatience;
        std::string screen;
        while (std::chrono::steady_clock::now() < giveUp) {
            screen = Screen(escapes, joined);
            if (seen(screen))
                return screen;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "never shown: " << what << "\nlast screen:\n" << screen;
        return screen;
    }
    std::string WaitForText(const std::string& text) {
        return WaitFor([&text](const std::string& s) { return s.find(text) != std::string::npos; },
                       text.c_str());
    }

    // The exit status of the program once it has ended.
    int ExitStatus() {
        const auto giveUp = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < giveUp) {
            // Read once the shell has written the whole line.
            if (const std::string status =
                    fs::exists(status_) ? testsupport::ReadFile(status_) : "";
                status.ends_with('\n'))
                return std::stoi(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the browser did not end\n" << Screen();
        return -1;
    }

    TempFolder tree_, scratch_, tmux_;
    testsupport::ProgramFolder program_;
    const std::string socket_ = tmux_ / "socket";
    const std::string config_ = tmux_ / "tmux.conf";
    const std::string script_ = tmux_ / "browse.sh";
    const std::string status_ = tmux_ / "status";
};

TEST_F(BrowseTerminal, IsRefusedWithoutATerminalBeforeAnyWalk) {
    MakeChange();
    const ProcessResult result = Cli("browse t </dev/null");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("standard input or output is none"), std::string::npos) << result.err;
    // Only save-default's walk is in the history.
    EXPECT_EQ(LinesOf(Cli("history t").out).size(), 1U);
}

TEST_F(BrowseTerminal, RefusesACountTheBaselineDoesNotHoldBeforeAnyWalk) {
    MakeChange();
    Start("t --disk-usage", 80, 24, {"LC_ALL=C"});
    EXPECT_EQ(ExitStatus(), 1);
    // The message as it was written, its lines joined where the pane wrapped them. The pane may
    // show it a moment after the program has ended: tmux reads the terminal on its own time.
    const std::string message = "counts file lengths, not bytes on disk; make a baseline of that "
                                "count with `varnhold-cli save-default t --disk-usage`";
    const std::string screen =
        WaitFor([&message](const std::string& s) { return s.find(message) != std::string::npos; },
                message.c_str(), false, true);
    EXPECT_NE(screen.find(message), std::string::npos) << screen;
    EXPECT_EQ(LinesOf(Cli("history t").out).size(), 1U);
}

TEST_F(BrowseTerminal, WalksThroughTheChangeOfADriveIn80By24) {
    MakeChange();
    Start("t", 80, 24, {"LC_ALL=C.UTF-8"});
    // The status line is drawn last: with it, the whole first screen is there.
    std::string screen = WaitForText("q quit");
    std::vector<std::string> lines = LinesOf(screen);
    ASSERT_EQ(lines.size(), 24U) << screen;
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), 80U) << line;
    EXPECT_TRUE(lines[0].starts_with("varnhold-cli browse  t:  ")) << screen;
    EXPECT_TRUE(lines[1].starts_with("--- t: +2.8 MiB ---")) << screen;
    // Largest growth first, each with its subtree's size now and a bar.
    EXPECT_EQ(lines[2], " +2.9 MiB   2.9 MiB [++++++++++] new  media/");
    EXPECT_EQ(lines[3], "     +1 B       2 B [+         ]      caf\xC3\xA9");
    EXPECT_EQ(lines[4], "  -98 KiB       0 B [-         ]      docs/");
    EXPECT_EQ(lines[23], "Total +2.8 MiB  sorted by growth  counting file lengths  ? help  q quit");

    Keys("Enter"); // into media
    screen = WaitForText("--- t:\\media +2.9 MiB");
    EXPECT_NE(screen.find(" +2.9 MiB   2.9 MiB [++++++++++] new  photos"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("  +20 KiB    20 KiB [+         ] new  new"), std::string::npos)
        << screen;
    Keys("BSpace Down Down Right"); // up again, media selected; down to docs and in
    screen = WaitForText("--- t:\\docs -98 KiB");
    EXPECT_NE(screen.find("  -98 KiB       0 B [----------] gone old"), std::string::npos)
        << screen;
    Keys("Left r"); // up; sorted by shrinking
    screen = WaitForText("sorted by shrinking");
    lines = LinesOf(screen);
    EXPECT_TRUE(lines[2].ends_with("docs/")) << screen;
    Keys("/ p h o Enter"); // search: goes where the folder is
    WaitForText("--- t:\\media +2.9 MiB");
    Keys("?"); // the whole help fits in 80 × 24
    WaitForText("ending in / has changed folders below it.");
    Keys("x");
    WaitForText("photos");
    Keys("f"); // the selected folder's files, from the walk the baseline was saved from
    WaitForText("Files that changed in t:\\media\\photos:");
    Keys("x");
    WaitForText("photos");
    Keys("q");
    EXPECT_EQ(ExitStatus(), 0);
}

TEST_F(BrowseTerminal, FollowsTheTerminalsSizeAsItChanges) {
    MakeChange();
    Start("t", 80, 24, {"LC_ALL=C.UTF-8"});
    WaitForText("q quit");
    // Each size: the width of the line of the folder's path, and a row as it fits.
    const struct {
        int width, height;
        const char* row;
    } sizes[] = {
        {120, 30, " +2.9 MiB   2.9 MiB [++++++++++] new  media/"},
        {50, 12, " +2.9 MiB [++++++++++] new  media/"}, // no room for sizes
        {80, 24, " +2.9 MiB   2.9 MiB [++++++++++] new  media/"},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.width);
        const ProcessResult resized =
            Run("resize-window -t browse -x " + std::to_string(size.width) + " -y " +
                std::to_string(size.height));
        ASSERT_EQ(resized.status, 0) << resized.err;
        const std::string pathLine =
            "--- t: +2.8 MiB " + std::string(static_cast<std::size_t>(size.width - 16), '-');
        const std::string screen = WaitFor(
            [&](const std::string& text) {
                const std::vector<std::string> lines = LinesOf(text);
                return lines.size() == static_cast<std::size_t>(size.height) &&
                       lines[1] == pathLine && lines.back().starts_with("Total +2.8 MiB");
            },
            "the screen in its new size");
        EXPECT_EQ(LinesOf(screen)[2], size.row) << screen;
    }
    Keys("q");
    EXPECT_EQ(ExitStatus(), 0);
}

TEST_F(BrowseTerminal, ShowsNamesAndColoursAsTheTerminalAndTheUserWant) {
    MakeChange();
    const struct {
        const char* what;
        std::vector<std::string> environment;
        const char* name; // the row of the folder café
        bool colours;
    } cases[] = {
        {"UTF-8 with colours", {"LC_ALL=C.UTF-8"}, "caf\xC3\xA9", true},
        {"the C locale", {"LC_ALL=C"}, "caf??", true},
        {"NO_COLOR", {"LC_ALL=C.UTF-8", "NO_COLOR=1"}, "caf\xC3\xA9", false},
        {"the C locale without colours", {"LC_ALL=C", "NO_COLOR=1"}, "caf??", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start("t --no-history", 80, 24, c.environment);
        const std::string screen = WaitForText("q quit");
        EXPECT_NE(screen.find("     +1 B       2 B [+         ]      " + std::string(c.name)),
                  std::string::npos)
            << screen;
        // Growth red, shrinking green: the bars are the only colours.
        const std::string painted = Screen(true);
        EXPECT_EQ(painted.find("\x1b[31m") != std::string::npos, c.colours) << painted;
        EXPECT_EQ(painted.find("\x1b[32m") != std::string::npos, c.colours) << painted;
        EXPECT_NE(painted.find("\x1b[7m"), std::string::npos) << "the selection stands out";
        Keys("q");
        EXPECT_EQ(ExitStatus(), 0);
        ASSERT_EQ(Run("kill-session -t browse").status, 0);
    }
}

TEST_F(BrowseTerminal, ComparesTwoSnapshotsInEitherCount) {
    WriteFile(tree_.path() / "logs/a", std::string(10000, 'x'));
    ASSERT_EQ(Cli("scan t -o " + Quoted(scratch_ / "before.vnh")).status, 0);
    WriteFile(tree_.path() / "logs/b", std::string(50000, 'x'));
    ASSERT_EQ(Cli("scan t -o " + Quoted(scratch_ / "after.vnh")).status, 0);
    // Two walks, two snapshots, each holding both counts.
    Start("t t@first t@last", 80, 24, {"LC_ALL=C.UTF-8"});
    std::string screen = WaitForText("counting file lengths");
    EXPECT_NE(screen.find("  +49 KiB    59 KiB [++++++++++]      logs"), std::string::npos)
        << screen;
    Keys("t"); // the history of logs: 9.8 KiB, then 59 KiB
    WaitForText("logs: \u2581\u2588  9.8 KiB to 59 KiB in 2 snapshots");
    Keys("a");
    screen = WaitForText("counting bytes on disk");
    EXPECT_NE(screen.find("logs"), std::string::npos) << screen;
    Keys("q");
    EXPECT_EQ(ExitStatus(), 0);
    ASSERT_EQ(Run("kill-session -t browse").status, 0);
    // Two database files, which hold one count.
    Start("t " + Quoted(scratch_ / "before.vnh") + " " + Quoted(scratch_ / "after.vnh"), 80, 24,
          {"LC_ALL=C.UTF-8"});
    WaitForText("q quit");
    Keys("a");
    WaitForText("the two bases hold only file lengths");
    Keys("q");
    EXPECT_EQ(ExitStatus(), 0);
}

} // namespace
