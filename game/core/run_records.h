#pragma once

#include <cstdint>

// The records the game keeps across runs for the play state, the scores and the achievements.
// The lifetime kill counts live with the monsters' counters (MonsterRunCounters::Lifetime); the
// baselines here are their values when the current run began.
struct RunRecords
{
    // Best run distance of the current kind of run (read at each run's entry) and best score of a
    // run since the game started.
    int32_t bestDistance = 0;
    int32_t bestScore = 0;
    // Lifetime distance, and its value when the last run was booked.
    int32_t totalDistance = 0;
    int32_t totalDistanceAtBooking = 0;
    // The lifetime kill and big-head counts when the run began.
    int32_t killsAtRunStart = 0;
    int32_t bigHeadsAtRunStart = 0;
    int16_t mostKillsInRun = 0;
    // Set when a classic run beats the best distance; cleared at each run's entry.
    bool newClassicBest = false;
    // The hero's deaths, and by the cause it recorded: [0] cause 1, [1] cause 0, [2] any other.
    int32_t deathCount = 0;
    int32_t deathsByCause[3] = {};
    // The advertisement pacing: qualifying runs since the last one, and whether one is loaded.
    int32_t runsSinceAdvertisement = 0;
    bool advertisementLoaded = false;
    // The rate prompt is offered once per process.
    bool ratePromptShown = false;
    // The event attribute's value to beat, from the run's entry.
    int32_t eventObjectiveStart = 0;
    // What of the run's coins and gems has already gone into the balances, so that banking at the
    // death's resolution and again when the run is left never adds the same coin twice.
    int32_t bankedCoins = 0;
    int32_t bankedGems = 0;
};
