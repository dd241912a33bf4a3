/*
 * Checks calls through empty, inline and heap-held callables, and ownership across copies and
 * moves. Ownership is read from a shared_ptr's use count, since each live copy of the closure
 * holds one reference.
 */
#include "online/client/core/callback.h"

#include <array>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace
{

int s_freeCalls = 0;
void FreeFunction(int value)
{
    s_freeCalls += value;
}

struct Target
{
    int m_sum = 0;
    void Add(int value) { m_sum += value; }
};

TEST(Callback, HoldsFunctionsMembersAndFunctorsOfAnySize)
{
    Aerie::Callback<void(int)> empty;
    EXPECT_TRUE(empty.IsEmpty());
    empty(5); // skipped, not a crash

    Aerie::Callback<void(int)> free(&FreeFunction);
    free(2);
    EXPECT_EQ(s_freeCalls, 2);

    Target target;
    Aerie::Callback<void(int)> member(&target, &Target::Add);
    member(3);
    EXPECT_EQ(target.m_sum, 3);

    // Larger than the inline storage: it goes to the heap and still copies and moves.
    std::array<int, 16> big{};
    // Sixteen 4-byte ints make 64 bytes, twice the inline size. The 40 in the last element shows
    // that the whole array travelled: 40 + 1 = 41 from the copy and 40 + 2 = 42 from the moved
    // holder.
    big[15] = 40;
    int seen = 0;
    Aerie::Callback<void(int)> large([big, &seen](int value) { seen = big[15] + value; });
    Aerie::Callback<void(int)> copy(large);
    Aerie::Callback<void(int)> moved(std::move(large));
    EXPECT_TRUE(large.IsEmpty());
    copy(1);
    EXPECT_EQ(seen, 41);
    moved(2);
    EXPECT_EQ(seen, 42);

    Aerie::Callback<int(int, int)> sum([](int a, int b) { return a + b; });
    EXPECT_EQ(sum(2, 3), 5);
    Aerie::Callback<int(int, int)> none;
    EXPECT_EQ(none(2, 3), 0);
}

TEST(Callback, CopiesShareNothingAndDestroyTheirCallableOnce)
{
    auto counter = std::make_shared<int>(0);
    {
        Aerie::Callback<void()> first([counter] { ++*counter; });
        EXPECT_EQ(counter.use_count(), 2);
        Aerie::Callback<void()> second;
        second = first;
        // The local pointer, the closure in first and its copy in second.
        EXPECT_EQ(counter.use_count(), 3);
        first = Aerie::Callback<void()>();
        EXPECT_EQ(counter.use_count(), 2);
        second();
        Aerie::Callback<void()> third(std::move(second));
        third();
        // A move adds no reference: only the local pointer and third hold one.
        EXPECT_EQ(counter.use_count(), 2);
    }
    // One call through second and one through third, both counting in the same int.
    EXPECT_EQ(*counter, 2);
    EXPECT_EQ(counter.use_count(), 1);
}

} // namespace
