// The companion's history: walks recorded, listed, referred to, exported, imported and pruned.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "cli/Cli.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

using Result = testsupport::ProcessResult;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class CliHistory : public ::testing::Test {
protected:
    CliHistory() {
        WriteFile(tree_.path() / "docs/a", std::string(2000, 'x'));
        context_.places = platform::PortablePlaces(program_.path().string() + "/");
        context_.drives = std::make_shared<platform::FixedDrives>(
            std::map<char, std::string>{{'t', tree_.path().string()}});
    }
    Result Run(const std::vector<std::string>& args) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = cli::Run(args, context_, out, err);
        return {status, testsupport::TextOf(out), testsupport::TextOf(err)};
    }
    // A database file in the scratch folder, dated `age` ago.
    std::string DatedFile(const std::string& name, const std::string& text,
                          std::chrono::hours age) {
        const std::string file = scratch_ / name;
        WriteFile(file, text);
        fs::last_write_time(file, fs::file_time_type::clock::now() - age);
        return file;
    }
    std::string HistoryFolder() const { return program_ / "history/t"; }

    TempFolder tree_, program_, scratch_;
    cli::Context context_;
};

TEST_F(CliHistory, EveryCompletedWalkIsRecordedUnlessToldNot) {
    const std::string saved = scratch_ / "walk.vnh";
    ASSERT_EQ(Run({"scan", "t", "-o", saved}).status, 0);
    ASSERT_EQ(Run({"save-default", "t"}).status, 0);
    ASSERT_EQ(Run({"check", "t"}).status, 0);
    ASSERT_EQ(Run({"scan", "t", "--no-history"}).status, 0);
    ASSERT_EQ(Run({"check", "--no-history", "t"}).status, 0);

    const Result listed = Run({"history", "t"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const std::vector<std::string> lines = Lines(listed.out);
    ASSERT_EQ(lines.size(), 3u) << listed.out;
    // moment, folders, bytes, change, free bytes
    EXPECT_NE(lines[0].find("Z\t2\t2000\t\t"), std::string::npos) << lines[0];
    EXPECT_NE(lines[2].find("Z\t2\t2000\t0\t"), std::string::npos) << lines[2];
    EXPECT_NE(lines[0].back(), '?') << "the drive's free space is recorded";

    // The first snapshot comes back as the file its walk saved.
    const Result exported = Run({"export", "t@first"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, ReadFile(saved));

    const Result json = Run({"history", "t", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto document = nlohmann::json::parse(json.out);
    ASSERT_EQ(document["snapshots"].size(), 3u);
    EXPECT_EQ(document["snapshots"][1]["bytes"], 2000);
    EXPECT_TRUE(document["snapshots"][0]["change"].is_null());
}

TEST_F(CliHistory, AFailedRecordingLeavesTheWalksResultAndStatus) {
    WriteFile(program_.path() / "history", "a file where the history's folder would be");
    const std::string saved = scratch_ / "walk.vnh";
    const Result scan = Run({"scan", "t", "-o", saved});
    EXPECT_EQ(scan.status, 0);
    EXPECT_NE(scan.err.find("not added to the history"), std::string::npos) << scan.err;
    EXPECT_TRUE(ReadFile(saved).ends_with("t:=0\r\n"));
    const Result saveDefault = Run({"save-default", "t"});
    EXPECT_EQ(saveDefault.status, 0);
    EXPECT_TRUE(fs::is_regular_file(program_.path() / "default/t.vnh"));
}

TEST_F(CliHistory, ReferencesStandForDatabaseFiles) {
    using std::chrono::hours;
    const std::string oldest =
        DatedFile("1.vnh", "Time=one\r\nt:\\a=10\r\nt:\\b=7\r\nt:=5\r\n", hours(24 * 10));
    const std::string middle =
        DatedFile("2.vnh", "Time=two\r\nt:\\a=15\r\nt:\\c=1\r\nt:=5\r\n", hours(24 * 3));
    const std::string newest = DatedFile("3.vnh", "Time=three\r\nt:\\a=25\r\nt:=5\r\n", hours(1));
    const Result imported = Run({"history", "import", "t", newest, oldest, middle});
    ASSERT_EQ(imported.status, 0) << imported.err;
    ASSERT_EQ(Lines(Run({"history", "t"}).out).size(), 3u);

    struct Case {
        std::string when;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"first", oldest}, {"last", newest}, {"-1", middle},  {"-2", oldest},
        {"7d", oldest},    {"2d", middle},   {"12h", middle}, {"2099-01-01", newest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        const Result exported = Run({"export", "t@" + c.when});
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.out, ReadFile(c.file));
    }
    const Result byFiles = Run({"diff", oldest, newest});
    const Result byReferences = Run({"diff", "t@7d", "t:@last"});
    ASSERT_EQ(byReferences.status, 0) << byReferences.err;
    EXPECT_EQ(byReferences.out, byFiles.out);

    ASSERT_EQ(Run({"save-default", "t", "t@-1"}).status, 0);
    EXPECT_EQ(ReadFile(program_.path() / "default/t.vnh"), ReadFile(middle));

    const std::string written = scratch_ / "out.vnh";
    ASSERT_EQ(Run({"export", "t@-2", "-o", written}).status, 0);
    EXPECT_EQ(ReadFile(written), ReadFile(oldest));
}

TEST_F(CliHistory, AReferenceToNoSnapshotFailsNamingThoseThereAre) {
    const std::string only = DatedFile("1.vnh", "Time=one\r\nt:=5\r\n", std::chrono::hours(1));
    ASSERT_EQ(Run({"history", "import", "t", only}).status, 0);
    for (const char* when : {"t@30d", "t@-1", "t@1990-01-01"}) {
        const Result result = Run({"export", when});
        EXPECT_EQ(result.status, 1) << when;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("names no snapshot"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("its 1 snapshots: "), std::string::npos) << result.err;
    }
    EXPECT_EQ(Run({"export", "t@soon"}).status, 2);
    EXPECT_EQ(Run({"diff", "u@last", only}).status, 1) << "a drive without history";
}

TEST_F(CliHistory, ADamagedSnapshotIsNamedAndTheOthersListed) {
    ASSERT_EQ(Run({"scan", "t", "-o", scratch_ / "x.vnh"}).status, 0);
    WriteFile(HistoryFolder() + "/20240101T000000Z-000000-00000000.vnhs", "not a snapshot");
    const Result listed = Run({"history", "t"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(Lines(listed.out).size(), 1u);
    EXPECT_NE(listed.err.find("20240101T000000Z-000000-00000000.vnhs"), std::string::npos)
        << listed.err;
    EXPECT_NE(listed.err.find("not a snapshot file"), std::string::npos) << listed.err;
}

TEST_F(CliHistory, PruneKeepsTheLastOfAnOldDay) {
    using std::chrono::hours;
    const std::string a = DatedFile("a.vnh", "Time=a\r\nt:=1\r\n", hours(24 * 40 + 3));
    const std::string b = DatedFile("b.vnh", "Time=b\r\nt:=2\r\n", hours(24 * 40 + 2));
    const std::string c = DatedFile("c.vnh", "Time=c\r\nt:=3\r\n", hours(1));
    ASSERT_EQ(Run({"history", "import", "t", a, b, c}).status, 0);
    // a and b are 40 days old and an hour apart: unless midnight UTC fell between them, one goes.
    const Result pruned = Run({"history", "prune", "t"});
    ASSERT_EQ(pruned.status, 0) << pruned.err;
    const std::size_t left = Lines(Run({"history", "t"}).out).size();
    EXPECT_EQ(pruned.out.starts_with("1 snapshots removed") ? 2u : 3u, left) << pruned.out;
    EXPECT_EQ(Run({"export", "t@last"}).out, ReadFile(c));
    EXPECT_EQ(Run({"export", "t@first"}).out, ReadFile(left == 2 ? b : a));
}

} // namespace
