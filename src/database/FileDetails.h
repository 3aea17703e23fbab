#pragma once
// What a walk knows below the folder: how many files each folder holds, its largest files by
// name, and whose the bytes are. A folder's total says that it grew; these say which files grew
// and on whose account.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LargeMemory.h"

namespace database {

// Which files a walk keeps by name: the `most` longest of each folder, of at least `least`
// bytes in either count (a sparse image is long, a file of another's blocks may take room).
// The rest of a folder is its count and bytes.
struct FileKeeping {
    unsigned most = 8;
    std::int64_t least = std::int64_t{1} << 20;
    [[nodiscard]] bool Keeps(std::int64_t length, std::int64_t disk) const {
        return most > 0 && (length >= least || disk >= least);
    }
    bool operator==(const FileKeeping&) const = default;
};

// The order in which a folder's kept files are listed, and the longest are kept: longest first,
// then by their room, then by name, so that no listing order changes the choice.
template <class File> [[nodiscard]] bool ListedBefore(const File& a, const File& b) {
    if (a.length != b.length)
        return a.length > b.length;
    return a.disk != b.disk ? a.disk > b.disk : a.name < b.name;
}

// A file kept by name, in the folder with the index `folder`.
struct KeptFile {
    std::uint32_t folder = 0;
    std::string name;
    std::int64_t length = 0;
    std::int64_t disk = 0;
    bool operator==(const KeptFile&) const = default;
};

// The bytes of one owner's files in the subtree of the folder `folder`: the drive's root and the
// folders up to two levels below it have these sums.
struct OwnerBytes {
    std::uint32_t folder = 0;
    std::uint32_t owner = 0; // an index into FileDetails::owners
    std::int64_t length = 0;
    std::int64_t disk = 0;
    bool operator==(const OwnerBytes&) const = default;
};

// The depth below the root up to which folders get sums per owner.
inline constexpr unsigned kOwnerDepth = 2;

struct FileDetails {
    FileKeeping keeping;
    // Per folder, in the base's order: how many files it holds directly.
    platform::LargeVector<std::uint32_t> fileCounts;
    std::vector<KeptFile> kept; // by folder, each folder's largest first
    std::vector<std::string> owners;
    std::vector<OwnerBytes> ownerBytes; // by folder, then by owner

    // The kept files of folder `folder`.
    [[nodiscard]] std::span<const KeptFile> KeptOf(std::uint32_t folder) const;
    // The sums per owner of folder `folder` (none below the owners' depth).
    [[nodiscard]] std::span<const OwnerBytes> OwnersOf(std::uint32_t folder) const;
    // Whether the walk read its files' owners: one that did has a sum for every owner of a file.
    // A walk on Windows reads them only when asked, and leaves them out otherwise.
    [[nodiscard]] bool OwnersRead() const;
    [[nodiscard]] std::uint32_t FileCount(std::uint32_t folder) const {
        return folder < fileCounts.size() ? fileCounts[folder] : 0;
    }
    bool operator==(const FileDetails&) const = default;
};

} // namespace database
