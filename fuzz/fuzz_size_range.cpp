// The readers of sizes ("10G", "1.5M") and of ranges of sizes ("@1G:2G"): any text is a size, a
// range or none, and a range reads back from its text in bytes as the same range.

#include "FuzzSupport.h"
#include "cli/ReportOutput.h"
#include "cli/SizeRange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    if (const std::optional<std::int64_t> bytes = cli::ParseSize(text))
        fuzz::Expect(*bytes >= 0 && cli::ParseSize(std::to_string(*bytes)) == bytes,
                     "a size does not read back in bytes");
    const std::optional<cli::SizeRange> range = cli::ParseSizeRange(text);
    if (!range)
        return 0;
    fuzz::Expect(!range->low || !range->high || *range->low <= *range->high,
                 "a range's low end lies above its high end");
    const std::optional<cli::SizeRange> again = cli::ParseSizeRange(range->BytesText());
    fuzz::Expect(again && again->low == range->low && again->high == range->high &&
                     again->inside == range->inside,
                 "a range does not read back from its text in bytes");
    return 0;
}
