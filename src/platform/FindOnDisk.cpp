#include "platform/FindOnDisk.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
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

// The folders of `parent` that `name` may stand for: the folder of exactly that name first, then
// those whose names fold to the same text, in byte order, so that the answer does not depend on
// the order of the listing. The exact name counts only when the listing holds it: a file system
// that ignores letter case would open "DOCS" for "docs" and the answer would not be the name on
// disk. A folder that cannot be listed but can be entered still takes the name as it is.
std::vector<fs::path> Candidates(const fs::path& parent, std::string_view name) {
    std::vector<fs::path> folded;
    const std::string wanted = FoldCase(name);
    bool exact = false;
    std::error_code error;
    fs::directory_iterator it(parent, error);
    const bool listed = !error;
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string entryName = it->path().filename().string();
        if (entryName == name)
            exact = IsFolder(it->path());
        else if (FoldCase(entryName) == wanted && IsFolder(it->path()))
            folded.push_back(it->path());
    }
    std::sort(folded.begin(), folded.end());
    if (exact || (!listed && IsFolder(parent / name)))
        folded.insert(folded.begin(), parent / name);
    return folded;
}

// Several folders may fold to one name (Anna and anna), and only one of them may hold the rest
// of the path, so each candidate is tried in turn.
std::optional<fs::path> Descend(const fs::path& folder, const std::vector<std::string_view>& names,
                                std::size_t level) {
    if (level == names.size())
        return folder;
    for (const fs::path& candidate : Candidates(folder, names[level])) {
        if (std::optional<fs::path> found = Descend(candidate, names, level + 1))
            return found;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> FindFolderOnDisk(const std::string& root, std::string_view below) {
    const std::vector<std::string_view> names = Names(below);
    // A walk never stores these; a hand-made file must not lead out of the drive with them.
    if (std::any_of(names.begin(), names.end(), [](auto n) { return n == "." || n == ".."; }))
        return std::nullopt;
    // The root may be a drive link; the answer names the folder it leads to.
    std::error_code error;
    const fs::path real = fs::canonical(root, error);
    if (error || !fs::is_directory(real, error))
        return std::nullopt;
    const std::optional<fs::path> found = Descend(real, names, 0);
    return found ? std::optional<std::string>(found->string()) : std::nullopt;
}

} // namespace platform
