// Synchronous creation of a 500-component tree from its instantiation definition: a screen with
// 20 panels of 24 leaves each (501 components with the screen and the panels), every leaf with
// three loaded values and a style; the definitions and the style are read from a folder once.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/component_loading.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
using namespace Plinth;

// Creates missing parent folders first. The temporary stream closes at the end of its statement,
// so the file is complete on return, and binary mode writes the text without newline conversion.
void Write(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The type of the loaded property is deduced from the value, so callers pass exactly what
// panel.xml declares: 0.5f for "float", an int for "int" and an AsciiString, not a literal, for
// "string".
template <typename T>
void SetLoaded(ComponentInstantiationDefinition& node, const char* name, const T& value)
{
    auto* property = new Lattice::LoadedProperty<T>(Lattice::LoadedPropertyGeneric::Name(name));
    property->SetValueAtSku(Lattice::GetDefaultSku(), value);
    node.m_properties.SetProperty(property);
}

ComponentInstantiationDefinition* Node(const char* type, const std::string& id)
{
    ComponentInstantiationDefinition* node = ComponentInstantiationDefinition::New();
    node->SetTypeName(AsciiString(type));
    node->m_id = AsciiString(id.c_str());
    return node;
}

void BM_CreateFiveHundredComponentTree(benchmark::State& state)
{
    // mkdtemp writes the real name over the X characters, so this has to be a writable array.
    char made[] = "/tmp/plinth_creation_bench_XXXXXX";
    if (mkdtemp(made) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder(made);
    Write(folder / "ui/components/panel.xml",
          "<componentDefinition><propertyDefinition name=\"alpha\" type=\"float\" default=\"1\"/>"
          "<propertyDefinition name=\"count\" type=\"int\" default=\"0\"/>"
          "<propertyDefinition name=\"caption\" type=\"string\"/></componentDefinition>");
    // The style sets "count" and so does each leaf, so a leaf's build has both a style value and a
    // loaded value for the same property.
    Write(folder / "ui/styles/Leaf.uistyle",
          "<component type=\"Panel\" Id=\"Leaf\"><property name=\"count\" value=\"3\"/></component>");
    ComponentDefinitionXml::Install();
    UILoading::Install();
    auto* files = new FileSystem_Direct();
    files->Initialise(folder.c_str(), true);
    FileManager::GetInstance()->AddSystem(files, 0x62656E63u, 5);
    {
        // The inner block ends the manager's life before the file system is removed below.
        UserInterfaceManager manager;
        LatticeProjectConfiguration configuration;
        configuration.m_rootPath = "ui";
        manager.Init(configuration, AsciiString("~default"));

        ComponentInstantiationDefinition* screen = Node("ComponentScreen", "Screen");
        for (int p = 0; p < 20; ++p)
        {
            ComponentInstantiationDefinition* panel = Node("Panel", "Panel" + std::to_string(p));
            for (int l = 0; l < 24; ++l)
            {
                // Leaf ids repeat from panel to panel; they differ only within one panel.
                ComponentInstantiationDefinition* leaf = Node("Panel", "Leaf" + std::to_string(l));
                leaf->m_style = AsciiString("Leaf");
                SetLoaded(*leaf, "alpha", 0.5f);
                SetLoaded(*leaf, "count", l);
                SetLoaded(*leaf, "caption", AsciiString("leaf"));
                panel->AttachChildToEnd(leaf);
            }
            screen->AttachChildToEnd(panel);
        }
        // The first build makes the templates and reads the files; the runs time steady builds.
        GameCore::DestroyEntity(manager.CreateComponent_Internal(nullptr, screen));
        for (auto _ : state)
        {
            // Every run builds from the same definition tree, which is only read, so preparing it
            // stays out of the timing.
            Component* tree = manager.CreateComponent_Internal(nullptr, screen);
            benchmark::DoNotOptimize(tree);
            // Destruction is kept out of the measured time but still happens in each run;
            // otherwise memory would grow with the number of iterations.
            state.PauseTiming();
            GameCore::DestroyEntity(tree);
            state.ResumeTiming();
        }
        // The definition tree belongs to this function and may go only after the last run has
        // built from it.
        delete screen;
        manager.Destroy();
    }
    FileManager::GetInstance()->RemoveSystem(files);
    // With an error code, remove_all reports a failed cleanup through it instead of throwing a
    // filesystem error, and the result is deliberately dropped.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_CreateFiveHundredComponentTree)->Unit(benchmark::kMillisecond);
} // namespace
