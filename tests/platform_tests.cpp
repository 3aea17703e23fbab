#include <chrono>
#include <clocale>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/AtomicFileWriter.h"
#include "platform/FindOnDisk.h"
#include "platform/LineReader.h"
#include "platform/Places.h"
#include "platform/Platform.h"
#ifdef _WIN32
#include "platform/win32/Wide.h"
#else
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

// Half a byte-order mark is text. Windows takes text that is no UTF-8 in the ANSI code page, as
// an older program there wrote it.
#ifdef _WIN32
constexpr const char* kHalfAMarkRead = "\xC3\xAF\xC2\xBB"
                                       "a";
#else
constexpr const char* kHalfAMarkRead = "\xEF\xBB"
                                       "a";
#endif

std::vector<std::string> ReadLines(const std::string& path, std::size_t blockSize) {
    platform::LineReader reader(path, blockSize);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(line))
        lines.emplace_back(line);
    return lines;
}

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class LineRules : public ::testing::TestWithParam<LineCase> {};

// Every case is read with tiny blocks too, so that CR LF pairs and lines cross block edges.
TEST_P(LineRules, SplitsLikeTheDatabaseFileDoes) {
    TempFolder folder;
    const std::string file = folder / "lines.txt";
    testsupport::WriteFile(file, GetParam().bytes);
    for (std::size_t blockSize : {1u, 2u, 3u, 1u << 20})
        EXPECT_EQ(ReadLines(file, blockSize), GetParam().lines) << "block size " << blockSize;
}

INSTANTIATE_TEST_SUITE_P(
    Platform, LineRules,
    ::testing::Values(
        LineCase{"Empty", "", {}}, LineCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
        LineCase{"NoEndOnLastLine", "a\r\nb", {"a", "b"}}, LineCase{"LoneCr", "a\rb\r", {"a", "b"}},
        LineCase{"LoneLfStaysInLineWhenTheFirstEndIsCr", "a\r\nb\nc\r\n", {"a", "b\nc"}},
        LineCase{"LfLinesWhenTheFirstEndIsLfAndCrLfMixedIn", "a\nb\r\n\nc", {"a", "b", "", "c"}},
        LineCase{"LfLinesWithTheEndOfFileByte", "a\nb=6\x1a\nc\n", {"a", "b=6"}},
        LineCase{"ByteOrderMarkSkipped",
                 "\xEF\xBB\xBF"
                 "a\r\nb",
                 {"a", "b"}},
        LineCase{"ByteOrderMarkAndLf",
                 "\xEF\xBB\xBF"
                 "a\nb\n",
                 {"a", "b"}},
        LineCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", {}},
        LineCase{"HalfAByteOrderMarkIsText",
                 "\xEF\xBB"
                 "a\n",
                 {kHalfAMarkRead}},
        LineCase{"EmptyLinesKept", "\r\n\r\na\r\n", {"", "", "a"}},
        LineCase{"CrCrLf", "a\r\r\n", {"a", ""}},
        LineCase{"EndOfFileByte", "a=5\x1a\r\nb=6\r\n", {"a=5"}},
        LineCase{"EndOfFileByteAfterLineEnd",
                 "a\r\n\x1a"
                 "b",
                 {"a"}},
        LineCase{"LongLine", std::string(5000, 'x') + "\r\ny", {std::string(5000, 'x'), "y"}}),
    [](const auto& test) { return std::string(test.param.name); });

#ifdef _WIN32
const std::string kNoSuchFolder = platform::win32::ErrorText(ERROR_PATH_NOT_FOUND);
#else
const std::string kNoSuchFolder = "No such file or directory";
#endif

TEST(Platform, LineReaderNamesTheFileItCannotRead) {
    try {
        platform::LineReader reader("/nonexistent-folder/x.vnh");
        FAIL() << "no error";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot read /nonexistent-folder/x.vnh: " + kNoSuchFolder);
    }
}

// A deep tree makes lines of megabytes, which read back whatever the blocks; only a name (the
// text between backslashes) longer than any file system allows marks a file as no database.
TEST(Platform, LineReaderTakesLinesOfAnyLengthButNoOverlongName) {
    constexpr std::size_t kLongest = platform::LineReader::kLongestName;
    std::string deep = "c:";
    while (deep.size() <= (std::size_t{1} << 20) + kLongest)
        deep += "\\" + std::string(1000, 'n');
    deep += "=1";
    const std::string longest = "c:\\" + std::string(kLongest, 'x');
    TempFolder folder;
    const std::string file = folder / "lines.txt";
    WriteFile(file, deep + "\r\n" + longest + "\r\n" + longest + "y\\z\r\n");
    for (std::size_t blockSize : {7u, 1u << 20}) {
        platform::LineReader reader(file, blockSize);
        std::string_view line;
        ASSERT_TRUE(reader.Next(line));
        EXPECT_TRUE(line == deep) << "block size " << blockSize;
        ASSERT_TRUE(reader.Next(line));
        EXPECT_TRUE(line == longest) << "block size " << blockSize;
        try {
            reader.Next(line);
            ADD_FAILURE() << "no error; block size " << blockSize;
        } catch (const platform::FileError& error) {
            EXPECT_EQ(std::string(error.what()),
                      file + ": line 3 holds a name longer than 64 KiB: not a database file");
        }
    }
}

// The user's locale lowers letters beyond ASCII (on Windows the system's own table, for which
// the C library's locale does not matter).
TEST(Platform, FoldCaseLowersByLocaleAndKeepsUndecodableBytes) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
#ifndef _WIN32
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
#endif
    EXPECT_EQ(platform::FoldCase("C:\\Program Files"), "c:\\program files");
    EXPECT_EQ(platform::FoldCase("\xC3\x89T\xC3\xA9"), "\xC3\xA9t\xC3\xA9"); // ÉTé -> été
    EXPECT_EQ(platform::FoldCase("\xD0\x96"), "\xD0\xB6");                   // Cyrillic Zhe
    EXPECT_EQ(platform::FoldCase("A\xFF\xC3"), "a\xFF\xC3"); // broken UTF-8 stands for itself
    std::setlocale(LC_CTYPE, saved.c_str());
}

// The C locale's formats; Windows takes its formats from the user's settings instead.
#ifndef _WIN32
TEST(Platform, DateTimeTextLeavesOutAMidnightTime) {
    const std::string saved = std::setlocale(LC_TIME, nullptr);
    std::setlocale(LC_TIME, "C");
    std::tm moment{};
    moment.tm_year = 126, moment.tm_mon = 2, moment.tm_mday = 14;
    EXPECT_EQ(platform::DateTimeText(moment), "03/14/26");
    moment.tm_hour = 21, moment.tm_min = 5, moment.tm_sec = 1;
    EXPECT_EQ(platform::DateTimeText(moment), "03/14/26 21:05:01");
    std::setlocale(LC_TIME, saved.c_str());
}

#endif

TEST(Platform, FileTimeRoundsSecondsDownToEven) {
    std::tm t{};
    t.tm_year = 126, t.tm_mon = 0, t.tm_mday = 2, t.tm_hour = 3, t.tm_min = 4, t.tm_sec = 7;
    t.tm_isdst = -1;
    EXPECT_EQ(platform::LocalFileTime(std::mktime(&t)).tm_sec, 6);
}

#ifndef _WIN32 // links as drives are a Linux idea
TEST(Platform, DrivesComeFromLinksBesideTheProgram) {
    TempFolder program, data;
    fs::create_directories(program.path() / "drives");
    fs::create_symlink(data.path(), program.path() / "drives" / "d");
    fs::create_symlink(program.path() / "missing", program.path() / "drives" / "e");
    const std::string links = program.path().string() + "/drives/";
    const platform::SystemDrives drives(links);

    EXPECT_EQ(drives.Root('c'), "/") << "c is the root when no link moves it";
    EXPECT_EQ(drives.Root('d'), links + "d");
    EXPECT_EQ(drives.Root('e'), std::nullopt) << "a broken link is no drive";
    EXPECT_EQ(drives.Mask(), (1u << 2) | (1u << 3));

    fs::create_symlink(data.path() / "file", program.path() / "drives" / "c");
    testsupport::WriteFile(data.path() / "file", "x");
    EXPECT_EQ(drives.Root('c'), std::nullopt) << "c led to a file";
}

// A copy set up by an administrator where its user cannot write: its drives stay present, and a
// link of the user's own wins.
TEST(Platform, TheUsersLinksComeBeforeTheSharedCopysLinks) {
    TempFolder shared, own, data, mine;
    fs::create_directories(shared.path() / "drives");
    fs::create_symlink(data.path(), shared.path() / "drives" / "t");
    fs::create_symlink(data.path(), shared.path() / "drives" / "u");
    fs::create_symlink(mine.path(), own.path() / "u");
    const std::string sharedLinks = shared.path().string() + "/drives/";
    const platform::SystemDrives drives(own.path().string() + "/", sharedLinks);
    EXPECT_EQ(drives.Root('t'), sharedLinks + "t");
    EXPECT_EQ(drives.Root('u'), own.path().string() + "/u");
    EXPECT_EQ(drives.Root('c'), "/");
    EXPECT_EQ(drives.Root('v'), std::nullopt);
}
#endif

TEST(Platform, FolderPartOfAPath) {
    const struct {
        std::string_view path, folder;
    } cases[] = {{"/a/b.vnh", "/a/"}, {"/b.vnh", "/"}, {"b.vnh", ""}, {"a/", "a/"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::FolderPart(c.path), c.folder) << c.path;
}

TEST(Platform, ProbeTellsFilesFromFoldersAndMissingNames) {
    TempFolder folder;
    testsupport::WriteFile(folder / "f", "x");
    EXPECT_EQ(platform::Probe(folder / "f").kind, platform::EntryKind::File);
    EXPECT_EQ(platform::Probe(folder.path().string()).kind, platform::EntryKind::Folder);
    EXPECT_EQ(platform::Probe(folder / "none").kind, platform::EntryKind::Missing);
    EXPECT_EQ(platform::Probe(folder / "f/below").kind, platform::EntryKind::Missing);
}

// ---- The atomic writer ----

class AtomicWriter : public ::testing::Test {
protected:
    [[nodiscard]] std::size_t FilesIn(const fs::path& path) const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(path), fs::directory_iterator()));
    }
    TempFolder folder_;
};

#ifndef _WIN32 // permissions of the POSIX kind
TEST_F(AtomicWriter, ReplacesTheTargetAndKeepsItsPermissions) {
    const std::string target = folder_ / "x.vnh";
    testsupport::WriteFile(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    platform::AtomicFileWriter writer(target);
    writer.Write("new ");
    writer.Write(std::string(3 << 20, 'n')); // larger than the buffer
    writer.Commit();
    EXPECT_EQ(testsupport::ReadFile(target).substr(0, 5), "new n");
    EXPECT_EQ(fs::file_size(target), 4u + (3u << 20));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(FilesIn(folder_.path()), 1u) << "no temporary file left";
}

#endif

TEST_F(AtomicWriter, AFailurePartWayLeavesTheOldFileAndNoTemporary) {
    const std::string target = folder_ / "x.vnh";
    testsupport::WriteFile(target, "old");
    const testsupport::FailingWrites faults(
        [](std::uint64_t written) { return written > 0 ? ENOSPC : 0; });
    try {
        platform::AtomicFileWriter writer(target, &faults);
        for (int i = 0; i < 4; ++i)
            writer.Write(std::string(1 << 20, 'n'));
        writer.Commit();
        FAIL() << "no error";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot write " + target + ": " + platform::ErrorText(ENOSPC));
    }
    EXPECT_EQ(testsupport::ReadFile(target), "old");
    EXPECT_EQ(FilesIn(folder_.path()), 1u);
}

TEST_F(AtomicWriter, WithoutCommitNothingChanges) {
    const std::string target = folder_ / "x.vnh";
    {
        platform::AtomicFileWriter writer(target);
        writer.Write("abandoned");
    }
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(FilesIn(folder_.path()), 0u);
}

TEST_F(AtomicWriter, RefusesAFolder) {
    fs::create_directory(folder_.path() / "dir");
    EXPECT_THROW(platform::AtomicFileWriter(folder_ / "dir"), platform::FileError);
    EXPECT_TRUE(fs::is_directory(folder_.path() / "dir"));
}

#ifndef _WIN32 // a Windows link needs a privilege; Wine shows a link to a file as a plain file
TEST_F(AtomicWriter, FollowsALink) {
    testsupport::WriteFile(folder_.path() / "real.vnh", "old");
    fs::create_symlink("real.vnh", folder_.path() / "link.vnh");
    platform::AtomicFileWriter writer(folder_ / "link.vnh");
    writer.Write("new");
    writer.Commit();
    EXPECT_TRUE(fs::is_symlink(folder_.path() / "link.vnh")) << "the link stays";
    EXPECT_EQ(testsupport::ReadFile(folder_.path() / "real.vnh"), "new");
}

#endif

} // namespace

// Links, owners, permissions, fifos, devices and killed processes of the POSIX kind.
#ifndef _WIN32
namespace {

// Nobody can make this program overwrite a file by planting a link where it saves: a link is
// followed only when it belongs to the user running the program.
TEST_F(AtomicWriter, RefusesALinkThatBelongsToAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    const std::string victim = folder_ / "victim";
    testsupport::WriteFile(victim, "precious");
    const std::string link = folder_ / "x.vnh";
    fs::create_symlink(victim, link);
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0); // nobody
    for (int round = 0; round < 2; ++round) {
        try {
            if (round == 0)
                platform::AtomicFileWriter::CheckTarget(link);
            else
                platform::AtomicFileWriter writer(link);
            ADD_FAILURE() << "no error";
        } catch (const platform::FileError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "cannot write " + link + ": it is a link that belongs to another user");
        }
    }
    EXPECT_EQ(testsupport::ReadFile(victim), "precious");
}

// Every link on the way to the saved file counts, not only the target itself: a link that
// another user planted anywhere on the way is refused and named, while links of root's (the
// user running these tests) are followed, also where they lead on to another user's link.
TEST_F(AtomicWriter, RefusesAnotherUsersLinkAnywhereOnTheWay) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    const fs::path top = folder_.path();
    const auto planted = [&top](const std::string& name, const std::string& leadsTo) {
        fs::create_symlink(leadsTo, top / name);
        ASSERT_EQ(::lchown((top / name).c_str(), 65534, 65534), 0); // nobody
    };
    fs::create_directories(top / "shared");
    fs::create_directories(top / "victim");
    testsupport::WriteFile(top / "victim/c.vnh", "precious");
    planted("shared/reports", (top / "victim").string());
    planted("shared/up", "../victim");
    fs::create_symlink(top / "shared/reports", top / "mine");
    fs::create_symlink("reports/c.vnh", top / "shared/own.vnh");
    fs::create_symlink(top / "victim", top / "straight");
    const struct {
        std::string target, link; // link: the one refused, or empty when the save goes through
    } cases[] = {
        {"shared/reports/c.vnh", "shared/reports"},
        {"shared/up/c.vnh", "shared/up"},
        {"shared/../shared/reports/c.vnh", "shared/../shared/reports"},
        {"mine/c.vnh", "shared/reports"},     // root's link leads on to nobody's
        {"shared/own.vnh", "shared/reports"}, // so does root's link as the target itself
        {"shared/reports/../c.vnh", "shared/reports"},
        {"straight/c.vnh", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string target = (top / c.target).string();
        const std::string expected = "cannot write " + (top / c.link).string() +
                                     ": it is a link that belongs to another user";
        for (int round = 0; round < 2; ++round) {
            try {
                if (round == 0) {
                    platform::AtomicFileWriter::CheckTarget(target);
                } else {
                    platform::AtomicFileWriter writer(target);
                    writer.Write("saved");
                    writer.Commit();
                }
                EXPECT_EQ(c.link, "") << "no error";
            } catch (const platform::FileError& error) {
                EXPECT_EQ(std::string(error.what()), expected);
            }
        }
        EXPECT_EQ(testsupport::ReadFile(top / "victim/c.vnh"),
                  c.link.empty() ? "saved" : "precious");
    }
}

// The sync of the folder after the rename is what makes the rename last; when it fails, the save
// has failed, and the message says that the new file is there all the same.
TEST_F(AtomicWriter, AFailedSyncOfTheFolderFailsTheSave) {
    struct FailingFolderSync final : platform::WriteFaults {
        [[nodiscard]] int BeforeWrite(std::uint64_t) const override { return 0; }
        [[nodiscard]] int BeforeFolderSync() const override { return EIO; }
    } faults;
    const std::string target = folder_ / "x.vnh";
    testsupport::WriteFile(target, "old");
    platform::AtomicFileWriter writer(target, &faults);
    writer.Write("new");
    try {
        writer.Commit();
        ADD_FAILURE() << "no error";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot write " + target +
                      ": the new file is in place, but its folder could not be synced to disk, so "
                      "a crash may still undo the save (Input/output error)");
    }
    EXPECT_EQ(testsupport::ReadFile(target), "new");
    EXPECT_EQ(FilesIn(folder_.path()), 1u);
}

TEST_F(AtomicWriter, ANewFileIsTheOwnersAloneAndLongNamesSave) {
    const std::string name(255, 'n');
    const std::string target = folder_ / name;
    platform::AtomicFileWriter writer(target);
    writer.Write("x");
    writer.Commit();
    EXPECT_EQ(testsupport::ReadFile(target), "x");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(FilesIn(folder_.path()), 1u);
}

TEST_F(AtomicWriter, TargetsThatAreNoRegularFileAreRefusedUpFront) {
    const std::string fifo = folder_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string target, reason;
    } cases[] = {{folder_.path().string(), "Is a directory"},
                 {fifo, "not a regular file"},
                 {"/dev/null", "not a regular file"}};
    for (const auto& c : cases) {
        try {
            platform::AtomicFileWriter::CheckTarget(c.target);
            ADD_FAILURE() << "no error for " << c.target;
        } catch (const platform::FileError& error) {
            EXPECT_EQ(std::string(error.what()), "cannot write " + c.target + ": " + c.reason);
        }
    }
}

// A save killed at any moment leaves the whole old file or the whole new one. Its temporary has
// no name until the instant before the rename; a kill in that instant leaves it, whole, for the
// next save to remove once it is old.
TEST_F(AtomicWriter, ASaveKilledAnywhereLeavesOneWholeFile) {
    const std::string target = folder_ / "x.vnh";
    const std::string before(1 << 20, 'o');
    const std::string after(3 << 20, 'n');
    testsupport::WriteFile(target, before);
    std::mt19937 random(5);
    for (int round = 0; round < 50; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                platform::AtomicFileWriter writer(target, nullptr, false);
                writer.Write(round % 2 == 0 ? after : before);
                writer.Commit();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string now = testsupport::ReadFile(target);
        ASSERT_TRUE(now == before || now == after) << "round " << round << ": " << now.size();
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            if (entry.path() == target)
                continue;
            EXPECT_TRUE(entry.path().filename().string().starts_with(".vnh-")) << entry.path();
            const std::string left = testsupport::ReadFile(entry.path());
            EXPECT_TRUE(left == before || left == after) << "round " << round;
            fs::remove(entry.path());
        }
    }
}

TEST_F(AtomicWriter, TemporariesLeftByKilledSavesGoOnceTheyAreOld) {
    const std::string old = folder_ / ".vnh-0123456789";
    const std::string fresh = folder_ / ".vnh-abcdefghij";
    const std::string mine = folder_ / ".vnh-old-but-not-ours";
    for (const std::string& file : {old, fresh, mine})
        testsupport::WriteFile(file, "left");
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(old, hourAgo);
    fs::last_write_time(mine, hourAgo);
    platform::AtomicFileWriter writer(folder_ / "x.vnh");
    writer.Write("x");
    writer.Commit();
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh)) << "a save may be writing it now";
    EXPECT_TRUE(fs::exists(mine)) << "not a name the writer gives";
}

} // namespace
#endif

// A path of UTF-8 text, also where narrow paths mean another code page (Windows).
fs::path Utf8Path(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

TEST(Platform, FindFolderOnDiskGoesBackFromALoweredPathToTheRealFolder) {
    const TempFolder root;
    for (const char* folder : {"Home/Anna/Videos", "Home/anna", "Home/ANNA", "Média/Été", "x"})
        fs::create_directories(root.path() / Utf8Path(folder));
    WriteFile(root.path() / "Home" / "notes", "a file, not a folder");
    const std::string top = fs::canonical(root.path()).string();
    const struct {
        const char* stored;
        std::optional<std::string> found; // relative to the root
    } cases[] = {
        {"", ""},
        {"\\x", "x"},
        {"\\home\\anna\\videos", "Home/Anna/Videos"}, // only Anna holds videos
        {"\\home\\anna", "Home/anna"},                // the exact name comes first
        {"\\HOME\\ANNA", "Home/ANNA"},
        {"\\média\\été", "Média/Été"},   // letters outside ASCII fold too
        {"\\home\\notes", std::nullopt}, // a file is no folder
        {"\\home\\gone", std::nullopt},
        {"\\x\\..\\home", std::nullopt}, // never leads out of the drive
    };
    // Where letter case makes no difference to the file system (Windows), Anna, anna and ANNA
    // are one folder, and only the cases that need no such siblings apply.
    const bool caseMatters = !fs::equivalent(root.path() / "Home/Anna", root.path() / "Home/anna");
    std::setlocale(LC_ALL, "C.UTF-8");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string_view stored = c.stored;
        if (!caseMatters && (stored == "\\home\\anna" || stored == "\\HOME\\ANNA"))
            continue;
        const std::optional<std::string> found = platform::FindFolderOnDisk(top, c.stored);
        if (!c.found) {
            EXPECT_EQ(found, std::nullopt);
            continue;
        }
        const std::u8string path = (fs::path(top) / Utf8Path(*c.found)).make_preferred().u8string();
        const std::string expected = c.found->empty() ? top : std::string(path.begin(), path.end());
        EXPECT_EQ(found, expected);
    }
    std::setlocale(LC_ALL, "C");
}

// ---- Where a copy keeps its files ----

// A copy unpacked where the user may not write (Program Files, /opt) could never save a
// baseline beside itself: it keeps them per user, as an installed copy does.
TEST(Places, APortableCopyThatCannotWriteBesideItselfKeepsItsFilesPerUser) {
#ifdef _WIN32
    const std::string perUser = "C:\\Users\\Anna\\AppData\\Local\\Varnhold\\default\\";
#else
    const std::string perUser = "/data/varnhold/default/";
#endif
    const platform::Environment environment = [](const char* name) -> std::string {
        const std::string wanted = name;
        if (wanted == "LOCALAPPDATA")
            return "C:\\Users\\Anna\\AppData\\Local";
        if (wanted == "XDG_DATA_HOME")
            return "/data";
        return wanted == "XDG_CONFIG_HOME" ? "/config" : "";
    };
    struct Case {
        const char* what;
        bool marked;       // the file "portable" beside the programs
        bool baselines;    // a "default" folder beside the programs
        bool writable;     // what the system says of the folder asked about
        bool portable;     // the outcome
        const char* asked; // the folder asked about, below the program folder
    };
    const Case cases[] = {
        {"unpacked where the user writes", true, false, true, true, ""},
        {"unpacked into a folder of the administrator", true, false, false, false, ""},
        {"its baselines' folder decides when it is there", false, true, false, false, "default"},
        {"a writable baselines' folder in a locked one", false, true, true, true, "default"},
        {"installed", false, false, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder copy;
        if (c.marked)
            WriteFile(copy.path() / "portable", "");
        if (c.baselines)
            fs::create_directories(copy.path() / "default");
        const std::string program = copy.path().string() + platform::kPathSeparator;
        std::vector<std::string> asked;
        const platform::Places places =
            platform::LocatePlaces(program, environment, [&](const std::string& folder) {
                asked.push_back(folder);
                return c.writable;
            });
        EXPECT_EQ(places.portable, c.portable);
        EXPECT_EQ(places.baselineFolder,
                  c.portable ? program + "default" + platform::kPathSeparator : perUser);
        EXPECT_EQ(places.helpFile, program + "ReadMe.txt");
#ifndef _WIN32
        // A locked copy's drives, set up by whoever could write there, stay its drives.
        EXPECT_EQ(places.sharedDrivesFolder,
                  c.portable || (!c.marked && !c.baselines) ? "" : program + "drives/");
#endif
        if (c.asked == nullptr) {
            EXPECT_TRUE(asked.empty()) << asked.front();
        } else {
            std::string folder = program + c.asked;
            if (*c.asked != '\0')
                folder += platform::kPathSeparator;
            EXPECT_EQ(asked, std::vector<std::string>{folder});
        }
    }
}

#ifndef _WIN32
// A service's environment names no home (systemd without User=, a monitoring system's checks):
// an installed copy then keeps its files in the home the user database gives, as the same user
// does in a login shell, never beside the program.
TEST(Places, WithoutAHomeTheUserDatabaseGivesIt) {
    const passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    const std::string home = std::string(account->pw_dir) + "/";
    const struct {
        const char* what;
        const char* home; // HOME, or nullptr when it is not set
        std::string data, config;
    } cases[] = {
        {"HOME is not set", nullptr, home + ".local/share/", home + ".config/"},
        {"HOME is empty", "", home + ".local/share/", home + ".config/"},
        {"HOME is set", "/elsewhere", "/elsewhere/.local/share/", "/elsewhere/.config/"},
    };
    const TempFolder copy; // installed: nothing marks it portable
    const std::string program = copy.path().string() + "/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::Environment environment = [&](const char* name) -> std::string {
            return std::string_view(name) == "HOME" && c.home != nullptr ? c.home : "";
        };
        const platform::Places places =
            platform::LocatePlaces(program, environment, [](const std::string&) { return true; });
        EXPECT_FALSE(places.portable);
        EXPECT_EQ(places.baselineFolder, c.data + "varnhold/default/");
        EXPECT_EQ(places.drivesFolder, c.config + "varnhold/drives/");
    }
}
#endif

// The system's answer for a folder this user writes and for one that is not there.
TEST(Places, TheSystemTellsAWritableFolder) {
    const TempFolder folder;
    EXPECT_TRUE(platform::SystemFolderWritable(folder.path().string()));
    EXPECT_TRUE(fs::is_empty(folder.path())) << "the test leaves nothing behind";
    EXPECT_FALSE(platform::SystemFolderWritable((folder.path() / "gone").string()));
}

// Stored names are copied eight bytes at a time: every place of a backslash within and across
// those eight, runs of them, and a root that ends in a separator, against a copy byte by byte.
TEST(StoredNames, JoinToAFolderWithEveryBackslashInItsPlace) {
    const auto byteByByte = [](std::string folder, std::string_view below) {
        for (const char c : below) {
            if (c != '\\')
                folder += c;
            else if (folder.empty() || !platform::IsPathSeparator(folder.back()))
                folder += platform::kPathSeparator;
        }
        return folder;
    };
    const std::string separator(1, platform::kPathSeparator);
    for (const std::string& root : {std::string{}, std::string{"/srv"}, "/srv" + separator}) {
        for (std::size_t length = 0; length <= 20; ++length) {
            for (std::size_t first = 0; first <= length; ++first) {
                for (std::size_t run = 1; run <= 3; ++run) {
                    std::string below(length, 'n');
                    below.insert(first, std::string(run, '\\'));
                    SCOPED_TRACE(root + " + " + below);
                    EXPECT_EQ(platform::JoinStoredNames(root, below), byteByByte(root, below));
                }
            }
        }
        // Names of every length up to nine, so that several backslashes share eight bytes.
        for (std::size_t name = 0; name <= 9; ++name) {
            std::string below;
            while (below.size() < 40)
                below += '\\' + std::string(name, 'n');
            SCOPED_TRACE(root + " + " + below);
            EXPECT_EQ(platform::JoinStoredNames(root, below), byteByByte(root, below));
        }
    }
}
