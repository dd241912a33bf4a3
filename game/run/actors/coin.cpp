/*
 * Runs a run's collectibles from creation to the totals. SpawnCoinDrop rolls a monster's drop and
 * creates the coins, Init resets each one, and the first Update launches it. Update then works in
 * a fixed order: spin, screen bounds, rising, motion, Ground, the collect animation, and last
 * TouchAndMagnet. A bag that lands goes through Burst, which creates further coins with MakeBonus.
 * Setting collected only starts the animation; Destroy raises runTotals once that flag is set.
 * Positions are level x, so ScrollOffset is added wherever a coin is compared with the screen or
 * the hero.
 */
#include "game/run/actors/coin.h"

#include "engine/render/display_manager.h"
#include "engine/render/texture.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_rect.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/core/run_trace.h"
#include "game/core/settings.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_world.h"
#include "game/run/actors/player.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"

#include <json/value.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

// Shared by all coins and empty until LoadContent has run.
Plinth::SmartPtr<Plinth::Texture2D> Coin::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> Coin::pShardTexture;
Plinth::SmartPtr<Plinth::Texture2D> Coin::pGemTexture;
Plinth::SmartPtr<Plinth::Texture2D> Coin::pSparkleTexture;
Plinth::SmartPtr<Plinth::Texture2D> Coin::pSparkleTexture2;
Coin::RunTotals Coin::runTotals;
int32_t Coin::monsterCoinsCollected = 0;
int32_t Coin::bagCoinsCollected = 0;
int32_t Coin::patternCoinsCollected = 0;
std::string Coin::coinsCollectedText;
// Carried from one monster's drop to the next; ResetCoinStats leaves it alone.
int32_t Coin::criticalChance = 0;

namespace
{
constexpr float c_coinDegrees = 3.14159265358979323846f / 180.0f;
constexpr int c_weaponJetpack = 3;
constexpr int c_weaponBike = 5;
constexpr int c_soundBagDrop = 112;
// First of three consecutive bounce sounds; Init picks 113, 114 or 115 for each coin.
constexpr int c_soundBounceFirst = 113;
constexpr int c_soundPickupFirst = 102;
constexpr int c_soundPickupLast = 104;
constexpr int c_soundGemPickup = 106;
constexpr int c_coinLayerSparkle = 2;
constexpr int c_layerCoin = 3;
const Colour c_coinWhite(0xFFFFFFFFu);

using Vec = _Vector2<float>;

using ActorWorld::LevelOf;
using ActorWorld::LevelSpeed;
using ActorWorld::ScrollOffset;

// A non-negative random number below trunc(n). A modulus that truncates to 0 or less (a tuning
// value left small) has no random part rather than dividing by zero.
int32_t RandomMod(float n)
{
    // Written as a negated comparison so that NaN also ends here and gives 0.
    if (!(n >= 1.0f))
        return 0;
    // 2147483520 is the largest float below 2^31. From there up the cast would overflow, so the
    // modulus is pinned to INT32_MAX.
    const int64_t modulus = n >= 2147483520.0f ? INT32_MAX : static_cast<int64_t>(n);
    return static_cast<int32_t>(static_cast<int64_t>(MathHelper::mt.genrand_int31()) % modulus);
}

// A roll, 0 to 99.
int32_t CoinRoll()
{
    // The generator gives 0 to 2^31 - 1, so the scaled value stays below 100 and truncates to 99
    // at most. A test of "roll < p" therefore passes p times in a hundred.
    return static_cast<int32_t>(static_cast<double>(MathHelper::mt.genrand_int31()) * (100.0 / 2147483648.0));
}

// Casts a float to an int with defined results: NaN gives 0 and values out of range stop at the
// int32 limits, where a plain cast would be undefined.
int32_t Truncate(float value)
{
    if (!(value > -2147483520.0f))
        return value != value ? 0 : INT32_MIN;
    return value >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(value);
}

// The money bag's gem chance from the online settings, in percent.
int GemBagPercent(GameContext& game)
{
    if (game.GetServices().IsInTutorial())
        return 0;
    // Each level is checked to be an object before it is indexed, because JsonCpp rejects a lookup
    // by name on other value types. A missing or non-integer gemBagPct falls back to 5.
    const Json::Value& settings = GameOnlineSettings();
    if (!settings.isObject() || !settings.isMember("classic") || !settings["classic"].isObject())
        return 5;
    const Json::Value& pct = settings["classic"]["gemBagPct"];
    return pct.isInt() ? pct.asInt() : 5;
}

// Creates one piece of a burst bag's contents, or returns null when no actor can be made. Init
// must run before the fields are set, because it puts kind, source, bonus and dropIndex back to a
// monster coin's values.
Coin* MakeBonus(GameContext& game, const Vec& at, int32_t kind, int32_t index)
{
    Actor* actor = ActorManager::Create(Coin::c_actorType);
    if (actor == nullptr)
        return nullptr;
    Coin* coin = static_cast<Coin*>(actor);
    ActorTemplate from;
    coin->Init(&from);
    coin->position = at;
    coin->bonus = true;
    coin->source = "bag";
    coin->kind = kind;
    coin->dropIndex = index;
    (void)game;
    return coin;
}

// Queues one frame of a texture whose frames lie side by side. Frame 3 of 8 spans u 0.375 to 0.5.
void AddFrame(GameContext& game, int layer, const Plinth::SmartPtr<Plinth::Texture2D>& texture, const Vec& at, float size,
              int32_t frame, int32_t frames)
{
    Batch* batch = game.GetBatch();
    if (batch == nullptr || !texture || frames <= 0)
        return;
    const float width = 1.0f / static_cast<float>(frames);
    // The clamp matters at the end of the collect animation: 4 * 16 / 16 asks for frame 4 of a
    // strip that ends at frame 3.
    const float from = width * static_cast<float>(std::clamp(frame, 0, frames - 1));
    batch->Add(layer, texture, at, c_coinWhite, size, size, from, from + width, 0.0f, 1.0f, 0.0f,
               Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
}
} // namespace

Coin::Coin() : Actor(c_actorType) {}

Coin::~Coin() = default;

// Draw needs all five textures; if one fails to load, no coin is drawn.
void Coin::LoadContent()
{
    pTexture = LoadTexture2D("textures/coin.tex");
    pShardTexture = LoadTexture2D("textures/shard.tex");
    pGemTexture = LoadTexture2D("textures/gem_anim.tex");
    pSparkleTexture = LoadTexture2D("textures/coinCollect.tex");
    pSparkleTexture2 = LoadTexture2D("textures/gemCollect.tex");
}

// Empties the shared pointers, after which Draw returns at its first test until LoadContent runs
// again.
void Coin::UnloadContent()
{
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pShardTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pGemTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pSparkleTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pSparkleTexture2 = Plinth::SmartPtr<Plinth::Texture2D>();
}

// Puts the coin back to a fresh monster coin, or a bag when secondFlag is set. A null template
// means neither flag. Callers that want something else, such as SetUpPatternCoin, must make their
// changes afterwards. The random draws come from the shared generator, so adding or reordering one
// changes the later rolls of a given seed.
void Coin::Init(ActorTemplate* actorTemplate)
{
    fling = actorTemplate != nullptr && actorTemplate->firstFlag;
    critical = actorTemplate != nullptr && actorTemplate->secondFlag;
    kind = critical ? KindBag : KindCoin;
    bonus = false;
    source = "monster";
    velocity = Vec(0.0f, 0.0f);
    step = Vec(0.0f, 0.0f);
    fall = Vec(0.0f, 0.0f);
    bounceSound = c_soundBounceFirst + RandomMod(3.0f);
    launched = false;
    collected = false;
    still = false;
    stillDelay = 0.0f;
    magnetised = false;
    pullFactor = 0.0f;
    dropIndex = 0;
    spinPhase = static_cast<float>(RandomMod(8.0f));
    // 100 to 199 over 200 gives 0.5 to 0.995 phase units a step; the next draw picks the
    // direction.
    spinSpeed = static_cast<float>(RandomMod(100.0f) + 100) / 200.0f;
    if (RandomMod(2.0f) == 0)
        spinSpeed = -spinSpeed;
    bounced = false;
    collectFrame = 0;
    rising = false;
    collectPosition = Vec(0.0f, 0.0f);
    pullOffset = Vec(0.0f, 0.0f);
    pickupSound = nullptr;
}

// Stops launch speed, falling and landing for this coin. The phase is cleared, so a caller that
// wants another starting phase sets it after this call.
void Coin::MakeStill()
{
    still = true;
    spinPhase = 0.0f;
}

// The pickup statistic is raised here, and rising then keeps TouchAndMagnet from raising it again.
// The run's totals still wait for the animation to end.
void Coin::RiseAndCollect()
{
    UpdateCoinStats(source);
    rising = true;
}

void Coin::UpdateCoinStats(const std::string& fromSource)
{
    if (fromSource == "monster")
        ++monsterCoinsCollected;
    else if (fromSource == "bag")
        ++bagCoinsCollected;
    else
        ++patternCoinsCollected;
    // Three counts of up to 11 characters, four punctuation marks and the terminator need 38
    // bytes.
    char text[48];
    std::snprintf(text, sizeof(text), "(%i:%i:%i)", monsterCoinsCollected, bagCoinsCollected, patternCoinsCollected);
    coinsCollectedText = text;
}

void Coin::ResetCoinStats()
{
    monsterCoinsCollected = 0;
    bagCoinsCollected = 0;
    patternCoinsCollected = 0;
    coinsCollectedText.clear();
}

// Chooses the starting velocity, once, on the first Update. A flung coin ignores the weapon;
// otherwise the first matching rule wins: bag, bonus piece, special ammunition, then the weapon in
// hand.
void Coin::Launch(GameContext& game)
{
    velocity = Vec(Settings::HEAD_FWD_VELOCITY, Settings::HEAD_VELOCITY);
    if (fling)
    {
        const float speed = Settings::HEAD_VELOCITY + static_cast<float>(RandomMod(Settings::HEAD_VELOCITY));
        // The angle is measured from straight up, -45 to 44 degrees, which is why sine drives x
        // and cosine drives y.
        const float angle = static_cast<float>(RandomMod(90.0f) - 45) * c_coinDegrees;
        velocity = Vec(speed * std::sin(angle), speed * std::cos(angle));
    }
    else
    {
        const float s = LevelSpeed(game);
        velocity.x += static_cast<float>(RandomMod(Settings::HEAD_RND_VELOCITY));
        velocity.y += 0.5f * static_cast<float>(RandomMod(Settings::HEAD_RND_VELOCITY));
        const Player* hero = Player::GetCurrent();
        // Without a hero the weapon counts as 0, so the cases below for other weapons can rely on
        // hero being set.
        const int weapon = hero != nullptr ? hero->weapon.type : 0;
        const int p = CoinRoll();
        if (critical || kind == KindBag)
        {
            velocity.x += 3.5f * s;
        }
        else if (bonus)
        {
            velocity.x = std::fabs(velocity.x);
            // The random factor is 0, 1 or 2, so about a third of the bonus pieces get no upward
            // speed and the rest get 0.6 or 1.2 times it.
            velocity.y *= 0.6f * static_cast<float>(RandomMod(3.0f));
            if (kind == KindShard || kind == KindGem)
                velocity.x += s;
            else
                velocity.x *= static_cast<float>(RandomMod(3.0f));
        }
        else if (hero != nullptr && hero->specialAmmo && weapon != c_weaponJetpack && weapon != c_weaponBike)
        {
            if (p <= 49)
                velocity.x = -velocity.x;
        }
        else
        {
            switch (weapon)
            {
            case 0:
                velocity.x += 2.25f * s;
                break;
            case 1:
                velocity.x += 1.8f * s;
                velocity.y *= static_cast<float>(p + 100) * 0.005f;
                break;
            case 2:
                velocity.x += s;
                velocity.y *= static_cast<float>(p + 100) * 0.01f;
                // A second roll, separate from p, sends 30 in 100 of these coins downwards.
                if (CoinRoll() <= 29)
                    velocity.y = -velocity.y;
                break;
            case 3:
            case 6:
                if (p < 35)
                    velocity.x = -velocity.x;
                break;
            case 4:
                // Replaces the velocity instead of adjusting it, so the forward and upward tuning
                // values have no part here.
                velocity = Vec(s + static_cast<float>(RandomMod(Settings::HEAD_RND_VELOCITY)) - 15.5f,
                               0.125f * static_cast<float>(RandomMod(Settings::HEAD_RND_VELOCITY)));
                position.y += 16.0f;
                break;
            case 7:
            {
                const float h = hero->GetPosition().x;
                const float c = position.x + ScrollOffset(game);
                const float width = std::max(1.0f, g_logicalWindowSize.width);
                // Scales the speed by how far ahead of the hero the coin starts: the factor is -1
                // at the hero, 0 a third of the window ahead and 1 at two thirds.
                const float v = velocity.x * ((c - h) / width * 3.0f - 1.0f);
                // With a positive starting speed, a coin near the hero flies forward with twice
                // the level's speed added, and one beyond a third of the window flies back towards
                // the hero.
                velocity.x = (v < 0.0f ? 2.0f * s : 0.0f) - v;
                velocity.y *= static_cast<float>(RandomMod(10.0f)) / 10.0f + 0.5f;
                break;
            }
            default:
                velocity.x += s;
                break;
            }
        }
    }
    // Scales the level speed added above as well: 2.25 times the level's speed ends up as 0.9
    // times. It comes before the overrides below, so a gem's upward 200 is not reduced.
    velocity.x *= 0.4f;
    if (still)
        velocity = Vec(0.0f, 0.0f);
    else if (kind == KindGem)
        velocity = Vec(0.0f, 200.0f);
    launched = true;
}

// Turns a landed bag into its contents. Marking it collected first starts its own animation and
// stops Ground from bursting it again on the next contact.
void Coin::Burst(GameContext& game, float screenX)
{
    if (GameSound* sound = game.GetGameSound())
        sound->PlayEffect(c_soundBagDrop, 0);
    collected = true;
    collectPosition = Vec(screenX, position.y);

    const int count = game.GetServices().GetBonusCoinsByLevel(0);
    for (int i = 0; i < count; ++i)
        MakeBonus(game, position, KindCoin, i);
    if (Settings::SPAWN_GEM_SHARDS != 0.0f)
        MakeBonus(game, position, KindShard, 0);

    const int pct = GemBagPercent(game);
    // The saved chance is in hundredths of a percent. With a pct of 5 each burst adds 25, so from
    // 0 the fifth burst reads 100, which is a 1 in 100 chance. A gem sets it back to 0.
    const int chance = game.GetServices().getAttr("gemBagP");
    // While shards are switched on no gem drops here, but the chance still grows in the other
    // branch.
    if (Settings::SPAWN_GEM_SHARDS == 0.0f && CoinRoll() < chance / 100)
    {
        MakeBonus(game, position, KindGem, 0);
        game.GetServices().setAttr("gemBagP", 0);
    }
    else
    {
        game.GetServices().setAttr("gemBagP", chance + pct * pct);
    }
}

// Handles contact with the level after the coin has moved. A bag bursts on contact; other kinds
// bounce off the top of the ground or rebound from a side. Still coins, which include those caught
// by the magnet, pass through.
void Coin::Ground(GameContext& game)
{
    Level* level = LevelOf(game);
    if (level == nullptr || still)
        return;
    GameRect box = GetCollisionRect();
    GameRect touched;
    if (!level->CollidedWithChunk(game, box, &touched, this))
        return;
    // The game's sound service plays effects at their own volume.
    if (GameSound* sound = game.GetGameSound())
        sound->PlayEffect(bounceSound, 4);
    if (kind == KindBag)
    {
        if (!collected)
            Burst(game, position.x + ScrollOffset(game));
        return;
    }
    // The clamp keeps the index inside chunk_height_offsets whatever the level reports.
    const int environment = std::clamp(level->GetEnvironment(), 0, Level::c_environmentCount - 1);
    const float height = chunk != nullptr ? chunk->GetHeight() : 0.0f;
    const float g = height + static_cast<float>(Level::chunk_height_offsets[environment]);
    // Half-height of the band around the ground line that counts as landing. It follows the
    // distance of the last step, so a fast coin isn't taken for a side hit: a fall of 6.5 units
    // gives 13, a rise of 6.5 gives 6.
    const float t = static_cast<float>(Truncate(std::fabs(step.y) * (step.y < 0.0f ? 2.0f : 1.0f)));
    if (position.y < g - t || position.y > g + t)
    {
        // Outside the band the coin has met a side. It turns back at half speed once; bounced
        // stops later contacts from reversing it again.
        if (!bounced)
        {
            step = Vec(0.0f, 0.0f);
            if (velocity.x > 0.0f)
                velocity.x *= -0.5f;
            bounced = true;
        }
        return;
    }
    // The bounce speed comes from the last step's distance: a 4 unit fall gives 140 units per
    // second upwards. Clearing fall matters too, or the gravity built up so far would cancel the
    // bounce.
    velocity.y = std::fabs(35.0f * step.y);
    step = Vec(0.0f, 0.0f);
    fall = Vec(0.0f, 0.0f);
    position.y = g;
}

// Tests the hero's touch first, then the magnet. It also runs during the collect animation, so the
// statistic is raised only when collected was not yet set.
void Coin::TouchAndMagnet(GameContext& game, float screenX, float dt)
{
    Player* hero = Player::GetCurrent();
    if (hero == nullptr)
        return;
    const Vec at = hero->GetPosition();
    if (kind != KindBag)
    {
        const float dx = screenX - at.x;
        // Shrinking dy stretches the touch area upwards and downwards: 1.25 times the radius for
        // coins and shards, 2.5 times for gems.
        float dy = (position.y - at.y) * 0.8f;
        if (kind == KindGem)
            dy *= 0.5f;
        // A COIN_RADIUS of 20 gives a radius of 30, or 15 once magnetised, so a pulled coin comes
        // closer before it is taken.
        int32_t radius = Truncate(Settings::COIN_RADIUS * 1.5f);
        if (magnetised)
            radius /= 2;
        const float r = static_cast<float>(radius);
        if (dx * dx + dy * dy < r * r && !rising)
        {
            if (!collected)
                UpdateCoinStats(source);
            collected = true;
            collectPosition = Vec(screenX, position.y);
        }
        else if (dx > 0.0f && step.x > 0.0f)
        {
            step.x *= 0.9f;
        }
    }
    if (collected)
        return;
    const float ex = screenX - at.x;
    const float ey = position.y - at.y;
    const float d2 = ex * ex + ey * ey;
    // Without a magnet the reach is 0 and no distance is below it, but a coin caught earlier stays
    // caught.
    const float reach = hero->HasMagnet() ? c_magnetReach : 0.0f;
    const bool inside = d2 < reach * reach;
    if (inside && !magnetised)
    {
        // The offset is kept relative to the hero, so the coin follows as the hero moves. The
        // random factor, 0.5 to 1.49, makes coins arrive at different times.
        pullOffset = Vec(ex, ey);
        pullFactor = static_cast<float>(CoinRoll() + 50) / 100.0f;
    }
    else if (!inside && !magnetised)
    {
        return;
    }
    magnetised = true;
    still = true;
    // Pull speed grows as the coin nears: about 160 units per second at 100 units and 320 at 50,
    // before the random factor. The added 1 prevents a division by zero at the hero's own
    // position.
    const float f = -16000.0f / (d2 + 1.0f);
    pullOffset.x += pullFactor * f * ex * dt;
    pullOffset.y += pullFactor * f * ey * dt;
    // The hero's x is a screen x, so the scroll is taken off to store a level x again.
    position = Vec(at.x + pullOffset.x - ScrollOffset(game), at.y + pullOffset.y);
}

// Advances the coin by one fixed step. Pausing is checked here only for the spin.
void Coin::Update(GameContext& game)
{
    const float dt = game.m_fixedStep;
    if (!launched)
        Launch(game);

    if (!game.IsPaused())
    {
        if (!still)
        {
            spinPhase += kind == KindShard ? 0.5f * spinSpeed : spinSpeed;
        }
        else if (stillDelay > 0.0f)
        {
            stillDelay -= dt;
        }
        else
        {
            spinPhase += 0.4f;
        }
    }

    const float screenX = position.x + ScrollOffset(game);
    const float halfWidth = static_cast<float>(Truncate(g_logicalWindowSize.width * 0.5f));
    const float halfHeight = static_cast<float>(Truncate(g_logicalWindowSize.height * 0.5f)) + 64.0f;
    // There is no limit on the right, because coins may still be waiting ahead of the screen. The
    // 64 unit margins let a coin leave fully before it is removed.
    onScreen = screenX >= -halfWidth - 64.0f && position.y >= -halfHeight && position.y <= halfHeight;
    if (!onScreen)
    {
        // An uncollected coin leaves the run counting nothing.
        Destroy();
        return;
    }

    // A rising coin gains dropIndex + 5 units a step on top of its own motion, so the coins of one
    // drop spread out. It follows the level's speed sideways and becomes collected 75 units above
    // collectPosition.
    if (rising)
    {
        if (position.y < collectPosition.y + 75.0f)
        {
            position.y += static_cast<float>(dropIndex + 5);
            position.x += LevelSpeed(game) * dt;
        }
        else
        {
            collected = true;
        }
    }

    if (!still && !collected)
    {
        // fall is in units per step and builds up gravity; velocity is in units per second. The
        // step uses the old fall, so gravity first shows one step after launch.
        step = Vec(fall.x + velocity.x * dt, fall.y + velocity.y * dt);
        fall.y -= Settings::HEAD_GRAVITY * dt;
        // The damping is per step, not per second, so the flight's shape depends on the length of
        // the fixed step.
        velocity.x *= 0.99f;
        velocity.y *= 0.99f;
        position.x += step.x;
        position.y += step.y;
    }

    Ground(game);
    if (kill)
        return;

    const Player* hero = Player::GetCurrent();
    const bool heroDown = hero != nullptr && hero->currentState == Player::StateDead && hero->lives > 0;
    // A caught coin follows the hero, so when the hero dies it is collected on the spot.
    if (hero != nullptr && magnetised && (hero->lives <= 0 || heroDown))
    {
        collected = true;
        collectPosition = Vec(position.x + ScrollOffset(game), position.y);
    }

    if (collected)
    {
        // The animation takes 16 or 32 steps, and Destroy on the last one adds to the totals.
        const int32_t steps = (kind == KindShard || kind == KindGem) ? c_collectStepsGem : c_collectStepsCoin;
        if (collectFrame < steps)
            ++collectFrame;
        if (collectFrame >= steps)
        {
            Destroy();
            return;
        }
    }

    if (heroDown)
        return;
    TouchAndMagnet(game, position.x + ScrollOffset(game), dt);
}

// Does nothing on a second call, so a pickup is added once. A coin that leaves the screen during
// its animation is already collected and still counts; a bag is traced but adds to no total.
void Coin::Destroy()
{
    if (kill)
        return;
    if (collected)
    {
        TraceRunEvent(RunEvent::Pickup, type, kind);
        switch (kind)
        {
        case KindGem:
            ++runTotals.gems;
            break;
        case KindShard:
            ++runTotals.shards;
            break;
        case KindCoin:
            ++runTotals.coins;
            GameSetAttr("tuteCoins", GameGetAttr("tuteCoins") + 1);
            if (!GetGameScreens().IsComponentAnimationPlaying("InGame@Coins", "bounce"))
                GetGameScreens().PlayComponentAnimation("InGame@Coins", "bounce", false);
            break;
        default:
            break;
        }
    }
    kill = true;
}

int32_t Coin::SpinFrame() const
{
    const int32_t phase = Truncate(spinPhase);
    // A still coin shows frame 0 for 34 of 41 phase units, then frames 1 to 7. At 0.4 a step the
    // cycle lasts about 102 steps.
    if (still && !magnetised)
    {
        const int32_t k = ((phase % 41) + 41) % 41;
        return k < 34 ? 0 : k - 33;
    }
    // The second modulus handles coins that spin backwards: phase -3 gives -3, then 5.
    return ((phase % 8) + 8) % 8;
}

namespace
{
// Made with the program: the name is longer than a string holds in place, and a bag is drawn every
// frame it is on screen.
const std::string s_bagFrameName = "jackpot_moneybag.png";

const std::string& BagFrameName()
{
    return s_bagFrameName;
}
} // namespace

void Coin::Draw(GameContext& game)
{
    if (!onScreen || !pTexture || !pShardTexture || !pGemTexture || !pSparkleTexture || !pSparkleTexture2)
        return;
    // The coin's x is a level x, like the chunks it lands on: it is drawn with the scroll and the
    // view's shake, recoil and stomp, and the transition's drop while that runs.
    const Level* level = LevelOf(game);
    Vec offsets = level != nullptr ? level->GetAllOffsets() : Vec(0.0f, 0.0f);
    if (Player::runRecord.transitionStarted)
        offsets.y += Player::runRecord.transitionOffset;
    // Rounding down puts the picture on whole units.
    const Vec at(std::floor(position.x + offsets.x), std::floor(position.y + offsets.y));
    const bool gemLike = kind == KindShard || kind == KindGem;
    if (collected)
    {
        GameSound* sound = game.GetGameSound();
        // The stored pointer marks that the pickup sound has been started, so it isn't started
        // again on each drawn frame.
        if (pickupSound == nullptr && sound != nullptr)
            pickupSound = gemLike ? sound->PlayEffect(c_soundGemPickup, 0)
                                  : sound->PlayEffect(c_soundPickupFirst + RandomMod(static_cast<float>(c_soundPickupLast - c_soundPickupFirst + 1)), 8);
        const int32_t steps = gemLike ? c_collectStepsGem : c_collectStepsCoin;
        // Spreads the four sparkle frames evenly: step 5 of 16 gives 20 / 16, frame 1.
        const int32_t frame = 4 * collectFrame / steps;
        AddFrame(game, c_coinLayerSparkle, gemLike ? pSparkleTexture2 : pSparkleTexture, at,
                 kind == KindShard ? 48.0f : 32.0f, frame, 4);
        return;
    }
    const int32_t frame = SpinFrame();
    switch (kind)
    {
    case KindBag:
        Kelm::SpriteFrame::AddToBatch(BagFrameName(), at, game.GetBatch(), c_layerCoin);
        break;
    case KindShard:
        AddFrame(game, c_layerCoin, pShardTexture, at, 32.0f, frame, 8);
        break;
    case KindGem:
        AddFrame(game, c_layerCoin, pGemTexture, at, 32.0f, frame, 8);
        break;
    default:
        AddFrame(game, c_layerCoin, pTexture, at, 16.0f, frame, 8);
        break;
    }
}

// Gives a 44 by 26 box in screen pixels, with y downwards and the origin at the top left. In a 480
// by 320 window a coin at screen x 40, y 20 gives left 269, top 153, right 313 and bottom 179.
GameRect Coin::GetCollisionRect()
{
    GameContext* game = GameContext::GetInstance();
    const float scroll = game != nullptr ? ScrollOffset(*game) : 0.0f;
    const int left = Truncate(g_logicalWindowSize.width * 0.5f) + Truncate(position.x + scroll - 11.0f);
    const int top = Truncate(13.0f - position.y) + Truncate(g_logicalWindowSize.height * 0.5f);
    return GameRect(top, left, top + 26, left + 44);
}

CoinDropRoll RollCoinDrop(const CoinDropInput& input)
{
    CoinDropRoll roll;
    const int32_t lo = Truncate(input.bigHead ? Settings::COIN_MONSTER_BIG_MIN : Settings::COIN_MONSTER_MIN);
    const int32_t hi = Truncate(input.bigHead ? Settings::COIN_MONSTER_BIG_MAX : Settings::COIN_MONSTER_MAX);
    (void)MathHelper::mt.genrand_int31();
    int32_t n = lo;
    // With limits 1 and 2 the modulus is 2 and the result 1 or 2. The span is worked out in 64
    // bits so that wide limits can't overflow; equal or reversed limits give lo.
    if (hi > lo)
        n = lo + static_cast<int32_t>(MathHelper::mt.genrand_int32() % static_cast<uint32_t>(static_cast<int64_t>(hi) - lo + 1));

    const int weapon = input.weaponType;
    const bool onBike = weapon == c_weaponBike;
    float m = 1.0f;
    if (weapon == 6 || (input.specialAmmo && weapon != c_weaponJetpack && !onBike))
        m = 1.5f;
    // Replaces the 1.5 instead of multiplying it, so this weapon gives 1.2 even with special
    // ammunition.
    if (weapon == 2)
        m = 1.2f;
    const bool fewMonsters = Settings::MONSTER_MULTIPLIER < 4.0f;
    if (!onBike && fewMonsters && input.collectCoins && Settings::SKY_MODE == 0.0f && Settings::START_CRATE != 3.0f)
        n = hi;
    // Comes after the stomp rule and overrides the count: the minimum normally, nothing once
    // MONSTER_MULTIPLIER is 4 or more.
    if (onBike)
        n = fewMonsters ? lo : 0;
    if (Settings::FORCE_WEAPON == 5.0f && CoinRoll() < 50)
        n = 0;

    m *= Settings::COIN_MULTIPLIER * input.heroMultiplier;
    int32_t count = n;
    if (m != 1.0f)
    {
        count = 0;
        // Whole units of the multiplier are sure; the fraction is a chance.
        for (int32_t i = 0; i < n; ++i)
        {
            // A multiplier of 2.5 tests 2.5, 1.5 and 0.5 for each coin. Rolls reach 0.99 at most,
            // so the first two always pass and the last passes half the time.
            for (float k = m; k > 0.0f; k -= 1.0f)
            {
                if (k > static_cast<float>(CoinRoll()) * 0.01f)
                    ++count;
            }
        }
    }
    roll.count = std::max(0, count);

    if (fewMonsters && weapon != c_weaponJetpack && !onBike)
    {
        // The chance grows by base squared over 100, in whole numbers: 18 gives 324 / 100 = 3 a
        // drop, reaching 21 on the seventh. Below 20 no roll is drawn.
        const int32_t base = Truncate(Settings::CRITICAL_COIN_CHANCE);
        Coin::criticalChance += static_cast<int32_t>(static_cast<int64_t>(base) * base / 100);
        if (Coin::criticalChance >= 20 && CoinRoll() < Coin::criticalChance)
        {
            Coin::criticalChance = 0;
            roll.critical = true;
        }
    }
    return roll;
}

int SpawnCoinDrop(GameContext& game, const _Vector2<float>& at, const CoinDropInput& input)
{
    // Rolled before NO_COINS is tested, so the critical chance and the generator advance even when
    // no coins are made.
    const CoinDropRoll roll = RollCoinDrop(input);
    if (Settings::NO_COINS != 0.0f)
        return 0;
    int made = 0;
    for (int32_t i = 0; i < roll.count; ++i)
    {
        Actor* actor = ActorManager::Create(Coin::c_actorType);
        if (actor == nullptr)
            break;
        Coin* coin = static_cast<Coin*>(actor);
        ActorTemplate from;
        // Must be set before Init, which reads it to choose the bag. The bag is left out of the
        // rise below because it has to land to give its contents.
        from.secondFlag = roll.critical && i == 0;
        coin->Init(&from);
        coin->position = at;
        if (input.collectCoins && !from.secondFlag)
        {
            coin->RiseAndCollect();
            // Init cleared this point, and Update measures the 75 unit rise from it.
            coin->collectPosition = at;
        }
        coin->dropIndex = i;
        ++made;
    }
    (void)game;
    return made;
}

// Call it after Init, which would undo all of it. The type test comes first because the cast is
// only valid for a coin.
void Coin::SetUpPatternCoin(Actor* actor, int column, float time, const char* name)
{
    if (actor == nullptr || actor->type != c_actorType)
        return;
    Coin* coin = static_cast<Coin*>(actor);
    coin->MakeStill();
    // Each column starts one phase unit ahead of the one before, so with equal delays its glint
    // comes 2.5 steps earlier. Set after MakeStill, which clears the phase.
    coin->spinPhase = static_cast<float>(column);
    coin->stillDelay = time > 0.0f ? time : 0.0f;
    coin->source = name != nullptr ? name : "";
}

// These numbers are not Coin::Kind values: 1 is gems here but a bag there. Unknown numbers give 0.
int Coin::RunCurrency(int kind)
{
    switch (kind)
    {
    case 0:
        return static_cast<int>(runTotals.coins);
    case 1:
        return static_cast<int>(runTotals.gems);
    case 2:
        return static_cast<int>(runTotals.shards);
    default:
        return 0;
    }
}
