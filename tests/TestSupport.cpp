#include "TestSupport.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/Wide.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace testsupport {

TempFolder::TempFolder(const fs::path& parent) {
    const fs::path in = parent.empty() ? fs::temp_directory_path() : parent;
    // A random name, made only if nobody has it yet: tests of several processes run at once.
    static std::mt19937_64 names{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = in / ("varnhold-test-" + std::to_string(names() % 1000000000));
        if (fs::create_directory(path_))
            return;
    }
    throw std::runtime_error("cannot make a temporary folder in " + in.string());
}

TempFolder::~TempFolder() {
    RemoveTree(path_);
}

#ifdef _WIN32
namespace {
// Removes `folder` (a \\?\ path, so that no length limit applies) with everything in it. A
// reparse point is removed as itself, never entered.
void RemoveWideTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry{};
    const HANDLE listing = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            const DWORD attributes = entry.dwFileAttributes;
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                ::DeleteFileW(path.c_str());
            else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                ::RemoveDirectoryW(path.c_str());
            else
                RemoveWideTree(path);
        } while (::FindNextFileW(listing, &entry));
        ::FindClose(listing);
    }
    ::RemoveDirectoryW(folder.c_str());
}
} // namespace

void RemoveTree(const fs::path& top) {
    RemoveWideTree(platform::win32::LongPath(platform::win32::Narrow(top.wstring())));
}
#else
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
#endif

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
    WriteFile(file, "");
    // Growing a file writes no bytes: the new length is a hole that takes next to no disk.
    fs::resize_file(file, static_cast<std::uintmax_t>(length));
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read test file " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Program(std::string_view name) {
    for (const std::string_view listed : kOutsidePrograms) {
        if (listed == name)
            return std::string(name);
    }
    throw std::logic_error("the tests run " + std::string(name) +
                           ", which is not in testsupport::kOutsidePrograms");
}

#ifndef _WIN32 // a POSIX shell
ProcessResult RunShell(const std::string& command, const TempFolder& scratch) {
    const fs::path out = scratch.path() / "stdout";
    const fs::path err = scratch.path() / "stderr";
    const std::string full = "(" + command + ") >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(full.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}
#endif

std::string TextOf(std::FILE* file) {
    std::string all(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    const std::size_t read = std::fread(all.data(), 1, all.size(), file);
    std::fclose(file);
    if (read != all.size())
        throw std::runtime_error("cannot read back a temporary file");
    return all;
}

ProgramFolder::ProgramFolder(const fs::path& binary) : binary_(folder_.path() / binary.filename()) {
    fs::copy_file(binary, binary_);
}

void ProgramFolder::LinkDrive(char letter, const fs::path& target) const {
    fs::create_directories(path() / "drives");
    fs::create_symlink(target, path() / "drives" / std::string(1, letter));
}

const StuckFolders* NewStuckFolders(bool atRoot) {
    static auto* const all = new std::deque<StuckFolders>;
    return &all->emplace_back(atRoot);
}

std::optional<std::string> TestDrives::Root(char letter) const {
    const auto found = roots.find(letter);
    if (found == roots.end() || !fs::is_directory(found->second))
        return std::nullopt;
    return found->second;
}

} // namespace testsupport
