/*
 * Turns a filter of alternating description and pattern parts, split by "|", into the entries a
 * file dialog takes. NameFilters takes the parts two at a time. BareDescription drops a bracketed
 * pattern list from each description. Patterns rewrites the ";"-separated patterns as a
 * blank-separated list. The helpers share no state.
 */
#include "ui/FileFilter.h"

namespace form {
namespace {

// Every separator makes a part, so empty parts stay: "a;;b" gives "a", "", "b", and an empty text
// gives one empty part. At the last part, end is npos, so substr takes the rest of the text.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type begin = 0;
    for (;;) {
        const auto end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

// Only blanks are trimmed; tabs stay.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The description without a bracketed pattern list at its end: the dialog shows the patterns
// that really apply, which may differ from the ones written ("*" for "*.*").
std::string BareDescription(const std::string& description) {
    const std::string text = Trimmed(description);
    if (!text.empty() && text.back() == ')') {
        const auto open = text.rfind('(');
        if (open != std::string::npos)
            return Trimmed(text.substr(0, open));
    }
    return text;
}

std::string Patterns(const std::string& patterns) {
    std::string joined;
    for (const std::string& part : Split(patterns, ';')) {
        // A part that trims to nothing, as after a trailing ";", adds no pattern.
        const std::string pattern = Trimmed(part) == "*.*" ? "*" : Trimmed(part);
        if (pattern.empty())
            continue;
        joined += (joined.empty() ? "" : " ") + pattern;
    }
    return joined;
}

} // namespace

std::vector<std::string> NameFilters(const std::string& filter) {
    const std::vector<std::string> parts = Split(filter, '|');
    std::vector<std::string> filters;
    // With kDatabaseFilter the four parts give "Varnhold database (*.vnh)" and "Any file (*)". An
    // odd part at the end has no partner and is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        filters.push_back(BareDescription(parts[i]) + " (" + Patterns(parts[i + 1]) + ")");
    return filters;
}

} // namespace form
