#include "report/ProgressText.h"

#include <algorithm>
#include <cstdint>

#include "report/Report.h"

namespace report {

std::string FoldersWalkedText(std::uint64_t folders) {
    const auto count = static_cast<std::int64_t>(std::min<std::uint64_t>(folders, INT64_MAX));
    return CountText(count) + (folders == 1 ? " folder" : " folders");
}

std::string WalkProgressText(std::uint64_t folders, std::uint64_t expected) {
    std::string text = FoldersWalkedText(folders);
    if (expected != 0)
        text += " (" + std::to_string(WalkedShare(folders, expected, 100)) + "%)";
    return text;
}

std::uint64_t WalkedShare(std::uint64_t folders, std::uint64_t expected, std::uint64_t steps) {
    const std::uint64_t last = steps - 1;
    if (folders >= expected)
        return last;
    // Below `expected`, so below the limit of the type: the product fits unless both are huge,
    // and then a share needs no more precision than floating point gives.
    if (folders <= UINT64_MAX / steps)
        return std::min(folders * steps / expected, last);
    const long double share = static_cast<long double>(folders) /
                              static_cast<long double>(expected) * static_cast<long double>(steps);
    return std::min(static_cast<std::uint64_t>(share), last);
}

} // namespace report
