// The line rules of the database file, the same on every system; each system's file opens and
// reads the blocks.

#include "platform/LineReader.h"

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

void LineReader::CheckLength(std::size_t length) const {
    if (length > kLongestLine)
        throw FileError(path_ + ": line " + std::to_string(lines_ + 1) +
                        " is longer than 1 MiB: not a database file");
}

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
            CheckLength(carry_.size());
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
        CheckLength(line.size());
        line = Decoded(line);
        // Text cut off by the end-of-file byte is a line only when there is text.
        if (*stop != kCarriageReturn && line.empty())
            return false;
        ++lines_;
        return true;
    }
    // A last line without a line end.
    line = Decoded(carry_);
    if (!haveText || carry_.empty())
        return false;
    ++lines_;
    return true;
}

} // namespace platform
