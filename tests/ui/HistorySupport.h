#pragma once
// A drive's history made for the windows' tests: small bases recorded a day apart from a fixed
// moment, so that no test reads the clock for them.

#include <cstdint>
#include <string>
#include <vector>

#include "database/TDataBase.h"
#include "history/History.h"

namespace testsupport {

inline constexpr std::int64_t kHistoryDay = 24 * 60 * 60;
// Long before any walk a test makes, so that a Check's snapshot sorts after these.
inline constexpr std::int64_t kHistoryStart = 1'500'000'000;

struct RecordedFolder {
    std::string folder;
    std::int64_t size;
};
struct RecordedBase {
    std::string time;
    std::vector<RecordedFolder> folders;
};

// The moment of the `index`-th base RecordHistory records.
[[nodiscard]] inline std::int64_t HistoryMoment(std::size_t index) {
    return kHistoryStart + static_cast<std::int64_t>(index) * kHistoryDay;
}

// Records `bases` in that order into the history in `folder`, a day apart.
inline void RecordHistory(const std::string& folder, const std::vector<RecordedBase>& bases) {
    history::Store store(folder);
    for (std::size_t i = 0; i < bases.size(); ++i) {
        std::vector<std::string> folders;
        std::vector<TDataBase::Count> sizes;
        for (const RecordedFolder& entry : bases[i].folders) {
            folders.push_back(entry.folder);
            sizes.push_back(entry.size);
        }
        store.Record(*TDataBase::CreateFrom(bases[i].time, folders, sizes), HistoryMoment(i),
                     std::nullopt);
    }
}

// Drive c's history the windows' tests start from: docs holds 50, 70, then 80 bytes of its own,
// docs\old 5 until it goes.
inline const std::vector<RecordedBase> kWindowHistory = {
    {"day one", {{"c:\\docs", 50}, {"c:\\docs\\old", 5}, {"c:", 0}}},
    {"day two", {{"c:\\docs", 70}, {"c:\\docs\\old", 5}, {"c:", 0}}},
    {"day three", {{"c:\\docs", 80}, {"c:", 0}}}};

} // namespace testsupport
