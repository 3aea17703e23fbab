// The companion's history: walks recorded, listed, referred to, exported, imported and pruned.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "CliInProcess.h"
#include "TestSupport.h"
#include "cli/Cli.h"
#include "cli/OwnerHistory.h"
#include "database/TDataBase.h"
#include "history/History.h"
#include "history/Moment.h"
#include "history/Trend.h"
#include "platform/Platform.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

using Result = testsupport::ProcessResult;

// Runs the command-line tool in process against a temporary drive t and checks its history of
// walks. It covers which commands record a snapshot, how references such as t@first, t@-1 or t@7d
// pick one, and what history, diff, trend, check, import, export and prune report from them. The
// CliHistory fixture maps drive t to a scratch tree holding docs/a of 2000 bytes and keeps the
// program's folders, history among them, under another temporary folder. CliTrend adds five
// imported daily snapshots on top of that. Most tests run several commands in order, each relying
// on the history the earlier runs left, and Lines splits the captured output for counting.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    // Only text ended by a newline becomes a line. A trailing fragment without one is dropped, and
    // empty output gives no lines, which the tests expecting zero lines rely on.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class CliHistory : public ::testing::Test {
protected:
    // Every test starts with docs/a of 2000 bytes, which is why the first listing shows 2 folders,
    // t: and t:\docs, and 2000 bytes.
    CliHistory() {
        WriteFile(tree_.path() / "docs/a", std::string(2000, 'x'));
        // The program's folders, such as default/ and history/ that later tests read, sit under
        // program_.
        context_.places = platform::PortablePlaces(program_.path().string() + "/");
        // FixedDrives pins letter t to the scratch tree, so commands naming t walk tree_ whatever
        // drives the host has.
        context_.drives = std::make_shared<platform::FixedDrives>(
            std::map<char, std::string>{{'t', tree_.path().string()}});
    }
    Result Run(const std::vector<std::string>& args) const {
        // Each call runs with the current context_, so a test that replaces context_.drives
        // changes every run after it.
        return testsupport::RunInProcess(args, context_);
    }
    // A database file in the scratch folder, dated `age` ago.
    std::string DatedFile(const std::string& name, const std::string& text,
                          std::chrono::hours age) {
        const std::string file = scratch_ / name;
        WriteFile(file, text);
        // Import takes a file's moment from its modification time, so backdating decides where an
        // imported file falls among the snapshots.
        fs::last_write_time(file, fs::file_time_type::clock::now() - age);
        return file;
    }
    // Drive t's snapshot files live here; tests write or damage files in it directly.
    std::string HistoryFolder() const { return program_ / "history/t"; }

    TempFolder tree_, program_, scratch_;
    cli::Context context_;
};

// Five walks run, but the two given --no-history record nothing, so three snapshots remain: one
// each from scan, save-default and check.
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

    // The JSON lists the same three snapshots, with the first change as null rather than an empty
    // string.
    const Result json = Run({"history", "t", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto document = nlohmann::json::parse(json.out);
    ASSERT_EQ(document["snapshots"].size(), 3u);
    EXPECT_EQ(document["snapshots"][1]["bytes"], 2000);
    EXPECT_TRUE(document["snapshots"][0]["change"].is_null());
}

TEST_F(CliHistory, AFailedRecordingLeavesTheWalksResultAndStatus) {
    // A plain file at the history's path makes creating the history folder fail for every command
    // that records.
    WriteFile(program_.path() / "history", "a file where the history's folder would be");
    const std::string saved = scratch_ / "walk.vnh";
    const Result scan = Run({"scan", "t", "-o", saved});
    EXPECT_EQ(scan.status, 0);
    EXPECT_NE(scan.err.find("not added to the history"), std::string::npos) << scan.err;
    // The saved database is still complete: its last line is the root t: with 0 bytes of its own,
    // since all 2000 bytes sit in docs.
    EXPECT_TRUE(ReadFile(saved).ends_with("t:=0\r\n"));
    // save-default records too, and its failed recording must not stop the default baseline from
    // being written.
    const Result saveDefault = Run({"save-default", "t"});
    EXPECT_EQ(saveDefault.status, 0);
    EXPECT_TRUE(fs::is_regular_file(program_.path() / "default/t.vnh"));
}

// Importing files older than the walks already recorded is what import is for: no word of the
// clock, and the files take their places by their moments.
TEST_F(CliHistory, ImportingThePastAfterAWalkSaysNothingOfTheClock) {
    // The walk is recorded first, so the import brings in a moment older than every snapshot
    // already there.
    ASSERT_EQ(Run({"scan", "t", "-o", scratch_ / "now.vnh"}).status, 0);
    const std::string old =
        DatedFile("old.vnh", "Time=old\r\nt:\\a=10\r\nt:=5\r\n", std::chrono::hours(24 * 10));
    const Result imported = Run({"history", "import", "t", old});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // Import reports on stdout, and stderr must stay empty, so any warning added here fails the
    // test.
    EXPECT_EQ(imported.err, "");
    EXPECT_NE(imported.out.find(" added as "), std::string::npos) << imported.out;
    // t@first is the oldest by moment, not the first added, so it returns the imported file byte
    // for byte.
    const Result first = Run({"export", "t@first"});
    EXPECT_EQ(first.out, ReadFile(old));
}

// Two walks recorded, then the files behind the folder's change: kept files new, gone, grown and
// crossing the threshold, and the rest, adding up to the folder's change; a database file has
// no files, and says so.
TEST_F(CliHistory, FilesBehindAFoldersChangeBetweenTwoSnapshots) {
    // The threshold lies between 500,000 bytes and kMiB + 1000. notes is below it at the first
    // walk and folded into the rest; above it at the second walk, it is listed on its own.
    constexpr std::int64_t kMiB = std::int64_t{1} << 20;
    const fs::path docs = tree_.path() / "docs";
    testsupport::WriteSparseFile(docs / "video", 3 * kMiB);
    testsupport::WriteSparseFile(docs / "log", 2 * kMiB);
    WriteFile(docs / "notes", std::string(500'000, 'x'));
    ASSERT_EQ(Run({"scan", "t", "-o", scratch_ / "first.vnh"}).status, 0);
    testsupport::WriteSparseFile(docs / "video", 5 * kMiB);
    fs::remove(docs / "log");
    testsupport::WriteSparseFile(docs / "image", 4 * kMiB);
    testsupport::WriteSparseFile(docs / "notes", kMiB + 1000); // crosses the threshold
    WriteFile(docs / "small", std::string(300, 'x'));
    ASSERT_EQ(Run({"scan", "t", "-o", scratch_ / "last.vnh"}).status, 0);

    const Result text = Run({"diff", "t@first", "t@last", "--files", "--bytes"});
    ASSERT_EQ(text.status, 0) << text.err;
    // The total is 4744180: the named changes plus small's 300, minus notes' former 500,000
    // counted in the rest. docs/a is unchanged and adds nothing.
    const std::int64_t change =
        5 * kMiB + 4 * kMiB + kMiB + 1000 + 300 - 3 * kMiB - 2 * kMiB - 500'000;
    // Positive changes need an explicit plus sign; to_string already writes the minus of negative
    // ones.
    const auto bytes = [](std::int64_t n) {
        return (n > 0 ? "+" : "") + std::to_string(n);
    };
    // notes had no line of its own in the first snapshot, so crossing the threshold shows it as
    // new. The rest counts two files, small and notes' earlier 500,000 bytes, giving 300 -
    // 500,000.
    const std::string expected = "t:\\docs\t" + bytes(change) + "\n" +          //
                                 "  new  image\t" + bytes(4 * kMiB) + "\n" +    //
                                 "  gone  log\t" + bytes(-2 * kMiB) + "\n" +    //
                                 "  grown  video\t" + bytes(2 * kMiB) + "\n" +  //
                                 "  new  notes\t" + bytes(kMiB + 1000) + "\n" + //
                                 "  2 smaller files\t" + bytes(300 - 500'000) + "\n";
    // find rather than equality, since the output holds other rows such as the root's.
    EXPECT_NE(text.out.find(expected), std::string::npos) << text.out;

    const Result json = Run({"diff", "t@first", "t@last", "--files", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto document = nlohmann::json::parse(json.out);
    std::int64_t sum = 0;
    // Only the docs row is summed: each named file's change plus the rest's must equal the
    // folder's change computed above.
    for (const auto& row : document["rows"]) {
        if (row["folder"] != "t:\\docs")
            continue;
        for (const auto& file : row["files"])
            sum += file["change"].get<std::int64_t>();
        sum += row["rest"]["change"].get<std::int64_t>();
        // The first listed file is a new one, as image heads the text listing.
        EXPECT_EQ(row["files"][0]["status"], "new");
        EXPECT_EQ(row["rest"]["files"], 2);
    }
    EXPECT_EQ(sum, change) << "the files add up to the folder's change";

    // The folder's series says the same under the snapshot where it happened.
    const Result series = Run({"trend", "t", "t:\\docs", "--files"});
    ASSERT_EQ(series.status, 0) << series.err;
    const std::vector<std::string> lines = Lines(series.out);
    // Seven lines: one per snapshot, then under the second the four named files and the rest.
    ASSERT_EQ(lines.size(), 7u) << series.out;
    EXPECT_EQ(lines[2], "  new  image\t" + bytes(4 * kMiB));
    EXPECT_EQ(lines[6], "  2 smaller files\t" + bytes(300 - 500'000));
    const auto seriesJson =
        nlohmann::json::parse(Run({"trend", "t", "t:\\docs", "--files", "--json"}).out);
    EXPECT_TRUE(seriesJson["series"][0]["files"].is_null()) << "nothing before the first";
    // The four files named in the text: image, log, video and notes.
    EXPECT_EQ(seriesJson["series"][1]["files"].size(), 4u);
    EXPECT_EQ(seriesJson["series"][1]["rest"]["change"], 300 - 500'000);

    // A live check finds the files of its baseline in the snapshot of the walk that saved it.
    ASSERT_EQ(Run({"save-default", "t"}).status, 0);
    // Only image changes after the baseline, by 2 MiB, so docs' change equals its one named file.
    testsupport::WriteSparseFile(docs / "image", 6 * kMiB);
    const Result checked = Run({"check", "t", "--files", "--bytes"});
    ASSERT_EQ(checked.status, 0) << checked.err;
    EXPECT_NE(checked.out.find("t:\\docs\t" + bytes(2 * kMiB) + "\n  grown  image\t" +
                               bytes(2 * kMiB) + "\n"),
              std::string::npos)
        << checked.out << checked.err;

    // Plain database files hold folder totals but no file lists. The diff still succeeds, warns on
    // stderr and lists no files.
    const Result files = Run({"diff", scratch_ / "first.vnh", scratch_ / "last.vnh", "--files"});
    EXPECT_EQ(files.status, 0) << files.err;
    EXPECT_NE(files.err.find("keeps no files"), std::string::npos) << files.err;
    EXPECT_EQ(files.out.find("  new  "), std::string::npos) << files.out;
}

#ifndef _WIN32
// Whose bytes changed: a file given to another account moves its bytes from one owner to the
// other, and the drive's total stays; a file that grows adds to its owner.
TEST_F(CliHistory, OwnersWhoseBytesChangedBetweenTwoSnapshots) {
    const fs::path docs = tree_.path() / "docs";
    // mine grows by 300 between the walks, the only change in length, so the drive's total is +300
    // in either branch below.
    WriteFile(docs / "mine", std::string(700, 'x'));
    ASSERT_EQ(Run({"scan", "t", "-o", scratch_ / "first.vnh"}).status, 0);
    WriteFile(docs / "mine", std::string(1000, 'x'));
    const std::string me = platform::AccountName(static_cast<std::uint32_t>(::geteuid()));
    // Only root may give a file away; otherwise the test checks the account's growth alone.
    const bool root = ::geteuid() == 0;
    if (root) {
        // docs/a's 2000 bytes move to numeric owner 54321, which the expected line shows as a
        // number.
        ASSERT_EQ(::lchown((docs / "a").c_str(), 54321, 54321), 0);
    }
    ASSERT_EQ(Run({"scan", "t", "-o", scratch_ / "last.vnh"}).status, 0);

    const Result owners = Run({"diff", "t@first", "t@last", "--by-owner", "--bytes"});
    ASSERT_EQ(owners.status, 0) << owners.err;
    const std::vector<std::string> lines = Lines(owners.out);
    // Owner rows are read from lines[1] on, and the total from the last line.
    ASSERT_GE(lines.size(), 4u) << owners.out;
    if (root) {
        // The account loses docs/a's 2000 but gains mine's 300: -2000 + 300 = -1700. With 54321's
        // +2000, the two still sum to +300.
        EXPECT_EQ(lines[1], "54321\t+2000") << owners.out;
        EXPECT_EQ(lines[2], me + "\t-1700") << owners.out;
    } else {
        EXPECT_EQ(lines[1], me + "\t+300") << owners.out;
    }
    EXPECT_EQ(lines.back(), "Total:\t+300");

    const Result folders =
        Run({"diff", "t@first", "t@last", "--by-owner", "--depth", "1", "--json"});
    ASSERT_EQ(folders.status, 0) << folders.err;
    const auto document = nlohmann::json::parse(folders.out);
    bool docsRow = false;
    for (const auto& row : document["owners"])
        docsRow = docsRow || (row["folder"] == "t:\\docs" && row["owner"] == me);
    EXPECT_TRUE(docsRow) << folders.out;
    EXPECT_EQ(document["total"], 300);

    // Unlike --files, which only warns, --by-owner over files without owners fails with status 1.
    const Result files = Run({"diff", scratch_ / "first.vnh", scratch_ / "last.vnh", "--by-owner"});
    EXPECT_EQ(files.status, 1);
    EXPECT_NE(files.err.find("keeps no owners"), std::string::npos) << files.err;
}

TEST_F(CliHistory, EachOwnersBytesInEverySnapshotThatKeptOwners) {
    // An imported database file keeps folders only: it is counted, not listed as no owners.
    const std::string imported =
        DatedFile("old.vnh", "Time=old\r\nt:\\docs=10\r\nt:=0\r\n", std::chrono::hours(24));
    ASSERT_EQ(Run({"history", "import", "t", imported}).status, 0);
    // The first scan sees docs/a's 2000 bytes; the second also sees docs/b's 300.
    ASSERT_EQ(Run({"scan", "t"}).status, 0);
    WriteFile(tree_.path() / "docs/b", std::string(300, 'x'));
    ASSERT_EQ(Run({"scan", "t"}).status, 0);
    const std::string me = platform::AccountName(static_cast<std::uint32_t>(::geteuid()));

    const Result listed = Run({"history", "t", "--by-owner"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const std::vector<std::string> lines = Lines(listed.out);
    // Two lines, one per scanned snapshot: the imported one is left out of the listing and only
    // counted on stderr.
    ASSERT_EQ(lines.size(), 2u) << listed.out;
    EXPECT_TRUE(lines[0].ends_with("\t" + me + "\t2000")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("\t" + me + "\t2300")) << lines[1];
    EXPECT_NE(listed.err.find("1 snapshot of drive t keeps no owners"), std::string::npos)
        << listed.err;

    // --disk-usage counts allocated bytes, whose value depends on the file system, so only their
    // sign is checked.
    const Result json = Run({"history", "t", "--by-owner", "--json", "--disk-usage"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["count"], "disk");
    ASSERT_EQ(document["snapshots"].size(), 2u);
    EXPECT_EQ(document["snapshots"][1]["owners"][0]["owner"], me);
    EXPECT_GT(document["snapshots"][1]["owners"][0]["bytes"].get<std::int64_t>(), 0);

    // The walks may fall in one second, which gives no speed: only what is listed is checked.
    const Result trend = Run({"trend", "t", "--by-owner", "--json"});
    ASSERT_EQ(trend.status, 0) << trend.err;
    const auto growth = nlohmann::json::parse(trend.out);
    EXPECT_EQ(growth["snapshots"], 2);
    // With the account as the only owner, its growth is 2300 - 2000.
    for (const auto& row : growth["owners"]) {
        EXPECT_EQ(row["owner"], me);
        EXPECT_EQ(row["growth"], 300);
    }

    // --by-owner and --depth do not combine for trend: this is a usage error, status 2, naming the
    // option.
    const Result bad = Run({"trend", "t", "--by-owner", "--depth", "1"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--by-owner"), std::string::npos) << bad.err;
}
#endif

// The files a check lists under a changed folder are those written since the baseline was
// taken, of any size, whether or not their length changed; older ones are not.
TEST_F(CliHistory, ACheckListsTheFilesOfAChangedFolderWrittenSinceTheBaseline) {
    const fs::path docs = tree_.path() / "docs";
    // One reading of the clock anchors every timestamp below, so their order does not depend on
    // how long the steps take.
    const auto now = fs::file_time_type::clock::now();
    WriteFile(docs / "kept", "y");
    // Both files are backdated two days before the baseline, so only writes after it count as
    // since.
    fs::last_write_time(docs / "a", now - std::chrono::hours(48));
    fs::last_write_time(docs / "kept", now - std::chrono::hours(48));
    ASSERT_EQ(Run({"save-default", "t"}).status, 0);
    WriteFile(docs / "new.log", std::string(10, 'x'));
    WriteFile(docs / "kept", "z"); // rewritten, as long as it was
    // Times in the future put both rewritten files after the baseline's moment.
    fs::last_write_time(docs / "new.log", now + std::chrono::hours(2));
    fs::last_write_time(docs / "kept", now + std::chrono::hours(1));

    const Result text = Run({"check", "t", "--files=since", "--bytes"});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_GE(lines.size(), 4u) << text.out;
    // docs changed by +10, new.log's length. kept stays 1 byte yet is listed because it was
    // written since the baseline; a, untouched since before it, is not.
    EXPECT_EQ(lines[1], "t:\\docs\t+10");
    EXPECT_TRUE(lines[2].starts_with("  modified  new.log\t10\t")) << text.out;
    EXPECT_TRUE(lines[3].starts_with("  modified  kept\t1\t")) << text.out;
    EXPECT_EQ(text.out.find("  modified  a\t"), std::string::npos) << text.out;

    const Result json = Run({"check", "t", "--files=since", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto rows = nlohmann::json::parse(json.out)["rows"];
    ASSERT_EQ(rows.size(), 1u) << json.out;
    // Two modified files, with new.log first as in the text output.
    ASSERT_EQ(rows[0]["modified_files"].size(), 2u) << json.out;
    EXPECT_EQ(rows[0]["modified_files"][0]["name"], "new.log");
    EXPECT_EQ(rows[0]["modified_files"][0]["bytes"], 10);

    // --files=since needs a live check at full depth and excludes plain --files. Each such
    // combination is a usage error, status 2, naming --files.
    for (const std::vector<std::string>& refused :
         {std::vector<std::string>{"diff", "t@first", "t@last", "--files=since"},
          {"check", "t", "--files=since", "--depth", "1"},
          {"check", "t", "--files=since", "--files"}}) {
        const Result result = Run(refused);
        EXPECT_EQ(result.status, 2) << refused[0] << " " << result.err;
        EXPECT_NE(result.err.find("--files"), std::string::npos) << result.err;
    }
}

// Owners come and go between snapshots: one without files in a snapshot holds 0 bytes there,
// which a line through its points must see, before its first files and after its last.
TEST(OwnerGrowth, OwnersThatComeAndGoAreFittedWithTheirEmptyDays) {
    // Moments are in seconds, so columns kDay apart are one day apart and slopes come out in bytes
    // per day.
    constexpr std::int64_t kDay = 24 * 60 * 60;
    cli::OwnerColumns columns;
    columns.moments = {0, kDay, 2 * kDay};
    // An owner missing from a column holds 0 there: late is 0, 500, 1500 and leaving is 900, 50,
    // 0.
    columns.owners = {{{"steady", 100}, {"leaving", 900}},
                      {{"steady", 200}, {"leaving", 50}, {"late", 500}},
                      {{"steady", 300}, {"late", 1500}}};
    // For three evenly spaced points the fitted slope is (last - first) / 2. That gives late (1500
    // - 0) / 2 = 750 and steady (300 - 100) / 2 = 100; leaving's is negative, so it drops out.
    const std::vector<cli::OwnerGrowth> growing = cli::FastestOwners(columns, 3);
    ASSERT_EQ(growing.size(), 2u); // "leaving" shrinks: not growing
    EXPECT_EQ(growing[0].owner, "late");
    EXPECT_DOUBLE_EQ(*growing[0].growth.bytesPerDay, 750.0); // 0, 500, 1500
    // The change is last minus first: 1500 - 0.
    EXPECT_EQ(growing[0].growth.change, 1500);
    EXPECT_EQ(growing[1].owner, "steady");
    EXPECT_DOUBLE_EQ(*growing[1].growth.bytesPerDay, 100.0);

    // The fastest come first, so a limit of 1 returns late alone.
    const std::vector<cli::OwnerGrowth> top = cli::FastestOwners(columns, 1);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].owner, "late");
    EXPECT_TRUE(cli::FastestOwners(columns, 0).empty()) << "--top 0 lists none, as for folders";
}

TEST_F(CliHistory, ReferencesStandForDatabaseFiles) {
    using std::chrono::hours;
    // Three snapshots 10 days, 3 days and 1 hour old, with different folders so each export can be
    // told apart.
    const std::string oldest =
        DatedFile("1.vnh", "Time=one\r\nt:\\a=10\r\nt:\\b=7\r\nt:=5\r\n", hours(24 * 10));
    const std::string middle =
        DatedFile("2.vnh", "Time=two\r\nt:\\a=15\r\nt:\\c=1\r\nt:=5\r\n", hours(24 * 3));
    const std::string newest = DatedFile("3.vnh", "Time=three\r\nt:\\a=25\r\nt:=5\r\n", hours(1));
    // Given out of order, they are placed by their modification times.
    const Result imported = Run({"history", "import", "t", newest, oldest, middle});
    ASSERT_EQ(imported.status, 0) << imported.err;
    ASSERT_EQ(Lines(Run({"history", "t"}).out).size(), 3u);

    struct Case {
        std::string when;
        std::string file;
    };
    // -N counts back from the last, and a duration picks the newest snapshot at least that old. So
    // 7d finds the 10-day one, 2d and 12h the 3-day one, and a date far ahead picks the newest.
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
    // t:@last shows that a drive written with its colon is accepted too. Both references resolve
    // to the same two files that byFiles compares.
    const Result byReferences = Run({"diff", "t@7d", "t:@last"});
    ASSERT_EQ(byReferences.status, 0) << byReferences.err;
    EXPECT_EQ(byReferences.out, byFiles.out);

    // save-default with a reference copies that snapshot as the baseline, byte for byte.
    ASSERT_EQ(Run({"save-default", "t", "t@-1"}).status, 0);
    EXPECT_EQ(ReadFile(program_.path() / "default/t.vnh"), ReadFile(middle));

    const std::string written = scratch_ / "out.vnh";
    ASSERT_EQ(Run({"export", "t@-2", "-o", written}).status, 0);
    EXPECT_EQ(ReadFile(written), ReadFile(oldest));
}

TEST_F(CliHistory, AReferenceToNoSnapshotFailsNamingThoseThereAre) {
    const std::string only = DatedFile("1.vnh", "Time=one\r\nt:=5\r\n", std::chrono::hours(1));
    ASSERT_EQ(Run({"history", "import", "t", only}).status, 0);
    // 30d is older than the only snapshot, -1 steps before it, and the date precedes it. Each
    // names none: status 1, nothing on stdout, and stderr lists the one there is.
    for (const char* when : {"t@30d", "t@-1", "t@1990-01-01"}) {
        const Result result = Run({"export", when});
        EXPECT_EQ(result.status, 1) << when;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("names no snapshot"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("its 1 snapshots: "), std::string::npos) << result.err;
    }
    // A reference that cannot be parsed is a usage error, status 2, not a missing snapshot.
    EXPECT_EQ(Run({"export", "t@soon"}).status, 2);
    EXPECT_EQ(Run({"diff", "u@last", only}).status, 1) << "a drive without history";
}

TEST_F(CliHistory, ADamagedSnapshotIsNamedAndTheOthersListed) {
    // One real snapshot, then a file named like a snapshot whose content is not one.
    ASSERT_EQ(Run({"scan", "t", "-o", scratch_ / "x.vnh"}).status, 0);
    WriteFile(HistoryFolder() + "/20240101T000000Z-000000-00000000.vnhs", "not a snapshot");
    const Result listed = Run({"history", "t"});
    EXPECT_EQ(listed.status, 0);
    // The listing keeps its one good line and status 0, and the bad file is named on stderr.
    EXPECT_EQ(Lines(listed.out).size(), 1u);
    EXPECT_NE(listed.err.find("20240101T000000Z-000000-00000000.vnhs"), std::string::npos)
        << listed.err;
    EXPECT_NE(listed.err.find("not a snapshot file"), std::string::npos) << listed.err;
}

TEST_F(CliHistory, PruneKeepsTheLastOfAnOldDay) {
    using std::chrono::hours;
    // a and b are over 40 days old and an hour apart; c is recent, and the checks below expect it
    // to stay.
    const std::string a = DatedFile("a.vnh", "Time=a\r\nt:=1\r\n", hours(24 * 40 + 3));
    const std::string b = DatedFile("b.vnh", "Time=b\r\nt:=2\r\n", hours(24 * 40 + 2));
    const std::string c = DatedFile("c.vnh", "Time=c\r\nt:=3\r\n", hours(1));
    ASSERT_EQ(Run({"history", "import", "t", a, b, c}).status, 0);
    // a and b are 40 days old and an hour apart: unless midnight UTC fell between them, one goes.
    const Result pruned = Run({"history", "prune", "t"});
    ASSERT_EQ(pruned.status, 0) << pruned.err;
    const std::size_t left = Lines(Run({"history", "t"}).out).size();
    // Whether a and b fell on one UTC day decides the count. With one removed, two are left and b,
    // the later of that day, is first; otherwise all three stay and a is first.
    EXPECT_EQ(pruned.out.starts_with("1 snapshots removed") ? 2u : 3u, left) << pruned.out;
    EXPECT_EQ(Run({"export", "t@last"}).out, ReadFile(c));
    EXPECT_EQ(Run({"export", "t@first"}).out, ReadFile(left == 2 ? b : a));
}

// Five daily snapshots from 2024-05-01: t:\logs grows by 500 a day, t:\cache by 1000 until a
// clean-up on day 3 and by 300 after it, t:\docs stays, and t:\new appears on the last day.
class CliTrend : public CliHistory {
protected:
    CliTrend() {
        std::vector<std::string> files;
        for (int day = 0; day < 5; ++day) {
            // cache is 4000, 5000 and 6000, then 1000 and 1300 after the clean-up.
            const std::int64_t cache = day < 3 ? 4000 + 1000 * day : 1000 + 300 * (day - 3);
            // t:\logs\old adds 100 to logs' subtree, so day 0's drive total is 1000 + 100 + 4000 +
            // 50 + 5 = 5155.
            std::string text = "Time=day " + std::to_string(day) + "\r\n" +
                               "t:\\logs=" + std::to_string(1000 + 500 * day) + "\r\n" +
                               "t:\\logs\\old=100\r\n" + "t:\\cache=" + std::to_string(cache) +
                               "\r\n" + "t:\\docs=50\r\n" + (day == 4 ? "t:\\new=0\r\n" : "") +
                               "t:=5\r\n";
            // Moments are whole days after kMay1, exactly kDay apart.
            files.push_back(FileAt("day" + std::to_string(day) + ".vnh", text, kMay1 + day * kDay));
        }
        std::vector<std::string> import = {"history", "import", "t"};
        import.insert(import.end(), files.begin(), files.end());
        const Result imported = Run(import);
        // EXPECT rather than ASSERT, since a constructor cannot return early; a failed import
        // still fails the test.
        EXPECT_EQ(imported.status, 0) << imported.err;
    }
    // A database file in the scratch folder, modified at `moment` (seconds since 1970 UTC).
    std::string FileAt(const std::string& name, const std::string& text, std::int64_t moment) {
        const std::string file = scratch_ / name;
        WriteFile(file, text);
        // from_sys converts a system_clock instant to the file clock, whose epoch may differ, so
        // the file's time is the given UTC moment.
        fs::last_write_time(file, fs::file_time_type::clock::from_sys(
                                      std::chrono::sys_seconds(std::chrono::seconds(moment))));
        return file;
    }

    static constexpr std::int64_t kDay = 24 * 60 * 60;
    static constexpr std::int64_t kMay1 = 1714521600; // 2024-05-01T00:00:00Z
};

TEST_F(CliTrend, RanksFoldersByGrowthSinceTheirLastCleanup) {
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> lines;
    };
    // The drive total runs 5155, 6655, 8155, 3655, 4455, so the root's clean-up is the drop from
    // 8155 to 3655.
    const std::string whole =
        "5 snapshots, counting file lengths, from 2024-05-01T00:00:00Z to 2024-05-05T00:00:00Z";
    // After the clean-up only the fourth and fifth snapshots are fitted: (4455 - 3655) per day =
    // +800/day. Growth spans the whole window: 4455 - 5155 = -700.
    const std::string root = "+800/day\t-700\tt:\tcleaned up 2024-05-04T00:00:00Z: 8155 -> 3655";
    const std::string logs = "+500/day\t+2000\tt:\\logs";
    // cache grows +300/day after falling from 6000 to 1000, and 1300 - 4000 = -2700 overall. docs
    // and new never grow and are not ranked.
    const std::string cache =
        "+300/day\t-2700\tt:\\cache\tcleaned up 2024-05-04T00:00:00Z: 6000 -> 1000";
    // Imported files record no free space, so every run begins with this line.
    const std::string noSpace = "drive t: free space not recorded";
    const std::vector<Case> cases = {
        {{}, {noSpace, whole, root, logs, cache}},
        {{"--depth", "0"}, {noSpace, whole, root}},
        {{"--top", "2"}, {noSpace, whole, root, logs}},
        {{"--top", "0"}, {noSpace, whole}},
        {{"--days", "2", "--depth", "1"},
         {noSpace,
          "3 snapshots, counting file lengths, from 2024-05-03T00:00:00Z to "
          "2024-05-05T00:00:00Z",
          "+800/day\t-3700\tt:\tcleaned up 2024-05-04T00:00:00Z: 8155 -> 3655",
          "+500/day\t+1000\tt:\\logs", cache.substr(0, 9) + "-4700" + cache.substr(14)}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"trend", "t"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(testing::PrintToString(args));
        const Result trend = Run(args);
        ASSERT_EQ(trend.status, 0) << trend.err;
        EXPECT_EQ(Lines(trend.out), c.lines);
    }

    const Result json = Run({"trend", "t", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["snapshots"], 5);
    EXPECT_TRUE(document["free"].is_null());
    ASSERT_EQ(document["folders"].size(), 3u);
    EXPECT_EQ(document["folders"][1]["folder"], "t:\\logs");
    // logs' subtree grows from 1100 to 3100 in equal steps, an exact 500 a day.
    EXPECT_EQ(document["folders"][1]["bytes_per_day"], 500.0);
    EXPECT_EQ(document["folders"][2]["cleanup"]["before"], 6000);
    // fitted counts the snapshots the line went through: the two since cache's clean-up.
    EXPECT_EQ(document["folders"][2]["fitted"], 2);
}

// Every folder's line, in both counts, over a history of deltas that resize, leave out and bring
// back folders, against the line through its subtree's bytes summed from the walks themselves;
// and its series.
TEST_F(CliTrend, EachFoldersLineIsThatOfItsSubtreesBytes) {
    // u:\a-b starts with u:\a but is not below it, so a prefix test without the separator would
    // wrongly add it to u:\a's subtree.
    std::vector<std::string> folders = {"u:", "u:\\a-b"};
    for (const char* top : {"a", "b", "c", "d", "e"}) {
        folders.push_back(std::string("u:\\") + top);
        for (const char* middle : {"1", "2", "3"}) {
            // folders.back() is u:\<top> or a path below it, and its first four characters are
            // always u:\<top>.
            folders.push_back(folders.back().substr(0, 4) + "\\" + middle);
            for (const char* low : {"x", "y"})
                folders.push_back(std::string("u:\\") + top + "\\" + middle + "\\" + low);
        }
    }
    // Each folder starts with 1000 bytes of length and 4096 on disk.
    struct Counts {
        std::int64_t length = 1000;
        std::int64_t disk = 4096;
    };
    // A fixed seed makes the history the same on every run.
    std::mt19937 random(7);
    // A count now and then a little larger or smaller, or cleaned up.
    const auto drift = [&random](std::int64_t& count) {
        // One time in six a count changes. One in nine of those drops it to a quarter; otherwise
        // it moves by -300 to +599, clamped at 0.
        if (random() % 6 == 0)
            count = random() % 9 == 0
                        ? count / 4
                        : std::max<std::int64_t>(
                              0, count + static_cast<std::int64_t>(random() % 900) - 300);
    };
    std::map<std::string, Counts> own;
    for (const std::string& folder : folders)
        own[folder] = Counts{};
    // Days of a few changes each, so that the history records deltas, past the full snapshot
    // it records every 16th time.
    constexpr int kDays = 20;
    std::vector<std::map<std::string, Counts>> days;
    history::Store store((program_.path() / "history/u/").string());
    for (int day = 0; day < kDays; ++day) {
        std::map<std::string, Counts> listed;
        // Every folder drifts each day even when left out, so a folder that comes back brings the
        // counts it kept.
        for (auto& [folder, counts] : own) {
            drift(counts.length);
            drift(counts.disk);
            // u:\b\1 and all below it are gone every fifth day, and a few others now and then.
            const bool gone = folder.starts_with("u:\\b\\1")
                                  ? day % 5 == 2
                                  : folder.size() >= 8 && random() % 25 == 0;
            if (!gone)
                listed[folder] = counts;
        }
        // Each day's walk is built directly and recorded into drive u's store at its day's moment,
        // without the command line.
        TDataBase::Builder walk("day " + std::to_string(day), true);
        for (const auto& [folder, counts] : listed)
            walk.Add(folder, counts.length, counts.disk);
        store.Record(*walk.Finish(), kMay1 + day * kDay, std::nullopt);
        days.push_back(std::move(listed));
    }

    for (const bool onDisk : {false, true}) {
        SCOPED_TRACE(onDisk ? "on disk" : "lengths");
        // --top 100 exceeds the 52 folders, so every growing folder appears in the JSON.
        const Result trend = Run(
            {"trend", "u", "--top", "100", "--json", onDisk ? "--disk-usage" : "--apparent-size"});
        ASSERT_EQ(trend.status, 0) << trend.err;
        std::map<std::string, nlohmann::json> lines;
        const nlohmann::json document = nlohmann::json::parse(trend.out);
        for (const nlohmann::json& line : document["folders"])
            lines[line["folder"].get<std::string>()] = line;
        for (const std::string& folder : folders) {
            SCOPED_TRACE(folder);
            // The folder's own series: its length where listed, "-" where not, then its
            // subtree's. Its line goes through its subtree's bytes where it is listed, and 0
            // where not.
            std::vector<history::Point> series;
            std::string expected;
            for (std::size_t day = 0; day < days.size(); ++day) {
                const std::int64_t moment = kMay1 + static_cast<std::int64_t>(day) * kDay;
                std::int64_t subtree = 0, subtreeOnDisk = 0;
                for (const auto& [path, counts] : days[day]) {
                    // A path belongs to the subtree if it is the folder itself or starts with the
                    // folder and a separator.
                    if (path == folder || path.starts_with(folder + "\\")) {
                        subtree += counts.length;
                        subtreeOnDisk += counts.disk;
                    }
                }
                const auto itself = days[day].find(folder);
                const bool listed = itself != days[day].end();
                // The point fitted is the subtree's count in the pass's measure where the folder
                // itself is listed, and 0 where it is not.
                series.push_back({moment, listed ? (onDisk ? subtreeOnDisk : subtree) : 0});
                // The text series prints the folder's own length, or - where absent, then the
                // subtree's length sum, so it is compared in the lengths pass only.
                expected += history::IsoMoment(moment) + "\t" +
                            (listed ? std::to_string(itself->second.length) : "-") + "\t" +
                            std::to_string(subtree) + "\n";
            }
            if (!onDisk) {
                EXPECT_EQ(Run({"trend", "u", folder}).out, expected);
            }

            // Folders with no slope, or one under 1e-6 bytes a day, must be absent from the
            // ranking.
            const history::Growth growth = history::FitGrowth(series);
            if (!growth.bytesPerDay || *growth.bytesPerDay < 1e-6) {
                EXPECT_FALSE(lines.contains(folder));
                continue;
            }
            ASSERT_TRUE(lines.contains(folder));
            const nlohmann::json& line = lines[folder];
            // The slope may differ by one part in a billion to allow for rounding; growth, fitted
            // count and clean-up must match exactly.
            EXPECT_NEAR(line["bytes_per_day"].get<double>(), *growth.bytesPerDay,
                        1e-9 * std::abs(*growth.bytesPerDay));
            EXPECT_EQ(line["growth"], growth.change);
            EXPECT_EQ(line["fitted"], growth.fitted);
            EXPECT_EQ(line["cleanup"].is_null(), !growth.cleanup.has_value());
        }
    }
}

// Database files hold one count: their snapshots give no growth of the other, rather than a
// drive of empty folders.
TEST_F(CliTrend, AWindowWithoutTheDrivesCountIsRefused) {
    // The CliTrend files hold lengths only, so a disk-usage trend is refused with status 1.
    const Result trend = Run({"trend", "t", "--disk-usage"});
    EXPECT_EQ(trend.status, 1);
    EXPECT_NE(trend.err.find("holds no count of bytes on disk"), std::string::npos) << trend.err;
}

// Walks a moment apart record the drive's free space, but they say nothing of next month: no
// forecast, and the line says what it would rest on.
TEST_F(CliTrend, NoForecastFromSnapshotsOfLessThanADay) {
    // Three scans moments apart, each adding 1000 bytes under grown/, record free space over a
    // span of less than a day.
    for (int i = 0; i < 3; ++i) {
        WriteFile(tree_.path() / ("grown/" + std::to_string(i)), std::string(1000, 'x'));
        ASSERT_EQ(Run({"scan", "t", "-o", scratch_ / "now.vnh"}).status, 0);
    }
    const Result trend = Run({"trend", "t"});
    ASSERT_EQ(trend.status, 0) << trend.err;
    // The span is printed in seconds, singular or plural, and may be 0 if the scans fall in one
    // second.
    EXPECT_TRUE(std::regex_search(
        trend.out, std::regex(R"(^drive t: \d+ bytes free, no forecast: 3 snapshots over \d+ )"
                              R"(seconds?, and it takes at least 1 day\n)")))
        << trend.out;
    const auto document = nlohmann::json::parse(Run({"trend", "t", "--json"}).out);
    EXPECT_EQ(document["forecast"], "too_short_span");
    // Only the three scans recorded free space, so the forecast rests on three of the drive's
    // eight snapshots.
    EXPECT_EQ(document["forecast_snapshots"], 3);
    EXPECT_TRUE(document["days_to_full"].is_null());
}

TEST_F(CliTrend, AFoldersSeriesByItsStoredPathOrItsPathOnDisk) {
    // Each line gives the moment, logs' own length, then its subtree including logs\old's 100.
    const std::string logs = "2024-05-01T00:00:00Z\t1000\t1100\n"
                             "2024-05-02T00:00:00Z\t1500\t1600\n"
                             "2024-05-03T00:00:00Z\t2000\t2100\n"
                             "2024-05-04T00:00:00Z\t2500\t2600\n"
                             "2024-05-05T00:00:00Z\t3000\t3100\n";
    // The stored path, the upper-case letter, a trailing separator, forward slashes and the path
    // on disk all resolve to t:\logs.
    std::vector<std::string> folders = {"t:\\logs", "T:\\logs\\", "t:/logs/",
                                        (tree_.path() / "logs").string()};
#ifdef _WIN32
    // As Windows writes paths: any letter case, either separator.
    folders.insert(folders.end(), {"T:\\LOGS", "t:/Logs"});
#endif
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        const Result series = Run({"trend", "t", folder});
        ASSERT_EQ(series.status, 0) << series.err;
        EXPECT_EQ(series.out, logs);
    }
    // t:\new is listed only on the last day, with 0 bytes: - before then, its own 0 after.
    const Result added = Run({"trend", "t", "t:\\new"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(Lines(added.out)[0], "2024-05-01T00:00:00Z\t-\t0");
    EXPECT_EQ(Lines(added.out)[4], "2024-05-05T00:00:00Z\t0\t0");

    // The tree's own path on disk names the drive root t:, whose own count is 5 and subtree 5155
    // on the first day.
    const Result json = Run({"trend", "t", tree_.path().string(), "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["folder"], "t:");
    EXPECT_EQ(document["series"][0]["own"], 5);
    EXPECT_EQ(document["series"][0]["subtree"], 5155);
}

#ifndef _WIN32 // a drive of Windows is its letter, not a link
// A drive made with `drives add` is a link to its folder: a path on disk names a folder below the
// folder the link leads to, also relative to the working folder or with a trailing separator.
TEST_F(CliTrend, AFoldersSeriesByItsPathOnDiskOnADriveMadeWithDrivesAdd) {
    // drives add makes t a link to the tree; SystemDrives then reads that link from the drives
    // folder.
    ASSERT_EQ(Run({"drives", "add", "t", tree_.path().string()}).status, 0);
    context_.drives = std::make_shared<platform::SystemDrives>(context_.places.drivesFolder);
    ASSERT_NE(context_.drives->Root('t'), tree_.path().string()) << "the drive is its link";
    // Restores the working folder when the test's scope ends, also when an ASSERT returns early.
    struct WorkingFolder {
        fs::path before = fs::current_path();
        ~WorkingFolder() { fs::current_path(before); }
    } restored;
    // Relative paths below are resolved against the tree.
    fs::current_path(tree_.path());
    const struct {
        std::string folder, firstLine;
    } cases[] = {
        {(tree_.path() / "logs").string(), "2024-05-01T00:00:00Z\t1000\t1100"},
        {(tree_.path() / "logs/").string(), "2024-05-01T00:00:00Z\t1000\t1100"},
        {"logs", "2024-05-01T00:00:00Z\t1000\t1100"},
        {"./logs/", "2024-05-01T00:00:00Z\t1000\t1100"},
        {tree_.path().string() + "/", "2024-05-01T00:00:00Z\t5\t5155"},
        {".", "2024-05-01T00:00:00Z\t5\t5155"},
    };
    for (const auto& c : cases) {
        const Result series = Run({"trend", "t", c.folder});
        ASSERT_EQ(series.status, 0) << c.folder << ": " << series.err;
        EXPECT_EQ(Lines(series.out).at(0), c.firstLine) << c.folder;
    }
}
#endif

TEST_F(CliTrend, WhatNamesNothingIsAnErrorThatSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // A request that names nothing in the data gives status 1, a malformed command line gives 2,
    // and either way stdout stays empty.
    const std::vector<Case> cases = {
        {{"trend", "t", "t:\\nowhere"}, 1, "t:\\nowhere is in none of the 5 snapshots"},
        {{"trend", "t", scratch_.path().string()}, 1, "is not on drive t:"},
        {{"trend", "u"}, 1, "drive u has no snapshots"},
        {{"trend", "t", "--days", "0"}, 2, "--days takes a whole number of at least 1"},
        {{"trend", "t", "--top"}, 2, "--top needs a number"},
        {{"trend"}, 2, "trend: expected DRIVE"},
        {{"trend", "t", "--dayz", "3"}, 2, "trend: unknown option --dayz"},
        {{"trend", "t", "--files"}, 2, "--files lists the files of one folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Result result = Run(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

// The body of a snapshot damaged behind an intact header: its last byte flipped.
void DamageBody(const std::string& file) {
    // The file must be non-empty, as back() needs a last byte.
    std::string bytes = ReadFile(file);
    // Changing only the last byte keeps the file's length as it was.
    bytes.back() = static_cast<char>(bytes.back() ^ 0x40);
    WriteFile(file, bytes);
}

// A snapshot found damaged only when its body is read is skipped with the deltas built on it,
// and the trend is made of the others; when none is left, the damaged ones are named.
TEST_F(CliTrend, ADamagedSnapshotIsSkippedWithWhatDependsOnIt) {
    // Listing before the damage fixes the names to look for. The second snapshot is a delta, so
    // later ones depend on earlier ones.
    const history::Listing listing = history::Store(HistoryFolder() + "/").List();
    ASSERT_EQ(listing.snapshots.size(), 5u);
    ASSERT_EQ(listing.snapshots[1].header.kind, history::SnapshotKind::Delta);
    // The fifth and newest snapshot is damaged; nothing is built on it, so four remain.
    DamageBody(HistoryFolder() + "/" + listing.snapshots[4].name);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"trend", "t"},
          std::vector<std::string>{"trend", "t", "t:\\logs"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Result trend = Run(args);
        EXPECT_EQ(trend.status, 0) << trend.err;
        EXPECT_NE(trend.err.find(listing.snapshots[4].name + ": damaged snapshot"),
                  std::string::npos)
            << trend.err;
        EXPECT_NE(trend.err.find("it is skipped"), std::string::npos) << trend.err;
        // The drive trend reports 4 snapshots, and the folder series keeps its fourth day and
        // loses its fifth.
        EXPECT_NE(trend.out.find(args.size() == 2 ? "\n4 snapshots" : "2024-05-04T00:00:00Z\t"),
                  std::string::npos)
            << trend.out;
        EXPECT_EQ(trend.out.find("2024-05-05"), std::string::npos) << trend.out;
    }

    // The full snapshot every other one is built on: nothing is left, and all are named.
    DamageBody(HistoryFolder() + "/" + listing.snapshots[0].name);
    const Result none = Run({"trend", "t"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("drive t has no snapshots in its history: every one is damaged ("),
              std::string::npos)
        << none.err;
    for (const history::Snapshot& snapshot : listing.snapshots)
        EXPECT_NE(none.err.find(snapshot.name + ": "), std::string::npos) << snapshot.name;
}

// A file of another drive would stand in this drive's history as this drive's folders.
TEST_F(CliHistory, ImportRefusesAFileOfAnotherDrive) {
    const std::string mine = DatedFile("t.vnh", "Time=t\r\nt:=5\r\n", std::chrono::hours(2));
    // The second file's folders are on drive h, so the whole import fails before either file is
    // added.
    const std::string other =
        DatedFile("h.vnh", "Time=h\r\nh:\\a=1\r\nh:=5\r\n", std::chrono::hours(1));
    const Result imported = Run({"history", "import", "t", mine, other});
    EXPECT_EQ(imported.status, 1);
    EXPECT_NE(imported.err.find(other + " is a base of drive h, not of drive t"), std::string::npos)
        << imported.err;
    EXPECT_NE(imported.err.find("nothing was imported"), std::string::npos) << imported.err;
    // The valid first file was not imported either.
    EXPECT_EQ(Lines(Run({"history", "t"}).out).size(), 0u);
}

// Counts at the ends of their range go through the history and every report exactly, or are
// refused with a message; never wrapped.
TEST_F(CliHistory, CountsAtTheEndsOfTheirRangeAreExactOrRefused) {
    // a is the largest 64-bit count and b the smallest, so the folders sum to -1 without overflow.
    const std::string extremes = DatedFile(
        "x.vnh",
        "Time=x\r\nt:\\a=9223372036854775807\r\nt:\\b=-9223372036854775808\r\nt:\\c=0\r\nt:=0\r\n",
        std::chrono::hours(3));
    // Two largest counts sum past the range, so this file cannot be imported.
    const std::string twice = DatedFile(
        "2.vnh", "Time=y\r\nt:\\a=9223372036854775807\r\nt:\\b=9223372036854775807\r\nt:=0\r\n",
        std::chrono::hours(2));
    const std::string small =
        DatedFile("s.vnh", "Time=s\r\nt:\\a=1\r\nt:=0\r\n", std::chrono::hours(1));
    ASSERT_EQ(Run({"history", "import", "t", extremes}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string text; // in stdout for status 0, in stderr otherwise
    };
    const std::string beyond = "lies beyond the most a byte count holds";
    // history shows 4 folders and -1 bytes, an empty change, and ? for unrecorded free space.
    // trend of t: gives own 0, subtree -1. From small to twice, a grows by 2^63 - 2 and b appears
    // with 2^63 - 1: a total beyond range. From extremes to small, b disappears, a change of
    // +2^63, one past the largest count.
    const std::vector<Case> cases = {
        {{"export", "t@last"}, 0, "t:\\b=-9223372036854775808\r\n"},
        {{"history", "t"}, 0, "\t4\t-1\t\t?"},
        {{"history", "t", "--json"}, 0, "\"bytes\": -1"},
        {{"trend", "t"}, 0, "1 snapshots"},
        {{"trend", "t", "t:"}, 0, "\t0\t-1\n"},
        {{"trend", "t", "t:\\a"}, 0, "\t9223372036854775807\t9223372036854775807\n"},
        {{"diff", extremes, "t@last"}, 0, "Total:\t0"},
        {{"diff", small, twice}, 1, "the total of the changes " + beyond},
        {{"diff", small, twice, "--json"}, 1, beyond},
        // (2^63 - 2) + -2^63: exact, though each step of a 64-bit sum would pass its range.
        {{"diff", small, extremes}, 0, "Total:\t-2"},
        {{"diff", extremes, small}, 1, "the change of t:\\b " + beyond},
        {{"diff", small, twice, "--depth", "1"}, 1, beyond},
        {{"diff", small, extremes, "--depth", "0", "--bytes"}, 0, "t:\t-2"},
        {{"history", "import", "t", twice},
         1,
         twice +
             " cannot be added to the history: the "
             "sum of the folders' bytes " +
             beyond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Result result = Run(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        const std::string& where = c.status == 0 ? result.out : result.err;
        EXPECT_NE(where.find(c.text), std::string::npos) << result.out << result.err;
        // A refused diff prints no total, so no partial result reaches stdout.
        if (c.status != 0) {
            EXPECT_EQ(result.out.find("Total:"), std::string::npos) << result.out;
        }
    }

    // The monitoring readings against a baseline of such counts: a folder gone from it changed
    // by the negation of its count, which for the least count no count holds.
    ASSERT_EQ(Run({"save-default", "t", extremes}).status, 0);
    const Result nagios = Run({"check", "t", "--nagios"});
    // Exit code 3 is the Nagios UNKNOWN state, given when the readings cannot be computed.
    EXPECT_EQ(nagios.status, 3) << nagios.out;
    EXPECT_NE(nagios.out.find("UNKNOWN"), std::string::npos) << nagios.out;
    EXPECT_NE(nagios.out.find("the change of t:\\b " + beyond), std::string::npos) << nagios.out;
    const std::string metrics = scratch_ / "varnhold.prom";
    const Result prometheus = Run({"check", "t", "--prometheus", metrics});
    EXPECT_EQ(prometheus.status, 1);
    EXPECT_NE(prometheus.err.find("the change of t:\\b " + beyond), std::string::npos)
        << prometheus.err;
    // The metrics file is not written when a change overflows.
    EXPECT_FALSE(fs::exists(metrics));
}

#ifndef _WIN32
// Only regular files are snapshots: a FIFO named like one is named on stderr and skipped by every
// command that reads or writes the history; none may wait on it.
TEST_F(CliHistory, AFifoNamedLikeASnapshotIsNamedAndSkippedByEveryCommand) {
    // Two scans give the history real snapshots besides the FIFO.
    ASSERT_EQ(Run({"scan", "t", "-o", scratch_ / "1.vnh"}).status, 0);
    ASSERT_EQ(Run({"scan", "t", "-o", scratch_ / "2.vnh"}).status, 0);
    const std::string fifo = "20240101T000000Z-000099-00000000.vnhs";
    // Opening a named pipe for reading blocks until a writer appears, so any command that opened
    // it would hang.
    ASSERT_EQ(::mkfifo((HistoryFolder() + "/" + fifo).c_str(), 0600), 0);
    // Commands that list, read, prune or record the history must each name the FIFO and still
    // succeed.
    const std::vector<std::vector<std::string>> commands = {
        {"history", "t"},          {"diff", "t@first", "t@last"},           {"trend", "t"},
        {"history", "prune", "t"}, {"scan", "t", "-o", scratch_ / "3.vnh"}, {"save-default", "t"},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Result result = Run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find(fifo + ": it is not a regular file"), std::string::npos)
            << result.err;
    }
    // Prune leaves the FIFO in place: it is skipped, not removed.
    EXPECT_TRUE(fs::is_fifo(HistoryFolder() + "/" + fifo));
}
#endif

} // namespace
