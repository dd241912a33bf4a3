// Reading the packets of a 1000-component screen file from memory: header, name lists and every
// component packet, each read into a temporary packet and dropped, as a loader walks the file; and
// the same file loaded into a definition tree with a running manager, as a screen loads.

#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/screen_file_test_writer.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice::Serialization;
using namespace Plinth::Lattice::Serialization::Testing;

// Builds the same bytes on each call, so both benchmarks measure one and the same file.
std::string ThousandComponents()
{
    ScreenFileFixture file = Names();
    for (unsigned int i = 0; i < 1000; ++i)
    {
        // The first argument is -1 for component 0, then 0 for components 1 to 8, 1 for 9 to 16,
        // and 124 for the last. It is always lower than the component's own index.
        SerializedPacketComponent component = Testing::Component(i == 0 ? -1 : static_cast<int>((i - 1) / 8), i == 0 ? 0 : 1);
        // Alternates between entries 0 and 1, so the file's component id list needs at least two
        // names for these to resolve.
        component.m_body.m_id = Reference(StringTableId::ComponentId, i % 2);
        SerializedPacketPropertyMapContainer& properties = component.m_body.m_properties;
        properties.m_marker = c_propertyContainerFull;
        AddSkuValue(AddEntry(properties.m_floats, Reference(StringTableId::PropertyName, 0)), 0, 0.5f);
        AddSkuValue(AddEntry(properties.m_vector2s, Reference(StringTableId::PropertyName, 1)), 0,
                    _Vector2<float>(10.0f, 20.0f));
        AddSkuValue(AddEntry(properties.m_strings, Text("text")), 0, Text("Play the game"));
        // Components 0, 10, 20 and so on up to 990 get an event and an animation, 100 of the 1000.
        if (i % 10 == 0)
        {
            SerializedPacketEvent& tap = component.m_body.m_events.Append();
            tap.m_name = Reference(StringTableId::EventCommand, 0);
            tap.m_commands.Append().m_command = Reference(StringTableId::EventCommand, 1);
            AddNames(tap.m_commands[0].m_parameters, {"options"});
            SerializedPacketSkuAnimationMap& entry = component.m_body.m_animations.m_body.m_entries.Append();
            entry.m_name = Reference(StringTableId::AnimationName, 0);
            auto& track = entry.m_animations.Append().m_floatTracks.Append();
            track.m_propertyName = Reference(StringTableId::PropertyName, 0);
            track.m_keyframes.Append().m_value = 0.0f;
            track.m_keyframes.Append().m_value = 1.0f;
        }
        file.components.push_back(std::move(component));
    }
    return WriteScreenFile(file);
}

void BM_ReadThousandComponentPackets(benchmark::State& state)
{
    const std::string bytes = ThousandComponents();
    for (auto _ : state)
    {
        // A fresh reader for each pass, since LoadHeader works only once per reader and the stream
        // runs forward. It borrows `bytes`, which therefore stays alive outside the loop.
        SerializedScreenFileReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()));
        SerializedLoaderPacket& loader = reader.GetLoaderPacket();
        loader.LoadHeader(reader);
        loader.ReadComponentListHeader(reader);
        unsigned int read = 0;
        for (unsigned int i = 0; i < loader.GetBody().m_componentCount; ++i)
        {
            // Declared inside the loop so that building and destroying the packet is part of the
            // measured time.
            SerializedPacketComponent component;
            if (!component.Read(reader))
                break;
            ++read;
        }
        // Must follow the loop, because it sets the m_componentCount that bounds it to 0.
        loader.ReadEndWord(reader);
        benchmark::DoNotOptimize(read);
    }
    // Counts the whole file for every pass, so the rate covers header and name lists as well as
    // packets.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadThousandComponentPackets)->Unit(benchmark::kMicrosecond);

void BM_LoadThousandComponentTree(benchmark::State& state)
{
    const std::string bytes = ThousandComponents();
    LatticeProjectConfiguration configuration;
    configuration.SetSkuDefinition(new SkuDefinition(AsciiString("~base"), AsciiString("~default"), 480, 320));
    configuration.SetSkuDefinition(new SkuDefinition(AsciiString("~iPad"), AsciiString("~base"), 1024, 768));
    // Set up once, outside the timed loop, and kept running throughout: without a current manager,
    // InitSkus would map every SKU name to SkuDefinition::None.
    UserInterfaceManager manager;
    manager.Init(configuration, AsciiString("~base"));
    unsigned int children = 0;
    for (auto _ : state)
    {
        SerializedScreenFileReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()));
        ComponentInstantiationDefinition* root = ComponentInstantiationDefinition::NewScreen();
        root->LoadFromSerializedData(reader);
        children = root->GetChildCount();
        benchmark::DoNotOptimize(children);
        // The tree is freed within the pass, so its destruction is timed too. It goes while the
        // reader still exists, and before the manager is destroyed after the loop.
        delete root;
    }
    // Reports the count from the last pass, which is why `children` is declared outside the loop.
    state.counters["rootChildren"] = children;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    manager.Destroy();
}
BENCHMARK(BM_LoadThousandComponentTree)->Unit(benchmark::kMicrosecond);
} // namespace
