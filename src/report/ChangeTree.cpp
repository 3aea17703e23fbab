#include "report/ChangeTree.h"

#include <functional>
#include <string_view>
#include <unordered_map>

#include "database/TDataBase.h"
#include "report/Report.h"
#include "report/Subtrees.h"

namespace report {

namespace {

// Deeper than any path a walk stores: every level of the tree is kept.
constexpr int kEveryLevel = 1 << 16;

struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view path) const {
        return std::hash<std::string_view>{}(path);
    }
};

// A folder of the tree by the folder above it and its name.
struct ChildKey {
    std::uint32_t parent;
    std::string_view name;
    bool operator==(const ChildKey&) const = default;
};
struct ChildKeyHash {
    std::size_t operator()(const ChildKey& key) const {
        return std::hash<std::string_view>{}(key.name) ^
               (std::size_t{key.parent} * 0x9E3779B97F4A7C15U);
    }
};

class TreeBuilder {
public:
    TreeBuilder() { tree_.folders.emplace_back(); }

    // The folder of `path`, made with every folder above it that is not there yet.
    std::uint32_t FolderFor(std::string_view path) {
        if (const auto found = index_.find(path); found != index_.end())
            return found->second;
        // The nearest folder above that is there, and where its path ends.
        std::uint32_t parent = 0;
        std::size_t known = std::string_view::npos;
        for (std::size_t cut = path.rfind('\\'); cut != std::string_view::npos && cut != 0;
             cut = path.rfind('\\', cut - 1)) {
            if (const auto found = index_.find(path.substr(0, cut)); found != index_.end()) {
                parent = found->second;
                known = cut;
                break;
            }
        }
        // Then each folder below it, down to the path's own.
        for (std::size_t end = known == std::string_view::npos ? path.find('\\')
                                                               : path.find('\\', known + 1);
             ; end = path.find('\\', end + 1)) {
            parent = Add(path.substr(0, end), parent);
            if (end == std::string_view::npos)
                return parent;
        }
    }

    void Mark(std::string_view path, FolderMark mark) {
        FolderMark& kept = tree_.folders[FolderFor(path)].mark;
        if (kept != FolderMark::Unreadable)
            kept = mark;
    }

    // Each folder's size now: the subtree sums of the current base's own tree of names, taken
    // for the folders of this tree. A node is found by its parent's folder and its name; a node
    // missing from this tree has none below it either, so its subtree is skipped whole.
    void TakeSizes(const TDataBase& current, database::Measure measure) {
        const TFolderList& folders = current.Folders();
        const std::vector<std::int64_t> sums = SubtreeSizesByNode(current, measure);
        std::unordered_map<ChildKey, std::uint32_t, ChildKeyHash> children;
        for (std::uint32_t folder = 1; folder < tree_.folders.size(); ++folder)
            children.emplace(ChildKey{tree_.folders[folder].parent, tree_.folders[folder].name},
                             folder);
        // The nodes above the one looked at, each with its folder in this tree.
        std::vector<std::pair<TFolderList::Node, std::uint32_t>> chain;
        for (TFolderList::Node node = 0; node < folders.NodeCount();) {
            const TFolderList::Node parent = folders.Parent(node);
            while (!chain.empty() && chain.back().first != parent)
                chain.pop_back();
            const std::uint32_t above = chain.empty() ? 0 : chain.back().second;
            const auto found = children.find(ChildKey{above, folders.Name(node)});
            if (found == children.end()) {
                node = folders.SubtreeEnd(node);
                continue;
            }
            tree_.folders[found->second].size += sums[node];
            chain.emplace_back(node, found->second);
            ++node;
        }
    }

    ChangeTree Finish() { return std::move(tree_); }
    ChangeTree& tree() { return tree_; }

private:
    std::uint32_t Add(std::string_view path, std::uint32_t parent) {
        const std::size_t cut = path.rfind('\\');
        const auto folder = static_cast<std::uint32_t>(tree_.folders.size());
        ChangeTreeFolder& added = tree_.folders.emplace_back();
        added.name = cut == std::string_view::npos ? path : path.substr(cut + 1);
        added.parent = parent;
        tree_.folders[parent].children.push_back(folder);
        index_.emplace(std::string(path), folder);
        return folder;
    }

    // Every node's subtree sum in the current base's own count; a node comes before the nodes
    // below it, so one pass from the last adds each to its parent.
    static std::vector<std::int64_t> SubtreeSizesByNode(const TDataBase& current,
                                                        database::Measure measure) {
        const TFolderList& folders = current.Folders();
        const auto& sizes = current.Sizes(measure);
        std::vector<std::int64_t> sums(folders.NodeCount(), 0);
        for (std::size_t entry = 0; entry < folders.size(); ++entry)
            sums[folders.NodeOf(entry)] += sizes[entry];
        for (std::size_t node = sums.size(); node-- > 0;) {
            const TFolderList::Node parent = folders.Parent(static_cast<TFolderList::Node>(node));
            if (parent != TFolderList::kNoNode)
                sums[parent] += sums[node];
        }
        return sums;
    }

    ChangeTree tree_;
    std::unordered_map<std::string, std::uint32_t, PathHash, std::equal_to<>> index_;
};

} // namespace

std::string ChangeTree::PathOf(std::uint32_t folder) const {
    std::string path;
    for (; folder != 0; folder = folders[folder].parent)
        path = path.empty() ? folders[folder].name : folders[folder].name + "\\" + path;
    return path;
}

ChangeTree BuildChangeTree(const TDataBase& baseline, const TDataBase& current) {
    SubtreeTotals totals(kEveryLevel);
    std::vector<std::pair<std::string, FolderMark>> marks;
    TreeBuilder builder;
    builder.tree().total = VisitChanges(
        baseline, current,
        [&](const ChangedFolder& folder) {
            totals.Add(folder.path, folder.change);
            if (folder.oneSide)
                marks.emplace_back(folder.path,
                                   folder.ref.inCurrent ? FolderMark::New : FolderMark::Gone);
        },
        &builder.tree().excludedOneSide, EmptyOneSide::Visited);
    for (const Row& row : totals.Rows())
        builder.tree().folders[builder.FolderFor(row.caption)].change = row.change.value_or(0);
    for (const auto& [path, mark] : marks)
        builder.Mark(path, mark);
    for (const TDataBase* base : {&baseline, &current})
        for (const database::UnreadableFolder& folder : base->Unreadable())
            builder.Mark(folder.path, FolderMark::Unreadable);
    // Without a change, the drive's root is still there to show that nothing changed below it.
    if (builder.tree().folders.size() == 1 && current.size() != 0) {
        const std::string last = current.Folders()[current.size() - 1];
        builder.FolderFor(std::string_view(last).substr(0, last.find('\\')));
    }
    builder.TakeSizes(current, baseline.Measure());
    builder.tree().folders[0].change = builder.tree().total.value_or(0);
    return builder.Finish();
}

} // namespace report
