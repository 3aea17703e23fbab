#include "platform/FindOnDisk.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/Backslashes.h"
#include "platform/Folder.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// Names are UTF-8 inside the program; a narrow path means the ANSI code page on Windows, so
// paths are made from, and read as, UTF-8 explicitly.
fs::path PathOf(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

bool IsFolder(const fs::path& path) {
#ifdef _WIN32
    // The C library's status calls take no path past 260 characters, in any form.
    return FolderExists(Utf8Of(path));
#else
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
#endif
}

std::vector<std::string_view> Names(std::string_view stored) {
    std::vector<std::string_view> names;
    while (!stored.empty()) {
        const std::size_t end = stored.find('\\');
        if (end != 0)
            names.push_back(stored.substr(0, end));
        stored = end == std::string_view::npos ? std::string_view{} : stored.substr(end + 1);
    }
    return names;
}

// The stored text from the start of `first` to the end of `last`, two names of one path.
std::string_view Spanning(std::string_view first, std::string_view last) {
    return {first.data(), static_cast<std::size_t>(last.data() + last.size() - first.data())};
}

} // namespace

// The folders of `parent` that `name` may stand for: the folder of exactly that name first, then
// those whose names fold to the same text, in byte order, so that the answer does not depend on
// the order of the listing. Names are taken from the listing, not from `name`: a file system
// that ignores letter case (Windows) would open "anna" as "Anna" and keep the wrong case.
std::vector<fs::path> FolderFinder::Candidates(const fs::path& parent, std::string_view name) {
    const Listing& listing = ListingOf(parent);
    const auto found = listing.find(FoldCase(name));
    std::vector<fs::path> exact, folded;
    if (found == listing.end())
        return exact;
    for (const std::string& entryName : found->second) {
        const fs::path path = parent / PathOf(entryName);
        if (!IsFolder(path))
            continue;
        (entryName == name ? exact : folded).push_back(path);
    }
    exact.insert(exact.end(), folded.begin(), folded.end()); // the listing is in byte order
    return exact;
}

// Reports list the folders of one parent together, so a few listings serve most lookups; the
// cache is dropped whole when it grows, which keeps memory bounded on any drive.
const FolderFinder::Listing& FolderFinder::ListingOf(const fs::path& parent) {
    constexpr std::size_t kMostListings = 256;
    const std::string key = Utf8Of(parent);
    if (const auto cached = listings_.find(key); cached != listings_.end())
        return cached->second;
    if (listings_.size() >= kMostListings)
        listings_.clear();
    Listing& listing = listings_[key];
    // Listed as a walk lists, relative to the open folder: the C library's listing takes no
    // path past 260 characters on Windows.
    int error = 0;
    const OpenFolder folder = OpenFolder::Open(Utf8Of(parent), error);
    if (folder.valid()) {
        (void)folder.List([&](const FolderEntry& entry) {
            std::string entryName(entry.name);
            sawBackslashName_ = sawBackslashName_ || entryName.find('\\') != std::string::npos;
            listing[FoldCase(entryName)].push_back(std::move(entryName));
        });
    }
    for (auto& [folded, names] : listing)
        std::sort(names.begin(), names.end());
    return listing;
}

// Several folders may fold to one name (Anna and anna), and only one of them may hold the rest
// of the path, so each candidate is tried in turn. A name may hold a backslash where the system
// allows it ("a\b" on Linux), and is stored as two names would be; so after the stored names
// taken one by one, each level tries them joined with the next ones into one name.
std::optional<fs::path> FolderFinder::Descend(const fs::path& folder,
                                              const std::vector<std::string_view>& names,
                                              std::size_t level) {
    if (level == names.size())
        return folder;
    for (std::size_t end = level + 1; end <= names.size(); ++end) {
        const std::string_view name = Spanning(names[level], names[end - 1]);
        for (const fs::path& candidate : Candidates(folder, name)) {
            if (std::optional<fs::path> found = Descend(candidate, names, end))
                return found;
        }
    }
    return std::nullopt;
}

FolderFinder::FolderFinder(const std::string& root) {
    // The root may be a drive link; the answers name the folder it leads to.
    std::error_code error;
    fs::path real = fs::canonical(PathOf(root), error);
    if (!error && fs::is_directory(real, error))
        root_ = std::move(real);
}

std::optional<std::string> FolderFinder::Find(std::string_view below) {
    if (!root_)
        return std::nullopt;
    const std::vector<std::string_view> names = Names(below);
    // A walk never stores these; a hand-made file must not lead out of the drive with them.
    if (std::any_of(names.begin(), names.end(), [](auto n) { return n == "." || n == ".."; }))
        return std::nullopt;
    const std::optional<fs::path> found = Descend(*root_, names, 0);
    return found ? std::optional<std::string>(Utf8Of(*found)) : std::nullopt;
}

std::optional<std::string> FindFolderOnDisk(const std::string& root, std::string_view below) {
    return FolderFinder(root).Find(below);
}

std::string HostPathOf(const std::string& root, const std::string& stored, FolderFinder& finder) {
    const std::string_view below =
        std::string_view(stored).substr(std::min<std::size_t>(2, stored.size()));
    if (const std::optional<std::string> found = finder.Find(below))
        return *found;
    return JoinStoredNames(RealPathOf(root), below);
}

std::string RealPathOf(const std::string& root) {
    std::error_code error;
    const fs::path real = fs::weakly_canonical(PathOf(root), error);
    return error ? root : Utf8Of(real);
}

// Written into room made once: a report of millions of gone folders joins every one of them.
std::string JoinStoredNames(std::string folder, std::string_view below) {
    const std::size_t start = folder.size();
    folder.resize(start + below.size());
    char* const begin = folder.data();
    // A separator after another is left out: the root's own, or an empty name's.
    char* const end = CopyReplacingBackslashes(below, begin + start, [begin](char* to) {
        if (to == begin || !IsPathSeparator(to[-1]))
            *to++ = kPathSeparator;
        return to;
    });
    folder.resize(static_cast<std::size_t>(end - begin));
    return folder;
}

} // namespace platform
