#pragma once
// The map of a change: the folders right below one folder as tiles of a squarified treemap,
// each tile's area the bytes added or removed in that folder's subtree, its colour telling
// growth from shrinking and its strength how much. The shown folder's own files have a tile of
// their own. Free of any toolkit: the windows draw the tiles and hand the mouse to it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/Report.h"
#include "report/Subtrees.h"
#include "ui/Treemap.h"

namespace form {

struct TMapColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const TMapColour&) const = default;
};

// The colour of a tile whose subtree changed by `change`, beside the largest change on the map
// (`largest`, as a magnitude): red for growth, blue for shrinking, pale for a small share of
// the largest and full for the largest itself.
[[nodiscard]] TMapColour ChangeColour(std::int64_t change, std::uint64_t largest);
// The colour of the map's ground, where tiles too small to draw leave it showing, and of its
// heading.
inline constexpr TMapColour kMapGround{236, 236, 236};
inline constexpr TMapColour kMapFrame{96, 96, 96};
// The map's heading says what the map shows and how to go up.
inline constexpr const char* kMapUpHint = "click here or press Backspace to go up";
inline constexpr const char* kNoMapText = "No change to show.";
// The list's menu item that shows and hides the map.
inline constexpr const char* kShowMapMenuItem = "Show the map of the change";

} // namespace form

// A tile of the map: a folder right below the shown one, or the shown folder's own files.
struct TMapTile {
    // The stored path; for the own files, the shown folder's. It lives as long as the map shows
    // the folder, so that a folder of a million tiles copies no path.
    std::string_view folder;
    std::int64_t change = 0;
    bool ownFiles = false;
    // Some folder below it changed too: the map can go into it.
    bool foldersBelow = false;
    bool operator==(const TMapTile&) const = default;
};

class TChangeMap {
public:
    TChangeMap() = default;
    // The tiles' paths point into the map itself.
    TChangeMap(const TChangeMap&) = delete;
    TChangeMap& operator=(const TChangeMap&) = delete;

    // Shows `folder` (a stored path; empty: the drive's root) of the report `rows` (heading,
    // changed folders, separator, total): its tiles come from the subtree totals of the folders
    // right below it. A folder with no change below it shows no tiles.
    void Show(const std::vector<report::Row>& rows, std::string folder = {});
    void Clear();

    [[nodiscard]] const std::string& Folder() const { return folder_; }
    // The change of the shown folder's whole subtree.
    [[nodiscard]] std::int64_t FolderChange() const { return folderChange_; }
    // The folder above the shown one; empty at the drive's root.
    [[nodiscard]] std::string ParentFolder() const;
    // The tiles, the largest change first.
    [[nodiscard]] const std::vector<TMapTile>& Tiles() const { return tiles_; }

    // Lays the tiles out in a map of `width` by `height` pixels whose top `headingHeight` rows
    // are its heading; returns the tiles large enough to draw. The layout stays for TileAt until
    // the next call or Show.
    const std::vector<treemap::DrawnTile>& Layout(int width, int height, int headingHeight);
    [[nodiscard]] const std::vector<treemap::DrawnTile>& Drawn() const { return drawn_; }
    [[nodiscard]] const treemap::Pixels& Heading() const { return heading_; }
    // The tile drawn at pixel (`x`, `y`), as an index into Tiles(); none for the heading and
    // for ground no tile covers.
    [[nodiscard]] std::optional<std::size_t> TileAt(int x, int y) const;
    [[nodiscard]] bool InHeading(int x, int y) const { return heading_.Contains(x, y); }

    // What the heading says: the shown folder and its change, how to go up, and, once laid out,
    // how many tiles were too small to draw.
    [[nodiscard]] std::string HeadingText() const;
    // What a tile says on the map (its name) and as its tool tip (its path and change).
    [[nodiscard]] std::string LabelText(std::size_t tile) const;
    [[nodiscard]] std::string ChangeLabelText(std::size_t tile) const;
    [[nodiscard]] std::string HintText(std::size_t tile) const;
    [[nodiscard]] form::TMapColour Colour(std::size_t tile) const;

private:
    // Marks the tiles of `holders` as holding changed folders of their own.
    void MarkHolders(const std::vector<std::string_view>& holders);

    std::string folder_;
    // The subtree totals of the shown folder's tiles, which hold their paths.
    std::unique_ptr<report::SubtreeTotals> totals_;
    std::int64_t folderChange_ = 0;
    std::vector<TMapTile> tiles_;
    std::uint64_t largest_ = 0;
    // The last layout: its size, the heading and the tiles drawn.
    int width_ = -1;
    int height_ = -1;
    int headingHeight_ = -1;
    treemap::Pixels heading_;
    std::vector<treemap::DrawnTile> drawn_;
};
