// A screen's worth of free UI geometry: 500 non-overlapping quads of one texture queued in a draw
// queue, replayed into a vertex-batch layer and drawn, on the headless context. Merging keeps it
// to one draw call.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/vertex_batch_layer.h"
#include "engine/resources/texture_manager.h"
#include "engine/ui/core/ui_draw_queue.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <vector>

namespace
{
using Plinth::VertBatchVertex;

constexpr int c_side = 256;
constexpr int c_quads = 500;

Plinth::RenderTestContext& Context()
{
    // Built on the first call rather than during static initialisation, then shared by every later
    // run of the benchmark function.
    static Plinth::RenderTestContext s_context(c_side, c_side);
    return s_context;
}

void BM_UIDrawQueue500Quads(benchmark::State& state)
{
    if (!Context().IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();
    // One folder deeper than the render programs the shared helper counts from.
    static Plinth::FileSystem_Direct* s_content = nullptr;
    // The benchmark library may call this function several times while it settles on an iteration
    // count, so the static pointer keeps the content folder from being added to the file manager
    // again on each call.
    if (s_content == nullptr)
    {
        s_content = new Plinth::FileSystem_Direct();
        s_content->Initialise(Plinth::Testing::BuiltContentFolder().c_str(), true);
        FileManager::GetInstance()->AddSystem(s_content, 0xC0u, 1);
    }
    Plinth::DisplayManager::GetInstance()->Init(nullptr, "", false);
    Plinth::GLES2ShaderManager* shaders = Plinth::GLES2ShaderManager::GetInstance();
    if (shaders->LoadProgram("gles1_vertex_unlit", 0, nullptr) == nullptr)
    {
        state.SkipWithError("the stock programs are not in the built content");
        return;
    }
    Plinth::GameTextureContainer texture;
    texture.m_texture = Plinth::TextureManager::GetInstance()->Load("textures/white.tex");
    if (!texture.m_texture)
    {
        state.SkipWithError("textures/white.tex is not in the built content");
        return;
    }
    MatrixManager::m_instance.Init();
    MatrixManager::m_instance.SetupOrtho(0.0f, float(c_side), 0.0f, float(c_side), 0.0f, 1.0f, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
    glViewport(0, 0, c_side, c_side);

    // 25 x 20 quads of 8 x 8 pixels with a pixel between them.
    std::vector<std::vector<VertBatchVertex>> fans(c_quads);
    // The fans are built before the timed loop, so making their vectors is not measured. The index
    // runs along a row first: quad 26 is column 1, row 1 and covers 10 to 18 on both axes. The
    // last one, 499, starts at (240, 190) and ends at (248, 198), inside the 256 pixel target.
    for (int q = 0; q < c_quads; ++q)
    {
        const float x = float(q % 25) * 10.0f;
        const float y = float(q / 25) * 10.0f;
        fans[q] = {VertBatchVertex{x, y, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0},
                   VertBatchVertex{x + 8, y, 0, 1, 0, 255, 255, 255, 255, 0, 0, 0},
                   VertBatchVertex{x + 8, y + 8, 0, 1, 1, 255, 255, 255, 255, 0, 0, 0},
                   VertBatchVertex{x, y + 8, 0, 0, 1, 255, 255, 255, 255, 0, 0, 0}};
    }
    Plinth::VertBatch_GLES2 batch(64, 64, 2048 * 2, 1, 0);
    batch.SetNumLayers(1);
    Plinth::VertBatchLayer* layer = batch.GetLayer(0);
    Plinth::Lattice::UIDrawQueue queue;
    int drawCalls = 0;
    for (auto _ : state)
    {
        // Without this the queue would keep the previous pass's geometry and grow with each
        // iteration. One pass queues 500 fans of two triangles, which is 3000 vertices. Nothing
        // reserves room beforehand, so the first pass also pays for the growth of the queue's
        // storage.
        queue.Clear();
        for (const std::vector<VertBatchVertex>& fan : fans)
            queue.QueueDrawTriFan(fan, &texture, Plinth::VERTBATCH_BLEND_ALPHA);
        queue.Draw(layer, nullptr);
        layer->Draw(true);
        // Overwritten on each pass, so the counter reported below is the last pass's reading.
        drawCalls = batch.GetStatistic(Plinth::VertBatchBase::STAT_DRAW_CALLS);
    }
    // Waits for the GL work still pending. It stands after the loop, so this wait is not part of
    // the measured time.
    glFinish();
    state.counters["draw_calls"] = drawCalls;
    // All the fans share one texture and blend mode, so they merge and this should read 1.
    state.counters["items"] = double(queue.GetItems().size());
}
BENCHMARK(BM_UIDrawQueue500Quads)->Unit(benchmark::kMicrosecond);
} // namespace
