// The map of a change without any window: the squarified layout as a pure function, and the
// tiles, colours and texts of the map of a report.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/Report.h"
#include "ui/ChangeMap.h"
#include "ui/Treemap.h"

using treemap::Pixels;
using treemap::Rect;

namespace {

// The largest int64; three of these already add up past what an int64 can hold, and the layout
// cases use that to catch sums that overflow.
constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();

// For example, Repeated(16, 5) is sixteen items of size 5.
std::vector<std::int64_t> Repeated(std::size_t count, std::int64_t size) {
    return std::vector<std::int64_t>(count, size);
}

// `a` is taken by value, so the caller's vector is left as it is and the joined copy is returned.
std::vector<std::int64_t> Joined(std::vector<std::int64_t> a, const std::vector<std::int64_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Finds the overlap from the smaller right edge minus the larger left edge, and the same for the
// height. With {0,0,2,2} and {1,1,2,2} that is 1 by 1, so 1. Rectangles that only touch, like
// {0,0,2,2} and {2,0,2,2}, get a width of 0 and so an overlap of 0.
double Overlap(const Rect& a, const Rect& b) {
    const double width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return width > 0 && height > 0 ? width * height : 0;
}

// The pairs of rectangles that overlap by more than `tolerance`, found through a grid of cells
// so that a hundred thousand rectangles need no ten billion comparisons.
std::vector<std::pair<std::size_t, std::size_t>> Overlapping(const std::vector<Rect>& rects,
                                                             const Rect& bounds, double tolerance) {
    // The bounds are split into a 64 by 64 grid, and rectangles are compared only with those that
    // share a cell with them.
    constexpr int kCells = 64;
    std::vector<std::vector<std::size_t>> cells(kCells * kCells);
    // Maps a coordinate to its column or row. With start 0 and length 200, a coordinate of 150
    // gives 0.75 * 64 = cell 48. The clamp puts points on or past the far edge into cell 63 and
    // points before the start into cell 0.
    const auto cell = [&](double at, double start, double length) {
        return std::clamp(static_cast<int>((at - start) / length * kCells), 0, kCells - 1);
    };
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        // A rectangle with no area cannot overlap anything, so it is never put into a cell.
        if (r.Area() <= 0)
            continue;
        // The loops run up to and including the cell of the far edge, so two rectangles that
        // overlap always share at least one cell.
        for (int cx = cell(r.x, bounds.x, bounds.width);
             cx <= cell(r.x + r.width, bounds.x, bounds.width); ++cx) {
            for (int cy = cell(r.y, bounds.y, bounds.height);
                 cy <= cell(r.y + r.height, bounds.y, bounds.height); ++cy) {
                std::vector<std::size_t>& here = cells[static_cast<std::size_t>(cy * kCells + cx)];
                // Two rectangles can share many cells. The find keeps each pair only once, stored
                // as (earlier index, later index).
                for (const std::size_t j : here) {
                    if (Overlap(r, rects[j]) > tolerance &&
                        std::find(pairs.begin(), pairs.end(), std::pair(j, i)) == pairs.end())
                        pairs.emplace_back(j, i);
                }
                // The rectangle is added only after the cell's earlier rectangles have been
                // checked, so it is never compared with itself.
                here.push_back(i);
            }
        }
    }
    return pairs;
}

// Gives the largest ratio of long side to short side among the rectangles that have area; a 100 by
// 4 rectangle gives 25. With no such rectangle the result is 1.
double WorstRatio(const std::vector<Rect>& rects) {
    double worst = 1;
    for (const Rect& r : rects) {
        if (r.Area() > 0)
            worst = std::max(worst, std::max(r.width / r.height, r.height / r.width));
    }
    return worst;
}

// `name` becomes the test's name when the suite is instantiated; `bounds` is the room the sizes
// are laid out in.
struct LayoutCase {
    const char* name;
    std::vector<std::int64_t> sizes;
    Rect bounds;
};

// Bounds that do not start at 0, so that a layout that forgets the corner shows.
const LayoutCase kLayoutCases[] = {
    {"NothingToLayOut", {}, {0, 0, 100, 100}},
    {"OneItemFillsTheBounds", {42}, {10, 20, 300, 200}},
    {"ThePapersExample", {6, 6, 4, 3, 2, 2, 1}, {0, 0, 6, 4}},
    {"EqualItems", Repeated(16, 5), {3, 7, 400, 400}},
    {"ZerosAndNegativesGetNoRoom",
     {0, 10, -5, 3, 0, std::numeric_limits<std::int64_t>::min(), 7},
     {0, 0, 200, 100}},
    {"OnlyZerosAndNegatives", {0, -1, 0}, {0, 0, 50, 50}},
    {"HugeSizesAddUpPast64Bits", {kHuge, kHuge, kHuge, 1, kHuge / 3}, {5, 5, 640, 480}},
    {"OneHugeAndManyTiny", Joined({1'000'000'000}, Repeated(10'000, 1)), {0, 0, 800, 600}},
    {"ManyTinyItems", Repeated(100'000, 1), {0, 0, 1024, 768}},
    {"FallingSizes", {1000, 500, 250, 125, 60, 30, 15, 8, 4, 2, 1}, {0, 0, 300, 120}},
    {"ThinBounds", {5, 4, 3, 2, 1, 1, 1}, {0, 0, 1000, 2}},
    {"TallBounds", {5, 4, 3, 2, 1}, {0, 0, 3, 900}},
    {"EmptyBounds", {3, 4}, {7, 9, 0, 100}},
};

class SquarifyCases : public ::testing::TestWithParam<LayoutCase> {};

// Checks the count, finite and non-negative sides, areas in proportion to sizes, staying inside
// the bounds, filling the map, and having no overlaps.
TEST_P(SquarifyCases, AreasAreInProportionInsideTheBoundsWithoutOverlap) {
    const LayoutCase& c = GetParam();
    const std::vector<Rect> rects = treemap::Squarify(c.sizes, c.bounds);
    ASSERT_EQ(rects.size(), c.sizes.size());
    // The total is kept in long double so that sizes such as three kHuge add up without overflow.
    // Sizes of zero or less count as nothing.
    long double total = 0;
    for (const std::int64_t size : c.sizes)
        total += size > 0 ? static_cast<long double>(size) : 0;
    const double area = c.bounds.Area();
    // The tolerance scales with the map's area, but never goes below 1e-9, so empty or tiny bounds
    // still get an absolute margin.
    const double tolerance = 1e-9 * std::max(area, 1.0);
    double covered = 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        SCOPED_TRACE("item " + std::to_string(i));
        ASSERT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
                    std::isfinite(r.height));
        EXPECT_GE(r.width, 0);
        EXPECT_GE(r.height, 0);
        // In the paper's example the sizes add up to 24 and the bounds are 6 by 4 = 24, so a size
        // of 6 expects an area of 6. Sizes of zero or less, and empty bounds, expect 0.
        const double expected =
            c.sizes[i] > 0 && area > 0
                ? static_cast<double>(static_cast<long double>(c.sizes[i]) / total * area)
                : 0;
        EXPECT_NEAR(r.Area(), expected, tolerance);
        // Only rectangles with area are held to the bounds; an empty one may be placed anywhere.
        if (r.Area() > 0) {
            EXPECT_GE(r.x, c.bounds.x - 1e-9);
            EXPECT_GE(r.y, c.bounds.y - 1e-9);
            EXPECT_LE(r.x + r.width, c.bounds.x + c.bounds.width + 1e-9);
            EXPECT_LE(r.y + r.height, c.bounds.y + c.bounds.height + 1e-9);
        }
        covered += r.Area();
    }
    // The map can only be filled when some size is positive and the bounds have area.
    if (total > 0 && area > 0) {
        EXPECT_NEAR(covered, area, tolerance) << "the tiles fill the map";
    }
    // The comparison is against an empty vector, so a failure prints the pairs that overlap.
    EXPECT_EQ(Overlapping(rects, c.bounds, tolerance),
              (std::vector<std::pair<std::size_t, std::size_t>>{}));
}

// The case's name becomes the suffix of each test, as in Layout/SquarifyCases.ThePapersExample.
INSTANTIATE_TEST_SUITE_P(Layout, SquarifyCases, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Slices across the whole map would make 16 equal items 25 times as long as wide; squarified
// rows keep them close to squares.
TEST(Squarify, KeepsRectanglesCloseToSquares) {
    const struct {
        const char* name;
        std::vector<std::int64_t> sizes;
        Rect bounds;
        double worstAllowed;
    } cases[] = {
        {"sixteen equal in a square", Repeated(16, 1), {0, 0, 400, 400}, 1.01},
        {"the paper's example", {6, 6, 4, 3, 2, 2, 1}, {0, 0, 6, 4}, 3},
        {"falling sizes", {1000, 500, 250, 125, 60, 30, 15, 8, 4, 2, 1}, {0, 0, 300, 120}, 3},
        {"many equal in a wide map", Repeated(1000, 7), {0, 0, 1600, 400}, 2},
    };
    // Each case allows its own worst ratio; sixteen equal items in a square must come out within
    // 1% of squares.
    for (const auto& c : cases)
        EXPECT_LE(WorstRatio(treemap::Squarify(c.sizes, c.bounds)), c.worstAllowed) << c.name;
}

// Two runs on the same input must place every item at exactly the same coordinates.
TEST(Squarify, EqualSizesKeepTheirOrderSoTheLayoutIsTheSameEachTime) {
    // Items 1 and 3 have the same size, which tests the order of equal sizes.
    const std::vector<std::int64_t> sizes{3, 5, 3, 5, 3};
    const std::vector<Rect> first = treemap::Squarify(sizes, {0, 0, 90, 60});
    const std::vector<Rect> again = treemap::Squarify(sizes, {0, 0, 90, 60});
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(first[i].x, again[i].x);
        EXPECT_EQ(first[i].y, again[i].y);
    }
    // The first of two equal sizes is placed first: nearer the map's top left corner.
    EXPECT_LE(first[1].x + first[1].y, first[3].x + first[3].y);
}

// Each edge is rounded on its own, not the width. Left goes from 0.4 to 0, top from 0.5 to 1, and
// the right edge 0.4 + 2.2 = 2.6 goes to 3. The second rectangle starts at 2.6, which also rounds
// to 3, and it ends at 6.3, which rounds to 6. Both therefore meet at column 3.
TEST(ToPixels, TouchingRectanglesShareTheirEdgeAndNeverOverlap) {
    const Rect left{0.4, 0.5, 2.2, 10.3}, right{2.6, 0.5, 3.7, 10.3};
    EXPECT_EQ(treemap::ToPixels(left), (Pixels{0, 1, 3, 11}));
    EXPECT_EQ(treemap::ToPixels(right), (Pixels{3, 1, 6, 11}));
    EXPECT_EQ(treemap::ToPixels(left).right, treemap::ToPixels(right).left);
}

// The same as LayoutCase, but the bounds are in whole pixels, given as left, top, right and
// bottom.
struct DrawnCase {
    const char* name;
    std::vector<std::int64_t> sizes;
    Pixels bounds;
};

// Some bounds start away from 0, and one case has a negative size and a zero size among its items.
const DrawnCase kDrawnCases[] = {
    {"OneItem", {9}, {0, 20, 300, 200}},
    {"FallingSizes", {1000, 500, 250, 125, 60, 30, 15, 8, 4, 2, 1}, {0, 18, 400, 300}},
    {"OneHugeAndManyTiny", Joined({5'000'000}, Repeated(20'000, 1)), {0, 0, 640, 480}},
    {"ManyTinyItems", Repeated(200'000, 1), {0, 0, 640, 480}},
    {"SomeLargeAmongManySmall",
     Joined(Joined({400'000, 300'000, 200'000}, Repeated(5'000, 10)), {-4, 0, 100'000}),
     {10, 10, 500, 400}},
    {"ThinMap", {5, 4, 3, 2, 1}, {0, 0, 600, 4}},
};

class DrawnTileCases : public ::testing::TestWithParam<DrawnCase> {};

// Every rectangle at least kMinDrawnSide on both sides is drawn, at its rounded pixels, inside
// the map; smaller ones are not, and no pixel belongs to two tiles.
TEST_P(DrawnTileCases, EveryRectangleAboveTheSmallestSizeIsDrawnAtItsPixels) {
    const DrawnCase& c = GetParam();
    // Turns the pixel bounds into the left, top, width and height that Squarify takes, so both
    // layouts work on the same room.
    const Rect room{static_cast<double>(c.bounds.left), static_cast<double>(c.bounds.top),
                    static_cast<double>(c.bounds.Width()), static_cast<double>(c.bounds.Height())};
    const std::vector<Rect> rects = treemap::Squarify(c.sizes, room);
    const std::vector<treemap::DrawnTile> drawn = treemap::DrawnTiles(c.sizes, c.bounds);
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // The indices come out in ascending order, so the drawn tiles must appear in item order
        // too.
        if (rects[i].width >= treemap::kMinDrawnSide && rects[i].height >= treemap::kMinDrawnSide)
            expected.push_back(i);
    }
    std::vector<std::size_t> indices;
    // The buffer covers everything from the origin to the right and bottom edges, so a pixel is
    // found at y * right + x. The value -1 marks a pixel that no tile has taken yet.
    std::vector<int> owner(
        static_cast<std::size_t>(c.bounds.right) * static_cast<std::size_t>(c.bounds.bottom), -1);
    for (const treemap::DrawnTile& tile : drawn) {
        indices.push_back(tile.index);
        SCOPED_TRACE("item " + std::to_string(tile.index));
        EXPECT_EQ(tile.pixels, treemap::ToPixels(rects.at(tile.index)));
        // A drawn tile is never less than 2 pixels on either side.
        EXPECT_GE(tile.pixels.Width(), 2);
        EXPECT_GE(tile.pixels.Height(), 2);
        // These are ASSERTs so that a tile outside the bounds stops the test before it writes
        // outside `owner`.
        ASSERT_GE(tile.pixels.left, c.bounds.left);
        ASSERT_GE(tile.pixels.top, c.bounds.top);
        ASSERT_LE(tile.pixels.right, c.bounds.right);
        ASSERT_LE(tile.pixels.bottom, c.bounds.bottom);
        for (int y = tile.pixels.top; y < tile.pixels.bottom; ++y) {
            for (int x = tile.pixels.left; x < tile.pixels.right; ++x) {
                int& pixel = owner[static_cast<std::size_t>(y * c.bounds.right + x)];
                EXPECT_EQ(pixel, -1) << "pixel " << x << "," << y << " drawn twice";
                pixel = static_cast<int>(tile.index);
            }
        }
    }
    // The drawn tiles must be exactly the rectangles large enough to draw, in the same order.
    EXPECT_EQ(indices, expected);
}

INSTANTIATE_TEST_SUITE_P(Layout, DrawnTileCases, ::testing::ValuesIn(kDrawnCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The two large items take nine tenths of the 400 by 300 map. The 100,000 tiny ones share 12,000
// pixels, which is 0.12 of a pixel each.
TEST(DrawnTiles, LargeItemsAmongManyTinyOnesAreDrawnAndTheTinyOnesAreNot) {
    const std::vector<std::int64_t> sizes =
        Joined({600'000, 300'000}, Repeated(100'000, 1)); // the tiny ones: a tenth of the map
    const std::vector<treemap::DrawnTile> drawn = treemap::DrawnTiles(sizes, {0, 0, 400, 300});
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].index, 0u);
    EXPECT_EQ(drawn[1].index, 1u);
    EXPECT_EQ(drawn.size(), 2u) << "a tiny item is a few hundredths of a pixel";
}

// ---- The map of a report --------------------------------------------------------------------

std::vector<report::Row> ReportRows(const std::vector<report::Row>& folders) {
    // Puts the folder rows between a heading row with no value and the separator and total rows,
    // the way a report's rows are laid out.
    std::vector<report::Row> rows{{report::HeadingCaption("t"), std::nullopt}};
    rows.insert(rows.end(), folders.begin(), folders.end());
    rows.push_back({report::kSeparator, std::nullopt});
    rows.push_back({report::kTotalCaption, 0});
    return rows;
}

// c:\a grew by 100 in x and shrank by 50 in y; c:\b grew by 30 and by 20 deeper down; the
// root's own files grew by 5; c:\c changed by nothing in all.
const std::vector<report::Row> kRows = ReportRows({{"c:\\a\\x", 100},
                                                   {"c:\\a\\y", -50},
                                                   {"c:\\b", 30},
                                                   {"c:\\b\\z\\w", 20},
                                                   {"c:\\c\\p", 8},
                                                   {"c:\\c\\q", -8},
                                                   {"c:", 5},
                                                   {"c:\\e", -70}});

// Tiles are ordered by the size of their change whatever its sign: -70, then 50 and 50, which keep
// their report order, then 5. c:\c adds up to 0 and gets no tile. The own files of c: are the tile
// whose first flag is set, and subtrees with deeper rows are the ones whose second flag is set.
TEST(ChangeMap, ShowsTheSubtreesRightBelowTheFolderLargestFirstAndItsOwnFiles) {
    TChangeMap map;
    map.Show(kRows);
    EXPECT_EQ(map.Folder(), "c:");
    // This adds up to 35.
    EXPECT_EQ(map.FolderChange(), 100 - 50 + 30 + 20 + 5 - 70);
    // The top folder has no parent to go up to.
    EXPECT_EQ(map.ParentFolder(), "");
    EXPECT_EQ(map.Tiles(), (std::vector<TMapTile>{{"c:\\e", -70, false, false},
                                                  {"c:\\a", 50, false, true},
                                                  {"c:\\b", 50, false, true},
                                                  {"c:", 5, true, false}}));

    // Inside c:\b, its own files hold 30, and c:\b\z holds the 20 of c:\b\z\w, which can be gone
    // into.
    map.Show(kRows, "c:\\b");
    EXPECT_EQ(map.FolderChange(), 50);
    EXPECT_EQ(map.ParentFolder(), "c:");
    EXPECT_EQ(map.Tiles(),
              (std::vector<TMapTile>{{"c:\\b", 30, true, false}, {"c:\\b\\z", 20, false, true}}));

    // Folders with no deeper rows get tiles with neither flag set.
    map.Show(kRows, "c:\\a");
    EXPECT_EQ(map.Tiles(), (std::vector<TMapTile>{{"c:\\a\\x", 100, false, false},
                                                  {"c:\\a\\y", -50, false, false}}));
}

TEST(ChangeMap, AReportWithoutChangedFoldersShowsNothing) {
    TChangeMap map;
    map.Show(ReportRows({}));
    EXPECT_EQ(map.Folder(), "");
    EXPECT_TRUE(map.Tiles().empty());
    // Both a report with no folder rows and no rows at all leave the map empty.
    EXPECT_EQ(map.HeadingText(), form::kNoMapText);
    map.Show({});
    EXPECT_TRUE(map.Tiles().empty());
}

TEST(ChangeMap, ThePixelsOfADrawnTileLeadBackToItAndTheHeadingToNone) {
    TChangeMap map;
    map.Show(kRows);
    // The map is 300 by 200 with 20 pixels of heading, and every tile lies below the heading.
    const std::vector<treemap::DrawnTile>& drawn = map.Layout(300, 200, 20);
    ASSERT_EQ(drawn.size(), map.Tiles().size());
    for (const treemap::DrawnTile& tile : drawn) {
        EXPECT_GE(tile.pixels.top, 20);
        // Both the first and the last pixel of each tile must lead back to it.
        EXPECT_EQ(map.TileAt(tile.pixels.left, tile.pixels.top), tile.index);
        EXPECT_EQ(map.TileAt(tile.pixels.right - 1, tile.pixels.bottom - 1), tile.index);
    }
    EXPECT_TRUE(map.InHeading(5, 5));
    EXPECT_EQ(map.TileAt(5, 5), std::nullopt);
    // Column 300 is one past the last column of a map 300 pixels wide.
    EXPECT_EQ(map.TileAt(300, 100), std::nullopt) << "past the right edge";
    // A tile's area follows its change's size, not its sign.
    const auto area = [&](std::size_t index) {
        for (const treemap::DrawnTile& tile : drawn)
            if (tile.index == index)
                return tile.pixels.Width() * tile.pixels.Height();
        return 0;
    };
    // The room below the heading is 300 by 180. The sizes add up to 70 + 50 + 50 + 5 = 175, so
    // c:\e should get 54,000 * 70 / 175 = 21,600 pixels. Rounding the edges may move that by up to
    // about one row and one column.
    EXPECT_NEAR(area(0), 300 * 180 * 70 / 175, 300 + 180);
}

TEST(ChangeMap, TextsNameTheFolderItsChangeAndTheWayUp) {
    TChangeMap map;
    map.Show(kRows);
    // The heading of the top folder shows its name and its net change, with no hint for going up.
    EXPECT_EQ(map.HeadingText(), "c:  +35 B");
    EXPECT_EQ(map.LabelText(1), "a");
    EXPECT_EQ(map.ChangeLabelText(0), "-70 B");
    EXPECT_EQ(map.LabelText(3), "Files of c:");
    EXPECT_EQ(map.HintText(1), "c:\\a\n+50 bytes (+50 B) in its subtree\nDouble-click to go in");
    EXPECT_EQ(map.HintText(0), "c:\\e\n-70 bytes (-70 B) in its subtree");
    EXPECT_EQ(map.HintText(3), "c:, its own files\n+5 bytes (+5 B)");
    map.Show(kRows, "c:\\b");
    // Below the top folder, the heading adds kMapUpHint in brackets.
    EXPECT_EQ(map.HeadingText(), std::string("c:\\b  +50 B (") + form::kMapUpHint + ")");

    // A large change beside a thousand tiny ones: only the large one has room to be drawn.
    std::vector<report::Row> many{{"c:\\large", 1'000'000}};
    for (int i = 0; i < 1000; ++i)
        many.push_back({"c:\\tiny" + std::to_string(i), 1});
    map.Show(ReportRows(many));
    // 120 pixels high minus 20 of heading leaves a 100 by 100 map. Each tiny item gets about
    // 10,000 / 1,001,000 of a pixel, so only the large one is drawn. 1,001,000 bytes is about
    // 977.5 KiB, which is shown as +978 KiB, and the heading counts the undrawn tiles with a
    // thousands separator.
    map.Layout(100, 120, 20);
    EXPECT_EQ(map.Drawn().size(), 1u);
    EXPECT_EQ(map.HeadingText(), "c:  +978 KiB; 1,000 tiles too small to draw");
}

TEST(ChangeColour, GrowthIsRedShrinkingBlueAndLargerChangesStronger) {
    const std::uint64_t largest = 1000;
    const form::TMapColour grown = form::ChangeColour(1000, largest);
    const form::TMapColour shrunk = form::ChangeColour(-1000, largest);
    EXPECT_GT(grown.red, grown.blue);
    EXPECT_GT(shrunk.blue, shrunk.red);
    // Weaker changes come nearer the pale ground: their colour's channels are closer together.
    const auto spread = [](form::TMapColour c) {
        return std::max({c.red, c.green, c.blue}) - std::min({c.red, c.green, c.blue});
    };
    int previous = 0;
    // For growth the spread must rise with each larger change. For shrinking, each change must
    // only show some colour.
    for (const std::int64_t change : {1, 10, 100, 500, 1000}) {
        const int now = spread(form::ChangeColour(change, largest));
        EXPECT_GT(now, previous) << change;
        EXPECT_EQ(spread(form::ChangeColour(-change, largest)) > 0, true) << -change;
        previous = now;
    }
    // The smallest int64 has a size of 2^63, which does not fit in an int64 as a positive number.
    // Measured against a largest change of 2^63, it must give the same full-strength blue as -1000
    // against 1000.
    EXPECT_EQ(form::ChangeColour(std::numeric_limits<std::int64_t>::min(), std::uint64_t{1} << 63),
              shrunk);
}

} // namespace
