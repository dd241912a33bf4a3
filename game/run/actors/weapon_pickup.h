#pragma once

#include "engine/core/smart_ptr.h"
#include "game/core/game_rect.h"
#include "game/run/actors/actor.h"

#include <cstdint>

class GameContext;
namespace Plinth
{
class File;
class Texture2D;
} // namespace Plinth

// The crate the level stands on the ground during a run: a weapon or vehicle, the coin magnet or
// the bubble. The hero breaks it by touching it and gets what it holds; the pieces fly, bounce and
// go 1200 ms later, even off the screen. An unopened crate that scrolls past the left edge goes.
class WeaponPickup : public Actor
{
public:
    static constexpr int32_t c_actorType = ActorWeaponPickup;
    static constexpr int32_t c_contentNone = -1;
    static constexpr int32_t c_contentMagnet = 10;
    static constexpr int32_t c_contentBubble = 11;
    static constexpr int c_fragmentCount = 16;
    static constexpr float c_breakTime = 1200.0f;
    static constexpr size_t c_recordSize = 16;

    struct Fragment
    {
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        float rotation = 0.0f;
        float velocityX = 0.0f;
        float velocityY = 0.0f;
        float damping = 0.97f;
        // 1 turns one way, 255 the other (and draws mirrored).
        uint8_t spin = 1;
        uint8_t picture = 0;
        bool active = false;
    };

    WeaponPickup();
    ~WeaponPickup() override;

    static void LoadContent();
    static void UnloadContent();
    // A new run: no crate taken or missed yet.
    static void ResetPickupType();
    // The level's crates, by the actor it created: the Init below (false when the actor is not a
    // crate), the start reward's mark (before the Init), and what the crate holds (10 magnet, 11
    // bubble, others weapons; none for another actor).
    static bool InitCrate(Actor* crate, bool powerUp);
    static void MarkStartCrate(Actor* crate);
    static int GetCrateContent(const Actor* crate);
    // A run is loaded: the crates forget the last one taken or missed, and the run's pickup facts
    // start again.
    static void ResetRun();

    // A crate placed during the run: a power-up from the level's list, else a vehicle by the
    // tuned chances. False (and the crate removes itself) when it has nothing to hold or what it
    // would hold may not appear now.
    bool Init(bool powerUp);
    // The start crate's content; the template is not read.
    void Init(ActorTemplate* actorTemplate) override;
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    void Destroy() override {}
    bool SaveState(Plinth::File* file) override;
    bool LoadState(Plinth::File* file) override;
    void WriteRecord(uint8_t (&record)[c_recordSize]) const;

    bool CollidingWithPlayer(GameContext& game);
    bool CollidingWithGround(const _Vector2<float>& point, GameContext& game);

    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pMagnet;
    static Plinth::SmartPtr<Plinth::Texture2D> pIncredibubble;
    static Plinth::SmartPtr<Plinth::Texture2D> pBike;
    static Plinth::SmartPtr<Plinth::Texture2D> pSparkle;
    static Plinth::SmartPtr<Plinth::Texture2D> pArrow;
    static Plinth::SmartPtr<Plinth::Texture2D> pFrag[4];
    // The content of the last crate taken or missed (-1 after a reset), and whether one was taken.
    static int32_t lastContent;
    static bool lastTaken;

    bool startCrate = false;
    GameRect heroBox;
    GameRect crateBox;
    int32_t broken = 0;
    int32_t content = c_contentNone;
    float breakTimer = 0.0f;
    float arrowPhase = 0.0f;
    Fragment fragments[c_fragmentCount];

private:
    // The vehicle rules of both kinds of crate, with one roll.
    void ChooseVehicle(GameContext* game, int32_t roll);
    void Take(GameContext& game);
    void Break(GameContext& game);
};
