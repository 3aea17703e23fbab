// The companion in scripts: report options, exit statuses a scheduled job can act on, warnings,
// progress only for a terminal, and Ctrl+C stopping a walk without writing anything.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliInProcess.h"
#include "TestSupport.h"
#include "cli/Cli.h"
#include "cli/WalkWatch.h"
#include "platform/Folder.h"
#include "report/ProgressText.h"

namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

using Result = testsupport::ProcessResult;

// Drive t is a small tree with a baseline: docs held 500 bytes then and 2,000 now (+1,500);
// gone held 20 and is gone (-20). The total grew by 1,480.
class ScriptUse : public ::testing::Test {
protected:
    // The tree holds only docs/a at 2,000 bytes, and the baseline in default/t.vnh under program_
    // lists docs at 500, gone at 20 and the root t: last. A check therefore sees docs +1,500 and
    // gone -20, a total of +1,480. The context maps drive letter t to the tree and puts the
    // program's folders, the baseline folder among them, under program_, so the baseline file
    // written here is the one the tool reads.
    ScriptUse() {
        WriteFile(tree_.path() / "docs/a", std::string(2000, 'x'));
        WriteFile(program_.path() / "default/t.vnh",
                  "Time=then\r\nt:\\docs=500\r\nt:\\gone=20\r\nt:=0\r\n");
        context_.places = platform::PortablePlaces(program_.path().string() + "/");
        context_.drives = std::make_shared<platform::FixedDrives>(
            std::map<char, std::string>{{'t', tree_.path().string()}});
    }
    // Runs the command line in this process with context_ as it stands at the call, so a test can
    // swap context_.folders or context_.progress before calling and have the run use them.
    Result Run(const std::vector<std::string>& args) const {
        return testsupport::RunInProcess(args, context_);
    }

    // tree_ is drive t's root, program_ holds the program's own folders with the baseline, and
    // scratch_ holds base files that diff is given by path.
    TempFolder tree_, program_, scratch_;
    cli::Context context_;
};

// By default changes are grouped with commas. --bytes drops the grouping, and --min-change 1K
// hides the -20 row, since 20 is below 1K, and names it in a summary line with its sum. The total
// still counts it: +1500 - 20 = +1480.
TEST_F(ScriptUse, TextRowsWithPlainBytesAndWithoutSmallChanges) {
    const Result grouped = Run({"check", "t"});
    EXPECT_EQ(grouped.status, 0) << grouped.err;
    EXPECT_EQ(grouped.out,
              "------    Changes since then    ------\nt:\\docs\t+1,500\nt:\\gone\t-20\n" +
                  std::string(73, '-') + "\nTotal:\t+1,480\n");
    const Result plain = Run({"check", "t", "--bytes", "--min-change", "1K"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "------    Changes since then    ------\nt:\\docs\t+1500\n"
                         "(1 folder with a smaller change: -20)\n" +
                             std::string(73, '-') + "\nTotal:\t+1480\n");
}

// Folders as their paths on disk, in their real letter case; a folder that is gone as its
// stored names below the drive's root.
TEST_F(ScriptUse, HostPathsAndHumanChanges) {
    // Renaming docs to Docs leaves the baseline's lowercase docs with no exact match. The expected
    // row shows that it still pairs with Docs and is printed with the name as it is on disk.
    fs::rename(tree_.path() / "docs", tree_.path() / "Docs");
    // Host paths are expected under the canonical root, so links in the temporary folder's path do
    // not make the comparison fail.
    const std::string root = fs::canonical(tree_.path()).string();
    const Result result = Run({"check", "t", "--host-paths", "--human"});
    EXPECT_EQ(result.status, 0) << result.err;
    // --human gives binary units: 1,500 / 1,024 is about 1.46, shown as 1.5 KiB, and 1,480 / 1,024
    // is about 1.45, shown as 1.4 KiB. Changes under 1 KiB are shown in B.
    EXPECT_EQ(result.out, "------    Changes since then    ------\n" + root + "/Docs\t+1.5 KiB\n" +
                              root + "/gone\t-20 B\n" + std::string(73, '-') +
                              "\nTotal:\t+1.4 KiB\n");
    // --human and --bytes ask for two forms of the same numbers, so together they are a usage
    // error.
    const Result both = Run({"check", "t", "--human", "--bytes"});
    EXPECT_EQ(both.status, cli::kUsage);
}

#ifndef _WIN32
// A name may hold a backslash on Linux: the stored path reads as two names, and the path on disk
// is still the folder's real one, in the text report and in the JSON document.
TEST_F(ScriptUse, AFolderNameHoldingABackslashKeepsItInItsPathOnDisk) {
    // The folder's name holds a backslash, so the stored path t:\a\b reads like folder b inside
    // folder a. The expected host path still ends in the single real name, with the 7-byte change.
    WriteFile(tree_.path() / "a\\b/f", std::string(7, 'x'));
    const std::string onDisk = fs::canonical(tree_.path()).string() + "/a\\b";
    const Result text = Run({"check", "t", "--host-paths"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("\n" + onDisk + "\t+7\n"), std::string::npos) << text.out;
    // The JSON row is found by its stored folder string; its path must be the real one on disk.
    const nlohmann::json document = nlohmann::json::parse(Run({"check", "t", "--json"}).out);
    // Without this flag the check would pass when no row matched at all, because the loop would
    // then assert nothing.
    bool listed = false;
    for (const nlohmann::json& row : document["rows"])
        if (row["folder"] == "t:\\a\\b") {
            EXPECT_EQ(row["path"], onDisk);
            listed = true;
        }
    EXPECT_TRUE(listed) << document.dump();
}
#endif

TEST_F(ScriptUse, JsonDocumentParsesBackWithUnreadableFolders) {
    // The file under locked makes the folder exist on disk, and the failing source below keeps the
    // walk from opening it.
    WriteFile(tree_.path() / "locked/f", "123");
    // The lambda gives an errno for each folder name: EACCES refuses locked, and 0 lets every
    // other folder open normally.
    const testsupport::FailingFolders locked(
        [](std::string_view name) { return name == "locked" ? EACCES : 0; });
    context_.folders = &locked;
    WriteFile(program_.path() / "default/t.vnh",
              "Time=then\r\nt:\\docs=500\r\nt:\\locked\\inner=4\r\nt:\\locked=9\r\nt:=0\r\n");
    // The drive is given as t: here, with its colon, and an unreadable folder turns the status
    // into kIncomplete while the report is still printed.
    const Result result = Run({"check", "--json", "t:"});
    EXPECT_EQ(result.status, cli::kIncomplete);
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_EQ(document["baseline_time"], "then");
    EXPECT_FALSE(document["current_time"].get<std::string>().empty());
    // A time line is the writer's local text: its moment is not known. A walk's moment is.
    EXPECT_EQ(document["baseline_at"], nullptr);
    EXPECT_TRUE(std::regex_match(document["current_at"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
        << document["current_at"];
    const std::string root = fs::canonical(tree_.path()).string();
    nlohmann::json rows = nlohmann::json::parse(R"([
        {"folder": "t:\\docs", "change": 1500, "unreadable": false},
        {"folder": "t:\\locked\\inner", "change": -4, "unreadable": true},
        {"folder": "t:\\locked", "change": -9, "unreadable": true}])");
    rows[0]["path"] = root + "/docs";
    rows[1]["path"] = root + "/locked/inner"; // not on the disk: the stored names
    rows[2]["path"] = root + "/locked";
    EXPECT_EQ(document["rows"], rows);
    // The walk finds docs at +1,500 and nothing under locked, so the total is 1,500 - 4 - 9 =
    // 1,487; the unreadable rows still count in it.
    EXPECT_EQ(document["total"], 1487);
    EXPECT_EQ(document["folders_read"], 2); // t: and docs
    EXPECT_EQ(document["folders_unreadable"], 1);
}

// On a drive that tells letter case apart, folders whose names differ only in case are two
// folders, each with its own change, path on disk and subtree; a baseline of an older version,
// which stored every name lowered, still pairs with the walk folder by folder.
TEST_F(ScriptUse, FoldersDifferingOnlyInLetterCaseAreTwoFolders) {
    // Removing docs leaves only the folders added here to change. Mixed goes 100 to 300 (+200) and
    // mixed goes 20 to 50 (+30), for +230. Ann\Docs stays at 7, so it gets no row.
    fs::remove_all(tree_.path() / "docs");
    WriteFile(tree_.path() / "Mixed/a", std::string(300, 'x'));
    WriteFile(tree_.path() / "mixed/a", std::string(50, 'x'));
    WriteFile(tree_.path() / "Ann/Docs/a", std::string(7, 'x'));
    const std::string root = fs::canonical(tree_.path()).string();
    // Stored names in their real case, with Mixed and mixed as two sibling folders.
    const std::string siblings =
        "Time=then\r\nt:\\Mixed=100\r\nt:\\mixed=20\r\nt:\\Ann\\Docs=7\r\nt:\\Ann=0\r\nt:=0\r\n";
    // Every size matches the walk, and Ann\Docs is stored lowered. The empty rows and total 0
    // expected for this baseline show that the lowered names still pair with the folders on disk.
    const std::string lowered =
        "Time=then\r\nt:\\Mixed=300\r\nt:\\mixed=50\r\nt:\\ann\\docs=7\r\nt:\\ann=0\r\nt:=0\r\n";
    const struct {
        const char* what;
        std::string baseline;
        std::vector<std::string> args;
        std::string rows, total;
    } cases[] = {
        {"stored paths", siblings, {"check", "t"}, "t:\\Mixed\t+200\nt:\\mixed\t+30\n", "+230"},
        {"host paths",
         siblings,
         {"check", "t", "--host-paths"},
         root + "/Mixed\t+200\n" + root + "/mixed\t+30\n",
         "+230"},
        {"subtrees",
         siblings,
         {"check", "t", "--depth", "1"},
         "t:\t+230\nt:\\Mixed\t+200\nt:\\mixed\t+30\n",
         "+230"},
        {"an older baseline with names lowered", lowered, {"check", "t"}, "", "0"},
    };
    // The baseline file is rewritten before each run, since every run reads it afresh.
    for (const auto& c : cases) {
        WriteFile(program_.path() / "default/t.vnh", c.baseline);
        const Result result = Run(c.args);
        EXPECT_EQ(result.status, 0) << c.what << ": " << result.err;
        EXPECT_EQ(result.out, "------    Changes since then    ------\n" + c.rows +
                                  std::string(73, '-') + "\nTotal:\t" + c.total + "\n")
            << c.what;
    }
    // The JSON form is checked against the siblings baseline, so it is written back after the loop
    // left the lowered one in place.
    WriteFile(program_.path() / "default/t.vnh", siblings);
    const Result json = Run({"check", "t", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    nlohmann::json rows = nlohmann::json::parse(R"([
        {"folder": "t:\\Mixed", "change": 200, "unreadable": false},
        {"folder": "t:\\mixed", "change": 30, "unreadable": false}])");
    rows[0]["path"] = root + "/Mixed";
    rows[1]["path"] = root + "/mixed";
    EXPECT_EQ(nlohmann::json::parse(json.out)["rows"], rows);
}

// --depth: the folders near the root with their subtrees' changes; a file without a time line
// is known to describe the moment it was written.
TEST_F(ScriptUse, DepthGivesSubtreeTotalsAndAFilesMomentIsItsTime) {
    // a.vnh has a Time line and b.vnh has none, so the header names a, and b's moment comes from
    // its file time. The changes are y 10 to 25 (+15) and the new z +5, so x and t: each change by
    // +20.
    WriteFile(scratch_.path() / "a.vnh", "Time=a\r\nt:\\x\\y=10\r\nt:\\x=0\r\nt:=0\r\n");
    WriteFile(scratch_.path() / "b.vnh", "t:\\x\\y=25\r\nt:\\x\\z=5\r\nt:\\x=0\r\nt:=0\r\n");
    const std::string a = scratch_ / "a.vnh", b = scratch_ / "b.vnh";
    // 2024-05-01T13:45:00Z
    fs::last_write_time(b, std::chrono::file_clock::from_sys(
                               std::chrono::sys_seconds(std::chrono::seconds(1714571100))));
    // current_at comes from b's file time, and baseline_at is null because a's Time line is only
    // text.
    const Result json = Run({"diff", a, b, "--json", "--depth", "1"});
    EXPECT_EQ(json.status, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["baseline_at"], nullptr);
    EXPECT_EQ(document["current_at"], "2024-05-01T13:45:00Z");
    const std::string root = fs::canonical(tree_.path()).string();
    nlohmann::json rows = nlohmann::json::parse(R"([
        {"folder": "t:", "change": 20, "unreadable": false},
        {"folder": "t:\\x", "change": 20, "unreadable": false}])");
    // Paths are built from drive t's root and the stored names even though x is not in the tree.
    rows[0]["path"] = root;
    rows[1]["path"] = root + "/x";
    EXPECT_EQ(document["rows"], rows);
    EXPECT_EQ(document["total"], 20);
    const struct {
        const char* depth;
        std::string rows;
    } cases[] = {
        {"0", "t:\t+20\n"},
        {"1", "t:\t+20\nt:\\x\t+20\n"},
        {"2", "t:\t+20\nt:\\x\t+20\nt:\\x\\y\t+15\nt:\\x\\z\t+5\n"},
    };
    // Depth 0 gives only the root's subtree total, depth 1 adds x, and depth 2 reaches the leaves
    // y (+15) and z (+5). The total stays +20 at every depth.
    for (const auto& c : cases) {
        const Result text = Run({"diff", a, b, "--depth", c.depth});
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_EQ(text.out, "------    Changes since a    ------\n" + c.rows +
                                std::string(73, '-') + "\nTotal:\t+20\n")
            << c.depth;
    }
    // A negative depth, a word, a fraction and 70,000 are each refused as a usage error.
    for (const char* wrong : {"-1", "x", "1.5", "70000"})
        EXPECT_EQ(Run({"diff", a, b, "--depth", wrong}).status, cli::kUsage) << wrong;
}

// A row of the JSON document, the folder as it is written there, escapes included; drive q is
// not present, so no folder has a path on disk.
std::string JsonRow(const std::string& folder, std::int64_t change, bool gone = false) {
    // One row as the document writes it: four spaces of indent, no space after a colon, and the
    // keys in the order folder, path, change, unreadable. The gone key appears only when true.
    return "    {\"folder\":\"" + folder + "\",\"path\":null,\"change\":" + std::to_string(change) +
           ",\"unreadable\":false" + (gone ? ",\"gone\":true}" : "}");
}

// The JSON document of the diff below, around its rows.
std::string DiffJson(const std::vector<std::string>& rows, int hiddenFolders, int hiddenChange) {
    // Rows are joined by a comma and a newline. The total of 1,997,735,014 and the 9 folders read
    // are the same in every case, because filters and sorting change only which rows are listed.
    // The 9 matches the nine folder lines of b.vnh.
    std::string joined;
    for (const std::string& row : rows)
        joined += (joined.empty() ? "" : ",\n") + row;
    return "{\n  \"baseline_time\": \"then\",\n  \"current_time\": \"now\",\n"
           "  \"baseline_at\": null,\n  \"current_at\": null,\n  \"rows\": [\n" +
           joined + "\n  ],\n  \"hidden_folders\": " + std::to_string(hiddenFolders) +
           ",\n  \"hidden_change\": " + std::to_string(hiddenChange) +
           ",\n  \"excluded_one_side\": 0,\n  \"total\": 1997735014,\n  \"folders_read\": 9,\n  "
           "\"folders_unreadable\": 0\n}\n";
}

// Every form of a diff, word for word: the rows in the order of the comparison or as --sort
// orders them, letter case pairing folders, subtree totals, small changes told, folders gone
// (games held nothing: listed with --gone only), escapes, a name that is no UTF-8, and the
// total. Drive q is not present, so no folder has a path on disk.
TEST_F(ScriptUse, EveryFormOfADiffWordForWord) {
    // The baseline. The tab name holds a real tab character, which the text form prints as ? and
    // JSON escapes. games is stored at 0. Temp\x and the tab folder are absent from b.vnh, so they
    // are gone.
    WriteFile(scratch_.path() / "a.vnh", "Time=then\r\n"
                                         "q:\\docs\\old=5000\r\n"
                                         "q:\\docs=120000\r\n"
                                         "q:\\Temp\\x=3500000\r\n"
                                         "q:\\Temp=10\r\n"
                                         "q:\\games=0\r\n"
                                         "q:\\tab\there=7\r\n"
                                         "q:\\\xc3\xa9t\xc3\xa9=100\r\n"
                                         "q:\\\xff=2\r\n"
                                         "q:=40000\r\n");
    // The current base. temp pairs with the baseline's Temp, so Temp goes 10 to 15 (+5). docs goes
    // 120,000 to 118,500 (-1,500). docs\new and music\a are new. music and the root do not change,
    // so they get no row. The sum is -1,500 - 3,500,000 + 5 - 7 + 1,999,999,900 + 1 + 2,048 +
    // 1,234,567 = +1,997,735,014.
    WriteFile(scratch_.path() / "b.vnh", "Time=now\r\n"
                                         "q:\\docs\\old=5000\r\n"
                                         "q:\\docs\\new=2048\r\n"
                                         "q:\\docs=118500\r\n"
                                         "q:\\temp=15\r\n"
                                         "q:\\music\\a=1234567\r\n"
                                         "q:\\music=0\r\n"
                                         "q:\\\xc3\xa9t\xc3\xa9=2000000000\r\n"
                                         "q:\\\xff=3\r\n"
                                         "q:=40000\r\n");
    // With min-change 1K, Temp +5, tab -7 and the last name +1 are hidden, summing to -1. At depth
    // 1, docs is -1,500 + 2,048 = +548, and Temp is +5 - 3,500,000 = -3,499,995. With min-change
    // 2K, +2,048 stays while 548, -7 and 1 hide (+542), so only changes strictly smaller than the
    // limit are hidden. Sort size orders by size now, largest first: at depth 1 docs is 118,500 +
    // 5,000 + 2,048. Drive q is absent, so --host-paths still prints stored paths.
    const struct {
        std::vector<std::string> options;
        std::string out;
    } cases[] = {
        {{},
         "------    Changes since then    ------\n"
         "q:\\docs\t-1,500\n"
         "q:\\Temp\\x\t-3,500,000\n"
         "q:\\Temp\t+5\n"
         "q:\\tab?here\t-7\n"
         "q:\\\xc3\xa9t\xc3\xa9\t+1,999,999,900\n"
         "q:\\\xff\t+1\n"
         "q:\\docs\\new\t+2,048\n"
         "q:\\music\\a\t+1,234,567\n"
         "-------------------------------------------------------------------------\n"
         "Total:\t+1,997,735,014\n"},
        {{"--bytes", "--min-change", "1K"},
         "------    Changes since then    ------\n"
         "q:\\docs\t-1500\n"
         "q:\\Temp\\x\t-3500000\n"
         "q:\\\xc3\xa9t\xc3\xa9\t+1999999900\n"
         "q:\\docs\\new\t+2048\n"
         "q:\\music\\a\t+1234567\n"
         "(3 folders with smaller changes: -1)\n"
         "-------------------------------------------------------------------------\n"
         "Total:\t+1997735014\n"},
        {{"--human", "--host-paths"},
         "------    Changes since then    ------\n"
         "q:\\docs\t-1.5 KiB\n"
         "q:\\Temp\\x\t-3.3 MiB\n"
         "q:\\Temp\t+5 B\n"
         "q:\\tab?here\t-7 B\n"
         "q:\\\xc3\xa9t\xc3\xa9\t+1.9 GiB\n"
         "q:\\\xff\t+1 B\n"
         "q:\\docs\\new\t+2.0 KiB\n"
         "q:\\music\\a\t+1.2 MiB\n"
         "-------------------------------------------------------------------------\n"
         "Total:\t+1.9 GiB\n"},
        {{"--depth", "1"},
         "------    Changes since then    ------\n"
         "q:\t+1,997,735,014\n"
         "q:\\Temp\t-3,499,995\n"
         "q:\\docs\t+548\n"
         "q:\\music\t+1,234,567\n"
         "q:\\tab?here\t-7\n"
         "q:\\\xc3\xa9t\xc3\xa9\t+1,999,999,900\n"
         "q:\\\xff\t+1\n"
         "-------------------------------------------------------------------------\n"
         "Total:\t+1,997,735,014\n"},
        {{"--depth", "2", "--min-change", "2K", "--human"},
         "------    Changes since then    ------\n"
         "q:\t+1.9 GiB\n"
         "q:\\Temp\t-3.3 MiB\n"
         "q:\\Temp\\x\t-3.3 MiB\n"
         "q:\\docs\\new\t+2.0 KiB\n"
         "q:\\music\t+1.2 MiB\n"
         "q:\\music\\a\t+1.2 MiB\n"
         "q:\\\xc3\xa9t\xc3\xa9\t+1.9 GiB\n"
         "(3 folders with smaller changes: +542 B)\n"
         "-------------------------------------------------------------------------\n"
         "Total:\t+1.9 GiB\n"},
        {{"--json"},
         DiffJson({JsonRow("q:\\\\docs", -1500), JsonRow("q:\\\\Temp\\\\x", -3500000, true),
                   JsonRow("q:\\\\Temp", 5), JsonRow("q:\\\\tab\\there", -7, true),
                   JsonRow("q:\\\\\xc3\xa9t\xc3\xa9", 1999999900), JsonRow("q:\\\\\xef\xbf\xbd", 1),
                   JsonRow("q:\\\\docs\\\\new", 2048), JsonRow("q:\\\\music\\\\a", 1234567)},
                  0, 0)},
        {{"--json", "--min-change", "1K"},
         DiffJson({JsonRow("q:\\\\docs", -1500), JsonRow("q:\\\\Temp\\\\x", -3500000, true),
                   JsonRow("q:\\\\\xc3\xa9t\xc3\xa9", 1999999900),
                   JsonRow("q:\\\\docs\\\\new", 2048), JsonRow("q:\\\\music\\\\a", 1234567)},
                  3, -1)},
        {{"--json", "--depth", "1", "--min-change", "3000"},
         DiffJson({JsonRow("q:", 1997735014), JsonRow("q:\\\\Temp", -3499995),
                   JsonRow("q:\\\\music", 1234567), JsonRow("q:\\\\\xc3\xa9t\xc3\xa9", 1999999900)},
                  3, 542)},
        {{"--sort", "change"},
         "------    Changes since then    ------\n"
         "q:\\\xc3\xa9t\xc3\xa9\t+1,999,999,900\n"
         "q:\\music\\a\t+1,234,567\n"
         "q:\\docs\\new\t+2,048\n"
         "q:\\Temp\t+5\n"
         "q:\\\xff\t+1\n"
         "q:\\tab?here\t-7\n"
         "q:\\docs\t-1,500\n"
         "q:\\Temp\\x\t-3,500,000\n"
         "-------------------------------------------------------------------------\n"
         "Total:\t+1,997,735,014\n"},
        {{"--sort", "path", "--bytes"},
         "------    Changes since then    ------\n"
         "q:\\Temp\t+5\n"
         "q:\\Temp\\x\t-3500000\n"
         "q:\\docs\t-1500\n"
         "q:\\docs\\new\t+2048\n"
         "q:\\music\\a\t+1234567\n"
         "q:\\tab?here\t-7\n"
         "q:\\\xc3\xa9t\xc3\xa9\t+1999999900\n"
         "q:\\\xff\t+1\n"
         "-------------------------------------------------------------------------\n"
         "Total:\t+1997735014\n"},
        {{"--sort", "size", "--min-change", "1K"},
         "------    Changes since then    ------\n"
         "q:\\\xc3\xa9t\xc3\xa9\t+1,999,999,900\n"
         "q:\\music\\a\t+1,234,567\n"
         "q:\\docs\t-1,500\n"
         "q:\\docs\\new\t+2,048\n"
         "q:\\Temp\\x\t-3,500,000\n"
         "(3 folders with smaller changes: -1)\n"
         "-------------------------------------------------------------------------\n"
         "Total:\t+1,997,735,014\n"},
        {{"--gone"},
         "------    Changes since then    ------\n"
         "q:\\docs\t-1,500\n"
         "q:\\Temp\\x\t-3,500,000\tgone\n"
         "q:\\Temp\t+5\n"
         "q:\\games\t0\tgone\n"
         "q:\\tab?here\t-7\tgone\n"
         "q:\\\xc3\xa9t\xc3\xa9\t+1,999,999,900\n"
         "q:\\\xff\t+1\n"
         "q:\\docs\\new\t+2,048\n"
         "q:\\music\\a\t+1,234,567\n"
         "-------------------------------------------------------------------------\n"
         "Total:\t+1,997,735,014\n"},
        {{"--depth", "1", "--gone"},
         "------    Changes since then    ------\n"
         "q:\t+1,997,735,014\n"
         "q:\\Temp\t-3,499,995\n"
         "q:\\docs\t+548\n"
         "q:\\games\t0\tgone\n"
         "q:\\music\t+1,234,567\n"
         "q:\\tab?here\t-7\tgone\n"
         "q:\\\xc3\xa9t\xc3\xa9\t+1,999,999,900\n"
         "q:\\\xff\t+1\n"
         "-------------------------------------------------------------------------\n"
         "Total:\t+1,997,735,014\n"},
        {{"--depth", "1", "--sort", "-change"},
         "------    Changes since then    ------\n"
         "q:\\Temp\t-3,499,995\n"
         "q:\\tab?here\t-7\n"
         "q:\\\xff\t+1\n"
         "q:\\docs\t+548\n"
         "q:\\music\t+1,234,567\n"
         "q:\t+1,997,735,014\n"
         "q:\\\xc3\xa9t\xc3\xa9\t+1,999,999,900\n"
         "-------------------------------------------------------------------------\n"
         "Total:\t+1,997,735,014\n"},
        {{"--depth", "1", "--sort", "size"},
         "------    Changes since then    ------\n"
         "q:\t+1,997,735,014\n"
         "q:\\\xc3\xa9t\xc3\xa9\t+1,999,999,900\n"
         "q:\\music\t+1,234,567\n"
         "q:\\docs\t+548\n"
         "q:\\Temp\t-3,499,995\n"
         "q:\\\xff\t+1\n"
         "q:\\tab?here\t-7\n"
         "-------------------------------------------------------------------------\n"
         "Total:\t+1,997,735,014\n"},
        {{"--json", "--gone", "--sort", "-change"},
         DiffJson({JsonRow("q:\\\\Temp\\\\x", -3500000, true), JsonRow("q:\\\\docs", -1500),
                   JsonRow("q:\\\\tab\\there", -7, true), JsonRow("q:\\\\games", 0, true),
                   JsonRow("q:\\\\\xef\xbf\xbd", 1), JsonRow("q:\\\\Temp", 5),
                   JsonRow("q:\\\\docs\\\\new", 2048), JsonRow("q:\\\\music\\\\a", 1234567),
                   JsonRow("q:\\\\\xc3\xa9t\xc3\xa9", 1999999900)},
                  0, 0)},
    };
    // Each case runs diff of a.vnh against b.vnh with its options, and must print the whole
    // expected output exactly, with status 0.
    for (const auto& c : cases) {
        std::vector<std::string> args{"diff", scratch_ / "a.vnh", scratch_ / "b.vnh"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result result = Run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out) << testing::PrintToString(c.options);
    }
}

// The total grew by 1,480, and the status is 4 only when that growth is above the limit. 1479 and
// 1K (1,024) give 4, while 1480 itself gives 0. The JSON report is printed whichever status comes
// back.
TEST_F(ScriptUse, FailIfGrownExitsWithFourOnlyWhenTheTotalGrewByMore) {
    const struct {
        const char* limit;
        int status;
    } cases[] = {{"0", 4}, {"1K", 4}, {"1479", 4}, {"1480", 0}, {"2K", 0}, {"1T", 0}};
    for (const auto& c : cases) {
        const Result result = Run({"check", "t", "--fail-if-grown", c.limit, "--json"});
        EXPECT_EQ(result.status, c.status) << c.limit;
        EXPECT_EQ(nlohmann::json::parse(result.out)["total"], 1480) << "the report is written";
    }
    WriteFile(scratch_.path() / "a.vnh", "Time=a\r\nt:=10\r\n");
    WriteFile(scratch_.path() / "b.vnh", "Time=b\r\nt:=5\r\n");
    const std::string a = scratch_ / "a.vnh", b = scratch_ / "b.vnh";
    // Going from a to b the total shrinks by 5, which never fails even at limit 0. Going the other
    // way it grows by 5, which is above 0, so the status is 4.
    EXPECT_EQ(Run({"diff", a, b, "--fail-if-grown", "0"}).status, 0) << "shrinking never fails";
    EXPECT_EQ(Run({"diff", b, a, "--fail-if-grown", "0"}).status, 4);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } wrong[] = {
        {{"check", "t", "--fail-if-grown"}, "varnhold-cli: check: --fail-if-grown needs a size\n"},
        {{"check", "t", "--min-change", "5Q"},
         "varnhold-cli: check: not a size: 5Q (bytes, or with K, "
         "M, G or T)\n"},
        {{"diff", a, b, "--jsn"}, "varnhold-cli: diff: unknown option --jsn\n"},
    };
    // Each wrong use exits with kUsage, and its error text begins with the message shown; more
    // text may follow it.
    for (const auto& c : wrong) {
        const Result result = Run(c.args);
        EXPECT_EQ(result.status, cli::kUsage);
        EXPECT_TRUE(result.err.starts_with(c.message)) << result.err;
    }
}

// Tells when a walk opens the drive's root, that is, when the walk begins.
class WatchingOpens final : public platform::FolderSource {
public:
    // The callback runs before the base source opens the root, so it marks the moment a walk
    // starts.
    explicit WatchingOpens(std::function<void()> onRoot) : onRoot_(std::move(onRoot)) {}
    [[nodiscard]] platform::OpenFolder OpenRoot(const std::string& hostPath,
                                                int& error) const override {
        onRoot_();
        return FolderSource::OpenRoot(hostPath, error);
    }

private:
    std::function<void()> onRoot_;
};

// Without a baseline a check has nothing to compare with: an empty report would pass for a
// drive where nothing changed, so it fails, and before the drive is walked.
TEST_F(ScriptUse, CheckWithoutABaselineFailsBeforeWalking) {
    // Without default/t.vnh there is nothing to compare with. The walked flag shows that both the
    // text and the JSON form fail before the root is opened, and that they print nothing on the
    // output.
    fs::remove(program_.path() / "default/t.vnh");
    bool walked = false;
    const WatchingOpens watching([&] { walked = true; });
    context_.folders = &watching;
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"check", "t"}, {"check", "t:", "--json"}}) {
        const Result result = Run(args);
        EXPECT_EQ(result.status, cli::kFailure) << args.back();
        EXPECT_EQ(result.err, "varnhold-cli: drive t: has no baseline in " +
                                  context_.places.baselineFolder +
                                  ": save one with `varnhold-cli save-default t`\n")
            << args.back();
        EXPECT_EQ(result.out, "") << args.back();
    }
    EXPECT_FALSE(walked);
}

TEST_F(ScriptUse, DiffOfBasesOfTwoDrivesWarns) {
    // c.vnh and d.vnh belong to different drives, so diff warns that their folders cannot pair but
    // still succeeds. c and C differ only in letter case, so no warning is given.
    WriteFile(scratch_.path() / "c.vnh", "Time=a\r\nc:\\x=1\r\nc:=0\r\n");
    WriteFile(scratch_.path() / "d.vnh", "Time=b\r\nD:\\x=1\r\nD:=0\r\n");
    WriteFile(scratch_.path() / "c2.vnh", "Time=b\r\nC:\\x=1\r\nC:=0\r\n");
    const std::string c = scratch_ / "c.vnh", d = scratch_ / "d.vnh", c2 = scratch_ / "c2.vnh";
    const Result other = Run({"diff", c, d});
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(other.err, "varnhold-cli: warning: " + c + " is a base of drive c, " + d +
                             " of drive d; their folders cannot pair\n");
    EXPECT_EQ(Run({"diff", c, c2}).err, "") << "letter case names the same drive";
}

TEST_F(ScriptUse, ProgressGoesOnlyToATerminalAndLeavesNoLineBehind) {
    // With no progress stream set, nothing is written to the error stream. The tmpfile stands for
    // a terminal, and the shown text starts and ends with a carriage return and an erase-line
    // sequence, so the progress line is cleared. The report stays exactly as it is without
    // progress.
    const Result quiet = Run({"check", "t"});
    EXPECT_EQ(quiet.err, "");
    std::FILE* terminal = std::tmpfile();
    context_.progress = terminal;
    const Result watched = Run({"check", "t"});
    context_.progress = nullptr;
    EXPECT_EQ(watched.err, "") << "the terminal is not the error stream here";
    const std::string shown = testsupport::TextOf(terminal);
    EXPECT_TRUE(shown.starts_with("\r\033[Kwalking: ")) << shown;
    EXPECT_TRUE(shown.ends_with("\r\033[K")) << shown;
    EXPECT_EQ(watched.out, quiet.out);
}

TEST(WalkWatch, ProgressTextCountsFoldersAndTheBaselinesShare) {
    // The second argument is the baseline's folder count; 0 gives no share. The share is folders
    // over that count, capped at 99%: 50 of 200 gives 25%, and 500 of 200 gives 99%. WalkedShare
    // scales to the given steps and caps one below them, as 2 of 2 gives 999. It stays right where
    // folders times steps would exceed 64 bits: 2^61 of 2^62 still gives 500.
    EXPECT_EQ(report::WalkProgressText(1, 0), "1 folder");
    EXPECT_EQ(report::WalkProgressText(1234567, 0), "1,234,567 folders");
    EXPECT_EQ(report::WalkProgressText(50, 200), "50 folders (25%)");
    EXPECT_EQ(report::WalkProgressText(500, 200), "500 folders (99%)");
    // The bar's share, also where folders times steps leaves 64 bits.
    EXPECT_EQ(report::WalkedShare(1, 2, 1000), 500u);
    EXPECT_EQ(report::WalkedShare(2, 2, 1000), 999u);
    EXPECT_EQ(report::WalkedShare(std::uint64_t{1} << 61, std::uint64_t{1} << 62, 1000), 500u);
    EXPECT_EQ(report::WalkedShare(UINT64_MAX - 1, UINT64_MAX, 1000), 999u);
}

// Ctrl+C during the walk, as the terminal sends it: the walk stops and nothing is written.
class Interrupting final : public platform::FolderSource {
public:
    // SIGINT is raised while the walk is opening docs, so the signal arrives mid-walk, after the
    // root was opened.
    [[nodiscard]] platform::OpenFolder OpenChild(const platform::OpenFolder& parent,
                                                 std::string_view name, int& error) const override {
        if (name == "docs")
            std::raise(SIGINT);
        return FolderSource::OpenChild(parent, name, error);
    }
};

TEST_F(ScriptUse, CtrlCStopsTheWalkAndNothingIsWritten) {
    // Each command, whether a scan to a file, save-default, check or a scan to the output, must
    // stop with kInterrupted and the same message, and print nothing on the output. The target
    // file must not exist afterwards, and the baseline must be unchanged. std::signal returning
    // SIG_DFL shows that the default handler was back once the walk ended.
    const Interrupting interrupting;
    context_.folders = &interrupting;
    const std::string baseline = testsupport::ReadFile(program_.path() / "default/t.vnh");
    const std::string target = scratch_ / "x.vnh";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"scan", "t", "-o", target}, {"save-default", "t"}, {"check", "t"}, {"scan", "t"}}) {
        const Result result = Run(args);
        EXPECT_EQ(result.status, cli::kInterrupted) << args[0];
        EXPECT_EQ(result.out, "") << args[0];
        EXPECT_EQ(result.err, "varnhold-cli: stopped; nothing was written\n") << args[0];
    }
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(testsupport::ReadFile(program_.path() / "default/t.vnh"), baseline);
    // Outside a walk, Ctrl+C is the system's again.
    EXPECT_EQ(std::signal(SIGINT, SIG_DFL), SIG_DFL);
}

} // namespace
