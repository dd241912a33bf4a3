// A lazy loader on the real manager over a fixture project: its screens load on the worker group
// and the loader takes their content when the load is announced.

#include "engine/core/timing.h"
#include "engine/core/work_group.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/component_data_source.h"
#include "engine/ui/core/screen_xml_data.h"
#include "engine/ui/definitions/screen_file_test_writer.h"
#include "engine/ui/definitions/ui_project_fixture.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_lazy_loader.h"
#include "engine/ui/widgets/component_screen_widget.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using State = ComponentLazyLoader::State;

// Gives each test a project with two small screens, Panel and Other, and helpers that build a
// loader, step frames and record its events in order.
class LazyLoading : public UIProjectFixture::Project
{
protected:
    void SetUp() override
    {
        Project::SetUp();
        Lattice::InstallWidgets();
        UIComponentAnimation::InstallFactory();
        // Screen loads run as jobs on the worker group, so a thread is added when the group has
        // none.
        if (WorkGroup::GetInstance()->GetNumberOfWorkerThreads() == 0)
            WorkGroup::GetInstance()->AllocateThread(-1);
        WritePanel("Panel", {"title", "body", "button"});
        WritePanel("Other", {"other"});
    }

    // A screen of plain children with a data source first among them.
    void WritePanel(const char* name, std::initializer_list<const char*> children)
    {
        using namespace Lattice::Serialization;
        using namespace Lattice::Serialization::Testing;
        ScreenFileFixture file;
        file.header.m_workspaceWidth = 480;
        file.header.m_workspaceHeight = 320;
        AddNames(file.nameLists[NameListSkus], {"~base"});
        AddNames(file.nameLists[NameListTemplates], {"ComponentScreen", "Component", "ComponentDataSource"});
        // The second number indexes the template list above: 0 makes the ComponentScreen at the
        // root, 2 the ComponentDataSource and 1 a plain Component. Panel therefore holds Data,
        // title, body and button, in that order.
        file.components.push_back(Lattice::Serialization::Testing::Component(-1, 0, name));
        file.components.push_back(Lattice::Serialization::Testing::Component(0, 2, "Data"));
        for (const char* child : children)
            file.components.push_back(Lattice::Serialization::Testing::Component(0, 1, child));
        Write(std::string("ui/screens/") + name + ".uiscreen", WriteScreenFile(file));
    }

    // A shown screen holding a loader of the given screen.
    ComponentLazyLoader* MakeLoader(const char* screenName)
    {
        Component* host = m_manager->CreateComponent(m_manager->GetRootComponent(), AsciiString("ComponentScreen"),
                                                     AsciiString("Host"));
        static_cast<ComponentScreen*>(host)->SetWorkspaceSize(_Vector2<float>(480.0f, 320.0f));
        Component* made = m_manager->CreateComponent(host, AsciiString("ComponentLazyLoader"), AsciiString("loader"));
        EXPECT_NE(made, nullptr);
        auto* loader = Component::TryCast<ComponentLazyLoader>(made);
        if (loader == nullptr)
            return nullptr;
        // Set before FinishLoading, so the loader has its name by the first update.
        Set(*loader, "screenName", AsciiString(screenName));
        host->FinishLoading(true);
        host->SetEnabled(true);
        for (const char* name : {"OnLoadingStarted", "OnLoadingFailed", "OnLoadingFinished"})
        {
            // Each delegate keeps the address of its closure, so the closures live in a deque,
            // where push_back leaves existing elements in place. In a vector, growth would move
            // them and leave the delegates dangling.
            closures.push_back([this, name](ComponentLazyLoader*) { events.push_back(name); });
            static_cast<ComponentLazyLoader::LoaderEvent*>(loader->GetEvent(AsciiString(name)))
                ->AddDelegate(ComponentLazyLoader::LoaderEvent::DelegateType(&closures.back(), &Closure::operator()));
        }
        return loader;
    }

    // A failed ASSERT returns from this helper alone; the calling test carries on with the failure
    // recorded.
    template <typename T>
    static void Set(Component& component, const char* name, const T& value)
    {
        UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name));
        ASSERT_NE(entry, nullptr) << name;
        entry->SetValue(value);
    }

    // Steps the engine clock and then the manager, whose update moves the loader on by one state
    // at most.
    void Frame(float dt = 0.016f)
    {
        Timing::Update();
        m_manager->Update(dt);
    }

    // Frames, letting every load in flight finish before each, until the loader is in the state.
    bool FrameUntil(ComponentLazyLoader* loader, State wanted, float dt = 0.016f)
    {
        // The state is checked before each frame, so a loader already there is not stepped at all.
        // The limit of 60 frames makes a stuck loader fail the test instead of hanging it; at a dt
        // of 0.05 that is 3 seconds of loader time.
        for (int i = 0; i < 60 && loader->GetState() != wanted; ++i)
        {
            for (const auto& entry : m_manager->GetLoadedScreens())
            {
                // Waiting here makes the result independent of how fast the worker runs. Records
                // without a job are passed over.
                if (entry.second->m_loadJob)
                    entry.second->m_loadJob->WaitUntilDone();
            }
            Frame(dt);
        }
        return loader->GetState() == wanted;
    }

    static std::vector<std::string> ChildIds(const Component* parent)
    {
        std::vector<std::string> ids;
        for (const Component* c = parent->GetFirstChild(); c; c = c->GetNextSibling())
        {
            // A child marked for deletion can still be linked to its parent, so it is not counted
            // as content.
            if (!c->IsMarkedForDeletion())
                ids.push_back(c->GetId()._GetPtr());
        }
        return ids;
    }

    // An animation of that name on the component, lasting the given time.
    static void Animate(Component* c, const char* name, uint32_t millis)
    {
        // The property is given a value first, so the track named x below has something to
        // animate.
        c->GetPropertyMap().SetProperty<float>(UIPropertyMap::Name("x"), 0.0f);
        UIComponentAnimation* animation =
            UIComponentAnimation::FromAnimation(c->AddAnimation(Component::AnimationName(name), 0, AsciiString()));
        ASSERT_NE(animation, nullptr);
        UIAnimationTrack<float>& track = animation->GetOrCreateAnimationTrack<float>(AsciiString("x"));
        // Two keys set the length: for 500 they lie at 0 with value 0.0 and at 500 with value 1.0.
        for (const uint32_t time : {0u, millis})
        {
            track.GetData().AddKeyFrame(UIValueKeyFrame<float>(time, time ? 1.0f : 0.0f, UIAnimationLerp::Linear));
            // The animation's own data is told of each key time separately from the track.
            animation->GetData().KeyframeAdded(time);
        }
    }

    using Closure = std::function<void(ComponentLazyLoader*)>;
    std::deque<Closure> closures;
    std::vector<std::string> events;
};

using Ids = std::vector<std::string>;

// A loader that causes the load takes the children themselves and the screen goes; one naming a
// screen loaded elsewhere takes copies and leaves the screen. Data sources stay behind either way.
TEST_F(LazyLoading, ContentIsMovedFromItsOwnLoadAndClonedFromAScreenShownElsewhere)
{
    for (const bool loadedElsewhere : {false, true})
    {
        SCOPED_TRACE(loadedElsewhere ? "cloned" : "moved");
        Start();
        if (loadedElsewhere)
        {
            // Loading Panel first gives the manager a finished screen under that name, which is
            // what makes the loader clone.
            ASSERT_NE(m_manager->LoadScreen(AsciiString("Panel")), nullptr);
        }
        ComponentLazyLoader* loader = MakeLoader("Panel");
        ASSERT_NE(loader, nullptr);
        // No update has run yet, so making and enabling the loader starts nothing by itself.
        EXPECT_EQ(loader->GetState(), State::Idle);
        Frame();
        EXPECT_EQ(loader->GetState(), State::Loading);
        EXPECT_EQ(loader->GetMovesContent(), !loadedElsewhere);
        ASSERT_TRUE(FrameUntil(loader, State::Loaded));
        // Data is missing from the list in both cases, and the order is the screen's own.
        EXPECT_EQ(ChildIds(loader), Ids({"title", "body", "button"}));
        EXPECT_EQ(events, Ids({"OnLoadingStarted", "OnLoadingFinished"}));
        // One more update runs before the manager is asked about Panel, which leaves room for the
        // screen's removal to take effect.
        Frame();
        ComponentScreen* panel = m_manager->GetLoadedScreen(AsciiString("Panel"));
        if (loadedElsewhere)
        {
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(ChildIds(panel), Ids({"Data", "title", "body", "button"}));
            // The ids match, so only the addresses can show that the loader holds a copy.
            EXPECT_NE(loader->GetFirstChild(), panel->GetChild(AsciiString("title")));
        }
        else
        {
            EXPECT_EQ(panel, nullptr);
        }
        // The manager is torn down so that the second pass starts without screens or loaders from
        // the first, and the recorded events are emptied with it.
        m_manager->Destroy();
        m_manager.reset();
        events.clear();
    }
}

TEST_F(LazyLoading, HidingDuringTheEntryWaitsForItThenPlaysTheExitAndDropsTheContent)
{
    Start();
    ComponentLazyLoader* loader = MakeLoader("Panel");
    ASSERT_NE(loader, nullptr);
    Animate(loader, "loadedTransitionIn", 500);
    Animate(loader, "unloadTransitionOut", 300);
    // Stops as the content arrives, with no entry time counted yet.
    ASSERT_TRUE(FrameUntil(loader, State::Entering));
    Set(*loader, "visible", false);
    // The entry only counts its time, hidden or not.
    for (int i = 0; i < 5; ++i)
        Frame(0.05f);
    // Five frames of 0.05 add up to 0.25 seconds, half of the 500 millisecond entry.
    EXPECT_EQ(loader->GetState(), State::Entering);
    // The entry first runs out into Loaded, and the update after that finds the loader hidden and
    // starts the exit.
    ASSERT_TRUE(FrameUntil(loader, State::Leaving, 0.05f));
    // The children must outlast the exit animation, since they are what it shows leaving.
    EXPECT_FALSE(ChildIds(loader).empty());
    ASSERT_TRUE(FrameUntil(loader, State::Idle, 0.05f));
    EXPECT_TRUE(ChildIds(loader).empty());
    // Hidden, it asks for nothing until shown again.
    Frame();
    EXPECT_EQ(loader->GetState(), State::Idle);
    Set(*loader, "visible", true);
    // The first load moved Panel's content and removed the screen, so showing the loader again
    // needs a whole new load.
    ASSERT_TRUE(FrameUntil(loader, State::Entering));
}

TEST_F(LazyLoading, ARenamedLoaderSwapsItsContentAndTheNameInAnotherCaseIsTheSame)
{
    Start();
    ComponentLazyLoader* loader = MakeLoader("Panel");
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(FrameUntil(loader, State::Loaded));
    Set(*loader, "screenName", AsciiString("PANEL"));
    // Checked without a frame in between, because the flag is worked out while the property is
    // being set.
    EXPECT_FALSE(loader->IsReloadPending());
    Frame();
    EXPECT_EQ(loader->GetState(), State::Loaded);

    Set(*loader, "screenName", AsciiString("Other"));
    EXPECT_TRUE(loader->IsReloadPending());
    Frame();
    // One update is enough to see the flag and begin switching. The old children are still there,
    // as they are dropped only in Reload, after the exit.
    EXPECT_EQ(loader->GetState(), State::Switching);
    EXPECT_EQ(ChildIds(loader), Ids({"title", "body", "button"}));
    ASSERT_TRUE(FrameUntil(loader, State::Loaded));
    EXPECT_EQ(ChildIds(loader), Ids({"other"}));
    EXPECT_STREQ(loader->GetLoadedName()._GetPtr(), "Other");
}

TEST_F(LazyLoading, WithoutAnEntryAnimationTheContentIsLoadedAtTheNextUpdate)
{
    Start();
    ComponentLazyLoader* loader = MakeLoader("Panel");
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(FrameUntil(loader, State::Entering));
    // A single frame of 0.016 is longer than the entry when no animation of that name exists.
    Frame();
    EXPECT_EQ(loader->GetState(), State::Loaded);
}

// Nothing to load, a screen that fails and a record that says loaded with no screen: each hides
// the loader with one line and leaves the screen that holds it as it was.
TEST_F(LazyLoading, AFailedLoadHidesTheLoaderWithOneLine)
{
    // One bad name, a piece of the log line it must produce, and the events it must raise in
    // order.
    struct Case
    {
        const char* name;
        const char* line;
        Ids fired;
    };
    // The empty name raises nothing, because BeginLoad returns before it asks the manager. The
    // other two are accepted and fail later in the record, so the started event comes before the
    // failed one.
    const Case cases[] = {
        {"", "names no screen", {}},
        {"Missing", "did not load", {"OnLoadingStarted", "OnLoadingFailed"}},
        {"../elsewhere/Panel", "did not load", {"OnLoadingStarted", "OnLoadingFailed"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start();
        ComponentLazyLoader* loader = MakeLoader(c.name);
        ASSERT_NE(loader, nullptr);
        // The loader's log lines are read back from standard error, so the capture has to begin
        // before the first update.
        testing::internal::CaptureStderr();
        Frame();
        FrameUntil(loader, State::Idle);
        // Two further frames would bring out a second line if the hidden loader tried again.
        Frame();
        Frame();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loader->IsVisible());
        EXPECT_EQ(loader->GetState(), State::Idle);
        EXPECT_EQ(events, c.fired);
        size_t lines = 0;
        // The second "loader" is the id MakeLoader gives. Searching on from at + 1 steps past the
        // line just counted.
        for (size_t at = log.find("Lazy loader loader"); at != std::string::npos; at = log.find("Lazy loader", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << log;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_NE(m_manager->GetRootComponent()->GetChild(AsciiString("Host")), nullptr);
        m_manager->Destroy();
        m_manager.reset();
        events.clear();
    }

    // A record that reports loaded without a screen is a failed load, not one to wait on.
    Start();
    ComponentLazyLoader* loader = MakeLoader("Panel");
    ASSERT_NE(loader, nullptr);
    // The record is built by hand and passed in directly, without a frame. The loader never left
    // Idle, so the failed event comes with no started event before it.
    Lattice::ScreenXmlData empty;
    empty.m_name = AsciiString("Panel");
    empty.SetState(Lattice::ScreenXmlData::Loaded);
    testing::internal::CaptureStderr();
    loader->OnScreenLoadFinished(empty);
    EXPECT_EQ(loader->GetState(), State::Unload);
    EXPECT_EQ(events, Ids({"OnLoadingFailed"}));
    // One update takes the loader through Unload, which returns it to Idle and hides it.
    Frame();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("loaded without a screen"), std::string::npos);
    EXPECT_EQ(loader->GetState(), State::Idle);
    EXPECT_FALSE(loader->IsVisible());
}
} // namespace
