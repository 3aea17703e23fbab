// The reader of ignore files and the patterns it gives: any file reads as lines (or ends in
// platform::FileError), any lines compile (or end in the std::invalid_argument that names a
// pattern with a line break) and match any path without going astray; a literal pattern of a
// path leaves out that folder and no other.
//
// The first byte of an input chooses what the rest is: where it is even, an ignore file; where
// it is odd, patterns as a walk is given them on the command line, one a line. Reading a file
// costs far more than the patterns' work, which the second form explores the faster.

#include <algorithm>
#include <stdexcept>

#include "FuzzSupport.h"
#include "database/DriveExclusions.h"
#include "database/Exclusions.h"
#include "platform/Platform.h"

namespace {

using database::Exclusions;

// A folder path made of `line`: its names joined by '/', none empty and without the bytes no
// pattern may hold; empty when nothing is left.
std::string PathOfLine(std::string_view line) {
    std::string path;
    for (const char c : line) {
        if (c == '\r' || c == '\n' || c == '\x1a' ||
            (c == '/' && (path.empty() || path.back() == '/')))
            continue;
        path.push_back(c);
    }
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// The lines of `text`, split at each LF alone.
std::vector<std::string> LinesOf(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Every way of asking the patterns about `paths`.
void Ask(const Exclusions& exclusions, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        (void)exclusions.Excludes(path);
        (void)exclusions.Covers(path);
    }
}

void CheckLiteral(const std::string& path) {
    const Exclusions literal({database::LiteralPattern(path)}, Exclusions::LetterCase::Exact);
    fuzz::Expect(literal.Excludes(path), "a literal pattern does not leave out its folder");
    fuzz::Expect(!literal.Excludes(path + "/below"), "a literal pattern leaves out a folder below");
    fuzz::Expect(literal.Covers(path + "/below"),
                 "a literal pattern does not cover a folder below");
    fuzz::Expect(!literal.Excludes(path + "x"), "a literal pattern leaves out a longer name");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder scratch;
    if (size < 1)
        return 0;
    const std::string_view rest = fuzz::Text(data + 1, size - 1);
    std::vector<std::string> lines;
    try {
        lines = data[0] % 2 == 0
                    ? database::ReadPatternFile(scratch.Write(".varnhold-ignore", rest))
                    : LinesOf(rest);
    } catch (const platform::FileError&) {
        return 0;
    }
    // The paths asked about: a few of every depth, and one made of each of the first lines.
    std::vector<std::string> paths = {"a",    "home/ann/.cache", "a/b/c/d/e/f/g/h",
                                      "proc", "srv/data/tmp",    ".git"};
    for (std::size_t i = 0; i < lines.size() && i < 8; ++i) {
        if (std::string path = PathOfLine(lines[i]); !path.empty())
            paths.push_back(std::move(path));
    }
    for (std::size_t i = 6; i < paths.size(); ++i)
        CheckLiteral(paths[i]);
    for (const auto letterCase :
         {Exclusions::LetterCase::Exact, Exclusions::LetterCase::IgnoreAscii}) {
        try {
            const Exclusions exclusions(lines, letterCase);
            Ask(exclusions, paths);
        } catch (const std::invalid_argument&) {
        }
    }
    return 0;
}
