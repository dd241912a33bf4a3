// One frame of particle work for 2048 live particles: the kit's update, then fetching every quad of
// the rendered lists the way the renderer's wrapper does.

#include "engine/platform/particles/particle_kit.h"
#include "engine/platform/particles/ptc_format.h"

#include <benchmark/benchmark.h>

namespace
{
// Returns the emitter handle, which the caller must unload. `types` should divide 2048, as the
// share per type is an integer division: 4 types get 512 particles each, while 3 would get 682 and
// leave a total of 2046.
int LoadFrame(int types)
{
    Plinth::Ptc::File file;
    file.images = {{Plinth::Ptc::ImageShape::SoftDisc, 0, 32, 0.5f, {}},
                   {Plinth::Ptc::ImageShape::Spark, 0, 32, 0.3f, {}}};
    file.folders.resize(1);
    Plinth::Ptc::Emitter emitter;
    emitter.name = "bench";
    emitter.loopMode = Plinth::Ptc::LoopMode::Loop;
    for (int i = 0; i < types; ++i)
    {
        Plinth::Ptc::ParticleType type;
        type.image = static_cast<uint16_t>(i % 2);
        // Blending alternates together with the image, so neighbouring types never share a list: 4
        // types give 4 lists, 1 type gives 1.
        type.intense = i % 2 == 1;
        type.maxParticles = type.burst = static_cast<uint32_t>(2048 / types);
        // At 16 ms a step, one particle lives for 37500 updates.
        type.lifeMin = type.lifeMax = 600000.0f;
        type.speedMin = 10.0f;
        type.speedMax = 50.0f;
        type.spread = 360.0f;
        type.gravityY = -10.0f;
        type.spinMax = 90.0f;
        type.sizeEnd = 4.0f;
        emitter.types.push_back(type);
    }
    file.emitters.push_back(emitter);
    std::vector<uint8_t> bytes;
    Plinth::Ptc::Write(file, bytes);
    Magic_CloseAllFiles();
    const int handle = Magic_OpenFileInMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
    Magic_SetCurrentFolder(handle, "");
    const int e = Magic_LoadEmitter(handle, "bench");
    Magic_CreateAtlases(1024, 1024, 1, 0.5f);
    MagicAtlasChangeRecord change;
    // Nothing is drawn here, so the changes are fetched and dropped; the quads need only the
    // places in the layout.
    while (Magic_GetNextAtlasChange(&change) == Magic_Success)
    {
    }
    // The first step emits the burst, which keeps that cost out of the timed loop.
    Magic_Update(e, 16.0);
    return e;
}

void BM_UpdateAndExtract2048(benchmark::State& state)
{
    const int e = LoadFrame(static_cast<int>(state.range(0)));
    MagicRenderingRecord rendering;
    MagicParticleVertexRecord vertex;
    int64_t particles = 0;
    for (auto _ : state)
    {
        Magic_Update(e, 16.0);
        for (Magic_CreateFirstRenderedParticlesList(e, &rendering); rendering.count > 0;
             Magic_CreateNextRenderedParticlesList(&rendering))
        {
            for (int i = 0; i < rendering.count && Magic_GetNextParticleVertexes(&vertex) == Magic_Success;
                 ++i)
            {
                benchmark::DoNotOptimize(vertex);
                ++particles;
            }
        }
    }
    state.counters["particles/s"] =
        benchmark::Counter(static_cast<double>(particles), benchmark::Counter::kIsRate);
    Magic_UnloadEmitter(e);
}
// The same 2048 particles as one list and as four, which shows what more types and lists cost.
BENCHMARK(BM_UpdateAndExtract2048)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
} // namespace
