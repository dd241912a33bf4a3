// The game's pool, dictionary and singleton holder.

#include "game/core/dictionary.h"
#include "game/core/memory_pool.h"
#include "game/core/singleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
TEST(MemoryPool, HandsOutFromTheTopAndResetsWholesale)
{
    MemoryPool<int> pool;
    ASSERT_TRUE(pool.Create("Spike pool", 3));
    EXPECT_STREQ("Spike pool", pool.GetName());
    int* const first = pool.GetElement(0);

    struct Step
    {
        const char* what;
        int* expected;
    };
    const Step steps[] = {
        {"third", first + 2}, {"second", first + 1}, {"first", first}, {"none left", nullptr}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.expected, pool.Take());
    }

    // Given back on top: the last one back is the next one out.
    EXPECT_TRUE(pool.Give(first + 1));
    EXPECT_EQ(first + 1, pool.Take());

    // A pointer from elsewhere, or one more than the pool holds, is turned away.
    int stranger = 0;
    EXPECT_FALSE(pool.Give(&stranger));
    EXPECT_FALSE(pool.Give(nullptr));
    pool.Reset();
    EXPECT_EQ(3u, pool.GetFreeCount());
    EXPECT_FALSE(pool.Give(first)) << "every object is already in";
    EXPECT_EQ(first + 2, pool.Take());

    pool.Destroy();
    EXPECT_EQ(0u, pool.GetCapacity());
    EXPECT_EQ(nullptr, pool.Take());
}

// Objects taken and given back in any order, takes and gives mixed, some perhaps still out, then a
// reset: every object comes out exactly once, in the order a pool just made hands them out. A
// reset that only counted the free table full handed one list node out three times, linking the
// actor list to itself.
TEST(MemoryPool, AResetAfterGivesInAnyOrderHandsOutEachObjectOnce)
{
    constexpr uint64_t c_count = 16;
    enum class Back
    {
        LastTakenFirst,
        FirstTakenFirst,
        AnyOut
    };
    struct Case
    {
        const char* what;
        Back back;
        // Whatever is still out when the takes and gives stop is given back before the reset.
        bool allBack;
        uint32_t seed;
    };
    const Case cases[] = {
        {"given back last taken first, all back", Back::LastTakenFirst, true, 1},
        {"given back first taken first, all back", Back::FirstTakenFirst, true, 2},
        {"given back first taken first, some out", Back::FirstTakenFirst, false, 3},
        {"given back in any order, all back", Back::AnyOut, true, 4},
        {"given back in any order, some out", Back::AnyOut, false, 5},
        {"given back in any order, another sequence", Back::AnyOut, false, 6},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        MemoryPool<int> pool;
        ASSERT_TRUE(pool.Create("nodes", c_count));
        std::mt19937 random(test.seed);
        // The objects out, oldest first.
        std::vector<int*> out;
        for (int step = 0; step < 200; ++step)
        {
            const bool take = out.empty() || (out.size() < c_count && random() % 5 < 3);
            if (take)
            {
                out.push_back(pool.Take());
                ASSERT_NE(nullptr, out.back());
                continue;
            }
            size_t which = out.size() - 1;
            if (test.back == Back::FirstTakenFirst)
                which = 0;
            else if (test.back == Back::AnyOut)
                which = random() % out.size();
            EXPECT_TRUE(pool.Give(out[which]));
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(which));
        }
        if (test.allBack)
        {
            std::shuffle(out.begin(), out.end(), random);
            for (int* object : out)
                EXPECT_TRUE(pool.Give(object));
        }

        pool.Reset();
        ASSERT_EQ(c_count, pool.GetFreeCount());
        std::set<int*> seen;
        for (uint64_t i = 0; i < c_count; ++i)
        {
            int* const object = pool.Take();
            ASSERT_TRUE(pool.Contains(object)) << i;
            EXPECT_TRUE(seen.insert(object).second)
                << "element " << object - pool.GetElement(0) << " handed out twice";
            EXPECT_EQ(pool.GetElement(c_count - 1 - i), object) << "not in a new pool's order at " << i;
        }
        EXPECT_EQ(nullptr, pool.Take());
    }
}

struct Counted
{
    ~Counted() { ++destroyed; }
    static inline int destroyed = 0;
};

TEST(MemoryPool, DestroyRunsEveryDestructor)
{
    // Counted from this test's own pool on, however often the program runs it.
    Counted::destroyed = 0;
    MemoryPool<Counted> pool;
    ASSERT_TRUE(pool.Create("counted", 5));
    pool.Take();
    pool.Destroy();
    EXPECT_EQ(5, Counted::destroyed);
}

TEST(Dictionary, AddKeepsTheFirstValueAndIndexingIsByPosition)
{
    Dictionary<short, std::string> dictionary;
    EXPECT_TRUE(dictionary.Add(30, "thirty"));
    EXPECT_TRUE(dictionary.Add(10, "ten"));
    EXPECT_TRUE(dictionary.Add(20, "twenty"));
    EXPECT_FALSE(dictionary.Add(10, "another ten"));
    ASSERT_EQ(3, dictionary.GetCount());

    // Position 0 is the smallest key, whatever the keys are.
    const char* const ascending[] = {"ten", "twenty", "thirty"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ascending[i], dictionary[i]) << i;
    ASSERT_NE(nullptr, dictionary.Find(20));
    EXPECT_EQ("twenty", *dictionary.Find(20));
    EXPECT_EQ(nullptr, dictionary.Find(0));

    // A position past the end reads a default, and writing through it changes no entry.
    dictionary[3] = "stray";
    EXPECT_EQ("", dictionary[-1]);
    EXPECT_EQ(3, dictionary.GetCount());
    EXPECT_EQ("thirty", dictionary[2]);
}

TEST(Dictionary, AKeyOfZeroIsNotPositionZero)
{
    Dictionary<int, int> dictionary;
    dictionary.Add(0, 100);
    dictionary.Add(-5, 200);
    EXPECT_EQ(200, dictionary[0]);
    EXPECT_EQ(100, dictionary[1]);
}

struct Manager
{
    Manager() { ++made; }
    virtual ~Manager() { ++destroyed; }
    int value = 0;
    static inline int made = 0;
    static inline int destroyed = 0;
};

TEST(Singleton, CreateOnFirstUseAndAFreshOneAfterDestroy)
{
    Manager::made = 0;
    Manager::destroyed = 0;
    EXPECT_FALSE(Singleton<Manager>::Exists());
    Manager* first = Singleton<Manager>::Create();
    first->value = 7;
    EXPECT_EQ(first, Singleton<Manager>::Create());
    EXPECT_EQ(first, Singleton<Manager>::instance);
    EXPECT_EQ(1, Manager::made);

    Singleton<Manager>::Destroy();
    EXPECT_FALSE(Singleton<Manager>::Exists());
    EXPECT_EQ(1, Manager::destroyed);
    Singleton<Manager>::Destroy();
    EXPECT_EQ(1, Manager::destroyed) << "destroying nothing is harmless";

    EXPECT_EQ(0, Singleton<Manager>::Create()->value) << "a new instance, not the old one's memory";
    EXPECT_EQ(2, Manager::made);
    Singleton<Manager>::Destroy();
}
} // namespace
