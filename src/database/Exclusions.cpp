/*
 * Compiles gitignore-style lines into rules and decides which '/'-joined folder paths they leave
 * out. Each kept line becomes a Rule: a list of Segments, one per name. A globstar Segment stands
 * for any number of names, and every other Segment is a run of Tokens: literal bytes, '?', '*',
 * and bracket sets stored by index in sets_. Excludes tries the rules from last to first and the
 * first match decides, so later lines override earlier ones; Covers also asks the same of every
 * ancestor. When case is ignored, literal bytes are folded at compile time and name bytes while
 * matching.
 */
#include "database/Exclusions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <stdexcept>

namespace database {

namespace {
constexpr std::size_t kNone = std::string_view::npos;

// Only ASCII 'A' to 'Z' change; bytes of UTF-8 names are left as they are.
unsigned char Lower(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// Trailing blanks are no part of a pattern unless a backslash keeps the first of them.
std::string_view WithoutTrailingBlanks(std::string_view line) {
    while (!line.empty() && line.back() == ' ') {
        std::size_t backslashes = 0;
        for (std::size_t i = line.size() - 1; i > 0 && line[i - 1] == '\\'; --i)
            ++backslashes;
        if (backslashes % 2 == 1)
            break;
        line.remove_suffix(1);
    }
    return line;
}

// The names of a pattern between its '/', empty ones ("a//b") passed over.
std::vector<std::string_view> SplitNames(std::string_view text) {
    std::vector<std::string_view> names;
    while (!text.empty()) {
        const std::size_t slash = text.find('/');
        // A '/' at the start yields an empty name, which is passed over; with no '/' left, the
        // rest is the last name.
        if (slash != 0)
            names.push_back(text.substr(0, slash));
        text = slash == kNone ? std::string_view{} : text.substr(slash + 1);
    }
    return names;
}

// The POSIX classes a bracket expression may name ("[[:digit:]]").
bool InClass(std::string_view name, unsigned char byte) {
    const int c = byte;
    if (name == "alnum")
        return std::isalnum(c) != 0;
    if (name == "alpha")
        return std::isalpha(c) != 0;
    if (name == "blank")
        return c == ' ' || c == '\t';
    if (name == "cntrl")
        return std::iscntrl(c) != 0;
    if (name == "digit")
        return std::isdigit(c) != 0;
    if (name == "graph")
        return std::isgraph(c) != 0;
    if (name == "lower")
        return std::islower(c) != 0;
    if (name == "print")
        return std::isprint(c) != 0;
    if (name == "punct")
        return std::ispunct(c) != 0;
    if (name == "space")
        return std::isspace(c) != 0;
    if (name == "upper")
        return std::isupper(c) != 0;
    if (name == "xdigit")
        return std::isxdigit(c) != 0;
    throw std::invalid_argument("unknown character class [:" + std::string(name) + ":]");
}

void AddClass(std::bitset<256>& set, std::string_view name) {
    // Only the 128 ASCII bytes are tested, so what the current locale says of bytes above 127
    // never enters a set.
    for (unsigned byte = 0; byte < 128; ++byte) {
        if (InClass(name, static_cast<unsigned char>(byte)))
            set.set(byte);
    }
}

bool IsPatternLine(std::string_view line) {
    return !WithoutTrailingBlanks(line).empty() && line.front() != '#';
}
} // namespace

Exclusions::Segment Exclusions::Globstar() {
    Segment segment;
    segment.globstar = true;
    return segment;
}

Exclusions::Exclusions(const std::vector<std::string>& lines, LetterCase letterCase)
    : ignoreCase_(letterCase == LetterCase::IgnoreAscii) {
    for (const std::string& line : lines) {
        // CR, LF or 0x1A anywhere throws, comment lines included, because this check runs before
        // any line is skipped.
        if (line.find_first_of("\r\n\x1a") != std::string::npos)
            throw std::invalid_argument("an exclusion pattern holds a line break: " + line);
        if (!IsPatternLine(line))
            continue;
        patterns_.push_back(line);
        AddRule(line);
    }
}

void Exclusions::AddRule(std::string_view line) {
    std::string_view text = WithoutTrailingBlanks(line);
    Rule rule;
    if (text.front() == '!') {
        rule.negated = true;
        text.remove_prefix(1);
    }
    // A trailing '/' asks for folders only, and only folders are ever matched.
    while (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    // A '/' at the start or in the middle ties the pattern to the root; without one, the
    // pattern is a name at any depth.
    const bool anchored = text.find('/') != kNone;
    const std::vector<std::string_view> names = SplitNames(text);
    if (names.empty())
        return;
    // An unanchored pattern gets a leading globstar: "*.tmp" becomes [**, *.tmp] and matches that
    // name at any depth.
    if (!anchored)
        rule.segments.push_back(Globstar());
    for (const std::string_view name : names)
        rule.segments.push_back(name == "**" ? Globstar() : CompileSegment(name));
    // "dir/**" is everything inside dir but not dir itself: at least one more name.
    if (rule.segments.size() > 1 && rule.segments.back().globstar) {
        rule.segments.insert(rule.segments.end() - 1, CompileSegment("*"));
    }
    // A leading globstar and one name, as from a pattern like "*.tmp": Matches then compares the
    // last name alone.
    rule.nameOnly =
        rule.segments.size() == 2 && rule.segments[0].globstar && !rule.segments[1].globstar;
    // fewestNames counts the names that must be present; a globstar lifts the upper bound to the
    // largest size_t, and the max keeps the bound no lower than fewestNames.
    for (const Segment& segment : rule.segments) {
        if (segment.globstar)
            rule.mostNames = std::numeric_limits<std::size_t>::max();
        else
            ++rule.fewestNames;
    }
    rule.mostNames = std::max(rule.mostNames, rule.fewestNames);
    needsPaths_ = needsPaths_ || !rule.nameOnly;
    rules_.push_back(std::move(rule));
}

Exclusions::Segment Exclusions::CompileSegment(std::string_view text) {
    Segment segment;
    for (std::size_t i = 0; i < text.size(); ++i) {
        Token token;
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            token.byte = Fold(static_cast<unsigned char>(text[++i]));
        } else if (c == '?') {
            token.kind = Token::Kind::AnyByte;
        } else if (c == '*') {
            token.kind = Token::Kind::Star;
            if (!segment.tokens.empty() && segment.tokens.back().kind == Token::Kind::Star)
                continue; // "**" inside a name is one '*'
        } else if (const std::size_t after = c == '[' ? CompileSet(text, i, token) : 0) {
            // CompileSet returned the index past ']'; an unclosed '[' gave 0 and fell through to
            // the last branch as a literal '['.
            i = after - 1;
        } else {
            token.byte = Fold(static_cast<unsigned char>(c));
        }
        segment.tokens.push_back(token);
    }
    segment.plain = true;
    for (const Token& token : segment.tokens) {
        segment.plain = segment.plain && token.kind == Token::Kind::Byte;
        segment.text.push_back(static_cast<char>(token.byte));
    }
    FindPlainEnds(segment);
    return segment;
}

void Exclusions::FindPlainEnds(Segment& segment) {
    const std::vector<Token>& tokens = segment.tokens;
    const auto isByte = [](const Token& token) {
        return token.kind == Token::Kind::Byte;
    };
    // Every token but '*' takes exactly one byte, so their count is the shortest name that can
    // match: "ab*c?d" needs five.
    for (const Token& token : tokens)
        segment.shortest += token.kind == Token::Kind::Star ? 0 : 1;
    // head and tail are the literal runs before the first and after the last other token: "ab*c?d"
    // gives "ab" and "d".
    const auto firstOther = std::find_if_not(tokens.begin(), tokens.end(), isByte);
    for (auto token = tokens.begin(); token != firstOther; ++token)
        segment.head.push_back(static_cast<char>(token->byte));
    if (firstOther == tokens.end())
        return;
    const auto lastOther = std::find_if_not(tokens.rbegin(), tokens.rend(), isByte);
    for (auto token = lastOther.base(); token != tokens.end(); ++token)
        segment.tail.push_back(static_cast<char>(token->byte));
}

bool Exclusions::EndsMatch(const Segment& segment, std::string_view name) const {
    // The lengths of head and tail add up to at most shortest, so once this check passes, both
    // substrings lie within the name.
    if (name.size() < segment.shortest)
        return false;
    const auto same = [this](std::string_view part, std::string_view plain) {
        for (std::size_t i = 0; i < plain.size(); ++i) {
            if (Fold(static_cast<unsigned char>(part[i])) != static_cast<unsigned char>(plain[i]))
                return false;
        }
        return true;
    };
    // A quick filter before the full match: "*.log" rejects "a.txt" on its tail alone.
    return same(name.substr(0, segment.head.size()), segment.head) &&
           same(name.substr(name.size() - segment.tail.size()), segment.tail);
}

std::size_t Exclusions::CompileSet(std::string_view text, std::size_t at, Token& token) {
    std::bitset<256> set;
    std::size_t i = at + 1;
    // A leading '!' or '^' negates; the set is flipped last, after letter cases are joined.
    const bool negated = i < text.size() && (text[i] == '!' || text[i] == '^');
    if (negated)
        ++i;
    for (bool first = true; i < text.size(); first = false) {
        if (text[i] == ']' && !first)
            break;
        if (text.substr(i).starts_with("[:")) {
            const std::size_t end = text.find(":]", i + 2);
            if (end != kNone) {
                AddClass(set, text.substr(i + 2, end - i - 2));
                i = end + 2;
                continue;
            }
        }
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        auto low = static_cast<unsigned char>(text[i++]);
        auto high = low;
        // A range needs a byte after '-' other than ']': "[a-]" holds 'a' and '-', "[a-c]" three
        // letters; the high end may be escaped.
        if (i + 1 < text.size() && text[i] == '-' && text[i + 1] != ']') {
            i += text[i + 1] == '\\' && i + 2 < text.size() ? std::size_t{2} : std::size_t{1};
            high = static_cast<unsigned char>(text[i++]);
        }
        for (unsigned byte = low; byte <= high; ++byte)
            set.set(byte);
    }
    if (i >= text.size())
        return 0; // no closing ']'
    // Sets are tested on the unfolded byte, so with case ignored, a letter present in either case
    // is added in both.
    if (ignoreCase_) {
        for (unsigned byte = 'A'; byte <= 'Z'; ++byte) {
            if (set.test(byte) || set.test(byte + ('a' - 'A')))
                set.set(byte).set(byte + ('a' - 'A'));
        }
    }
    if (negated)
        set.flip();
    token.kind = Token::Kind::Set;
    token.set = static_cast<std::uint32_t>(sets_.size());
    sets_.push_back(set);
    return i + 1;
}

unsigned char Exclusions::Fold(unsigned char byte) const {
    return ignoreCase_ ? Lower(byte) : byte;
}

bool Exclusions::MatchesToken(const Token& token, unsigned char byte) const {
    switch (token.kind) {
    case Token::Kind::Byte:
        // Literal bytes were folded when compiled, so folding the name's byte is enough.
        return token.byte == Fold(byte);
    case Token::Kind::AnyByte:
        return true;
    case Token::Kind::Set:
        return sets_[token.set].test(byte);
    case Token::Kind::Star:
        break;
    }
    return false;
}

// A glob against one name. On a mismatch only the last '*' is tried further: each later '*'
// can take over whatever an earlier one would have, so the work is at most the product of the
// two lengths, never exponential.
bool Exclusions::MatchesName(const Segment& segment, std::string_view name) const {
    if (segment.plain) {
        if (name.size() != segment.text.size())
            return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (Fold(static_cast<unsigned char>(name[i])) !=
                static_cast<unsigned char>(segment.text[i]))
                return false;
        }
        return true;
    }
    if (!EndsMatch(segment, name))
        return false;
    const std::vector<Token>& tokens = segment.tokens;
    std::size_t t = 0, n = 0, starToken = kNone, starName = 0;
    while (n < name.size()) {
        // Each '*' records its token and the name position it started at, replacing any earlier
        // one.
        if (t < tokens.size() && tokens[t].kind == Token::Kind::Star) {
            starToken = t++;
            starName = n;
            continue;
        }
        if (t < tokens.size() && MatchesToken(tokens[t], static_cast<unsigned char>(name[n]))) {
            ++t;
            ++n;
            continue;
        }
        if (starToken == kNone)
            return false;
        // Backtrack: the last '*' takes one more byte. For "a*b" against "axb", 'b' fails on 'x',
        // the star takes 'x', then 'b' matches the last byte.
        t = starToken + 1;
        n = ++starName;
    }
    while (t < tokens.size() && tokens[t].kind == Token::Kind::Star)
        ++t;
    return t == tokens.size();
}

// The same search one level up: names against segments, `**` standing for any number of names.
bool Exclusions::MatchesPath(const std::vector<Segment>& segments, std::string_view path) const {
    const std::size_t end = path.size() + 1; // past the last name
    const auto nameEnd = [path](std::size_t at) {
        return std::min(path.find('/', at), path.size());
    };
    std::size_t s = 0, at = 0, starSegment = kNone, starAt = 0;
    while (at < end) {
        if (s < segments.size() && segments[s].globstar) {
            starSegment = s++;
            starAt = at;
            continue;
        }
        const std::size_t stop = nameEnd(at);
        if (s < segments.size() && MatchesName(segments[s], path.substr(at, stop - at))) {
            ++s;
            at = stop + 1;
            continue;
        }
        if (starSegment == kNone)
            return false;
        // The last globstar takes one more whole name: [**, node_modules] against "a/node_modules"
        // fails on "a", skips it, then matches.
        s = starSegment + 1;
        starAt = nameEnd(starAt) + 1;
        at = starAt;
    }
    while (s < segments.size() && segments[s].globstar)
        ++s;
    return s == segments.size();
}

bool Exclusions::Matches(const Rule& rule, std::string_view path, std::string_view name,
                         std::size_t names) const {
    if (rule.nameOnly)
        return MatchesName(rule.segments[1], name);
    return names >= rule.fewestNames && names <= rule.mostNames && MatchesPath(rule.segments, path);
}

bool Exclusions::Excludes(std::string_view path) const {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == kNone ? path : path.substr(slash + 1);
    // The names are the count of '/' plus one; they are counted only when some rule needs more
    // than the last name.
    const std::size_t names =
        needsPaths_ ? static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) + 1 : 1;
    // The last matching rule decides: with "*" then "!keep", a folder named keep is let through
    // and every other folder is left out.
    for (std::size_t i = rules_.size(); i-- > 0;) {
        if (Matches(rules_[i], path, name, names))
            return !rules_[i].negated;
    }
    return false;
}

bool Exclusions::Covers(std::string_view path) const {
    // Ancestors are tested shortest first, and an excluded ancestor covers the path even when a
    // later '!' rule lets the path itself through: with "build/" then "!build/keep", "build/keep"
    // is covered.
    for (std::size_t slash = path.find('/'); slash != kNone; slash = path.find('/', slash + 1)) {
        if (Excludes(path.substr(0, slash)))
            return true;
    }
    return Excludes(path);
}

std::string LiteralPattern(std::string_view path) {
    static constexpr std::string_view kSpecial = "\\*?[]!# ";
    std::string pattern = "/";
    for (const char c : path) {
        if (kSpecial.find(c) != kNone)
            pattern.push_back('\\');
        pattern.push_back(c);
    }
    return pattern;
}

} // namespace database
