/*
 * Builds a small tree of one screen, one panel and two overlapping buttons, and checks which
 * components a point, a key or a touch event reaches, how focus is let go and how a component
 * prints itself. The tests mostly change one switch or rectangle on a fresh Tree and compare the
 * ids found, in order, with a literal list. Hit tests read cached bounds, so a changed rectangle
 * counts only after the bounds are refreshed by hand. The areas share the tree's log, which must
 * stay empty where no event may be heard.
 */
#include "engine/ui/core/component.h"

#include "engine/ui/core/touch_area_fixture.h"
#include "engine/ui/core/user_interface_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::InputFixture;
using Lines = std::vector<std::string>;

// Keeps the order of the list, since the tests compare order as well as content.
std::vector<std::string> Ids(const std::vector<Component*>& list)
{
    std::vector<std::string> out;
    for (const Component* c : list)
        out.push_back(c->GetId()._GetPtr());
    return out;
}

// A screen of 100 x 100 with a panel holding two buttons; the bounds as the update leaves them.
struct Tree
{
    // All rectangles are in screen coordinates, the buttons' too: A covers 10 to 30 and B 20 to
    // 40, so they overlap from 20 to 30 and (25, 25) lies in both.
    Tree()
    {
        screen = Make<TouchScreen>(nullptr, "Screen");
        screen->SetViewport(100.0f, 100.0f);
        panel = MakeArea(screen, "Panel", 10, 10, 50, 50, &log);
        a = MakeArea(panel, "A", 10, 10, 30, 30, &log);
        b = MakeArea(panel, "B", 20, 20, 40, 40, &log);
        RefreshCachedBounds(screen);
    }
    ~Tree() { GameCore::DestroyEntity(screen); }

    std::vector<std::string> Touched(float x, float y)
    {
        std::vector<Component*> list;
        screen->FindTouchedComponents(_Vector2<float>(x, y), list);
        return Ids(list);
    }

    // The areas are given the address of this log, so a Tree must stay where it was built; a copy
    // would also destroy the same screen again. The destructor body runs before the members go, so
    // the log is still there while the screen is destroyed.
    Lines log;
    TouchScreen* screen = nullptr;
    TouchArea* panel = nullptr;
    TouchArea* a = nullptr;
    TouchArea* b = nullptr;
};

TEST(ComponentInput, TheTouchedListRunsFromTheBottomToTheTopmost)
{
    Tree tree;
    EXPECT_EQ(tree.Touched(25, 25), (Lines{"Screen", "Panel", "A", "B"}));
    EXPECT_EQ(tree.Touched(12, 12), (Lines{"Screen", "Panel", "A"}));
    EXPECT_EQ(tree.Touched(80, 80), (Lines{"Screen"}));
    // Edges count as inside; just past them does not.
    EXPECT_EQ(tree.Touched(40, 40), (Lines{"Screen", "Panel", "B"}));
    // B ends at 40 and the panel at 50, so only the button is lost.
    EXPECT_EQ(tree.Touched(40.01f, 25), (Lines{"Screen", "Panel"}));
    // Outside the screen's clipping outline nothing is hit, whatever the rectangles say.
    tree.a->SetRect(-20, -20, 30, 30);
    RefreshCachedBounds(tree.screen);
    EXPECT_EQ(tree.Touched(-5, -5), Lines{});

    // A higher draw layer goes above what follows it in tree order.
    tree.a->SetResolvedDrawLayer(4);
    // A now reaches from -20 to 30, so (25, 25) still lies in both buttons; the layer alone turns
    // the end of the list from A, B into B, A.
    EXPECT_EQ(tree.Touched(25, 25), (Lines{"Screen", "Panel", "B", "A"}));
}

TEST(ComponentInput, ComponentsThatMayNotTakeInputAreLeftOutWithTheirSubtrees)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table may not capture anything.
        void (*apply)(Tree&);
        Lines touched;
    };
    const Case cases[] = {
        {"panel input off", [](Tree& t) { t.panel->SetInputEnabled(false); }, {"Screen"}},
        {"panel hidden", [](Tree& t) { t.panel->SetVisible(false); }, {"Screen"}},
        {"panel disabled", [](Tree& t) { t.panel->SetEnabled(false); }, {"Screen"}},
        {"button input off", [](Tree& t) { t.b->SetInputEnabled(false); }, {"Screen", "Panel", "A"}},
        // Bounds are pruned by the parent's: a child outside them is never found.
        {"panel bounds miss", [](Tree& t) { t.panel->SetCachedBounds(0, 0, 5, 5); }, {"Screen"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new tree for each case, so that no change carries over into the next.
        Tree tree;
        c.apply(tree);
        // The untouched tree gives all four ids at this point, so what a list lacks is what its
        // case took away. With the panel's bounds cut to 0 to 5, both buttons go too, though their
        // own bounds still hold the point.
        EXPECT_EQ(tree.Touched(25, 25), c.touched);
    }
    // Under a parent with input off, a child with its own switch on still hears nothing.
    Tree tree;
    tree.panel->SetInputEnabled(false);
    EXPECT_FALSE(tree.a->GetIsInputEnabled());
    // Sent straight to A without a hit test, so the refusal comes from the send itself: it returns
    // false and no handler writes to the log.
    EXPECT_FALSE(tree.a->SendTouchDownEvent(_Vector2<float>(25, 25), false));
    EXPECT_EQ(tree.log, Lines{});
}
} // namespace

TEST(ComponentInput, ABlockingComponentIsFoundOnlyWhereItsAreaIs)
{
    Tree tree;
    tree.b->blocks = true;
    const Component* found = nullptr;
    // (35, 35) lies in B but past A, which ends at 30.
    EXPECT_TRUE(tree.screen->PointInsideBlockingComponent(_Vector2<float>(35, 35), &found));
    EXPECT_EQ(found, tree.b);
    // Cleared first, so the null checked below shows that nothing was reported, not that the
    // search resets the pointer.
    found = nullptr;
    // Inside the panel but beside the blocking button, and where the button is hidden.
    EXPECT_FALSE(tree.screen->PointInsideBlockingComponent(_Vector2<float>(15, 15), &found));
    EXPECT_EQ(found, nullptr);
    tree.b->SetVisible(false);
    // The second argument may be left out when only the answer matters.
    EXPECT_FALSE(tree.screen->PointInsideBlockingComponent(_Vector2<float>(35, 35)));
}

TEST(ComponentInput, KeyTakersAreFoundWithoutRegardToVisibilityOrPosition)
{
    Tree tree;
    tree.a->usesKey = 7;
    tree.b->usesKey = 7;
    tree.b->SetVisible(false);
    // Far outside the screen of 100 x 100, where no touch could find A.
    tree.a->SetRect(500, 500, 600, 600);
    std::vector<Component*> list;
    EXPECT_TRUE(tree.screen->FindKeyPressComponents(7, list));
    EXPECT_EQ(Ids(list), (Lines{"A", "B"}));
    list.clear();
    // Input is the switch that does count for keys: off on the panel, it takes both buttons out of
    // the search.
    tree.panel->SetInputEnabled(false);
    EXPECT_FALSE(tree.screen->FindKeyPressComponents(7, list));
    EXPECT_TRUE(list.empty());
}

TEST(ComponentInput, TheChildAtAPointIsTheLastEnabledOneUnderIt)
{
    Tree tree;
    // Starts as A, so that B in the first check cannot be a leftover.
    Component* out = tree.a;
    EXPECT_TRUE(tree.panel->FindChildComponentAtPoint(_Vector2<float>(25, 25), out));
    EXPECT_EQ(out, tree.b);
    tree.b->SetEnabled(false);
    EXPECT_TRUE(tree.panel->FindChildComponentAtPoint(_Vector2<float>(25, 25), out));
    EXPECT_EQ(out, tree.a);
    // (45, 45) is inside the panel but past both buttons. The pointer still holds A from the call
    // before, so the null shows that a miss overwrites it.
    EXPECT_FALSE(tree.panel->FindChildComponentAtPoint(_Vector2<float>(45, 45), out));
    EXPECT_EQ(out, nullptr);
}

// With a manager running, focus is the manager's; a touch that ends unhandled, or reaches a
// component that may no longer take input, always lets the focus go.
TEST(ComponentInput, AnUnhandledOrUndeliverableReleaseDropsTheFocus)
{
    // Declared before the trees, so it outlives each of them.
    UserInterfaceManager manager;
    manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
    struct Case
    {
        const char* name;
        bool takesUp;
        bool inputOn;
        bool handled;
        bool keepsFocus;
    };
    for (const Case& c : {Case{"handled", true, true, true, true}, Case{"unhandled", false, true, false, false},
                          Case{"input off", true, false, false, false}})
    {
        SCOPED_TRACE(c.name);
        Tree tree;
        tree.a->takeUp = c.takesUp;
        tree.a->RequestFocus();
        ASSERT_TRUE(tree.a->HasFocus());
        EXPECT_TRUE(tree.panel->ContainsFocus());
        EXPECT_FALSE(tree.b->ContainsFocus());
        // Set only after A has the focus, so the "input off" case sends the release to a holder
        // that may no longer take it.
        tree.a->SetInputEnabled(c.inputOn);
        // In the "input off" case A would accept the release, yet the answer is false because the
        // event never gets to it.
        EXPECT_EQ(tree.a->SendTouchUpEvent(_Vector2<float>(15, 15)), c.handled);
        EXPECT_EQ(tree.a->HasFocus(), c.keepsFocus);
        EXPECT_EQ(tree.a->GetHasFocus(), c.keepsFocus);
        // Only the handled case still holds the focus here; it is let go before the tree, and A
        // with it, is destroyed at the end of the pass.
        tree.a->DropFocus();
    }
    // Only the holder hears a touch-down outside it.
    Tree tree;
    // Nothing in this tree has asked for the focus, so A is not the holder.
    EXPECT_FALSE(tree.a->SendTouchDownOutsideEvent(_Vector2<float>(90, 90)));
    EXPECT_EQ(tree.log, Lines{});
}

TEST(ComponentInput, TheTextFormsListIdPropertiesAndChildren)
{
    Component* root = GameCore::CreateEntity<Component>();
    root->SetId(AsciiString("Root"));
    const std::string text = root->ToString()._GetPtr();
    // If the heading were missing, find would give npos, substr the whole text, and the comparison
    // would fail.
    EXPECT_EQ(text.substr(0, text.find("  Properties:")), "Component\n{\n  id: \"Root\",\n");
    EXPECT_NE(text.find("\n    \"visible\"<bool> = True,\n"), std::string::npos) << text;
    // 23 is the length of the expected ending; the two must change together.
    EXPECT_EQ(text.substr(text.size() - 23), "\n  Children:\n  {\n  },\n}");

    Component* child = GameCore::CreateEntity<Component>();
    child->SetId(AsciiString("Kid"));
    root->AddChild(child, GameCore::HierarchyChangeReason::Insert);
    const std::string nested = root->ToString()._GetPtr();
    const std::string kid = child->ToString()._GetPtr();
    std::string indented;
    for (char ch : kid)
    {
        // A nested child is its own text with four more spaces after every line break. Its first
        // line gets none, as it follows "Root[0] = ", a label made of the parent's id and the
        // child's index.
        indented.push_back(ch);
        if (ch == '\n')
            indented.append("    ");
    }
    EXPECT_NE(nested.find("  Children:\n  {\n    Root[0] = " + indented + ", // Root[0]\n  },\n}"), std::string::npos)
        << nested;

    EXPECT_EQ(std::string(child->GetDebugStrBody()._GetPtr()), "\nm_id = Kid\nm_bHasFocus = false");
    // The body begins with a line break, so the two spaces after the brace are its indentation and
    // belong to the expected text.
    EXPECT_EQ(std::string(child->GetDebugStr()._GetPtr()), "Component\n{  \n  m_id = Kid\n  m_bHasFocus = false\n}");
    GameCore::DestroyEntity(root);
}
