/*
 * Maintains a Prometheus text file that several drives may share. WritePrometheusFile locks a side
 * file, reads the existing text and keeps the other drives' sample lines through OtherDrives and
 * ParseSample. It adds this drive's samples from SamplesOf and passes them all to MergeMetrics.
 * There they are ordered by metric, then drive, so each metric's HELP and TYPE lines stand once
 * above its series; the text then replaces the file atomically. A sample keeps its metric as an
 * index into kMetrics, so kMetrics and MetricIndex must list the metrics in the same order. An
 * existing line that is not one of these metrics with a one-letter drive label makes the write
 * fail.
 */
#include "cli/Prometheus.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>

#include "platform/AtomicFileWriter.h"
#include "platform/FileLock.h"
#include "platform/Platform.h"
#include "platform/Utf8.h"

namespace cli {

namespace {

struct Metric {
    const char* name;
    const char* help;
};

// Gauges all: each tells how things stand at the last walk. Base units with their suffixes.
constexpr std::array<Metric, 11> kMetrics = {{
    {"varnhold_walk_timestamp_seconds",
     "When the last walk of the drive ended, in seconds since 1970-01-01 UTC."},
    {"varnhold_walk_duration_seconds", "How long the last walk of the drive took."},
    {"varnhold_drive_bytes", "The bytes of the drive's files, each counted in its own folder."},
    {"varnhold_drive_free_bytes", "The bytes of the drive's file system that its user may fill."},
    {"varnhold_drive_size_bytes", "The size of the drive's file system."},
    {"varnhold_folders", "The folders the last walk of the drive found."},
    {"varnhold_unreadable_folders",
     "The folders the last walk could not read; each counts 0 bytes."},
    {"varnhold_baseline_timestamp_seconds",
     "When the drive's baseline was saved, in seconds since 1970-01-01 UTC."},
    {"varnhold_change_bytes", "How much the drive's folders changed since its baseline."},
    {"varnhold_folder_change_bytes",
     "How much the files of a folder changed since the baseline, for the folders that changed "
     "most either way."},
    {"varnhold_owner_bytes",
     "The bytes of the drive's files of an owner, for the owners that hold most."},
}};
// Each enumerator indexes kMetrics: a new metric needs its row at the same position and the
// array's count of 11 raised. The output is ordered by this index.
enum MetricIndex : std::size_t {
    kWalkTime,
    kWalkDuration,
    kDriveBytes,
    kFreeBytes,
    kSizeBytes,
    kFolders,
    kUnreadable,
    kBaselineTime,
    kChange,
    kFolderChange,
    kOwnerBytes
};

// One line of a series: its metric, the drive of its labels, and the line as written.
struct Sample {
    std::size_t metric;
    char drive;
    std::string line;
};

// The text format is UTF-8; a folder name that is not gets U+FFFD for each stray byte.
std::string EscapedLabelValue(std::string_view value) {
    std::string text;
    // The characters escaped are ASCII, which no byte of a longer character can be.
    for (const char c : platform::utf8::WithInvalidReplaced(value)) {
        if (c == '\\' || c == '"' || c == '\n')
            text += '\\';
        text += c == '\n' ? 'n' : c;
    }
    return text;
}

std::string Number(double value) {
    std::array<char, 64> text{};
    // Without a precision, to_chars writes the shortest text that reads back as the same double.
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return {text.data(), result.ptr};
}

Sample MakeSample(std::size_t metric, char drive, const std::string& value,
                  const std::string& moreLabels = "") {
    // MakeSample(kFolders, 'c', "12") gives varnhold_folders{drive="c"} 12; `moreLabels` must
    // begin with its comma.
    return {metric, drive,
            std::string(kMetrics[metric].name) + "{drive=\"" + std::string(1, drive) + "\"" +
                moreLabels + "} " + value};
}

std::vector<Sample> SamplesOf(const DriveReading& reading) {
    const char drive = reading.drive;
    std::vector<Sample> samples = {
        MakeSample(kWalkTime, drive, std::to_string(reading.walkEnded)),
        MakeSample(kWalkDuration, drive, Number(reading.walkSeconds)),
        MakeSample(kDriveBytes, drive, std::to_string(reading.bytes)),
        MakeSample(kFreeBytes, drive, std::to_string(reading.space.free)),
        MakeSample(kSizeBytes, drive, std::to_string(reading.space.size)),
        MakeSample(kFolders, drive, std::to_string(reading.folders)),
        MakeSample(kUnreadable, drive, std::to_string(reading.unreadable)),
    };
    for (const auto& [owner, bytes] : reading.owners)
        samples.push_back(MakeSample(kOwnerBytes, drive, std::to_string(bytes),
                                     ",owner=\"" + EscapedLabelValue(owner) + "\""));
    // A reading without a comparison writes no baseline or change series, and this drive's old
    // lines are dropped in the merge, so those series leave the file.
    if (!reading.comparison)
        return samples;
    const Comparison& comparison = *reading.comparison;
    samples.push_back(MakeSample(kBaselineTime, drive, std::to_string(comparison.baselineSaved)));
    samples.push_back(MakeSample(kChange, drive, std::to_string(comparison.total)));
    for (const FolderChange& folder : comparison.largest)
        samples.push_back(MakeSample(kFolderChange, drive, std::to_string(folder.change),
                                     ",folder=\"" + EscapedLabelValue(folder.folder) + "\""));
    return samples;
}

// Reads the labels of a sample line from its '{' at `at`; none when they are not well formed.
std::optional<std::map<std::string, std::string>> ParseLabels(std::string_view line,
                                                              std::size_t& at) {
    // Reads name="value" pairs up to '}', undoing EscapedLabelValue: a backslash before 'n' gives
    // a newline, before any other character that character. On success `at` is left just past the
    // '}'. A missing '=', quote, closing quote or brace gives none.
    std::map<std::string, std::string> labels;
    ++at;
    while (at < line.size() && line[at] != '}') {
        const std::size_t equals = line.find('=', at);
        if (equals == std::string_view::npos || equals + 1 >= line.size() ||
            line[equals + 1] != '"')
            return std::nullopt;
        std::string& value = labels[std::string(line.substr(at, equals - at))];
        for (at = equals + 2; at < line.size() && line[at] != '"'; ++at) {
            if (line[at] == '\\' && at + 1 < line.size())
                value += line[++at] == 'n' ? '\n' : line[at];
            else
                value += line[at];
        }
        if (at >= line.size())
            return std::nullopt;
        ++at; // the closing quote
        if (at < line.size() && line[at] == ',')
            ++at;
    }
    if (at >= line.size())
        return std::nullopt;
    ++at; // the closing brace
    return labels;
}

// A sample line of this program's metrics with a drive label, or none.
std::optional<Sample> ParseSample(std::string_view line) {
    std::size_t at = line.find('{');
    if (at == std::string_view::npos)
        return std::nullopt;
    // The metric name is all the text before the first '{'; an unknown name is rejected.
    const auto metric = std::find_if(kMetrics.begin(), kMetrics.end(),
                                     [&](const Metric& m) { return line.substr(0, at) == m.name; });
    const auto labels = ParseLabels(line, at);
    // After the labels there must be a space and at least one more character; the value itself is
    // not read, since the line is kept as written.
    if (metric == kMetrics.end() || !labels || at + 1 >= line.size() || line[at] != ' ')
        return std::nullopt;
    const auto drive = labels->find("drive");
    // The drive label must be a single lowercase letter from a to z.
    if (drive == labels->end() || drive->second.size() != 1 || drive->second[0] < 'a' ||
        drive->second[0] > 'z')
        return std::nullopt;
    return Sample{static_cast<std::size_t>(metric - kMetrics.begin()), drive->second[0],
                  std::string(line)};
}

// The series of `existing` of drives other than `drive`.
std::vector<Sample> OtherDrives(std::string_view existing, char drive) {
    std::vector<Sample> kept;
    std::size_t number = 0;
    // Lines are split at '\n'; a final newline leaves nothing behind, which ends the loop.
    // `number` counts every line from 1, blank and comment lines too, so the error names the
    // file's own line.
    while (!existing.empty()) {
        const std::size_t end = existing.find('\n');
        const std::string_view line = existing.substr(0, end);
        existing = end == std::string_view::npos ? std::string_view{} : existing.substr(end + 1);
        ++number;
        if (line.empty() || line.starts_with('#'))
            continue; // the help and type lines are written anew
        const std::optional<Sample> sample = ParseSample(line);
        if (!sample)
            throw std::runtime_error("line " + std::to_string(number) +
                                     " is not one of varnhold's metrics");
        if (sample->drive != drive)
            kept.push_back(*sample);
    }
    return kept;
}

std::string ReadExisting(const std::string& file) {
    // A missing file counts as empty, so the first run for any drive creates it.
    if (platform::Probe(file).kind == platform::EntryKind::Missing)
        return {};
    // The path is built from the name's bytes as UTF-8 through std::u8string.
    std::ifstream in(std::filesystem::path(std::u8string(file.begin(), file.end())),
                     std::ios::binary);
    if (!in.is_open())
        throw platform::FileError(platform::FileFailure("read", file, errno));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read that fails after the open is told as EIO; a failed open gives errno.
    if (in.bad())
        throw platform::FileError(platform::FileFailure("read", file, EIO));
    return text;
}

} // namespace

std::vector<std::string> MetricNames() {
    std::vector<std::string> names;
    for (const Metric& metric : kMetrics)
        names.emplace_back(metric.name);
    return names;
}

std::string MergeMetrics(std::string_view existing, const DriveReading& reading) {
    std::vector<Sample> samples = OtherDrives(existing, reading.drive);
    const std::vector<Sample> own = SamplesOf(reading);
    samples.insert(samples.end(), own.begin(), own.end());
    // The series of one metric stand together under its help and type, drive by drive.
    std::stable_sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
        return a.metric != b.metric ? a.metric < b.metric : a.drive < b.drive;
    });
    std::string text;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Metric& metric = kMetrics[samples[i].metric];
        // A metric's HELP and TYPE lines are written only before its first sample: drives a and c
        // under varnhold_folders share one pair.
        if (i == 0 || samples[i - 1].metric != samples[i].metric)
            text += std::string("# HELP ") + metric.name + " " + metric.help + "\n# TYPE " +
                    metric.name + " gauge\n";
        text += samples[i].line + "\n";
    }
    return text;
}

void WritePrometheusFile(const std::string& file, const DriveReading& reading,
                         const platform::WriteFaults* faults) {
    platform::AtomicFileWriter::CheckTarget(file);
    // Runs for two drives may share the file: each reads the other's series, merges its own and
    // replaces the file, so they take turns, or the one replacing last drops the other's.
    const platform::FileLock lock(file + ".lock");
    std::string text;
    // File errors from reading pass on unchanged. A malformed existing line becomes a write
    // failure naming the file, thrown before any writer exists.
    try {
        text = MergeMetrics(ReadExisting(file), reading);
    } catch (const platform::FileError&) {
        throw;
    } catch (const std::runtime_error& error) {
        throw platform::FileError(platform::FileFailure("write", file, error.what()));
    }
    // `lock` lives to the end of the function, so it is held until after Commit replaces the file.
    platform::AtomicFileWriter writer(file, faults, true,
                                      platform::AtomicFileWriter::Readers::Everyone);
    writer.Write(text);
    writer.Commit();
}

} // namespace cli
