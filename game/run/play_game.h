#pragma once

#include "game/core/singleton.h"
#include "game/core/task_manager.h"

#include <cstdint>

class GameContext;

// Game state 1: one run of the hero through the level. Enter sets the run up (tuning, the hero,
// the level, music and the weapon's "Globals" entry), Update and Draw hand the frame to the actors
// and the level, RunComplete books the run when the level ends it, and Exit settles the run when
// the state is left. A restart from the pause menu starts a new run inside the state, without Exit
// and Enter. Main thread only.
class PlayGame : public TaskState, public Singleton<PlayGame>
{
public:
    // Consecutive runs started with weapon 4 before the fifth reports "ZAPPY_HAPPY".
    static constexpr int c_zappyRuns = 5;
    // A run this long or longer counts towards the advertisement pacing.
    static constexpr uint32_t c_advertisementDistance = 1000;

    // Starts ahead what a run's start would otherwise make in its first frame, for a run about to
    // start (the fade to it is the time it has): the in-game screen, built on a worker, and the
    // bubble's song. The level's own song waits for the level, which the start chooses.
    static void PrepareRun();

    void Enter(GameContext& game) override;
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    void Exit(GameContext& game) override;

    // The level's call once the hero's run is over: the run's records and achievements.
    void RunComplete(GameContext& game);
    void DisplayAdIfAvailable(GameContext& game);
    void DisplayRateNowIfAvailable(GameContext& game);
    void IncrementDeathCount(GameContext& game);

    // Adds to the balances what the run has collected since it was last banked. Called once the
    // hero's death has resolved and again when the run is left, so nothing waits for the end
    // screen and nothing is added twice.
    static void BankRun(GameContext& game);

    bool IsRunBooked() const { return m_runBooked; }
    uint32_t GetRunDistance() const { return m_runDistance; }
    int32_t GetRunKills() const { return m_runKills; }

    // The count of consecutive runs started with weapon 4 (process-wide).
    static int32_t consecutiveZappyRuns;

private:
    bool m_runBooked = false;
    uint32_t m_runDistance = 0;
    int32_t m_runKills = 0;
};

// Whether the distance's hundreds, tens and units digits count up by one (123, 5789).
bool IsAscendingRun(uint32_t distance);
