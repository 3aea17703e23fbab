#include "ui/ChangeMap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "report/SizeText.h"
#include "report/Subtrees.h"
#include "ui/HistoryText.h"

namespace {

std::uint64_t Magnitude(std::int64_t change) {
    return change < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(change)
                      : static_cast<std::uint64_t>(change);
}

// A folder's level below the drive's root: "c:" is 0, "c:\a" 1.
int Level(std::string_view path) {
    return static_cast<int>(std::count(path.begin(), path.end(), '\\'));
}

std::string_view NameOf(std::string_view path) {
    const std::size_t separator = path.rfind('\\');
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// The folder right below the shown one (its path `shownLength` long) that holds `path`.
std::string_view TileFolderOf(std::string_view path, std::size_t shownLength) {
    return path.substr(0, std::min(path.find('\\', shownLength + 1), path.size()));
}

std::string_view ParentOf(std::string_view path) {
    const std::size_t separator = path.rfind('\\');
    return separator == std::string_view::npos ? std::string_view() : path.substr(0, separator);
}

bool IsWithin(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '\\';
}

// The report's folder rows lie between its heading and its separator and total.
bool IsFolderRow(const std::vector<report::Row>& rows, std::size_t i) {
    return i >= 1 && i + 2 < rows.size();
}

// The drive's root: the first level of any folder's path.
std::string RootOf(const std::vector<report::Row>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (IsFolderRow(rows, i)) {
            const std::string& path = rows[i].caption;
            return path.substr(0, path.find('\\'));
        }
    }
    return {};
}

std::uint8_t Mix(std::uint8_t from, std::uint8_t to, double share) {
    return static_cast<std::uint8_t>(std::lround(from + (to - from) * share));
}

} // namespace

// Strength grows with the square root of the share, so that a tile of a hundredth of the
// largest change still shows its colour rather than the ground's.
form::TMapColour form::ChangeColour(std::int64_t change, std::uint64_t largest) {
    constexpr TMapColour kGrown{200, 30, 30};
    constexpr TMapColour kShrunk{30, 80, 200};
    constexpr TMapColour kPale{245, 245, 245};
    constexpr double kFaintest = 0.2;
    if (change == 0 || largest == 0)
        return kPale;
    const double share =
        std::min(1.0, static_cast<double>(Magnitude(change)) / static_cast<double>(largest));
    const double strength = kFaintest + (1 - kFaintest) * std::sqrt(share);
    const TMapColour full = change > 0 ? kGrown : kShrunk;
    return {Mix(kPale.red, full.red, strength), Mix(kPale.green, full.green, strength),
            Mix(kPale.blue, full.blue, strength)};
}

// The totals go one level below the shown folder, one for each tile; a changed folder further
// down only marks the tile it lies in as one to go into.
void TChangeMap::Show(const std::vector<report::Row>& rows, std::string folder) {
    Clear();
    folder_ = folder.empty() ? RootOf(rows) : std::move(folder);
    if (folder_.empty())
        return;
    const int level = Level(folder_);
    totals_ = std::make_unique<report::SubtreeTotals>(level + 1);
    report::SubtreeTotals& totals = *totals_;
    std::int64_t own = 0;
    std::vector<std::string_view> holders; // tiles' folders with a changed folder below them
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!IsFolderRow(rows, i))
            continue;
        const report::Row& row = rows[i];
        if (row.caption == folder_) {
            own += row.change.value_or(0);
        } else if (!IsWithin(row.caption, folder_)) {
            continue;
        } else if (const std::string_view tile = TileFolderOf(row.caption, folder_.size());
                   tile.size() < row.caption.size() &&
                   (holders.empty() || holders.back() != tile)) {
            holders.push_back(tile);
        }
        totals.Add(row.caption, row.change.value_or(0));
    }
    totals.VisitChanged([&](std::string_view path, std::int64_t change) {
        if (path == folder_)
            folderChange_ = change;
        else if (IsWithin(path, folder_))
            tiles_.push_back({path, change, false, false});
    });
    MarkHolders(holders);
    if (own != 0)
        tiles_.push_back({folder_, own, true, false});
    std::sort(tiles_.begin(), tiles_.end(), [](const TMapTile& a, const TMapTile& b) {
        const std::uint64_t magnitudeA = Magnitude(a.change), magnitudeB = Magnitude(b.change);
        if (magnitudeA != magnitudeB)
            return magnitudeA > magnitudeB;
        return std::tie(a.ownFiles, a.folder) < std::tie(b.ownFiles, b.folder);
    });
    largest_ = tiles_.empty() ? 0 : Magnitude(tiles_.front().change);
}

void TChangeMap::MarkHolders(const std::vector<std::string_view>& holders) {
    if (holders.empty())
        return;
    std::unordered_map<std::string_view, std::size_t> tileOf;
    for (std::size_t i = 0; i < tiles_.size(); ++i)
        tileOf.emplace(tiles_[i].folder, i);
    for (const std::string_view holder : holders) {
        if (const auto tile = tileOf.find(holder); tile != tileOf.end())
            tiles_[tile->second].foldersBelow = true;
    }
}

void TChangeMap::Clear() {
    tiles_.clear();
    totals_.reset();
    folder_.clear();
    folderChange_ = 0;
    tiles_.clear();
    largest_ = 0;
    width_ = height_ = headingHeight_ = -1;
    heading_ = {};
    drawn_.clear();
}

std::string TChangeMap::ParentFolder() const {
    return std::string(ParentOf(folder_));
}

// A change of the smallest 64-bit number has no positive counterpart; it takes the largest.
const std::vector<treemap::DrawnTile>& TChangeMap::Layout(int width, int height,
                                                          int headingHeight) {
    if (width == width_ && height == height_ && headingHeight == headingHeight_)
        return drawn_;
    width_ = width;
    height_ = height;
    headingHeight_ = headingHeight;
    const int headingBottom = std::clamp(headingHeight, 0, std::max(height, 0));
    heading_ = {0, 0, std::max(width, 0), headingBottom};
    std::vector<std::int64_t> sizes;
    sizes.reserve(tiles_.size());
    for (const TMapTile& tile : tiles_) {
        sizes.push_back(static_cast<std::int64_t>(std::min<std::uint64_t>(
            Magnitude(tile.change), std::numeric_limits<std::int64_t>::max())));
    }
    drawn_ =
        treemap::DrawnTiles(sizes, {0, headingBottom, std::max(width, 0), std::max(height, 0)});
    return drawn_;
}

std::optional<std::size_t> TChangeMap::TileAt(int x, int y) const {
    for (const treemap::DrawnTile& tile : drawn_) {
        if (tile.pixels.Contains(x, y))
            return tile.index;
    }
    return std::nullopt;
}

std::string TChangeMap::HeadingText() const {
    if (folder_.empty())
        return form::kNoMapText;
    // Two blanks, since a drive's root ends in a colon of its own.
    std::string text = folder_ + "  " + report::SignedSizeText(folderChange_);
    if (!ParentFolder().empty())
        text.append(" (").append(form::kMapUpHint).append(")");
    // Tiles too small to draw leave the ground showing: the heading says why it is empty.
    if (const std::size_t hidden = tiles_.size() - drawn_.size(); width_ >= 0 && hidden > 0)
        text.append("; ")
            .append(form::ExactBytesText(static_cast<std::int64_t>(hidden)))
            .append(hidden == 1 ? " tile" : " tiles")
            .append(" too small to draw");
    return text;
}

std::string TChangeMap::LabelText(std::size_t tile) const {
    const TMapTile& shown = tiles_.at(tile);
    return (shown.ownFiles ? "Files of " : "") + std::string(NameOf(shown.folder));
}

std::string TChangeMap::ChangeLabelText(std::size_t tile) const {
    return report::SignedSizeText(tiles_.at(tile).change);
}

std::string TChangeMap::HintText(std::size_t tile) const {
    const TMapTile& shown = tiles_.at(tile);
    const std::string change =
        report::ChangeText(shown.change) + " bytes (" + report::SignedSizeText(shown.change) + ")";
    const std::string folder(shown.folder);
    if (shown.ownFiles)
        return folder + ", its own files\n" + change;
    return folder + "\n" + change + " in its subtree" +
           (shown.foldersBelow ? "\nDouble-click to go in" : "");
}

form::TMapColour TChangeMap::Colour(std::size_t tile) const {
    return form::ChangeColour(tiles_.at(tile).change, largest_);
}
