#pragma once
// What check and scan tell a monitoring system about a drive: its options on the command line
// and the figures of one walk, shared by the Prometheus file and the plugin output.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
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
    // --summary: one line of the drive's change in place of the report's rows, for a scheduled
    // run whose output goes to a log every day.
    bool summary = false;

    [[nodiscard]] bool Any() const { return prometheusFile || nagios || summary; }
};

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
    // The owners that hold most of the drive, with their bytes, most first (none where the walk
    // read no owners).
    std::vector<std::pair<std::string, std::int64_t>> owners;
    std::optional<Comparison> comparison;
};

// How many owners a reading names: a shared drive may have thousands of accounts, and each would
// be a series of its own.
inline constexpr std::size_t kMostOwners = 20;

// The walk's figures; the drive's space is measured now, in its host folder `root`.
[[nodiscard]] DriveReading ReadDrive(char drive, const std::string& root, const TDataBase& walked,
                                     std::time_t walkEnded, double walkSeconds);

// The comparison of a check: the `top` largest of the changes kept from comparing `current`
// with `baseline`, each folder named by its path under the drive's host folder `root`, and the
// time `baselineFile` was saved.
[[nodiscard]] Comparison ComparisonOf(const report::KeptChanges& kept, const TDataBase& baseline,
                                      const TDataBase& current, const std::string& root,
                                      const std::string& baselineFile, std::size_t top);

// The host paths of stored folders of one drive under its host folder `root`: the folder found
// on the disk, or for one that is gone, the stored names joined to the root as they are. The
// listings of earlier lookups and the root's real path are kept for the next ones.
class HostPaths {
public:
    explicit HostPaths(std::string root);
    // The host path of the stored folder `stored` ("c:\home\anna").
    [[nodiscard]] std::string Of(std::string_view stored);

private:
    [[nodiscard]] bool InMissingFolder(std::string_view below) const;
    void NoteMissingFolder(std::string_view below);

    std::string root_;
    platform::FolderFinder finder_;
    std::optional<std::string> realRoot_;
    std::string missing_; // below the drive's root: the last folder found not to be on the disk
};

} // namespace cli
