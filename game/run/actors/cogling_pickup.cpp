/*
 * Runs a floating collectible from its first glitter to its last faded frame. Init puts it on the
 * run record as in play, and Update then handles view, sparkle, magnet and touch in that order.
 * The touch sets collected, which sends later updates into a branch that only starts and moves the
 * hit effect. Draw reads the same flag and itself lowers fade, so the fading runs by drawn frames
 * and not by time. Destroy takes the pickup off the record and marks it for removal.
 */
#include "game/run/actors/cogling_pickup.h"

#include "engine/render/texture.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_utilities.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/game_economy.h"
#include "game/run/actors/pickup_effects.h"
#include "game/run/actors/pickup_support.h"
#include "game/run/actors/player.h"

#include <cmath>

Plinth::SmartPtr<Plinth::Texture2D> CoglingPickup::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> CoglingPickup::pGlow;

namespace
{
constexpr float c_pi = 3.14159265358979323846f;
constexpr int c_soundActivate = 181;
constexpr int c_layerPickup = 7;
constexpr int c_layerSparkle = 12;
constexpr int c_layerHitEffect = 13;
} // namespace

CoglingPickup::CoglingPickup() : FloatingPickup(c_actorType) {}

CoglingPickup::~CoglingPickup() = default;

void CoglingPickup::LoadContent()
{
    pTexture = LoadTexture2D("textures/CoglingPickup.tex");
    pGlow = LoadTexture2D("textures/Coglingpickup_verticalglow.tex");
}

void CoglingPickup::UnloadContent()
{
    pTexture = pGlow = Plinth::SmartPtr<Plinth::Texture2D>();
}

void CoglingPickup::Init(ActorTemplate*)
{
    frame = 0;
    frameTimer = 0.0f;
    collected = false;
    effectStarted = false;
    pulled = false;
    pullOffset = PickupSupport::Vec(0.0f, 0.0f);
    fade = 1.0f;
    // The number from the run record gives each pickup its own hit effect, for example
    // "coglingPickup_3". The sparkle has one fixed name, so it is shared by whichever pickup is in
    // play.
    emitterName =
        "coglingPickup_" + std::to_string(PickupRunRecord::TakeEmitterNumber(PickupRunRecord::nextCoglingEmitter));
    PickupRunRecord::current.coglingInPlay = true;
    // Without a game instance the sparkle is not started here; Update starts it when it finds none
    // running.
    if (GameContext* game = GameContext::GetInstance())
        StartSparkle(*game);
}

void CoglingPickup::StartSparkle(GameContext& game)
{
    const PickupSupport::Vec at = DrawnPosition(game);
    PickupEffects::Add(c_sparkleName, "cogling_sparkles", c_layerSparkle, PickupSupport::Vec(at.x - 5.0f, at.y), PickupSupport::Vec(1.0f, 0.0f), 0.35f,
                       true);
}

void CoglingPickup::Destroy()
{
    PickupRunRecord::current.coglingInPlay = false;
    PickupEffects::Stop(c_sparkleName);
    kill = true;
}

void CoglingPickup::Update(GameContext& game)
{
    bool leftBehind = false;
    if (!UpdateView(game, collected, leftBehind))
    {
        PickupEffects::Stop(c_sparkleName);
        // An uncollected pickup out of view does nothing more this step, and is destroyed if it
        // was left behind. A collected one carries on below, so that its hit effect still starts
        // and follows it.
        if (!collected)
        {
            if (leftBehind)
                Destroy();
            return;
        }
    }
    if (collected)
    {
        const PickupSupport::Vec at = DrawnPosition(game);
        // The touch comes at the end of an update, so the effect starts one update later. The flag
        // keeps it to a single start; after that it is only moved.
        if (!effectStarted)
        {
            PickupEffects::Add(emitterName, "cogling_hit", c_layerHitEffect, at, PickupSupport::Vec(std::cos(c_pi), std::sin(c_pi)),
                               0.25f, false);
            effectStarted = true;
            PickupRunRecord::current.coglingCollected = true;
        }
        else
        {
            PickupEffects::Move(emitterName, at);
        }
        // Leaving here keeps a collected pickup away from the touch test, so it cannot be counted
        // twice.
        return;
    }
    if (PickupEffects::IsRunning(c_sparkleName))
    {
        const PickupSupport::Vec at = DrawnPosition(game);
        PickupEffects::Move(c_sparkleName, PickupSupport::Vec(at.x - 5.0f, at.y));
    }
    else
    {
        // Also brings the glitter back after it was stopped for being out of view.
        StartSparkle(game);
    }
    Player* hero = PickupSupport::HeroOf(game);
    if (hero == nullptr)
        return;
    UpdateMagnet(game, *hero);
    if (CollidingWithPlayer(game))
    {
        collected = true;
        PickupSupport::PlayEffect(game, c_soundActivate);
        Collect();
    }
}

GameRect CoglingPickup::GetCollisionRect()
{
    GameContext* game = GameContext::GetInstance();
    const float scroll = game != nullptr ? PickupSupport::ScrollOffset(*game) : 0.0f;
    // Turns level coordinates, y up, into a screen box 28 wide and 46 high, y down. With half
    // sizes of 240 and 160, position (100, 30) and scroll -60, top is -15 + 160 - 32 = 113 and
    // left is 240 + 25 + 18 = 283.
    const int top = TruncateToInt(15.0f - position.y) + PickupSupport::HalfHeight() - 32;
    const int left = PickupSupport::HalfWidth() + TruncateToInt(position.x + scroll - 15.0f) + 18;
    collisionRect.Set(top, left, top + 46, left + 28);
    return collisionRect;
}

bool CoglingPickup::CollidingWithPlayer(GameContext& game)
{
    Player* hero = PickupSupport::HeroOf(game);
    if (hero == nullptr)
        return false;
    heroBox = hero->GetCollisionRect();
    pickupBox = GetCollisionRect();
    return heroBox.Intersect(pickupBox);
}

void CoglingPickup::Collect()
{
    // Each call adds one to the count, so it must run once per pickup; Update sets collected
    // before calling it.
    GameIncrementCoglingCount();
    GetGameScreens().FireComponentTrigger(".InGame", "CollectCogling");
    PickupEffects::Stop(c_sparkleName);
    GamePostAnalyticsEvent("cogling_pickup", 1);
}

void CoglingPickup::Draw(GameContext& game)
{
    if (!onScreen || (collected && (pulled || fade <= 0.0f)))
        return;
    const Plinth::SmartPtr<Kelm::SpriteFrame> picture =
        Singleton<Kelm::SpriteFrameCache>::Create()->spriteFrameByName("rivetkin-bot.png");
    if (!picture || !picture->m_texture)
        return;
    float alpha = 1.0f;
    if (collected)
    {
        // Taken by touch, it fades where it was; taken under the magnet it is already inside the
        // hero and shows no more.
        alpha = fade;
        // Lowered after alpha is taken, so the first frame is drawn at full strength and the fade
        // lasts about twenty frames.
        fade -= 0.05f;
    }
    // The clamped value becomes a byte for the top of the colour, over plain white: 0.95 gives
    // 242.
    const uint32_t a = static_cast<uint32_t>(std::lround(std::fmin(std::fmax(alpha, 0.0f), 1.0f) * 255.0f));
    const float width = picture->m_rect.x1 - picture->m_rect.x0;
    const float height = picture->m_rect.y1 - picture->m_rect.y0;
    PickupSupport::AddQuad(game, c_layerPickup, picture->m_texture, DrawnPosition(game), 0.55f * width, 0.55f * height,
            picture->m_uFrom, picture->m_uTo, picture->m_vFrom, picture->m_vTo, 0.0f, Colour((a << 24) | 0x00FFFFFFu));
}
