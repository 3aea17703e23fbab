// The line rules of the database file, the same on every system; each system's file opens and
// reads the blocks.

#include "platform/LineReader.h"

#include <algorithm>
#include <cstring>

#include "platform/Platform.h"

namespace platform {

namespace {
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFile = 26;
constexpr char kNameSeparator = '\\';

// The first CR in [first, bound), else bound. The bound is the block's first end-of-file byte,
// or its end: that byte is looked for once per block rather than once per line.
const char* FindLineEnd(const char* first, const char* bound) {
    const auto* cr = static_cast<const char*>(
        std::memchr(first, kCarriageReturn, static_cast<std::size_t>(bound - first)));
    return cr != nullptr ? cr : bound;
}
} // namespace

bool LineReader::ReadBlock() {
    if (!Refill())
        return false;
    readAnything_ = true;
    const void* endOfFile = std::memchr(block_.data(), kEndOfFile, end_);
    endOfFile_ = endOfFile != nullptr
                     ? static_cast<std::size_t>(static_cast<const char*>(endOfFile) - block_.data())
                     : end_;
    return true;
}

void LineReader::CheckNames(std::string_view text) {
    if (text.size() <= kLongestName)
        return;
    for (std::size_t at = namesChecked_;; ++at) {
        at = std::min(text.find(kNameSeparator, at), text.size());
        if (at - nameStart_ > kLongestName)
            throw FileError(path_ + ": line " + std::to_string(lines_ + 1) +
                            " holds a name longer than " + std::to_string(kLongestName >> 10) +
                            " KiB: not a database file");
        if (at == text.size())
            break;
        nameStart_ = at + 1;
    }
    namesChecked_ = text.size();
}

bool LineReader::Next(std::string_view& line) {
    carry_.clear();
    namesChecked_ = nameStart_ = 0;
    bool haveText = false;
    while (!atEnd_) {
        if (begin_ == end_ && !ReadBlock()) {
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
        const char* stop = FindLineEnd(first, block_.data() + endOfFile_);
        if (stop == last) { // the line goes on in the next block
            carry_.append(first, last);
            CheckNames(carry_);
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
        CheckNames(line);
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
