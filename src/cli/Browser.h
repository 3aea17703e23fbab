#pragma once
// The terminal browser of a change, apart from any terminal library: the tree of the change
// walked one level at a time, each row a folder with its subtree's change and a bar, sorted,
// searched, and drawn as lines of text that a thin terminal layer puts on the screen.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/Measure.h"
#include "report/ChangeTree.h"
#include "report/FileChanges.h"

namespace cli {

enum class SortOrder { Growth, Shrink, Name, Size };

// A key as the browser takes it, whatever the terminal sent for it.
struct BrowseKey {
    enum Kind {
        Char, // `ch`: a letter, a digit, '/', '?', ...
        Up,
        Down,
        PageUp,
        PageDown,
        Home,
        End,
        Left,
        Right,
        Enter,
        Backspace,
        Escape,
        Other
    };
    Kind kind = Other;
    char ch = 0;
};

// How a line of the screen is shown. A row's bar is the bytes [barBegin, barBegin + barLength)
// of its text, which a terminal with colours paints by `grown`.
struct ScreenLine {
    enum class Look { Title, Path, Row, SelectedRow, Text, Status };
    std::string text;
    Look look = Look::Text;
    std::size_t barBegin = 0;
    std::size_t barLength = 0;
    bool grown = false;
};

// The tree of the change in one count; the browser asks for it again when the count switches.
using ChangeTreeSource = std::function<report::ChangeTree(database::Measure)>;

// The bytes of a folder's subtree (given by its stored path) in each snapshot of the drive's
// history, oldest first; none where the history holds none. May throw std::exception.
using FolderHistorySource = std::function<std::vector<std::int64_t>(const std::string& folder)>;

// The files behind a folder's change (given by its stored path): its kept files that changed and
// the rest; none where the bases kept no files. May throw std::exception.
using FolderFilesSource =
    std::function<std::optional<report::FolderFiles>(const std::string& folder)>;

// The last `cells` of `values` as a line of bars of eight heights, the lowest value the lowest
// bar and the highest the highest (all lowest when they are equal): block characters where
// `utf8`, else "_.-:=+*#".
[[nodiscard]] std::string Sparkline(const std::vector<std::int64_t>& values, std::size_t cells,
                                    bool utf8);

class Browser {
public:
    // `counts`: the counts both bases hold, the one `tree` is in first. `title`: what is compared
    // ("c:  12/01/2026 to the walk of 12/13/2026").
    Browser(report::ChangeTree tree, std::vector<database::Measure> counts, ChangeTreeSource source,
            std::string title);

    // Where the `t` key finds the selected folder's history; without it, the key says there is
    // none.
    void SetHistory(FolderHistorySource history) { history_ = std::move(history); }
    // Where the `f` key, and Enter on a folder without changed folders below it, find the
    // selected folder's files; without it, they say there are none.
    void SetFiles(FolderFilesSource files) { files_ = std::move(files); }

    enum class Outcome { Stay, Quit };
    Outcome Press(const BrowseKey& key);

    // The screen of `width` columns and `height` lines. Names are shown as UTF-8 where `utf8`,
    // else every byte outside ASCII as '?'. Scrolls so that the selection is in view.
    [[nodiscard]] std::vector<ScreenLine> Screen(int width, int height, bool utf8);

    // ---- The model, for the keys and for tests -------------------------------------------------
    [[nodiscard]] const report::ChangeTree& Tree() const { return tree_; }
    // The folder whose sub-folders are the rows, and the rows in their order.
    [[nodiscard]] std::uint32_t Folder() const { return folder_; }
    [[nodiscard]] const std::vector<std::uint32_t>& Rows() const { return rows_; }
    // The selected row's folder; none in a folder without rows.
    [[nodiscard]] std::optional<std::uint32_t> Selection() const;
    [[nodiscard]] SortOrder Sort() const { return sort_; }
    [[nodiscard]] database::Measure Count() const { return counts_.front(); }
    // What the last key has to say (a search that found nothing, a count that is not there).
    [[nodiscard]] const std::string& Message() const { return message_; }

    void SortBy(SortOrder order);
    void Move(long rows);
    void MoveToEnd(bool last);
    // Into the selected folder; false when it has no rows to show.
    bool GoIn();
    // To the folder above, the folder left selected; false at the top.
    bool GoUp();
    // Selects the next folder after the selection, in path order and around, whose name holds
    // `text` (letters A-Z in either case), going where it is; false when none does.
    bool Find(std::string_view text);
    // Rebuilds the tree in the other count, staying at the same folder as far as it is there.
    bool SwitchCount();
    // Reads the selected folder's history, shown in a line above the status until another folder
    // is selected; false when there is none.
    bool ShowHistory();
    // Reads the selected folder's files, shown in place of the rows until the next key; false
    // when they are not known.
    bool ShowFiles();
    // The cells of a bar `width` cells wide that `folder`'s change fills, against the largest
    // change among the rows: at least one for any change, all for the largest.
    [[nodiscard]] int BarCells(std::uint32_t folder, int width) const;

private:
    void Enter(std::uint32_t folder, std::optional<std::uint32_t> select);
    void SortRows();
    void Select(std::uint32_t folder);
    Outcome PressLetter(char letter);
    Outcome PressInSearch(const BrowseKey& key);
    [[nodiscard]] std::string RowText(std::uint32_t folder, int width, bool utf8,
                                      ScreenLine& line) const;
    [[nodiscard]] std::string PathLine(int width, bool utf8) const;
    [[nodiscard]] std::string StatusLine() const;
    [[nodiscard]] std::optional<std::string> HistoryLine(int width, bool utf8) const;
    [[nodiscard]] std::uint32_t Home() const;

    report::ChangeTree tree_;
    std::vector<database::Measure> counts_;
    ChangeTreeSource source_;
    std::string title_;
    SortOrder sort_ = SortOrder::Growth;
    std::uint32_t folder_ = 0;
    std::vector<std::uint32_t> rows_;
    std::size_t selected_ = 0; // in rows_
    std::size_t top_ = 0;      // the first row in view
    std::size_t pageRows_ = 1; // rows in view when last drawn
    // The row left selected in each folder that was left, for coming back to it.
    std::unordered_map<std::uint32_t, std::uint32_t> chosen_;
    std::string message_;
    bool help_ = false;
    std::optional<std::string> search_; // the text being typed after '/'
    std::string lastSearch_;
    FolderHistorySource history_;
    FolderFilesSource files_;
    // The lines of the files shown in place of the rows, while they are.
    std::optional<std::vector<std::string>> filesShown_;
    // The history last read, of the folder it belongs to.
    std::optional<std::pair<std::uint32_t, std::vector<std::int64_t>>> series_;
};

} // namespace cli
