// Case folding by the user's locale. ASCII letters fold A-Z to a-z in every locale, so the key
// of a plain ASCII path never depends on the locale and costs no call into it; each run of
// other characters is lowered by the system's rules (internal::AppendLowered).

#include "platform/Internal.h"
#include "platform/Platform.h"
#include "platform/Utf8.h"

namespace platform {

std::string FoldCase(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            folded.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : text[i]);
            ++i;
            continue;
        }
        std::size_t end = i;
        char32_t code = 0;
        for (std::size_t length = 0; end < text.size() &&
                                     static_cast<unsigned char>(text[end]) >= 0x80 &&
                                     (length = utf8::Decode(text, end, code)) != 0;)
            end += length;
        if (end == i) { // a byte that does not decode stands for itself
            folded.push_back(text[i]);
            ++i;
            continue;
        }
        internal::AppendLowered(folded, text.substr(i, end - i));
        i = end;
    }
    return folded;
}

} // namespace platform
