#pragma once
// The change between two bases as a tree of folders, for walking through it one level at a
// time: each folder with the change of its whole subtree, its size now, and whether it is new,
// gone or could not be read. Only folders whose subtree changed, or that carry a mark, are in
// it, with every folder above them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TDataBase;

namespace report {

// What a folder of the tree is besides its change. A folder that could not be read counts 0 (or
// what was listed before the failure), so its change tells nothing; that mark wins.
enum class FolderMark : std::uint8_t { None, New, Gone, Unreadable };

struct ChangeTreeFolder {
    std::string name;         // as stored; the drive's root is "c:"
    std::uint32_t parent = 0; // the top (0) is its own parent
    std::vector<std::uint32_t> children;
    std::int64_t change = 0; // of the folder and every folder below it
    std::int64_t size = 0;   // of the subtree in the current base; 0 for a gone folder
    FolderMark mark = FolderMark::None;
};

struct ChangeTree {
    // Folder 0 is the top, above the drives' roots (mostly one), with the total as its change;
    // a folder comes after the one above it.
    std::vector<ChangeTreeFolder> folders;
    std::optional<std::int64_t> total; // none for an empty baseline
    std::uint64_t excludedOneSide = 0; // folders left out of one side by exclusions

    [[nodiscard]] std::string PathOf(std::uint32_t folder) const;
};

// The tree of the change from `baseline` to `current`, which must count alike (CountAlike).
// Subtree changes are those of SubtreeTotals; folders unreadable in either base are marked.
[[nodiscard]] ChangeTree BuildChangeTree(const TDataBase& baseline, const TDataBase& current);

} // namespace report
