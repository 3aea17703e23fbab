#include "cli/Trend.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include <queue>

#include "cli/CommandLine.h"
#include "cli/OwnerHistory.h"
#include "cli/ReportOutput.h"
#include "database/TDataBase.h"
#include "database/Walk.h"
#include "history/Columns.h"
#include "history/History.h"
#include "history/Moment.h"
#include "history/Trend.h"
#include "platform/FindOnDisk.h"
#include "platform/LargeMemory.h"
#include "platform/Platform.h"
#include "report/FileChanges.h"
#include "util/ByteCounts.h"
#include "util/TCFile.h"

namespace cli {

namespace {

constexpr std::size_t kAnyDepth = static_cast<std::size_t>(-1);

// What trend is asked: the drive, the folder of a series, and the options.
struct TrendArgs {
    char letter = 0;
    std::optional<std::string> folder;
    TrendRequest options;
};

TrendArgs ParseTrendArgs(const CommandLine& line) {
    TrendArgs parsed{0, std::nullopt, line.trend};
    const std::vector<std::string> positional(line.words.begin() + 1, line.words.end());
    if (positional.empty() || positional.size() > 2)
        throw UsageError("trend: expected DRIVE [--days N] [--depth D] [--top K] or "
                         "DRIVE FOLDER");
    parsed.letter = DriveOperand(positional[0]);
    if (positional.size() == 2)
        parsed.folder = positional[1];
    if (parsed.options.files && !parsed.folder)
        throw UsageError("trend: --files lists the files of one folder: give DRIVE FOLDER");
    if (parsed.options.byOwner && (parsed.folder || parsed.options.depth))
        throw UsageError("trend: --by-owner sums the whole drive; it takes no FOLDER "
                         "or --depth");
    return parsed;
}

std::string BytesPerDay(double value) {
    const long long rounded = std::llround(value);
    return (rounded > 0 ? "+" : "") + std::to_string(rounded) + "/day";
}

std::string SignedBytes(std::int64_t value) {
    return (value > 0 ? "+" : "") + std::to_string(value);
}

nlohmann::json CleanupJson(const std::optional<history::Cleanup>& cleanup) {
    if (!cleanup)
        return nullptr;
    return {{"moment", history::IsoMoment(cleanup->moment)},
            {"before", cleanup->before},
            {"after", cleanup->after}};
}

std::string CleanupText(const history::Cleanup& cleanup) {
    return "cleaned up " + history::IsoMoment(cleanup.moment) + ": " +
           std::to_string(cleanup.before) + " -> " + std::to_string(cleanup.after);
}

// A line of what grows fastest: "+N/day<tab>+CHANGE<tab>NAME", and the clean-up where there was
// one. `growth` has its bytes per day.
std::string GrowthLine(std::string_view name, const history::Growth& growth) {
    std::string line = BytesPerDay(*growth.bytesPerDay) + "\t" + SignedBytes(growth.change) + "\t" +
                       Printable(name);
    if (growth.cleanup)
        line += "\t" + CleanupText(*growth.cleanup);
    return line + "\n";
}

// The same as JSON, the name under `key`.
nlohmann::json GrowthJson(const char* key, const std::string& name, const history::Growth& growth) {
    return {{key, name},
            {"bytes_per_day", *growth.bytesPerDay},
            {"growth", growth.change},
            {"fitted", growth.fitted},
            {"cleanup", CleanupJson(growth.cleanup)}};
}

std::string Dump(const nlohmann::json& document) {
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// ---- trend DRIVE -----------------------------------------------------------------------------

struct FolderGrowth {
    std::string folder;
    history::Growth growth;
};

// Every folder down to `depth` listed in a snapshot of the window, with the numbers of its line
// through its subtree's bytes in each; a folder a snapshot does not list holds nothing then.
class GrowthTable {
public:
    GrowthTable(std::vector<std::int64_t> moments, std::size_t depth, bool onDisk)
        : fit_(std::move(moments)), depth_(depth), onDisk_(onDisk) {}

    void Add(const history::FolderColumns& columns, std::size_t column) {
        const std::size_t rows = columns.RowCount();
        // Room for the rows of later snapshots too: each new folder must not make these
        // vectors of every row move whole, holding two copies at once. The room is only mapped
        // until rows are written into it, so twice the rows cost no more memory than the rows.
        WithRoom(states_, rows);
        WithRoom(listed_, rows);
        WithRoom(sums_, rows);
        WithRoom(listedNow_, rows);
        WithRoom(touched_, rows);
        if (depth_ != kAnyDepth)
            AddDepths(columns);
        // A folder new to the tree held nothing in the columns before.
        states_.resize(rows);
        listed_.resize(rows, 0);
        sums_.resize(rows, 0);
        listedNow_.resize(rows, 0);
        touched_.resize(rows, 0);
        // A delta changes a few folders of millions: only they and the folders above them are
        // summed and fitted again, the others keep their sums and lines.
        if (column > 0 && columns.ReadAsDelta()) {
            if (AddChanges(columns)) {
                FitTouched(column);
                return;
            }
            touched_.assign(rows, 0);
        }
        // The vectors of the column before are reused: fresh pages for each column cost more
        // than the sums.
        history::SubtreeSums(columns, onDisk_ ? columns.OwnOnDisk() : columns.Own(), sums_,
                             listedNow_);
        for (std::size_t row = 0; row < rows; ++row)
            Fit(row, column);
    }

    // The `top` folders that grew fastest, the fastest first, those of one speed by path.
    [[nodiscard]] std::vector<FolderGrowth> Fastest(const history::FolderColumns& columns,
                                                    std::size_t top) const {
        // Two passes over the rows rather than a list of every growing one: at ten million
        // folders such a list would be the largest thing the table ever holds. Only the rows as
        // fast as the last one kept need their paths to be ordered.
        const std::optional<double> slowestKept = SlowestOfTop(top);
        std::vector<FolderGrowth> fastest;
        for (std::size_t row = 0; slowestKept && row < states_.size(); ++row) {
            const std::optional<double> speed = GrowingSpeed(row);
            if (speed && *speed >= *slowestKept)
                fastest.push_back({columns.PathOf(static_cast<history::FolderColumns::Row>(row)),
                                   fit_.Result(states_[row])});
        }
        const auto faster = [](const FolderGrowth& a, const FolderGrowth& b) {
            return *a.growth.bytesPerDay != *b.growth.bytesPerDay
                       ? *a.growth.bytesPerDay > *b.growth.bytesPerDay
                       : a.folder < b.folder;
        };
        std::sort(fastest.begin(), fastest.end(), faster);
        fastest.resize(std::min(top, fastest.size()));
        return fastest;
    }

private:
    void Fit(std::size_t row, std::size_t column) {
        if (depth_ != kAnyDepth && depths_[row] > depth_)
            return;
        listed_[row] |= listedNow_[row];
        fit_.Add(states_[row], column, listedNow_[row] != 0 ? sums_[row] : 0);
    }

    // Brings the sums and what is listed to the column the delta `columns` last read, and
    // marks in touched_ the rows whose numbers it changed. False when it did not: a sum
    // passed a count's range on the way, or the listings of a folder were past counting; the
    // column is then summed whole, which refuses only a sum the column itself cannot hold.
    bool AddChanges(const history::FolderColumns& columns) {
        for (const history::FolderColumns::Change& change : columns.Changes()) {
            std::uint8_t& listings = listedNow_[change.row];
            if (listings == history::kMostListings || (change.listed < 0 && listings == 0))
                return false;
            listings = static_cast<std::uint8_t>(listings + change.listed);
            const util::WideCount difference =
                onDisk_ ? util::WideCount{change.diskAfter} - change.diskBefore
                        : util::WideCount{change.ownAfter} - change.ownBefore;
            for (auto row = change.row; row != history::FolderColumns::kNoRow;
                 row = columns.Parent(row)) {
                const std::optional<std::int64_t> sum = util::Fitting(sums_[row] + difference);
                if (!sum)
                    return false;
                sums_[row] = *sum;
                touched_[row] = 1;
            }
        }
        return true;
    }

    // Fits the rows AddChanges marked, in the order of the rows: the states of millions of
    // rows are far more than any cache holds, and taken in their order each page is met once.
    void FitTouched(std::size_t column) {
        const auto end = touched_.end();
        for (auto at = std::find(touched_.begin(), end, 1); at != end; at = std::find(at, end, 1)) {
            *at = 0;
            Fit(static_cast<std::size_t>(at - touched_.begin()), column);
        }
    }

    // The speed of a row that was listed and grew; none for any other.
    [[nodiscard]] std::optional<double> GrowingSpeed(std::size_t row) const {
        if (listed_[row] == 0)
            return std::nullopt;
        const std::optional<double> speed = fit_.Result(states_[row]).bytesPerDay;
        return speed && *speed > 0 ? speed : std::nullopt;
    }

    // The speed of the `top`-th fastest growing row, or of the slowest when fewer grow; none
    // when no row grows.
    [[nodiscard]] std::optional<double> SlowestOfTop(std::size_t top) const {
        std::priority_queue<double, std::vector<double>, std::greater<>> fastest;
        for (std::size_t row = 0; top > 0 && row < states_.size(); ++row) {
            const std::optional<double> speed = GrowingSpeed(row);
            if (!speed || (fastest.size() == top && *speed <= fastest.top()))
                continue;
            if (fastest.size() == top)
                fastest.pop();
            fastest.push(*speed);
        }
        return fastest.empty() ? std::nullopt : std::optional<double>(fastest.top());
    }

    // The depth of each row the tree has gained, kept only when a depth limits the rows: without
    // one, they would be 4 bytes more of every row for nothing.
    void AddDepths(const history::FolderColumns& columns) {
        WithRoom(depths_, columns.RowCount());
        for (std::size_t row = depths_.size(); row < columns.RowCount(); ++row) {
            const history::FolderColumns::Row parent =
                columns.Parent(static_cast<history::FolderColumns::Row>(row));
            depths_.push_back(parent == history::FolderColumns::kNoRow ? 0 : depths_[parent] + 1);
        }
    }

    template <class T> static void WithRoom(platform::LargeVector<T>& vector, std::size_t size) {
        if (vector.capacity() < size)
            vector.reserve(2 * size);
    }

    history::ColumnFit fit_;
    std::size_t depth_;
    bool onDisk_;
    platform::LargeVector<std::uint32_t> depths_;
    platform::LargeVector<history::ColumnFit::State> states_;
    platform::LargeVector<std::uint8_t> listed_;
    platform::LargeVector<std::int64_t> sums_;
    platform::LargeVector<std::uint8_t> listedNow_;
    // 1 at the rows whose sums or listing the delta being added changed.
    platform::LargeVector<std::uint8_t> touched_;
};

struct DriveOutlook {
    std::optional<std::int64_t> free; // of the newest snapshot that recorded it
    history::Forecast forecast;
};

DriveOutlook OutlookOf(const std::vector<history::Snapshot>& window) {
    std::vector<history::Point> use;
    DriveOutlook outlook;
    for (const history::Snapshot& snapshot : window) {
        const history::SnapshotHeader& header = snapshot.header;
        if (header.driveFree < 0 || header.driveSize < 0)
            continue; // unknown: never read as an empty or a full drive
        use.push_back({header.moment, header.driveSize - header.driveFree});
        outlook.free = header.driveFree;
    }
    if (outlook.free)
        outlook.forecast = history::ForecastFull(use, *outlook.free);
    return outlook;
}

// A span of time in the largest whole unit it holds: "8 seconds", "3 hours", "30 days".
std::string SpanText(std::int64_t seconds) {
    struct Unit {
        std::int64_t seconds;
        const char* name;
    };
    constexpr Unit kUnits[] = {
        {history::kSecondsPerDay, "day"}, {60 * 60, "hour"}, {60, "minute"}, {1, "second"}};
    for (const Unit& unit : kUnits) {
        const std::int64_t count = seconds / unit.seconds;
        if (count > 0 || unit.seconds == 1)
            return std::to_string(count) + " " + unit.name + (count == 1 ? "" : "s");
    }
    return {};
}

// What a forecast rests on, so that its reader can judge it: "31 snapshots over 30 days".
std::string BasisText(const history::Forecast& forecast) {
    const std::size_t count = forecast.use.fitted;
    return std::to_string(count) + (count == 1 ? " snapshot" : " snapshots") + " over " +
           SpanText(forecast.spanSeconds);
}

std::string ForecastText(const history::Forecast& forecast) {
    using Kind = history::Forecast::Kind;
    switch (forecast.kind) {
    case Kind::Filling:
        return "full in about " + std::to_string(std::llround(*forecast.daysToFull)) +
               " days, judged by " + BasisText(forecast);
    case Kind::NotFilling:
        return "not filling, judged by " + BasisText(forecast);
    case Kind::TooFewSnapshots:
        return "no forecast: " + BasisText(forecast) + ", and it takes at least " +
               std::to_string(history::kForecastSnapshots);
    case Kind::TooShortSpan:
        return "no forecast: " + BasisText(forecast) + ", and it takes at least " +
               SpanText(history::kForecastSpan);
    }
    return {};
}

const char* ForecastName(history::Forecast::Kind kind) {
    using Kind = history::Forecast::Kind;
    switch (kind) {
    case Kind::Filling:
        return "filling";
    case Kind::NotFilling:
        return "not_filling";
    case Kind::TooFewSnapshots:
        return "too_few_snapshots";
    case Kind::TooShortSpan:
        return "too_short_span";
    }
    return "";
}

std::string OutlookText(char letter, const DriveOutlook& outlook) {
    std::string text = "drive " + std::string(1, letter) + ": ";
    if (!outlook.free)
        return text + "free space not recorded\n";
    text += std::to_string(*outlook.free) + " bytes free, " + ForecastText(outlook.forecast);
    if (outlook.forecast.use.cleanup)
        text += " (" + CleanupText(*outlook.forecast.use.cleanup) + ")";
    return text + "\n";
}

void WriteGrowthText(char letter, const std::vector<history::Snapshot>& window,
                     const DriveOutlook& outlook, const std::vector<FolderGrowth>& growing,
                     database::Measure measure, const Sink& out) {
    std::string text = OutlookText(letter, outlook);
    text += std::to_string(window.size()) + " snapshots, counting " +
            std::string(database::MeasureName(measure)) + ", from " +
            history::IsoMoment(window.front().header.moment) + " to " +
            history::IsoMoment(window.back().header.moment) + "\n";
    for (const FolderGrowth& row : growing)
        text += GrowthLine(row.folder, row.growth);
    out(text);
}

void WriteGrowthJson(char letter, const std::vector<history::Snapshot>& window,
                     const DriveOutlook& outlook, const std::vector<FolderGrowth>& growing,
                     const Sink& out) {
    nlohmann::json folders = nlohmann::json::array();
    for (const FolderGrowth& row : growing)
        folders.push_back(GrowthJson("folder", row.folder, row.growth));
    const history::Forecast& forecast = outlook.forecast;
    nlohmann::json document = {
        {"drive", std::string(1, letter)},
        {"snapshots", window.size()},
        {"from", history::IsoMoment(window.front().header.moment)},
        {"to", history::IsoMoment(window.back().header.moment)},
        {"free", outlook.free ? nlohmann::json(*outlook.free) : nlohmann::json(nullptr)},
        {"filling", forecast.daysToFull.has_value()},
        {"days_to_full",
         forecast.daysToFull ? nlohmann::json(*forecast.daysToFull) : nlohmann::json(nullptr)},
        {"forecast",
         outlook.free ? nlohmann::json(ForecastName(forecast.kind)) : nlohmann::json(nullptr)},
        {"forecast_snapshots", forecast.use.fitted},
        {"forecast_span_seconds", forecast.spanSeconds},
        {"drive_cleanup", CleanupJson(forecast.use.cleanup)},
        {"folders", std::move(folders)}};
    out(Dump(document));
}

// The first of the snapshots of the last `days` days up to the newest.
std::size_t WindowStart(const std::vector<history::Snapshot>& snapshots, std::size_t days) {
    const std::int64_t since =
        snapshots.back().header.moment - static_cast<std::int64_t>(days) * history::kSecondsPerDay;
    std::size_t from = snapshots.size() - 1;
    while (from > 0 && snapshots[from - 1].header.moment >= since)
        --from;
    return from;
}

void DriveTrend(const history::Store& store, const std::vector<history::Snapshot>& snapshots,
                const TrendArgs& args, database::Measure measure, const Sink& out) {
    const std::size_t from = WindowStart(snapshots, args.options.days);
    const std::vector<history::Snapshot> window(
        snapshots.begin() + static_cast<std::ptrdiff_t>(from), snapshots.end());
    std::vector<std::int64_t> moments;
    for (const history::Snapshot& snapshot : window)
        moments.push_back(snapshot.header.moment);
    // Snapshots of the other count alone would pass for folders without bytes.
    const std::uint8_t column =
        measure == database::Measure::Disk ? history::kDiskColumn : history::kLengthColumn;
    for (const history::Snapshot& snapshot : window)
        if ((snapshot.header.columns & column) == 0)
            throw std::runtime_error(
                snapshot.name + " holds no count of " +
                std::string(database::MeasureName(measure)) +
                ": give --days to start after it, or " +
                (measure == database::Measure::Disk ? "--apparent-size" : "--disk-usage"));
    const std::size_t depth =
        args.options.depth ? static_cast<std::size_t>(*args.options.depth) : kAnyDepth;
    GrowthTable table(std::move(moments), depth, measure == database::Measure::Disk);
    history::FolderColumns columns;
    history::ReadColumns(store, snapshots, from, columns,
                         [&](std::size_t i) { table.Add(columns, i - from); });
    const std::vector<FolderGrowth> growing = table.Fastest(columns, args.options.top);
    const DriveOutlook outlook = OutlookOf(window);
    if (args.options.json)
        WriteGrowthJson(args.letter, window, outlook, growing, out);
    else
        WriteGrowthText(args.letter, window, outlook, growing, measure, out);
}

// ---- trend DRIVE --by-owner ------------------------------------------------------------------

void WriteOwnerTrend(const OwnerColumns& columns, const std::vector<OwnerGrowth>& growing,
                     const TrendArgs& args, database::Measure measure, const Sink& out) {
    const std::string first = history::IsoMoment(columns.moments.front());
    const std::string last = history::IsoMoment(columns.moments.back());
    if (args.options.json) {
        nlohmann::json owners = nlohmann::json::array();
        for (const OwnerGrowth& row : growing)
            owners.push_back(GrowthJson("owner", row.owner, row.growth));
        return out(Dump({{"drive", std::string(1, args.letter)},
                         {"count", database::MeasureWord(measure)},
                         {"snapshots", columns.moments.size()},
                         {"from", first},
                         {"to", last},
                         {"owners", std::move(owners)}}));
    }
    std::string text = std::to_string(columns.moments.size()) + " snapshots with owners, " +
                       "counting " + std::string(database::MeasureName(measure)) + ", from " +
                       first + " to " + last + "\n";
    for (const OwnerGrowth& row : growing)
        text += GrowthLine(row.owner, row.growth);
    out(text);
}

void OwnerTrend(const history::Store& store, const std::vector<history::Snapshot>& snapshots,
                const TrendArgs& args, database::Measure measure, const Sink& out, std::FILE* err) {
    const OwnerColumns columns = ReadOwners(
        store, snapshots, WindowStart(snapshots, args.options.days), args.letter, measure, err);
    WriteOwnerTrend(columns, FastestOwners(columns, args.options.top), args, measure, out);
}

// ---- trend DRIVE FOLDER ----------------------------------------------------------------------

// The stored path of `folder`: given as one ("t:\var\log"), or as a path on disk under the
// folder the drive is linked to. Both sides are compared with their links resolved: a drive made
// with `drives add` is a link, and the path given may be relative or lead through links. A
// folder that is gone still resolves as far as its path is there.
std::string StoredFolder(const Context& context, char letter, const std::string& folder) {
    const std::string drive = std::string(1, letter) + ":";
    const std::optional<std::string> root = context.drives->Root(letter);
    if (folder.size() >= 2 && TCFile::DriveLetterOf(folder.substr(0, 2)) == letter) {
        // Given as a walk stores it, or as Windows writes it (C:\DATA, c:/data): either
        // separator, and on a drive that ignores letter case the names lowered as a walk does.
        std::string rest = folder.substr(2);
        std::replace(rest.begin(), rest.end(), '/', '\\');
        std::string stored = drive;
        database::StoredNameInto(
            stored, rest, root ? database::NameCaseOf(*root) : database::NameCase::AsTheyAre);
        while (stored.size() > drive.size() && stored.back() == '\\')
            stored.pop_back();
        return stored;
    }
    if (!root)
        throw std::runtime_error("drive " + drive + " is linked to no folder: give " +
                                 Printable(folder) + " as a stored path, such as " + drive +
                                 "\\var\\log");
    const auto trimmed = [](std::string text) {
        while (text.size() > 1 && platform::IsPathSeparator(text.back()) &&
               text[text.size() - 2] != ':')
            text.pop_back();
        return text;
    };
    const std::string path = trimmed(platform::RealPathOf(platform::AbsolutePath(folder)));
    const std::string base = trimmed(platform::RealPathOf(*root));
    if (path == base)
        return drive;
    const std::string prefix =
        platform::IsPathSeparator(base.back()) ? base : base + platform::kPathSeparator;
    if (!path.starts_with(prefix))
        throw std::runtime_error(Printable(folder) + " is not on drive " + drive + ", which is " +
                                 Printable(*root));
    // Each name below the root as a walk stores it.
    const database::NameCase nameCase = database::NameCaseOf(*root);
    std::string stored = drive;
    for (std::size_t at = prefix.size(); at < path.size();) {
        std::size_t end = at;
        while (end < path.size() && !platform::IsPathSeparator(path[end]))
            ++end;
        if (end > at) {
            stored += '\\';
            database::StoredNameInto(stored, std::string_view(path).substr(at, end - at), nameCase);
        }
        at = end + 1;
    }
    return stored;
}

// Per snapshot of `snapshots`, the kept files of the stored path `folder` that changed since the
// snapshot before: none for the first, and where either did not keep its files.
std::vector<std::optional<report::FolderFiles>>
FilesOfSeries(const history::Store& store, const std::vector<history::Snapshot>& snapshots,
              const std::string& folder) {
    std::vector<std::optional<report::FolderFiles>> files(snapshots.size());
    history::LoadEach(
        store, snapshots, 0, [&](std::size_t i, const TDataBase& base, const TDataBase* before) {
            if (before == nullptr)
                return;
            const std::optional<std::size_t> was = report::FolderIndex(*before, folder);
            const std::optional<std::size_t> is = report::FolderIndex(base, folder);
            if (was || is)
                files[i] = report::CompareFiles(*before, was, base, is, database::Measure::Length);
        });
    return files;
}

nlohmann::json FilesJson(const report::FolderFiles& files) {
    nlohmann::json list = nlohmann::json::array();
    for (const report::FileChange& file : files.files)
        list.push_back({{"name", file.name},
                        {"status", report::KindWord(file.kind)},
                        {"before", file.before},
                        {"after", file.after},
                        {"change", file.Change()}});
    return list;
}

// "  new  video.mkv<tab>+4000000" under the snapshot's line, then the rest in one line.
std::string FilesText(const report::FolderFiles& files) {
    std::string text;
    for (const report::FileChange& file : files.files)
        text += "  " + std::string(report::KindWord(file.kind)) + "  " + Printable(file.name) +
                "\t" + SignedBytes(file.Change()) + "\n";
    if (files.restChange != 0)
        text += "  " + std::to_string(files.restFiles) +
                (files.restFiles == 1 ? " smaller file\t" : " smaller files\t") +
                SignedBytes(files.restChange) + "\n";
    return text;
}

void FolderSeries(const Context& context, const history::Store& store,
                  const std::vector<history::Snapshot>& snapshots, const TrendArgs& args,
                  const Sink& out) {
    const std::string folder = StoredFolder(context, args.letter, *args.folder);
    const std::vector<history::SeriesPoint> series =
        history::FolderSeries(store, snapshots, folder);
    if (std::none_of(series.begin(), series.end(),
                     [](const history::SeriesPoint& point) { return point.own.has_value(); }))
        throw std::runtime_error(Printable(folder) + " is in none of the " +
                                 std::to_string(snapshots.size()) + " snapshots of drive " +
                                 std::string(1, args.letter));
    const std::vector<std::optional<report::FolderFiles>> files =
        args.options.files ? FilesOfSeries(store, snapshots, folder)
                           : std::vector<std::optional<report::FolderFiles>>(series.size());
    if (args.options.json) {
        nlohmann::json rows = nlohmann::json::array();
        for (std::size_t i = 0; i < series.size(); ++i) {
            const history::SeriesPoint& point = series[i];
            nlohmann::json row = {
                {"moment", history::IsoMoment(point.moment)},
                {"own", point.own ? nlohmann::json(*point.own) : nlohmann::json(nullptr)},
                {"subtree", point.subtree}};
            if (args.options.files) {
                row["files"] = files[i] ? FilesJson(*files[i]) : nlohmann::json(nullptr);
                row["rest"] = files[i] ? nlohmann::json{{"files", files[i]->restFiles},
                                                        {"change", files[i]->restChange}}
                                       : nlohmann::json(nullptr);
            }
            rows.push_back(std::move(row));
        }
        return out(Dump({{"drive", std::string(1, args.letter)},
                         {"folder", folder},
                         {"series", std::move(rows)}}));
    }
    std::string text;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const history::SeriesPoint& point = series[i];
        text += history::IsoMoment(point.moment) + "\t" +
                (point.own ? std::to_string(*point.own) : "-") + "\t" +
                std::to_string(point.subtree) + "\n";
        if (files[i])
            text += FilesText(*files[i]);
    }
    out(text);
}

} // namespace

void RunTrend(const Context& context, const CommandLine& line, const Sink& out, std::FILE* err,
              database::Measure measure) {
    const TrendArgs parsed = ParseTrendArgs(line);
    const history::Store store(context.places.HistoryFolder(parsed.letter));
    history::Listing listing = ListSnapshots(store, err);
    ReadSettingDamagedAside(store, listing, parsed.letter, err, [&] {
        if (parsed.folder)
            FolderSeries(context, store, listing.snapshots, parsed, out);
        else if (parsed.options.byOwner)
            OwnerTrend(store, listing.snapshots, parsed, measure, out, err);
        else
            DriveTrend(store, listing.snapshots, parsed, measure, out);
    });
}

} // namespace cli
