#pragma once
// The drive's figures in Prometheus' text format, for node_exporter's textfile collector (or
// windows_exporter's, which reads the same). A drive is a label, so one file may hold several
// drives: writing one drive keeps the others' series. At most the top folders' changes and ten
// figures go out per drive, however many folders it holds.

#include <string>
#include <string_view>
#include <vector>

#include "cli/Monitoring.h"

namespace platform {
class WriteFaults;
}

namespace cli {

// The names of the metrics written, in the order they are written.
[[nodiscard]] std::vector<std::string> MetricNames();

// `reading`'s metrics merged into `existing`, a metrics file's text so far (empty for none):
// the series of other drives are kept, this drive's replaced. Throws std::runtime_error naming
// the line when `existing` holds anything but this program's metrics, which must not be lost.
[[nodiscard]] std::string MergeMetrics(std::string_view existing, const DriveReading& reading);

// Merges `reading` into `file` and replaces it atomically: a collector never reads half a file.
// A new file is readable by everyone, as the collector runs as a user of its own. Throws
// platform::FileError naming the file and the reason.
void WritePrometheusFile(const std::string& file, const DriveReading& reading,
                         const platform::WriteFaults* faults = nullptr);

} // namespace cli
