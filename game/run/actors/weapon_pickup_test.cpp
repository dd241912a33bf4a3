// The crate in a real run: what a run crate holds by its roll and the level's state, what the hero
// gets from it, its pieces after it breaks, the lightning achievement, and its run-state record.

#include "game/run/actors/weapon_pickup.h"

#include "engine/core/stream_test_files.h"
#include "game/core/game_core_test_support.h"
#include "game/core/mersenne_twister.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/game_economy.h"
#include "game/economy/internal_database.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/pickup_support.h"
#include "game/run/actors/player.h"
#include "game/run/budget_file_system_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using ActorsTest::ActorRunHarness;

constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

// A fixture for tests that run a level. It starts the shared random generator from a fixed seed
// and puts back the four tuning values that the tests overwrite, so one test's chances cannot leak
// into the next.
class CrateRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        // TearDown restores these by index: 0 is the bike chance, 1 the jetpack chance, 2 the
        // start crate and 3 the recharge value. Keep the two lists in the same order when adding
        // one.
        m_saved = {Settings::POWERUP_BIKE_PROBABILITY, Settings::POWERUP_JETPACK_PROBABILITY, Settings::START_CRATE,
                   Settings::NO_VEHICLE_RECHARGE};
        MathHelper::mt.init_genrand(11);
    }
    void TearDown() override
    {
        Settings::POWERUP_BIKE_PROBABILITY = m_saved[0];
        Settings::POWERUP_JETPACK_PROBABILITY = m_saved[1];
        Settings::START_CRATE = m_saved[2];
        Settings::NO_VEHICLE_RECHARGE = m_saved[3];
        // A test's player database dies with it.
        EconomyInstall(nullptr, nullptr, nullptr);
        EconomyTest::ResetSettings();
        EconomyTest::Records().clear();
    }

    static ActorRunHarness::Options Options()
    {
        ActorRunHarness::Options options;
        options.hero = true;
        return options;
    }

    // A fresh economy past the tutorial, after the harness has started the run.
    void Economy()
    {
        EconomyTest::ResetSettings();
        EconomyTest::Records().clear();
        m_ladder.Unlock(10);
    }
    // A member and not a local of Economy(), so that the ladder lasts through the whole test and
    // not just that call.
    EconomyTest::TestLadder m_ladder;

    static WeaponPickup* Make()
    {
        return static_cast<WeaponPickup*>(ActorManager::Create(WeaponPickup::c_actorType));
    }

    // An opened-up crate of that content where the hero stands, touched at the next update.
    static WeaponPickup* AtHero(ActorRunHarness& run, int32_t content)
    {
        WeaponPickup* crate = Make();
        if (crate == nullptr)
            return nullptr;
        // The content is written straight in and Init is not called, so no roll is drawn and no
        // rule about the level or the hero can refuse the crate. This is how a test gets a vehicle
        // crate while the hero is in the bubble.
        crate->content = content;
        const _Vector2<float> at = run.hero->GetPosition();
        // The crate's x is the hero's x less the level's scroll, while y is taken as it is. With
        // the hero at x 500 and the scroll at 380, the crate goes to 120.
        crate->position = _Vector2<float>(at.x - run.GetLevel().GetScrollPosition().x, at.y);
        return crate;
    }

    // The roll the next Init will draw.
    static int32_t NextRoll()
    {
        // The draw is made on a copy, so the shared generator does not advance and the next real
        // draw returns the same number.
        MersenneTwister probe = MathHelper::mt;
        // Scales a 31-bit draw to 0..99: 1073741824 gives 50, and the largest, 2147483647, gives
        // 99.99999995, which truncates to 99. The arithmetic has to stay in double; in float the
        // largest draw would round up to 2147483648 and give 100, one past the end of an array of
        // 100.
        return static_cast<int32_t>(static_cast<double>(probe.genrand_int31()) * (100.0 / 2147483648.0));
    }

    static bool Achieved(const char* name)
    {
        // The whole record has to match, for example "achievement ZAPPY_HAPPY 1". Records pile up
        // until they are cleared, so an earlier case's achievement would be found here too if
        // Economy() did not clear them.
        const std::vector<std::string>& records = EconomyTest::Records();
        return std::find(records.begin(), records.end(), std::string("achievement ") + name + " 1") != records.end();
    }

private:
    std::vector<float> m_saved;
};

TEST_F(CrateRunTest, APowerUpCrateTakesTheListsNamesByHalvingShares)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> removed;
        // The content for rolls below 50 and from 50; -1: no crate.
        int32_t low;
        int32_t high;
    };
    // Two names split the rolls in half, so 49 gives the magnet and 50 the bubble. With one name
    // removed the other takes the whole range, and with both removed Init has to fail on every
    // roll.
    const Case cases[] = {
        {"magnet and bubble in play", {}, 10, 11},
        {"only the bubble", {"magnet"}, 11, 11},
        {"only the magnet", {"bubble"}, 10, 10},
        {"neither", {"magnet", "bubble"}, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ActorRunHarness run(Options());
        ASSERT_TRUE(run.IsStarted());
        // "None" takes neither power-up out: the first case makes only this call and still expects
        // both contents.
        run.GetLevel().UpdatePowerUpList("None");
        for (const char* name : c.removed)
            run.GetLevel().UpdatePowerUpList(name);
        bool seen[100] = {};
        // A draw hits a given pair of neighbouring rolls 2 times in 100, so 300 draws miss the
        // pair only about 0.2 percent of the time. That is enough to show the rolls on both sides
        // of 50.
        for (int i = 0; i < 300; ++i)
        {
            // Has to be read before Init, which uses up the draw. It also relies on Make() drawing
            // nothing in between; otherwise the expected content would belong to another roll.
            const int32_t roll = NextRoll();
            seen[roll] = true;
            WeaponPickup* crate = Make();
            ASSERT_NE(crate, nullptr);
            const int32_t expected = roll < 50 ? c.low : c.high;
            SCOPED_TRACE(roll);
            EXPECT_EQ(crate->Init(true), expected != -1);
            EXPECT_EQ(crate->kill, expected == -1);
            if (expected != -1)
            {
                EXPECT_EQ(crate->content, expected);
            }
            // Marks the crate for the manager to remove in the update below, so that 300 crates do
            // not pile up in one run.
            crate->kill = true;
            ActorManager::Update(run.game);
        }
        // Both sides of the halfway mark came up.
        EXPECT_TRUE(seen[49] || seen[48]);
        EXPECT_TRUE(seen[50] || seen[51]);
    }
}

TEST_F(CrateRunTest, AVehicleCrateNeedsALevelThatCanRechargeOneAndNoBubble)
{
    struct Case
    {
        const char* what;
        float bike;
        float jetpack;
        // 0 as it starts, 5 on a full bike, 11 in the bubble.
        int heroState;
        int32_t content;
    };
    const Case cases[] = {
        {"every roll a bike", 100.0f, 0.0f, 0, 5},
        {"every roll a jetpack", 0.0f, 100.0f, 0, 3},
        {"no vehicle chance", 0.0f, 0.0f, 0, -1},
        {"a full bike cannot be recharged", 100.0f, 0.0f, 5, -1},
        {"a full bike rules out the jetpack too", 0.0f, 100.0f, 5, -1},
        {"no vehicle while the hero is in the bubble", 100.0f, 0.0f, 11, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ActorRunHarness run(Options());
        ASSERT_TRUE(run.IsStarted());
        Economy();
        auto* hero = static_cast<Player*>(run.hero);
        ASSERT_NE(hero, nullptr);
        // Set after Economy(), so that these values stand whatever its settings reset covers.
        Settings::POWERUP_BIKE_PROBABILITY = c.bike;
        Settings::POWERUP_JETPACK_PROBABILITY = c.jetpack;
        Settings::NO_VEHICLE_RECHARGE = 0.0f;
        // The hero's state has to be in place before the crates are made, because Init decides by
        // it whether a vehicle may appear.
        if (c.heroState == 5)
            hero->GiveWeapon(run.game, 5);
        if (c.heroState == 11)
            hero->StartIncredibubble(run.game, 15.0f);
        // A chance of 100 covers each roll from 0 to 99 and a chance of 0 covers none, so the
        // twenty crates must agree whatever they roll, and no probe is needed.
        for (int i = 0; i < 20; ++i)
        {
            WeaponPickup* crate = Make();
            ASSERT_NE(crate, nullptr);
            EXPECT_EQ(crate->Init(false), c.content != -1);
            EXPECT_EQ(crate->kill, c.content == -1);
            if (c.content != -1)
            {
                EXPECT_EQ(crate->content, c.content);
            }
            crate->kill = true;
            ActorManager::Update(run.game);
        }
    }
}

TEST_F(CrateRunTest, TheStartCrateHoldsTheTunedContentOrAVehicleOrNothing)
{
    ActorRunHarness run(Options());
    ASSERT_TRUE(run.IsStarted());
    // With no vehicle chance, the 7 below can only have come from START_CRATE.
    Settings::POWERUP_BIKE_PROBABILITY = 0.0f;
    Settings::POWERUP_JETPACK_PROBABILITY = 0.0f;
    Settings::START_CRATE = 7.0f;
    WeaponPickup* start = Make();
    // The mark has to be set before Init, which chooses the content there and then.
    start->startCrate = true;
    start->Init(nullptr);
    EXPECT_EQ(start->content, 7);
    EXPECT_FALSE(start->kill);
    // The tuned content is the start crate's only: another crate rolls, and with no vehicle
    // chance it has nothing to give and removes itself.
    WeaponPickup* other = Make();
    other->Init(nullptr);
    EXPECT_EQ(other->content, -1);
    EXPECT_TRUE(other->kill);
}

TEST_F(CrateRunTest, TheHeroGetsTheContentAndAVehicleOnlyPopsTheBubble)
{
    struct Case
    {
        const char* what;
        bool bubble;
        int32_t content;
        int weapon;
        bool bubbleAfter;
    };
    // -1: the run's weapon.
    const Case cases[] = {
        {"a jetpack crate gives the jetpack", false, 3, 3, false},
        {"a jetpack crate in the bubble only ends the bubble", true, 3, 2, false},
        {"a bike crate in the bubble only ends the bubble", true, 5, 2, false},
        {"a weapon crate in the bubble gives the weapon", true, 4, 4, true},
        {"a bubble crate gives the bubble and the run's weapon", false, 11, -1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ActorRunHarness run(Options());
        ASSERT_TRUE(run.IsStarted());
        Economy();
        auto* hero = static_cast<Player*>(run.hero);
        ASSERT_NE(hero, nullptr);
        // The hero is put on weapon 2 next, so the run's own weapon must be a different one. If it
        // were 2 as well, the bubble case could not tell getting the run's weapon back from
        // keeping the old one.
        ASSERT_NE(hero->GetRunWeapon(run.game), 2);
        hero->GiveWeapon(run.game, 2);
        if (c.bubble)
            hero->StartIncredibubble(run.game, 15.0f);
        ASSERT_EQ(hero->HasIncredibubble(), c.bubble);
        WeaponPickup* crate = AtHero(run, c.content);
        ASSERT_NE(crate, nullptr);
        run.Step();
        EXPECT_EQ(crate->broken, 1);
        EXPECT_EQ(hero->weapon.type, c.weapon == -1 ? hero->GetRunWeapon(run.game) : c.weapon);
        EXPECT_EQ(hero->HasIncredibubble(), c.bubbleAfter);
        // A vehicle crate that only ends the bubble still counts as taken. The count is exactly 1
        // because each case starts a new run, which clears the run's pickup facts.
        EXPECT_EQ(PickupRunRecord::current.cratesTaken[c.content], 1);
        EXPECT_EQ(WeaponPickup::lastContent, c.content);
        EXPECT_TRUE(WeaponPickup::lastTaken);
    }
}

TEST_F(CrateRunTest, PowerUpCratesSpendAFreeUseAndShareTheMagnetsDuration)
{
    ActorRunHarness run(Options());
    ASSERT_TRUE(run.IsStarted());
    Economy();
    // Comes after Economy(), which resets the settings. Only a magnet duration is given, as the
    // bubble crate is expected to run on the same one.
    EconomyTest::LoadOnlineSettings(R"({"magnet": {"duration": 9}})");
    InternalDatabase database;
    EconomyInstall(&database, nullptr, nullptr);
    auto* hero = static_cast<Player*>(run.hero);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(AtHero(run, WeaponPickup::c_contentMagnet), nullptr);
    run.Step();
    ASSERT_TRUE(hero->HasMagnet());
    ASSERT_NE(AtHero(run, WeaponPickup::c_contentBubble), nullptr);
    run.Step();
    ASSERT_TRUE(hero->HasIncredibubble());
    EXPECT_FLOAT_EQ(hero->hoverPhase, 0.75f);
    // The broken magnet crate was still in the run when the bubble crate was touched. The count
    // staying at 1 shows that a crate gives its content once.
    EXPECT_EQ(database.getAttr("magnetUsed"), 1);
    EXPECT_EQ(database.getAttr("bubbleUsed"), 1);
    EXPECT_EQ(PickupRunRecord::current.powerUpFailures, 0);

    // The last free use answers false, which is left for the main menu to tell.
    database.setAttr("bubbleUsed", 2);
    ASSERT_NE(AtHero(run, WeaponPickup::c_contentBubble), nullptr);
    run.Step();
    EXPECT_EQ(database.getAttr("bubbleUsed"), 3);
    // Each power-up has its own share in this number: the bubble's false answer brings it from 0
    // to 2, and the magnet's below brings it to 3, so both can be read from it.
    EXPECT_EQ(PickupRunRecord::current.powerUpFailures, 2);
    database.setAttr("magnetUsed", 2);
    ASSERT_NE(AtHero(run, WeaponPickup::c_contentMagnet), nullptr);
    run.Step();
    EXPECT_EQ(PickupRunRecord::current.powerUpFailures, 3);
}

TEST_F(CrateRunTest, ASecondLightningCrateInARowIsZappyHappy)
{
    struct Case
    {
        const char* what;
        // Each crate's content, negative for one the hero misses.
        std::vector<int32_t> crates;
        bool achieved;
    };
    // A miss updates lastContent but leaves lastTaken as it was. In the third case lastContent is
    // 4 but nothing has been taken, so the crate does not count as a second one. In the last case
    // the first crate has set lastTaken and the miss keeps lastContent at 4, so the third crate
    // earns the achievement.
    const Case cases[] = {
        {"two taken in a row", {4, 4}, true},
        {"another crate between", {4, 2, 4}, false},
        {"the first one missed", {-4, 4}, false},
        {"one taken, one missed, one taken", {4, -4, 4}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ActorRunHarness run(Options());
        ASSERT_TRUE(run.IsStarted());
        Economy();
        for (int32_t content : c.crates)
        {
            // The sign only marks a miss; the crate itself holds the positive number. A content of
            // 0 could not be marked this way.
            WeaponPickup* crate = AtHero(run, content < 0 ? -content : content);
            ASSERT_NE(crate, nullptr);
            if (content < 0)
                crate->position.x -= 4.0f * g_logicalWindowSize.width;
            // A missed crate may be deleted during this step, so the check below asks the manager
            // about the pointer before it reads any field through it.
            run.Step();
            // Taken: broken open, ending, or already deleted by the manager.
            EXPECT_TRUE(!ActorManager::IsValidActor(crate) || crate->kill || crate->broken == 1);
        }
        EXPECT_EQ(Achieved("ZAPPY_HAPPY"), c.achieved);
    }
}

TEST_F(CrateRunTest, ABrokenCrateDrawsItsPiecesOffScreenUntilItsTimeRunsOut)
{
    struct Case
    {
        int32_t content;
        size_t pieces;
    };
    // A weapon crate breaks into 8 pieces and a bike crate into all 16 that the fragment array has
    // room for.
    for (const Case& c : {Case{2, 8u}, Case{5, 16u}})
    {
        SCOPED_TRACE(c.content);
        ActorRunHarness run(Options());
        ASSERT_TRUE(run.IsStarted());
        Economy();
        WeaponPickup::pTexture = GameCoreTest::MakeTexture(512, 64);
        WeaponPickup::pBike = GameCoreTest::MakeTexture(64, 64);
        for (auto& frag : WeaponPickup::pFrag)
            frag = GameCoreTest::MakeTexture(16, 16);
        WeaponPickup* crate = AtHero(run, c.content);
        ASSERT_NE(crate, nullptr);
        run.Step();
        ASSERT_EQ(crate->broken, 1);
        // Scrolled far past the left edge, it stays until its 1200 ms are spent.
        crate->position.x -= 4.0f * g_logicalWindowSize.width;
        const float ms = run.game.m_fixedStep * 1000.0f;
        // Starts at one step, since the step that broke the crate may already have counted towards
        // its time.
        float elapsed = ms;
        // Stops while the next step would still end before 1199 ms; the spare millisecond absorbs
        // float rounding. With a step of 1/60 s it ends after 71 steps, at about 1183 ms, and the
        // three steps after the drawing reach about 1233 ms, past the limit of 1200.
        while (elapsed + ms < WeaponPickup::c_breakTime - 1.0f)
        {
            run.Step();
            elapsed += ms;
            ASSERT_FALSE(crate->kill);
            ASSERT_TRUE(crate->onScreen);
        }
        run.DrawFrame();
        // One quad for each piece. An exact count also means that nothing else drew into this
        // layer.
        EXPECT_EQ(run.QuadsInLayer(4).size(), c.pieces);
        run.Step(3);
        EXPECT_FALSE(ActorManager::IsValidActor(crate));
        WeaponPickup::UnloadContent();
    }
}

TEST_F(CrateRunTest, AnUnopenedCrateLeftBehindGoesAndIsRememberedAsMissed)
{
    ActorRunHarness run(Options());
    ASSERT_TRUE(run.IsStarted());
    WeaponPickup* crate = AtHero(run, 6);
    ASSERT_NE(crate, nullptr);
    // Moved before its first update, so the hero never touches it and the crate is already past
    // the left edge when it is first updated.
    crate->position.x -= 4.0f * g_logicalWindowSize.width;
    run.Step();
    EXPECT_FALSE(ActorManager::IsValidActor(crate));
    EXPECT_EQ(WeaponPickup::lastContent, 6);
    EXPECT_FALSE(WeaponPickup::lastTaken);
    EXPECT_EQ(PickupRunRecord::current.cratesTaken[6], 0);
}

TEST(CrateRecord, SixteenBytesOfStateContentAndPositionAndABrokenCrateDoesNotReturn)
{
    WeaponPickup crate;
    crate.broken = 1;
    crate.content = 11;
    crate.position = _Vector2<float>(-12.5f, 300.0f);
    uint8_t record[WeaponPickup::c_recordSize];
    // Filled with a value that the expected record does not contain, so a byte that WriteRecord
    // leaves unwritten shows up in the comparison.
    std::memset(record, 0xAB, sizeof(record));
    crate.WriteRecord(record);
    // Four little-endian fields of four bytes: broken, content, x and y. The float -12.5 is
    // 0xC1480000 and 300 is 0x43960000, each stored lowest byte first. A change in order or size
    // would make saved runs unreadable.
    const uint8_t expected[16] = {1, 0, 0, 0, 11, 0, 0, 0, 0x00, 0x00, 0x48, 0xC1, 0x00, 0x00, 0x96, 0x43};
    EXPECT_EQ(std::memcmp(record, expected, sizeof(expected)), 0);

    GameTest::BudgetFileSystem written;
    {
        Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
        ASSERT_TRUE(file.Open(&written));
        EXPECT_TRUE(crate.SaveState(&file));
    }
    // The length is passed because the record contains zero bytes; without it the string would end
    // after the first byte.
    EXPECT_EQ(written.written, std::string(reinterpret_cast<const char*>(expected), sizeof(expected)));

    StreamTest::MemoryFiles files;
    struct Load
    {
        int32_t broken;
        bool killed;
    };
    for (const Load& load : {Load{0, false}, Load{1, true}})
    {
        std::string bytes(reinterpret_cast<const char*>(expected), sizeof(expected));
        // Only the lowest byte of broken is replaced. The other three are zero, so the field reads
        // as exactly 0 or 1.
        bytes[0] = static_cast<char>(load.broken);
        files.files["state"] = bytes;
        WeaponPickup loaded;
        Plinth::File file("state", Plinth::FileOpenMode::Read, 0);
        ASSERT_TRUE(file.Open(&files));
        // Loading a broken crate succeeds and still reads the content and position; it only sets
        // kill, so the crate does not come back into the run.
        EXPECT_TRUE(loaded.LoadState(&file));
        EXPECT_EQ(loaded.content, 11);
        EXPECT_FLOAT_EQ(loaded.position.x, -12.5f);
        EXPECT_FLOAT_EQ(loaded.position.y, 300.0f);
        EXPECT_EQ(loaded.kill, load.killed);
    }
    // A record cut short is refused.
    files.files["state"] = std::string(reinterpret_cast<const char*>(expected), 15);
    // With 15 bytes, only the last byte of y is missing, the smallest cut that must still make the
    // load fail.
    WeaponPickup shortLoad;
    Plinth::File file("state", Plinth::FileOpenMode::Read, 0);
    ASSERT_TRUE(file.Open(&files));
    EXPECT_FALSE(shortLoad.LoadState(&file));
}
TEST_F(CrateRunTest, TheLevelPlacesCratesThroughTheActorsAndANewRunForgetsTheLastOne)
{
    ActorRunHarness::Options options = Options();
    // Crates are set close together so that some appear within a short run, and the bike chance of
    // 100 keeps a vehicle crate from coming up empty.
    options.tuning = []
    {
        ActorsTest::SetFlatGroundTuning();
        Settings::POWERUP_DISTANCE_START = 0.0f;
        Settings::POWERUP_DISTANCE_MIN = 2.0f;
        Settings::POWERUP_DISTANCE_MAX = 3.0f;
        Settings::POWERUP_BIKE_PROBABILITY = 100.0f;
        Settings::POWERUP_JETPACK_PROBABILITY = 0.0f;
        Settings::START_CRATE = -1.0f;
    };
    ActorRunHarness run(options);
    ASSERT_TRUE(run.IsStarted());
    Economy();
    std::vector<int32_t> contents;
    for (int i = 0; i < 600 && contents.size() < 3; ++i)
    {
        run.GetLevel().GenerateLevelChunks(run.game);
        // Each pass counts the crates alive at that moment and not all those placed so far. The
        // loop ends early at three, but one is enough for the test.
        contents.clear();
        for (Actor::Node* node = ActorManager::actors->GetHead(); node != nullptr; node = node->next)
        {
            // The type is checked before the cast because the list holds all kinds of actors.
            // Crates marked for removal are left out, since one that found nothing to hold still
            // has content -1.
            if (node->value->type == WeaponPickup::c_actorType && !node->value->kill)
                contents.push_back(static_cast<WeaponPickup*>(node->value)->content);
        }
        run.Step();
    }
    ASSERT_FALSE(contents.empty()) << "the level placed no crate";
    // With these chances a vehicle crate can only be the bike, 5; the magnet, 10, and the bubble,
    // 11, come from the level's power-up list.
    for (int32_t content : contents)
        EXPECT_TRUE(content == 5 || content == 10 || content == 11) << content;

    // The level's load starts the run's crate bookkeeping again.
    WeaponPickup::lastContent = 4;
    // Values left over from a run are set by hand, so that the checks after Load can only pass if
    // Load itself resets them.
    WeaponPickup::lastTaken = true;
    PickupRunRecord::current.explosion = true;
    run.GetLevel().Load(run.game, 0);
    EXPECT_EQ(WeaponPickup::lastContent, -1);
    EXPECT_FALSE(WeaponPickup::lastTaken);
    EXPECT_FALSE(PickupRunRecord::current.explosion);
}
} // namespace
