#pragma once
// What the fuzz targets share: the input as text, a scratch folder for readers that take a file
// name, and the stop for a broken property, which libFuzzer reports as a crash with its input.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

[[nodiscard]] inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A property of a reader does not hold: the input shows a fault.
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

inline void Expect(bool holds, const char* what) {
    if (!holds)
        Broken(what);
}

// A folder of this process's own, removed when it ends (two runs at once must not share one).
// In memory where the system has such a place: the history's writers sync every file.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        if (tmp == nullptr && std::filesystem::is_directory("/dev/shm"))
            folder = "/dev/shm";
        std::string pattern = folder + "/varnhold-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            Broken("cannot make a scratch folder");
        path_ = pattern + "/";
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // `name`'s path in the folder.
    [[nodiscard]] std::string operator/(std::string_view name) const {
        return path_ + std::string(name);
    }

    // Writes `bytes` as the file `name` and returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const {
        const std::string path = *this / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out)
            Broken("cannot write a scratch file");
        return path;
    }

private:
    std::string path_;
};

} // namespace fuzz
