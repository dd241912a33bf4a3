// The run's scores and distances, which the play state, the level's screens and the daily events
// read.

#include "game/run/run_scores.h"

#include "game/core/game_context.h"
#include "game/core/settings.h"
#include "game/economy/game_economy.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/hero.h"
#include "game/run/level.h"

#include <json/value.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
// The online settings' weight of a score part: a whole number, else the default.
double ScoreWeight(const Json::Value& scores, const char* name, int fallback)
{
    // Looking up a name in a JSON value such as an array or number is an error in the library, so
    // those are turned away first.
    if (!scores.isObject())
        return fallback;
    // A missing name yields JSON null, which is no integer and so takes the default, as 2.5 or a
    // string does. Zero and negative weights are accepted.
    const Json::Value& weight = scores[name];
    return weight.isInt() ? weight.asInt() : fallback;
}

// Truncates towards zero without the undefined conversion of values past the integer range.
int Truncate(double value)
{
    // Written as a negated comparison so that NaN, which fails every ordering test, enters this
    // branch too and becomes 0. In range, 3.9 gives 3 and -3.9 gives -3.
    if (!(value > -2147483648.0))
        return value != value ? 0 : INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int>(value);
}
} // namespace

int GetHeroRunDistance(const GameContext& game)
{
    Level* level = game.GetLevel();
    Actor* player = game.GetPlayer();
    if (level == nullptr || Settings::DISTANCE_DIVISOR == 0.0f)
        return 0;
    // Without a player the hero counts as standing at x 0, so the result is then the scroll
    // position's own distance from 0.
    const float heroX = player != nullptr ? player->GetPosition().x : 0.0f;
    return Truncate(std::fabs(heroX - level->GetScrollPosition().x) / Settings::DISTANCE_DIVISOR);
}

int GetScoreThisRun(const GameContext& game)
{
    Level* level = game.GetLevel();
    const Json::Value& settings = GameOnlineSettings();
    // Settings that are no object give JSON null here, so all four weights take their defaults.
    const Json::Value& scores = settings.isObject() ? settings["scores"] : Json::Value::nullSingleton();
    const double distanceWeight = ScoreWeight(scores, "distance", 1);
    const double coinWeight = ScoreWeight(scores, "coin", 100);
    const double monsterWeight = ScoreWeight(scores, "monster", 100);
    const double bigHeadWeight = ScoreWeight(scores, "bighead", 100);

    // Lifetime totals less the baselines leave this run's share; subtracting as doubles avoids
    // integer overflow.
    const double bigHeads = static_cast<double>(game.runCounters.lifetime.bigHeadKills) - game.runRecords.bigHeadsAtRunStart;
    const double kills = static_cast<double>(game.runCounters.lifetime.kills) - game.runRecords.killsAtRunStart;
    const int carried = level != nullptr ? level->GetAccumulatedDistance() : 0;
    // The cap applies before the carried distance is added: with a transition distance of 1000, a
    // hero at 1200 and 1000 carried, the sum is 2000.
    const double distance =
        std::min(static_cast<double>(Settings::TRANSITION_DISTANCE), static_cast<double>(GetHeroRunDistance(game))) +
        carried;
    const double coins = Coin::RunCurrency(0);
    // With default weights, 1 big head, 2 kills, distance 300 and 5 coins give 100 + 200 + 300 +
    // 500 = 1100.
    return Truncate(bigHeads * bigHeadWeight + kills * monsterWeight + distance * distanceWeight + coins * coinWeight);
}

int GetCurrentScore(const GameContext& game)
{
    Level* level = game.GetLevel();
    Actor* player = game.GetPlayer();
    if (!game.IsEventRun())
        return GetScoreThisRun(game);
    const std::string statistic = GameEventStatistic();
    const int absolute = level != nullptr ? level->GetAbsoluteDistance() : 0;
    if (statistic == "maxDistRan")
        return absolute;
    if (statistic == "maxStomps")
        return game.runCounters.stomps;
    if (statistic == "maxCoins")
        return Coin::RunCurrency(0);
    if (statistic == "maxDistNoFire")
    {
        // A first shot at zero or beyond freezes the value there. Until then it follows the hero,
        // without the cap that the run's score applies.
        const int firstShot = Hero::GetFirstShotDistance();
        if (firstShot >= 0)
            return firstShot;
        return GetHeroRunDistance(game) + (level != nullptr ? level->GetAccumulatedDistance() : 0);
    }
    if (statistic == "maxMonstersJumped")
        return game.runCounters.monstersJumped;
    if (statistic == "maxKillsWithPacifier")
        return std::max(game.runCounters.pacifierKills, game.runCounters.pacifierKillsRevived);
    if (statistic == "maxKills")
        return game.runCounters.kills;
    if (statistic == "maxKillsOneShot")
        return game.runCounters.oneShotKillsMax;
    if (statistic == "distOnHog")
    {
        const int stored = GameGetAttr("distOnHog");
        const bool riding = player != nullptr && Hero::GetWeapon() == 5;
        const bool deadAndCounting = Hero::GetState() == 4 && Hero::GetStateCounter() > 0.0f;
        // Adds the current ride to the stored total: 120 stored, now at 500 and mounted at 450
        // gives 170. Otherwise the stored total stands alone.
        if (riding && !deadAndCounting)
            return stored + absolute - Hero::GetMountDistance();
        return stored;
    }
    if (statistic == "shardsCollected")
        return GameGetBalance(2);
    // Any other statistic is read as a game attribute of the same name.
    return GameGetAttr(statistic.c_str());
}

// Measures how far the scroll has moved from the level's origin, not where the hero stands. A zero
// divisor drops that part but keeps the carried distance.
int GetCurrentDistance(const GameContext& game)
{
    Level* level = game.GetLevel();
    if (level == nullptr)
        return 0;
    const float divisor = Settings::DISTANCE_DIVISOR;
    const float along = divisor != 0.0f
                            ? std::fabs(level->GetScrollPosition().x - level->GetDistanceOrigin()) / divisor
                            : 0.0f;
    return level->GetAccumulatedDistance() + Truncate(along);
}

// Belongs at a run's start: with 250 lifetime kills and a baseline of 240, the score counts 10.
// Calling it mid-run would drop the kills so far from the score.
void ResetRunBaselines(GameContext& game)
{
    game.runRecords.killsAtRunStart = game.runCounters.lifetime.kills;
    game.runRecords.bigHeadsAtRunStart = game.runCounters.lifetime.bigHeadKills;
}
