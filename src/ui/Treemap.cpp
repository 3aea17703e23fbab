#include "ui/Treemap.h"

#include <algorithm>
#include <cmath>

namespace treemap {

namespace {

// The worst ratio of long to short side in a row of areas summing to `sum`, its largest
// `largest` and its smallest `smallest`, laid along a side of length `side`.
double WorstRatio(double sum, double largest, double smallest, double side) {
    const double sideSquared = side * side;
    const double sumSquared = sum * sum;
    return std::max(sideSquared * largest / sumSquared, sumSquared / (sideSquared * smallest));
}

// The room still to fill and the areas still to place, largest first.
class Filler {
public:
    Filler(Rect room, std::vector<Rect>& rects) : room_(room), rects_(rects) {}

    // Lays out the areas of `order` (indices into `areas`, largest area first).
    void Fill(const std::vector<std::size_t>& order, const std::vector<double>& areas) {
        std::size_t first = 0;
        while (first < order.size()) {
            const std::size_t end = RowEnd(order, areas, first);
            PlaceRow(order, areas, first, end, end == order.size());
            first = end;
        }
    }

private:
    [[nodiscard]] double ShortSide() const { return std::min(room_.width, room_.height); }

    // A row grows while the next area makes its worst ratio no worse.
    [[nodiscard]] std::size_t RowEnd(const std::vector<std::size_t>& order,
                                     const std::vector<double>& areas, std::size_t first) const {
        const double side = ShortSide();
        const double largest = areas[order[first]];
        double sum = largest;
        double worst = WorstRatio(sum, largest, largest, side);
        std::size_t end = first + 1;
        for (; end < order.size(); ++end) {
            const double area = areas[order[end]];
            const double ratio = WorstRatio(sum + area, largest, area, side);
            if (ratio > worst)
                break;
            sum += area;
            worst = ratio;
        }
        return end;
    }

    // The row goes along the room's short side and takes its share of the long side; the last
    // row takes all that is left, and each row's last rectangle the rest of the row, so that
    // rounding in the sums leaves no gap at the room's far edges.
    void PlaceRow(const std::vector<std::size_t>& order, const std::vector<double>& areas,
                  std::size_t first, std::size_t end, bool last) {
        double sum = 0;
        for (std::size_t i = first; i < end; ++i)
            sum += areas[order[i]];
        const bool across = room_.width < room_.height; // the row runs left to right
        const double side = across ? room_.width : room_.height;
        const double room = across ? room_.height : room_.width;
        const double thickness = last ? room : std::min(room, sum / side);
        double along = across ? room_.x : room_.y;
        const double stop = along + side;
        for (std::size_t i = first; i < end; ++i) {
            const double length = i + 1 == end ? std::max(0.0, stop - along)
                                               : (thickness > 0 ? areas[order[i]] / thickness : 0);
            Rect& rect = rects_[order[i]];
            rect = across ? Rect{along, room_.y, length, thickness}
                          : Rect{room_.x, along, thickness, length};
            along += length;
        }
        if (across) {
            room_.y += thickness;
            room_.height -= thickness;
        } else {
            room_.x += thickness;
            room_.width -= thickness;
        }
    }

    Rect room_;
    std::vector<Rect>& rects_;
};

} // namespace

std::vector<Rect> Squarify(const std::vector<std::int64_t>& sizes, Rect bounds) {
    std::vector<Rect> rects(sizes.size(), Rect{bounds.x, bounds.y, 0, 0});
    if (!(bounds.width > 0 && bounds.height > 0))
        return rects;
    std::vector<std::size_t> order;
    long double total = 0; // 64-bit sizes add up past 64 bits
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i] > 0) {
            order.push_back(i);
            total += static_cast<long double>(sizes[i]);
        }
    }
    if (order.empty())
        return rects;
    const long double scale = static_cast<long double>(bounds.Area()) / total;
    std::vector<double> areas(sizes.size(), 0);
    for (const std::size_t i : order)
        areas[i] = static_cast<double>(static_cast<long double>(sizes[i]) * scale);
    // Largest first; equal sizes keep their order, so a layout never depends on the sort.
    std::stable_sort(order.begin(), order.end(),
                     [&sizes](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    Filler(bounds, rects).Fill(order, areas);
    return rects;
}

Pixels ToPixels(const Rect& rect) {
    const auto line = [](double at) {
        return static_cast<int>(std::lround(at));
    };
    return {line(rect.x), line(rect.y), line(rect.x + rect.width), line(rect.y + rect.height)};
}

std::vector<DrawnTile> DrawnTiles(const std::vector<std::int64_t>& sizes, const Pixels& bounds) {
    const Rect room{static_cast<double>(bounds.left), static_cast<double>(bounds.top),
                    static_cast<double>(bounds.Width()), static_cast<double>(bounds.Height())};
    const std::vector<Rect> rects = Squarify(sizes, room);
    std::vector<DrawnTile> tiles;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].width >= kMinDrawnSide && rects[i].height >= kMinDrawnSide)
            tiles.push_back({i, ToPixels(rects[i])});
    }
    return tiles;
}

} // namespace treemap
