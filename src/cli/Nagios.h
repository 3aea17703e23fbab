#pragma once
// check as a monitoring plugin, by the Monitoring Plugins conventions: one status line
// "VARNHOLD STATE - text | performance data", the largest changes one a line after it, and the
// state as the exit status.

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/Monitoring.h"

namespace cli {

enum class PluginState { Ok = 0, Warning = 1, Critical = 2, Unknown = 3 };

struct PluginReport {
    PluginState state = PluginState::Unknown;
    std::string text; // the status line and the lines after it, each ended by '\n'
};

// The report of a check: the state by the drive's change against `options`' thresholds (and
// the unreadable folders, when they are to warn), the folders that grew by more than
// `grewPast` counted. `reading` must hold a comparison.
[[nodiscard]] PluginReport MakePluginReport(const DriveReading& reading,
                                            const MonitorOptions& options, std::int64_t grewPast);

// The drive's change in one line: "drive c: +1.2 GiB since 2026-12-01 07:30 (3 folders grew
// past 100 MiB)", the plugin's status text. `reading` must hold a comparison.
[[nodiscard]] std::string ChangeSummary(const DriveReading& reading, std::int64_t grewPast);

// The status line of a check that could not measure: no baseline, a failed walk, a bad
// argument.
[[nodiscard]] std::string UnknownStatus(std::string_view reason);

} // namespace cli
