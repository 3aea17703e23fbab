/*
 * Decode reads one UTF-8 character at an index and returns its byte length, or 0 for a malformed,
 * truncated, overlong, surrogate or out-of-range form. IsValid and WithInvalidReplaced walk a
 * string with it, and Append encodes a code point back into bytes.
 */
#include "platform/Utf8.h"

namespace platform::utf8 {

std::size_t Decode(std::string_view text, std::size_t i, char32_t& code) {
    const auto byte = [&](std::size_t k) {
        return static_cast<unsigned char>(text[k]);
    };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u, minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected before any byte past the end is read.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // For example, E0 80 80 decodes to 0, which is below the minimum of 0x800, so it is rejected
    // as overlong.
    return (code < minimum || code > 0x10FFFF || surrogate) ? 0 : length;
}

void Append(std::string& out, char32_t code) {
    const auto put = [&](char32_t bits) {
        out.push_back(static_cast<char>(bits));
    };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | (code >> 6)), put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        put(0xE0 | (code >> 12)), put(0x80 | ((code >> 6) & 0x3F)), put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | (code >> 18)), put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F)), put(0x80 | (code & 0x3F));
    }
}

bool IsValid(std::string_view text) {
    char32_t code = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Decode(text, i, code);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string WithInvalidReplaced(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    char32_t code = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Decode(text, i, code);
        if (length == 0) {
            Append(valid, 0xFFFD);
            // Advancing only one byte means a bad lead followed by 'a' gives U+FFFD and then 'a'.
            ++i;
            continue;
        }
        valid.append(text.substr(i, length));
        i += length;
    }
    return valid;
}

} // namespace platform::utf8
