/*
 * Times how long a change in a data source takes to reach the properties bound to it, and what the
 * path lookup within that costs. The first benchmark drives the whole route: ten writes through a
 * DataSourceModifier, one announcement for them, then UpdateDataSources on the screen and the
 * labels, which rebind because their recorded count is behind. The other two work on a bare JSON
 * document with no components, one through DataSourcePath::Resolve and one through JsonCpp's own
 * accessors, so that their times can be compared.
 */
#include "engine/platform/linux/heap_counter.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_data_source.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"

#include <json/value.h>

#include <benchmark/benchmark.h>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice;

// The text starts empty, so a label that shows something after the run must have been written by
// its binding.
class BoundLabel : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    BoundLabel() { text.Init(this, UIPropertyMapEntryGeneric::Name("text"), AsciiString()); }
    UIProperty<AsciiString> text;
};
UIComponentTypeInfo BoundLabel::TypeInfo("BenchBoundLabel", GenerateCustomTypeId(), 1, nullptr, &Component::TypeInfo,
                                         new GameCore::Entities::EntityBuilder<BoundLabel>("BenchBoundLabel"));

struct Announcements
{
    void OnModified(const DataSource&) { ++count; }
    long count = 0;
};

// A screen with the data source Player and 100 labels bound to its name. Each run writes ten
// members through one handle and then runs the data-source step of one update over the screen.
void BM_RebindHundredLabelsAfterTenWrites(benchmark::State& state)
{
    SmartPtr<DataSource> source = DataSourceManager::GetInstance().GetSource(AsciiString("BenchPlayer"));
    Announcements heard;
    source->GetModifiedEvent().Add(DataSource::ModifiedEvent::DelegateType(&heard, &Announcements::OnModified));
    ComponentScreen* screen = GameCore::CreateEntity<ComponentScreen>();
    screen->SetId(AsciiString("Menu"));
    ComponentDataSource* player = GameCore::CreateEntity<ComponentDataSource>();
    player->SetId(AsciiString("Player"));
    screen->AddChild(player, GameCore::HierarchyChangeReason::Insert);
    player->SetDataSource(AsciiString("BenchPlayer"));
    // One binding object serves the hundred labels, so setting it up once is enough and they all
    // read the same path.
    SmartPtr<DataSourceComponentBinding> binding = new DataSourceComponentBinding();
    binding->SetBinding(AsciiString("text"), Deserialize<DataSourcePath>("@(Player).name"));
    std::vector<BoundLabel*> labels;
    for (int i = 0; i < 100; ++i)
    {
        BoundLabel* label = GameCore::CreateEntity<BoundLabel>();
        label->SetId(AsciiString("Label"));
        label->SetDataBindings(binding);
        screen->AddChild(label, GameCore::HierarchyChangeReason::Insert);
        labels.push_back(label);
    }
    screen->FinishLoading(true);
    // This untimed pass settles whatever loading left marked as changed, so that the first timed
    // run starts in the same state as later ones.
    screen->UpdateDataSources();
    for (BoundLabel* label : labels)
        label->UpdateDataSources();

    // Only name is bound; the other nine members fill the burst up to ten writes. The text
    // alternates with runs & 1 (Ada, Grace, Ada), so a run hands the labels a text they do not
    // show yet and the shortcut for equal strings in SetEntryFromJson is not taken.
    static const char* const c_members[10] = {"name", "a", "b", "c", "d", "e", "f", "g", "h", "i"};
    const Json::Value names[2] = {Json::Value("Ada"), Json::Value("Grace")};
    long runs = 0;
    heard.count = 0;
    for (auto _ : state)
    {
        {
            // The inner braces end the modifier before the update pass, so that the burst is
            // complete and announced when the labels compare counts.
            DataSourceModifier root = source->GetModifier();
            for (const char* member : c_members)
                root[member] = names[runs & 1];
        }
        screen->UpdateDataSources();
        for (BoundLabel* label : labels)
            label->UpdateDataSources();
        ++runs;
    }
    if (heard.count != runs || labels.back()->text.GetValue().IsEmpty())
        state.SkipWithError("expected one announcement per burst and every label bound");
    // A value of 1 means the ten writes were announced together; 10 would mean one announcement
    // per member.
    state.counters["announcements_per_burst"] =
        benchmark::Counter(static_cast<double>(heard.count) / static_cast<double>(runs));
    GameCore::DestroyEntity(screen);
    DataSourceManager::GetInstance().Destroy();
}
BENCHMARK(BM_RebindHundredLabelsAfterTenWrites)->Unit(benchmark::kMicrosecond);

void BM_ResolveFourFragmentPath(benchmark::State& state)
{
    Json::Value document;
    for (unsigned int i = 0; i < 8; ++i)
        document["players"][i]["stats"]["score"] = static_cast<int>(i);
    document["other"] = "x";
    // The path is parsed before the loop, so only the walk is timed. Resolve starts at the
    // document it is given, hence Game is not looked up here; players, 5, stats and score lead to
    // the score 5.
    const DataSourcePath path = Deserialize<DataSourcePath>("@(Game).players.5.stats.score");
    const long before = static_cast<long>(Linux::GetHeapAllocationCount());
    for (auto _ : state)
    {
        // Handing the address to DoNotOptimize keeps the compiler from dropping a lookup whose
        // result is not used.
        const Json::Value& value = path.Resolve(document);
        benchmark::DoNotOptimize(&value);
    }
    const long allocations = static_cast<long>(Linux::GetHeapAllocationCount()) - before;
    if (path.Resolve(document).asInt() != 5)
        state.SkipWithError("resolved the wrong value");
    state.SetItemsProcessed(state.iterations());
    state.counters["allocations_per_resolve"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ResolveFourFragmentPath);

// The same walk written out with the library's const accessors: what Resolve costs over the
// lookups themselves, measured side by side on a busy machine.
void BM_JsonCppConstAccessChain(benchmark::State& state)
{
    Json::Value document;
    for (unsigned int i = 0; i < 8; ++i)
        document["players"][i]["stats"]["score"] = static_cast<int>(i);
    document["other"] = "x";
    // The const reference selects the const operator[], which gives null for a missing member,
    // whereas the non-const one would insert it.
    const Json::Value& constant = document;
    for (auto _ : state)
    {
        const Json::Value& value = constant["players"][5u]["stats"]["score"];
        benchmark::DoNotOptimize(&value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JsonCppConstAccessChain);
} // namespace
