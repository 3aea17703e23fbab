#include "TestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace testsupport {

TempFolder::TempFolder(const fs::path& parent) {
    const fs::path in = parent.empty() ? fs::temp_directory_path() : parent;
    std::string pattern = (in / "varnhold-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    RemoveTree(path_);
}

namespace {
// Removes what `folder` holds but sub-folders; gives the name of one sub-folder, or "" when
// none is left.
std::string EmptyButOneFolder(int folder) {
    DIR* listing = ::fdopendir(::dup(folder));
    if (listing == nullptr)
        return {};
    std::string sub;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode)) {
            sub = name;
            break;
        }
        ::unlinkat(folder, name.c_str(), 0);
    }
    ::closedir(listing);
    return sub;
}
} // namespace

// Goes down one folder at a time and back up through "..", so one handle is open whatever the
// depth; folders without permissions (some tests make them) get them back on the way.
void RemoveTree(const fs::path& top) {
    ::chmod(top.c_str(), 0700);
    int folder = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    std::vector<std::string> names; // of the folders entered below `top`
    for (;;) {
        const std::string sub = EmptyButOneFolder(folder);
        if (!sub.empty()) {
            ::fchmodat(folder, sub.c_str(), 0700, 0);
            const int child =
                ::openat(folder, sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                ::close(folder);
                folder = child;
                names.push_back(sub);
                continue;
            }
            // Cannot enter it: remove it if it is empty, else give up rather than loop.
            if (::unlinkat(folder, sub.c_str(), AT_REMOVEDIR) == 0)
                continue;
            ::close(folder);
            return;
        }
        if (names.empty())
            break;
        const int parent = ::openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        if (parent < 0)
            return;
        folder = parent;
        ::unlinkat(folder, names.back().c_str(), AT_REMOVEDIR);
        names.pop_back();
    }
    ::close(folder);
    ::rmdir(top.c_str());
}

std::string TempFolder::operator/(std::string_view relative) const {
    return (path_ / relative).string();
}

void WriteFile(const fs::path& file, std::string_view bytes) {
    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write test file " + file.string());
}

void WriteSparseFile(const fs::path& file, std::int64_t length) {
    fs::create_directories(file.parent_path());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, length) != 0)
        throw std::system_error(errno, std::generic_category(), "sparse file " + file.string());
    ::close(fd);
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read test file " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ProcessResult RunShell(const std::string& command, const TempFolder& scratch) {
    const fs::path out = scratch.path() / "stdout";
    const fs::path err = scratch.path() / "stderr";
    const std::string full = "(" + command + ") >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(full.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

ProgramFolder::ProgramFolder(const fs::path& binary) : binary_(folder_.path() / binary.filename()) {
    fs::copy_file(binary, binary_);
}

void ProgramFolder::LinkDrive(char letter, const fs::path& target) const {
    fs::create_directories(path() / "drives");
    fs::create_symlink(target, path() / "drives" / std::string(1, letter));
}

} // namespace testsupport
