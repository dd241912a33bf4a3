/*
 * Times the basic operations on UI properties: finding an entry by interned name or by text,
 * setting a value, interning a name, and building and destroying an entity with many properties.
 * Set-up is done before the timed loop, and results go through DoNotOptimize so that the compiler
 * cannot drop the measured work. The two look-up benchmarks fill their maps from the same names,
 * which makes their times comparable.
 */
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/id_string.h"
#include "engine/ui/core/property_map.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;
using Name = UIPropertyMap::Name;

constexpr int c_mapSize = 35;

std::vector<std::string> PropertyNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < c_mapSize; ++i)
        names.push_back("benchProperty" + std::to_string(i));
    return names;
}

void FillMap(UIPropertyMap& map, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        map.SetProperty<float>(Name(name.c_str()), 1.0f);
}

void BM_LookUpByInternedName(benchmark::State& state)
{
    const std::vector<std::string> texts = PropertyNames();
    UIPropertyMap map;
    FillMap(map, texts);
    std::vector<Name> names;
    // Interning is done here, ahead of the loop, so the timed look-up starts from finished Name
    // objects.
    for (const std::string& text : texts)
        names.emplace_back(text.c_str());
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.GetPropertyInternal(names[i]));
        // Wraps by comparison, which keeps a division out of the timed loop: after index 34 comes
        // 0.
        i = i + 1 == names.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookUpByInternedName);

void BM_LookUpByPlainText(benchmark::State& state)
{
    const std::vector<std::string> texts = PropertyNames();
    UIPropertyMap map;
    FillMap(map, texts);
    // Other letter case and a fresh string each time: the hash is computed on every look-up.
    std::vector<std::string> upper = texts;
    // benchProperty7 becomes BENCHPROPERTY7. The cast to unsigned char is needed because toupper
    // is undefined for negative values other than EOF.
    for (std::string& text : upper)
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.GetProperty(AsciiString(upper[i].c_str())));
        i = i + 1 == upper.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookUpByPlainText);

void BM_SetValueWithChangeReport(benchmark::State& state)
{
    GameCoreEntity* entity = CreateEntity<GameCoreEntity>();
    UIPropertyMapEntry<float>* entry = nullptr;
    // Keeps the entry pointer that SetProperty hands out, so the loop writes to the entry without
    // searching the map.
    entity->GetPropertyMap().SetProperty<float>(Name("benchValue"), 0.0f, &entry);
    float value = 0;
    for (auto _ : state)
    {
        value += 1.0f;
        entry->SetValue(value);
    }
    // The entry is read before DestroyEntity, because it belongs to the map of that entity.
    benchmark::DoNotOptimize(entry->GetValue());
    state.SetItemsProcessed(state.iterations());
    DestroyEntity(entity);
}
BENCHMARK(BM_SetValueWithChangeReport);

void BM_InternExistingName(benchmark::State& state)
{
    // A static local is built once even when several threads arrive together, so the name is
    // interned before a thread enters its loop.
    static const Name s_existing("benchInternedName");
    const AsciiString text("BenchInternedName");
    for (auto _ : state)
    {
        Name name(text);
        benchmark::DoNotOptimize(name.GetEntry());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InternExistingName);
// Runs the same function on four threads at once, measured by wall clock instead of CPU time.
BENCHMARK(BM_InternExistingName)->Threads(4)->UseRealTime();

// An entity type of twenty declared properties besides "enabled".
class TwentyPropertyEntity : public GameCoreEntity
{
public:
    static UIComponentTypeInfo TypeInfo;
    TwentyPropertyEntity()
    {
        SetTypeInfo(&TypeInfo);
        static const std::vector<Name> s_names = [] {
            std::vector<Name> names;
            for (int i = 0; i < 20; ++i)
                names.emplace_back(("member" + std::to_string(i)).c_str());
            return names;
        }();
        for (int i = 0; i < 10; ++i)
            m_floats[i].Init(this, s_names[i], static_cast<float>(i));
        // The ints take the second half of the names: m_ints[3] is member13 with the value 3.
        for (int i = 0; i < 10; ++i)
            m_ints[i].Init(this, s_names[10 + i], i);
    }

private:
    UIProperty<float> m_floats[10];
    UIProperty<int> m_ints[10];
};
UIComponentTypeInfo TwentyPropertyEntity::TypeInfo(
    "TwentyPropertyEntity", GenerateCustomTypeId(), 1, nullptr, &GameCoreEntity::TypeInfo,
    new Entities::EntityBuilder<TwentyPropertyEntity>("TwentyPropertyEntity"));

void BM_BuildAndDestroyEntityFromPrototype(benchmark::State& state)
{
    // One untimed round keeps first-use work, such as building s_names, out of the measurement.
    DestroyEntity(TwentyPropertyEntity::TypeInfo.CreateNew());
    for (auto _ : state)
    {
        GameCoreEntity* entity = TwentyPropertyEntity::TypeInfo.CreateNew();
        benchmark::DoNotOptimize(entity);
        DestroyEntity(entity);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildAndDestroyEntityFromPrototype);
} // namespace
