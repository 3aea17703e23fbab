// files-bench: what keeping files and owners costs a walk of TREE, and what it adds to a full
// snapshot and to a delta. Walks alternate with and without (ROUNDS each, default 5) so that
// both share the machine's load; CPU times are the process's own (user and system).
// usage: files-bench TREE [ROUNDS]

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "database/TDataBase.h"
#include "history/SnapshotFormat.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::unique_ptr<TDataBase> WalkOf(const std::string& tree, bool files, double& cpu) {
    TDataBase::ScanOptions options;
    if (!files)
        options.files.reset();
    const double start = CpuSeconds();
    auto base = TDataBase::CreateScan("c:", tree, options);
    cpu += CpuSeconds() - start;
    return base;
}

history::SnapshotHeader DeltaHeader() {
    history::SnapshotHeader header;
    header.kind = history::SnapshotKind::Delta;
    header.base = "base";
    return header;
}

std::size_t FileSize(const TDataBase& base) {
    return history::EncodeSnapshot({}, history::EncodeFull(base)).size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: files-bench TREE [ROUNDS]\n");
        return 2;
    }
    const std::string tree = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    double with = 0;
    double without = 0;
    std::unique_ptr<TDataBase> kept, plain;
    // Each goes first in every other round: the first walk of a round meets a colder cache.
    for (int round = 0; round < 2 * rounds; ++round) {
        if (round % 2 == 0) {
            plain = WalkOf(tree, false, without);
            kept = WalkOf(tree, true, with);
        } else {
            kept = WalkOf(tree, true, with);
            plain = WalkOf(tree, false, without);
        }
    }
    const double folders = static_cast<double>(kept->size());
    std::printf("%zu folders; walk CPU per round: %.3f s without files, %.3f s with (%+.1f%%)\n",
                kept->size(), without / (2 * rounds), with / (2 * rounds),
                100 * (with / without - 1));
    std::printf("kept files: %zu, owners: %zu, owner sums: %zu\n", kept->Details()->kept.size(),
                kept->Details()->owners.size(), kept->Details()->ownerBytes.size());
    const std::size_t fullWith = FileSize(*kept), fullWithout = FileSize(*plain);
    std::printf("full snapshot: %.2f bytes per folder without files, %.2f with (x%.2f)\n",
                static_cast<double>(fullWithout) / folders, static_cast<double>(fullWith) / folders,
                static_cast<double>(fullWith) / static_cast<double>(fullWithout));
    std::uint64_t changes = 0;
    const std::size_t sameWith =
        history::EncodeSnapshot(DeltaHeader(), history::EncodeDelta(*kept, *kept, changes)).size();
    const std::size_t sameWithout =
        history::EncodeSnapshot(DeltaHeader(), history::EncodeDelta(*plain, *plain, changes))
            .size();
    std::printf("delta of an unchanged walk: %zu bytes without files, %zu with\n", sameWithout,
                sameWith);
    return 0;
}
