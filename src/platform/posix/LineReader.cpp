// The line reader's file access on Linux and other POSIX systems.

#include "platform/LineReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Platform.h"

namespace platform {

LineReader::LineReader(const std::string& path, std::size_t blockSize)
    : path_(path), block_(blockSize) {
    // Blocking reads: a pipe or a fifo is read to its end, however slowly it is fed.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throw FileError(FileFailure("read", path, errno));
}

LineReader::~LineReader() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool LineReader::Refill() {
    for (;;) {
        const ssize_t got = ::read(fd_, block_.data(), block_.size());
        if (got >= 0) {
            begin_ = 0;
            end_ = static_cast<std::size_t>(got);
            return got > 0;
        }
        if (errno != EINTR)
            throw FileError(FileFailure("read", path_, errno));
    }
}

} // namespace platform
