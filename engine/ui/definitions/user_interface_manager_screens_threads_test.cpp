// Screens loading on a worker while the main thread runs its frames and its scripts delete
// components: run under ThreadSanitizer, which also reports a lock taken in the other order
// anywhere (the entity lock comes before the scene lock).

#include "engine/core/timing.h"
#include "engine/core/work_group.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/core/screen_xml_data.h"
#include "engine/ui/definitions/screen_file_test_writer.h"
#include "engine/ui/definitions/ui_project_fixture.h"

#include <string>

namespace
{
using namespace Plinth;
using Lattice::ScreenXmlData;

std::string ScreenFile(const char* id, int children)
{
    using namespace Lattice::Serialization;
    using namespace Lattice::Serialization::Testing;
    ScreenFileFixture file;
    AddNames(file.nameLists[NameListSkus], {"~base"});
    AddNames(file.nameLists[NameListTemplates], {"ComponentScreen", "Component"});
    file.components.push_back(Lattice::Serialization::Testing::Component(-1, 0, id));
    for (int i = 0; i < children; ++i)
        file.components.push_back(Lattice::Serialization::Testing::Component(i < 4 ? 0 : 1 + (i - 4) / 4, 1, ("c" + std::to_string(i)).c_str()));
    return WriteScreenFile(file);
}

class ScreenThreads : public UIProjectFixture::Project
{
protected:
    void SetUp() override
    {
        Project::SetUp();
        if (WorkGroup::GetInstance()->GetNumberOfWorkerThreads() == 0)
            WorkGroup::GetInstance()->AllocateThread(-1);
        Write("ui/screens/Busy.uiscreen", ScreenFile("Busy", 60));
        Write("ui/screens/Host.uiscreen", ScreenFile("Host", 0));
    }
    void Frame()
    {
        Timing::Update();
        m_manager->Update(0.016f);
    }
};

TEST_F(ScreenThreads, AsynchronousLoadsWhileScriptsDeleteComponents)
{
    Start();
    Component* host = m_manager->DisplayScreen(AsciiString("Host"));
    ASSERT_NE(host, nullptr);
    for (int round = 0; round < 12; ++round)
    {
        ScreenXmlData* record = m_manager->BeginLoadScreen(AsciiString("Busy"), true, true);
        ASSERT_NE(record, nullptr);
        int frames = 0;
        do
        {
            // What a script does in a frame: make components and delete some, the deletes waiting for
            // the update while the script runs.
            Component* made = m_manager->CreateComponent(host, AsciiString("Component"), AsciiString("made"));
            ASSERT_NE(made, nullptr);
            const int saved = Lattice::CRUDScript::s_isCalling;
            Lattice::CRUDScript::s_isCalling = 1;
            m_manager->DeleteComponent(made);
            Lattice::CRUDScript::s_isCalling = saved;
            Component* direct = m_manager->CreateComponent(host, AsciiString("Component"), AsciiString("direct"));
            m_manager->DeleteComponent(direct);
            Frame();
            ++frames;
        } while (record->GetState() < ScreenXmlData::Loaded && frames < 100000);
        record->m_loadJob->WaitUntilDone();
        ASSERT_EQ(record->GetState(), ScreenXmlData::Loaded);
        // The frame after the job ends hands the load back.
        Frame();
        ComponentScreen* screen = m_manager->GetLoadedScreen(AsciiString("Busy"));
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(screen->GetFinishedLoading());
        EXPECT_TRUE(screen->GetIsEnabled());
        m_manager->RemoveActiveScreen(screen);
        EXPECT_EQ(screen, nullptr);
        EXPECT_EQ(host->GetChildren().size(), 0u);
    }
}

TEST_F(ScreenThreads, ShutdownWaitsForALoadInFlight)
{
    Start();
    for (int round = 0; round < 8; ++round)
        m_manager->BeginLoadScreen(AsciiString(round % 2 ? "Busy" : "Host"), false, true);
    // Destroyed with loads queued or running: they end first, and nothing is announced afterwards.
    m_manager->Destroy();
    EXPECT_TRUE(m_manager->GetLoadedScreens().empty());
}
} // namespace
