#include "platform/LineReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Platform.h"

namespace platform {

namespace {
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFile = 26;

// The first CR or end-of-file byte in [first, last), or last: two vectorised scans beat one
// scan that tests each byte twice.
const char* FindLineEnd(const char* first, const char* last) {
    const auto* cr = static_cast<const char*>(
        std::memchr(first, kCarriageReturn, static_cast<std::size_t>(last - first)));
    const char* end = cr != nullptr ? cr : last;
    const auto* eof = static_cast<const char*>(
        std::memchr(first, kEndOfFile, static_cast<std::size_t>(end - first)));
    return eof != nullptr ? eof : end;
}
} // namespace

#ifndef _WIN32 // the Windows file access is in win32/LineReaderWin32.cpp
LineReader::LineReader(const std::string& path, std::size_t blockSize)
    : path_(path), block_(blockSize) {
    // Non-blocking so that a fifo without a writer reads as empty instead of hanging.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
        if (errno == EAGAIN)
            return false;
        if (errno != EINTR)
            throw FileError(FileFailure("read", path_, errno));
    }
}

#endif

bool LineReader::Next(std::string_view& line) {
    carry_.clear();
    bool haveText = false;
    while (!atEnd_) {
        if (begin_ == end_ && !Refill()) {
            atEnd_ = true;
            break;
        }
        if (skipLineFeed_) {
            skipLineFeed_ = false;
            if (block_[begin_] == kLineFeed && ++begin_ == end_)
                continue;
        }
        const char* first = block_.data() + begin_;
        const char* last = block_.data() + end_;
        const char* stop = FindLineEnd(first, last);
        if (stop == last) { // the line goes on in the next block
            carry_.append(first, last);
            haveText = true;
            begin_ = end_;
            continue;
        }
        begin_ = static_cast<std::size_t>(stop - block_.data()) + 1;
        if (*stop == kEndOfFile)
            atEnd_ = true;
        else
            skipLineFeed_ = true;
        if (carry_.empty()) {
            line = std::string_view(first, static_cast<std::size_t>(stop - first));
        } else {
            carry_.append(first, stop);
            line = carry_;
        }
        line = Decoded(line);
        // Text cut off by the end-of-file byte is a line only when there is text.
        return *stop == kCarriageReturn || !line.empty();
    }
    // A last line without a line end.
    line = Decoded(carry_);
    return haveText && !carry_.empty();
}

} // namespace platform
