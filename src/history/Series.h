#pragma once
// One folder over a drive's history: in each snapshot, the folder's own bytes and those of its
// whole subtree.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/TDataBase.h"
#include "history/History.h"

namespace history {

struct SeriesPoint {
    std::int64_t moment = 0;
    std::optional<std::int64_t> own; // none: the snapshot does not list the folder
    std::int64_t subtree = 0;
};

// The folder with the stored path `storedFolder` ("t:\var\log") in `base`, walked at `moment`.
[[nodiscard]] SeriesPoint PointOf(const TDataBase& base, const std::string& storedFolder,
                                  std::int64_t moment);

// Reads the snapshots `from` to the end of `snapshots` in order, each from the one before, and
// hands each to `visit` with its index. Throws platform::FileError naming a damaged snapshot.
template <typename Visit>
void ForEachBase(const Store& store, const std::vector<Snapshot>& snapshots, std::size_t from,
                 Visit&& visit) {
    std::unique_ptr<TDataBase> previous;
    for (std::size_t i = from; i < snapshots.size(); ++i) {
        const std::string& name = snapshots[i].name;
        std::unique_ptr<TDataBase> base =
            previous ? store.LoadNext(name, snapshots[i - 1].name, *previous) : store.Load(name);
        visit(i, *base);
        previous = std::move(base);
    }
}

// The folder `storedFolder` in every one of `snapshots` (of `store`, in the history's order).
[[nodiscard]] std::vector<SeriesPoint> FolderSeries(const Store& store,
                                                    const std::vector<Snapshot>& snapshots,
                                                    const std::string& storedFolder);

} // namespace history
