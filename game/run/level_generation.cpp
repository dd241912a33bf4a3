/*
 * Lays the ground as a linked list of pieces and gaps, and puts monsters, spikes, bombs, pickups,
 * effects and coins on it. GenerateBatch picks the next piece from the state of the current zone,
 * places it at m_cursor, links it through LinkOrDrop and then decorates it. UpdateZones counts
 * half pieces and switches between safe and danger stretches; on entering danger it calls
 * InitGapSpikeProbability, which rolls the feature of that stretch. GenerateFirstLevelChunks lays
 * the opening and leaves behind the cursor, height and next piece type that the batches carry on
 * from. Rolls share one generator, so adding, dropping or reordering a draw changes the run that
 * follows.
 */
#include "game/core/game_context.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/core/settings.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/ground_props.h"
#include "game/run/actors/hero.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/spikes.h"
#include "game/run/actors/weapon_pickup.h"
#include "game/run/clamped_conversion.h"
#include "game/run/coin_patterns.h"
#include "game/run/interpolator.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

// The run's ground, built a batch at a time ahead of the hero from the tuning variables and the
// one seeded generator, so that a seed and a tuning give the same run every time.

namespace
{
// The draw is a 31-bit number and so is not negative, which keeps the remainder taken in RandomMod
// between 0 and n - 1.
int64_t Random()
{
    return static_cast<int64_t>(MathHelper::mt.genrand_int31());
}

// random mod n; a modulus below 1 counts as 1, so the draw is still made and gives 0.
int64_t RandomMod(int64_t n)
{
    const int64_t r = Random();
    return n >= 1 ? r % n : 0;
}

int Percent()
{
    return MathHelper::PercentRoll();
}

// A zero divisor gives 0 instead of infinity, so tuning whose two start speeds are equal yields a
// speed fraction of 0.
float LevelGenerationDivide(float a, float b)
{
    return b != 0.0f ? a / b : 0.0f;
}

float ScreenWidth()
{
    return g_logicalWindowSize.width;
}

// Spikes, poison clouds and bombs go only on pieces that pass this test. The piece type is not
// enough by itself: a middle piece that counts as a start or an end is refused too.
bool IsPlainMiddle(const LevelChunk* chunk)
{
    return chunk->GetPieceType() == LevelChunk::PieceMiddle && !chunk->IsEnd() && !chunk->IsStart();
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // std::tolower is undefined for negative values other than EOF, and plain char may be
        // signed, so each character goes through unsigned char first.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}
} // namespace

// Small parts.

float Level::ClampHeight(float height) const
{
    if (height <= Settings::HEIGHT_MIN)
        return Settings::HEIGHT_MIN;
    return std::min(height, Settings::HEIGHT_MAX);
}

// Draws a change of height in steps of 16 above the minimum. Limits of 32 and 96 give a range of 4
// and so 32, 48, 64 or 80; the upper limit itself is not drawn. Equal limits still use up one draw
// and give the minimum.
float Level::HeightChange()
{
    const int range = ClampedInt((Settings::HEIGHT_CHANGE_MAX - Settings::HEIGHT_CHANGE_MIN) * 0.0625f);
    return static_cast<float>(
        ClampedInt(Settings::HEIGHT_CHANGE_MIN + static_cast<float>(RandomMod(range)) * 16.0f));
}

// Gives 0 at the lower start speed and 1 at the upper one, with no clamping, so callers must
// expect values below 0 and above 1. With limits of 300 and 500, a velocity of 450 gives 0.75, and
// a multiplier of 2 turns that into 1.5.
float Level::SpeedFraction(bool withMultiplier) const
{
    const float startMin = Settings::LEVEL_VELOCITY_START_MIN;
    const float over = (m_velocity - startMin) * (withMultiplier ? Settings::SPEED_MULTIPLIER : 1.0f);
    return LevelGenerationDivide(over, Settings::LEVEL_VELOCITY_START_MAX - startMin);
}

// The width counts units of 32. Speed acts twice: the base grows once f passes 0.5, and the random
// spread grows with f from the start. With limits of 4 and 8 and f at 0.75, the base is 4 + 0.25 *
// 8 = 6 and the spread is 3, so the gap is 6, 7 or 8 units wide.
int Level::GapWidth(float f, bool trainingFactor)
{
    float base = static_cast<float>(
        ClampedInt(Settings::GAP_SIZE_MIN + std::max(f - 0.5f, 0.0f) * Settings::GAP_SIZE_MAX));
    // Shrinks the base alone; the spread below is still worked out from the full limits.
    if (trainingFactor && Settings::TRAINING_WHEELS != 0.0f)
        base = static_cast<float>(ClampedInt(base * 0.6f));
    const int spread = ClampedInt(f * (Settings::GAP_SIZE_MAX - Settings::GAP_SIZE_MIN));
    return LevelDistance::Add(ClampedInt(base), static_cast<int>(RandomMod(spread)));
}

// Picks the point, counted from base, where the next pickup falls due. With limits of 10 and 30, a
// divisor of 10, a base of 1000 and a roll of 50, it is 1000 + 20 * 10 = 1200. The method is const
// but still uses up a roll.
unsigned Level::RollDistance(float minimum, float maximum, float base) const
{
    const float roll = static_cast<float>(Percent());
    return ClampedUnsigned(base +
                           (minimum + (maximum - minimum) * roll / 100.0f) * Settings::DISTANCE_DIVISOR);
}

// Tells whether the ground a screen and a half past the cursor reaches the stretch before a
// transition. With a transition at 1000, a divisor of 10, no origin and a screen 800 wide, the
// limit is 10 * 990 = 9900, so the answer turns true at a cursor of 8700.
bool Level::NearTransition() const
{
    if (m_tutorial)
        return false;
    return m_cursor + 1.5f * ScreenWidth() >=
           Settings::DISTANCE_DIVISOR * (Settings::TRANSITION_DISTANCE - Settings::DISTANCE_DIVISOR) -
               m_distanceOrigin;
}

// Decides ahead of a danger zone which of its monster slots are filled; AddZombies then works
// through them in order.
void Level::RollMonsterSlots()
{
    const float p = m_onBike ? Settings::BIKE_MONSTER_PROBABILITY : Settings::MONSTER_PROBABILITY;
    for (uint8_t& slot : m_monsterSlots)
    {
        // The comparison is strict and the draw runs from 0 to 99, so a probability of 30 fills
        // the slot on 71 to 99.
        slot = RandomMod(100) > ClampedInt(100.0f - p) ? 1 : 0;
        // A multiplier above 1 fills the slots whatever was drawn, unless the probability in use
        // is 0. The draw has been made by then, so the generator advances equally in both cases.
        if (!(m_onBike && Settings::BIKE_MONSTER_PROBABILITY == 0.0f) &&
            (m_onBike || Settings::MONSTER_PROBABILITY != 0.0f) && Settings::MONSTER_MULTIPLIER > 1.0f)
            slot = 1;
    }
}

// Links the chunk at the tail and ties node and chunk to each other. Position, height and width
// must be set beforehand, because the interpolator is given them here. On false nothing has been
// linked and the chunk still belongs to the caller.
bool Level::AddChunk(LevelChunk* chunk)
{
    ChunkNode* node = m_nodePool.Take();
    if (node == nullptr)
        return false;
    node->value = chunk;
    node->previous = nullptr;
    node->next = nullptr;
    m_chunks.AddTail(node);
    chunk->node = node;
    m_interpolator->AddChunkNode(chunk, ClampedInt(chunk->startHeight), chunk->GetWidthValue());
    return true;
}

// The caller owns the new piece until it is linked, and must delete it on any path that leaves
// before then.
LevelChunk* Level::MakeGround(int pieceType)
{
    return new LevelChunk(m_currentWallA, m_currentWallB, LevelChunk::KindGround, pieceType);
}

// A gap carries no wall textures. Its width is in units of 32, so moving the cursor past it takes
// width * 32, while a ground piece takes 64.
LevelChunk* Level::MakeGap(int width)
{
    LevelChunk* gap =
        new LevelChunk(Plinth::SmartPtr<Plinth::Texture2D>(), Plinth::SmartPtr<Plinth::Texture2D>(),
                       LevelChunk::KindGap, LevelChunk::PieceGap);
    gap->SetWidthValue(width);
    return gap;
}

// Copies the cursor and the ground height as they are now, so it has to run after any change of
// height and before the cursor moves on.
void Level::PlaceGround(LevelChunk* chunk)
{
    chunk->x = m_cursor;
    chunk->startHeight = m_groundHeight;
    chunk->SetSegmentHeight(m_groundHeight);
}

// Callers run the actor's Init first, so the position set here is the one that stands. The chunk's
// list of spawned actors is what KillSpawned works from when a piece is cleared.
void Level::Spawn(LevelChunk* chunk, Actor* actor, float x, float y)
{
    if (actor != nullptr)
        actor->position = _Vector2<float>(x, y);
    chunk->AddSpawned(actor);
}

// Zones.

void Level::UpdateZones(GameContext& game, LevelChunk*)
{
    // The counter goes up once per half piece. A safe stretch lasts for the tuned size plus the
    // bonus and the extra chunks, so a size of 10 with 4 extra ends when the counter stands at 14.
    if (m_safePhase != 0)
    {
        if (m_zoneCounter >= ClampedInt(Settings::SAFE_SIZE + m_safeBonus) + m_extraSafeChunks)
        {
            m_zoneCounter = 0;
            m_safePhase = 0;
            m_monsterIndex = 0;
            m_specialCount = 0;
            m_spikesStarted = 0;
            m_poisonStarted = 0;
            m_poisonPending = 0;
            m_stepUpPlaced = m_stepDownPlaced = m_gapPlaced = 0;
            m_spikesLeft = 0;
            // The new danger zone is rolled whole at this point: first the monster slots, then the
            // special monster, then the feature. The order of these calls is also the order of
            // their draws.
            RollMonsterSlots();
            m_specialMonster = Percent() > ClampedInt(100.0f - Settings::MONSTER_SPEC_PROBAB) ? 1 : 0;
            InitGapSpikeProbability(game);
        }
    }
    else if (m_zoneCounter >= ClampedInt(Settings::DANGER_SIZE + m_dangerBonus) && m_spikesLeft <= 0)
    {
        // The condition above also waits for m_spikesLeft to run out, so a spike run that began
        // late stretches the danger zone until its last spike is placed.
        m_safePhase = 1;
        m_zoneCounter = 0;
        m_spikesStarted = 0;
        m_poisonStarted = 0;
        m_poisonPending = 0;
        m_stepUpPlaced = m_stepDownPlaced = m_gapPlaced = 0;
        m_monsterIndex = 0;
        m_specialCount = 0;
    }
    // Runs after a switch as well, so the half that caused the switch leaves the new phase's
    // counter at 1, not 0.
    ++m_zoneCounter;
}

// One roll is compared with stacked thresholds: below g comes a gap or step, below s spikes, below
// c poison, and the rest leaves the zone without a feature. Probabilities of 30, 20 and 10 give g
// 30, s 50 and c 60, so a roll of 45 means spikes and 75 means nothing.
void Level::InitGapSpikeProbability(GameContext&)
{
    m_spikesZone = 0;
    m_heightZone = 0;
    m_poisonZone = 0;
    m_zoneKind = 0;
    m_featureOffset = 0;

    const int r = Percent();
    const int g = ClampedInt(m_onBike ? Settings::PROBABILITY_GAP_BIKE : Settings::PROBABILITY_GAP);
    int s = g + ClampedInt(Settings::PROBABILITY_SPIKES);
    int c = s + ClampedInt(Settings::POISONCLOUD_PROBABILITY);
    if (c > 100)
    {
        // When the sum passes 100 the gap keeps its share, and spikes and poison are scaled to fit
        // what remains. Gap 40 with 60 for each of the others gives k = 60 / 120 = 0.5, so s
        // becomes 70 and c 100.
        const float k = LevelGenerationDivide(static_cast<float>(100 - g),
                               Settings::PROBABILITY_SPIKES + Settings::POISONCLOUD_PROBABILITY);
        s = g + ClampedInt(Settings::PROBABILITY_SPIKES * k);
        c = s + ClampedInt(Settings::POISONCLOUD_PROBABILITY * k);
    }
    const int n = ClampedInt(Settings::DANGER_SIZE + m_dangerBonus);

    // With m_noGap set, a roll in the gap band gives no feature at all, since the other bands
    // start at g. The flag lasts for one roll and is cleared at the end.
    if (r >= 0 && r <= g - 1 && m_noGap == 0)
    {
        m_heightZone = 1;
        const int up = ClampedInt(Settings::PROBABILITY_UP);
        const int down = ClampedInt(Settings::PROBABILITY_DOWN);
        // A step the ground cannot take is drawn again; the redraws are bounded, so tuning where
        // every roll asks for a refused step ends in a gap instead of looping for ever.
        int kind = 3;
        for (int attempt = 0; attempt < c_maxZoneRedraws; ++attempt)
        {
            // Kind 1 is a step up, 2 a step down and 3 a gap between equal heights. With up at 30
            // and down at 20, a roll of 0 to 29 asks for up, 30 to 49 for down, and anything
            // higher for a gap.
            const int m = Percent();
            if (m >= 0 && m <= up - 1)
            {
                if (m_groundHeight < Settings::HEIGHT_MAX)
                {
                    kind = 1;
                    break;
                }
            }
            else if (m >= up && m <= up + down - 1)
            {
                if (m_groundHeight > Settings::HEIGHT_MIN)
                {
                    kind = 2;
                    break;
                }
            }
            else
            {
                kind = 3;
                break;
            }
        }
        m_zoneKind = kind;
        if (Settings::TRAINING_WHEELS != 0.0f)
        {
            // Training keeps the step down and turns the other kinds into 0, which no feature
            // branch in GenerateBatch takes, so the zone stays level.
            if (m_zoneKind != 2)
                m_zoneKind = 0;
            m_featureOffset = static_cast<int>(RandomMod(n) / 2);
        }
        else if (m_zoneKind == 3)
        {
            const float f = SpeedFraction(false);
            // The faster the hero runs, the earlier in the zone a gap must start, which leaves
            // space for a wider one. A zone of 20, f at 0.5 and gap limits of 4 and 8 give a bound
            // of 18. The floor of 1 holds when the speed term uses up the whole zone.
            const int bound =
                std::max(1, n - ClampedInt(f * (Settings::GAP_SIZE_MAX - Settings::GAP_SIZE_MIN)));
            int v = static_cast<int>(RandomMod(bound));
            // Rounds down to an even offset of at least 2: 7 becomes 6, while 0 and 1 both become
            // 2.
            v -= v % 2;
            m_featureOffset = v == 0 ? 2 : v;
        }
        else
        {
            // Halving the draw keeps the step in the first half of the zone: with n at 20 the
            // offset is 0 to 9.
            m_featureOffset = static_cast<int>(RandomMod(n) / 2);
        }
    }
    else if (r >= g && r <= s - 1)
    {
        m_spikesZone = 1;
        // The added 2 keeps the start of the zone free of the feature, even when the draw is 0.
        m_featureOffset = static_cast<int>(RandomMod(n) / 2) + 2;
    }
    else if (r >= s && r <= c - 1)
    {
        m_poisonZone = 1;
        m_featureOffset = static_cast<int>(RandomMod(n) / 2) + 2;
    }
    m_noGap = 0;
}

// Placement.

void Level::AddZombies(LevelChunk* chunk)
{
    // Lets a piece use at most one monster slot though it has two halves. The dropper roll further
    // down is not tied to it and can happen for both halves.
    bool first = true;
    for (int half = 0; half < 2; ++half)
    {
        // zoneHalves has already advanced the counter for this piece, so the test for 3 is made
        // against the count after the piece, not before it.
        if (chunk->halfDanger[half] != 1 || chunk->IsSlopeFoot() || m_zoneCounter < 3 ||
            AreBombsNearby(ClampedInt(m_cursor)))
            continue;
        if (first)
        {
            first = false;
            // The index is checked against the table before the table is read, because it keeps
            // rising with each piece that gets this far and can pass the last slot.
            if (m_monsterIndex >= 0 && m_monsterIndex < c_monsterSlots &&
                m_monsterSlots[m_monsterIndex] != 0 &&
                m_monsterIndex < ClampedInt(Settings::MONSTER_MAX_PER_ZONE))
            {
                const int type = Monster::GetMonsterTypeToSpawn(m_environment);
                // Type 2 comes singly; other types come in a group of the multiplier's size, at
                // least one. A type of 0 or less places nothing, yet the slot still counts as
                // used.
                const int count = type == 2 ? 1 : std::max(ClampedInt(Settings::MONSTER_MULTIPLIER), 1);
                for (int k = 0; k < count && type > 0; ++k)
                {
                    Actor* monster = ActorManager::Create(type);
                    if (monster == nullptr)
                        break;
                    // The cast to Monster depends on the IsMonsterType test at the end of this
                    // condition, since Create hands back a plain Actor.
                    if ((type == Monster::GetMonsterType(m_environment) || Settings::GUEST_MONSTER != 0.0f ||
                         Settings::FREE_RANGE_MONSTERS != 0.0f) &&
                        IsMonsterType(monster->type))
                        static_cast<Monster*>(monster)->SetBigHead(chunk->AreChunksSafe(4, 0));
                    ActorTemplate data;
                    data.index = m_environment;
                    data.context = chunk;
                    monster->Init(&data);
                    float x = m_cursor + 32.0f * static_cast<float>(half);
                    // Spreads the rest of a group around the first monster by -15 to 14 units, so
                    // they do not all stand on one spot.
                    if (k > 0)
                        x += static_cast<float>(RandomMod(30) - 15);
                    float y = chunk->GetHeight() + static_cast<float>(chunk_height_offsets[m_environment]);
                    if (type == 2 && Percent() > 50)
                        y += 50.0f;
                    if (static_cast<float>(Percent()) < Settings::EXTRA_DROPPERS)
                        chunk->dropper = 1;
                    Spawn(chunk, monster, x, y);
                    m_lastMonster = monster;
                }
            }
            // Moves on whether or not the slot was filled, so an empty slot stands for a piece
            // left without a monster.
            ++m_monsterIndex;
        }
        if (m_specialCount < ClampedInt(Settings::MONSTER_SPEC_MAX_PER_ZONE))
        {
            // Counts rolls, not successes: the tuned maximum limits how often a dropper is tried
            // for in a zone.
            ++m_specialCount;
            if (Percent() > ClampedInt(100.0f - Settings::MONSTER_SPEC_PROBAB))
                chunk->dropper = 1;
        }
    }
}

// Starts at most one run of spikes per danger zone and carries it over as many pieces as it needs,
// one spike per half. The run's state lives in members, so it goes on across pieces and across
// batches.
bool Level::AddSpikes(LevelChunk* chunk)
{
    bool placed = false;
    for (int half = 0; half < 2; ++half)
    {
        if (chunk->halfDanger[half] != 1)
            continue;
        const float offset = 32.0f * static_cast<float>(half);
        if (m_spikesStarted == 0)
        {
            if (m_safePhase != 0 || m_zoneCounter < m_featureOffset)
                continue;
            const float g = SpeedFraction(true) * 0.8f;
            // With g at 1 and run limits of 4 and 10, the fixed part is 4 + 0.5 * 10 = 9 and the
            // random part 0 to 5, so the run has 9 to 14 spikes.
            const int run =
                ClampedInt(Settings::SPIKE_RUN_MIN + std::max(g - 0.5f, 0.0f) * Settings::SPIKE_RUN_MAX) +
                static_cast<int>(
                    RandomMod(ClampedInt(g * (Settings::SPIKE_RUN_MAX - Settings::SPIKE_RUN_MIN))));
            m_spikesStarted = 1;
            m_spikesLeft = run;
            // Spikes stand 32 apart, so run * 16 is half the length of the run. For 10 spikes the
            // anchor lies 128 past this piece's x and 128 above its start height. The pieces of
            // the run share this one anchor for their coins.
            m_spikeAnchor = _Vector2<float>(chunk->x + static_cast<float>(run) * 16.0f - 32.0f,
                                            chunk->startHeight + static_cast<float>(run) * 16.0f - 32.0f);
        }
        // A half on a start or end piece is passed over without using up a spike, so the run
        // resumes on the next plain piece at its full count.
        if (m_spikesLeft > 0 && IsPlainMiddle(chunk))
        {
            SpikeManager::GetLevelSpikes().Add(_Vector2<float>(m_cursor - 16.0f + offset, chunk->GetHeight() + 102.0f),
                                               m_environment);
            --m_spikesLeft;
            chunk->spikeType = 1;
            chunk->coinAnchor = m_spikeAnchor;
            placed = true;
        }
    }
    return placed;
}

// While m_poisonStarted is 0, each danger half asks for a cloud again; the half that finds the
// counter at m_featureOffset sets the flag, and after it no new request is made. UpdateZones
// clears both flags at a change of phase.
bool Level::AddPoison(LevelChunk* chunk)
{
    if (m_tutorial)
        return false;
    bool placed = false;
    for (int half = 0; half < 2; ++half)
    {
        if (chunk->halfDanger[half] != 1)
            continue;
        if (m_poisonStarted == 0)
        {
            if (m_safePhase != 0)
                continue;
            m_poisonPending = 1;
            if (m_zoneCounter >= m_featureOffset)
                m_poisonStarted = 1;
        }
        if (m_poisonPending == 0 || !IsPlainMiddle(chunk))
            continue;
        Actor* cloud = ActorManager::Create(2);
        // The request stays set when no cloud could be made, so the next suitable half tries
        // again.
        if (cloud == nullptr)
            continue;
        ActorTemplate data;
        data.index = m_environment;
        data.context = chunk;
        cloud->Init(&data);
        const int p = Percent();
        float y = chunk->GetHeight() + 102.0f + (p >= 50 ? 50.0f : 0.0f);
        if (Settings::SKY_MODE != 0.0f)
        {
            // Sky mode replaces the height with one of four levels chosen by p % 4, and lowers it
            // by 150 on a roll of 19 or less. The poison type below still follows p alone.
            y = cloud->GetPlacementSize(0) * static_cast<float>(p % 4) + 130.0f;
            if (Percent() <= 19)
                y -= 150.0f;
        }
        Spawn(chunk, cloud, m_cursor, y);
        chunk->coinAnchor = _Vector2<float>(m_cursor, y);
        chunk->poisonType = p < 50 ? 1 : 2;
        m_poisonPending = 0;
        placed = true;
    }
    return placed;
}

// Bombs form groups. The first must lie 320 past the last bomb, the following ones 128, because
// GenerateBatch keeps m_bombCount above 0 until the third has been placed. All keep 320 from the
// last monster.
bool Level::AddBombs(LevelChunk* chunk)
{
    if (m_tutorial)
        return false;
    float x = 0.0f;
    if (m_lastMonster != nullptr)
    {
        x = m_lastMonster->GetPosition().x;
        if (m_cursor - x < 320.0f)
            return false;
    }
    if (m_lastBomb != nullptr)
    {
        x = m_lastBomb->GetPosition().x;
        if (m_cursor - x < (m_bombCount != 0 ? 128.0f : 320.0f))
            return false;
    }
    if (!chunk->AreChunksSafe(5, 0) || chunk->halfDanger[0] != 1 || !IsPlainMiddle(chunk) ||
        chunk->IsSlope() || chunk->IsSlopeFoot())
        return false;
    Actor* bomb = ActorManager::Create(9);
    if (bomb == nullptr)
        return false;
    ActorTemplate data;
    data.index = m_environment;
    data.context = chunk;
    bomb->Init(&data);
    Spawn(chunk, bomb, m_cursor, chunk->GetHeight() + 102.0f);
    // Kept for the spacing tests, which read its position later; RemoveIfLastBomb clears the
    // pointer when it names that bomb.
    m_lastBomb = bomb;
    return true;
}

// Works in two ways. With a gap the heart hangs over the middle of that gap in any phase; without
// one it needs a ground piece and a safe phase. Nothing happens until the point a screen and a
// half past the cursor reaches the due distance.
void Level::AddHeartPickup(GameContext&, LevelChunk* chunk, bool spikesPlaced, LevelChunk* gap)
{
    const float m = m_cursor + 1.5f * ScreenWidth();
    if (m < static_cast<float>(m_nextHeartDistance))
        return;
    const int hearts = Hero::GetHearts();
    const int most = GameStatForLevel(0, 0);
    // A hero short of hearts gets an easier one, 32 to 63 above the common offset; at full hearts
    // it hangs 64 to 119 above.
    int base = hearts < most ? 32 : 64;
    int spread = hearts < most ? 32 : 56;
    const auto heartY = [&](int spreadNow)
    {
        // Measures from the higher of the last two ground heights, so that after a step down the
        // heart does not hang too low for the side the hero comes from.
        float y = std::max(m_previousHeight, m_groundHeight) + 104.0f + static_cast<float>(base) +
                  static_cast<float>(RandomMod(spreadNow));
        if (Settings::SKY_MODE != 0.0f)
            y += 250.0f;
        return y;
    };
    if (gap != nullptr)
    {
        // Finds the middle in whole units and snaps it down to a multiple of 32. A gap at 1000
        // that is 5 wide gives 1000 + 2 * 32 = 1064, snapped to 1056.
        const float x =
            std::floor((gap->x + static_cast<float>(gap->GetWidthValue() / 2) * 32.0f) / 32.0f) * 32.0f;
        Actor* heart = ActorManager::Create(24);
        if (heart == nullptr)
            return;
        heart->Init(nullptr);
        Spawn(gap, heart, x, heartY(spread));
        m_nextHeartDistance = RollDistance(Settings::HEART_DISTANCE_MIN, Settings::HEART_DISTANCE_MAX, m);
        m_heartPlaced = 1;
        // Asks GenerateBatch to set the height again at the next ground piece, since a step up
        // changes the ground only after the gap is laid.
        m_heartPending = 1;
        return;
    }
    if (m_safePhase == 0 || chunk == nullptr)
        return;
    // Lengthens the calm stretch with distance: 5000 accumulated asks for 9 chunks. It is a
    // minimum, so a longer stretch already under way is kept.
    m_extraSafeChunks = std::max(m_extraSafeChunks, m_accumulatedDistance / 1000 + 4);
    if (hearts < most && spikesPlaced)
        spread = 72;
    Actor* heart = ActorManager::Create(24);
    if (heart == nullptr)
        return;
    heart->Init(nullptr);
    Spawn(chunk, heart, m_cursor, heartY(spread));
    m_nextHeartDistance = RollDistance(Settings::HEART_DISTANCE_MIN, Settings::HEART_DISTANCE_MAX, m);
    m_heartPlaced = 1;
    // Keeps gaps out of the next zone roll, and the two lines below cancel a gap or step already
    // chosen.
    m_noGap = 1;
    m_heightZone = 0;
    m_zoneKind = 0;
}

// Weapons other than 5 and 3 pass at once. For those two, a crate is allowed when fuel is down to
// a quarter of the maximum: with 100 as the most, at 25 or less.
bool Level::CanRechargeVehicle(GameContext&)
{
    const int weapon = Hero::GetWeapon();
    if (weapon != 5 && weapon != 3)
        return true;
    if (Settings::NO_VEHICLE_RECHARGE != 0.0f)
    {
        // With recharging switched off this does more than refuse: it uses up a roll and moves the
        // next weapon distance onward from the hero's present position.
        const int here = LevelDistance::Add(m_accumulatedDistance, ClampedInt(GetDistance()));
        const float roll = static_cast<float>(Percent());
        const float span =
            (Settings::POWERUP_DISTANCE_MIN +
             (Settings::POWERUP_DISTANCE_MAX - Settings::POWERUP_DISTANCE_MIN) * roll / 100.0f) *
                Settings::DISTANCE_DIVISOR -
            m_distanceOrigin;
        m_nextWeaponDistance = ClampedUnsigned(static_cast<float>(here + ClampedInt(span)));
        return false;
    }
    const float most = static_cast<float>(GameStatForLevel(weapon == 5 ? 2 : 3, 0));
    return Hero::GetFuel() <= most / 4.0f;
}

bool Level::AddWeaponCrate(GameContext& game, LevelChunk* chunk, float m)
{
    // CanRechargeVehicle comes first on purpose of order: it can draw a roll and move
    // m_nextWeaponDistance, which is compared later in this same condition. A maximum distance of
    // 0 or less turns weapon crates off.
    if (!CanRechargeVehicle(game) || m_transitioning || m < static_cast<float>(m_nextWeaponDistance) ||
        !chunk->AreChunksSafe(3, 0) || Settings::POWERUP_DISTANCE_MAX <= 0.0f)
        return false;
    Actor* crate = ActorManager::Create(28);
    // A refused crate removes itself; generation goes on as if none had been tried.
    if (crate == nullptr || !WeaponPickup::InitCrate(crate, false))
        return false;
    Settings::WEAPON_PICKUP_COUNT += 1.0f;
    Settings::WEAPON_LEVEL_PICKUP_COUNT += 1.0f;
    Spawn(chunk, crate, m_cursor, chunk->GetHeight() + 104.0f + 8.0f);
    // Recorded on the chunk so that AddPowerUpCrate, which runs next, leaves this piece alone and
    // SearchForCrate can find the crate.
    chunk->crate = crate;
    m_cratePlaced = 1;
    const float roll = static_cast<float>(Percent());
    const float span = (Settings::POWERUP_DISTANCE_MIN +
                        (Settings::POWERUP_DISTANCE_MAX - Settings::POWERUP_DISTANCE_MIN) * roll / 100.0f) *
                           Settings::DISTANCE_DIVISOR -
                       m_distanceOrigin;
    m_nextWeaponDistance = ClampedUnsigned(m + static_cast<float>(ClampedInt(span)));
    // A crate starts a fresh safe stretch. The extra chunks switch hazards off in GenerateBatch at
    // once, and the zeroed counter makes UpdateZones count the stretch from its beginning.
    m_extraSafeChunks = ClampedInt(Settings::BIKE_SAFE_SIZE);
    m_safePhase = 1;
    m_zoneCounter = 0;
    m_stepUpPlaced = m_stepDownPlaced = m_gapPlaced = 0;
    return true;
}

// Follows the same path as the weapon crate, but the distance to the next one depends on whether
// the crate just placed was the last kind left in m_powerUps.
bool Level::AddPowerUpCrate(GameContext&, LevelChunk* chunk, float m)
{
    if (chunk->crate != nullptr || m_transitioning || m < static_cast<float>(m_nextPowerUpDistance) ||
        !chunk->AreChunksSafe(3, 0))
        return false;
    Actor* crate = ActorManager::Create(28);
    if (crate == nullptr || !WeaponPickup::InitCrate(crate, true))
        return false;
    Settings::WEAPON_PICKUP_COUNT += 1.0f;
    Settings::WEAPON_LEVEL_PICKUP_COUNT += 1.0f;
    Spawn(chunk, crate, m_cursor, chunk->GetHeight() + 112.0f);
    chunk->crate = crate;
    m_cratePlaced = 1;
    const int type = WeaponPickup::GetCrateContent(crate);
    const std::string name = type == 11 ? "bubble" : type == 10 ? "magnet" : "";
    // Takes the placed kind off the list before the list is tested below. While kinds remain, the
    // next crate follows soon; once the list is empty, the longer distance from the settings
    // applies.
    UpdatePowerUpList(name);
    float next = static_cast<float>(ClampedUnsigned(m));
    if (m_powerUps.empty())
    {
        // Members of anything but an object are not asked for: the JSON library throws on those
        // reads, and the settings come from outside.
        const Json::Value& settings = GameOnlineSettings();
        const Json::Value& powerUps =
            settings.isObject() ? settings["powerups"] : Json::Value::nullSingleton();
        const Json::Value& entry = powerUps.isObject() ? powerUps[name] : Json::Value::nullSingleton();
        // Either bound falls back by itself if it is missing or not an int. With 900 and 1100, a
        // roll of 50 gives 1000 before the divisor is applied.
        const int minDist = entry.isObject() && entry["minDist"].isInt() ? entry["minDist"].asInt() : 900;
        const int maxDist = entry.isObject() && entry["maxDist"].isInt() ? entry["maxDist"].asInt() : 1100;
        const float roll = static_cast<float>(Percent());
        // The span in floats: two whole numbers from the settings may differ by more than an int.
        const float span = static_cast<float>(maxDist) - static_cast<float>(minDist);
        next += static_cast<float>(
            ClampedInt((static_cast<float>(minDist) + span * roll / 100.0f) * Settings::DISTANCE_DIVISOR -
                       m_distanceOrigin));
    }
    else
    {
        const int roll = Percent();
        // The short distance is whole-number arithmetic: a roll of 50 gives 50 * 25 / 100 + 25 =
        // 37 before the divisor.
        next += static_cast<float>(ClampedInt(
            static_cast<float>(roll * 25 / 100 + 25) * Settings::DISTANCE_DIVISOR - m_distanceOrigin));
    }
    m_nextPowerUpDistance = ClampedUnsigned(next);
    m_extraSafeChunks = ClampedInt(Settings::BIKE_SAFE_SIZE);
    m_safePhase = 1;
    m_zoneCounter = 0;
    m_stepUpPlaced = m_stepDownPlaced = m_gapPlaced = 0;
    return true;
}

// One roll is checked against bands that differ by environment, and most rolls fall outside them
// and add nothing. Further draws are made only inside a chosen band.
void Level::AddEffect(LevelChunk* chunk, GameContext&)
{
    if (m_tutorial || chunk->GetPieceType() != LevelChunk::PieceMiddle || chunk->IsSlopeFoot() ||
        chunk->IsEnd())
        return;
    const int p = Percent();
    const float ground = chunk->GetHeight() + static_cast<float>(chunk_height_offsets[m_environment]);
    // Makes, initialises and spawns one effect and marks its kind in the chunk's mask. The mask
    // bit is set only when the actor exists, and a failed creation returns null.
    const auto place = [&](int type, float x, float y, int mask, ActorTemplate* data) -> Actor*
    {
        Actor* actor = ActorManager::Create(type);
        if (actor == nullptr)
            return nullptr;
        actor->Init(data);
        Spawn(chunk, actor, x, y);
        chunk->effectsMask |= mask;
        return actor;
    };
    const auto real = [] { return static_cast<float>(MathHelper::mt.genrand_real1()); };
    switch (m_environment)
    {
    case 0:
        if (p >= 12 && p <= 14)
        {
            // The group lies at one place, each leaf drawn at its own offset; one crunch for all.
            for (int i = 0; i < 4; ++i)
            {
                const float sign = Percent() <= 50 ? 1.0f : -1.0f;
                // dx and dy are drawn in statements of their own: C++ does not fix the order in
                // which call arguments are evaluated, and the order of draws must not vary.
                const float dx = real() * 16.0f * sign;
                const float dy = real() * 10.0f;
                Leaf::SetUpGroupLeaf(place(19, m_cursor, ground - 12.0f, 0x40, nullptr), dx, dy, i == 0);
            }
        }
        else if (p >= 15 && p <= 19)
        {
            if (Percent() <= 50)
                place(12, m_cursor, -(10.0f * real() + 20.0f), 0x400, nullptr);
            else
                place(11, m_cursor, 10.0f * real() + 20.0f, 0x80, nullptr);
        }
        break;
    case 1:
        if (p >= 6 && p <= 14)
            place(11, m_cursor, 10.0f * real() + 20.0f, 0x80, nullptr);
        else if (p >= 15 && p <= 17)
            place(17, m_cursor, ground - 4.0f, 0x100, nullptr);
        break;
    case 2:
        if (p >= 12 && p <= 14)
            place(21, m_cursor, ground - 4.0f, 0x20, nullptr);
        else if (p >= 15 && p <= 22)
            place(23, m_cursor, 10.0f * real() + 20.0f, 0x800, nullptr);
        break;
    case 3:
    case 5:
        if (p >= 9 && p <= 14)
            place(16, m_cursor, ground - 4.0f, 0x10, nullptr);
        break;
    case 4:
        if (p >= 15 && p <= 19)
        {
            place(11, m_cursor, 10.0f * real() + 20.0f, 0x80, nullptr);
        }
        else if (p >= 20 && p <= 32 && Settings::BIGHEAD_PROBABILITY < 100.0f)
        {
            const float H = g_logicalWindowSize.height;
            ActorTemplate data;
            data.context = chunk;
            // For ground above minus half the window height this comes to the ground height less 0
            // to 64. A window 600 high and ground at 100 give 400 - 300 = 100 before the random
            // part is taken off.
            const float y = std::fabs(-H / 2.0f - chunk->GetHeight()) - 64.0f * real() - H / 2.0f;
            place(32, m_cursor, y, 0x200, &data);
        }
        break;
    default:
        break;
    }
}

// Does two jobs, told apart by the name: "None" rebuilds the list of kinds that may still appear,
// and another name removes that kind. Removing a kind that is not on the list changes nothing.
void Level::UpdatePowerUpList(const std::string& name)
{
    if (name != "None")
    {
        m_powerUps.erase(std::remove(m_powerUps.begin(), m_powerUps.end(), name), m_powerUps.end());
        return;
    }
    m_powerUps.clear();
    // The event's own ban list once power-ups are unlocked; before that its tutorial list, or the
    // settings' common one when the event has none. Members of anything but an object are not asked
    // for: the JSON library throws on those reads, and the settings come from outside.
    const bool unlocked = GameServices::IsPowerUpsUnlocked();
    const char* listName = unlocked ? "BanList" : "TutorialBanList";
    const Json::Value& event = GameCurrentEventSettings();
    const Json::Value* bans = event.isObject() ? &event[listName] : &Json::Value::nullSingleton();
    // The fallback is for the tutorial list alone. Once power-ups are unlocked, an event without a
    // ban list bans nothing.
    if (!bans->isArray() && !unlocked)
    {
        const Json::Value& settings = GameOnlineSettings();
        const Json::Value& common = settings.isObject() ? settings["event"] : Json::Value::nullSingleton();
        bans = common.isObject() ? &common["TutorialBanList"] : &Json::Value::nullSingleton();
    }
    static const std::pair<const char*, int> c_candidates[] = {{"magnet", 0}, {"bubble", 1}};
    for (const auto& [candidate, type] : c_candidates)
    {
        if (!GameIsPowerUpAvailable(type))
            continue;
        bool banned = false;
        if (bans->isArray())
        {
            // The type is tested before asString is called, so entries that are not strings are
            // passed over. Case is ignored, so "Magnet" bans "magnet".
            for (const Json::Value& ban : *bans)
                banned = banned || (ban.isString() && EqualsNoCase(ban.asString(), candidate));
        }
        if (!banned)
            m_powerUps.emplace_back(candidate);
    }
}

// m_lastMonster is a plain pointer whose position AddBombs reads, so it must be dropped before the
// actor goes away. Only addresses are compared here.
void Level::RemoveIfLast(Actor* monster)
{
    if (m_lastMonster == monster)
        m_lastMonster = nullptr;
}

// Does for bombs what RemoveIfLast does for monsters; both AddBombs and AreBombsNearby read the
// position behind this pointer.
void Level::RemoveIfLastBomb(Actor* bomb)
{
    if (m_lastBomb == bomb)
        m_lastBomb = nullptr;
}

// Null is ignored, so this cannot be used to forget the last monster; RemoveIfLast does that.
void Level::SetLastZombie(Actor* monster)
{
    if (monster != nullptr)
        m_lastMonster = monster;
}

// The distance is signed, so any x behind the last bomb also counts as near. With the bomb at
// 1000, 1300 is near and 1320 is not.
bool Level::AreBombsNearby(int x)
{
    if (m_lastBomb == nullptr)
        return false;
    const float bx = m_lastBomb->GetPosition().x;
    return static_cast<float>(x) - bx < 320.0f;
}

bool Level::SearchForCrate(int pickupType) const
{
    for (ChunkNode* node = m_chunks.GetHead(); node != nullptr; node = node->next)
    {
        Actor* crate = node->value->crate;
        // A chunk can still hold the pointer of a crate that has gone, so the actor is checked
        // before its content is read.
        if (crate != nullptr && ActorManager::IsValidActor(crate) && WeaponPickup::GetCrateContent(crate) == pickupType)
            return true;
    }
    return false;
}

// Pickups 3 and 5 clash with content 11, both while the hero has its effect and while a crate
// holding it still lies on a linked chunk.
bool Level::IsIncompatiblePowerUpInPlay(GameContext&, int pickupType) const
{
    if (pickupType != 3 && pickupType != 5)
        return false;
    return Hero::HasIncredibubble() || SearchForCrate(11);
}

bool Level::AddCoins(LevelChunk* chunk)
{
    CoinLevelState state;
    state.velocity = Velocity();
    state.scrollX = m_scroll.x;
    return m_coinPatterns->AddCoins(chunk, state);
}

// The walk begins with the given piece itself, which for a batch is the tail from before it, or
// with the head when there was none. Each piece that takes no coins raises the density by 0.02,
// and by a further 0.01 once it is above 1.
void Level::AddBatchCoins(LevelChunk* from)
{
    for (ChunkNode* node = from != nullptr ? from->node : m_chunks.GetHead(); node != nullptr;
         node = node->next)
    {
        if (!AddCoins(node->value))
        {
            m_coinPatterns->density += 0.02f;
            if (m_coinPatterns->density > 1.0f)
                m_coinPatterns->density += 0.01f;
        }
    }
}

// The batch.

void Level::GenerateLevelChunks(GameContext& game)
{
    m_raiseHeight = 0;
    // A batch is built only when 13 or fewer pieces are left, so most calls have little to do. A
    // false result means the node pool ran dry, and is counted.
    if (m_chunks.GetCount() <= 13)
    {
        if (!GenerateBatch(game))
            ++m_dryPoolStops;
    }

    // In sky mode a cloud can also appear when the whole distance is a multiple of 10. It is not
    // spawned on a chunk, so no chunk lists it.
    if (Settings::SKY_MODE != 0.0f && !m_tutorial && m_poisonStarted == 0 &&
        (LevelDistance::Add(m_accumulatedDistance, ClampedInt(GetDistance()))) % 10 == 0)
    {
        Actor* cloud = ActorManager::Create(2);
        if (cloud != nullptr)
        {
            ActorTemplate data;
            data.index = m_environment;
            cloud->Init(&data);
            cloud->position = _Vector2<float>(m_cursor, 3.0f * cloud->GetPlacementSize(0) + 30.0f);
        }
        // Set even if no cloud could be made. It stops a second try at the same distance, and
        // together with the cleared request it keeps AddPoison quiet until UpdateZones resets the
        // flags.
        m_poisonStarted = 1;
        m_poisonPending = 0;
    }
}

// Takes over the chunk in either case: on true the list holds it, on false it has been deleted and
// the caller must not touch it again.
bool Level::LinkOrDrop(LevelChunk* chunk)
{
    if (AddChunk(chunk))
        return true;
    // A dry node pool stops the batch: the chunk is not linked, so it goes.
    if (m_lastChunk == chunk)
        m_lastChunk = nullptr;
    delete chunk;
    return false;
}

// Returns false as soon as a link fails. Pieces linked by then stay in the list, but the coin pass
// at the end is skipped.
bool Level::GenerateBatch(GameContext& game)
{
    LevelChunk* oldTail = m_chunks.GetTail() != nullptr ? m_chunks.GetTail()->value : nullptr;

    if (m_chunks.IsEmpty())
    {
        m_interpolator->Clear();
        // An empty list first gets 12 to 17 plain pieces with both halves marked free of danger;
        // they do not advance the zone counter.
        const int n = 12 + static_cast<int>(RandomMod(6));
        for (int i = 0; i < n; ++i)
        {
            LevelChunk* chunk = MakeGround(i == 0 ? LevelChunk::PieceStart : LevelChunk::PieceMiddle);
            PlaceGround(chunk);
            chunk->halfDanger[0] = 0;
            chunk->halfDanger[1] = 0;
            if (!LinkOrDrop(chunk))
                return false;
            m_cursor += 64.0f;
        }
        m_lastChunk = nullptr;
        m_nextPieceType = LevelChunk::PieceMiddle;
    }

    // Asked once, so the whole batch is treated alike even if the cursor passes the limit halfway
    // through.
    const bool near = NearTransition();
    int addedBefore = 0;
    for (int i = 0; i < c_batchSize; ++i)
    {
        // Uses up the extra safe chunks by the number laid in the previous round, where a ground
        // piece and a gap count one each.
        m_extraSafeChunks = std::max(0, m_extraSafeChunks - addedBefore);
        const bool noHazards = m_tutorial || m_extraSafeChunks > 0 || near;
        int added = 0;

        LevelChunk* ground = nullptr;
        LevelChunk* gap = nullptr;
        LevelChunk* gapBefore = nullptr;
        const auto zoneHalves = [&](LevelChunk* chunk, int halves)
        {
            for (int h = 0; h < halves; ++h)
            {
                // The half is marked before UpdateZones runs, so the half on which the phase
                // changes still carries the old phase's mark.
                if (h < 2)
                    chunk->halfDanger[h] = m_safePhase != 0 ? 0 : 1;
                UpdateZones(game, chunk);
            }
        };
        const auto gapHalves = [&](LevelChunk* chunk)
        {
            // However wide it is, a gap counts for at most two halves of the zone: a width of 5
            // counts as 2, and a width of 1 as 1.
            const int w = chunk->GetWidthValue();
            if (w >= 1)
                zoneHalves(chunk, std::min(w, 2));
        };

        const bool due = m_safePhase == 0 && m_zoneCounter >= m_featureOffset && !noHazards;
        if (due && m_zoneKind == 3 && m_gapPlaced == 0)
        {
            // One gap per zone. This round lays no ground: the previous piece becomes the near
            // edge, and the next round lays the start piece on the far side.
            m_gapPlaced = 1;
            if (m_lastChunk != nullptr)
            {
                m_lastChunk->SetEndPiece(false);
                m_lastChunk->SetPieceType(LevelChunk::PieceEnd);
            }
            m_nextPieceType = LevelChunk::PieceStart;
            gap = MakeGap(GapWidth(SpeedFraction(false), false));
            gapHalves(gap);
        }
        else if (due && m_zoneKind == 1 && m_stepUpPlaced == 0 && m_lastChunk != nullptr)
        {
            m_stepUpPlaced = 1;
            // The height is raised only after the gap has been placed, so the end piece and the
            // gap lie at the old height and the next start piece at the new one.
            m_raiseHeight = 1;
            ground = MakeGround(LevelChunk::PieceEnd);
            m_nextPieceType = LevelChunk::PieceStart;
            zoneHalves(ground, 2);
            gap = MakeGap(GapWidth(SpeedFraction(true), true));
            gapHalves(gap);
        }
        else if (due && m_zoneKind == 2 && m_stepDownPlaced == 0 && m_groundHeight > Settings::HEIGHT_MIN)
        {
            m_stepDownPlaced = 1;
            ground = MakeGround(m_nextPieceType);
            m_groundHeight = ClampHeight(m_groundHeight - HeightChange());
            if (m_lastChunk != nullptr)
            {
                // Read before the calls below alter the last piece.
                const bool wasFoot = m_lastChunk->IsSlopeFoot();
                m_lastChunk->SetEndPiece(m_lastChunk->GetHeight() >=
                                         Settings::HEIGHT_MIN + Settings::HEIGHT_CHANGE_MAX);
                if (m_lastChunk->IsSlope())
                {
                    // A slope drops by the full maximum change and replaces the drawn height. The
                    // flag given to SetEndPiece above is true only where such a drop still leaves
                    // the ground at or above HEIGHT_MIN.
                    m_groundHeight = m_lastChunk->GetHeight() - Settings::HEIGHT_CHANGE_MAX;
                    // The actors on the last piece were placed before it became a slope, so they
                    // are removed.
                    m_lastChunk->KillSpawned();
                    ground->SetBeginPiece(true);
                }
                else
                {
                    ground->SetBeginPiece(false);
                    if (!wasFoot)
                    {
                        m_lastChunk->SetPieceType(LevelChunk::PieceEnd);
                        ground->SetPieceType(LevelChunk::PieceStart);
                        // Without a slope the step down becomes a cliff with a gap before the
                        // lower ground. The gap is placed and linked here, ahead of the ground
                        // piece, to keep the list in order from left to right.
                        gapBefore = MakeGap(GapWidth(SpeedFraction(false), false));
                        gapBefore->x = m_cursor;
                        gapBefore->startHeight = m_groundHeight;
                        gapBefore->SetSegmentHeight(m_groundHeight);
                        m_cursor += static_cast<float>(gapBefore->GetWidthValue()) * 32.0f;
                        if (!LinkOrDrop(gapBefore))
                        {
                            // The ground piece is not linked yet, so nothing else would free it.
                            delete ground;
                            return false;
                        }
                        ++added;
                        gapHalves(gapBefore);
                    }
                }
            }
            zoneHalves(ground, 2);
        }
        else
        {
            ground = MakeGround(m_nextPieceType);
            zoneHalves(ground, 2);
            if (m_nextPieceType == LevelChunk::PieceStart)
                m_nextPieceType = LevelChunk::PieceMiddle;
        }

        bool cratePlaced = gapBefore != nullptr;
        if (ground != nullptr)
        {
            // A heart hung over the last gap gets its height now that the ground on the far side
            // is known; its x stays as it was. The flag is cleared even if no heart is found.
            if (m_heartPending != 0)
            {
                if (Actor* heart = ActorManager::GetActor(24, -1, 0))
                {
                    const float hx = heart->GetPosition().x;
                    const bool short_ = static_cast<float>(Hero::GetHearts()) < Settings::NUM_HEARTS;
                    float y = std::max(m_previousHeight, m_groundHeight) + 104.0f + (short_ ? 32.0f : 80.0f) +
                              static_cast<float>(RandomMod(short_ ? 32 : 56));
                    if (Settings::SKY_MODE != 0.0f)
                        y += 100.0f + static_cast<float>(RandomMod(2)) * 150.0f;
                    heart->position = _Vector2<float>(hx, y);
                }
                m_heartPending = 0;
            }
            PlaceGround(ground);
            // Linking comes before decorating, since a failed link deletes the piece and actors
            // would be left pointing at it.
            if (!LinkOrDrop(ground))
            {
                // The gap that belongs to this step is still unlinked at this point and has to be
                // freed by hand; deleting null does nothing.
                delete gap;
                return false;
            }
            ++added;

            bool spikesPlaced = false;
            if (!noHazards && Settings::TRAINING_WHEELS == 0.0f)
            {
                if (m_spikesZone != 0)
                    spikesPlaced = AddSpikes(ground);
                if (m_poisonZone != 0)
                    AddPoison(ground);
                AddZombies(ground);
                if (static_cast<float>(Percent()) < m_bombChance)
                {
                    if (AddBombs(ground))
                    {
                        ++m_bombCount;
                        if (m_bombCount > 2)
                        {
                            m_bombChance = 0.0f;
                            m_bombCount = 0;
                        }
                    }
                }
                // The chance of a bomb builds up with each piece open to hazards, by the square of
                // the density over 100: a density of 20 adds 4 points a piece. The third bomb of a
                // group sets it back to 0 just before this line adds to it.
                m_bombChance += Settings::BOMB_DENSITY * Settings::BOMB_DENSITY / 100.0f;
            }
            if (!noHazards)
            {
                const float m = m_cursor + 1.5f * ScreenWidth();
                AddHeartPickup(game, ground, spikesPlaced, nullptr);
                // The call stands to the left of ||, so it is made even when cratePlaced is
                // already true. Swapping the two sides would skip the crate and its draws.
                cratePlaced = AddWeaponCrate(game, ground, m) || cratePlaced;
                cratePlaced = AddPowerUpCrate(game, ground, m) || cratePlaced;
            }
            AddEffect(ground, game);
            // Moves on only now, because the placements above take m_cursor as the x of this
            // piece.
            m_cursor += 64.0f;
            m_previousHeight = m_groundHeight;
            m_lastChunk = ground;
        }

        if (gap != nullptr)
        {
            gap->x = m_cursor;
            gap->startHeight = m_groundHeight;
            gap->SetSegmentHeight(m_groundHeight);
            m_cursor += static_cast<float>(gap->GetWidthValue()) * 32.0f;
            if (!LinkOrDrop(gap))
                return false;
            ++added;
            // ground is null when this round laid only a gap. AddHeartPickup deals with a given
            // gap before it looks at the chunk, so null is allowed here.
            if (!noHazards && !cratePlaced)
                AddHeartPickup(game, ground, false, gap);
        }

        if (m_raiseHeight != 0)
        {
            m_raiseHeight = 0;
            if (m_groundHeight < Settings::HEIGHT_MAX)
                m_groundHeight = ClampHeight(m_groundHeight + HeightChange());
        }
        addedBefore = added;
    }

    // Coins come last, when the pieces of the batch and what stands on them are in place.
    if (!m_tutorial)
        AddBatchCoins(oldTail);
    return true;
}

// The opening of a run.

LevelChunk* Level::PlaceOpening(int pieceType)
{
    // Opening pieces are marked free of danger and do not go through UpdateZones, so the zone
    // counter stands still. Null means the pool ran dry, and the callers then end the opening
    // early.
    LevelChunk* chunk = MakeGround(pieceType);
    PlaceGround(chunk);
    chunk->halfDanger[0] = 0;
    chunk->halfDanger[1] = 0;
    if (!LinkOrDrop(chunk))
        return nullptr;
    m_cursor += 64.0f;
    m_lastChunk = chunk;
    return chunk;
}

void Level::GenerateFirstLevelChunks(GameContext& game)
{
    m_raiseHeight = 0;
    m_coinPatterns->rightEdge = 0;
    m_coinPatterns->density = 0.0f;
    m_bombChance = 0.0f;
    m_bombCount = 0;
    m_lastBomb = nullptr;
    m_lastMonster = nullptr;

    // Pieces already on the ground are kept up to the twelfth and the cursor is set just past the
    // last one kept. The rest lose their actors first and are then removed; next is read before
    // that, because the node is given up.
    if (!m_chunks.IsEmpty())
    {
        int kept = 0;
        ChunkNode* node = m_chunks.GetHead();
        while (node != nullptr && kept < 12)
        {
            m_cursor = node->value->x + 64.0f;
            node = node->next;
            ++kept;
        }
        while (node != nullptr)
        {
            ChunkNode* next = node->next;
            node->value->KillSpawned();
            RemoveChunk(node);
            node = next;
        }
    }
    else
    {
        m_interpolator->Clear();
        for (int i = 0; i < 8; ++i)
        {
            if (PlaceOpening(i == 0 ? LevelChunk::PieceStart : LevelChunk::PieceMiddle) == nullptr)
                return;
        }
    }
    m_lastChunk = nullptr;
    m_nextPieceType = LevelChunk::PieceMiddle;

    LevelChunk* last = PlaceOpening(LevelChunk::PieceMiddle);
    if (last == nullptr)
        return;

    // The opening gap, down to a lower start.
    LevelChunk* start = MakeGround(LevelChunk::PieceStart);
    // Lowered after the last piece was placed and before the gap and the start piece are, so the
    // drop falls exactly at the gap.
    m_groundHeight = ClampHeight(m_groundHeight - Settings::HEIGHT_CHANGE_MAX);
    last->SetEndPiece(false);
    last->SetPieceType(LevelChunk::PieceEnd);
    start->SetBeginPiece(false);
    start->SetPieceType(LevelChunk::PieceStart);
    LevelChunk* gap = MakeGap(2);
    gap->x = m_cursor;
    gap->startHeight = m_groundHeight;
    gap->SetSegmentHeight(m_groundHeight);
    // Matches the gap's width of 2 units of 32.
    m_cursor += 64.0f;
    if (!LinkOrDrop(gap))
    {
        delete start;
        return;
    }
    gap->firstGap = 1;
    m_coinPatterns->density = 1.0f;
    AddCoins(gap);
    PlaceGround(start);
    start->halfDanger[0] = 0;
    start->halfDanger[1] = 0;
    if (!LinkOrDrop(start))
        return;
    m_cursor += 64.0f;
    m_lastChunk = start;

    for (int i = 0; i < 8; ++i)
    {
        if (PlaceOpening(LevelChunk::PieceMiddle) == nullptr)
            return;
    }

    // The start reward: a crate, or a first monster.
    last = m_lastChunk;
    const float rewardY = last->GetHeight() + static_cast<float>(chunk_height_offsets[m_environment]);
    // Tuning chooses between a crate and a monster. The cursor already stands past the last piece,
    // so the reward lies 64 beyond that piece's x, at its right edge.
    if (Settings::START_CRATE != -1.0f || Settings::POWERUP_DISTANCE_START < 200.0f)
    {
        Actor* crate = ActorManager::Create(28);
        if (crate != nullptr)
        {
            // The mark is set before Init runs, so the crate already carries it while it is being
            // set up.
            WeaponPickup::MarkStartCrate(crate);
            crate->Init(nullptr);
            Settings::WEAPON_PICKUP_COUNT += 1.0f;
            Settings::WEAPON_LEVEL_PICKUP_COUNT += 1.0f;
            Spawn(last, crate, m_cursor, rewardY);
            last->crate = crate;
            m_cratePlaced = 1;
            const float roll = static_cast<float>(Percent());
            const float span =
                (Settings::POWERUP_DISTANCE_MIN +
                 (Settings::POWERUP_DISTANCE_MAX - Settings::POWERUP_DISTANCE_MIN) * roll / 100.0f) *
                    Settings::DISTANCE_DIVISOR -
                m_distanceOrigin;
            // Counts on from the value m_nextWeaponDistance already has, not from the cursor as
            // AddWeaponCrate does.
            m_nextWeaponDistance = ClampedUnsigned(static_cast<float>(m_nextWeaponDistance) +
                                                   static_cast<float>(ClampedInt(span)));
            m_extraSafeChunks = ClampedInt(Settings::BIKE_SAFE_SIZE);
            m_safePhase = 1;
            m_zoneCounter = 0;
            m_stepUpPlaced = m_stepDownPlaced = m_gapPlaced = 0;
        }
    }
    else
    {
        const int type = Monster::GetMonsterTypeToSpawn(m_environment);
        Actor* monster = type > 0 ? ActorManager::Create(type) : nullptr;
        if (monster != nullptr)
        {
            if (IsMonsterType(monster->type))
                static_cast<Monster*>(monster)->SetBigHead(true);
            ActorTemplate data;
            data.index = m_environment;
            data.context = last;
            monster->Init(&data);
            last->dropper = 0;
            Spawn(last, monster, m_cursor, rewardY);
            m_lastMonster = monster;
        }
        if (Settings::TRAINING_WHEELS != 0.0f)
        {
            m_coinPatterns->density = 1000.0f;
            AddCoins(last);
        }
    }

    for (int i = 0; i < 8; ++i)
    {
        if (PlaceOpening(LevelChunk::PieceMiddle) == nullptr)
            return;
    }

    // The opening spike run.
    if (Settings::PROBABILITY_SPIKES > 0.0f && Settings::TRAINING_WHEELS == 0.0f)
    {
        int spikes = ClampedInt(Settings::SPIKE_RUN_MIN);
        // A run longer than the node pool could hold would only be cut short by it.
        spikes = std::min(spikes, 2 * c_nodePoolSize);
        // Each piece takes up to two spikes, so a run of 5 needs three pieces and the last carries
        // one. The coin anchor ends up at the last spike of its piece.
        while (spikes > 0)
        {
            LevelChunk* chunk = MakeGround(LevelChunk::PieceMiddle);
            PlaceGround(chunk);
            chunk->halfDanger[0] = 0;
            chunk->halfDanger[1] = 0;
            m_cursor += 64.0f;
            for (int half = 0; half < 2 && spikes > 0; ++half)
            {
                const float x = m_cursor - 16.0f + 32.0f * static_cast<float>(half);
                const float y = chunk->GetHeight() + 102.0f;
                SpikeManager::GetLevelSpikes().Add(_Vector2<float>(x, y), m_environment);
                chunk->spikeType = 2;
                chunk->coinAnchor = _Vector2<float>(x, y);
                --spikes;
            }
            if (!LinkOrDrop(chunk))
                return;
            m_coinPatterns->density = 1.0f;
            AddCoins(chunk);
            m_lastChunk = chunk;
        }
    }

    if (Settings::TRAINING_WHEELS != 0.0f && m_lastChunk != nullptr)
    {
        m_coinPatterns->density = 1000.0f;
        AddCoins(m_lastChunk);
    }

    for (int i = 0; i < 8; ++i)
    {
        if (PlaceOpening(LevelChunk::PieceMiddle) == nullptr)
            return;
    }
    m_nextPieceType = LevelChunk::PieceMiddle;
    // UpdateZones rolls a feature only when a safe stretch ends, so the first zone's feature has
    // to be rolled here.
    InitGapSpikeProbability(game);
}
