/*
 * Drives a trigger group by direct calls, property writes, the deferred pass and a data binding,
 * and compares what fired with an expected list of ids. MakeGroup builds the same three children
 * for these tests, and the listeners added by AddTrigger append to one shared log, which the tests
 * clear between steps. The last test uses a project fixture instead: it builds components from
 * definitions and checks what is left in the definition after PrepareToSave.
 */
#include "engine/ui/widgets/component_trigger_group.h"

#include "engine/ui/core/component_data_source.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/data_source_path.h"
#include "engine/ui/core/property_types.h"
#include "engine/ui/widgets/component_trigger.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/ui_project_fixture.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <json/value.h>

#include <gtest/gtest.h>

namespace
{
using namespace Plinth;

// A group under a screen with children trigger A, a text-like plain component, trigger B (and C
// when asked); every trigger writes its id into the log when it fires.
class TriggerGroupFixture : public WidgetTest::WidgetFixture
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests use screen without
    // checking it again.
    void SetUp() override
    {
        WidgetFixture::SetUp();
        screen = LoadScreen("ComponentScreen", "Host");
        ASSERT_NE(screen, nullptr);
    }

    // Gives null when the type is not registered as expected, so callers assert on the result.
    // With load false the group is left unloaded, for tests in which the screen's update must
    // finish the loading.
    ComponentTriggerGroup* MakeGroup(const std::function<void(ComponentTriggerGroup&)>& configure = {},
                                     bool load = true)
    {
        Component* made = manager.CreateComponent(nullptr, AsciiString("ComponentTriggerGroup"), AsciiString("group"));
        EXPECT_NE(made, nullptr);
        if (made == nullptr || !made->GetInheritsFrom(ComponentTriggerGroup::TypeInfo))
            return nullptr;
        auto* group = static_cast<ComponentTriggerGroup*>(made);
        AddTrigger(*group, "A");
        manager.CreateComponent(group, AsciiString("Component"), AsciiString("caption"));
        AddTrigger(*group, "B");
        // The properties are set before loading ends, when index changes do not fire. A selection
        // made in configure therefore fires from FinishLoading, once.
        if (configure)
            configure(*group);
        screen->AddChild(group, GameCore::HierarchyChangeReason::Detach);
        if (load)
            group->FinishLoading(true);
        return group;
    }

    ComponentTrigger* AddTrigger(Component& parent, const char* id)
    {
        Component* made = manager.CreateComponent(&parent, AsciiString("ComponentTrigger"), AsciiString(id));
        EXPECT_NE(made, nullptr);
        auto* trigger = static_cast<ComponentTrigger*>(made);
        // The closure keeps the bare id pointer, so ids must outlive the fixture's listeners; the
        // callers pass string literals.
        closures.push_back([this, id](ComponentTrigger*, Component*) { log.push_back(id); });
        trigger->GetOnFiredEvent().Add(
            ComponentTrigger::FiredByEvent::DelegateType(&closures.back(), &Closure::operator()));
        return trigger;
    }

    using Closure = std::function<void(ComponentTrigger*, Component*)>;
    // The delegates hold the address of the closure just added. A deque keeps its elements in
    // place on push_back, where a vector could move them and leave earlier delegates dangling.
    std::deque<Closure> closures;
    ComponentScreenWidget* screen = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(TriggerGroupFixture, SelectionByPositionAndNameFiresOnlyTriggers)
{
    ComponentTriggerGroup* group = MakeGroup([](ComponentTriggerGroup& g) { Set(g, "resetOnFire", false); });
    ASSERT_NE(group, nullptr);
    // Positions count triggers only: the plain child between A and B is skipped.
    struct Case
    {
        // Names the case in the failure message; found is the expected return value and fired the
        // expected log.
        const char* what;
        std::function<bool()> fire;
        bool found;
        Log fired;
    };
    // Index 2 fails although the group has three children, because caption takes no position. The
    // lower-case b finds the trigger created as B, so the lookup by name ignores case.
    const Case cases[] = {
        {"index 0", [&] { return group->Fire(0u); }, true, {"A"}},
        {"index 1", [&] { return group->Fire(1u); }, true, {"B"}},
        {"index 2", [&] { return group->Fire(2u); }, false, {}},
        {"name B", [&] { return group->Fire(AsciiString("b")); }, true, {"B"}},
        {"name of the plain child", [&] { return group->Fire(AsciiString("caption")); }, false, {}},
        {"unknown name", [&] { return group->Fire(AsciiString("Z")); }, false, {}},
    };
    for (const Case& c : cases)
    {
        log.clear();
        EXPECT_EQ(c.fire(), c.found) << c.what;
        EXPECT_EQ(log, c.fired) << c.what;
    }
}

TEST_F(TriggerGroupFixture, ChangesOfTheIndexFireTheSelection)
{
    struct Step
    {
        // Selects which of the next two values is written: index for triggerIndex, name for
        // triggerName.
        const char* property;
        int index;
        AsciiString name;
        Log fired;
    };
    struct Case
    {
        // The load values are set before loading ends, firedAtLoad is what FinishLoading must log
        // by itself, and the steps then run in order on the same group.
        const char* what;
        bool resetOnFire;
        int loadIndex;
        const char* loadName;
        Log firedAtLoad;
        std::vector<Step> steps;
    };
    // In the third case loading has index -1, so the name fires A. Setting 1 then copies 1, puts
    // back -1 under m_resetting and fires B. Were that reset taken for a choice, the nested call
    // would fire A by name first and the log would be A, B. In the first case index 5 has no
    // trigger and logs nothing.
    const Case cases[] = {
        {"kept index: load fires it, the same index is no change, a new one fires",
         false, 0, "", {"A"},
         {{"triggerIndex", 0, {}, {}}, {"triggerIndex", 1, {}, {"B"}}, {"triggerIndex", 5, {}, {}}}},
        {"reset index: each set fires once and goes back to -1, so the same index fires again",
         true, -1, "", {},
         {{"triggerIndex", 1, {}, {"B"}}, {"triggerIndex", 1, {}, {"B"}}}},
        {"reset with a name: one change fires the indexed trigger alone",
         true, -1, "A", {"A"},
         {{"triggerIndex", 1, {}, {"B"}}, {"triggerIndex", 0, {}, {"A"}}}},
        {"a change of the name alone fires nothing",
         false, -1, "", {},
         {{"triggerName", 0, AsciiString("B"), {}}}},
    };
    for (const Case& c : cases)
    {
        // Cleared before the group is made, because loading alone may already fire.
        log.clear();
        ComponentTriggerGroup* group = MakeGroup([&](ComponentTriggerGroup& g) {
            Set(g, "resetOnFire", c.resetOnFire);
            Set(g, "triggerIndex", c.loadIndex);
            Set(g, "triggerName", AsciiString(c.loadName));
        });
        ASSERT_NE(group, nullptr) << c.what;
        EXPECT_EQ(log, c.firedAtLoad) << c.what;
        for (const Step& step : c.steps)
        {
            log.clear();
            if (std::string(step.property) == "triggerIndex")
                Set(*group, "triggerIndex", step.index);
            else
                Set(*group, "triggerName", step.name);
            EXPECT_EQ(log, step.fired) << c.what << ": " << step.property << " " << step.index;
            if (c.resetOnFire)
            {
                // The reset happens inside the write itself, so the index reads -1 as soon as Set
                // returns, with no update needed. A group that keeps its index is left out of this
                // check.
                EXPECT_EQ(group->GetPropertyMap().GetProperty<int>(AsciiString("triggerIndex"))->GetValue(), -1)
                    << c.what;
            }
        }
        // The next case makes another group with the same id under the same screen, so this one is
        // removed first.
        GameCore::DestroyEntity(group);
    }
}

TEST_F(TriggerGroupFixture, DeferredFiringWaitsForTheDeferredPassAndSkipsADeletedTrigger)
{
    ComponentTriggerGroup* group = MakeGroup([](ComponentTriggerGroup& g) { Set(g, "deferTriggerUntilUpdate", true); });
    ASSERT_NE(group, nullptr);
    // Loading queued nothing, with the index at -1 and no name. This write finds B and queues it,
    // so the log stays empty until the manager's update runs the deferred calls.
    Set(*group, "triggerIndex", 1);
    EXPECT_TRUE(log.empty());
    manager.Update(0.016f);
    EXPECT_EQ(log, Log({"B"}));

    log.clear();
    // A is queued and then destroyed along with its group. The queued call still runs in the
    // update, but its weak pointer gives null and nothing fires.
    Set(*group, "triggerIndex", 0);
    GameCore::DestroyEntity(group);
    manager.Update(0.016f);
    EXPECT_TRUE(log.empty());
}

// The group never updates: its binding is read through the disabled-children pass of the screen,
// which also finishes its loading.
TEST_F(TriggerGroupFixture, ABindingOnTheIndexFiresWhileTheGroupStaysDisabled)
{
    SmartPtr<Lattice::DataSource>& source = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("GroupPhase"));
    {
        // The block ends the modifier's life before the screen's update reads the source.
        Lattice::DataSourceModifier root = source->GetModifier();
        root["phase"] = Json::Value(1);
    }
    // The id Data is what the path @(Data).phase refers to. The holder's dataSource property leads
    // on to GroupPhase, whose phase value becomes the group's index.
    Component* holder = manager.CreateComponent(screen, AsciiString("ComponentDataSource"), AsciiString("Data"));
    ASSERT_NE(holder, nullptr);
    WidgetFixture::Set(*holder, "dataSource", AsciiString("GroupPhase"));
    ComponentTriggerGroup* group = MakeGroup(
        [](ComponentTriggerGroup& g) {
            // The binding is attached while the group is still unloaded, so that it takes part in
            // the loading.
            g.SetDataBindings(SmartPtr<Lattice::DataSourceComponentBinding>(new Lattice::DataSourceComponentBinding(&g)));
            g.GetDataBindings()->SetBinding(AsciiString("triggerIndex"),
                                            Deserialize<Lattice::DataSourcePath>("@(Data).phase"));
        },
        false);
    ASSERT_NE(group, nullptr);
    // One update does two things: it finishes the loading, which fires index 1, and then runs the
    // data pass, which writes 1 again. The expected log has a single B, because that second write
    // is recognised as a replay.
    screen->Update(0.016f);
    EXPECT_TRUE(group->GetFinishedLoading());
    EXPECT_EQ(log, Log({"B"}));
    EXPECT_FALSE(group->IsEnabled());

    log.clear();
    {
        Lattice::DataSourceModifier root = source->GetModifier();
        root["phase"] = Json::Value(0);
    }
    // The replay flags were used up by the first pass, so phase 0 counts as a new choice and fires
    // A.
    screen->Update(0.016f);
    EXPECT_EQ(log, Log({"A"}));
    // The source comes from a shared manager, not from the fixture, so its data is emptied for
    // whatever runs next.
    source->SetData(Json::Value());
}

TEST_F(TriggerGroupFixture, AGroupStaysInertAndSavesNeitherPulseNorIndex)
{
    ComponentTriggerGroup* group = MakeGroup();
    ASSERT_NE(group, nullptr);
    for (const char* name : {"enabled", "visible", "inputEnabled"})
    {
        // False already after construction and loading. The write of true below is undone by
        // ForceInert before Set returns, so the second check needs no update in between.
        EXPECT_FALSE(group->GetPropertyMap().GetProperty<bool>(AsciiString(name))->GetValue()) << name;
        Set(*group, name, true);
        EXPECT_FALSE(group->GetPropertyMap().GetProperty<bool>(AsciiString(name))->GetValue()) << name;
    }
    const UIComponentTypeInfo::EntityContractSets& sets = ComponentTriggerGroup::TypeInfo.GetContracts();
    // The sizes are checked as well as the names, so an extra contract would fail the test too.
    EXPECT_EQ(sets.provided.size(), 1u);
    EXPECT_EQ(sets.provided.count(UIComponentTypeInfo::ContractName("Component")), 1u);
    EXPECT_EQ(sets.children.size(), 1u);
    EXPECT_EQ(sets.children.count(UIComponentTypeInfo::ContractName("ComponentTrigger")), 1u);
}

// Puts a typed value for the default SKU straight into a definition, without going through a live
// component.
template <typename T>
void SetLoaded(ComponentInstantiationDefinition& node, const char* name, const T& value)
{
    auto* property = new Lattice::LoadedProperty<T>(Lattice::LoadedPropertyGeneric::Name(name));
    property->SetValueAtSku(Lattice::GetDefaultSku(), value);
    node.m_properties.SetProperty(property);
}

// Runs a project with the widgets installed before it starts, since the test below creates
// components from definitions.
class TriggerDefinitions : public UIProjectFixture::Project
{
protected:
    void SetUp() override
    {
        Project::SetUp();
        Lattice::InstallWidgets();
        Start();
    }
};

// The pulse and the index are what a firing reads, not what a screen is: saving drops them and
// keeps the rest. The editor sorts triggers, groups and plain components apart.
TEST_F(TriggerDefinitions, SavedDefinitionsDropThePulseAndTheIndexAndEditorsSortTheKinds)
{
    struct Case
    {
        // The dropped property must be gone after saving and the kept one must survive; a null
        // dropped means there is nothing to remove.
        const char* type;
        const char* dropped;
        const char* kept;
        int editorCategory;
    };
    const Case cases[] = {
        {"ComponentTrigger", "trigger", "triggerPacket", 4},
        {"ComponentTriggerGroup", "triggerIndex", "triggerName", 0},
        {"Component", nullptr, "enabled", 3},
    };
    for (const Case& c : cases)
    {
        ComponentInstantiationDefinition* data = ComponentInstantiationDefinition::New();
        data->SetTypeName(AsciiString(c.type));
        data->m_id = AsciiString("Saved");
        // LoadedProperty takes its type from the value, so the branches exist to pick it: int for
        // triggerIndex, bool for trigger and enabled, a string for the rest.
        if (c.dropped != nullptr && std::string(c.dropped) == "triggerIndex")
            SetLoaded(*data, c.dropped, 1);
        else if (c.dropped != nullptr)
            SetLoaded(*data, c.dropped, false);
        if (std::string(c.kept) == "enabled")
            SetLoaded(*data, c.kept, true);
        else
            SetLoaded(*data, c.kept, AsciiString("coins"));
        Component* made = m_manager->CreateComponent_Internal(m_manager->GetRootComponent(), data);
        ASSERT_NE(made, nullptr) << c.type;
        // The group's PrepareToSave returns early without loaded data, so the definition is
        // attached first. The checks then read that same definition, which shows that the erase
        // works on it in place.
        made->SetLoadedData(data);
        EXPECT_EQ(made->GetEditorHeader()->m_value1, c.editorCategory) << c.type;
        made->PrepareToSave();
        if (c.dropped != nullptr)
        {
            EXPECT_EQ(data->m_properties.GetProperty(AsciiString(c.dropped)), nullptr) << c.type;
        }
        EXPECT_NE(data->m_properties.GetProperty(AsciiString(c.kept)), nullptr) << c.type;
        GameCore::DestroyEntity(made);
    }
}
} // namespace
