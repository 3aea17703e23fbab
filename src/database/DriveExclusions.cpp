/*
 * Collects the patterns a walk of one drive leaves out and compiles them into one Exclusions.
 * OwnFolderPatterns turns this program's baseline and history folders into anchored literal
 * patterns when their resolved paths lie under the resolved host root, and ReadPatternFile splits
 * the drive's ignore file into lines. DriveExclusions joins own patterns, file lines and the
 * caller's additions in that order; since Exclusions lets later rules win, a '!' line can undo an
 * earlier pattern.
 */
#include "database/DriveExclusions.h"

#include <string_view>

#include "platform/FindOnDisk.h"
#include "platform/Places.h"
#include "platform/Platform.h"

namespace database {

namespace {
// Far more patterns than anyone writes by hand: a longer file is something else.
constexpr std::size_t kLongestPatternFile = std::size_t{4} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool SameByte(char a, char b) {
    // With case ignored, only 'A' to 'Z' are folded, by setting bit 0x20; every other byte, UTF-8
    // ones included, must match exactly.
    if (!platform::kNamesIgnoreCase)
        return a == b;
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
    };
    return lower(a) == lower(b);
}

// `folder`'s names below `root`, joined by '/'; none when it does not lie inside it.
std::optional<std::string> PathBelow(std::string_view root, std::string_view folder) {
    while (!root.empty() && platform::IsPathSeparator(root.back()))
        root.remove_suffix(1);
    // A separator must follow the root, with at least one byte after it: "/mnt/cd" is not below
    // "/mnt/c", and the root itself gives nothing.
    if (folder.size() <= root.size() + 1 || !platform::IsPathSeparator(folder[root.size()]))
        return std::nullopt;
    for (std::size_t i = 0; i < root.size(); ++i) {
        if (!SameByte(root[i], folder[i]))
            return std::nullopt;
    }
    std::string below;
    for (const char c : folder.substr(root.size() + 1))
        below.push_back(platform::IsPathSeparator(c) ? '/' : c);
    while (!below.empty() && below.back() == '/')
        below.pop_back();
    if (below.empty())
        return std::nullopt;
    return below;
}
} // namespace

std::vector<std::string> ReadPatternFile(const std::string& path) {
    // Asking for one byte past the limit tells a file that is too long from one exactly at it,
    // without reading all of a large one.
    const std::string text = platform::ReadFileStart(path, kLongestPatternFile + 1);
    if (text.size() > kLongestPatternFile)
        throw platform::FileError(
            platform::FileFailure("read", path, "too long for a file of patterns"));
    std::string_view rest = text;
    if (rest.starts_with(kByteOrderMark))
        rest.remove_prefix(kByteOrderMark.size());
    std::vector<std::string> lines;
    // A final line end adds no empty line; empty lines in between are kept, and Exclusions later
    // drops them as no pattern.
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.emplace_back(line);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return lines;
}

std::vector<std::string> OwnFolderPatterns(const platform::Places& places,
                                           const std::string& hostRoot) {
    if (hostRoot.empty())
        return {};
    const std::string root = platform::RealPathOf(hostRoot);
    std::vector<std::string> patterns;
    for (const std::string& own : {places.baselineFolder, places.HistoryRoot()}) {
        if (const std::optional<std::string> below = PathBelow(root, platform::RealPathOf(own)))
            patterns.push_back(LiteralPattern(*below) + "/");
    }
    return patterns;
}

std::shared_ptr<const Exclusions> DriveExclusions(const platform::Places& places, char letter,
                                                  const std::string& hostRoot,
                                                  const std::vector<std::string>& added) {
    std::vector<std::string> lines = OwnFolderPatterns(places, hostRoot);
    const std::string ignoreFile = places.IgnorePath(letter);
    // Only a missing ignore file is passed over; any other failure to read it throws.
    if (platform::Probe(ignoreFile).kind != platform::EntryKind::Missing) {
        const std::vector<std::string> file = ReadPatternFile(ignoreFile);
        lines.insert(lines.end(), file.begin(), file.end());
    }
    lines.insert(lines.end(), added.begin(), added.end());
    auto exclusions = std::make_shared<const Exclusions>(
        lines, platform::kNamesIgnoreCase ? Exclusions::LetterCase::IgnoreAscii
                                          : Exclusions::LetterCase::Exact);
    return exclusions->empty() ? nullptr : exclusions;
}

} // namespace database
