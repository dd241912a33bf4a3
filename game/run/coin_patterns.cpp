/*
 * Reads coin pictures from a text file and lays them out as coin actors over the chunks of a
 * level. The text becomes a table of named patterns; for a chunk, AddCoins then draws a name by
 * the weights of the chunk's description, works out where the picture would stand, and gives up at
 * the first test it fails. Coins are created only after the last test, together with the new right
 * edge and a density of 0, which hold back the next picture. The table must be loaded first, since
 * an unknown name places nothing.
 */
#include "game/run/coin_patterns.h"

#include "engine/core/file.h"
#include "game/core/game_rect.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/core/settings.h"
#include "game/economy/game_economy.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/coin.h"
#include "game/run/level_chunk.h"

#include <json/value.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <strings.h>

namespace
{
// The leading integer as atoi reads it (blanks, a sign, digits), held to the int range.
int LeadingInteger(const std::string& line)
{
    errno = 0;
    // Text without a leading number gives 0. strtol stops at the end of the long range, which can
    // be wider than an int, so the clamp is still needed.
    const long value = std::strtol(line.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// Any other line is a pattern's name, so a name can hold no digit, '-' or '*': "gap2" would be
// taken for a header.
bool IsPatternLine(const std::string& line)
{
    return line.find_first_of("*-0123456789") != std::string::npos;
}

// A header is a height followed by capital letters: "48RS" gives height 48, alignment 1.0 and
// flags 2. R wins over L and S over F when both are there. All three values are set anew, so
// nothing stays from the header before.
void ApplyHeader(const std::string& line, CoinPattern& current)
{
    current.height = LeadingInteger(line);
    current.alignment = 0.5f;
    current.flags = 0;
    if (line.find('R') != std::string::npos)
        current.alignment = 1.0f;
    else if (line.find('L') != std::string::npos)
        current.alignment = 0.0f;
    if (line.find('S') != std::string::npos)
        current.flags = 2;
    else if (line.find('F') != std::string::npos)
        current.flags = 1;
}

void Store(CoinPatternTable& table, const std::string& name, const CoinPattern& current)
{
    CoinPattern& stored = table[name];
    stored = current;
    stored.name = name;
}

// Integers only; anything else reads as the default 0.
int64_t Weight(const Json::Value& value)
{
    return value.isInt() ? value.asInt() : 0;
}

constexpr int c_poisonCloudType = 2;
constexpr int c_coinType = 33;

// GetActorsOfType returns how many actors there are, which can be more than fit in the array. In
// that case the array grows to the count and is filled again; the last resize cuts it to the
// entries really filled.
std::vector<Actor*> LiveActors(int type)
{
    std::vector<Actor*> actors(16);
    int count = ActorManager::GetActorsOfType(type, actors.data(), static_cast<int>(actors.size()));
    if (count > static_cast<int>(actors.size()))
    {
        actors.resize(static_cast<size_t>(count));
        count = ActorManager::GetActorsOfType(type, actors.data(), count);
    }
    actors.resize(static_cast<size_t>(std::clamp(count, 0, static_cast<int>(actors.size()))));
    return actors;
}

// A float product taken to an int the way a truncating cast would, but held to the int range.
int ToInt(double value)
{
    // Only NaN differs from itself. It would pass through the clamp unchanged, and casting it to
    // int is undefined.
    if (!(value == value))
        return 0;
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}
} // namespace

bool ContainsNumber(const std::string& text)
{
    return text.find_first_of("0123456789") != std::string::npos;
}

// A name opens a pattern and the next name closes it, so a pattern is stored only when its
// successor or the end of the text is reached. Height, alignment and flags carry over to a
// following pattern that has no header of its own; only the rows are cleared.
void ReadCoinPatterns(const char* text, size_t length, CoinPatternTable& table)
{
    CoinPattern current;
    std::string pendingName;
    bool namePending = false;
    size_t position = 0;
    while (text != nullptr && position < length)
    {
        size_t end = position;
        while (end < length && text[end] != '\n')
            ++end;
        // Every line's last character is its CR; a file without them loses a real character.
        const size_t lineLength = end - position;
        // A blank line is just its CR, one character long, and is passed over here without ending
        // the pattern.
        if (lineLength >= 2)
        {
            std::string line(text + position, lineLength - 1);
            if (IsPatternLine(line))
            {
                // A digit makes the line a header; a line of only '*' and '-' is a row of the
                // picture.
                if (ContainsNumber(line))
                    ApplyHeader(line, current);
                else
                    current.rows.push_back(line);
            }
            else
            {
                if (namePending)
                {
                    Store(table, pendingName, current);
                    current.rows.clear();
                }
                pendingName = line;
                namePending = true;
            }
        }
        position = end + 1;
    }
    // No name follows the last pattern, so it is stored here. Text without any name leaves an
    // entry under the empty name, which AddCoins never looks up.
    Store(table, pendingName, current);
}

bool CoinPatterns::LoadCoinPatterns()
{
    if (!Plinth::File::Exists(c_coinPatternsFile))
        return false;
    // Reached only when some mount has the file. From here on a failed load leaves the table
    // empty.
    m_table.clear();
    Plinth::File file(c_coinPatternsFile, Plinth::FileOpenMode::Read);
    if (!file.Load() || file.Data() == nullptr)
        return false;
    ReadCoinPatterns(static_cast<const char*>(file.Data()), file.Size(), m_table);
    return true;
}

// The description and the repeat count stay, so a run that opens on the same description as the
// last chunk goes on counting.
void CoinPatterns::ResetPlacement()
{
    rightEdge = 0;
    density = 0.0f;
}

std::string CoinPatterns::ChoosePattern(const std::string& chunkDescription)
{
    const Json::Value& settings = GameOnlineSettings();
    // Looking up a key in a JSON value that is not an object is an error, so each level is checked
    // and replaced by null; null has no weights and leads to no pattern.
    const Json::Value& all = settings.isObject() ? settings["coinPatterns"] : Json::Value::nullSingleton();
    const Json::Value& weights = all.isObject() ? all[chunkDescription] : Json::Value::nullSingleton();
    // Walked in place rather than through a list of the names, so choosing makes no copies; the
    // walk is in the names' order, as a list of them would be.
    const bool weighted = weights.isObject();
    int64_t sum = 0;
    if (weighted)
        for (auto it = weights.begin(); it != weights.end(); ++it)
            sum += Weight(*it);

    // The thinner damps the chance while the density is low, so pictures come at intervals.
    const double divisor = static_cast<double>(density) + 0.1;
    // With a thinner of 1, weights of 10 and 20 and a roll of 50, density 0 gives 1000 and a pick
    // of 500, beyond both weights, so nothing is chosen. At density 100 the sum of 30 is the
    // larger, the pick is 15, and the second pattern wins.
    const double thinned = divisor != 0.0 ? Settings::COIN_PATTERN_THINNER * 100.0 / divisor : 0.0;
    const int roll = MathHelper::PercentRoll();
    int64_t pick = ToInt(std::max(thinned, static_cast<double>(sum)) * roll / 100.0);
    if (weighted)
        for (auto it = weights.begin(); it != weights.end(); ++it)
        {
            const int64_t weight = Weight(*it);
            if (pick >= 1 && pick <= weight)
            {
                const char* end = nullptr;
                const char* name = it.memberName(&end);
                return std::string(name, end);
            }
            // Moves on to the next weight's share: a pick of 15 passes a weight of 10 and becomes
            // 5 for the one after. A weight of 0 can never match.
            pick -= weight;
        }
    return std::string();
}

// Tests run from cheap to costly, and a refusal leaves rightEdge, density and the chunk untouched;
// only the description, the repeat count and the random generator may have moved.
bool CoinPatterns::AddCoins(LevelChunk* chunk, const CoinLevelState& level)
{
    if (chunk == nullptr)
        return false;
    if (chunk->x > Settings::TRANSITION_DISTANCE * Settings::DISTANCE_DIVISOR || Settings::FORCE_WEAPON == 5.0f)
        return false;

    const std::string chunkDescription = chunk->GetDescription();
    // A new description gets its chance at once. With TRAINING_WHEELS set, every chunk that comes
    // this far does.
    if (chunkDescription != description || Settings::TRAINING_WHEELS != 0.0f)
    {
        repeatCount = 0;
        description = chunkDescription;
    }
    else
    {
        // A long run of equal descriptions gets its chance at every sixth chunk.
        ++repeatCount;
        if (repeatCount < 6)
            return false;
        repeatCount = 0;
    }

    const std::string name = ChoosePattern(chunkDescription);
    if (name.empty())
        return false;
    const auto found = m_table.find(name);
    if (found == m_table.end() || found->second.rows.empty())
        return false;
    const CoinPattern& pattern = found->second;

    // Cells are 20 units apart; the cap keeps 20 times the count within an int.
    const int rowCount = static_cast<int>(std::min<size_t>(pattern.rows.size(), INT_MAX / 20));
    const int columns = static_cast<int>(std::min<size_t>(pattern.rows.front().size(), INT_MAX / 20));
    const float width = 20.0f * static_cast<float>(columns);
    const float widthValue = static_cast<float>(chunk->GetWidthValue());
    const bool hazard = chunk->spikeType != 0 || chunk->poisonType != 0;
    const bool cloud = chunk->poisonType != 0;
    const bool skyMode = Settings::SKY_MODE != 0.0f;

    int height = pattern.height;
    // Raises the picture by 0, 16 or 32 at random.
    if (strcasecmp(chunkDescription.c_str(), "firstspikes") == 0)
        height += (MathHelper::PercentRoll() % 3) * 16;
    const float anchorX = hazard ? chunk->coinAnchor.x : chunk->x;
    const float alignment = cloud ? 0.5f : pattern.alignment;

    float baseY = static_cast<float>(height) + 102.0f + chunk->GetAdjustedHeight();
    // A random height from -150 to 49 replaces the ground's height altogether.
    if (skyMode && chunkDescription != "firstgap")
        baseY = static_cast<float>(MathHelper::mt.genrand_int31() % 200 - 150);

    // Spreads the difference between picture and chunk by the alignment. A picture 200 wide on a
    // chunk 64 wide starts 68 further left at 0.5, 136 at 1.0 and not at all at 0.0, besides the
    // fixed 16.
    float startX = anchorX - 16.0f - alignment * (width - widthValue);

    if (!skyMode && height > 0 && chunk->Next() != nullptr && !hazard)
    {
        // At speed the hero covers more ground before reaching the picture: pull it back onto
        // the safe ground that lies ahead.
        const int safeRight = chunk->NumSafeChunksRight(true, false);
        // Counted in chunks of 64. At velocity 200 with 68 units of picture beyond the chunk this
        // is 4 - 2 + 1 = 3; with one safe chunk ahead the picture moves back by two chunks, 128
        // units.
        const int reach =
            ToInt(static_cast<double>(ToInt(level.velocity)) / 50.0 - 2.0 +
                  static_cast<double>(ToInt((1.0f - alignment) * (width - widthValue)) / 64));
        if (reach > safeRight)
            startX -= static_cast<float>(reach - safeRight) * 64.0f;
        // The ground it was pulled back over must be safe as well, or the picture is dropped.
        if ((chunk->x - startX) / 64.0f > static_cast<float>(chunk->NumSafeChunksLeft(true, false)))
            return false;
    }

    // Keeps at least 128 units between pictures, and the top of the picture no higher than 180.
    if (startX < static_cast<float>(rightEdge) + 128.0f || baseY + 20.0f * static_cast<float>(rowCount) > 180.0f)
        return false;

    if (!skyMode)
    {
        // Adding 63 before dividing by 64 rounds up: 100 units of picture on one side need two
        // chunks.
        const int rightNeed = ToInt((width * (1.0f - alignment) + 63.0f) / 64.0f);
        const int leftNeed = ToInt((width * alignment + 63.0f) / 64.0f);
        // Stays true unless the chunk is the last one and the pattern's flags ask for no ground
        // check; then there is nothing to count and the picture is let through.
        bool counted = true;
        int right = 0;
        int left = 0;
        if (pattern.flags >= 1 && !hazard)
        {
            const bool hazardsAllowed = pattern.flags == 1;
            right = chunk->NumSafeChunksRight(hazardsAllowed, false);
            left = chunk->NumSafeChunksLeft(hazardsAllowed, false);
        }
        else if (chunk->Next() != nullptr)
        {
            right = chunk->NumSafeChunksRight(false, true);
            left = chunk->NumSafeChunksLeft(false, true);
        }
        else
        {
            counted = false;
        }
        if (counted && (right < rightNeed || left < leftNeed))
            return false;
    }
    else
    {
        for (Actor* cloudActor : LiveActors(c_poisonCloudType))
        {
            const float cloudX = cloudActor->GetPosition().x;
            const float cloudY = cloudActor->GetPosition().y;
            if (cloudX < startX - 64.0f || cloudX > startX + width)
                continue;
            const float dy = cloudY + 32.0f - (baseY + 20.0f * static_cast<float>(rowCount));
            // A cloud within 96 units of the picture's top pushes it 100 away, down for a cloud
            // above 0 and up otherwise. Shifts add up, and each later cloud is measured against
            // the moved picture.
            if (dy > -96.0f && dy < 96.0f)
                baseY += cloudY > 0.0f ? -100.0f : 100.0f;
        }
    }

    // Compares in world units: the left edge has to be at 320 or more on the screen, so that a
    // picture does not appear in view.
    if (startX < static_cast<float>(ToInt(320.0f - level.scrollX)))
        return false;

    // The picture is now certain, so the spacing state is updated; the next picture is measured
    // from this edge.
    rightEdge = ToInt(width + startX);
    density = 0.0f;
    // Moves the shared generator on by one draw; taking this out would change the random numbers
    // that follow.
    MathHelper::mt.genrand_int31();

    // A stopped level would never bring the picture on screen: its coins get no arrival time.
    const float time = level.velocity != 0.0f
                           ? (startX + level.scrollX - 2.0f * g_logicalWindowSize.width / 3.0f) / level.velocity
                           : 0.0f;
    for (int i = 0; i < rowCount; ++i)
    {
        // Rows are stored from the top while y grows upwards, so the last row is laid first, at
        // baseY.
        const std::string& row = pattern.rows[pattern.rows.size() - 1 - static_cast<size_t>(i)];
        const float y = baseY + 20.0f * static_cast<float>(i);
        for (int k = 0; k < columns; ++k)
        {
            // A row shorter than the first is empty beyond its end.
            if (static_cast<size_t>(k) >= row.size() || row[static_cast<size_t>(k)] != '*')
                continue;
            Actor* coin = ActorManager::Create(c_coinType);
            if (coin == nullptr)
                continue;
            ActorTemplate empty;
            coin->Init(&empty);
            // The second value falls from 24 in the first column to 0 in column 24 and stays 0 in
            // wider pictures.
            Coin::SetUpPatternCoin(coin, std::max(0, 24 - k), time, pattern.name.c_str());
            coin->position = _Vector2<float>(startX + 20.0f * static_cast<float>(k), y);
        }
    }
    chunk->coins = 1;
    return true;
}
