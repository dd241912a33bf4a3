// A game-side handle over a screen that loads on a worker: it binds when the load is announced, in the
// first update after the job ends, and not before.

#include "engine/core/timing.h"
#include "engine/core/work_group.h"
#include "engine/ui/core/screen_xml_data.h"
#include "engine/ui/definitions/screen_file_test_writer.h"
#include "engine/ui/definitions/ui_project_fixture.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/ui_screen.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace Plinth;

class HandleLoads : public UIProjectFixture::Project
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
        AddNames(file.nameLists[NameListTemplates], {"ComponentScreen", "Component"});
        file.components.push_back(Lattice::Serialization::Testing::Component(-1, 0, "Shop"));
        for (int i = 0; i < 20; ++i)
            file.components.push_back(Lattice::Serialization::Testing::Component(0, 1, ("item" + std::to_string(i)).c_str()));
        Write("ui/screens/Shop.uiscreen", WriteScreenFile(file));
    }
    void TearDown() override
    {
        Lattice::UIScreen::SetScreenLoader(nullptr);
        Project::TearDown();
    }
    void Frame()
    {
        Timing::Update();
        m_manager->Update(0.016f);
    }
};

TEST_F(HandleLoads, AnAsynchronousLoadBindsItsHandleAtTheFirstUpdateAfterTheJob)
{
    Start();
    Lattice::UIScreen handle(AsciiString("Shop"));
    handle.Load(true, true);
    EXPECT_FALSE(handle.IsLoaded());
    Lattice::ScreenXmlData* record = m_manager->GetLoadedScreenData(AsciiString("Shop"));
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->m_loadJob);
    record->m_loadJob->WaitUntilDone();
    ASSERT_EQ(record->GetState(), Lattice::ScreenXmlData::Loaded);
    // Built and in the tree, but the handle hears of it only from the announcement.
    EXPECT_FALSE(handle.IsLoaded());
    Frame();
    ASSERT_TRUE(handle.IsLoaded());
    EXPECT_EQ(handle.GetScreenPtr(), record->GetScreen());
    EXPECT_NE(Component::TryCast<ComponentScreenWidget>(handle.GetScreenPtr()), nullptr);
    EXPECT_TRUE(handle.IsEnabled());

    // A second handle of the loaded screen binds at once, synchronously or not.
    Lattice::UIScreen again(AsciiString("shop"));
    again.Load(false, true);
    EXPECT_EQ(again.GetScreenPtr(), handle.GetScreenPtr());

    // Unloaded, the screen is removed through the manager: both handles let go, its load record
    // goes with it, and a later load builds it again under a new record.
    handle.Unload();
    EXPECT_FALSE(handle.IsLoaded());
    EXPECT_FALSE(again.IsLoaded());
    EXPECT_EQ(m_manager->GetLoadedScreenData(AsciiString("Shop")), nullptr);
    Frame();
    handle.Load(false, false);
    ASSERT_TRUE(handle.IsLoaded());
    Lattice::ScreenXmlData* reloaded = m_manager->GetLoadedScreenData(AsciiString("Shop"));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetScreen(), handle.GetScreenPtr());
    EXPECT_EQ(again.GetScreenPtr(), handle.GetScreenPtr());
}

// Finishing a load in flight binds its handle before any update, whether a worker had taken the job up
// or not; the announcement still queued then binds nothing again, and finishing a screen nobody
// started loads nothing.
TEST_F(HandleLoads, FinishingAnAsynchronousLoadBindsItsHandleAtOnce)
{
    Start();
    EXPECT_EQ(m_manager->FinishScreenLoad(AsciiString("Shop")), nullptr);
    EXPECT_EQ(m_manager->GetLoadedScreenData(AsciiString("Shop")), nullptr);

    for (const bool workerFirst : {true, false})
    {
        SCOPED_TRACE(workerFirst ? "the worker built it" : "the caller built it");
        Lattice::UIScreen handle(AsciiString("Shop"));
        handle.Load(false, true);
        Lattice::ScreenXmlData* record = m_manager->GetLoadedScreenData(AsciiString("Shop"));
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(record->m_loadJob);
        if (workerFirst)
            record->m_loadJob->WaitUntilDone();
        EXPECT_FALSE(handle.IsLoaded());
        ComponentScreen* screen = m_manager->FinishScreenLoad(AsciiString("shop"));
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(screen->GetFinishedLoading());
        ASSERT_TRUE(handle.IsLoaded());
        EXPECT_EQ(handle.GetScreenPtr(), screen);
        EXPECT_FALSE(handle.IsEnabled());
        // Asked for hidden, it stays hidden through the announcement still queued.
        Frame();
        EXPECT_EQ(handle.GetScreenPtr(), screen);
        EXPECT_FALSE(handle.IsEnabled());
        handle.Unload();
        Frame();
    }
}

// Counts its preparation and remembers the thread it ran on.
class InitAsyncProbe : public Component
{
public:
    static inline UIComponentTypeInfo TypeInfo{"InitAsyncProbe", GenerateCustomTypeId(), 1, &Component::GetContracts,
                                               &Component::TypeInfo,
                                               new GameCore::Entities::EntityBuilder<InitAsyncProbe>("InitAsyncProbe")};
    InitAsyncProbe() = default;
    void InitAsync() override
    {
        Component::InitAsync();
        if (std::this_thread::get_id() != s_main)
            ++s_offMain;
        if (GetFinishedLoading())
            ++s_finishedFirst;
        ++s_prepared;
    }
    // Written before the load is queued, so the worker reads it after.
    static inline std::thread::id s_main;
    static inline std::atomic<int> s_prepared{0};
    static inline std::atomic<int> s_offMain{0};
    static inline std::atomic<int> s_finishedFirst{0};
};

TEST_F(HandleLoads, ScreenLoadingPreparesEveryComponentOnTheWorkerOnceTheTreeIsBuilt)
{
    InitAsyncProbe::TypeInfo.GetBuilder()->Register();
    using namespace Lattice::Serialization;
    using namespace Lattice::Serialization::Testing;
    ScreenFileFixture file;
    AddNames(file.nameLists[NameListSkus], {"~base"});
    AddNames(file.nameLists[NameListTemplates], {"ComponentScreen", "InitAsyncProbe"});
    file.components.push_back(Lattice::Serialization::Testing::Component(-1, 0, "Probes"));
    for (int i = 0; i < 3; ++i)
        file.components.push_back(Lattice::Serialization::Testing::Component(0, 1, ("probe" + std::to_string(i)).c_str()));
    Write("ui/screens/Probes.uiscreen", WriteScreenFile(file));
    Start();
    InitAsyncProbe::s_prepared = 0;
    InitAsyncProbe::s_main = std::this_thread::get_id();
    Lattice::UIScreen handle(AsciiString("Probes"));
    handle.Load(true, true);
    Lattice::ScreenXmlData* record = m_manager->GetLoadedScreenData(AsciiString("Probes"));
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->m_loadJob);
    // Waited for without running the job here, so that the worker runs it.
    for (int i = 0; i < 5000 && record->GetState() != Lattice::ScreenXmlData::Loaded; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(record->GetState(), Lattice::ScreenXmlData::Loaded);
    EXPECT_EQ(InitAsyncProbe::s_prepared.load(), 3);
    EXPECT_EQ(InitAsyncProbe::s_offMain.load(), 3);
    EXPECT_EQ(InitAsyncProbe::s_finishedFirst.load(), 0);
    Frame();
    EXPECT_EQ(InitAsyncProbe::s_prepared.load(), 3);
}
} // namespace
