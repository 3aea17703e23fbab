/*
 * Checks database::ParseCount against a table of texts and their expected results. Decimal accepts
 * leading spaces, a sign and the full 64-bit range. Hexadecimal takes a $, x or 0x prefix, no
 * sign, and at most 32 bits read as signed, so $FFFFFFFF gives -1. Everything else yields nothing.
 */
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "database/NumberReader.h"

namespace {

TEST(NumberReader, FollowsTheFileNumberRules) {
    // Marks a text that ParseCount must refuse.
    constexpr auto kNone = std::nullopt;
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"12", 12},
        {"   12", 12},
        {"12 ", kNone},
        {"\t12", kNone}, // only blanks are passed over
        {"+12", 12},
        {"-12", -12},
        {"007", 7},
        {"$1F", 31},
        {"x1F", 31},
        {"X1f", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"-$1F", kNone},
        {"+$1F", kNone},
        {"$", kNone},
        {"0x", kNone},
        {"$1G", kNone},
        {"$FFFFFFFF", -1},
        {"$7FFFFFFF", 2147483647},
        {"$100000000", kNone}, // hexadecimal stays 32-bit
        {"$000000001", 1},
        {"2147483647", 2147483647},
        {"2147483648", 2147483648}, // decimal counts are 64-bit
        {"-2147483648", -2147483648},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", kNone},
        {"-9223372036854775809", kNone},
        {"99999999999999999999", kNone},
        {"1,000", kNone},
        {"1.5", kNone},
        {"", kNone},
        {"   ", kNone},
        {"-", kNone},
        {"+ 1", kNone},
    };
    // The quoted text names the failing case, so leading or trailing blanks stay visible.
    for (const auto& c : cases)
        EXPECT_EQ(database::ParseCount(c.text), c.value) << '"' << c.text << '"';
}

} // namespace
