/*
 * Drives a real UserInterfaceManager over a small tree below one screen and checks how changes
 * travel through it: tags, first-update hooks, visibility, layer names and numbers, data names,
 * triggers and coordinates. The component types defined here override virtual functions to record
 * what reaches them or to supply a transform. Property changes take effect at once, while tags and
 * hooks need a call to Frame. The fixture gives each test a new manager with its own layers and
 * empties the shared trigger log.
 */
#include "engine/ui/core/component.h"

#include "engine/core/timing.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;

// Filled by FixtureTrigger::FireTrigger and emptied in SetUp, so entries do not carry over from
// one test to the next.
std::vector<std::string> g_fired;

// Counts its first-update hooks.
class Hooked : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    void FirstUpdate() override { ++first; }
    void EnabledFirstUpdate() override { ++enabledFirst; }
    int first = 0;
    int enabledFirst = 0;
};
// The builder lets the manager create the type. Since the first registration of a name wins, the
// name has to be unique in the program, whatever its case.
UIComponentTypeInfo Hooked::TypeInfo("UpdateHooked", GenerateCustomTypeId(), 1, nullptr, &Component::TypeInfo,
                                     new Entities::EntityBuilder<Hooked>("UpdateHooked"));

// Logs the data-name changes it hears, with their source.
class DataNameListener : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    void OnDataNameChanged(Component* source) override
    {
        heard.push_back(source ? source->GetId()._GetPtr() : "none");
        // The base implementation passes the change up to the parent, which is why a listening
        // parent hears of a child's change twice.
        Component::OnDataNameChanged(source);
    }
    std::vector<std::string> heard;
};
UIComponentTypeInfo DataNameListener::TypeInfo("UpdateDataNameListener", GenerateCustomTypeId(), 1, nullptr,
                                               &Component::TypeInfo,
                                               new Entities::EntityBuilder<DataNameListener>("UpdateDataNameListener"));

// Stands in for the widgets' trigger: the tree knows the type by its name alone.
class FixtureTrigger : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    void FireTrigger(Component* source) override
    {
        // Logs "go" for a trigger fired without a source and "go<source" when a component with the
        // id "source" fired it.
        g_fired.push_back(std::string(GetId()._GetPtr()) +
                          (source ? std::string("<") + source->GetId()._GetPtr() : ""));
    }
};
// The name has to be exactly the one that TriggerType looks up, and the base record has to lead to
// Component, or GetCodeTrigger returns null and nothing fires.
UIComponentTypeInfo FixtureTrigger::TypeInfo("ComponentTrigger", GenerateCustomTypeId(), 1, nullptr,
                                             &Component::TypeInfo,
                                             new Entities::EntityBuilder<FixtureTrigger>("ComponentTrigger"));

// A component with a transform of its own, which may be singular.
class Placed : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    // The three overrides answer from the same stored state, so a plain child that climbs to this
    // component gets a matching transform, flag and inverse. The local transform is not
    // overridden, so CalculateAbsoluteTransform does not see what Place sets.
    const UIComponentTransform& GetAbsoluteTransform() const override { return absolute; }
    bool IsAbsoluteTransformInvertible() const override { return invertible; }
    const UIComponentTransform& GetAbsoluteTransformInverse() const override { return inverse; }
    void Place(const _Matrix44<float>& matrix)
    {
        absolute.Set(matrix);
        // For a singular matrix this is false, and inverse is then not to be used.
        invertible = UIComponentTransform::TryGetInverse(absolute, inverse);
    }
    UIComponentTransform absolute;
    UIComponentTransform inverse;
    bool invertible = true;
};
UIComponentTypeInfo Placed::TypeInfo("UpdatePlaced", GenerateCustomTypeId(), 1, nullptr, &Component::TypeInfo,
                                     new Entities::EntityBuilder<Placed>("UpdatePlaced"));

class ComponentUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_fired.clear();
        LatticeProjectConfiguration configuration;
        // The layers go in before Init, which is handed the configuration. Numbers 3 and 7 leave 5
        // free as a number without a layer.
        AddLayer(configuration, "HUD", 3);
        AddLayer(configuration, "Popups", 7);
        manager.Init(configuration, AsciiString("~base"));
        // A fatal failure here also keeps the test body from running, so no test works with a null
        // screen.
        ASSERT_NE(manager.GetRootComponent(), nullptr);
        screen = manager.CreateComponent<ComponentScreen>(manager.GetRootComponent(), AsciiString("S"));
    }
    static void AddLayer(LatticeProjectConfiguration& configuration, const char* name, int number)
    {
        LayerDefinition layer;
        layer.name = AsciiString(name);
        layer.number = number;
        configuration.m_layers[LatticeProjectConfiguration::SkuName(AsciiString(name))] = layer;
    }
    void Frame()
    {
        // Time moves on before the manager updates; the step passed to the manager is fixed, so it
        // does not depend on how fast the test runs.
        Timing::Update();
        manager.Update(0.016f);
    }
    template <typename T = Component>
    T* Make(const char* id, Component* parent)
    {
        return manager.CreateComponent<T>(parent, AsciiString(id));
    }

    // Created anew for each test. The component pointers that tests hold refer to its tree, so
    // they are of no use after it is gone.
    UserInterfaceManager manager;
    ComponentScreen* screen = nullptr;
};

TEST_F(ComponentUpdate, ChangeTagsSkipZeroAndMinusOneAndWrapThroughTheNegatives)
{
    // Covers ordinary counting, the wrap from the largest value to the smallest, and the three
    // values that lead back to 1. From -2 the next is 1, so -1 and 0 are passed over.
    const struct
    {
        int32_t tag;
        int32_t next;
    } cases[] = {{1, 2},  {2, 3}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MIN + 1}, {-3, -2}, {-2, 1},
                 {-1, 1}, {0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(Component::AdvanceChangeTag(c.tag), c.next) << c.tag;
}

TEST_F(ComponentUpdate, AParentsMovedTagIsSeenByItsChildrenInTheSameFrame)
{
    Component* parent = Make("parent", screen);
    Component* child = Make("child", parent);
    // New components count as changed at first, so one frame passes and the flags are cleared by
    // hand; UpdateChangeTags sets them but does not clear them.
    Frame();
    child->ClearTransformChanged();
    child->ClearClippingChanged();
    const int32_t before = child->GetTransformChangeTag();

    // A frame in which nothing moved must leave both the flag and the tag alone, or the check
    // after re-enabling would prove nothing.
    Frame();
    EXPECT_FALSE(child->GetTransformChanged());
    EXPECT_EQ(child->GetTransformChangeTag(), before);

    // Re-enabling the parent marks its tags, which moves the child's in the next update.
    parent->SetEnabled(false);
    parent->SetEnabled(true);
    Frame();
    EXPECT_TRUE(child->GetTransformChanged());
    EXPECT_TRUE(child->GetClippingChanged());
}

TEST_F(ComponentUpdate, EnabledFirstUpdateRunsAgainAfterReEnablingAndWaitsForUpdating)
{
    Hooked* hooked = Make<Hooked>("hooked", screen);
    Frame();
    EXPECT_EQ(hooked->first, 1);
    EXPECT_EQ(hooked->enabledFirst, 1);

    hooked->SetEnabled(false);
    Frame();
    hooked->SetEnabled(true);
    Frame();
    EXPECT_EQ(hooked->first, 1);
    // Disabling sets the pending flag too. A hook that ran in the disabled frame would bring this
    // to 3, so 2 shows that it waited for the component to be enabled again.
    EXPECT_EQ(hooked->enabledFirst, 2);

    // Not updating: both hooks wait for the first update in which it is.
    Hooked* later = Make<Hooked>("later", screen);
    later->SetUpdating(false);
    Frame();
    // PreUpdate returns before the hooks and leaves both flags pending, so neither is lost.
    EXPECT_EQ(later->first, 0);
    EXPECT_EQ(later->enabledFirst, 0);
    later->SetUpdating(true);
    Frame();
    EXPECT_EQ(later->first, 1);
    EXPECT_EQ(later->enabledFirst, 1);
}

TEST_F(ComponentUpdate, HidingAParentRaisesOneVisibleChangeOnEachDescendantThatFlips)
{
    Component* parent = Make("parent", screen);
    Component* shown = Make("shown", parent);
    Component* shownChild = Make("shownChild", shown);
    Component* hidden = Make("hidden", parent);
    Component* hiddenChild = Make("hiddenChild", hidden);
    // Hidden before recording starts, so this change is not in the log and the branch is already
    // invisible when the parent hides.
    hidden->SetVisible(false);

    std::vector<std::string> changes;
    using Closure = std::function<void(Component*, const UIPropertyMapEntryGeneric*, bool&)>;
    Closure record = [&changes](Component* c, const UIPropertyMapEntryGeneric* entry, bool&)
    { changes.push_back(std::string(c->GetId()._GetPtr()) + "." + entry->GetName().GetValue()._GetPtr()); };
    for (Component* c : {parent, shown, shownChild, hidden, hiddenChild})
    {
        // Without this flag OnPropertyChanged skips the event and the delegate would hear nothing.
        c->SetFirePropertyChangedEvent(true);
        // The delegate is given the address of the one closure, so record has to stay alive for as
        // long as these components can raise events.
        c->GetOnPropertyChangedEvent().AddDelegate(
            Component::PropertyChangedEvent::DelegateType(&record, &Closure::operator()));
    }

    parent->SetVisible(false);
    // Deepest first, because each component tells its children before it raises its own event. The
    // hidden branch is missing, as its effective visibility was false before and after.
    EXPECT_EQ(changes, (std::vector<std::string>{"shownChild.visible", "shown.visible", "parent.visible"}));
    for (Component* c : {parent, shown, shownChild, hidden, hiddenChild})
        EXPECT_FALSE(c->IsVisible()) << c->GetId()._GetPtr();

    changes.clear();
    parent->SetVisible(true);
    EXPECT_EQ(changes, (std::vector<std::string>{"shownChild.visible", "shown.visible", "parent.visible"}));
    EXPECT_TRUE(shownChild->IsVisible());
    // Its own flag is still set, but its parent "hidden" remains hidden in its own right.
    EXPECT_FALSE(hiddenChild->IsVisible());
}

TEST_F(ComponentUpdate, LayerNamesAndNumbersFollowEachOther)
{
    EXPECT_EQ(Component::GetLayerNameUseParent(), AsciiString("< use parent >"));
    const struct
    {
        const char* name;
        // Names match in any case. The empty name, the use-parent name and an unknown name all
        // give -1.
        int number;
    } numbers[] = {{"", -1}, {"< USE PARENT >", -1}, {"hud", 3}, {"Popups", 7}, {"Nowhere", -1}};
    for (const auto& c : numbers)
        EXPECT_EQ(manager.GetLayerNumber(AsciiString(c.name)), c.number) << c.name;
    const struct
    {
        int number;
        bool found;
        const char* name;
    } names[] = {{-1, true, "< use parent >"}, {7, true, "Popups"}, {5, false, ""}};
    for (const auto& c : names)
    {
        // Starts with a leftover value to show that a failed lookup empties the name instead of
        // leaving it untouched.
        AsciiString name("stale");
        EXPECT_EQ(manager.GetLayerName(c.number, name), c.found) << c.number;
        EXPECT_EQ(name, AsciiString(c.name)) << c.number;
    }

    Component* c = Make("c", screen);
    // Names follow numbers only once loading has finished.
    c->FinishLoading(true);
    c->GetPropertyMap()
        .GetPropertyInternal<AsciiString>(UIPropertyMapEntryGeneric::Name("layerName"))
        ->SetValue(AsciiString("popups"));
    // The name was written in lower case and still found the layer "Popups".
    EXPECT_EQ(c->GetDrawLayer(), 7);
    c->SetDrawLayer(3);
    EXPECT_EQ(c->GetLayerName(), AsciiString("HUD"));
    c->SetDrawLayer(5);
    EXPECT_EQ(c->GetLayerName(), AsciiString(""));
    c->SetDrawLayer(-1);
    EXPECT_EQ(c->GetLayerName(), AsciiString("< use parent >"));
    // Puts the number back to 3 first. It was already -1, so without this step the unknown name
    // below would appear to work even if it changed nothing.
    c->SetDrawLayer(3);
    c->GetPropertyMap()
        .GetPropertyInternal<AsciiString>(UIPropertyMapEntryGeneric::Name("layerName"))
        ->SetValue(AsciiString("Nowhere"));
    EXPECT_EQ(c->GetDrawLayer(), -1);
}

TEST_F(ComponentUpdate, AChangedDataNameAfterLoadingTellsTheComponentAndItsParent)
{
    auto* parent = Make<DataNameListener>("parent", screen);
    auto* child = Make<DataNameListener>("child", parent);
    // Set while the components are still loading, when OnPropertyChanged passes no data-name
    // change on, so the lists stay empty until loading is done.
    child->GetPropertyMap().SetProperty<AsciiString>(UIPropertyMap::Name("dataname"), AsciiString("before"));
    parent->FinishLoading(true);
    child->FinishLoading(true);
    EXPECT_TRUE(child->heard.empty());
    child->GetPropertyMap().GetPropertyInternal<AsciiString>(UIPropertyMap::Name("dataname"))->SetValue(AsciiString("after"));
    EXPECT_EQ(child->heard, std::vector<std::string>({"child"}));
    // Once passed up by the child, once told directly.
    EXPECT_EQ(parent->heard, std::vector<std::string>({"child", "child"}));
    // A component without the property hears nothing of its other changes.
    parent->heard.clear();
    // A change of another property on the same component must not be taken for a data-name change.
    parent->SetDrawLayer(3);
    EXPECT_TRUE(parent->heard.empty());
}

TEST_F(ComponentUpdate, FinishingLoadingFillsTheLayerNameOrNumberFromTheOther)
{
    auto layerName = [](Component* c) {
        return c->GetPropertyMap().GetPropertyInternal<AsciiString>(UIPropertyMapEntryGeneric::Name("layerName"));
    };
    // A number only: the name follows.
    Component* numbered = Make("numbered", screen);
    // Loading has not finished, so the name does not follow yet; FinishLoading does the matching.
    numbered->SetDrawLayer(7);
    numbered->FinishLoading(true);
    EXPECT_EQ(numbered->GetLayerName(), AsciiString("Popups"));
    EXPECT_EQ(numbered->GetDrawLayer(), 7);
    // A name wins over the number it came with.
    Component* named = Make("named", screen);
    named->SetDrawLayer(7);
    layerName(named)->SetValue(AsciiString("hud"));
    named->FinishLoading(true);
    // The name "hud" stands for 3 and the number said 7, so 3 shows which of the two was followed.
    EXPECT_EQ(named->GetDrawLayer(), 3);
    // An unknown number leaves the name empty and the number as it is.
    Component* unknown = Make("unknown", screen);
    unknown->SetDrawLayer(5);
    unknown->FinishLoading(true);
    EXPECT_EQ(unknown->GetLayerName(), AsciiString(""));
    EXPECT_EQ(unknown->GetDrawLayer(), 5);
}

TEST_F(ComponentUpdate, CodeTriggersAreMadeOnceAndFiredOnlyWhenTheyExist)
{
    Component* owner = Make("owner", screen);
    Component* source = Make("source", screen);
    EXPECT_FALSE(owner->InvokeCodeTrigger(AsciiString("go")));
    // The failed invocation must not have created the branch; only GetCodeTrigger does that.
    EXPECT_EQ(owner->GetComponent(AsciiString("triggers")), nullptr);

    Component* trigger = owner->GetCodeTrigger(AsciiString("go"));
    ASSERT_NE(trigger, nullptr);
    // A second request finds the existing trigger and returns the same component rather than a new
    // one.
    EXPECT_EQ(owner->GetCodeTrigger(AsciiString("go")), trigger);
    EXPECT_EQ(owner->GetComponent(AsciiString("triggers.code.go")), trigger);
    // Takes the first step of the path and the trigger at its end, since both go through
    // MakeHiddenFixture.
    for (Component* c : {owner->GetComponent(AsciiString("triggers")), trigger})
    {
        EXPECT_FALSE(c->GetCanDelete());
        EXPECT_FALSE(c->GetCanRename());
        EXPECT_FALSE(c->IsVisible());
        EXPECT_FALSE(c->GetIsInputEnabled());
    }

    EXPECT_TRUE(owner->InvokeCodeTrigger(AsciiString("go"), source));
    EXPECT_TRUE(owner->InvokeCodeTrigger(AsciiString("go")));
    EXPECT_TRUE(owner->InvokeTrigger(AsciiString("triggers.code.go")));
    // The path exists but ends at a plain component, so finding something is not enough to fire.
    EXPECT_FALSE(owner->InvokeTrigger(AsciiString("triggers.code")));
    EXPECT_FALSE(owner->InvokeCodeTrigger(AsciiString("other")));
    EXPECT_EQ(g_fired, (std::vector<std::string>{"go<source", "go", "go"}));

    // A plain component in the trigger's place becomes one.
    Component* code = owner->GetComponent(AsciiString("triggers.code"));
    Make("plain", code);
    EXPECT_FALSE(owner->InvokeCodeTrigger(AsciiString("plain")));
    // The old component is replaced, so only the returned pointer is used from here on.
    Component* converted = owner->GetCodeTrigger(AsciiString("plain"));
    ASSERT_NE(converted, nullptr);
    EXPECT_TRUE(converted->GetInheritsFrom(FixtureTrigger::TypeInfo));
    // After an update has run, the path must still lead to the replacement.
    Frame();
    EXPECT_EQ(owner->GetComponent(AsciiString("triggers.code.plain")), converted);
}

TEST_F(ComponentUpdate, ScreenToClientInvertsTheTransformOrAnswersAPointOutsideEverything)
{
    const struct
    {
        const char* title;
        _Matrix44<float> matrix;
        _Vector2<float> screenPoint;
        _Vector2<float> client;
    } cases[] = {
        {"translation", _Matrix44<float>::Translation(10.0f, 20.0f, 0.0f), {15.0f, 25.0f}, {5.0f, 5.0f}},
        {"singular",
         _Matrix44<float>::Scaling(0.0f, 1.0f, 1.0f),
         {5.0f, 5.0f},
         {4294967296.0f, 4294967296.0f}},
    };
    for (const auto& c : cases)
    {
        Placed* placed = Make<Placed>("placed", screen);
        // Sets the transform directly, so no frame is needed before asking for coordinates.
        placed->Place(c.matrix);
        // A plain child answers with its parent's transform.
        Component* child = Make("child", placed);
        const _Vector2<float> client = child->ScreenToClient(c.screenPoint);
        EXPECT_FLOAT_EQ(client.x, c.client.x) << c.title;
        EXPECT_FLOAT_EQ(client.y, c.client.y) << c.title;
        // Going back to the screen only makes sense when the client point came from a real
        // inverse.
        if (placed->invertible)
        {
            const _Vector2<float> back = child->ClientToScreen(client);
            EXPECT_FLOAT_EQ(back.x, c.screenPoint.x) << c.title;
        }
        // The next turn uses the id "placed" under the same screen again, so this one is removed
        // first.
        DestroyEntity(placed);
    }
    // A plain tree is the identity all the way down.
    EXPECT_TRUE(screen->GetAbsoluteTransform().IsIdentity());
    // Worked out from the local transforms, whereas the line above asks for the inherited absolute
    // one; with no positioned component, both must be the identity.
    EXPECT_TRUE(screen->CalculateAbsoluteTransform().IsIdentity());
}
} // namespace
