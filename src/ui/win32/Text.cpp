/*
 * Converts between the program's UTF-8 text and the UTF-16 that Win32 calls take. Each direction
 * asks the system once for the needed length, then fills a buffer of exactly that size.
 */
#include "ui/win32/Text.h"

#include <climits>
#include <stdexcept>

#include "ui/win32/Win32.h"

namespace win32ui {
namespace {

// The conversion calls take an int length, so a larger size throws rather than being cut to a
// wrong count.
int LengthOf(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX))
        throw std::length_error("text too long for the window");
    return static_cast<int>(size);
}

} // namespace

std::wstring Wide(std::string_view text) {
    if (text.empty())
        return {};
    const int length = LengthOf(text.size());
    // A null output buffer makes this call only count the UTF-16 units needed.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), needed);
    return wide;
}

std::string Narrow(std::wstring_view text) {
    if (text.empty())
        return {};
    const int length = LengthOf(text.size());
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr);
    return narrow;
}

} // namespace win32ui
