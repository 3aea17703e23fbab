#pragma once
// Reading folders relative to an open parent, so that depth is never limited by the length of
// a path, and the rule for which mounted file systems a walk may enter.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

struct FolderEntry {
    std::string_view name; // valid only during the visit
    bool isFolder = false;
    std::int64_t length = 0; // the entry's own length (a link's own length); 0 for folders
};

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

    // A walk holds one open folder per level: let it hold as many as the system allows.
    static void RaiseHandleLimit();

    [[nodiscard]] bool valid() const {
        return handle_ != kClosed;
    }
    // The device that holds this folder (changes where another file system is mounted).
    [[nodiscard]] std::uint64_t Device() const;
    // True when the file system holding this folder is a disk file system a walk may enter.
    [[nodiscard]] bool OnDiskFileSystem() const;

    // Calls visit(entry) for every entry but "." and "..", in the order the system lists them.
    // Returns false when the listing failed part way (what was visited stays visited).
    template <class Visit> bool List(Visit&& visit) const {
        return ListRaw(
            [](void* context, const FolderEntry& entry) {
                (*static_cast<std::remove_reference_t<Visit>*>(context))(entry);
            },
            &visit);
    }

private:
    explicit OpenFolder(Handle handle) : handle_(handle) {}
    bool ListRaw(void (*visit)(void*, const FolderEntry&), void* context) const;
    Handle handle_ = kClosed;
};

// Whether a file system type name (as the mount table writes it) is one of disk file systems
// that a walk enters. Virtual and network file systems are not.
[[nodiscard]] bool IsDiskFileSystemType(std::string_view type);

} // namespace platform
