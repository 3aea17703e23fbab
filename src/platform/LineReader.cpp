// The line rules of the database file, the same on every system; each system's file opens the
// file and reads its bytes.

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
// Editors on Windows put it before UTF-8 text; it is no part of the time line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The first `byte` in [first, bound), else bound.
const char* Find(const char* first, const char* bound, char byte) {
    const auto* at =
        static_cast<const char*>(std::memchr(first, byte, static_cast<std::size_t>(bound - first)));
    return at != nullptr ? at : bound;
}
} // namespace

bool LineReader::ReadBlock() {
    begin_ = 0;
    end_ = ReadSome(block_.data(), blockSize_);
    if (end_ == 0)
        return false;
    if (!readAnything_) {
        readAnything_ = true;
        SkipByteOrderMark();
    }
    const void* endOfFile = std::memchr(block_.data(), kEndOfFile, end_);
    endOfFile_ = endOfFile != nullptr
                     ? static_cast<std::size_t>(static_cast<const char*>(endOfFile) - block_.data())
                     : end_;
    return true;
}

void LineReader::SkipByteOrderMark() {
    // A pipe may hand over the mark a byte at a time.
    while (end_ < kByteOrderMark.size() &&
           kByteOrderMark.starts_with(std::string_view(block_.data(), end_))) {
        const std::size_t got =
            ReadSome(block_.data() + end_, std::min(blockSize_, block_.size() - end_));
        if (got == 0)
            break;
        end_ += got;
    }
    if (std::string_view(block_.data(), end_).starts_with(kByteOrderMark)) {
        begin_ = kByteOrderMark.size();
        utf8Marked_ = true;
    }
}

// The bound is the block's first end-of-file byte, or its end: that byte is looked for once per
// block rather than once per line.
const char* LineReader::FindLineEnd(const char* first, const char* bound) {
    switch (lineEnds_) {
    case LineEnds::CrLf:
        return Find(first, bound, kCarriageReturn);
    case LineEnds::Lf:
        return Find(first, bound, kLineFeed);
    case LineEnds::Unknown:
        break;
    }
    const char* carriageReturn = Find(first, bound, kCarriageReturn);
    const char* lineFeed = Find(first, carriageReturn, kLineFeed);
    if (lineFeed != carriageReturn)
        lineEnds_ = LineEnds::Lf;
    else if (carriageReturn != bound)
        lineEnds_ = LineEnds::CrLf;
    return lineFeed;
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
        if (begin_ == end_) {
            if (!ReadBlock()) {
                atEnd_ = true;
                break;
            }
            continue; // a block may hold nothing but a byte-order mark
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
        else if (*stop == kCarriageReturn)
            skipLineFeed_ = true;
        if (carry_.empty()) {
            line = std::string_view(first, static_cast<std::size_t>(stop - first));
        } else {
            carry_.append(first, stop);
            line = carry_;
        }
        // A file of LF line ends that an editor mixed CR LF into: the CR ends the line too, or
        // its count would not read and the folder would be lost.
        if (lineEnds_ == LineEnds::Lf && *stop == kLineFeed && line.ends_with(kCarriageReturn))
            line.remove_suffix(1);
        CheckNames(line);
        line = Decoded(line);
        // Text cut off by the end-of-file byte is a line only when there is text.
        if (*stop == kEndOfFile && line.empty())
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
