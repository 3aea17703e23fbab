#pragma once
// Folders a walk leaves out, named by patterns in the syntax of gitignore files: `*`, `?`,
// `[...]`, `**`, a leading or inner `/` that anchors a pattern at the drive's root, a trailing
// `/`, `!` that takes a pattern back, and `\` that makes the next character plain. Patterns are
// matched against a folder's names below the drive's root, joined by '/' ("home/ann/.cache").
// Files are never left out one by one: every pattern names folders.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace database {

class Exclusions {
public:
    // Exact: names are bytes, as on Linux. IgnoreAscii: A-Z equal a-z, as on Windows and in a
    // base's stored paths.
    enum class LetterCase { Exact, IgnoreAscii };

    // Compiles the lines of an ignore file, in order; blank lines and `#` comments are passed
    // over. Throws std::invalid_argument naming a pattern that holds CR, LF or the byte 26: a
    // database file records each pattern on a line of its own.
    Exclusions(const std::vector<std::string>& lines, LetterCase letterCase);

    // The patterns' texts as given, without the blank lines and comments.
    [[nodiscard]] const std::vector<std::string>& Patterns() const { return patterns_; }
    [[nodiscard]] bool empty() const { return rules_.empty(); }
    // Whether some pattern looks at more than a folder's own name, so that a caller must build
    // the folder's whole path.
    [[nodiscard]] bool NeedsPaths() const { return needsPaths_; }

    // Whether the folder at `path` (names below the root joined by '/', not empty) is left out,
    // its parent being walked: the last pattern that matches decides.
    [[nodiscard]] bool Excludes(std::string_view path) const;
    // Whether the folder at `path`, or a folder above it, is left out: a walk with these
    // patterns never reaches it, whatever patterns below take back.
    [[nodiscard]] bool Covers(std::string_view path) const;

private:
    struct Token {
        enum class Kind : std::uint8_t { Byte, AnyByte, Star, Set };
        Kind kind = Kind::Byte;
        unsigned char byte = 0;
        std::uint32_t set = 0; // index into sets_
    };
    // One name of a pattern: `**` (any number of names), a plain name, or a glob of one name.
    struct Segment {
        bool globstar = false;
        bool plain = false;
        std::string text; // a plain name, letters folded as matched
        std::vector<Token> tokens;
        // Most names fail a glob at its plain bytes before the first '*' or after the last, or
        // by their length: these are tried before the search.
        std::size_t shortest = 0;
        std::string head, tail;
    };
    struct Rule {
        std::vector<Segment> segments;
        bool negated = false;
        bool nameOnly = false; // "**/name": only the folder's own name counts
        // How many names a path it matches has: an anchored pattern without `**` fits one depth.
        std::size_t fewestNames = 0, mostNames = 0;
    };

    void AddRule(std::string_view line);
    [[nodiscard]] static Segment Globstar();
    [[nodiscard]] Segment CompileSegment(std::string_view text);
    // Reads a bracket expression starting at text[at] == '['; returns the index after its ']',
    // or 0 when it has none (the '[' is then a plain character).
    std::size_t CompileSet(std::string_view text, std::size_t at, Token& token);
    [[nodiscard]] bool Matches(const Rule& rule, std::string_view path, std::string_view name,
                               std::size_t names) const;
    [[nodiscard]] bool EndsMatch(const Segment& segment, std::string_view name) const;
    static void FindPlainEnds(Segment& segment);
    [[nodiscard]] bool MatchesPath(const std::vector<Segment>& segments,
                                   std::string_view path) const;
    [[nodiscard]] bool MatchesName(const Segment& segment, std::string_view name) const;
    [[nodiscard]] bool MatchesToken(const Token& token, unsigned char byte) const;
    [[nodiscard]] unsigned char Fold(unsigned char byte) const;

    std::vector<std::string> patterns_;
    std::vector<Rule> rules_;
    std::vector<std::bitset<256>> sets_;
    bool ignoreCase_ = false;
    bool needsPaths_ = false;
};

// A pattern that matches exactly the folder at `path` (names below the root joined by '/'):
// anchored, with every character that patterns read in a way of their own made plain.
[[nodiscard]] std::string LiteralPattern(std::string_view path);

} // namespace database
