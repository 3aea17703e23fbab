#pragma once
// Small helpers shared by the test suites: a temporary folder that removes itself, and files
// and trees built in code.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // path() / relative, as a string.
    [[nodiscard]] std::string operator/(std::string_view relative) const;

private:
    std::filesystem::path path_;
};

// Writes `bytes` to `file` exactly, creating its folders.
void WriteFile(const std::filesystem::path& file, std::string_view bytes);
// A sparse file of `length` bytes that takes almost no disk, creating its folders.
void WriteSparseFile(const std::filesystem::path& file, std::int64_t length);
[[nodiscard]] std::string ReadFile(const std::filesystem::path& file);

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
