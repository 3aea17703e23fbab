#pragma once
// What check and scan tell a monitoring system about a drive: its options on the command line
// and the figures of one walk, shared by the Prometheus file and the plugin output.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "cli/SizeRange.h"
#include "platform/FindOnDisk.h"
#include "platform/Platform.h"
#include "report/Report.h"

class TDataBase;

namespace cli {

struct MonitorOptions {
    std::optional<std::string> prometheusFile; // --prometheus FILE
    std::size_t top = 20;                      // --top K: the folders told of
    bool nagios = false;                       // --nagios: a monitoring plugin's output
    std::optional<SizeRange> warning, critical;
    bool unreadableIsWarning = false;

    [[nodiscard]] bool Any() const { return prometheusFile || nagios; }
};

// Takes the monitoring options out of `args`. Throws std::invalid_argument saying what is wrong
// with them.
[[nodiscard]] MonitorOptions TakeMonitorOptions(std::vector<std::string>& args);

// One folder's change, with the folder as it stands on the disk.
struct FolderChange {
    std::string folder;
    std::int64_t change = 0;
};

// What a check adds to a walk: the comparison with the drive's baseline.
struct Comparison {
    std::time_t baselineSaved = 0;
    std::int64_t total = 0;
    std::vector<FolderChange> largest; // by size of the change, either way; largest first
    // The changes of every folder row, for counts over them.
    std::vector<std::int64_t> changes;
};

// The figures of one walk of a drive.
struct DriveReading {
    char drive = 'c';
    std::time_t walkEnded = 0;
    double walkSeconds = 0;
    std::int64_t bytes = 0; // every folder's own bytes together
    platform::DriveSpace space;
    std::uint64_t folders = 0;
    std::uint64_t unreadable = 0;
    std::optional<Comparison> comparison;
};

// The walk's figures; the drive's space is measured now, in its host folder `root`.
[[nodiscard]] DriveReading ReadDrive(char drive, const std::string& root, const TDataBase& walked,
                                     std::time_t walkEnded, double walkSeconds);

// The comparison of a check: the `top` largest changes of `rows`, each folder named by its
// path under the drive's host folder `root`, and the time `baselineFile` was saved.
[[nodiscard]] Comparison ComparisonOf(const std::vector<report::Row>& rows, const std::string& root,
                                      const std::string& baselineFile, std::size_t top);

// The window's Copy path names folders by the same rule.
using platform::HostPathOf;

} // namespace cli
