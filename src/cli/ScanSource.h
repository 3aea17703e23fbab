#pragma once
// What the readers of other tools' scans share: the file read in large blocks, byte by byte or
// line by line, and the rules that turn a scan's folders into a drive's stored paths.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ScanImport.h"

namespace cli::scan {

// A file read in large blocks to its end, also when it is a pipe. Throws platform::FileError
// naming the file and the reason when it cannot be opened or read.
class ByteSource {
public:
    explicit ByteSource(const std::string& file);

    [[nodiscard]] const std::string& File() const { return file_; }
    // Up to `count` of the first bytes, none consumed; only before anything is consumed.
    [[nodiscard]] std::string_view Peek(std::size_t count);
    [[nodiscard]] bool AtEnd() { return at_ == end_ && !Fill(); }
    // The byte at hand; only when not AtEnd().
    [[nodiscard]] char Current() const { return buffer_[at_]; }
    void Advance() {
        ++at_;
        ++consumed_;
    }
    // How many bytes have been consumed: the place an error is told at.
    [[nodiscard]] std::uint64_t Consumed() const { return consumed_; }
    // The next line without its LF; false at the end of the file.
    bool NextLine(std::string& line);

private:
    bool Fill();

    std::string file_;
    std::ifstream in_;
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    std::uint64_t consumed_ = 0;
};

// The bytes of a ByteSource as an input iterator, for the JSON parser.
class ByteIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    ByteIterator() = default; // the end
    explicit ByteIterator(ByteSource& source) : source_(&source) {}
    char operator*() const { return source_->Current(); }
    ByteIterator& operator++() {
        source_->Advance();
        return *this;
    }
    void operator++(int) { source_->Advance(); }
    // Only ever compared with the end: equal once the source is used up.
    bool operator==(const ByteIterator& other) const { return AtEnd() == other.AtEnd(); }

private:
    [[nodiscard]] bool AtEnd() const { return source_ == nullptr || source_->AtEnd(); }
    ByteSource* source_ = nullptr;
};

// The scan's root folder, `scanned`, must be the drive's: throws ScanFormatError otherwise.
void CheckRoot(const std::string& file, std::string_view scanned, const ScanTarget& target);

// The stored path of the drive's root ("c:").
[[nodiscard]] std::string RootPath(const ScanTarget& target);

// "FILE: at WHERE: WHY", the shape of every message about a damaged scan.
[[nodiscard]] ScanFormatError Damaged(const std::string& file, std::string_view where,
                                      std::string_view why);

// The time text of `moment`, as a database file written then would hold it.
[[nodiscard]] std::string TimeTextOf(std::int64_t moment);

// The readers, each of a source whose first bytes showed its kind. `fallbackMoment` stands where
// the scan records no moment of its own.
struct Moments {
    std::optional<std::int64_t> at; // the user's: stands before any other
    std::int64_t fallback = 0;      // the file's modification time
};
[[nodiscard]] ReadScanResult ReadJsonExport(ByteSource& source, const ScanTarget& target,
                                            const Moments& moments);
[[nodiscard]] ReadScanResult ReadDuOutput(ByteSource& source, const ScanTarget& target,
                                          const Moments& moments);

} // namespace cli::scan
