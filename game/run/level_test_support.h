#pragma once

// For the level's tests and benchmarks: a tuning fixture the generation is pinned to, a game and a
// level over the run's real actors with the hero made, and a text dump of the chunks, actors and
// spikes a run built.

#include "game/core/game_core_test_support.h"
#include "game/core/game_interfaces.h"
#include "game/core/logical_window.h"
#include "game/core/settings.h"
#include "game/economy/economy_test_support.h"
#include "game/run/actors/ground_props.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/weapon_pickup.h"
#include "game/run/coin_patterns.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"
#include "game/run/run_actors_test_support.h"

#include <json/value.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace GameCoreTest
{
// The tuning the level's tests run with, whatever the tuning file says.
inline void SetLevelTuning()
{
    g_logicalWindowSize = {480.0f, 320.0f};
    Settings::TRANSITION_DISTANCE = 100000.0f;
    Settings::DISTANCE_DIVISOR = 10.0f;
    Settings::HEIGHT_MIN = -128.0f;
    Settings::HEIGHT_MAX = -32.0f;
    Settings::HEIGHT_CHANGE_MIN = 16.0f;
    Settings::HEIGHT_CHANGE_MAX = 48.0f;
    Settings::GAP_SIZE_MIN = 2.0f;
    Settings::GAP_SIZE_MAX = 4.0f;
    Settings::LEVEL_VELOCITY_START_MIN = 200.0f;
    Settings::LEVEL_VELOCITY_START_MAX = 300.0f;
    Settings::LEVEL_VELOCITY_STEP = 2.0f;
    Settings::LEVEL_VELOCITY_EXTREMES_STEP = 20.0f;
    Settings::SPEED_MULTIPLIER = 1.0f;
    Settings::FALL_OFF_SPEED = 10000.0f;
    Settings::FALL_OFF_FACTOR = 1.0f;
    Settings::FAST_START = 0.0f;
    Settings::GAME_DT_INCREMENTS = 0.0f;
    Settings::GAME_DT_ADDITIVE = 0.0f;
    Settings::TRAINING_WHEELS = 0.0f;
    Settings::SKY_MODE = 0.0f;
    Settings::FOG_TYPE = 0.0f;
    Settings::PROBABILITY_GAP = 30.0f;
    Settings::PROBABILITY_GAP_BIKE = 30.0f;
    Settings::PROBABILITY_SPIKES = 30.0f;
    Settings::POISONCLOUD_PROBABILITY = 20.0f;
    Settings::PROBABILITY_UP = 30.0f;
    Settings::PROBABILITY_DOWN = 30.0f;
    Settings::SAFE_SIZE = 8.0f;
    Settings::DANGER_SIZE = 12.0f;
    Settings::SAFE_SIZE_INCREMENT = 1.0f;
    Settings::DANGER_SIZE_INCREMENT = 1.0f;
    Settings::SPIKE_RUN_MIN = 2.0f;
    Settings::SPIKE_RUN_MAX = 4.0f;
    Settings::MONSTER_PROBABILITY_START = 50.0f;
    Settings::MONSTER_PROBABILITY_INCREMENT = 5.0f;
    Settings::MONSTER_SPEC_PROBAB_START = 10.0f;
    Settings::MONSTER_SPEC_PROBAB_INCREMENT = 1.0f;
    Settings::BIKE_MONSTER_PROBABILITY = 0.0f;
    Settings::MONSTER_MULTIPLIER = 1.0f;
    Settings::MONSTER_MAX_PER_ZONE = 3.0f;
    Settings::MONSTER_SPEC_MAX_PER_ZONE = 1.0f;
    Settings::GUEST_MONSTER = 0.0f;
    Settings::FREE_RANGE_MONSTERS = 0.0f;
    Settings::EXTRA_DROPPERS = 10.0f;
    Settings::BOMB_DENSITY = 5.0f;
    Settings::NUM_HEARTS = 3.0f;
    Settings::HEART_DISTANCE_MIN = 300.0f;
    Settings::HEART_DISTANCE_MAX = 500.0f;
    Settings::POWERUP_DISTANCE_MIN = 200.0f;
    Settings::POWERUP_DISTANCE_MAX = 400.0f;
    Settings::POWERUP_DISTANCE_START = 300.0f;
    Settings::START_CRATE = -1.0f;
    Settings::BIKE_SAFE_SIZE = 4.0f;
    Settings::NO_VEHICLE_RECHARGE = 0.0f;
    Settings::BIGHEAD_PROBABILITY = 0.0f;
    Settings::LEVEL_BIAS = -1.0f;
    Settings::LEVEL_BIAS_DISTANCE = 0.0f;
    Settings::LEVEL_BIAS_PROBABILITY = 0.0f;
    Settings::POPPERS_ONLY = 0.0f;
    Settings::COIN_PATTERN_THINNER = 3.0f;
    Settings::FORCE_WEAPON = -1.0f;
    Settings::WEAPON_PICKUP_COUNT = 0.0f;
    Settings::WEAPON_LEVEL_PICKUP_COUNT = 0.0f;
    Settings::MUSIC_ENABLED = false;
    for (int& weight : Level::s_environmentWeights)
        weight = 100;
}

// A game that never starts (no managers, no content), the real actors with the hero made as the
// play state makes it, and the chunk pool, torn down in the right order. The frames run the level
// alone: the actors are placed but never updated, so they stay where the level put them.
struct LevelRig
{
    RunTest::RealActors actors;
    EconomyTest::TestGameContext game;
    std::unique_ptr<Level> level;
    Player* hero = nullptr;

    LevelRig()
    {
        SetLevelTuning();
        // The vehicles' chances are the tuning file's, which is not read here; at their defaults of 0
        // every weapon crate would refuse itself. Here each one holds a vehicle, either by an even
        // chance.
        Settings::POWERUP_BIKE_PROBABILITY = 50.0f;
        Settings::POWERUP_JETPACK_PROBABILITY = 50.0f;
        LevelChunk::HeapCreate();
        level = std::make_unique<Level>();
        hero = actors.CreateHero();
    }
    ~LevelRig()
    {
        // No actor outlives the chunks it points at.
        ActorManager::Clear();
        level.reset();
        LevelChunk::HeapDestroy();
    }
    LevelRig(const LevelRig&) = delete;
    LevelRig& operator=(const LevelRig&) = delete;

    // One frame of a run as the game runs it: the level's update, then its scroll.
    void Frame()
    {
        level->Update(game);
        level->UpdateScroll(game, 0.016f);
    }
    // Frames until the distance reaches the target or the frame budget runs out.
    int RunTo(float distance, int budget = 200000)
    {
        int frames = 0;
        while (level->GetDistance() < distance && frames < budget)
        {
            Frame();
            ++frames;
        }
        return frames;
    }
};

// For golden dumps of generation: one line per chunk the level has held, by x (each chunk keeps the
// line it last had); one line per actor the manager has held, in the order they were made, as it
// last was while alive ("gone" once destroyed); one line per spike placed, by place.
class ChunkDump
{
public:
    void Capture(Level& level)
    {
        for (auto* node = level.GetChunks().GetHead(); node != nullptr; node = node->next)
            m_lines[node->value->x] = Line(*node->value);
        CaptureActors(level);
        if (SpikeManager* spikes = SpikeManager::FindLevelSpikes())
        {
            for (auto* node = spikes->GetSpikes().GetHead(); node != nullptr; node = node->next)
                m_spikes.insert({node->value->position.x, node->value->position.y});
        }
    }
    std::string Text() const
    {
        std::string text;
        for (const auto& entry : m_lines)
            text += entry.second + "\n";
        text += "-- actors\n";
        for (const ActorEntry& entry : m_actors)
            text += entry.line + (entry.gone ? " gone" : "") + "\n";
        text += "-- spikes\n";
        for (const auto& spike : m_spikes)
            text += "spike " + Number(spike.first) + " " + Number(spike.second) + "\n";
        return text;
    }

    static std::string Line(LevelChunk& chunk)
    {
        char line[256];
        std::snprintf(line, sizeof line, "x %g %s piece %d var %d id %d w %d h %g start %g",
                      static_cast<double>(chunk.x), chunk.IsGap() ? "gap" : "ground", chunk.GetPieceType(),
                      chunk.GetMiddleVariant(), chunk.GetId(), chunk.GetWidthValue(),
                      static_cast<double>(chunk.GetHeight()), static_cast<double>(chunk.startHeight));
        std::string text = line;
        if (chunk.Next() != nullptr)
            text += " " + chunk.GetDescription();
        std::snprintf(line, sizeof line, " halves %d%d", chunk.halfDanger[0], chunk.halfDanger[1]);
        text += line;
        if (chunk.IsSlope())
            text += " slope";
        if (chunk.IsSlopeFoot())
            text += " foot";
        if (chunk.spikeType != 0)
            text += " spikes " + std::to_string(chunk.spikeType);
        if (chunk.poisonType != 0)
            text += " poison " + std::to_string(chunk.poisonType);
        if (chunk.dropper == 1)
            text += " dropper";
        if (chunk.crate != nullptr)
            text += " crate";
        if (chunk.coins != 0)
            text += " coins";
        if (chunk.effectsMask != 0)
            text += " effects " + std::to_string(chunk.effectsMask);
        return text;
    }

    // An actor's type, place and the fields the level set up, without its chunk.
    static std::string ActorLine(const Actor& actor)
    {
        std::string text = "type " + std::to_string(actor.type) + " at " + Number(actor.position.x) + " " +
                           Number(actor.position.y);
        if (actor.type == ActorPlayer)
        {
            const Player& hero = static_cast<const Player&>(actor);
            text += " hearts " + std::to_string(hero.lives) + " of " + std::to_string(hero.livesCap);
        }
        else if (IsMonsterType(actor.type) && static_cast<const Monster&>(actor).bigHead)
        {
            text += " big head";
        }
        else if (actor.type == Coin::c_actorType)
        {
            const Coin& coin = static_cast<const Coin&>(actor);
            text += " column " + Number(coin.spinPhase) + " time " + Number(coin.stillDelay) + " " + coin.source;
        }
        else if (actor.type == WeaponPickup::c_actorType)
        {
            const WeaponPickup& crate = static_cast<const WeaponPickup&>(actor);
            text += " holds " + std::to_string(crate.content) + (crate.startCrate ? " start" : "");
        }
        return text;
    }

    // The chunk the level placed an actor on, as the actor keeps it from its Init template (the
    // monsters' and the puddle's), else the chunk it stands on.
    static const LevelChunk* PlacedOn(const Actor& actor)
    {
        if (IsMonsterType(actor.type))
            return static_cast<const Monster&>(actor).spawnChunk;
        if (actor.type == Puddle::c_actorType)
            return static_cast<const Puddle&>(actor).spawnChunk;
        return actor.chunk;
    }

    static std::string Number(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }

private:
    struct ActorEntry
    {
        std::string line;
        // The chunk as named when the actor was first seen: a chunk the level has since freed may
        // share its address with one made later.
        std::string chunk;
        bool gone = false;
        // What the line was made from, so an actor that has not changed is not described again.
        float x = 0.0f;
        float y = 0.0f;
    };

    // Actors are known by address while they stay in the manager's list; one that leaves it is
    // forgotten, so an actor made later at the same address gets a line of its own.
    void CaptureActors(const Level& level)
    {
        std::unordered_map<const Actor*, size_t> seen;
        seen.reserve(m_known.size() + 16);
        for (const Actor* actor : RunTest::RealActors::Listed())
        {
            auto known = m_known.find(actor);
            const bool first = known == m_known.end();
            const size_t index = first ? m_actors.size() : known->second;
            if (first)
                m_actors.emplace_back();
            seen[actor] = index;
            ActorEntry& entry = m_actors[index];
            if (entry.gone)
                continue;
            if (first)
            {
                const LevelChunk* on = PlacedOn(*actor);
                entry.chunk = on == nullptr ? "-" : Holds(level, on) ? "x" + Number(on->x) : "?";
            }
            else if (actor->position.x == entry.x && actor->position.y == entry.y && !actor->kill &&
                     actor->type != ActorPlayer)
            {
                // Unchanged. The hero is described every time: its hearts change where it stands.
                continue;
            }
            entry.x = actor->position.x;
            entry.y = actor->position.y;
            entry.line = "#" + std::to_string(index + 1) + " " + ActorLine(*actor) + " on " + entry.chunk;
            entry.gone = actor->kill;
        }
        m_known = std::move(seen);
    }

    static bool Holds(const Level& level, const LevelChunk* chunk)
    {
        for (auto* node = level.GetChunks().GetHead(); node != nullptr; node = node->next)
        {
            if (node->value == chunk)
                return true;
        }
        return false;
    }

    std::map<float, std::string> m_lines;
    std::vector<ActorEntry> m_actors;
    std::unordered_map<const Actor*, size_t> m_known;
    std::set<std::pair<float, float>> m_spikes;
};

// A small pattern table and online weights, so coin pictures take part in the dumps.
inline void InstallCoinFixture(Level& level, Json::Value& settings)
{
    CoinPatternTable& table = level.GetCoinPatterns().GetTable();
    table.clear();
    CoinPattern line;
    line.name = "line";
    line.height = 20;
    line.rows = {"*****"};
    table[line.name] = line;
    CoinPattern arch;
    arch.name = "arch";
    arch.height = 40;
    arch.alignment = 0.0f;
    arch.rows = {" *** ", "*   *"};
    table[arch.name] = arch;
    settings = Json::Value(Json::objectValue);
    // Crates offer the bubble and magnet is banned, so one crate empties the power-up list and the
    // next one waits for the far distance.
    settings["event"]["TutorialBanList"].append("magnet");
    for (const char* description : {"middle", "firstgap", "gap", "spike", "firstspikes", "start", "end"})
    {
        settings["coinPatterns"][description]["line"] = 60;
        settings["coinPatterns"][description]["arch"] = 40;
    }
}
} // namespace GameCoreTest
