// Whole-file work and drive space on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Platform.h"

namespace platform {

namespace {
// Closes a descriptor whatever way the read ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};
} // namespace

namespace {
// Up to `most` bytes of the open file `file` (named `path`), from where it stands.
std::string ReadUpTo(const Descriptor& file, const std::string& path, std::size_t most) {
    std::string text;
    constexpr std::size_t kBlock = 1 << 20;
    while (text.size() < most) {
        const std::size_t start = text.size();
        const std::size_t wanted = std::min(kBlock, most - start);
        text.resize(start + wanted);
        const ssize_t got = ::read(file.get(), text.data() + start, wanted);
        if (got < 0 && errno == EINTR) {
            text.resize(start);
            continue;
        }
        if (got < 0)
            throw FileError(FileFailure("read", path, errno));
        text.resize(start + static_cast<std::size_t>(got));
        if (got == 0)
            break;
    }
    return text;
}
} // namespace

std::string ReadFileStart(const std::string& path, std::size_t most) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        throw FileError(FileFailure("read", path, errno));
    return ReadUpTo(file, path, most);
}

std::string ReadRegularFileStart(const std::string& path, std::size_t most) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0)
        throw FileError(FileFailure("read", path, errno));
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw FileError(FileFailure("read", path, errno));
    if (!S_ISREG(status.st_mode))
        throw FileError(FileFailure("read", path, "it is not a regular file"));
    return ReadUpTo(file, path, most);
}

void RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0)
        throw FileError(FileFailure("remove", path, errno));
}

} // namespace platform
