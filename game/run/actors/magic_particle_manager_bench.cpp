// The named effects' share of a run's frame over the headless host: a dozen effects running (the
// Cogling's glitter, torches, a hit now and then), the pickups' by-name steering, the kit's step
// and the draws of layers 12 and 13. Measured against the whole frame's 4 ms.

#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/magic_particle_manager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
constexpr auto& Context = Plinth::Testing::SharedContext<480, 320>;
constexpr float c_step = 1.0f / 60.0f;

void BM_NamedEffectsFrame(benchmark::State& state)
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
    MagicParticleManager& effects = GetMagicParticleManager();
    std::vector<Plinth::AsciiString> names;
    for (int i = 0; i < 12; ++i)
    {
        names.emplace_back(("effect" + std::to_string(i)).c_str());
        const char* templateName = i % 3 == 0 ? "torch" : "cogling_sparkles";
        effects.Add(names.back(), Plinth::AsciiString(templateName), 12 + i % 2,
                    _Vector3<float>(-200.0f + 36.0f * static_cast<float>(i), 0.0f, 0.0f), _Vector2<float>(1.0f, 0.0f),
                    1.0f);
        // The file's templates play once unless their owner asks for their looping.
        effects.ForceLooping(names.back(), true);
    }
    const Plinth::AsciiString hit("hit");
    const Plinth::AsciiString heartHit("heart_hit");
    for (int i = 0; i < 120; ++i)
        effects.Update(c_step);
    int frame = 0;
    for (auto _ : state)
    {
        // The pickups move their effects and start a hit once the last has ended.
        for (size_t i = 0; i < names.size(); ++i)
            effects.SetPositionEmitter(names[i], _Vector3<float>(-200.0f + 36.0f * static_cast<float>(i),
                                                                 static_cast<float>(frame % 20), 0.0f));
        if (!effects.IsEmitterRunning(hit, true))
            effects.Add(hit, heartHit, 13, _Vector3<float>(0.0f, 40.0f, 0.0f), _Vector2<float>(-1.0f, 0.0f), 0.5f);
        effects.Update(c_step);
        MagicParticlesDraw(12);
        MagicParticlesDraw(13);
        ++frame;
    }
    glFinish();
    state.counters["named"] = static_cast<double>(effects.GetNamedCount());
    state.counters["layer12"] = static_cast<double>(effects.GetSystem()->GetLayerSize(12));
}
BENCHMARK(BM_NamedEffectsFrame)->Unit(benchmark::kMicrosecond);
} // namespace
