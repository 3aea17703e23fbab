/*
 * Encodes and decodes the detail sections of a snapshot body: per-folder file counts, kept files
 * and per-owner byte sums. The writers turn a FileDetails into three whole sections, or, given a
 * map from new folders to base folders, into three change sections that hold only the folders that
 * differ. Records are grouped by folder, and each group's folder is written as the gap after the
 * previous group's folder, so groups must come in ascending folder order. DetailSections::Take
 * gathers the raw section bytes while a body is read, then Full or Delta parses them; Delta
 * rebuilds the counts, kept files and owners over the base's details. Every reader throws
 * FormatError on a folder past the count, an impossible value, or bytes left over.
 */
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
    // A view into the vector GroupsOf was given, so a group is only usable while that vector lives
    // unchanged.
    std::span<const Record> records;
};

// `records`, ordered by folder, as one group per folder.
template <class Record> std::vector<Group<Record>> GroupsOf(const std::vector<Record>& records) {
    std::vector<Group<Record>> groups;
    // Each pass moves `end` past every record that shares the folder of records[at]. Example:
    // folders 0,0,3 give the groups {0, two records} and {3, one record}. An empty vector gives no
    // groups, and a folder whose records are not adjacent would give two groups.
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

// The folder is not written: the reader sets it from the group that holds the record.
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
    // Folders are written as gaps. Example: groups of folders 2, 5, 6 are written as 2, 2, 0. This
    // needs the groups in ascending folder order.
    out.Varint(groups.size());
    std::uint64_t next = 0; // the first folder a group may name
    for (const Group<Record>& group : groups) {
        out.Varint(group.folder - next);
        out.Varint(group.records.size());
        for (const Record& record : group.records)
            WriteRecord(out, record);
        // Widened to 64 bits so that a folder of the largest 32-bit value plus one does not wrap
        // to zero.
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
    // The inverse of fromOf: for each base folder, the new folder that continues it. Entries that
    // are kNoFolder or past the base are skipped, and where two new folders name one base folder,
    // the later one is kept.
    std::vector<std::uint32_t> toOf(fromFolders, kNoFolder);
    for (std::size_t j = 0; j < fromOf.size(); ++j) {
        if (fromOf[j] != kNoFolder && fromOf[j] < fromFolders)
            toOf[fromOf[j]] = static_cast<std::uint32_t>(j);
    }
    // Every folder that has records on either side, in order.
    std::vector<std::uint32_t> folders;
    for (const Record& record : to)
        folders.push_back(record.folder);
    // Base folders with records are added under their new numbers, so a folder whose records are
    // all gone is still visited and comes out with an empty group.
    for (const Record& record : from) {
        if (record.folder < fromFolders && toOf[record.folder] != kNoFolder)
            folders.push_back(toOf[record.folder]);
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());

    // The binary search needs `records` sorted by folder; a folder with no records gives an empty
    // span.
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
        // The four-iterator std::equal also compares lengths, and it compares in order, so a
        // reordered list counts as changed.
        if (!std::equal(now.begin(), now.end(), before.begin(), before.end(), same))
            changed.push_back({j, now});
    }
    return changed;
}

// The kept files of the base's folder that folder `folder` of the new base continues.
std::span<const KeptFile> BaseKeptOf(const FileDetails& from,
                                     const platform::LargeVector<std::uint32_t>& fromOf,
                                     std::uint32_t folder) {
    // New folders, and folders past the map, get an empty base list.
    return folder < fromOf.size() && fromOf[folder] != kNoFolder ? from.KeptOf(fromOf[folder])
                                                                 : std::span<const KeptFile>();
}

// Each folder whose kept files changed, as what it drops of its base folder's list (by place)
// and what it puts in (new, or a file of the same name with new sizes): most days a folder
// gains or loses a file or two, and its other kept files need no word.
void WriteKeptChanges(ByteWriter& out, const std::vector<Group<KeptFile>>& changed,
                      const FileDetails& from, const platform::LargeVector<std::uint32_t>& fromOf) {
    out.Varint(changed.size());
    std::uint64_t next = 0;
    for (const Group<KeptFile>& group : changed) {
        const std::span<const KeptFile> before = BaseKeptOf(from, fromOf, group.folder);
        // Drops are places in the base list whose name is gone. Puts are files with no base file
        // of equal name, length and disk bytes, so a resized file is put again but not dropped.
        // Example: base [a 10, b 5], now [a 12, c 1] gives drops [1] and puts [a 12, c 1].
        std::vector<std::size_t> drops;
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (std::none_of(group.records.begin(), group.records.end(),
                             [&](const KeptFile& now) { return now.name == before[i].name; }))
                drops.push_back(i);
        }
        std::vector<const KeptFile*> puts;
        for (const KeptFile& now : group.records) {
            if (std::none_of(before.begin(), before.end(), [&](const KeptFile& was) {
                    return was.name == now.name && was.length == now.length && was.disk == now.disk;
                }))
                puts.push_back(&now);
        }
        // The same gap coding as in WriteGroups, over the changed folders only.
        out.Varint(group.folder - next);
        out.Varint(drops.size());
        for (const std::size_t drop : drops)
            out.Varint(drop);
        out.Varint(puts.size());
        for (const KeptFile* put : puts)
            WriteRecord(out, *put);
        next = std::uint64_t{group.folder} + 1;
    }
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
    // Checked against the names table read before the records, so later lookups of owners[owner]
    // stay in range.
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
        // Only the folders from `next` up to `folders` remain. Example: with 10 folders and next
        // 8, the gap must be 0 or 1. The std::min keeps the subtraction from wrapping.
        if (gap >= folders - std::min(next, folders))
            throw FormatError("its files name a folder it does not hold");
        const std::uint64_t folder = next + gap;
        // Called before the count is read, so an empty group still marks its folder; Delta relies
        // on this to clear a folder's owners.
        replaced(static_cast<std::uint32_t>(folder));
        const std::uint64_t count = in.Varint();
        for (std::uint64_t n = 0; n < count; ++n) {
            Record record = readOne(in);
            // The folder comes from the group, which overrides anything readOne set.
            record.folder = static_cast<std::uint32_t>(folder);
            records.push_back(std::move(record));
        }
        next = folder + 1;
    }
}

// What a delta changes of one folder's kept files.
struct KeptChange {
    std::uint32_t folder = 0;
    // Places in the base list as it was before anything was dropped.
    std::vector<std::uint64_t> drops; // places in the base folder's list
    std::vector<KeptFile> puts;
};

std::vector<KeptChange> ReadKeptChanges(ByteReader& in, std::uint64_t folders) {
    std::vector<KeptChange> changes;
    const std::uint64_t count = in.Varint();
    std::uint64_t next = 0;
    for (std::uint64_t c = 0; c < count; ++c) {
        const std::uint64_t gap = in.Varint();
        // Drop places are not checked here: only ApplyKeptChange knows the length of the base
        // list.
        if (gap >= folders - std::min(next, folders))
            throw FormatError("its files name a folder it does not hold");
        KeptChange change;
        change.folder = static_cast<std::uint32_t>(next + gap);
        const std::uint64_t drops = in.Varint();
        for (std::uint64_t d = 0; d < drops; ++d)
            change.drops.push_back(in.Varint());
        const std::uint64_t puts = in.Varint();
        for (std::uint64_t p = 0; p < puts; ++p)
            change.puts.push_back(ReadKept(in));
        next = std::uint64_t{change.folder} + 1;
        changes.push_back(std::move(change));
    }
    return changes;
}

// The list of folder `change.folder` of the new base: `before` (its base folder's) without what
// the change drops, with what it puts in, in the order of a walk's list.
void ApplyKeptChange(const KeptChange& change, std::span<const KeptFile> before,
                     std::vector<KeptFile>& kept) {
    // All drops are checked before anything is pushed, so a bad change throws without leaving a
    // partial list in `kept`.
    for (const std::uint64_t drop : change.drops) {
        if (drop >= before.size())
            throw FormatError("its files drop one their folder did not keep");
    }
    std::vector<KeptFile> list;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // A place named twice still drops only one file.
        if (std::find(change.drops.begin(), change.drops.end(), i) == change.drops.end())
            list.push_back(before[i]);
    }
    // A put that matches a remaining file's name replaces that file, which is how a resized file
    // takes its new sizes; any other put is appended.
    for (const KeptFile& put : change.puts) {
        const auto same = std::find_if(list.begin(), list.end(),
                                       [&](const KeptFile& file) { return file.name == put.name; });
        if (same != list.end())
            *same = put;
        else
            list.push_back(put);
    }
    // Sorting restores the order database::ListedBefore gives, whatever order the puts came in.
    std::sort(list.begin(), list.end(), database::ListedBefore<KeptFile>);
    for (KeptFile& file : list) {
        // Files of the base folder carry its number; they are renumbered to the new folder.
        file.folder = change.folder;
        kept.push_back(std::move(file));
    }
}

// The kept files of the new base, in folder order: each base folder's list where it goes on
// unchanged, or as `changes` (in folder order) change it.
void MergeKept(const FileDetails& from, const platform::LargeVector<std::uint32_t>& toOf,
               const std::vector<KeptChange>& changes, std::vector<KeptFile>& kept) {
    // The merge below walks the changes once, so their folders must be strictly ascending; a
    // repeated folder is refused.
    for (std::size_t i = 1; i < changes.size(); ++i) {
        if (changes[i].folder <= changes[i - 1].folder)
            throw FormatError("its files' changes are out of order");
    }
    std::size_t next = 0; // the first change not yet applied
    // Applies every pending change whose folder lies before `folder` against an empty base list,
    // which covers folders with no base kept files. A drop in such a change throws.
    const auto applyBefore = [&](std::uint64_t folder) {
        for (; next < changes.size() && changes[next].folder < folder; ++next)
            ApplyKeptChange(changes[next], {}, kept);
    };
    for (const Group<KeptFile>& group : GroupsOf(from.kept)) {
        const std::uint32_t j = group.folder < toOf.size() ? toOf[group.folder] : kNoFolder;
        if (j == kNoFolder)
            continue;
        applyBefore(j);
        // The change for this folder is applied to the base group; without a change, the group is
        // copied under its new folder number.
        if (next < changes.size() && changes[next].folder == j) {
            ApplyKeptChange(changes[next++], group.records, kept);
            continue;
        }
        for (KeptFile file : group.records) {
            file.folder = j;
            kept.push_back(std::move(file));
        }
    }
    // kNoFolder plus one, as 64 bits, exceeds every 32-bit folder, so every change still pending
    // is applied.
    applyBefore(std::uint64_t{kNoFolder} + 1);
}

database::FileKeeping ReadKeeping(ByteReader& in) {
    database::FileKeeping keeping;
    const std::uint64_t most = in.Varint();
    // At most 65536 files per folder are accepted.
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

// Every section must be read exactly to its end; bytes left over mean the section is damaged.
void ExpectEnd(const ByteReader& in) {
    if (!in.AtEnd())
        throw FormatError("a section of its files goes on past its end");
}

// Full bodies replace nothing, so their groups need no callback.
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
    // A count that changed is written as its difference: a file or two more or fewer.
    ByteWriter counts;
    std::vector<std::pair<std::uint32_t, std::int64_t>> changedCounts;
    for (std::size_t j = 0; j < to.fileCounts.size(); ++j) {
        // A new folder counts as 0 before, so its whole count becomes its difference. Example:
        // base count 7 and now 9 give +2; a new folder holding 3 gives +3.
        const std::uint32_t before =
            j < fromOf.size() && fromOf[j] != kNoFolder ? from.FileCount(fromOf[j]) : 0;
        if (to.fileCounts[j] != before)
            changedCounts.emplace_back(static_cast<std::uint32_t>(j),
                                       std::int64_t{to.fileCounts[j]} - before);
    }
    counts.Varint(changedCounts.size());
    std::uint64_t next = 0;
    for (const auto& [folder, difference] : changedCounts) {
        // The same gap coding as in WriteGroups.
        counts.Varint(folder - next);
        counts.Signed(difference);
        next = std::uint64_t{folder} + 1;
    }
    sections.push_back({kFileCountChangesSection, std::move(counts.text())});

    ByteWriter kept;
    WriteKeeping(kept, to.keeping);
    WriteKeptChanges(kept,
                     ChangedGroups(from.kept, to.kept, fromOf, fromFolders,
                                   [](const KeptFile& a, const KeptFile& b) {
                                       return a.name == b.name && a.length == b.length &&
                                              a.disk == b.disk;
                                   }),
                     from, fromOf);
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

// Only string_views are kept, so the bytes must outlive this object until Full or Delta has read
// them.
bool DetailSections::Take(std::uint64_t tag, std::string_view bytes) {
    // A second section of one kind would add a second list to the first: file counts past the
    // folders, records out of folder order, owners' bytes naming another section's owners.
    const auto taken = [tag](const auto& sections) {
        return std::any_of(sections.begin(), sections.end(),
                           [tag](const auto& section) { return section.first == tag; });
    };
    // A tag seen in either list is refused, whether it was taken as a whole section or as a change
    // section.
    if (taken(whole_) || taken(changes_))
        throw FormatError("its body holds a section of its files twice");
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
    // A full body holds whole sections only; with no detail sections at all it has no details, and
    // null is returned.
    if (!changes_.empty())
        throw FormatError("a full snapshot holds changes of files");
    if (whole_.empty())
        return nullptr;
    auto details = std::make_shared<FileDetails>();
    bool counted = false;
    for (const auto& [tag, bytes] : whole_) {
        ByteReader in(bytes);
        if (tag == kFileCountsSection) {
            // The count section must give exactly one count per folder of the body.
            if (in.Varint() != folders)
                throw FormatError("its file counts are not one per folder");
            details->fileCounts.reserve(static_cast<std::size_t>(folders));
            for (std::uint64_t i = 0; i < folders; ++i) {
                const std::uint64_t count = in.Varint();
                // Each count must fit the 32-bit count field.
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
    // Kept files or owners without a count section are refused.
    if (!counted)
        throw FormatError("it keeps files without counting them");
    return details;
}

std::shared_ptr<FileDetails> DetailSections::Delta(const FileDetails* from,
                                                   const platform::LargeVector<std::uint32_t>& toOf,
                                                   std::uint64_t folders) const {
    // A body with no change sections is read as a full one.
    if (changes_.empty())
        return Full(folders);
    if (!whole_.empty())
        throw FormatError("it holds both files and their changes");
    if (from == nullptr)
        throw FormatError("it changes the files of a base that keeps none");
    // The map must have one entry per base folder.
    if (toOf.size() != from->fileCounts.size())
        throw FormatError("its base's file counts are not one per folder");
    auto details = std::make_shared<FileDetails>();
    details->keeping = from->keeping;
    details->owners = from->owners;
    // New folders start at 0; each continued folder takes its base folder's count, which the
    // changes below adjust.
    details->fileCounts.assign(static_cast<std::size_t>(folders), 0);
    for (std::size_t i = 0; i < toOf.size(); ++i) {
        if (toOf[i] != kNoFolder)
            details->fileCounts[toOf[i]] = from->fileCounts[i];
    }
    // Marks the new folders whose owner list a change group replaced, even with an empty group.
    std::vector<bool> ownersReplaced(static_cast<std::size_t>(folders), false);
    std::vector<KeptChange> keptChanges;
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
                std::uint32_t& count = details->fileCounts[static_cast<std::size_t>(next + gap)];
                const std::int64_t difference = in.Signed();
                // The difference is bounded first so the 64-bit sums cannot overflow, then the
                // result must fit 32 bits. Example: count 5 with difference -7 gives -2 and is
                // refused.
                if (difference < -(std::int64_t{1} << 32) || difference > (std::int64_t{1} << 32) ||
                    std::int64_t{count} + difference < 0 ||
                    std::int64_t{count} + difference > std::numeric_limits<std::uint32_t>::max())
                    throw FormatError("a folder holds an impossible number of files");
                count = static_cast<std::uint32_t>(std::int64_t{count} + difference);
                // Same as next = folder + 1, as in the other gap readers.
                next += gap + 1;
            }
        } else if (tag == kKeptFileChangesSection) {
            // Without a kept-files change section, the base's keeping, copied above, stays.
            details->keeping = ReadKeeping(in);
            keptChanges = ReadKeptChanges(in, folders);
        } else {
            details->owners = ReadNames(in);
            const std::size_t owners = details->owners.size();
            ReadGroups(
                in, folders, newOwners, [owners](ByteReader& r) { return ReadOwner(r, owners); },
                [&](std::uint32_t folder) { ownersReplaced[folder] = true; });
        }
        ExpectEnd(in);
    }

    // Run even with no kept changes, so the base's kept files carry over to their new folders.
    MergeKept(*from, toOf, keptChanges, details->kept);
    // The keys view the strings in details->owners, which must not change while the map is used;
    // for a duplicate name, the first index wins.
    std::unordered_map<std::string_view, std::uint32_t> ownerIndex;
    for (std::size_t i = 0; i < details->owners.size(); ++i)
        ownerIndex.emplace(details->owners[i], static_cast<std::uint32_t>(i));
    for (const OwnerBytes& sum : from->ownerBytes) {
        const std::uint32_t j = sum.folder < toOf.size() ? toOf[sum.folder] : kNoFolder;
        // Folders left out, or replaced by a change group, take none of the base's owner records.
        if (j == kNoFolder || ownersReplaced[j])
            continue;
        const auto found = sum.owner < from->owners.size()
                               ? ownerIndex.find(from->owners[sum.owner])
                               : ownerIndex.end();
        // A base owner must still be named in the new table, since its record is carried over by
        // name.
        if (found == ownerIndex.end())
            throw FormatError("it drops the name of an owner its files still have");
        details->ownerBytes.push_back({j, found->second, sum.length, sum.disk});
    }
    const auto byFolder = [](const auto& a, const auto& b) {
        return a.folder < b.folder;
    };
    details->ownerBytes.insert(details->ownerBytes.end(), newOwners.begin(), newOwners.end());
    // New groups are appended after the carried records; a stable sort by folder puts them in
    // place. A folder has records from only one of the two sources, so its list keeps its order.
    std::stable_sort(details->ownerBytes.begin(), details->ownerBytes.end(), byFolder);
    return details;
}

} // namespace history
