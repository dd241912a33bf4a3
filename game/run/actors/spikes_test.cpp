// The run's spikes over the built content: what is placed, when they leave, who breaks them and
// what breaking leaves behind, and their run-state record.

#include "game/run/actors/spikes.h"

#include "game/core/settings.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/actor_test_support.h"
#include "game/run/actors/player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Drives spike managers through add, update, collide, clear and save against a started level, and
// checks the list, the hit counts and the bytes that result. Each test builds its own
// SpikeManager, so the counts it reads cover just the spikes it placed, while the pool behind
// Spike is shared. The fixture swaps the breaking effect for a counter, so a break shows up as a
// number. Positions are given in screen terms and converted with the level's current scroll, which
// stays put because no test steps the run.
constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

// A fixture actor that counts the spike hits it is told of.
class CountingActor : public ActorsTest::FixtureActor
{
public:
    explicit CountingActor(int32_t actorType) : FixtureActor(actorType) {}
    // Spikes are not actors, so a spike hit arrives with a null other; contacts with real actors
    // are left out of the count.
    void CollisionResponse(GameContext&, Actor* other) override { hits += other == nullptr ? 1 : 0; }
    int hits = 0;
};

// A file-level counter because s_breakEffect is a plain function pointer and cannot carry the
// fixture with it.
int s_puffs = 0;
void CountPuff(GameContext&, const Plinth::SmartPtr<Plinth::Texture2D>&, const _Vector2<float>&)
{
    ++s_puffs;
}

class SpikesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        ActorsTest::ActorRunHarness::Options options;
        options.hero = true;
        run = std::make_unique<ActorsTest::ActorRunHarness>(options);
        ASSERT_TRUE(run->IsStarted());
        s_puffs = 0;
        Spike::s_breakEffect = &CountPuff;
    }
    // The hook is static and outlives the fixture, so the real puff has to go back or later tests
    // would keep counting instead.
    void TearDown() override { Spike::s_breakEffect = &Spike::MakeBreakPuff; }

    // The level x that the level's current scroll puts at screen x.
    float LevelX(float screenX) const { return screenX - run->GetLevel().GetScrollPosition().x; }
    // Distance from the middle of the screen to the removal edge, used negated for the left side.
    // The half width is cut to a whole number before 64 is added: a width of 481 gives 240 + 64 =
    // 304.
    float Edge() const { return static_cast<float>(static_cast<int>(g_logicalWindowSize.width / 2.0f) + 64); }

    std::vector<float> Xs(const SpikeManager& spikes) const
    {
        std::vector<float> xs;
        for (auto* node = spikes.GetSpikes().GetHead(); node != nullptr; node = node->next)
            xs.push_back(node->value->position.x);
        return xs;
    }

    std::unique_ptr<ActorsTest::ActorRunHarness> run;
};

TEST_F(SpikesTest, EachEnvironmentHasItsOwnTextureAndOthersAddNothing)
{
    SpikeManager spikes;
    const Plinth::Texture2D* seen[SpikeManager::c_environmentCount] = {};
    // Runs one past each end of the valid range, so -1 and 6 must leave the count as it was.
    for (int environment = -1; environment <= 6; ++environment)
    {
        SCOPED_TRACE(environment);
        const unsigned before = spikes.GetSpikes().GetCount();
        spikes.Add(_Vector2<float>(0.0f, 24.0f), environment);
        const bool known = environment >= 0 && environment < SpikeManager::c_environmentCount;
        ASSERT_EQ(spikes.GetSpikes().GetCount(), before + (known ? 1u : 0u));
        if (!known)
            continue;
        // Add appends, so the tail is the spike just placed; the count check above stops the test
        // before an empty list could be dereferenced.
        const Spike* spike = spikes.GetSpikes().GetTail()->value;
        ASSERT_TRUE(spike->texture) << "the content holds every environment's spikes";
        seen[environment] = spike->texture.GetPtr();
        for (int other = 0; other < environment; ++other)
            EXPECT_NE(seen[other], seen[environment]);
    }
}

TEST_F(SpikesTest, SixtyLiveSpikesAtMostAndClearGivesEveryOneBack)
{
    SpikeManager spikes;
    // Taken before the first Add and compared after Clear, so the check holds whatever the pool
    // held at the start.
    const std::size_t poolFree = Spike::PoolFreeCount();
    for (int i = 0; i < 61; ++i)
        spikes.Add(_Vector2<float>(static_cast<float>(i), 24.0f), 0);
    EXPECT_EQ(spikes.GetSpikes().GetCount(), 60u);
    spikes.Clear();
    EXPECT_EQ(spikes.GetSpikes().GetCount(), 0u);
    EXPECT_EQ(Spike::PoolFreeCount(), poolFree);
    // Add refuses once 60 nodes are in use, so a second full load succeeds only if Clear returned
    // the nodes as well as the spikes.
    for (int i = 0; i < 60; ++i)
        spikes.Add(_Vector2<float>(static_cast<float>(i), 24.0f), 1);
    EXPECT_EQ(spikes.GetSpikes().GetCount(), 60u) << "the nodes came back too";
}

TEST_F(SpikesTest, OneLeavesEachUpdateTheLaterFirstAndTheEdgeStays)
{
    SpikeManager spikes;
    // Both a and b are past the edge, by 10 and by 1. List order decides, not distance: b was
    // placed last and goes first, then a.
    const float a = LevelX(-Edge() - 10.0f);
    const float edge = LevelX(-Edge());
    const float b = LevelX(-Edge() - 1.0f);
    spikes.Add(_Vector2<float>(a, 24.0f), 0);
    spikes.Add(_Vector2<float>(edge, 24.0f), 0);
    spikes.Add(_Vector2<float>(b, 24.0f), 0);
    spikes.Update(run->game);
    EXPECT_EQ(Xs(spikes), (std::vector<float>{a, edge}));
    spikes.Update(run->game);
    EXPECT_EQ(Xs(spikes), (std::vector<float>{edge}));
    spikes.Update(run->game);
    EXPECT_EQ(Xs(spikes), (std::vector<float>{edge})) << "exactly at the edge is still on screen";
    EXPECT_TRUE(spikes.GetSpikes().GetHead()->value->onScreen);
}

TEST_F(SpikesTest, WhoBreaksTheSpikesTheyTouch)
{
    struct Case
    {
        const char* name;
        int type;
        bool breaks;
    };
    const Case cases[] = {
        {"projectile", ActorProjectile, true},
        {"homing missile", ActorHomingMissile, true},
        {"monster", ActorZombie, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpikeManager spikes;
        spikes.Add(_Vector2<float>(LevelX(0.0f), 24.0f), 0);
        spikes.Add(_Vector2<float>(LevelX(16.0f), 24.0f), 0);
        spikes.Add(_Vector2<float>(LevelX(200.0f), 24.0f), 0); // beyond the rectangle
        spikes.Update(run->game);
        CountingActor actor(c.type);
        // Reaches from the left of the screen to 60 past its middle, where screen x is 0, so the
        // spikes at 0 and 16 are inside and the one at 200 is not.
        GameRect rect(0, 0, static_cast<int>(g_logicalWindowSize.height),
                      static_cast<int>(g_logicalWindowSize.width) / 2 + 60);
        spikes.CollidingWith(run->game, &actor, &rect);
        EXPECT_EQ(actor.hits, 2) << "told of every spike it touches";
        int broken = 0;
        for (auto* node = spikes.GetSpikes().GetHead(); node != nullptr; node = node->next)
            broken += node->value->destroyed ? 1 : 0;
        EXPECT_EQ(broken, c.breaks ? 2 : 0);
        EXPECT_EQ(s_puffs, c.breaks ? 2 : 0);
        spikes.CollidingWith(run->game, &actor, &rect);
        EXPECT_EQ(s_puffs, c.breaks ? 2 : 0) << "a broken spike puffs once";
        // SetUp runs once for the whole table, so the count is cleared by hand before the next
        // case.
        s_puffs = 0;
        // One spike goes per update, so two broken ones need two calls: 3, 2, 1.
        spikes.Update(run->game);
        spikes.Update(run->game);
        EXPECT_EQ(spikes.GetSpikes().GetCount(), c.breaks ? 1u : 3u) << "broken spikes leave one an update";
    }
}

TEST_F(SpikesTest, TheHeroOnTheBikeBreaksThemOnFootHeIsHurt)
{
    auto* hero = static_cast<Player*>(run->hero);
    ASSERT_NE(hero, nullptr);
    for (const bool bike : {true, false})
    {
        SCOPED_TRACE(bike ? "bike" : "on foot");
        SpikeManager spikes;
        spikes.Add(_Vector2<float>(LevelX(0.0f), 24.0f), 2);
        spikes.Update(run->game);
        hero->weapon.type = bike ? 5 : 0;
        // Cleared on each pass, so a timer above 0 afterwards comes from this collision.
        hero->immunityTimer = 0.0f;
        Settings::IMMUNITY_TIME = 1000.0f;
        GameRect rect(0, 0, static_cast<int>(g_logicalWindowSize.height),
                      static_cast<int>(g_logicalWindowSize.width));
        spikes.CollidingWith(run->game, hero, &rect);
        EXPECT_EQ(spikes.GetSpikes().GetHead()->value->destroyed, bike);
        EXPECT_EQ(s_puffs, bike ? 1 : 0);
        EXPECT_EQ(hero->immunityTimer > 0.0f, !bike) << "only a hero on foot is hurt";
        s_puffs = 0;
    }
}

TEST_F(SpikesTest, TheRecordOfThreeSpikesIsTwentyEightBytes)
{
    SpikeManager spikes;
    const float xs[] = {10.0f, 42.5f, -3.0f};
    for (float x : xs)
        spikes.Add(_Vector2<float>(x, 24.0f + x), 4);

    ActorsTest::BudgetFileSystem files;
    Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(file.Open(&files));
    ASSERT_TRUE(spikes.SaveState(&file));
    std::string expected = ActorsTest::Words({3});
    for (float x : xs)
    {
        const float y = 24.0f + x;
        // The floats are compared by their bit patterns, as the record holds them raw. Since y is
        // 24 + x, the pairs are 10 and 34, 42.5 and 66.5, -3 and 21, and swapped coordinates would
        // show.
        int32_t bits[2];
        std::memcpy(&bits[0], &x, 4);
        std::memcpy(&bits[1], &y, 4);
        expected += ActorsTest::Words({bits[0], bits[1]});
    }
    EXPECT_EQ(files.written, expected);
    EXPECT_EQ(expected.size(), 28u);

    // Room for the count (4 bytes) and the first spike (8); the second spike's write fails, and
    // nothing may follow it.
    ActorsTest::BudgetFileSystem tight(12);
    Plinth::File shortFile("state", Plinth::FileOpenMode::Write, 0);
    ASSERT_TRUE(shortFile.Open(&tight));
    EXPECT_FALSE(spikes.SaveState(&shortFile)) << "a write that fails stops the record";
    EXPECT_EQ(tight.written.size(), 12u);
}
} // namespace
