// A screen holding a Swipie loads on the worker, which clones its pages there, while the main
// thread keeps updating another Swipie on a screen of its own.

#include "engine/core/timing.h"
#include "engine/core/work_group.h"
#include "engine/ui/core/screen_xml_data.h"
#include "engine/ui/definitions/screen_file_test_writer.h"
#include "engine/ui/definitions/ui_project_fixture.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/component_swipie.h"
#include "engine/ui/widgets/ui_screen.h"

#include <chrono>
#include <thread>

namespace
{
using namespace Plinth;

// Builds a project whose one screen file holds a Swipie of twelve pages, then loads it in the
// background while a second Swipie of six pages is kept moving on the main thread. SetUp writes
// the file and makes sure a worker exists, the test polls the loading record between calls to
// Frame, and the checks run only once the handle is bound. The screen loader is set through a
// static call, so TearDown clears it again.
class SwipieLoads : public UIProjectFixture::Project
{
protected:
    void SetUp() override
    {
        Project::SetUp();
        Lattice::InstallWidgets();
        Lattice::UIScreen::SetScreenLoader(&UserInterfaceManager::LoadScreenForHandle);
        if (WorkGroup::GetInstance()->GetNumberOfWorkerThreads() == 0)
            WorkGroup::GetInstance()->AllocateThread(-1);
        using namespace Lattice::Serialization;
        using namespace Lattice::Serialization::Testing;
        ScreenFileFixture file;
        AddNames(file.nameLists[NameListSkus], {"~base"});
        // Order matters: the components below pick their template by position in this list, 0 for
        // the screen and 1 for the Swipie.
        AddNames(file.nameLists[NameListTemplates], {"ComponentScreen", "ComponentSwipie"});
        file.components.push_back(Lattice::Serialization::Testing::Component(-1, 0, "Pages"));
        SerializedPacketComponent swipie = Lattice::Serialization::Testing::Component(0, 1, "swipie");
        swipie.m_body.m_properties.m_marker = c_propertyContainerFull;
        AddSkuValue(AddEntry(swipie.m_body.m_properties.m_ints, Text("numPages")), 0, 12);
        file.components.push_back(swipie);
        Write("ui/screens/Pages.uiscreen", WriteScreenFile(file));
    }
    void TearDown() override
    {
        // Cleared before the base class tears the project down, so the loader is not left set for
        // later tests.
        Lattice::UIScreen::SetScreenLoader(nullptr);
        Project::TearDown();
    }
    void Frame()
    {
        // The clock is advanced first; the manager still gets a fixed 1/60 s step, however long
        // the real frame took.
        Timing::Update();
        m_manager->Update(1.0f / 60.0f);
    }
};

TEST_F(SwipieLoads, PagesClonedOnTheWorkerWhileTheMainThreadUpdatesAnotherSwipie)
{
    Start();
    Component* made = m_manager->CreateComponent(nullptr, AsciiString("ComponentScreen"), AsciiString("Here"));
    auto* here = static_cast<ComponentScreenWidget*>(made);
    m_manager->GetRootComponent()->AddChild(here, GameCore::HierarchyChangeReason::Detach);
    here->FinishLoading(true);
    here->SetEnabled(true);
    auto* local = m_manager->CreateComponent<ComponentSwipie>(here, AsciiString("local"));
    ASSERT_NE(local, nullptr);
    local->SetSize(_Vector2<float>(200.0f, 100.0f));
    // Sized before ResizePageArray, because the pages are cloned from this template.
    local->GetPageTemplate()->SetSize(_Vector2<float>(100.0f, 100.0f));
    local->ResizePageArray(6);

    Lattice::UIScreen handle(AsciiString("Pages"));
    handle.Load(true, true);
    Lattice::ScreenXmlData* record = m_manager->GetLoadedScreenData(AsciiString("Pages"));
    ASSERT_NE(record, nullptr);
    UIPropertyMapEntry<int>* target = local->GetPropertyMap().GetProperty<int>(AsciiString("targetPage"));
    int frames = 0;
    // The frame limit turns a stalled load into a failed assertion instead of a hang: 5000 sleeps
    // of 200 microseconds allow at least one second.
    for (; frames < 5000 && record->GetState() != Lattice::ScreenXmlData::Loaded; ++frames)
    {
        // A new target every 20 frames keeps the local Swipie busy: frame 0 gives page 0, frame
        // 100 page 5, and frame 120 page 0 again.
        if (frames % 20 == 0)
            target->SetValue((frames / 20) % 6);
        Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(record->GetState(), Lattice::ScreenXmlData::Loaded);
    // The worker marks the record loaded before it posts the announcement that binds the handle,
    // and may be preempted between the two: the job's end is the post's.
    ASSERT_TRUE(record->m_loadJob);
    record->m_loadJob->WaitUntilDone();
    // The posted announcement takes effect during a main-thread update, so up to three more frames
    // are run for it.
    for (int settle = 0; settle < 3 && !handle.IsLoaded(); ++settle)
        Frame();
    ASSERT_TRUE(handle.IsLoaded());
    auto* loaded = Component::TryCast<ComponentSwipie>(handle.GetScreenPtr()->GetComponent(AsciiString("swipie")));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetNumPages(), 12);
    for (int i = 0; i < 12; ++i)
    {
        ComponentSwipiePage* page = loaded->GetPage(i);
        ASSERT_NE(page, nullptr) << i;
        // Each clone must hang under the loaded Swipie's own root and point back to that Swipie.
        EXPECT_EQ(page->GetParent(), loaded->GetPagesRoot());
        EXPECT_EQ(page->GetParentSwipie(), loaded);
    }
    EXPECT_EQ(local->GetNumPages(), 6);
    // One last update runs with both Swipies alive, after the loaded pages were checked.
    Frame();
}
} // namespace
