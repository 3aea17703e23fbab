#pragma once
// Watches a walk of the companion while it runs: Ctrl+C stops it (nothing is written after a
// stopped walk), and on a terminal a line tells how far it has come, polled from the walk's
// counters, never pushed by it.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "database/Walk.h"

namespace cli {

class WalkWatch {
public:
    // Watches `progress` from now until destroyed. With a `terminal` to write to, it shows the
    // folders walked, and their share of `expected` when that is not 0.
    WalkWatch(database::WalkProgress& progress, std::FILE* terminal, std::uint64_t expected);
    ~WalkWatch();
    WalkWatch(const WalkWatch&) = delete;
    WalkWatch& operator=(const WalkWatch&) = delete;

private:
    void Show();

    database::WalkProgress& progress_;
    std::FILE* terminal_;
    std::uint64_t expected_;
    std::chrono::steady_clock::time_point shown_{};
    bool lineShown_ = false;
    void (*previousInterrupt_)(int) = nullptr;
};

} // namespace cli
