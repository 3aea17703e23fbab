// The platform layer on Linux (and other POSIX systems where noted).

#include <langinfo.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/Internal.h"
#include "platform/Platform.h"
#include "platform/Utf8.h"

extern char** environ;

namespace platform {

std::string SystemProgramFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "./";
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

void internal::AppendLowered(std::string& out, std::string_view run) {
    char32_t code = 0;
    for (std::size_t i = 0; i < run.size();) {
        i += utf8::Decode(run, i, code);
        utf8::Append(out, static_cast<char32_t>(std::towlower(static_cast<wint_t>(code))));
    }
}

std::optional<std::string> SystemDrives::Root(char letter) const {
    if (letter < 'a' || letter > 'z')
        return std::nullopt;
    std::string link = linkFolder_ + letter;
    struct stat linkInfo {};
    if (::lstat(link.c_str(), &linkInfo) != 0) {
        link = sharedLinkFolder_ + letter;
        if (sharedLinkFolder_.empty() || ::lstat(link.c_str(), &linkInfo) != 0)
            return letter == 'c' ? std::optional<std::string>("/") : std::nullopt;
    }
    struct stat target {};
    if (::stat(link.c_str(), &target) != 0 || !S_ISDIR(target.st_mode))
        return std::nullopt;
    return link;
}

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

std::tm LocalFileTime(std::time_t t) {
    std::tm local{};
    ::localtime_r(&t, &local);
    local.tm_sec -= local.tm_sec % 2;
    return local;
}

namespace {
std::string FormatMoment(const char* format, const std::tm& moment) {
    std::array<char, 256> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), format, &moment);
    return {text.data(), length};
}
} // namespace

std::string DateTimeText(const std::tm& moment) {
    std::string text = FormatMoment(::nl_langinfo(D_FMT), moment);
    if (moment.tm_hour != 0 || moment.tm_min != 0 || moment.tm_sec != 0)
        text += " " + FormatMoment(::nl_langinfo(T_FMT), moment);
    return text;
}

FileInfo Probe(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // Only a name that leads nowhere is missing; any other failure (a folder on the way
        // that may not be searched) is left for the reader to report with its reason.
        const bool missing = errno == ENOENT || errno == ENOTDIR || path.empty();
        return {missing ? EntryKind::Missing : EntryKind::File, 0, 0};
    }
    return {S_ISDIR(info.st_mode) ? EntryKind::Folder : EntryKind::File, info.st_mtime,
            static_cast<std::int64_t>(info.st_size)};
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

// Linux file systems tell case apart; the few that do not (vfat, exfat) keep the case a name was
// made with, so names as they are still pair walk by walk.
bool IgnoresLetterCase(const std::string& /*folder*/) {
    return false;
}

bool FolderExists(const std::string& path) {
    return Probe(path).kind == EntryKind::Folder;
}

void CreateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0 && !(errno == EEXIST && FolderExists(path)))
        throw FileError(FileFailure("create folder", path, errno));
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return path;
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

// Free space as df shows it: the blocks an unprivileged user may still take.
DriveSpace SpaceOf(const std::string& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0)
        throw FileError(FileFailure("measure the space of", folder, errno));
    return {static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize,
            static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize};
}

namespace {
constexpr const char* kOpener = "xdg-open";

// The spawn's actions, destroyed however the start ends.
class SpawnActions {
public:
    SpawnActions() : error_(::posix_spawn_file_actions_init(&actions_)) {}
    ~SpawnActions() {
        if (error_ == 0)
            ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    // 0, or the errno of making the actions.
    [[nodiscard]] int error() const { return error_; }
    [[nodiscard]] const posix_spawn_file_actions_t* get() const { return &actions_; }
    [[nodiscard]] int ChangeFolder(const std::string& folder) {
        return ::posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
    }

private:
    posix_spawn_file_actions_t actions_{};
    int error_;
};

// Why the opener did not start. The spawn reports a working folder it could not enter with
// the same errno as a program it could not find, so the folder is looked at first.
std::string StartFailure(int error, const std::string& workingFolder) {
    if (!workingFolder.empty() && !FolderExists(workingFolder))
        return FileFailure("use the working folder", workingFolder, error);
    if (error == ENOENT)
        return std::string(kOpener) + " is not installed";
    return FileFailure("start", kOpener, error);
}
} // namespace

void OpenWithDesktop(const std::string& target, const std::string& /*parameters*/,
                     const std::string& workingFolder, int /*showCommand*/) {
    SpawnActions actions;
    int error = actions.error();
    if (error == 0 && !workingFolder.empty())
        error = actions.ChangeFolder(workingFolder);
    if (error != 0)
        throw FileError(FileFailure("open", target, error));
    std::string program = kOpener;
    std::string argument = target;
    std::array<char*, 3> argv{program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    error = ::posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
    if (error != 0)
        throw FileError(FileFailure("open", target, StartFailure(error, workingFolder)));
    // The opener may take its time; reap it aside so that no zombie is left and nobody waits.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

} // namespace platform
