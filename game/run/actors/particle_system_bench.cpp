// 600 live particles (five looping emitters of 120) updated and queued in the sprite batch, one
// frame per iteration, over the headless host's run (the target is under 0.3 ms of CPU).

#include "game/core/batch.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/particle_test_support.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr auto& Context = Plinth::Testing::SharedContext<480, 320>;

void BM_SixHundredParticles(benchmark::State& state)
{
    if (!Context().IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    ActorsTest::ActorRunHarness run;
    if (!run.IsStarted())
    {
        state.SkipWithError("the run did not start");
        return;
    }
    Batch* batch = run.game.GetBatch();
    batch->SetRecorder(nullptr);
    // The frame is discarded before it is flushed, so the texture never reaches GL.
    Plinth::SmartPtr<Plinth::Texture2D> texture = ParticleTest::MakeTexture(16, 16);
    for (int e = 0; e < 5; ++e)
    {
        auto* emitter = new ParticleEmitter(texture, _Vector2<float>(-100.0f + 40.0f * e, 0.0f), 1000.0f, 120, 20.0f,
                                            0.99f, 0.0f, 1.0f, true);
        emitter->looping = true;
        emitter->lifeTime = 1.0e9f;
        emitter->spread = 180.0f;
        emitter->SetRotation(1.0f, 2.0f);
        emitter->ScaleSet(4.0f, 8.0f, 1.0f, 2.0f);
        ParticleManager::Add(emitter);
    }
    ParticleManager::Update(run.game);
    uint32_t live = 0;
    for (uint32_t i = 0; i < ParticleManager::count; ++i)
        live += ParticleManager::emitters[i]->GetParticleCount();
    state.counters["particles"] = live;
    for (auto _ : state)
    {
        batch->Begin();
        ParticleManager::Update(run.game);
        ParticleManager::Draw(run.game);
        benchmark::DoNotOptimize(batch->GetQueuedCount(1));
    }
    ParticleManager::Clear();
}
BENCHMARK(BM_SixHundredParticles)->Unit(benchmark::kMicrosecond);
} // namespace
