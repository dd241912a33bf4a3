// Loading a compiled 500-component screen from a mounted folder: synchronously (read, build, insert,
// finish), and the main thread's frame while a worker loads it, which must not wait on the worker.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/core/work_group.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/screen_xml_data.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/definitions/screen_file_test_writer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice::Serialization;
using namespace Plinth::Lattice::Serialization::Testing;

// Builds the bytes of the benchmark's compiled screen: one ComponentScreen root named Big and 499
// plain components below it, each carrying a float and a vector so that the build has property
// values to apply throughout.
std::string FiveHundredComponents()
{
    ScreenFileFixture file;
    // Positions in these lists are what the rest of the function refers to: template 0 is
    // ComponentScreen and 1 is Component, property 0 is alpha and 1 is position. Reordering a list
    // changes what the numbers below mean.
    AddNames(file.nameLists[NameListSkus], {"~base"});
    AddNames(file.nameLists[NameListTemplates], {"ComponentScreen", "Component"});
    AddNames(file.nameLists[NameListPropertyNames], {"alpha", "position"});
    for (unsigned int i = 0; i < 500; ++i)
    {
        // The root has parent -1; after it each component takes six children. Components 1 to 6
        // get parent 0, 7 to 12 get parent 1, and 499 gets (499 - 1) / 6 = 83. A parent's index is
        // smaller than its child's, so it is already in the list. The temporary name string lives
        // only until this statement ends.
        SerializedPacketComponent component = Testing::Component(i == 0 ? -1 : static_cast<int>((i - 1) / 6), i == 0 ? 0 : 1,
                                                                 i == 0 ? "Big" : ("c" + std::to_string(i)).c_str());
        SerializedPacketPropertyMapContainer& properties = component.m_body.m_properties;
        properties.m_marker = c_propertyContainerFull;
        AddSkuValue(AddEntry(properties.m_floats, Reference(StringTableId::PropertyName, 0)), 0, 0.5f);
        AddSkuValue(AddEntry(properties.m_vector2s, Reference(StringTableId::PropertyName, 1)), 0,
                    _Vector2<float>(10.0f, 20.0f));
        file.components.push_back(std::move(component));
    }
    return WriteScreenFile(file);
}

// A project on a temporary folder with the big screen in it, and a manager started over it.
class Project
{
public:
    // The definitions are installed and both files written before the mount is added, and Init
    // comes last because it reads the project through that mount.
    Project()
    {
        ComponentDefinitionXml::Install();
        LatticeProjectConfigurationXml::Install();
        UILoading::Install();
        // The process id keeps two runs at the same time out of each other's folder.
        m_folder = std::filesystem::temp_directory_path() / ("plinth_screens_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder / "ui/screens");
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before anything reads the file.
        std::ofstream(m_folder / "ui/SkuLayout.xml")
            << "<lattice><projectinfo><name>Bench</name><rootPath>ui</rootPath></projectinfo><skulayout>"
               "<skuDefinition><name>~base</name><viewportWidth>480</viewportWidth><viewportHeight>320</viewportHeight>"
               "</skuDefinition><primarySku>~base</primarySku></skulayout></lattice>";
        std::ofstream(m_folder / "ui/screens/Big.uiscreen", std::ios::binary) << FiveHundredComponents();
        m_mount = new FileSystem_Direct();
        m_mount->Initialise(m_folder.c_str(), true);
        FileManager::GetInstance()->AddSystem(m_mount, 0x62656E63u, 5);
        m_manager.Init("ui/SkuLayout.xml", AsciiString("~base"));
    }
    // Runs the constructor backwards: the manager ends while its mount is still there, and the
    // folder goes last. The error_code overload keeps a failed removal from throwing out of a
    // destructor.
    ~Project()
    {
        m_manager.Destroy();
        FileManager::GetInstance()->RemoveSystem(m_mount);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    UserInterfaceManager& Manager() { return m_manager; }

private:
    std::filesystem::path m_folder;
    FileSystem_Direct* m_mount = nullptr;
    UserInterfaceManager m_manager;
};

// Drops the screen so that the next request loads the file again instead of finding it loaded.
// RemoveActiveScreen clears the pointer it is given, hence the local variable.
void RemoveBig(UserInterfaceManager& manager)
{
    ComponentScreen* screen = manager.GetLoadedScreen(AsciiString("Big"));
    manager.RemoveActiveScreen(screen);
}

void BM_LoadFiveHundredComponentScreen(benchmark::State& state)
{
    Project project;
    UserInterfaceManager& manager = project.Manager();
    for (auto _ : state)
    {
        Plinth::Component* screen = manager.LoadScreen(AsciiString("Big"));
        if (screen == nullptr)
        {
            // SkipWithError does not leave the loop by itself, so the break has to follow.
            state.SkipWithError("the screen did not load");
            break;
        }
        // The removal is kept out of the measured time, which covers the load alone.
        state.PauseTiming();
        RemoveBig(manager);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadFiveHundredComponentScreen)->Unit(benchmark::kMillisecond);

// One frame of the main thread while a worker builds the screen. The frame that hands the finished
// load back runs untimed, and a new load starts after it.
void BM_MainThreadFrameDuringAsynchronousLoad(benchmark::State& state)
{
    // The load needs a worker to run on, so a pool that has none is given one.
    if (WorkGroup::GetInstance()->GetNumberOfWorkerThreads() == 0)
        WorkGroup::GetInstance()->AllocateThread(-1);
    Project project;
    UserInterfaceManager& manager = project.Manager();
    Lattice::ScreenXmlData* record = nullptr;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Relies on the order of the states: from Loaded onwards the worker is finished with the
        // record. The first pass has no record and goes straight to starting a load.
        if (record == nullptr || record->GetState() >= Lattice::ScreenXmlData::Loaded)
        {
            if (record != nullptr)
            {
                Timing::Update();
                manager.Update(0.016f);
                // Removal drops the record as well, so the old pointer must not be used again; it
                // is replaced just below.
                RemoveBig(manager);
            }
            record = manager.BeginLoadScreen(AsciiString("Big"), false, true);
        }
        Timing::Update();
        state.ResumeTiming();
        manager.Update(0.016f);
    }
    // The loop may stop with a load in flight. It is waited for here, before the project's
    // destructor takes the mount and the folder away.
    if (record != nullptr && record->m_loadJob)
        record->m_loadJob->WaitUntilDone();
}
BENCHMARK(BM_MainThreadFrameDuringAsynchronousLoad)->Unit(benchmark::kMicrosecond);
} // namespace
