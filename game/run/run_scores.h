#pragma once

class GameContext;

// The run's scores and distances, read by the play state, the level's screens and the daily events.

// The run's score: big heads, kills, distance (capped at one environment, plus what earlier
// environments carried) and coins, weighted by the online settings' "scores".
int GetScoreThisRun(const GameContext& game);
// The score of a classic run, or the value of the current event's statistic in an event run.
int GetCurrentScore(const GameContext& game);
// The run's distance: 0 without a level.
int GetCurrentDistance(const GameContext& game);
// The distance of the hero from the scroll position, in distance units, truncated.
int GetHeroRunDistance(const GameContext& game);
// The run's kill and big-head baselines set to the current totals.
void ResetRunBaselines(GameContext& game);
