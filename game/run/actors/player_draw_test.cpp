// The hero as drawn on the headless host over the built content, against golden images in
// testdata/player/ (a failed comparison writes <name>_actual.png beside the test log): every row
// of his sheets on foot and on the bike, the shells, the gibs and his small effects; and the quads
// behind the effects whose numbers matter.

#include "game/core/batch.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/settings.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/game_economy.h"
#include "game/run/actors/actor_gallery_test_support.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/player.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr int c_width = 256;
constexpr int c_height = 128;
constexpr auto& Context = Plinth::Testing::SharedContext<c_width, c_height>;
constexpr Plinth::Testing::FrameCheck c_check{.width = c_width,
                                              .height = c_height,
                                              .tolerance = 4,
                                              .subFolder = "player/",
                                              .colourOnly = true,
                                              .updatable = true};


class PlayerDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        ActorsTest::ActorRunHarness::Options options;
        options.hero = true;
        run = std::make_unique<ActorsTest::ActorRunHarness>(options);
        ASSERT_TRUE(run->IsStarted());
        ActorsTest::InstallContentLooks();
        hero = static_cast<Player*>(run->hero);
        ASSERT_NE(hero, nullptr);
        run->Step();
    }
    void TearDown() override
    {
        run.reset();
        EconomyTest::ResetEconomy();
    }

    // Starts a frame with the logical window's 256 by 128 points around (x, y) on the frame.
    void BeginFrame(float x, float y)
    {
        ActorsTest::StartSpriteFrame({}, c_width, c_height, 1.0f, x, y);
        run->quads.clear();
        run->game.GetBatch()->Begin();
    }
    // Draws the hero where he stands now, as often as the frame asks.
    void DrawHero() { hero->Draw(run->game); }
    void Finish()
    {
        run->game.GetBatch()->Draw();
        Player::DrawShells(run->game);
        Plinth::Simple2DSystem::GetInstance()->_EndFrame(true, Plinth::DepthRange::Full);
    }
    std::string EndFrame(const char* name)
    {
        Finish();
        return Plinth::Testing::CompareWithGolden(__FILE__, name, c_check);
    }

    // The hero standing still: no blink, no shadow, no effects running.
    void Pose(int state, int weapon, int animation, int frame)
    {
        hero->GiveWeaponInitial(run->game, weapon);
        hero->currentState = hero->previousState = state;
        hero->animationIndex = animation;
        hero->frame = frame;
        hero->animating = false;
        hero->blinkTimer = 0.0f;
        hero->immunityTimer = 0.0f;
        hero->shadowValid = false;
        hero->specialGlowTimer1 = 11.0f;
        hero->specialFlashCounter = -1;
        hero->hurtFlashTimer = 0.0f;
        hero->teleportShowing = false;
        hero->steamActive = false;
        hero->lightningSteamActive = false;
        hero->wallSplatShowing = false;
        hero->stompEffectTimer = 0.0f;
        hero->deathSmokeTimer = 0.0f;
        hero->contacts.clear();
    }

    std::unique_ptr<ActorsTest::ActorRunHarness> run;
    Player* hero = nullptr;
};

TEST_F(PlayerDrawing, EveryRowOnFoot)
{
    BeginFrame(0.0f, 0.0f);
    for (int line = 0; line < 2; ++line)
    {
        for (int row = 0; row < 8; ++row)
        {
            Pose(Player::StateRun, WEAPON_SHOTGUN, row, line == 0 ? 1 : 5);
            hero->position = _Vector2<float>(-112.0f + 32.0f * static_cast<float>(row), line == 0 ? 24.0f : -24.0f);
            DrawHero();
        }
    }
    EXPECT_EQ("", EndFrame("on_foot"));
}

TEST_F(PlayerDrawing, EveryRowOnTheBikeAndItsArrival)
{
    BeginFrame(0.0f, 0.0f);
    for (int row = 0; row < 8; ++row)
    {
        Pose(Player::StateRun, WEAPON_BIKE, row, 2);
        hero->position = _Vector2<float>(-96.0f + 64.0f * static_cast<float>(row % 4), row < 4 ? 24.0f : -40.0f);
        DrawHero();
    }
    EXPECT_EQ("", EndFrame("on_bike"));

    // The arrival: the mount's two rows and the skid smoke behind it.
    BeginFrame(0.0f, 0.0f);
    for (int i = 0; i < 2; ++i)
    {
        Pose(Player::StateBikeIntro, WEAPON_BIKE, i, 3 + i);
        hero->position = _Vector2<float>(-40.0f + 112.0f * static_cast<float>(i), -8.0f);
        DrawHero();
    }
    EXPECT_EQ("", EndFrame("bike_intro"));
}

TEST_F(PlayerDrawing, ShellsFallBesideTheHero)
{
    Settings::GRAVITY_SHELL = Settings::GRAVITY_SHELL_SMG = 90.0f;
    Settings::VELOCITY_SHELL = Settings::VELOCITY_SHELL_SMG = 60.0f;
    Settings::VELOCITY_X_SHELL = Settings::VELOCITY_X_SHELL_SMG = -40.0f;
    Settings::FRICTION_SHELL = Settings::FRICTION_SHELL_SMG = 0.0f;
    Settings::VELOCITY_X_DRAG = Settings::VELOCITY_X_DRAG_SMG = 0.0f;
    Settings::SHELL_ROTATION = Settings::SHELL_ROTATION_SMG = 9.0f;
    Pose(Player::StateRun, WEAPON_SHOTGUN, 0, 0);
    for (int i = 0; i < Player::c_shellCount; ++i)
    {
        hero->SpawnShell(i % 2, -120.0f + 3.75f * static_cast<float>(i), 40.0f, 1.0f, 1.0f);
        hero->UpdateShells(run->game);
    }
    BeginFrame(0.0f, 0.0f);
    EXPECT_EQ("", EndFrame("shells"));
}

TEST_F(PlayerDrawing, TheGibsAndTheDeathSmoke)
{
    Pose(Player::StateDying, WEAPON_SHOTGUN, 0, 0);
    hero->position = _Vector2<float>(0.0f, 0.0f);
    hero->StartGibs();
    const float spread[8][2] = {{-80, 20}, {-50, -30}, {-20, 35}, {20, -25}, {50, 30}, {80, -10}};
    for (int i = 0; i < Player::c_boneCount; ++i)
    {
        hero->bonePositions[i] = _Vector2<float>(spread[i][0], spread[i][1]);
        hero->boneRotations[i] = 30.0f * static_cast<float>(i);
    }
    hero->skullPosition = _Vector2<float>(-10.0f, 0.0f);
    hero->skullRotation = 20.0f;
    hero->ribcagePosition = _Vector2<float>(25.0f, 5.0f);
    hero->ribcageRotation = -15.0f;
    hero->deathSmokeTimer = 150.0f;
    hero->deathSmokeFrame = 1;
    BeginFrame(0.0f, 0.0f);
    DrawHero();
    EXPECT_EQ("", EndFrame("gibs"));
}

TEST_F(PlayerDrawing, TheSmallEffects)
{
    // Around the hero where he runs: his shadow with the steam rings, the lightning smoke, the
    // teleport flash, a wall splat and a stomp pop.
    Pose(Player::StateRun, WEAPON_LIGHTNING, 0, 2);
    hero->UpdateShadow(run->game);
    ASSERT_TRUE(hero->shadowValid);
    hero->StartSteam();
    for (int i = 0; i < 60; ++i)
        hero->UpdateSteam(run->game);
    hero->StartLightningSteam();
    hero->UpdateLightningSteam(run->game);
    hero->ShowTeleport(run->game);
    hero->UpdateTeleport(run->game);
    // The splat and the pop stay where they happened in the level, which scrolls on.
    const float levelX = run->GetLevel().GetScrollPosition().x;
    const float levelY = run->GetLevel().GetAllOffsets().y;
    hero->wallSplatShowing = true;
    hero->splatFrame = 1;
    hero->splatX = hero->position.x - levelX + 70.0f;
    hero->splatY = hero->position.y + 10.0f;
    hero->stompEffectTimer = 100.0f;
    hero->stompEffectFrame = 2;
    hero->stompEffectPosition = _Vector2<float>(hero->position.x - levelX - 70.0f, hero->position.y - levelY + 50.0f);
    BeginFrame(hero->position.x, hero->position.y + 16.0f);
    DrawHero();
    EXPECT_EQ("", EndFrame("effects_ground"));

    // In the air: the jetpack's flash, then the combo's glow with the special attack's sheet.
    Pose(Player::StateJetpack, WEAPON_JETPACK, 1, 3);
    hero->position = _Vector2<float>(-60.0f, 0.0f);
    hero->jetpackFlashTimer = 0.0f;
    BeginFrame(0.0f, 0.0f);
    DrawHero();
    Pose(Player::StateRun, WEAPON_ZESTREL_BLADE, 0, 0);
    hero->position = _Vector2<float>(60.0f, 0.0f);
    hero->specialGlowTimer1 = 0.0f;
    hero->specialGlowTimer2 = 0.0f;
    for (int i = 0; i < 40; ++i)
        hero->UpdateComboFX(run->game);
    hero->specialFlashCounter = 26;
    DrawHero();
    EXPECT_EQ("", EndFrame("effects_air"));

    // Hurt: the flash on the hero and the screen's red edge.
    Pose(Player::StateRun, WEAPON_SHOTGUN, 2, 4);
    hero->position = _Vector2<float>(0.0f, 0.0f);
    hero->hurtFlashTimer = 100.0f;
    hero->hurtFlashFrame = 1;
    hero->lives = 1;
    BeginFrame(0.0f, 48.0f);
    DrawHero();
    EXPECT_EQ("", EndFrame("effects_hurt"));
}

// The quads behind the numbers.

TEST_F(PlayerDrawing, TheGasOverlayFadesInAndStepsThroughItsTwoRows)
{
    Player::pContactGasTexture = LoadTexture2D("textures/effect_steam.tex");
    ASSERT_TRUE(Player::pContactGasTexture);
    Pose(Player::StateRun, WEAPON_SHOTGUN, 0, 0);
    hero->contacts[hero] = 1;
    hero->lastContactType = 6;
    struct Case
    {
        int countdown;
        uint32_t alpha;
        float l, t;
    };
    const Case cases[] = {{10, 160, 0.375f, 0.5f}, {40, 255, 0.5f, 0.5f}, {16, 255, 0.0f, 0.5f}, {32, 255, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.countdown);
        hero->strongestContact = c.countdown;
        BeginFrame(0.0f, 0.0f);
        DrawHero();
        bool found = false;
        bool green = false;
        for (const Batch::RecordedQuad& quad : run->quads)
        {
            // The hero himself turns green in gas.
            green = green || (quad.layer == 3 && quad.quad.m_colour.PlatformColour() == Colour::Green.PlatformColour());
            if (quad.quad.m_texture.GetPtr() != Player::pContactGasTexture.GetPtr())
                continue;
            found = true;
            EXPECT_EQ(quad.layer, 2);
            EXPECT_EQ(quad.quad.m_colour.PlatformColour() >> 24, c.alpha);
            EXPECT_FLOAT_EQ(quad.quad.m_uFrom, c.l);
            EXPECT_FLOAT_EQ(quad.quad.m_uTo, c.l + 0.125f);
            EXPECT_FLOAT_EQ(quad.quad.m_vFrom, c.t);
            EXPECT_FLOAT_EQ(quad.quad.m_vTo, c.t + 0.5f);
        }
        EXPECT_TRUE(found);
        EXPECT_TRUE(green);
        Finish();
    }
    hero->contacts.clear();
    Player::pContactGasTexture.Clear();
}

TEST_F(PlayerDrawing, TheSpriteBlinksWhileImmuneAndTakesTheSpecialSheetDuringTheAttack)
{
    Pose(Player::StateRun, WEAPON_SHOTGUN, 3, 6);
    const Plinth::SmartPtr<Plinth::Texture2D> sheet = GameCurrentTextureForWeapon(WEAPON_SHOTGUN);
    const Plinth::SmartPtr<Plinth::Texture2D> special = GameSpecialAttackTexture(0);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(special);
    // The one quad of the hero's body in layer 3, from whichever sheet.
    auto body = [&]() -> const QuadBatchEntry*
    {
        for (const Batch::RecordedQuad& quad : run->quads)
        {
            if (quad.layer == 3 && (quad.quad.m_texture.GetPtr() == sheet.GetPtr() ||
                                    quad.quad.m_texture.GetPtr() == special.GetPtr()))
                return &quad.quad;
        }
        return nullptr;
    };

    const struct
    {
        float blink;
        uint32_t alpha;
    } blinks[] = {{0.0f, 255}, {30.0f, 255}, {60.0f, 0}, {120.0f, 255}, {199.0f, 0}};
    for (const auto& b : blinks)
    {
        SCOPED_TRACE(b.blink);
        hero->blinkTimer = b.blink;
        BeginFrame(0.0f, 0.0f);
        DrawHero();
        const QuadBatchEntry* quad = body();
        ASSERT_NE(quad, nullptr);
        EXPECT_EQ(quad->m_colour.PlatformColour() >> 24, b.alpha);
        // Row 3, frame 6 of the eighths.
        EXPECT_FLOAT_EQ(quad->m_uFrom, 0.75f);
        EXPECT_FLOAT_EQ(quad->m_vFrom, 0.375f);
        EXPECT_FLOAT_EQ(quad->m_vTo, 0.5f);
        Finish();
    }

    // The special attack's ten frames: eight along the top row, then two below.
    hero->blinkTimer = 60.0f;
    const struct
    {
        int counter;
        float l, t;
    } flashes[] = {{0, 0.0f, 0.0f}, {5, 0.125f, 0.0f}, {23, 0.875f, 0.0f}, {24, 0.0f, 0.5f}, {29, 0.125f, 0.5f}};
    for (const auto& f : flashes)
    {
        SCOPED_TRACE(f.counter);
        hero->specialFlashCounter = f.counter;
        BeginFrame(0.0f, 0.0f);
        DrawHero();
        const QuadBatchEntry* quad = body();
        ASSERT_NE(quad, nullptr);
        EXPECT_EQ(quad->m_texture.GetPtr(), special.GetPtr());
        // Shown whole even while the hero blinks.
        EXPECT_EQ(quad->m_colour.PlatformColour() >> 24, 255u);
        EXPECT_FLOAT_EQ(quad->m_uFrom, f.l);
        EXPECT_FLOAT_EQ(quad->m_uTo, f.l + 0.125f);
        EXPECT_FLOAT_EQ(quad->m_vFrom, f.t);
        EXPECT_FLOAT_EQ(quad->m_vTo, f.t + 0.5f);
        Finish();
    }
}
} // namespace

namespace
{
// The spark emitters the particle manager holds with the hero's spark texture.
int SparkEmitters()
{
    int count = 0;
    for (uint32_t i = 0; i < ParticleManager::count; ++i)
    {
        if (ParticleManager::emitters[i] != nullptr &&
            ParticleManager::emitters[i]->texture.GetPtr() == Player::pSparkTexture.GetPtr())
            ++count;
    }
    return count;
}

TEST_F(PlayerDrawing, ABikeRunningLowThrowsSparksThatFollowTheHeroAndRunOutOnTheGround)
{
    ASSERT_TRUE(Player::pSparkTexture);
    Settings::UNLIMITED_AMMO = 0.0f;
    Pose(Player::StateRun, WEAPON_BIKE, 0, 0);
    // A round every frame, one above the first warning level.
    hero->weapon.eachRoundFrames = 1;
    ASSERT_GT(hero->weapon.hudWarningLvl1, 0);
    hero->weapon.roundCount = hero->weapon.hudWarningLvl1 + 2;
    ParticleManager::Clear();

    run->Step();
    EXPECT_EQ(hero->sparkEmitter, nullptr) << "above the warning level";
    EXPECT_EQ(SparkEmitters(), 0);

    run->Step();
    ASSERT_NE(hero->sparkEmitter, nullptr) << "at the warning level";
    ASSERT_TRUE(ParticleManager::IsValid(hero->sparkEmitter));
    EXPECT_EQ(SparkEmitters(), 1);
    ParticleEmitter* sparks = hero->sparkEmitter;
    EXPECT_TRUE(sparks->screenSpace);
    EXPECT_FLOAT_EQ(sparks->position.x, hero->position.x);
    EXPECT_FLOAT_EQ(sparks->position.y, hero->position.y - 16.0f);
    EXPECT_FALSE(sparks->looping) << "on the ground the sparks run out";

    // One emitter only, however low the bike runs; in the air its time stands still.
    hero->weapon.roundCount = 3;
    hero->currentState = hero->previousState = Player::StateJump;
    hero->velocity = _Vector2<float>(0.0f, 8.0f);
    hero->position.y += 40.0f;
    run->Step();
    ASSERT_EQ(hero->currentState, Player::StateJump) << "still rising";
    EXPECT_EQ(hero->sparkEmitter, sparks);
    EXPECT_EQ(SparkEmitters(), 1);
    EXPECT_TRUE(sparks->looping);

    // The level draws them in its particle layer.
    run->DrawFrame();
    int drawn = 0;
    for (const Batch::RecordedQuad& quad : run->QuadsInLayer(1))
        drawn += quad.quad.m_texture.GetPtr() == Player::pSparkTexture.GetPtr() ? 1 : 0;
    EXPECT_GT(drawn, 0);

    // Once the manager has let the emitter go, none replaces it while the hero still holds it.
    ParticleManager::Clear();
    hero->weapon.roundCount = 3;
    run->Step();
    EXPECT_EQ(SparkEmitters(), 0);
}
} // namespace
