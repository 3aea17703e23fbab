// Whole-file work and drive space on Windows.

#include <windows.h>

#include <algorithm>

#include "platform/Platform.h"
#include "platform/win32/Wide.h"

namespace platform {

namespace {
// Closes a handle whatever way the read ends.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
    }
    [[nodiscard]] HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};
} // namespace

namespace {
// Up to `most` bytes of the open file `file` (named `path`), from where it stands.
std::string ReadUpTo(const Handle& file, const std::string& path, std::size_t most) {
    std::string text;
    constexpr std::size_t kBlock = 1 << 20;
    while (text.size() < most) {
        const std::size_t start = text.size();
        const std::size_t wanted = std::min(kBlock, most - start);
        text.resize(start + wanted);
        DWORD got = 0;
        if (!::ReadFile(file.get(), text.data() + start, static_cast<DWORD>(wanted), &got, nullptr))
            throw FileError(win32::Failure("read", path, ::GetLastError()));
        text.resize(start + got);
        if (got == 0)
            break;
    }
    return text;
}

HANDLE OpenToRead(const std::string& path) {
    // Sharing delete lets another program prune the file while it is read.
    return ::CreateFileW(win32::LongPath(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}
} // namespace

std::string ReadFileStart(const std::string& path, std::size_t most) {
    const Handle file(OpenToRead(path));
    if (file.get() == INVALID_HANDLE_VALUE)
        throw FileError(win32::Failure("read", path, ::GetLastError()));
    return ReadUpTo(file, path, most);
}

std::string ReadRegularFileStart(const std::string& path, std::size_t most) {
    const Handle file(OpenToRead(path));
    if (file.get() == INVALID_HANDLE_VALUE)
        throw FileError(win32::Failure("read", path, ::GetLastError()));
    // A pipe or a device is no file of ours, whatever its name.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        throw FileError(FileFailure("read", path, "it is not a regular file"));
    return ReadUpTo(file, path, most);
}

void RemoveFile(const std::string& path) {
    if (!::DeleteFileW(win32::LongPath(path).c_str()))
        throw FileError(win32::Failure("remove", path, ::GetLastError()));
}

} // namespace platform
