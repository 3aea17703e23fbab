/*
 * Checks two helpers against tables of inputs and, on Linux, runs TCFile::RunFile against a shell
 * script placed first on the PATH in place of xdg-open. Each row streams its input into the
 * failure message, so a failing row names itself. PATH is set around each RunFile call and
 * restored afterwards, because later tests share the process environment.
 */
#include <gtest/gtest.h>

#include "util/TCFile.h"
#include "util/TStringer.h"

namespace {

// Bit n stands for letter 'a'+n, so 0b11101 sets bits 0, 2, 3 and 4 and gives "acde"; bits above
// 25 are dropped, as the last row shows with bit 31 beside bit 25.
TEST(TCFile, DriveLettersFromMask) {
    const struct {
        std::uint32_t mask;
        const char* letters;
    } cases[] = {
        {0b11101, "acde"}, {(1u << 26) - 1, "abcdefghijklmnopqrstuvwxyz"},
        {0xFC000000u, ""}, // bits 26-31 are no drives
        {0, ""},           {1u << 25 | 1u << 31, "z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCFile::DriveLettersFromMask(c.mask), c.letters) << std::hex << c.mask;
}

// TextPos answers a 1-based position: the first match when the flag is true, the last otherwise.
// It answers 0 when there is no match, for an empty needle, an empty text, a longer needle or
// another letter case.
TEST(TStringer, TextPosFirstAndLast) {
    const struct {
        const char* sub;
        const char* text;
        int first, last;
    } cases[] = {
        {"=", "a=b=c", 2, 4},  {"aa", "aaaa", 1, 3}, // overlapping: the last match starts at 3
        {"abc", "abc", 1, 1},  {"b", "abc", 2, 2},   {"", "abc", 0, 0},      {"a", "", 0, 0},
        {"abcd", "abc", 0, 0}, {"A", "a", 0, 0},     {"ab", "xabyab", 2, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TStringer::TextPos(c.sub, c.text, true), c.first) << c.sub << " in " << c.text;
        EXPECT_EQ(TStringer::TextPos(c.sub, c.text, false), c.last) << c.sub << " in " << c.text;
    }
}

} // namespace

// The opener on Linux is a program found on the PATH; the Windows shell cannot be stood in for.
#ifndef _WIN32
#include <chrono>
#include <filesystem>
#include <thread>

#include "TestSupport.h"
#include "platform/Platform.h"

namespace {

// A stand-in desktop opener on the PATH records what it was handed and where it ran.
TEST(TCFile, RunFileHandsTheWholeTextToTheOpener) {
    testsupport::TempFolder folder;
    const std::string record = folder / "record";
    // The script writes to a .part file and then renames it, so the poll below never reads a
    // half-written record.
    testsupport::WriteFile(folder.path() / "bin/xdg-open",
                           "#!/bin/sh\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$PWD\" > " + record +
                               ".part && /bin/mv " + record + ".part " + record + "\n");
    // owner_all makes the script executable, so the PATH lookup can start it.
    std::filesystem::permissions(folder.path() / "bin/xdg-open", std::filesystem::perms::owner_all);
    const std::string savedPath = std::getenv("PATH");
    ::setenv("PATH", (folder / "bin").c_str(), 1);

    // Over 300 characters; the count "1" in the record shows it arrived as one argument, unsplit.
    const std::string target = "/some/" + std::string(300, 'x') + "/ReadMe.txt";
    TCFile::RunFile(target, "", folder.path().string(), 1);
    ::setenv("PATH", savedPath.c_str(), 1);

    // The opener may finish after RunFile returns, so this waits up to 500 times 10 ms for the
    // record.
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(testsupport::ReadFile(record), "1|" + target + "|" + folder.path().string());
}

// An opener that cannot be started is a failure the caller hears of, with the reason.
TEST(TCFile, RunFileSaysWhyTheOpenerCouldNotStart) {
    testsupport::TempFolder folder;
    testsupport::WriteFile(folder.path() / "bin/xdg-open", "#!/bin/sh\n");
    std::filesystem::permissions(folder.path() / "bin/xdg-open", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(folder.path() / "empty");
    const std::string missing = folder / "missing";
    const struct {
        std::string path, workingFolder, reason;
    } cases[] = {
        {folder / "empty", "", "xdg-open is not installed"},
        {folder / "bin", missing,
         "cannot use the working folder " + missing + ": No such file or directory"},
    };
    const std::string savedPath = std::getenv("PATH");
    for (const auto& c : cases) {
        ::setenv("PATH", c.path.c_str(), 1);
        try {
            // Reaching the next line means RunFile returned without throwing, which is a failure
            // here.
            TCFile::RunFile("/some/ReadMe.txt", "", c.workingFolder, 1);
            ADD_FAILURE() << "no error with PATH=" << c.path;
        } catch (const platform::FileError& error) {
            EXPECT_EQ(std::string(error.what()), "cannot open /some/ReadMe.txt: " + c.reason);
        }
    }
    ::setenv("PATH", savedPath.c_str(), 1);
}

} // namespace
#endif
