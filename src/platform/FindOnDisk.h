#pragma once
// From a stored folder path back to the folder on this machine. A walk of a drive that ignores
// letter case stores names with A-Z lowered, and a loaded file (an older baseline) may write a
// name in any case, so the stored text is not a host path: each level is looked up on the disk,
// a name as it is first, letter case ignored only when no folder has exactly that name.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// The host path of the folder that `below` stands for under the host folder `root` (links in
// `root` resolved). `below` is
// the stored path after the drive ("\home\anna", or empty for the root itself). Each name is
// taken as it is when such a folder exists, else the folder whose name folds to the same text
// (the first in byte order when several do). A backslash parts two names unless only a name
// holding it leads to the folder. None when a level is not there.
[[nodiscard]] std::optional<std::string> FindFolderOnDisk(const std::string& root,
                                                          std::string_view below);

// The same lookups for many folders of one drive, as a report makes them: the listings of the
// folders looked into are kept for the next lookup.
class FolderFinder {
public:
    explicit FolderFinder(const std::string& root);
    // As FindFolderOnDisk(root, below).
    [[nodiscard]] std::optional<std::string> Find(std::string_view below);
    // Whether a folder looked into held a name with a backslash. Its stored path reads as a
    // folder below another, so a folder that is not found may still have stored paths below
    // it that are.
    [[nodiscard]] bool SawBackslashName() const { return sawBackslashName_; }

private:
    // The names of one folder by their folded text, each list in byte order.
    using Listing = std::unordered_map<std::string, std::vector<std::string>>;
    const Listing& ListingOf(const std::filesystem::path& parent);
    std::vector<std::filesystem::path> Candidates(const std::filesystem::path& parent,
                                                  std::string_view name);
    std::optional<std::filesystem::path> Descend(const std::filesystem::path& folder,
                                                 const std::vector<std::string_view>& names,
                                                 std::size_t level);

    std::optional<std::filesystem::path> root_;
    std::unordered_map<std::string, Listing> listings_;
    bool sawBackslashName_ = false;
};

// The host path of the stored folder `stored` ("c:\home\anna") under `root`: the folder found on
// the disk, or for one that is gone, the stored names joined to the root as they are, which is
// where it was. `finder`, made for `root`, keeps the listings of earlier lookups for the next ones.
[[nodiscard]] std::string HostPathOf(const std::string& root, const std::string& stored,
                                     FolderFinder& finder);
// The real path of the folder `root` (links resolved as far as they lead), or `root` as it is
// when it cannot be resolved.
[[nodiscard]] std::string RealPathOf(const std::string& root);
// The stored names `below` a drive's root ("\home\anna") joined to `folder` by this system's
// separator, as they are.
[[nodiscard]] std::string JoinStoredNames(std::string folder, std::string_view below);

} // namespace platform
