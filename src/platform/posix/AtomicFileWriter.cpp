#include "platform/AtomicFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string_view>
#include <utility>

#include "platform/Platform.h"
#include "platform/posix/SavePlace.h"

namespace platform {

namespace {
// A short name, so that the temporary fits beside a target whose name is as long as the file
// system allows; the dot keeps it out of sight in most listings.
constexpr const char* kTemporaryPrefix = ".vnh-";
constexpr int kNamingAttempts = 100;

// What stands at the place now: nothing (st_mode 0), or a regular file. Throws for anything
// else, so that a folder, a device or a fifo is never replaced.
struct stat ReplacedFile(const std::string& target, const posix::SavePlace& place) {
    struct stat existing {};
    if (::fstatat(place.folder.get(), place.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (S_ISDIR(existing.st_mode))
        throw FileError(FileFailure("write", target, EISDIR));
    if (!S_ISREG(existing.st_mode))
        throw FileError(FileFailure("write", target, "not a regular file"));
    return existing;
}

// A temporary of this writer that nobody has written for this long belongs to a save that was
// killed; a live save writes its temporary far more often.
constexpr std::time_t kLeftTemporaryAge = 10 * 60;
constexpr std::size_t kTemporaryNameLength = 15; // the prefix and ten letters

bool IsTemporaryName(std::string_view name) {
    return name.size() == kTemporaryNameLength && name.starts_with(kTemporaryPrefix);
}

// A save killed in the instant between naming its temporary and renaming it leaves that file;
// the next save in the folder removes it once it is surely nobody's.
void RemoveLeftTemporaries(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (entries == nullptr) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(entries)) {
        struct stat info {};
        if (IsTemporaryName(entry->d_name) &&
            ::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            now - info.st_mtime > kLeftTemporaryAge)
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

std::string TemporaryName(std::mt19937_64& random) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = kTemporaryPrefix;
    for (int i = 0; i < 10; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}
} // namespace

void AtomicFileWriter::CheckTarget(const std::string& target) {
    const posix::SavePlace place = posix::FindSavePlace(target);
    if (place.error == 0) // a folder still missing is made by the save, or it says why not
        (void)ReplacedFile(target, place);
}

// Everything after this works relative to the folder found here, so that a link swapped in on
// the way later cannot send the file anywhere else.
AtomicFileWriter::AtomicFileWriter(const std::string& target, const WriteFaults* faults,
                                   bool syncToDisk, Readers readers)
    : target_(target), faults_(faults), sync_(syncToDisk) {
    const posix::SavePlace place = posix::FindSavePlace(target);
    if (place.error != 0)
        throw FileError(FileFailure("write", target_, place.error));
    const struct stat replaced = ReplacedFile(target_, place);
    replacing_ = replaced.st_mode != 0;
    mode_ = replacing_ ? replaced.st_mode & 07777 : (readers == Readers::Everyone ? 0644 : 0600);
    owner_ = replaced.st_uid;
    group_ = replaced.st_gid;
    name_ = place.name;
    folder_ = ::openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0)
        throw FileError(FileFailure("write", target_, errno));
    try {
        RemoveLeftTemporaries(folder_);
        OpenTemporary();
        KeepAccessOfReplacedFile();
        buffer_.reserve(kBufferSize);
    } catch (...) {
        ::close(std::exchange(folder_, -1)); // no destructor runs for a writer never made
        throw;
    }
}

// An unnamed file where the file system allows it, so that a save killed on the way leaves
// nothing behind; a named one, readable by its owner only, elsewhere.
void AtomicFileWriter::OpenTemporary() {
    fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0)
        return;
    std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < kNamingAttempts && fd_ < 0; ++attempt) {
        const std::string name = TemporaryName(random);
        fd_ = ::openat(folder_, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            temporary_ = name;
        else if (errno != EEXIST)
            break;
    }
    if (fd_ < 0)
        Fail(errno);
}

// A replaced file keeps its mode, owner and group where it can (a new owner needs privileges);
// a new file gets the mode asked for, whatever the umask: a file for another user's service is of
// no use when that user cannot read it.
void AtomicFileWriter::KeepAccessOfReplacedFile() {
    if (!replacing_) {
        if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0)
            Fail(errno);
        return;
    }
    if (::faccessat(folder_, name_.c_str(), W_OK, 0) != 0)
        Fail(errno);
    (void)!::fchown(fd_, owner_, group_); // best effort: the mode below still applies
    if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0)
        Fail(errno);
}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
    if (folder_ >= 0)
        ::close(folder_);
}

std::size_t AtomicFileWriter::WriteSome(const char* data, std::size_t size) {
    for (;;) {
        const ssize_t put = ::write(fd_, data, size);
        if (put > 0)
            return static_cast<std::size_t>(put);
        if (put < 0 && errno == EINTR)
            continue;
        Fail(put < 0 ? errno : ENOSPC);
    }
}

// An unnamed file gets its name only now, just before it replaces the target.
void AtomicFileWriter::GiveTemporaryAName() {
    if (!temporary_.empty())
        return;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
        const std::string name = TemporaryName(random);
        int linked = ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) // no /proc: the privileged form may still work
            linked = ::linkat(fd_, "", folder_, name.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            temporary_ = name;
            return;
        }
        if (errno != EEXIST)
            Fail(errno);
    }
    Fail(EEXIST);
}

void AtomicFileWriter::Commit() {
    Flush();
    if (sync_ && ::fsync(fd_) != 0)
        Fail(errno);
    GiveTemporaryAName();
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0)
        Fail(errno);
    if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0)
        Fail(errno);
    temporary_.clear();
    if (sync_)
        SyncFolder();
}

// Only the folder's sync makes the rename itself durable: until then a crash may bring back
// the old file, so a failure here is a failure of the save.
void AtomicFileWriter::SyncFolder() {
    const int fault = faults_ != nullptr ? faults_->BeforeFolderSync() : 0;
    const int error = fault != 0 ? fault : (::fsync(folder_) == 0 ? 0 : errno);
    if (error != 0)
        throw FileError(FileFailure("write", target_,
                                    "the new file is in place, but its folder could not be "
                                    "synced to disk, so a crash may still undo the save (" +
                                        std::string(std::strerror(error)) + ")"));
}

void AtomicFileWriter::Discard() noexcept {
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (!temporary_.empty())
        ::unlinkat(folder_, temporary_.c_str(), 0);
    temporary_.clear();
}

} // namespace platform
