#include "TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace testsupport {

TempFolder::TempFolder() {
    // A random name, made only if nobody has it yet: tests of several processes run at once.
    static std::mt19937_64 names{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ =
            fs::temp_directory_path() / ("varnhold-test-" + std::to_string(names() % 1000000000));
        if (fs::create_directory(path_))
            return;
    }
    throw std::runtime_error("cannot make a temporary folder in " +
                             fs::temp_directory_path().string());
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Tests may leave folders without permissions; give them back so everything can go.
    for (auto it = fs::recursive_directory_iterator(
             path_, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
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

ProgramFolder::ProgramFolder(const fs::path& binary) : binary_(folder_.path() / binary.filename()) {
    fs::copy_file(binary, binary_);
}

void ProgramFolder::LinkDrive(char letter, const fs::path& target) const {
    fs::create_directories(path() / "drives");
    fs::create_symlink(target, path() / "drives" / std::string(1, letter));
}

} // namespace testsupport
