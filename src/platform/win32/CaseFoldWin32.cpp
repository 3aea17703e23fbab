// Lowering on Windows: the system's lower-casing by the rules of the user's locale
// (LCMapStringEx with linguistic casing; the default, the file system's table, leaves letters
// such as the Kelvin sign as they are, where the locale lowers them as the C library does).

#include <windows.h>

#include "platform/Internal.h"
#include "platform/win32/Wide.h"

namespace platform::internal {

void AppendLowered(std::string& out, std::string_view run) {
    const std::wstring wide = win32::Widen(run);
    std::wstring lowered(wide.size(), L'\0');
    const int length =
        ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING,
                        wide.c_str(), static_cast<int>(wide.size()), lowered.data(),
                        static_cast<int>(lowered.size()), nullptr, nullptr, 0);
    if (length <= 0) {
        out.append(run); // nothing the system can lower: the run stands as it is
        return;
    }
    lowered.resize(static_cast<std::size_t>(length));
    out.append(win32::Narrow(lowered));
}

} // namespace platform::internal
