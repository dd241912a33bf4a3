// A lazy loader taking the content of a screen of one hundred components, on the main thread: the
// step from the announced load to the content sitting in the loader. Moved when the loader loaded
// the screen itself (the screen is then removed), cloned when the screen is shown elsewhere.
#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/timing.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/screen_xml_data.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/screen_file_test_writer.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_lazy_loader.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace
{
using namespace Plinth;

constexpr unsigned int c_mount = 0x4C415A59u;

// A manager over a memory mount holding "Big": ten rows of ten components under a screen, with a
// data source first; and a shown screen holding a loader of it. Loads are synchronous here.
class Stage
{
public:
    Stage()
    {
        UILoading::Install();
        ComponentDefinitionXml::Install();
        Lattice::InstallWidgets();
        m_files = new FileSystem_BasicMemFS();
        FileManager::GetInstance()->AddSystem(m_files, c_mount, 0);
        using namespace Lattice::Serialization;
        using namespace Lattice::Serialization::Testing;
        ScreenFileFixture file;
        file.header.m_workspaceWidth = 480;
        file.header.m_workspaceHeight = 320;
        AddNames(file.nameLists[NameListSkus], {"~base"});
        AddNames(file.nameLists[NameListTemplates], {"ComponentScreen", "Component", "ComponentDataSource"});
        file.components.push_back(Lattice::Serialization::Testing::Component(-1, 0, "Big"));
        file.components.push_back(Lattice::Serialization::Testing::Component(0, 2, "Data"));
        for (int row = 0; row < 10; ++row)
        {
            const int rowIndex = static_cast<int>(file.components.size());
            file.components.push_back(
                Lattice::Serialization::Testing::Component(0, 1, ("row" + std::to_string(row)).c_str()));
            for (int cell = 0; cell < 9; ++cell)
                file.components.push_back(Lattice::Serialization::Testing::Component(
                    rowIndex, 1, ("cell" + std::to_string(cell)).c_str()));
        }
        const std::string bytes = WriteScreenFile(file);
        void* buffer = m_files->CreateFile("ui/screens/Big.uiscreen", static_cast<int>(bytes.size()));
        std::memcpy(buffer, bytes.data(), bytes.size());

        LatticeProjectConfiguration configuration;
        configuration.m_rootPath = "ui";
        configuration.m_asyncScreenLoading = 0;
        manager.Init(configuration, AsciiString("~base"));
        host =
            manager.CreateComponent(manager.GetRootComponent(), AsciiString("ComponentScreen"), AsciiString("Host"));
        static_cast<ComponentScreen*>(host)->SetWorkspaceSize(_Vector2<float>(480.0f, 320.0f));
        loader = Component::TryCast<ComponentLazyLoader>(
            manager.CreateComponent(host, AsciiString("ComponentLazyLoader"), AsciiString("loader")));
        loader->GetPropertyMap().GetProperty<AsciiString>(AsciiString("screenName"))->SetValue(AsciiString("Big"));
        host->FinishLoading(true);
        host->SetEnabled(true);
    }
    ~Stage()
    {
        manager.Destroy();
        GameCore::Internal::FlushEntityDeleteQueue();
        FileManager::GetInstance()->RemoveSystem(m_files);
    }

    void Frame()
    {
        Timing::Update();
        manager.Update(0.016f);
    }
    // The loader's content dropped by hiding it, and the loader idle and shown again.
    void Drop()
    {
        loader->SetVisible(false);
        for (int i = 0; i < 10 && loader->GetState() != ComponentLazyLoader::Idle; ++i)
            Frame();
        loader->SetVisible(true);
    }

    UserInterfaceManager manager;
    Component* host = nullptr;
    ComponentLazyLoader* loader = nullptr;

private:
    FileSystem_BasicMemFS* m_files = nullptr;
};

// Each round: a frame in which the shown loader asks for the screen (loaded then and announced in
// the same frame, or found loaded), then, timed, the loader's update that takes the content.
void TakeContent(benchmark::State& state, bool cloned)
{
    Stage stage;
    if (cloned)
    {
        // Loaded and announced before the loader looks.
        stage.loader->SetVisible(false);
        stage.manager.LoadScreen(AsciiString("Big"));
        stage.Frame();
        stage.loader->SetVisible(true);
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        stage.Frame();
        if (stage.loader->GetState() != ComponentLazyLoader::Loading || stage.loader->GetMovesContent() == cloned)
        {
            state.SkipWithError("the loader is not waiting on the screen as the case needs");
            break;
        }
        state.ResumeTiming();
        stage.loader->Update(0.016f);
        state.PauseTiming();
        if (stage.loader->GetState() != ComponentLazyLoader::Entering)
        {
            state.SkipWithError("the loader took no content");
            break;
        }
        stage.Drop();
        state.ResumeTiming();
    }
}

void BM_LazyLoaderTakesAHundredComponentsMoved(benchmark::State& state)
{
    TakeContent(state, false);
}
BENCHMARK(BM_LazyLoaderTakesAHundredComponentsMoved)->Unit(benchmark::kMicrosecond);

void BM_LazyLoaderTakesAHundredComponentsCloned(benchmark::State& state)
{
    TakeContent(state, true);
}
BENCHMARK(BM_LazyLoaderTakesAHundredComponentsCloned)->Unit(benchmark::kMicrosecond);
} // namespace
