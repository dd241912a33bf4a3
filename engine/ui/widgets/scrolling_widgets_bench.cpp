// The scrolling widgets on the main thread. A Swipie of 20 pages of 25 components each (500): its
// steady frame, in which culled pages must not update and nothing may touch the heap; the frames of
// a swipe's snap back and forth, the worst of which counts, with the content requests of each frame
// against the lazy-loading budget; and a page array choosing and ordering 1,000 elements.
#include "engine/core/timing.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/render/display_manager.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/component_swipie.h"
#include "engine/ui/widgets/page_array_test_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>

namespace
{
using namespace Plinth;

constexpr int c_pages = 20;
constexpr int c_perPage = 25;

// A running manager over a 1000 x 500 display with one screen, for as long as it lives.
class Stage
{
public:
    Stage()
    {
        DisplayManager::GetInstance()->SetWindowSize(0, 500, 0, 1000);
        Lattice::InstallWidgets();
        manager.SetViewportSize(1000.0f, 500.0f);
        manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        Component* made = manager.CreateComponent(nullptr, AsciiString("ComponentScreen"), AsciiString("bench"));
        screen = static_cast<ComponentScreenWidget*>(made);
        screen->SetWorkspaceSize(_Vector2<float>(1000.0f, 500.0f));
        manager.GetRootComponent()->AddChild(screen, GameCore::HierarchyChangeReason::Detach);
        screen->FinishLoading(true);
        screen->SetEnabled(true);
        Timing::Update();
    }
    ~Stage()
    {
        manager.Destroy();
        GameCore::Internal::FlushEntityDeleteQueue();
    }

    // 20 pages of 200 x 200 in a 400-wide Swipie; each page holds 24 small visuals.
    ComponentSwipie* MakeSwipie()
    {
        auto* swipie = manager.CreateComponent<ComponentSwipie>(screen, AsciiString("swipie"));
        swipie->SetSize(_Vector2<float>(400.0f, 200.0f));
        swipie->SetClipsChildren(true);
        swipie->GetPageTemplate()->SetSize(_Vector2<float>(200.0f, 200.0f));
        for (int i = 0; i < c_perPage - 1; ++i)
        {
            const std::string id = "item" + std::to_string(i);
            auto* item = manager.CreateComponent<ComponentVisual>(swipie->GetPageTemplate(), AsciiString(id.c_str()));
            item->SetPosition(_Vector3<float>(float(i % 5) * 40.0f, float(i / 5) * 40.0f, 0.0f));
            item->SetSize(_Vector2<float>(30.0f, 30.0f));
        }
        swipie->ResizePageArray(c_pages);
        for (int i = 0; i < 120; ++i)
            Frame();
        return swipie;
    }

    void Frame()
    {
        Timing::Update();
        manager.Update(1.0f / 60.0f);
    }

    UserInterfaceManager manager;
    ComponentScreenWidget* screen = nullptr;
};

int CulledPages(ComponentSwipie& swipie)
{
    int culled = 0;
    for (int i = 0; i < swipie.GetNumPages(); ++i)
        culled += swipie.GetPage(i)->GetAutoCulled() ? 1 : 0;
    return culled;
}

void BM_SwipieSteadyFrameOfFiveHundredComponents(benchmark::State& state)
{
    Stage stage;
    ComponentSwipie* swipie = stage.MakeSwipie();
    swipie->SetCurrentPage(10, true);
    for (int i = 0; i < 10; ++i)
        stage.Frame();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        const uint64_t before = Linux::GetHeapAllocationCount();
        stage.Frame();
        allocations += Linux::GetHeapAllocationCount() - before;
    }
    // A culled page (mode "SetEnabled") reports itself disabled: neither it nor its items update.
    int updated = 0;
    for (int i = 0; i < swipie->GetNumPages(); ++i)
        updated += swipie->GetPage(i)->IsUpdating() ? 1 : 0;
    state.counters["components"] = c_pages * c_perPage;
    state.counters["culled_pages"] = CulledPages(*swipie);
    state.counters["updating_pages"] = updated;
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SwipieSteadyFrameOfFiveHundredComponents)->Unit(benchmark::kMicrosecond);

// Each iteration is one frame of a snap between pages 9 and 10 and back, started whenever the
// previous snap has come to rest; the worst frame and the most content requests of one frame count.
void BM_SwipieSwipeAndSnapFrames(benchmark::State& state)
{
    Stage stage;
    ComponentSwipie* swipie = stage.MakeSwipie();
    swipie->SetCurrentPage(9, true);
    for (int i = 0; i < 10; ++i)
        stage.Frame();
    UIPropertyMapEntry<int>* target = swipie->GetPropertyMap().GetProperty<int>(AsciiString("targetPage"));
    const int budget = swipie->GetPropertyMap().GetProperty<int>(AsciiString("lazyLoadPagesPerFrame"))->GetValue();
    double worst = 0.0;
    uint32_t mostRequests = 0;
    int next = 10;
    for (auto _ : state)
    {
        if (swipie->GetScrollState() == ComponentSwipie::Idle)
        {
            target->SetValue(next);
            next = next == 10 ? 9 : 10;
        }
        // Processor time, so that a busy machine's scheduling does not count as the frame's.
        const std::clock_t start = std::clock();
        stage.Frame();
        const double ms = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        worst = std::max(worst, ms);
        mostRequests = std::max(mostRequests, swipie->GetContentRequestsThisFrame());
    }
    state.counters["worst_frame_ms"] = worst;
    state.counters["most_content_requests"] = mostRequests;
    state.counters["request_budget"] = budget;
}
BENCHMARK(BM_SwipieSwipeAndSnapFrames)->Unit(benchmark::kMicrosecond);

// 1,000 elements filtered ("score" below 900) and sorted by score, descending.
void BM_PageArrayFiltersAndSortsAThousandElements(benchmark::State& state)
{
    Stage stage;
    PageArrayTest::RegisterTypes();
    SmartPtr<Lattice::DataSource> source(new Lattice::DataSource());
    Json::Value data(Json::objectValue);
    Json::Value& items = data["items"];
    for (int i = 0; i < 1000; ++i)
    {
        Json::Value item(Json::objectValue);
        item["score"] = (i * 7919) % 1000;
        item["name"] = "item" + std::to_string(i);
        items.append(item);
    }
    source->SetData(data);
    PageArrayTest::Publish(stage.manager, stage.screen, "Items", source);
    Component* made = stage.manager.CreateComponent(stage.screen, AsciiString("PageArrayTestPlain"), AsciiString("a"));
    auto* array = Component::TryCast<PageArrayTest::PlainPageArray>(made);
    auto set = [&](const char* name, const char* value) {
        array->GetPropertyMap().GetProperty<AsciiString>(AsciiString(name))->SetValue(AsciiString(value));
    };
    set("pageDataSourcePath", "@(Items).items");
    set("pageDataSourceFilterKey", "score");
    set("pageDataSourceFilterOperator", "<");
    set("pageDataSourceFilterValue", "900");
    set("pageDataSourceSorter", "By JSON Value");
    set("pageDataSourceSortKey", "score");
    array->GetPropertyMap().GetProperty<bool>(AsciiString("pageDataSourceSortDescending"))->SetValue(true);
    for (auto _ : state)
    {
        array->RecalculateFilteredDataSource();
        benchmark::DoNotOptimize(array->GetFilteredIndices().data());
    }
    state.counters["pages"] = static_cast<double>(array->GetFilteredIndices().size());
}
BENCHMARK(BM_PageArrayFiltersAndSortsAThousandElements)->Unit(benchmark::kMicrosecond);
} // namespace
