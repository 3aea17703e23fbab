#include <windows.h>

#include "platform/FileLock.h"
#include "platform/Platform.h"
#include "platform/win32/Wide.h"

namespace platform {

FileLock::FileLock(const std::string& lockFile) {
    // Shared for reading, writing and deleting, so that every program may open it to wait.
    const HANDLE file =
        ::CreateFileW(win32::LongPath(lockFile).c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw FileError(win32::Failure("lock", lockFile, ::GetLastError()));
    OVERLAPPED whole{}; // from offset 0, every byte the file could ever have
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        throw FileError(win32::Failure("lock", lockFile, error));
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

FileLock::~FileLock() {
    // Closing the handle releases the lock.
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

} // namespace platform
