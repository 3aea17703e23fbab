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

// The file system type that the mount table gives the device `device`, or "".
std::string MountedType(std::uint64_t device) {
    std::ifstream table("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers;
        fields >> id >> parent >> numbers;
        if (numbers != wanted)
            continue;
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            return "";
        std::istringstream tail(line.substr(dash + 3));
        std::string type;
        tail >> type;
        return type;
    }
    return "";
}

// Disk file systems by their superblock magic, for devices the mount table does not list
// (a btrfs sub-volume has a device of its own).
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

bool IsDiskFileSystemType(std::string_view type) {
    static constexpr std::array<std::string_view, 18> kDisk{
        "ext2",  "ext3", "ext4",  "btrfs",   "xfs", "f2fs",    "jfs",      "vfat",     "msdos",
        "exfat", "ntfs", "ntfs3", "fuseblk", "zfs", "hfsplus", "reiserfs", "bcachefs", "nilfs2"};
    for (std::string_view disk : kDisk) {
        if (type == disk)
            return true;
    }
    return false;
}

bool OpenFolder::OnDiskFileSystem() const {
    const std::string type = MountedType(Device());
    if (!type.empty())
        return IsDiskFileSystemType(type);
    struct statfs info {};
    return ::fstatfs(handle_, &info) == 0 && IsDiskMagic(static_cast<unsigned long>(info.f_type));
}

int OpenFolder::ListRaw(void (*visit)(void*, const FolderEntry&), void* context) const {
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
            if (raw->d_type != DT_DIR) {
                struct stat info {};
                if (::fstatat(handle_, raw->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                    if (errno == ENOENT)
                        continue; // gone since the listing: nothing to count
                    return errno; // a folder that may be listed but not searched
                }
                entry.isFolder = S_ISDIR(info.st_mode);
                entry.length = entry.isFolder ? 0 : static_cast<std::int64_t>(info.st_size);
            }
            visit(context, entry);
        }
    }
}

} // namespace platform
