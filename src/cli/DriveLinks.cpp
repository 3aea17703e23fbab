#include "cli/DriveLinks.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string_view>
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

// A new link is made under a name of its own and renamed over the old one, so that two adds of
// one letter at once never meet on a name: each renames its own link, and the later one wins.
// The name says when it was made: ".new-e-1767225600-k3x9q0az".
constexpr std::string_view kNewLinkPrefix = ".new-";
constexpr int kNamingAttempts = 100;
// An add takes a moment between making its new link and renaming it; a new link this old
// belongs to an add that was killed in that moment.
constexpr std::int64_t kLeftLinkAge = 10 * 60;

std::int64_t SecondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Whether `name` is a new link that a killed add left: made long enough ago, or named as
// earlier versions named theirs (".new-e", made and removed by one add at a time).
bool IsLeftLinkName(std::string_view name, std::int64_t now) {
    if (!name.starts_with(kNewLinkPrefix))
        return false;
    name.remove_prefix(kNewLinkPrefix.size());
    if (name.size() == 1)
        return true;
    if (name.size() < 3 || name[1] != '-')
        return false;
    std::int64_t made = 0;
    const char* end = name.data() + name.size();
    const auto [rest, error] = std::from_chars(name.data() + 2, end, made);
    return error == std::errc() && rest != end && *rest == '-' && now - made > kLeftLinkAge;
}

// Removes the new links that killed adds left behind; what is no link stays.
void RemoveLeftLinks(const fs::path& drivesFolder) {
    const std::int64_t now = SecondsNow();
    std::error_code error;
    for (fs::directory_iterator entry(drivesFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored; // a link another add removed first is gone all the same
        if (IsLeftLinkName(entry->path().filename().string(), now) &&
            fs::is_symlink(entry->symlink_status(ignored)))
            fs::remove(entry->path(), ignored);
    }
}

// Makes a link to `folder` under a fresh name beside `link`; returns that name.
fs::path MakeNewLink(const fs::path& link, const std::string& folder) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::mt19937_64 random{std::random_device{}()};
    const std::string stem = std::string(kNewLinkPrefix) + link.filename().string() + "-" +
                             std::to_string(SecondsNow()) + "-";
    std::error_code error;
    for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
        std::string name = stem;
        for (int i = 0; i < 8; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        const fs::path made = link.parent_path() / name;
        fs::create_directory_symlink(folder, made, error);
        if (!error)
            return made;
        if (error != std::errc::file_exists)
            break;
    }
    throw platform::FileError(platform::FileFailure("create link", link.string(), error.value()));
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
    RemoveLeftLinks(drivesFolder);
    const fs::path temporary = MakeNewLink(link, folder);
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
