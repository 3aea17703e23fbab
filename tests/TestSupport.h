#pragma once
// Small helpers shared by the test suites: a temporary folder that removes itself, and files
// and trees built in code.

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/AtomicFileWriter.h"
#include "platform/Folder.h"
#include "platform/Platform.h"

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    // In `parent` when given, else in the system's temporary folder.
    explicit TempFolder(const std::filesystem::path& parent = {});
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // path() / relative, as a string.
    [[nodiscard]] std::string operator/(std::string_view relative) const;

private:
    std::filesystem::path path_;
};

// Drives whose folders a test sets, also while a window is open; like the machine's, a letter
// whose folder is not there is not present.
struct TestDrives final : platform::Drives {
    std::map<char, std::string> roots;
    [[nodiscard]] std::optional<std::string> Root(char letter) const override;
};

// Writes `bytes` to `file` exactly, creating its folders.
void WriteFile(const std::filesystem::path& file, std::string_view bytes);
// A sparse file of `length` bytes that takes almost no disk, creating its folders.
void WriteSparseFile(const std::filesystem::path& file, std::int64_t length);
[[nodiscard]] std::string ReadFile(const std::filesystem::path& file);
// Everything written to `file` (a std::tmpfile()) so far; closes it.
[[nodiscard]] std::string TextOf(std::FILE* file);

// Makes the writes of an atomic writer fail where `fault` returns a non-zero errno.
class FailingWrites final : public platform::WriteFaults {
public:
    explicit FailingWrites(std::function<int(std::uint64_t written)> fault)
        : fault_(std::move(fault)) {}
    [[nodiscard]] int BeforeWrite(std::uint64_t written) const override { return fault_(written); }

private:
    std::function<int(std::uint64_t)> fault_;
};

// Makes opening the folders whose name `fault` gives a non-zero errno for fail with it.
class FailingFolders final : public platform::FolderSource {
public:
    explicit FailingFolders(std::function<int(std::string_view name)> fault)
        : fault_(std::move(fault)) {}
    [[nodiscard]] platform::OpenFolder OpenRoot(const std::string& hostPath,
                                                int& error) const override {
        error = fault_(hostPath);
        return error != 0 ? platform::OpenFolder() : FolderSource::OpenRoot(hostPath, error);
    }
    [[nodiscard]] platform::OpenFolder OpenChild(const platform::OpenFolder& parent,
                                                 std::string_view name, int& error) const override {
        error = fault_(name);
        return error != 0 ? platform::OpenFolder() : FolderSource::OpenChild(parent, name, error);
    }

private:
    std::function<int(std::string_view)> fault_;
};

// A folder source whose folder "stuck" never answers until the test lets it go, as a folder of
// a network file system that has gone away. Kept for the life of the process: a worker held by
// it outlives the walk that gave it up.
class StuckFolders final : public platform::FolderSource {
public:
    // `atRoot`: the walk's root is the folder that never answers.
    explicit StuckFolders(bool atRoot = false) : atRoot_(atRoot) {}
    [[nodiscard]] platform::OpenFolder OpenRoot(const std::string& hostPath,
                                                int& error) const override {
        if (!atRoot_)
            return FolderSource::OpenRoot(hostPath, error);
        Hold();
        error = ENOENT;
        return {};
    }
    [[nodiscard]] platform::OpenFolder OpenChild(const platform::OpenFolder& parent,
                                                 std::string_view name, int& error) const override {
        if (name == "broken") {
            error = EIO; // fails the walk while another worker is stuck
            WaitUntil([this] { return held_; });
            return {};
        }
        if (name != "stuck")
            return FolderSource::OpenChild(parent, name, error);
        Hold();
        error = ENOENT;
        return {};
    }
    [[nodiscard]] bool Held() const {
        std::lock_guard lock(mutex_);
        return held_;
    }
    void Release() const {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    void Hold() const {
        std::unique_lock lock(mutex_);
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    }
    template <class Condition> void WaitUntil(Condition condition) const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, condition);
    }
    bool atRoot_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable bool held_ = false;
    mutable bool released_ = false;
};

// A worker held by one of these outlives the walk that gave it up: they are never destroyed.
[[nodiscard]] const StuckFolders* NewStuckFolders(bool atRoot = false);

// Removes a tree of any depth, however long its paths (std::filesystem gives up on those).
void RemoveTree(const std::filesystem::path& folder);

// The programs from outside the project that the tests run, each from a package that
// scripts/install-deps.sh installs: scripts/check-test-commands.sh checks this list (and the
// "# Runs:" line of each test script) against the install groups. A test names such a program
// only through Program(), so the list is exactly what the tests run.
// begin outside programs
inline constexpr std::string_view kOutsidePrograms[] = {
    "cpack",
    "desktop-file-validate",
    "dpkg-deb",
    "du",
    "env",
    "gdu",
    "id",
    "ncdu",
    "prometheus-node-exporter",
    "promtool",
    "setpriv",
    "sh",
    "tar",
    "tmux",
    "true",
    "update-desktop-database",
    "update-mime-database",
};
// end outside programs

// `name`, which must be in kOutsidePrograms: a program missing from the list throws
// std::logic_error, so the test that runs it fails here and not on a machine without it.
[[nodiscard]] std::string Program(std::string_view name);

// What a command run through the shell left: its exit status (-1 when it did not exit) and
// what it wrote to stdout and stderr.
struct ProcessResult {
    int status;
    std::string out, err;
};
// Runs `command` with sh, its stdout and stderr caught in files of `scratch`.
[[nodiscard]] ProcessResult RunShell(const std::string& command, const TempFolder& scratch);

// A program folder for a real binary: copies `binary` into a temporary folder, so that the
// program finds its drives/ and default/ folders there.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::filesystem::path& binary);
    [[nodiscard]] const std::filesystem::path& path() const { return folder_.path(); }
    [[nodiscard]] std::filesystem::path Binary() const { return binary_; }
    // drives/<letter> -> target
    void LinkDrive(char letter, const std::filesystem::path& target) const;

private:
    TempFolder folder_;
    std::filesystem::path binary_;
};

} // namespace testsupport
