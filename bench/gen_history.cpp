// gen-history: records a series of daily snapshots of a synthetic drive into a history folder,
// for benchmarks of the history's size and of the questions asked of it. Day 0 is a drive shaped
// as gen-bases makes it; each next day changes it as gen-bases' current base differs from its
// baseline (about 2% of folders changed, added or removed), and every --cleanup-every days every
// folder named cache* is emptied. The same seed and sizes give the same snapshots.
//
// Usage: gen-history [--folders N] [--days D] [--deepest D] [--seed S] [--cleanup-every K] FOLDER
// FOLDER is the drive's history folder (such as bin/history/c/ of a portable copy).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "SyntheticBase.h"
#include "database/TDataBase.h"
#include "history/History.h"
#include "history/SnapshotFormat.h"

namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;
// 2026-01-01T00:00:00Z: the series' first moment, fixed so that two runs give the same files.
constexpr std::int64_t kFirstMoment = 1767225600;

struct Options {
    std::size_t folders = 1'000'000;
    std::size_t days = 30;
    std::size_t deepest = 13;
    std::uint64_t seed = 1;
    std::size_t cleanupEvery = 10;
    std::string folder;
};

[[noreturn]] void Usage(const char* problem) {
    std::fprintf(stderr,
                 "gen-history: %s\n"
                 "usage: gen-history [--folders N] [--days D] [--deepest D] [--seed S]\n"
                 "                   [--cleanup-every K] FOLDER\n"
                 "  records D daily snapshots of a drive of N folders into the history FOLDER\n",
                 problem);
    std::exit(2);
}

std::uint64_t Number(const char* text) {
    const std::optional<std::uint64_t> value = synthetic::ParseCount(text);
    if (!value)
        Usage("not a number");
    return *value;
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--folders" && hasValue)
            options.folders = Number(argv[++i]);
        else if (arg == "--days" && hasValue)
            options.days = Number(argv[++i]);
        else if (arg == "--deepest" && hasValue)
            options.deepest = Number(argv[++i]);
        else if (arg == "--seed" && hasValue)
            options.seed = Number(argv[++i]);
        else if (arg == "--cleanup-every" && hasValue)
            options.cleanupEvery = Number(argv[++i]);
        else if (!arg.starts_with("-") && options.folder.empty())
            options.folder = arg;
        else
            Usage("unexpected argument");
    }
    if (options.folder.empty())
        Usage("no folder given");
    if (options.folders == 0 || options.days == 0)
        Usage("at least one folder and one day");
    return options;
}

std::string DayText(std::size_t day) {
    return "day " + std::to_string(day);
}

std::unique_ptr<TDataBase> FirstDay(const Options& options) {
    TDataBase::Builder builder(DayText(0));
    synthetic::BaselineStream stream(
        options.seed, options.folders, options.deepest,
        [&builder](const std::string& path, std::int64_t size) { builder.Add(path, size); });
    stream.Run();
    return builder.Finish();
}

bool IsCache(std::string_view path) {
    const std::size_t name = path.rfind('\\');
    return name != std::string_view::npos && path.substr(name + 1).starts_with("cache");
}

// The day after `before`: gen-bases' mix of changes, and on a clean-up day every cache emptied.
std::unique_ptr<TDataBase> NextDay(const TDataBase& before, std::size_t day,
                                   synthetic::Mutation& mutation, bool cleanup) {
    TDataBase::Builder builder(DayText(day));
    TFolderList::PathWriter writer(before.Folders());
    for (std::size_t i = 0; i < before.size(); ++i) {
        const std::string path(writer.Path(i));
        mutation.Apply(path, before.Sizes()[i], [&](const std::string& folder, std::int64_t size) {
            builder.Add(folder, cleanup && IsCache(folder) ? 0 : size);
        });
    }
    return builder.Finish();
}

struct Totals {
    double seconds = 0;
    double cpuSeconds = 0;
    std::uint64_t bytes = 0;
    std::uint64_t folders = 0;
    std::size_t count = 0;

    void Add(double s, double cpu, std::uint64_t b, std::uint64_t f) {
        seconds += s;
        cpuSeconds += cpu;
        bytes += b;
        folders += f;
        ++count;
    }
    void Print(const char* what) const {
        if (count == 0)
            return;
        std::printf("%-28s %3zu snapshots, %.2f bytes per folder, %.2f s (CPU %.2f s) to record "
                    "on average\n",
                    what, count, static_cast<double>(bytes) / static_cast<double>(folders),
                    seconds / static_cast<double>(count), cpuSeconds / static_cast<double>(count));
    }
};

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    std::string folder = options.folder;
    if (!folder.ends_with('/'))
        folder += '/';
    history::Store store(folder);
    synthetic::Mutation mutation(options.seed ^ 0x5EED5EED5EED5EEDull);
    std::unique_ptr<TDataBase> base = FirstDay(options);
    // A drive a third full on the first day, so that its free space has room to shrink.
    const std::uint64_t driveSize = 3 * static_cast<std::uint64_t>(history::SumOfBytes(*base));
    Totals full, delta, cleanups;
    for (std::size_t day = 0; day < options.days; ++day) {
        const bool cleanup =
            options.cleanupEvery != 0 && day > 0 && day % options.cleanupEvery == 0;
        if (day > 0)
            base = NextDay(*base, day, mutation, cleanup);
        const std::uint64_t used = static_cast<std::uint64_t>(history::SumOfBytes(*base));
        const platform::DriveSpace space{driveSize, used < driveSize ? driveSize - used : 0};
        const auto started = std::chrono::steady_clock::now();
        const std::clock_t cpuStarted = std::clock();
        const history::Outcome outcome =
            store.Record(*base, kFirstMoment + static_cast<std::int64_t>(day) * kDay, space);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double cpuSeconds =
            static_cast<double>(std::clock() - cpuStarted) / static_cast<double>(CLOCKS_PER_SEC);
        const std::uint64_t bytes = std::filesystem::file_size(folder + outcome.name);
        const bool isFull = history::Store(folder).List().snapshots.back().header.kind ==
                            history::SnapshotKind::Full;
        (isFull ? full : cleanup ? cleanups : delta).Add(seconds, cpuSeconds, bytes, base->size());
        std::printf("day %zu: %zu folders, %s, %llu bytes, %.2f s (CPU %.2f s)\n", day,
                    base->size(), isFull ? "full" : "delta", static_cast<unsigned long long>(bytes),
                    seconds, cpuSeconds);
        std::fflush(stdout);
    }
    full.Print("full snapshots:");
    delta.Print("deltas (about 2% changed):");
    cleanups.Print("deltas of clean-up days:");
    return 0;
}
