#pragma once

// For the tests of the hero's weapons, power-ups and drawing: the hero's rig on a pinned weapon
// table, with recorders for the screens' component calls, and the analytics events the economy
// keeps.

#include "engine/ui/core/data_source.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/settings.h"
#include "game/core/singleton.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/game_services.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/player.h"
#include "game/run/actors/player_test_support.h"
#include "game/run/actors/weapon.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace CombatTest
{
// The screens' component calls, as "path animation" lines, with the components that exist.
// The in-game screen as the hero and the power-ups see it: what they play, stop and move is logged,
// the components named in `existing` exist, and what they enable stays enabled.
struct RecordingScreens : GameScreens
{
    std::vector<std::string> log;
    std::vector<std::string> existing;
    std::vector<std::string> enabled;

    bool Saw(const std::string& path, const std::string& animation) const
    {
        for (const std::string& line : log)
        {
            if (line == path + " " + animation)
                return true;
        }
        return false;
    }
    int Count(const std::string& path, const std::string& animation) const
    {
        int count = 0;
        for (const std::string& line : log)
            count += line == path + " " + animation ? 1 : 0;
        return count;
    }
    bool Has(const char* path) const
    {
        for (const std::string& name : existing)
        {
            if (name == path)
                return true;
        }
        return false;
    }

    void PlayComponentAnimation(const char* path, const char* animation, bool) override
    {
        log.push_back(std::string(path) + " " + animation);
    }
    void StopComponentAnimation(const char* path, const char* animation) override
    {
        log.push_back(std::string(path) + " stop " + animation);
    }
    bool HasComponent(const char* path) override { return Has(path); }
    bool IsComponentEnabled(const char* path) override
    {
        return std::find(enabled.begin(), enabled.end(), path) != enabled.end();
    }
    void EnableComponent(const char* path) override { enabled.push_back(path); }
    void MoveComponentToAnchor(const char* path, const char* anchor) override
    {
        log.push_back(std::string(path) + " to " + anchor);
    }
};

// A weapon record whose numbers tell the types apart: type t has 10 + t rounds, 3 + t frames
// between shots, a 30-frame reload and a two-frame muzzle effect.
inline WeaponInfo PinnedWeapon(int type)
{
    WeaponInfo info;
    info.type = type;
    info.damage = 10 + type;
    info.flinch = 100.0f + static_cast<float>(type);
    info.rateOfFire = static_cast<float>(3 + type) * 16.666668f;
    info.range = 0.0f;
    info.recoil = 1.0f + static_cast<float>(type);
    info.damageDuration = 0.0f;
    info.life = 30.0f * 16.666668f;
    info.initialVelocity = 8.0f;
    info.initialAngle = 90.0f;
    info.effectDisplayLife = 2.0f * 16.666668f;
    info.frameCount = 2;
    info.effectFrameCount = 2;
    info.spawnOffsetX = 20.0f;
    info.spawnOffsetY = 4.0f;
    info.roundCount = 10 + type;
    info.reloadTime = 30.0f * 16.666668f;
    info.minFireCount = 1;
    info.hudWarningLvl1 = 3;
    info.eachRoundFrames = 6;
    info.collisionHeight = 8.0f;
    info.collisionWidth = 8.0f;
    info.displayName = "weapon " + std::to_string(type);
    return info;
}

class HeroRig;
inline HeroRig*& CurrentRig()
{
    static HeroRig* s_rig = nullptr;
    return s_rig;
}

// The hero's rig with the pinned weapon table, the hero remade on it, and the recorders.
class HeroRig : public PlayerTest::HeroRig
{
public:
    HeroRig()
    {
        CurrentRig() = this;
        Settings::FORCE_WEAPON = -1.0f;
        delete Weapon::weaponInfo;
        Weapon::weaponInfo = new std::map<int32_t, WeaponInfo>();
        for (int type = WEAPON_SHOTGUN; type <= WEAPON_ZESTREL_BLADE; ++type)
            (*Weapon::weaponInfo)[type] = PinnedWeapon(type);
        InstallRecorders();
        SetRunWeapon(WEAPON_SHOTGUN);
        Reset();
    }
    ~HeroRig()
    {
        Weapon::UnloadContent();
        SetGameScreens(nullptr);
        Singleton<AnalyticsBridge>::Create()->SetFirstTimeTest(nullptr);
        EconomyTest::ResetEconomy();
        Plinth::Lattice::DataSourceManager::GetInstance().Destroy();
        CurrentRig() = nullptr;
    }

    Player& Hero() { return *hero; }

    // The weapon runs start with and fall back to.
    void SetRunWeapon(int type)
    {
        Player::defaultWeapon = type;
        game.GetServices().SetRunWeapon(type, false);
    }

    // A fresh hero on the run's weapon, alone in the manager, with the recorders emptied.
    void Reset()
    {
        ActorManager::Clear();
        level->SetTutorial(false);
        hero = static_cast<Player*>(ActorManager::Create(1));
        hero->Init(nullptr);
        effects.clear();
        screens.log.clear();
        ClearAnalytics();
    }

    int CountActors(int type) const
    {
        int count = 0;
        while (ActorManager::GetActor(type, type, count) != nullptr)
            ++count;
        return count;
    }
    int ActiveShells() const
    {
        int count = 0;
        for (const Player::Shell& shell : hero->shells)
            count += shell.active ? 1 : 0;
        return count;
    }
    bool PlayedIn(int first, int last) const
    {
        for (int effect : effects)
        {
            if (effect >= first && effect <= last)
                return true;
        }
        return false;
    }
    std::string EffectText() const
    {
        std::string text;
        for (int effect : effects)
            text += std::to_string(effect) + " ";
        return text;
    }
    // The "InGame" data source's text under "HUD".
    static std::string Hud(const char* key)
    {
        const Json::Value& data = Plinth::Lattice::DataSourceManager::GetInstance().GetSource("InGame")->GetData();
        return data.isObject() && data["HUD"].isObject() && data["HUD"][key].isString() ? data["HUD"][key].asString()
                                                                                        : std::string("<none>");
    }

    // The combo's first-discovery bits the hero sent the economy since the last reset.
    std::vector<uint32_t> Analytics() const
    {
        return m_discoveries;
    }
    // The bridge asks whether each bit is new before it posts: the question is the record.
    void ClearAnalytics()
    {
        m_discoveries.clear();
        Singleton<AnalyticsBridge>::Create()->SetFirstTimeTest(
            [this](const char*, uint32_t bit)
            {
                m_discoveries.push_back(bit);
                return false;
            });
    }

    RecordingScreens screens;

private:
    static void InstallRecorders() { SetGameScreens(&CurrentRig()->screens); }

    std::vector<uint32_t> m_discoveries;
};
} // namespace CombatTest
