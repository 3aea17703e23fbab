// browse-bench: the terminal browser of a change without a terminal, each step timed on its
// own: loading the two database files (at once, as the companion loads them), building the tree
// of the change, drawing the first 80 × 24 screen, and the keys that go in and up, each followed
// by drawing the screen again. Best of a few runs for the first screen; every key of every run
// for the keys, their median and slowest.
//
// Usage: browse-bench BASELINE CURRENT [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "cli/Browser.h"
#include "database/TDataBase.h"
#include "report/ChangeTree.h"
#include "report/Report.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Times {
    double load = 1e9, tree = 1e9, firstScreen = 1e9;
};

// Goes in along the largest growth as deep as it goes, then up to the top again, drawing after
// each key; the time of each key with its drawing is added to `keys`.
void WalkDownAndUp(cli::Browser& browser, std::vector<double>& keys, std::size_t& deepest) {
    std::size_t depth = 0;
    for (;;) {
        const Clock::time_point start = Clock::now();
        const bool went = browser.GoIn();
        (void)browser.Screen(80, 24, true);
        if (!went)
            break;
        keys.push_back(SecondsSince(start));
        ++depth;
    }
    deepest = std::max(deepest, depth);
    for (;;) {
        const Clock::time_point start = Clock::now();
        const bool went = browser.GoUp();
        (void)browser.Screen(80, 24, true);
        if (!went)
            break;
        keys.push_back(SecondsSince(start));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: browse-bench BASELINE CURRENT [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    Times best;
    std::vector<double> keys;
    std::size_t folders = 0, deepest = 0, widest = 0;
    for (int run = 0; run < runs; ++run) {
        Clock::time_point start = Clock::now();
        auto pending =
            std::async(std::launch::async, [&] { return TDataBase::CreateLoad(argv[2]); });
        auto baseline = TDataBase::CreateLoad(argv[1]);
        auto current = pending.get();
        report::CountAlike(*baseline, *current, std::nullopt, "baseline", "current");
        best.load = std::min(best.load, SecondsSince(start));
        const Clock::time_point built = Clock::now();
        report::ChangeTree tree = report::BuildChangeTree(*baseline, *current);
        best.tree = std::min(best.tree, SecondsSince(built));
        folders = tree.folders.size();
        for (const report::ChangeTreeFolder& folder : tree.folders)
            widest = std::max(widest, folder.children.size());
        cli::Browser browser(std::move(tree), {baseline->Measure()}, {}, "bench");
        (void)browser.Screen(80, 24, true);
        best.firstScreen = std::min(best.firstScreen, SecondsSince(start));
        WalkDownAndUp(browser, keys, deepest);
    }
    std::sort(keys.begin(), keys.end());
    std::printf("load both files at once:        %.3f s\n", best.load);
    std::printf("tree of the change (%zu folders, widest %zu rows): %.3f s\n", folders, widest,
                best.tree);
    std::printf("first screen, from the start:   %.3f s\n", best.firstScreen);
    if (!keys.empty())
        std::printf("keys in and up (%zu, %zu levels deep): median %.2f ms, slowest %.2f ms\n",
                    keys.size(), deepest, keys[keys.size() / 2] * 1000, keys.back() * 1000);
    return 0;
}
