// The platform layer on Windows: wide calls at the boundary, UTF-8 above it.

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/Platform.h"
#include "platform/win32/Wide.h"

namespace platform {

std::string SystemProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return ".\\";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2); // cut short: the path is longer than the buffer
    }
    return win32::Narrow(std::wstring_view(path).substr(0, path.find_last_of(L"\\/") + 1));
}

// The machine's drive letters; links beside the program are a Linux idea and are not looked at.
std::optional<std::string> SystemDrives::Root(char letter) const {
    if (letter < 'a' || letter > 'z' || (::GetLogicalDrives() & (1u << (letter - 'a'))) == 0)
        return std::nullopt;
    return std::string(1, static_cast<char>(letter - 'a' + 'A')) + ":\\";
}

namespace {
std::tm FromSystemTime(const SYSTEMTIME& time) {
    std::tm moment{};
    moment.tm_year = time.wYear - 1900;
    moment.tm_mon = time.wMonth - 1;
    moment.tm_mday = time.wDay;
    moment.tm_wday = time.wDayOfWeek;
    moment.tm_hour = time.wHour;
    moment.tm_min = time.wMinute;
    moment.tm_sec = time.wSecond;
    moment.tm_isdst = -1;
    return moment;
}

SYSTEMTIME ToSystemTime(const std::tm& moment) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(moment.tm_year + 1900);
    time.wMonth = static_cast<WORD>(moment.tm_mon + 1);
    time.wDay = static_cast<WORD>(moment.tm_mday);
    time.wHour = static_cast<WORD>(moment.tm_hour);
    time.wMinute = static_cast<WORD>(moment.tm_min);
    time.wSecond = static_cast<WORD>(moment.tm_sec);
    return time;
}

// 100-nanosecond ticks between 1601-01-01 (the system's epoch) and 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000;
constexpr std::int64_t kTicksPerSecond = 10000000;

std::time_t UnixTime(const FILETIME& time) {
    return static_cast<std::time_t>(win32::UnixSecondsOf(static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime)));
}

// Builds a text with one of the locale's format calls; empty when it fails.
template <class Format> std::string LocaleText(Format&& format) {
    std::array<wchar_t, 128> text{};
    const int length = format(text.data(), static_cast<int>(text.size()));
    if (length <= 0)
        return {};
    return win32::Narrow(std::wstring_view(text.data(), static_cast<std::size_t>(length - 1)));
}
} // namespace

std::tm LocalNow() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return FromSystemTime(now);
}

std::tm LocalFileTime(std::time_t t) {
    const auto ticks =
        static_cast<std::uint64_t>(std::int64_t{t} * kTicksPerSecond + kUnixEpochTicks);
    const FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME universal{}, local{};
    // The time zone's rules for that date, daylight saving time included.
    if (!::FileTimeToSystemTime(&utc, &universal) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return {};
    std::tm moment = FromSystemTime(local);
    moment.tm_sec -= moment.tm_sec % 2;
    return moment;
}

std::string DateTimeText(const std::tm& moment) {
    const SYSTEMTIME time = ToSystemTime(moment);
    std::string text = LocaleText([&](wchar_t* out, int size) {
        return ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, out,
                                 size, nullptr);
    });
    if (moment.tm_hour != 0 || moment.tm_min != 0 || moment.tm_sec != 0) {
        text.push_back(' ');
        text.append(LocaleText([&](wchar_t* out, int size) {
            return ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, nullptr, out, size);
        }));
    }
    return text;
}

namespace {
// What a link leads to: the file opened through the link.
FileInfo ProbeThroughLink(const std::wstring& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {::GetLastError() == ERROR_FILE_NOT_FOUND ? EntryKind::Missing : EntryKind::File};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    if (!known)
        return {EntryKind::File};
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return {
        folder ? EntryKind::Folder : EntryKind::File, UnixTime(info.ftLastWriteTime),
        static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow)};
}
} // namespace

FileInfo Probe(const std::string& path) {
    if (path.empty())
        return {};
    const std::wstring wide = win32::LongPath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        // Only a name that leads nowhere is missing; any other failure (a folder on the way
        // that may not be searched) is left for the reader to report with its reason.
        const DWORD error = ::GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                             error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY;
        return {missing ? EntryKind::Missing : EntryKind::File};
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return ProbeThroughLink(wide);
    const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return {
        folder ? EntryKind::Folder : EntryKind::File, UnixTime(data.ftLastWriteTime),
        static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow)};
}

// The system's own text for the error the errno value stands for; a value no Win32 error
// becomes (none of the system's own failures) keeps the C library's text.
std::string ErrorText(int error) {
    const std::optional<DWORD> code = win32::CodeOf(error);
    return code ? win32::ErrorText(*code) : std::string(std::strerror(error));
}

// NTFS can be told to tell case apart folder by folder, but Windows programs, and the database
// file's format, take every volume as ignoring it.
bool IgnoresLetterCase(const std::string& /*folder*/) {
    return true;
}

bool FolderExists(const std::string& path) {
    return Probe(path).kind == EntryKind::Folder;
}

void CreateFolder(const std::string& path) {
    if (::CreateDirectoryW(win32::LongPath(path).c_str(), nullptr))
        return;
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS && FolderExists(path))
        return;
    throw FileError(win32::Failure("create folder", path, error));
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty())
        return path;
    const std::wstring wide = win32::Widen(path);
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    return length == 0 || length >= needed ? path : win32::Narrow(full.substr(0, length));
}

// Free space as Explorer shows it: what the user may still fill, quotas included.
DriveSpace SpaceOf(const std::string& folder) {
    ULARGE_INTEGER available{}, total{};
    if (!::GetDiskFreeSpaceExW(win32::Widen(folder).c_str(), &available, &total, nullptr))
        throw FileError(win32::Failure("measure the space of", folder, ::GetLastError()));
    return {total.QuadPart, available.QuadPart};
}

void OpenWithDesktop(const std::string& target, const std::string& parameters,
                     const std::string& workingFolder, int showCommand) {
    // Some handlers the shell hands a file to are COM objects.
    const HRESULT com =
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
        nullptr, nullptr, win32::Widen(target).c_str(), win32::Widen(parameters).c_str(),
        win32::Widen(workingFolder).c_str(), showCommand));
    const DWORD error = ::GetLastError();
    if (SUCCEEDED(com))
        ::CoUninitialize();
    if (result <= 32)
        throw FileError(win32::Failure("open", target, error));
}

} // namespace platform
