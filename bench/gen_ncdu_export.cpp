// gen-ncdu-export: writes a synthetic export in ncdu's JSON format (ncdu -o) of a drive of
// FILES files, for timing `varnhold-cli history import`. Folders hold --per-folder files each and
// up to --fanout sub-folders; every 1000th file is one of two names of a linked file. The same
// numbers give the same bytes.
//
// Usage: gen-ncdu-export [--files N] [--per-folder K] [--fanout F] ROOT OUT
// ROOT is the scanned folder the export names (the drive's root folder it is imported into).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Options {
    std::size_t files = 1'000'000;
    std::size_t perFolder = 20;
    std::size_t fanout = 8;
    std::string root;
    std::string out;
};

[[noreturn]] void Usage(const char* problem) {
    std::fprintf(stderr,
                 "gen-ncdu-export: %s\n"
                 "usage: gen-ncdu-export [--files N] [--per-folder K] [--fanout F] ROOT OUT\n",
                 problem);
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options options;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::size_t* number = arg == "--files"        ? &options.files
                              : arg == "--per-folder" ? &options.perFolder
                              : arg == "--fanout"     ? &options.fanout
                                                      : nullptr;
        if (number == nullptr) {
            rest.push_back(arg);
            continue;
        }
        if (++i == argc)
            Usage("a number must follow");
        *number = std::strtoull(argv[i], nullptr, 10);
    }
    if (rest.size() != 2 || options.perFolder == 0 || options.fanout == 0)
        Usage("expected ROOT and OUT");
    options.root = rest[0];
    options.out = rest[1];
    return options;
}

class Writer {
public:
    Writer(const Options& options, std::FILE* out) : options_(options), out_(out) {}

    void Export() {
        // The fewest levels that hold every file: depth-first, the first branches fill up.
        for (std::size_t capacity = options_.perFolder, level = options_.perFolder;
             capacity < options_.files; ++deepest_) {
            level *= options_.fanout;
            capacity += level;
        }
        std::fprintf(out_, "[1,2,{\"progname\":\"ncdu\",\"progver\":\"1.18\","
                           "\"timestamp\":1767225600},\n");
        Folder(options_.root, 0);
        std::fprintf(out_, "]\n");
    }

private:
    // A folder of `perFolder` files and, while files are left, `fanout` sub-folders of its
    // own, down to the level that the number of files needs.
    void Folder(const std::string& name, std::size_t depth) {
        std::fprintf(out_, "[{\"name\":\"%s\",\"asize\":4096,\"dsize\":4096}", name.c_str());
        for (std::size_t i = 0; i < options_.perFolder && written_ < options_.files; ++i)
            File();
        for (std::size_t i = 0;
             i < options_.fanout && depth < deepest_ && written_ < options_.files; ++i) {
            std::fprintf(out_, ",\n");
            Folder("d" + std::to_string(depth) + "_" + std::to_string(folders_++), depth + 1);
        }
        std::fprintf(out_, "]");
    }

    void File() {
        const std::size_t n = written_++;
        const unsigned long long length = (n * 2654435761u) % 200000;
        const unsigned long long disk = (length + 4095) / 4096 * 4096;
        if (n % 1000 == 999)
            std::fprintf(out_,
                         ",\n{\"name\":\"f%zu.dat\",\"asize\":%llu,\"dsize\":%llu,\"ino\":%zu,"
                         "\"hlnkc\":true,\"nlink\":2}",
                         n, length, disk, n / 2000);
        else
            std::fprintf(out_, ",\n{\"name\":\"f%zu.dat\",\"asize\":%llu,\"dsize\":%llu}", n,
                         length, disk);
    }

    const Options& options_;
    std::FILE* out_;
    std::size_t written_ = 0;
    std::size_t folders_ = 0;
    std::size_t deepest_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    std::FILE* out = std::fopen(options.out.c_str(), "wb");
    if (out == nullptr) {
        std::perror(options.out.c_str());
        return 1;
    }
    Writer(options, out).Export();
    if (std::fclose(out) != 0) {
        std::perror(options.out.c_str());
        return 1;
    }
    return 0;
}
