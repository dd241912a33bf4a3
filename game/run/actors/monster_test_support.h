#pragma once

// For the monsters' tests: a monster of any type id with nothing but the base's behaviour, and a
// rig on the hero's combat rig (the real level with ground laid by hand, the manager with the hero in it)
// that places monsters as the level does and steps them.

#include "game/core/game_interfaces.h"
#include "game/core/logical_window.h"
#include "game/core/settings.h"
#include "game/economy/economy_test_support.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/player_combat_test_support.h"
#include "game/run/actors/player_test_support.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace MonsterTest
{
// The monster tuning the base's tests are written against: no randomness in which way a monster
// walks (left, toward the hero), no droppers, no big heads unless a test asks, no type tracked.
inline void SetMonsterTuning()
{
    Settings::LEFT_TURN = 100.0f;
    Settings::EXTRA_DROPPERS = 0.0f;
    Settings::BIGHEAD_PROBABILITY = 0.0f;
    Settings::BIGHEAD_DISTANCE = 100.0f;
    Settings::FORCE_BIGHEAD_TYPE = -1.0f;
    Settings::MONSTER_TYPE_TO_TRACK = -1.0f;
    Settings::HIGH_FIVE_MONSTER = -1.0f;
    Settings::FREE_RANGE_MONSTERS = 0.0f;
    Settings::GUEST_MONSTER = -1.0f;
    Settings::FLYING_VAMPIRES = 0.0f;
    Settings::SKY_MODE = 0.0f;
    Settings::ZOMBIE_DAMAGE_MOD = 1.0f;
    Settings::VAMP_DAMAGE_MOD = 1.0f;
    Settings::YETI_DAMAGE_MOD = 1.0f;
    Settings::MONSTER_GRAVITY = 5.25f;
    Settings::MONSTER_GRAVITY_MAX = -3.0f;
    Settings::NO_COINS = 0.0f;
    Monster::bigHeadChance = 0;
}

// A monster of any type id that keeps the base's every state; its dying entry is the shared one
// followed by the dying row and the coin drop, as most classes' are. Counts what it is asked.
class FixtureMonster : public Monster
{
public:
    explicit FixtureMonster(int32_t monsterTypeId = ActorZombie) : Monster(monsterTypeId) { ++s_alive; }
    ~FixtureMonster() override
    {
        --s_alive;
        if (onDelete)
            onDelete(*this);
    }

    void Draw(GameContext& game) override
    {
        _Vector2<float> at = GetDrawPosition(game);
        DrawShadow(game);
        DrawBase(game, at, 3);
    }
    void PlayerDeathPop(GameContext&) override { ++deathPops; }
    void Dying_Entry(GameContext& game) override
    {
        Monster::Dying_Entry(game);
        ++dyingEntries;
        PlayAnim(RowDying, false);
        _Vector2<float> at = GetPosition();
        SpawnCoins(game, at);
    }
    void Dying_Update(GameContext& game) override { DyingUpdateBase(game); }
    void Static_Entry(GameContext&) override { ++staticEntries; }
    Plinth::SmartPtr<Plinth::Texture2D> GetTexture() override { return texture; }
    Plinth::SmartPtr<Plinth::Texture2D> GetBigHeadTexture() override { return bigTexture; }

    int deathPops = 0;
    int dyingEntries = 0;
    int staticEntries = 0;
    Plinth::SmartPtr<Plinth::Texture2D> texture;
    Plinth::SmartPtr<Plinth::Texture2D> bigTexture;
    // Told when the monster is deleted (the manager's clear, say).
    std::function<void(FixtureMonster&)> onDelete;

    static inline int s_alive = 0;
};

// The hero's rig with monsters, on the pinned weapon table of the combat tests: the hero runs at
// x = -150 of the screen (480 x 320), the level does not scroll unless a test moves it. Ground is
// laid with Ground (64-unit chunks from a level x).
class MonsterRig : public CombatTest::HeroRig
{
public:
    // The economy's recorder keeps the achievements; the run's counters start at zero.
    MonsterRig()
    {
        SetMonsterTuning();
        EconomyTest::ResetSettings();
        EconomyTest::Records().clear();
        Monster::StartRun(game);
    }
    ~MonsterRig()
    {
        ActorManager::Clear();
        Monster::createRocket = &ActorManager::Create;
        EconomyTest::ResetEconomy();
    }

    // The daily events: none until a test starts one.
    EconomyTest::TestLadder ladder;

    // The economy's "achievement NAME value" lines so far.
    static std::vector<std::string> Achievements()
    {
        std::vector<std::string> found;
        for (const std::string& line : EconomyTest::Records())
        {
            if (line.rfind("achievement ", 0) == 0)
                found.push_back(line.substr(12));
        }
        return found;
    }

    // As the level places a monster: SetBigHead when asked, Init with the chunk and the
    // environment, then standing on the chunk (or on ground -80 without one) at level x. The
    // monster comes linked already: ActorManager::Create of a class's type, or MakeFixture.
    template <class T>
    T* Place(T* monster, float x, LevelChunk* on, bool setBigHead = false, bool safeGround = true)
    {
        if (monster == nullptr)
            return nullptr;
        if (setBigHead)
            monster->SetBigHead(safeGround);
        ActorTemplate from;
        from.index = level->GetEnvironment();
        from.context = on;
        monster->Init(&from);
        const float ground = on != nullptr ? on->GetHeight() : -80.0f;
        monster->position = _Vector2<float>(x, StandingY(ground));
        return monster;
    }
    FixtureMonster* PlaceFixture(float x, LevelChunk* on, int32_t monsterTypeId = ActorZombie, bool setBigHead = false,
                                 bool safeGround = true)
    {
        return Place(MakeFixture(monsterTypeId), x, on, setBigHead, safeGround);
    }

    // A fixture monster made from the actor heap and linked as ActorManager::Create links, not
    // initialised; null when the heap or the pool is full.
    static FixtureMonster* MakeFixture(int32_t monsterTypeId = ActorZombie)
    {
        FixtureMonster* monster = new FixtureMonster(monsterTypeId);
        if (monster == nullptr || !ActorManager::Link(monster))
            return nullptr;
        return monster;
    }

    // Frames as the hero's rig takes them (chunks, then every actor's update).
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            Frame();
    }

    // The screen x of a level x (y up, origin at the centre), and the level x of a screen x.
    float ScreenXOf(float levelX) const { return levelX + level->GetScrollPosition().x; }
    // The level x at which a monster's screen x lies `beyond` past the left edge of the screen.
    float LeftEdgeX(float beyond) const
    {
        return -static_cast<float>(static_cast<int>(g_logicalWindowSize.width / 2.0f)) - beyond -
               level->GetScrollPosition().x;
    }
};
} // namespace MonsterTest
