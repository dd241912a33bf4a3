// Which monster the level places, and when one is a big head.

#include "game/actors/monster.h"

#include "game/actors/monster_test_support.h"
#include "game/core/mersenne_twister.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace
{
using MonsterTest::FixtureMonster;
using MonsterTest::MonsterRig;

// The first roll a seed gives, and a seed whose first roll is the wanted one.
int FirstRoll(uint32_t seed)
{
    MathHelper::mt.init_genrand(seed);
    return MathHelper::PercentRoll();
}
uint32_t SeedRolling(int wanted)
{
    for (uint32_t seed = 1; seed < 100000; ++seed)
    {
        if (FirstRoll(seed) == wanted)
            return seed;
    }
    return 0;
}

TEST(MonsterSpawnTest, EnvironmentTableWithoutGuestOrFreeRange)
{
    MonsterTest::SetMonsterTuning();
    const int32_t expected[] = {ActorDemon, ActorMummy, ActorVampire, ActorZombie, ActorYeti, ActorGloopling};
    for (int environment = 0; environment < 6; ++environment)
    {
        EXPECT_EQ(Monster::GetMonsterType(environment), expected[environment]) << environment;
        EXPECT_EQ(Monster::GetMonsterTypeToSpawn(environment), expected[environment]) << environment;
    }
    for (int outside : {-1, 6, 1000})
    {
        EXPECT_EQ(Monster::GetMonsterType(outside), -1) << outside;
        EXPECT_EQ(Monster::GetMonsterTypeToSpawn(outside), -1) << outside;
    }
}

TEST(MonsterSpawnTest, GuestTakesRollsUpToItsProbability)
{
    MonsterTest::SetMonsterTuning();
    Settings::GUEST_MONSTER = 7.0f;
    Settings::GUEST_MONSTER_PROBABILITY = 30.0f;
    struct Case
    {
        int roll;
        int32_t type;
    };
    // "At most" the probability: 30 still brings the guest, 31 the environment's own.
    for (const Case& c : {Case{0, ActorYeti}, Case{30, ActorYeti}, Case{31, ActorDemon}, Case{99, ActorDemon}})
    {
        const uint32_t seed = SeedRolling(c.roll);
        ASSERT_NE(seed, 0u);
        MathHelper::mt.init_genrand(seed);
        EXPECT_EQ(Monster::GetMonsterTypeToSpawn(0), c.type) << "roll " << c.roll;
    }
}

TEST(MonsterSpawnTest, FreeRangePrefersTrackedThenHighFiveBelow40)
{
    MonsterTest::SetMonsterTuning();
    Settings::FREE_RANGE_MONSTERS = 1.0f;
    Settings::MONSTER_TYPE_TO_TRACK = 4.0f;
    Settings::HIGH_FIVE_MONSTER = 6.0f;
    MathHelper::mt.init_genrand(SeedRolling(39));
    EXPECT_EQ(Monster::GetMonsterTypeToSpawn(3), ActorDemon);
    MathHelper::mt.init_genrand(SeedRolling(40));
    const int32_t type = Monster::GetMonsterTypeToSpawn(3);
    EXPECT_GE(type, ActorZombie);
    EXPECT_LE(type, ActorYeti);

    // No tracked type: the high-five monster takes the low rolls.
    Settings::MONSTER_TYPE_TO_TRACK = -1.0f;
    MathHelper::mt.init_genrand(SeedRolling(39));
    EXPECT_EQ(Monster::GetMonsterTypeToSpawn(3), ActorMummy);

    // Without either, every roll is a type from 3 to 7 and, over many, each of them.
    Settings::HIGH_FIVE_MONSTER = -1.0f;
    MathHelper::mt.init_genrand(5);
    std::set<int32_t> seen;
    for (int i = 0; i < 400; ++i)
        seen.insert(Monster::GetMonsterTypeToSpawn(5));
    EXPECT_EQ(seen, (std::set<int32_t>{3, 4, 5, 6, 7}));
}
} // namespace
