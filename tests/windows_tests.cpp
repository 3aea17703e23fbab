// What Windows asks of its own: reparse points and hidden or system files in a listing, long
// paths, 64-bit sizes, which system errors a walk passes over, UTF-8 inside and UTF-16 at the
// system, files of older 8-bit programs, both folder separators, a file kept as it is while it is
// read, and replacing a file that exists or is held open.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "database/TDataBase.h"
#include "database/Walk.h"
#include "platform/AtomicFileWriter.h"
#include "platform/FindOnDisk.h"
#include "platform/LineReader.h"
#include "platform/Platform.h"
#include "platform/win32/Wide.h"
#include "report/Report.h"

namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace {

using Sizes = std::map<std::string, std::int64_t>;

Sizes ScanSizes(const fs::path& root) {
    const auto base = TDataBase::CreateScan("c:", platform::win32::Narrow(root.wstring()));
    Sizes sizes;
    for (std::size_t i = 0; i < base->size(); ++i)
        sizes.emplace(base->Folders()[i], base->Sizes()[i]);
    return sizes;
}

// The rows of the folders that changed: a report less its heading, separator and total.
std::vector<report::Row> ChangedFolders(const TDataBase& baseline, const TDataBase& current) {
    std::vector<report::Row> rows = report::CompareBases(baseline, current);
    EXPECT_GE(rows.size(), 3u);
    return {rows.begin() + 1, rows.end() - std::min<std::ptrdiff_t>(2, std::ssize(rows) - 1)};
}

// A handle that closes itself.
using Handle = std::unique_ptr<void, decltype(&::CloseHandle)>;

// Opens `file` the way another program might hold it: with the given sharing.
Handle HoldOpen(const fs::path& file, DWORD share) {
    const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << file;
    return {handle, &::CloseHandle};
}

// ---- Listing ----

// A folder "real" holding the file f (5 bytes), a link to that file, and a link to its own
// parent. Wine's test runner makes it from Unix links, since a program under Wine cannot make
// links; on Windows it is made here (which needs the right to make links).
fs::path LinkFixture(const TempFolder& scratch) {
    const fs::path made = "C:\\varnhold-link-fixture";
    if (fs::exists(made / "real" / "f"))
        return made;
    WriteFile(scratch.path() / "real" / "f", "12345");
    const DWORD unprivileged = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    ::CreateSymbolicLinkW((scratch.path() / "real" / "loop").c_str(), scratch.path().c_str(),
                          SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged);
    ::CreateSymbolicLinkW((scratch.path() / "real" / "file-link").c_str(), L"f", unprivileged);
    return scratch.path();
}

TEST(WindowsListing, AReparsePointIsNeverEntered) {
    TempFolder scratch;
    const fs::path root = LinkFixture(scratch);
    const DWORD loop = ::GetFileAttributesW((root / "real" / "loop").c_str());
    if (loop == INVALID_FILE_ATTRIBUTES || (loop & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        GTEST_SKIP() << "no folder link could be made here";

    const Sizes sizes = ScanSizes(root);
    // The loop would repeat c:\real below itself without end; as a file it adds what the
    // listing gives it (no more than a link's own length).
    ASSERT_EQ(sizes.size(), 2u) << "only the root and c:\\real";
    EXPECT_EQ(sizes.at("c:"), 0);
    EXPECT_GE(sizes.at("c:\\real"), 5);
    EXPECT_LT(sizes.at("c:\\real"), 5 + 5 + 4096);
}

TEST(WindowsListing, HiddenAndSystemFilesAndFoldersCount) {
    TempFolder tree;
    WriteFile(tree.path() / "plain" / "a", "123");
    WriteFile(tree.path() / "plain" / "secret", "4567");
    WriteFile(tree.path() / "System Volume" / "b", "89");
    const DWORD hidden = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    ASSERT_TRUE(::SetFileAttributesW((tree.path() / "plain" / "secret").c_str(), hidden));
    ASSERT_TRUE(::SetFileAttributesW((tree.path() / "System Volume").c_str(), hidden));
    EXPECT_EQ(ScanSizes(tree.path()),
              (Sizes{{"c:", 0}, {"c:\\plain", 7}, {"c:\\system volume", 2}}));
}

TEST(WindowsListing, FoldersDeeperThanMaxPath) {
    TempFolder tree;
    const std::wstring name(100, L'N');
    std::vector<std::wstring> chain{platform::win32::LongPath(tree.path().string())};
    std::string expected = "c:";
    for (int level = 0; level < 12; ++level) { // 1,200 characters and more
        chain.push_back(chain.back() + L"\\" + name);
        expected += "\\" + std::string(100, 'n');
        ASSERT_TRUE(::CreateDirectoryW(chain.back().c_str(), nullptr)) << ::GetLastError();
    }
    const std::wstring file = chain.back() + L"\\f";
    const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(handle, "1234", 4, &written, nullptr);
    ::CloseHandle(handle);

    const Sizes sizes = ScanSizes(tree.path());
    EXPECT_EQ(sizes.size(), 13u);
    EXPECT_EQ(sizes.at(expected), 4);
    // The temporary folder's removal knows no \\?\ paths: the chain goes first.
    ::DeleteFileW(file.c_str());
    while (chain.size() > 1) {
        ::RemoveDirectoryW(chain.back().c_str());
        chain.pop_back();
    }
}

TEST(WindowsFiles, SizesPast32BitsFromTheListingAndFromAProbe) {
    TempFolder tree;
    testsupport::WriteSparseFile(tree.path() / "big" / "disk.img", 5'368'709'127);
    EXPECT_EQ(ScanSizes(tree.path()).at("c:\\big"), 5'368'709'127);
    EXPECT_EQ(platform::Probe(tree / "big/disk.img").size, 5'368'709'127);
}

// ---- Errors of a walk ----

// Only a folder that may not be read, or that is gone, is passed over; a drive or network that
// went away, or any error not known, fails the walk, whose message then still says why.
TEST(WindowsWalkErrors, OnlyAFolderThatMayNotBeReadIsPassedOver) {
    struct ErrorCase {
        DWORD code;
        bool unreadable;
    };
    const ErrorCase cases[] = {
        {ERROR_ACCESS_DENIED, true},
        {ERROR_SHARING_VIOLATION, true},
        {ERROR_LOCK_VIOLATION, true},
        {ERROR_FILE_NOT_FOUND, true},
        {ERROR_PATH_NOT_FOUND, true},
        {ERROR_DELETE_PENDING, true},
        {ERROR_DIRECTORY, true},
        {ERROR_INVALID_NAME, true},
        {ERROR_FILENAME_EXCED_RANGE, true},
        {ERROR_PRIVILEGE_NOT_HELD, true},
        {ERROR_NOT_READY, false},
        {ERROR_DEV_NOT_EXIST, false},
        {ERROR_DEVICE_NOT_CONNECTED, false},
        {ERROR_DEVICE_REMOVED, false},
        {ERROR_NO_MEDIA_IN_DRIVE, false},
        {ERROR_NETNAME_DELETED, false},
        {ERROR_BAD_NETPATH, false},
        {ERROR_UNEXP_NET_ERR, false},
        {ERROR_SEM_TIMEOUT, false},
        {ERROR_CRC, false},
        {ERROR_IO_DEVICE, false},
        {ERROR_GEN_FAILURE, false},
        {ERROR_INVALID_PARAMETER, false},
        {ERROR_NOT_ENOUGH_MEMORY, false},
        {ERROR_TOO_MANY_OPEN_FILES, false},
    };
    for (const ErrorCase& test : cases) {
        const int error = platform::win32::ErrnoOf(test.code);
        SCOPED_TRACE(std::to_string(test.code) + " " + platform::win32::ErrorText(test.code) +
                     " -> " + std::strerror(error));
        EXPECT_EQ(database::IsUnreadableFolderError(error), test.unreadable);
        EXPECT_EQ(std::string(std::strerror(error)).find("Unknown"), std::string::npos);
    }
}

// ---- Encoding ----

// A folder named in Cyrillic and Japanese, letters no single ANSI code page holds.
const std::wstring kWideName = L"\u0416\u65E5\u672C";
const std::string kUtf8Name = "\xD0\x96\xE6\x97\xA5\xE6\x9C\xAC";

TEST(WindowsEncoding, ANameOutsideTheAnsiCodePageSurvivesSaveAndLoad) {
    TempFolder tree, files;
    WriteFile(tree.path() / kWideName / "x", "123");
    const auto walked = TDataBase::CreateScan("c:", platform::win32::Narrow(tree.path().wstring()));
    ASSERT_EQ(walked->size(), 2u);
    EXPECT_EQ(walked->Folders()[0], "c:\\" + kUtf8Name);

    // Saved to, and read from, a file whose own name is outside the code page too.
    const std::string file = platform::win32::Narrow((files.path() / kWideName).wstring());
    walked->SaveToFile(file + "\\base.vnh");
    const auto loaded = TDataBase::CreateLoad(file + "\\base.vnh");
    ASSERT_EQ(loaded->size(), 2u);
    EXPECT_EQ(loaded->Folders()[0], "c:\\" + kUtf8Name);
    EXPECT_TRUE(ChangedFolders(*loaded, *walked).empty()) << "pairs with the walk";
}

TEST(WindowsEncoding, AFileOfAnOlder8BitProgramStillPairs) {
    // "café" in the ANSI code page: one byte for the é.
    const std::wstring wide = L"caf\u00E9";
    char ansi[16] = {};
    BOOL lost = FALSE;
    const int length =
        ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), 4, ansi, sizeof ansi, nullptr, &lost);
    if (length != 4 || lost)
        GTEST_SKIP() << "the ANSI code page has no single byte for e with acute";

    TempFolder tree, files;
    WriteFile(tree.path() / wide / "menu", "1234567");
    const std::string old = "Time=then\r\nc:\\" + std::string(ansi, 4) + "=7\r\nc:=0\r\n";
    WriteFile(files.path() / "old.vnh", old);
    const auto baseline = TDataBase::CreateLoad(files / "old.vnh");
    ASSERT_EQ(baseline->size(), 2u);
    EXPECT_EQ(baseline->Folders()[0], "c:\\caf\xC3\xA9");
    const auto walked = TDataBase::CreateScan("c:", platform::win32::Narrow(tree.path().wstring()));
    EXPECT_TRUE(ChangedFolders(*baseline, *walked).empty());
}

// A byte-order mark says the file is UTF-8: a later byte that is no UTF-8 stays as it is, rather
// than making every name of the file be read in the ANSI code page.
TEST(WindowsEncoding, AByteOrderMarkMeansUtf8) {
    TempFolder files;
    WriteFile(files.path() / "marked.vnh",
              "\xEF\xBB\xBFTime=then\nc:\\caf\xE9=7\nc:\\caf\xC3\xA9=1\n");
    const auto base = TDataBase::CreateLoad(files / "marked.vnh");
    EXPECT_EQ(base->TimeText(), "then");
    ASSERT_EQ(base->size(), 2u);
    EXPECT_EQ(base->Folders()[0], "c:\\caf\xE9");
    EXPECT_EQ(base->Folders()[1], "c:\\caf\xC3\xA9");
}

// ---- Time texts ----

// The user's short date, and unless it is midnight a blank and the user's long time.
TEST(WindowsTime, TheTimeIsLeftOutAtMidnight) {
    std::tm moment{};
    moment.tm_year = 126, moment.tm_mon = 2, moment.tm_mday = 14;
    const std::string date = platform::DateTimeText(moment);
    EXPECT_NE(date.find("14"), std::string::npos) << date;
    EXPECT_EQ(date.find(' '), std::string::npos) << "no time at midnight: " << date;

    moment.tm_hour = 21, moment.tm_min = 5, moment.tm_sec = 1;
    const std::string both = platform::DateTimeText(moment);
    ASSERT_TRUE(both.starts_with(date + " ")) << both;
    const std::string time = both.substr(date.size() + 1);
    EXPECT_NE(time.find("05"), std::string::npos) << time;
    EXPECT_NE(time.find("01"), std::string::npos) << "the long time has seconds: " << time;
}

// ---- Folder separators ----

TEST(WindowsPaths, BothSeparatorsSplitAPath) {
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\data\\saved.vnh", "C:\\data\\"},
        {"C:/data/saved.vnh", "C:/data/"},
        {"C:\\data/sub\\saved.vnh", "C:\\data/sub\\"},
        {"C:\\saved.vnh", "C:\\"},
        {"saved.vnh", ""},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(platform::FolderPart(path), folder) << path;
}

TEST(WindowsPaths, SaveMakesMissingFoldersNamedWithEitherSeparator) {
    TempFolder folder;
    const auto base = TDataBase::CreateFrom("t", {"c:"}, {1});
    base->SaveToFile(folder / "one\\two/three\\x.vnh");
    EXPECT_EQ(testsupport::ReadFile(folder.path() / "one" / "two" / "three" / "x.vnh"),
              "Time=t\r\nc:=1\r\n");
}

// ---- Reading files ----

// A base read while another program writes it would mix two moments, or end early and pass for
// a smaller one: while it is read, the file may only be read by others too.
TEST(WindowsRead, AFileBeingReadMayBeReadByOthersButNotChanged) {
    TempFolder folder;
    const fs::path file = folder.path() / "c.vnh";
    const fs::path other = folder.path() / "other.vnh";
    WriteFile(file, "Time=t\r\nc:=1\r\n");
    WriteFile(other, "Time=u\r\nc:=2\r\n");
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const std::pair<const char*, std::function<bool()>> changes[] = {
        {"open for writing",
         [&] {
             const HANDLE writing = ::CreateFileW(file.c_str(), GENERIC_WRITE, all, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
             if (writing == INVALID_HANDLE_VALUE)
                 return false;
             ::CloseHandle(writing);
             return true;
         }},
        {"replace",
         [&] {
             return ::MoveFileExW(other.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
         }},
        {"delete",
         [&] {
             return ::DeleteFileW(file.c_str()) != 0;
         }},
    };
    {
        platform::LineReader reader(platform::win32::Narrow(file.wstring()));
        std::string_view line;
        ASSERT_TRUE(reader.Next(line));
        const Handle reading = HoldOpen(file, all); // another reader, which forbids nothing
        for (const auto& [change, attempt] : changes)
            EXPECT_FALSE(attempt()) << change;
        EXPECT_EQ(testsupport::ReadFile(file), "Time=t\r\nc:=1\r\n");
        ASSERT_TRUE(reader.Next(line));
        EXPECT_EQ(line, "c:=1");
    }
    // Once it is read, each change goes through.
    for (const auto& [change, attempt] : changes)
        EXPECT_TRUE(attempt()) << change;
}

// ---- Replacing files ----

class WindowsReplace : public ::testing::Test {
protected:
    [[nodiscard]] std::size_t FilesIn() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()));
    }
    void Save(const std::string& text) {
        platform::AtomicFileWriter writer(target_);
        writer.Write(text);
        writer.Commit();
    }
    TempFolder folder_;
    const std::string target_ = folder_ / "c.vnh";
};

TEST_F(WindowsReplace, AnExistingFileIsReplacedWhole) {
    WriteFile(target_, std::string(100000, 'o'));
    Save("new");
    EXPECT_EQ(testsupport::ReadFile(target_), "new");
    EXPECT_EQ(FilesIn(), 1u) << "no temporary file left";
}

TEST_F(WindowsReplace, AFileHeldOpenByAnotherProgramIsKeptAndTheReasonNamed) {
    WriteFile(target_, "old");
    {
        const Handle held = HoldOpen(target_, FILE_SHARE_READ | FILE_SHARE_WRITE);
        try {
            Save("new");
            FAIL() << "no error";
        } catch (const platform::FileError& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with("cannot write " + target_ + ": "))
                << error.what();
        }
    }
    EXPECT_EQ(testsupport::ReadFile(target_), "old");
    EXPECT_EQ(FilesIn(), 1u);
}

TEST_F(WindowsReplace, AReadOnlyFileIsRefused) {
    WriteFile(target_, "old");
    ASSERT_TRUE(::SetFileAttributesW(fs::path(target_).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_THROW(Save("new"), platform::FileError);
    ::SetFileAttributesW(fs::path(target_).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(testsupport::ReadFile(target_), "old");
    EXPECT_EQ(FilesIn(), 1u);
}

TEST_F(WindowsReplace, AFileThatCannotBeReadIsAnErrorNotAnEmptyBase) {
    WriteFile(target_, "Time=t\r\nc:=1\r\n");
    const Handle held = HoldOpen(target_, 0); // no sharing at all
    try {
        TDataBase::CreateLoad(target_);
        FAIL() << "no error";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot read " + target_ + ": " +
                      platform::win32::ErrorText(ERROR_SHARING_VIOLATION));
    }
}

} // namespace

// ---- Failure texts ----

// What the user reads of a failure is the system's own text in the user's language, never the
// C library's ("No such file or directory").
TEST(WindowsFailureTexts, AreTheSystemsOwnWords) {
    const TempFolder folder;
    const std::string missing = (folder.path() / "gone.vnh").string();
    const std::string folderPath = folder.path().string();
    struct Case {
        const char* what;
        std::function<void()> fail;
        std::string path;
        DWORD code;
        const char* library;
    };
    const std::vector<Case> cases = {
        {"a file to load that is not there",
         [&] { (void)TDataBase::CreateLoad(missing, TDataBase::IfMissing::Fail); }, missing,
         ERROR_FILE_NOT_FOUND, "No such file or directory"},
        {"a walk of a folder that is not there",
         [&] {
             database::Walk("t:", folderPath + "\\gone", {}, [](std::string_view, auto, auto) {});
         },
         folderPath + "\\gone", ERROR_FILE_NOT_FOUND, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.fail();
            ADD_FAILURE() << "no failure";
        } catch (const platform::FileError& error) {
            const std::string text = error.what();
            const std::string reason = platform::win32::ErrorText(c.code);
            EXPECT_NE(text.find(c.path), std::string::npos) << text;
            EXPECT_TRUE(text.ends_with(": " + reason)) << text << "\nnot ending in: " << reason;
            EXPECT_EQ(text.find(c.library), std::string::npos) << text;
        }
    }
    // Every errno value the system's own failures become (see ErrnoOf) is told in the words of
    // a system error that becomes it.
    for (const int error : {ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP, EACCES, EPERM, EMFILE, ENOMEM,
                            ENOSPC, EEXIST, ENODEV, ENXIO, EIO}) {
        SCOPED_TRACE(error);
        const std::optional<DWORD> code = platform::win32::CodeOf(error);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(platform::win32::ErrnoOf(*code), error);
        EXPECT_EQ(platform::ErrorText(error), platform::win32::ErrorText(*code));
    }
}

namespace {

// Open folder and Copy path look a folder up on the disk: a path of more than 260 characters
// must be found as any other.
TEST(WindowsPaths, AFolderOfAPathOfAnyLengthIsFoundOnTheDisk) {
    const testsupport::TempFolder root;
    std::string stored = "t:", below;
    for (char letter = 'a'; letter < 'a' + 12; ++letter) {
        const std::string name(30, letter);
        stored += "\\" + name;
        below += "\\" + name;
    }
    platform::CreateFolders(root.path().string() + below + "\\");
    ASSERT_TRUE(platform::FolderExists(root.path().string() + below));
    // A folder that is gone would be joined from its stored names: only a lookup that finds it
    // tells it is there.
    const std::optional<std::string> found =
        platform::FindFolderOnDisk(root.path().string(), below);
    ASSERT_TRUE(found.has_value()) << "not found: " << below;
    EXPECT_GT(found->size(), 260u);
    EXPECT_TRUE(found->ends_with(below)) << *found;
    platform::FolderFinder finder(root.path().string());
    EXPECT_EQ(platform::HostPathOf(root.path().string(), stored, finder), *found);
}

} // namespace
