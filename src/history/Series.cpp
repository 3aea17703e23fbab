/*
 * Builds, for one folder, a series of points: its own bytes and its subtree's bytes in each
 * snapshot. FolderSeries loads the snapshots in order through ForEachBase, and PointOf scans every
 * folder of each base.
 */
#include "history/Series.h"

namespace history {

SeriesPoint PointOf(const TDataBase& base, const std::string& storedFolder, std::int64_t moment) {
    SeriesPoint point{moment, std::nullopt, 0};
    // The trailing backslash keeps a sibling such as "t:\var\logs" out of the subtree of
    // "t:\var\log".
    const std::string below = storedFolder + "\\";
    TFolderList::PathWriter writer(base.Folders());
    for (std::size_t i = 0; i < base.size(); ++i) {
        const std::string_view path = writer.Path(i);
        if (path == storedFolder) {
            // own stays none unless the path appears; a path listed twice adds both sizes.
            point.own = point.own.value_or(0) + base.Sizes()[i];
            point.subtree += base.Sizes()[i];
        } else if (path.starts_with(below)) {
            point.subtree += base.Sizes()[i];
        }
    }
    return point;
}

std::vector<SeriesPoint> FolderSeries(const Store& store, const std::vector<Snapshot>& snapshots,
                                      const std::string& storedFolder) {
    std::vector<SeriesPoint> series;
    // Starting at 0 visits every snapshot, so series[i] belongs to snapshots[i].
    ForEachBase(store, snapshots, 0, [&](std::size_t i, const TDataBase& base) {
        series.push_back(PointOf(base, storedFolder, snapshots[i].header.moment));
    });
    return series;
}

} // namespace history
