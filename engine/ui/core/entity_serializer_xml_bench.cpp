#include "engine/ui/core/entity_serializer_xml.h"

#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/game_core_entity.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;
using Serialization::EntitySerializerXML;

// One entity holding `count` children with distinct ids: each child the loader meets is looked up
// among the siblings loaded before it, so the load grows with the count only if that lookup is
// indexed. The target is 100 000 siblings in under a second.
void BM_LoadEntityWithManySiblings(benchmark::State& state)
{
    RegisterEntityTypes();
    const int count = static_cast<int>(state.range(0));
    std::string text = "<GameCoreEntity id=\"root\">";
    for (int i = 0; i < count; ++i)
        text += "<GameCoreEntity id=\"c" + std::to_string(i) + "\"/>";
    text += "</GameCoreEntity>";
    for (auto _ : state)
    {
        GameCoreEntity* root = EntitySerializerXML::LoadFromMemory(text.data(), text.size());
        if (root == nullptr || root->GetValidChildCount() != static_cast<unsigned int>(count))
        {
            state.SkipWithError("the document did not load whole");
            break;
        }
        state.PauseTiming();
        DestroyEntity(root);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LoadEntityWithManySiblings)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
} // namespace
