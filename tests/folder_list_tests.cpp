/*
 * Tests TFolderList, which stores pushed paths as a tree of nodes, each subtree taking the
 * contiguous indices from a node up to its SubtreeEnd. Each test pushes paths, then checks that
 * operator[] and a PathWriter give every path back byte for byte and that Parent and SubtreeEnd
 * describe one consistent tree. The inputs include duplicates, empty names, doubled and trailing
 * separators, differing case and invalid UTF-8.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/FolderList.h"

namespace {

using Node = TFolderList::Node;

// Every node's parent must hold it within its subtree, and walking the children from each node
// (and the first names from the top) must meet every node exactly once.
void ExpectAConsistentTree(const TFolderList& list) {
    std::vector<int> seen(list.NodeCount(), 0);
    std::vector<Node> open;
    // Top-level subtrees are reached by jumping from node 0 to each SubtreeEnd, so they must tile
    // the whole node range.
    for (Node root = 0; root < list.NodeCount(); root = list.SubtreeEnd(root)) {
        EXPECT_EQ(list.Parent(root), TFolderList::kNoNode);
        open.push_back(root);
    }
    while (!open.empty()) {
        const Node node = open.back();
        open.pop_back();
        ++seen[node];
        // An end not past its node would stop the loops from advancing, so this stops the test
        // instead of spinning.
        ASSERT_GT(list.SubtreeEnd(node), node);
        // Children start right after their parent, and each one is passed by skipping its whole
        // subtree.
        for (Node child = node + 1; child < list.SubtreeEnd(node); child = list.SubtreeEnd(child)) {
            EXPECT_EQ(list.Parent(child), node);
            EXPECT_LE(list.SubtreeEnd(child), list.SubtreeEnd(node));
            open.push_back(child);
        }
    }
    for (Node node = 0; node < list.NodeCount(); ++node)
        EXPECT_EQ(seen[node], 1) << "node " << node;
}

TEST(FolderList, GivesBackEveryPathExactly) {
    // Index 13 repeats index 3 and index 14 repeats index 0, so a path already stored must still
    // come back under its own index.
    const std::vector<std::string> paths = {"c:\\users\\anna\\docs",
                                            "c:\\users\\anna",
                                            "c:\\users\\Anna",
                                            "c:\\users",
                                            "c:",
                                            "",
                                            "\\",
                                            "\\\\",
                                            "c:\\\\a",
                                            "c:\\a\\",
                                            "c:\\a",
                                            "noDrive",
                                            "noDrive\\x",
                                            "c:\\users",
                                            "c:\\users\\anna\\docs",
                                            "\xC3\xA9t\xC3\xA9",
                                            "c:\\\xFF\xC3",
                                            "c:\\a b\\c",
                                            "c:\\a\\b\\c\\d\\e",
                                            "c:\\a\\b"};
    TFolderList list;
    for (const std::string& path : paths)
        list.push_back(path);
    ASSERT_EQ(list.size(), paths.size());
    TFolderList::PathWriter writer(list);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(list[i], paths[i]) << i;
        EXPECT_EQ(writer.Path(i), paths[i]) << i;
    }
    ExpectAConsistentTree(list);

    // AppendPath adds to the string rather than replacing it, so the leading "x" must survive.
    std::string joined = "x";
    list.AppendPath(0, joined);
    EXPECT_EQ(joined, "xc:\\users\\anna\\docs");
}

TEST(FolderList, PathsOfAWalkShareTheirNodes) {
    TFolderList list;
    for (const char* path : {"c:\\a\\b", "c:\\a\\c", "c:\\a", "c:\\d", "c:"})
        list.push_back(path);
    // The nodes are c:, a, b, c and d, so "c:\\a" and "c:" add none of their own.
    EXPECT_EQ(list.NodeCount(), 5u);
    ExpectAConsistentTree(list);
}

TEST(FolderList, RandomPathsInAnyOrder) {
    const std::vector<std::string> names = {"c:", "a", "A", "", "\xC3\xA9", "b"};
    // A fixed seed makes every run build the same 50 lists.
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> name(0, names.size() - 1), depth(1, 5);
    for (int round = 0; round < 50; ++round) {
        TFolderList list;
        std::vector<std::string> paths;
        for (int i = 0; i < 60; ++i) {
            std::string path = names[name(random)];
            // The pre-decrement runs the loop depth minus one times, so depth 1 gives a bare name
            // and depth 5 gives five names.
            for (std::size_t level = depth(random); --level > 0;)
                path += "\\" + names[name(random)];
            paths.push_back(path);
            list.push_back(path);
        }
        TFolderList::PathWriter writer(list);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            ASSERT_EQ(list[i], paths[i]) << round << " " << i;
            ASSERT_EQ(writer.Path(i), paths[i]) << round << " " << i;
        }
        ExpectAConsistentTree(list);
    }
}

} // namespace
