// The browser of a change without a terminal: the tree it walks through (subtree changes, sizes
// now, marks), the order of its rows, going in and up, search, the bars and the lines it draws.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Browser.h"
#include "database/TDataBase.h"
#include "report/ChangeTree.h"

namespace {

using cli::BrowseKey;
using cli::Browser;
using cli::SortOrder;
using report::FolderMark;

// One folder's two counts as a base stores them; `disk` is 0 unless given, so tests that only give
// lengths leave the count on disk empty.
struct Folder {
    std::string path;
    std::int64_t length;
    std::int64_t disk = 0;
};
using Folders = std::vector<Folder>;

// A base as a walk stores it (each folder after those below it), holding both counts.
std::unique_ptr<TDataBase> Base(const Folders& folders,
                                const std::vector<std::string>& unreadable = {}) {
    // Folders go in in the order given, so each table must list a folder after those below it, as
    // a walk does.
    TDataBase::Builder builder("then", true);
    for (const Folder& folder : folders)
        builder.Add(folder.path, folder.length, folder.disk);
    // Each unreadable path goes in with EACCES; the change tree marks such a folder Unreadable.
    for (const std::string& path : unreadable)
        builder.AddUnreadable({path, "/" + path, EACCES});
    return builder.Finish();
}

// A day on drive t: projects grew below, a cache was emptied, old went, new came, a folder
// could not be read, and inside docs one folder's growth cancels another's shrinking.
const Folders kBefore = {
    {"t:\\projects\\alpha\\build", 1000, 1024},
    {"t:\\projects\\alpha", 10, 4096},
    {"t:\\projects\\beta", 500, 512},
    {"t:\\projects", 0, 4096},
    {"t:\\cache", 800, 4096},
    {"t:\\old\\inner", 300, 4096},
    {"t:\\old", 0, 4096},
    {"t:\\docs\\a", 70, 4096},
    {"t:\\docs\\b", 30, 4096},
    {"t:\\docs", 0, 4096},
    {"t:\\locked", 5, 4096},
    {"t:", 1, 4096},
};
// Against kBefore, in lengths: projects 1510 to 5710, cache 800 to 0, old gone, new came with 40
// bytes, docs stays at 100 while a and b trade 40 bytes, locked 5 to 0, the root's own byte
// unchanged.
const Folders kAfter = {
    {"t:\\projects\\alpha\\build", 5000, 8192},
    {"t:\\projects\\alpha", 10, 4096},
    {"t:\\projects\\beta", 700, 512},
    {"t:\\projects", 0, 4096},
    {"t:\\cache", 0, 4096},
    {"t:\\new\\empty", 0, 4096},
    {"t:\\new\\made", 40, 4096},
    {"t:\\new", 0, 4096},
    {"t:\\docs\\a", 30, 4096},
    {"t:\\docs\\b", 70, 4096},
    {"t:\\docs", 0, 4096},
    {"t:\\locked", 0, 4096},
    {"t:", 1, 4096},
};

// Both bases are built fresh on each call and set to the same count before they are compared. Only
// the second walk could not read t:\locked, so its drop to 0 is marked, not believed.
report::ChangeTree Tree(database::Measure measure = database::Measure::Length) {
    auto before = Base(kBefore), after = Base(kAfter, {"t:\\locked"});
    before->UseMeasure(measure);
    after->UseMeasure(measure);
    return report::BuildChangeTree(*before, *after);
}

// A linear search that starts at index 1; a path with no folder throws, which tests use to prove a
// folder is no row of the tree.
const report::ChangeTreeFolder& FolderAt(const report::ChangeTree& tree, const std::string& path) {
    for (std::uint32_t i = 1; i < tree.folders.size(); ++i)
        if (tree.PathOf(i) == path)
            return tree.folders[i];
    throw std::runtime_error("no folder " + path + " in the tree");
}

// The tree in lengths, both counts offered, and a callback that rebuilds the tree in the other
// count when the 'a' key switches it.
Browser MakeBrowser() {
    return Browser(
        Tree(), {database::Measure::Length, database::Measure::Disk},
        [](database::Measure measure) { return Tree(measure); }, "t:  then  to  now");
}

// The names of the rows of the current folder, in the order they are shown.
std::vector<std::string> RowNames(const Browser& browser) {
    std::vector<std::string> names;
    for (const std::uint32_t row : browser.Rows())
        names.push_back(browser.Tree().folders[row].name);
    return names;
}

// "(none)" when the current folder has no row to select.
std::string SelectedPath(const Browser& browser) {
    return browser.Selection() ? browser.Tree().PathOf(*browser.Selection()) : "(none)";
}

BrowseKey Char(char c) {
    return {BrowseKey::Char, c};
}

// Worked totals in lengths: before 2716, after 5851, so the root's change is +3135; projects goes
// 1510 to 5710 (+4200) and alpha 1010 to 5010 (+4000).
TEST(ChangeTree, EachFolderCarriesItsSubtreeItsSizeNowAndItsMark) {
    const report::ChangeTree tree = Tree();
    const struct {
        const char* path;
        std::int64_t change, size;
        FolderMark mark;
    } cases[] = {
        {"t:", 3135, 5851, FolderMark::None},
        {"t:\\projects", 4200, 5710, FolderMark::None},
        {"t:\\projects\\alpha", 4000, 5010, FolderMark::None},
        {"t:\\cache", -800, 0, FolderMark::None},
        {"t:\\old", -300, 0, FolderMark::Gone},
        {"t:\\old\\inner", -300, 0, FolderMark::Gone},
        // A folder new with no byte of its own is marked all the same, its parent too.
        {"t:\\new", 40, 40, FolderMark::New},
        {"t:\\new\\empty", 0, 0, FolderMark::New},
        // A subtree whose changes cancel is still there to go into.
        {"t:\\docs", 0, 100, FolderMark::None},
        {"t:\\docs\\a", -40, 30, FolderMark::None},
        // A folder the second walk could not read: its drop is no change to believe.
        {"t:\\locked", -5, 0, FolderMark::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const report::ChangeTreeFolder& folder = FolderAt(tree, c.path);
        EXPECT_EQ(folder.change, c.change);
        EXPECT_EQ(folder.size, c.size);
        EXPECT_EQ(folder.mark, c.mark);
    }
    // The tree's total is the root's change.
    EXPECT_EQ(tree.total, 3135);
    // Unchanged and unmarked folders below a changed one are not rows.
    EXPECT_THROW((void)FolderAt(tree, "t:\\projects\\alpha\\nothing"), std::runtime_error);
    // Every folder comes after its parent, so one pass from the front meets parents first.
    for (std::uint32_t i = 1; i < tree.folders.size(); ++i)
        EXPECT_LT(tree.folders[i].parent, i) << tree.PathOf(i) << " comes after its parent";
}

// On disk alpha goes from 1024 + 4096 to 8192 + 4096: a change of +7168 and a size of 12288.
TEST(ChangeTree, TheOtherCountGivesOtherChanges) {
    const report::ChangeTree disk = Tree(database::Measure::Disk);
    EXPECT_EQ(FolderAt(disk, "t:\\projects\\alpha").change, 8192 - 1024);
    EXPECT_EQ(FolderAt(disk, "t:\\projects\\alpha").size, 8192 + 4096);
    // Emptied, the cache keeps its block: no change on disk, so no row.
    EXPECT_THROW((void)FolderAt(disk, "t:\\cache"), std::runtime_error);
}

// projects grew most (+4200), so it is the first row and selected.
TEST(Browser, StartsAtTheDrivesRootSortedByGrowth) {
    const Browser browser = MakeBrowser();
    EXPECT_EQ(browser.Tree().PathOf(browser.Folder()), "t:");
    EXPECT_EQ(browser.Sort(), SortOrder::Growth);
    EXPECT_EQ(SelectedPath(browser), "t:\\projects");
}

// The changes at the root are projects +4200, new +40, docs 0, locked -5, old -300, cache -800; by
// size, cache, locked and old are all 0 and fall to name order.
TEST(Browser, EachSortOrdersTheRows) {
    const struct {
        SortOrder order;
        std::vector<std::string> names;
    } cases[] = {
        // Equal changes (docs, empty new folders) follow their names.
        {SortOrder::Growth, {"projects", "new", "docs", "locked", "old", "cache"}},
        {SortOrder::Shrink, {"cache", "old", "locked", "docs", "new", "projects"}},
        {SortOrder::Name, {"cache", "docs", "locked", "new", "old", "projects"}},
        {SortOrder::Size, {"projects", "docs", "new", "cache", "locked", "old"}},
    };
    for (const auto& c : cases) {
        Browser browser = MakeBrowser();
        browser.SortBy(c.order);
        EXPECT_EQ(RowNames(browser), c.names) << static_cast<int>(c.order);
    }
}

// Three rows down from projects in growth order is locked. The four keys re-sort by shrinking,
// name, size and growth, and the selection follows the folder rather than its row number.
TEST(Browser, SortKeysKeepTheSelectedFolder) {
    Browser browser = MakeBrowser();
    browser.Move(3); // locked
    ASSERT_EQ(SelectedPath(browser), "t:\\locked");
    for (const char key : {'r', 'n', 's', 'g'}) {
        browser.Press(Char(key));
        EXPECT_EQ(SelectedPath(browser), "t:\\locked") << key;
    }
    EXPECT_EQ(browser.Sort(), SortOrder::Growth);
}

// Drawing 80 × 24 sets the page size that PageDown uses: 24 lines less the title, path and status
// lines leave 21.
TEST(Browser, GoingInAndUpKeepsTheSelection) {
    Browser browser = MakeBrowser();
    (void)browser.Screen(80, 24, true); // a page of 21 rows
    const struct {
        BrowseKey key;
        const char* folder;
        const char* selected;
    } steps[] = {
        {{BrowseKey::Enter}, "t:\\projects", "t:\\projects\\alpha"},
        {{BrowseKey::Down}, "t:\\projects", "t:\\projects\\beta"},
        {{BrowseKey::Left}, "t:", "t:\\projects"}, // up: the folder left is selected
        {{BrowseKey::Right}, "t:\\projects", "t:\\projects\\beta"}, // in: the row left there
        {{BrowseKey::Up}, "t:\\projects", "t:\\projects\\alpha"},
        {{BrowseKey::Right}, "t:\\projects\\alpha", "t:\\projects\\alpha\\build"},
        {{BrowseKey::Right}, "t:\\projects\\alpha", "t:\\projects\\alpha\\build"}, // no rows below
        {{BrowseKey::Backspace}, "t:\\projects", "t:\\projects\\alpha"},
        {Char('h'), "t:", "t:\\projects"},
        {Char('h'), "t:", "t:\\projects"}, // the drive's root is as high as it goes
        {{BrowseKey::End}, "t:", "t:\\cache"},
        {{BrowseKey::Down}, "t:", "t:\\cache"},
        {{BrowseKey::Home}, "t:", "t:\\projects"},
        {{BrowseKey::PageDown}, "t:", "t:\\cache"}, // a page is more rows than there are
    };
    for (const auto& step : steps) {
        browser.Press(step.key);
        EXPECT_EQ(browser.Tree().PathOf(browser.Folder()), step.folder) << step.selected;
        EXPECT_EQ(SelectedPath(browser), step.selected);
    }
}

// Each search runs as a user types it: '/', the text, then Enter.
TEST(Browser, SearchGoesToEachFolderWhoseNameHoldsTheText) {
    Browser browser = MakeBrowser();
    const auto search = [&browser](const std::string& text) {
        browser.Press(Char('/'));
        for (const char c : text)
            browser.Press(Char(c));
        browser.Press({BrowseKey::Enter});
    };
    search("BUI"); // letters in either case
    EXPECT_EQ(browser.Tree().PathOf(browser.Folder()), "t:\\projects\\alpha");
    EXPECT_EQ(SelectedPath(browser), "t:\\projects\\alpha\\build");
    // The list goes round past its start: after the last match it comes back to the first,
    // projects\beta.
    search("e"); // the next after the selection, in path order and around
    const std::vector<std::string> expected = {
        "t:\\projects\\beta", "t:\\new\\empty", "t:\\cache",    "t:\\locked",        "t:\\new",
        "t:\\new\\made",      "t:\\old\\inner", "t:\\projects", "t:\\projects\\beta"};
    for (const std::string& path : expected) {
        EXPECT_EQ(SelectedPath(browser), path);
        search(""); // Enter alone: the text searched last
    }
    // A text no name holds leaves the selection where the last match put it and says so.
    search("zzz");
    EXPECT_EQ(SelectedPath(browser), "t:\\new\\empty");
    EXPECT_EQ(browser.Message(), "no folder's name holds \"zzz\"");
    // Esc leaves the search where it was; Backspace takes a character back.
    browser.Press(Char('/'));
    browser.Press({BrowseKey::Backspace});
    browser.Press(Char('q'));
    browser.Press({BrowseKey::Escape});
    EXPECT_EQ(SelectedPath(browser), "t:\\new\\empty");
    EXPECT_EQ(browser.Press(Char('q')), Browser::Outcome::Quit);
}

// Bars are scaled to the largest change among the rows, +4200 = 10 cells: cache is 800 / 4200 × 10
// = 1.9, rounded up to 2, and new 40 / 4200 × 10 = 0.1 rounds up to 1.
TEST(Browser, BarsMeasureEachChangeAgainstTheLargestRow) {
    const Browser browser = MakeBrowser();
    const struct {
        const char* path;
        int cells;
    } cases[] = {
        {"t:\\projects", 10}, // the largest change, +4200
        {"t:\\cache", 2},     // -800 is 1.9 cells, rounded up
        {"t:\\new", 1},       // +40: any change shows
        {"t:\\docs", 0},      // no change in all
    };
    for (const auto& c : cases) {
        const auto& rows = browser.Rows();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](std::uint32_t r) {
            return browser.Tree().PathOf(r) == c.path;
        });
        ASSERT_NE(row, rows.end()) << c.path;
        EXPECT_EQ(browser.BarCells(*row, 10), c.cells) << c.path;
    }
}

// The row of projects: +4200 B shows as 4.1 KiB and its 5710 B as 5.6 KiB; the trailing slash says
// changed folders lie below. The path line shows the total +3135 B as 3.1 KiB.
TEST(Browser, TheScreenFitsItsSizeWithRowsMarksAndBars) {
    Browser browser = MakeBrowser();
    const struct {
        int width, height;
        const char* firstRow; // the row of projects
    } cases[] = {
        {80, 24, " +4.1 KiB   5.6 KiB [++++++++++]      projects/"},
        {57, 10, " +4.1 KiB [++++++++++]      projects/"}, // no room for sizes
        {45, 5, " +4.1 KiB      projects/"},               // nor for bars
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const std::vector<cli::ScreenLine> lines = browser.Screen(c.width, c.height, true);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.height));
        for (const cli::ScreenLine& line : lines)
            EXPECT_LE(line.text.size(), static_cast<std::size_t>(c.width)) << line.text;
        EXPECT_EQ(lines[0].look, cli::ScreenLine::Look::Title);
        EXPECT_EQ(lines[1].text.substr(0, 16), "--- t: +3.1 KiB ");
        EXPECT_EQ(lines[2].text, c.firstRow);
        EXPECT_EQ(lines[2].look, cli::ScreenLine::Look::SelectedRow);
        EXPECT_EQ(lines.back().look, cli::ScreenLine::Look::Status);
    }
    const std::vector<cli::ScreenLine> lines = browser.Screen(80, 24, true);
    const auto has = [&lines](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const cli::ScreenLine& line) { return line.text == text; });
    };
    // The mark column: "gone", "new" and "!" for a folder the second walk could not read; locked
    // has no slash, having no changed folders below.
    EXPECT_TRUE(has("   -300 B       0 B [-         ] gone old/"));
    EXPECT_TRUE(has("    +40 B      40 B [+         ] new  new/"));
    EXPECT_TRUE(has("     -5 B       0 B [-         ] !    locked"));
    // " +4.1 KiB   5.6 KiB [" takes 21 characters, so the bar's first cell is at 21.
    EXPECT_EQ(lines[2].barBegin, 21U);
    EXPECT_EQ(lines[2].barLength, 10U);
    EXPECT_TRUE(lines[2].grown);
}

// End selects cache, the last row; five lines leave two rows, so the view scrolls to show old and
// cache.
TEST(Browser, ASmallScreenScrollsToTheSelection) {
    Browser browser = MakeBrowser();
    browser.Press({BrowseKey::End});
    const std::vector<cli::ScreenLine> lines = browser.Screen(80, 5, true); // two rows in view
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_NE(lines[2].text.find("old"), std::string::npos);
    EXPECT_NE(lines[3].text.find("cache"), std::string::npos);
    EXPECT_EQ(lines[3].look, cli::ScreenLine::Look::SelectedRow);
    // With two rows in view, PageUp goes from cache two rows up to locked.
    browser.Press({BrowseKey::PageUp}); // a page is what was in view
    EXPECT_EQ(SelectedPath(browser), "t:\\locked");
    EXPECT_TRUE(browser.Screen(80, 1, true).size() == 1U);
    // Sizes too small for rows still give one line for each line of height, and none for a height
    // of 0.
    EXPECT_TRUE(browser.Screen(0, 0, true).empty());
}

TEST(Browser, NamesAreShownAsTheTerminalCanShowThem) {
    // A name with an escape sequence and a byte that is no UTF-8 next to a valid UTF-8 name; bad
    // grew by 2 and café by 1, so bad is the first row.
    const Folders before = {{"t:\\caf\xC3\xA9", 1}, {"t:\\bad\x1B[2J\xFF", 1}, {"t:", 0}};
    const Folders after = {{"t:\\caf\xC3\xA9", 2}, {"t:\\bad\x1B[2J\xFF", 3}, {"t:", 0}};
    auto from = Base(before), to = Base(after);
    Browser browser(report::BuildChangeTree(*from, *to), {database::Measure::Length}, {}, "t:");
    // Character 38 is where the name begins on an 80-column row, after the change, size, bar and
    // mark columns.
    const auto rowTexts = [&browser](bool utf8) {
        std::vector<std::string> texts;
        for (const cli::ScreenLine& line : browser.Screen(80, 24, utf8))
            if (line.look == cli::ScreenLine::Look::Row ||
                line.look == cli::ScreenLine::Look::SelectedRow)
                texts.push_back(line.text.substr(38));
        return texts;
    };
    // Control and invalid bytes show as '?' either way; without UTF-8 each of é's two bytes
    // becomes a '?'.
    EXPECT_EQ(rowTexts(true), (std::vector<std::string>{"bad?[2J?", "caf\xC3\xA9"}));
    EXPECT_EQ(rowTexts(false), (std::vector<std::string>{"bad?[2J?", "caf??"}));
    // One count only: the key says so and changes nothing.
    browser.Press(Char('a'));
    EXPECT_EQ(browser.Message(), "the two bases hold only file lengths");
    EXPECT_EQ(browser.Count(), database::Measure::Length);
}

// 2048 B grew three levels down; GoIn goes down one level each time there is a row to enter.
TEST(Browser, APathTooLongForItsLineKeepsItsEnd) {
    const std::string deep = "t:\\first-level\\second-level\\third-level";
    auto from = Base({{deep + "\\x", 0}, {deep, 0}, {"t:", 0}});
    auto to = Base({{deep + "\\x", 2048}, {deep, 0}, {"t:", 0}});
    Browser browser(report::BuildChangeTree(*from, *to), {database::Measure::Length}, {}, "t:");
    for (int level = 0; level < 3; ++level)
        EXPECT_TRUE(browser.GoIn());
    // At 40 columns the path loses its front to "..", so the line fits exactly: 17 + 1 + 11 for
    // the path, " +2.0 KiB " and one dash.
    EXPECT_EQ(browser.Screen(40, 10, true)[1].text, "--- ..econd-level\\third-level +2.0 KiB -");
    EXPECT_EQ(browser.Screen(80, 10, true)[1].text.substr(0, 56),
              "--- t:\\first-level\\second-level\\third-level +2.0 KiB ---");
}

TEST(Browser, TheOtherCountKeepsThePlace) {
    Browser browser = MakeBrowser();
    // The first Enter goes into projects with alpha selected; the second goes into alpha with
    // build selected.
    browser.Press({BrowseKey::Enter});
    browser.Press({BrowseKey::Enter});
    ASSERT_EQ(SelectedPath(browser), "t:\\projects\\alpha\\build");
    browser.Press(Char('a'));
    EXPECT_EQ(browser.Count(), database::Measure::Disk);
    EXPECT_EQ(browser.Message(), "counting bytes on disk");
    EXPECT_EQ(SelectedPath(browser), "t:\\projects\\alpha\\build");
    // In the count on disk, build went from 1024 to 8192 bytes.
    EXPECT_EQ(browser.Tree().folders[*browser.Selection()].change, 8192 - 1024);
    // Back at the top, the cache that changed only in length is no row in this count.
    browser.Press({BrowseKey::Left});
    browser.Press({BrowseKey::Left});
    const std::vector<std::string> names = RowNames(browser);
    EXPECT_EQ(std::count(names.begin(), names.end(), "cache"), 0);
    browser.Press(Char('a'));
    EXPECT_EQ(browser.Count(), database::Measure::Length);
    EXPECT_EQ(SelectedPath(browser), "t:\\projects");
}

// Eight levels from '_' to '#'; only the last `cells` values count, and a run of equal values is
// drawn all lowest.
TEST(Browser, SparklinesScaleTheLastValuesBetweenTheLowestAndTheHighest) {
    const struct {
        std::vector<std::int64_t> values;
        std::size_t cells;
        const char* ascii;
    } cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7}, 8, "_.-:=+*#"},
        {{100, 100, 100}, 8, "___"}, // no change: all lowest
        {{9, 0, 10, 20}, 3, "_=#"},  // the last three only
        {{-5, 5}, 4, "_#"},          // a sum below 0 from odd bases
        {{0, INT64_MAX}, 2, "_#"},   // no overflow
        {{}, 4, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cli::Sparkline(c.values, c.cells, false), c.ascii) << c.cells;
    // In UTF-8 the levels are block characters, lowest and highest here.
    EXPECT_EQ(cli::Sparkline({1, 2}, 2, true), "\u2581\u2588");
}

// The callback stands for the drive's history: projects has three sizes, cache fails to read, any
// other folder has none.
TEST(Browser, HistoryShowsAsALineWhileItsFolderIsSelected) {
    Browser browser = MakeBrowser();
    std::vector<std::string> asked;
    browser.SetHistory([&asked](const std::string& folder) {
        asked.push_back(folder);
        if (folder == "t:\\cache")
            throw std::runtime_error("damaged");
        return folder == "t:\\projects" ? std::vector<std::int64_t>{1024, 3072, 2048}
                                        : std::vector<std::int64_t>{};
    });
    browser.Press(Char('t'));
    std::vector<cli::ScreenLine> lines = browser.Screen(80, 24, false);
    ASSERT_EQ(lines.size(), 24U);
    EXPECT_EQ(lines[22].text, "projects: _#=  1.0 KiB to 2.0 KiB in 3 snapshots");
    browser.Press({BrowseKey::Down}); // another folder: the line goes
    lines = browser.Screen(80, 24, false);
    EXPECT_EQ(lines[22].text, "");
    browser.Press(Char('t'));
    EXPECT_EQ(browser.Message(), "the drive's history holds no snapshot of this folder");
    browser.Press({BrowseKey::End});
    browser.Press(Char('t'));
    EXPECT_EQ(browser.Message(), "the history cannot be read: damaged");
    // A folder's history is asked for only when 't' is pressed, once for each press, never when
    // the selection moves.
    EXPECT_EQ(asked, (std::vector<std::string>{"t:\\projects", "t:\\new", "t:\\cache"}));
}

TEST(Browser, FilesShowInPlaceOfTheRowsUntilTheNextKey) {
    Browser browser = MakeBrowser();
    std::vector<std::string> asked;
    // The callback stands for the files the baseline's walk kept; nullopt is a folder whose files
    // are unknown.
    browser.SetFiles([&asked](const std::string& folder) -> std::optional<report::FolderFiles> {
        asked.push_back(folder);
        if (folder == "t:\\new")
            return std::nullopt; // a base that kept no files
        report::FolderFiles files;
        files.files = {{"video", report::FileChange::Kind::Grown, 1024, 3072}};
        files.restFiles = 4;
        files.restChange = -800;
        return files;
    });
    browser.Press(Char('f'));
    std::vector<cli::ScreenLine> lines = browser.Screen(80, 24, false);
    EXPECT_EQ(lines[2].text, "Files that changed in t:\\projects:");
    // A grown file of 1024 to 3072 bytes shows +2.0 KiB, and the files not listed are summed on
    // one line of their own.
    EXPECT_EQ(lines[4].text, " +2.0 KiB  grown  video");
    EXPECT_EQ(lines[5].text, "   -800 B  4 smaller files");
    browser.Press(Char('q')); // closes the files, does not quit
    EXPECT_EQ(RowNames(browser).front(), "projects");
    EXPECT_NE(browser.Screen(80, 24, false)[2].text.find("projects/"), std::string::npos);

    browser.Press({BrowseKey::Down});
    browser.Press(Char('f'));
    EXPECT_EQ(browser.Message(), "the files are not known: a database file keeps folders only");
    // Enter goes into a folder with changed folders below, and shows the files of one without.
    browser.Press({BrowseKey::End});
    browser.Press({BrowseKey::Enter});
    EXPECT_EQ(browser.Screen(80, 24, false)[2].text, "Files that changed in t:\\cache:");
    EXPECT_EQ(asked, (std::vector<std::string>{"t:\\projects", "t:\\new", "t:\\cache"}));
}

TEST(Browser, HelpShowsTheKeysUntilTheNextKey) {
    Browser browser = MakeBrowser();
    // The help replaces the rows; the next key only closes it.
    browser.Press(Char('?'));
    std::vector<cli::ScreenLine> lines = browser.Screen(80, 24, false);
    EXPECT_EQ(lines[2].text, "Keys (any key closes this help)");
    browser.Press(Char('q')); // closes the help, does not quit
    lines = browser.Screen(80, 24, false);
    EXPECT_NE(lines[2].text.find("projects/"), std::string::npos);
}

} // namespace
