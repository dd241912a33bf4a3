// What the zombie, the demon, the yeti and the werewolf share or differ in as the base sees them:
// waiting off screen and then walking (or, for the werewolf, standing), their collision
// rectangles, their factory cases and their run-state records.

#include "game/run/actors/monster_demon.h"
#include "game/run/actors/monster_ground_test_support.h"
#include "game/run/actors/monster_werewolf.h"
#include "game/run/actors/monster_yeti.h"
#include "game/run/actors/monster_zombie.h"

#include "game/core/game_core_test_support.h"
#include "game/run/actors/actor_factory.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/actor_test_support.h"
#include "game/run/actors/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
using GroundTest::GroundRig;

struct ClassCase
{
    const char* name;
    int type;
    // Hides the class template behind one signature, so that a loop can build any of the four. All
    // of them are made with `hidden` false.
    std::function<Monster*(GroundRig&, float x, bool big)> make;
};

// The order is part of the contract: the case tables below pick a class by its index here, 0
// zombie, 1 demon, 2 yeti, 3 werewolf. Inserting a row shifts their expectations onto another
// class.
const ClassCase c_classes[] = {
    {"zombie", ActorZombie, [](GroundRig& rig, float x, bool big) { return rig.Make<Zombie>(x, false, big); }},
    {"demon", ActorDemon, [](GroundRig& rig, float x, bool big) { return rig.Make<Demon>(x, false, big); }},
    {"yeti", ActorYeti, [](GroundRig& rig, float x, bool big) { return rig.Make<Yeti>(x, false, big); }},
    {"werewolf", ActorWerewolf, [](GroundRig& rig, float x, bool big) { return rig.Make<Werewolf>(x, false, big); }},
};

TEST(GroundMonsterTest, TheFactoryMakesEachClassWithItsTypeAndNothingElse)
{
    GroundRig rig;
    for (const ClassCase& c : c_classes)
    {
        SCOPED_TRACE(c.name);
        Actor* actor = CreateActor(c.type);
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(actor->type, c.type);
        EXPECT_EQ(static_cast<Monster*>(actor)->monsterType, c.type);
        // CreateActor is called directly here and not through ActorManager::Create, so the test
        // deletes the actor itself.
        delete actor;
    }
}

TEST(GroundMonsterTest, EachWaitsOffScreenThenWalksLeftButTheWerewolfStands)
{
    for (const ClassCase& c : c_classes)
    {
        SCOPED_TRACE(c.name);
        // A new rig for each class keeps one monster from meeting the last one's leftovers.
        GroundRig rig;
        // 304 is the last on-screen x of a 480-wide screen; 330 lies beyond it.
        Monster* monster = c.make(rig, 330.0f, false);
        ASSERT_NE(monster, nullptr);
        rig.Step(10);
        EXPECT_EQ(monster->state, Monster::StateIdle);
        EXPECT_FALSE(monster->onScreen);
        EXPECT_FLOAT_EQ(monster->position.x, 330.0f);

        // Moved by hand, since a waiting monster does not walk in by itself. The rig's level does
        // not scroll, so 200 is the screen x as well, well inside 304. Four frames then have to
        // cover both being noticed on screen and the change from Idle to Move.
        monster->position.x = 200.0f;
        rig.Step(4);
        EXPECT_TRUE(monster->onScreen);
        EXPECT_EQ(monster->state, Monster::StateMove);
        if (c.type == ActorWerewolf)
        {
            EXPECT_FLOAT_EQ(monster->position.x, 200.0f);
        }
        else
        {
            EXPECT_LT(monster->position.x, 200.0f);
        }
        // Walking or standing, the monster must stay on the floor: -80 + 104 = 24.
        EXPECT_FLOAT_EQ(monster->position.y, GroundTest::c_standingY);
    }
}

TEST(GroundMonsterTest, CollisionRectanglesFollowEachClassesSizesAndBigHeads)
{
    // At screen (0, 24) of a 480 x 320 screen, in screen pixels with y down.
    struct Case
    {
        // Index into c_classes.
        int classIndex;
        bool big;
        bool emerging;
        GameRect expected; // top, left, bottom, right
    };
    // The ordinary rectangle is 20 wide and 22 high. A big zombie grows both ways, to 30 by 50,
    // while a big yeti only widens, to 32 by 22. These widths stay centred on column 256: (246 +
    // 266) / 2, (241 + 271) / 2 and (240 + 272) / 2 agree. The werewolf has its own shape, 14 wide
    // and 37 high.
    const Case cases[] = {
        {0, false, false, GameRect(131, 246, 153, 266)},
        {0, true, false, GameRect(119, 241, 169, 271)},
        // A big demon keeps the ordinary sizes; while it emerges its rectangle reaches 16 lower.
        {1, false, false, GameRect(131, 246, 153, 266)},
        {1, true, false, GameRect(131, 246, 153, 266)},
        {1, false, true, GameRect(131, 246, 169, 266)},
        {2, false, false, GameRect(131, 246, 153, 266)},
        {2, true, false, GameRect(125, 240, 147, 272)},
        {2, false, true, GameRect(131, 246, 169, 266)},
        {3, false, false, GameRect(133, 248, 170, 262)},
    };
    for (const Case& c : cases)
    {
        const ClassCase& k = c_classes[c.classIndex];
        SCOPED_TRACE(std::string(k.name) + (c.big ? " big" : "") + (c.emerging ? " emerging" : ""));
        GroundRig rig;
        Monster* monster = k.make(rig, 0.0f, c.big);
        ASSERT_NE(monster, nullptr);
        // Checks the setup first: the rig gets a big head by raising the probability to 100 for
        // one call, and without it the big rows would compare the wrong rectangle.
        ASSERT_EQ(monster->bigHead, c.big);
        // Emerging is set up through nextState alone. No frame is stepped before the rectangle is
        // read, so the state machine cannot move on from it.
        if (c.emerging)
            monster->nextState = Monster::StateClass;
        const GameRect rect = monster->GetCollisionRect();
        EXPECT_EQ(rect.top, c.expected.top);
        EXPECT_EQ(rect.left, c.expected.left);
        EXPECT_EQ(rect.bottom, c.expected.bottom);
        EXPECT_EQ(rect.right, c.expected.right);
    }
}

TEST(GroundMonsterTest, KillsCountInTheLifetimeTotalsAsTheirKindAndOnlyTheWerewolfDropsNoCoins)
{
    struct Case
    {
        int classIndex;
        bool big;
        std::vector<std::string> achievements;
        // A pointer to member, so that each row names the lifetime counter it expects to rise; it
        // is read below as lifetime.*c.kind.
        int MonsterRunCounters::Lifetime::*kind;
        bool coins;
        int debris; // heads thrown
    };
    const Case cases[] = {
        {0, false, {"MONSTER 1", "ZOMBIE 1"}, &MonsterRunCounters::Lifetime::zombieKills, true, 1},
        {0, true, {"MONSTER 1", "ZOMBIE 1"}, &MonsterRunCounters::Lifetime::zombieKills, true, 1},
        {1, false, {"MONSTER 1", "DEMON 1"}, &MonsterRunCounters::Lifetime::demonKills, true, 0},
        {2, true, {"MONSTER 1"}, &MonsterRunCounters::Lifetime::yetiKills, true, 0},
        // A werewolf counts as a demon, with no demon achievement and none of the run's kills.
        {3, false, {"MONSTER 1"}, &MonsterRunCounters::Lifetime::demonKills, false, 0},
    };
    for (const Case& c : cases)
    {
        const ClassCase& k = c_classes[c.classIndex];
        SCOPED_TRACE(std::string(k.name) + (c.big ? " big" : ""));
        GroundRig rig;
        // Equal minimum and maximum take the chance out of the coin roll, and multipliers of 1
        // leave it unscaled, so an ordinary and a big monster both drop exactly one coin.
        Settings::COIN_MONSTER_MIN = Settings::COIN_MONSTER_MAX = 1.0f;
        Settings::COIN_MONSTER_BIG_MIN = Settings::COIN_MONSTER_BIG_MAX = 1.0f;
        Settings::COIN_MULTIPLIER = 1.0f;
        Settings::MONSTER_MULTIPLIER = 1.0f;
        Monster* monster = k.make(rig, 100.0f, c.big);
        ASSERT_NE(monster, nullptr);
        // One frame lets the new monster update before it is killed, and one more after the kill
        // passes before the counters and the dropped actors are looked at.
        rig.Step();
        monster->Kill();
        rig.Step();
        const MonsterRunCounters::Lifetime& lifetime = rig.game.runCounters.lifetime;
        EXPECT_EQ(lifetime.kills, 1);
        EXPECT_EQ(lifetime.bigHeadKills, c.big ? 1 : 0);
        EXPECT_EQ(lifetime.*c.kind, 1);
        EXPECT_EQ(GroundRig::Achievements(), c.achievements);
        // The run's kill count goes with the coins: the werewolf leaves both at 0 although its
        // lifetime kill is counted above.
        EXPECT_EQ(rig.game.runCounters.kills, c.coins ? 1 : 0);
        EXPECT_EQ(GroundRig::CountOf(ActorCoin), c.coins ? 1 : 0);
        EXPECT_EQ(GroundRig::CountOf(ActorHead), c.debris);
        // Every one of them comes to an end.
        int frames = 0;
        // The monster may be deleted during any of these steps, so its pointer is only handed to
        // IsValidActor and not followed. The limit of 300 frames turns a monster that never goes
        // into a failed check instead of an endless loop.
        while (ActorManager::IsValidActor(monster) && frames++ < 300)
            rig.Step();
        EXPECT_FALSE(ActorManager::IsValidActor(monster));
    }
}

// The quads of one texture in the frame's record.
std::vector<Batch::RecordedQuad> QuadsOf(const ActorsTest::ActorRunHarness& run,
                                         const Plinth::SmartPtr<Plinth::Texture2D>& texture)
{
    std::vector<Batch::RecordedQuad> found;
    for (const Batch::RecordedQuad& quad : run.quads)
    {
        if (quad.quad.m_texture.GetPtr() == texture.GetPtr())
            found.push_back(quad);
    }
    return found;
}

TEST(GroundMonsterDrawTest, ARisingZombieDrawsItsDustAndAMenuWerewolfItsLayerByDepth)
{
    // The textures below are real ones, so without a GL context the test stops here.
    ASSERT_TRUE((Plinth::Testing::SharedContext<240, 160>().IsValid())) << "no headless GL context";
    ActorsTest::ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    MonsterTest::SetMonsterTuning();
    Zombie::pTexture = GameCoreTest::MakeTexture(512, 512);
    Zombie::pRiserEffectTexture = GameCoreTest::MakeTexture(512, 64);
    Werewolf::pTexture = GameCoreTest::MakeTexture(512, 512);
    const float scroll = run.GetLevel().GetScrollPosition().x;
    const _Vector2<float> offsets = run.GetLevel().GetAllOffsets();

    auto* zombie = static_cast<Zombie*>(ActorManager::Create(ActorZombie));
    ASSERT_NE(zombie, nullptr);
    ActorTemplate from;
    zombie->Init(&from);
    // Taking the scroll off places the zombie at screen x 20 whatever the level's scroll is. The
    // expected positions below add the draw offsets back to this level x.
    zombie->position = _Vector2<float>(20.0f - scroll, 30.0f);
    zombie->onScreen = true;
    zombie->direction = 1;
    zombie->rising = true;
    // The dust has a frame of its own, apart from the body's: 3 here against the body's 2.
    // Different numbers show that neither quad takes the other's frame.
    zombie->riserFrame = 3;
    // Starts the rise at frame 2. Nothing is stepped before the draw, so the body must show column
    // 2 of row 5 in a sheet of 8 by 8 cells: u from 2/8, v from 5/8.
    zombie->PlayAnim(Zombie::c_rowRise, false, Zombie::c_riseFrameTime, 2);
    run.DrawFrame();
    const std::vector<Batch::RecordedQuad> body = QuadsOf(run, Zombie::pTexture);
    const std::vector<Batch::RecordedQuad> dust = QuadsOf(run, Zombie::pRiserEffectTexture);
    ASSERT_EQ(body.size(), 1u);
    ASSERT_EQ(dust.size(), 1u);
    EXPECT_EQ(body[0].layer, 4);
    EXPECT_FLOAT_EQ(body[0].quad.m_uFrom, 2.0f / 8.0f);
    EXPECT_FLOAT_EQ(body[0].quad.m_vFrom, 5.0f / 8.0f);
    EXPECT_EQ(dust[0].layer, 4);
    EXPECT_FLOAT_EQ(dust[0].quad.m_uFrom, 3.0f / 8.0f);
    EXPECT_FLOAT_EQ(dust[0].quad.m_uTo, 4.0f / 8.0f);
    // A negative width mirrors the quad, as it must for direction 1.
    EXPECT_FLOAT_EQ(dust[0].quad.m_size.x, -64.0f);
    // The dust is drawn 4 across and 8 up from the zombie's own drawn position.
    EXPECT_FLOAT_EQ(dust[0].quad.m_position.x, 20.0f + offsets.x - scroll + 4.0f);
    EXPECT_FLOAT_EQ(dust[0].quad.m_position.y, 30.0f + offsets.y + 8.0f);
    // The flag alone switches the dust off; the rise animation has not been changed.
    zombie->rising = false;
    run.DrawFrame();
    EXPECT_TRUE(QuadsOf(run, Zombie::pRiserEffectTexture).empty());
    zombie->Destroy();

    // A menu walker is drawn where it stands, a layer deeper for every 8 points of its offset.
    struct Case
    {
        float offset;
        int direction;
        int layer;
    };
    // The layer is 4 plus the offset's size over 8: -8 gives 4 + 1 = 5 and -24 gives 4 + 3 = 7.
    // The last row also turns the wolf round, to show that the direction changes the mirroring and
    // not the layer.
    const Case cases[] = {{0.0f, 1, 4}, {-8.0f, 1, 5}, {-24.0f, -1, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        auto* wolf = static_cast<Werewolf*>(ActorManager::Create(ActorWerewolf));
        ASSERT_NE(wolf, nullptr);
        ActorTemplate walker;
        walker.firstFlag = true;
        wolf->Init(&walker);
        // Has to follow Init: SetUpMenuWalker fills classValue with a random offset, and the
        // expected layer needs a known one.
        wolf->classValue = c.offset;
        wolf->position = _Vector2<float>(10.0f, 75.0f);
        wolf->onScreen = true;
        wolf->direction = c.direction;
        // Frame and row are written straight into the fields, which picks column 6 of row 2: u
        // from 6/8, v from 2/8.
        wolf->frame = 6;
        wolf->anim = Monster::RowDemoWalk;
        run.DrawFrame();
        const std::vector<Batch::RecordedQuad> wolves = QuadsOf(run, Werewolf::pTexture);
        ASSERT_EQ(wolves.size(), 1u);
        EXPECT_EQ(wolves[0].layer, c.layer);
        EXPECT_FLOAT_EQ(wolves[0].quad.m_size.x, c.direction == 1 ? -64.0f : 64.0f);
        EXPECT_FLOAT_EQ(wolves[0].quad.m_uFrom, 6.0f / 8.0f);
        EXPECT_FLOAT_EQ(wolves[0].quad.m_vFrom, 2.0f / 8.0f);
        // Unlike the zombie's dust above, a menu walker's position gets neither scroll nor shake
        // added, so the quad sits at exactly the values set.
        EXPECT_FLOAT_EQ(wolves[0].quad.m_position.x, 10.0f);
        EXPECT_FLOAT_EQ(wolves[0].quad.m_position.y, 75.0f);
        // Each case expects a single wolf quad, so this one is destroyed and the run stepped
        // before the next is made.
        wolf->Destroy();
        run.Step();
    }
    // The sheets are static members and would otherwise outlive this test and its harness.
    Zombie::UnloadContent();
    Werewolf::UnloadContent();
}

// The little-endian word at a byte offset of a record.
uint32_t WordAt(const std::string& bytes, size_t at)
{
    uint32_t word = 0;
    // Bytes 00 00 C0 3F give 0x3FC00000. The cast to unsigned char matters where char is signed,
    // as 0xC0 would otherwise extend its sign over the higher bytes. Bytes past the end count as
    // 0, so the size of a record has to be checked separately.
    for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
        word |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return word;
}

TEST(GroundMonsterTest, RecordsAppendEachClassesFieldsInOrderInOneWrite)
{
    struct Word
    {
        size_t offset; // after the monster's 68 bytes
        uint32_t value;
    };
    struct Case
    {
        int classIndex;
        // The size of the class's part alone, four bytes to a word: 12 is three words, 32 is
        // eight.
        unsigned classBytes;
        std::function<void(Monster&)> set;
        std::vector<Word> words;
    };
    // Floats are expected as their IEEE bit patterns: 1.5 is 0x3FC00000, 2 is 0x40000000 and -2 is
    // 0xC0000000. Where a word has no entry, such as the demon's at 12, its value is not checked,
    // but it still counts in classBytes and holds the later fields at their offsets.
    const Case cases[] = {
        {0, 12,
         [](Monster& m)
         {
             auto& z = static_cast<Zombie&>(m);
             z.rising = true;
             z.riserTimer = 1.5f;
             z.riserFrame = 5;
         },
         {{0, 1u}, {4, 0x3FC00000u}, {8, 5u}}},
        {1, 32,
         [](Monster& m)
         {
             auto& d = static_cast<Demon&>(m);
             d.effectPosition = _Vector2<float>(2.0f, -2.0f);
             d.effectFrame = 3;
             d.emergeStep = 11;
             d.effectOn = true;
             d.flameFrame = 7;
             d.dyingFlameFrame = 9;
         },
         {{0, 0x40000000u}, {4, 0xC0000000u}, {8, 3u}, {16, 11u}, {20, 1u}, {24, 7u}, {28, 9u}}},
        {2, 20,
         [](Monster& m)
         {
             // The yeti's flag comes first and its position after it, while the demon's position
             // comes first and its flag only at 20. The two layouts cannot be swapped.
             auto& y = static_cast<Yeti&>(m);
             y.effectOn = true;
             y.effectPosition = _Vector2<float>(2.0f, 0.0f);
             y.effectFrame = 6;
         },
         {{0, 1u}, {4, 0x40000000u}, {12, 6u}}},
        {3, 24,
         [](Monster& m)
         {
             auto& w = static_cast<Werewolf&>(m);
             w.effectFrame = 4;
             w.emergeUpdates = 13;
             w.effectOn = true;
         },
         {{8, 4u}, {16, 13u}, {20, 1u}}},
    };
    for (const Case& c : cases)
    {
        const ClassCase& k = c_classes[c.classIndex];
        SCOPED_TRACE(k.name);
        GroundRig rig;
        Monster* monster = k.make(rig, 0.0f, false);
        ASSERT_NE(monster, nullptr);
        c.set(*monster);

        // The default budget leaves room for the whole record; the tight one further down does
        // not.
        ActorsTest::BudgetFileSystem files;
        {
            // The inner scope ends the file before the written bytes are examined.
            Plinth::File out("state", Plinth::FileOpenMode::Write, 0);
            ASSERT_TRUE(out.Open(&files));
            ASSERT_TRUE(monster->SaveState(&out));
        }
        // An exact size catches a missing field as well as an extra one: the zombie's record is 68
        // + 12 = 80 bytes.
        ASSERT_EQ(files.written.size(), Monster::c_recordSize + c.classBytes);
        for (const Word& w : c.words)
            EXPECT_EQ(WordAt(files.written, Monster::c_recordSize + w.offset), w.value) << "at +" << w.offset;

        // A budget one byte short of the class's part fails the save.
        ActorsTest::BudgetFileSystem tight(static_cast<unsigned>(Monster::c_recordSize) + c.classBytes - 1);
        // For the zombie the budget is 79 bytes: the monster's 68 fit but the 12 after them do
        // not, so the class's own write must report its failure.
        Plinth::File cut("state", Plinth::FileOpenMode::Write, 0);
        ASSERT_TRUE(cut.Open(&tight));
        EXPECT_FALSE(monster->SaveState(&cut));
    }
}
TEST(GroundMonsterTest, OnlyTheZombieTakesItsOwnFieldsBackFromARecord)
{
    // Saved from one monster, read into a fresh one: the monster's part always, the class's part
    // only for the zombie; one byte short fails.
    for (const ClassCase& k : c_classes)
    {
        SCOPED_TRACE(k.name);
        GroundRig rig;
        // The two start at different places, so that finding 40 in the loaded one can only come
        // from the record.
        Monster* saved = k.make(rig, 40.0f, false);
        Monster* loaded = k.make(rig, -40.0f, false);
        ASSERT_NE(saved, nullptr);
        ASSERT_NE(loaded, nullptr);
        saved->frame = 5;
        if (k.type == ActorZombie)
        {
            auto* zombie = static_cast<Zombie*>(saved);
            zombie->rising = true;
            zombie->riserTimer = 12.5f;
            zombie->riserFrame = 6;
        }
        // Set to something other than 0, so that the 0 found after loading shows the saved value
        // was dropped. The yeti's effectFrame below serves the same way.
        if (k.type == ActorDemon)
            static_cast<Demon*>(saved)->flameFrame = 9;
        if (k.type == ActorYeti)
            static_cast<Yeti*>(saved)->effectFrame = 4;
        ActorsTest::BudgetFileSystem out;
        {
            Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
            ASSERT_TRUE(file.Open(&out));
            ASSERT_TRUE(saved->SaveState(&file));
        }

        // Reads back exactly the bytes just saved and refuses a read that would pass their end.
        GroundTest::BytesFileSystem in(out.written);
        Plinth::File file("state", Plinth::FileOpenMode::Read, 0);
        ASSERT_TRUE(file.Open(&in));
        ASSERT_TRUE(loaded->LoadState(&file));
        EXPECT_FLOAT_EQ(loaded->position.x, 40.0f);
        EXPECT_EQ(loaded->frame, 5);
        if (k.type == ActorZombie)
        {
            auto* zombie = static_cast<Zombie*>(loaded);
            EXPECT_TRUE(zombie->rising);
            EXPECT_FLOAT_EQ(zombie->riserTimer, 12.5f);
            EXPECT_EQ(zombie->riserFrame, 6);
        }
        // The demon's and the yeti's bytes are read past and not applied.
        if (k.type == ActorDemon)
        {
            EXPECT_EQ(static_cast<Demon*>(loaded)->flameFrame, 0);
        }
        if (k.type == ActorYeti)
        {
            EXPECT_EQ(static_cast<Yeti*>(loaded)->effectFrame, 0);
        }

        // With the last byte missing the load must fail for all four classes. That holds the
        // demon, yeti and werewolf to reading their whole part even though the values go unused,
        // which keeps whatever follows in a state file in step.
        GroundTest::BytesFileSystem cut(out.written.substr(0, out.written.size() - 1));
        Plinth::File shorter("state", Plinth::FileOpenMode::Read, 0);
        ASSERT_TRUE(shorter.Open(&cut));
        EXPECT_FALSE(loaded->LoadState(&shorter));
    }
}
// A minute of a real run in each of the ground monsters' environments (and once with a werewolf
// guest): monsters placed by the level, shot by a hero holding fire, coins dropped, the stragglers
// deleted past the left edge, and the hero's heap never filling.
TEST(GroundMonsterRunTest, AMinuteOfShootingInEachEnvironmentKillsAndClearsMonsters)
{
    ASSERT_TRUE((Plinth::Testing::SharedContext<240, 160>().IsValid())) << "no headless GL context";
    struct Case
    {
        int environment;
        int type;
        // The guest's actor type in the settings' float form, or -1 for no guest.
        float guest;
    };
    const Case cases[] = {{0, ActorDemon, -1.0f}, {3, ActorZombie, -1.0f}, {4, ActorYeti, -1.0f},
                          {3, ActorWerewolf, ActorWerewolf}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "environment " << c.environment << " type " << c.type);
        ActorsTest::ActorRunHarness::Options options;
        options.environment = c.environment;
        options.hero = true;
        // Handed over with the options because the harness applies it while starting the run; the
        // tuning has to be complete before the harness is built.
        options.tuning = [guest = c.guest]
        {
            ActorsTest::SetFlatGroundTuning();
            MonsterTest::SetMonsterTuning();
            Settings::MONSTER_PROBABILITY_START = 60.0f;
            Settings::MONSTER_PROBABILITY_INCREMENT = 5.0f;
            Settings::MONSTER_SPEC_PROBAB_START = 20.0f;
            Settings::EXTRA_DROPPERS = 30.0f;
            Settings::BIKE_MONSTER_PROBABILITY = 100.0f;
            Settings::BIGHEAD_PROBABILITY = 30.0f;
            Settings::BIGHEAD_DISTANCE = 1.0f;
            Settings::GUEST_MONSTER = guest;
            // Without a guest the probability is 0 as well, so the first three cases see only what
            // their environment places.
            Settings::GUEST_MONSTER_PROBABILITY = guest >= 0.0f ? 30.0f : 0.0f;
            // SpeedUnit becomes (120 - 20) / 5 = 20, so RollWalkSpeed gives 20, 40, 60, 80 or 100.
            Settings::MONSTER_MIN_SPEED = 20.0f;
            Settings::MONSTER_MAX_SPEED = 120.0f;
            Settings::COIN_MULTIPLIER = 1.0f;
            Settings::UNLIMITED_AMMO = 1.0f;
        };
        ActorsTest::ActorRunHarness run(options);
        ASSERT_TRUE(run.IsStarted());
        auto* hero = static_cast<Player*>(run.hero);
        ASSERT_NE(hero, nullptr);
        Monster::StartRun(run.game);
        // The shotgun: its shots give no hit cooldown.
        hero->GiveWeapon(run.game, 0);
        // The opening's one gap is jumped as the hero's run test jumps it.
        float gapLeft = 1.0e9f;
        for (auto* node = run.GetLevel().GetChunks().GetHead(); node != nullptr; node = node->next)
        {
            if (node->value->IsGap())
            {
                // Only the first gap's left edge is kept, as a level x, which stays the same while
                // the level scrolls.
                gapLeft = static_cast<float>(node->value->Left());
                break;
            }
        }
        bool jumped = false;
        int seen = 0;
        int most = 0;
        for (int frame = 0; frame < 3750; ++frame)
        {
            // Refilled every frame, so that the hero's deaths do not use up the run before the
            // minute is over.
            hero->lives = 1000;
            // The hero's x is a screen x, and taking the scroll off turns it into a level x to
            // compare with the gap. With the hero at -100 and the scroll at -500 the front is at
            // 425, which sets off the jump for a gap starting at 420, as 425 >= 424.
            const float front = hero->position.x - run.GetLevel().GetScrollPosition().x + 25.0f;
            if (!jumped && front >= gapLeft + 4.0f)
            {
                jumped = true;
                // The jump uses touch 0 and the firing touch 1, so that neither ends the other.
                run.Tap(0, run.JumpX(), 100.0f);
            }
            // The trigger is pulsed: held for frames 0 to 9 of every 20 and let go for 10 to 19.
            if (frame % 20 < 10)
                run.Hold(1, run.FireX(), 100.0f);
            else
                run.Release(1);
            run.Step();
            const int now = GroundRig::CountOf(c.type);
            // The highest count is kept, since the monsters may all be shot or cleared by the last
            // frame.
            seen = std::max(seen, now);
            most = std::max(most, static_cast<int>(ActorManager::pool->GetFreeCount()));
            // Draws on frames 0, 600 and so on up to 3600, seven times in all, enough to run the
            // drawing code in different states without drawing every frame.
            if (frame % 600 == 0)
                run.DrawFrame();
        }
        EXPECT_GT(seen, 0) << "no monster of the type was placed";
        EXPECT_GT(run.game.runCounters.kills, 0);
        EXPECT_GT(run.game.runCounters.lifetime.kills, 0);
        // Checked after the last frame: actors that were shot or left behind must have given their
        // places back, or the free count would run down over the minute.
        EXPECT_GT(ActorManager::pool->GetFreeCount(), 300u);
        EXPECT_FALSE(run.GetLevel().IsStopped());
    }
}
} // namespace
