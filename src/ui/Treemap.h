#pragma once
// The squarified treemap (Bruls, Huizing and van Wijk): sizes laid out as rectangles of areas
// in proportion to them, filled in rows of near-square rectangles, largest first. A pure
// function of the sizes and the bounds, free of any toolkit, so that both windows lay their
// maps out alike and the tests can check the layout without a display.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace treemap {

// A rectangle in pixels, not rounded.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    [[nodiscard]] double Area() const { return width * height; }
};

// Whole pixels: columns left to right - 1, rows top to bottom - 1.
struct Pixels {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    [[nodiscard]] int Width() const { return right - left; }
    [[nodiscard]] int Height() const { return bottom - top; }
    [[nodiscard]] bool Contains(int x, int y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    bool operator==(const Pixels&) const = default;
};

// One rectangle for each of `sizes`, in their order, together filling `bounds`: a size's
// rectangle has the share of the area that the size has of the sum of all sizes. A size of 0 or
// less gets no room: an empty rectangle at the bounds' corner. Sizes up to the largest 64-bit
// number add up without overflow.
[[nodiscard]] std::vector<Rect> Squarify(const std::vector<std::int64_t>& sizes, Rect bounds);

// The pixels of `rect`: its edges go to the nearest lines between pixels, so that rectangles
// that touch share their edge and never overlap.
[[nodiscard]] Pixels ToPixels(const Rect& rect);

// The narrowest a rectangle may be on either side to be drawn: thinner ones would show as
// lines with no room for their frame, and could not be pointed at.
inline constexpr double kMinDrawnSide = 3;

// A rectangle to draw: which size it stands for and its pixels.
struct DrawnTile {
    std::size_t index = 0;
    Pixels pixels;
};

// The rectangles of Squarify(sizes, bounds) that are at least kMinDrawnSide on both sides, as
// pixels, in the order of `sizes`.
[[nodiscard]] std::vector<DrawnTile> DrawnTiles(const std::vector<std::int64_t>& sizes,
                                                const Pixels& bounds);

} // namespace treemap
