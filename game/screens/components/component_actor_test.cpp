/*
 * Checks both directions in which an anchor and its actor can be tied, the release of a freed
 * actor, and the binding by path that the screens offer. The fixture sets up an actor heap, a
 * camera and a panel that is not at the origin, so a mix-up of local and screen coordinates
 * changes the result. Tests make anchors with MakeAnchor, link actors with Add and let Frame run
 * the updates.
 */
#include "game/screens/components/component_actor.h"

#include "game/core/game_camera.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_test_support.h"
#include "game/screens/game_screens.h"
#include "game/screens/screens_test_support.h"

#include <gtest/gtest.h>

namespace
{
using namespace Plinth;
using ActorsTest::FixtureActor;

// A 1000 × 500 UI screen over a camera whose 500 × 250 world view starts at world (100, -50), so a
// world point (x, y) shows at UI ((x - 100) × 2, (-y + 50) × 2). The anchors stand in a panel at
// (40, 30) of a full-viewport screen.
class ActorAnchor : public ScreensTest::ScreensFixture
{
protected:
    // The heap exists before the actor manager is started and actors are made; TearDown takes them
    // down the other way round.
    void SetUp() override
    {
        ScreensFixture::SetUp();
        Actor::HeapCreate(Actor::c_heapSize);
        ActorManager::Init();
        camera.InitOrtho(-1.0f, 1000.0f, PlinthRectangleT<float>(0.0f, 0.0f, 500.0f, 250.0f));
        // The position is the centre of the 500 × 250 view: 350 - 250 = 100 and 75 - 125 = -50
        // give its start.
        camera.SetPosition(_Vector3<float>(350.0f, 75.0f, 0.0f));
        GameCamera::SetActive(&camera);
        screen = LoadScreen("ComponentScreen", "InGame", {}, _Vector2<float>(1000.0f, 500.0f));
        panel = static_cast<ComponentVisual*>(
            manager.CreateComponent(screen, AsciiString("ComponentVisual"), AsciiString("Panel")));
        panel->SetPosition(_Vector3<float>(40.0f, 30.0f, 0.0f));
        panel->FinishLoading(true);
        screen->SetEnabled(true);
    }
    void TearDown() override
    {
        // The camera is a member of the fixture, so the global pointer to it must not outlast the
        // test.
        GameCamera::SetActive(nullptr);
        ActorManager::Deinit();
        Actor::HeapDestroy();
        ScreensFixture::TearDown();
    }
    ComponentActor* MakeAnchor(const char* id, bool track)
    {
        auto* anchor = static_cast<ComponentActor*>(
            manager.CreateComponent(panel, AsciiString("ComponentActor"), AsciiString(id)));
        EXPECT_NE(anchor, nullptr);
        // The direction is set before loading finishes, as a property read from a layout would be.
        Set(*anchor, "trackActorPosition", track);
        anchor->FinishLoading(true);
        return anchor;
    }
    // Returns null when the manager does not take the actor, which the tests check before they use
    // it.
    FixtureActor* Add()
    {
        FixtureActor* actor = FixtureActor::Make(3);
        return ActorManager::Link(actor) ? actor : nullptr;
    }

    GameCamera camera;
    ComponentScreenWidget* screen = nullptr;
    ComponentVisual* panel = nullptr;
};

TEST_F(ActorAnchor, TheCameraConvertsBothWays)
{
    // (300 - 100) × 2 = 400 and (-0 + 50) × 2 = 100.
    const _Vector2<float> ui = camera.ConvertWorldToUI(_Vector2<float>(300.0f, 0.0f));
    EXPECT_FLOAT_EQ(ui.x, 400.0f);
    EXPECT_FLOAT_EQ(ui.y, 100.0f);
    const _Vector2<float> back = camera.ConvertUIToWorld(ui);
    EXPECT_FLOAT_EQ(back.x, 300.0f);
    EXPECT_FLOAT_EQ(back.y, 0.0f);
}

TEST_F(ActorAnchor, AComponentFollowsItsActorAndAnActorItsComponent)
{
    FixtureActor* hero = Add();
    FixtureActor* blade = Add();
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(blade, nullptr);
    hero->position = _Vector2<float>(300.0f, 0.0f);
    ComponentActor* follower = MakeAnchor("Follower", true);
    // The z of 9 is there to be overwritten: a follower is placed at z 0 on each update.
    follower->SetPosition(_Vector3<float>(1.0f, 2.0f, 9.0f));
    follower->SetActor(hero);
    ComponentActor* placer = MakeAnchor("Combo1", false);
    // Within the panel at (40, 30) this is (200, 100) on screen, which is world (200, 0) for the
    // blade.
    placer->SetPosition(_Vector3<float>(160.0f, 70.0f, 0.0f));
    placer->SetActor(blade);
    // An anchor that tracks but has no actor must keep the position it was given, z included.
    ComponentActor* unbound = MakeAnchor("Idle", true);
    unbound->SetPosition(_Vector3<float>(5.0f, 6.0f, 7.0f));
    Frame();
    Frame();

    // Compared on screen, because the follower's own position is relative to the panel: the hero
    // shows at (400, 100), so the local position is (360, 70).
    const _Vector2<float> shown = follower->ClientToScreen(_Vector2<float>(0.0f, 0.0f));
    const _Vector2<float> expected = camera.ConvertWorldToUI(hero->position);
    EXPECT_NEAR(shown.x, expected.x, 0.01f);
    EXPECT_NEAR(shown.y, expected.y, 0.01f);
    EXPECT_EQ(follower->GetPosition().z, 0.0f);

    const _Vector3<float> at = placer->GetAbsolutePosition();
    const _Vector2<float> world = camera.ConvertUIToWorld(_Vector2<float>(at.x, at.y));
    EXPECT_NEAR(blade->position.x, world.x, 0.01f);
    EXPECT_NEAR(blade->position.y, world.y, 0.01f);

    EXPECT_EQ(unbound->GetPosition().x, 5.0f);
    EXPECT_EQ(unbound->GetPosition().z, 7.0f);
}

TEST_F(ActorAnchor, AnActorFreedWhileBoundIsLetGo)
{
    FixtureActor* blade = Add();
    ASSERT_NE(blade, nullptr);
    ComponentActor* placer = MakeAnchor("Combo2", false);
    placer->SetActor(blade);
    // This first update shows that an actor the manager still holds is kept.
    Frame();
    EXPECT_EQ(placer->GetActor(), blade);
    // A restart frees every actor under the screen; the next UI update must not write into it.
    ActorManager::Clear();
    Frame();
    EXPECT_EQ(placer->GetActor(), nullptr);
}

// Binds through ScreensInterface, where a path names the anchor. The last argument of
// ShowActorInComponent also decides whether the child "Trail" is enabled: 1 enables it, 0 and -1
// do not.
TEST_F(ActorAnchor, TheScreensBindAndShowActorsByPath)
{
    ScreensInterface screens;
    FixtureActor* blade = Add();
    ComponentActor* combo = MakeAnchor("Combo3", true);
    Component* trail = manager.CreateComponent(combo, AsciiString("ComponentVisual"), AsciiString("Trail"));
    screens.ShowActorInComponent(".InGame@Combo3", blade, 1);
    EXPECT_EQ(combo->GetActor(), blade);
    EXPECT_TRUE(trail->IsEnabled());
    // A null actor detaches the one bound before.
    screens.ShowActorInComponent(".InGame@Combo3", nullptr, 0);
    EXPECT_EQ(combo->GetActor(), nullptr);
    EXPECT_FALSE(trail->IsEnabled());
    screens.ShowActorInComponent(".InGame@Combo3", blade, -1);
    EXPECT_FALSE(trail->IsEnabled());
    // A path to a component of another kind, or to nothing, binds nothing.
    screens.ShowActorInComponent(".InGame@Panel", blade, 1);
    // No "MainMenu" screen is loaded yet, so the path finds nothing; the same call succeeds below,
    // once that screen has a "PortalPos".
    EXPECT_FALSE(screens.BindMenuActor("@PortalPos", blade));
    LoadScreen("ComponentScreen", "MainMenu");
    Component* menu = manager.GetRootComponent()->FindChildComponent(AsciiString("MainMenu"));
    auto* portal = static_cast<ComponentActor*>(
        manager.CreateComponent(menu, AsciiString("ComponentActor"), AsciiString("PortalPos")));
    EXPECT_TRUE(screens.BindMenuActor("@PortalPos", blade));
    EXPECT_EQ(portal->GetActor(), blade);
}
} // namespace
