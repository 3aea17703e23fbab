// The line reader's file access on Windows, and the reading of files of older 8-bit programs.

#include <windows.h>

#include <algorithm>

#include "platform/LineReader.h"
#include "platform/Platform.h"
#include "platform/Utf8.h"
#include "platform/win32/Wide.h"

namespace platform {

// Other programs may read the file meanwhile, never write, replace or delete it: a base read
// while it changes would mix two moments, or end early and pass for a smaller one.
LineReader::LineReader(const std::string& path, std::size_t blockSize)
    : path_(path), blockSize_(blockSize), block_(std::max(blockSize, kSmallestBlock)) {
    const HANDLE file = ::CreateFileW(win32::LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw FileError(win32::Failure("read", path, ::GetLastError()));
    file_ = file;
}

LineReader::~LineReader() {
    ::CloseHandle(static_cast<HANDLE>(file_));
}

std::size_t LineReader::ReadSome(char* at, std::size_t room) {
    // One call reads at most 4 GiB - 1; a block is far smaller.
    DWORD got = 0;
    if (!::ReadFile(static_cast<HANDLE>(file_), at, static_cast<DWORD>(room), &got, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) // a pipe's writer is done
            throw FileError(win32::Failure("read", path_, error));
        got = 0;
    }
    return got;
}

// A byte-order mark says UTF-8. Without one, the first line with a byte outside ASCII decides:
// valid UTF-8 there means a UTF-8 file, as this program writes; anything else is the ANSI code
// page of an older 8-bit program.
std::string_view LineReader::Decoded(std::string_view line) {
    if (encoding_ == Encoding::Unknown && utf8Marked_)
        encoding_ = Encoding::Utf8;
    if (encoding_ == Encoding::Unknown) {
        const bool ascii = std::all_of(line.begin(), line.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii)
            return line;
        encoding_ = utf8::IsValid(line) ? Encoding::Utf8 : Encoding::Ansi;
    }
    if (encoding_ == Encoding::Utf8)
        return line;
    decoded_ = win32::AnsiToUtf8(line);
    return decoded_;
}

} // namespace platform
