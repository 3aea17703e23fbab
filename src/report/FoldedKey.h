#pragma once
// Hashing and comparing paths as their case-folded forms without building those forms: plain
// ASCII paths are folded eight bytes at a time as they are read; only a path with other bytes
// is folded by the locale into a temporary text.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace report {

// The hash of the folded form of `path`.
struct FoldedHash {
    using is_transparent = void;
    [[nodiscard]] std::size_t operator()(std::string_view path) const;
};

// Whether two paths have equal folded forms.
struct FoldedEqual {
    using is_transparent = void;
    [[nodiscard]] bool operator()(std::string_view a, std::string_view b) const;
};

} // namespace report
