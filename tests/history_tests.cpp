/*
 * Exercises the snapshot history from end to end. Random walks of folder sizes are built into
 * bases and recorded into a history::Store. The store is then listed, loaded, read as columns,
 * summed into series, pruned and fitted, and each result is compared with the contents that were
 * recorded. Helpers build Contents, turn them into TDataBase objects through TDataBase::Builder,
 * and mutate them into a next walk, so chains of full snapshots and deltas form. Each fixture test
 * records into its own TempFolder, and recording order matters, because a delta rests on the
 * snapshot before it. Damaged, failed, killed and concurrent recordings are covered too, along
 * with keep rules, moment and reference parsing, places, growth fits and forecasts.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "database/TDataBase.h"
#include "history/Columns.h"
#include "history/History.h"
#include "history/KeepRule.h"
#include "history/Moment.h"
#include "history/Reference.h"
#include "history/SnapshotFormat.h"
#include "history/Trend.h"
#include "platform/Places.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace fs = std::filesystem;
using testsupport::TempFolder;

namespace {

// Seconds in a day, so kMay1 + i * kDay puts snapshot i exactly i whole days after the first.
constexpr std::int64_t kDay = 24 * 60 * 60;
// 2024-05-01T00:00:00Z: the moments of the tests are fixed, never the clock's.
constexpr std::int64_t kMay1 = 1714521600;

// One folder of a walk. The size is signed, and tests set it negative or at the int64 extremes to
// check that the store keeps any value.
struct Entry {
    std::string path;
    std::int64_t size;
};

// The full expected content of one base, kept beside the store so every loaded snapshot can be
// compared with it. timeText also serves as a label that later tests parse back to find which
// recording a snapshot came from.
struct Contents {
    std::string timeText;
    std::vector<Entry> entries;
    std::vector<database::UnreadableFolder> unreadable;
};

// Adds entries in the order given, so duplicate and out-of-order paths reach the store unchanged;
// unreadable folders follow. The base holds whatever the builder gives back from Finish.
std::unique_ptr<TDataBase> BaseOf(const Contents& contents) {
    TDataBase::Builder builder(contents.timeText);
    for (const Entry& entry : contents.entries)
        builder.Add(entry.path, entry.size);
    for (const database::UnreadableFolder& folder : contents.unreadable)
        builder.AddUnreadable(folder);
    return builder.Finish();
}

// Every byte of a base as it comes back: its text, paths, sizes and unreadable folders.
void ExpectSame(const Contents& expected, const TDataBase& actual) {
    // ASSERT inside a void helper returns from the helper only. The first mismatch therefore stops
    // the remaining comparisons for this base, but the test goes on.
    ASSERT_EQ(actual.TimeText(), expected.timeText);
    // The counts must match before the loop, because it indexes expected by actual's indices; a
    // shorter expected vector would otherwise be read past its end.
    ASSERT_EQ(actual.size(), expected.entries.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual.Folders()[i], expected.entries[i].path) << "entry " << i;
        ASSERT_EQ(actual.Sizes()[i], expected.entries[i].size) << "entry " << i;
    }
    ASSERT_EQ(actual.Unreadable().size(), expected.unreadable.size());
    for (std::size_t i = 0; i < expected.unreadable.size(); ++i) {
        EXPECT_EQ(actual.Unreadable()[i].path, expected.unreadable[i].path);
        EXPECT_EQ(actual.Unreadable()[i].hostPath, expected.unreadable[i].hostPath);
        EXPECT_EQ(actual.Unreadable()[i].error, expected.unreadable[i].error);
    }
}

// Names of awkward bytes: empty names (two separators in a row), bytes that are no UTF-8, the
// '?' that stands for CR and LF, and plain letters.
std::string RandomName(std::mt19937& random) {
    // With 0 to 2 parts drawn from these eleven, a name can be empty. An empty name yields two
    // separators in a row, as in c:\\x.
    static const std::vector<std::string> kParts = {
        "", "a", "docs", "\xff\xfe", "\xc3", "?", "x?y", "\xe2\x82\xac", "longer name", "=", "b"};
    std::string name;
    // Zero parts comes up a third of the time, and the empty part can also be drawn, so empty
    // names are common.
    const auto parts = std::uniform_int_distribution<int>(0, 2)(random);
    for (int i = 0; i < parts; ++i)
        name += kParts[std::uniform_int_distribution<std::size_t>(0, kParts.size() - 1)(random)];
    return name;
}

// Paths always begin with c: and have 0 to 4 components. Depth 0 gives the bare root c:, and with
// so few parts the same path often appears more than once in one base.
std::string RandomPath(std::mt19937& random) {
    std::string path = "c:";
    const auto depth = std::uniform_int_distribution<int>(0, 4)(random);
    for (int i = 0; i < depth; ++i)
        path += "\\" + RandomName(random);
    return path;
}

// Gives count entries with sizes from 0 to 2^40, plus exactly one unreadable folder whose host
// path holds a byte that is not UTF-8 and whose error is EACCES.
Contents RandomContents(std::mt19937& random, std::size_t count, std::string timeText) {
    Contents contents{std::move(timeText), {}, {}};
    // Sizes up to 2^40 are large, yet Changed's shifts of at most 1000 per walk cannot overflow
    // them.
    std::uniform_int_distribution<std::int64_t> size(0, std::int64_t{1} << 40);
    for (std::size_t i = 0; i < count; ++i)
        contents.entries.push_back({RandomPath(random), size(random)});
    contents.unreadable.push_back({RandomPath(random), "/host\xff", EACCES});
    return contents;
}

// The next walk: some sizes changed, some folders gone, some new, and now and then a stretch
// moved elsewhere in the order.
Contents Changed(std::mt19937& random, Contents contents, std::string timeText) {
    // Works on a copy of the previous walk, so the caller's recorded Contents stay as they were.
    contents.timeText = std::move(timeText);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<Entry> next;
    for (Entry& entry : contents.entries) {
        // One roll per entry decides its fate. Rolls 0 to 2 drop the entry (3%). Rolls 3 to 9
        // shift its size by up to 1000 either way (7%), which can make a small size negative.
        // Rolls 97 to 99 keep it and add a new random folder after it with a size of 0 to 99 (3%).
        // Every other roll keeps it unchanged.
        const int roll = percent(random);
        if (roll < 3)
            continue; // gone
        if (roll < 10)
            entry.size += std::uniform_int_distribution<std::int64_t>(-1000, 1000)(random);
        next.push_back(entry);
        if (roll >= 97)
            next.push_back({RandomPath(random), percent(random)});
    }
    // Needs more than ten entries so that begin + 8 is in range. In 30% of walks the first eight
    // entries are rotated left by three: order 0..7 becomes 3,4,5,6,7,0,1,2. A delta must then
    // carry a stretch that has moved.
    if (next.size() > 10 && percent(random) < 30)
        std::rotate(next.begin(), next.begin() + 3, next.begin() + 8);
    contents.entries = std::move(next);
    // Unreadable folders do not carry over from walk to walk. Half the time there is one new one
    // with an empty host path and ENOENT; otherwise there are none.
    contents.unreadable.clear();
    if (percent(random) < 50)
        contents.unreadable.push_back({RandomPath(random), "", ENOENT});
    return contents;
}

class History : public ::testing::Test {
protected:
    // The store folder with a trailing separator. Tests append file names directly to Folder() and
    // store.Folder(), so the separator must be there.
    std::string Folder() const { return folder_ / "history/c/"; }

    // gtest builds a new fixture object for each test, so each test records into its own temporary
    // folder.
    TempFolder folder_;
};

TEST_F(History, EverySnapshotOfAChainComesBackByteForByte) {
    // A fixed seed makes every walk, and so every snapshot, the same on each run.
    std::mt19937 random(7);
    history::Store store(Folder());
    std::vector<Contents> recorded{RandomContents(random, 300, "01/05/24 10:00:00")};
    for (int i = 1; i < 40; ++i)
        recorded.push_back(Changed(random, recorded.back(), "walk " + std::to_string(i)));
    for (std::size_t i = 0; i < recorded.size(); ++i)
        store.Record(*BaseOf(recorded[i]), kMay1 + static_cast<std::int64_t>(i) * kDay,
                     platform::DriveSpace{1000, static_cast<std::uint64_t>(i)});

    const history::Listing listing = store.List();
    EXPECT_TRUE(listing.damaged.empty());
    // Forty recordings at rising moments must list as forty snapshots in recording order, so index
    // i pairs with recorded[i].
    ASSERT_EQ(listing.snapshots.size(), recorded.size());
    std::size_t deltas = 0;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        const history::Snapshot& snapshot = listing.snapshots[i];
        SCOPED_TRACE(snapshot.name);
        ExpectSame(recorded[i], *store.Load(snapshot.name));
        EXPECT_EQ(snapshot.header.folders, recorded[i].entries.size());
        EXPECT_EQ(snapshot.header.driveFree, static_cast<std::int64_t>(i));
        // Every snapshot's depth stays below kLongestChain, however long the run of recordings.
        EXPECT_LT(snapshot.header.depth, history::Store::kLongestChain);
        deltas += snapshot.header.kind == history::SnapshotKind::Delta ? 1 : 0;
    }
    // Most are deltas, and a full snapshot came again before the chain grew too long.
    EXPECT_GT(deltas, recorded.size() / 2);
    // Fewer than n - 1 deltas means at least two of the forty are full. The chain was therefore
    // restarted at least once after the first snapshot.
    EXPECT_LT(deltas, recorded.size() - 1);
}

TEST_F(History, EdgeBasesComeBackExactly) {
    // The edge cases are: an empty base with empty time text; a path listed three times, out of
    // order and around the root; and a path made only of separators with a negative size, next to
    // a byte that is not UTF-8, a size of 2^62 and one unreadable folder.
    const std::vector<Contents> cases = {
        {"", {}, {}},
        {"t", {{"c:\\a", 1}, {"c:\\a", 2}, {"c:", 3}, {"c:\\a", 4}}, {}},
        {"t", {{"c:\\\\\\", -1}, {"c:\\\x80\\?", std::int64_t{1} << 62}}, {{"c:", "/", 5}}},
    };
    history::Store store(Folder());
    // Moments one second apart keep the cases in order, and no drive space is given.
    for (std::size_t i = 0; i < cases.size(); ++i)
        store.Record(*BaseOf(cases[i]), kMay1 + static_cast<std::int64_t>(i), std::nullopt);
    const history::Listing listing = store.List();
    ASSERT_EQ(listing.snapshots.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSame(cases[i], *store.Load(listing.snapshots[i].name));
        // With no DriveSpace given, the header reports driveSize as -1.
        EXPECT_EQ(listing.snapshots[i].header.driveSize, -1);
    }
}

// Each way a file can be damaged, done to the middle snapshot of three deltas on a full one.
// A chain of recorded walks with awkward names, moved stretches and paths listed twice.
std::vector<Contents> RecordChain(history::Store& store, unsigned seed, int count) {
    // Records one day apart without drive space and returns the contents in recording order. With
    // rising moments, index i matches List()'s snapshot i.
    std::mt19937 random(seed);
    std::vector<Contents> recorded{RandomContents(random, 200, "first")};
    for (int i = 1; i < count; ++i)
        recorded.push_back(Changed(random, recorded.back(), std::to_string(i)));
    for (std::size_t i = 0; i < recorded.size(); ++i)
        store.Record(*BaseOf(recorded[i]), kMay1 + static_cast<std::int64_t>(i) * kDay,
                     std::nullopt);
    return recorded;
}

TEST_F(History, ColumnsHoldEachSnapshotsFoldersInOrder) {
    history::Store store(Folder());
    const std::vector<Contents> recorded = RecordChain(store, 21, 24);
    const std::vector<history::Snapshot> snapshots = store.List().snapshots;
    ASSERT_EQ(snapshots.size(), recorded.size());
    // From the first, and from a delta in the middle of a chain.
    for (const std::size_t from : {std::size_t{0}, std::size_t{5}}) {
        SCOPED_TRACE(from);
        ASSERT_EQ(snapshots[from].header.kind,
                  from == 0 ? history::SnapshotKind::Full : history::SnapshotKind::Delta);
        history::FolderColumns columns;
        std::size_t read = 0;
        // The callback runs once for each snapshot from `from` to the last, in order, with columns
        // holding that snapshot's state at that moment. The count checked after the read confirms
        // that nothing is skipped.
        history::ReadColumns(store, snapshots, from, columns, [&](std::size_t i) {
            SCOPED_TRACE(i);
            ++read;
            const std::vector<Entry>& entries = recorded[i].entries;
            // There is one entry in Rows for each listed entry, not for each distinct folder, so
            // duplicated paths show up as repeated rows.
            ASSERT_EQ(columns.Rows().size(), entries.size());
            for (std::size_t p = 0; p < entries.size(); ++p) {
                ASSERT_EQ(columns.PathOf(columns.Rows()[p]), entries[p].path) << "folder " << p;
                ASSERT_EQ(columns.Own()[p], entries[p].size) << "folder " << p;
                // Find must give the row of every entry, duplicates included, so a path listed
                // twice maps to a single row.
                ASSERT_EQ(columns.Find(entries[p].path), columns.Rows()[p]) << "folder " << p;
            }
        });
        EXPECT_EQ(read, snapshots.size() - from);
    }
}

TEST_F(History, TheTreeOfNamesFindsEveryFolderAfterItOutgrowsItsTable) {
    // The first snapshot's 383 folders about fill the table of names made for them; the delta
    // after it brings 30 more, so the table grows while the delta is read.
    const auto listing = [](int inA, int inB) {
        std::vector<std::string> paths;
        for (int i = 0; i < inA; ++i)
            paths.push_back("t:\\a\\n" + std::to_string(i));
        paths.push_back("t:\\a");
        for (int i = 0; i < inB; ++i)
            paths.push_back("t:\\b\\m" + std::to_string(i));
        paths.insert(paths.end(), {"t:\\b", "t:"});
        return paths;
    };
    const std::vector<std::string> first = listing(380, 0);
    const std::vector<std::string> second = listing(380, 30);
    history::Store store(Folder());
    // Every size is 1, so only the paths and rows are under test here.
    store.Record(*TDataBase::CreateFrom("", first, std::vector<std::int64_t>(first.size(), 1)),
                 kMay1, std::nullopt);
    store.Record(*TDataBase::CreateFrom("", second, std::vector<std::int64_t>(second.size(), 1)),
                 kMay1 + kDay, std::nullopt);
    const std::vector<history::Snapshot> snapshots = store.List().snapshots;
    // The second recording must be a delta, so the table grows while a delta is applied and not
    // while a full snapshot is read.
    ASSERT_EQ(snapshots.at(1).header.kind, history::SnapshotKind::Delta);
    history::FolderColumns columns;
    // An empty callback; columns are left in the state of the last snapshot.
    history::ReadColumns(store, snapshots, 0, columns, [](std::size_t) {});
    ASSERT_EQ(columns.Rows().size(), second.size());
    for (std::size_t p = 0; p < second.size(); ++p) {
        ASSERT_EQ(columns.PathOf(columns.Rows()[p]), second[p]) << "folder " << p;
        ASSERT_EQ(columns.Find(second[p]), columns.Rows()[p]) << second[p];
        EXPECT_EQ(columns.Own()[p], 1) << second[p];
    }
    // All 413 paths are distinct, so the row count equals the number of entries.
    EXPECT_EQ(columns.RowCount(), second.size());
    // The names run from n0 to n379, so n380 was never recorded and Find must come back empty.
    EXPECT_FALSE(columns.Find("t:\\a\\n380"));
    // t:\b and n1 both exist, but n1 lies only under t:\a, so a partial match must not count.
    EXPECT_FALSE(columns.Find("t:\\b\\n1"));
}

TEST_F(History, AFolderListedTwiceInTheFirstSnapshotIsOneRow) {
    // Listed twice, apart: the tree must hold "t:\\a" once, whichever way it is built.
    const std::vector<std::string> paths = {"t:\\a\\x", "t:\\a", "t:\\b", "t:\\a", "t:"};
    history::Store store(Folder());
    store.Record(*TDataBase::CreateFrom("", paths, {1, 2, 3, 4, 5}), kMay1, std::nullopt);
    history::FolderColumns columns;
    history::ReadColumns(store, store.List().snapshots, 0, columns, [](std::size_t) {});
    ASSERT_EQ(columns.Rows().size(), paths.size());
    EXPECT_EQ(columns.RowCount(), 4u);
    // Both listings of t:\a share one row, yet Own keeps a separate value for each entry, 2 and 4.
    EXPECT_EQ(columns.Rows()[1], columns.Rows()[3]);
    for (std::size_t p = 0; p < paths.size(); ++p) {
        EXPECT_EQ(columns.PathOf(columns.Rows()[p]), paths[p]) << "folder " << p;
        EXPECT_EQ(columns.Find(paths[p]), columns.Rows()[p]) << paths[p];
        EXPECT_EQ(columns.Own()[p], static_cast<std::int64_t>(p + 1)) << paths[p];
    }
}

TEST_F(History, AFoldersSeriesHoldsItsOwnBytesAndAllBelowIt) {
    history::Store store(Folder());
    const std::vector<Contents> recorded = RecordChain(store, 23, 12);
    const std::vector<history::Snapshot> snapshots = store.List().snapshots;
    const std::vector<std::string> folders = {
        "c:", "c:\\a", "c:\\docs", "c:\\", "c:\\nowhere", "c:\\\\", recorded[6].entries[17].path};
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        const std::vector<history::SeriesPoint> series =
            history::FolderSeries(store, snapshots, folder);
        ASSERT_EQ(series.size(), recorded.size());
        for (std::size_t i = 0; i < recorded.size(); ++i) {
            // own stays empty when the folder is not listed in a snapshot and adds up every
            // listing when it is listed more than once. subtree counts the folder and everything
            // whose path begins with it plus a separator, so c:\ab is not under c:\a.
            std::optional<std::int64_t> own;
            std::int64_t subtree = 0;
            for (const Entry& entry : recorded[i].entries) {
                if (entry.path == folder)
                    own = own.value_or(0) + entry.size;
                if (entry.path == folder || entry.path.starts_with(folder + "\\"))
                    subtree += entry.size;
            }
            // Each point carries its snapshot's header moment, in the same order as the listing.
            EXPECT_EQ(series[i].moment, snapshots[i].header.moment);
            EXPECT_EQ(series[i].own, own) << "snapshot " << i;
            EXPECT_EQ(series[i].subtree, subtree) << "snapshot " << i;
        }
    }
}

// A named way of damaging the snapshot file at the given path.
struct Damage {
    const char* name;
    void (*apply)(const std::string& file);
};

// XOR with 0x40 changes one bit of one byte. The index wraps modulo the file's length, so any
// offset lands inside the file.
void FlipByte(const std::string& file, std::size_t at) {
    std::string bytes = testsupport::ReadFile(file);
    bytes[at % bytes.size()] = static_cast<char>(bytes[at % bytes.size()] ^ 0x40);
    testsupport::WriteFile(file, bytes);
}

// Each damage is applied to a fresh history in turn. Together they cover a changed byte in the
// body, in the header and in the magic, a file cut by one byte, a file cut to 20 bytes, an emptied
// file and a removed file.
const Damage kDamages[] = {
    {"a byte of the body",
     [](const std::string& f) {
         // Three bytes before the end, so the change falls in the body and the header still reads.
         FlipByte(f, fs::file_size(f) - 3);
     }},
    {"a byte of the header",
     [](const std::string& f) {
         FlipByte(f, 30);
     }},
    {"the magic",
     [](const std::string& f) {
         FlipByte(f, 0);
     }},
    {"cut short",
     [](const std::string& f) {
         fs::resize_file(f, fs::file_size(f) - 1);
     }},
    {"cut in its header",
     [](const std::string& f) {
         fs::resize_file(f, 20);
     }},
    {"emptied",
     [](const std::string& f) {
         fs::resize_file(f, 0);
     }},
    {"removed",
     [](const std::string& f) {
         fs::remove(f);
     }},
};

TEST_F(History, ARecordingTrustsTheNewestCopyOnlyWhenItIsOfTheLastSnapshot) {
    std::mt19937 random(31);
    const Contents first = RandomContents(random, 100, "first");
    const Contents second = Changed(random, first, "second");
    // A second history in its own folder. Its newest copy is used below as a foreign copy that
    // looks right.
    const TempFolder other;
    history::Store elsewhere(other / "c/");
    // The same moment, folders and bytes as the first snapshot, but other paths: only the name
    // of the snapshot it copies tells this copy apart.
    Contents lookalike = first;
    // Only the paths differ from the first snapshot: each gains a \other component. Moment, folder
    // count and sizes stay the same.
    for (Entry& entry : lookalike.entries)
        entry.path += "\\other";
    elsewhere.Record(*BaseOf(lookalike), kMay1, std::nullopt);
    const struct {
        const char* what;
        std::function<void(const std::string& copy)> apply;
    } kCopies[] = {
        {"as recorded",
         [](const std::string&) {
         }},
        {"of another history",
         [&](const std::string& copy) {
             // Replaces this history's newest copy with the one from the other history.
             testsupport::WriteFile(copy, testsupport::ReadFile(elsewhere.Folder() +
                                                                std::string(history::kNewestCopy)));
         }},
        {"damaged",
         [](const std::string& copy) {
             FlipByte(copy, fs::file_size(copy) - 3);
         }},
        {"removed",
         [](const std::string& copy) {
             fs::remove(copy);
         }},
    };
    // Each way of altering the copy gets a fresh history. The copy is altered between the first
    // and second recordings, so the second recording meets it.
    for (const auto& copy : kCopies) {
        SCOPED_TRACE(copy.what);
        const TempFolder scratch;
        history::Store store(scratch / "c/");
        store.Record(*BaseOf(first), kMay1, std::nullopt);
        copy.apply(store.Folder() + std::string(history::kNewestCopy));
        store.Record(*BaseOf(second), kMay1 + 1, std::nullopt);
        const std::vector<history::Snapshot> snapshots = store.List().snapshots;
        ASSERT_EQ(snapshots.size(), 2u);
        // Whatever happened to the copy, the second snapshot is still a delta and loads back
        // exactly as the second walk. A foreign or damaged copy must not leak into the result.
        EXPECT_EQ(snapshots[1].header.kind, history::SnapshotKind::Delta);
        ExpectSame(second, *store.Load(snapshots[1].name));
    }
}

TEST_F(History, ADamagedSnapshotIsNamedAndSkippedWithWhatDependsOnIt) {
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        const TempFolder scratch;
        history::Store store(scratch / "c/");
        // The same seed for every damage, so each run records identical contents and only the
        // damage differs.
        std::mt19937 random(3);
        std::vector<Contents> recorded{RandomContents(random, 50, "first")};
        for (int i = 1; i < 4; ++i)
            recorded.push_back(Changed(random, recorded.back(), std::to_string(i)));
        for (std::size_t i = 0; i < recorded.size(); ++i)
            store.Record(*BaseOf(recorded[i]), kMay1 + static_cast<std::int64_t>(i), std::nullopt);
        const auto before = store.List().snapshots;
        ASSERT_EQ(before.size(), 4u);
        // Snapshot 2 names snapshot 1 as its base, so damaging snapshot 1 also cuts off everything
        // after it in the chain.
        ASSERT_EQ(before[2].header.base, before[1].name);
        damage.apply(store.Folder() + before[1].name);

        // Listing reads headers only: a damaged body shows when the snapshot is read.
        const history::Listing listing = store.List();
        // Any snapshot that List reports as damaged must have its own name in the message.
        for (const history::DamagedSnapshot& damaged : listing.damaged)
            EXPECT_NE(damaged.message.find(damaged.name), std::string::npos);
        // The full snapshot before the damage is untouched and loads exactly.
        ExpectSame(recorded[0], *store.Load(before[0].name));
        // Snapshots 1 to 3 are either missing from the listing or, if listed, fail to load with a
        // FileError that names the snapshot asked for. This holds for snapshot 3, which only
        // depends on the damaged file through snapshot 2. A load that succeeds is reported as a
        // failure.
        for (std::size_t i = 1; i < 4; ++i) {
            const bool listed =
                std::any_of(listing.snapshots.begin(), listing.snapshots.end(),
                            [&](const auto& s) { return s.name == before[i].name; });
            if (!listed)
                continue;
            try {
                const auto loaded = store.Load(before[i].name);
                ADD_FAILURE() << before[i].name << " read as if whole, " << loaded->size()
                              << " folders";
            } catch (const platform::FileError& error) {
                EXPECT_NE(std::string(error.what()).find(before[i].name), std::string::npos)
                    << error.what();
            }
        }
        // A new recording still works, in full since its base is damaged, and reads back.
        const Contents next = Changed(random, recorded.back(), "after");
        store.Record(*BaseOf(next), kMay1 + 10, std::nullopt);
        const auto after = store.List().snapshots;
        ASSERT_FALSE(after.empty());
        // The base of the new recording cannot be read, so it must be recorded as a full snapshot.
        EXPECT_EQ(after.back().header.kind, history::SnapshotKind::Full);
        ExpectSame(next, *store.Load(after.back().name));
    }
}

TEST_F(History, AFailedRecordingLeavesEveryEarlierSnapshotAsItWas) {
    std::mt19937 random(5);
    const Contents first = RandomContents(random, 100, "first");
    history::Store store(Folder());
    store.Record(*BaseOf(first), kMay1, std::nullopt);
    // A write hook that fails every write with ENOSPC, as if the disk were full.
    const testsupport::FailingWrites full([](std::uint64_t) { return ENOSPC; });
    // A second store on the same folder, using the failing hook; the first store is then used to
    // inspect what was left.
    history::Store failing(Folder(), &full);
    EXPECT_THROW(failing.Record(*BaseOf(Changed(random, first, "second")), kMay1 + 1, std::nullopt),
                 platform::FileError);
    // Only the first snapshot is listed and nothing is reported damaged, so the failed recording
    // left no partial snapshot behind.
    const history::Listing listing = store.List();
    ASSERT_EQ(listing.snapshots.size(), 1u);
    EXPECT_TRUE(listing.damaged.empty());
    ExpectSame(first, *store.Load(listing.snapshots[0].name));
}

#ifndef _WIN32
// Kills the process that records when it is about to write its snapshot.
class KillOnWrite final : public platform::WriteFaults {
public:
    // Sends SIGKILL to the whole process, so no destructor or cleanup runs; the return is only
    // there to satisfy the signature.
    [[nodiscard]] int BeforeWrite(std::uint64_t) const override {
        ::raise(SIGKILL);
        return 0;
    }
};

TEST_F(History, AKilledRecordingLeavesEveryEarlierSnapshotAsItWas) {
    std::mt19937 random(9);
    const Contents first = RandomContents(random, 100, "first");
    const Contents second = Changed(random, first, "second");
    history::Store store(Folder());
    store.Record(*BaseOf(first), kMay1, std::nullopt);
    store.Record(*BaseOf(second), kMay1 + 1, std::nullopt);
    // The recording to be killed runs in a forked child, so the SIGKILL ends the child and the
    // test process goes on.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const KillOnWrite kill;
        history::Store killed(Folder(), &kill);
        // The child's generator is a copy of the parent's at the fork, so the third walk differs
        // from nothing the parent checks.
        killed.Record(*BaseOf(Changed(random, second, "third")), kMay1 + 2, std::nullopt);
        ::_exit(0); // not reached: the write kills the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Death by SIGKILL shows that the child reached a write before it stopped.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const history::Listing listing = store.List();
    // After the kill the listing still holds just the two earlier snapshots, neither of them
    // damaged, and both load exactly.
    EXPECT_TRUE(listing.damaged.empty());
    ASSERT_EQ(listing.snapshots.size(), 2u);
    ExpectSame(first, *store.Load(listing.snapshots[0].name));
    ExpectSame(second, *store.Load(listing.snapshots[1].name));
}
#endif

TEST_F(History, TwoRecordersAtOnceLoseNothing) {
    std::mt19937 random(11);
    const Contents start = RandomContents(random, 200, "start");
    std::vector<Contents> mine, theirs;
    for (int i = 0; i < 8; ++i) {
        // Every walk branches from the same start and not from the walk before it, so the two
        // recorders write sixteen different bases.
        mine.push_back(Changed(random, start, "mine " + std::to_string(i)));
        theirs.push_back(Changed(random, start, "theirs " + std::to_string(i)));
    }
    // Each call opens its own Store on the same folder, so the two recorders share only the files
    // on disk.
    auto record = [this](const std::vector<Contents>& all) {
        history::Store store(Folder());
        for (const Contents& contents : all) // all in one second, as two quick programs would
            store.Record(*BaseOf(contents), kMay1, std::nullopt);
    };
    // One thread records theirs while the main thread records mine at the same time; std::cref
    // passes the vector without copying it.
    std::thread other(record, std::cref(theirs));
    record(mine);
    other.join();

    history::Store store(Folder());
    const history::Listing listing = store.List();
    EXPECT_TRUE(listing.damaged.empty());
    // All sixteen recordings must be listed, with none damaged.
    ASSERT_EQ(listing.snapshots.size(), mine.size() + theirs.size());
    std::set<std::string> seen;
    for (const history::Snapshot& snapshot : listing.snapshots) {
        const auto loaded = store.Load(snapshot.name);
        const bool isMine = loaded->TimeText().starts_with("mine");
        const auto& all = isMine ? mine : theirs;
        // The index follows the prefix: "mine " is 5 characters and "theirs " is 7, so "theirs 3"
        // gives 3. Each loaded base is then checked against the walk it came from.
        const std::size_t index = std::stoul(loaded->TimeText().substr(isMine ? 5 : 7));
        ExpectSame(all.at(index), *loaded);
        seen.insert(loaded->TimeText());
    }
    // Sixteen distinct time texts show that no recording overwrote another, even with all of them
    // at the same moment.
    EXPECT_EQ(seen.size(), mine.size() + theirs.size());
}

TEST_F(History, SnapshotsAreOrderedByMomentThenByRecording) {
    history::Store store(Folder());
    const Contents one{"one", {{"c:", 1}}, {}};
    const Contents two{"two", {{"c:", 2}}, {}};
    const Contents three{"three", {{"c:", 3}}, {}};
    const Contents four{"four", {{"c:", 4}}, {}};
    // Recordings at the same moment as the last one, or later, give no notes.
    EXPECT_TRUE(store.Record(*BaseOf(one), kMay1 + 100, std::nullopt).notes.empty());
    EXPECT_TRUE(store.Record(*BaseOf(two), kMay1 + 100, std::nullopt).notes.empty());
    // The clock was set back: said, and ordered by its moment.
    const history::Outcome back = store.Record(*BaseOf(three), kMay1 + 50, std::nullopt);
    ASSERT_EQ(back.notes.size(), 1u);
    EXPECT_NE(back.notes[0].find("clock"), std::string::npos);
    // A file of the past is no sign of the clock: nothing is said.
    const Contents old{"old", {{"c:", 5}}, {}};
    // With Origin::Import, an earlier moment gives no note at all.
    EXPECT_TRUE(store.Record(*BaseOf(old), kMay1 + 10, std::nullopt, history::Store::Origin::Import)
                    .notes.empty());
    store.Record(*BaseOf(four), kMay1 + 100, std::nullopt);
    std::vector<std::string> order;
    for (const history::Snapshot& snapshot : store.List().snapshots)
        order.push_back(store.Load(snapshot.name)->TimeText());
    // The order is by moment first: old at +10, three at +50, then the three at +100. Among equal
    // moments, recording order holds: one, two, four.
    EXPECT_EQ(order, (std::vector<std::string>{"old", "three", "one", "two", "four"}));
}

TEST(KeepRule, KeepsEveryRecentOneTheLastOfEachDayThenOfEachWeek) {
    // 200 days and twelve hours after kMay1, which is where every case's moments are counted from.
    const std::int64_t now = kMay1 + 200 * kDay + 12 * 3600;
    struct Case {
        const char* name;
        // The moments in each case are relative and ascending; kept holds one flag for each
        // moment, in the same order.
        std::vector<std::int64_t> moments; // relative to now
        std::vector<bool> kept;
    };
    const std::int64_t h = 3600;
    // 2024-05-01 was a Wednesday; now is a Saturday, noon, 2024-11-17.
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"one old one is the newest", {-400 * kDay}, {true}},
        {"every one of the last week",
         {-6 * kDay, -5 * kDay, -5 * kDay + 1, -1},
         {true, true, true, true}},
        {"the last of a day",
         {-10 * kDay - 2 * h, -10 * kDay - h, -10 * kDay, -h},
         {false, false, true, true}},
        {"days apart", {-11 * kDay, -10 * kDay, -h}, {true, true, true}},
        {"the last of a week",
         {-120 * kDay - 5 * h, -120 * kDay, -119 * kDay, -h},
         {false, false, true, true}},
        {"weeks apart", {-130 * kDay, -120 * kDay, -h}, {true, true, true}},
        {"the newest is kept however old", {-200 * kDay, -199 * kDay}, {false, true}},
        {"from the future", {-h, 5 * kDay}, {true, true}},
    };
    // Read from the cases: everything in the last week is kept, down to six days back. Ten days
    // back, only the last of each day is kept. 120 days back, only the last of each week is kept.
    // The newest is kept however old it is, and a moment in the future is kept as well. An empty
    // input gives an empty result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> moments;
        for (const std::int64_t m : c.moments)
            moments.push_back(now + m);
        // ChooseKept gives a vector of flags aligned with the input moments.
        EXPECT_EQ(history::ChooseKept(moments, now), c.kept);
    }
}

TEST_F(History, PruningRewritesWhatDependsOnARemovedSnapshot) {
    std::mt19937 random(13);
    history::Store store(Folder());
    Contents first{"0", {}, {}};
    for (int i = 0; i < 100; ++i) // paths of a real walk: each once
        first.entries.push_back({"c:\\" + std::to_string(i), i});
    std::vector<Contents> recorded{first};
    for (int i = 1; i < 6; ++i)
        recorded.push_back(Changed(random, recorded.back(), std::to_string(i)));
    // Three in one day long ago, then three recent ones: the first two go.
    const std::vector<std::int64_t> moments = {
        kMay1, kMay1 + 60, kMay1 + 120, kMay1 + 30 * kDay, kMay1 + 31 * kDay, kMay1 + 32 * kDay};
    for (std::size_t i = 0; i < recorded.size(); ++i)
        store.Record(*BaseOf(recorded[i]), moments[i], std::nullopt);
    // Snapshot 2, which survives, is a delta. Removing the first two therefore forces it to be
    // rewritten.
    ASSERT_EQ(store.List().snapshots[2].header.kind, history::SnapshotKind::Delta);

    const history::Outcome outcome = store.Prune(kMay1 + 33 * kDay);
    // Two removed and one rewritten, the delta that had depended on them.
    EXPECT_EQ(outcome.removed.size(), 2u);
    EXPECT_EQ(outcome.rewritten.size(), 1u);
    const history::Listing listing = store.List();
    EXPECT_TRUE(listing.damaged.empty());
    ASSERT_EQ(listing.snapshots.size(), 4u);
    // The rewritten survivor is now full, and all four survivors load exactly as recorded walks 2
    // to 5.
    EXPECT_EQ(listing.snapshots[0].header.kind, history::SnapshotKind::Full);
    for (std::size_t i = 0; i < 4; ++i)
        ExpectSame(recorded[i + 2], *store.Load(listing.snapshots[i].name));
}

TEST(Moment, IsoTextsBothWays) {
    // The epoch, a leap day and a negative moment, one second before the epoch, must all format
    // correctly.
    EXPECT_EQ(history::IsoMoment(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(history::IsoMoment(kMay1 + 13 * 3600 + 45 * 60 + 7), "2024-05-01T13:45:07Z");
    EXPECT_EQ(history::IsoMoment(951782400), "2000-02-29T00:00:00Z");
    EXPECT_EQ(history::IsoMoment(-1), "1969-12-31T23:59:59Z");
    // The compact form has no separators inside the date or the time.
    EXPECT_EQ(history::CompactMoment(kMay1), "20240501T000000Z");
    // A date alone gives the last second of that day, kMay1 + kDay - 1. Minutes without seconds
    // are accepted, and so are a space separator and a missing Z. An invalid day, month or hour
    // 24, an hour with no minutes, trailing text, a relative form and empty text all give nothing.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"2024-05-01", kMay1 + kDay - 1},
        {"2024-05-01T13:45", kMay1 + 13 * 3600 + 45 * 60},
        {"2024-05-01 13:45:07Z", kMay1 + 13 * 3600 + 45 * 60 + 7},
        {"2000-02-29T00:00:00", 951782400},
        {"2023-02-29", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-05-01T24:00", std::nullopt},
        {"2024-05-01T13", std::nullopt},
        {"2024-05-01x", std::nullopt},
        {"7d", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, moment] : cases)
        EXPECT_EQ(history::ParseIsoMoment(text), moment) << text;
}

TEST(Reference, EveryFormNamesItsSnapshot) {
    // Snapshots on May 1, 2, 2 (later), 10; now is May 12, noon.
    std::vector<history::Snapshot> snapshots;
    // Moments at kMay1, plus one day, plus one day and one hour, and plus nine days.
    for (const std::int64_t moment : {kMay1, kMay1 + kDay, kMay1 + kDay + 3600, kMay1 + 9 * kDay}) {
        history::Snapshot snapshot;
        snapshot.header.moment = moment;
        snapshots.push_back(snapshot);
    }
    // Now is kMay1 + 11.5 days.
    const std::int64_t now = kMay1 + 11 * kDay + 12 * 3600;
    // first and last are indices 0 and 3, and -N counts back from the last, so -4 runs past the
    // first. A date or time picks the latest snapshot at or before it: plus one day and 00:30
    // gives index 1. A duration counts back from now: 3d gives kMay1 + 8.5 days, so index 2; 11d
    // gives kMay1 + 0.5 days, so index 0; 2w falls before the first, so nothing.
    const std::vector<std::pair<std::string, std::optional<std::size_t>>> cases = {
        {"first", 0},
        {"last", 3},
        {"-0", 3},
        {"-1", 2},
        {"-3", 0},
        {"-4", std::nullopt},
        {"2024-05-02", 2},
        {"2024-05-02T00:30", 1},
        {"2024-05-01T00:00:00Z", 0},
        {"2024-04-30", std::nullopt},
        {"2099-01-01", 3},
        {"12h", 3},
        {"2d", 3},
        {"3d", 2},
        {"10d", 2},
        {"11d", 0},
        {"1w", 2},
        {"2w", std::nullopt},
    };
    for (const auto& [when, index] : cases)
        EXPECT_EQ(history::FindSnapshot(snapshots, when, now), index) << when;
    // Badly formed references throw invalid_argument: empty text, an unknown word, a bare sign, a
    // number with no unit, a negative duration, a date with no leading zeros.
    for (const char* wrong : {"", "latest", "-", "-x", "7", "d", "7y", "-1d", "2024-5-1"})
        EXPECT_THROW((void)history::FindSnapshot(snapshots, wrong, now), std::invalid_argument)
            << wrong;
    // With no snapshots, a well-formed reference gives nothing and does not throw.
    EXPECT_EQ(history::FindSnapshot({}, "last", now), std::nullopt);
}

TEST(Places, TheHistoryLiesBesideTheBaselines) {
    const TempFolder program;
    // The program folder with a trailing separator, the form that PortablePlaces is given.
    const std::string folder = program.path().string() + platform::kPathSeparator;
    // In the portable layout the history folder is history, then the drive letter, then a trailing
    // separator, inside the program folder.
    EXPECT_EQ(platform::PortablePlaces(folder).HistoryFolder('c'),
              folder + "history" + platform::kPathSeparator + "c" + platform::kPathSeparator);
#ifndef _WIN32
    // The environment lookup is a lambda: XDG_DATA_HOME gives /data, and every other name gives
    // /home.
    const platform::Places installed = platform::LocatePlaces(folder, [](const char* name) {
        return std::string(name) == "XDG_DATA_HOME" ? "/data" : std::string("/home");
    });
    ASSERT_FALSE(installed.portable);
    // The installed history must lie under the XDG data folder, in a folder for the program and
    // then history and the drive letter.
    EXPECT_EQ(installed.HistoryFolder('d'), "/data/varnhold/history/d/");
#endif
}

// A series from bytes at whole days after kMay1.
std::vector<history::Point> DailySeries(const std::vector<std::pair<int, std::int64_t>>& days) {
    std::vector<history::Point> series;
    for (const auto& [day, bytes] : days)
        series.push_back({kMay1 + day * kDay, bytes});
    return series;
}

// One fit expectation. bytesPerDay is the slope, or nothing when no line can be fitted. change is
// the last bytes minus the first across the whole series. fitted is the number of points after the
// last clean-up. cleanup is the drop that cut the series, if there was one.
struct FitCase {
    const char* what;
    std::vector<std::pair<int, std::int64_t>> days;
    std::optional<double> bytesPerDay;
    std::int64_t change;
    std::size_t fitted;
    std::optional<history::Cleanup> cleanup;
};

// Series of known lines, with and without clean-ups.
const std::vector<FitCase>& FitCases() {
    // Worked cases. For scattered, the days 0 to 3 average 1.5 and the bytes average 20; the sum
    // of products of deviations is 40 and of squared day deviations is 5, so the slope is 8. In
    // clean-up, 3000 falls to 500, and only 500, 800, 1100 are fitted, giving 300 a day, while
    // change stays 1100 - 1000 = 100. In shrinking, 1000 falls to 600, which is less than half
    // taken, so there is no clean-up.
    static const std::vector<FitCase> cases = {
        {"steady", {{0, 1000}, {1, 1250}, {2, 1500}, {3, 1750}, {4, 2000}}, 250, 1000, 5, {}},
        {"uneven days", {{0, 0}, {1, 100}, {3, 300}, {7, 700}}, 100, 700, 4, {}},
        {"scattered", {{0, 0}, {1, 30}, {2, 20}, {3, 30}}, 8, 30, 4, {}},
        {"shrinking, no clean-up", {{0, 1000}, {1, 600}}, -400, -400, 2, {}},
        {"clean-up",
         {{0, 1000}, {1, 2000}, {2, 3000}, {3, 500}, {4, 800}, {5, 1100}},
         300,
         100,
         3,
         history::Cleanup{kMay1 + 3 * kDay, 3000, 500}},
        {"two clean-ups, the last counts",
         {{0, 1000}, {1, 100}, {2, 1000}, {3, 400}, {4, 450}},
         50,
         -550,
         2,
         history::Cleanup{kMay1 + 3 * kDay, 1000, 400}},
        {"clean-up on the last day",
         {{0, 1000}, {1, 2000}, {2, 10}},
         {},
         -990,
         1,
         history::Cleanup{kMay1 + 2 * kDay, 2000, 10}},
        {"plateaus", {{0, 0}, {1, 300}, {2, 300}, {3, 600}}, 180, 600, 4, {}},
        {"plateaus after a clean-up",
         {{0, 1000}, {1, 100}, {2, 100}, {3, 400}, {4, 400}},
         120,
         -600,
         4,
         history::Cleanup{kMay1 + kDay, 1000, 100}},
        {"one point", {{0, 1000}}, {}, 0, 1, {}},
        {"no points", {}, {}, 0, 0, {}},
    };
    return cases;
}

// The growth's change, points fitted and clean-up as the case gives them.
void ExpectSameBesidesTheSpeed(const history::Growth& growth, const FitCase& c) {
    // change, fitted and the clean-up are compared exactly; bytesPerDay is left to the caller, so
    // it can be compared exactly or within a tolerance.
    EXPECT_EQ(growth.change, c.change);
    EXPECT_EQ(growth.fitted, c.fitted);
    ASSERT_EQ(growth.cleanup.has_value(), c.cleanup.has_value());
    if (c.cleanup) {
        EXPECT_EQ(growth.cleanup->moment, c.cleanup->moment);
        EXPECT_EQ(growth.cleanup->before, c.cleanup->before);
        EXPECT_EQ(growth.cleanup->after, c.cleanup->after);
    }
}

TEST(Trend, FitsTheLineAfterTheLastCleanup) {
    for (const FitCase& c : FitCases()) {
        SCOPED_TRACE(c.what);
        const history::Growth growth = history::FitGrowth(DailySeries(c.days));
        // FitGrowth must hit each expected slope exactly, because the cases are built to give
        // whole numbers.
        EXPECT_EQ(growth.bytesPerDay, c.bytesPerDay);
        ExpectSameBesidesTheSpeed(growth, c);
    }
}

TEST(Trend, ColumnsFitAsTheirPointsWould) {
    for (const FitCase& c : FitCases()) {
        if (c.days.empty())
            continue; // a column fit has a column at least
        SCOPED_TRACE(c.what);
        std::vector<std::int64_t> moments;
        for (const history::Point& point : DailySeries(c.days))
            moments.push_back(point.moment);
        // The fit is built from the moments alone; the bytes for each column are added one at a
        // time.
        const history::ColumnFit fit(moments);
        // Given every column, and given only those where the bytes change.
        for (const bool everyColumn : {true, false}) {
            SCOPED_TRACE(everyColumn);
            history::ColumnFit::State state;
            for (std::size_t i = 0; i < c.days.size(); ++i) {
                if (everyColumn || i == 0 || c.days[i].second != c.days[i - 1].second)
                    fit.Add(state, i, c.days[i].second);
            }
            const history::Growth growth = fit.Result(state);
            ASSERT_EQ(growth.bytesPerDay.has_value(), c.bytesPerDay.has_value());
            if (c.bytesPerDay) {
                // A tolerance is used here, because the column fit can sum in a different order
                // from FitGrowth.
                EXPECT_NEAR(*growth.bytesPerDay, *c.bytesPerDay, 1e-9);
            }
            ExpectSameBesidesTheSpeed(growth, c);
        }
    }
}

TEST(Trend, AColumnFitTakesDifferencesPastACountsRange) {
    // Two days: the covariance is half the second day's bytes less the first's, which for the
    // first two cases no 64-bit count holds.
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t first, second;
        double covariance;
    };
    // With two columns the covariance is half of second minus first. For -1 and kMost that is 2^63
    // / 2 = 2^62. For kLeast and kMost the difference is 2^64 - 1, whose half as a double is 2^63.
    // For 1000 and 3000 it is 1000.
    const Case cases[] = {
        {-1, kMost, std::ldexp(1.0, 62)}, {kLeast, kMost, std::ldexp(1.0, 63)}, {1000, 3000, 1000}};
    const history::ColumnFit fit({kMay1, kMay1 + kDay});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        history::ColumnFit::State state;
        fit.Add(state, 0, c.first);
        fit.Add(state, 1, c.second);
        // Compared exactly, so the differences must be taken without wrapping in 64 bits.
        EXPECT_EQ(state.covariance, c.covariance);
    }
}

TEST(Trend, DepthCountsTheFoldersBelowTheRoot) {
    // The root has depth 0, and each separator after it adds one.
    EXPECT_EQ(history::DepthOf("t:"), 0u);
    EXPECT_EQ(history::DepthOf("t:\\a\\b"), 2u);
}

TEST_F(History, SubtreeSumsHoldEverythingBelowEachRow) {
    // A walk's order, each folder after those below it; "t:\a\gone" is not listed, and "t:\ab" is
    // not below "t:\a" though its name begins like it.
    const std::vector<std::string> paths = {"t:\\a\\gone\\x", "t:\\a\\b\\c", "t:\\a\\b", "t:\\a",
                                            "t:\\ab",         "t:\\e",       "t:"};
    // Each own count is a different power of ten, so every sum shows exactly which folders went
    // into it. t:\a gets 100 + 10000 + 1000000 + 1 = 1010101.
    const std::vector<std::int64_t> own = {1, 1000000, 10000, 100, 10, 100000, 1000};
    const std::map<std::string, std::int64_t> expected = {
        {"t:\\a\\gone\\x", 1}, {"t:\\a\\b\\c", 1000000}, {"t:\\a\\b", 1010000}, {"t:\\a\\gone", 1},
        {"t:\\a", 1010101},    {"t:\\ab", 10},           {"t:\\e", 100000},     {"t:", 1111111}};
    history::Store store(Folder());
    store.Record(*TDataBase::CreateFrom("", paths, own), kMay1, std::nullopt);
    history::FolderColumns columns;
    platform::LargeVector<std::int64_t> sums;
    platform::LargeVector<std::uint8_t> listed;
    // The sums are worked out inside the callback, while columns hold the snapshot being read.
    history::ReadColumns(store, store.List().snapshots, 0, columns, [&](std::size_t) {
        history::SubtreeSums(columns, columns.Own(), sums, listed);
    });
    // Eight sums for seven listed paths: the unlisted parent t:\a\gone gets a row of its own.
    ASSERT_EQ(sums.size(), expected.size());
    for (std::size_t row = 0; row < sums.size(); ++row) {
        const std::string path = columns.PathOf(static_cast<history::FolderColumns::Row>(row));
        EXPECT_EQ(sums[row], expected.at(path)) << path;
        // listed is 0 only for the row that the tree added as a parent and that no entry named.
        EXPECT_EQ(listed[row], path == "t:\\a\\gone" ? 0 : 1) << path;
    }
}

TEST(Trend, PointsOfOneMomentGiveNoLine) {
    const std::vector<history::Point> series = {{kMay1, 10}, {kMay1, 20}};
    // Two points at the same moment leave no spread in time, so no slope is given.
    EXPECT_FALSE(history::FitGrowth(series).bytesPerDay);
}

TEST(Trend, ACleanupTakesMoreThanHalf) {
    // A clean-up takes more than half: 1000 to 499 counts, 1000 to 500 does not. Zero to zero and
    // growth do not count, and 1 to 0 does.
    EXPECT_TRUE(history::IsCleanup(1000, 499));
    EXPECT_FALSE(history::IsCleanup(1000, 500));
    EXPECT_FALSE(history::IsCleanup(0, 0));
    EXPECT_FALSE(history::IsCleanup(10, 20));
    EXPECT_TRUE(history::IsCleanup(1, 0));
}

// A forecast needs enough snapshots over enough time after the last clean-up, and tells what
// it rests on.
TEST(Trend, ForecastsWhenTheDriveIsFull) {
    using Kind = history::Forecast::Kind;
    struct Case {
        const char* what;
        std::vector<history::Point> use;
        Kind kind;
        std::optional<double> daysToFull;
        std::size_t snapshots;
        std::int64_t span;
    };
    // Eleven snapshots within eight seconds, filling fast.
    std::vector<history::Point> seconds;
    // Integer division spreads eleven points over the moments 0,0,1,2,3,4,4,5,6,7,8 seconds, a
    // span of 8.
    for (std::int64_t i = 0; i <= 10; ++i)
        seconds.push_back({kMay1 + i * 8 / 10, 5000 + i * 100});
    const std::int64_t day = history::kSecondsPerDay;
    // ForecastFull is given 1000, and daysToFull is 1000 divided by the fitted bytes per day.
    // Filling at 100 a day gives 10. After a clean-up from 9000 to 4000 the fit is 200 a day,
    // giving 5. A forecast needs at least three fitted points over at least one whole day, and the
    // point count and the span are reported even when no forecast is made.
    const std::vector<Case> cases = {
        {"filling", DailySeries({{0, 5000}, {1, 5100}, {2, 5200}}), Kind::Filling, 10.0, 3,
         2 * day},
        {"filling after a clean-up", DailySeries({{0, 9000}, {1, 4000}, {2, 4200}, {3, 4400}}),
         Kind::Filling, 5.0, 3, 2 * day},
        {"flat: not filling",
         DailySeries({{0, 5000}, {1, 5000}, {2, 5000}}),
         Kind::NotFilling,
         {},
         3,
         2 * day},
        {"emptying: not filling",
         DailySeries({{0, 5000}, {1, 4900}, {2, 4800}}),
         Kind::NotFilling,
         {},
         3,
         2 * day},
        {"a day exactly is enough",
         {{kMay1, 5000}, {kMay1 + day / 2, 5050}, {kMay1 + day, 5100}},
         Kind::Filling,
         10.0,
         3,
         day},
        {"a second short of a day",
         {{kMay1, 5000}, {kMay1 + 1, 5100}, {kMay1 + day - 1, 5200}},
         Kind::TooShortSpan,
         {},
         3,
         day - 1},
        {"eleven snapshots in eight seconds", seconds, Kind::TooShortSpan, {}, 11, 8},
        {"two snapshots",
         DailySeries({{0, 5000}, {9, 5900}}),
         Kind::TooFewSnapshots,
         {},
         2,
         9 * day},
        {"two after a clean-up",
         DailySeries({{0, 9000}, {1, 9100}, {2, 4000}, {3, 4100}}),
         Kind::TooFewSnapshots,
         {},
         2,
         day},
        {"one snapshot", DailySeries({{0, 5000}}), Kind::TooFewSnapshots, {}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Flat or falling use gives NotFilling with no days.
        const history::Forecast forecast = history::ForecastFull(c.use, 1000);
        EXPECT_EQ(forecast.kind, c.kind);
        EXPECT_EQ(forecast.daysToFull, c.daysToFull);
        EXPECT_EQ(forecast.use.fitted, c.snapshots);
        EXPECT_EQ(forecast.spanSeconds, c.span);
    }
}

} // namespace

namespace {

// A walk's bases hold both counts; a change may touch either alone (a file made sparse keeps its
// length, a file rewritten in place may keep its room).
std::unique_ptr<TDataBase> BothCounts(const std::vector<Entry>& lengths,
                                      const std::vector<std::int64_t>& disks, std::string time) {
    // Each Add takes a length and a room on disk; both are checked back after a round trip through
    // the store.
    TDataBase::Builder builder(std::move(time), true);
    for (std::size_t i = 0; i < lengths.size(); ++i)
        builder.Add(lengths[i].path, lengths[i].size, disks[i]);
    // The exclusion list, including a negated pattern and an '=' character, must come back
    // unchanged from every snapshot.
    builder.SetExclusions({"cache/", "!cache/keep", "a=b"});
    return builder.Finish();
}

TEST_F(History, BothCountsOfEveryFolderComeBackThroughDeltasAndColumns) {
    std::mt19937 random(11);
    history::Store store(Folder());
    Contents contents = RandomContents(random, 200, "0");
    std::vector<std::int64_t> disks;
    for (const Entry& entry : contents.entries)
        disks.push_back(entry.size / 4096 * 4096 + 8192);
    std::vector<std::pair<Contents, std::vector<std::int64_t>>> recorded;
    for (int i = 0; i < 12; ++i) {
        if (i > 0) {
            // Every other walk changes only the room a few folders take.
            const std::size_t at = random() % disks.size();
            // On even walks a folder's length also grows by one. On odd walks only its room
            // changes.
            if (i % 2 == 0)
                contents.entries[at].size += 1;
            // Every third walk sets a folder's room to the largest int64, so the room values no
            // longer share a large common block size. On other walks the room shrinks by 4096.
            disks[at] = i % 3 == 0 ? std::numeric_limits<std::int64_t>::max() : disks[at] - 4096;
        }
        recorded.emplace_back(contents, disks);
        store.Record(*BothCounts(contents.entries, disks, std::to_string(i)), kMay1 + i * kDay,
                     std::nullopt);
    }
    const history::Listing listing = store.List();
    ASSERT_EQ(listing.snapshots.size(), recorded.size());
    // The last snapshot is a delta, so both counts are carried through deltas as well as full
    // snapshots.
    EXPECT_EQ(listing.snapshots.back().header.kind, history::SnapshotKind::Delta);
    history::FolderColumns columns;
    history::ReadColumns(store, listing.snapshots, 0, columns, [&](std::size_t i) {
        SCOPED_TRACE(i);
        const auto& [expected, expectedDisks] = recorded[i];
        const auto loaded = store.Load(listing.snapshots[i].name);
        ASSERT_TRUE(loaded->Holds(database::Measure::Disk));
        EXPECT_EQ(loaded->Exclusions(), (std::vector<std::string>{"cache/", "!cache/keep", "a=b"}));
        ASSERT_EQ(loaded->size(), expected.entries.size());
        for (std::size_t f = 0; f < loaded->size(); ++f) {
            ASSERT_EQ(loaded->Sizes(database::Measure::Length)[f], expected.entries[f].size);
            ASSERT_EQ(loaded->Sizes(database::Measure::Disk)[f], expectedDisks[f]);
            // Own holds the lengths and OwnOnDisk holds the rooms, each aligned with the
            // snapshot's entries.
            ASSERT_EQ(columns.Own()[f], expected.entries[f].size);
            ASSERT_EQ(columns.OwnOnDisk()[f], expectedDisks[f]);
        }
    });
}

// A base read from a database file holds one count, and its snapshot that count alone: a delta
// never joins it to a snapshot of both.
TEST_F(History, ABaseOfOneCountIsKeptInThatCountAlone) {
    history::Store store(Folder());
    // A base built with Measure::Disk holds only the room on disk.
    TDataBase::Builder onDisk("disk", database::Measure::Disk);
    onDisk.Add("c:\\a", 4096);
    onDisk.Add("c:", 8192);
    store.Record(*BothCounts({{"c:\\a", 1}, {"c:", 2}}, {4096, 8192}, "both"), kMay1, std::nullopt);
    store.Record(*onDisk.Finish(), kMay1 + kDay, std::nullopt);
    const history::Listing listing = store.List();
    ASSERT_EQ(listing.snapshots.size(), 2u);
    // It has the same paths as the snapshot before, yet it is recorded in full, because that
    // snapshot holds both counts.
    EXPECT_EQ(listing.snapshots[1].header.kind, history::SnapshotKind::Full);
    const auto loaded = store.Load(listing.snapshots[1].name);
    EXPECT_EQ(loaded->Measure(), database::Measure::Disk);
    EXPECT_FALSE(loaded->Holds(database::Measure::Length));
    EXPECT_EQ(loaded->Sizes()[1], 8192);
    // Only the disk count comes back, and the exclusion list of the earlier snapshot is not
    // inherited.
    EXPECT_TRUE(loaded->Exclusions().empty());
}

} // namespace

#include "Format1Snapshots.h"

namespace {

// A history the earlier program recorded reads on, in every reader, and a recording made now
// goes on from it, in full, since a delta joins only snapshots of the same counts.
TEST_F(History, SnapshotsOfTheFirstFormatReadOnAndAHistoryGoesOnFromThem) {
    // The folder must exist before the snapshot files are written into it, ahead of opening the
    // Store.
    fs::create_directories(Folder());
    // Two snapshots written in the first format are laid into the folder as they are.
    testsupport::WriteFile(Folder() + std::string(format1::kName1), std::string(format1::kFile1));
    testsupport::WriteFile(Folder() + std::string(format1::kName2), std::string(format1::kFile2));
    history::Store store(Folder());
    TDataBase::Builder walk("now", true);
    walk.Add("t:\\empty", 0, 4096);
    walk.Add("t:\\docs\\sub", 11, 8192);
    walk.Add("t:\\docs", 5, 8192);
    walk.Add("t:", 0, 4096);
    // kMay1 * 2 lies far after the moments of the first-format snapshots, so the new recording
    // lists last.
    store.Record(*walk.Finish(), kMay1 * 2, std::nullopt);

    const history::Listing listing = store.List();
    // If anything is reported damaged, the first message is shown.
    ASSERT_TRUE(listing.damaged.empty()) << listing.damaged[0].message;
    ASSERT_EQ(listing.snapshots.size(), 3u);
    EXPECT_EQ(listing.snapshots[1].header.kind, history::SnapshotKind::Delta);
    EXPECT_EQ(listing.snapshots[2].header.kind, history::SnapshotKind::Full);
    // The first two rows come from the first-format files and hold lengths only; the third is the
    // walk just recorded.
    const std::vector<std::vector<Entry>> expected = {
        {{"t:\\empty", 0}, {"t:\\docs\\sub", 0}, {"t:\\docs", 5}, {"t:", 1}},
        {{"t:\\empty", 0}, {"t:\\docs\\sub", 10}, {"t:\\docs", 5}, {"t:", 0}},
        {{"t:\\empty", 0}, {"t:\\docs\\sub", 11}, {"t:\\docs", 5}, {"t:", 0}},
    };
    history::FolderColumns columns;
    history::ReadColumns(store, listing.snapshots, 0, columns, [&](std::size_t i) {
        SCOPED_TRACE(i);
        const auto loaded = store.Load(listing.snapshots[i].name);
        // Only the snapshot recorded now holds the room on disk.
        EXPECT_EQ(loaded->Holds(database::Measure::Disk), i == 2);
        ASSERT_EQ(loaded->size(), expected[i].size());
        for (std::size_t f = 0; f < loaded->size(); ++f) {
            EXPECT_EQ(loaded->Folders()[f], expected[i][f].path);
            EXPECT_EQ(loaded->Sizes(database::Measure::Length)[f], expected[i][f].size);
            EXPECT_EQ(columns.Own()[f], expected[i][f].size);
        }
    });
}

} // namespace

namespace {

// The room on disk is written in units of the largest block every folder's room is a whole
// number of: the extremes of both counts come back exactly, whatever the unit.
TEST(SnapshotBody, BothCountsComeBackExactlyAtTheirExtremes) {
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    // The first case mixes -1, 0, kLeast and multiples of 4096 as rooms. In the second every room
    // is a multiple of 512. The third has 1, -7 and kMost, which only 1 divides. The last is a
    // single zero.
    const std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> cases = {
        {{-1, 4096}, {kMost, kLeast}, {0, 0}, {4097, 8192}, {kLeast, 4096 * 3}},
        {{5, 512}, {1, 1536}, {kMost, 512}},
        {{1, 1}, {kLeast, kMost}, {-7, -7}},
        {{0, 0}},
    };
    for (const auto& folders : cases) {
        TDataBase::Builder builder("t", true);
        for (std::size_t i = 0; i < folders.size(); ++i)
            builder.Add("c:\\" + std::to_string(i), folders[i].first, folders[i].second);
        // Encoding and decoding a full snapshot without a Store; the time text is passed to
        // DecodeFull separately.
        const auto decoded = history::DecodeFull(history::EncodeFull(*builder.Finish()), "t");
        ASSERT_EQ(decoded->size(), folders.size());
        for (std::size_t i = 0; i < folders.size(); ++i) {
            // Both counts must come back exactly at every extreme, whatever the block unit works
            // out to be.
            EXPECT_EQ(decoded->Sizes(database::Measure::Length)[i], folders[i].first) << i;
            EXPECT_EQ(decoded->Sizes(database::Measure::Disk)[i], folders[i].second) << i;
        }
    }
}

} // namespace
