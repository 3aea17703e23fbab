// Writes the seed corpus of every fuzz target, made by the program's own writers, into the folder
// given (fuzz/make-corpus.sh runs it on fuzz/corpus). Each seed is a file named for what it
// holds, in the input layout its target reads.

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "MetricsFuzz.h"
#include "SnapshotFuzz.h"
#include "cli/Prometheus.h"
#include "cli/SizeRange.h"
#include "database/Exclusions.h"
#include "history/History.h"
#include "history/Moment.h"

namespace {

// The corpus folder named on the command line; main sets it before any seed is written, and every
// seed lands in a subfolder of it named for its target.
std::filesystem::path out;

// Creates the target's folder as needed and replaces any earlier seed of the same name, so the
// corpus can be made again over an old one; a stream that failed to open or to write ends in
// fuzz::Broken.
void Seed(const std::string& target, const std::string& name, std::string_view bytes) {
    const std::filesystem::path folder = out / target;
    std::filesystem::create_directories(folder);
    std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        fuzz::Broken("cannot write a seed");
}

// Puts the byte the target reads first to choose a mode; for example, Prefixed(1, full) starts
// with 1, which fuzz_snapshot reads as 1 % 4 = 1, a raw full body.
std::string Prefixed(char mode, std::string_view bytes) {
    return std::string(1, mode) + std::string(bytes);
}

std::string TextOf(const TDataBase& base) {
    std::string text;
    // WriteText hands the text over in parts, which are joined in order.
    base.WriteText([&text](std::string_view part) { text.append(part); });
    return text;
}

// The delta base's walk a day later: a folder grown, one gone, one new, a file grown.
std::unique_ptr<TDataBase> Changed(const TDataBase& from) {
    const std::uint8_t columns = history::ColumnsOf(from);
    // A base of both columns gets a builder made with true; any other is built in the measure
    // `from` holds.
    TDataBase::Builder builder = columns == history::kBothColumns
                                     ? TDataBase::Builder("2024-05-02 13:45:00", true)
                                     : TDataBase::Builder("2024-05-02 13:45:00", from.Measure());
    TFolderList::PathWriter paths(from.Folders());
    // Every folder but `from`'s last is copied, so the last one is the folder gone; on an empty
    // base, i + 1 < 0 never holds and nothing is copied.
    for (std::size_t i = 0; i + 1 < from.size(); ++i) {
        const std::int64_t length = from.Sizes()[i] + (i == 2 ? 8192 : 0);
        if (columns == history::kBothColumns)
            builder.Add(paths.Path(i), length, from.Sizes(database::Measure::Disk)[i] + 8192);
        else
            builder.Add(paths.Path(i), length);
    }
    // The new folder: 100 bytes, and 4096 on disk where the disk column is kept.
    if (columns == history::kBothColumns)
        builder.Add("c:\\srv", 100, 4096);
    else
        builder.Add("c:\\srv", 100);
    builder.SetExclusions(from.Exclusions());
    if (from.Details() != nullptr) {
        // The details are copied, so `from`'s own are left as they were while the copy's second
        // file count and first kept file grow.
        auto details = std::make_shared<database::FileDetails>(*from.Details());
        details->fileCounts[1] += 1;
        details->kept[0].length += 8192;
        builder.SetDetails(details);
    }
    return builder.Finish();
}

void DatabaseSeeds() {
    const auto lengths = fuzz::DeltaBase(history::kLengthColumn);
    Seed("database", "lengths.txt", TextOf(*lengths));
    auto both = fuzz::DeltaBase(history::kBothColumns);
    both->UseMeasure(database::Measure::Disk);
    Seed("database", "disk.txt", TextOf(*both));
    // A file of the oldest format: no time line, LF line ends.
    std::string old = TextOf(*Changed(*fuzz::DeltaBase(history::kLengthColumn)));
    // Drops the time line, then anything before the first folder line, then every carriage return,
    // so only LF line ends remain.
    old.erase(0, old.find('\n') + 1);
    old.erase(0, old.find("c:"));
    std::erase(old, '\r');
    Seed("database", "no-time-line.txt", old);
}

// For each column set, the same change is seeded as a raw full body, a raw delta body, and whole
// snapshot files of each kind.
void SnapshotSeeds() {
    for (const std::uint8_t columns :
         {history::kLengthColumn, history::kDiskColumn, history::kBothColumns}) {
        const auto from = fuzz::DeltaBase(columns);
        const auto to = Changed(*from);
        const std::string suffix = "-columns-" + std::to_string(columns);
        const std::string full = history::EncodeFull(*to);
        Seed("snapshot", "body-full" + suffix, Prefixed(1, full));
        std::uint64_t changes = 0;
        const std::string delta = history::EncodeDelta(*from, *to, changes);
        Seed("snapshot", "body-delta" + suffix,
             Prefixed(2, std::string(1, static_cast<char>(columns - 1)) + delta));
        history::SnapshotHeader header;
        header.moment = 1714657500;
        header.timeText = to->TimeText();
        header.folders = to->size();
        header.columns = columns;
        header.unreadable = to->Unreadable().size();
        const std::string file = history::EncodeSnapshot(header, full);
        Seed("snapshot", "file-full" + suffix, Prefixed(0, file));
        // The header of the full file is reused, turned into a delta's one level above its named
        // base.
        header.kind = history::SnapshotKind::Delta;
        header.depth = 1;
        header.base = "20240501T134500Z-000001-00000000.vnhs";
        Seed("snapshot", "file-delta" + suffix,
             Prefixed(0, history::EncodeSnapshot(header, delta)));
        if (columns == history::kBothColumns) {
            // The compressed body alone, after the two bytes of its raw length.
            std::size_t length = 0;
            (void)history::DecodeHeader(file, length);
            // Mode 3, then the raw length in two bytes, low byte first, as the target reads
            // rest[0] | rest[1] << 8; a full body of 700 bytes gives 0xBC, then 0x02.
            std::string wrapped(1, 3);
            wrapped.push_back(static_cast<char>(full.size() & 0xff));
            wrapped.push_back(static_cast<char>(full.size() >> 8));
            // What follows the header's measured length is the compressed body, seeded alone.
            Seed("snapshot", "packed-full" + suffix, wrapped + file.substr(length));
        }
    }
}

void NewestCopySeeds() {
    const fuzz::ScratchFolder scratch;
    // A recording into an empty scratch store writes the newest copy, whose bytes are read back
    // whole as a seed.
    history::Store store(scratch / "history/");
    const auto first = fuzz::DeltaBase(history::kBothColumns);
    (void)store.Record(*first, 1714571100, std::nullopt);
    std::ifstream copy(scratch / ("history/" + std::string(history::kNewestCopy)),
                       std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(copy)),
                           std::istreambuf_iterator<char>());
    Seed("newest_copy", "copy", Prefixed(0, text));
    Seed("newest_copy", "body", Prefixed(1, history::EncodeFull(*first)));
}

void PrometheusSeeds() {
    // Merging into empty text gives a file of one drive; merging a second drive into that gives a
    // file of two.
    const std::string one = cli::MergeMetrics("", fuzz::ReadingOf('c'));
    Seed("prometheus", "one-drive.prom", one);
    Seed("prometheus", "two-drives.prom", cli::MergeMetrics(one, fuzz::ReadingOf('e')));
}

void ExclusionSeeds() {
    const std::string literals = database::LiteralPattern("home/ann/[draft] notes!") + "\n" +
                                 database::LiteralPattern("srv/*weird?/#x") + "\n";
    const std::string globs = "# caches\n*.tmp\n/proc/\n**/node_modules\nhome/*/.cache/\n!keep\n";
    // Even first bytes: an ignore file; odd ones: patterns one a line.
    Seed("exclusions", "file-globs", Prefixed(0, globs));
    // A UTF-8 byte order mark and CRLF line ends around sets, a double star and an escaped hash.
    Seed("exclusions", "file-sets-crlf",
         Prefixed(0, "\xEF\xBB\xBF[a-c]?.log\r\n[!0-9]*/\r\nsrv/**/tmp\r\n\\#literal\r\n"));
    Seed("exclusions", "file-literals", Prefixed(0, literals));
    Seed("exclusions", "patterns-globs", Prefixed(1, globs));
    Seed("exclusions", "patterns-literals", Prefixed(1, literals));
}

void ReferenceSeeds() {
    int n = 0;
    for (const std::string_view when : {"first", "last", "-2", "2024-05-03", "2024-05-03T12:00",
                                        "2024-05-03 12:00:07Z", "7d", "12h", "4w"})
        Seed("reference", "when-" + std::to_string(++n), when);
    Seed("reference", "moment", history::IsoMoment(1714657507));
}

void SizeRangeSeeds() {
    int n = 0;
    // Where a text reads as a range, its text in bytes is seeded under the same number, so range-5
    // and bytes-5 hold one range.
    for (const std::string_view text :
         {"10G", "10G:", "~:10G", "1G:2G", "@1G:2G", "-1G:", "1.5MiB"}) {
        Seed("size_range", "range-" + std::to_string(++n), text);
        if (const auto range = cli::ParseSizeRange(text))
            Seed("size_range", "bytes-" + std::to_string(n), range->BytesText());
    }
}

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the folder, is taken; anything else ends with status 2 before any seed
    // is written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus FOLDER\n");
        return 2;
    }
    out = argv[1];
    DatabaseSeeds();
    SnapshotSeeds();
    NewestCopySeeds();
    PrometheusSeeds();
    ExclusionSeeds();
    ReferenceSeeds();
    SizeRangeSeeds();
    return 0;
}
