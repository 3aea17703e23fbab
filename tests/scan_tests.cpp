#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "database/TDataBase.h"
#include "platform/Folder.h"
#include "platform/Platform.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::WriteFile;
using testsupport::WriteSparseFile;

namespace {

using Entries = std::vector<std::pair<std::string, std::int64_t>>;

Entries Scan(const fs::path& root, const std::string& rootText = "c:") {
    const auto base = TDataBase::CreateScan(rootText, root.string());
    EXPECT_EQ(base->Folders().size(), base->Sizes().size());
    Entries entries;
    for (std::size_t i = 0; i < base->size(); ++i)
        entries.emplace_back(base->Folders()[i], base->Sizes()[i]);
    return entries;
}

class ScanTest : public ::testing::Test {
protected:
    void TearDown() override { platform::testing::SetOpenFolderFault(nullptr); }
    TempFolder tree_;
};

TEST_F(ScanTest, FilesOfTheRootOnly) {
    WriteFile(tree_.path() / "a", std::string(100, 'a'));
    WriteFile(tree_.path() / "b", std::string(20, 'b'));
    EXPECT_EQ(Scan(tree_.path(), "C:"), (Entries{{"c:", 120}}));
}

TEST_F(ScanTest, PostOrderWithCountsOfDirectFilesOnly) {
    WriteFile(tree_.path() / "Data/f", std::string(7, 'x'));
    WriteFile(tree_.path() / "Data/Sub/g", std::string(5, 'x'));
    EXPECT_EQ(Scan(tree_.path()), (Entries{{"c:\\data\\sub", 5}, {"c:\\data", 7}, {"c:", 0}}));
}

TEST_F(ScanTest, EmptyFoldersHiddenNamesAndLetterCase) {
    fs::create_directories(tree_.path() / "Empty");
    fs::create_directories(tree_.path() / "Only/Folders");
    WriteFile(tree_.path() / ".Hidden/.file", "abc");
    WriteFile(tree_.path() / fs::path(u8"Program Files/\xC3\x89T\xC3\x89/x"), "12"); // UTF-8
    const auto entries = Scan(tree_.path());
    const std::map<std::string, std::int64_t> byPath(entries.begin(), entries.end());
    EXPECT_EQ(byPath, (std::map<std::string, std::int64_t>{
                          {"c:", 0},
                          {"c:\\empty", 0},
                          {"c:\\only", 0},
                          {"c:\\only\\folders", 0},
                          {"c:\\.hidden", 3},
                          {"c:\\program files", 0},
                          {"c:\\program files\\\xC3\x89t\xC3\x89", 2}, // É keeps its case
                      }));
}

#ifndef _WIN32 // Windows: reparse points, in the Windows tests
TEST_F(ScanTest, LinksCountTheirOwnLengthAndAreNeverFollowed) {
    WriteFile(tree_.path() / "real/big", std::string(1000, 'x'));
    fs::create_directory_symlink("real", tree_.path() / "loop");            // 4 bytes of link text
    fs::create_symlink("real/big", tree_.path() / "to-file");               // 8
    fs::create_hard_link(tree_.path() / "real/big", tree_.path() / "hard"); // every name counts
    EXPECT_EQ(Scan(tree_.path()), (Entries{{"c:\\real", 1000}, {"c:", 4 + 8 + 1000}}));
}

#endif

TEST_F(ScanTest, FullLengthsOfHugeFiles) {
    WriteSparseFile(tree_.path() / "a/huge", 4'294'967'306); // past 32 bits
    WriteSparseFile(tree_.path() / "b/one", 2'147'483'648);
    WriteSparseFile(tree_.path() / "b/two", 2'147'483'648);
    const auto entries = Scan(tree_.path());
    const std::map<std::string, std::int64_t> byPath(entries.begin(), entries.end());
    EXPECT_EQ(byPath.at("c:\\a"), 4'294'967'306);
    EXPECT_EQ(byPath.at("c:\\b"), 4'294'967'296);
}

TEST_F(ScanTest, AFolderThatCannotBeListedCountsZeroWithNothingBelow) {
    WriteFile(tree_.path() / "locked/f", "12345");
    WriteFile(tree_.path() / "locked/below/g", "1");
    WriteFile(tree_.path() / "open/h", "12");
    platform::testing::SetOpenFolderFault(
        [](std::string_view name) { return name == "locked" ? EACCES : 0; });
    const auto entries = Scan(tree_.path());
    const std::map<std::string, std::int64_t> byPath(entries.begin(), entries.end());
    EXPECT_EQ(byPath,
              (std::map<std::string, std::int64_t>{{"c:", 0}, {"c:\\locked", 0}, {"c:\\open", 2}}));
}

TEST_F(ScanTest, ARootThatCannotBeListedGivesItsOneEntry) {
    EXPECT_EQ(Scan(tree_.path() / "missing", "d:"), (Entries{{"d:", 0}}));
    EXPECT_EQ(Scan(tree_.path() / "missing", "Q:"), (Entries{{"q:", 0}}));
}

#ifndef _WIN32 // Windows: paths longer than MAX_PATH, in the Windows tests
TEST_F(ScanTest, PathsLongerThanTheSystemLimit) {
    const std::string name(200, 'N');
    fs::path deep = tree_.path();
    std::string expected = "c:";
    for (int level = 0; level < 30; ++level) { // about 6000 bytes of path
        deep /= name;
        expected += "\\" + std::string(200, 'n');
    }
    // Build the chain relative to each level, since the whole path is too long for one call.
    fs::path built = tree_.path();
    const auto cwd = fs::current_path();
    fs::current_path(built);
    for (int level = 0; level < 30; ++level) {
        fs::create_directory(name);
        fs::current_path(name);
    }
    WriteFile("f", "1234");
    fs::current_path(cwd);
    const auto entries = Scan(tree_.path());
    ASSERT_EQ(entries.size(), 31u);
    EXPECT_EQ(entries.front(), (std::pair<std::string, std::int64_t>{expected, 4}));
    EXPECT_EQ(entries.back().first, "c:");
}

#endif

// ---- The walk against an independent count ----

#ifdef _WIN32
constexpr bool kLinks = false; // a link needs a privilege there
#else
constexpr bool kLinks = true;
#endif

// A random tree with files, hidden names, links and empty folders.
void GrowTree(const fs::path& folder, std::mt19937& random, int depth) {
    std::uniform_int_distribution<int> count(0, 4), length(0, 5000);
    const int files = count(random);
    for (int i = 0; i < files; ++i)
        WriteFile(folder / ((i % 3 == 0 ? ".f" : "F") + std::to_string(i)),
                  std::string(static_cast<std::size_t>(length(random)), 'x'));
    if (count(random) == 0 && kLinks)
        fs::create_symlink("F0", folder / "link");
    if (depth == 0)
        return;
    const int folders = count(random);
    for (int i = 0; i < folders; ++i) {
        const fs::path sub = folder / ("Sub" + std::to_string(i));
        fs::create_directory(sub);
        GrowTree(sub, random, depth - 1);
    }
}

// What each folder should count, found by the standard library's own walk.
std::map<std::string, std::int64_t> IndependentCount(const fs::path& root) {
    std::map<std::string, std::int64_t> counts{{"c:", 0}};
    const auto stored = [&](const fs::path& path) {
        std::string text = "c:";
        for (const auto& part : fs::relative(path, root))
            text += "\\" + part.string();
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text == "c:\\." ? std::string("c:") : text;
    };
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_directory() && !entry.is_symlink())
            counts.try_emplace(stored(entry.path()), 0);
        else
            counts[stored(entry.path().parent_path())] += static_cast<std::int64_t>(
                entry.is_symlink() ? fs::read_symlink(entry).string().size() : entry.file_size());
    }
    return counts;
}

TEST_F(ScanTest, AgreesWithAnIndependentCountAndKeepsPostOrder) {
    std::mt19937 random(20261212);
    GrowTree(tree_.path(), random, 5);
    const Entries entries = Scan(tree_.path());
    const std::map<std::string, std::int64_t> byPath(entries.begin(), entries.end());
    EXPECT_EQ(byPath.size(), entries.size()) << "every folder once";
    EXPECT_EQ(byPath, IndependentCount(tree_.path()));
    for (std::size_t i = 0; i < entries.size(); ++i) { // nothing below a folder comes after it
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            ASSERT_FALSE(entries[j].first.starts_with(entries[i].first + "\\"))
                << entries[j].first << " after " << entries[i].first;
    }
    EXPECT_EQ(entries.back().first, "c:");
}

} // namespace

namespace {

TEST_F(ScanTest, LetsTheWindowBreatheOncePerFolder) {
    fs::create_directories(tree_.path() / "a/b");
    fs::create_directories(tree_.path() / "c");
    int calls = 0;
    platform::SetMessageHandler([&calls] { ++calls; });
    const auto base = TDataBase::CreateScan("c:", tree_.path().string(), 1);
    EXPECT_EQ(calls, 4) << "one thread: once per folder";
    EXPECT_EQ(base->size(), 4u);

    // A pool of threads walks while the calling thread keeps the window live.
    calls = 0;
    const auto caller = std::this_thread::get_id();
    bool elsewhere = false;
    platform::SetMessageHandler([&] {
        ++calls;
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
    });
    TDataBase::CreateScan("c:", tree_.path().string(), 4);
    platform::SetMessageHandler(nullptr);
    EXPECT_GE(calls, 1);
    EXPECT_FALSE(elsewhere) << "only the calling thread may run the window's handlers";
}

#ifndef _WIN32 // mounted file systems of Linux
// A virtual file system mounted inside the walked tree keeps its folder's entry, with nothing
// counted below it. /dev/pts is such a mount on most systems.
TEST_F(ScanTest, DoesNotEnterVirtualFileSystems) {
    struct stat dev {
    }, pts{};
    if (::stat("/dev", &dev) != 0 || ::stat("/dev/pts", &pts) != 0 || dev.st_dev == pts.st_dev)
        GTEST_SKIP() << "/dev/pts is no mount of its own here";
    const auto base = TDataBase::CreateScan("c:", "/dev");
    bool seen = false;
    for (std::size_t i = 0; i < base->size(); ++i) {
        const std::string_view path = base->Folders()[i];
        EXPECT_FALSE(path.starts_with("c:\\pts\\")) << path;
        if (path == "c:\\pts") {
            seen = true;
            EXPECT_EQ(base->Sizes()[i], 0);
        }
    }
    EXPECT_TRUE(seen);
}

TEST(FileSystemTypes, DisksAreEnteredOthersAreNot) {
    for (const char* disk : {"ext4", "btrfs", "xfs", "vfat", "ntfs3", "fuseblk", "zfs"})
        EXPECT_TRUE(platform::IsDiskFileSystemType(disk)) << disk;
    for (const char* other :
         {"proc", "sysfs", "tmpfs", "overlay", "nfs", "cifs", "fuse.sshfs", "9p", "squashfs", ""})
        EXPECT_FALSE(platform::IsDiskFileSystemType(other)) << other;
}
#endif

} // namespace

namespace {

Entries ScanWith(const fs::path& root, unsigned threads) {
    const auto base = TDataBase::CreateScan("c:", root.string(), threads);
    Entries entries;
    for (std::size_t i = 0; i < base->size(); ++i)
        entries.emplace_back(base->Folders()[i], base->Sizes()[i]);
    return entries;
}

// A tree whose shape stresses the pool: wide levels, a deep chain, empty folders.
void GrowShapedTree(const fs::path& root, int wide, int deep) {
    for (int i = 0; i < wide; ++i) {
        const fs::path folder = root / ("W" + std::to_string(i));
        fs::create_directories(folder / "empty");
        WriteFile(folder / "f", std::string(static_cast<std::size_t>(i), 'x'));
        for (int k = 0; k < i % 7; ++k)
            WriteFile(folder / ("s" + std::to_string(k)) / "g",
                      std::string(static_cast<std::size_t>(k + i), 'y'));
    }
    fs::path chain = root;
    for (int level = 0; level < deep; ++level) {
        chain /= "d";
        fs::create_directory(chain);
        WriteFile(chain / "z", std::string(static_cast<std::size_t>(level % 13), 'z'));
    }
}

TEST_F(ScanTest, ThreadsGiveExactlyTheEntriesOfOneThread) {
    std::mt19937 random(4242);
    GrowTree(tree_.path() / "random", random, 6);
    GrowShapedTree(tree_.path() / "shaped", 300, 120);
    fs::create_directory(tree_.path() / "bare");
    for (const char* part : {"", "random", "shaped", "bare"}) {
        const fs::path root = tree_.path() / part;
        const Entries serial = ScanWith(root, 1);
        for (unsigned threads : {2u, 8u, 32u})
            ASSERT_EQ(ScanWith(root, threads), serial) << part << " with " << threads << " threads";
    }
}

TEST_F(ScanTest, ThreadsKeepTheRulesForUnlistableFolders) {
    GrowShapedTree(tree_.path(), 40, 10);
    platform::testing::SetOpenFolderFault(
        [](std::string_view name) { return name == "W7" || name == "s2" ? EACCES : 0; });
    const Entries serial = ScanWith(tree_.path(), 1);
    EXPECT_EQ(ScanWith(tree_.path(), 8), serial);
    for (const auto& [path, bytes] : serial)
        EXPECT_FALSE(path.starts_with("c:\\w7\\")) << path;
}

} // namespace
