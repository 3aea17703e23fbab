// The output of du, one folder a line ("SIZE<TAB>PATH"), each folder after its sub-folders and the
// scanned folder last. Without -S a line holds the folder's whole subtree, and the folder's own
// bytes are what its sub-folders' lines leave; with -S it holds the folder's own already.

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "cli/ScanSource.h"
#include "database/TDataBase.h"
#include "util/ByteCounts.h"

namespace cli::scan {

namespace {
struct DuLine {
    std::int64_t size;
    std::string path; // below the scanned folder, without its leading '/'; "" for that folder
};

struct ChildSum {
    util::WideCount bytes = 0;
    std::size_t firstLine = 0; // of the first sub-folder, for a message
};

std::string LineWhere(std::size_t index) {
    return "line " + std::to_string(index + 1);
}

// "4096\t/data/x": the size, and the path as du wrote it.
std::pair<std::int64_t, std::string_view> SplitLine(const std::string& file, std::size_t index,
                                                    std::string_view line) {
    const std::size_t tab = line.find('\t');
    if (line.empty())
        throw Damaged(file, LineWhere(index), "an empty line, where du writes a folder");
    if (tab == std::string_view::npos || tab + 1 == line.size())
        throw Damaged(file, LineWhere(index),
                      "no folder after the size (du writes SIZE, a tab "
                      "and the folder)");
    std::int64_t size = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + tab, size);
    if (error != std::errc() || end != line.data() + tab || line.front() == '-')
        throw Damaged(file, LineWhere(index),
                      "\"" + std::string(line.substr(0, tab)) +
                          "\" is not a whole number of bytes (du -b or du -B1 writes those)");
    return {size, line.substr(tab + 1)};
}

std::vector<DuLine> ReadLines(ByteSource& source, const ScanTarget& target) {
    std::vector<std::pair<std::int64_t, std::string>> raw;
    std::string line;
    while (source.NextLine(line)) {
        auto [size, path] = SplitLine(source.File(), raw.size(), line);
        raw.emplace_back(size, std::string(path));
    }
    if (raw.empty())
        throw Damaged(source.File(), LineWhere(0), "no folder");
    const std::string root = raw.back().second;
    CheckRoot(source.File(), root, target);
    // Below "/" a path is "/x"; below "/data" or "/data/" it is "/data/x".
    const std::string prefix = root.back() == '/' ? root : root + "/";
    std::vector<DuLine> lines;
    lines.reserve(raw.size());
    for (std::size_t i = 0; i + 1 < raw.size(); ++i) {
        std::string& path = raw[i].second;
        if (path == root)
            throw Damaged(source.File(), LineWhere(i),
                          "the scanned folder comes before the last line (several scans in one "
                          "file?)");
        if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
            throw Damaged(source.File(), LineWhere(i),
                          path + " is not below " + root + ", the folder of the last line");
        lines.push_back({raw[i].first, path.substr(prefix.size())});
    }
    lines.push_back({raw.back().first, ""});
    return lines;
}

// The folder a path lies in: "" (the scanned folder) for a top-level one.
std::string_view ParentOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// Each folder's own bytes if the lines hold subtree totals; none when a folder holds less than
// its sub-folders, which only du -S writes.
std::optional<std::vector<std::int64_t>> OwnOfTotals(const std::string& file,
                                                     const std::vector<DuLine>& lines) {
    std::unordered_map<std::string_view, ChildSum> open;
    std::vector<std::int64_t> own;
    own.reserve(lines.size());
    bool fits = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const DuLine& line = lines[i];
        util::WideCount children = 0;
        if (const auto found = open.find(line.path); found != open.end()) {
            children = found->second.bytes;
            open.erase(found);
        }
        fits = fits && children <= line.size;
        own.push_back(static_cast<std::int64_t>(line.size - children));
        if (i + 1 < lines.size()) {
            ChildSum& sum = open.try_emplace(ParentOf(line.path), ChildSum{0, i}).first->second;
            sum.bytes += line.size;
        }
    }
    if (!open.empty()) {
        std::size_t first = lines.size();
        for (const auto& [path, sum] : open)
            first = std::min(first, sum.firstLine);
        throw Damaged(file, LineWhere(first),
                      "the folder it lies in has no line after it (du writes each folder after "
                      "its sub-folders)");
    }
    if (!fits)
        return std::nullopt;
    return own;
}

std::string StoredPath(const ScanTarget& target, std::string_view path) {
    std::string stored = RootPath(target);
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        stored.push_back('\\');
        database::StoredNameInto(stored, path.substr(0, slash), target.nameCase);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return stored;
}
} // namespace

ReadScanResult ReadDuOutput(ByteSource& source, const ScanTarget& target, const Moments& moments) {
    const std::vector<DuLine> lines = ReadLines(source, target);
    std::optional<std::vector<std::int64_t>> own = OwnOfTotals(source.File(), lines);
    const bool totals = own.has_value();
    if (!totals) {
        own.emplace();
        for (const DuLine& line : lines)
            own->push_back(line.size);
    }
    // du -B1 counts whole blocks, so every figure is a multiple of 512; lengths seldom all are.
    const bool disk = std::all_of(lines.begin(), lines.end(),
                                  [](const DuLine& line) { return line.size % 512 == 0; });
    const std::int64_t moment = moments.at ? *moments.at : moments.fallback;
    TDataBase::Builder builder(TimeTextOf(moment),
                               disk ? database::Measure::Disk : database::Measure::Length);
    for (std::size_t i = 0; i < lines.size(); ++i)
        builder.Add(StoredPath(target, lines[i].path), (*own)[i]);
    std::string kind = std::string("du -") + (totals ? "" : "S") + (disk ? "B1" : "b") + " output";
    return {builder.Finish(), moment, std::move(kind)};
}

} // namespace cli::scan
