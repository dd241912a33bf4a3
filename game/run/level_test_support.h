#pragma once

// For the level's tests and benchmarks: a tuning fixture the generation is pinned to, a game and a
// level with the recording actors installed, and a text dump of the chunks a run built.

#include "game/core/game_core_test_support.h"
#include "game/core/game_interfaces.h"
#include "game/core/logical_window.h"
#include "game/core/settings.h"
#include "game/run/coin_patterns.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"
#include "game/run/recording_actors.h"

#include <json/value.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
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

// A game that never starts (no managers, no content), the recording actors and the chunk pool,
// torn down in the right order.
struct LevelRig
{
    RecordingActors actors;
    GameCoreTest::TestGameContext game;
    std::unique_ptr<Level> level;

    LevelRig()
    {
        SetLevelTuning();
        LevelChunk::HeapCreate();
        level = std::make_unique<Level>();
        actors.nameChunk = [](const LevelChunk* chunk)
        { return chunk != nullptr ? "x" + RecordingActors::Number(chunk->x) : std::string("-"); };
    }
    ~LevelRig()
    {
        level.reset();
        LevelChunk::HeapDestroy();
    }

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

// One line per chunk the level has held, by x (each chunk keeps the line it last had), for
// golden dumps of generation.
class ChunkDump
{
public:
    void Capture(Level& level)
    {
        for (auto* node = level.GetChunks().GetHead(); node != nullptr; node = node->next)
            m_lines[node->value->x] = Line(*node->value);
    }
    std::string Text(const RecordingActors& actors) const
    {
        std::string text;
        for (const auto& entry : m_lines)
            text += entry.second + "\n";
        text += "-- actor requests\n";
        for (const std::string& line : actors.log)
            text += line + "\n";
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

private:
    std::map<float, std::string> m_lines;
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
    settings["event"]["BanList"].append("magnet");
    for (const char* description : {"middle", "firstgap", "gap", "spike", "firstspikes", "start", "end"})
    {
        settings["coinPatterns"][description]["line"] = 60;
        settings["coinPatterns"][description]["arch"] = 40;
    }
}
} // namespace GameCoreTest
