#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/run/actors/actor.h"

#include <cstdint>
#include <string>

class GameContext;
class GameRect;
namespace Plinth
{
class PlinthSound;
class Texture2D;
} // namespace Plinth

// Every collectible of value in a run: a coin, a money bag, a gem shard or a gem. Pattern coins
// stand still and glint; a monster's coins are flung and bounce along the ground; a money bag
// bursts where it lands into bonus coins, a shard and now and then a gem. The hero collects what
// it touches and its magnet pulls coins in; values reach the run's totals when the collect
// animation ends, so a coin lost off the screen counts nothing.
class Coin : public Actor
{
public:
    static constexpr int32_t c_actorType = 33;
    enum Kind : int32_t
    {
        KindCoin = 0,
        KindBag = 1,
        KindShard = 2,
        KindGem = 3,
    };
    // Steps of the collect animation: coins and bags, then shards and gems.
    static constexpr int32_t c_collectStepsCoin = 16;
    static constexpr int32_t c_collectStepsGem = 32;
    // How far a magnet reaches, in units.
    static constexpr float c_magnetReach = 100.0f;

    Coin();
    ~Coin() override;

    static void LoadContent();
    static void UnloadContent();

    // firstFlag: flung in a random direction; secondFlag: a money bag from a monster.
    void Init(ActorTemplate* actorTemplate) override;
    void Destroy() override;
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    GameRect GetCollisionRect() override;

    void MakeStill();
    // A coin of a picture the level lays: still until the picture arrives on screen, its glint
    // phase set by its column so that the glint sweeps along a row. Nothing for another actor.
    static void SetUpPatternCoin(Actor* actor, int column, float time, const char* name);
    // Counts the coin now and lets it rise into the hero's count (a stomped monster's coins).
    void RiseAndCollect();

    // "monster", "bag" or a pattern's name; the HUD's text shows the three counts.
    static void UpdateCoinStats(const std::string& fromSource);
    static void ResetCoinStats();

    // What collected coins have added to the run, raised when their animation ends.
    struct RunTotals
    {
        int32_t coins = 0;
        int32_t shards = 0;
        int32_t gems = 0;
    };
    static RunTotals runTotals;
    // One of the run's totals by kind (0 coins, 1 gems, 2 shards), which the play state banks.
    static int RunCurrency(int kind);
    static int32_t monsterCoinsCollected;
    static int32_t bagCoinsCollected;
    static int32_t patternCoinsCollected;
    // The HUD's "(monster:bag:pattern)" text as last written.
    static std::string coinsCollectedText;
    // The chance of a money bag that each monster's drop builds up; kept between drops.
    static int32_t criticalChance;

    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pShardTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pGemTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pSparkleTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pSparkleTexture2;

    bool bonus = false;
    std::string source = "monster";
    // Units per second, y up.
    _Vector2<float> velocity;
    _Vector2<float> step;
    _Vector2<float> fall;
    int32_t bounceSound = 113;
    bool launched = false;
    bool fling = false;
    bool critical = false;
    int32_t kind = KindCoin;
    bool collected = false;
    bool still = false;
    float stillDelay = 0.0f; // seconds
    bool magnetised = false;
    float pullFactor = 0.0f;
    int32_t dropIndex = 0;
    float spinPhase = 0.0f;
    float spinSpeed = 0.0f;
    bool bounced = false;
    int32_t collectFrame = 0;
    bool rising = false;
    _Vector2<float> collectPosition;
    _Vector2<float> pullOffset;
    Plinth::PlinthSound* pickupSound = nullptr;

    // The spin frame of 8 the coin shows now.
    int32_t SpinFrame() const;

private:
    void Launch(GameContext& game);
    void Burst(GameContext& game, float screenX);
    void Ground(GameContext& game);
    void TouchAndMagnet(GameContext& game, float screenX, float dt);
};

// What a dying monster's coin drop depends on.
struct CoinDropInput
{
    bool bigHead = false;
    // A stomped or run-over monster: its coins rise straight into the count.
    bool collectCoins = false;
    int32_t weaponType = 0;
    bool specialAmmo = false;
    // The hero's own coin multiplier.
    float heroMultiplier = 1.0f;
};

struct CoinDropRoll
{
    int32_t count = 0;
    // The first coin is a money bag.
    bool critical = false;
};

// The number of coins a monster drops and whether the first is a money bag; builds up and resets
// Coin::criticalChance. Draws from the shared gameplay generator.
CoinDropRoll RollCoinDrop(const CoinDropInput& input);
// The drop made: the rolled coins created at the point (rising into the count when collectCoins
// is set, except a money bag). The number of coins made.
int SpawnCoinDrop(GameContext& game, const _Vector2<float>& at, const CoinDropInput& input);
