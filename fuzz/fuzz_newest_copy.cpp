// The reader of the newest copy (history/History.cpp), reached as a recording reaches it: a
// history of one snapshot, whose newest.copy holds the input, records another walk. Any copy
// ends in a snapshot recorded or in the history's own errors; a copy that is not the newest
// snapshot's is passed over, so what is recorded loads back as the walk.
//
// The first byte of an input chooses what the rest is:
//   0: the whole newest.copy file;
//   1: the raw body of a copy whose name, header, lengths and checksums are the snapshot's, so
//      that what reads the body behind the checks is reached.

#include <filesystem>
#include <optional>

#include "FuzzSupport.h"
#include "SnapshotFuzz.h"
#include "history/History.h"

namespace {

constexpr std::string_view kCopyMagic("VNHCOPY\n", 8);

// The history of one snapshot: the delta base's walk.
struct OneSnapshot {
    fuzz::ScratchFolder scratch;
    std::string folder = scratch / "history/";
    history::Store store{folder};
    std::unique_ptr<TDataBase> first = fuzz::DeltaBase(history::kBothColumns);
    std::unique_ptr<TDataBase> next = NextWalk();
    history::Snapshot snapshot;

    OneSnapshot() {
        (void)store.Record(*first, 1714571100, std::nullopt);
        snapshot = store.List().snapshots.at(0);
    }

    // The first walk with one folder grown: a recording writes it as a delta.
    [[nodiscard]] std::unique_ptr<TDataBase> NextWalk() const {
        TDataBase::Builder builder("2024-05-02 13:45:00", true);
        TFolderList::PathWriter paths(first->Folders());
        for (std::size_t i = 0; i < first->size(); ++i) {
            const std::int64_t grown = i == 2 ? 4096 : 0;
            builder.Add(paths.Path(i), first->Sizes(database::Measure::Length)[i] + grown,
                        first->Sizes(database::Measure::Disk)[i] + grown);
        }
        builder.SetExclusions(first->Exclusions());
        builder.SetDetails(first->Details());
        return builder.Finish();
    }

    // Removes every snapshot but the first.
    void Reset() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name != snapshot.name && name != history::kNewestCopy)
                std::filesystem::remove(entry.path());
        }
    }
};

std::string CopyOfBody(const OneSnapshot& history, std::string_view rawBody) {
    std::string text(kCopyMagic);
    text.push_back(static_cast<char>(history.snapshot.name.size() & 0xff));
    text.push_back(static_cast<char>(history.snapshot.name.size() >> 8));
    text += history.snapshot.name;
    return text +
           history::EncodeSnapshot(history.snapshot.header, rawBody, history::Packing::Stored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static OneSnapshot history;
    if (size < 1)
        return 0;
    const std::string_view rest = fuzz::Text(data + 1, size - 1);
    const bool forged = data[0] % 2 == 1;
    (void)history.scratch.Write(std::string("history/") + std::string(history::kNewestCopy),
                                forged ? CopyOfBody(history, rest) : std::string(rest));
    try {
        const history::Outcome outcome =
            history.store.Record(*history.next, 1714657500, std::nullopt);
        const auto recorded = fuzz::ContentsOf(*history.store.Load(outcome.name));
        // A forged copy passes every check a damaged one fails: only the reader's own safety is
        // asked of it.
        if (!forged)
            fuzz::Expect(recorded == fuzz::ContentsOf(*history.next),
                         "a recording over a copy loads back as another walk");
    } catch (const history::FormatError&) {
        fuzz::Expect(forged, "a copy that is not the snapshot's stops a recording");
    } catch (const platform::FileError&) {
        fuzz::Expect(forged, "a copy that is not the snapshot's stops a recording");
    }
    history.Reset();
    return 0;
}
