// The line reader's file access on Linux and other POSIX systems.

#include "platform/LineReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Platform.h"

namespace platform {

LineReader::LineReader(const std::string& path, std::size_t blockSize)
    : path_(path), blockSize_(blockSize), block_(std::max(blockSize, kSmallestBlock)) {
    // Blocking reads: a pipe or a fifo is read to its end, however slowly it is fed.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throw FileError(FileFailure("read", path, errno));
}

LineReader::~LineReader() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t LineReader::ReadSome(char* at, std::size_t room) {
    for (;;) {
        const ssize_t got = ::read(fd_, at, room);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw FileError(FileFailure("read", path_, errno));
    }
}

} // namespace platform
