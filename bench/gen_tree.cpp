// gen-tree: builds a deterministic folder tree for walk benchmarks.
//
// The same seed and parameters always give the same tree: the same folders, names, file lengths
// and links. The shape is planned first from one random stream; the content of each folder comes
// from a stream of its own (seeded by the folder's number), so the files can be written by
// several threads in any order and still come out the same.
//
// Files are sparse (ftruncate), so a tree of a million files holding terabytes of logical bytes
// takes only its inodes on disk. The tree holds what real drives hold and what walkers get wrong:
// hidden names, upper-case and non-ASCII UTF-8 names, names with blanks, empty files and empty
// folders, files beyond 4 GiB, symbolic links to files and to folders (also dangling ones and
// loops), hard links within a folder and across folders, and deep chains, one of them deeper
// than PATH_MAX.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Rng.h"

namespace {

// ---- Random numbers -----------------------------------------------------------------------------

std::uint64_t FolderSeed(std::uint64_t seed, std::size_t folder) {
    Rng mix(seed ^ (0xD1B54A32D192ED03ULL * (folder + 1)));
    return mix.Next();
}

// A count skewed towards small values with the given mean: most folders hold a few entries,
// some hold many, and about one in ten (for a mean of 10) holds none.
std::uint64_t SkewedCount(Rng& rng, std::uint64_t mean) {
    return rng.Below(rng.Below(4 * mean) + 1);
}

// ---- Names --------------------------------------------------------------------------------------
// Words never hold digits, '_' or '-': a folder name is a word and its number among its siblings,
// a file name a word, '_', its number and an extension, a link name "lnk-" or "hl-" and a number.
// So no two entries of one folder can share a name, whatever the words.

constexpr const char* kPlainWords[] = {"src",   "include", "lib",     "docs",   "data",   "build",
                                       "cache", "module",  "test",    "assets", "images", "photos",
                                       "music", "video",   "backup",  "config", "report", "notes",
                                       "share", "local",   "project", "tmp",    "util",   "vendor"};
constexpr const char* kMixedCaseWords[] = {"ReadMe", "Program Files", "Desktop",
                                           "IMG",    "Thumbs",        "MyProject",
                                           "DSC",    "New Folder",    "Invoice"};
constexpr const char* kUtf8Words[] = {"données", "café",    "Übersicht", "résumé",
                                      "Ärger",   "年報",    "фото",      "Ελλάδα",
                                      "naïve",   "smörgås", "ÉTÉ",       "Ñandú"};
constexpr const char* kExtensions[] = {".txt", ".cpp",  ".h", ".jpg", ".png", ".mp4",
                                       ".pdf", ".json", ".o", ".iso", ".log", ""};

std::string Word(Rng& rng) {
    const std::uint64_t kind = rng.Below(100);
    if (kind < 70)
        return rng.Pick(kPlainWords);
    if (kind < 82)
        return rng.Pick(kMixedCaseWords);
    if (kind < 92)
        return rng.Pick(kUtf8Words);
    return std::string(".") + rng.Pick(kPlainWords);
}

std::string FolderName(Rng& rng, std::uint64_t number) {
    return Word(rng) + std::to_string(number);
}

std::string FileName(Rng& rng, std::uint64_t number) {
    std::string name = Word(rng) + "_" + std::to_string(number);
    return name + rng.Pick(kExtensions);
}

// A long name for the chain that goes beyond PATH_MAX (4096 bytes) in few levels.
std::string LongChainName(std::uint64_t level) {
    return "deeplyNestedFolderWithAFairlyLongName" + std::to_string(level);
}

// ---- Settings -----------------------------------------------------------------------------------

struct Settings {
    std::string output;
    std::uint64_t seed = 1;
    std::uint64_t folders = 2000;
    std::uint64_t fanout = 4;
    std::uint64_t depth = 12;
    std::uint64_t filesPerFolder = 10;
    unsigned jobs = 2;
};

struct Preset {
    const char* name;
    std::uint64_t folders;
    std::uint64_t fanout;
    std::uint64_t depth;
    std::uint64_t filesPerFolder;
};

constexpr Preset kPresets[] = {
    {"small", 2000, 4, 12, 10},
    {"medium", 20000, 4, 14, 10},
    {"large", 100000, 4, 16, 10},
};

void PrintUsage(std::FILE* to) {
    std::fputs("usage: gen-tree [options] OUTPUT\n"
               "Builds a deterministic tree of sparse files in OUTPUT (absent or empty).\n"
               "  --preset small|medium|large  about 2k/20k/100k folders, 10 files each (small)\n"
               "  --seed N           random seed; the same seed gives the same tree (1)\n"
               "  --folders N        number of folders, the deep chains included\n"
               "  --fanout N         mean number of sub-folders of a folder\n"
               "  --depth N          depth of the ordinary tree (chains go deeper)\n"
               "  --files N          mean number of files directly in a folder\n"
               "  --jobs N           threads that write files (does not change the tree)\n",
               to);
}

[[noreturn]] void Usage(const std::string& problem) {
    std::fprintf(stderr, "gen-tree: %s\n", problem.c_str());
    PrintUsage(stderr);
    std::exit(2);
}

std::uint64_t Number(std::string_view option, const char* text) {
    std::uint64_t value = 0;
    const std::string_view s(text);
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size())
        Usage(std::string(option) + " needs a number, not '" + text + "'");
    return value;
}

void ApplyPreset(Settings& settings, std::string_view name) {
    for (const Preset& preset : kPresets) {
        if (name == preset.name) {
            settings.folders = preset.folders;
            settings.fanout = preset.fanout;
            settings.depth = preset.depth;
            settings.filesPerFolder = preset.filesPerFolder;
            return;
        }
    }
    Usage("unknown preset '" + std::string(name) + "'");
}

void ApplyOption(Settings& settings, std::string_view option, const char* value) {
    if (option == "--preset")
        return; // applied before all others
    if (option == "--seed")
        settings.seed = Number(option, value);
    else if (option == "--folders")
        settings.folders = Number(option, value);
    else if (option == "--fanout")
        settings.fanout = Number(option, value);
    else if (option == "--depth")
        settings.depth = Number(option, value);
    else if (option == "--files")
        settings.filesPerFolder = Number(option, value);
    else if (option == "--jobs")
        settings.jobs =
            static_cast<unsigned>(std::clamp<std::uint64_t>(Number(option, value), 1, 64));
    else
        Usage("unknown option " + std::string(option));
}

Settings ParseArguments(int argc, char** argv) {
    Settings settings;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    // The preset goes first, so that explicit parameters override it wherever they stand.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--preset")
            ApplyPreset(settings, args[i + 1]);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            PrintUsage(stdout);
            std::exit(0);
        }
        if (args[i].starts_with("--")) {
            if (i + 1 >= args.size())
                Usage(std::string(args[i]) + " needs a value");
            ApplyOption(settings, args[i], argv[i + 2]);
            ++i;
        } else if (settings.output.empty()) {
            settings.output = std::string(args[i]);
        } else {
            Usage("more than one output folder");
        }
    }
    if (settings.output.empty())
        Usage("no output folder");
    if (settings.folders == 0 || settings.fanout == 0)
        Usage("--folders and --fanout must be at least 1");
    return settings;
}

// ---- The plan of the folders --------------------------------------------------------------------

struct PlannedFolder {
    std::uint32_t parent = 0;
    std::uint32_t depth = 0;
    bool inChain = false;  // chain folders hold nothing but the next level...
    bool chainEnd = false; // ...except the last, which holds a few files
    std::string name;
    std::string path; // relative to the output folder; "." for the root
};

struct Plan {
    std::vector<PlannedFolder> folders; // parents always before their children
    std::vector<std::vector<std::uint32_t>> children;
};

void AddFolder(Plan& plan, std::uint32_t parent, std::string name, bool inChain) {
    PlannedFolder folder;
    folder.parent = parent;
    folder.depth = plan.folders[parent].depth + 1;
    folder.inChain = inChain;
    folder.path = parent == 0 ? name : plan.folders[parent].path + "/" + name;
    folder.name = std::move(name);
    const auto index = static_cast<std::uint32_t>(plan.folders.size());
    plan.children[parent].push_back(index);
    plan.folders.push_back(std::move(folder));
    plan.children.emplace_back();
}

// Breadth first: each folder in turn gets a skewed number of sub-folders until the budget is
// spent. When every folder above the depth limit has had its turn, another round starts, so any
// budget is reached.
void PlanOrdinaryFolders(Plan& plan, Rng& rng, const Settings& settings, std::uint64_t budget) {
    std::size_t cursor = 0;
    std::size_t addedThisRound = 0;
    while (plan.folders.size() < budget) {
        if (cursor == plan.folders.size()) {
            if (addedThisRound == 0)
                return; // depth 0: nothing can ever be added
            cursor = 0;
            addedThisRound = 0;
        }
        const auto parent = static_cast<std::uint32_t>(cursor++);
        if (plan.folders[parent].depth >= settings.depth || plan.folders[parent].inChain)
            continue;
        std::uint64_t count = SkewedCount(rng, settings.fanout);
        if (parent == 0)
            count = std::max(count, settings.fanout); // a drive's root is never a lone corridor
        for (std::uint64_t i = 0; i < count && plan.folders.size() < budget; ++i) {
            AddFolder(plan, parent, FolderName(rng, plan.children[parent].size()), false);
            ++addedThisRound;
        }
    }
}

// Chains of single folders, hung below random ordinary folders: walkers that recurse or build
// paths by string must cope with them. The first chain uses long names to pass PATH_MAX.
void PlanChains(Plan& plan, Rng& rng, std::uint64_t budget) {
    const std::size_t ordinary = plan.folders.size();
    constexpr std::uint64_t kLongChainDepth = 120; // ~40 bytes a level: ~4.9 KB of path
    constexpr std::uint64_t kChainDepth = 50;
    for (bool isLong = true; budget > 0; isLong = false) {
        const std::uint64_t length = std::min(isLong ? kLongChainDepth : kChainDepth, budget);
        auto parent = static_cast<std::uint32_t>(rng.Below(ordinary));
        for (std::uint64_t level = 0; level < length; ++level) {
            std::string name =
                isLong ? LongChainName(level) : FolderName(rng, plan.children[parent].size());
            AddFolder(plan, parent, std::move(name), true);
            parent = static_cast<std::uint32_t>(plan.folders.size() - 1);
        }
        plan.folders[parent].chainEnd = true;
        budget -= length;
    }
}

Plan PlanTree(const Settings& settings) {
    Plan plan;
    plan.folders.reserve(settings.folders);
    plan.folders.push_back(PlannedFolder{0, 0, false, false, "", "."});
    plan.children.emplace_back();
    Rng rng(settings.seed);
    // About 1 folder in 100 belongs to a deep chain (at least one chain when there is room).
    const std::uint64_t chainBudget = settings.folders > 200 ? settings.folders / 100 : 0;
    PlanOrdinaryFolders(plan, rng, settings, settings.folders - chainBudget);
    PlanChains(plan, rng, chainBudget);
    return plan;
}

// ---- The plan of one folder's content -----------------------------------------------------------

struct PlannedFile {
    std::string name;
    std::int64_t length = 0;
};

struct PlannedLink {
    std::string name;
    std::string target;
};

struct FolderContent {
    std::vector<PlannedFile> files;
    std::vector<PlannedLink> symlinks;
    std::vector<PlannedLink> hardLinks; // target: a file of this folder
};

// Log-uniform lengths with a long tail: a few empty files, mostly small ones, some large, and
// a few beyond 4 GiB, where a 32-bit count would wrap. All of it sparse.
std::int64_t FileLength(Rng& rng) {
    const std::uint64_t kind = rng.Below(10000);
    std::uint64_t lowBit = 0;
    std::uint64_t highBit = 16; // up to 64 KiB
    if (kind < 800)
        return 0;
    if (kind >= 9000)
        highBit = 28; // up to 256 MiB
    if (kind >= 9900)
        highBit = 32; // up to 4 GiB
    if (kind >= 9995)
        lowBit = 32, highBit = 36; // 4 to 64 GiB
    const std::uint64_t bit = lowBit + rng.Below(highBit - lowBit);
    const std::uint64_t base = std::uint64_t{1} << bit;
    return static_cast<std::int64_t>(base + rng.Below(base));
}

void PlanFiles(FolderContent& content, Rng& rng, const PlannedFolder& folder,
               std::uint64_t meanFiles) {
    std::uint64_t count = SkewedCount(rng, meanFiles);
    if (rng.Chance(5))
        count += 20 * meanFiles; // the odd folder of thousands of photos or objects
    if (folder.inChain)
        count = folder.chainEnd ? 3 : 0;
    content.files.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i)
        content.files.push_back({FileName(rng, i), FileLength(rng)});
}

// Links are never followed by a correct walker: each counts as a file of its own length. Links
// to sub-folders and to ".." would double-count or loop in a walker that followed them.
void PlanSymlinks(FolderContent& content, Rng& rng, const Plan& plan, std::size_t index) {
    const auto& children = plan.children[index];
    std::uint64_t number = 0;
    auto add = [&](std::string target) {
        content.symlinks.push_back({"lnk-" + std::to_string(number++), std::move(target)});
    };
    if (!content.files.empty() && rng.Chance(120))
        add(content.files[rng.Below(content.files.size())].name);
    if (!children.empty() && rng.Chance(40))
        add(plan.folders[children[rng.Below(children.size())]].name);
    if (index != 0 && rng.Chance(10))
        add("..");
    if (rng.Chance(10))
        add("no-such-entry");
}

void PlanHardLinks(FolderContent& content, Rng& rng) {
    if (content.files.empty() || !rng.Chance(20))
        return;
    const PlannedFile& file = content.files[rng.Below(content.files.size())];
    content.hardLinks.push_back({"hl-0", file.name});
}

FolderContent PlanContent(const Plan& plan, std::size_t index, const Settings& settings) {
    Rng rng(FolderSeed(settings.seed, index));
    FolderContent content;
    PlanFiles(content, rng, plan.folders[index], settings.filesPerFolder);
    PlanSymlinks(content, rng, plan, index);
    PlanHardLinks(content, rng);
    return content;
}

// A hard link from a folder to one of its parent's files, or nothing: so that a file's names
// also stand in different folders. Decided by its own stream, after the content of both.
std::optional<PlannedLink> PlanCrossLink(std::size_t index, const FolderContent& parentContent,
                                         const Settings& settings) {
    Rng rng(FolderSeed(settings.seed ^ 0x5A5A5A5AULL, index));
    if (index == 0 || parentContent.files.empty() || !rng.Chance(20))
        return std::nullopt;
    const PlannedFile& file = parentContent.files[rng.Below(parentContent.files.size())];
    return PlannedLink{"hl-1", file.name};
}

// ---- Writing ------------------------------------------------------------------------------------

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path);
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A relative path shorter than this is opened in one call; longer ones (the long chain) one
// component at a time, since the kernel refuses paths of PATH_MAX bytes or more.
constexpr std::size_t kShortPath = 3000;

Fd OpenPlannedFolder(int rootFd, const std::string& path) {
    if (path.size() < kShortPath) {
        Fd fd(::openat(rootFd, path.c_str(), kFolderFlags));
        if (fd.get() < 0)
            Fail("cannot open", path);
        return fd;
    }
    Fd current(::dup(rootFd));
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string component = path.substr(begin, end - begin);
        Fd next(::openat(current.get(), component.c_str(), kFolderFlags));
        if (next.get() < 0)
            Fail("cannot open", path);
        current = std::move(next);
        begin = end + 1;
    }
    return current;
}

// One folder after another in plan order, so every parent exists before its children.
void MakeFolders(int rootFd, const Plan& plan) {
    for (std::size_t i = 1; i < plan.folders.size(); ++i) {
        const PlannedFolder& folder = plan.folders[i];
        if (folder.path.size() < kShortPath) {
            if (::mkdirat(rootFd, folder.path.c_str(), 0755) != 0)
                Fail("cannot create", folder.path);
            continue;
        }
        const Fd parent = OpenPlannedFolder(rootFd, plan.folders[folder.parent].path);
        if (::mkdirat(parent.get(), folder.name.c_str(), 0755) != 0)
            Fail("cannot create", folder.path);
    }
}

struct Totals {
    std::uint64_t files = 0;
    std::uint64_t symlinks = 0;
    std::uint64_t hardLinks = 0;
    std::uint64_t emptyFolders = 0;
    std::uint64_t logicalBytes = 0;
    void Add(const Totals& other) {
        files += other.files;
        symlinks += other.symlinks;
        hardLinks += other.hardLinks;
        emptyFolders += other.emptyFolders;
        logicalBytes += other.logicalBytes;
    }
};

void WriteFile(int folderFd, const PlannedFile& file, const std::string& folderPath) {
    const Fd fd(
        ::openat(folderFd, file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0)
        Fail("cannot create", folderPath + "/" + file.name);
    if (file.length > 0 && ::ftruncate(fd.get(), file.length) != 0)
        Fail("cannot size", folderPath + "/" + file.name);
}

void WriteContent(int rootFd, const Plan& plan, std::size_t index, const FolderContent& content,
                  Totals& totals) {
    const std::string& path = plan.folders[index].path;
    const Fd folder = OpenPlannedFolder(rootFd, path);
    for (const PlannedFile& file : content.files) {
        WriteFile(folder.get(), file, path);
        totals.logicalBytes += static_cast<std::uint64_t>(file.length);
    }
    for (const PlannedLink& link : content.symlinks)
        if (::symlinkat(link.target.c_str(), folder.get(), link.name.c_str()) != 0)
            Fail("cannot link", path + "/" + link.name);
    for (const PlannedLink& link : content.hardLinks)
        if (::linkat(folder.get(), link.target.c_str(), folder.get(), link.name.c_str(), 0) != 0)
            Fail("cannot link", path + "/" + link.name);
    totals.files += content.files.size();
    totals.symlinks += content.symlinks.size();
    totals.hardLinks += content.hardLinks.size();
    if (content.files.empty() && content.symlinks.empty() && plan.children[index].empty())
        ++totals.emptyFolders;
}

// The folders are shared out in small runs through one counter: a deep or wide subtree cannot
// leave one thread working alone.
Totals FillFolders(int rootFd, const Plan& plan, const Settings& settings) {
    constexpr std::size_t kRun = 32;
    std::atomic<std::size_t> next{0};
    std::vector<Totals> totals(settings.jobs);
    std::vector<std::exception_ptr> failures(settings.jobs);
    auto work = [&](unsigned job) {
        try {
            for (std::size_t begin = next.fetch_add(kRun); begin < plan.folders.size();
                 begin = next.fetch_add(kRun)) {
                const std::size_t end = std::min(begin + kRun, plan.folders.size());
                for (std::size_t i = begin; i < end; ++i)
                    WriteContent(rootFd, plan, i, PlanContent(plan, i, settings), totals[job]);
            }
        } catch (...) {
            failures[job] = std::current_exception();
            next = plan.folders.size(); // stop the others soon
        }
    };
    std::vector<std::jthread> threads;
    for (unsigned job = 0; job < settings.jobs; ++job)
        threads.emplace_back(work, job);
    threads.clear(); // joins
    Totals sum;
    for (unsigned job = 0; job < settings.jobs; ++job) {
        if (failures[job])
            std::rethrow_exception(failures[job]);
        sum.Add(totals[job]);
    }
    return sum;
}

// After every file exists: hard links whose target stands in the parent folder.
void LinkAcrossFolders(int rootFd, const Plan& plan, const Settings& settings, Totals& totals) {
    for (std::size_t i = 1; i < plan.folders.size(); ++i) {
        const std::uint32_t parent = plan.folders[i].parent;
        const auto link = PlanCrossLink(i, PlanContent(plan, parent, settings), settings);
        if (!link)
            continue;
        const Fd from = OpenPlannedFolder(rootFd, plan.folders[parent].path);
        const Fd to = OpenPlannedFolder(rootFd, plan.folders[i].path);
        if (::linkat(from.get(), link->target.c_str(), to.get(), link->name.c_str(), 0) != 0)
            Fail("cannot link", plan.folders[i].path + "/" + link->name);
        ++totals.hardLinks;
    }
}

Fd PrepareOutput(const std::string& output) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(output, error) && !fs::is_empty(output, error))
        throw std::runtime_error(output + " exists and is not empty; gen-tree only fills a new "
                                          "or empty folder");
    fs::create_directories(output);
    Fd fd(::open(output.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        Fail("cannot open", output);
    return fd;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Run(const Settings& settings) {
    const auto start = std::chrono::steady_clock::now();
    const Plan plan = PlanTree(settings);
    const Fd root = PrepareOutput(settings.output);
    MakeFolders(root.get(), plan);
    Totals totals = FillFolders(root.get(), plan, settings);
    LinkAcrossFolders(root.get(), plan, settings, totals);
    std::uint32_t maxDepth = 0;
    for (const PlannedFolder& folder : plan.folders)
        maxDepth = std::max(maxDepth, folder.depth);
    std::printf("%s: %zu folders (%llu empty, depth %u), %llu files, %llu symbolic links, "
                "%llu hard links, %.1f GiB logical, seed %llu, %.1f s\n",
                settings.output.c_str(), plan.folders.size(),
                static_cast<unsigned long long>(totals.emptyFolders), maxDepth,
                static_cast<unsigned long long>(totals.files),
                static_cast<unsigned long long>(totals.symlinks),
                static_cast<unsigned long long>(totals.hardLinks),
                static_cast<double>(totals.logicalBytes) / (1024.0 * 1024.0 * 1024.0),
                static_cast<unsigned long long>(settings.seed), SecondsSince(start));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const Settings settings = ParseArguments(argc, argv);
    try {
        return Run(settings);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen-tree: %s\n", e.what());
        return 1;
    }
}
