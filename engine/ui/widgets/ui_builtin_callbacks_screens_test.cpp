// The screen callbacks over screens the manager loads from files: hiding, removing, switching and
// showing screens from a script, and when their triggers fire.
#include "engine/ui/widgets/ui_builtin_callbacks.h"

#include "engine/core/timing.h"
#include "engine/core/work_group.h"
#include "engine/ui/core/screen_xml_data.h"
#include "engine/ui/definitions/screen_file_test_writer.h"
#include "engine/ui/definitions/ui_project_fixture.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_trigger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// A screen of the given id with a Button and a Done trigger below it.
std::string ScreenFile(const char* id)
{
    using namespace Lattice::Serialization;
    using namespace Lattice::Serialization::Testing;
    ScreenFileFixture file;
    AddNames(file.nameLists[NameListSkus], {"~base"});
    AddNames(file.nameLists[NameListTemplates], {"ComponentScreen", "Component", "ComponentTrigger"});
    file.components.push_back(Lattice::Serialization::Testing::Component(-1, 0, id));
    file.components.push_back(Lattice::Serialization::Testing::Component(0, 1, "Button"));
    file.components.push_back(Lattice::Serialization::Testing::Component(0, 2, "Done"));
    return WriteScreenFile(file);
}

class ScreenCallbacks : public UIProjectFixture::Project
{
protected:
    void SetUp() override
    {
        Project::SetUp();
        Lattice::InstallWidgets();
        for (const char* name : {"Menu", "Second"})
            Write(std::string("ui/screens/") + name + ".uiscreen", ScreenFile(name));
        Start();
        ASSERT_TRUE(m_manager);
        menu = static_cast<ComponentScreen*>(m_manager->DisplayScreen(AsciiString("Menu")));
        ASSERT_NE(menu, nullptr);
        Settle();
        button = menu->FindChildComponent(AsciiString("Button"));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(menu->GetIsEnabled());
        firedClosure = [this](ComponentTrigger* trigger, Component*)
        {
            Component* screen = trigger->GetParentScreen();
            fired.push_back(std::string(screen ? screen->GetId()._GetPtr() : "?") + "." + trigger->GetId()._GetPtr());
        };
        m_manager->m_onTriggerFiredBy.Add(DelegateEvent<void(ComponentTrigger*, Component*)>::DelegateType(
            &firedClosure, &std::function<void(ComponentTrigger*, Component*)>::operator()));
    }

    unsigned int Run(Component* caller, const char* name, std::initializer_list<const char*> args)
    {
        UIEventCommand::Params params;
        for (const char* arg : args)
            params.emplace_back(AsciiString(arg));
        return m_manager->TriggerUICallback(caller, UIEventCommand::Name(AsciiString(name)), params);
    }
    // Enough updates for transitions without a duration to run out and removals to happen.
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
        {
            Timing::Update();
            m_manager->Update(0.05f);
        }
    }
    bool Loaded(const char* name) { return m_manager->GetLoadedScreen(AsciiString(name)) != nullptr; }

    ComponentScreen* menu = nullptr;
    Component* button = nullptr;
    std::vector<std::string> fired;
    std::function<void(ComponentTrigger*, Component*)> firedClosure;
};

TEST_F(ScreenCallbacks, HideScreenNamesTheCallersOwnScreenInFourWays)
{
    struct Case
    {
        const char* label;
        std::vector<const char*> args;
    };
    const Case cases[] = {{"no argument", {}}, {"this", {"this"}}, {"ParentScreen", {"ParentScreen"}}, {"empty", {""}}};
    for (const Case& c : cases)
    {
        menu->SetEnabled(true);
        Settle();
        UIEventCommand::Params params;
        for (const char* arg : c.args)
            params.emplace_back(AsciiString(arg));
        EXPECT_EQ(m_manager->TriggerUICallback(button, UIEventCommand::Name(AsciiString("HideScreen")), params), 0u)
            << c.label;
        Settle();
        EXPECT_FALSE(menu->GetIsEnabled()) << c.label;
        // Hidden, not removed.
        EXPECT_TRUE(Loaded("Menu")) << c.label;
    }
}

TEST_F(ScreenCallbacks, HideScreenWithAMissingTriggerAbortsAndLeavesTheScreenShown)
{
    EXPECT_EQ(Run(button, "HideScreen", {"Menu", "true", "Missing"}), 2u);
    Settle();
    EXPECT_TRUE(menu->GetIsEnabled());
    EXPECT_TRUE(Loaded("Menu"));

    // A component that is not a screen, or a caller outside every screen, hides nothing and goes on.
    EXPECT_EQ(Run(button, "HideScreen", {"Menu.Button"}), 0u);
    EXPECT_EQ(Run(m_manager->GetRootComponent(), "HideScreen", {}), 0u);
    Settle();
    EXPECT_TRUE(menu->GetIsEnabled());
}

TEST_F(ScreenCallbacks, HideScreenFiresItsTriggerBeforeTheRemovalAndOnlyForThatHide)
{
    bool loadedWhenFired = false;
    std::function<void(ComponentTrigger*, Component*)> probe = [&](ComponentTrigger*, Component*)
    { loadedWhenFired = Loaded("Menu"); };
    m_manager->m_onTriggerFiredBy.Add(DelegateEvent<void(ComponentTrigger*, Component*)>::DelegateType(
        &probe, &std::function<void(ComponentTrigger*, Component*)>::operator()));

    // Without removal first: the trigger fires once, and a later hide does not fire it again.
    EXPECT_EQ(Run(button, "HideScreen", {"this", "false", "parentscreen.Done"}), 0u);
    Settle();
    EXPECT_EQ(fired, (std::vector<std::string>{"Menu.Done"}));
    menu->SetEnabled(true);
    Settle();
    EXPECT_EQ(Run(button, "HideScreen", {"this", "true", "parentscreen.Done"}), 0u);
    Settle();
    EXPECT_EQ(fired, (std::vector<std::string>{"Menu.Done", "Menu.Done"}));
    EXPECT_TRUE(loadedWhenFired);
    EXPECT_FALSE(Loaded("Menu"));
}

TEST_F(ScreenCallbacks, RemoveScreenTakesOnlyTheLowerCaseWordAsTheCallersScreen)
{
    EXPECT_EQ(Run(button, "RemoveScreen", {"This"}), 0u);
    const std::vector<AsciiString>& queued = m_manager->GetScreensToRemove();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_STREQ(queued[0]._GetPtr(), "This");
    Settle();
    EXPECT_TRUE(Loaded("Menu"));

    EXPECT_EQ(Run(button, "RemoveScreen", {"this"}), 0u);
    Settle();
    EXPECT_FALSE(Loaded("Menu"));
}

TEST_F(ScreenCallbacks, TransitionToScreenLoadsTheTargetOnlyWhenItIsNotThereYet)
{
    EXPECT_FALSE(Loaded("Second"));
    EXPECT_EQ(Run(button, "TransitionToScreen", {"this", "Second"}), 0u);
    // Nothing happens to the target until the source's transition out ends.
    EXPECT_FALSE(Loaded("Second"));
    Settle();
    EXPECT_FALSE(menu->GetIsEnabled());
    ComponentScreen* second = m_manager->GetLoadedScreen(AsciiString("Second"));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->GetIsEnabled());

    // Back again: Menu is loaded, so it is enabled as it is, not loaded afresh.
    Component* secondButton = second->FindChildComponent(AsciiString("Button"));
    ASSERT_NE(secondButton, nullptr);
    EXPECT_EQ(Run(secondButton, "TransitionToScreen", {"THIS", "Menu"}), 0u);
    Settle();
    EXPECT_EQ(m_manager->GetLoadedScreen(AsciiString("Menu")), menu);
    EXPECT_TRUE(menu->GetIsEnabled());
    EXPECT_FALSE(second->GetIsEnabled());

    // A source that is no screen changes nothing.
    EXPECT_EQ(Run(button, "TransitionToScreen", {"Menu.Button", "Second"}), 0u);
    Settle();
    EXPECT_TRUE(menu->GetIsEnabled());
}

TEST_F(ScreenCallbacks, DisplayScreenFiresItsTriggerDuringTheCallOnALoadedIdleScreen)
{
    EXPECT_EQ(Run(button, "DisplayScreen", {"Menu", "Menu.Done"}), 0u);
    EXPECT_EQ(fired, (std::vector<std::string>{"Menu.Done"}));

    // The trigger argument must name a trigger, even when empty; the name must not be empty.
    EXPECT_EQ(Run(button, "DisplayScreen", {"Second", ""}), 2u);
    EXPECT_EQ(Run(button, "DisplayScreen", {"Second", "Menu.Button"}), 2u);
    EXPECT_EQ(Run(button, "BeginLoadScreen", {"Second", "Menu.Nowhere"}), 2u);
    EXPECT_EQ(Run(button, "DisplayScreen", {""}), 2u);
    EXPECT_FALSE(Loaded("Second"));

    // A load trigger on a loaded screen fires at once too.
    EXPECT_EQ(Run(button, "BeginLoadScreen", {"menu", "Menu.Done"}), 0u);
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_EQ(Run(button, "LoadScreen", {"Second"}), 0u);
    ASSERT_TRUE(Loaded("Second"));
    EXPECT_FALSE(m_manager->GetLoadedScreen(AsciiString("Second"))->GetIsEnabled());
}
TEST_F(ScreenCallbacks, OnAScreenNotLoadedYetTheTriggersWaitForTheTransitionInOrTheAnnouncedLoad)
{
    // The transition-in trigger waits for the screen's transition in to end in an update.
    EXPECT_EQ(Run(button, "DisplayScreen", {"Second", "Menu.Done"}), 0u);
    ASSERT_TRUE(Loaded("Second"));
    EXPECT_TRUE(fired.empty());
    Settle();
    EXPECT_EQ(fired, (std::vector<std::string>{"Menu.Done"}));
    m_manager->RemoveScreenDelayed(AsciiString("Second"));
    Settle();
    ASSERT_FALSE(Loaded("Second"));

    // The load trigger waits for the load to be announced from the deferred calls, once.
    fired.clear();
    if (WorkGroup::GetInstance()->GetNumberOfWorkerThreads() == 0)
        WorkGroup::GetInstance()->AllocateThread(-1);
    EXPECT_EQ(Run(button, "BeginLoadScreen", {"Second", "Menu.Done"}), 0u);
    Lattice::ScreenXmlData* record = m_manager->GetLoadedScreenData(AsciiString("Second"));
    ASSERT_NE(record, nullptr);
    if (record->m_loadJob)
        record->m_loadJob->WaitUntilDone();
    EXPECT_TRUE(fired.empty());
    Settle();
    EXPECT_EQ(fired, (std::vector<std::string>{"Menu.Done"}));
    ASSERT_TRUE(Loaded("Second"));
    EXPECT_FALSE(m_manager->GetLoadedScreen(AsciiString("Second"))->GetIsEnabled());
    Settle();
    EXPECT_EQ(fired.size(), 1u);
}
} // namespace
