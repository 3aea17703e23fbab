#pragma once
// How a running walk's progress reads, the same in both windows and in the companion.

#include <cstdint>
#include <string>

namespace report {
// "1 folder", "1,234,567 folders": the folders walked so far.
[[nodiscard]] std::string FoldersWalkedText(std::uint64_t folders);
// The folders walked with the share of the baseline's folders: "50 folders (25%)"; without a
// baseline to go by (`expected` 0) the folders alone.
[[nodiscard]] std::string WalkProgressText(std::uint64_t folders, std::uint64_t expected);
// The share of `expected` walked, in `steps` steps, never full before the end: the drive may
// have grown since its baseline. `expected` must not be 0.
[[nodiscard]] std::uint64_t WalkedShare(std::uint64_t folders, std::uint64_t expected,
                                        std::uint64_t steps);
} // namespace report
