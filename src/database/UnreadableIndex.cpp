/*
 * Answers whether a row's path lies at or below a folder the walk could not read.
 */
#include "database/UnreadableIndex.h"

namespace database {

UnreadableIndex::UnreadableIndex(const std::vector<UnreadableFolder>& folders) {
    for (const UnreadableFolder& folder : folders)
        keys_.insert(folder.path);
}

bool UnreadableIndex::Covers(std::string_view path) const {
    if (keys_.empty())
        return false;
    // For "c:\a\b" this checks "c:" and then "c:\a"; the last line checks the whole path.
    for (std::size_t end = path.find('\\'); end != std::string_view::npos;
         end = path.find('\\', end + 1)) {
        if (keys_.contains(std::string(path.substr(0, end))))
            return true;
    }
    return keys_.contains(std::string(path));
}

} // namespace database
