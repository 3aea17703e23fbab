/*
 * Builds the monitoring plugin's output for a check from a DriveReading that holds a comparison.
 * MakePluginReport takes the state from the critical threshold, then the warning one, then the
 * unreadable folders. It wraps ChangeSummary in the status line and adds the performance data
 * after " | ". Each of the largest changes then follows on a line of its own, its folder name
 * passed through PluginText. UnknownStatus gives the status line alone, for a check that could not
 * measure.
 */
#include "cli/Nagios.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "cli/ReportOutput.h"
#include "platform/Utf8.h"
#include "report/SizeText.h"

namespace cli {

namespace {
// Indexed by PluginState's value, so the order must stay that of the enum: Ok 0, Warning 1,
// Critical 2, Unknown 3.
constexpr const char* kStateNames[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};

// Plugin text is one line per line, and '|' opens the performance data: a folder name may hold
// neither. It is UTF-8, as the Prometheus text is, whatever bytes a folder name holds.
std::string PluginText(std::string_view text) {
    // Invalid bytes are replaced first, so Printable and the '|' replacement work on valid UTF-8.
    std::string plain = Printable(platform::utf8::WithInvalidReplaced(text));
    std::replace(plain.begin(), plain.end(), '|', '?');
    return plain;
}

std::string StatusLine(PluginState state, std::string_view text) {
    return std::string("VARNHOLD ") + kStateNames[static_cast<int>(state)] + " - " +
           std::string(text);
}

// The moment the baseline was saved, to the minute, in local time.
std::string MinuteText(std::time_t moment) {
    const std::tm local = platform::LocalFileTime(moment);
    std::array<char, 32> text{};
    // strftime returns 0 when the text does not fit, which would give an empty text; "YYYY-MM-DD
    // HH:MM" needs 16 of the 32 bytes.
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M", &local);
    return {text.data(), length};
}

std::string Counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Critical is tested before warning, so a change past both reports CRITICAL; unreadable folders
// warn only when neither threshold alerts.
PluginState StateOf(const DriveReading& reading, const MonitorOptions& options) {
    const std::int64_t change = reading.comparison->total;
    if (options.critical && options.critical->Alerts(change))
        return PluginState::Critical;
    if (options.warning && options.warning->Alerts(change))
        return PluginState::Warning;
    if (options.unreadableIsWarning && reading.unreadable > 0)
        return PluginState::Warning;
    return PluginState::Ok;
}

std::string Threshold(const std::optional<SizeRange>& range) {
    return range ? range->BytesText() : "";
}

// The change in bytes with its warning and critical ranges, then the unreadable count with a
// minimum of 0; with no thresholds and a change of -5 this gives "'change'=-5B;;;;
// 'unreadable'=0;;;0;".
std::string PerformanceData(const DriveReading& reading, const MonitorOptions& options) {
    return "'change'=" + std::to_string(reading.comparison->total) + "B;" +
           Threshold(options.warning) + ";" + Threshold(options.critical) +
           ";; 'unreadable'=" + std::to_string(reading.unreadable) + ";;;0;";
}

} // namespace

std::string ChangeSummary(const DriveReading& reading, std::int64_t grewPast) {
    const Comparison& comparison = *reading.comparison;
    // Only changes strictly greater than `grewPast` count: changes {200, 100, -50} with grewPast
    // 100 give 1.
    const auto grown = static_cast<std::uint64_t>(
        std::count_if(comparison.changes.begin(), comparison.changes.end(),
                      [grewPast](std::int64_t change) { return change > grewPast; }));
    // A negative `grewPast` is shown as 0 in the text but still counts against the real value
    // above.
    std::string text =
        "drive " + std::string(1, reading.drive) + ": " + report::SignedSizeText(comparison.total) +
        " since " + MinuteText(comparison.baselineSaved) + " (" +
        Counted(grown, "folder", "folders") + " grew past " +
        report::SizeText(static_cast<std::uint64_t>(std::max<std::int64_t>(grewPast, 0)));
    if (reading.unreadable > 0)
        text += "; " + Counted(reading.unreadable, "folder", "folders") + " could not be read";
    return text + ")";
}
PluginReport MakePluginReport(const DriveReading& reading, const MonitorOptions& options,
                              std::int64_t grewPast) {
    PluginReport report;
    report.state = StateOf(reading, options);
    report.text = StatusLine(report.state, ChangeSummary(reading, grewPast)) + " | " +
                  PerformanceData(reading, options) + "\n";
    for (const FolderChange& folder : reading.comparison->largest)
        report.text +=
            report::SignedSizeText(folder.change) + " " + PluginText(folder.folder) + "\n";
    return report;
}

// The reason goes through PluginText, so a reason with a line break or '|' still leaves one status
// line.
std::string UnknownStatus(std::string_view reason) {
    return StatusLine(PluginState::Unknown, PluginText(reason)) + "\n";
}

} // namespace cli
