#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "database/TDataBase.h"
#include "database/Walk.h"
#include "platform/Folder.h"
#include "platform/Platform.h"
#include "report/Report.h"

#ifndef _WIN32
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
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

void GrowShapedTree(const fs::path& root, int wide, int deep);

Entries EntriesOf(const TDataBase& base) {
    Entries entries;
    for (std::size_t i = 0; i < base.size(); ++i)
        entries.emplace_back(base.Folders()[i], base.Sizes()[i]);
    return entries;
}

TDataBase::ScanOptions Threads(unsigned threads, const platform::FolderSource* source = nullptr) {
    TDataBase::ScanOptions options;
    options.threads = threads;
    options.source = source;
    return options;
}

class ScanTest : public ::testing::Test {
protected:
    TempFolder tree_;
};

TEST_F(ScanTest, FilesOfTheRootOnly) {
    WriteFile(tree_.path() / "a", std::string(100, 'a'));
    WriteFile(tree_.path() / "b", std::string(20, 'b'));
    EXPECT_EQ(Scan(tree_.path(), "C:"), (Entries{{"c:", 120}}));
}

TEST_F(ScanTest, PostOrderWithCountsOfDirectFilesOnly) {
    WriteFile(tree_.path() / "data/f", std::string(7, 'x'));
    WriteFile(tree_.path() / "data/sub/g", std::string(5, 'x'));
    EXPECT_EQ(Scan(tree_.path()), (Entries{{"c:\\data\\sub", 5}, {"c:\\data", 7}, {"c:", 0}}));
}

// A drive that ignores letter case (Windows) stores names with the bytes A-Z lowered, and
// nothing else (É keeps its case); a drive that tells case apart stores names as they are, so
// that folders differing only in case stay apart. The drive's letter is lower-case either way.
TEST_F(ScanTest, EmptyFoldersHiddenNamesAndLetterCase) {
    fs::create_directories(tree_.path() / "Empty");
    fs::create_directories(tree_.path() / "Only/Folders");
    WriteFile(tree_.path() / ".Hidden/.file", "abc");
    WriteFile(tree_.path() / fs::path(u8"Program Files/\xC3\x89T\xC3\x89/x"), "12"); // UTF-8
    using database::NameCase;
    struct Case {
        NameCase nameCase;
        Entries entries;
    };
    std::vector<Case> cases = {
        {NameCase::Lowered,
         {{"c:", 0},
          {"c:\\.hidden", 3},
          {"c:\\empty", 0},
          {"c:\\only", 0},
          {"c:\\only\\folders", 0},
          {"c:\\program files", 0},
          {"c:\\program files\\\xC3\x89t\xC3\x89", 2}}},
        {NameCase::AsTheyAre,
         {{"c:", 0},
          {"c:\\.Hidden", 3},
          {"c:\\Empty", 0},
          {"c:\\Only", 0},
          {"c:\\Only\\Folders", 0},
          {"c:\\Program Files", 0},
          {"c:\\Program Files\\\xC3\x89T\xC3\x89", 2}}},
    };
#ifndef _WIN32 // one and the same folder on Windows
    WriteFile(tree_.path() / "Mixed/a", "1");
    WriteFile(tree_.path() / "mixed/a", "22");
    cases[0].entries.insert(cases[0].entries.end(), {{"c:\\mixed", 1}, {"c:\\mixed", 2}});
    cases[1].entries.insert(cases[1].entries.end(), {{"c:\\Mixed", 1}, {"c:\\mixed", 2}});
#endif
    for (Case& c : cases) {
        TDataBase::ScanOptions options;
        options.nameCase = c.nameCase;
        Entries entries = EntriesOf(*TDataBase::CreateScan("C:", tree_.path().string(), options));
        std::sort(entries.begin(), entries.end());
        std::sort(c.entries.begin(), c.entries.end());
        EXPECT_EQ(entries, c.entries) << (c.nameCase == NameCase::Lowered ? "lowered" : "as is");
    }
#ifdef _WIN32
    const NameCase ofThisSystem = NameCase::Lowered;
#else
    const NameCase ofThisSystem = NameCase::AsTheyAre;
#endif
    EXPECT_EQ(database::NameCaseOf(tree_.path().string()), ofThisSystem);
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
    const testsupport::FailingFolders locked(
        [](std::string_view name) { return name == "locked" ? EACCES : 0; });
    for (unsigned threads : {1u, 8u}) {
        const auto base =
            TDataBase::CreateScan("c:", tree_.path().string(), Threads(threads, &locked));
        const Entries entries = EntriesOf(*base);
        const std::map<std::string, std::int64_t> byPath(entries.begin(), entries.end());
        EXPECT_EQ(byPath, (std::map<std::string, std::int64_t>{
                              {"c:", 0}, {"c:\\locked", 0}, {"c:\\open", 2}}));
        ASSERT_EQ(base->Unreadable().size(), 1u) << "the walk tells which folder it could not read";
        EXPECT_EQ(base->Unreadable()[0].path, "c:\\locked");
        EXPECT_EQ(base->Unreadable()[0].hostPath, (tree_.path() / "locked").string());
        EXPECT_EQ(base->Unreadable()[0].error, EACCES);
    }
}

// A missing drive taken as one folder at 0 would show every folder as deleted, and the next
// save as default would wipe the real baseline.
TEST_F(ScanTest, ARootThatCannotBeOpenedFailsTheWalk) {
    const std::string missing = (tree_.path() / "missing").string();
    for (unsigned threads : {1u, 8u}) {
        try {
            TDataBase::CreateScan("d:", missing, Threads(threads));
            ADD_FAILURE() << "no failure";
        } catch (const platform::FileError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "cannot read drive d: (" + missing + "): " + platform::ErrorText(ENOENT));
        }
    }
    const platform::FixedDrives drives({{'d', missing}});
    EXPECT_THROW(TDataBase::CreateScan("d:", drives), platform::FileError);
    try {
        TDataBase::CreateScan("e:", drives);
        ADD_FAILURE() << "no failure";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(std::string(error.what()), "drive e: is not present");
    }
}

// Running out of handles or memory, or an I/O error, is no unreadable folder: a base cut short
// would pass for a drive that shrank.
TEST_F(ScanTest, FailuresOfTheSystemFailTheWalk) {
    GrowShapedTree(tree_.path(), 20, 5);
    for (const int error : {EMFILE, ENFILE, ENOMEM, EIO}) {
        const testsupport::FailingFolders failing(
            [error](std::string_view name) { return name == "s3" ? error : 0; });
        for (unsigned threads : {1u, 8u}) {
            try {
                TDataBase::CreateScan("c:", tree_.path().string(), Threads(threads, &failing));
                ADD_FAILURE() << "no failure for " << std::strerror(error);
            } catch (const platform::FileError& failure) {
                const std::string text = failure.what();
                // Windows stores names lowered, as its volumes ignore letter case.
                EXPECT_TRUE(text.starts_with(platform::IgnoresLetterCase(tree_.path().string())
                                                 ? "cannot read c:\\w"
                                                 : "cannot read c:\\W"))
                    << text;
                EXPECT_TRUE(text.ends_with("s3): " + platform::ErrorText(error))) << text;
            }
        }
    }
}

#ifndef _WIN32 // Windows: paths longer than MAX_PATH, in the Windows tests
TEST_F(ScanTest, PathsLongerThanTheSystemLimit) {
    const std::string name(200, 'N');
    fs::path deep = tree_.path();
    std::string expected = "c:";
    for (int level = 0; level < 30; ++level) { // about 6000 bytes of path
        deep /= name;
        expected += "\\" + name;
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
        if (database::NameCaseOf(root.string()) == database::NameCase::Lowered) {
            for (char& c : text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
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

// The calling thread keeps the window live while the pool walks, and only it runs the window's
// handlers; a cancel asked for from a handler stops the walk.
TEST_F(ScanTest, LetsTheWindowBreatheAndCancel) {
    fs::create_directories(tree_.path() / "a/b");
    fs::create_directories(tree_.path() / "c");
    const auto caller = std::this_thread::get_id();
    for (unsigned threads : {1u, 4u}) {
        int calls = 0;
        bool elsewhere = false;
        platform::SetMessageHandler([&] {
            ++calls;
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
        });
        database::WalkProgress progress;
        TDataBase::ScanOptions options = Threads(threads);
        options.progress = &progress;
        const auto base = TDataBase::CreateScan("c:", tree_.path().string(), options);
        EXPECT_GE(calls, 1);
        EXPECT_FALSE(elsewhere) << "only the calling thread may run the window's handlers";
        EXPECT_EQ(progress.folders.load(), base->size()) << "every folder listed is counted";

        platform::SetMessageHandler([&progress] { progress.cancel = true; });
        EXPECT_THROW(TDataBase::CreateScan("c:", tree_.path().string(), options),
                     database::WalkCancelled);
        platform::SetMessageHandler(nullptr);
    }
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
        const std::string path = base->Folders()[i];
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

Entries ScanWith(const fs::path& root, unsigned threads,
                 const platform::FolderSource* source = nullptr) {
    return EntriesOf(*TDataBase::CreateScan("c:", root.string(), Threads(threads, source)));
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
    const testsupport::FailingFolders locked(
        [](std::string_view name) { return name == "W7" || name == "s2" ? EACCES : 0; });
    const Entries serial = ScanWith(tree_.path(), 1, &locked);
    EXPECT_EQ(ScanWith(tree_.path(), 8, &locked), serial);
    for (const auto& [path, bytes] : serial)
        EXPECT_FALSE(path.starts_with("c:\\w7\\")) << path;
}

} // namespace

// Linux only: tmpfs, names with line-breaking bytes (no Windows file name holds them), POSIX
// calls to build a deep chain, and a descriptor limit.
#ifndef _WIN32
namespace {

// A drive on tmpfs, on overlay (a container's "/"), on a network or FUSE file system: the walk
// starts on a file system that is no disk, and must still walk all of it.
TEST(ScanOnOtherFileSystems, ATmpfsDriveIsWalkedWhole) {
    struct statfs shm {};
    if (::statfs("/dev/shm", &shm) != 0 || shm.f_type != TMPFS_MAGIC)
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    const TempFolder tree("/dev/shm");
    const fs::path& root = tree.path();
    std::mt19937 random(77);
    GrowTree(root, random, 4);
    WriteFile(root / "Top/Mid/low", "123");
    const auto expected = IndependentCount(root);
    for (unsigned threads : {1u, 8u}) {
        const Entries entries = ScanWith(root, threads);
        const std::map<std::string, std::int64_t> byPath(entries.begin(), entries.end());
        EXPECT_EQ(byPath, expected) << threads << " threads";
    }
}

// CR, LF and the byte 26 cannot stand in a line of the file; the walk stores '?' for them as
// the writer writes them, so a walk pairs with its own saved base for ever.
TEST_F(ScanTest, NamesWithLineBreakingBytesPairWithTheirSavedBase) {
    for (const char* name : {"a\rb", "c\nd", "e\x1a", "F\r\n"})
        WriteFile(tree_.path() / name / "f", "12");
    const auto fresh = TDataBase::CreateScan("c:", tree_.path().string());
    std::map<std::string, std::int64_t> byPath;
    for (const auto& [path, bytes] : EntriesOf(*fresh))
        byPath[path] = bytes;
    for (const char* stored : {"c:\\a?b", "c:\\c?d", "c:\\e?", "c:\\F??"})
        EXPECT_EQ(byPath[stored], 2) << stored;

    const TempFolder elsewhere;
    const std::string file = elsewhere / "saved.vnh";
    fresh->SaveToFile(file);
    const auto again = TDataBase::CreateScan("c:", tree_.path().string());
    const auto rows = report::CompareBases(*TDataBase::CreateLoad(file), *again);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows.size(), 3u) << rows[1].caption; // heading, separator and total only
}

// Makes a chain of `depth` folders named "d" below `root`, one handle at a time.
void MakeChain(const fs::path& root, int depth) {
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(::mkdirat(folder, "d", 0700), 0) << std::strerror(errno);
        const int child = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        ASSERT_GE(child, 0);
        folder = child;
    }
    ::close(folder);
}

// The walk holds a bounded number of open folders whatever the depth, with one thread or many.
// On tmpfs when there is one: removing a hundred thousand folders from a disk takes minutes.
TEST(ScanDepth, AChainAHundredThousandFoldersDeep) {
    constexpr int kDepth = 100'000;
    const TempFolder tree(fs::is_directory("/dev/shm") ? "/dev/shm" : "");
    MakeChain(tree.path(), kDepth);
    for (unsigned threads : {1u, 8u}) {
        std::size_t entries = 0;
        std::size_t firstLength = 0;
        database::WalkOptions options;
        options.threads = threads;
        database::Walk("c:", tree.path().string(), options,
                       [&](std::string_view path, std::uint64_t, std::uint64_t) {
                           if (entries++ == 0)
                               firstLength = path.size();
                       });
        EXPECT_EQ(entries, kDepth + 1u);
        EXPECT_EQ(firstLength, 2u + 2u * kDepth) << "the deepest folder comes first";
    }
}

// Run in a child process: the descriptor limit is lowered for good there. The walk must give
// either exactly the whole tree or a failure that says so, never a base cut short.
TEST_F(ScanTest, ALowDescriptorLimitGivesTheWholeTreeOrAFailure) {
    GrowShapedTree(tree_.path(), 200, 40);
    const std::size_t whole = ScanWith(tree_.path(), 8).size();
    for (const rlim_t limit : {rlim_t{12}, rlim_t{24}, rlim_t{64}}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const struct rlimit low { limit, limit };
            ::setrlimit(RLIMIT_NOFILE, &low);
            int status = 3;
            try {
                status = ScanWith(tree_.path(), 8).size() == whole ? 0 : 1;
            } catch (const platform::FileError& error) {
                status = std::string(error.what()).ends_with(std::strerror(EMFILE)) ? 0 : 2;
            } catch (...) {
            }
            ::_exit(status);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "limit " << limit;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "limit " << limit << ": 1 is a base cut short";
    }
}

} // namespace
#endif

#ifndef _WIN32
namespace {

// The room a tree takes as the system tells it, entry by entry: every folder's own blocks, and
// each file's blocks once, however many names it has.
std::int64_t RoomOnDisk(const fs::path& root) {
    std::set<std::pair<dev_t, ino_t>> seen;
    std::int64_t room = 0;
    const auto add = [&](const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        if (S_ISDIR(info.st_mode) || seen.emplace(info.st_dev, info.st_ino).second)
            room += static_cast<std::int64_t>(info.st_blocks) * 512;
    };
    add(root);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        add(entry.path());
    return room;
}

std::int64_t Total(const TDataBase& base, database::Measure measure) {
    std::int64_t total = 0;
    for (const TDataBase::Count size : base.Sizes(measure))
        total += size;
    return total;
}

// Hard links within a folder, across folders and at several depths, a sparse file, small files
// that take whole blocks, and an empty folder: the drive's room on disk is the system's, each
// file's once, while the lengths count every name.
TEST_F(ScanTest, TheRoomOnDiskCountsEachFileOnceAndAgreesWithTheSystem) {
    WriteFile(tree_.path() / "a/f", std::string(100'000, 'x'));
    for (const char* name : {"a/g", "b/f1", "b/f2", "c/deep/er/f3"}) {
        fs::create_directories((tree_.path() / name).parent_path());
        fs::create_hard_link(tree_.path() / "a/f", tree_.path() / name);
    }
    WriteSparseFile(tree_.path() / "s/image", std::int64_t{1} << 30);
    for (int i = 0; i < 10; ++i)
        WriteFile(tree_.path() / "small" / std::to_string(i), "1");
    fs::create_directories(tree_.path() / "empty");

    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        const auto base = TDataBase::CreateScan("c:", tree_.path().string(), Threads(threads));
        ASSERT_TRUE(base->Holds(database::Measure::Disk));
        EXPECT_EQ(Total(*base, database::Measure::Disk), RoomOnDisk(tree_.path()));
        EXPECT_EQ(Total(*base, database::Measure::Length),
                  5 * 100'000 + (std::int64_t{1} << 30) + 10);
        std::map<std::string, std::int64_t> disk;
        for (std::size_t i = 0; i < base->size(); ++i)
            disk[base->Folders()[i]] = base->Sizes(database::Measure::Disk)[i];
        struct stat sparse {};
        ASSERT_EQ(::lstat((tree_.path() / "s/image").c_str(), &sparse), 0);
        struct stat folder {};
        ASSERT_EQ(::lstat((tree_.path() / "s").c_str(), &folder), 0);
        EXPECT_EQ(disk["c:\\s"], (sparse.st_blocks + folder.st_blocks) * 512)
            << "a hole takes no room";
        // The five names share one file's blocks, which count where the first of them comes.
        std::int64_t linked = 0;
        const std::pair<const char*, const char*> linkFolders[] = {
            {"c:\\a", "a"}, {"c:\\b", "b"}, {"c:\\c\\deep\\er", "c/deep/er"}};
        for (const auto& [stored, host] : linkFolders) {
            struct stat own {};
            ASSERT_EQ(::lstat((tree_.path() / host).c_str(), &own), 0);
            linked += disk[stored] - own.st_blocks * 512;
        }
        struct stat file {};
        ASSERT_EQ(::lstat((tree_.path() / "a/f").c_str(), &file), 0);
        EXPECT_EQ(linked, file.st_blocks * 512);
    }
}

} // namespace
#endif
