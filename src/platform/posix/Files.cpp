// Whole-file work and drive space on POSIX systems.

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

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

std::string ReadFileStart(const std::string& path, std::size_t most) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        throw FileError(FileFailure("read", path, errno));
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

void RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0)
        throw FileError(FileFailure("remove", path, errno));
}

} // namespace platform
