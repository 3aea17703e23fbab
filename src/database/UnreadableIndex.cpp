#include "database/UnreadableIndex.h"

#include "platform/Platform.h"

namespace database {

UnreadableIndex::UnreadableIndex(const std::vector<UnreadableFolder>& folders) {
    for (const UnreadableFolder& folder : folders)
        keys_.insert(platform::FoldCase(folder.path));
}

bool UnreadableIndex::Covers(std::string_view path) const {
    if (keys_.empty())
        return false;
    const std::string folded = platform::FoldCase(path);
    for (std::size_t end = folded.find('\\'); end != std::string::npos;
         end = folded.find('\\', end + 1)) {
        if (keys_.contains(folded.substr(0, end)))
            return true;
    }
    return keys_.contains(folded);
}

} // namespace database
