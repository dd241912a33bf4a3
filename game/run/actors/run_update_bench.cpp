// A run's update with many live actors at once: monsters of five classes walking on flat ground
// around the hero, coins, shots in flight and a few emitters of sprite particles, stepped as the
// hero's rig steps a run (chunks, then every actor's update and the kill list). The run's targets:
// 200 live actors under 1 ms of CPU an update, 400 under 2 ms. Actors that end (shots off the
// screen, monsters past the left edge, coins collected) are topped up outside the timing, so each
// update sees the same crowd.

#include "game/economy/game_economy.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/monster_demon.h"
#include "game/run/actors/monster_ground_test_support.h"
#include "game/run/actors/monster_mummy.h"
#include "game/run/actors/monster_vampire.h"
#include "game/run/actors/monster_werewolf.h"
#include "game/run/actors/monster_zombie.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/particle_templates.h"
#include "game/run/actors/projectile_test_support.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
using GroundTest::GroundRig;

// One share of the crowd: 40 monsters, 100 coins, 40 shots and 19 heads, which with the hero make
// 200 live actors at the least.
constexpr int c_monsters = 40;
constexpr int c_coins = 100;
constexpr int c_shots = 40;
constexpr int c_heads = 19;
constexpr int c_emitters = 8;

class Crowd
{
public:
    explicit Crowd(int shares) : m_shares(shares)
    {
        m_shot.type = WEAPON_SMG;
        m_shot.initialVelocity = 6.0f;
        m_shot.initialAngle = 90.0f;
        m_shot.collisionWidth = 8.0f;
        m_shot.collisionHeight = 8.0f;
    }

    // False when the heap or the pool cannot hold the crowd.
    bool TopUp(GroundRig& rig)
    {
        while (Count(ActorZombie, ActorWerewolf) < c_monsters * m_shares)
        {
            const float x = -60.0f + static_cast<float>((m_made++ * 37) % 280);
            Actor* monster = nullptr;
            switch (m_made % 5)
            {
            case 0:
                monster = rig.Make<Zombie>(x);
                break;
            case 1:
                monster = rig.Make<Demon>(x);
                break;
            case 2:
                monster = rig.Make<Vampire>(x);
                break;
            case 3:
                monster = rig.Make<Mummy>(x);
                break;
            default:
                monster = rig.Make<Werewolf>(x);
                break;
            }
            if (monster == nullptr)
                return false;
        }
        while (Count(ActorCoin, ActorCoin) < c_coins * m_shares)
        {
            auto* coin = static_cast<Coin*>(ActorManager::Create(Coin::c_actorType));
            if (coin == nullptr)
                return false;
            ActorTemplate from;
            coin->Init(&from);
            const int i = m_made++;
            coin->position = _Vector2<float>(-220.0f + static_cast<float>(i * 13 % 440),
                                             40.0f + static_cast<float>(i % 9) * 10.0f);
        }
        while (Count(ActorProjectile, ActorProjectile) < c_shots * m_shares)
        {
            // Shots fly above the monsters' heads and end at the screen's edge: a hit would kill
            // and leave debris, and the crowd would grow with every update.
            const int i = m_made++;
            if (ProjectileTest::Fire(m_shot, -230.0f + static_cast<float>(i * 29 % 300),
                                     60.0f + static_cast<float>(i % 7) * 10.0f) == nullptr)
                return false;
        }
        while (Count(ActorHead, ActorHead) < c_heads * m_shares)
        {
            Actor* head = ActorManager::Create(ActorHead);
            if (head == nullptr)
                return false;
            ActorTemplate from;
            head->Init(&from);
            const int i = m_made++;
            head->position = _Vector2<float>(-200.0f + static_cast<float>(i * 17 % 400), 0.0f);
        }
        while (static_cast<int>(ParticleManager::count) < c_emitters * m_shares)
        {
            const int i = m_made++;
            ParticleEmitter* emitter =
                ParticleTemplates_Create(Coin::pSparkleTexture, i % PARTICLE_TEMPLATE_COUNT,
                                         _Vector2<float>(-200.0f + static_cast<float>(i * 41 % 400), 0.0f));
            if (emitter == nullptr)
                break;
            ParticleManager::Add(emitter);
        }
        return true;
    }

    static int Count(int typeMin, int typeMax)
    {
        int count = 0;
        while (ActorManager::GetActor(typeMin, typeMax, count) != nullptr)
            ++count;
        return count;
    }

private:
    int m_shares;
    int m_made = 0;
    WeaponInfo m_shot;
};

void BM_RunUpdate(benchmark::State& state)
{
    GroundRig rig;
    // The monsters walk on the spot, ahead of the hero: every update runs their states, probes,
    // animation and collisions, and none reaches the hero to die and throw its debris.
    Settings::MONSTER_MIN_SPEED = Settings::MONSTER_MAX_SPEED = 0.0f;
    // Kills report achievements through the economy; a test's record keeping is not the update.
    SetEconomyRecorder(nullptr);
    ParticleTemplates_Init();
    Crowd crowd(static_cast<int>(state.range(0)));
    if (!crowd.TopUp(rig))
    {
        state.SkipWithError("the actor heap or pool cannot hold the crowd");
        return;
    }
    double liveSum = 0.0;
    for (auto _ : state)
    {
        rig.Step();
        state.PauseTiming();
        const bool full = crowd.TopUp(rig);
        liveSum += static_cast<double>(Crowd::Count(0, 1000));
        state.ResumeTiming();
        if (!full)
        {
            state.SkipWithError("the actor heap or pool ran out");
            break;
        }
    }
    // What else the crowd makes (a mummy's cloud, a demon's bricks) comes on top of it, up to the
    // manager's 400 nodes, so the live count an update saw, on average, is reported beside the time.
    state.counters["actors"] = liveSum / static_cast<double>(state.iterations());
    state.counters["emitters"] = static_cast<double>(ParticleManager::count);
    ParticleManager::Clear();
    ParticleTemplates_Deinit();
}
BENCHMARK(BM_RunUpdate)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
} // namespace
