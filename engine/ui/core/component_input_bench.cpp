#include "engine/ui/core/component.h"
#include "engine/ui/core/touch_area_fixture.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::InputFixture;

// 500 components on a 480 x 320 screen: ten panels side by side, each with seven rows of six
// cells (the last row cut at 500). With `stacked` every component covers the whole screen, so
// nothing is pruned and every one lands in the list.
TouchScreen* BuildTree(bool stacked, int& count)
{
    TouchScreen* screen = Make<TouchScreen>(nullptr, "Screen");
    screen->SetViewport(480.0f, 320.0f);
    count = 1;
    for (int p = 0; p < 10; ++p)
    {
        const float left = stacked ? 0.0f : 48.0f * static_cast<float>(p);
        const float width = stacked ? 480.0f : 48.0f;
        TouchArea* panel = MakeArea(screen, ("Panel" + std::to_string(p)).c_str(), left, 0.0f, left + width, 320.0f,
                                    nullptr);
        ++count;
        for (int r = 0; r < 7; ++r)
        {
            const float top = stacked ? 0.0f : 45.0f * static_cast<float>(r);
            const float height = stacked ? 320.0f : 45.0f;
            TouchArea* row = MakeArea(panel, ("Row" + std::to_string(r)).c_str(), left, top, left + width,
                                      top + height, nullptr);
            ++count;
            for (int c = 0; c < 6 && count < 500; ++c, ++count)
            {
                const float cellLeft = stacked ? 0.0f : left + 8.0f * static_cast<float>(c);
                const float cellWidth = stacked ? 480.0f : 8.0f;
                MakeArea(row, ("Cell" + std::to_string(c)).c_str(), cellLeft, top, cellLeft + cellWidth,
                         top + height, nullptr);
            }
        }
    }
    RefreshCachedBounds(screen);
    return screen;
}

void HitTest(benchmark::State& state, bool stacked)
{
    int count = 0;
    TouchScreen* screen = BuildTree(stacked, count);
    // In the last panel's middle row, so the walk passes every panel before it.
    const _Vector2<float> point(460.0f, 150.0f);
    std::vector<Component*> touched;
    touched.reserve(512);
    for (auto _ : state)
    {
        touched.clear();
        screen->FindTouchedComponents(point, touched);
        const bool blocked = screen->PointInsideBlockingComponent(point);
        benchmark::DoNotOptimize(blocked);
        benchmark::DoNotOptimize(touched.data());
    }
    state.counters["components"] = count;
    state.counters["touched"] = static_cast<double>(touched.size());
    GameCore::DestroyEntity(screen);
}

void BM_HitTestLaidOut(benchmark::State& state)
{
    HitTest(state, false);
}
BENCHMARK(BM_HitTestLaidOut);

void BM_HitTestAllOverlapping(benchmark::State& state)
{
    HitTest(state, true);
}
BENCHMARK(BM_HitTestAllOverlapping);
} // namespace

BENCHMARK_MAIN();
