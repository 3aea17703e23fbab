#include "cli/Monitoring.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "cli/ReportOutput.h"
#include "database/TDataBase.h"
#include "platform/FindOnDisk.h"
#include "report/OwnerChanges.h"
#include "util/ByteCounts.h"

namespace cli {

namespace {
std::uint64_t Magnitude(std::int64_t n) {
    return n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
}

// The positions of the `top` largest changes, largest first; of equal ones, the earlier row.
std::vector<std::size_t> Largest(const std::vector<std::int64_t>& changes, std::size_t top) {
    std::vector<std::size_t> order(changes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const std::size_t kept = std::min(top, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                      [&](std::size_t a, std::size_t b) {
                          const std::uint64_t left = Magnitude(changes[a]);
                          const std::uint64_t right = Magnitude(changes[b]);
                          return left != right ? left > right : a < b;
                      });
    order.resize(kept);
    return order;
}

// The owners that hold most of the drive, in the base's own count.
std::vector<std::pair<std::string, std::int64_t>> LargestOwners(const TDataBase& walked) {
    std::vector<std::pair<std::string, std::int64_t>> owners;
    for (report::OwnerSum& sum : report::DriveOwners(walked, walked.Measure())) {
        if (owners.size() == kMostOwners)
            break;
        owners.emplace_back(std::move(sum.owner), sum.bytes);
    }
    return owners;
}
} // namespace

DriveReading ReadDrive(char drive, const std::string& root, const TDataBase& walked,
                       std::time_t walkEnded, double walkSeconds) {
    DriveReading reading;
    reading.drive = drive;
    reading.walkEnded = walkEnded;
    reading.walkSeconds = walkSeconds;
    util::CountSum bytes;
    for (const TDataBase::Count size : walked.Sizes())
        bytes += size;
    reading.bytes = bytes.Value("the sum of the folders' bytes");
    reading.space = platform::SpaceOf(root);
    reading.folders = walked.size();
    reading.unreadable = walked.Unreadable().size();
    reading.owners = LargestOwners(walked);
    return reading;
}

Comparison ComparisonOf(const report::KeptChanges& kept, const TDataBase& baseline,
                        const TDataBase& current, const std::string& root,
                        const std::string& baselineFile, std::size_t top) {
    Comparison comparison;
    comparison.baselineSaved = platform::Probe(baselineFile).modified;
    comparison.total = kept.total.value_or(0);
    comparison.changes = kept.changes;
    HostPaths paths(root);
    for (const std::size_t i : Largest(comparison.changes, top))
        comparison.largest.push_back(
            {paths.Of(report::PathOf(baseline, current, kept.folders[i])), comparison.changes[i]});
    return comparison;
}

HostPaths::HostPaths(std::string root) : root_(std::move(root)), finder_(root_) {}

// A folder below one that is not on the disk is not there either: its lookup would descend the
// same names and fail on the same one.
bool HostPaths::InMissingFolder(std::string_view below) const {
    return !missing_.empty() && below.size() > missing_.size() && below.starts_with(missing_) &&
           below[missing_.size()] == '\\';
}

// Called for a folder not found: the highest folder of its path that is not on the disk is
// noted, so that the other rows of that gone subtree, which a report lists together, need no
// lookup.
void HostPaths::NoteMissingFolder(std::string_view below) {
    std::string_view highest = below;
    for (std::size_t end = below.find('\\', 1); end != std::string_view::npos;
         end = below.find('\\', end + 1)) {
        if (!finder_.Find(below.substr(0, end))) {
            highest = below.substr(0, end);
            break;
        }
    }
    // Below a folder not found, a name holding a backslash may still lead on: "\a" is not
    // there, and "\a\b" is the folder "a\b".
    missing_ = finder_.SawBackslashName() ? std::string() : std::string(highest);
}

std::string HostPaths::Of(std::string_view stored) {
    std::string_view below = stored.substr(std::min<std::size_t>(2, stored.size()));
    if (!InMissingFolder(below)) {
        if (const std::optional<std::string> found = finder_.Find(below))
            return *found;
        NoteMissingFolder(below);
    }
    if (!realRoot_)
        realRoot_ = platform::RealPathOf(root_);
    return platform::JoinStoredNames(*realRoot_, below);
}

} // namespace cli
