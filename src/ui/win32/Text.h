#pragma once
// Text at the window's edge: UTF-8 inside the program, UTF-16 for every Win32 call.

#include <string>
#include <string_view>

namespace win32ui {

// `text` (UTF-8) as UTF-16; a byte that does not decode becomes U+FFFD.
[[nodiscard]] std::wstring Wide(std::string_view text);
// `text` (UTF-16) as UTF-8; a lone surrogate becomes U+FFFD.
[[nodiscard]] std::string Narrow(std::wstring_view text);

} // namespace win32ui
