// Subtree totals: each folder near the root with the change of everything below it, from the
// rows of a comparison of two bases.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/TDataBase.h"
#include "report/Report.h"
#include "report/Subtrees.h"

namespace {

using report::Row;
using Folders = std::vector<std::pair<std::string, std::int64_t>>;

// Builds a base with the time text "then" by splitting the pairs into the parallel vectors
// CreateFrom takes, keeping their order so that index i of paths goes with index i of sizes.
std::unique_ptr<TDataBase> Base(const Folders& folders) {
    std::vector<std::string> paths;
    std::vector<std::int64_t> sizes;
    for (const auto& [path, size] : folders) {
        paths.push_back(path);
        sizes.push_back(size);
    }
    return TDataBase::CreateFrom("then", paths, sizes);
}

TEST(Subtrees, EachFolderNearTheRootCarriesItsWholeSubtree) {
    // Each case gives two bases, a depth, and the folder rows SubtreeRows must put between the
    // heading and the last two rows (the case's description is the failure message).
    const struct {
        const char* what;
        Folders baseline, current;
        int depth;
        std::vector<Row> folderRows;
    } cases[] = {
        {"growth spread over small folders adds up in their parent",
         {{"t:\\a\\x", 1}, {"t:\\a\\y", 1}, {"t:\\a", 0}, {"t:", 0}},
         {{"t:\\a\\x", 4}, {"t:\\a\\y", 6}, {"t:\\a", 0}, {"t:", 0}},
         1,
         {{"t:", 8}, {"t:\\a", 8}}},
        {"a folder's own change counts in its subtree and its deeper rows stay apart",
         {{"t:\\a\\x\\deep", 0}, {"t:\\a\\x", 0}, {"t:\\a", 10}, {"t:", 0}},
         {{"t:\\a\\x\\deep", 100}, {"t:\\a\\x", 0}, {"t:\\a", 15}, {"t:", 0}},
         2,
         {{"t:", 105}, {"t:\\a", 105}, {"t:\\a\\x", 100}}},
        {"an added folder and a removed one count in their parents",
         {{"t:\\old\\gone", 30}, {"t:\\old", 0}, {"t:\\new", 0}, {"t:", 0}},
         {{"t:\\old", 0}, {"t:\\new\\made", 7}, {"t:\\new", 0}, {"t:", 0}},
         1,
         {{"t:", -23}, {"t:\\new", 7}, {"t:\\old", -30}}},
        {"a move between depths shows where it went and cancels above both",
         {{"t:\\a\\b\\c", 50}, {"t:\\a\\b", 0}, {"t:\\a", 0}, {"t:\\z", 0}, {"t:", 0}},
         {{"t:\\a\\b\\c", 0}, {"t:\\a\\b", 0}, {"t:\\a", 0}, {"t:\\z", 50}, {"t:", 0}},
         1,
         {{"t:\\a", -50}, {"t:\\z", 50}}},
        {"a move inside a subtree leaves it unchanged",
         {{"t:\\a\\b", 50}, {"t:\\a\\c", 0}, {"t:\\a", 0}, {"t:", 0}},
         {{"t:\\a\\b", 0}, {"t:\\a\\c", 50}, {"t:\\a", 0}, {"t:", 0}},
         1,
         {}},
        {"depth 0 is the drive's root with the whole change",
         {{"t:\\a\\b", 1}, {"t:\\c", 2}, {"t:", 3}},
         {{"t:\\a\\b", 11}, {"t:\\c", 1}, {"t:", 4}},
         0,
         {{"t:", 10}}},
        {"names differing in letter case are two folders; rows in tree order",
         {{"t:\\Docs\\x", 1}, {"t:\\docs-old", 1}, {"t:\\docs\\y", 1}, {"t:", 0}},
         {{"t:\\Docs\\x", 2}, {"t:\\docs-old", 2}, {"t:\\docs\\y", 2}, {"t:", 0}},
         1,
         {{"t:", 3}, {"t:\\Docs", 1}, {"t:\\docs", 1}, {"t:\\docs-old", 1}}},
        {"a folder gone is marked, and one gone that held nothing is listed",
         {{"t:\\old\\sub", 30}, {"t:\\old", 0}, {"t:\\empty", 0}, {"t:\\kept", 5}, {"t:", 0}},
         {{"t:\\kept", 5}, {"t:", 0}},
         1,
         {{"t:", -30}, {"t:\\empty", 0, true}, {"t:\\old", -30, true}}},
        {"each gone folder within the depth is marked",
         {{"t:\\old\\sub\\deep", 30}, {"t:\\old\\sub", 0}, {"t:\\old", 0}, {"t:", 0}},
         {{"t:", 0}},
         2,
         {{"t:", -30}, {"t:\\old", -30, true}, {"t:\\old\\sub", -30, true}}},
    };
    for (const auto& c : cases) {
        // EmptyOneSide::Gone is passed so that folders present on one side only come out as rows
        // marked gone, which the last two cases expect.
        const std::vector<Row> rows = report::CompareBases(*Base(c.baseline), *Base(c.current),
                                                           nullptr, report::EmptyOneSide::Gone);
        const std::vector<Row> subtrees =
            report::SubtreeRows(rows, c.depth, report::RootRow::Shown);
        // Three rows is the least there can be: the heading plus the two closing rows, as in the
        // case of a move inside a subtree, which has no folder rows at all.
        ASSERT_GE(subtrees.size(), 3u) << c.what;
        EXPECT_EQ(subtrees.front(), rows.front()) << c.what;
        // Slicing from index 1 to size - 2 leaves only the folder rows, which must match the
        // case's list in the same order.
        EXPECT_EQ(std::vector<Row>(subtrees.begin() + 1, subtrees.end() - 2), c.folderRows)
            << c.what;
        EXPECT_EQ(subtrees.back(), rows.back()) << c.what << ": the total stays";
        // The row before the total, like the heading and the total, is taken over from the
        // comparison unchanged.
        EXPECT_EQ(subtrees[subtrees.size() - 2], rows[rows.size() - 2]) << c.what;
        // Folders added one at a time, in any order, add up to the same rows in the same order.
        report::SubtreeTotals backwards(c.depth);
        // The post-decrement in `i-- > 1` tests before stepping, so with 6 rows i starts at 4 and
        // the body sees 3, 2 and 1, skipping the heading and the two closing rows; a row without a
        // change adds 0.
        for (std::size_t i = rows.size() - 2; i-- > 1;)
            backwards.Add(rows[i].caption, rows[i].change.value_or(0), rows[i].gone);
        EXPECT_EQ(backwards.Rows(), c.folderRows) << c.what;
        // Without the root's row the same folders follow the heading; the total stays.
        const std::vector<Row> withoutRoot =
            report::SubtreeRows(rows, c.depth, report::RootRow::LeftOut);
        ASSERT_GE(withoutRoot.size(), 3u) << c.what;
        std::vector<Row> belowRoot = c.folderRows;
        // Leaving out the root's row drops only the "t:" row; every other folder row keeps its
        // value and place.
        std::erase_if(belowRoot, [](const Row& row) { return row.caption == "t:"; });
        EXPECT_EQ(std::vector<Row>(withoutRoot.begin() + 1, withoutRoot.end() - 2), belowRoot)
            << c.what;
        EXPECT_EQ(withoutRoot.back(), rows.back()) << c.what << ": the total stays";
    }
    // Without any compared rows SubtreeRows gives no rows at all, not even a heading or a total,
    // whichever RootRow is asked for.
    for (const report::RootRow root : {report::RootRow::Shown, report::RootRow::LeftOut})
        EXPECT_TRUE(report::SubtreeRows({}, 1, root).empty())
            << "an empty baseline still gives no rows";
}

} // namespace
