// Which monster the level places, and when one is a big head.

#include "game/run/actors/monster.h"

#include "game/core/mersenne_twister.h"
#include "game/run/actors/monster_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

// The run's distance, set directly.
class LevelTestAccess
{
public:
    static void SetCarriedDistance(Level& level, int distance) { level.m_accumulatedDistance = distance; }
};

namespace
{
using MonsterTest::FixtureMonster;
using MonsterTest::MonsterRig;

// The first roll a seed gives, and a seed whose first roll is the wanted one.
int FirstRoll(uint32_t seed)
{
    // This reseeds the generator the game code shares, and the roll below uses up its first
    // number. A test must seed again before the call it wants to steer.
    MathHelper::mt.init_genrand(seed);
    return MathHelper::PercentRoll();
}
uint32_t SeedRolling(int wanted)
{
    // Starts at 1 so that 0 can mean no seed was found.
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
    // The position in this list is the environment's number: environment 1 gives the mummy.
    const int32_t expected[] = {ActorDemon, ActorMummy, ActorVampire, ActorZombie, ActorYeti, ActorGloopling};
    for (int environment = 0; environment < 6; ++environment)
    {
        EXPECT_EQ(Monster::GetMonsterType(environment), expected[environment]) << environment;
        EXPECT_EQ(Monster::GetMonsterTypeToSpawn(environment), expected[environment]) << environment;
    }
    // One below the range, one past its end and one far outside it.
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
        // SeedRolling leaves the generator wherever its search ended, so the found seed is set
        // again to make the wanted roll the next one.
        MathHelper::mt.init_genrand(seed);
        EXPECT_EQ(Monster::GetMonsterTypeToSpawn(0), c.type) << "roll " << c.roll;
    }
}

TEST(MonsterSpawnTest, FreeRangePrefersTrackedThenHighFiveBelow40)
{
    MonsterTest::SetMonsterTuning();
    Settings::FREE_RANGE_MONSTERS = 1.0f;
    // Type 4 is the demon and 6 the mummy. With both set, a roll of 39 must give the demon, which
    // shows that the tracked type wins.
    Settings::MONSTER_TYPE_TO_TRACK = 4.0f;
    Settings::HIGH_FIVE_MONSTER = 6.0f;
    MathHelper::mt.init_genrand(SeedRolling(39));
    EXPECT_EQ(Monster::GetMonsterTypeToSpawn(3), ActorDemon);
    MathHelper::mt.init_genrand(SeedRolling(40));
    // A roll of 40 is past the favoured range, so any type from zombie to yeti is accepted here,
    // not just one.
    const int32_t type = Monster::GetMonsterTypeToSpawn(3);
    EXPECT_GE(type, ActorZombie);
    EXPECT_LE(type, ActorYeti);

    // No tracked type: the high-five monster takes the low rolls.
    Settings::MONSTER_TYPE_TO_TRACK = -1.0f;
    MathHelper::mt.init_genrand(SeedRolling(39));
    EXPECT_EQ(Monster::GetMonsterTypeToSpawn(3), ActorMummy);

    // Without either, every roll is a type from 3 to 7 and, over many, each of them.
    Settings::HIGH_FIVE_MONSTER = -1.0f;
    // The fixed seed makes the 400 draws below the same on every run, so the set they collect
    // cannot vary.
    MathHelper::mt.init_genrand(5);
    std::set<int32_t> seen;
    for (int i = 0; i < 400; ++i)
        seen.insert(Monster::GetMonsterTypeToSpawn(5));
    EXPECT_EQ(seen, (std::set<int32_t>{3, 4, 5, 6, 7}));
}
// ---- Big heads ----

TEST(MonsterBigHeadTest, GloopingNeverChangesNorDrawsARoll)
{
    // The rig's constructor resets the monster tuning and the big-head chance, so a test's own
    // values must be set after it.
    MonsterRig rig;
    Settings::BIGHEAD_PROBABILITY = 100.0f;
    Monster::bigHeadChance = 50;
    MathHelper::mt.init_genrand(11);
    FixtureMonster* monster = MonsterRig::MakeFixture(ActorGloopling);
    ASSERT_NE(monster, nullptr);
    monster->SetBigHead(true);
    EXPECT_FALSE(monster->bigHead);
    EXPECT_EQ(monster->health, 10);
    EXPECT_EQ(Monster::bigHeadChance, 50);
    // If SetBigHead had drawn a roll, this would be the second number of seed 11 and would not
    // match the first one taken below.
    const uint32_t next = MathHelper::mt.genrand_int32();
    MathHelper::mt.init_genrand(11);
    EXPECT_EQ(next, MathHelper::mt.genrand_int32()) << "no roll drawn";
}

TEST(MonsterBigHeadTest, ChanceGrowsWithTheSquareOfTheDistanceFactor)
{
    struct Case
    {
        int distance;
        float probability;
        float tracked;
        // At distance 150 f is 0.5: a probability of 40 gives 20, and 20 x 20 / 100 = 4. A
        // probability of 30 gives 15, and 225 / 100 drops to 2.
        int32_t chance;
    };
    // BIGHEAD_DISTANCE 100: f = clamp(d / 100 - 1, 0, 1), or 1 while a type is tracked;
    // the chance grows by int(f x P)^2 / 100.
    const Case cases[] = {
        {0, 40.0f, -1.0f, 0},   {50, 40.0f, -1.0f, 0},  {100, 40.0f, -1.0f, 0}, {150, 40.0f, -1.0f, 4},
        {150, 30.0f, -1.0f, 2}, {200, 40.0f, -1.0f, 16}, {900, 40.0f, -1.0f, 16}, {0, 40.0f, 3.0f, 16},
    };
    for (const Case& c : cases)
    {
        // A new rig for each case sets the chance back to 0, so growth does not carry over from
        // one case to the next.
        MonsterRig rig;
        LevelTestAccess::SetCarriedDistance(*rig.level, c.distance);
        Settings::BIGHEAD_PROBABILITY = c.probability;
        Settings::MONSTER_TYPE_TO_TRACK = c.tracked;
        FixtureMonster* monster = MonsterRig::MakeFixture(ActorYeti);
        ASSERT_NE(monster, nullptr);
        monster->SetBigHead(true);
        EXPECT_FALSE(monster->bigHead) << "a chance of 0 never comes up";
        EXPECT_EQ(Monster::bigHeadChance, c.chance) << c.distance << " " << c.probability << " " << c.tracked;
        // It keeps growing spawn after spawn.
        MonsterRig::MakeFixture(ActorYeti)->SetBigHead(true);
        if (c.chance > 0)
        {
            // Only a lower bound, because the second spawn may come up big and reset the chance,
            // so it need not have doubled.
            EXPECT_GE(Monster::bigHeadChance, c.chance) << c.distance;
        }
    }
}

TEST(MonsterBigHeadTest, AllBigAtFullProbabilityWhateverTheGround)
{
    MonsterRig rig;
    Settings::BIGHEAD_PROBABILITY = 100.0f;
    for (int32_t type = ActorZombie; type <= ActorWerewolf; ++type)
    {
        // This type never becomes a big head, as the first test in this group shows.
        if (type == ActorGloopling)
            continue;
        // The last argument marks the ground as unsafe, yet even the ground-bound kinds must come
        // up big at full probability.
        FixtureMonster* monster = rig.Place(MonsterRig::MakeFixture(type), 0.0f, nullptr, true, false);
        ASSERT_NE(monster, nullptr);
        EXPECT_TRUE(monster->bigHead) << type;
        EXPECT_EQ(Monster::bigHeadChance, 0) << "reset, and no growth at distance 0";
    }
}

TEST(MonsterBigHeadTest, BecomingABigHeadByKind)
{
    struct Case
    {
        int32_t type;
        bool safeGround;
        bool big;
        int32_t bigDamage;
    };
    // A chance of 99 with a low roll: the ground-bound kinds (zombie, demon, mummy) only on safe
    // ground.
    const Case cases[] = {
        {ActorZombie, true, true, 30}, {ActorZombie, false, false, 0}, {ActorDemon, true, true, 10},
        {ActorDemon, false, false, 0}, {ActorMummy, true, true, 10},   {ActorMummy, false, false, 0},
        {ActorYeti, false, true, 0},   {ActorWerewolf, false, true, 0}, {ActorBomb, false, true, 0},
    };
    const uint32_t lowRoll = SeedRolling(10);
    ASSERT_NE(lowRoll, 0u);
    for (const Case& c : cases)
    {
        MonsterRig rig;
        // Set after the rig is made, since its constructor would put the chance back to 0.
        Monster::bigHeadChance = 99;
        // Every case starts from the same generator state, so the kind and the ground alone decide
        // the outcome.
        MathHelper::mt.init_genrand(lowRoll);
        FixtureMonster* monster = rig.Place(MonsterRig::MakeFixture(c.type), 0.0f, nullptr, true, c.safeGround);
        ASSERT_NE(monster, nullptr);
        EXPECT_EQ(monster->bigHead, c.big) << c.type << " " << c.safeGround;
        EXPECT_EQ(monster->bigDamage, c.bigDamage) << c.type;
        // Becoming big doubles the fixture's health from 10 to 20, and the maximum with it.
        EXPECT_EQ(monster->health, c.big ? 20 : 10) << c.type;
        EXPECT_EQ(monster->maxHealth, c.big ? 20 : 10) << c.type;
        // A big head uses up the chance. A refused one leaves it at 99, as nothing is added at
        // distance 0.
        EXPECT_EQ(Monster::bigHeadChance, c.big ? 0 : 99) << c.type;
    }
}

TEST(MonsterBigHeadTest, FlyingBigVampiresTakeAHeightOfWholeBodies)
{
    MonsterRig rig;
    Settings::BIGHEAD_PROBABILITY = 100.0f;
    Settings::FLYING_VAMPIRES = 1.0f;
    std::set<int32_t> heights;
    MathHelper::mt.init_genrand(3);
    for (int i = 0; i < 60; ++i)
    {
        FixtureMonster* vampire = rig.Place(MonsterRig::MakeFixture(ActorVampire), 0.0f, nullptr, true);
        ASSERT_NE(vampire, nullptr);
        heights.insert(vampire->heightOffset);
        // Each vampire is removed before the next is placed, so 60 of them do not pile up in the
        // actor pool.
        vampire->Destroy();
        rig.Step();
    }
    // Zero to three bodies of 54 each; 60 spawns from a fixed seed are enough to show all four
    // heights.
    EXPECT_EQ(heights, (std::set<int32_t>{0, 54, 108, 162}));
    Settings::SKY_MODE = 1.0f;
    FixtureMonster* high = rig.Place(MonsterRig::MakeFixture(ActorVampire), 0.0f, nullptr, true);
    // Needed beside the remainder check below, which a height of 146 would also pass, since 146 -
    // 200 is -54.
    EXPECT_GE(high->heightOffset, 200);
    EXPECT_EQ((high->heightOffset - 200) % 54, 0);
}
} // namespace
