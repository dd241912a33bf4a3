/*
 * Exercises the component tree with gtest: path searches, cached paths, permission to change the
 * scene, child order, notifications, and values that depend on ancestors, such as visibility.
 * Tests of a whole scene share a fixture that builds two screens under a scene root before each
 * test and takes them down after it, while tests of a lone component create and destroy their own.
 * Two small subclasses supply what the tests need beyond the base class: one answers bracketed
 * keys, the other logs notifications. The scene root and the modification restriction are set by
 * free functions, not on the tree, so the fixture puts both back after each test.
 */
#include "engine/ui/core/component.h"

#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/game_task.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/scene_root.h"
#include "engine/ui/core/ui_scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;

// Answers a bracketed key with its child at that index, as a page container does.
class KeyedComponent : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    Component* GetComponentByKey(const AsciiString& key) override
    {
        // The index counts down as the loop steps along the siblings: key "1" passes the first
        // child at 1 and returns the second at 0. Key "7" with two children runs off the list and
        // gives null. Text that is not a number reads as 0, so it would pick the first child.
        int index = std::atoi(key._GetPtr());
        for (Component* c = GetFirstChild(); c; c = c->GetNextSibling(), --index)
        {
            if (index == 0)
                return c;
        }
        return nullptr;
    }
};
// Just the address of the parent record is taken here. Its contents are read when the inheritance
// chain is first asked for, so the order in which the static records are built does not matter.
UIComponentTypeInfo KeyedComponent::TypeInfo("KeyedComponent", GenerateCustomTypeId(), 1, nullptr,
                                             &Component::TypeInfo,
                                             new Entities::EntityBuilder<KeyedComponent>("KeyedComponent"));

// Records the notifications the tree raises on it and its ancestors.
class WatchingComponent : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    void OnChildAdded(Component* child) override
    {
        log.push_back("added " + std::string(child->GetId()._GetPtr()));
    }
    void OnChildRemoved(Component* child) override
    {
        log.push_back("removed " + std::string(child->GetId()._GetPtr()));
    }
    void OnDescendantAdded(Component* c) override
    {
        log.push_back("descendant " + std::string(c->GetId()._GetPtr()));
    }
    using Component::OnChildAdded;
    using Component::OnChildRemoved;
    // In order of arrival, so a test can check the sequence of calls as well as their number.
    std::vector<std::string> log;
};
UIComponentTypeInfo
    WatchingComponent::TypeInfo("WatchingComponent", GenerateCustomTypeId(), 1, nullptr, &Component::TypeInfo,
                                new Entities::EntityBuilder<WatchingComponent>("WatchingComponent"));

template <typename T = Component>
T* Make(const char* id, Component* parent = nullptr)
{
    T* c = CreateEntity<T>();
    // The id is set before the component is attached, because the notifications raised by AddChild
    // log it.
    c->SetId(AsciiString(id));
    // Without a parent the component stays detached, and the test that made it must attach it or
    // destroy it.
    if (parent)
        parent->AddChild(c, HierarchyChangeReason::Insert);
    return c;
}

std::vector<std::string> ChildIds(const Component* parent)
{
    std::vector<std::string> ids;
    for (Component* c = parent->GetFirstChild(); c; c = c->GetNextSibling())
        ids.push_back(c->GetId()._GetPtr());
    return ids;
}

// A scene root with one screen:
//   $ROOT_Screen$ > Menu (screen) > Panel > Button > Label
//                                 > Pages (keyed) > Page0 > Title
//                                                 > Page1 > Title
//                                 > Item, Item0
//                 > Other (screen) > Panel
class ComponentTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order of these calls is the sibling order that the searches and child lists below
        // depend on; for example, "@Title" must find the one under Page0, not the one under Page1.
        root = Make("$ROOT_Screen$");
        Lattice::SetSceneRoot(root);
        menu = Make<ComponentScreen>("Menu", root);
        panel = Make("Panel", menu);
        button = Make("Button", panel);
        label = Make("Label", button);
        pages = Make<KeyedComponent>("Pages", menu);
        page0 = Make("Page0", pages);
        title0 = Make("Title", page0);
        page1 = Make("Page1", pages);
        title1 = Make("Title", page1);
        item = Make("Item", menu);
        item0 = Make("Item0", menu);
        other = Make<ComponentScreen>("Other", root);
        otherPanel = Make("Panel", other);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test early, possibly with the restriction still on. Lifting it
        // here keeps it from blocking the teardown or leaking into the next test.
        Lattice::SetRestrictedModification(false);
        // Takes down the tree that hangs from the root. Components a test leaves detached are
        // destroyed by that test itself.
        DestroyEntity(root);
        Lattice::SetSceneRoot(nullptr);
    }

public:
    // Public because the path table forms pointers to these members as &ComponentTree::label. The
    // test body is in a class derived from the fixture, and C++ does not let a derived class name
    // a protected member that way.
    Component* root = nullptr;
    Component* menu = nullptr;
    Component* panel = nullptr;
    Component* button = nullptr;
    Component* label = nullptr;
    Component* pages = nullptr;
    Component* page0 = nullptr;
    Component* title0 = nullptr;
    Component* page1 = nullptr;
    Component* title1 = nullptr;
    Component* item = nullptr;
    Component* item0 = nullptr;
    Component* other = nullptr;
    Component* otherPanel = nullptr;
};

TEST_F(ComponentTree, PathSearchFollowsTheLanguage)
{
    struct Case
    {
        // Pointers to members let each row name a fixture field, which the loop then reads from
        // the running test.
        Component* ComponentTree::*start;
        const char* path;
        Component* ComponentTree::*expected; // null member: no component
    };
    // The root name ignores case but needs its closing "$", so "$ROOT" finds nothing. With "^" the
    // search climbs from the start and ends at the screen: from Label, "^Menu" is found and
    // "^$ROOT_Screen$" is not. An ordinary component does not match itself ("^Label" from Label is
    // null), but a screen does. A bare "^" is the parent. With ":" the search starts from the
    // enclosing screen, so ":Panel" from the second screen finds that screen's own Panel. Keywords
    // chain like ids: "parent.parent.Button" from Label goes to Button, Panel and Button again.
    const Case cases[] = {
        {&ComponentTree::label, "$ROOT_Screen$", &ComponentTree::root},
        {&ComponentTree::label, "$root_screen$.Menu", &ComponentTree::menu},
        {&ComponentTree::label, "$ROOT_SCREEN$.Other.Panel", &ComponentTree::otherPanel},
        {&ComponentTree::label, "$ROOT", nullptr},
        {&ComponentTree::label, "$ROOT_Screen", nullptr},
        {&ComponentTree::label, "$ROOT_Scrxen$", nullptr},
        {&ComponentTree::menu, "Panel.Button.Label", &ComponentTree::label},
        {&ComponentTree::menu, "panel.BUTTON", &ComponentTree::button},
        {&ComponentTree::menu, "Panel.Missing", nullptr},
        {&ComponentTree::label, ":Panel", &ComponentTree::panel},
        {&ComponentTree::label, ":Item0", &ComponentTree::item0},
        {&ComponentTree::otherPanel, ":Panel", &ComponentTree::otherPanel},
        {&ComponentTree::label, "^Panel", &ComponentTree::panel},
        {&ComponentTree::label, "^Label", nullptr},
        {&ComponentTree::label, "^Menu", &ComponentTree::menu},
        {&ComponentTree::label, "^$ROOT_Screen$", nullptr},
        {&ComponentTree::menu, "^Menu", &ComponentTree::menu},
        {&ComponentTree::menu, "^Other", nullptr},
        {&ComponentTree::button, "^", &ComponentTree::panel},
        {&ComponentTree::menu, "@Label", &ComponentTree::label},
        {&ComponentTree::menu, "@Title", &ComponentTree::title0},
        {&ComponentTree::menu, "@Nothing", nullptr},
        {&ComponentTree::label, "this", &ComponentTree::label},
        {&ComponentTree::label, "PARENT", &ComponentTree::button},
        {&ComponentTree::menu, "parent", nullptr},
        {&ComponentTree::label, "parentscreen", &ComponentTree::menu},
        {&ComponentTree::label, "parent.parent.Button", &ComponentTree::button},
        {&ComponentTree::label, ":Pages[1].Title", &ComponentTree::title1},
        {&ComponentTree::menu, "Pages[0].Title", &ComponentTree::title0},
        {&ComponentTree::menu, "Pages[1]", &ComponentTree::page1},
        {&ComponentTree::menu, "Pages[7]", nullptr},
        {&ComponentTree::menu, "Pages]Title", nullptr},
        {&ComponentTree::menu, "Pages[1]Title", nullptr},
        {&ComponentTree::menu, "Pages[1", &ComponentTree::pages},
        {&ComponentTree::menu, "Panel[0]", nullptr},
        {&ComponentTree::menu, "Item", &ComponentTree::item},
    };
    for (const Case& c : cases)
    {
        Component* start = this->*c.start;
        // The null member pointer has to be tested before it is applied, since applying it is
        // undefined.
        Component* expected = c.expected ? this->*c.expected : nullptr;
        // The message gives the start and the path, as a failure inside the loop would otherwise
        // not tell which row it came from.
        EXPECT_EQ(start->GetComponent(AsciiString(c.path)), expected)
            << "from " << start->GetPathFromRoot()._GetPtr() << ": '" << c.path << "'";
    }
}

TEST_F(ComponentTree, EmptyPathsAndNullStarts)
{
    // The two entry points differ on an empty path: GetComponent finds nothing, while the static
    // search with length 0 has no step to take and answers its start.
    EXPECT_EQ(label->GetComponent(AsciiString()), nullptr);
    EXPECT_EQ(Component::ComponentSearchByPath(label, "", 0), label);
    EXPECT_EQ(Component::ComponentSearchByPath(nullptr, "Panel", 5), nullptr);
    EXPECT_EQ(Component::ComponentSearchByIdRecursive(nullptr, AsciiString("Panel")), nullptr);
    // Only the given length is read.
    EXPECT_EQ(Component::ComponentSearchByPath(menu, "Panel.Button", 5), panel);
}

TEST_F(ComponentTree, DescendantSearchPrefersDirectChildrenAndSkipsDeletedOnes)
{
    // A direct child wins over an earlier deeper match.
    Component* deep = Make("Target", panel);
    // Made after the deeper one and placed later among Menu's children, so a plain depth-first
    // walk would reach the one under Panel first.
    Component* direct = Make("Target", menu);
    EXPECT_EQ(menu->GetComponent(AsciiString("@Target")), direct);
    DestroyEntity(direct);
    // With the direct child destroyed, the same search has to fall through to the deeper match
    // instead of returning the old one.
    EXPECT_EQ(menu->GetComponent(AsciiString("@Target")), deep);
}

TEST_F(ComponentTree, GetUniqueNameCountsPastTakenNames)
{
    // Item and Item0 are both taken in Menu, so the first free name is Item1. Fresh is free and
    // comes back without a number.
    EXPECT_EQ(std::string(menu->GetUniqueName(AsciiString("Item"))._GetPtr()), "Item1");
    EXPECT_EQ(std::string(menu->GetUniqueName(AsciiString("Fresh"))._GetPtr()), "Fresh");
    // The base is read as a path.
    EXPECT_EQ(std::string(menu->GetUniqueName(AsciiString("Panel.Button"))._GetPtr()), "Panel.Button0");
}

TEST_F(ComponentTree, PathsFromTheRootAreCachedAndRecomputedAfterChanges)
{
    // Reading the path first fills the cache; otherwise the checks after the rename could pass
    // without any cached value having been dropped.
    EXPECT_STREQ(label->GetPathFromRoot()._GetPtr(), "$ROOT_Screen$.Menu.Panel.Button.Label");
    button->SetId(AsciiString("Knob"));
    EXPECT_STREQ(label->GetPathFromRoot()._GetPtr(), "$ROOT_Screen$.Menu.Panel.Knob.Label");
    // Adding a component that already has a parent moves it. The checks below see to it that the
    // old parent's child list lets go of it and that the path of its child Label follows.
    otherPanel->AddChild(button, HierarchyChangeReason::Insert);
    EXPECT_STREQ(label->GetPathFromRoot()._GetPtr(), "$ROOT_Screen$.Other.Panel.Knob.Label");
    EXPECT_EQ(button->GetParent(), otherPanel);
    EXPECT_TRUE(ChildIds(panel).empty());
    menu->SetId(AsciiString("Main"));
    EXPECT_STREQ(title1->GetPathFromRoot()._GetPtr(), "$ROOT_Screen$.Main.Pages.Page1.Title");
}

TEST_F(ComponentTree, DetachingDuringTheManagersPassNeedsALiveTicket)
{
    Component* loose = Make("Loose");
    Component* looseChild = Make("LooseChild", loose);
    // Turned on after the loose pair is built, so that their setup is not subject to it.
    Lattice::SetRestrictedModification(true);

    EXPECT_FALSE(label->HasPermissionToModifyScene());
    // A refused detach is silent here, so the test looks at the parent afterwards to learn the
    // outcome.
    label->DetachFromParent();
    EXPECT_EQ(label->GetParent(), button);
    // Moving it elsewhere is refused too, leaving it in one child list.
    otherPanel->AddChild(label, HierarchyChangeReason::Insert);
    EXPECT_EQ(label->GetParent(), button);
    // The parent link alone would not show a half-done move; the child list has to hold Label
    // exactly once as well.
    EXPECT_EQ(ChildIds(button), std::vector<std::string>{"Label"});
    // Refusal is reported as -1, the index no child can have.
    EXPECT_EQ(otherPanel->InsertChildAt(label, 0), -1);

    // A detached subtree has no path to the scene root.
    EXPECT_TRUE(looseChild->HasPermissionToModifyScene());
    looseChild->DetachFromParent();
    EXPECT_EQ(looseChild->GetParent(), nullptr);

    {
        // A ticket for Panel covers what lies below it, so Label may be modified while Item, a
        // sibling of Panel, may not.
        SmartPtr<Lattice::Internal::ComponentModifyTicket> ticket = panel->RequestModifyDescendantTree();
        ASSERT_TRUE(ticket);
        EXPECT_EQ(ticket->GetComponent(), panel);
        // A second request for the same component comes back empty while the first ticket is
        // alive.
        EXPECT_FALSE(panel->RequestModifyDescendantTree());
        EXPECT_TRUE(label->HasPermissionToModifyScene());
        EXPECT_FALSE(item->HasPermissionToModifyScene());
        label->DetachFromParent();
        EXPECT_EQ(label->GetParent(), nullptr);
        // Put back before the ticket goes. A detached Label would be free to change anyway, and
        // the check after this block would then say nothing about the ticket.
        button->AddChild(label, HierarchyChangeReason::Insert);
    }
    // Dropping the last strong reference ends the permission.
    EXPECT_FALSE(label->HasPermissionToModifyScene());
    Lattice::SetRestrictedModification(false);
    EXPECT_TRUE(label->HasPermissionToModifyScene());
    // The two were separated above, so destroying one does not cover the other.
    DestroyEntity(loose);
    DestroyEntity(looseChild);
}

TEST_F(ComponentTree, ATicketOutlivingItsComponentForgetsIt)
{
    Component* c = Make("Short", item);
    SmartPtr<Lattice::Internal::ComponentModifyTicket> ticket = c->RequestModifyDescendantTree();
    // The test still holds the ticket here, so it lives on after its component and must answer
    // null instead of a stale pointer.
    DestroyEntity(c);
    EXPECT_EQ(ticket->GetComponent(), nullptr);
}

TEST_F(ComponentTree, InsertAndMoveKeepTheirBounds)
{
    Component* parent = Make("Parent", item);
    Component* a = Make("A", parent);
    Component* b = Make("B", parent);
    Component* c = Make("C");
    // An index past the end appends: asked for 9 with two children present, the call returns 2,
    // the place actually used.
    EXPECT_EQ(parent->InsertChildAt(c, 9), 2);
    EXPECT_EQ(ChildIds(parent), (std::vector<std::string>{"A", "B", "C"}));

    // Three moves that must change nothing: A is already at 0, 4 is out of range for three
    // children, and Label is not a child of this parent.
    parent->MoveChildTo(a, 0);
    parent->MoveChildTo(b, 4);
    parent->MoveChildTo(label, 0);
    EXPECT_EQ(ChildIds(parent), (std::vector<std::string>{"A", "B", "C"}));
    // Here -1 means the last place, so A goes from the front to behind C.
    parent->MoveChildTo(a, -1);
    EXPECT_EQ(ChildIds(parent), (std::vector<std::string>{"B", "C", "A"}));
    // The index is the place the child ends up in: A moves from 2 to 1, which pushes C back to 2.
    parent->MoveChildTo(a, 1);
    EXPECT_EQ(ChildIds(parent), (std::vector<std::string>{"B", "A", "C"}));

    Component* d = Make("D");
    EXPECT_EQ(parent->InsertChildAt(d, 0), 0);
    EXPECT_EQ(ChildIds(parent), (std::vector<std::string>{"D", "B", "A", "C"}));
    EXPECT_EQ(d->GetParent(), parent);
}

TEST_F(ComponentTree, OnlyComponentsBecomeChildren)
{
    GameCoreEntity* entity = CreateEntity<GameCoreEntity>();
    item->AddChild(entity, HierarchyChangeReason::Insert);
    EXPECT_FALSE(entity->HasParent());
    // The cast and the unsigned index choose the entity overload, which reports failure as the
    // largest unsigned value, where the component overload uses -1.
    EXPECT_EQ(item->InsertChildAt(static_cast<GameCoreEntity*>(entity), 0u), 0xFFFFFFFFu);
    Component* c = Make("C");
    // The rule holds the other way round too: a plain entity does not take a component as its
    // child.
    entity->AddChild(c, HierarchyChangeReason::Insert);
    EXPECT_FALSE(c->HasParent());
    DestroyEntity(entity);
    DestroyEntity(c);
}

TEST_F(ComponentTree, NotificationsRunOnceUpTheChain)
{
    WatchingComponent* top = Make<WatchingComponent>("Top", item);
    WatchingComponent* middle = Make<WatchingComponent>("Middle", top);
    // Attaching Middle has already logged entries in Top; they are cleared so that the lists below
    // hold just what Leaf causes.
    top->log.clear();
    Component* leaf = Make("Leaf", middle);
    // The direct parent hears of the child first as its own and then as a descendant, while the
    // component above it gets the descendant call alone.
    EXPECT_EQ(middle->log, (std::vector<std::string>{"added Leaf", "descendant Leaf"}));
    EXPECT_EQ(top->log, std::vector<std::string>{"descendant Leaf"});
    leaf->DetachFromParent();
    EXPECT_EQ(middle->log.back(), "removed Leaf");
    // Checking the last entry would not notice a repeated notification, so the entries are counted
    // too.
    EXPECT_EQ(std::count(middle->log.begin(), middle->log.end(), "removed Leaf"), 1);
    DestroyEntity(leaf);
}

// A component answers the game task of the screen it is in, whatever its depth; outside a screen
// there is none.
TEST_F(ComponentTree, AComponentAnswersTheGameTaskOfItsScreen)
{
    // The bodies are empty because the test compares just the task's address.
    struct Task : GameCore::IGameTask
    {
        void OnScreenAttached(ComponentScreen*) override {}
        void OnScreenDetached(ComponentScreen*) override {}
        void UpdateForScreen(ComponentScreen*, float) override {}
    } task;
    EXPECT_EQ(label->GetIGameTask(), nullptr);
    static_cast<ComponentScreen*>(menu)->SetIGameTask(&task);
    EXPECT_EQ(label->GetIGameTask(), &task);
    EXPECT_EQ(static_cast<Component*>(menu)->GetIGameTask(), &task);
    // The task belongs to the first screen: the second one has none, and the root lies outside
    // both.
    EXPECT_EQ(otherPanel->GetIGameTask(), nullptr);
    EXPECT_EQ(root->GetIGameTask(), nullptr);
    // The task is a local of this test, while the screen lives until TearDown, so the pointer is
    // cleared before the task goes out of scope.
    static_cast<ComponentScreen*>(menu)->SetIGameTask(nullptr);
    EXPECT_EQ(label->GetIGameTask(), nullptr);
}

TEST_F(ComponentTree, ScreensAndAncestry)
{
    EXPECT_EQ(label->GetParentScreen(), menu);
    // A screen is its own parent screen, whereas the root, which is above the screens, has none.
    EXPECT_EQ(menu->GetParentScreen(), menu);
    EXPECT_EQ(root->GetParentScreen(), nullptr);
    // The argument is the supposed ancestor: Menu is above Label, but a component is not its own
    // ancestor, and null is nobody's.
    EXPECT_TRUE(label->IsAncestor(menu));
    EXPECT_FALSE(label->IsAncestor(label));
    EXPECT_FALSE(menu->IsAncestor(label));
    EXPECT_FALSE(label->IsAncestor(nullptr));
    EXPECT_TRUE(label->IsAttachedToRoot());
    EXPECT_TRUE(root->IsAttachedToRoot());
    Component* loose = Make("Loose");
    EXPECT_FALSE(loose->IsAttachedToRoot());
    DestroyEntity(loose);
}

TEST_F(ComponentTree, VisibilityAndInputFollowTheAncestors)
{
    EXPECT_TRUE(label->IsVisible());
    panel->SetVisible(false);
    EXPECT_FALSE(label->IsVisible());
    EXPECT_TRUE(item->IsVisible());
    // Button takes Label along to a visible branch and then back under the hidden Panel. Label's
    // own setting is never touched, so its answer has to be brought up to date by the move itself.
    otherPanel->AddChild(button, HierarchyChangeReason::Insert);
    EXPECT_TRUE(label->IsVisible());
    panel->AddChild(button, HierarchyChangeReason::Insert);
    EXPECT_FALSE(label->IsVisible());

    EXPECT_FALSE(label->GetIsInputEnabled());
    // Input is off by default and needs the whole chain switched on, from the root down to Label.
    // Switching off Menu alone is then enough to stop it at Label again.
    for (Component* c : {root, menu, panel, button, label})
        c->SetInputEnabled(true);
    EXPECT_TRUE(label->GetIsInputEnabled());
    menu->SetInputEnabled(false);
    EXPECT_FALSE(label->GetIsInputEnabled());

    panel->SetUpdating(false);
    EXPECT_FALSE(label->IsUpdating());
    // This asks about the ancestors without Panel's own setting, so it stays true although Panel
    // has just been stopped.
    EXPECT_TRUE(panel->GetParentUpdating());
}

TEST(Component, RegistersItsPropertiesInOrderWithTheirDefaults)
{
    Component* c = CreateEntity<Component>();
    std::vector<std::string> names;
    // The map is walked in the order of registration, so this comparison fixes the order as well
    // as the names.
    for (auto it = c->GetPropertyMap().Begin(); it != c->GetPropertyMap().End(); ++it)
        names.push_back(it->first.GetValue()._GetPtr());
    EXPECT_EQ(names, (std::vector<std::string>{"enabled", "visible", "updating", "inputEnabled", "isPickable",
                                               "layer", "layerOffset", "updateMask", "animationUpdateMask",
                                               "layerName"}));
    UIPropertyMap& map = c->GetPropertyMap();
    EXPECT_TRUE(map.GetProperty<bool>(AsciiString("visible"))->GetValue());
    EXPECT_TRUE(map.GetProperty<bool>(AsciiString("updating"))->GetValue());
    EXPECT_FALSE(map.GetProperty<bool>(AsciiString("inputEnabled"))->GetValue());
    EXPECT_TRUE(map.GetProperty<bool>(AsciiString("isPickable"))->GetValue());
    EXPECT_EQ(map.GetProperty<int>(AsciiString("layer"))->GetValue(), -1);
    EXPECT_EQ(map.GetProperty<int>(AsciiString("layerOffset"))->GetValue(), 0);
    // As an int, -1 has all its bits set, so by default neither mask leaves a bit out.
    EXPECT_EQ(map.GetProperty<int>(AsciiString("updateMask"))->GetValue(), -1);
    EXPECT_EQ(map.GetProperty<int>(AsciiString("animationUpdateMask"))->GetValue(), -1);
    EXPECT_TRUE(map.GetProperty<AsciiString>(AsciiString("layerName"))->GetValue().IsEmpty());
    EXPECT_TRUE(c->HeapCheck());
    EXPECT_EQ(c->GetEditorHeader()->m_headerColour.load(), 0xFF535353u);
    EXPECT_EQ(c->GetEditorHeader()->m_value1.load(), 3);
    EXPECT_EQ(c->GetTypeInfo(), &Component::TypeInfo);
    EXPECT_TRUE(ComponentScreen::TypeInfo.GetInheritsFrom(&Component::TypeInfo));
    DestroyEntity(c);
}

TEST(Component, QuickButtonsNameTheirProperties)
{
    Component* c = CreateEntity<Component>();
    // Makes the second row differ from the default of visible, which is true, so a copy holding
    // just the default would be noticed.
    c->SetVisible(false);
    UIPropertyMapEntry<bool> copy;
    struct Case
    {
        int button;
        const char* name;
        bool value;
    };
    for (const Case& q :
         {Case{1, "enabled", true}, Case{2, "visible", false}, Case{3, "inputEnabled", false}})
    {
        // Two results come back: the returned entry, checked for its name, and the caller's copy,
        // checked for its value.
        const UIPropertyMapEntry<bool>* entry = c->GetPropertyForQuickButton(q.button, copy);
        ASSERT_NE(entry, nullptr) << q.button;
        EXPECT_STREQ(entry->GetName().GetValue()._GetPtr(), q.name);
        EXPECT_EQ(copy.GetValue(), q.value);
    }
    // Buttons 1 to 3 have a property; the numbers on either side of that range give null.
    EXPECT_EQ(c->GetPropertyForQuickButton(4, copy), nullptr);
    EXPECT_EQ(c->GetPropertyForQuickButton(0, copy), nullptr);
    DestroyEntity(c);
}

TEST(Component, DataNameValueGoesToTextThenTexture)
{
    Component* c = CreateEntity<Component>();
    // A plain component has neither a text nor a texture property, so this call must pass without
    // effect.
    c->SetDataNameValue(AsciiString("ignored"));
    c->GetPropertyMap().SetProperty<AsciiString>(UIPropertyMap::Name("texture"), AsciiString());
    c->SetDataNameValue(AsciiString("tex"));
    EXPECT_STREQ(c->GetPropertyMap().GetProperty<AsciiString>(AsciiString("texture"))->GetValue()._GetPtr(),
                 "tex");
    // Once text exists it takes the value, and texture keeps "tex" from the step before, so the
    // value goes to one of the two and not to both.
    c->GetPropertyMap().SetProperty<AsciiString>(UIPropertyMap::Name("text"), AsciiString());
    c->SetDataNameValue(AsciiString("words"));
    EXPECT_STREQ(c->GetPropertyMap().GetProperty<AsciiString>(AsciiString("text"))->GetValue()._GetPtr(),
                 "words");
    EXPECT_STREQ(c->GetPropertyMap().GetProperty<AsciiString>(AsciiString("texture"))->GetValue()._GetPtr(),
                 "tex");
    DestroyEntity(c);
}

TEST(Component, LayerOffsetsAddUpTheChain)
{
    Component* a = CreateEntity<Component>();
    Component* b = CreateEntity<Component>();
    a->AddChild(b, HierarchyChangeReason::Insert);
    a->GetPropertyMap().SetProperty<int>(UIPropertyMap::Name("layerOffset"), 2);
    b->GetPropertyMap().SetProperty<int>(UIPropertyMap::Name("layerOffset"), 5);
    // The child's own offset of 5 is added to its parent's 2.
    EXPECT_EQ(b->GetDrawLayerOffset(), 7);
    DestroyEntity(a);
}
} // namespace
