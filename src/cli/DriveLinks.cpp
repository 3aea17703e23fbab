#include "cli/DriveLinks.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace cli {

namespace {

// Only links are ever replaced or removed: a folder or file of that name was put there by hand.
void RefuseAnythingButALink(const fs::path& link) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(link, error);
    if (fs::exists(status) && !fs::is_symlink(status))
        throw platform::FileError(platform::FileFailure("replace", link.string(),
                                                        "it is not a link; it is left as it is"));
}

fs::path LinkOf(const std::string& drivesFolder, char letter) {
    return fs::path(drivesFolder) / std::string(1, letter);
}

} // namespace

void AddDriveLink(const std::string& drivesFolder, char letter, const std::string& folder) {
    if (!platform::FolderExists(folder)) {
        const bool file = platform::Probe(folder).kind == platform::EntryKind::File;
        throw platform::FileError(platform::FileFailure("use", folder, file ? ENOTDIR : ENOENT));
    }
    const fs::path link = LinkOf(drivesFolder, letter);
    RefuseAnythingButALink(link);
    std::error_code error;
    fs::create_directories(drivesFolder, error);
    if (error)
        throw platform::FileError(
            platform::FileFailure("create folder", drivesFolder, error.value()));
    // Made under a temporary name and renamed over the old link.
    const fs::path temporary = fs::path(drivesFolder) / (".new-" + std::string(1, letter));
    fs::remove(temporary, error);
    fs::create_directory_symlink(folder, temporary, error);
    if (!error)
        fs::rename(temporary, link, error);
    if (error) {
        const int reason = error.value();
        fs::remove(temporary, error);
        throw platform::FileError(platform::FileFailure("create link", link.string(), reason));
    }
}

void RemoveDriveLink(const std::string& drivesFolder, char letter) {
    const fs::path link = LinkOf(drivesFolder, letter);
    RefuseAnythingButALink(link);
    std::error_code error;
    if (!fs::remove(link, error) || error)
        throw platform::FileError(
            platform::FileFailure("remove link", link.string(), error ? error.value() : ENOENT));
}

} // namespace cli
