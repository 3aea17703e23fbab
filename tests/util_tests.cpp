#include "util/TCFile.h"
#include "util/TStringer.h"

#include <gtest/gtest.h>

namespace {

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
