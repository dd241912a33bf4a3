// A frame of the hero's special weapons at their busiest: the beam held on a primary target with
// seven more monsters dragged along it, eleven homing missiles seeking and the four combo blades,
// stepped and drawn as a run's frame is (chunks, every actor's update, then the actors' draw, the
// rockets' batch and the streams). Target: under 0.2 ms of CPU a frame.

#include "game/core/settings.h"
#include "game/economy/game_services.h"
#include "game/run/actors/beam.h"
#include "game/run/actors/combo_blade.h"
#include "game/run/actors/homing_missile.h"
#include "game/run/actors/monster_test_support.h"
#include "game/run/actors/weapon.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int c_heldMonsters = 8;
constexpr int c_missiles = HomingMissile::c_drawLimit;
constexpr int c_blades = 4;

// The hero firing the beam at a row of monsters ahead on flat ground, until the beam holds them
// all; null when it does not.
Beam* HoldEightMonsters(MonsterTest::MonsterRig& rig)
{
    // The heat never builds, so the stream stays on for as long as the benchmark runs.
    Settings::QUASAR_OVERHEAT_START_TIME = 1.0e9f;
    LevelChunk* ground = rig.Ground(-352.0f, 12, -80.0f);
    Player& hero = rig.Hero();
    // The shipped beam fires every frame it can.
    Weapon::GetWeaponInfo(WEAPON_QUASARPACK).rateOfFire = 16.666668f;
    hero.GiveWeapon(rig.game, WEAPON_QUASARPACK);
    const float reach = static_cast<float>(rig.game.GetServices().GetQuasarPowerByLevel(0)) * 1.5f + 70.0f;
    const float heroX = hero.GetPosition().x;
    // The primary first, just within reach; then the rest on the stream before it.
    for (int i = 0; i < c_heldMonsters; ++i)
    {
        const float x =
            i == 0 ? heroX + reach - 20.0f
                   : heroX + 30.0f + static_cast<float>(i - 1) * (reach - 80.0f) / (c_heldMonsters - 1);
        MonsterTest::FixtureMonster* monster = rig.PlaceFixture(x, ground);
        if (monster == nullptr)
            return nullptr;
        monster->health = monster->maxHealth = 1 << 28;
        for (int frame = 0; frame < (i == 0 ? 3 : 1); ++frame)
        {
            rig.Frame(false, true);
            ActorManager::Draw(rig.game);
        }
    }
    for (int frame = 0; frame < 60; ++frame)
    {
        rig.Frame(false, true);
        ActorManager::Draw(rig.game);
    }
    Beam* beam = hero.currentAttack != nullptr && hero.currentAttack->type == ActorBeam
                     ? static_cast<Beam*>(hero.currentAttack)
                     : nullptr;
    if (beam == nullptr || beam->primary == nullptr || beam->secondaryCount != c_heldMonsters - 1)
        return nullptr;
    return beam;
}

// Rockets that hover above the held monsters for as long as the benchmark runs, each seeking and
// steering every frame; false when one could not be made.
bool AddHoveringMissiles(WeaponInfo& record)
{
    record = Weapon::GetWeaponInfo(WEAPON_ROCKET_LAUNCHER);
    record.initialVelocity = 0.0f;
    record.life = 0.0f;
    record.projectileFrameCount = 4;
    for (int i = 0; i < c_missiles; ++i)
    {
        auto* missile = static_cast<HomingMissile*>(ActorManager::Create(ActorHomingMissile));
        if (missile == nullptr)
            return false;
        missile->position = _Vector2<float>(-100.0f + 20.0f * static_cast<float>(i), 140.0f);
        ActorTemplate from;
        from.context = &record;
        missile->Init(&from);
    }
    return true;
}

// The four blades of a special attack, held in place above the monsters.
bool AddBlades(std::vector<ComboBlade*>& blades)
{
    for (int i = 0; i < c_blades; ++i)
    {
        auto* blade = static_cast<ComboBlade*>(ActorManager::Create(ActorComboBlade));
        if (blade == nullptr)
            return false;
        blade->position = _Vector2<float>(-60.0f + 40.0f * static_cast<float>(i), 130.0f);
        blade->Init(_Vector2<float>(0.0f, 0.0f), i);
        blades.push_back(blade);
    }
    return true;
}

void BM_SpecialWeaponsFrame(benchmark::State& state)
{
    MonsterTest::MonsterRig rig;
    Beam* beam = HoldEightMonsters(rig);
    if (beam == nullptr)
    {
        state.SkipWithError("the beam did not take hold of eight monsters");
        return;
    }
    WeaponInfo rocket;
    std::vector<ComboBlade*> blades;
    if (!AddHoveringMissiles(rocket) || !AddBlades(blades))
    {
        state.SkipWithError("the rockets or the blades could not be made");
        return;
    }
    for (auto _ : state)
    {
        rig.Frame(false, true);
        ActorManager::Draw(rig.game);
        HomingMissile::DrawAll(rig.game);
        Beam::DrawAll(rig.game);
        Beam::DrawAllFlames(rig.game);
        // Faded in, a blade speeds up: held still, it stays in the frame.
        for (ComboBlade* blade : blades)
            blade->velocity = _Vector2<float>(0.0f, 0.0f);
    }
    int missiles = 0;
    while (ActorManager::GetActor(ActorHomingMissile, -1, missiles) != nullptr)
        ++missiles;
    state.counters["missiles"] = static_cast<double>(missiles);
    state.counters["blades"] = static_cast<double>(
        ActorManager::GetActor(ActorComboBlade, -1, c_blades - 1) != nullptr ? c_blades : 0);
    state.counters["held"] = static_cast<double>(beam->secondaryCount + (beam->primary != nullptr ? 1 : 0));
}
BENCHMARK(BM_SpecialWeaponsFrame)->Unit(benchmark::kMicrosecond);
} // namespace
