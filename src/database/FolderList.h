#pragma once
// The folder paths of a base, stored as a tree of folder names. Paths of one drive share long
// prefixes (c:\users\anna\projects\...), so each folder keeps only its own name and its parent,
// which takes a fraction of the memory of whole paths and lets two bases be compared level by
// level. A path is split at every '\' into its names, empty ones included, so that joining the
// names again gives back its text exactly, whatever it holds.
//
// Nodes are numbered in the order they are made, and a node is made only as a child of the last
// path's chain of nodes: so every node's descendants follow it, numbered without a gap. A path
// that comes back after another part of the tree was entered gets nodes of its own again; the
// comparison finds such twins by their names, as it finds any two equal paths.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/LargeMemory.h"

class TFolderList {
public:
    using Node = std::uint32_t;
    static constexpr Node kNoNode = std::numeric_limits<Node>::max();

    // ---- Entries: one path per entry, in the order they were added -----------------------------
    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] bool empty() const { return entries_.empty(); }
    // The path of entry `i`, exactly as it was added.
    [[nodiscard]] std::string operator[](std::size_t i) const;
    // Appends the path of entry `i` to `out`.
    void AppendPath(std::size_t i, std::string& out) const;
    // Adds an entry for `path`. Throws std::length_error beyond 2^32 - 1 nodes.
    void push_back(std::string_view path);
    // Room for about `folders` entries whose paths hold `bytes` in all.
    void reserve(std::size_t folders, std::size_t bytes);

    // Builds the paths of entries one after another, reusing the names that a path shares with
    // the one before: in the order of a walk, most paths differ from the last in a name or two.
    class PathWriter {
    public:
        explicit PathWriter(const TFolderList& list) : list_(list) {}
        // The path of entry `i`, valid until the next call.
        [[nodiscard]] std::string_view Path(std::size_t i);

    private:
        const TFolderList& list_;
        std::string text_;
        // The nodes of the last path from its first name (so in rising order), each with where
        // its name ends in text_.
        std::vector<std::pair<Node, std::size_t>> chain_;
        std::vector<Node> newNodes_;
    };

    // ---- The tree -------------------------------------------------------------------------------
    [[nodiscard]] Node NodeOf(std::size_t entry) const { return entries_[entry]; }
    [[nodiscard]] std::size_t NodeCount() const { return parents_.size(); }
    // The node whose name comes before this one in the path, or kNoNode for the first name.
    [[nodiscard]] Node Parent(Node node) const { return parents_[node]; }
    [[nodiscard]] std::string_view Name(Node node) const {
        const std::uint64_t begin = node == 0 ? 0 : NameEnd(node - 1);
        return {names_.data() + begin, static_cast<std::size_t>(NameEnd(node) - begin)};
    }
    // One past the last descendant of `node`: its subtree is [node, SubtreeEnd(node)). The
    // children of `node` are node + 1, then each next one at the subtree end of the one before,
    // up to SubtreeEnd(node); the first names of paths are 0, SubtreeEnd(0), ... likewise.
    [[nodiscard]] Node SubtreeEnd(Node node) const {
        return ends_[node] == kOpen ? static_cast<Node>(NodeCount()) : ends_[node];
    }

private:
    // The subtree end of a node on the last path's chain: its subtree may still grow.
    static constexpr Node kOpen = kNoNode;
    Node MakeNode(Node parent, std::string_view name);
    // Where the name of `node` ends in names_: its low 32 bits are kept per node, the rest is
    // the number of 4 GiB steps that names_ had passed when the node was made.
    [[nodiscard]] std::uint64_t NameEnd(Node node) const {
        std::uint64_t steps = 0;
        if (!steps_.empty()) // only for bases of far more than 4 GiB of names
            steps = static_cast<std::uint64_t>(
                std::upper_bound(steps_.begin(), steps_.end(), node) - steps_.begin());
        return (steps << 32) | nameEnds_[node];
    }
    void CloseChainFrom(std::size_t depth);

    platform::LargeVector<char> names_;             // every node's name, one after the other
    platform::LargeVector<std::uint32_t> nameEnds_; // where each node's name ends in names_
    std::vector<Node> steps_; // the first node made after names_ passed each 4 GiB step
    platform::LargeVector<Node> parents_;
    platform::LargeVector<Node> ends_;
    platform::LargeVector<Node> entries_;
    // The nodes of the last path, from its first name, kept beyond it when a later path was a
    // folder of the chain: the text of their names joined, and where each name ends in it.
    std::vector<Node> chain_;
    std::string chainText_;
    std::vector<std::size_t> chainEnds_;
};
