#pragma once
// Whose bytes over time: each owner's bytes of a drive in every snapshot that kept owners, and
// how fast each owner's bytes grow.

#include <cstdio>
#include <vector>

#include "cli/History.h"
#include "database/Measure.h"
#include "history/Trend.h"
#include "report/OwnerChanges.h"

namespace cli {

struct OwnerQuery {
    char letter = 0;
    std::size_t top = 0; // owners listed at most; 0: every one
    bool json = false;
};

// Each owner's bytes of the drive in the snapshots that kept owners, one column per snapshot.
struct OwnerColumns {
    std::vector<std::int64_t> moments;
    std::vector<std::vector<report::OwnerSum>> owners; // per column, the most first
    std::size_t withoutOwners = 0;                     // snapshots that kept none
};

// The columns of `snapshots` from `from` on. Those that kept no owners are counted on `err`;
// throws std::runtime_error when none kept any, and history::DamagedInSeries for a damaged one.
[[nodiscard]] OwnerColumns ReadOwners(const history::Store& store,
                                      const std::vector<history::Snapshot>& snapshots,
                                      std::size_t from, char letter, database::Measure measure,
                                      std::FILE* err);

struct OwnerGrowth {
    std::string owner;
    history::Growth growth;
};

// The `top` owners whose bytes grow, bytes per day since each one's last
// clean-up, the fastest first, those of one speed by name. An owner without files in a
// snapshot holds 0 bytes there.
[[nodiscard]] std::vector<OwnerGrowth> FastestOwners(const OwnerColumns& columns, std::size_t top);

// history DRIVE --by-owner: each owner's bytes of the drive in every one of `snapshots` that
// kept owners, in `measure`. Those that kept none are counted on `err`; throws
// std::runtime_error when none kept any, and history::DamagedInSeries for a damaged snapshot.
void ListOwners(const history::Store& store, const std::vector<history::Snapshot>& snapshots,
                const OwnerQuery& query, database::Measure measure, const Sink& out,
                std::FILE* err);

} // namespace cli
