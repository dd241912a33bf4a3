// The run's scores and distances, which the play state, the level's screens and the daily events
// read.

#include "game/core/game.h"
#include "game/core/game_interfaces.h"
#include "game/core/level.h"
#include "game/core/settings.h"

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
    // Indexing a JSON value that is neither an object nor null is an error in JsonCpp, so a list
    // or string in this place must be caught first. A missing name yields a null value, which is
    // no integer and so takes the default.
    if (!scores.isObject())
        return fallback;
    const Json::Value& weight = scores[name];
    return weight.isInt() ? weight.asInt() : fallback;
}

// Truncates towards zero without the undefined conversion of values past the integer range.
int Truncate(double value)
{
    // The test is negated so that a value that is not a number, which fails every ordered
    // comparison, lands here too and becomes 0.
    if (!(value > -2147483648.0))
        return value != value ? 0 : INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int>(value);
}
} // namespace

int Game::GetHeroRunDistance() const
{
    if (m_level == nullptr || Settings::DISTANCE_DIVISOR == 0.0f)
        return 0;
    float heroX = 0.0f;
    float heroY = 0.0f;
    // Without a player the hero's position stays 0, and the distance is then that of the scroll
    // position from the origin.
    if (m_player != nullptr)
        GameGetActorPosition(m_player, heroX, heroY);
    return Truncate(std::fabs(heroX - m_level->GetScrollPosition().x) / Settings::DISTANCE_DIVISOR);
}

int Game::GetScoreThisRun() const
{
    const Json::Value& settings = GameOnlineSettings();
    const Json::Value& scores = settings.isObject() ? settings["scores"] : Json::Value::nullSingleton();
    const double distanceWeight = ScoreWeight(scores, "distance", 1);
    const double coinWeight = ScoreWeight(scores, "coin", 100);
    const double monsterWeight = ScoreWeight(scores, "monster", 100);
    const double bigHeadWeight = ScoreWeight(scores, "bighead", 100);

    // The kill counters run over the hero's lifetime, so the run's share is the difference from
    // the baselines that ResetRunBaselines stored. The subtraction is done in double.
    const double bigHeads = static_cast<double>(runCounters.lifetime.bigHeadKills) - runRecords.bigHeadsAtRunStart;
    const double kills = static_cast<double>(runCounters.lifetime.kills) - runRecords.killsAtRunStart;
    const int carried = m_level != nullptr ? m_level->GetAccumulatedDistance() : 0;
    // The cap applies to the distance from the scroll position alone; the carried distance is
    // added after it and is not capped.
    const double distance =
        std::min(static_cast<double>(Settings::TRANSITION_DISTANCE), static_cast<double>(GetHeroRunDistance())) +
        carried;
    const double coins = GameGetRunCurrency(0);
    // With the default weights, 1 big head, 3 kills, a distance of 500 and 20 coins give 100 + 300
    // + 500 + 2000 = 2900.
    return Truncate(bigHeads * bigHeadWeight + kills * monsterWeight + distance * distanceWeight + coins * coinWeight);
}

int Game::GetCurrentScore() const
{
    if (!m_eventRun)
        return GetScoreThisRun();
    const std::string statistic = GameEventStatistic();
    const int absolute = m_level != nullptr ? m_level->GetAbsoluteDistance() : 0;
    if (statistic == "maxDistRan")
        return absolute;
    if (statistic == "maxStomps")
        return runCounters.stomps;
    if (statistic == "maxCoins")
        return GameGetRunCurrency(0);
    if (statistic == "maxDistNoFire")
    {
        // Once a shot is recorded its distance is the score and stays so while the hero runs on. A
        // shot at distance 0 counts; a negative value means the distance still grows.
        const int firstShot = GameGetHeroFirstShotDistance();
        if (firstShot >= 0)
            return firstShot;
        return GetHeroRunDistance() + (m_level != nullptr ? m_level->GetAccumulatedDistance() : 0);
    }
    if (statistic == "maxMonstersJumped")
        return runCounters.monstersJumped;
    if (statistic == "maxKillsWithPacifier")
        return std::max(runCounters.pacifierKills, runCounters.pacifierKillsRevived);
    if (statistic == "maxKills")
        return runCounters.kills;
    if (statistic == "maxKillsOneShot")
        return runCounters.oneShotKillsMax;
    if (statistic == "distOnHog")
    {
        const int stored = GameGetAttr("distOnHog");
        const bool riding = m_player != nullptr && GameGetHeroWeapon() == 5;
        const bool deadAndCounting = GameGetHeroState() == 4 && GameGetHeroStateCounter() > 0.0f;
        // The ride in progress is added to the stored distance. With 120 stored, mounted at 300
        // and now at 450, the score is 120 + 450 - 300 = 270.
        if (riding && !deadAndCounting)
            return stored + absolute - GameGetHeroMountDistance();
        return stored;
    }
    if (statistic == "shardsCollected")
        return GameGetBalance(2);
    // A statistic without a case of its own is read from the attribute of the same name.
    return GameGetAttr(statistic.c_str());
}

int Game::GetCurrentDistance() const
{
    if (m_level == nullptr)
        return 0;
    const float divisor = Settings::DISTANCE_DIVISOR;
    const float along = divisor != 0.0f
                            ? std::fabs(m_level->GetScrollPosition().x - m_level->GetDistanceOrigin()) / divisor
                            : 0.0f;
    // The part along the level is truncated before the carried distance is added, so a fraction
    // never carries into the sum.
    return m_level->GetAccumulatedDistance() + Truncate(along);
}

void Game::ResetRunBaselines()
{
    // GetScoreThisRun subtracts these two, so right after this call its kill and big head parts
    // are 0.
    runRecords.killsAtRunStart = runCounters.lifetime.kills;
    runRecords.bigHeadsAtRunStart = runCounters.lifetime.bigHeadKills;
}
