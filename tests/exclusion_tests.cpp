// The exclusion patterns: gitignore syntax matched against folder paths below a drive's root.

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/Exclusions.h"

namespace {

using database::Exclusions;
using Case = Exclusions::LetterCase;

// One parameterized case: the pattern lines in order, a slash-separated folder path relative to
// the drive's root, and what Covers should answer for it.
struct MatchCase {
    std::vector<std::string> patterns;
    std::string path;
    bool left = false; // whether a walk leaves the folder out (itself or one above it)
};

// Lets the test framework print a failing parameter as its patterns and path instead of raw bytes;
// it is found by argument-dependent lookup because it sits in the same namespace as MatchCase.
std::ostream& operator<<(std::ostream& out, const MatchCase& c) {
    out << "patterns {";
    for (const std::string& pattern : c.patterns)
        out << " '" << pattern << "'";
    return out << " } path '" << c.path << "'";
}

class ExclusionMatch : public ::testing::TestWithParam<MatchCase> {};

// Each suite below feeds this one check; Case::Exact makes letter case part of every match, so the
// "Cache" against "cache" case stays unmatched.
TEST_P(ExclusionMatch, LeavesOutExactlyTheFoldersGitWouldIgnore) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(Exclusions(c.patterns, Case::Exact).Covers(c.path), c.left);
}

// A pattern with no slash, or with only a trailing one, matches a whole folder name at any depth,
// and everything below that folder counts as left out too. A name that only contains or extends
// the pattern, like node_modules_old, does not match.
INSTANTIATE_TEST_SUITE_P(
    Unanchored, ExclusionMatch,
    ::testing::Values(MatchCase{{"node_modules"}, "node_modules", true},
                      MatchCase{{"node_modules"}, "web/app/node_modules", true},
                      MatchCase{{"node_modules"}, "web/app/node_modules/lib", true},
                      MatchCase{{"node_modules"}, "web/node_modules_old", false},
                      MatchCase{{"node_modules"}, "my_node_modules", false},
                      MatchCase{{"build/"}, "src/build", true},
                      MatchCase{{"build/"}, "src/builds", false},
                      MatchCase{{"Cache"}, "cache", false}));

INSTANTIATE_TEST_SUITE_P(
    Anchored, ExclusionMatch,
    ::testing::Values(MatchCase{{"/build"}, "build", true},
                      MatchCase{{"/build"}, "build/out", true},
                      MatchCase{{"/build"}, "src/build", false},
                      MatchCase{{"doc/frotz"}, "doc/frotz", true},
                      MatchCase{{"doc/frotz/"}, "doc/frotz", true},
                      MatchCase{{"doc/frotz"}, "a/doc/frotz", false},
                      MatchCase{{"/home/*/.cache"}, "home/ann/.cache", true},
                      MatchCase{{"/home/*/.cache"}, "home/ann/x/.cache", false},
                      MatchCase{{"/"}, "anything", false}));

INSTANTIATE_TEST_SUITE_P(
    DoubleStar, ExclusionMatch,
    ::testing::Values(MatchCase{{"**/logs"}, "logs", true},
                      MatchCase{{"**/logs"}, "var/app/logs", true},
                      MatchCase{{"**/logs/debug"}, "a/logs/debug", true},
                      MatchCase{{"**/logs/debug"}, "a/logs/x/debug", false},
                      MatchCase{{"abc/**"}, "abc", false},
                      MatchCase{{"abc/**"}, "abc/x", true},
                      MatchCase{{"abc/**"}, "abc/x/y", true},
                      MatchCase{{"abc/**"}, "x/abc/y", false},
                      MatchCase{{"a/**/b"}, "a/b", true},
                      MatchCase{{"a/**/b"}, "a/x/b", true},
                      MatchCase{{"a/**/b"}, "a/x/y/z/b", true},
                      MatchCase{{"a/**/b"}, "a/x/y/z/c", false},
                      MatchCase{{"a/**/b"}, "x/a/b", false},
                      MatchCase{{"**"}, "anything/at/all", true},
                      MatchCase{{"a**b"}, "axyb", true}));

// Here "?" is exactly one character and a bracket takes ranges, "!" or "^" negation, a first "]"
// as a plain character and named classes. A leading dot gets no special treatment, so "*" matches
// .hidden.
INSTANTIATE_TEST_SUITE_P(
    Wildcards, ExclusionMatch,
    ::testing::Values(MatchCase{{"*.tmp"}, "x/y.tmp", true},
                      MatchCase{{"*.tmp"}, "x/y.tmp.keep", false},
                      MatchCase{{"/*/x"}, "a/b/x", false},
                      MatchCase{{"tmp?"}, "tmp1", true},
                      MatchCase{{"tmp?"}, "tmp", false},
                      MatchCase{{"tmp?"}, "tmp12", false},
                      MatchCase{{"v[0-9]"}, "v7", true},
                      MatchCase{{"v[0-9]"}, "vx", false},
                      MatchCase{{"v[!0-9]"}, "vx", true},
                      MatchCase{{"v[^0-9]"}, "v7", false},
                      MatchCase{{"[]x]"}, "]", true},
                      MatchCase{{"[[:digit:]]*"}, "2024-logs", true},
                      MatchCase{{"[[:digit:]]*"}, "logs", false},
                      MatchCase{{"[abc"}, "[abc", true}, // no closing ']': plain characters
                      MatchCase{{"*"}, ".hidden", true}));

// A backslash makes the next character plain. An unescaped leading "#" makes a comment line that
// matches nothing. Trailing spaces are dropped unless escaped. Blank and all-space lines add
// nothing.
INSTANTIATE_TEST_SUITE_P(
    EscapesCommentsAndBlanks, ExclusionMatch,
    ::testing::Values(MatchCase{{"\\*"}, "*", true},
                      MatchCase{{"\\*"}, "x", false},
                      MatchCase{{"\\#notes"}, "#notes", true},
                      MatchCase{{"#notes"}, "#notes", false},
                      MatchCase{{"\\!keep"}, "!keep", true},
                      MatchCase{{"a\\?"}, "ab", false},
                      MatchCase{{"a\\[b]"}, "a[b]", true},
                      MatchCase{{"trail  "}, "trail", true},
                      MatchCase{{"trail\\ "}, "trail ", true},
                      MatchCase{{"trail\\ "}, "trail", false},
                      MatchCase{{"", "   ", "# a comment"}, "x", false}));

INSTANTIATE_TEST_SUITE_P(
    TakeBack, ExclusionMatch,
    ::testing::Values(MatchCase{{"*.d", "!keep.d"}, "keep.d", false},
                      MatchCase{{"*.d", "!keep.d"}, "lose.d", true},
                      MatchCase{{"!keep.d", "*.d"}, "keep.d", true}, // the last match wins
                      // A folder below a left-out folder is never reached to be taken back.
                      MatchCase{{"/cache", "!/cache/keep"}, "cache/keep", true},
                      MatchCase{{"/cache/*", "!/cache/keep"}, "cache/keep", false},
                      MatchCase{{"/cache/*", "!/cache/keep"}, "cache/other", true}));

// Exact compares bytes. IgnoreAscii folds only A-Z, so one pattern list answers differently for
// the same paths under the two modes.
TEST(ExclusionLetterCase, ExactOrAsciiCaseIgnored) {
    const std::vector<std::string> patterns{"Build", "/Tmp[A-C]"};
    const Exclusions exact(patterns, Case::Exact), folded(patterns, Case::IgnoreAscii);
    for (const char* path : {"build", "BUILD", "x/bUiLd", "tmpb", "TMPb"}) {
        EXPECT_FALSE(exact.Covers(path)) << path;
        EXPECT_TRUE(folded.Covers(path)) << path;
    }
    // Exact still matches when the case agrees, at any depth for the unanchored Build and at the
    // root for /Tmp[A-C].
    EXPECT_TRUE(exact.Covers("x/Build"));
    EXPECT_TRUE(exact.Covers("TmpB"));
    // Only A-Z fold: other bytes stay bytes.
    EXPECT_FALSE(Exclusions({"\xC3\x84"}, Case::IgnoreAscii).Covers("\xC3\xA4"));
}

// Patterns() keeps the meaningful lines as written, "!" lines included, and drops comments and
// blanks. In these cases NeedsPaths() stays false while each pattern is a bare name (a trailing
// slash allowed). It turns true once one is anchored like /build. empty() is true when only
// comments and blanks were given.
TEST(ExclusionPatterns, KeepsThePatternTextsAndWhetherPathsAreNeeded) {
    const Exclusions names({"# caches", "", "node_modules", "*.cache/", "!keep.cache"},
                           Case::Exact);
    EXPECT_EQ(names.Patterns(),
              (std::vector<std::string>{"node_modules", "*.cache/", "!keep.cache"}));
    EXPECT_FALSE(names.NeedsPaths());
    EXPECT_TRUE(Exclusions({"node_modules", "/build"}, Case::Exact).NeedsPaths());
    EXPECT_TRUE(Exclusions({"# nothing", ""}, Case::Exact).empty());
}

// Excludes tests the one path against the patterns. Covers also answers true when a folder above
// the path is left out.
TEST(ExclusionPatterns, ExcludesAsksOnlyAboutTheFolderItself) {
    const Exclusions exclusions({"/cache"}, Case::Exact);
    EXPECT_TRUE(exclusions.Excludes("cache"));
    EXPECT_FALSE(exclusions.Excludes("cache/keep")); // its parent is the walk's business
    EXPECT_TRUE(exclusions.Covers("cache/keep"));
}

// A carriage return, a line feed or the third byte shown make the constructor throw
// std::invalid_argument rather than keep the pattern.
TEST(ExclusionPatterns, RefusesALineBreakInAPattern) {
    for (const char* pattern : {"a\nb", "a\rb", "a\x1a"})
        EXPECT_THROW(Exclusions({pattern}, Case::Exact), std::invalid_argument) << pattern;
}

// Each star tries the rest at every place the one before left it: a search that backtracks into
// every earlier star would take about 200^5 steps here and never finish.
TEST(ExclusionPatterns, ManyStarsAgainstALongNameEndQuickly) {
    const std::string name(200, 'a');
    // The first pattern cannot match the plain name, which has no 'b'. The second is anchored and
    // needs a last path part of exactly b.
    const Exclusions exclusions({"*a*a*a*a*b", "/**/**/**/**/b"}, Case::Exact);
    EXPECT_FALSE(exclusions.Covers(name));
    EXPECT_TRUE(exclusions.Covers(name + "b"));
    std::string deep;
    for (int i = 0; i < 200; ++i)
        deep += "a/";
    // A 200-level path ending in c matches neither pattern, and the same path ending in b matches
    // the chain of "**" levels, both within the test's normal run time.
    EXPECT_FALSE(exclusions.Covers(deep + "c"));
    EXPECT_TRUE(exclusions.Covers(deep + "b"));
}

// LiteralPattern turns a relative path into a pattern whose brackets, stars, "?", "#", "!",
// backslash and trailing space match themselves. It is tied to the root and to the full name, so
// neither a prefixed nor an extended path matches.
TEST(LiteralPattern, MatchesExactlyThatFolderWhateverItsNameHolds) {
    for (const char* path :
         {"home/ann/varnhold/default", "odd/[a]*?/#x/!y/back\\slash", "trailing ", "a/b c"}) {
        const Exclusions exclusions({database::LiteralPattern(path)}, Case::Exact);
        EXPECT_TRUE(exclusions.Excludes(path)) << path;
        EXPECT_FALSE(exclusions.Excludes(std::string("x/") + path)) << path;
        EXPECT_FALSE(exclusions.Excludes(std::string(path) + "x")) << path;
    }
}

} // namespace
