#pragma once
// The OS boundary on Windows: text is UTF-8 inside the program and UTF-16 in every call to the
// system. Shared by the Windows implementation files; not part of the platform interface.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

// UTF-8 to UTF-16. A lone surrogate written in UTF-8 form (as Narrow writes it) comes back as
// that surrogate, so every name the system gives survives the round trip; a byte that is not
// UTF-8 becomes U+FFFD.
[[nodiscard]] std::wstring Widen(std::string_view text);
// UTF-16 to UTF-8; a lone surrogate (file names may hold one) is kept in UTF-8 form.
[[nodiscard]] std::string Narrow(std::wstring_view text);
// Text in the code page of this system's programs that know no Unicode (files of older 8-bit
// programs) to UTF-8. That is the system's code page, not GetACP(), which a manifest can turn
// into UTF-8 for this process alone.
[[nodiscard]] std::string AnsiToUtf8(std::string_view text);

// `path` as the system's long form (\\?\C:\..., \\?\UNC\server\share\...): absolute, `/` turned
// into `\`, "." and ".." resolved, so that no length limit applies.
[[nodiscard]] std::wstring LongPath(std::string_view path);

// A file time of the system (100-nanosecond ticks since 1601-01-01 UTC) as seconds since 1970.
[[nodiscard]] std::int64_t UnixSecondsOf(std::int64_t ticks);

// The system's text for error `code`, without the full stop and line end it comes with.
[[nodiscard]] std::string ErrorText(DWORD code);
// "cannot <verb> <path>: <system text>" for the Win32 error `code`.
[[nodiscard]] std::string Failure(std::string_view verb, std::string_view path, DWORD code);
// The Win32 error that stands for the errno value `error` (the first of those ErrnoOf turns
// into it), or none for a value no Win32 error becomes.
[[nodiscard]] std::optional<DWORD> CodeOf(int error);
// The errno value closest to the Win32 error `code`, for the portable code's reasons. Only the
// errors that say a folder may not be read, or is gone, become the values a walk passes over
// (EACCES, ENOENT and the like); a drive or network that is gone, or any error not known here,
// becomes one that fails the walk (ENODEV, ENXIO, EIO).
[[nodiscard]] int ErrnoOf(DWORD code);

// The owner of the open file `file`, numbered for this process (AccountName names it), or
// FolderEntry::kUnknownOwner where its security may not be read.
[[nodiscard]] std::uint32_t OwnerOfHandle(HANDLE file);

} // namespace platform::win32
