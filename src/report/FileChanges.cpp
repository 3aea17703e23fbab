#include "report/FileChanges.h"

#include <algorithm>
#include <map>
#include <span>

#include "database/TDataBase.h"
#include "util/ByteCounts.h"

namespace report {

namespace {

struct Side {
    std::span<const database::KeptFile> kept;
    std::int64_t folderBytes = 0;
    std::uint32_t files = 0;
};

// The kept files, total and file count of one side's folder; an empty side where the folder is
// not there. None where the folder is there but its base kept no files.
std::optional<Side> SideOf(const TDataBase& base, std::optional<std::size_t> folder,
                           database::Measure measure) {
    if (!folder)
        return Side{};
    const auto& details = base.Details();
    if (details == nullptr || *folder >= details->fileCounts.size())
        return std::nullopt;
    const auto index = static_cast<std::uint32_t>(*folder);
    return Side{details->KeptOf(index), base.Sizes(measure)[*folder], details->FileCount(index)};
}

std::int64_t BytesOf(const database::KeptFile& file, database::Measure measure) {
    return measure == database::Measure::Disk ? file.disk : file.length;
}

// What the files of a side not kept by name hold together: the folder's bytes less the kept.
util::CountSum RestBytes(const Side& side, database::Measure measure) {
    util::CountSum rest;
    rest += side.folderBytes;
    for (const database::KeptFile& file : side.kept)
        rest -= BytesOf(file, measure);
    return rest;
}

} // namespace

const char* KindWord(FileChange::Kind kind) {
    switch (kind) {
    case FileChange::Kind::New:
        return "new";
    case FileChange::Kind::Gone:
        return "gone";
    case FileChange::Kind::Grown:
        return "grown";
    case FileChange::Kind::Shrunk:
        return "shrunk";
    }
    return "";
}

std::optional<std::size_t> FolderIndex(const TDataBase& base, std::string_view folder) {
    TFolderList::PathWriter paths(base.Folders());
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (paths.Path(i) == folder)
            return i;
    }
    return std::nullopt;
}

std::optional<FolderFiles> CompareFiles(const TDataBase& before,
                                        std::optional<std::size_t> beforeFolder,
                                        const TDataBase& after,
                                        std::optional<std::size_t> afterFolder,
                                        database::Measure measure) {
    const std::optional<Side> was = SideOf(before, beforeFolder, measure);
    const std::optional<Side> is = SideOf(after, afterFolder, measure);
    if (!was || !is)
        return std::nullopt;
    // By name: a folder holds few kept files, and a map keeps the result in one order.
    std::map<std::string, std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>>
        byName;
    for (const database::KeptFile& file : was->kept)
        byName[file.name].first = BytesOf(file, measure);
    for (const database::KeptFile& file : is->kept)
        byName[file.name].second = BytesOf(file, measure);
    FolderFiles result;
    for (const auto& [name, sizes] : byName) {
        FileChange change{name, FileChange::Kind::New, sizes.first.value_or(0),
                          sizes.second.value_or(0)};
        // A file's change must fit a count, as every change shown does.
        if (!util::DifferenceOf(change.after, change.before))
            util::ThrowCountOverflow("the change of " + name);
        if (!sizes.first)
            change.kind = FileChange::Kind::New;
        else if (!sizes.second)
            change.kind = FileChange::Kind::Gone;
        else if (change.after == change.before)
            continue;
        else
            change.kind =
                change.after > change.before ? FileChange::Kind::Grown : FileChange::Kind::Shrunk;
        result.files.push_back(std::move(change));
    }
    std::stable_sort(result.files.begin(), result.files.end(),
                     [](const FileChange& a, const FileChange& b) {
                         const std::int64_t sizeA = a.Change() < 0 ? -a.Change() : a.Change();
                         const std::int64_t sizeB = b.Change() < 0 ? -b.Change() : b.Change();
                         return sizeA > sizeB;
                     });
    const std::uint32_t files = afterFolder ? is->files : was->files;
    const std::size_t keptFiles = afterFolder ? is->kept.size() : was->kept.size();
    result.restFiles = files > keptFiles ? files - keptFiles : 0;
    // Both sums are exact; only their difference must fit.
    const std::optional<std::int64_t> change =
        util::Fitting(RestBytes(*is, measure).Wide() - RestBytes(*was, measure).Wide());
    if (!change)
        util::ThrowCountOverflow("the change of the smaller files");
    result.restChange = *change;
    return result;
}

} // namespace report
