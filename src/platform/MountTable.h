#pragma once
// Which mount points below a walk's root the walk enters, judged from the mount table alone, so
// that a mount is never opened or looked at before it is known to be safe: a dead or hung network
// or FUSE mount can neither fail nor stop a walk, and no file is counted twice through a bind
// mount or a second mount of one file system.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One line of the system's mount table (the mountinfo format), its paths unescaped.
struct MountEntry {
    std::uint64_t id = 0;
    std::uint64_t parentId = 0;
    std::string device;     // "major:minor"
    std::string root;       // the folder of the file system that is mounted ("/" for all of it)
    std::string mountPoint; // where it is mounted
    std::string type;       // "ext4", "fuse.sshfs", ...
    std::string superOptions;
};

// The table as the system writes it: seven fields or more, optional ones up to " - ", then the
// type, the source and the options; octal escapes (\040 for a space) in the paths. Lines that do
// not have this form are passed over.
[[nodiscard]] std::vector<MountEntry> ParseMountTable(std::string_view text);

// Whether a file system type name (as the mount table writes it) is one of the disk file systems
// that a walk enters. Virtual and network file systems are not.
[[nodiscard]] bool IsDiskFileSystemType(std::string_view type);

// What a walk does with each folder that is, or leads to, a mount point below its root.
class MountPlan {
public:
    enum class Kind {
        Leads, // no mount point itself; mount points lie below it
        Enter, // the root of a disk file system not walked yet: walked like any folder
        Leave, // any other mount point: its entry counts 0 and nothing below it is touched
    };
    struct Folder {
        Kind kind = Kind::Leads;
        std::map<std::string, Folder, std::less<>> below;
        // The folder `name` directly below this one when it is or leads to a mount point.
        [[nodiscard]] const Folder* Find(std::string_view name) const;
    };

    MountPlan() = default;
    // Plans the walk of the folder `rootPath` (as the table names it, links resolved).
    MountPlan(const std::vector<MountEntry>& table, std::string_view rootPath);

    // The walk's root, or null when no mount point lies below it.
    [[nodiscard]] const Folder* Root() const { return root_.below.empty() ? nullptr : &root_; }

private:
    Folder root_;
};

} // namespace platform
