// The window program as a user starts it from a terminal: the answers it gives without a window,
// and a sentence rather than a crash when there is no display to show the window on.

#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

using testsupport::ProcessResult;

// Runs the window program from a shell through env with some variables unset or set, and checks
// its exit status, standard output and standard error. --help and --version must answer without
// any display. A missing or unreachable display must give a message and status 1. An unexpected
// argument must give status 2 and the usage. Each run is handed a fresh temporary folder and reads
// standard input from /dev/null, so it cannot wait on the terminal.
ProcessResult RunWindowProgram(const std::string& environment, const std::string& arguments) {
    const testsupport::TempFolder scratch;
    return testsupport::RunShell(testsupport::Program("env") + " " + environment +
                                     " '" VARNHOLD_WINDOW_BINARY "' " + arguments + " </dev/null",
                                 scratch);
}

// env -u removes DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM from the child, so it inherits no
// display choice from the terminal running the tests.
const std::string kNoDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";

TEST(WindowProgram, HelpAndVersionNeedNoDisplay) {
    const ProcessResult version = RunWindowProgram(kNoDisplay, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "varnhold 1.0.3.11\n");
    const ProcessResult help = RunWindowProgram(kNoDisplay, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: varnhold [--help | --version | DATABASE-FILE]\n"))
        << help.out;
    EXPECT_NE(help.out.find("varnhold-cli"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
}

TEST(WindowProgram, WithoutADisplayItSaysSoAndEndsWithStatusOne) {
    // The second case unsets the same variables and then names an X display and the xcb platform
    // explicitly. Only the message prefix is compared, so whatever follows it may vary.
    const struct {
        const char* name;
        std::string environment;
        std::string message;
    } cases[] = {
        {"no display named", kNoDisplay, "varnhold: no display to show the window on"},
        {"a display that is not there", kNoDisplay + " DISPLAY=:4093 QT_QPA_PLATFORM=xcb",
         "varnhold: cannot show the window: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult result = RunWindowProgram(c.environment, "");
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // The pointer to varnhold-cli goes to standard error with the message in both cases, and
        // standard output stays empty.
        EXPECT_NE(result.err.find("varnhold-cli does the same job"), std::string::npos);
        EXPECT_EQ(result.out, "");
    }
}

// One database file is all the window takes besides --help and --version.
TEST(WindowProgram, AnUnknownArgumentIsAUsageError) {
    const struct {
        const char* arguments;
        const char* unknown;
    } cases[] = {{"--frobnicate", "--frobnicate"}, {"a.vnh b.vnh", "b.vnh"}};
    // In the second case the first file name is accepted and the second is reported as the unknown
    // argument.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The offscreen platform is set, so a missing display cannot be what decides the result.
        // Status 2, with the usage line directly after the message, marks a usage error.
        const ProcessResult result = RunWindowProgram("QT_QPA_PLATFORM=offscreen", c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(
            result.err.find(std::string("varnhold: unknown argument: ") + c.unknown + "\nusage:"),
            std::string::npos)
            << result.err;
    }
}

} // namespace
