// The monsters' share of a run's update: 40 monsters walking on flat ground around the hero, with
// their probes, shadows and the hero's collision walk over them (the hero's first landing may
// stomp one) (the run's target for 200 live
// actors, 40 of them monsters, is under 1 ms of CPU).

#include "game/run/actors/monster_test_support.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int c_monsters = 40;

void BM_MonstersUpdate(benchmark::State& state)
{
    MonsterTest::MonsterRig rig;
    LevelChunk* chunk = rig.Ground(-352.0f, 12, -80.0f);
    std::vector<MonsterTest::FixtureMonster*> monsters;
    for (int i = 0; i < c_monsters; ++i)
    {
        MonsterTest::FixtureMonster* monster =
            rig.PlaceFixture(-200.0f + 10.0f * static_cast<float>(i), chunk, ActorZombie + i % 5);
        if (monster == nullptr)
        {
            state.SkipWithError("the actor heap is full");
            return;
        }
        monster->speed = 40.0f;
        monsters.push_back(monster);
    }
    for (auto _ : state)
    {
        rig.Step();
        // Walkers that reach the left end start again at the right.
        for (MonsterTest::FixtureMonster* monster : monsters)
        {
            if (monster->position.x < -200.0f)
                monster->position.x = 200.0f;
        }
    }
}
BENCHMARK(BM_MonstersUpdate)->Unit(benchmark::kMicrosecond);
} // namespace
