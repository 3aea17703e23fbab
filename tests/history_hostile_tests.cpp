// Snapshot files as a hostile or broken writer would leave them: valid checksums around bodies
// that lie, a newest copy that is junk, a device or a FIFO, and FIFOs named like snapshots. Each
// must be refused quickly, with small memory, naming the file and what is wrong.

#include <zlib.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "database/TDataBase.h"
#include "history/Columns.h"
#include "history/History.h"
#include "history/KeepRule.h"
#include "history/SnapshotFormat.h"
#include "platform/Platform.h"
#include "util/ByteCounts.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using testsupport::TempFolder;

namespace {

constexpr std::int64_t kMay1 = 1714521600;
constexpr std::int64_t kDay = 24 * 60 * 60;
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();

// The bytes of a raw body, laid out as the snapshot format describes it, for bodies that no
// writer of the program would make.
class RawBody {
public:
    RawBody& Varint(std::uint64_t value) {
        for (; value >= 0x80; value >>= 7)
            bytes_.push_back(static_cast<char>((value & 0x7f) | 0x80));
        bytes_.push_back(static_cast<char>(value));
        return *this;
    }
    RawBody& Signed(std::int64_t value) {
        return Varint((static_cast<std::uint64_t>(value) << 1) ^
                      static_cast<std::uint64_t>(value >> 63));
    }
    RawBody& Bytes(std::string_view bytes) {
        bytes_.append(bytes);
        return *this;
    }
    // A folder of a full body: its path front-coded and its length.
    RawBody& Folder(std::uint64_t shared, std::string_view rest, std::int64_t length) {
        return Varint(shared).Varint(rest.size()).Bytes(rest).Signed(length);
    }
    // The start of a full body of file lengths holding `count` folders.
    static RawBody Full(std::uint64_t count) {
        return RawBody().Bytes({"\x80\x00\x01", 3}).Varint(count);
    }
    // No unreadable folders and no sections.
    RawBody& End() { return Varint(0).Varint(0); }
    // No unreadable folders, then the sections, each a tag and its bytes.
    RawBody& Sections(const std::vector<std::pair<std::uint64_t, std::string>>& sections) {
        Varint(0).Varint(sections.size());
        for (const auto& [tag, bytes] : sections)
            Varint(tag).Varint(bytes.size()).Bytes(bytes);
        return *this;
    }
    [[nodiscard]] const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// A full snapshot file of `raw` with valid checksums, made by the program's own writer; where
// `declaredRaw` is given, its header claims that raw length instead, its checksum made again.
std::string SnapshotFile(std::string_view raw, std::uint64_t folders, std::int64_t bytes,
                         std::optional<std::uint64_t> declaredRaw = std::nullopt) {
    history::SnapshotHeader header;
    header.moment = kMay1;
    header.timeText = "t";
    header.folders = folders;
    header.bytes = bytes;
    std::string file = history::EncodeSnapshot(header, raw);
    if (declaredRaw) {
        std::size_t length = 0;
        (void)history::DecodeHeader(file, length);
        // The raw length follows the magic, the version, kind and depth, and eight numbers.
        constexpr std::size_t kRawLengthAt = 8 + 2 + 1 + 1 + 7 * 8;
        for (std::size_t i = 0; i < 8; ++i)
            file[kRawLengthAt + i] = static_cast<char>((*declaredRaw >> (8 * i)) & 0xff);
        auto crc = static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0),
                                                      reinterpret_cast<const Bytef*>(file.data()),
                                                      static_cast<uInt>(length - 4)));
        for (std::size_t i = 0; i < 4; ++i, crc >>= 8)
            file[length - 4 + i] = static_cast<char>(crc & 0xff);
    }
    return file;
}

class HostileHistory : public ::testing::Test {
protected:
    std::string Folder() const { return folder_ / "history/c/"; }
    std::string Place(const std::string& name, const std::string& bytes) const {
        fs::create_directories(Folder());
        testsupport::WriteFile(Folder() + name, bytes);
        return Folder() + name;
    }
    TempFolder folder_;
};

struct BodyCase {
    const char* what;
    std::string raw;
    std::uint64_t folders;
    std::optional<std::uint64_t> declaredRaw;
    const char* reason;
};

std::vector<BodyCase> BodyCases() {
    const std::string one = RawBody::Full(1).Folder(0, "c:", 5).End().bytes();
    // The details of one folder: its file count; the owners "a" and "b", b's bytes in it; the
    // owner "a" alone, with no bytes.
    const std::string counts = RawBody().Varint(1).Varint(3).bytes();
    const std::string owners = RawBody()
                                   .Varint(2)
                                   .Varint(1)
                                   .Bytes("a")
                                   .Varint(1)
                                   .Bytes("b")
                                   .Varint(1)
                                   .Varint(0)
                                   .Varint(1)
                                   .Varint(1)
                                   .Signed(5)
                                   .Signed(5)
                                   .bytes();
    const std::string fewerOwners = RawBody().Varint(1).Varint(1).Bytes("a").Varint(0).bytes();
    const std::string tenBitVarint("\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f", 10);
    return {
        {"a body inflating far past the length its header gives", one + std::string(4 << 20, '\0'),
         1, 1 << 16, "its body inflates past the length its header gives"},
        {"a body longer than deflate makes of its raw length", one + std::string(4 << 20, '\0'), 1,
         one.size(), "a body longer than deflate makes of its raw length"},
        {"a raw length beyond what its folders can take", one + std::string(20 << 20, '\0'), 1,
         std::nullopt, "a raw body longer than its 1 folders can take"},
        {"a count with bits past 64", RawBody::Full(0).bytes() + tenBitVarint, 1, std::nullopt,
         "a number has bits past 64"},
        {"an empty path", RawBody::Full(2).Folder(0, "c:", 1).Folder(0, "", 1).End().bytes(), 2,
         std::nullopt, "a folder has an empty path"},
        {"a NUL in a path", RawBody::Full(1).Folder(0, std::string("c:\\a\0b", 6), 2).End().bytes(),
         1, std::nullopt, "\"c:\\a?b\" holds a NUL byte"},
        {"a path of another drive",
         RawBody::Full(2).Folder(0, "c:\\a", 1).Folder(0, "d:\\b", 1).End().bytes(), 2,
         std::nullopt, "is not on the drive \"c:\""},
        {"a path of no drive", RawBody::Full(1).Folder(0, "cc\\a", 2).End().bytes(), 1,
         std::nullopt, "\"cc\\a\" does not begin with a drive"},
        {"a drive's name going on without a separator",
         RawBody::Full(2).Folder(0, "c:", 1).Folder(2, "x", 1).End().bytes(), 2, std::nullopt,
         "\"c:x\" is not on the drive \"c:\""},
        {"a path sharing more than the path before holds",
         RawBody::Full(2).Folder(0, "c:", 1).Folder(3, "", 1).End().bytes(), 2, std::nullopt,
         "refers to more than the path before it"},
        {"a section of file counts twice",
         RawBody::Full(1).Folder(0, "c:", 2).Sections({{2, counts}, {2, counts}}).bytes(), 1,
         std::nullopt, "holds a section of its files twice"},
        {"owners' bytes naming the owners of another section",
         RawBody::Full(1)
             .Folder(0, "c:", 2)
             .Sections({{2, counts}, {4, owners}, {4, fewerOwners}})
             .bytes(),
         1, std::nullopt, "holds a section of its files twice"},
        {"a path longer than the longest",
         RawBody::Full(1)
             .Folder(0, "c:\\" + std::string(history::kLongestPath, 'n'), 2)
             .End()
             .bytes(),
         1, std::nullopt, "is longer than 1 MiB"},
    };
}

TEST_F(HostileHistory, ABodyBehindValidChecksumsIsRefusedNamingTheFileAndWhatIsWrong) {
    const history::Store store(Folder());
    const std::vector<BodyCase> cases = BodyCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const BodyCase& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string name = "20240501T000000Z-00000" + std::to_string(i) + "-0.vnhs";
        const std::string path = Place(name, SnapshotFile(c.raw, c.folders, 2, c.declaredRaw));
        try {
            (void)store.Load(name);
            ADD_FAILURE() << "loaded";
        } catch (const platform::FileError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find("damaged snapshot: "), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
        // A series read as columns (trend, a folder's history) refuses it alike, but for the
        // sections of files and owners, which columns pass over unread.
        if (std::string_view(c.reason).find("section") != std::string_view::npos) {
            fs::remove(path);
            continue;
        }
        try {
            history::FolderColumns columns;
            history::ReadColumns(store, store.List().snapshots, 0, columns, [](std::size_t) {});
            ADD_FAILURE() << "read as a column";
        } catch (const platform::FileError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
        fs::remove(path);
    }
}

// A delta behind valid checksums that inserts a folder of another drive: loading the snapshot
// and reading it as a column of a series refuse it alike, naming the file.
TEST_F(HostileHistory, ADeltaInsertingAFolderOfAnotherDriveIsRefusedByEveryReader) {
    history::Store store(Folder());
    (void)store.Record(
        *TDataBase::CreateFrom("t", std::vector<std::string>{"c:"}, std::vector<std::int64_t>{1}),
        kMay1, std::nullopt);
    const std::string first = store.List().snapshots.at(0).name;
    constexpr std::uint64_t kKeepOne = (1 << 2) | 0, kInsertOne = (1 << 2) | 3;
    const std::string raw = RawBody()
                                .Bytes({"\x80\x00\x01", 3})
                                .Varint(2)
                                .Varint(kKeepOne)
                                .Varint(kInsertOne)
                                .Folder(0, "d:\\x", 5)
                                .End()
                                .bytes();
    history::SnapshotHeader header;
    header.kind = history::SnapshotKind::Delta;
    header.depth = 1;
    header.base = first;
    header.moment = kMay1 + kDay;
    header.timeText = "t";
    header.folders = 2;
    header.bytes = 6;
    const std::string name = "20240502T000000Z-000002-00000000.vnhs";
    const std::string path = Place(name, history::EncodeSnapshot(header, raw));
    const auto expectRefused = [&](const std::function<void()>& read, const char* reader) {
        SCOPED_TRACE(reader);
        try {
            read();
            ADD_FAILURE() << "read";
        } catch (const platform::FileError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find("\"d:\\x\" is not on the drive \"c:\""), std::string::npos)
                << message;
        }
    };
    expectRefused([&] { (void)store.Load(name); }, "load");
    expectRefused(
        [&] {
            history::FolderColumns columns;
            history::ReadColumns(store, store.List().snapshots, 0, columns, [](std::size_t) {});
        },
        "columns");
}

// What the readers refuse, the writer never writes: a history keeps no snapshot it cannot read.
TEST_F(HostileHistory, ABaseWhoseFoldersNoSnapshotHoldsIsNotRecorded) {
    const std::vector<std::pair<std::vector<std::string>, const char*>> cases = {
        {{"c:\\a", ""}, "a folder has an empty path"},
        {{std::string("c:\\a\0b", 6), "c:"}, "holds a NUL byte"},
        {{"c:\\a", "h:\\b", "c:"}, "is not on the drive \"c:\""},
        {{"c:\\" + std::string(history::kLongestPath, 'n'), "c:"}, "is longer than 1 MiB"},
    };
    history::Store store(Folder());
    for (const auto& [paths, reason] : cases) {
        SCOPED_TRACE(reason);
        TDataBase::Builder builder("t");
        for (const std::string& path : paths)
            builder.Add(path, 1);
        try {
            store.Record(*builder.Finish(), kMay1, std::nullopt);
            ADD_FAILURE() << "recorded";
        } catch (const history::FormatError& error) {
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
        }
        EXPECT_TRUE(store.List().snapshots.empty());
    }
}

// A varint of ten bytes holds the 64th bit in its last byte; the largest count still reads.
TEST(SnapshotVarint, TheLargestNumberReadsAndABitPastItIsRefused) {
    const std::string most("\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 10);
    const std::string past("\xff\xff\xff\xff\xff\xff\xff\xff\xff\x02", 10);
    const std::string body = RawBody::Full(1).Folder(0, "c:", 0).End().bytes();
    // The count of unreadable folders is the last number but one of a body: one of 2^64 - 1
    // is refused as cut short, one past 64 bits for what it is.
    const std::string prefix = body.substr(0, body.size() - 2);
    const auto refusal = [&](const std::string& count) {
        try {
            (void)history::DecodeFull(prefix + count + std::string(1, '\0'), "t");
        } catch (const history::FormatError& error) {
            return std::string(error.what());
        }
        return std::string("read");
    };
    EXPECT_EQ(refusal(most), "it is cut short");
    EXPECT_EQ(refusal(past), "a number has bits past 64");
}

// ---- Sums ------------------------------------------------------------------------------------

TEST(SnapshotSums, AreExactAtTheExtremesAndRefusedBeyondThem) {
    const auto base = [](const std::vector<std::int64_t>& sizes) {
        TDataBase::Builder builder("t");
        for (std::size_t i = 0; i < sizes.size(); ++i)
            builder.Add("c:\\" + std::to_string(i), sizes[i]);
        return builder.Finish();
    };
    EXPECT_EQ(history::SumOfBytes(*base({kMost, kLeast})), -1);
    EXPECT_EQ(history::SumOfBytes(*base({kMost, 1, kLeast})), 0);
    EXPECT_EQ(history::SumOfBytes(*base({kLeast, -1, kMost, 1})), -1);
    EXPECT_THROW((void)history::SumOfBytes(*base({kMost, kMost})), util::CountOverflow);
    EXPECT_THROW((void)history::SumOfBytes(*base({kLeast, -1})), util::CountOverflow);
    // The check value of the bytes on disk is kept modulo 2^64, never shown.
    TDataBase::Builder both("t", true);
    both.Add("c:\\a", 1, kMost);
    both.Add("c:", 1, kMost);
    EXPECT_EQ(history::WrappedSumOfBytes(*both.Finish(), database::Measure::Disk), -2);
}

// Moments come from files: at the ends of their range the rule still keeps the newest one.
TEST(KeepRuleAtTheEnds, KeepsTheNewestWhateverTheMoments) {
    for (const std::int64_t now : {kLeast, std::int64_t{0}, kMost}) {
        const std::vector<bool> kept = history::ChooseKept({kLeast, kLeast + 1, kMay1, kMost}, now);
        ASSERT_EQ(kept.size(), 4u);
        EXPECT_TRUE(kept.back()) << now;
    }
}

TEST_F(HostileHistory, ExtremeCountsGoThroughAHistoryExactly) {
    history::Store store(Folder());
    const std::vector<std::vector<std::int64_t>> walks = {
        {kMost, kLeast, 0}, {kMost, kLeast, 7}, {kMost - 1, kLeast + 1, 7}, {kMost, kLeast, 7}};
    for (std::size_t w = 0; w < walks.size(); ++w) {
        TDataBase::Builder builder("t");
        builder.Add("c:\\a", walks[w][0]);
        builder.Add("c:\\b", walks[w][1]);
        builder.Add("c:", walks[w][2]);
        store.Record(*builder.Finish(), kMay1 + static_cast<std::int64_t>(w) * kDay, std::nullopt);
    }
    const history::Listing listing = store.List();
    ASSERT_EQ(listing.snapshots.size(), walks.size());
    history::FolderColumns columns;
    history::ReadColumns(store, listing.snapshots, 0, columns, [&](std::size_t i) {
        EXPECT_EQ(listing.snapshots[i].header.bytes, walks[i][2] - 1);
        EXPECT_EQ(columns.Own()[0], walks[i][0]);
        EXPECT_EQ(columns.Own()[1], walks[i][1]);
    });
    const std::vector<history::SeriesPoint> series =
        history::FolderSeries(store, listing.snapshots, "c:");
    ASSERT_EQ(series.size(), walks.size());
    EXPECT_EQ(series[0].subtree, -1);
    EXPECT_EQ(series[3].subtree, 6);
    EXPECT_EQ(history::FolderSeries(store, listing.snapshots, "c:\\a")[2].own, kMost - 1);
}

// ---- Damage in a series ----------------------------------------------------------------------

// A full snapshot whose body is damaged behind a valid header: the series names it, and setting
// it aside takes the deltas built on it along.
TEST_F(HostileHistory, ADamagedSnapshotOfASeriesIsSetAsideWithWhatDependsOnIt) {
    history::Store store(Folder());
    for (int w = 0; w < 4; ++w) {
        TDataBase::Builder builder("t");
        builder.Add("c:\\a", w);
        builder.Add("c:", 1);
        store.Record(*builder.Finish(), kMay1 + w * kDay, std::nullopt);
    }
    history::Listing listing = store.List();
    ASSERT_EQ(listing.snapshots.size(), 4u);
    ASSERT_EQ(listing.snapshots[0].header.kind, history::SnapshotKind::Full);
    ASSERT_EQ(listing.snapshots[1].header.kind, history::SnapshotKind::Delta);
    const std::string first = listing.snapshots[0].name;
    // The body's last byte flipped: the header still reads, the body's checksum does not match.
    const std::string path = Folder() + first;
    std::string bytes = testsupport::ReadFile(path);
    bytes.back() = static_cast<char>(bytes.back() ^ 0x40);
    testsupport::WriteFile(path, bytes);

    history::FolderColumns columns;
    try {
        history::ReadColumns(store, listing.snapshots, 0, columns, [](std::size_t) {});
        FAIL() << "read";
    } catch (const history::DamagedInSeries& damaged) {
        EXPECT_EQ(damaged.Name(), first);
        EXPECT_NE(std::string(damaged.what()).find(path), std::string::npos) << damaged.what();
        const std::vector<history::DamagedSnapshot> setAside =
            history::SetAsideDamaged(listing, {damaged.Name(), damaged.what()}, Folder());
        ASSERT_EQ(setAside.size(), 4u); // every later one is a delta of the chain on it
        EXPECT_EQ(setAside[0].name, first);
        EXPECT_NE(setAside[1].message.find("its base snapshot " + first), std::string::npos)
            << setAside[1].message;
        EXPECT_TRUE(listing.snapshots.empty());
    }
}

// ---- Files that are not regular files --------------------------------------------------------

#ifndef _WIN32
// Makes a FIFO; the test that makes it must never open it, so nothing waits on it.
void MakeFifo(const std::string& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

void RecordWalk(history::Store& store, std::int64_t bytes, std::int64_t moment) {
    TDataBase::Builder builder("t");
    builder.Add("c:\\a", bytes);
    builder.Add("c:\\b", 1);
    builder.Add("c:", 1);
    store.Record(*builder.Finish(), moment, std::nullopt);
}

struct CopyCase {
    const char* what;
    void (*make)(const std::string& path);
};

// In place of the newest copy: what must not be read whole, waited on, or read without end.
const CopyCase kCopyCases[] = {
    {"junk of 3 MB",
     [](const std::string& path) {
         testsupport::WriteFile(path, std::string(3 << 20, 'j'));
     }},
    {"a copy of the right snapshot going on with 3 MB of junk",
     [](const std::string& path) {
         testsupport::WriteFile(path, testsupport::ReadFile(path) + std::string(3 << 20, 'j'));
     }},
    {"a link to /dev/zero",
     [](const std::string& path) {
         fs::create_symlink("/dev/zero", path);
     }},
    {"a FIFO",
     [](const std::string& path) {
         MakeFifo(path);
     }},
    {"a folder",
     [](const std::string& path) {
         fs::create_directory(path);
     }},
};

TEST_F(HostileHistory, ANewestCopyThatIsNoCopyIsPassedOverAndTheHistoryReadInstead) {
    for (const CopyCase& c : kCopyCases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Folder());
        history::Store store(Folder());
        RecordWalk(store, 10, kMay1);
        const std::string copy = Folder() + std::string(history::kNewestCopy);
        if (!std::string_view(c.what).starts_with("a copy"))
            fs::remove(copy);
        c.make(copy);
        // The next recording needs the last snapshot whole: from the history, the copy being
        // none, as a delta that reads back.
        RecordWalk(store, 11, kMay1 + kDay);
        const history::Listing listing = store.List();
        ASSERT_EQ(listing.snapshots.size(), 2u);
        EXPECT_TRUE(listing.damaged.empty());
        EXPECT_EQ(listing.snapshots[1].header.kind, history::SnapshotKind::Delta);
        EXPECT_EQ(store.Load(listing.snapshots[1].name)->Sizes()[0], 11);
    }
}

// Only regular files are snapshots: a FIFO named like one is named as damaged and passed over by
// every reader and writer of the history, none of which may wait on it.
TEST_F(HostileHistory, AFifoNamedLikeASnapshotIsNamedAndSkipped) {
    history::Store store(Folder());
    RecordWalk(store, 10, kMay1);
    const std::string fifo = Folder() + "20240502T000000Z-000009-00000000.vnhs";
    MakeFifo(fifo);
    RecordWalk(store, 11, kMay1 + kDay);
    const history::Listing listing = store.List();
    ASSERT_EQ(listing.snapshots.size(), 2u);
    ASSERT_EQ(listing.damaged.size(), 1u);
    EXPECT_NE(listing.damaged[0].message.find(fifo), std::string::npos);
    EXPECT_NE(listing.damaged[0].message.find("not a regular file"), std::string::npos)
        << listing.damaged[0].message;
    EXPECT_THROW((void)store.Load(fs::path(fifo).filename().string()), platform::FileError);
    const history::Outcome pruned = store.Prune(kMay1 + 400 * kDay);
    ASSERT_EQ(pruned.notes.size(), 1u);
    EXPECT_NE(pruned.notes[0].find(fifo), std::string::npos) << pruned.notes[0];
    EXPECT_TRUE(fs::is_fifo(fifo));
}

#endif

} // namespace
