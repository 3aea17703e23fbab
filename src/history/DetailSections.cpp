#include "history/DetailSections.h"

#include <algorithm>
#include <span>
#include <unordered_map>
#include <utility>

#include "history/ByteReader.h"
#include "history/ByteWriter.h"

namespace history {

using database::FileDetails;
using database::KeptFile;
using database::OwnerBytes;

namespace {

// The records of one folder.
template <class Record> struct Group {
    std::uint32_t folder = 0;
    std::span<const Record> records;
};

// `records`, ordered by folder, as one group per folder.
template <class Record> std::vector<Group<Record>> GroupsOf(const std::vector<Record>& records) {
    std::vector<Group<Record>> groups;
    for (std::size_t at = 0; at < records.size();) {
        std::size_t end = at;
        while (end < records.size() && records[end].folder == records[at].folder)
            ++end;
        groups.push_back(
            {records[at].folder, std::span<const Record>(records).subspan(at, end - at)});
        at = end;
    }
    return groups;
}

void WriteRecord(ByteWriter& out, const KeptFile& file) {
    out.Text(file.name);
    out.Signed(file.length);
    out.Signed(file.disk);
}

void WriteRecord(ByteWriter& out, const OwnerBytes& sum) {
    out.Varint(sum.owner);
    out.Signed(sum.length);
    out.Signed(sum.disk);
}

template <class Record>
void WriteGroups(ByteWriter& out, const std::vector<Group<Record>>& groups) {
    out.Varint(groups.size());
    std::uint64_t next = 0; // the first folder a group may name
    for (const Group<Record>& group : groups) {
        out.Varint(group.folder - next);
        out.Varint(group.records.size());
        for (const Record& record : group.records)
            WriteRecord(out, record);
        next = std::uint64_t{group.folder} + 1;
    }
}

void WriteKeeping(ByteWriter& out, const database::FileKeeping& keeping) {
    out.Varint(keeping.most);
    out.Signed(keeping.least);
}

void WriteNames(ByteWriter& out, const std::vector<std::string>& names) {
    out.Varint(names.size());
    for (const std::string& name : names)
        out.Text(name);
}

// The folders of `to` whose records differ from those of the folder they continue, each with its
// records in `to` (none where they are all gone).
template <class Record, class Same>
std::vector<Group<Record>> ChangedGroups(const std::vector<Record>& from,
                                         const std::vector<Record>& to,
                                         const platform::LargeVector<std::uint32_t>& fromOf,
                                         std::size_t fromFolders, Same same) {
    std::vector<std::uint32_t> toOf(fromFolders, kNoFolder);
    for (std::size_t j = 0; j < fromOf.size(); ++j) {
        if (fromOf[j] != kNoFolder && fromOf[j] < fromFolders)
            toOf[fromOf[j]] = static_cast<std::uint32_t>(j);
    }
    // Every folder that has records on either side, in order.
    std::vector<std::uint32_t> folders;
    for (const Record& record : to)
        folders.push_back(record.folder);
    for (const Record& record : from) {
        if (record.folder < fromFolders && toOf[record.folder] != kNoFolder)
            folders.push_back(toOf[record.folder]);
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());

    const auto recordsOf = [](const std::vector<Record>& records, std::uint32_t folder) {
        const auto first = std::lower_bound(
            records.begin(), records.end(), folder,
            [](const Record& record, std::uint32_t f) { return record.folder < f; });
        auto last = first;
        while (last != records.end() && last->folder == folder)
            ++last;
        return std::span<const Record>(first, last);
    };
    std::vector<Group<Record>> changed;
    for (const std::uint32_t j : folders) {
        const std::span<const Record> now = recordsOf(to, j);
        const std::span<const Record> before =
            fromOf[j] != kNoFolder ? recordsOf(from, fromOf[j]) : std::span<const Record>();
        if (!std::equal(now.begin(), now.end(), before.begin(), before.end(), same))
            changed.push_back({j, now});
    }
    return changed;
}

// ---- Reading ---------------------------------------------------------------------------------

KeptFile ReadKept(ByteReader& in) {
    KeptFile file;
    file.name = in.Text();
    file.length = in.Signed();
    file.disk = in.Signed();
    return file;
}

OwnerBytes ReadOwner(ByteReader& in, std::size_t owners) {
    OwnerBytes sum;
    const std::uint64_t owner = in.Varint();
    if (owner >= owners)
        throw FormatError("an owner of its files is not among its names");
    sum.owner = static_cast<std::uint32_t>(owner);
    sum.length = in.Signed();
    sum.disk = in.Signed();
    return sum;
}

// Reads groups of records of folders below `folders` into `records`, calling `replaced(folder)`
// for each group.
template <class Record, class ReadOne, class Replaced>
void ReadGroups(ByteReader& in, std::uint64_t folders, std::vector<Record>& records,
                ReadOne readOne, Replaced replaced) {
    const std::uint64_t groups = in.Varint();
    std::uint64_t next = 0;
    for (std::uint64_t g = 0; g < groups; ++g) {
        const std::uint64_t gap = in.Varint();
        if (gap >= folders - std::min(next, folders))
            throw FormatError("its files name a folder it does not hold");
        const std::uint64_t folder = next + gap;
        replaced(static_cast<std::uint32_t>(folder));
        const std::uint64_t count = in.Varint();
        for (std::uint64_t n = 0; n < count; ++n) {
            Record record = readOne(in);
            record.folder = static_cast<std::uint32_t>(folder);
            records.push_back(std::move(record));
        }
        next = folder + 1;
    }
}

database::FileKeeping ReadKeeping(ByteReader& in) {
    database::FileKeeping keeping;
    const std::uint64_t most = in.Varint();
    if (most > 1u << 16)
        throw FormatError("it keeps an impossible number of files per folder");
    keeping.most = static_cast<unsigned>(most);
    keeping.least = in.Signed();
    return keeping;
}

std::vector<std::string> ReadNames(ByteReader& in) {
    std::vector<std::string> names;
    const std::uint64_t count = in.Varint();
    for (std::uint64_t i = 0; i < count; ++i)
        names.emplace_back(in.Text());
    return names;
}

void ExpectEnd(const ByteReader& in) {
    if (!in.AtEnd())
        throw FormatError("a section of its files goes on past its end");
}

const auto kNothingReplaced = [](std::uint32_t) {
};

} // namespace

void AppendDetailSections(std::vector<Section>& sections, const FileDetails& details) {
    ByteWriter counts;
    counts.Varint(details.fileCounts.size());
    for (const std::uint32_t count : details.fileCounts)
        counts.Varint(count);
    sections.push_back({kFileCountsSection, std::move(counts.text())});
    ByteWriter kept;
    WriteKeeping(kept, details.keeping);
    WriteGroups(kept, GroupsOf(details.kept));
    sections.push_back({kKeptFilesSection, std::move(kept.text())});
    ByteWriter owners;
    WriteNames(owners, details.owners);
    WriteGroups(owners, GroupsOf(details.ownerBytes));
    sections.push_back({kOwnersSection, std::move(owners.text())});
}

void AppendDetailChanges(std::vector<Section>& sections, const FileDetails& from,
                         const FileDetails& to,
                         const platform::LargeVector<std::uint32_t>& fromOf) {
    const std::size_t fromFolders = from.fileCounts.size();
    ByteWriter counts;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> changedCounts;
    for (std::size_t j = 0; j < to.fileCounts.size(); ++j) {
        const std::uint32_t before =
            j < fromOf.size() && fromOf[j] != kNoFolder ? from.FileCount(fromOf[j]) : 0;
        if (to.fileCounts[j] != before)
            changedCounts.emplace_back(static_cast<std::uint32_t>(j), to.fileCounts[j]);
    }
    counts.Varint(changedCounts.size());
    std::uint64_t next = 0;
    for (const auto& [folder, count] : changedCounts) {
        counts.Varint(folder - next);
        counts.Varint(count);
        next = std::uint64_t{folder} + 1;
    }
    sections.push_back({kFileCountChangesSection, std::move(counts.text())});

    ByteWriter kept;
    WriteKeeping(kept, to.keeping);
    WriteGroups(kept, ChangedGroups(from.kept, to.kept, fromOf, fromFolders,
                                    [](const KeptFile& a, const KeptFile& b) {
                                        return a.name == b.name && a.length == b.length &&
                                               a.disk == b.disk;
                                    }));
    sections.push_back({kKeptFileChangesSection, std::move(kept.text())});

    ByteWriter owners;
    WriteNames(owners, to.owners);
    WriteGroups(owners,
                ChangedGroups(from.ownerBytes, to.ownerBytes, fromOf, fromFolders,
                              [&](const OwnerBytes& now, const OwnerBytes& before) {
                                  return to.owners[now.owner] == from.owners[before.owner] &&
                                         now.length == before.length && now.disk == before.disk;
                              }));
    sections.push_back({kOwnerChangesSection, std::move(owners.text())});
}

bool DetailSections::Take(std::uint64_t tag, std::string_view bytes) {
    switch (tag) {
    case kFileCountsSection:
    case kKeptFilesSection:
    case kOwnersSection:
        whole_.emplace_back(tag, bytes);
        return true;
    case kFileCountChangesSection:
    case kKeptFileChangesSection:
    case kOwnerChangesSection:
        changes_.emplace_back(tag, bytes);
        return true;
    default:
        return false;
    }
}

std::shared_ptr<FileDetails> DetailSections::Full(std::uint64_t folders) const {
    if (!changes_.empty())
        throw FormatError("a full snapshot holds changes of files");
    if (whole_.empty())
        return nullptr;
    auto details = std::make_shared<FileDetails>();
    bool counted = false;
    for (const auto& [tag, bytes] : whole_) {
        ByteReader in(bytes);
        if (tag == kFileCountsSection) {
            if (in.Varint() != folders)
                throw FormatError("its file counts are not one per folder");
            details->fileCounts.reserve(static_cast<std::size_t>(folders));
            for (std::uint64_t i = 0; i < folders; ++i) {
                const std::uint64_t count = in.Varint();
                if (count > std::numeric_limits<std::uint32_t>::max())
                    throw FormatError("a folder holds an impossible number of files");
                details->fileCounts.push_back(static_cast<std::uint32_t>(count));
            }
            counted = true;
        } else if (tag == kKeptFilesSection) {
            details->keeping = ReadKeeping(in);
            ReadGroups(in, folders, details->kept, ReadKept, kNothingReplaced);
        } else {
            details->owners = ReadNames(in);
            const std::size_t owners = details->owners.size();
            ReadGroups(
                in, folders, details->ownerBytes,
                [owners](ByteReader& r) { return ReadOwner(r, owners); }, kNothingReplaced);
        }
        ExpectEnd(in);
    }
    if (!counted)
        throw FormatError("it keeps files without counting them");
    return details;
}

std::shared_ptr<FileDetails> DetailSections::Delta(const FileDetails* from,
                                                   const platform::LargeVector<std::uint32_t>& toOf,
                                                   std::uint64_t folders) const {
    if (changes_.empty())
        return Full(folders);
    if (!whole_.empty())
        throw FormatError("it holds both files and their changes");
    if (from == nullptr)
        throw FormatError("it changes the files of a base that keeps none");
    if (toOf.size() != from->fileCounts.size())
        throw FormatError("its base's file counts are not one per folder");
    auto details = std::make_shared<FileDetails>();
    details->keeping = from->keeping;
    details->owners = from->owners;
    details->fileCounts.assign(static_cast<std::size_t>(folders), 0);
    for (std::size_t i = 0; i < toOf.size(); ++i) {
        if (toOf[i] != kNoFolder)
            details->fileCounts[toOf[i]] = from->fileCounts[i];
    }
    std::vector<bool> keptReplaced(static_cast<std::size_t>(folders), false);
    std::vector<bool> ownersReplaced(static_cast<std::size_t>(folders), false);
    std::vector<KeptFile> newKept;
    std::vector<OwnerBytes> newOwners;
    for (const auto& [tag, bytes] : changes_) {
        ByteReader in(bytes);
        if (tag == kFileCountChangesSection) {
            const std::uint64_t changed = in.Varint();
            std::uint64_t next = 0;
            for (std::uint64_t c = 0; c < changed; ++c) {
                const std::uint64_t gap = in.Varint();
                if (gap >= folders - std::min(next, folders))
                    throw FormatError("its file counts name a folder it does not hold");
                const std::uint64_t count = in.Varint();
                if (count > std::numeric_limits<std::uint32_t>::max())
                    throw FormatError("a folder holds an impossible number of files");
                details->fileCounts[static_cast<std::size_t>(next + gap)] =
                    static_cast<std::uint32_t>(count);
                next += gap + 1;
            }
        } else if (tag == kKeptFileChangesSection) {
            details->keeping = ReadKeeping(in);
            ReadGroups(in, folders, newKept, ReadKept,
                       [&](std::uint32_t folder) { keptReplaced[folder] = true; });
        } else {
            details->owners = ReadNames(in);
            const std::size_t owners = details->owners.size();
            ReadGroups(
                in, folders, newOwners, [owners](ByteReader& r) { return ReadOwner(r, owners); },
                [&](std::uint32_t folder) { ownersReplaced[folder] = true; });
        }
        ExpectEnd(in);
    }

    // What the base's folders had, where they go on unchanged, then the replacements.
    for (const KeptFile& file : from->kept) {
        const std::uint32_t j = file.folder < toOf.size() ? toOf[file.folder] : kNoFolder;
        if (j != kNoFolder && !keptReplaced[j]) {
            KeptFile moved = file;
            moved.folder = j;
            details->kept.push_back(std::move(moved));
        }
    }
    std::unordered_map<std::string_view, std::uint32_t> ownerIndex;
    for (std::size_t i = 0; i < details->owners.size(); ++i)
        ownerIndex.emplace(details->owners[i], static_cast<std::uint32_t>(i));
    for (const OwnerBytes& sum : from->ownerBytes) {
        const std::uint32_t j = sum.folder < toOf.size() ? toOf[sum.folder] : kNoFolder;
        if (j == kNoFolder || ownersReplaced[j])
            continue;
        const auto found = sum.owner < from->owners.size()
                               ? ownerIndex.find(from->owners[sum.owner])
                               : ownerIndex.end();
        if (found == ownerIndex.end())
            throw FormatError("it drops the name of an owner its files still have");
        details->ownerBytes.push_back({j, found->second, sum.length, sum.disk});
    }
    const auto byFolder = [](const auto& a, const auto& b) {
        return a.folder < b.folder;
    };
    details->kept.insert(details->kept.end(), newKept.begin(), newKept.end());
    std::stable_sort(details->kept.begin(), details->kept.end(), byFolder);
    details->ownerBytes.insert(details->ownerBytes.end(), newOwners.begin(), newOwners.end());
    std::stable_sort(details->ownerBytes.begin(), details->ownerBytes.end(), byFolder);
    return details;
}

} // namespace history
