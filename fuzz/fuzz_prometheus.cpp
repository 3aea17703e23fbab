// The reader of the Prometheus text file that a reading is merged into: any text merges or ends
// in the std::runtime_error that names its line, and what a merge writes merges again: a second
// merge of the same reading changes nothing, and another drive's keeps it.

#include <stdexcept>

#include "FuzzSupport.h"
#include "MetricsFuzz.h"
#include "cli/Prometheus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const cli::DriveReading c = fuzz::ReadingOf('c');
    static const cli::DriveReading d = fuzz::ReadingOf('d');
    std::string merged;
    try {
        merged = cli::MergeMetrics(fuzz::Text(data, size), c);
    } catch (const std::runtime_error&) {
        return 0;
    }
    try {
        fuzz::Expect(cli::MergeMetrics(merged, c) == merged, "a second merge changes the file");
        const std::string both = cli::MergeMetrics(merged, d);
        fuzz::Expect(cli::MergeMetrics(both, d) == both, "a merge loses another drive's series");
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "fuzz: %s\n", error.what());
        fuzz::Broken("a merged file does not merge again");
    }
    return 0;
}
