// The hero's rules: hurting and dying, the immunity blink, the stomp chain, the bubble's
// protection and slams, the run-state record and the hero's answers to the level.

#include "game/economy/economy_test_support.h"
#include "game/economy/game_economy.h"
#include "game/run/actors/player_test_support.h"

#include "engine/ui/core/data_source.h"
#include "game/run/actors/actor_test_support.h"
#include "game/run/actors/hero.h"

#include "game/economy/game_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using PlayerTest::FixedPowerup;
using PlayerTest::HeroRig;

// Both the ground pieces and the hero's standing height are derived from this one value, so he
// starts exactly on the surface.
constexpr float c_groundHeight = -128.0f;

// Lays 13 pieces of 64 units, from x = -400 to 432, under a hero who runs at x = -150. The rig has
// already initialised him with no ground laid, so his y has to be set here as well.
void LayFlatGround(HeroRig& rig)
{
    rig.Ground(-400.0f, 13, c_groundHeight);
    rig.hero->position.y = HeroRig::StandingY(c_groundHeight);
}

// A bubble of full strength riding on the hero.
FixedPowerup* GiveBubble(Player& hero)
{
    // The visuals list and hero.bubble must point at the same object: the list holds it among the
    // hero's power-ups, while hero.bubble marks it as the bubble. The tests don't delete it
    // themselves.
    auto* bubble = new FixedPowerup(15.0f);
    hero.powerupVisuals.emplace_back(bubble);
    hero.bubble = bubble;
    return bubble;
}

// Each row checks the lives left against zero and the level's maximum of 3. 40 - 10 = 30 is still
// at least 3, so armour sounds; 3 - 1 = 2 is below it, so the hurt sound plays; 1 - 1 = 0 already
// counts as death. An overkill is not clamped: 3 - 10 stays -7, in lives and runLives alike.
TEST(PlayerHurt, LivesFallByTheHitAndTheSoundTellsArmourFromHurt)
{
    const int hurtSound = GameHurtSound();
    const struct
    {
        int lives;
        int amount;
        int left;
        bool dead;
        int sound;
    } cases[] = {
        {3, 10, -7, true, PlayerEffect::PlayerBones}, // the game's maximum for level 0 is 3
        {40, 10, 30, false, PlayerEffect::StarLock},  // still at or above the maximum: armour
        {3, 1, 2, false, hurtSound},
        {1, 1, 0, true, PlayerEffect::PlayerBones},
    };
    for (const auto& c : cases)
    {
        // Labels a failure with both inputs in one number: lives 40 and amount 10 show as 4010.
        SCOPED_TRACE(c.lives * 100 + c.amount);
        HeroRig rig;
        rig.hero->lives = rig.hero->runLives = c.lives;
        EXPECT_EQ(rig.hero->HurtPlayer(rig.game, c.amount), c.dead);
        EXPECT_EQ(rig.hero->lives, c.left);
        EXPECT_EQ(rig.hero->runLives, c.left);
        EXPECT_FLOAT_EQ(rig.hero->hurtFlashTimer, 200.0f);
        // Two neighbouring effect ids count as the hurt sound, so the check holds whichever of
        // them the hero plays.
        const bool hurtPlayed = rig.Played(hurtSound) || rig.Played(hurtSound + 1);
        EXPECT_EQ(rig.Played(PlayerEffect::StarLock), c.sound == PlayerEffect::StarLock);
        EXPECT_EQ(rig.Played(PlayerEffect::PlayerBones), c.sound == PlayerEffect::PlayerBones);
        EXPECT_EQ(hurtPlayed, c.sound == hurtSound);
        EXPECT_EQ(rig.hero->deathSmokeTimer, c.dead ? 300.0f : 0.0f);
        EXPECT_FALSE(Player::runRecord.neverHurt);
    }
}

TEST(PlayerHurt, AKillingTouchSendsTheHeroToDyingAndStopsTheLevel)
{
    HeroRig rig;
    LayFlatGround(rig);
    Plinth::SmartPtr<Plinth::Lattice::DataSource>& hud =
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource("InGame");
    // Seeds a weapon name so that the empty string expected after death shows that dying cleared
    // it, not that it was never set.
    hud->GetModifier()["HUD"]["WeaponName"] = Json::Value("Magnum");
    rig.Frame();
    // On his last heart a touch's 10 points leave nothing.
    rig.hero->lives = rig.hero->runLives = 10;
    rig.hero->CollisionResponse(rig.game, nullptr);
    EXPECT_EQ(rig.hero->lives, 0);
    EXPECT_EQ(rig.hero->currentState, Player::StateDying);
    EXPECT_EQ(rig.hero->deathCause, Player::DeathContact);
    EXPECT_TRUE(rig.level->IsStopped());
    // The touch only switches the state; the work of entering Dying is done in this update. The
    // same frame also takes its 16 ms step off the 2000 ms timer, which leaves 1984.
    rig.Frame();
    EXPECT_EQ(hud->GetData()["HUD"]["WeaponName"].asString(), "");
    EXPECT_FLOAT_EQ(rig.hero->dyingTimer, 2000.0f - 16.0f);
    for (bool active : rig.hero->gibActive)
        EXPECT_TRUE(active);
    // RunUntil returns its whole budget when the state is not reached, so "less than" is the
    // success test. 200 frames of 16 ms make 3.2 seconds, longer than the 2 second dying timer.
    EXPECT_LT(rig.RunUntil(Player::StateDead, 200), 200);
}

TEST(PlayerHurt, ImmunityShieldsFromTheNextTouchAndTheHurtAnimationPlays)
{
    HeroRig rig;
    LayFlatGround(rig);
    rig.hero->lives = rig.hero->runLives = 40;
    rig.hero->CollisionResponse(rig.game, nullptr);
    EXPECT_EQ(rig.hero->lives, 30);
    // This is the IMMUNITY_TIME from SetHeroTuning, still whole because no frame has run since the
    // touch.
    EXPECT_FLOAT_EQ(rig.hero->immunityTimer, 1500.0f);
    EXPECT_EQ(rig.hero->animationIndex, Player::AnimHurt);
    EXPECT_EQ(rig.hero->frame, 4);
    rig.hero->CollisionResponse(rig.game, nullptr);
    EXPECT_EQ(rig.hero->lives, 30);

    rig.hero->immunityTimer = 0.0f;
    rig.hero->PickupHeart();
    rig.hero->immunityTimer = 0.0f; // heart immunity alone still shields until the next update
    rig.hero->CollisionResponse(rig.game, nullptr);
    EXPECT_EQ(rig.hero->lives, 30);
}

// Traces two timers at 16 ms a frame. The blink timer goes 40, 24, 8 and runs out on the third
// frame, then again three frames later, so alpha is 127 for frames 3 to 5. Immunity goes from 100
// to 4 by frame 6 and ends on frame 7, held at zero instead of going to -12, with the tint back to
// white.
TEST(PlayerHurt, TheTintBlinksEveryFortyMillisecondsWhileImmune)
{
    HeroRig rig;
    LayFlatGround(rig);
    rig.Frame();
    rig.hero->immunityTimer = 100.0f;
    rig.hero->blinkTimer = 40.0f;
    std::vector<uint32_t> alphas;
    for (int frame = 0; frame < 8; ++frame)
    {
        rig.Frame();
        alphas.push_back(rig.hero->tint.PlatformColour() >> 24);
    }
    EXPECT_EQ(alphas, (std::vector<uint32_t>{255, 255, 127, 127, 127, 255, 255, 255}));
    EXPECT_EQ(rig.hero->immunityTimer, 0.0f);
    EXPECT_EQ(rig.hero->tint.PlatformColour(), Colour::White.PlatformColour());
}

TEST(PlayerHurt, AFireZoneContactHurtsByTenThirtyNineFramesOnUnlessOnTheBike)
{
    for (bool onBike : {false, true})
    {
        SCOPED_TRACE(onBike ? "bike" : "on foot");
        HeroRig rig;
        LayFlatGround(rig);
        rig.hero->lives = rig.hero->runLives = 40;
        auto* demon = new ActorsTest::FixtureActor(ActorDemon);
        if (onBike)
        {
            // Type 5 is the bike, whose round count serves as its fuel. The amounts are generous
            // so that he is still riding through the 70 frames this test runs.
            rig.hero->weapon.type = 5;
            rig.hero->weapon.roundCount = 100;
            rig.hero->weapon.eachRoundFrames = 600;
        }
        rig.hero->CollisionResponseSpecial(rig.game, demon);
        if (onBike)
        {
            // Riding, no contact is taken at all; one forced on him still never hurts.
            EXPECT_TRUE(rig.hero->contacts.empty());
            rig.hero->contacts[demon] = 64;
        }
        else
        {
            EXPECT_EQ(rig.hero->contacts.count(demon), 1u);
            EXPECT_TRUE(rig.Played(PlayerEffect::SoloCatchFire));
        }
        // Pins the delay to the exact frame: after 39 updates the lives are untouched, and the
        // 40th takes the 10 points.
        for (int frame = 1; frame <= 39; ++frame)
            rig.Frame();
        EXPECT_EQ(rig.hero->lives, 40);
        rig.Frame();
        EXPECT_EQ(rig.hero->lives, onBike ? 40 : 30);
        // Brings the total to 70 frames, by which the contact must have expired by itself, both
        // the one taken on foot and the 64 forced on the bike.
        for (int frame = 0; frame < 30; ++frame)
            rig.Frame();
        EXPECT_TRUE(rig.hero->contacts.empty());
        // Contacts are keyed by this raw pointer, so the actor is deleted only after the map is
        // seen empty. It also goes before the rig, whose destructor destroys the actor heap.
        delete demon;
    }
}

TEST(PlayerStomp, TwoBouncesWithoutLandingChainTwoAndLandingEndsTheChain)
{
    HeroRig rig;
    LayFlatGround(rig);
    // Lifts him well clear of the ground so that the frame entering Fall does not land him, which
    // would end the chain before it starts.
    rig.hero->position.y += 100.0f;
    rig.Enter(Player::StateFall, Player::StateJump);
    rig.Frame();
    rig.hero->stompChainArmed = true; // armed by the jump this fall came from
    // A stomp uses up the armed flag, adds one to the chain and switches to Jump at once. The flag
    // comes back only when the next update enters that jump, so a frame must pass between the two
    // stomps.
    rig.hero->DoStomp(rig.game, true);
    EXPECT_EQ(rig.hero->stompChainCount, 1);
    EXPECT_FALSE(rig.hero->stompChainArmed);
    EXPECT_EQ(rig.hero->currentState, Player::StateJump);
    rig.Frame(); // the bounce's jump arms the chain again
    EXPECT_TRUE(rig.hero->stompChainArmed);
    rig.hero->DoStomp(rig.game, true);
    EXPECT_EQ(rig.hero->stompChainCount, 2);
    EXPECT_EQ(Player::runRecord.bestStompChain, 2);
    EXPECT_FLOAT_EQ(rig.hero->stompEffectTimer, 150.0f);

    // Landing sets the state to Run, but the count is cleared when Run is entered an update later,
    // hence the extra frame. The best chain in the run record is kept apart and survives.
    EXPECT_LT(rig.RunUntil(Player::StateRun, 300), 300);
    rig.Frame(); // Run's entry
    EXPECT_EQ(rig.hero->stompChainCount, 0);
    EXPECT_EQ(Player::runRecord.bestStompChain, 2);
}

TEST(PlayerStomp, NothingHappensOnTheBikeOrInTheBubble)
{
    for (bool onBike : {true, false})
    {
        SCOPED_TRACE(onBike ? "bike" : "bubble");
        HeroRig rig;
        if (onBike)
            rig.hero->weapon.type = 5;
        else
            GiveBubble(*rig.hero);
        // Armed by hand so that an unarmed chain cannot be the reason the count stays at zero.
        rig.hero->stompChainArmed = true;
        rig.hero->DoStomp(rig.game, true);
        EXPECT_EQ(rig.hero->stompChainCount, 0);
        EXPECT_EQ(rig.hero->currentState, Player::StateRun);
        EXPECT_FALSE(rig.hero->stompBouncePending);
    }
}

// A touch in the bubble costs none of the 30 starting lives and grants no immunity either. Heavy
// gravity takes precedence over the bubble: the factor becomes 1.75 rather than 0.4, which is what
// makes a slam fall fast.
TEST(PlayerBubble, TouchesDoNotHurtAndGravityIsLighter)
{
    HeroRig rig;
    LayFlatGround(rig);
    GiveBubble(*rig.hero);
    rig.hero->CollisionResponse(rig.game, nullptr);
    EXPECT_EQ(rig.hero->lives, 30);
    EXPECT_EQ(rig.hero->immunityTimer, 0.0f);
    EXPECT_FLOAT_EQ(rig.hero->GetGravityFactor(), 0.4f);
    rig.hero->heavyGravity = true;
    EXPECT_FLOAT_EQ(rig.hero->GetGravityFactor(), 1.75f);
}

TEST(PlayerBubble, FireInTheAirSlamsDownAndTheLandingStrikes)
{
    HeroRig rig;
    LayFlatGround(rig);
    GiveBubble(*rig.hero);
    rig.Frame();
    rig.Frame(true);
    for (int frame = 0; frame < 4; ++frame)
        rig.Frame(true);
    // The slam is tried only once the jump is past step 2; an assert stops the test here, since
    // the checks below mean nothing if he has not got that far.
    ASSERT_GT(rig.hero->jumpStep, 2);
    rig.Frame(false, true);
    EXPECT_EQ(rig.hero->currentState, Player::StateFall);
    EXPECT_TRUE(rig.hero->heavyGravity);
    EXPECT_TRUE(rig.Played(PlayerEffect::SlamAttackStart));
    EXPECT_LT(rig.RunUntil(Player::StateRun, 200), 200);
    EXPECT_TRUE(rig.Played(PlayerEffect::SlamAttackImpact));
    EXPECT_FALSE(rig.Played(PlayerEffect::BubbleSoftLand));
    EXPECT_TRUE(rig.level->IsRecoiling());
    EXPECT_FLOAT_EQ(rig.hero->hoverPhase, 0.75f);
    // Landing must clear the flag, or his next fall would keep the 1.75 factor.
    EXPECT_FALSE(rig.hero->heavyGravity);
}

TEST(PlayerBubble, FireOnTheGroundIsASoftSlam)
{
    HeroRig rig;
    LayFlatGround(rig);
    GiveBubble(*rig.hero);
    rig.Frame();
    rig.Frame(false, true);
    EXPECT_TRUE(rig.Played(PlayerEffect::BubbleMiniSlam));
    EXPECT_EQ(rig.hero->currentState, Player::StateFall);
    EXPECT_TRUE(rig.hero->softSlam);
    // Fire stays held all the way down, and the landing must still reach Run with the soft sound
    // instead of the impact.
    EXPECT_LT(rig.RunUntil(Player::StateRun, 200, false, true), 200);
    EXPECT_TRUE(rig.Played(PlayerEffect::BubbleSoftLand));
    EXPECT_FALSE(rig.Played(PlayerEffect::SlamAttackImpact));
}

TEST(PlayerBubble, ItsEndGivesImmunityAndASuperJump)
{
    HeroRig rig;
    LayFlatGround(rig);
    FixedPowerup* bubble = GiveBubble(*rig.hero);
    rig.Frame();
    bubble->endsOnUpdate = true;
    rig.Frame();
    EXPECT_FLOAT_EQ(rig.hero->immunityTimer, 3000.0f - 16.0f);
    EXPECT_FLOAT_EQ(rig.hero->contactImmunityTimer, 3000.0f - 16.0f);
    EXPECT_EQ(rig.hero->currentState, Player::StateJump);
    EXPECT_TRUE(rig.hero->superJump);
}

TEST(PlayerRecord, TheRecordCarriesTheFieldsAtTheirOffsets)
{
    HeroRig rig;
    rig.hero->position = _Vector2<float>(-150.0f, 12.5f);
    rig.hero->lives = 2;
    rig.hero->stompChainCount = 4;
    rig.hero->weapon.type = 2;
    rig.hero->weapon.roundCount = 37;
    // The two bytes differ so that their order shows: the low byte 0x02 is expected at 280 and the
    // high byte 0x01 at 281.
    rig.hero->shotsInBurst = 0x0102;
    rig.hero->gibActive[Player::c_boneCount + 1] = true;
    rig.hero->doubleJumpAllowed = true;
    uint8_t record[Player::c_recordSize];
    rig.hero->WriteRecord(record);
    // Copies the bytes out instead of casting the pointer, because a byte array gives no promise
    // of alignment for wider types.
    auto i32 = [&](size_t at)
    {
        int32_t v;
        std::memcpy(&v, record + at, 4);
        return v;
    };
    auto f32 = [&](size_t at)
    {
        float v;
        std::memcpy(&v, record + at, 4);
        return v;
    };
    EXPECT_EQ(f32(8), -150.0f);
    EXPECT_EQ(f32(12), 12.5f);
    EXPECT_EQ(i32(48), static_cast<int32_t>(0xFFFFFFFFu)); // the tint, white
    EXPECT_EQ(f32(76), -1.0f);                             // reload timer: ready
    EXPECT_EQ(i32(120), 2);
    EXPECT_EQ(i32(248), 4);
    EXPECT_EQ(i32(272), 2);
    EXPECT_EQ(i32(276), 37);
    EXPECT_EQ(record[280], 0x02);
    EXPECT_EQ(record[281], 0x01);
    EXPECT_EQ(f32(284), 9000.0f);
    EXPECT_EQ(record[219], 1);
    EXPECT_EQ(record[316], 1);
    // The array starts uninitialised, so zeros in these gaps have to be written by WriteRecord;
    // otherwise equal states could give different records.
    for (size_t pad : {243u, 253u, 254u, 255u, 282u, 283u, 301u, 309u, 317u, 318u, 319u})
        EXPECT_EQ(record[pad], 0) << pad;
    EXPECT_FALSE(rig.hero->SaveState(nullptr));
}

TEST(PlayerRecord, SaveStateWritesTheRecordInOneWriteAndReportsAFailedOne)
{
    HeroRig rig;
    uint8_t record[Player::c_recordSize];
    rig.hero->WriteRecord(record);
    // The second budget is too small for the record, whose last checked byte is at offset 319. The
    // save must then report failure and leave nothing written, not a partial record.
    for (unsigned budget : {1024u, 319u})
    {
        SCOPED_TRACE(budget);
        ActorsTest::BudgetFileSystem fs(budget);
        Plinth::File file("state", Plinth::FileOpenMode::Write, 0);
        ASSERT_TRUE(file.Open(&fs));
        const bool fits = budget >= Player::c_recordSize;
        EXPECT_EQ(rig.hero->SaveState(&file), fits);
        EXPECT_EQ(fs.written, fits ? std::string(reinterpret_cast<const char*>(record), sizeof record) : "");
    }
}

TEST(PlayerInit, TheBladesRunDressesTheCharacterInTheBladesCostume)
{
    // The blades first, so that the normal costume must be put back.
    struct Case
    {
        int weapon;
        int variation;
    };
    for (const Case& c : {Case{8, PlayerCosmetics::VARIATION_ZESTREL}, Case{0, PlayerCosmetics::VARIATION_NORMAL}})
    {
        HeroRig rig;
        rig.game.GetServices().SetRunWeapon(c.weapon, false);
        // The rig's constructor has already run Init, so it is run again for the newly set weapon
        // to take effect.
        rig.hero->Init(nullptr);
        EXPECT_EQ(PlayerCosmetics::GetCharacterVariation(), c.variation) << "weapon " << c.weapon;
    }
    EconomyTest::ResetEconomy();
}

TEST(HeroFacts, TheLevelReadsAndSetsTheCurrentHero)
{
    HeroRig rig;
    EXPECT_EQ(Hero::GetHearts(), 30);
    Hero::SetHearts(2, 5);
    EXPECT_EQ(rig.hero->lives, 2);
    EXPECT_EQ(rig.hero->livesCap, 5);
    rig.hero->weapon.type = 5;
    rig.hero->weapon.roundCount = 7;
    EXPECT_EQ(Hero::GetWeapon(), 5);
    EXPECT_FLOAT_EQ(Hero::GetFuel(), 7.0f);
    EXPECT_TRUE(Hero::HasNeverFired());
    EXPECT_TRUE(Hero::HasNeverBeenHurt());
    Hero::SetDrawOnTop(true);
    Hero::SetTint(Colour::Red);
    EXPECT_TRUE(Hero::GetDrawOnTop());
    // Hero::SetTint changes the silhouette colour, not the tint that blinks during immunity.
    EXPECT_EQ(rig.hero->silhouetteColour.PlatformColour(), Colour::Red.PlatformColour());
    Hero::SetTransitioning();
    EXPECT_EQ(rig.hero->currentState, Player::StateTransition);
    Hero::StartSteam();
    EXPECT_TRUE(rig.hero->steamActive);
    Hero::ShowTeleport();
    EXPECT_TRUE(rig.hero->teleportShowing);
    EXPECT_TRUE(rig.Played(PlayerEffect::TeleportSizzle));
    // Starting over returns him to Run and hides the teleport but keeps his lives at 2, so it is
    // not a refill.
    Hero::ReInit();
    EXPECT_EQ(rig.hero->currentState, Player::StateRun);
    EXPECT_FALSE(rig.hero->teleportShowing);
    EXPECT_EQ(rig.hero->lives, 2);
}
} // namespace
