#pragma once
// The companion's command line, read once for every command: the command, its operands, and
// each option as the value it stands for. Every command reads its options by the same rules:
// --name VALUE or --name=VALUE, options before or after the operands, -- before operands that
// begin with a dash, an unknown option refused by the command's name.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/Monitoring.h"
#include "cli/ReportOutput.h"
#include "database/Measure.h"

namespace cli {

// A command line that makes no sense, answered with the usage and exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The deepest level --depth takes; deeper than any path a walk stores.
constexpr int kDeepest = 1 << 16;

// The report options of diff and check.
struct ReportRequest {
    ReportOptions options;
    std::optional<std::int64_t> failIfGrown;
    std::optional<int> depth;
    RowOrder order = RowOrder::Report;
    bool files = false;      // the files behind each folder's change
    bool filesSince = false; // the files of each changed folder changed since the baseline
    std::int64_t since = 0;  // the baseline's moment, for filesSince (found by check)
    bool byOwner = false;    // the owners whose bytes changed, instead of the folders
};

// trend's options.
struct TrendRequest {
    static constexpr std::size_t kDefaultDays = 30;
    static constexpr std::size_t kDefaultTop = 20;
    std::size_t days = kDefaultDays;
    std::optional<int> depth;
    std::size_t top = kDefaultTop;
    bool json = false;
    bool byOwner = false;
    bool files = false; // with FOLDER: its kept files that changed since the snapshot before
};

struct CommandLine {
    bool help = false;
    bool version = false;
    // The command, then its operands: {"diff", "a.vnh", "b.vnh"}. A command of two words keeps
    // both: {"history", "import", "c", "x.vnh"}, {"drives", "add", "d", "/srv"}.
    std::vector<std::string> words;

    // Of the commands that walk, wherever they stand.
    bool noHistory = false;
    bool allowUnreadable = false;
    bool askOwners = false; // --owners: where a listing gives no owners, each file is asked
    std::optional<database::Measure> measure; // --disk-usage or --apparent-size
    // --exclude patterns and --exclude-from files, in the order given.
    struct Exclusion {
        bool fromFile = false;
        std::string text;
    };
    std::vector<Exclusion> exclusions;

    std::optional<std::string> output; // scan and export: -o FILE
    ReportRequest report;              // diff and check
    MonitorOptions monitor;            // check (and scan's --prometheus, --top)
    TrendRequest trend;                // trend
    bool json = false;                 // history
    bool byOwner = false;              // history
    std::optional<std::int64_t> at;    // history import --at
};

// The drive letter an operand names, with or without its colon.
[[nodiscard]] char DriveOperand(const std::string& text);

// Reads `args` (without the program's name). Throws UsageError naming what is wrong.
[[nodiscard]] CommandLine ParseCommandLine(const std::vector<std::string>& args);

} // namespace cli
