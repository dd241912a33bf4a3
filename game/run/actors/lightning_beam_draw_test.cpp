// The lightning bolt and the beam as a run draws them over the built content: the bolt's pieces
// and frames, its powered look, and golden images (testdata/weapons/; a failed comparison writes
// <name>_actual.png beside the test log) of the bolt in both looks and of the beam holding
// monsters and burning the ground.

#include "game/core/game_core_test_support.h"
#include "game/core/game_utilities.h"
#include "game/core/settings.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/game_services.h"
#include "game/run/actors/actor_gallery_test_support.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/beam.h"
#include "game/run/actors/lightning_bolt.h"
#include "game/run/actors/monster_zombie.h"
#include "game/run/actors/player.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The context and c_check both take their size from these two constants, so a change here changes
// the frame drawn and the size it is compared at together, and the golden images would have to be
// made again.
constexpr int c_width = 480;
constexpr int c_height = 320;
constexpr auto& Context = Plinth::Testing::SharedContext<c_width, c_height>;
constexpr Plinth::Testing::FrameCheck c_check{.width = c_width,
                                              .height = c_height,
                                              .tolerance = 4,
                                              .subFolder = "weapons/",
                                              .colourOnly = true,
                                              .updatable = true};


// Gives each test a fresh run on flat ground with a hero in it. The helpers shoot, place monsters
// and step the run, and the tests then read either the quads recorded by the last draw or the
// picture it left.
class WeaponDrawing : public ::testing::Test
{
protected:
    // A failed ASSERT here skips the test body, but gtest still calls TearDown, which copes with a
    // run that was never made.
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        ActorsTest::ActorRunHarness::Options options;
        options.hero = true;
        options.tuning = []
        {
            ActorsTest::SetFlatGroundTuning();
            // Puts the start of overheating far beyond the few hundred steps a test takes, so the
            // beam is not cut short while it is held.
            Settings::QUASAR_OVERHEAT_START_TIME = 1.0e9f;
        };
        run = std::make_unique<ActorsTest::ActorRunHarness>(options);
        ASSERT_TRUE(run->IsStarted());
        ActorsTest::InstallContentLooks();
        // The in-run sheet holds the beam's flames; the game's screens load it in a run.
        Kelm::SpriteFrameCache* cache = Singleton<Kelm::SpriteFrameCache>::Create();
        cache->addSpriteFramesWithFile(Plinth::AsciiString("spritesheets/hud.plist"));
        // Checked here so that a sheet without the flames fails at once instead of showing up
        // later as a golden image that does not match.
        ASSERT_TRUE(cache->spriteFrameByName("effect_beam_flame_01.png"));
        hero = static_cast<Player*>(run->hero);
        ASSERT_NE(hero, nullptr);
        run->Step(40);
    }
    // The run goes first, while the economy and settings it was started with are still in place.
    // The overheat time is a static, so without the last line the value from SetUp would carry
    // over into later tests.
    void TearDown() override
    {
        run.reset();
        EconomyTest::ResetEconomy();
        Settings::QUASAR_OVERHEAT_START_TIME = 0.0f;
    }

    // Runs whole frames in the order input, step, draw. The touch is set before the step so that
    // the same frame acts on it, and the draw comes last so that the picture matches the state the
    // test then reads.
    void Frames(int count, bool fire)
    {
        for (int i = 0; i < count; ++i)
        {
            if (fire)
                run->Hold(1, run->FireX(), g_logicalWindowSize.height * 0.5f);
            else
                run->Release(1);
            run->Step();
            run->DrawFrame();
        }
    }
    // One shot of the lightning gun, the bolt as it is right after it.
    Lightning* ShootBolt(float range, float damageMultiplier)
    {
        // The modifier and the range go in before the shot, because Lightning::Init copies the
        // range out of the WeaponInfo. That entry is shared, so the range stays changed until the
        // next call writes it.
        hero->AddWeaponModifier(3, damageMultiplier);
        Weapon::GetWeaponInfo(WEAPON_LIGHTNING).range = range;
        hero->GiveWeapon(run->game, WEAPON_LIGHTNING);
        // The piece test shoots several times with no step in between, so the reload timer is
        // forced below zero instead of being left to run down.
        hero->reloadTimer = -1.0f;
        hero->FireWeapon(run->game);
        return static_cast<Lightning*>(ActorManager::GetActor(Lightning::c_actorType, -1, 0));
    }
    // Picks quads by texture and keeps them in the order they were recorded, which lets the caller
    // take the first as the start piece and the last as the end. Null textures in the list match
    // nothing.
    std::vector<Batch::RecordedQuad> QuadsWith(const std::vector<const Plinth::Texture2D*>& textures) const
    {
        std::vector<Batch::RecordedQuad> found;
        for (const Batch::RecordedQuad& quad : run->quads)
        {
            for (const Plinth::Texture2D* texture : textures)
            {
                if (texture != nullptr && quad.quad.m_texture.GetPtr() == texture)
                    found.push_back(quad);
            }
        }
        return found;
    }
    Zombie* PlaceZombie(float ahead)
    {
        Zombie* zombie = static_cast<Zombie*>(ActorManager::Create(ActorZombie));
        if (zombie == nullptr)
            return nullptr;
        // The hero's position counts from the view and the zombie's from the level, so the scroll
        // is taken off. The same level x then picks the chunk handed to Init.
        const float x = hero->GetPosition().x + ahead - run->GetLevel().GetScrollPosition().x;
        ActorTemplate from;
        from.index = run->GetLevel().GetEnvironment();
        from.context = run->GetLevel().AboveChunk(run->game, x);
        zombie->Init(&from);
        // Position and health are written after Init so that they replace whatever it put there.
        zombie->position = _Vector2<float>(x, hero->GetPosition().y);
        zombie->health = zombie->maxHealth = 1000;
        return zombie;
    }

    std::unique_ptr<ActorsTest::ActorRunHarness> run;
    // Borrowed from the run and not owned, so it must not be used once TearDown has reset the run.
    Player* hero = nullptr;
};

// The pieces are 32 wide from the hand: a start, the body pieces while more than the start and
// the end's 64 remain, and an end; the frames run on from the start's, the end repeating the last.
TEST_F(WeaponDrawing, TheBoltIsLaidInPiecesFromTheHand)
{
    // Doubles stand in for art the content does not have.
    for (Plinth::SmartPtr<Plinth::Texture2D>* texture :
         {&Lightning::pStart, &Lightning::pEnd, &Lightning::pStart_2, &Lightning::pEnd_2,
          &Lightning::pTexture_2})
    {
        // Draw leaves out a piece that has no texture, so without a double the count of pieces
        // would come up short.
        if (!*texture)
            *texture = GameCoreTest::MakeTexture(128, 64);
    }
    struct Case
    {
        float range;
        float multiplier;
        int pieces;
    };
    // Body pieces fill what is left after 64. A range of 64 leaves 0 and gets none, 65 leaves 1
    // and gets one, and 200 leaves 136, 104, 72, 40 and 8, so five bodies and seven pieces.
    for (const Case& c : {Case{48.0f, 1.0f, 2}, Case{64.0f, 1.0f, 2}, Case{65.0f, 1.0f, 3},
                          Case{200.0f, 1.0f, 7}, Case{200.0f, 2.0f, 7}})
    {
        SCOPED_TRACE(c.range);
        SCOPED_TRACE(c.multiplier);
        Lightning* bolt = ShootBolt(c.range, c.multiplier);
        ASSERT_NE(bolt, nullptr);
        const bool powered = c.multiplier > 1.0f;
        // Has to follow the shot, since Init sets bodyTexture from the weapon. A powered bolt
        // draws pTexture_2 instead and needs no double here.
        if (!powered && !bolt->bodyTexture)
            bolt->bodyTexture = GameCoreTest::MakeTexture(128, 64);
        // Each draw moves the shared phase on by 90 degrees before using it, so starting from 0
        // puts this draw at the crest.
        Lightning::s_pulsePhase = 0.0f;
        run->DrawFrame();
        const std::vector<Batch::RecordedQuad> pieces =
            powered ? QuadsWith({Lightning::pStart_2.GetPtr(), Lightning::pTexture_2.GetPtr(),
                                 Lightning::pEnd_2.GetPtr()})
                    : QuadsWith(
                          {Lightning::pStart.GetPtr(), bolt->bodyTexture.GetPtr(), Lightning::pEnd.GetPtr()});
        // Fatal on purpose: the loop below indexes the pieces by the expected count.
        ASSERT_EQ(static_cast<int>(pieces.size()), c.pieces);
        // The shot's recoil moves the bolt with the view.
        const Level& level = run->GetLevel();
        const float handX = hero->GetPosition().x + bolt->spawnOffset.x +
                            (level.IsRecoiling() ? level.RecoilOffset().x : 0.0f);
        // The phase wraps before it reaches 4, so cutting it to a whole number gives a frame from
        // 0 to 3.
        int frame = static_cast<int>(bolt->framePhase);
        for (int i = 0; i < c.pieces; ++i)
        {
            const QuadBatchEntry& quad = pieces[static_cast<size_t>(i)].quad;
            EXPECT_EQ(pieces[static_cast<size_t>(i)].layer, Lightning::c_drawLayer);
            EXPECT_FLOAT_EQ(quad.m_position.x, handX + 16.0f + 32.0f * static_cast<float>(i)) << i;
            EXPECT_FLOAT_EQ(quad.m_size.x, 32.0f);
            // The pulse at its crest; the powered band is a fifth taller.
            EXPECT_FLOAT_EQ(quad.m_size.y, powered ? 76.8f : 64.0f);
            // Body pieces alone move the frame on. Seven pieces starting at frame 0 show 0, 1, 2,
            // 3, 0, 1 and 1 again for the end.
            if (i > 0 && i < c.pieces - 1)
                frame = (frame + 1) % 4;
            EXPECT_FLOAT_EQ(quad.m_uFrom, static_cast<float>(frame) * 0.25f) << i;
            EXPECT_FLOAT_EQ(quad.m_uTo, static_cast<float>(frame + 1) * 0.25f) << i;
        }
        EXPECT_EQ(pieces.front().quad.m_texture.GetPtr(),
                  (powered ? Lightning::pStart_2 : Lightning::pStart).GetPtr());
        EXPECT_EQ(pieces.back().quad.m_texture.GetPtr(),
                  (powered ? Lightning::pEnd_2 : Lightning::pEnd).GetPtr());
    }
}

TEST_F(WeaponDrawing, GoldenBoltNormalAndPowered)
{
    for (const float multiplier : {1.0f, 2.0f})
    {
        SCOPED_TRACE(multiplier);
        ASSERT_NE(ShootBolt(200.0f, multiplier), nullptr);
        run->Step(3);
        // Set after the steps and right before the draw, so both looks are pictured at full height
        // however many draws came earlier.
        Lightning::s_pulsePhase = 0.0f;
        run->DrawFrame();
        EXPECT_EQ(Plinth::Testing::CompareWithGolden(
                      __FILE__, multiplier > 1.0f ? "lightning_powered" : "lightning", c_check),
                  "");
    }
}

TEST_F(WeaponDrawing, GoldenBeamBurningTheGround)
{
    hero->GiveWeapon(run->game, WEAPON_QUASARPACK);
    Frames(10, true);
    // The cast is unchecked, so the type is asserted before the test relies on anything that
    // belongs to a beam.
    Beam* beam = static_cast<Beam*>(hero->currentAttack);
    ASSERT_NE(beam, nullptr);
    ASSERT_EQ(beam->type, ActorBeam);
    // On till the stream's end lies on plain ground.
    for (int frame = 0; frame < 200 && !beam->onFloor; ++frame)
        Frames(1, true);
    // The loop gives up after 200 frames, so this tells a beam that reached the ground from one
    // that ran out of tries.
    ASSERT_TRUE(beam->onFloor);
    EXPECT_EQ(Plinth::Testing::CompareWithGolden(__FILE__, "beam_floor", c_check), "");
}

TEST_F(WeaponDrawing, GoldenBeamHoldingMonstersOverBurntGround)
{
    hero->GiveWeapon(run->game, WEAPON_QUASARPACK);
    // The first zombie stands 20 inside the reach worked out here: a power of 100 would give 220
    // and place it 200 ahead.
    const float reach = static_cast<float>(run->game.GetServices().GetQuasarPowerByLevel(0)) * 1.5f + 70.0f;
    ASSERT_NE(PlaceZombie(reach - 20.0f), nullptr);
    Frames(30, true);
    Beam* beam = static_cast<Beam*>(hero->currentAttack);
    ASSERT_NE(beam, nullptr);
    ASSERT_EQ(beam->type, ActorBeam);
    ASSERT_NE(beam->primary, nullptr);
    // These two are placed once the far zombie is already the primary, so they are the ones
    // expected in secondaryCount.
    ASSERT_NE(PlaceZombie(40.0f), nullptr);
    ASSERT_NE(PlaceZombie(70.0f), nullptr);
    Frames(6, true);
    // Not fatal, so the image is still compared when the count is off.
    EXPECT_EQ(beam->secondaryCount, 2);
    EXPECT_EQ(Plinth::Testing::CompareWithGolden(__FILE__, "beam_captives", c_check), "");
}
} // namespace
