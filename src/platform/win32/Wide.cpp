#include "platform/win32/Wide.h"

#include <cerrno>
#include <cwchar>

#include "platform/Platform.h"
#include "platform/Utf8.h"

namespace platform::win32 {

namespace {
constexpr wchar_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0u) == 0x80u;
}

// A surrogate in three-byte UTF-8 form (ED A0..BF xx), which strict UTF-8 refuses.
bool DecodeSurrogate(std::string_view text, std::size_t i, char32_t& code) {
    if (i + 3 > text.size())
        return false;
    const auto b0 = static_cast<unsigned char>(text[i]);
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    const auto b2 = static_cast<unsigned char>(text[i + 2]);
    if (b0 != 0xED || b1 < 0xA0 || b1 > 0xBF || !IsContinuation(b2))
        return false;
    code = 0xD000u | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    return true;
}

// The code page of Western European languages, where nothing tells another.
constexpr UINT kWesternCodePage = 1252;

bool IsEightBitCodePage(UINT page) {
    return page != 0 && page != CP_UTF8 && ::IsValidCodePage(page) != 0;
}

// The system's code page for programs that know no Unicode, as the system keeps it for all of
// them (GetACP() answers for this process alone).
UINT SystemAnsiCodePage() {
    wchar_t text[16] = {};
    DWORD size = sizeof text;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage",
                       L"ACP", RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return 0;
    return static_cast<UINT>(std::wcstoul(text, nullptr, 10));
}

UINT UserLocaleAnsiCodePage() {
    DWORD page = 0;
    const int got = ::GetLocaleInfoEx(
        LOCALE_NAME_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
        reinterpret_cast<LPWSTR>(&page), sizeof page / sizeof(wchar_t));
    return got == 0 ? 0 : page;
}

// The code page the files of the system's older programs are written in.
UINT AnsiCodePage() {
    static const UINT page = [] {
        UINT found = SystemAnsiCodePage();
        // A system set to run its older programs on UTF-8 gives no 8-bit code page; their files
        // from before come from the code page of the user's language.
        if (!IsEightBitCodePage(found))
            found = UserLocaleAnsiCodePage();
        return IsEightBitCodePage(found) ? found : kWesternCodePage;
    }();
    return page;
}

void AppendUtf16(std::wstring& out, char32_t code) {
    if (code < 0x10000) {
        out.push_back(static_cast<wchar_t>(code));
        return;
    }
    code -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
}
} // namespace

std::wstring Widen(std::string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        std::size_t length = utf8::Decode(text, i, code);
        if (length == 0 && DecodeSurrogate(text, i, code))
            length = 3;
        if (length == 0) {
            wide.push_back(kReplacement);
            ++i;
            continue;
        }
        AppendUtf16(wide, code);
        i += length;
    }
    return wide;
}

std::string Narrow(std::wstring_view text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = static_cast<char16_t>(text[i]);
        const bool high = code >= 0xD800 && code <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code =
                0x10000 + ((code - 0xD800) << 10) + (static_cast<char16_t>(text[i + 1]) - 0xDC00);
            ++i;
        }
        utf8::Append(narrow, code);
    }
    return narrow;
}

std::string AnsiToUtf8(std::string_view text) {
    if (text.empty())
        return {};
    const UINT page = AnsiCodePage();
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(page, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(page, 0, text.data(), size, wide.data(), length);
    return Narrow(wide);
}

std::wstring LongPath(std::string_view path) {
    std::wstring wide = Widen(path);
    for (wchar_t& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\"))
        return wide;
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return wide; // the call that uses it reports the error
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    full.resize(length < needed ? length : 0);
    if (full.starts_with(L"\\\\")) // \\server\share\...
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string ErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD length =
        ::FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text =
        length == 0 ? "error " + std::to_string(code) : Narrow(std::wstring_view(buffer, length));
    ::LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

std::string Failure(std::string_view verb, std::string_view path, DWORD code) {
    return FileFailure(verb, path, ErrorText(code));
}

int ErrnoOf(DWORD code) {
    switch (code) {
    // The folder may not be read, or is no longer what was listed: a walk passes over it.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DELETE_PENDING:
        return ENOENT;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CANT_ACCESS_FILE:
        return EACCES;
    case ERROR_PRIVILEGE_NOT_HELD:
        return EPERM;
    // The machine's limits.
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
        return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    // The drive or its medium went away: nothing below it can be told from a folder that shrank.
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_MEDIA_CHANGED:
        return ENODEV;
    // The network share or its server went away, or was never there.
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_HOST_UNREACHABLE:
        return ENXIO;
    default: // a read fault, a network gone, and whatever is not known above
        return EIO;
    }
}

std::optional<DWORD> CodeOf(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_DIRECTORY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case EPERM:
        return ERROR_PRIVILEGE_NOT_HELD;
    case EMFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENODEV:
        return ERROR_NOT_READY;
    case ENXIO:
        return ERROR_BAD_NETPATH;
    case EIO:
        return ERROR_IO_DEVICE;
    default:
        return std::nullopt;
    }
}

std::int64_t UnixSecondsOf(std::int64_t ticks) {
    constexpr std::int64_t kUnixEpochTicks = 116444736000000000; // 1601-01-01 to 1970-01-01
    constexpr std::int64_t kTicksPerSecond = 10000000;
    return (ticks - kUnixEpochTicks) / kTicksPerSecond;
}

} // namespace platform::win32
