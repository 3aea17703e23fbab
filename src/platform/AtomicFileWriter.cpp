/*
 * On this system the constructor resolves links in the target and refuses a target that is not a
 * regular file or is not writable. It then creates a temporary beside the resolved file and gives
 * it the old file's permissions. WriteSome writes the buffered bytes, and Commit flushes, syncs,
 * closes and renames the temporary over the resolved file. Discard closes the temporary and
 * unlinks it.
 */
#include "platform/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/Internal.h"
#include "platform/Platform.h"

namespace platform {

namespace {

// The file a write to `target` really replaces: a link is followed, so the link stays.
std::string ResolveTarget(const std::string& target) {
    // weakly_canonical resolves the links in the part of the path that exists. On an error the
    // target is used as it was named.
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(target, error);
    return error ? target : resolved.string();
}

// Examples: "/x/y" gives "/x", "/a" gives "/", "a" gives ".".
std::string FolderOf(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}
} // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& target, bool syncToDisk)
    : target_(target), sync_(syncToDisk) {
    real_ = ResolveTarget(target);
    struct stat existing {};
    const bool exists = ::stat(real_.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        throw FileError(FileFailure("write", target_, S_ISDIR(existing.st_mode) ? EISDIR : EINVAL));
    if (exists && ::access(real_.c_str(), W_OK) != 0)
        throw FileError(FileFailure("write", target_, errno));

    // The temporary sits in the resolved file's folder, so the rename stays within one file
    // system. mkostemp replaces the X's.
    temporary_ = real_ + ".tmp-XXXXXX";
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        // Cleared so that Discard does not unlink the template name.
        temporary_.clear();
        throw FileError(FileFailure("write", target_, error));
    }
    // The new file keeps the permissions the old one had; a new one gets the usual 0666 & umask.
    mode_t mode = existing.st_mode & 07777;
    if (!exists) {
        // umask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0)
        Fail(errno);
    buffer_.reserve(kBufferSize);
}

std::size_t AtomicFileWriter::WriteSome(const char* data, std::size_t size) {
    for (;;) {
        // A write that returns 0 is failed as ENOSPC, and an interrupted one is retried.
        const ssize_t put = ::write(fd_, data, size);
        if (put > 0)
            return static_cast<std::size_t>(put);
        if (put < 0 && errno == EINTR)
            continue;
        Fail(put < 0 ? errno : ENOSPC);
    }
}

void AtomicFileWriter::Commit() {
    Flush();
    if (sync_ && ::fsync(fd_) != 0)
        Fail(errno);
    // fd_ is -1 before close, so Discard never closes the descriptor a second time.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0)
        Fail(errno);
    if (::rename(temporary_.c_str(), real_.c_str()) != 0)
        Fail(errno);
    // Cleared once renamed, so that Discard cannot unlink what is now the target.
    temporary_.clear();
    if (sync_) { // make the rename itself durable
        // A folder that cannot be opened or synced is not reported from here.
        const int folder = ::open(FolderOf(real_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
}

void AtomicFileWriter::Discard() noexcept {
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

} // namespace platform
