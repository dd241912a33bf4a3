#include "engine/core/list.h"

#include <gtest/gtest.h>

#include <vector>

using Plinth::List;

namespace
{
std::vector<int> Values(const List<int>& list)
{
    std::vector<int> values;
    for (auto* node = list.GetHead(); node != nullptr; node = node->next)
        values.push_back(node->value);
    return values;
}

TEST(List, AddsRemovesAndReusesNodes)
{
    List<int> list;
    for (int i : {1, 2, 3, 2, 4})
        list.AddTail(i);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 2, 4}), Values(list));

    // The first node holding the value goes; head, middle and tail each relink.
    struct Case
    {
        int value;
        bool found;
        std::vector<int> after;
    } cases[] = {{2, true, {1, 3, 2, 4}}, {1, true, {3, 2, 4}}, {4, true, {3, 2}}, {9, false, {3, 2}}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.found, list.Remove(c.value)) << c.value;
        EXPECT_EQ(c.after, Values(list)) << c.value;
        EXPECT_EQ(c.after.size(), list.GetCount());
        ASSERT_NE(list.GetTail(), nullptr);
        EXPECT_EQ(c.after.back(), list.GetTail()->value);
    }
    EXPECT_EQ(3u, list.GetFreeCount());

    // New values take the kept nodes before the heap.
    auto* reused = list.AddTail(7);
    EXPECT_EQ(2u, list.GetFreeCount());
    EXPECT_EQ(7, reused->value);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(nullptr, list.GetTail());
    EXPECT_EQ(5u, list.GetFreeCount());
    list.AddTail(8);
    EXPECT_EQ((std::vector<int>{8}), Values(list));
    list.Destroy();
    EXPECT_EQ(0u, list.GetFreeCount());
    EXPECT_TRUE(list.IsEmpty());
}
} // namespace

// A list takes the kind of its first node: its own nodes go to its free list when removed, lent
// nodes are only unlinked and stay the owner's; an empty list may take either kind again.
TEST(List, ModesFollowWhoOwnsTheNodes)
{
    using Node = List<int>::Node;
    List<int> list;
    EXPECT_EQ(List<int>::MODE_NONE, list.GetMode());

    Node lent[3] = {{1, nullptr, nullptr}, {2, nullptr, nullptr}, {3, nullptr, nullptr}};
    for (Node& node : lent)
        EXPECT_TRUE(list.AddTail(&node));
    EXPECT_EQ(List<int>::MODE_LENT, list.GetMode());
    EXPECT_EQ(nullptr, list.AddTail(4)) << "a value would mix owned nodes into a list of lent ones";
    EXPECT_FALSE(list.AddTail(static_cast<Node*>(nullptr)));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Values(list));

    list.RemoveNode(&lent[1]);
    list.RemoveNode(nullptr);
    EXPECT_EQ((std::vector<int>{1, 3}), Values(list));
    EXPECT_EQ(&lent[2], lent[0].next);
    EXPECT_EQ(0u, list.GetFreeCount()) << "a lent node never joins the free list";

    // Clearing forgets the lent nodes, which the owner may link again at once.
    list.Clear();
    EXPECT_EQ(List<int>::MODE_NONE, list.GetMode());
    EXPECT_EQ(0u, list.GetCount());
    EXPECT_TRUE(list.AddTail(&lent[2]));
    EXPECT_TRUE(list.AddTail(&lent[0]));
    EXPECT_EQ((std::vector<int>{3, 1}), Values(list));

    // Removing the last node empties the list and its mode: head, tail and count with it.
    list.RemoveNode(&lent[2]);
    list.RemoveNode(&lent[0]);
    EXPECT_EQ(nullptr, list.GetHead());
    EXPECT_EQ(nullptr, list.GetTail());
    EXPECT_EQ(0u, list.GetCount());
    EXPECT_EQ(List<int>::MODE_NONE, list.GetMode());

    ASSERT_NE(nullptr, list.AddTail(7));
    EXPECT_EQ(List<int>::MODE_OWNED, list.GetMode());
    EXPECT_FALSE(list.AddTail(&lent[1])) << "a lent node would go to the free list when removed";
    EXPECT_TRUE(list.Remove(7));
    EXPECT_EQ(List<int>::MODE_NONE, list.GetMode());
    EXPECT_EQ(1u, list.GetFreeCount());
    EXPECT_TRUE(list.AddTail(&lent[1]));
    list.Destroy();
    EXPECT_EQ(0u, list.GetFreeCount());
    EXPECT_EQ(2, lent[1].value) << "destroying frees only the list's own nodes";
}
