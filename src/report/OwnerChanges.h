#pragma once
// Whose bytes changed: the sums per owner of two bases, for the drive and, down to a depth, for
// the folders below its root.

#include <cstdint>
#include <string>
#include <vector>

#include "database/Measure.h"

class TDataBase;

namespace report {

struct OwnerChange {
    std::string folder; // as stored; the drive ("c:") for the drive's sums
    std::string owner;
    std::int64_t before = 0;
    std::int64_t after = 0;
    [[nodiscard]] std::int64_t Change() const { return after - before; }
};

struct OwnerSum {
    std::string owner;
    std::int64_t bytes = 0;
};

// Each owner's bytes on the whole drive of `base` in `measure`, the most first; none when the
// base kept no owners.
[[nodiscard]] std::vector<OwnerSum> DriveOwners(const TDataBase& base, database::Measure measure);

// The owners whose bytes in `measure` differ between the two bases, for the drive and for the
// folders at most `depth` levels below its root (the bases keep sums down to two levels), the
// largest change first. Both bases must have kept their files (TDataBase::Details).
[[nodiscard]] std::vector<OwnerChange> CompareOwners(const TDataBase& before,
                                                     const TDataBase& after,
                                                     database::Measure measure, int depth);

} // namespace report
