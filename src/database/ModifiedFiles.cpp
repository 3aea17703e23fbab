/*
 * Lists one folder's entries, keeps the files changed at or after `since`, and sorts them latest
 * first, ties by name so the listing order never shows; failing to open or list the folder throws
 * FileError.
 */
#include "database/ModifiedFiles.h"

#include <algorithm>

#include "platform/Folder.h"
#include "platform/Platform.h"

namespace database {

std::vector<ModifiedFile> FilesModifiedSince(const std::string& hostPath, std::int64_t since) {
    int error = 0;
    const platform::OpenFolder folder = platform::OpenFolder::Open(hostPath, error);
    if (!folder.valid())
        throw platform::FileError(platform::FileFailure("open", hostPath, error));
    std::vector<ModifiedFile> files;
    // Folders are skipped; the listing's error is checked only after every entry was seen.
    error = folder.List([&](const platform::FolderEntry& entry) {
        if (!entry.isFolder && entry.modified >= since)
            files.push_back(
                {std::string(entry.name), entry.length, entry.allocated, entry.modified});
    });
    if (error != 0)
        throw platform::FileError(platform::FileFailure("list", hostPath, error));
    std::sort(files.begin(), files.end(), [](const ModifiedFile& a, const ModifiedFile& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.name < b.name;
    });
    return files;
}

} // namespace database
