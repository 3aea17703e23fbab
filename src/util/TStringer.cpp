#include "util/TStringer.h"

int TStringer::TextPos(const std::string& sub, const std::string& text, bool first) {
    if (sub.empty() || sub.size() > text.size())
        return 0;
    // The greatest position at which `sub` starts is the last match, overlaps included
    // ("aa" in "aaaa" ends at 3).
    const std::size_t at = first ? text.find(sub) : text.rfind(sub);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}
