// The atomic writer on Windows: a temporary file beside the target, flushed to the disk, then
// moved over the target in one step that replaces it.

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "platform/AtomicFileWriter.h"
#include "platform/Platform.h"
#include "platform/win32/Wide.h"

namespace platform {

namespace {

HANDLE AsHandle(void* handle) {
    return static_cast<HANDLE>(handle);
}

// The file a write to `target` really replaces: a symbolic link is followed, so the link stays.
std::string ResolveTarget(const std::string& target) {
    const std::wstring path = win32::LongPath(target);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return target;
    const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return target;
    std::wstring final(32768, L'\0');
    const DWORD length =
        ::GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
    ::CloseHandle(file);
    return length == 0 || length >= final.size() ? target : win32::Narrow(final.substr(0, length));
}

// A name for the temporary file beside `real` that no other writer, in this process or another,
// picks. Short, so that it fits beside a target whose name is as long as the system allows.
std::string TemporaryName(const std::string& real) {
    static std::atomic<unsigned> counter{0};
    return std::string(FolderPart(real)) + ".vnh-" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(counter.fetch_add(1));
}

// Throws when what stands at `real` may not be replaced: a folder, a device, a read-only file.
void RefuseOtherThanWritableFile(const std::string& target, const std::string& real) {
    const std::wstring path = win32::LongPath(real);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw FileError(FileFailure("write", target, EISDIR));
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0 || path.starts_with(L"\\\\.\\"))
        throw FileError(FileFailure("write", target, "not a regular file"));
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        throw FileError(win32::Failure("write", target, ERROR_ACCESS_DENIED));
}
} // namespace

void AtomicFileWriter::CheckTarget(const std::string& target) {
    RefuseOtherThanWritableFile(target, ResolveTarget(target));
}

AtomicFileWriter::AtomicFileWriter(const std::string& target, const WriteFaults* faults,
                                   bool syncToDisk, Readers /*readers*/)
    : target_(target), faults_(faults), sync_(syncToDisk) {
    real_ = ResolveTarget(target);
    RefuseOtherThanWritableFile(target_, real_);
    for (;;) {
        temporary_ = TemporaryName(real_);
        const HANDLE file = ::CreateFileW(win32::LongPath(temporary_).c_str(), GENERIC_WRITE, 0,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            file_ = file;
            break;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS) {
            temporary_.clear();
            throw FileError(win32::Failure("write", target_, error));
        }
    }
    buffer_.reserve(kBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

std::size_t AtomicFileWriter::WriteSome(const char* data, std::size_t size) {
    // One call writes at most 4 GiB - 1; the buffer is far smaller.
    DWORD put = 0;
    if (!::WriteFile(AsHandle(file_), data, static_cast<DWORD>(size), &put, nullptr))
        Fail(win32::Failure("write", target_, ::GetLastError()));
    if (put == 0)
        Fail(ENOSPC);
    return put;
}

void AtomicFileWriter::Commit() {
    Flush();
    if (sync_ && !::FlushFileBuffers(AsHandle(file_)))
        Fail(win32::Failure("write", target_, ::GetLastError()));
    if (!::CloseHandle(AsHandle(std::exchange(file_, nullptr))))
        Fail(win32::Failure("write", target_, ::GetLastError()));
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (sync_ ? MOVEFILE_WRITE_THROUGH : 0);
    if (!::MoveFileExW(win32::LongPath(temporary_).c_str(), win32::LongPath(real_).c_str(), flags))
        Fail(win32::Failure("write", target_, ::GetLastError()));
    temporary_.clear();
}

void AtomicFileWriter::Discard() noexcept {
    if (file_ != nullptr)
        ::CloseHandle(AsHandle(std::exchange(file_, nullptr)));
    if (!temporary_.empty())
        ::DeleteFileW(win32::LongPath(temporary_).c_str());
    temporary_.clear();
}

} // namespace platform
