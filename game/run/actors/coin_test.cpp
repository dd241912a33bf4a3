// Coins: how many a monster drops and when one is a money bag, and in a real run the bag that
// bursts where it lands, the hero's magnet pulling a coin in, and coins lost off the screen.

#include "game/economy/economy_test_support.h"
#include "game/run/actors/coin.h"

#include "game/core/game_rect.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/economy/game_services.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/player.h"
#include "game/run/actors/player_powerups.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using ActorsTest::ActorRunHarness;

// A reference to the shared 240 by 160 context's accessor, so tests call it as Context().
constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

// The drop's tuning at its defaults, restored after each test.
class CoinDropTest : public ::testing::Test
{
protected:
    // Fixes the tuning, the critical chance and the generator's seed, so the rolls are the same on
    // each run.
    void SetUp() override
    {
        m_saved = {Settings::COIN_MONSTER_MIN, Settings::COIN_MONSTER_MAX, Settings::COIN_MONSTER_BIG_MIN,
                   Settings::COIN_MONSTER_BIG_MAX, Settings::MONSTER_MULTIPLIER, Settings::SKY_MODE,
                   Settings::START_CRATE, Settings::FORCE_WEAPON, Settings::COIN_MULTIPLIER,
                   Settings::CRITICAL_COIN_CHANCE};
        Settings::COIN_MONSTER_MIN = 1.0f;
        Settings::COIN_MONSTER_MAX = 2.0f;
        Settings::COIN_MONSTER_BIG_MIN = 2.0f;
        Settings::COIN_MONSTER_BIG_MAX = 4.0f;
        Settings::MONSTER_MULTIPLIER = 1.0f;
        Settings::SKY_MODE = 0.0f;
        Settings::START_CRATE = -1.0f;
        Settings::FORCE_WEAPON = -1.0f;
        Settings::COIN_MULTIPLIER = 1.0f;
        Settings::CRITICAL_COIN_CHANCE = 18.0f;
        Coin::criticalChance = 0;
        MathHelper::mt.init_genrand(7);
    }
    void TearDown() override
    {
        // The order must match the list in SetUp, because values are paired with settings by index
        // alone.
        float* targets[] = {&Settings::COIN_MONSTER_MIN, &Settings::COIN_MONSTER_MAX, &Settings::COIN_MONSTER_BIG_MIN,
                            &Settings::COIN_MONSTER_BIG_MAX, &Settings::MONSTER_MULTIPLIER, &Settings::SKY_MODE,
                            &Settings::START_CRATE, &Settings::FORCE_WEAPON, &Settings::COIN_MULTIPLIER,
                            &Settings::CRITICAL_COIN_CHANCE};
        for (size_t i = 0; i < m_saved.size(); ++i)
            *targets[i] = m_saved[i];
        // The chance is a static that outlives the test, so it is cleared for whichever test runs
        // next.
        Coin::criticalChance = 0;
    }

    // The counts of many drops, the critical chance kept from building to a bag.
    static std::vector<int> Counts(const CoinDropInput& input, int drops = 400)
    {
        std::vector<int> counts;
        for (int i = 0; i < drops; ++i)
        {
            // One drop raises the chance from 0 to 3 at the default tuning, short of the 20 at
            // which a bag is rolled for.
            Coin::criticalChance = 0;
            counts.push_back(RollCoinDrop(input).count);
        }
        return counts;
    }

private:
    std::vector<float> m_saved;
};

// Runs 400 drops for each case and checks the extremes exactly and the mean loosely. The widest
// spread, a count of 0 or 2, has a standard error of 0.05, so the 0.2 allowance is four of them.
TEST_F(CoinDropTest, CountRulesByWeaponAndTuning)
{
    struct Case
    {
        const char* what;
        // The braces in the table follow the struct's order: big head, stomped, weapon, special
        // ammunition, hero's multiplier.
        CoinDropInput input;
        // Changes settings after the defaults are in place; null keeps the defaults.
        std::function<void()> tuning;
        int lowest;
        int highest;
        // The mean over the drops, within 0.2.
        float mean;
    };
    const Case cases[] = {
        {"a shot monster gives 1 or 2", {false, false, 1, false, 1.0f}, nullptr, 1, 2, 1.5f},
        {"a big head gives 2 to 4", {true, false, 1, false, 1.0f}, nullptr, 2, 4, 3.0f},
        {"a stomp gives the maximum", {false, true, 1, false, 1.0f}, nullptr, 2, 2, 2.0f},
        {"a stomp in sky mode rolls", {false, true, 1, false, 1.0f}, [] { Settings::SKY_MODE = 1.0f; }, 1, 2, 1.5f},
        {"the bike gives the minimum", {false, true, 5, false, 1.0f}, nullptr, 1, 1, 1.0f},
        {"the bike among many monsters gives none", {false, true, 5, false, 1.0f},
         [] { Settings::MONSTER_MULTIPLIER = 4.0f; }, 0, 0, 0.0f},
        {"a forced bike weapon halves the drops", {false, true, 1, false, 1.0f},
         [] { Settings::FORCE_WEAPON = 5.0f; }, 0, 2, 1.0f},
        // Each coin is one sure point and a half chance of another.
        {"the rocket launcher's 1.5", {false, true, 6, false, 1.0f}, nullptr, 2, 4, 3.0f},
        {"special ammunition's 1.5", {false, true, 1, true, 1.0f}, nullptr, 2, 4, 3.0f},
        {"no 1.5 on the jetpack", {false, true, 3, true, 1.0f}, nullptr, 2, 2, 2.0f},
        {"the SMG's 1.2", {false, true, 2, true, 1.0f}, nullptr, 2, 4, 2.4f},
        {"a whole multiplier is exact", {false, true, 1, false, 1.0f}, [] { Settings::COIN_MULTIPLIER = 2.0f; }, 4, 4,
         4.0f},
        {"the hero's multiplier joins in", {false, true, 1, false, 3.0f}, nullptr, 6, 6, 6.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Puts the default tuning and the seed back, so a setting changed by one case doesn't
        // reach the next.
        SetUp();
        if (c.tuning)
            c.tuning();
        const std::vector<int> counts = Counts(c.input);
        int lowest = counts.front();
        int highest = counts.front();
        double sum = 0.0;
        for (int n : counts)
        {
            lowest = std::min(lowest, n);
            highest = std::max(highest, n);
            sum += n;
        }
        // The extremes have to turn up, not just be possible. The rarest, 4 coins at a multiplier
        // of 1.2, needs two 20 in 100 chances together, which is about 16 of the 400 drops.
        EXPECT_EQ(lowest, c.lowest);
        EXPECT_EQ(highest, c.highest);
        EXPECT_NEAR(sum / static_cast<double>(counts.size()), c.mean, 0.2);
    }
}

// At the default tuning each drop adds 18 * 18 / 100, which is 3 in whole numbers. Six drops reach
// 18, and the seventh is the first that can give a bag.
TEST_F(CoinDropTest, TheCriticalChanceRisesByThreeADropAndGivesABagFromTwenty)
{
    const CoinDropInput shot{false, false, 1, false, 1.0f};
    // Below 20 no drop is critical, however the rolls fall.
    for (int drop = 1; drop <= 6; ++drop)
    {
        EXPECT_FALSE(RollCoinDrop(shot).critical) << drop;
        EXPECT_EQ(Coin::criticalChance, 3 * drop);
    }
    int drops = 6;
    bool critical = false;
    // Rolls go up to 99 and the chance is 102 by drop 34, so a bag must come by then; the limit of
    // 60 only stops a loop that would not end.
    while (!critical && drops < 60)
    {
        critical = RollCoinDrop(shot).critical;
        ++drops;
        if (!critical)
        {
            // A failed roll keeps the chance, which goes on growing by 3.
            EXPECT_EQ(Coin::criticalChance, 3 * drops);
        }
    }
    ASSERT_TRUE(critical);
    EXPECT_EQ(Coin::criticalChance, 0);

    // Neither the jetpack nor the bike builds the chance, nor a crowd of monsters.
    const CoinDropInput jetpack{false, false, 3, false, 1.0f};
    const CoinDropInput bike{false, false, 5, false, 1.0f};
    RollCoinDrop(jetpack);
    RollCoinDrop(bike);
    Settings::MONSTER_MULTIPLIER = 4.0f;
    RollCoinDrop(shot);
    // The bag above set the chance to 0, so a rise from any of these three drops would show.
    EXPECT_EQ(Coin::criticalChance, 0);
}

// The run with a hero standing on flat ground, and a ladder of the test's own for the progress.
class CoinRunTest : public ::testing::Test
{
protected:
    // Fails without a GL context. The totals and pickup counts are statics, so they start from
    // zero here.
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_saved = {Settings::SPAWN_GEM_SHARDS, Settings::HEAD_VELOCITY, Settings::HEAD_FWD_VELOCITY,
                   Settings::HEAD_RND_VELOCITY, Settings::HEAD_GRAVITY, Settings::COIN_RADIUS};
        Coin::runTotals = Coin::RunTotals();
        Coin::ResetCoinStats();
    }
    void TearDown() override
    {
        float* targets[] = {&Settings::SPAWN_GEM_SHARDS, &Settings::HEAD_VELOCITY, &Settings::HEAD_FWD_VELOCITY,
                            &Settings::HEAD_RND_VELOCITY, &Settings::HEAD_GRAVITY, &Settings::COIN_RADIUS};
        // Loops over what was saved: if SetUp stopped at the context check, the list is empty and
        // no setting is written.
        for (size_t i = 0; i < m_saved.size(); ++i)
            *targets[i] = m_saved[i];
        EconomyTest::ResetEconomy();
    }

    // Harness options with a hero, flat ground and launch tuning of known size.
    static ActorRunHarness::Options Options()
    {
        ActorRunHarness::Options options;
        options.hero = true;
        options.tuning = []
        {
            ActorsTest::SetFlatGroundTuning();
            Settings::HEAD_VELOCITY = 100.0f;
            // With no forward speed, a coin's sideways motion comes from the random part and the
            // level's speed.
            Settings::HEAD_FWD_VELOCITY = 0.0f;
            Settings::HEAD_RND_VELOCITY = 20.0f;
            Settings::HEAD_GRAVITY = 10.0f;
            // Gives a touch radius of 30, or 15 for a coin the magnet has caught.
            Settings::COIN_RADIUS = 20.0f;
        };
        return options;
    }

    // Past the tutorial unless told otherwise.
    void Economy(bool tutorial = false)
    {
        // Sets up the online settings and the ladder's progress; the tests here call it once the
        // harness has started. In the tutorial the bag's gem percentage is 0.
        EconomyTest::ResetSettings();
        m_ladder.Unlock(tutorial ? 0 : 10);
    }
    EconomyTest::TestLadder m_ladder;

    // Makes one coin or bag as a monster's drop would. The flag is set before Init reads it, and x
    // is a level x, so a screen position needs the scroll taken off first. The source stays
    // "monster", which keeps Step from removing the coin.
    static Coin* Make(float x, float y, bool bag = false)
    {
        auto* coin = static_cast<Coin*>(ActorManager::Create(Coin::c_actorType));
        if (coin == nullptr)
            return nullptr;
        ActorTemplate from;
        from.secondFlag = bag;
        coin->Init(&from);
        coin->position = _Vector2<float>(x, y);
        return coin;
    }

    // Steps the run with the level's own pattern coins taken away uncounted, so that only the
    // test's coins reach the totals.
    static void Step(ActorRunHarness& run, int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            // Repeated before each step, so pattern coins laid in the meantime are removed too.
            // Setting kill directly bypasses Destroy, so even a collected one adds nothing.
            for (Actor::Node* node = ActorManager::actors->GetHead(); node != nullptr; node = node->next)
            {
                Actor* actor = node->value;
                if (actor == nullptr || actor->type != Coin::c_actorType)
                    continue;
                const std::string& source = static_cast<Coin*>(actor)->source;
                if (source != "monster" && source != "bag")
                    actor->kill = true;
            }
            run.Step();
        }
    }

    // The live coins by kind; bonusCoins is the part of coins that came out of a bag.
    struct Census
    {
        int coins = 0;
        int bonusCoins = 0;
        int bags = 0;
        int shards = 0;
        int gems = 0;
    };
    static Census Count()
    {
        Census census;
        for (Actor::Node* node = ActorManager::actors->GetHead(); node != nullptr; node = node->next)
        {
            // Actors marked for removal can still be in the list, so they are left out.
            if (node->value == nullptr || node->value->type != Coin::c_actorType || node->value->kill)
                continue;
            const auto* coin = static_cast<const Coin*>(node->value);
            switch (coin->kind)
            {
            case Coin::KindCoin:
                ++census.coins;
                census.bonusCoins += coin->bonus && coin->source == "bag" ? 1 : 0;
                break;
            case Coin::KindBag:
                ++census.bags;
                break;
            case Coin::KindShard:
                ++census.shards;
                break;
            default:
                ++census.gems;
                break;
            }
        }
        return census;
    }

private:
    std::vector<float> m_saved;
};

// Follows a bag from its fall to the end of its animation, checking what it leaves behind and the
// saved gem chance.
TEST_F(CoinRunTest, ALandedBagBurstsIntoBonusCoinsAndAShardAndCountsNothingItself)
{
    struct Case
    {
        const char* what;
        bool tutorial;
        float spawnShards;
        int shards;
        // "gemBagP" after the burst, from 0; a gem needs a roll below gemBagP / 100.
        int gemBagP;
    };
    // A first burst reads a chance of 0, and no roll is below 0, so the second case can't give a
    // gem whatever the seed. The growth is 5 * 5 = 25, or 0 in the tutorial.
    const Case cases[] = {
        {"with shards the gem chance grows by 5 squared", false, 1.0f, 1, 25},
        {"without shards and no luck, the same", false, 0.0f, 0, 25},
        {"in the tutorial the gem chance stays", true, 0.0f, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Coin::runTotals = Coin::RunTotals();
        Coin::ResetCoinStats();
        ActorRunHarness run(Options());
        ASSERT_TRUE(run.IsStarted());
        Economy(c.tutorial);
        Settings::SPAWN_GEM_SHARDS = c.spawnShards;
        const int bonus = run.game.GetServices().GetBonusCoinsByLevel(0);
        ASSERT_GT(bonus, 0);

        // Well ahead of the hero, so that nothing is collected by touch.
        Coin* bag = Make(80.0f, 0.0f, true);
        ASSERT_NE(bag, nullptr);
        EXPECT_EQ(bag->kind, Coin::KindBag);
        Census census = Count();
        // Stops at the step in which the bonus coins appear, before the hero has had time to
        // gather them. The bag itself is still in the list then, playing its animation.
        for (int i = 0; i < 400 && census.bags == 1 && census.coins == 0; ++i)
        {
            Step(run);
            census = Count();
        }
        EXPECT_EQ(census.bonusCoins, bonus);
        EXPECT_EQ(census.coins, bonus);
        EXPECT_EQ(census.shards, c.shards);
        EXPECT_EQ(census.gems, 0);
        EXPECT_EQ(run.game.GetServices().getAttr("gemBagP"), c.gemBagP);
        // The bag plays its collect animation and leaves, adding nothing to the run: only bonus
        // coins the hero has picked up since count.
        Step(run, 20);
        // The bag's animation lasts 16 steps, so it is gone after 20. Bonus coins missing from the
        // list must be in the totals; one more there would mean the bag had counted itself.
        const Census after = Count();
        EXPECT_EQ(after.bags, 0);
        EXPECT_EQ(Coin::runTotals.coins, bonus - after.coins);
    }
}

// A saved chance of 10000 is 100 in 100, above the highest roll of 99, so the gem is certain and
// the chance must go back to 0.
TEST_F(CoinRunTest, AFullGemChanceGivesAGemAndStartsAgain)
{
    ActorRunHarness run(Options());
    ASSERT_TRUE(run.IsStarted());
    Economy();
    Settings::SPAWN_GEM_SHARDS = 0.0f;
    // Every roll is below 10000 / 100.
    run.game.GetServices().setAttr("gemBagP", 10000);
    ASSERT_NE(Make(80.0f, 0.0f, true), nullptr);
    Census census;
    // Ends on the step the gem appears; the limit of 400 makes a bag that never lands fail the
    // check instead of hanging.
    for (int i = 0; i < 400 && census.gems == 0; ++i)
    {
        Step(run);
        census = Count();
    }
    EXPECT_EQ(census.gems, 1);
    EXPECT_EQ(run.game.GetServices().getAttr("gemBagP"), 0);
}

// Checks both sides of the magnet's reach, then follows the coin until it is removed. Squared, 99
// gives 9801, under the limit of 10000, and 101 gives 10201, over it.
TEST_F(CoinRunTest, TheMagnetPullsFromNinetyNineUnitsAndTheCoinCountsWhenItsAnimationEnds)
{
    struct Case
    {
        const char* what;
        bool magnet;
        float distance;
        bool pulled;
    };
    const Case cases[] = {
        {"with the magnet at 99", true, 99.0f, true},
        {"with the magnet at 101", true, 101.0f, false},
        {"without the magnet", false, 99.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Coin::runTotals = Coin::RunTotals();
        Coin::ResetCoinStats();
        ActorRunHarness run(Options());
        ASSERT_TRUE(run.IsStarted());
        Economy();
        auto* hero = static_cast<Player*>(run.hero);
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(hero->magnet, nullptr);
        if (c.magnet)
            hero->StartMegaMagnet(run.game, 15.0f);
        Step(run);
        ASSERT_EQ(hero->HasMagnet(), c.magnet);

        // Straight above the hero, held still so that only the magnet can move it.
        const _Vector2<float> at = hero->GetPosition();
        const float scroll = run.GetLevel().GetScrollPosition().x;
        // The hero's x is a screen x, so the scroll is taken off to place the coin directly above.
        Coin* coin = Make(at.x - scroll, at.y + c.distance);
        ASSERT_NE(coin, nullptr);
        coin->MakeStill();
        // Makes Update skip Launch, so no launch rule touches the coin.
        coin->launched = true;
        Step(run);
        ASSERT_TRUE(ActorManager::IsValidActor(coin));
        // One step is enough to decide: a coin in reach is caught in the first update that sees
        // it.
        EXPECT_EQ(coin->magnetised, c.pulled);
        int steps = 0;
        // The actor may be gone after a step, so the pointer is checked with IsValidActor before
        // kill is read. The 300 steps bound the cases where the coin isn't pulled.
        while (ActorManager::IsValidActor(coin) && !coin->kill && steps < 300)
        {
            Step(run);
            ++steps;
        }
        // The totals and the pickup counts are raised at different moments, the counts on touch
        // and the totals when the animation ends, so both are checked.
        EXPECT_EQ(Coin::runTotals.coins, c.pulled ? 1 : 0);
        EXPECT_EQ(Coin::patternCoinsCollected + Coin::monsterCoinsCollected, c.pulled ? 1 : 0);
    }
}

// Compares the drawn position with the collision rectangle for a spinning coin and for the collect
// sparkle, which Draw handles on separate paths.
TEST_F(CoinRunTest, ACoinIsDrawnWhereItIsTouchedAsTheLevelScrolls)
{
    // A coin's x is a level x, as its collision rectangle reads it: it must scroll with the ground.
    for (const bool collected : {false, true})
    {
        SCOPED_TRACE(collected ? "the collect sparkle" : "the spinning coin");
        ActorRunHarness run(Options());
        ASSERT_TRUE(run.IsStarted());
        Economy();
        Step(run, 30);
        const float scroll = run.GetLevel().GetScrollPosition().x;
        // The scroll has to be far larger than the tolerance of 1 below, or a coin drawn without
        // it could still pass.
        ASSERT_LT(scroll, -240.0f) << "the level has scrolled";
        // Taking the scroll off puts the coin at x 40 on the screen.
        Coin* coin = Make(40.0f - scroll, 20.0f);
        ASSERT_NE(coin, nullptr);
        coin->MakeStill();
        coin->launched = true;
        // Update normally sets this, and Draw returns at once without it; here Draw is called with
        // no Update before it.
        coin->onScreen = true;
        coin->collected = collected;
        run.quads.clear();
        coin->Draw(run.game);
        const GameRect touched = coin->GetCollisionRect();
        const Plinth::SmartPtr<Plinth::Texture2D>& texture = collected ? Coin::pSparkleTexture : Coin::pTexture;
        int found = 0;
        // The sparkle is drawn in layer 2 and the coin in layer 3. The texture test picks out the
        // coin's own quad.
        for (const Batch::RecordedQuad& recorded : run.QuadsInLayer(collected ? 2 : 3))
        {
            const QuadBatchEntry& quad = recorded.quad;
            if (quad.m_texture.GetPtr() != texture.GetPtr())
                continue;
            ++found;
            EXPECT_NEAR(quad.m_position.x, 40.0f, 1.0f);
            EXPECT_NEAR(quad.m_position.y, 20.0f, 1.0f);
            // The same point in the screen pixels the collision rectangle is in (y down).
            EXPECT_NEAR(quad.m_position.x + g_logicalWindowSize.width / 2.0f, touched.left + 11, 1.0f);
        }
        EXPECT_EQ(found, 1);
    }
}

// Puts one coin half a unit inside the left limit and one half a unit outside it, so a small shift
// of the limit in Update fails the test.
TEST_F(CoinRunTest, ACoinLostOffTheLeftEdgeGoesUncounted)
{
    ActorRunHarness run(Options());
    ASSERT_TRUE(run.IsStarted());
    Economy();
    const float scroll = run.GetLevel().GetScrollPosition().x;
    // Worked out as Update does it, with half the width truncated before the 64 unit margin is
    // added.
    const float edge = -static_cast<float>(static_cast<int>(g_logicalWindowSize.width * 0.5f)) - 64.0f;
    // Still coins: one just inside the edge, one just past it.
    Coin* inside = Make(edge - scroll + 0.5f, 40.0f);
    Coin* outside = Make(edge - scroll - 0.5f, 40.0f);
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(outside, nullptr);
    inside->MakeStill();
    outside->MakeStill();
    inside->launched = outside->launched = true;
    // With the level stopped, the scroll used to place the coins still holds when they are
    // updated.
    run.GetLevel().SetVelocity(0.0f);
    ActorManager::Update(run.game);
    EXPECT_FALSE(inside->kill);
    // The removed coin may already be out of the manager, so its validity is checked before its
    // kill flag is read.
    EXPECT_TRUE(!ActorManager::IsValidActor(outside) || outside->kill);
    EXPECT_EQ(Coin::runTotals.coins, 0);
    EXPECT_EQ(Coin::monsterCoinsCollected + Coin::patternCoinsCollected, 0);
}

// Launches coins from three seeds and expects one velocity. With both tuning values at 0.5,
// RandomMod returns 0 and the seed has nothing to change.
TEST_F(CoinRunTest, ATuningModulusBelowOneGivesNoRandomPart)
{
    ActorRunHarness run(Options());
    ASSERT_TRUE(run.IsStarted());
    Settings::HEAD_RND_VELOCITY = 0.5f;
    Settings::HEAD_VELOCITY = 0.5f;
    // A weapon whose launch adds only the level's speed.
    ASSERT_NE(run.hero, nullptr);
    // Weapon 8 has no case of its own in Launch and takes the default branch, where the roll isn't
    // used.
    static_cast<Player*>(run.hero)->weapon.type = 8;
    std::vector<_Vector2<float>> launches;
    for (uint32_t seed : {1u, 2u, 3u})
    {
        MathHelper::mt.init_genrand(seed);
        Coin* coin = Make(0.0f, 60.0f);
        ASSERT_NE(coin, nullptr);
        // The first Update calls Launch and then damps the velocity once, equally for each coin,
        // so the results can be compared directly.
        coin->Update(run.game);
        ASSERT_TRUE(coin->launched);
        launches.push_back(coin->velocity);
        coin->Destroy();
    }
    for (const _Vector2<float>& v : launches)
    {
        EXPECT_FLOAT_EQ(v.x, launches[0].x);
        EXPECT_FLOAT_EQ(v.y, launches[0].y);
    }
}
} // namespace

namespace
{
// Checks the delay and the phase's growth step by step, then the frame chosen for set phases.
TEST(CoinSpin, APatternCoinWaitsOutItsDelayThenGlintsSevenFramesInFortyOne)
{
    ActorsTest::ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    auto* coin = static_cast<Coin*>(ActorManager::Create(Coin::c_actorType));
    ASSERT_NE(coin, nullptr);
    // Init accepts a null template and then makes a plain coin.
    coin->Init(nullptr);
    const float step = run.game.m_fixedStep;
    // The half step keeps rounding from deciding the result. After ten updates half a step is
    // left, so the eleventh still only counts down and the twelfth is the first to move the phase.
    Coin::SetUpPatternCoin(coin, 0, 10.5f * step, "line");
    EXPECT_TRUE(coin->still);
    EXPECT_EQ(coin->source, "line");
    // The negated scroll is screen x 0, and the stopped level below keeps it there.
    coin->position = _Vector2<float>(-run.GetLevel().GetScrollPosition().x, 40.0f);
    coin->launched = true;
    run.GetLevel().SetVelocity(0.0f);
    for (int i = 0; i < 11; ++i)
        ActorManager::Update(run.game);
    EXPECT_FLOAT_EQ(coin->spinPhase, 0.0f) << "still waiting";
    ActorManager::Update(run.game);
    ActorManager::Update(run.game);
    EXPECT_NEAR(coin->spinPhase, 0.8f, 1e-4f) << "0.4 a step once the delay is out";

    // One glint per 41 phase units: frames 1 to 7 over its last seven.
    struct Case
    {
        float phase;
        int frame;
    };
    // The phase is truncated first: 33.9 counts as 33 and is still frame 0, while 40.5 counts as
    // 40 and is frame 7. 75 is 41 + 34, the start of the second glint.
    const Case cases[] = {{0.0f, 0}, {33.9f, 0}, {34.0f, 1}, {40.5f, 7}, {41.0f, 0}, {75.0f, 1}};
    for (const Case& c : cases)
    {
        coin->spinPhase = c.phase;
        EXPECT_EQ(coin->SpinFrame(), c.frame) << c.phase;
    }
    // Pulled by the magnet it spins through all eight.
    coin->magnetised = true;
    // 13 modulo 8 is 5. The waiting pattern would show frame 0 here, so the value tells the two
    // apart.
    coin->spinPhase = 13.0f;
    EXPECT_EQ(coin->SpinFrame(), 5);
}
} // namespace
