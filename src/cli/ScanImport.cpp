/*
 * Opens a file written by another disk-usage tool, tells its kind from its first bytes, and hands
 * it to the JSON-export or du reader. The readers share one ByteSource, which reads the file in
 * blocks: Peek looks at the next bytes without moving past them, so KindOf can look before a
 * reader starts, and NextLine gives out one line at a time. CheckRoot, RootPath, Damaged and
 * TimeTextOf are the pieces both readers use to check the scanned folder, name the drive's root,
 * word errors and write the moment.
 */
#include "cli/ScanImport.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cli/ScanSource.h"
#include "database/TDataBase.h"
#include "platform/Platform.h"

namespace cli {

namespace scan {

namespace {
// Each read asks for 1 MiB; NextLine appends a line piece by piece, so a line need not fit in one
// block.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

// Names are UTF-8 inside the program; a narrow path means the ANSI code page on Windows.
std::filesystem::path HostPathOf(const std::string& text) {
    // Building the path from a u8string makes the bytes count as UTF-8 and not as the narrow code
    // page.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// "/data/" and "/data" name one folder; "/" stays itself.
std::string_view WithoutTrailingSeparators(std::string_view path) {
    // Stops at one character so "/" stays, and before a ':' so "C:\" keeps its separator;
    // "/data//" becomes "/data".
    while (path.size() > 1 && platform::IsPathSeparator(path.back()) &&
           path[path.size() - 2] != ':')
        path.remove_suffix(1);
    return path;
}

// The folder as the system resolves it (links followed), or empty where it cannot.
std::string Resolved(const std::string& path) {
    std::error_code error;
    // The error_code form does not throw; a path that does not exist gives an empty string here.
    const std::filesystem::path canonical = std::filesystem::canonical(HostPathOf(path), error);
    if (error)
        return {};
    const auto text = canonical.u8string();
    return std::string(text.begin(), text.end());
}
} // namespace

ByteSource::ByteSource(const std::string& file)
    : file_(file), in_(HostPathOf(file), std::ios::binary), buffer_(kBlockSize) {
    // A failed open may leave errno at 0, so ENOENT stands in for the reason.
    if (!in_.is_open())
        throw platform::FileError(platform::FileFailure("open", file, errno ? errno : ENOENT));
}

bool ByteSource::Fill() {
    if (!in_)
        return false;
    // errno is cleared so that a value left from an earlier call is not reported with this read.
    errno = 0;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    // A short last read sets only eof and fail, so only bad counts as an error; gcount tells how
    // many bytes came.
    if (in_.bad())
        throw platform::FileError(platform::FileFailure("read", file_, errno ? errno : EIO));
    at_ = 0;
    end_ = static_cast<std::size_t>(in_.gcount());
    return end_ > 0;
}

std::string_view ByteSource::Peek(std::size_t count) {
    if (at_ == end_)
        Fill();
    return {buffer_.data() + at_, std::min(count, end_ - at_)};
}

bool ByteSource::NextLine(std::string& line) {
    line.clear();
    // A last line without a newline is still returned; false comes only when no bytes are left.
    if (AtEnd())
        return false;
    while (!AtEnd()) {
        const char* from = buffer_.data() + at_;
        const void* found = std::memchr(from, '\n', end_ - at_);
        const std::size_t length =
            found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - from)
                             : end_ - at_;
        line.append(from, length);
        at_ += length;
        // consumed_ gives the byte position that messages about a JSON export name.
        consumed_ += length;
        if (found != nullptr) {
            Advance();
            return true;
        }
    }
    return true;
}

void CheckRoot(const std::string& file, std::string_view scanned, const ScanTarget& target) {
    // An empty hostRoot means the drive is not present, so nothing can be compared.
    if (target.hostRoot.empty())
        throw ScanFormatError(file + " is a scan of " + std::string(scanned) + ", and drive " +
                              target.letter +
                              " is not present: a scan is taken in only as the drive's root "
                              "folder (nothing was imported)");
    const std::string_view root = WithoutTrailingSeparators(target.hostRoot);
    const std::string_view given = WithoutTrailingSeparators(scanned);
    if (given == root)
        return;
    // When the texts differ, both paths are resolved, so a scan taken through a link to the root
    // still matches; the empty check keeps two unresolvable paths from matching as "" == "".
    const std::string resolvedRoot = Resolved(std::string(root));
    if (!resolvedRoot.empty() && Resolved(std::string(given)) == resolvedRoot)
        return;
    throw ScanFormatError(file + " is a scan of " + std::string(scanned) + ", not of " +
                          std::string(root) + ", the root folder of drive " + target.letter +
                          "; it cannot be part of the history of drive " + target.letter +
                          " (nothing was imported)");
}

std::string RootPath(const ScanTarget& target) {
    std::string path;
    // The root is always "c:" lowered, e.g. 'C' -> "c:", whatever nameCase the drive uses.
    database::StoredNameInto(path, std::string(1, target.letter) + ":",
                             database::NameCase::Lowered);
    return path;
}

ScanFormatError Damaged(const std::string& file, std::string_view where, std::string_view why) {
    return ScanFormatError(file + ": " + std::string(where) + ": " + std::string(why) +
                           " (nothing was imported)");
}

std::string TimeTextOf(std::int64_t moment) {
    return platform::DateTimeText(platform::LocalFileTime(static_cast<std::time_t>(moment)));
}

} // namespace scan

namespace {
enum class Kind { JsonExport, DuOutput, Other };

// Told by the first bytes: an export is a JSON array; du begins a line with its size (a
// number, or 4.0K and the like without -b or -B1) and a tab; a database file begins with its
// time line or a drive's path, never with a digit.
Kind KindOf(std::string_view first) {
    std::size_t at = 0;
    // Leading whitespace is skipped, so an export that begins with blank lines is still found by
    // its '['.
    while (at < first.size() &&
           (first[at] == ' ' || first[at] == '\n' || first[at] == '\r' || first[at] == '\t'))
        ++at;
    if (at < first.size() && first[at] == '[')
        return Kind::JsonExport;
    // Only the first line within the peeked bytes counts: "4096\t/data" and "4.0K\t/data" both
    // count as du output, and the second is then rejected by SplitLine.
    const std::string_view line = first.substr(0, first.find('\n'));
    if (!line.empty() && line.front() >= '0' && line.front() <= '9' &&
        line.find('\t') != std::string_view::npos)
        return Kind::DuOutput;
    return Kind::Other;
}
} // namespace

std::optional<ReadScanResult> ReadForeignScan(const std::string& file, const ScanTarget& target,
                                              const std::optional<std::int64_t>& at) {
    scan::ByteSource source(file);
    const Kind kind = KindOf(source.Peek(64));
    if (kind == Kind::Other)
        return std::nullopt;
    // The file's modification time is the moment used when neither at nor the export gives one.
    const scan::Moments moments{at, platform::Probe(file).modified};
    switch (kind) {
    case Kind::JsonExport:
        return scan::ReadJsonExport(source, target, moments);
    case Kind::DuOutput:
        return scan::ReadDuOutput(source, target, moments);
    case Kind::Other:
        break;
    }
    return std::nullopt;
}

} // namespace cli
