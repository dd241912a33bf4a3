// The cost of a user-interface frame's worth of batch geometry (20 000 vertices) on the headless
// context: filling the layers, rebuilding the buffers, and drawing them.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/vertex_batch_layer.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

namespace
{
using Plinth::GameTextureContainer;
using Plinth::VertBatch_GLES2;
using Plinth::VertBatchBase;
using Plinth::VertBatchVertex;

// Must stay a multiple of 4, since each quad takes four vertices, and within the 65 536 that
// 16-bit indices reach.
constexpr int c_vertices = 20000;
constexpr int c_quads = c_vertices / 4;
constexpr int c_containers = 8;
constexpr int c_layers = 2;

Plinth::RenderTestContext& Context()
{
    // Built on the first call. Each benchmark gets here through PrepareContext before its own
    // static Scene exists, so at exit the scenes are destroyed first, while the context object is
    // still there.
    static Plinth::RenderTestContext s_context(256, 256);
    return s_context;
}

using Plinth::Testing::BuiltContentFolder;

// A UI-like mix: quads as fans over a handful of containers, blend modes and sub-layers, so the
// adds search and merge draw calls as they would in a frame.
struct Scene
{
    Scene() : batch(64, 64, c_vertices + 1, 1, 0)
    {
        batch.SetNumLayers(c_layers);
        for (int q = 0; q < c_quads; ++q)
        {
            // A 64 by 64 grid with a pitch of 4: quad 70 lands at x 24, y 4. From quad 4096 on the
            // grid repeats, so the last 904 quads lie over the first ones.
            const float x = float(q % 64) * 4.0f;
            const float y = float((q / 64) % 64) * 4.0f;
            VertBatchVertex* v = quads[q];
            // In order around the edge, as a fan needs. The far side is at 3, which leaves a gap
            // of 1 to the next quad and gives texture coordinates from 0 to 1.
            const float corners[4][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
            for (int i = 0; i < 4; ++i)
                v[i] = VertBatchVertex{x + corners[i][0],
                                       y + corners[i][1],
                                       0,
                                       corners[i][0] / 3,
                                       corners[i][1] / 3,
                                       255,
                                       255,
                                       255,
                                       255,
                                       0,
                                       0,
                                       0};
        }
        for (int c = 0; c < c_containers; ++c)
            containers[c].m_blendKind = uint32_t(c % 3);
    }

    // Adds 20 000 vertices to a batch made for 20 001, so the batch must be cleared before each
    // call.
    void Fill()
    {
        for (int q = 0; q < c_quads; ++q)
        {
            Plinth::VertBatchLayer* layer = batch.GetLayer(q % c_layers);
            // Blend mode -1 takes the mode from the container. Runs of seven put each container in
            // both sub-layers: container 0 gets quad 0 in sub-layer 0 and quad 8 in sub-layer 1. A
            // layer sees four containers, so at most eight combinations.
            layer->AddTriFan(quads[q], 4, &containers[q % c_containers], nullptr, nullptr, -1, (q / 7) % 2);
        }
    }

    VertBatch_GLES2 batch;
    GameTextureContainer containers[c_containers];
    VertBatchVertex quads[c_quads][4];
};

// On false the run is already marked as skipped, and the caller must return before its timing
// loop.
bool PrepareContext(benchmark::State& state)
{
    if (!Context().IsValid())
    {
        state.SkipWithError("no headless GL context");
        return false;
    }
    Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();
    return true;
}

// Clear and refill 20 000 vertices (5000 fans) into two layers.
void BM_VertBatchFill20000(benchmark::State& state)
{
    if (!PrepareContext(state))
        return;
    // The library may call this function several times while it settles the iteration count; a
    // static scene is built once, outside the timed loop.
    static Scene scene;
    for (auto _ : state)
    {
        scene.batch.Clear();
        scene.Fill();
        benchmark::DoNotOptimize(scene.batch.GetVertexCount());
    }
    state.counters["draw_calls"] = double(scene.batch.GetLayer(0)->GetDrawCalls().size() +
                                          scene.batch.GetLayer(1)->GetDrawCalls().size());
    state.counters["vertices"] = scene.batch.GetVertexCount();
}
BENCHMARK(BM_VertBatchFill20000)->Unit(benchmark::kMicrosecond);

// Packing every call's indices and uploading the 20 000 vertices and their indices.
void BM_VertBatchRebuild20000(benchmark::State& state)
{
    if (!PrepareContext(state))
        return;
    static Scene scene;
    // The static scene may still hold the previous run's geometry.
    scene.batch.Clear();
    scene.Fill();
    for (auto _ : state)
    {
        // RebuildVBO uploads only after a change, so without this the later iterations would time
        // an empty call.
        scene.batch.SetDirty();
        scene.batch.RebuildVBO();
    }
    glFinish();
    // Two triangles per quad make 30 000 indices, or 60 000 bytes.
    state.counters["index_bytes"] = double(scene.batch.GetIndexBuffer().size() * 2);
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            (int64_t(c_vertices) * 48 + int64_t(scene.batch.GetIndexBuffer().size()) * 2));
}
BENCHMARK(BM_VertBatchRebuild20000)->Unit(benchmark::kMicrosecond);

// A whole frame: fill, then draw both layers with clear (one rebuild, one draw per call).
void BM_VertBatchFrame20000(benchmark::State& state)
{
    if (!PrepareContext(state))
        return;
    static Plinth::FileSystem_Direct* s_content = nullptr;
    // Registered once however often the function runs, and before LoadProgram, which needs the
    // content.
    if (s_content == nullptr)
    {
        s_content = new Plinth::FileSystem_Direct();
        s_content->Initialise(BuiltContentFolder().c_str(), true);
        FileManager::GetInstance()->AddSystem(s_content, 0xC0u, 1);
    }
    Plinth::GLES2ShaderManager* shaders = Plinth::GLES2ShaderManager::GetInstance();
    if (shaders->LoadProgram("gles1_vertex_unlit_notexture", 2, nullptr) == nullptr)
    {
        state.SkipWithError("the stock programs are not in the built content");
        return;
    }
    MatrixManager::m_instance.Init();
    // Same extent as the viewport, so one unit is one pixel and the grid, which ends at 255, fits.
    MatrixManager::m_instance.SetupOrtho(0.0f, 256.0f, 0.0f, 256.0f, 0.0f, 1.0f, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
    glViewport(0, 0, 256, 256);
    static Scene scene;
    int drawCalls = 0;
    for (auto _ : state)
    {
        scene.batch.Clear();
        scene.Fill();
        for (int layer = 0; layer < c_layers; ++layer)
            scene.batch.GetLayer(layer)->Draw(true);
        // Clear zeroes the statistics at the top of each iteration, so this is one frame's count
        // and not a running total.
        drawCalls = scene.batch.GetStatistic(VertBatchBase::STAT_DRAW_CALLS);
    }
    glFinish();
    state.counters["draw_calls"] = drawCalls;
}
BENCHMARK(BM_VertBatchFrame20000)->Unit(benchmark::kMicrosecond);
} // namespace
