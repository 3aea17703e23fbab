// Scans of other tools taken into a drive's history: real exports of ncdu and gdu and real du
// output of a tree made here, each compared folder by folder with the walk of the same tree, and
// damaged scans, which import nothing.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "CliInProcess.h"
#include "TestSupport.h"
#include "cli/Cli.h"
#include "database/TDataBase.h"
#include "history/History.h"
#include "history/Moment.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

using Result = testsupport::ProcessResult;
using Sizes = std::map<std::string, std::int64_t>;

Sizes SizesOf(const TDataBase& base, database::Measure measure) {
    Sizes sizes;
    for (std::size_t i = 0; i < base.size(); ++i)
        sizes[base.Folders()[i]] = base.Sizes(measure)[i];
    return sizes;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

class ScanImport : public ::testing::Test {
protected:
    ScanImport() {
        context_.places = platform::PortablePlaces(program_.path().string() + "/");
        context_.drives = std::make_shared<platform::FixedDrives>(
            std::map<char, std::string>{{'t', tree_.path().string()}});
    }
    Result Run(const std::vector<std::string>& args) const {
        return testsupport::RunInProcess(args, context_);
    }
    history::Store Store() const { return history::Store(program_ / "history/t/"); }
    std::size_t SnapshotCount() const { return Store().List().snapshots.size(); }
    std::unique_ptr<TDataBase> LastSnapshot() const {
        const history::Listing listing = Store().List();
        EXPECT_FALSE(listing.snapshots.empty());
        return Store().Load(listing.snapshots.back().name);
    }
    // `text`, with ROOT standing for the drive's root folder, as a scan file. In an export the
    // folder is a JSON string, where a backslash (Windows) is written twice.
    std::string ScanFile(const std::string& name, const std::string& text) const {
        const std::string file = scratch_ / name;
        const std::string root = tree_.path().string();
        WriteFile(file, Replaced(text, "ROOT",
                                 text.starts_with('[') ? Replaced(root, "\\", "\\\\") : root));
        return file;
    }

    TempFolder tree_, program_, scratch_;
    cli::Context context_;
};

// ---- damaged and foreign scans -----------------------------------------------------------------

struct DamagedCase {
    const char* what;
    const char* text;
    const char* message; // a part of the message, which also names the file
};

const std::string kHead = R"([1,2,{"progname":"ncdu","progver":"1.18","timestamp":1700000000},)";

TEST_F(ScanImport, ADamagedOrForeignScanIsRefusedNamingWhereAndImportsNothing) {
    const std::string head = kHead;
    const std::vector<DamagedCase> cases = {
        {"cut short", R"([1,2,{"progname":"ncdu"},[{"name":"ROOT"},{"name":"f","asize":3})",
         "not a complete JSON export"},
        {"trailing bytes", R"([1,2,{"progname":"ncdu"},[{"name":"ROOT"}]] x)",
         "not a complete JSON export"},
        {"other major version", R"([2,0,{"progname":"ncdu"},[{"name":"ROOT"}]])",
         "major version 2"},
        {"no version numbers", R"(["ncdu",{},[{"name":"ROOT"}]])", "version numbers"},
        {"no tree", R"([1,2,{"progname":"ncdu"}])", "ends before its tree"},
        {"a fifth element", R"([1,2,{"progname":"ncdu"},[{"name":"ROOT"}],[]])",
         "more follows the tree"},
        {"no program", R"([1,2,{},[{"name":"ROOT"}]])", "names no program"},
        {"negative size", R"([1,2,{"progname":"ncdu"},[{"name":"ROOT"},{"name":"f","asize":-3}]])",
         "\"asize\" is negative"},
        {"fractional size",
         R"([1,2,{"progname":"ncdu"},[{"name":"ROOT"},{"name":"f","dsize":1.5}]])",
         "\"dsize\" is not a whole number"},
        {"size as text", R"([1,2,{"progname":"ncdu"},[{"name":"ROOT"},{"name":"f","asize":"3"}]])",
         "\"asize\" is text"},
        {"folder without its object", R"([1,2,{"progname":"ncdu"},[[{"name":"ROOT"}]]])",
         "does not begin with the folder's own object"},
        {"empty folder array", R"([1,2,{"progname":"ncdu"},[{"name":"ROOT"},[]]])",
         "holds no object of its own"},
        {"folder without a name", R"([1,2,{"progname":"ncdu"},[{"name":"ROOT"},[{"asize":1}]]])",
         "a folder without a name"},
        {"name with a slash", R"([1,2,{"progname":"ncdu"},[{"name":"ROOT"},[{"name":"a/b"}]]])",
         "is no folder name"},
        {"a number among items", R"([1,2,{"progname":"ncdu"},[{"name":"ROOT"},7]])",
         "where an object or array belongs"},
        {"sizes past a count",
         R"([1,2,{"progname":"ncdu"},[{"name":"ROOT"},{"name":"f","asize":9223372036854775807},)"
         R"({"name":"g","asize":1}]])",
         "beyond what a byte count holds"},
        {"another folder's export", R"([1,2,{"progname":"ncdu"},[{"name":"/elsewhere"}]])",
         "is a scan of /elsewhere, not of"},
        {"a name that would steer the terminal",
         R"([1,2,{"progname":"ncdu"},[{"name":"/else\u001b[2Jwhere"}]])",
         "is a scan of /else?[2Jwhere, not of"},
        {"unreadable root", R"([1,2,{"progname":"ncdu"},[{"name":"ROOT","read_error":true}]])",
         "could not read its root folder"},
        {"du in other units", "4.0K\tROOT/a\n8.0K\tROOT\n",
         "line 1: \"4.0K\" is not a whole number"},
        {"du line without a folder", "4096\tROOT/a\nxyz\n8192\tROOT\n", "line 2: no folder"},
        {"du empty line", "4096\tROOT/a\n\n8192\tROOT\n", "line 2: an empty line"},
        {"du folder without its parent", "4096\tROOT/a/b\n8192\tROOT\n",
         "line 1: the folder it lies in has no line after it"},
        {"du two scans in one", "4096\tROOT\n4096\tROOT\n", "line 1: the scanned folder comes"},
        {"du folder elsewhere", "4096\t/elsewhere/a\n8192\tROOT\n", "line 1: /elsewhere/a is not"},
        {"du of another folder", "4096\t/elsewhere\n", "is a scan of /elsewhere, not of"},
    };
    const std::string good = ScanFile("good.du", "4096\tROOT\n");
    for (const DamagedCase& c : cases) {
        const std::string file = ScanFile("scan", c.text);
        // A good scan beside the damaged one is not imported either.
        const Result imported = Run({"history", "import", "t", good, file});
        EXPECT_EQ(imported.status, 1) << c.what << ": " << imported.out;
        EXPECT_NE(imported.err.find(file), std::string::npos) << c.what << ": " << imported.err;
        EXPECT_NE(imported.err.find(c.message), std::string::npos)
            << c.what << ": " << imported.err;
        EXPECT_EQ(SnapshotCount(), 0u) << c.what;
    }
    ASSERT_EQ(Run({"history", "import", "t", good}).status, 0) << "the good one alone is taken";
}

// Without the drive there is no root folder to hold a scan's against.
TEST_F(ScanImport, AScanForADriveThatIsNotPresentIsRefused) {
    const std::string file = ScanFile("du.txt", "4096\tROOT\n");
    const Result imported = Run({"history", "import", "u", file});
    EXPECT_EQ(imported.status, 1);
    EXPECT_NE(imported.err.find("drive u is not present"), std::string::npos) << imported.err;
    EXPECT_FALSE(fs::exists(program_ / "history/u"));
}

// Hand-made, so that each rule has a case of its own: a mount point the scan left alone is a
// folder of nothing, a file left out by a pattern is not there, a folder's own room counts on
// the disk and its entry's length does not, and a linked file's room counts once, in the first
// folder to be done (a sub-folder before its parent), as in a walk.
TEST_F(ScanImport, AnExportsFoldersFollowTheWalksRules) {
    const std::string file = ScanFile(
        "export.json",
        kHead + R"([{"name":"ROOT","asize":4096,"dsize":4096},)"
                R"({"name":"f","asize":10,"dsize":4096},)"
                R"({"name":"h","asize":7,"dsize":4096,"ino":9,"hlnkc":true},)"
                R"({"name":"mnt","excluded":"otherfs"},{"name":"skipped","excluded":"pattern"},)"
                R"([{"name":"sub","asize":4096,"dsize":4096},{"name":"g","asize":5,"dsize":4096},)"
                R"({"name":"h2","asize":7,"dsize":4096,"ino":9,"hlnkc":true}]]])");
    const Result imported = Run({"history", "import", "t", file});
    ASSERT_EQ(imported.status, 0) << imported.err;
    const auto base = LastSnapshot();
    EXPECT_EQ(SizesOf(*base, database::Measure::Length),
              (Sizes{{"t:", 17}, {"t:\\mnt", 0}, {"t:\\sub", 12}}));
    EXPECT_EQ(SizesOf(*base, database::Measure::Disk),
              (Sizes{{"t:", 8192}, {"t:\\mnt", 0}, {"t:\\sub", 12288}}));
}

TEST_F(ScanImport, TheMomentIsTheExportsOrAtsOrTheFiles) {
    const std::string exported =
        ScanFile("export.json", kHead + R"([{"name":"ROOT"},{"name":"f","asize":3}]])");
    Result imported = Run({"history", "import", "t", exported});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("added as " + history::IsoMoment(1700000000)), std::string::npos)
        << imported.out;

    const std::string du = ScanFile("du.txt", "3\tROOT\n");
    imported = Run({"history", "import", "t", "--at", "2024-05-01T02:00", du});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("added as 2024-05-01T02:00:00Z (1 folders, du -b output: file "
                                "lengths)"),
              std::string::npos)
        << imported.out;

    const auto dated = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(du, dated);
    imported = Run({"history", "import", "t", du});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("added as " + history::IsoMoment(platform::Probe(du).modified)),
              std::string::npos)
        << imported.out;
    EXPECT_EQ(SnapshotCount(), 3u);

    EXPECT_EQ(Run({"history", "import", "t", "--at", "yesterday", du}).status, 2);
    EXPECT_EQ(Run({"history", "import", "t", "--at"}).status, 2);
}

#ifndef _WIN32
// ---- real scans of a real tree -----------------------------------------------------------------

class RealScans : public ScanImport {
protected:
    RealScans() {
        const fs::path root = tree_.path();
        WriteFile(root / "top.txt", "hello");
        WriteFile(root / "docs/a", std::string(5000, 'a'));
        WriteFile(root / "docs/deep/b", std::string(70000, 'b'));
        WriteFile(root / "pics/one", std::string(9000, 'p'));
        // Two names of one file: lengths count both, the disk its room once.
        fs::create_hard_link(root / "pics/one", root / "pics/two");
        // A sparse file: a length far beyond its room.
        WriteFile(root / "sparse/s", "");
        fs::resize_file(root / "sparse/s", 1000000);
        fs::create_symlink("top.txt", root / "link");
        fs::create_directories(root / "empty");
        walk_ = TDataBase::CreateScan("t:", root.string());
    }

    // The folders' own entries as du and ncdu count them, which a walk leaves out: their lengths
    // (st_size) or their room.
    Sizes FolderEntries(database::Measure measure) const {
        Sizes sizes;
        for (std::size_t i = 0; i < walk_->size(); ++i) {
            std::string relative = walk_->Folders()[i].substr(2);
            std::replace(relative.begin(), relative.end(), '\\', '/');
            struct stat info {};
            EXPECT_EQ(::lstat((tree_.path().string() + relative).c_str(), &info), 0);
            sizes[walk_->Folders()[i]] = measure == database::Measure::Length
                                             ? info.st_size
                                             : std::int64_t{info.st_blocks} * 512;
        }
        return sizes;
    }

    // Runs `command` (with ROOT and OUT standing for the tree and the scan file), imports the
    // scan and gives the snapshot it became.
    std::unique_ptr<TDataBase> ImportScanOf(const std::string& command, const std::string& kind) {
        const std::string out = scratch_ / "scan";
        const Result made = testsupport::RunShell(
            Replaced(Replaced(command, "ROOT", tree_.path().string()), "OUT", out), scratch_);
        EXPECT_EQ(made.status, 0) << command << ": " << made.err;
        // Each at a moment of its own, so that the newest snapshot is this one.
        const std::string at = history::IsoMoment(1600000000 + 60 * imports_++);
        const Result imported = Run({"history", "import", "t", "--at", at, out});
        EXPECT_EQ(imported.status, 0) << command << ": " << imported.err;
        EXPECT_NE(imported.out.find(kind), std::string::npos) << imported.out;
        return LastSnapshot();
    }

    std::unique_ptr<TDataBase> walk_;
    int imports_ = 0;
};

TEST_F(RealScans, NcdusExportGivesTheWalksBothCounts) {
    const auto imported =
        ImportScanOf(testsupport::Program("ncdu") + " -0 -x -o OUT ROOT", "ncdu 1.18 export");
    for (const database::Measure measure : {database::Measure::Length, database::Measure::Disk})
        EXPECT_EQ(SizesOf(*imported, measure), SizesOf(*walk_, measure))
            << database::MeasureName(measure);
}

TEST_F(RealScans, GdusExportGivesTheWalksCountsLessTheFoldersOwnRoom) {
    const auto imported = ImportScanOf(testsupport::Program("gdu") + " -n -o OUT ROOT", "gdu 5.22");
    EXPECT_EQ(SizesOf(*imported, database::Measure::Length),
              SizesOf(*walk_, database::Measure::Length));
    // gdu's export gives no folder its own room.
    Sizes expected = SizesOf(*walk_, database::Measure::Disk);
    for (const auto& [folder, room] : FolderEntries(database::Measure::Disk))
        expected[folder] -= room;
    EXPECT_EQ(SizesOf(*imported, database::Measure::Disk), expected);
}

TEST_F(RealScans, DuOutputGivesTheCountItMeasured) {
    struct Case {
        const char* options;
        database::Measure measure;
        const char* kind;
    };
    const Case cases[] = {
        {"-B1", database::Measure::Disk, "du -B1 output: bytes on disk"},
        {"-b", database::Measure::Length, "du -b output: file lengths"},
        {"-Sb", database::Measure::Length, "du -Sb output: file lengths"},
        {"-SB1", database::Measure::Disk, "du -SB1 output: bytes on disk"},
    };
    for (const Case& c : cases) {
        const auto imported =
            ImportScanOf(testsupport::Program("du") + " " + c.options + " ROOT > OUT", c.kind);
        EXPECT_FALSE(imported->Holds(c.measure == database::Measure::Disk
                                         ? database::Measure::Length
                                         : database::Measure::Disk))
            << c.options;
        Sizes expected = SizesOf(*walk_, c.measure);
        if (c.measure == database::Measure::Length) {
            // du's lengths hold each folder's own entry, and a file with two names once.
            for (const auto& [folder, length] : FolderEntries(c.measure))
                expected[folder] += length;
            expected["t:\\pics"] -= 9000;
        }
        EXPECT_EQ(SizesOf(*imported, c.measure), expected) << c.options;
    }
}
#endif

} // namespace
