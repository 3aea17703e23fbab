#pragma once
// The sections of a snapshot body that hold what a walk kept below its folders: how many files
// each folder holds, its largest files by name and the bytes per owner.
//
// A full body holds them whole:
//   file counts:  v folders, then a v count per folder
//   kept files:   v most, z least, v groups; each: v folder (as the gap after the group before,
//                 the first from 0), v files, each a text name, z length, z bytes on disk
//   owners:       v names, each a text; v groups as above, each record a v owner (an index into
//                 the names), z length, z bytes on disk
// A delta body holds only what changed, by the folders' numbers in the snapshot it makes: the
// file counts that differ from the count of the folder it continues (0 for a new folder), as
// v pairs, each a v gap and a v count; the kept files and the owners of each folder whose list
// differs, as groups that replace that folder's list (a group may be empty), the owners with
// the full table of names. Every other folder keeps what its base folder had.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/FileDetails.h"
#include "platform/LargeMemory.h"

namespace history {

enum SectionTag : std::uint64_t {
    kExclusionsSection = 1,
    kFileCountsSection = 2,
    kKeptFilesSection = 3,
    kOwnersSection = 4,
    kFileCountChangesSection = 5,
    kKeptFileChangesSection = 6,
    kOwnerChangesSection = 7,
};

struct Section {
    std::uint64_t tag = 0;
    std::string bytes;
};

inline constexpr std::uint32_t kNoFolder = std::numeric_limits<std::uint32_t>::max();

// The sections of `details`, whole.
void AppendDetailSections(std::vector<Section>& sections, const database::FileDetails& details);
// The sections that turn `from` into `to`, where folder i of `to` continues folder fromOf[i] of
// `from` (kNoFolder: a new folder).
void AppendDetailChanges(std::vector<Section>& sections, const database::FileDetails& from,
                         const database::FileDetails& to,
                         const platform::LargeVector<std::uint32_t>& fromOf);

// Gathers the detail sections of one body as they are read, and makes its details of them.
class DetailSections {
public:
    // Takes the section if it is one of the details; false for any other. Throws FormatError
    // for a section of the details it took before.
    bool Take(std::uint64_t tag, std::string_view bytes);
    [[nodiscard]] bool Whole() const { return !whole_.empty(); }
    [[nodiscard]] bool Changes() const { return !changes_.empty(); }
    // The details of a full body of `folders` folders; null where it holds none. Throws
    // FormatError.
    [[nodiscard]] std::shared_ptr<database::FileDetails> Full(std::uint64_t folders) const;
    // The details of a delta body of `folders` folders over a base of details `from`, whose
    // folder i went on as folder toOf[i] (kNoFolder: left out). Null where it holds none.
    // Throws FormatError.
    [[nodiscard]] std::shared_ptr<database::FileDetails>
    Delta(const database::FileDetails* from, const platform::LargeVector<std::uint32_t>& toOf,
          std::uint64_t folders) const;

private:
    std::vector<std::pair<std::uint64_t, std::string_view>> whole_;
    std::vector<std::pair<std::uint64_t, std::string_view>> changes_;
};

} // namespace history
