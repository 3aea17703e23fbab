#pragma once
// The folders a walk could not read, looked up by the path of a report row. The file format has
// no room for them, so the window and the command line mark the rows they affect.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "database/Walk.h"

namespace database {

class UnreadableIndex {
public:
    UnreadableIndex() = default;
    explicit UnreadableIndex(const std::vector<UnreadableFolder>& folders);

    // Whether the folder `path`, or one above it, could not be read: a folder below one that
    // could not be read was not read either. Paths are those the walk stored, so they are
    // compared as they are: folders that differ in letter case are two folders.
    [[nodiscard]] bool Covers(std::string_view path) const;
    [[nodiscard]] bool empty() const { return keys_.empty(); }

private:
    std::unordered_set<std::string> keys_; // stored paths
};

} // namespace database
