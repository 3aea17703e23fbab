// The database file reader: any bytes load as a base or end in platform::FileError, and what a
// loaded base saves loads back as the same base (but for the bytes that would end a line, which
// a save writes as '?').

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "database/TDataBase.h"
#include "platform/Platform.h"

namespace {

struct Contents {
    std::string timeText;
    database::Measure measure = database::Measure::Length;
    std::vector<std::string> exclusions;
    std::vector<std::string> paths;
    std::vector<TDataBase::Count> sizes;
    bool operator==(const Contents&) const = default;
};

Contents ContentsOf(const TDataBase& base) {
    Contents contents{base.TimeText(), base.Measure(), base.Exclusions(), {}, {}};
    TFolderList::PathWriter paths(base.Folders());
    for (std::size_t i = 0; i < base.size(); ++i) {
        contents.paths.emplace_back(paths.Path(i));
        contents.sizes.push_back(base.Sizes()[i]);
    }
    return contents;
}

// The text as a save writes it: a byte that would end its line is written as '?'.
std::string Masked(std::string text) {
    for (char& c : text) {
        if (c == '\r' || c == '\n' || c == '\x1a')
            c = '?';
    }
    return text;
}

// What a save of `base` holds.
Contents Saved(Contents contents) {
    contents.timeText = Masked(std::move(contents.timeText));
    for (std::string& pattern : contents.exclusions)
        pattern = Masked(std::move(pattern));
    for (std::string& path : contents.paths)
        path = Masked(std::move(path));
    return contents;
}

std::string TextOf(const TDataBase& base) {
    std::string text;
    base.WriteText([&text](std::string_view part) { text.append(part); });
    return text;
}

// Whether a save of `contents` reads its first folder as a line that describes the base: a path
// whose text before its first '=' (the whole path where it holds none, its line's '=' follows)
// is not empty and holds neither ':' nor '\\', which no folder's path is. A file without a time
// line may hold any text before its counts.
bool FirstFolderLooksLikeKey(const Contents& contents) {
    if (contents.paths.empty())
        return false;
    const std::string& path = contents.paths.front();
    const std::string key = path.substr(0, path.find('='));
    return !key.empty() && key.find_first_of(":\\") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder scratch;
    std::unique_ptr<TDataBase> base;
    try {
        base = TDataBase::CreateLoad(scratch.Write("fuzzed.txt", fuzz::Text(data, size)),
                                     TDataBase::IfMissing::Fail);
    } catch (const platform::FileError&) {
        return 0;
    }
    // A save of it is a database file with a time line: it loads back whole.
    if (FirstFolderLooksLikeKey(ContentsOf(*base)))
        return 0;
    const std::string saved = TextOf(*base);
    std::unique_ptr<TDataBase> again;
    try {
        again =
            TDataBase::CreateLoad(scratch.Write("saved.txt", saved), TDataBase::IfMissing::Fail);
    } catch (const platform::FileError&) {
        fuzz::Broken("a saved base does not load");
    }
    if (ContentsOf(*again) != Saved(ContentsOf(*base))) {
        std::fprintf(stderr, "fuzz: saved as:\n%s\nand that saves as:\n%s\n", saved.c_str(),
                     TextOf(*again).c_str());
        fuzz::Broken("a saved base loads as another");
    }
    fuzz::Expect(TextOf(*again) == saved, "a saved base saves as other text");
    return 0;
}
