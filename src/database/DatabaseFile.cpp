// The database file: a "Time=" line, then one "path=count" line per folder, each ended by CR LF
// (read also with LF line ends: see LineReader).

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
    // A save always writes its time line, so an empty file is a copy cut short or a download
    // that failed, never a base.
    static platform::FileError NotADatabase(const std::string& fileName, bool empty) {
        if (empty)
            return platform::FileError(fileName + " is empty: " + std::string(kNotADatabase));
        return platform::FileError(platform::FileFailure("read", fileName, kNotADatabase));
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
// The entry line of a path already at the end of `out` from `start` on.
void EndEntryLine(std::string& out, std::size_t start, TDataBase::Count size) {
    // A byte that ends a line when read back would split the entry; it is written as '?'.
    for (std::size_t i = start; i < out.size(); ++i) {
        if (out[i] == '\r' || out[i] == '\n' || out[i] == '\x1a')
            out[i] = '?';
    }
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
    chunk.append(kTimePrefix).append(timeText_).append("\r\n");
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
