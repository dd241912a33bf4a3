// One frame of particle work through the wrapper for 2048 live particles (half of them normally
// blended, half additive, so every draw is two lists): the system's update, and the draw of the
// layer either straight to GL or into a vertex batch layer. The GL numbers are the CPU cost of
// submission on the headless context; the rasteriser's work is not waited for.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/platform/main_view.h"
#include "engine/platform/particles/ptc_format.h"
#include "engine/render/magic_particle_system.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/vertex_batch_layer.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int c_side = 256;
constexpr uint32_t c_particles = 2048;
constexpr float c_frame = 1.0f / 60.0f;

using Plinth::Testing::BuiltContentFolder;

// Particles that live for minutes and are topped up at once whenever one goes, so the count stays
// at 2048 however long the benchmark runs.
std::vector<uint8_t> BenchFile()
{
    Plinth::Ptc::File file;
    file.images = {{Plinth::Ptc::ImageShape::SoftDisc, 0, 32, 0.5f, {}},
                   {Plinth::Ptc::ImageShape::Spark, 0, 32, 0.3f, {}}};
    file.folders.resize(1);
    Plinth::Ptc::Emitter emitter;
    emitter.name = "bench";
    emitter.loopMode = Plinth::Ptc::LoopMode::Forever;
    for (int i = 0; i < 2; ++i)
    {
        Plinth::Ptc::ParticleType type;
        type.image = static_cast<uint16_t>(i);
        type.intense = i == 1;
        type.maxParticles = type.burst = c_particles / 2;
        type.rate = 100000.0f;
        type.lifeMin = type.lifeMax = 600000.0f;
        type.speedMin = 1.0f;
        type.speedMax = 4.0f;
        type.spread = 360.0f;
        type.radius = 100.0f;
        type.spinMax = 90.0f;
        type.sizeStart = type.sizeEnd = 6.0f;
        emitter.types.push_back(type);
    }
    file.emitters.push_back(emitter);
    std::vector<uint8_t> bytes;
    Plinth::Ptc::Write(file, bytes);
    return bytes;
}

// The headless context, the stock programs and a system with one emitter of 2048 particles.
class Scene
{
public:
    Scene() : m_context(c_side, c_side)
    {
        if (!m_context.IsValid())
            return;
        Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();
        Plinth::FileSystem_Direct* content = new Plinth::FileSystem_Direct();
        content->Initialise(BuiltContentFolder().c_str(), true);
        FileManager::GetInstance()->AddSystem(content, 0xD1u, 1);

        char folder[] = "/tmp/particle_system_bench_XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        m_temp = folder;
        const std::vector<uint8_t> bytes = BenchFile();
        std::ofstream(m_temp + "/bench.ptc", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        Plinth::FileSystem_Direct* temp = new Plinth::FileSystem_Direct();
        temp->Initialise((m_temp + "/").c_str(), true);
        FileManager::GetInstance()->AddSystem(temp, 0xD2u, 2);

        Plinth::GLES2ShaderManager* shaders = Plinth::GLES2ShaderManager::GetInstance();
        if (shaders->LoadProgram("gles1_vertex_unlit", 0, nullptr) == nullptr ||
            shaders->LoadProgram("gles1_vertex_unlit_notexture", 2, nullptr) == nullptr)
            return;
        MatrixManager::m_instance.Init();
        MatrixManager::m_instance.SetupOrtho(-128.0f, 128.0f, -128.0f, 128.0f, -1.0f, 1.0f, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, m_context.GetFrameBuffer());
        glViewport(0, 0, c_side, c_side);

        if (!m_system.Init("bench.ptc", 1, c_particles, 1024, 1024, 1, 1.0f, 0.5f))
            return;
        m_emitter = m_system.CreateEmitter("bench", 0);
        // Templates play once; the game asks for the file's loop mode on the effects that loop.
        if (m_emitter)
            m_emitter->ForceLooping(Plinth::IPlinthParticleEmitter::LOOPING_FOREVER);
        m_batch = std::make_unique<Plinth::VertBatch_GLES2>(256, 256, 20000, 1, 0);
        m_batch->SetNumLayers(1);
        m_system.Update(c_frame);
        m_ready = m_emitter && CountParticles() == c_particles;
    }

    ~Scene()
    {
        if (!m_temp.empty())
        {
            if (std::system(("rm -rf " + m_temp).c_str()) != 0)
                return;
        }
    }

    uint32_t CountParticles()
    {
        std::vector<Plinth::ExtractParticleData> particles;
        m_system.CaptureRenderData(m_emitter, particles);
        return static_cast<uint32_t>(particles.size());
    }

    bool m_ready = false;
    Plinth::RenderTestContext m_context;
    Plinth::MagicParticleSystem m_system;
    Plinth::SmartPtr<Plinth::IPlinthParticleEmitter> m_emitter;
    std::unique_ptr<Plinth::VertBatch_GLES2> m_batch;
    std::string m_temp;
};

Scene& TheScene()
{
    static Scene s_scene;
    return s_scene;
}

void BM_Update2048(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.m_ready)
    {
        state.SkipWithError("no headless GL context or particle scene");
        return;
    }
    for (auto _ : state)
        scene.m_system.Update(c_frame);
    state.counters["particles"] = scene.CountParticles();
}
BENCHMARK(BM_Update2048);

void BM_DrawDirect2048(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.m_ready)
    {
        state.SkipWithError("no headless GL context or particle scene");
        return;
    }
    // Each draw follows a step of the simulation, untimed, as in a frame: drawing the same system
    // twice would let anything kept from the last draw stand in for the work a new frame needs.
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.m_system.Update(c_frame);
        state.ResumeTiming();
        scene.m_system.Render(0, _Matrix44<float>::Identity, nullptr, nullptr);
    }
    glFinish();
    state.counters["particles"] = scene.CountParticles();
}
BENCHMARK(BM_DrawDirect2048);

void BM_DrawIntoBatchLayer2048(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.m_ready)
    {
        state.SkipWithError("no headless GL context or particle scene");
        return;
    }
    Plinth::VertBatch_GLES2& batch = *scene.m_batch;
    size_t drawCalls = 0;
    for (auto _ : state)
    {
        batch.Clear();
        scene.m_system.Render(0, _Matrix44<float>::Identity, batch.GetLayer(0), nullptr);
        drawCalls = batch.GetLayer(0)->GetDrawCalls().size();
        batch.GetLayer(0)->Clear();
    }
    state.counters["drawcalls"] = static_cast<double>(drawCalls);
    state.counters["particles"] = scene.CountParticles();
}
BENCHMARK(BM_DrawIntoBatchLayer2048);

void BM_UpdateAndDraw2048(benchmark::State& state)
{
    Scene& scene = TheScene();
    if (!scene.m_ready)
    {
        state.SkipWithError("no headless GL context or particle scene");
        return;
    }
    for (auto _ : state)
    {
        scene.m_system.Update(c_frame);
        scene.m_system.Render(0, _Matrix44<float>::Identity, nullptr, nullptr);
    }
    glFinish();
    state.counters["particles"] = scene.CountParticles();
}
BENCHMARK(BM_UpdateAndDraw2048);
} // namespace
