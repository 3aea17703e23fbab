#include "database/FolderList.h"

#include <algorithm>
#include <bit>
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
        if (!name.empty()) // an empty name's text may be no pointer at all
            std::memcpy(end, name.data(), name.size());
        node = parents_[node];
        if (node == kNoNode)
            break;
        *--end = kSeparator;
    }
}

// A node's descendants have higher numbers than the node, so the chain of the last path is in
// rising order and the deepest node it shares with the new path is found by a binary search.
std::string_view TFolderList::PathWriter::Path(std::size_t i) {
    std::size_t kept = 0;
    newNodes_.clear();
    for (Node node = list_.entries_[i]; node != kNoNode; node = list_.parents_[node]) {
        const auto shared = std::lower_bound(chain_.begin(), chain_.end(), node,
                                             [](const std::pair<Node, std::size_t>& link,
                                                Node wanted) { return link.first < wanted; });
        if (shared != chain_.end() && shared->first == node) {
            kept = static_cast<std::size_t>(shared - chain_.begin()) + 1;
            break;
        }
        newNodes_.push_back(node);
    }
    chain_.resize(kept);
    text_.resize(kept == 0 ? 0 : chain_.back().second);
    for (auto node = newNodes_.rbegin(); node != newNodes_.rend(); ++node) {
        if (!chain_.empty())
            text_.push_back(kSeparator);
        text_.append(list_.Name(*node));
        chain_.emplace_back(*node, text_.size());
    }
    return text_;
}

namespace {
// How many bytes `a` and `b` have in common at their start, compared eight at a time.
std::size_t CommonPrefix(std::string_view a, std::string_view b) {
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= shorter; i += 8) {
            std::uint64_t x = 0, y = 0;
            std::memcpy(&x, a.data() + i, 8);
            std::memcpy(&y, b.data() + i, 8);
            if (x != y)
                return i + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
        }
    }
    while (i < shorter && a[i] == b[i])
        ++i;
    return i;
}
} // namespace

// Paths come mostly in the order of a walk, so a path shares most of its names with the one
// before: the chain's names that lie wholly in the text the two have in common are kept, and
// only the names after them become new nodes.
void TFolderList::push_back(std::string_view path) {
    const std::size_t same = CommonPrefix(path, chainText_);
    // The chain's names that end within the common text. Each but the last is followed there
    // by a '\' of both texts; the last one is a name of `path` only if `path` ends there or
    // goes on with a '\' too.
    auto depth = static_cast<std::size_t>(
        std::upper_bound(chainEnds_.begin(), chainEnds_.end(), same) - chainEnds_.begin());
    if (depth > 0 && chainEnds_[depth - 1] == same && same < path.size() &&
        path[same] != kSeparator)
        --depth;
    if (depth > 0 && chainEnds_[depth - 1] == path.size()) { // a folder of the chain itself
        entries_.push_back(chain_[depth - 1]);
        return;
    }
    CloseChainFrom(depth);
    chainText_.assign(path);
    for (std::size_t at = depth == 0 ? 0 : chainEnds_[depth - 1] + 1;;) {
        const std::size_t separator = std::min(path.find(kSeparator, at), path.size());
        chain_.push_back(
            MakeNode(chain_.empty() ? kNoNode : chain_.back(), path.substr(at, separator - at)));
        chainEnds_.push_back(separator);
        if (separator == path.size())
            break;
        at = separator + 1;
    }
    entries_.push_back(chain_.back());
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
    names_.insert(names_.end(), name.begin(), name.end());
    const auto node = static_cast<Node>(parents_.size());
    while ((names_.size() >> 32) > steps_.size())
        steps_.push_back(node);
    nameEnds_.push_back(static_cast<std::uint32_t>(names_.size()));
    parents_.push_back(parent);
    ends_.push_back(kOpen);
    return node;
}

// The nodes of the chain from `depth` on are left: nothing more can be made below them.
void TFolderList::CloseChainFrom(std::size_t depth) {
    for (std::size_t k = depth; k < chain_.size(); ++k)
        ends_[chain_[k]] = static_cast<Node>(NodeCount());
    chain_.resize(std::min(depth, chain_.size()));
    chainEnds_.resize(chain_.size());
}
