#pragma once
// Synthetic database entries shaped like a user's drive, streamed so that ten million folders
// need no memory: post-order paths such as c:\users\user3\projects\mapper\src\module17\core,
// lower-case except for some non-ASCII names, with skewed sizes; and the same base a day later,
// with about 1% of the counts changed, 0.5% of the folders gone and 0.5% new.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "Rng.h"

namespace synthetic {

// A count given on a generator's command line: decimal digits only, within 64 bits.
inline std::optional<std::uint64_t> ParseCount(const char* text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || *text == '-')
        return std::nullopt;
    return value;
}

inline constexpr const char* kWords[] = {
    "src",    "include", "lib",    "docs",   "data",   "build",  "cache",  "module",
    "test",   "assets",  "images", "photos", "music",  "video",  "backup", "config",
    "report", "notes",   "share",  "local",  "tmp",    "util",   "vendor", "objects",
    "bin",    "res",     "mapper", "parser", "client", "server", "tools",  "scripts"};
// Letters outside A-Z keep their case in a scanned base, so a few paths need the full fold.
inline constexpr const char* kUtf8Words[] = {"données", "Übersicht", "résumé",
                                             "фото",    "Ελλάδα",    "年報"};

inline std::string FolderName(Rng& rng, std::uint64_t sibling) {
    const std::string word = rng.Below(100) == 0 ? rng.Pick(kUtf8Words) : rng.Pick(kWords);
    return sibling == 0 ? word : word + std::to_string(sibling);
}

// A size as drives hold them: many empty folders, most small, a long tail of large ones.
inline std::int64_t FolderSize(Rng& rng) {
    if (rng.Below(5) == 0)
        return 0;
    const std::uint64_t bit = rng.Below(rng.Below(10) == 0 ? 36 : 24);
    const std::uint64_t base = std::uint64_t{1} << bit;
    return static_cast<std::int64_t>(base + rng.Below(base));
}

// Calls emit(path, size) for `folders` entries in the order of a walk: each folder after its
// sub-folders, users' project folders until the budget is spent, then the drive's root.
// `deepest` bounds the depth below a project folder (8 gives paths of about 78 bytes on
// average, 13 about 112).
template <class Emit> class BaselineStream {
public:
    BaselineStream(std::uint64_t seed, std::size_t folders, std::size_t deepest, Emit emit)
        : rng_(seed), folders_(folders), deepest_(deepest), emit_(std::move(emit)) {}

    void Run() {
        for (std::uint64_t user = 0; emitted_ + 1 < folders_; ++user) {
            const std::string home = "c:\\users\\user" + std::to_string(user) + "\\projects";
            Grow(home, 0, folders_ - 1);
        }
        Put("c:");
    }

private:
    // The folder `path` after a skewed number of sub-folders, while fewer than `limit` entries
    // are out. The top levels are fixed, so that paths have the depth of project folders.
    void Grow(const std::string& path, std::size_t depth, std::size_t limit) {
        const std::uint64_t children = depth < 2 ? 24 : rng_.Below(rng_.Below(16) + 1);
        for (std::uint64_t i = 0; i < children && emitted_ + 1 < limit; ++i) {
            if (depth < deepest_)
                Grow(path + "\\" + FolderName(rng_, i), depth + 1, limit - 1);
        }
        Put(path);
    }
    void Put(const std::string& path) {
        ++emitted_;
        emit_(path, FolderSize(rng_));
    }

    Rng rng_;
    std::size_t folders_;
    std::size_t deepest_;
    std::size_t emitted_ = 0;
    Emit emit_;
};

// Turns each baseline entry into the current base's entries for it: about 0.5% get a new
// sub-folder walked just before them, 0.5% are gone and 1% changed their count.
class Mutation {
public:
    explicit Mutation(std::uint64_t seed) : rng_(seed) {}

    template <class Emit> void Apply(const std::string& path, std::int64_t size, Emit&& emit) {
        const std::uint64_t roll = rng_.Below(1000);
        if (roll < 5)
            emit(path + "\\new" + std::to_string(index_), FolderSize(rng_));
        ++index_;
        if (roll >= 5 && roll < 10)
            return; // gone
        const bool changed = roll >= 10 && roll < 20;
        emit(path, size + (changed ? static_cast<std::int64_t>(rng_.Below(1 << 20)) + 1 : 0));
    }

private:
    Rng rng_;
    std::size_t index_ = 0;
};

} // namespace synthetic
