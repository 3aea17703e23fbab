#pragma once
// Reading folders relative to an open parent, so that depth is never limited by the length of
// a path, and the rule for which mounted file systems a walk may enter.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/MountTable.h"

namespace platform {

struct FolderEntry {
    std::string_view name; // valid only during the visit
    bool isFolder = false;
    std::int64_t length = 0;    // the entry's own length (a link's own length); 0 for folders
    std::int64_t allocated = 0; // the bytes it occupies on the disk; 0 for folders
    // A file that may have other names: its number on its device (0 for one name alone), so
    // that a walk can take its room once.
    std::uint64_t fileId = 0;
    std::uint32_t owner = kUnknownOwner; // the owner's account number, where the walk reads it
    std::int64_t modified = 0;           // a file's last change, seconds since 1970 UTC
    static constexpr std::uint32_t kUnknownOwner = 0xFFFFFFFF;
};

// Whether a listing gives each file's owner. Linux: the stat a listing makes anyway holds it.
// Windows: no listing holds it, and asking costs a request per file (OpenFolder::OwnerOf).
#ifdef _WIN32
inline constexpr bool kListingGivesOwners = false;
#else
inline constexpr bool kListingGivesOwners = true;
#endif

// An open folder. Move-only; closes itself.
class OpenFolder {
public:
#ifdef _WIN32
    using Handle = void*; // a HANDLE; null when closed
    static constexpr Handle kClosed = nullptr;
#else
    using Handle = int; // a file descriptor
    static constexpr Handle kClosed = -1;
#endif

    OpenFolder() = default;
    OpenFolder(OpenFolder&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();

    // Opens a folder by its host path (links followed: a drive root may be a link).
    // On failure the result is not valid() and `error` holds the reason as an errno value.
    static OpenFolder Open(const std::string& hostPath, int& error);
    // Opens the sub-folder `name` of this folder without following links.
    [[nodiscard]] OpenFolder OpenChild(std::string_view name, int& error) const;

    // The owner of the entry `name` of this folder (a link's own), for the entries a listing
    // gives no owner: FolderEntry::kUnknownOwner where it cannot be read. On Windows this opens
    // the file, a request of its own for every file.
    [[nodiscard]] std::uint32_t OwnerOf(std::string_view name) const;

    // Lets this process hold as many open handles as the system allows; returns that number.
    static std::size_t RaiseHandleLimit();

    [[nodiscard]] bool valid() const {
        return handle_ != kClosed;
    }
    // The device that holds this folder (changes where another file system is mounted).
    [[nodiscard]] std::uint64_t Device() const;
    struct Stat {
        std::uint64_t device = 0;
        std::int64_t allocated = 0; // the bytes the folder's own entries take on the disk
    };
    // Both at once, for a walk that takes the room of every folder too.
    [[nodiscard]] Stat Info() const;
    // The device and the file number of this folder: equal identities are the same folder.
    [[nodiscard]] std::pair<std::uint64_t, std::uint64_t> Identity() const;
    // True when the file system holding this folder is a disk file system a walk may enter, by
    // what the file system says of itself (for a mount the mount table did not show).
    [[nodiscard]] bool OnDiskFileSystem() const;

    // Calls visit(entry) for every entry but "." and "..", in the order the system lists them.
    // Returns 0, or the errno of a listing that failed part way (what was visited stays
    // visited). An entry that is gone by the time it is looked at is passed over. The mount
    // points that `mounts` (when given) leaves alone are never looked at: they come as listed,
    // with the length 0 (a folder unless the listing says otherwise).
    template <class Visit>
    int List(Visit&& visit, const MountPlan::Folder* mounts = nullptr) const {
        return ListRaw(
            [](void* context, const FolderEntry& entry) {
                (*static_cast<std::remove_reference_t<Visit>*>(context))(entry);
            },
            &visit, mounts);
    }

private:
    friend MountPlan ReadMountPlan(const OpenFolder& root);
    explicit OpenFolder(Handle handle) : handle_(handle) {}
    int ListRaw(void (*visit)(void*, const FolderEntry&), void* context,
                const MountPlan::Folder* mounts) const;
    Handle handle_ = kClosed;
};

// Where a walk gets its folders: the file system itself, or a stand-in that a test hands in to
// make chosen folders fail.
// The plan for a walk of the open folder `root` from the system's mount table, read once.
[[nodiscard]] MountPlan ReadMountPlan(const OpenFolder& root);

class FolderSource {
public:
    virtual ~FolderSource() = default;
    // The walk's root, by its host path (links followed).
    [[nodiscard]] virtual OpenFolder OpenRoot(const std::string& hostPath, int& error) const {
        return OpenFolder::Open(hostPath, error);
    }
    // The sub-folder `name` of `parent` (links not followed).
    [[nodiscard]] virtual OpenFolder OpenChild(const OpenFolder& parent, std::string_view name,
                                               int& error) const {
        return parent.OpenChild(name, error);
    }
    // What the walk of the open folder `root` does at the mount points below it, judged from
    // the system's mount table (nothing where the system has none).
    [[nodiscard]] virtual MountPlan Mounts(const OpenFolder& root) const {
        return ReadMountPlan(root);
    }
};

} // namespace platform
