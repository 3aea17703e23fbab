// bases-bench: the steps of a comparison of two database files, each timed on its own: loading
// the baseline, loading the current base, and comparing them into report rows. Best of a few
// runs, so that a burst of other work on a shared machine spoils a run, not the figure.
//
// Usage: bases-bench BASELINE CURRENT [RUNS]

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "database/TDataBase.h"
#include "report/Report.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The peak resident memory of the process so far.
double PeakBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024;
}

struct Times {
    double loadBaseline = 1e9, loadCurrent = 1e9, compare = 1e9;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bases-bench BASELINE CURRENT [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    Times best;
    std::size_t folders[2] = {0, 0}, rows = 0;
    double oneBase = 0;
    for (int run = 0; run < runs; ++run) {
        Clock::time_point start = Clock::now();
        const auto baseline = TDataBase::CreateLoad(argv[1]);
        best.loadBaseline = std::min(best.loadBaseline, SecondsSince(start));
        if (run == 0)
            oneBase = PeakBytes();
        start = Clock::now();
        const auto current = TDataBase::CreateLoad(argv[2]);
        best.loadCurrent = std::min(best.loadCurrent, SecondsSince(start));
        start = Clock::now();
        rows = report::CompareBases(*baseline, *current).size();
        best.compare = std::min(best.compare, SecondsSince(start));
        folders[0] = baseline->size();
        folders[1] = current->size();
    }
    std::printf("load baseline (%zu folders): %.3f s\n", folders[0], best.loadBaseline);
    std::printf("load current  (%zu folders): %.3f s\n", folders[1], best.loadCurrent);
    std::printf("compare (%zu rows):          %.3f s\n", rows, best.compare);
    std::printf("peak memory with the baseline loaded: %.0f MiB, %.1f bytes per folder\n",
                oneBase / 1048576, oneBase / static_cast<double>(folders[0]));
    std::printf("peak memory with both bases and the rows: %.0f MiB\n", PeakBytes() / 1048576);
    return 0;
}
