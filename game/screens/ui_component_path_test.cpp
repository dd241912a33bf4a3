/*
 * Checks when a path binds, when it lets go and which queries trust the cache rather than the
 * tree. Each test loads a small screen through the fixture, resolves paths against it, then
 * deletes, moves or retargets something and compares IsBound, isValid, isLoaded and get().
 */
#include "game/screens/ui_component_path.h"

#include "engine/ui/core/component_visual.h"
#include "engine/ui/widgets/component_text.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
using namespace Plinth;

// Made before any screen exists, as the game's file-level constants are.
UIComponentPath g_magnet(".InGame@MagnetIcon");

class PathFixture : public WidgetTest::WidgetFixture
{
protected:
    // Builds screen, then Panel, then MagnetIcon and Text2 as siblings. The tests' paths leave
    // Panel out, so ".InGame@MagnetIcon" has to match below the screen's direct children.
    ComponentScreenWidget* LoadInGame(const char* id = "InGame")
    {
        ComponentScreenWidget* screen = LoadScreen("ComponentScreen", id);
        Component* panel = manager.CreateComponent(screen, AsciiString("ComponentVisual"), AsciiString("Panel"));
        manager.CreateComponent(panel, AsciiString("ComponentVisual"), AsciiString("MagnetIcon"));
        manager.CreateComponent(panel, AsciiString("ComponentText"), AsciiString("Text2"));
        return screen;
    }
    void Delete(Component* component)
    {
        manager.DeleteComponent(component);
        // Flushing makes the destruction happen now, so the caller can check weak references on
        // its next line.
        GameCore::Internal::FlushEntityDeleteQueue();
    }
};

TEST_F(PathFixture, BindsWhenTheScreenLoadsAndLetsGoWhenItIsRemoved)
{
    // The path outlives a single test run, so a binding left from before is dropped first.
    g_magnet.ForceRefresh();
    EXPECT_EQ(g_magnet.get(), nullptr);
    EXPECT_FALSE(g_magnet.isValid());

    ComponentScreenWidget* first = LoadInGame();
    Component* icon = g_magnet.get();
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->GetId().EqualsI(AsciiString("MagnetIcon")));
    EXPECT_TRUE(g_magnet.IsBound());
    EXPECT_EQ(g_magnet.get(), icon);

    Delete(first);
    // Asked before get(), so it shows that the destruction itself emptied the reference, not a
    // failed lookup.
    EXPECT_FALSE(g_magnet.IsBound());
    EXPECT_EQ(g_magnet.get(), nullptr);

    // A newer screen of the same name: the path finds its component, never the destroyed one.
    LoadInGame();
    Component* newer = g_magnet.get();
    ASSERT_NE(newer, nullptr);
    EXPECT_TRUE(g_magnet.isLoaded());
}

TEST_F(PathFixture, FormedPathsStartEmptyAndCopiesKeepTheirOwnBinding)
{
    LoadInGame();
    UIComponentPath screen(".InGame");
    // Binding the left operand first gives the IsBound check on the joined path something to
    // disprove.
    ASSERT_NE(screen.get(), nullptr);

    // Neither operator copies the cache: each formed path looks itself up.
    const UIComponentPath joined = screen + UIComponentPath("@MagnetIcon");
    EXPECT_STREQ(joined.c_str(), ".InGame@MagnetIcon");
    EXPECT_FALSE(joined.IsBound());
    const UIComponentPath indexed = UIComponentPath(".InGame@Text")[2];
    EXPECT_STREQ(indexed.c_str(), ".InGame@Text2");
    EXPECT_FALSE(indexed.IsBound());
    EXPECT_STREQ(UIComponentPath("A")[-3].c_str(), "A-3");

    // On the heap so that it can be destroyed before its copy. The text says ".Ingame" while the
    // screen is "InGame", so this lookup also relies on case being ignored.
    UIComponentPath* original = new UIComponentPath(".Ingame@MagnetIcon");
    Component* icon = original->get();
    ASSERT_NE(icon, nullptr);
    UIComponentPath copy(*original);
    EXPECT_TRUE(copy.IsBound());
    delete original;
    EXPECT_TRUE(copy.IsBound());
    EXPECT_EQ(copy.get(), icon);

    UIComponentPath moved(std::move(copy));
    EXPECT_TRUE(moved.isValid());
    EXPECT_EQ(moved.get(), icon);
}

TEST_F(PathFixture, ValidAnswersFromTheCacheAndLoadedFromTheTree)
{
    LoadInGame();
    UIComponentPath path(".InGame@MagnetIcon");
    Component* icon = path.get();
    ASSERT_NE(icon, nullptr);
    // Moved out of the screen, the component no longer lies at its path, yet the binding holds.
    icon->DetachFromParent(GameCore::HierarchyChangeReason::Detach);
    // Attached to the root, the icon is still in the tree but no longer under InGame, which is
    // what makes the two queries disagree.
    manager.GetRootComponent()->AddChild(icon, GameCore::HierarchyChangeReason::Detach);
    EXPECT_FALSE(path.isLoaded());
    EXPECT_TRUE(path.isValid());
    path.ForceRefresh();
    EXPECT_FALSE(path.isValid());
    EXPECT_EQ(path.get(), nullptr);
}

TEST_F(PathFixture, TypedLookupsRefuseOtherKindsAndTheEmptyTextNamesNothing)
{
    LoadInGame();
    UIComponentPath text(".InGame@Text2");
    EXPECT_NE(text.getText(), nullptr);
    // A text component also passes as a visual because the cast accepts base kinds; the button
    // cast below fails on the same bound component.
    EXPECT_NE(text.getVisual(), nullptr);
    EXPECT_EQ(text.getButton(), nullptr);
    UIComponentPath icon(".InGame@MagnetIcon");
    EXPECT_EQ(icon.getText(), nullptr);

    for (const char* empty : {"", static_cast<const char*>(nullptr)})
    {
        UIComponentPath path(empty);
        EXPECT_EQ(path.get(), nullptr);
        EXPECT_FALSE(path.isLoaded());
    }

    // Assigning a text replaces the path and empties its cache.
    UIComponentPath target(".InGame@MagnetIcon");
    ASSERT_NE(target.get(), nullptr);
    target = ".InGame@Text2";
    EXPECT_FALSE(target.IsBound());
    // A stale binding would show here: MagnetIcon is not a text, so the cast would give null.
    EXPECT_NE(target.getText(), nullptr);
}
} // namespace
