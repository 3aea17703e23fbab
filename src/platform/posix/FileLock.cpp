#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Platform.h"

namespace platform {

FileLock::FileLock(const std::string& lockFile) {
    // Never through a link: one planted in a shared folder would have root create a file
    // wherever it points. Readable by all, like the file it guards; it holds nothing.
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        throw FileError(FileFailure("lock", lockFile, errno));
    int locked;
    do
        locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        throw FileError(FileFailure("lock", lockFile, error));
    }
    handle_ = fd;
}

FileLock::~FileLock() {
    // Closing the last descriptor of the open file releases its lock.
    ::close(static_cast<int>(handle_));
}

} // namespace platform
