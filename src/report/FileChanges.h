#pragma once
// The files behind a folder's change: its kept files that are new, gone, grown or shrunk between
// two bases, and what the rest of its files did together. The kept files and the rest add up to
// the folder's change exactly.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/Measure.h"

class TDataBase;

namespace report {

struct FileChange {
    enum class Kind { New, Gone, Grown, Shrunk };
    std::string name;
    Kind kind = Kind::New;
    std::int64_t before = 0; // 0 for a new file
    std::int64_t after = 0;  // 0 for a gone one
    [[nodiscard]] std::int64_t Change() const { return after - before; }
};

// "new", "gone", "grown", "shrunk".
[[nodiscard]] const char* KindWord(FileChange::Kind kind);

struct FolderFiles {
    std::vector<FileChange> files; // the largest change first
    std::uint64_t restFiles = 0;   // the files not kept by name, in the later base
    std::int64_t restChange = 0;   // what they changed by together
};

// The place of the stored path `folder` in `base`, the first where it is listed twice; none
// where it is not listed.
[[nodiscard]] std::optional<std::size_t> FolderIndex(const TDataBase& base,
                                                     std::string_view folder);

// The files of folder `beforeFolder` of `before` (none: a folder new in `after`) against those
// of folder `afterFolder` of `after` (none: a folder gone), in `measure`, which both bases hold.
// None when a base that has the folder kept no files.
[[nodiscard]] std::optional<FolderFiles> CompareFiles(const TDataBase& before,
                                                      std::optional<std::size_t> beforeFolder,
                                                      const TDataBase& after,
                                                      std::optional<std::size_t> afterFolder,
                                                      database::Measure measure);

} // namespace report
