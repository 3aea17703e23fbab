#pragma once
// Streams a text file line by line with the database file's line rules. The file's first line end
// decides how its lines end:
// - a CR (the file as written, CR LF): a line ends at CR LF or at a lone CR; a lone LF stays in
//   the line;
// - a lone LF (a file written by a script or an editor, or converted by a checkout): a line ends
//   at LF, and a CR stays in the line.
// Either way the byte 26 ends the file, a UTF-8 byte-order mark at its start is skipped, a last
// line needs no line end, and a final line end brings no empty line after it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Reads a file in large blocks, to its end also when it is a pipe. Throws FileError naming the
// file and the reason when it cannot be opened or read, or when a line holds a name longer
// than kLongestName: the text between two backslashes, or between one and the line's start or
// end (the last name of an entry line holds its "=" and count too).
//
// A line may be of any length: a deep folder tree makes paths of megabytes, and every path a walk
// writes must read back. A line is held only while it is read, so memory stays in proportion to
// the longest line the file really holds; text without line ends or backslashes (/dev/zero) is
// refused once it passes the longest name.
class LineReader {
public:
    // Far above the longest name of any file system (255 UTF-16 units, at most 765 bytes of
    // UTF-8); a longer name is no folder name.
    static constexpr std::size_t kLongestName = std::size_t{64} << 10;

    // The least room for a block: the file's first bytes are gathered there until they show
    // whether they are a byte-order mark, however small the blocks read.
    static constexpr std::size_t kSmallestBlock = 4;

    explicit LineReader(const std::string& path, std::size_t blockSize = 1 << 20);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader();

    // The next line, valid until the next call; false at the end of the file.
    bool Next(std::string_view& line);
    // Whether the file held no byte at all; known once Next has returned false.
    [[nodiscard]] bool WasEmpty() const { return !readAnything_; }

private:
    enum class LineEnds { Unknown, CrLf, Lf };

    // Reads the next block and finds its first end-of-file byte; false at the end of the file.
    bool ReadBlock();
    // Reads the file's first bytes and steps over a byte-order mark among them.
    void SkipByteOrderMark();
    // The end of the line that starts at `first`: its first line end before `bound`, else bound.
    // The first line end of the file decides lineEnds_.
    const char* FindLineEnd(const char* first, const char* bound);
    // Reads up to `room` bytes to `at`, blocking until at least one is there; 0 at the end of the
    // file. One implementation per system.
    std::size_t ReadSome(char* at, std::size_t room);
    // Throws when a name of the line read so far, `text`, is longer than kLongestName. Each
    // byte is looked at once however often the line grows; a line no longer than the longest
    // name is not looked at.
    void CheckNames(std::string_view text);
    // The line in the program's encoding (UTF-8): on Windows a file of an older 8-bit program
    // is in the ANSI code page and is converted; elsewhere the bytes are the names.
    std::string_view Decoded(std::string_view line);

    std::string path_;
#ifdef _WIN32
    void* file_ = nullptr; // a HANDLE
    enum class Encoding { Unknown, Utf8, Ansi } encoding_ = Encoding::Unknown;
    std::string decoded_;
#else
    int fd_ = -1;
#endif
    std::size_t blockSize_; // bytes read at a time
    std::vector<char> block_;
    std::size_t begin_ = 0;        // first unread byte in block_
    std::size_t end_ = 0;          // bytes in block_
    std::string carry_;            // a line that crosses blocks
    std::size_t endOfFile_ = 0;    // the first byte 26 in block_, or end_
    std::size_t namesChecked_ = 0; // bytes of the current line CheckNames has looked at
    std::size_t nameStart_ = 0;    // where the current line's last name so far begins
    LineEnds lineEnds_ = LineEnds::Unknown;
    bool skipLineFeed_ = false;
    bool atEnd_ = false;
    bool readAnything_ = false;
    bool utf8Marked_ = false; // the file began with a UTF-8 byte-order mark
    std::uint64_t lines_ = 0; // lines handed out so far
};

#ifndef _WIN32
inline std::string_view LineReader::Decoded(std::string_view line) {
    return line;
}
#endif

} // namespace platform
