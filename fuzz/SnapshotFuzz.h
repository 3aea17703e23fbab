/*
 * Gathers a base's whole contents into plain strings and vectors so that two bases can be compared
 * by value, names the parts that differ when a fuzz property breaks, and builds the small fixed
 * base that fuzzed deltas apply to. ContentsOf fills a SnapshotContents from a base's accessors,
 * and operator== and PrintDifference check the same parts of it. DeltaBase picks its columns from
 * the history's column constants, so its result matches the columns a delta targets.
 */
#pragma once
// The snapshot targets' common parts: a base's whole contents for comparing, and a base with
// details for deltas to apply to.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "database/FileDetails.h"
#include "database/TDataBase.h"
#include "history/SnapshotFormat.h"

namespace fuzz {

struct SnapshotContents {
    std::string timeText;
    std::uint8_t columns = 0;
    std::vector<std::string> paths;
    std::vector<TDataBase::Count> lengths, disks;
    std::vector<std::string> unreadable; // path, host path and error, one after the other
    std::vector<std::string> exclusions;
    std::shared_ptr<const database::FileDetails> details;
    bool operator==(const SnapshotContents& other) const {
        // Details are compared by value only when both sides have them; if either is null, the two
        // are equal only when both are null.
        const bool sameDetails = details == nullptr || other.details == nullptr
                                     ? details == other.details
                                     : *details == *other.details;
        return timeText == other.timeText && columns == other.columns && paths == other.paths &&
               lengths == other.lengths && disks == other.disks && unreadable == other.unreadable &&
               exclusions == other.exclusions && sameDetails;
    }
};

// Tells which parts of two contents differ, for the report of a broken property.
inline void PrintDifference(const SnapshotContents& a, const SnapshotContents& b) {
    const auto print = [](const char* part, bool same) {
        if (!same)
            std::fprintf(stderr, "fuzz: the %s differ\n", part);
    };
    print("time texts", a.timeText == b.timeText);
    print("columns", a.columns == b.columns);
    print("paths", a.paths == b.paths);
    print("lengths", a.lengths == b.lengths);
    print("bytes on disk", a.disks == b.disks);
    print("unreadable folders", a.unreadable == b.unreadable);
    print("exclusions", a.exclusions == b.exclusions);
    // This only compares whether details are present, so set details against null prints just this
    // line; the per-part lines below run only when both sides hold details.
    print("details", (a.details == nullptr) == (b.details == nullptr));
    if (a.details != nullptr && b.details != nullptr) {
        print("file counts", a.details->fileCounts == b.details->fileCounts);
        print("kept files", a.details->kept == b.details->kept);
        print("owners", a.details->owners == b.details->owners);
        print("owners' bytes", a.details->ownerBytes == b.details->ownerBytes);
        print("keepings", a.details->keeping == b.details->keeping);
    }
}

inline SnapshotContents ContentsOf(const TDataBase& base) {
    SnapshotContents contents;
    contents.timeText = base.TimeText();
    contents.columns = history::ColumnsOf(base);
    TFolderList::PathWriter paths(base.Folders());
    for (std::size_t i = 0; i < base.size(); ++i)
        contents.paths.emplace_back(paths.Path(i));
    // A column the base does not hold is left empty, so a base with only a length column has an
    // empty disks vector.
    if (base.Holds(database::Measure::Length)) {
        const auto& sizes = base.Sizes(database::Measure::Length);
        contents.lengths.assign(sizes.begin(), sizes.end());
    }
    if (base.Holds(database::Measure::Disk)) {
        const auto& sizes = base.Sizes(database::Measure::Disk);
        contents.disks.assign(sizes.begin(), sizes.end());
    }
    // Each unreadable folder adds three strings, its error as decimal text: the folder DeltaBase
    // adds becomes "c:\\root", "/root", "13".
    for (const database::UnreadableFolder& folder : base.Unreadable()) {
        contents.unreadable.push_back(folder.path);
        contents.unreadable.push_back(folder.hostPath);
        contents.unreadable.push_back(std::to_string(folder.error));
    }
    contents.exclusions = base.Exclusions();
    contents.details = base.Details();
    return contents;
}

// A base of four folders in the columns `columns`, with files kept and bytes per owner: the
// base a fuzzed delta applies to.
inline std::unique_ptr<TDataBase> DeltaBase(std::uint8_t columns) {
    using database::Measure;
    // Only kBothColumns builds both columns; kDiskColumn gives a disk-only base, and any other
    // value gives a length-only base.
    TDataBase::Builder builder =
        columns == history::kBothColumns
            ? TDataBase::Builder("2024-05-01 13:45:00", true)
            : TDataBase::Builder("2024-05-01 13:45:00",
                                 columns == history::kDiskColumn ? Measure::Disk : Measure::Length);
    const std::vector<std::string> paths = {"c:", "c:\\home", "c:\\home\\ann", "c:\\var"};
    const std::vector<std::int64_t> lengths = {4096, 1 << 20, 7 << 20, 12345};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // With both columns, disk bytes are the length rounded up to a multiple of 4096: 12345
        // gives (12345 + 4095) / 4096 = 4 blocks, 16384 bytes, and 4096 stays 4096.
        if (columns == history::kBothColumns)
            builder.Add(paths[i], lengths[i], (lengths[i] + 4095) / 4096 * 4096);
        else
            builder.Add(paths[i], lengths[i]);
    }
    builder.AddUnreadable({"c:\\root", "/root", 13});
    builder.SetExclusions({"*.tmp", "/proc/"});
    auto details = std::make_shared<database::FileDetails>();
    // There are four counts, as many as there are paths above.
    details->fileCounts = {1, 2, 3, 0};
    details->kept = {{2, "disk.img", 6 << 20, 6 << 20}, {2, "notes.iso", 1 << 20, 1 << 20}};
    details->owners = {"ann", "root"};
    details->ownerBytes = {
        {0, 0, 8 << 20, 8 << 20}, {0, 1, 12345, 16384}, {2, 0, 7 << 20, 7 << 20}};
    builder.SetDetails(details);
    return builder.Finish();
}

} // namespace fuzz
