#pragma once
#include <string>

class TStringer {
public:
    TStringer() = delete;
    // The 1-based position of the first (first = true) or last occurrence of `sub` in `text`,
    // occurrences overlapping; 0 for none. An empty `sub` never matches.
    static int TextPos(const std::string& sub, const std::string& text, bool first);
};
