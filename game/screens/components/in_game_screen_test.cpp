// The hero's magnet and bubble and the combo blades against a real in-game screen, through the
// screens' own answers rather than a recorder: the magnet's icon jumps to the hero's anchor and
// plays its rise, its fade-out reaches the same icon through the content's other spelling of the
// screen, the bubble shows and plays its reveal, and each blade shows in its own anchor with its
// trail until it goes.

#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/component.h"
#include "game/run/actors/combo_blade.h"
#include "game/run/actors/player_combat_test_support.h"
#include "game/run/actors/player_powerups.h"
#include "game/screens/components/component_actor.h"
#include "game/screens/game_screens.h"
#include "game/screens/screens_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace Plinth;

class InGameScreen : public ScreensTest::ScreensFixture
{
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        UIComponentAnimation::InstallFactory();
        rig = std::make_unique<CombatTest::HeroRig>();
        // The program's screens in place of the rig's recorder.
        ScreensInstall();

        screen = LoadScreen("ComponentScreen", "InGame", {}, _Vector2<float>(1000.0f, 500.0f));
        ASSERT_NE(screen, nullptr);
        anchor = Visual(screen, "PlayerAnchor");
        anchor->SetPosition(_Vector3<float>(300.0f, 200.0f, 0.0f));
        icon = Visual(screen, "MagnetIcon");
        icon->SetPosition(_Vector3<float>(900.0f, 40.0f, 0.0f));
        icon->SetColour(Colour(0x00FFFFFFu));
        for (const char* name : {"magnet_up", "magnet_out"})
            Animate(*icon, name);
        bubble = Visual(screen, "invincibility");
        for (const char* name : {"revealBubble", "invincibility", "hideBubble"})
            Animate(*bubble, name);
        bubble->SetEnabled(false);
        for (int i = 0; i < 4; ++i)
        {
            const std::string id = "Combo" + std::to_string(i + 1);
            blades[i] = static_cast<ComponentActor*>(
                manager.CreateComponent(screen, AsciiString("ComponentActor"), AsciiString(id.c_str())));
            ASSERT_NE(blades[i], nullptr);
            blades[i]->FinishLoading(true);
            trails[i] = Visual(blades[i], "Trail");
            trails[i]->SetEnabled(false);
        }
        screen->SetEnabled(true);
        Frame();
    }
    void TearDown() override
    {
        rig.reset();
        ScreensFixture::TearDown();
    }

    ComponentVisual* Visual(Component* parent, const char* id)
    {
        auto* made = static_cast<ComponentVisual*>(
            manager.CreateComponent(parent, AsciiString("ComponentVisual"), AsciiString(id)));
        EXPECT_NE(made, nullptr) << id;
        if (made != nullptr)
            made->FinishLoading(true);
        return made;
    }
    // A second-long fade, so that a started animation is still playing a frame later.
    static void Animate(Component& component, const char* name)
    {
        UIComponentAnimation* animation = UIComponentAnimation::FromAnimation(
            component.AddAnimation(Component::AnimationName(name), 0, AsciiString("")));
        ASSERT_NE(animation, nullptr);
        UIAnimationTrack<float>& track = animation->GetOrCreateAnimationTrack<float>(AsciiString("alpha"));
        for (const auto& key : {std::pair<uint32_t, float>{0, 0.0f}, {1000, 1.0f}})
        {
            track.GetData().AddKeyFrame(UIValueKeyFrame<float>(key.first, key.second, UIAnimationLerp::Linear));
            animation->GetData().KeyframeAdded(key.first);
        }
    }
    static bool Playing(Component& component, const char* name)
    {
        return component.IsAnimationPlaying(AsciiString(name), true);
    }

    std::unique_ptr<CombatTest::HeroRig> rig;
    ComponentScreenWidget* screen = nullptr;
    ComponentVisual* anchor = nullptr;
    ComponentVisual* icon = nullptr;
    ComponentVisual* bubble = nullptr;
    ComponentActor* blades[4] = {};
    ComponentVisual* trails[4] = {};
};

TEST_F(InGameScreen, TheMagnetsIconJumpsToTheHeroRisesAndFadesOutThroughEitherSpelling)
{
    Player& hero = rig->Hero();
    hero.StartMegaMagnet(rig->game, 15.0f);
    const _Vector3<float> at = icon->GetAbsolutePosition();
    const _Vector3<float> target = anchor->GetAbsolutePosition();
    EXPECT_FLOAT_EQ(at.x, target.x);
    EXPECT_FLOAT_EQ(at.y, target.y);
    EXPECT_EQ(icon->GetColour().PlatformColour(), 0xFFFFFFFFu);
    EXPECT_TRUE(Playing(*icon, "magnet_up"));

    // Past the point where its strength drops below one, the run asks for the fade-out by the
    // screen's other spelling, which must still find the icon.
    auto& magnet = static_cast<MegaMagnet&>(*hero.magnet);
    const float distance = static_cast<float>(rig->level->GetAbsoluteDistance());
    magnet.startDistance = distance - 500.0f * (1.0f - 1.2f / 15.0f);
    magnet.Update(rig->game);
    magnet.startDistance = distance - 500.0f * (1.0f - 0.9f / 15.0f);
    magnet.Update(rig->game);
    EXPECT_TRUE(Playing(*icon, "magnet_out"));
}

TEST_F(InGameScreen, TheBubbleShowsWithItsRevealAndHidesWhenTheHeroDies)
{
    Player& hero = rig->Hero();
    ASSERT_FALSE(bubble->IsEnabled());
    hero.StartIncredibubble(rig->game, 15.0f);
    EXPECT_TRUE(bubble->IsEnabled());
    EXPECT_TRUE(Playing(*bubble, "revealBubble") || Playing(*bubble, "invincibility"));

    hero.lives = 0;
    hero.bubble->Update(rig->game);
    EXPECT_TRUE(Playing(*bubble, "hideBubble"));
}

TEST_F(InGameScreen, EachBladeShowsInItsOwnAnchorWithItsTrailUntilItGoes)
{
    ComboBlade* made[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        made[i] = static_cast<ComboBlade*>(ActorManager::Create(ActorComboBlade));
        ASSERT_NE(made[i], nullptr);
        made[i]->position = _Vector2<float>(100.0f * static_cast<float>(i), 0.0f);
        made[i]->Init(_Vector2<float>(100.0f, 0.0f), i);
    }
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(blades[i]->GetActor(), made[i]);
        EXPECT_TRUE(trails[i]->IsEnabled());
    }

    made[2]->Destroy();
    EXPECT_EQ(blades[2]->GetActor(), nullptr);
    EXPECT_EQ(blades[1]->GetActor(), made[1]);
    // The anchor's trail is left as it was when the blade goes: the next blade sets it.
    EXPECT_TRUE(trails[2]->IsEnabled());
}
} // namespace
