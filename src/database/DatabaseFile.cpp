// The database file: a "Time=" line, then one "path=count" line per folder, each ended by CR LF
// (read also with LF line ends: see LineReader). Between the two, "Key=value" lines describe the
// base: "Count=disk" for a base of bytes on disk, and "Exclude=PATTERN=", one per exclusion
// pattern. Older readers split a line at its last '=' and skip a line without a count after it,
// so these lines are skipped there, whatever a pattern holds.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <stdexcept>

#include "database/NumberReader.h"
#include "database/TDataBase.h"
#include "platform/AtomicFileWriter.h"
#include "platform/LineReader.h"
#include "platform/Platform.h"

namespace {
constexpr std::string_view kTimePrefix = "Time=";
// Which count the file holds, on the line after the time line: "Count=disk" for the bytes the
// files occupy on the disk. Older readers skip it, as a line without a number; a file without
// it holds file lengths.
constexpr std::string_view kCountPrefix = "Count=";
// The exclusion patterns the base was walked with, one a line ("Exclude=PATTERN="): the '=' at
// the end leaves no number after the last '=', so older readers skip them whatever they hold.
constexpr std::string_view kExcludePrefix = "Exclude=";
constexpr std::string_view kNotADatabase = "not a database file";
// Lines of real files are longer ("c:\\x=0" and its line end are 8 bytes); shorter lines just
// make the lists grow as usual.
constexpr std::size_t kShortestLikelyLine = 16;
// A file loaded by mistake (a video) must not make the reader ask for gigabytes up front.
constexpr std::int64_t kMostRoomReserved = std::int64_t{256} << 20;

} // namespace

class TDatabaseReader {
public:
    static void Read(TDataBase& base, const std::string& fileName, const platform::FileInfo& file) {
        platform::LineReader reader(fileName);
        // Room for the largest base the file can hold. Pages that are never written are never
        // taken from the system, so the room costs nothing, and the lists never move while they
        // grow.
        const auto bytes =
            static_cast<std::size_t>(std::clamp<std::int64_t>(file.size, 0, kMostRoomReserved));
        base.folders_.reserve(bytes / kShortestLikelyLine, bytes);
        base.sizes_.reserve(bytes / kShortestLikelyLine);
        std::string_view line;
        const bool any = reader.Next(line);
        const bool timed = any && line.starts_with(kTimePrefix);
        if (timed) {
            base.timeText_ = line.substr(kTimePrefix.size());
            if (ReadHeaderLines(base, fileName, reader, line))
                AddEntry(base, line);
        } else {
            // Without a time line the file's own time stands in, and its first line is an entry.
            base.timeText_ = platform::DateTimeText(platform::LocalFileTime(file.modified));
            base.moment_ = file.modified;
            platform::ProcessMessages();
            if (any)
                AddEntry(base, line);
        }
        while (reader.Next(line)) {
            platform::ProcessMessages();
            AddEntry(base, line);
        }
        // Text that is neither headed by a time nor holds one entry is something else (a
        // program, random bytes, a video whose first byte ends the file): taken as an empty
        // base, every folder would seem deleted.
        if (!timed && base.size() == 0)
            throw NotADatabase(fileName, reader.WasEmpty());
    }

private:
    // A line that describes the base rather than a folder: its key, the text before its first
    // '=', is not empty and holds neither the drive's ':' nor a '\\', as every folder path does.
    static bool IsHeaderLine(std::string_view line) {
        const std::size_t equals = line.find('=');
        return equals != std::string_view::npos && equals > 0 &&
               line.substr(0, equals).find_first_of(":\\") == std::string_view::npos;
    }

    // Reads the lines between the time line and the first folder, keeping the exclusion
    // patterns and passing over keys it does not know. True when it stopped at a folder line,
    // left in `line`.
    static bool ReadHeaderLines(TDataBase& base, const std::string& fileName,
                                platform::LineReader& reader, std::string_view& line) {
        while (reader.Next(line)) {
            platform::ProcessMessages();
            if (!IsHeaderLine(line))
                return true;
            if (line.starts_with(kCountPrefix))
                ReadCountLine(base, fileName, line.substr(kCountPrefix.size()));
            else if (line.starts_with(kExcludePrefix) && line.size() > kExcludePrefix.size() &&
                     line.back() == '=')
                base.exclusions_.emplace_back(
                    line.substr(kExcludePrefix.size(), line.size() - kExcludePrefix.size() - 1));
        }
        return false;
    }

    // A save always writes its time line, so an empty file is a copy cut short or a download
    // that failed, never a base.
    static platform::FileError NotADatabase(const std::string& fileName, bool empty) {
        if (empty)
            return platform::FileError(fileName + " is empty: " + std::string(kNotADatabase));
        return platform::FileError(platform::FileFailure("read", fileName, kNotADatabase));
    }

    static void ReadCountLine(TDataBase& base, const std::string& fileName, std::string_view word) {
        const auto measure = database::MeasureOfWord(word);
        // Read as file lengths, another count would show changes that never happened.
        if (!measure)
            throw platform::FileError(platform::FileFailure(
                "read", fileName,
                "it holds a count this version does not know (" + std::string(word) + ")"));
        base.measure_ = *measure;
    }

    // "path=count", split at the last "="; a line without one, or without a count, is skipped.
    static void AddEntry(TDataBase& base, std::string_view line) {
        const std::size_t equals = line.rfind('=');
        if (equals == std::string_view::npos)
            return;
        if (const auto count = database::ParseCount(line.substr(equals + 1)))
            base.Append(line.substr(0, equals), *count);
    }
};

std::optional<database::Measure> TDataBase::MeasureOfFile(const std::string& fileName) {
    try {
        if (platform::Probe(fileName).kind != platform::EntryKind::File)
            return std::nullopt;
        platform::LineReader reader(fileName);
        std::string_view line;
        if (!reader.Next(line) || !line.starts_with(kTimePrefix))
            return database::Measure::Length;
        if (reader.Next(line) && line.starts_with(kCountPrefix))
            return database::MeasureOfWord(line.substr(kCountPrefix.size()));
        return database::Measure::Length;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::unique_ptr<TDataBase> TDataBase::CreateLoad(const std::string& fileName, IfMissing ifMissing) {
    std::unique_ptr<TDataBase> base(new TDataBase);
    const platform::FileInfo info = platform::Probe(fileName);
    if (info.kind == platform::EntryKind::File)
        TDatabaseReader::Read(*base, fileName, info);
    else if (ifMissing == IfMissing::Fail)
        throw platform::FileError(platform::FileFailure(
            "read", fileName, info.kind == platform::EntryKind::Folder ? EISDIR : ENOENT));
    return base;
}

namespace {
// A byte that ends a line when read back would split the line written from `start` on: it is
// written as '?'. A file the reader took in with the other line ends keeps such bytes in its
// lines (a lone LF in a file of CR LF ends).
void MaskLineEnds(std::string& out, std::size_t start) {
    for (std::size_t i = start; i < out.size(); ++i) {
        if (out[i] == '\r' || out[i] == '\n' || out[i] == '\x1a')
            out[i] = '?';
    }
}

// The entry line of a path already at the end of `out` from `start` on.
void EndEntryLine(std::string& out, std::size_t start, TDataBase::Count size) {
    MaskLineEnds(out, start);
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, size);
    out.push_back('=');
    out.append(digits, result.ptr);
    out.append("\r\n");
}
} // namespace

void TDataBase::WriteText(const std::function<void(std::string_view)>& sink) const {
    constexpr std::size_t kChunk = 1 << 20;
    std::string chunk;
    chunk.reserve(kChunk + 4096);
    chunk.append(kTimePrefix).append(timeText_);
    MaskLineEnds(chunk, kTimePrefix.size());
    chunk.append("\r\n");
    if (measure_ != database::Measure::Length)
        chunk.append(kCountPrefix).append(database::MeasureWord(measure_)).append("\r\n");
    for (const std::string& pattern : exclusions_) {
        const std::size_t start = chunk.size();
        chunk.append(kExcludePrefix).append(pattern);
        MaskLineEnds(chunk, start);
        chunk.append("=\r\n");
    }
    TFolderList::PathWriter paths(folders_);
    for (std::size_t i = 0; i < size(); ++i) {
        platform::ProcessMessages();
        const std::size_t start = chunk.size();
        chunk.append(paths.Path(i));
        EndEntryLine(chunk, start, sizes_[i]);
        if (chunk.size() >= kChunk) {
            sink(chunk);
            chunk.clear();
        }
    }
    sink(chunk);
}

void TDataBase::SaveToFile(const std::string& fileName, const platform::WriteFaults* faults) const {
    platform::CreateFolders(platform::FolderPart(fileName));
    platform::AtomicFileWriter writer(fileName, faults);
    WriteText([&writer](std::string_view text) { writer.Write(text); });
    writer.Commit();
}
