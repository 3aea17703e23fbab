#pragma once
// Which snapshot of a history a reference names: "first", "last", "-N" (the N-th before the
// last), an ISO 8601 date or date-time in UTC (the last snapshot at or before it; a date alone
// means the end of that day), or an age "12h", "7d", "4w" (the last snapshot at least that old).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "history/History.h"

namespace history {

// The index in `snapshots` (the history's order) of the one `when` names at `now`; none when no
// snapshot fits. Throws std::invalid_argument when `when` is none of the forms.
[[nodiscard]] std::optional<std::size_t> FindSnapshot(const std::vector<Snapshot>& snapshots,
                                                      std::string_view when, std::int64_t now);

} // namespace history
