// Folder reading on Linux: getdents64 on a folder opened relative to its parent, fstatat only
// for what is not a folder (a folder's own length never counts).

#include "platform/Folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0)
            ::close(handle_);
        handle_ = std::exchange(other.handle_, kClosed);
    }
    return *this;
}

OpenFolder::~OpenFolder() {
    if (handle_ >= 0)
        ::close(handle_);
}

OpenFolder OpenFolder::Open(const std::string& hostPath, int& error) {
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    error = fd < 0 ? errno : 0;
    return OpenFolder(fd);
}

OpenFolder OpenFolder::OpenChild(std::string_view name, int& error) const {
    const std::string child(name);
    const int fd =
        ::openat(handle_, child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    error = fd < 0 ? errno : 0;
    return OpenFolder(fd);
}

std::size_t OpenFolder::RaiseHandleLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        const rlim_t before = limit.rlim_cur;
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            limit.rlim_cur = before;
    }
    return limit.rlim_cur == RLIM_INFINITY ? std::size_t{1} << 20
                                           : static_cast<std::size_t>(limit.rlim_cur);
}

std::uint64_t OpenFolder::Device() const {
    return Identity().first;
}

OpenFolder::Stat OpenFolder::Info() const {
    struct stat info {};
    if (::fstat(handle_, &info) != 0)
        return {};
    return {static_cast<std::uint64_t>(info.st_dev),
            static_cast<std::int64_t>(info.st_blocks) * 512};
}

std::pair<std::uint64_t, std::uint64_t> OpenFolder::Identity() const {
    struct stat info {};
    if (::fstat(handle_, &info) != 0)
        return {0, 0};
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

namespace {
bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Disk file systems by their superblock magic, for devices the mount table did not list when the
// walk began (a btrfs sub-volume has a device of its own).
bool IsDiskMagic(unsigned long magic) {
    switch (magic) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x9123683E: // btrfs
    case 0x58465342: // xfs
    case 0xF2F52010: // f2fs
    case 0x3153464A: // jfs
    case 0x4D44:     // vfat
    case 0x2011BAB0: // exfat
    case 0x5346544E: // ntfs, ntfs3
    case 0x2FC12FC1: // zfs
    case 0x482B:     // hfsplus
    case 0x52654973: // reiserfs
    case 0xCA451A4E: // bcachefs
    case 0x3434:     // nilfs
        return true;
    default:
        return false;
    }
}
} // namespace

bool OpenFolder::OnDiskFileSystem() const {
    struct statfs info {};
    return ::fstatfs(handle_, &info) == 0 && IsDiskMagic(static_cast<unsigned long>(info.f_type));
}

MountPlan ReadMountPlan(const OpenFolder& root) {
    // The folder's path as the mount table names it: links resolved, from this process's root.
    std::array<char, 4096> path{};
    const std::string link = "/proc/self/fd/" + std::to_string(root.handle_);
    const ssize_t length = ::readlink(link.c_str(), path.data(), path.size() - 1);
    if (length <= 0 || path[0] != '/')
        return {};
    std::ifstream file("/proc/self/mountinfo", std::ios::binary);
    std::ostringstream table;
    table << file.rdbuf();
    if (!file)
        return {};
    return {ParseMountTable(table.str()),
            std::string_view(path.data(), static_cast<std::size_t>(length))};
}

std::uint32_t OpenFolder::OwnerOf(std::string_view name) const {
    struct stat info {};
    const std::string terminated(name);
    if (::fstatat(handle_, terminated.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return FolderEntry::kUnknownOwner;
    return static_cast<std::uint32_t>(info.st_uid);
}

int OpenFolder::ListRaw(void (*visit)(void*, const FolderEntry&), void* context,
                        const MountPlan::Folder* mounts) const {
    alignas(dirent64) std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t got = ::getdents64(handle_, buffer.data(), buffer.size());
        if (got == 0)
            return 0;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        for (ssize_t offset = 0; offset < got;) {
            const auto* raw = reinterpret_cast<const dirent64*>(buffer.data() + offset);
            offset += raw->d_reclen;
            if (IsDotOrDotDot(raw->d_name))
                continue;
            FolderEntry entry{raw->d_name, raw->d_type == DT_DIR, 0};
            const MountPlan::Folder* mount = mounts ? mounts->Find(raw->d_name) : nullptr;
            if (mount != nullptr && mount->kind == MountPlan::Kind::Leave) {
                entry.isFolder = raw->d_type == DT_DIR || raw->d_type == DT_UNKNOWN;
            } else if (raw->d_type != DT_DIR) {
                struct stat info {};
                if (::fstatat(handle_, raw->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                    if (errno == ENOENT)
                        continue; // gone since the listing: nothing to count
                    return errno; // a folder that may be listed but not searched
                }
                entry.isFolder = S_ISDIR(info.st_mode);
                if (!entry.isFolder) {
                    entry.length = static_cast<std::int64_t>(info.st_size);
                    // st_blocks counts 512-byte units whatever the file system's block size.
                    entry.allocated = static_cast<std::int64_t>(info.st_blocks) * 512;
                    entry.owner = static_cast<std::uint32_t>(info.st_uid);
                    entry.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec);
                    if (info.st_nlink > 1)
                        entry.fileId = static_cast<std::uint64_t>(info.st_ino);
                }
            }
            visit(context, entry);
        }
    }
}

} // namespace platform
