// The readers of `DRIVE@WHEN` references' WHEN and of moments: any text names a snapshot, none,
// or ends in std::invalid_argument; a moment read from text is written and read back the same.

#include <stdexcept>

#include "FuzzSupport.h"
#include "history/Moment.h"
#include "history/Reference.h"

namespace {

// A history of a snapshot a day in May 2024, two of them in one second.
std::vector<history::Snapshot> History() {
    std::vector<history::Snapshot> snapshots;
    for (std::int64_t day = 0; day < 10; ++day) {
        history::Snapshot snapshot;
        snapshot.header.moment = 1714521600 + day * 86400;
        snapshot.name = history::CompactMoment(snapshot.header.moment) + ".vnhs";
        snapshots.push_back(snapshot);
    }
    snapshots.push_back(snapshots.back());
    snapshots.back().name += "2";
    return snapshots;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<history::Snapshot> snapshots = History();
    const std::string_view text = fuzz::Text(data, size);
    constexpr std::int64_t kNow = 1715000000;
    try {
        if (const std::optional<std::size_t> found = history::FindSnapshot(snapshots, text, kNow))
            fuzz::Expect(*found < snapshots.size(), "a reference names no snapshot of the history");
    } catch (const std::invalid_argument&) {
    }
    // Of no snapshots, none is found.
    try {
        fuzz::Expect(!history::FindSnapshot({}, text, kNow),
                     "a reference finds a snapshot in none");
    } catch (const std::invalid_argument&) {
    }
    if (const std::optional<std::int64_t> moment = history::ParseIsoMoment(text))
        fuzz::Expect(history::ParseIsoMoment(history::IsoMoment(*moment)) == moment,
                     "a moment does not read back from its text");
    // Any moment's text reads back as it, where its year has four digits and no sign.
    if (size >= 8) {
        std::int64_t seconds = 0;
        for (std::size_t i = 0; i < 8; ++i)
            seconds = static_cast<std::int64_t>(static_cast<std::uint64_t>(seconds) << 8 | data[i]);
        const std::string iso = history::IsoMoment(seconds);
        if (iso.size() == 20 && iso[0] >= '0' && iso[0] <= '9')
            fuzz::Expect(history::ParseIsoMoment(iso) == seconds,
                         "a moment's text reads as another");
    }
    return 0;
}
