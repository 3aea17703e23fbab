// Micro-benchmarks of the core's hot paths at the scale of a large drive: reading counts,
// loading and saving a database of a million folders, comparing two such bases, and the change
// texts of the report.
//
// The data is synthetic but shaped like a real drive's base: post-order paths such as
// c:\users\anna\projects\mapper\src\module17\core, lower-case except for some non-ASCII names,
// with skewed sizes. It is built once per run, outside the timed loops; the database file lives
// in a temporary folder that is removed at exit.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

#include "SyntheticBase.h"
#include "database/NumberReader.h"
#include "database/TDataBase.h"
#include "platform/AtomicFileWriter.h"
#include "report/Report.h"

namespace {

constexpr std::size_t kFolders = 1'000'000;

// ---- Synthetic bases ----------------------------------------------------------------------------

struct Entries {
    std::vector<std::string> folders;
    std::vector<TDataBase::Count> sizes;
    void Add(const std::string& path, TDataBase::Count size) {
        folders.push_back(path);
        sizes.push_back(size);
    }
};

Entries MakeBaseline() {
    Entries entries;
    entries.folders.reserve(kFolders);
    entries.sizes.reserve(kFolders);
    synthetic::BaselineStream stream(
        20261212, kFolders, 8,
        [&entries](const std::string& path, TDataBase::Count size) { entries.Add(path, size); });
    stream.Run();
    return entries;
}

// The baseline a day later.
Entries MakeCurrent(const Entries& baseline) {
    Entries current;
    current.folders.reserve(baseline.folders.size() + baseline.folders.size() / 100);
    current.sizes.reserve(current.folders.capacity());
    synthetic::Mutation mutation(42);
    for (std::size_t i = 0; i < baseline.folders.size(); ++i)
        mutation.Apply(baseline.folders[i], baseline.sizes[i],
                       [&current](const std::string& path, TDataBase::Count size) {
                           current.Add(path, size);
                       });
    return current;
}

const Entries& BaselineEntries() {
    static const Entries entries = MakeBaseline();
    return entries;
}

const TDataBase& BaselineBase() {
    static const auto base = TDataBase::CreateFrom("12/12/26 09:00:00", BaselineEntries().folders,
                                                   BaselineEntries().sizes);
    return *base;
}

const TDataBase& CurrentBase() {
    static const auto base = [] {
        const Entries current = MakeCurrent(BaselineEntries());
        return TDataBase::CreateFrom("12/12/26 18:30:00", current.folders, current.sizes);
    }();
    return *base;
}

// ---- A temporary folder for the files -----------------------------------------------------------

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnhold-bench.XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "cannot create " + pattern);
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    [[nodiscard]] std::string File(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

TempFolder& Temp() {
    static TempFolder folder;
    return folder;
}

// The baseline written as a database file by plain stdio, so that the load benchmark does not
// depend on the writer it is compared with.
const std::string& DatabaseFile() {
    static const std::string path = [] {
        const std::string file = Temp().File("baseline.vnh");
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr)
            throw std::system_error(errno, std::generic_category(), "cannot create " + file);
        std::fputs("Time=12/12/26 09:00:00\r\n", out);
        const Entries& entries = BaselineEntries();
        for (std::size_t i = 0; i < entries.folders.size(); ++i)
            std::fprintf(out, "%s=%lld\r\n", entries.folders[i].c_str(),
                         static_cast<long long>(entries.sizes[i]));
        if (std::fclose(out) != 0)
            throw std::system_error(errno, std::generic_category(), "cannot write " + file);
        return file;
    }();
    return path;
}

std::int64_t FileBytes(const std::string& path) {
    return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

// ---- Benchmarks ---------------------------------------------------------------------------------

// The number parts of typical lines: mostly plain decimals of every length, a few negative
// (old 32-bit wraps), rare blanks, hexadecimal and broken numbers.
void BM_ParseCount(benchmark::State& state) {
    const std::vector<std::string_view> texts = {"0",           "4096",
                                                 "123456",      "8463512",
                                                 "27182818284", "1024",
                                                 "512",         "77",
                                                 "0",           "3145728",
                                                 "982451653",   "-1610612736",
                                                 "0",           "65536",
                                                 " 512",        "$FFFFFFFF",
                                                 "0x1F",        "12a",
                                                 "9000000000",  "2147483647",
                                                 "4294967306",  "18446744073709551616"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(database::ParseCount(texts[i]));
        i = i + 1 == texts.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseCount);

void BM_CreateLoad(benchmark::State& state) {
    const std::string& file = DatabaseFile();
    std::size_t folders = 0;
    for (auto _ : state) {
        const auto base = TDataBase::CreateLoad(file);
        folders = base->size();
        benchmark::DoNotOptimize(base.get());
    }
    if (folders != BaselineEntries().folders.size())
        state.SkipWithError("the loaded base lost entries");
    state.SetBytesProcessed(state.iterations() * FileBytes(file));
    state.counters["folders"] = static_cast<double>(folders);
}
BENCHMARK(BM_CreateLoad)->Unit(benchmark::kMillisecond);

// SaveToFile always syncs, which measures the disk rather than the code. This is its work
// without the sync: the same text through the same atomic writer, committed by rename.
void BM_Save_NoSync(benchmark::State& state) {
    const TDataBase& base = BaselineBase();
    const std::string file = Temp().File("saved-nosync.vnh");
    for (auto _ : state) {
        platform::AtomicFileWriter writer(file, nullptr, false);
        base.WriteText([&writer](std::string_view text) { writer.Write(text); });
        writer.Commit();
    }
    state.SetBytesProcessed(state.iterations() * FileBytes(file));
}
BENCHMARK(BM_Save_NoSync)->Unit(benchmark::kMillisecond);

// The real SaveToFile, sync included: depends on the disk, so few iterations.
void BM_SaveToFile(benchmark::State& state) {
    const TDataBase& base = BaselineBase();
    const std::string file = Temp().File("saved.vnh");
    for (auto _ : state)
        base.SaveToFile(file);
    state.SetBytesProcessed(state.iterations() * FileBytes(file));
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CompareBases(benchmark::State& state) {
    const TDataBase& baseline = BaselineBase();
    const TDataBase& current = CurrentBase();
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto result = report::CompareBases(baseline, current);
        rows = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["baseline"] = static_cast<double>(baseline.size());
    state.counters["current"] = static_cast<double>(current.size());
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_CompareBases)->Unit(benchmark::kMillisecond);

void BM_ChangeText(benchmark::State& state) {
    const std::vector<std::int64_t> changes = {0,
                                               5,
                                               -1500,
                                               2048,
                                               1234567,
                                               -3500000,
                                               -294967296,
                                               2000000000,
                                               -87654321,
                                               4294967306LL,
                                               -9223372036854775807LL - 1,
                                               999,
                                               -1000,
                                               123456789012LL};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(report::ChangeText(changes[i]));
        i = i + 1 == changes.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChangeText);

} // namespace

BENCHMARK_MAIN();
