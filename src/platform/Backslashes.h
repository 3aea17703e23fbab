#pragma once
// Copying stored paths, whose names are parted by backslashes, into another form at the speed of
// memory: a report writes millions of paths, with a backslash every few bytes.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform {

// Copies `text` to `out`, writing each backslash through `onBackslash(out)`, which writes what
// stands for it and returns where the copy goes on. `out` must have room for `text` as it is
// beyond every byte that `onBackslash` adds. Returns the end of what was written.
template <typename OnBackslash>
char* CopyReplacingBackslashes(std::string_view text, char* out, OnBackslash onBackslash) {
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
        // Eight bytes at a time, copied before they are looked at: the room that the bytes still
        // to come need holds them. A byte that is a backslash leaves a zero when the word is
        // xor'ed with backslashes; the lowest such byte is found exactly (a borrow only marks
        // bytes above it).
        while (i + 8 <= text.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + i, 8);
            std::memcpy(out, &word, 8);
            const std::uint64_t zeros = word ^ (kOnes * '\\');
            const std::uint64_t found = (zeros - kOnes) & ~zeros & kHigh;
            if (found == 0) {
                out += 8;
                i += 8;
                continue;
            }
            const auto before = static_cast<std::size_t>(std::countr_zero(found) / 8);
            out = onBackslash(out + before);
            i += before + 1;
        }
    }
    for (; i < text.size(); ++i) {
        if (text[i] == '\\')
            out = onBackslash(out);
        else
            *out++ = text[i];
    }
    return out;
}

} // namespace platform
