#pragma once

// For the level's and the play state's tests: the run's real actors without a started game. The
// actor, spike and particle pools and the manager are set up as the game sets them up; with `weapons` the shipped weapons file is read from the built content,
// so crates can choose a pickup and the hero can be given a weapon. No texture is loaded: actors
// update and draw against empty textures.

#include "engine/core/file_manager.h"
#include "engine/render/render_test_context.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/player.h"
#include "game/run/actors/spikes.h"
#include "game/run/actors/weapon.h"

#include <vector>

namespace RunTest
{
class RealActors
{
public:
    explicit RealActors(bool weapons = false)
    {
        Actor::HeapCreate(Actor::c_heapSize);
        Spike::HeapCreate();
        ParticleEmitter::HeapCreate();
        Particle::HeapCreate();
        ActorManager::Init();
        Coin::runTotals = Coin::RunTotals();
        if (weapons)
        {
            m_content = Plinth::Testing::MountBuiltContent(0x3EAAu);
            m_weaponsLoaded = Weapon::LoadContent();
        }
    }
    ~RealActors()
    {
        ActorManager::Clear();
        ParticleManager::Clear();
        SpikeManager::DestroyLevelSpikes();
        if (m_weaponsLoaded)
            Weapon::UnloadContent();
        if (m_content != nullptr)
            FileManager::GetInstance()->RemoveSystem(m_content);
        ActorManager::Deinit();
        Spike::HeapDestroy();
        Particle::HeapDestroy();
        ParticleEmitter::HeapDestroy();
        Actor::HeapDestroy();
    }
    RealActors(const RealActors&) = delete;
    RealActors& operator=(const RealActors&) = delete;

    bool WeaponsLoaded() const { return m_weaponsLoaded; }

    // The hero, made and initialised as the play state makes it.
    Player* CreateHero()
    {
        Actor* hero = ActorManager::Create(ActorPlayer);
        if (hero != nullptr)
            hero->Init(nullptr);
        return hero != nullptr ? static_cast<Player*>(hero) : nullptr;
    }

    // The live actors of a type, in the manager's order; every live actor for type -1.
    static std::vector<Actor*> OfType(int type)
    {
        std::vector<Actor*> found;
        if (ActorManager::actors == nullptr)
            return found;
        for (Actor::Node* node = ActorManager::actors->GetHead(); node != nullptr; node = node->next)
        {
            if (node->value != nullptr && !node->value->kill && (type < 0 || node->value->type == type))
                found.push_back(node->value);
        }
        return found;
    }
    static int Count(int type) { return static_cast<int>(OfType(type).size()); }

    // Every actor in the manager's list, in its order, those that raised `kill` but wait for the
    // manager's next update included.
    static std::vector<Actor*> Listed()
    {
        std::vector<Actor*> found;
        if (ActorManager::actors == nullptr)
            return found;
        for (Actor::Node* node = ActorManager::actors->GetHead(); node != nullptr; node = node->next)
        {
            if (node->value != nullptr)
                found.push_back(node->value);
        }
        return found;
    }

private:
    Plinth::FileSystem_Direct* m_content = nullptr;
    bool m_weaponsLoaded = false;
};
} // namespace RunTest
