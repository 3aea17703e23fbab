#include "database/FolderList.h"

#include <cstring>
#include <stdexcept>

namespace {
constexpr char kSeparator = '\\';
}

std::string TFolderList::operator[](std::size_t i) const {
    std::string path;
    AppendPath(i, path);
    return path;
}

// The names are found from the last one up, so the text is sized first and then filled from
// its end: no recursion, whatever the depth.
void TFolderList::AppendPath(std::size_t i, std::string& out) const {
    const Node last = entries_[i];
    std::size_t length = Name(last).size();
    for (Node node = parents_[last]; node != kNoNode; node = parents_[node])
        length += Name(node).size() + 1;
    const std::size_t start = out.size();
    out.resize(start + length);
    char* end = out.data() + start + length;
    for (Node node = last;;) {
        const std::string_view name = Name(node);
        end -= name.size();
        std::memcpy(end, name.data(), name.size());
        node = parents_[node];
        if (node == kNoNode)
            break;
        *--end = kSeparator;
    }
}

// Walks the names of `path` down the last path's chain while they are the same; from the first
// name that differs on, the rest of the path is new nodes.
void TFolderList::push_back(std::string_view path) {
    std::size_t depth = 0;
    for (std::size_t at = 0;; ++depth) {
        const std::size_t separator = path.find(kSeparator, at);
        const std::string_view name = path.substr(at, separator - at);
        if (depth >= chain_.size() || Name(chain_[depth]) != name) {
            CloseChainFrom(depth);
            chain_.push_back(MakeNode(depth == 0 ? kNoNode : chain_[depth - 1], name));
        }
        if (separator == std::string_view::npos)
            break;
        at = separator + 1;
    }
    entries_.push_back(chain_[depth]);
}

void TFolderList::reserve(std::size_t folders, std::size_t bytes) {
    entries_.reserve(folders);
    parents_.reserve(folders);
    ends_.reserve(folders);
    nameEnds_.reserve(folders);
    names_.reserve(bytes);
}

TFolderList::Node TFolderList::MakeNode(Node parent, std::string_view name) {
    if (parents_.size() >= kNoNode)
        throw std::length_error("too many folders");
    names_.append(name);
    nameEnds_.push_back(names_.size());
    parents_.push_back(parent);
    ends_.push_back(kOpen);
    return static_cast<Node>(parents_.size() - 1);
}

// The nodes of the chain from `depth` on are left: nothing more can be made below them.
void TFolderList::CloseChainFrom(std::size_t depth) {
    for (std::size_t k = depth; k < chain_.size(); ++k)
        ends_[chain_[k]] = static_cast<Node>(NodeCount());
    chain_.resize(std::min(depth, chain_.size()));
}
