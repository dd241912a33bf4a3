// The hero's frame on the headless host: the manager's update of the hero and 60 live projectiles,
// then the hero's drawing, the projectiles' batch and 64 falling shells, submitted to the 2D
// system (the target is under 0.1 ms of CPU); the GL frame itself is left out of the timing.

#include "game/core/batch.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/player.h"
#include "game/run/actors/projectile.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int c_projectiles = 60;
constexpr auto& Context = Plinth::Testing::SharedContext<480, 320>;

// Shells that never land: each one that has fallen away starts again at the gun.
void KeepShellsFalling(Player& hero)
{
    for (Player::Shell& shell : hero.shells)
    {
        if (!shell.active)
        {
            shell = Player::Shell();
            shell.active = true;
            shell.kind = static_cast<uint8_t>(&shell - hero.shells) % 2;
            shell.baseX = hero.position.x;
            shell.baseY = hero.position.y;
            shell.verticalSpeed = 40.0f;
            shell.gravity = 60.0f;
            shell.horizontalSpeed = -20.0f;
        }
    }
}

void BM_HeroFrame(benchmark::State& state)
{
    if (!Context().IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    ActorsTest::ActorRunHarness::Options options;
    options.hero = true;
    ActorsTest::ActorRunHarness run(options);
    Player* hero = static_cast<Player*>(run.hero);
    if (!run.IsStarted() || hero == nullptr)
    {
        state.SkipWithError("the run did not start");
        return;
    }
    run.game.GetBatch()->SetRecorder(nullptr);
    // Shots that hang in the air for the whole run: no speed, no range and no time limit.
    WeaponInfo still = hero->weapon;
    still.initialVelocity = 0.0f;
    still.additiveVelocity = 0.0f;
    still.life = 0.0f;
    still.range = 0.0f;
    still.spreadAngle = 0.0f;
    for (int i = 0; i < c_projectiles; ++i)
    {
        Actor* shot = ActorManager::Create(ActorProjectile);
        if (shot == nullptr)
            break;
        shot->position = _Vector2<float>(-200.0f + static_cast<float>(i) * 6.0f, 40.0f);
        ActorTemplate shotTemplate;
        shotTemplate.context = &still;
        shot->Init(&shotTemplate);
    }
    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    Batch& batch = *run.game.GetBatch();
    for (auto _ : state)
    {
        // The GL rasterising of the frame is the renderer's cost, not the hero's: only the update
        // and the submission are timed.
        state.PauseTiming();
        KeepShellsFalling(*hero);
        sprites->_StartFrame();
        state.ResumeTiming();
        ActorManager::Update(run.game);
        batch.Begin();
        ActorManager::Draw(run.game);
        batch.Draw();
        Projectile::DrawAll(run.game);
        Player::DrawShells(run.game);
        state.PauseTiming();
        sprites->_EndFrame(true, Plinth::DepthRange::Full);
        state.ResumeTiming();
    }
    int live = 0;
    while (ActorManager::GetActor(ActorProjectile, ActorProjectile, live) != nullptr)
        ++live;
    state.counters["projectiles"] = static_cast<double>(live);
}
BENCHMARK(BM_HeroFrame);
} // namespace
