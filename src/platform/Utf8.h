#pragma once
// UTF-8 decoding and encoding, shared by case folding and the conversions at the OS boundary.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::utf8 {

// Decodes one UTF-8 character at text[i]; returns its length, or 0 when the bytes there do not
// form a well-formed character (surrogates and overlong forms included).
std::size_t Decode(std::string_view text, std::size_t i, char32_t& code);

// Appends `code` (any value up to 0x10FFFF, lone surrogates too) in UTF-8 form.
void Append(std::string& out, char32_t code);

// Whether every byte of `text` belongs to a well-formed UTF-8 character.
[[nodiscard]] bool IsValid(std::string_view text);

// `text` with each byte that belongs to no well-formed character replaced by U+FFFD, for
// outputs that must be UTF-8 whatever bytes a folder name holds.
[[nodiscard]] std::string WithInvalidReplaced(std::string_view text);

} // namespace platform::utf8
