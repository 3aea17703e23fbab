#include <algorithm>
#include <chrono>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "database/NumberReader.h"
#include "database/TDataBase.h"
#include "platform/LineReader.h"
#include "platform/Platform.h"

#ifdef _WIN32
#include "platform/win32/Wide.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using testsupport::TempFolder;

namespace {

// The file of the running program: a file that is there and is no database.
std::string RunningProgram() {
#ifdef _WIN32
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return platform::win32::Narrow(path);
#else
    return "/proc/self/exe";
#endif
}

using Entries = std::vector<std::pair<std::string, std::int64_t>>;

// Half a byte-order mark is text. Windows takes text that is no UTF-8 in the ANSI code page, as
// an older program there wrote it.
#ifdef _WIN32
constexpr const char* kHalfAMarkRead = "\xC3\xAF\xC2\xBB"
                                       "c:";
#else
constexpr const char* kHalfAMarkRead = "\xEF\xBB"
                                       "c:";
#endif

Entries EntriesOf(const TDataBase& base) {
    Entries entries;
    for (std::size_t i = 0; i < base.size(); ++i)
        entries.emplace_back(base.Folders()[i], base.Sizes()[i]);
    return entries;
}

class DatabaseFile : public ::testing::Test {
protected:
    void SetUp() override {
        savedTimeLocale_ = std::setlocale(LC_TIME, nullptr);
        std::setlocale(LC_TIME, "C");
    }
    void TearDown() override { std::setlocale(LC_TIME, savedTimeLocale_.c_str()); }

    // Writes `bytes` as a file dated 2026-03-14 21:05:07 local time.
    std::string FileWith(const std::string& bytes) {
        const std::string file = folder_ / "base.vnh";
        testsupport::WriteFile(file, bytes);
        std::tm t{};
        t.tm_year = 126, t.tm_mon = 2, t.tm_mday = 14, t.tm_hour = 21, t.tm_min = 5, t.tm_sec = 7;
        t.tm_isdst = -1;
        const std::time_t when = std::mktime(&t);
        fs::last_write_time(file, fs::file_time_type::clock::from_sys(
                                      std::chrono::system_clock::from_time_t(when)));
        return file;
    }
    // The time text of that moment, seconds rounded down to even.
    static std::string FileTimeText() {
        std::tm t{};
        t.tm_year = 126, t.tm_mon = 2, t.tm_mday = 14, t.tm_hour = 21, t.tm_min = 5, t.tm_sec = 6;
        return platform::DateTimeText(t);
    }

    TempFolder folder_;
    std::string savedTimeLocale_;
};

TEST_F(DatabaseFile, ReadsLinesByTheFileRules) {
    const struct {
        const char* name;
        std::string bytes;
        std::string time;
        Entries entries;
    } cases[] = {
        {"time line and entries",
         "Time=t 1\r\nc:\\a=5\r\nc:=-7\r\n",
         "t 1",
         {{"c:\\a", 5}, {"c:", -7}}},
        {"only the time line", "Time=\r\n", "", {}},
        {"time line cut by the end-of-file byte", "Time=t\x1a\r\nc:=1\r\n", "t", {}},
        {"lower-case time is an entry", "time=5\r\n", FileTimeText(), {{"time", 5}}},
        {"split at the last =", "Time=\r\nc:\\a=b=12\r\n=7\r\n", "", {{"c:\\a=b", 12}, {"", 7}}},
        {"lines skipped",
         "Time=\r\nc:\\x=\r\nc:\\x\r\n\r\nc:\\y=1 \r\nc:\\z=2",
         "",
         {{"c:\\z", 2}}},
        {"lone CR lines", "Time=a\rc:=1\rc:\\b=2", "a", {{"c:", 1}, {"c:\\b", 2}}},
        {"CR first: a lone LF stays in the line",
         "Time=a\r\nc:\\x\ny=1\nc:=2\r\n",
         "a",
         {{"c:\\x\ny=1\nc:", 2}}},
        {"LF lines", "Time=a\nc:=1\nc:\\b=2", "a", {{"c:", 1}, {"c:\\b", 2}}},
        {"LF first: a CR stays in the line",
         "Time=a\nc:\\x\ry=1\nc:=2\n",
         "a",
         {{"c:\\x\ry", 1}, {"c:", 2}}},
        {"LF lines skipped", "Time=\n\nc:\\x\nc:=3\n\n", "", {{"c:", 3}}},
        {"end-of-file byte", "Time=\r\nc:\\a=5\x1a\r\nc:\\b=6\r\n", "", {{"c:\\a", 5}}},
        {"end-of-file byte in LF lines", "Time=\nc:\\a=5\x1a\nc:\\b=6\n", "", {{"c:\\a", 5}}},
        {"end-of-file byte before the first line end",
         "c:=4\x1a\nc:\\b=6\r\n",
         FileTimeText(),
         {{"c:", 4}}},
        {"byte-order mark", "\xEF\xBB\xBFTime=x\r\nc:=1\r\n", "x", {{"c:", 1}}},
        {"byte-order mark without a time line",
         "\xEF\xBB\xBF"
         "c:\\a=1\nc:=2\n",
         FileTimeText(),
         {{"c:\\a", 1}, {"c:", 2}}},
        {"half a byte-order mark is text",
         "\xEF\xBB"
         "c:=1\r\n",
         FileTimeText(),
         {{kHalfAMarkRead, 1}}},
        {"a byte-order mark after the start is text",
         "Time=\r\n\xEF\xBB\xBF"
         "c:=1\r\n",
         "",
         {{"\xEF\xBB\xBF"
           "c:",
           1}}},
        {"time text keeps = and blanks", "Time= a=b \r\n", " a=b ", {}},
    };
    for (const auto& c : cases) {
        const auto base = TDataBase::CreateLoad(FileWith(c.bytes));
        EXPECT_EQ(base->TimeText(), c.time) << c.name;
        EXPECT_EQ(EntriesOf(*base), c.entries) << c.name;
    }
}

// Scripts and editors write LF line ends, checkouts convert them, and editors on Windows put a
// byte-order mark before UTF-8 text: each form of a base reads as the base.
TEST_F(DatabaseFile, EveryFormOfAFileReadsAlike) {
    const std::vector<std::string> lines = {"Time=t 1", "c:\\\xC3\xA9t\xC3\xA9\\b=5",
                                            "c:\\\xC3\xA9t\xC3\xA9=-7", "c:=12"};
    const auto form = [&lines](const std::string& start, const std::string& lineEnd) {
        std::string text = start;
        for (const std::string& line : lines)
            text += line + lineEnd;
        return text;
    };
    const std::string mark = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        std::string bytes;
    } forms[] = {
        {"CR LF", form("", "\r\n")},
        {"LF", form("", "\n")},
        {"byte-order mark and CR LF", form(mark, "\r\n")},
        {"byte-order mark and LF", form(mark, "\n")},
        {"LF, the last line without one", form("", "\n").substr(0, form("", "\n").size() - 1)},
        {"LF, with CR LF mixed in by an editor",
         "Time=t 1\n" + lines[1] + "\r\n" + lines[2] + "\n" + lines[3] + "\r\n"},
    };
    const Entries entries = {
        {"c:\\\xC3\xA9t\xC3\xA9\\b", 5}, {"c:\\\xC3\xA9t\xC3\xA9", -7}, {"c:", 12}};
    for (const auto& f : forms) {
        const std::string file = FileWith(f.bytes);
        const auto base = TDataBase::CreateLoad(file, TDataBase::IfMissing::Fail);
        EXPECT_EQ(base->TimeText(), "t 1") << f.name;
        EXPECT_EQ(EntriesOf(*base), entries) << f.name;
    }
}

// A drive without a baseline has no file; a file the user names must be there.
TEST_F(DatabaseFile, NoFileGivesAnEmptyBaselineButANamedFileMustExist) {
    const std::string missing = folder_ / "missing.vnh";
    const std::string folder = folder_.path().string();
    for (const std::string& name : {missing, folder}) {
        const auto base = TDataBase::CreateLoad(name);
        EXPECT_EQ(base->size(), 0u);
        EXPECT_EQ(base->TimeText(), "");
    }
    const struct {
        std::string name, message;
    } named[] = {{missing, "cannot read " + missing + ": " + platform::ErrorText(ENOENT)},
                 {folder, "cannot read " + folder + ": Is a directory"}};
    for (const auto& c : named) {
        try {
            TDataBase::CreateLoad(c.name, TDataBase::IfMissing::Fail);
            ADD_FAILURE() << "no error for " << c.name;
        } catch (const platform::FileError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

// Taken as an empty base, anything that is not a database would show every folder as deleted.
TEST_F(DatabaseFile, WhatIsNoDatabaseIsRefused) {
    std::string random(100'000, '\0');
    std::mt19937 bytes(9);
    for (char& c : random)
        c = static_cast<char>(bytes());
    const std::string program = folder_ / "program";
    fs::copy_file(RunningProgram(), program);
    const auto file = [this](const std::string& name, const std::string& text) {
        const std::string path = folder_ / name;
        testsupport::WriteFile(path, text);
        return path;
    };
    const std::string longName(platform::LineReader::kLongestName + 1, 'x');
    const std::string kNotADatabase = "not a database file";
    const struct {
        std::string name, file, message; // the message's end
    } cases[] = {
        {"random bytes", file("random", random), kNotADatabase},
        {"a program", program, kNotADatabase},
        {"blank lines", file("blank", "\r\n\r\n"), kNotADatabase},
        {"blank LF lines", file("blank-lf", "\n\n"), kNotADatabase},
        {"a byte-order mark alone", file("mark", "\xEF\xBB\xBF"), kNotADatabase},
        // A save always writes its time line: an empty file is a copy cut short.
        {"empty file", file("empty", ""), (folder_ / "empty") + " is empty: " + kNotADatabase},
        // Every Matroska or WebM video begins with the byte that ends a database file.
        {"a video", file("movie.mkv", "\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01" + random),
         "cannot read " + (folder_ / "movie.mkv") + ": " + kNotADatabase},
        {"end-of-file byte before the time line", file("late", "\x1aTime=t\r\nc:=1\r\n"),
         "cannot read " + (folder_ / "late") + ": " + kNotADatabase},
        {"a line without names", file("line", "Time=\r\n" + std::string(2 << 20, 'x') + "=1\r\n"),
         (folder_ / "line") + ": line 2 holds a name longer than 64 KiB: " + kNotADatabase},
        {"one name too long", file("name", "Time=\r\nc:\\a=1\r\nc:\\" + longName + "\\b=1\r\n"),
         (folder_ / "name") + ": line 3 holds a name longer than 64 KiB: " + kNotADatabase},
        {"the last name and its count too long",
         file("last", "Time=\r\nc:\\" + longName.substr(3) + "=12\r\n"),
         (folder_ / "last") + ": line 2 holds a name longer than 64 KiB: " + kNotADatabase},
#ifndef _WIN32
        {"no line end for ever", "/dev/zero",
         "/dev/zero: line 1 holds a name longer than 64 KiB: " + kNotADatabase},
        {"a device that gives nothing", "/dev/null", "/dev/null is empty: " + kNotADatabase},
#endif
    };
    for (const auto& c : cases) {
        for (const auto ifMissing : {TDataBase::IfMissing::Empty, TDataBase::IfMissing::Fail}) {
            try {
                TDataBase::CreateLoad(c.file, ifMissing);
                ADD_FAILURE() << "no error for " << c.name;
            } catch (const platform::FileError& error) {
                EXPECT_TRUE(std::string(error.what()).ends_with(c.message))
                    << c.name << ": " << error.what();
            }
        }
    }
}

// However deep a tree, the walk writes its paths, and they must read back: 8,200 levels of
// 255-byte names make a line of 2 MiB, and a name may be as long as the reader takes.
TEST_F(DatabaseFile, LinesOfAnyLengthReadBack) {
    std::string deep = "c:";
    for (int level = 0; level < 8200; ++level)
        deep += "\\" + std::string(254, 'a') + static_cast<char>('0' + level % 10);
    // The last name of a line holds its count too: "=8".
    const std::string longest = "c:\\" + std::string(platform::LineReader::kLongestName - 2, 'n');
    const auto saved = TDataBase::CreateFrom("t", {deep, longest, "c:"}, {7, 8, 9});
    const std::string file = folder_ / "deep.vnh";
    saved->SaveToFile(file);
    const auto loaded = TDataBase::CreateLoad(file, TDataBase::IfMissing::Fail);
    EXPECT_EQ(loaded->TimeText(), "t");
    EXPECT_TRUE(EntriesOf(*loaded) == EntriesOf(*saved)) << "the entries differ";
}

#ifndef _WIN32 // a fifo
// A pipe is read to its end however slowly it is fed (a shell's <(...), /dev/stdin).
TEST_F(DatabaseFile, APipeIsReadToItsEnd) {
    const std::string fifo = folder_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string text = "Time=piped\r\n";
    for (int i = 0; i < 5000; ++i)
        text += "c:\\folder" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    std::thread writer([&fifo, &text] {
        std::ofstream out(fifo, std::ios::binary);
        for (std::size_t at = 0; at < text.size(); at += 7000) {
            out.write(text.data() + at,
                      static_cast<std::streamsize>(std::min<std::size_t>(7000, text.size() - at)));
            out.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const auto base = TDataBase::CreateLoad(fifo, TDataBase::IfMissing::Fail);
    writer.join();
    EXPECT_EQ(base->TimeText(), "piped");
    ASSERT_EQ(base->size(), 5000u);
    EXPECT_EQ(base->Folders()[4999], "c:\\folder4999");
}
#endif

#ifndef _WIN32 // Windows: see the file held open without sharing in the Windows tests
TEST_F(DatabaseFile, APresentFileThatCannotBeReadIsAnError) {
    // The memory of a process opens but its first page cannot be read, even for root.
    try {
        TDataBase::CreateLoad("/proc/self/mem");
        FAIL() << "no error";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(std::string(error.what()), "cannot read /proc/self/mem: Input/output error");
    }
    if (::geteuid() != 0) { // permissions stop everyone but root
        const std::string file = FileWith("Time=\r\n");
        fs::permissions(file, fs::perms::none);
        EXPECT_THROW(TDataBase::CreateLoad(file), platform::FileError);
    }
}

#endif

TEST_F(DatabaseFile, SaveAndLoadGiveBackTheSameBase) {
    const auto saved = TDataBase::CreateFrom(
        "12/12/26 9:05:01 PM", {"c:\\video", "c:\\a=b", "c:\\\xC3\x89t\xC3\xA9", "", "c:"},
        {-1610612736, 12, 5'000'000'000'000, 0, std::numeric_limits<std::int64_t>::min()});
    const std::string file = folder_ / "round.vnh";
    saved->SaveToFile(file);
    const auto loaded = TDataBase::CreateLoad(file);
    EXPECT_EQ(loaded->TimeText(), saved->TimeText());
    EXPECT_EQ(EntriesOf(*loaded), EntriesOf(*saved));
    EXPECT_EQ(testsupport::ReadFile(file).substr(0, 52),
              "Time=12/12/26 9:05:01 PM\r\nc:\\video=-1610612736\r\nc:\\a");
}

// The patterns a walk left folders out by go on lines of their own after the time line, each
// ending in "=", so that a reader that splits a line at its last "=" finds no count and skips it.
TEST_F(DatabaseFile, ExclusionPatternsReadBackAndOlderReadersSkipThem) {
    const std::vector<std::string> patterns{"node_modules", "/build/", "odd=5", "a\\b:c", "!x="};
    const auto saved = TDataBase::CreateFrom("t", {"c:\\a", "c:"}, {5, 7}, patterns);
    const std::string file = folder_ / "excluded.vnh";
    saved->SaveToFile(file);
    const auto loaded = TDataBase::CreateLoad(file);
    EXPECT_EQ(loaded->Exclusions(), patterns);
    EXPECT_EQ(EntriesOf(*loaded), EntriesOf(*saved));

    const std::string text = testsupport::ReadFile(file);
    const std::string head = "Time=t\r\nExclude=node_modules=\r\nExclude=/build/=\r\nExclude=";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The older rule: split at the last "=", keep a line only when a count follows.
    Entries older;
    std::size_t start = text.find("\r\n") + 2;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string_view line = std::string_view(text).substr(start, end - start);
        const std::size_t equals = line.rfind('=');
        if (const auto count = database::ParseCount(line.substr(equals + 1)))
            older.emplace_back(line.substr(0, equals), *count);
    }
    EXPECT_EQ(older, EntriesOf(*saved));
}

TEST_F(DatabaseFile, LinesBetweenTheTimeAndTheFirstFolderDescribeTheBase) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> exclusions;
        Entries entries;
    } cases[] = {
        {"unknown keys skipped",
         "Time=t\r\nCount=disk\r\nExclude=a=\r\nLater=x=1\r\nc:=1\r\n",
         {"a"},
         {{"c:", 1}}},
        {"only before the first folder",
         "Time=t\r\nc:\\x=2\r\nExclude=b=\r\nc:=1\r\n",
         {},
         {{"c:\\x", 2}, {"c:", 1}}},
        {"an Exclude line must end in =", "Time=t\r\nExclude=a\r\nc:=1\r\n", {}, {{"c:", 1}}},
        {"no header without a time line", "Exclude=a=\r\nc:=1\r\n", {}, {{"c:", 1}}},
        {"an empty key is an entry", "Time=t\r\n=7\r\n", {}, {{"", 7}}},
        {"header lines only", "Time=t\r\nExclude=a=\r\n", {"a"}, {}},
    };
    for (const auto& c : cases) {
        const auto base = TDataBase::CreateLoad(FileWith(c.bytes));
        EXPECT_EQ(base->Exclusions(), c.exclusions) << c.name;
        EXPECT_EQ(EntriesOf(*base), c.entries) << c.name;
    }
}

TEST_F(DatabaseFile, SaveWritesBytesThatWouldBreakALineAsQuestionMarks) {
    const auto base = TDataBase::CreateFrom("", {"c:\\a\rb\nc\x1a"}, {1});
    const std::string file = folder_ / "odd.vnh";
    base->SaveToFile(file);
    EXPECT_EQ(testsupport::ReadFile(file), "Time=\r\nc:\\a?b?c?=1\r\n");
    EXPECT_EQ(EntriesOf(*TDataBase::CreateLoad(file)), (Entries{{"c:\\a?b?c?", 1}}));
}

// A snapshot's time text may hold any byte, and a pattern read from a file of CR LF ends may hold
// a lone LF: written as they are, they would end the time line (and with it decide the file's
// line ends) or a pattern's line, and the file would read back as another base.
TEST_F(DatabaseFile, SaveWritesBytesThatWouldBreakTheTimeOrAPatternAsQuestionMarks) {
    const auto base =
        TDataBase::CreateFrom("13:45\n\x1a", {"c:\\a", "c:"}, {5, 7}, {"a\rb", "c\nd"});
    const std::string file = folder_ / "odd-header.vnh";
    base->SaveToFile(file);
    EXPECT_EQ(testsupport::ReadFile(file),
              "Time=13:45??\r\nExclude=a?b=\r\nExclude=c?d=\r\nc:\\a=5\r\nc:=7\r\n");
    const auto loaded = TDataBase::CreateLoad(file);
    EXPECT_EQ(loaded->TimeText(), "13:45??");
    EXPECT_EQ(loaded->Exclusions(), (std::vector<std::string>{"a?b", "c?d"}));
    EXPECT_EQ(EntriesOf(*loaded), EntriesOf(*base));
}

TEST_F(DatabaseFile, SavingAnEmptyBaseWritesTheTimeLineOnly) {
    const std::string file = folder_ / "empty.vnh";
    TDataBase::CreateFrom("t", {}, {})->SaveToFile(file);
    EXPECT_EQ(testsupport::ReadFile(file), "Time=t\r\n");
}

TEST_F(DatabaseFile, AFileWithoutTimeLineIsSavedWithItsOwnTime) {
    const auto base = TDataBase::CreateLoad(FileWith("c:=3\r\n"));
    const std::string file = folder_ / "again.vnh";
    base->SaveToFile(file);
    EXPECT_EQ(testsupport::ReadFile(file), std::string("Time=") + FileTimeText() + "\r\nc:=3\r\n");
}

TEST_F(DatabaseFile, SaveCreatesMissingFoldersOutermostFirst) {
    const std::string file = folder_ / "new/deeper/x.vnh";
    TDataBase::CreateFrom("", {"c:"}, {1})->SaveToFile(file);
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST_F(DatabaseFile, ABareFileNameCannotBeSaved) {
    const auto cwd = fs::current_path();
    fs::current_path(folder_.path());
    try {
        TDataBase::CreateFrom("", {"c:"}, {1})->SaveToFile("x.vnh");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to create directory");
    }
    EXPECT_FALSE(fs::exists(folder_.path() / "x.vnh"));
    fs::current_path(cwd);
}

TEST_F(DatabaseFile, AFolderThatCannotBeCreatedIsNamed) {
    testsupport::WriteFile(folder_.path() / "file", "x");
    try {
        TDataBase::CreateFrom("", {"c:"}, {1})->SaveToFile(folder_ / "file/sub/x.vnh");
        FAIL() << "no error";
    } catch (const platform::FileError& error) {
#ifdef _WIN32
        const std::string reason = platform::win32::ErrorText(ERROR_ALREADY_EXISTS);
#else
        const std::string reason = "File exists";
#endif
        EXPECT_EQ(std::string(error.what()),
                  "cannot create folder " + (folder_ / "file") + ": " + reason);
    }
}

TEST_F(DatabaseFile, AWriteFailingPartWayKeepsTheOldBaseline) {
    const std::string file = folder_ / "c.vnh";
    TDataBase::CreateFrom("old", {"c:"}, {1})->SaveToFile(file);
    std::vector<std::string> folders(200'000, "c:\\some\\rather\\long\\folder\\name");
    const auto big =
        TDataBase::CreateFrom("new", folders, std::vector<std::int64_t>(folders.size(), 7));
    const testsupport::FailingWrites diskFull(
        [](std::uint64_t written) { return written > 0 ? ENOSPC : 0; });
    EXPECT_THROW(big->SaveToFile(file, &diskFull), platform::FileError);
    EXPECT_EQ(testsupport::ReadFile(file), "Time=old\r\nc:=1\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1);
}

} // namespace

namespace {

TEST_F(DatabaseFile, LetsTheWindowBreatheOncePerLine) {
    int calls = 0;
    platform::SetMessageHandler([&calls] { ++calls; });
    const auto base = TDataBase::CreateLoad(FileWith("Time=\r\nc:\\a=1\r\nc:=2\r\n"));
    EXPECT_EQ(calls, 2) << "once before each line after the time line";
    calls = 0;
    base->SaveToFile(folder_ / "again.vnh");
    EXPECT_EQ(calls, 2) << "once per entry line";
    platform::SetMessageHandler(nullptr);
}

} // namespace

namespace {

// A base of bytes on disk says so on the line after its time line, which a reader of the first
// format skips as a line without a number; a base of lengths is written as that format has it.
TEST_F(DatabaseFile, TheCountLineTellsWhichCountAFileHolds) {
    TDataBase::Builder builder("t", database::Measure::Disk);
    builder.Add("c:\\a", 4096);
    builder.Add("c:", 8192);
    const auto onDisk = builder.Finish();
    const std::string file = folder_ / "disk.vnh";
    onDisk->SaveToFile(file);
    const std::string text = testsupport::ReadFile(file);
    EXPECT_EQ(text, "Time=t\r\nCount=disk\r\nc:\\a=4096\r\nc:=8192\r\n");
    const std::string countLine = "Count=disk";
    EXPECT_FALSE(database::ParseCount(countLine.substr(countLine.rfind('=') + 1)))
        << "an older reader would take the count line for a folder";

    const auto loaded = TDataBase::CreateLoad(file);
    EXPECT_EQ(loaded->Measure(), database::Measure::Disk);
    EXPECT_FALSE(loaded->Holds(database::Measure::Length));
    EXPECT_EQ(EntriesOf(*loaded), EntriesOf(*onDisk));
    EXPECT_EQ(TDataBase::MeasureOfFile(file), database::Measure::Disk);
    EXPECT_EQ(TDataBase::MeasureOfFile(FileWith("Time=t\r\nc:=1\r\n")), database::Measure::Length);
    EXPECT_EQ(TDataBase::MeasureOfFile(folder_ / "missing.vnh"), std::nullopt);

    // Read as lengths, a count this program does not know would show changes that never were.
    try {
        (void)TDataBase::CreateLoad(FileWith("Time=t\r\nCount=blocks\r\nc:=1\r\n"));
        ADD_FAILURE() << "an unknown count was taken";
    } catch (const platform::FileError& error) {
        EXPECT_NE(std::string(error.what()).find("(blocks)"), std::string::npos) << error.what();
    }
}

} // namespace
