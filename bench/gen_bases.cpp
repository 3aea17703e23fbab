// gen-bases: writes a pair of database files, a baseline and the same drive a day later, for
// benchmarks of loading and comparing bases of millions of folders. Streams both files in one
// pass, so ten million folders take no memory. The same seed and sizes give the same files.
//
// Usage: gen-bases [--folders N] [--deepest D] [--seed S] FOLDER
// writes FOLDER/baseline.vnh and FOLDER/current.vnh.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "SyntheticBase.h"

namespace {

// Reads the command line into Options and then streams one generated walk. Any bad or missing
// argument ends the program through Usage with status 2. main opens two DatabaseWriters and runs
// one BaselineStream, whose callback writes each entry to the baseline and then passes it through
// a Mutation. The Mutation writes zero, one or two entries to the current file. Because the
// mutation follows the baseline entry by entry, both files keep the walk's post-order without
// holding any entries in memory.
struct Options {
    std::size_t folders = 1'000'000;
    std::size_t deepest = 13;
    std::uint64_t seed = 1;
    std::string folder;
};

[[noreturn]] void Usage(const char* problem) {
    std::fprintf(stderr,
                 "gen-bases: %s\n"
                 "usage: gen-bases [--folders N] [--deepest D] [--seed S] FOLDER\n"
                 "  writes FOLDER/baseline.vnh and FOLDER/current.vnh (FOLDER must exist)\n",
                 problem);
    std::exit(2);
}

// Exits instead of returning on bad text, so callers only ever get a valid count; "", "-5" and
// "12x" are all refused by ParseCount.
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
        // A flag given as the last argument has no value, so it falls to the final else and is
        // reported as unexpected instead of reading past argv.
        const bool hasValue = i + 1 < argc;
        if (arg == "--folders" && hasValue)
            options.folders = Number(argv[++i]);
        else if (arg == "--deepest" && hasValue)
            options.deepest = Number(argv[++i]);
        else if (arg == "--seed" && hasValue)
            options.seed = Number(argv[++i]);
        else if (!arg.starts_with("-") && options.folder.empty())
            options.folder = arg;
        else
            Usage("unexpected argument");
    }
    if (options.folder.empty())
        Usage("no folder given");
    // Zero is refused even though BaselineStream would still write the root "c:" entry, which
    // would give a file of one folder rather than none.
    if (options.folders == 0)
        Usage("at least one folder");
    return options;
}

// A database file written by plain stdio, checked at every step.
class DatabaseWriter {
public:
    DatabaseWriter(std::string path, const char* time) : path_(std::move(path)) {
        file_ = std::fopen(path_.c_str(), "wb");
        if (file_ == nullptr)
            Fail("create");
        // A 1 MiB fully buffered stream lets millions of short lines go out in large writes.
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
        if (std::fprintf(file_, "Time=%s\r\n", time) < 0)
            Fail("write");
    }
    ~DatabaseWriter() {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    DatabaseWriter(const DatabaseWriter&) = delete;
    DatabaseWriter& operator=(const DatabaseWriter&) = delete;

    void Line(const std::string& path, std::int64_t size) {
        if (std::fprintf(file_, "%s=%lld\r\n", path.c_str(), static_cast<long long>(size)) < 0)
            Fail("write");
        // Only the path's bytes are counted, not "=size\r\n", so the printed average is the mean
        // path length.
        bytes_ += path.size();
        ++lines_;
    }
    // file_ is cleared before fclose so the destructor cannot close the same stream a second time.
    void Close() {
        std::FILE* file = file_;
        file_ = nullptr;
        if (std::fclose(file) != 0)
            Fail("write");
        std::printf("%s: %zu folders, paths of %.1f bytes on average\n", path_.c_str(), lines_,
                    static_cast<double>(bytes_) / static_cast<double>(lines_));
    }

private:
    [[noreturn]] void Fail(const char* verb) {
        std::fprintf(stderr, "gen-bases: cannot %s %s: %s\n", verb, path_.c_str(),
                     std::strerror(errno));
        std::exit(1);
    }

    std::string path_;
    std::FILE* file_ = nullptr;
    std::size_t bytes_ = 0;
    std::size_t lines_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    DatabaseWriter baseline(options.folder + "/baseline.vnh", "12/12/26 09:00:00");
    DatabaseWriter current(options.folder + "/current.vnh", "12/13/26 09:00:00");
    // XOR with a fixed constant gives the mutation a stream that differs from the walk's but is
    // still fixed by the same seed.
    synthetic::Mutation mutation(options.seed ^ 0x5EED5EED5EED5EEDull);
    const auto emitCurrent = [&current](const std::string& path, std::int64_t size) {
        current.Line(path, size);
    };
    // Called once per baseline entry in walk order, so a new sub-folder from Mutation lands just
    // before its parent in the current file.
    synthetic::BaselineStream stream(options.seed, options.folders, options.deepest,
                                     [&](const std::string& path, std::int64_t size) {
                                         baseline.Line(path, size);
                                         mutation.Apply(path, size, emitCurrent);
                                     });
    stream.Run();
    // The explicit closes check the final flush; a failing one exits with status 1 through Fail.
    baseline.Close();
    current.Close();
    return 0;
}
