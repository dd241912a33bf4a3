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
