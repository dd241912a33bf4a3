// A steady frame of a full screen: the update, the queueing into the layers, and the draw of every
// layer (packing, the vertex upload and the draw calls) of five hundred components, nothing moving.
// What it measures is the main thread's CPU time; the frame must not touch the heap.
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/core/visual_quad_fixture.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

namespace
{
using namespace Plinth;

constexpr int c_width = 480;
constexpr int c_height = 320;

void BM_UpdateAndDrawOfAFiveHundredComponentScreen(benchmark::State& state)
{
    RenderTestContext& context = Testing::SharedContext<c_width, c_height>();
    if (!context.IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    Testing::RenderThreadScope renderThread;
    // The benchmark programs sit one level deeper than the render folder's.
    FileSystem_Direct* content = new FileSystem_Direct();
    content->Initialise(Testing::BuiltContentFolder().c_str(), true);
    FileManager::GetInstance()->AddSystem(content, 0xC2u, 1);
    MatrixManager::m_instance.Init();
    DisplayManager* display = DisplayManager::GetInstance();
    display->Init(nullptr, "", false);
    display->SetWindowSize(0, c_height, 0, c_width);
    glBindFramebuffer(GL_FRAMEBUFFER, context.GetFrameBuffer());
    glViewport(0, 0, c_width, c_height);

    const uint64_t atStart = Linux::GetHeapAllocationCount();
    {
        LatticeProjectConfiguration configuration;
        LayerDefinition layer;
        layer.name = AsciiString("main");
        layer.number = 0;
        configuration.m_layers[LatticeProjectConfiguration::SkuName(layer.name)] = layer;
        UserInterfaceManager manager;
        manager.Init(configuration, AsciiString("~base"));

        DrawFixture::Screen* screen =
            manager.CreateComponent<DrawFixture::Screen>(manager.GetRootComponent(), AsciiString("screen"));
        screen->SetViewport(float(c_width), float(c_height));
        screen->SetDrawLayer(0);
        // Ten columns of forty-nine small quads each, none overlapping another, plus the columns.
        int count = 0;
        for (int column = 0; column < 10; ++column)
        {
            ComponentVisual* panel = manager.CreateComponent<ComponentVisual>(screen, AsciiString("column"));
            panel->SetPosition(_Vector3<float>(float(column) * 48.0f, 0.0f, 0.0f));
            panel->SetSize(_Vector2<float>(48.0f, float(c_height)));
            ++count;
            for (int row = 0; row < 49; ++row, ++count)
            {
                DrawFixture::Quad* quad = manager.CreateComponent<DrawFixture::Quad>(panel, AsciiString("quad"));
                quad->SetPosition(_Vector3<float>(float(row % 7) * 6.5f, float(row / 7) * 6.5f, 0.0f));
                quad->SetSize(_Vector2<float>(6.0f, 6.0f));
                quad->SetColour(Colour(0xFF000000u | uint32_t(column * 25) << 16 | uint32_t(row * 5)));
            }
        }
        const auto frame = [&manager]
        {
            Timing::Update();
            manager.Update(0.016f);
            for (int layer = 0; layer < 12; ++layer)
                manager.Draw(layer);
            manager.DrawComponentBounds();
        };
        // The first frames finish loading, compute the geometry and grow every buffer to its size.
        for (int i = 0; i < 4; ++i)
            frame();

        const uint64_t before = Linux::GetHeapAllocationCount();
        if (before == atStart)
            state.SkipWithError("the allocation counter is not counting");
        const uint64_t drawnBefore = manager.GetDrawStatistics().componentsDrawn;
        for (auto _ : state)
            frame();
        glFinish();
        const uint64_t allocations = Linux::GetHeapAllocationCount() - before;
        const double iterations = static_cast<double>(state.iterations());
        state.counters["components"] = count;
        state.counters["drawn_per_frame"] =
            static_cast<double>(manager.GetDrawStatistics().componentsDrawn - drawnBefore) / iterations;
        state.counters["allocations_per_frame"] = static_cast<double>(allocations) / iterations;
        state.counters["batch_layers"] = manager.GetVertBatch() ? manager.GetVertBatch()->GetNumLayers() : 0;
        manager.Destroy();
    }
    FileManager::GetInstance()->RemoveSystem(content);
}
BENCHMARK(BM_UpdateAndDrawOfAFiveHundredComponentScreen)->Unit(benchmark::kMicrosecond);
} // namespace
