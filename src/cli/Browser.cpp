/*
 * Implements the browser's model and its drawing as plain lines, apart from any terminal. The
 * browser holds a change tree, the folder whose children are the rows, the selected row and the
 * first row in view; `Enter` is the one place the rows are rebuilt, sorted and given a selection.
 * `Press` takes every key, routing it to search typing, to closing an overlay (help or files), or
 * to the model's moves, and it clears the last message first. `Screen` turns the state into lines:
 * title, path, then rows or an overlay, then an optional history line and the status line.
 * `Screen` also records how many rows fit, which the page keys use on the next key.
 */
#include "cli/Browser.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/Utf8.h"
#include "report/SizeText.h"

namespace cli {

namespace {

using report::ChangeTreeFolder;
using report::FolderMark;

// The columns of a row: change, size, bar, mark, name. Narrow screens drop the size, then the
// bar, so that names keep room.
constexpr int kFigureWidth = 9; // "+1023 KiB"
constexpr int kBarCells = 10;
constexpr int kMarkWidth = 4; // "gone"
// `RowText` compares the screen's width with these. At a width of 50 the bar is shown without the
// size column; at 40 neither is shown.
constexpr int kSizeFrom = 58; // the narrowest screen with a size column
constexpr int kBarFrom = 46;  // and with a bar

// `Screen` shows only as many of these lines as the row area holds, so on a short screen the lower
// lines are cut off.
constexpr std::array<std::string_view, 21> kHelp = {
    "Keys (any key closes this help)",
    "  Up, Down, k, j, PgUp, PgDn, Home, End   select a folder",
    "  Enter, Right, l     go into the selected folder",
    "  Left, Backspace, h  go up to the folder above",
    "  g                   sort by growth, largest first",
    "  r                   sort by shrinking, largest first",
    "  n                   sort by name",
    "  s                   sort by size now, largest first",
    "  a                   switch between file lengths and bytes on disk",
    "  t                   its history: the subtree's lengths in each snapshot",
    "  f                   its files that changed (Enter, where nothing is below)",
    "  /                   search the names of every folder; / and Enter",
    "                      alone find the next one",
    "  ?                   this help;  q  quit",
    "",
    "Each row is a folder with the change of its whole subtree, its size",
    "now and a bar of its change against the largest of the rows (+ grew,",
    "- shrank). Marks: new (not in the first base), gone (not in the",
    "second), ! (could not be read: its change tells nothing). A name",
    "ending in / has changed folders below it."};

// `None` gives an empty text, which `RowText` pads to `kMarkWidth` like the others, so the name
// column stays in place.
std::string_view MarkText(FolderMark mark) {
    switch (mark) {
    case FolderMark::New:
        return "new";
    case FolderMark::Gone:
        return "gone";
    case FolderMark::Unreadable:
        return "!";
    case FolderMark::None:
        break;
    }
    return "";
}

// The word shown after "sorted by" in the status line.
std::string_view OrderText(SortOrder order) {
    switch (order) {
    case SortOrder::Growth:
        return "growth";
    case SortOrder::Shrink:
        return "shrinking";
    case SortOrder::Name:
        return "name";
    case SortOrder::Size:
        return "size";
    }
    return "";
}

// Where a text too long for its room is cut: names keep their start, paths their end (the
// folder itself).
enum class Cut { AtEnd, AtStart };

// At most `columns` characters of `text` as a terminal can show them: control bytes, bytes of
// no well-formed character and, unless `utf8`, every byte outside ASCII as '?'. A text cut
// short shows ".." where it was cut. Each character is taken to fill one column.
std::string Shown(std::string_view text, std::size_t columns, bool utf8, Cut cut = Cut::AtEnd) {
    // Each entry holds the bytes of one shown character, so a cut falls between characters and
    // never inside a UTF-8 sequence.
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char32_t code = 0;
        // A length of zero from `Decode` is treated as no well-formed character: it shows as '?',
        // and the loop moves on by one byte.
        const std::size_t length = byte >= 0x80 && utf8 ? platform::utf8::Decode(text, i, code) : 1;
        if (byte < 32 || byte == 127 || length == 0 || (byte >= 0x80 && !utf8))
            characters.emplace_back("?");
        else
            characters.emplace_back(text.substr(i, length));
        // Stepping one byte past a bad byte keeps the loop moving, so a broken sequence costs one
        // '?' per byte.
        i += length == 0 ? 1 : length;
    }
    if (characters.size() > columns) {
        // A worked example: 10 characters in 6 columns keep 4 characters plus "..". In 1 column,
        // nothing is kept and a single "." is shown; in 0 columns, nothing at all is shown.
        const std::size_t kept = columns >= 2 ? columns - 2 : 0;
        const std::string dots(std::min<std::size_t>(columns, 2), '.');
        if (cut == Cut::AtEnd) {
            characters.resize(kept);
            characters.push_back(dots);
        } else {
            // `AtStart` keeps the last `kept` characters, so a long path still ends with the
            // folder itself.
            characters.erase(characters.begin(),
                             characters.end() - static_cast<std::ptrdiff_t>(kept));
            characters.insert(characters.begin(), dots);
        }
    }
    std::string shown;
    for (const std::string& character : characters)
        shown += character;
    return shown;
}

// A text longer than `width` is returned whole and not cut, and the width is counted in bytes.
std::string RightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The negation is done in unsigned arithmetic, so the most negative change gives 2^63 without
// overflowing.
std::uint64_t Magnitude(std::int64_t change) {
    return change < 0 ? 0 - static_cast<std::uint64_t>(change) : static_cast<std::uint64_t>(change);
}

// Only ASCII A-Z are folded to lower case; any other byte, including each byte of a UTF-8
// sequence, must match exactly.
bool Contains(std::string_view name, std::string_view text) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return std::search(name.begin(), name.end(), text.begin(), text.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != name.end();
}

} // namespace

std::string Sparkline(const std::vector<std::int64_t>& values, std::size_t cells, bool utf8) {
    static constexpr std::array<std::string_view, 8> kBlocks = {
        "\u2581", "\u2582", "\u2583", "\u2584", "\u2585", "\u2586", "\u2587", "\u2588"};
    static constexpr std::string_view kAscii = "_.-:=+*#";
    // Only the last `cells` values are drawn, and the scale is set by the lowest and highest of
    // those alone.
    const auto first =
        values.size() > cells ? values.end() - static_cast<long>(cells) : values.begin();
    const auto [low, high] = std::minmax_element(first, values.end());
    std::string line;
    for (auto value = first; value != values.end(); ++value) {
        std::size_t level = 0;
        // Levels run from 0 to 7. With low 100, high 800 and a value of 450: 350 / 700 * 7 + 0.5 =
        // 4.0, which gives level 4. When all values are equal, every cell stays at level 0.
        if (*high != *low) // in floating point: the span may pass 64 bits
            level = static_cast<std::size_t>(
                (static_cast<double>(*value) - static_cast<double>(*low)) /
                    (static_cast<double>(*high) - static_cast<double>(*low)) * 7.0 +
                0.5);
        if (utf8)
            line += kBlocks[level];
        else
            line += kAscii[level];
    }
    return line;
}

Browser::Browser(report::ChangeTree tree, std::vector<database::Measure> counts,
                 ChangeTreeSource source, std::string title)
    : tree_(std::move(tree)), counts_(std::move(counts)), source_(std::move(source)),
      title_(std::move(title)) {
    // The map of remembered selections is still empty here, so the first row of the home folder
    // starts selected.
    Enter(Home(), std::nullopt);
}

// The highest folder to show: a drive's root, or the top when the bases hold several drives.
std::uint32_t Browser::Home() const {
    // Folder 0 is the top of the tree, and its children are the drive roots.
    const std::vector<std::uint32_t>& roots = tree_.folders.front().children;
    return roots.size() == 1 ? roots.front() : 0;
}

std::optional<std::uint32_t> Browser::Selection() const {
    if (rows_.empty())
        return std::nullopt;
    // `Move`, `MoveToEnd` and `Enter` keep `selected_` inside `rows_` whenever there are rows.
    return rows_[selected_];
}

void Browser::Enter(std::uint32_t folder, std::optional<std::uint32_t> select) {
    // The selection is recorded before `rows_` is replaced, keyed by the folder being left, so
    // coming back restores it.
    if (const std::optional<std::uint32_t> leaving = Selection())
        chosen_[folder_] = *leaving;
    folder_ = folder;
    rows_ = tree_.folders[folder].children;
    // Rows are sorted before a selection is looked up, so the index points at the folder's place
    // in the shown order.
    SortRows();
    selected_ = 0;
    top_ = 0;
    // A selection passed in wins over the one remembered for this folder.
    if (!select)
        if (const auto found = chosen_.find(folder); found != chosen_.end())
            select = found->second;
    if (select)
        Select(*select);
}

void Browser::Select(std::uint32_t folder) {
    const auto found = std::find(rows_.begin(), rows_.end(), folder);
    if (found != rows_.end())
        selected_ = static_cast<std::size_t>(found - rows_.begin());
}

// Sorts are stable and break ties by name, so equal keys never swap between redraws.
void Browser::SortRows() {
    const std::vector<ChangeTreeFolder>& folders = tree_.folders;
    const auto byName = [&](std::uint32_t a, std::uint32_t b) {
        return folders[a].name < folders[b].name;
    };
    // By `key`, the largest first unless `smallestFirst`; equal keys by name.
    const auto by = [&](auto key, bool smallestFirst = false) {
        std::stable_sort(rows_.begin(), rows_.end(), [&](std::uint32_t a, std::uint32_t b) {
            const auto ka = key(folders[a]), kb = key(folders[b]);
            if (ka == kb)
                return byName(a, b);
            return smallestFirst ? ka < kb : ka > kb;
        });
    };
    switch (sort_) {
    case SortOrder::Growth:
        return by([](const ChangeTreeFolder& f) { return f.change; });
    case SortOrder::Shrink:
        return by([](const ChangeTreeFolder& f) { return f.change; }, true);
    case SortOrder::Size:
        return by([](const ChangeTreeFolder& f) { return f.size; });
    case SortOrder::Name:
        std::stable_sort(rows_.begin(), rows_.end(), byName);
        return;
    }
}

void Browser::SortBy(SortOrder order) {
    // The selected folder, not its index, is kept across the re-sort.
    const std::optional<std::uint32_t> selection = Selection();
    sort_ = order;
    SortRows();
    if (selection)
        Select(*selection);
}

void Browser::Move(long rows) {
    if (rows_.empty())
        return;
    const long last = static_cast<long>(rows_.size()) - 1;
    // A move past either end stops at that end: with 5 rows and row 3 selected, a move of +10
    // selects row 4.
    selected_ = static_cast<std::size_t>(std::clamp(static_cast<long>(selected_) + rows, 0L, last));
}

void Browser::MoveToEnd(bool last) {
    selected_ = last && !rows_.empty() ? rows_.size() - 1 : 0;
}

bool Browser::GoIn() {
    const std::optional<std::uint32_t> selection = Selection();
    // Only folders with changed folders below them can be entered; the Enter key then falls back
    // to the files.
    if (!selection || tree_.folders[*selection].children.empty()) {
        message_ = "no changed folder below this one";
        return false;
    }
    Enter(*selection, std::nullopt);
    return true;
}

bool Browser::GoUp() {
    if (folder_ == Home())
        return false;
    // The folder being left is passed as the selection, so it stays selected among its parent's
    // rows.
    Enter(tree_.folders[folder_].parent, folder_);
    return true;
}

bool Browser::Find(std::string_view text) {
    const auto count = static_cast<std::uint32_t>(tree_.folders.size());
    const std::uint32_t from = Selection().value_or(folder_);
    // Folder indices are walked from the one after `from`, wrapping around, so `from` itself is
    // tried never. With 6 folders and `from` 4, the order is 5, 1, 2, 3; folder 0 is skipped.
    for (std::uint32_t step = 1; step < count; ++step) {
        const std::uint32_t folder = (from + step) % count;
        if (folder == 0 || !Contains(tree_.folders[folder].name, text))
            continue;
        const std::uint32_t parent = tree_.folders[folder].parent;
        // When the home folder is a single drive root, folders whose parent is 0 are that root,
        // which is never shown as a row.
        if (parent == 0 && Home() != 0)
            continue; // the drive's root itself is no row
        Enter(parent, folder);
        return true;
    }
    message_ = "no folder's name holds \"" + std::string(text) + "\"";
    return false;
}

bool Browser::SwitchCount() {
    if (counts_.size() < 2) {
        message_ = "the two bases hold only " + std::string(database::MeasureName(Count()));
        return false;
    }
    // Where the user is, by names, to be found again in the other count's tree.
    const std::uint32_t keep = Selection().value_or(folder_);
    std::vector<std::string> names;
    // Names are gathered from the kept folder up to the top, and then matched from the top down in
    // the new tree.
    for (std::uint32_t folder = keep; folder != 0; folder = tree_.folders[folder].parent)
        names.push_back(tree_.folders[folder].name);
    // The counts are rotated so that the front, which `Count` reports, is the next one; with two
    // counts, each press switches back and forth.
    std::rotate(counts_.begin(), counts_.begin() + 1, counts_.end());
    tree_ = source_(counts_.front());
    chosen_.clear();
    series_.reset(); // of a folder of the tree before
    // The rows are cleared before `Enter`, so it records no selection of the old tree against the
    // new tree's folders.
    rows_.clear();
    std::uint32_t found = 0;
    // The walk stops at the first name missing from the new tree, leaving `found` at the deepest
    // folder that matched.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        const std::vector<std::uint32_t>& children = tree_.folders[found].children;
        const auto child = std::find_if(children.begin(), children.end(), [&](std::uint32_t c) {
            return tree_.folders[c].name == *name;
        });
        if (child == children.end())
            break;
        found = *child;
    }
    // A folder that is no row (nothing matched, or a drive root) is not selected; the browser goes
    // home instead.
    const bool selectable = found != 0 && tree_.folders[found].parent != 0;
    Enter(selectable ? tree_.folders[found].parent : Home(),
          selectable ? std::optional(found) : std::nullopt);
    message_ = "counting " + std::string(database::MeasureName(Count()));
    return true;
}

bool Browser::ShowHistory() {
    const std::optional<std::uint32_t> selection = Selection();
    if (!selection)
        return false;
    std::vector<std::int64_t> series;
    try {
        // Without a history source, the series stays empty and the "no snapshot" message is given.
        if (history_)
            series = history_(tree_.PathOf(*selection));
    } catch (const std::exception& error) {
        message_ = std::string("the history cannot be read: ") + error.what();
        return false;
    }
    if (series.empty()) {
        message_ = "the drive's history holds no snapshot of this folder";
        return false;
    }
    // The new series replaces any previous one; `HistoryLine` shows it only while this folder is
    // selected.
    series_.emplace(*selection, std::move(series));
    return true;
}

bool Browser::ShowFiles() {
    const std::optional<std::uint32_t> selection = Selection();
    if (!selection)
        return false;
    std::optional<report::FolderFiles> files;
    try {
        // Without a files source, `files` stays empty and the "not known" message is given.
        if (files_)
            files = files_(tree_.PathOf(*selection));
    } catch (const std::exception& error) {
        message_ = std::string("the files cannot be read: ") + error.what();
        return false;
    }
    if (!files) {
        message_ = "the files are not known: a database file keeps folders only";
        return false;
    }
    std::vector<std::string> lines{"Files that changed in " + tree_.PathOf(*selection) + ":", ""};
    for (const report::FileChange& file : files->files)
        lines.push_back(RightAligned(report::SignedSizeText(file.Change()), kFigureWidth) + "  " +
                        std::string(report::KindWord(file.kind)) +
                        std::string(7 - std::string_view(report::KindWord(file.kind)).size(), ' ') +
                        file.name);
    // The line for the smaller files is shown when their change is not zero, or when they are the
    // only files there are.
    if (files->restChange != 0 || (files->files.empty() && files->restFiles > 0))
        lines.push_back(RightAligned(report::SignedSizeText(files->restChange), kFigureWidth) +
                        "  " + std::to_string(files->restFiles) +
                        (files->restFiles == 1 ? " smaller file" : " smaller files"));
    if (files->files.empty() && files->restChange == 0)
        lines.push_back("None of its files changed.");
    lines.push_back("");
    lines.push_back("(any key goes back)");
    filesShown_ = std::move(lines);
    return true;
}

int Browser::BarCells(std::uint32_t folder, int width) const {
    std::uint64_t largest = 0;
    for (const std::uint32_t row : rows_)
        largest = std::max(largest, Magnitude(tree_.folders[row].change));
    const std::uint64_t change = Magnitude(tree_.folders[folder].change);
    if (change == 0 || largest == 0 || width <= 0)
        return 0;
    // Rounded up, in floating point: the product may pass 64 bits.
    const double share = static_cast<double>(change) / static_cast<double>(largest);
    // Adding 0.999999 rounds up. Against a largest change of 400 over 10 cells, a change of 100
    // fills 3 cells (2.5 + 0.999999), a change of 1 in 1000 still fills 1, and the largest fills
    // all 10.
    return std::clamp(static_cast<int>(share * width + 0.999999), 1, width);
}

Browser::Outcome Browser::Press(const BrowseKey& key) {
    // A message therefore lasts only until the next key.
    message_.clear();
    if (search_)
        return PressInSearch(key);
    // While help or files are shown, any key only closes them.
    if (help_ || filesShown_) {
        help_ = false;
        filesShown_.reset();
        return Outcome::Stay;
    }
    // A page is the number of rows that fit at the last `Screen`, at least one.
    const auto page = static_cast<long>(std::max<std::size_t>(pageRows_, 1));
    switch (key.kind) {
    case BrowseKey::Up:
        Move(-1);
        break;
    case BrowseKey::Down:
        Move(1);
        break;
    case BrowseKey::PageUp:
        Move(-page);
        break;
    case BrowseKey::PageDown:
        Move(page);
        break;
    case BrowseKey::Home:
        MoveToEnd(false);
        break;
    case BrowseKey::End:
        MoveToEnd(true);
        break;
    case BrowseKey::Right:
        GoIn();
        break;
    case BrowseKey::Enter:
        // A folder with nothing below to go into has its files to show.
        if (!GoIn())
            ShowFiles();
        break;
    case BrowseKey::Left:
    case BrowseKey::Backspace:
        GoUp();
        break;
    case BrowseKey::Char:
        return PressLetter(key.ch);
    default:
        break;
    }
    return Outcome::Stay;
}

Browser::Outcome Browser::PressLetter(char letter) {
    switch (letter) {
    case 'q':
        return Outcome::Quit;
    case 'k':
        // Each vi letter goes back through `Press` as the matching arrow key.
        return Press({BrowseKey::Up});
    case 'j':
        return Press({BrowseKey::Down});
    case 'l':
        return Press({BrowseKey::Right});
    case 'h':
        return Press({BrowseKey::Left});
    case 'g':
        SortBy(SortOrder::Growth);
        break;
    case 'r':
        SortBy(SortOrder::Shrink);
        break;
    case 'n':
        SortBy(SortOrder::Name);
        break;
    case 's':
        SortBy(SortOrder::Size);
        break;
    case 'a':
        SwitchCount();
        break;
    case 't':
        ShowHistory();
        break;
    case 'f':
        ShowFiles();
        break;
    case '?':
        help_ = true;
        break;
    case '/':
        // An empty search text, not none, switches `Press` into search typing.
        search_ = std::string();
        break;
    default:
        break;
    }
    return Outcome::Stay;
}

Browser::Outcome Browser::PressInSearch(const BrowseKey& key) {
    switch (key.kind) {
    case BrowseKey::Char:
        // Bytes from 0x80 up pass this test, so a UTF-8 name is typed byte by byte.
        if (static_cast<unsigned char>(key.ch) >= 32 && key.ch != 127)
            *search_ += key.ch;
        break;
    case BrowseKey::Backspace:
        // A whole character goes, with the continuation bytes of its UTF-8 form.
        while (!search_->empty() && (static_cast<unsigned char>(search_->back()) & 0xC0) == 0x80)
            search_->pop_back();
        if (!search_->empty())
            search_->pop_back();
        break;
    case BrowseKey::Escape:
        search_.reset();
        break;
    case BrowseKey::Enter: {
        // Enter alone finds the next folder for the text searched last, as in less.
        if (!search_->empty())
            lastSearch_ = *search_;
        // Search mode ends before `Find`, so its message, if any, shows in the status line.
        search_.reset();
        if (!lastSearch_.empty())
            Find(lastSearch_);
        break;
    }
    default:
        break;
    }
    return Outcome::Stay;
}

std::string Browser::RowText(std::uint32_t folder, int width, bool utf8, ScreenLine& line) const {
    const ChangeTreeFolder& shown = tree_.folders[folder];
    std::string text = RightAligned(report::SignedSizeText(shown.change), kFigureWidth) + " ";
    // With figures of at most nine characters at a width of 80: change 10, size 10, bar "[" plus
    // 10 cells plus "] " 13, mark and space 5; the name gets the remaining 42 columns.
    if (width >= kSizeFrom)
        text += RightAligned(report::SizeText(
                                 static_cast<std::uint64_t>(std::max<std::int64_t>(shown.size, 0))),
                             kFigureWidth) +
                " ";
    if (width >= kBarFrom) {
        const int cells = BarCells(folder, kBarCells);
        // The bar's cells begin after the '[', and `ScreenLine` uses them to colour the bar.
        line.barBegin = text.size() + 1;
        line.barLength = static_cast<std::size_t>(cells);
        line.grown = shown.change > 0;
        text += "[" + std::string(static_cast<std::size_t>(cells), shown.change > 0 ? '+' : '-') +
                std::string(static_cast<std::size_t>(kBarCells - cells), ' ') + "] ";
    }
    const std::string_view mark = MarkText(shown.mark);
    text +=
        std::string(mark) + std::string(static_cast<std::size_t>(kMarkWidth) - mark.size(), ' ');
    text += " ";
    // A trailing "/" marks a folder that has changed folders below it.
    const std::string name = shown.children.empty() ? shown.name : shown.name + "/";
    const std::size_t room =
        width > static_cast<int>(text.size()) ? static_cast<std::size_t>(width) - text.size() : 0;
    return text + Shown(name, room, utf8);
}

std::string Browser::PathLine(int width, bool utf8) const {
    std::int64_t below = 0;
    for (const std::uint32_t child : tree_.folders[folder_].children)
        below += tree_.folders[child].change;
    // This is the part of the folder's change not accounted for by the changes of its child rows.
    const std::int64_t own = tree_.folders[folder_].change - below;
    std::string figures = " " + report::SignedSizeText(tree_.folders[folder_].change);
    if (own != 0)
        figures += ", files directly in it " + report::SignedSizeText(own);
    figures += " ";
    const std::string path = folder_ == 0 ? "(all drives)" : tree_.PathOf(folder_);
    // The 5 is for "--- " and at least one closing dash; a long path is cut at its start.
    const int room = std::max(0, width - 5 - static_cast<int>(figures.size()));
    std::string line =
        "--- " + Shown(path, static_cast<std::size_t>(room), utf8, Cut::AtStart) + figures;
    if (static_cast<int>(line.size()) < width)
        line += std::string(static_cast<std::size_t>(width) - line.size(), '-');
    return line;
}

std::string Browser::StatusLine() const {
    // Search typing takes the status line first, then a message, and the totals only when neither
    // is there.
    if (search_)
        return "Search names: " + *search_ + "_   (Enter finds, Esc stops)";
    if (!message_.empty())
        return message_;
    return "Total " + report::SignedSizeText(tree_.total.value_or(0)) + "  sorted by " +
           std::string(OrderText(sort_)) + "  counting " +
           std::string(database::MeasureName(Count())) + "  ? help  q quit";
}

std::optional<std::string> Browser::HistoryLine(int width, bool utf8) const {
    // A series read for another folder stays stored but is hidden until that folder is selected
    // again.
    if (!series_ || Selection() != series_->first)
        return std::nullopt;
    const std::vector<std::int64_t>& series = series_->second;
    const std::string name = Shown(tree_.folders[series_->first].name, 20, utf8);
    const std::string figures =
        "  " +
        report::SizeText(static_cast<std::uint64_t>(std::max<std::int64_t>(series.front(), 0))) +
        " to " +
        report::SizeText(static_cast<std::uint64_t>(std::max<std::int64_t>(series.back(), 0))) +
        " in " + std::to_string(series.size()) + " snapshots";
    // The 3 leaves room for ": " and one column. The whole line is cut again to `width`.
    const int room = width - static_cast<int>(name.size() + figures.size()) - 3;
    return Shown(name + ": " +
                     Sparkline(series, static_cast<std::size_t>(std::max(room, 1)), utf8) + figures,
                 static_cast<std::size_t>(std::max(width, 0)), utf8);
}

std::vector<ScreenLine> Browser::Screen(int width, int height, bool utf8) {
    std::vector<ScreenLine> lines;
    if (width <= 0 || height <= 0)
        return lines;
    const auto columns = static_cast<std::size_t>(width);
    lines.push_back(
        {Shown("varnhold-cli browse  " + title_, columns, utf8), ScreenLine::Look::Title});
    if (height >= 3)
        lines.push_back({PathLine(width, utf8), ScreenLine::Look::Path});
    const std::optional<std::string> history = HistoryLine(width, utf8);
    // The history line needs four lines of screen; otherwise only the status line sits below the
    // rows.
    const int below = history && height >= 4 ? 2 : 1; // the history's line and the status
    // At a height of 10 with history, 10 - 2 - 2 leaves 6 row lines. At a height of 2, no rows are
    // shown: only the title and the status.
    const auto rowLines = static_cast<std::size_t>(std::max(0, height - 2 - below));
    pageRows_ = std::max<std::size_t>(rowLines, 1);
    if (help_) {
        for (std::size_t i = 0; i < rowLines && i < kHelp.size(); ++i)
            lines.push_back({Shown(kHelp[i], columns, utf8), ScreenLine::Look::Text});
    } else if (filesShown_) {
        for (std::size_t i = 0; i < rowLines && i < filesShown_->size(); ++i)
            lines.push_back({Shown((*filesShown_)[i], columns, utf8), ScreenLine::Look::Text});
    } else if (rows_.empty() && rowLines > 0) {
        lines.push_back(
            {Shown("  (no changed folder below this one)", columns, utf8), ScreenLine::Look::Text});
    } else {
        // The view scrolls just enough to hold the selection. With 30 rows in 10 lines and row 25
        // selected from a top of 0, the top becomes 16.
        if (selected_ < top_)
            top_ = selected_;
        if (rowLines > 0 && selected_ >= top_ + rowLines)
            top_ = selected_ - rowLines + 1;
        // The top is pulled back so a shorter list or a taller screen leaves no empty lines under
        // the last row.
        top_ = std::min(top_, rows_.size() > rowLines ? rows_.size() - rowLines : 0);
        for (std::size_t row = top_; row < rows_.size() && row < top_ + rowLines; ++row) {
            ScreenLine line;
            line.look = row == selected_ ? ScreenLine::Look::SelectedRow : ScreenLine::Look::Row;
            line.text = RowText(rows_[row], width, utf8, line);
            lines.push_back(std::move(line));
        }
    }
    // Blank lines push the history line and the status line to the bottom of the screen.
    while (height >= 2 &&
           lines.size() + static_cast<std::size_t>(below) < static_cast<std::size_t>(height))
        lines.push_back({"", ScreenLine::Look::Text});
    if (below == 2)
        lines.push_back({*history, ScreenLine::Look::Path});
    if (height >= 2)
        lines.push_back({Shown(StatusLine(), columns, utf8), ScreenLine::Look::Status});
    return lines;
}

} // namespace cli
