// The magnet and the bubble: their strength by distance, the magnet's wobble and halo, how both
// end with the hero's death, and the screens' calls they make.

#include "game/run/actors/player_powerups.h"

#include "game/run/actors/player_combat_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using CombatTest::HeroRig;

class PlayerPowerups : public ::testing::Test
{
protected:
    HeroRig rig;
    // Bound from rig, so rig has to be declared first: members are initialised in the order of
    // declaration.
    Player& hero = rig.Hero();

    float Distance() const { return static_cast<float>(rig.level->GetAbsoluteDistance()); }
    // Moves a running visual's start so the run seems to have covered `travelled` since it began.
    void Travelled(PowerupVisual& visual, float travelled) { visual.startDistance = Distance() - travelled; }
};

TEST_F(PlayerPowerups, TheHeroMakesOneOfEachThatNeverStarted)
{
    ASSERT_EQ(hero.powerupVisuals.size(), 2u);
    EXPECT_STREQ(hero.powerupVisuals[0]->GetName(), "MegaMagnet");
    EXPECT_STREQ(hero.powerupVisuals[1]->GetName(), "Incredibubble");
    // The raw pointers must name the very objects in the list, not copies, since the list is what
    // keeps them alive.
    EXPECT_EQ(hero.magnet, hero.powerupVisuals[0].GetPtr());
    EXPECT_EQ(hero.bubble, hero.powerupVisuals[1].GetPtr());
    for (const auto& visual : hero.powerupVisuals)
    {
        EXPECT_EQ(visual->level, 0.0f);
        // A fresh visual counts as killed, so a dying hero does not end an effect that was not
        // running.
        EXPECT_TRUE(visual->IsKilled());
    }
    EXPECT_FALSE(hero.HasMagnet());
    EXPECT_FALSE(hero.HasIncredibubble());
}

TEST_F(PlayerPowerups, TheBubbleRunsOutOverItsDistance)
{
    hero.StartIncredibubble(rig.game, 15.0f);
    PowerupVisual& bubble = *hero.bubble;
    EXPECT_EQ(bubble.distance, 500.0f);
    EXPECT_FALSE(bubble.IsKilled());

    // Over 500 units, 250 leaves half of 15, or 7.5, and 475 leaves a twentieth, or 0.75. The last
    // row is below 1, where the song is already fading, yet the bubble must still protect.
    const struct
    {
        float travelled;
        float level;
    } table[] = {{0.0f, 15.0f}, {250.0f, 7.5f}, {475.0f, 0.75f}};
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.travelled);
        // Counted back from the present distance, so the rows do not add up.
        Travelled(bubble, row.travelled);
        bubble.Update(rig.game);
        EXPECT_FLOAT_EQ(bubble.level, row.level);
        EXPECT_TRUE(hero.HasIncredibubble());
    }
    Travelled(bubble, 500.0f);
    // The update that brings the level to 0 also has to kill the bubble; no further frame is run
    // before the checks.
    bubble.Update(rig.game);
    EXPECT_FLOAT_EQ(bubble.level, 0.0f);
    EXPECT_TRUE(bubble.IsKilled());
    EXPECT_FALSE(hero.HasIncredibubble());
    EXPECT_EQ(hero.DistLeftOnIncredibubble(rig.game), 0);
}

TEST_F(PlayerPowerups, TheOnlineSettingsSetTheDistances)
{
    // The bubble's distance is not a number: the default.
    ASSERT_TRUE(EconomyTest::LoadOnlineSettings(
        R"({"powerups": {"magnet": {"distance": 200}, "bubble": {"distance": "far"}}})"));

    // The settings must be loaded before these starts, because the distance is read once, in Init.
    hero.StartMegaMagnet(rig.game, 15.0f);
    hero.StartIncredibubble(rig.game, 15.0f);
    EXPECT_EQ(hero.magnet->distance, 200.0f);
    EXPECT_EQ(hero.bubble->distance, 500.0f);
}

TEST_F(PlayerPowerups, TheMagnetWobblesOutOnceItsLevelDropsBelowOne)
{
    // Both spellings of the icon are listed: the start asks for one, the way out for the other.
    rig.screens.existing = {".InGame@MagnetIcon", ".InGame@PlayerAnchor", ".Ingame@MagnetIcon"};
    hero.StartMegaMagnet(rig.game, 15.0f);
    auto& magnet = static_cast<MegaMagnet&>(*hero.magnet);
    EXPECT_TRUE(rig.screens.Saw(".InGame@MagnetIcon", "to .InGame@PlayerAnchor"));
    EXPECT_TRUE(rig.screens.Saw(".InGame@MagnetIcon", "magnet_up"));
    EXPECT_TRUE(rig.Played(145)); // "magnet_loop"

    // Growing towards full size while strong.
    Travelled(magnet, 0.0f);
    magnet.Update(rig.game);
    EXPECT_FLOAT_EQ(magnet.scale, 0.05f);
    EXPECT_FLOAT_EQ(magnet.spin, 2.0f);

    // 1.2 then 0.9: one "magnet_out", then the wobble.
    Travelled(magnet, 500.0f * (1.0f - 1.2f / 15.0f));
    // This update at 1.2 is needed so that the next one sees the level cross 1. In distance, 1.2
    // is 460 travelled and 0.9 is 470.
    magnet.Update(rig.game);
    Travelled(magnet, 500.0f * (1.0f - 0.9f / 15.0f));
    magnet.Update(rig.game);
    EXPECT_NEAR(magnet.level, 0.9f, 1e-4f);
    const float e = (magnet.level + 1.0f) * 0.5f;
    EXPECT_NEAR(magnet.scale, e * (0.7f * std::sin(-12.56f * e * e * e) + 1.0f), 1e-5f);
    Travelled(magnet, 500.0f * (1.0f - 0.5f / 15.0f));
    // A second update below 1, to show that "magnet_out" is not played again.
    magnet.Update(rig.game);
    EXPECT_EQ(rig.screens.Count(".Ingame@MagnetIcon", "magnet_out"), 1);
    EXPECT_TRUE(hero.HasMagnet());
}

TEST_F(PlayerPowerups, ADeadHerosHaloShrinksAndTheMagnetEnds)
{
    hero.StartMegaMagnet(rig.game, 15.0f);
    auto& magnet = static_cast<MegaMagnet&>(*hero.magnet);
    // Chosen to fall between the 0.1 steps, so the last step, from 0.05, would go below zero
    // without the clamp.
    magnet.scale = 0.35f;
    // Running out of lives is enough by itself; the state is not set to dead here.
    hero.lives = 0;
    magnet.Update(rig.game);
    EXPECT_FLOAT_EQ(magnet.scale, 0.25f);
    EXPECT_TRUE(magnet.IsKilled());
    // The level stays where the death left it; the halo keeps shrinking to nothing.
    for (int i = 0; i < 5; ++i)
        magnet.Update(rig.game);
    EXPECT_FLOAT_EQ(magnet.scale, 0.0f);
    // The branch for a dead hero returns before the level is recomputed.
    EXPECT_FLOAT_EQ(magnet.level, 15.0f);
}

TEST_F(PlayerPowerups, TheBubbleHidesWhenTheHeroDies)
{
    rig.screens.existing = {".InGame@invincibility"};
    hero.StartIncredibubble(rig.game, 15.0f);
    EXPECT_TRUE(rig.screens.Saw(".InGame@invincibility", "revealBubble"));
    EXPECT_TRUE(rig.screens.Saw(".InGame@invincibility", "invincibility"));
    // The other way to be dead: the state alone, with the lives untouched.
    hero.currentState = Player::StateDead;
    hero.bubble->Update(rig.game);
    EXPECT_TRUE(hero.bubble->IsKilled());
    EXPECT_TRUE(rig.screens.Saw(".InGame@invincibility", "hideBubble"));
    // Death leaves the level above 0, so the zero here has to come from the bubble having been
    // killed.
    EXPECT_EQ(hero.DistLeftOnIncredibubble(rig.game), 0);
}

} // namespace
