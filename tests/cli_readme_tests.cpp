// The README's scheduled examples, run as they are written on a drive with a folder that cannot
// be read: cron mails what a job prints and systemd marks a unit failed by its exit status, so
// each must stay silent and succeed until the drive grew past the limit.

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

std::string Readme() {
    return ReadFile(fs::path(VARNHOLD_SOURCE_DIR) / "README.md");
}

// The commands of the README's crontab: each line of its cron block without the five fields
// of its schedule.
std::vector<std::string> CronCommands() {
    const std::string readme = Readme();
    const std::size_t begin = readme.find("```cron\n");
    const std::size_t end = readme.find("```", begin + 1);
    std::vector<std::string> commands;
    if (begin == std::string::npos || end == std::string::npos)
        return commands;
    std::istringstream block(readme.substr(begin + 8, end - begin - 8));
    for (std::string line; std::getline(block, line);) {
        if (line.empty() || line.starts_with('#'))
            continue;
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 5; ++i)
            fields >> field;
        std::string command;
        std::getline(fields >> std::ws, command);
        commands.push_back(command);
    }
    return commands;
}

// The commands the README's systemd units start.
std::vector<std::string> UnitCommands() {
    const std::string readme = Readme();
    static const std::regex kExecStart(R"(ExecStart=([^`\n]+))");
    std::vector<std::string> commands;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), kExecStart);
         it != std::sregex_iterator(); ++it)
        commands.push_back((*it)[1]);
    return commands;
}

struct Outcome {
    int status;
    std::string output; // stdout and stderr: what cron would mail
};

// Drive c of a copy of the program is a small tree with a folder that cannot be read; its
// baseline knows docs as empty.
class ScheduledExamples : public ::testing::Test {
protected:
    ScheduledExamples() : program_(VARNHOLD_CLI_BINARY) {
        program_.LinkDrive('c', tree_.path());
        WriteFile(tree_.path() / "docs/a", "grown");
        WriteFile(tree_.path() / "locked/f", "kept");
        fs::permissions(tree_.path() / "locked", fs::perms::none);
        // The home is as a new user's: the examples must make or need no folder of their own.
        WriteFile(program_.path() / "default/c.vnh", "Time=then\r\nc:\\docs=0\r\nc:=0\r\n");
    }
    ~ScheduledExamples() override {
        fs::permissions(tree_.path() / "locked", fs::perms::owner_all);
    }

    // The command as cron or systemd runs it, as a normal user (the README's commands run
    // varnhold-cli and the shell's own echo): root reads every folder, so it runs without the
    // powers that let it.
    Outcome RunAsUser(const std::string& command) {
        const fs::path output = scratch_.path() / "output";
        const std::string asUser = ::geteuid() == 0
                                       ? testsupport::Program("setpriv") +
                                             " --bounding-set=-dac_override,-dac_read_search "
                                       : "";
        const std::string quoted = std::regex_replace(command, std::regex("'"), "'\\''");
        const std::string line = "HOME='" + home_.path().string() + "' PATH='" +
                                 program_.path().string() + ":/usr/bin:/bin' " + asUser + "/bin/" +
                                 testsupport::Program("sh") + " -c '" + quoted + "' >'" +
                                 output.string() + "' 2>&1";
        const int raw = std::system(line.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(output)};
    }

    void GrowPastTheLimit() {
        // Sparse: 11 GiB that take no room on the disk.
        const fs::path big = tree_.path() / "docs/big";
        WriteFile(big, "");
        fs::resize_file(big, std::uintmax_t{11} << 30);
    }

    TempFolder tree_, home_, scratch_;
    testsupport::ProgramFolder program_;
};

TEST_F(ScheduledExamples, CronMailsOnlyWhenTheDriveGrewPastTheLimit) {
    const std::vector<std::string> commands = CronCommands();
    ASSERT_EQ(commands.size(), 3u);
    for (const std::string& command : commands) {
        const Outcome outcome = RunAsUser(command);
        EXPECT_EQ(outcome.output, "") << command;
    }
    GrowPastTheLimit();
    const std::string& check = commands.back();
    ASSERT_NE(check.find("--fail-if-grown 10G"), std::string::npos) << check;
    const Outcome mailed = RunAsUser(check);
    EXPECT_NE(mailed.output.find("c:\\docs\t+11,"), std::string::npos) << mailed.output;
    EXPECT_NE(mailed.output.find("1 folder could not be read"), std::string::npos) << mailed.output;
}

TEST_F(ScheduledExamples, SystemdUnitsFailOnlyWhenTheDriveGrewPastTheLimit) {
    const std::vector<std::string> commands = UnitCommands();
    ASSERT_EQ(commands.size(), 2u);
    for (const std::string& command : commands) {
        const Outcome outcome = RunAsUser(command);
        EXPECT_EQ(outcome.status, 0) << command << "\n" << outcome.output;
    }
    GrowPastTheLimit();
    const Outcome alert = RunAsUser(commands.back());
    EXPECT_EQ(alert.status, 4) << commands.back() << "\n" << alert.output;
}

} // namespace
