/*
 * Carries a floating heart from its placement in the level to the effect shown once it is taken.
 * Update clamps and culls it through UpdateView, lets UpdateMagnet draw it in, then tests the
 * boxes; Take grants the lives, and later updates start and move the named effect instead. Init
 * must come before the first Update, since it clears the flags that choose between these phases.
 * Positions are relative to the level, so the scroll offset is added before comparing them with
 * the hero or the screen edges.
 */
#include "game/run/actors/heart_pickup.h"

#include "engine/core/file.h"
#include "engine/render/texture.h"
#include "game/core/game_context.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/settings.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/game_services.h"
#include "game/run/actors/pickup_effects.h"
#include "game/run/actors/pickup_support.h"
#include "game/run/actors/player.h"

#include <algorithm>
#include <cmath>

Plinth::SmartPtr<Plinth::Texture2D> HeartPickup::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> HeartPickup::pGlow;

namespace
{
constexpr float c_heartPickupPi = 3.14159265358979323846f;
constexpr int c_soundExtraLife = 53;
constexpr int c_heartPickupLayerPickup = 7;
constexpr int c_heartPickupLayerHitEffect = 13;
const Colour c_heartPickupWhite(0xFFFFFFFFu);
} // namespace

// FloatingPickup

bool FloatingPickup::UpdateView(GameContext& game, bool taken, bool& leftBehind)
{
    const float top = g_logicalWindowSize.height * 0.5f - 16.0f;
    if (position.y > top)
        position.y = top;
    const float c = position.x + PickupSupport::ScrollOffset(game);
    const float limit = static_cast<float>(PickupSupport::HalfWidth()) + 64.0f;
    leftBehind = c < -limit;
    if (c >= -limit && c <= limit)
    {
        onScreen = true;
        frameTimer -= game.m_fixedStep * 1000.0f;
        if (frameTimer <= 0.0f)
        {
            frameTimer = c_frameTime;
            frame = (frame + 1) % 8;
        }
        return true;
    }
    // A taken pickup keeps onScreen set even out of view, while one not yet taken loses it and
    // Draw skips it.
    onScreen = taken;
    return false;
}

void FloatingPickup::UpdateMagnet(GameContext& game, Player& hero)
{
    const float scroll = PickupSupport::ScrollOffset(game);
    const PickupSupport::Vec at = hero.GetPosition();
    const float dx = position.x + scroll - at.x;
    const float dy = position.y - at.y;
    const float d2 = dx * dx + dy * dy;
    // Reach is needed only to start the pull: once pulled is set, the pickup keeps coming even if
    // the magnet runs out or the hero moves away.
    if (!pulled && !(hero.HasMagnet() && d2 < c_magnetReach * c_magnetReach))
        return;
    // The offset from the hero is seeded once, before pulled is set. From then on it is the offset
    // that shrinks, so the pickup also follows the hero's own movement.
    if (!pulled)
        pullOffset = PickupSupport::Vec(dx, dy);
    pulled = true;
    // The pull speed is about 24000 / distance: 240 units a second at 100 units, 480 at 50. The
    // added 1 keeps the division finite when the pickup is exactly on the hero.
    const float f = -24000.0f / (d2 + 1.0f) * game.m_fixedStep;
    pullOffset.x += dx * f;
    pullOffset.y += dy * f;
    position = PickupSupport::Vec(at.x + pullOffset.x - scroll, at.y + pullOffset.y);
}

_Vector2<float> FloatingPickup::DrawnPosition(GameContext& game) const
{
    const PickupSupport::Vec offsets = PickupSupport::DrawOffsets(game);
    return PickupSupport::Vec(position.x + offsets.x, position.y + offsets.y);
}

// HeartPickup

HeartPickup::HeartPickup() : FloatingPickup(c_actorType) {}

HeartPickup::~HeartPickup() = default;

void HeartPickup::LoadContent()
{
    pTexture = LoadTexture2D("textures/heartPickup.tex");
    pGlow = LoadTexture2D("textures/Heartpickup_verticalglow.tex");
}

void HeartPickup::UnloadContent()
{
    pTexture = pGlow = Plinth::SmartPtr<Plinth::Texture2D>();
}

void HeartPickup::Init(ActorTemplate*)
{
    frame = 0;
    frameTimer = 0.0f;
    collected = 0;
    effectStarted = false;
    pulled = false;
    pullOffset = PickupSupport::Vec(0.0f, 0.0f);
    pulse = 0.0f;
    // The numbers wrap after 9, so a tenth heart in a row shares its effect name with the first.
    emitterName = "heartPickup_" + std::to_string(PickupRunRecord::TakeEmitterNumber(PickupRunRecord::nextHeartEmitter));
}

void HeartPickup::Destroy()
{
    kill = true;
}

void HeartPickup::Update(GameContext& game)
{
    bool leftBehind = false;
    // UpdateView stands first in the condition so that it runs for taken hearts too. Those carry
    // on when out of view, because their effect still has to start and follow; an untaken heart
    // off to the right just waits.
    if (!UpdateView(game, collected != 0, leftBehind) && collected == 0)
    {
        if (leftBehind)
            kill = true;
        return;
    }
    if (collected != 0)
    {
        const PickupSupport::Vec at = DrawnPosition(game);
        if (!effectStarted)
        {
            PickupEffects::Add(emitterName, "heart_hit", c_heartPickupLayerHitEffect, at, PickupSupport::Vec(std::cos(c_heartPickupPi), std::sin(c_heartPickupPi)), 0.5f,
                               false);
            effectStarted = true;
        }
        else
        {
            PickupEffects::Move(emitterName, at);
        }
        return;
    }
    Player* hero = PickupSupport::HeroOf(game);
    if (hero == nullptr)
        return;
    // The pull comes before the contact test, so a heart drawn onto the hero is taken in the same
    // step.
    UpdateMagnet(game, *hero);
    if (CollidingWithPlayer(game))
        Take(game, *hero);
}

bool HeartPickup::CollidingWithPlayer(GameContext& game)
{
    Player* hero = PickupSupport::HeroOf(game);
    if (hero == nullptr)
        return false;
    const PickupSupport::Vec at = hero->GetPosition();
    const int heroTop = TruncateToInt(16.0f - at.y) + PickupSupport::HalfHeight();
    // Turns coordinates measured from the screen centre into box coordinates measured from the
    // left edge. With a HalfWidth of 240 and the hero at x = -100, left is -116 + 240 = 124 and
    // right is 156.
    const int heroLeft = TruncateToInt(at.x - 16.0f) + PickupSupport::HalfWidth();
    heroBox.Set(heroTop, heroLeft, heroTop + 32, heroLeft + 32);
    const int top = TruncateToInt(15.0f - position.y) + PickupSupport::HalfHeight();
    const int left = PickupSupport::HalfWidth() + TruncateToInt(position.x + PickupSupport::ScrollOffset(game) - 15.0f);
    pickupBox.Set(top, left, top + 30, left + 30);
    return heroBox.Intersect(pickupBox);
}

void HeartPickup::Take(GameContext& game, Player& hero)
{
    ++PickupRunRecord::current.heartsTaken;
    collected = 1;
    const int h = hero.lives;
    // The outer max keeps a heart from costing lives: 14 lives with a level maximum of 12 stay 14,
    // while 5 lives become min(15, 12) = 12.
    const int n = std::max(h, std::min(h + 10, game.GetServices().GetMaxLivesByLevel(0)));
    // Raised from n before the hero's cap applies, and never lowered here: with n = 12 and a cap
    // of 8 the setting becomes 12 but the hero has 8.
    if (Settings::HEART_COUNT < static_cast<float>(n))
        Settings::HEART_COUNT = static_cast<float>(n);
    hero.lives = hero.runLives = std::min(hero.livesCap, n);
    hero.PickupHeart();
    PickupSupport::PlayEffect(game, c_soundExtraLife);
}

float HeartPickup::PulseScale(float pulse)
{
    if (pulse >= 0.3f)
        return 1.0f;
    // Two full sine waves fit into the first 0.3 s while their height fades to nothing. At t =
    // 0.125 the scale peaks at 1 + 0.25 * 0.875, about 1.22, and at t = 0.375 it dips to about
    // 0.84.
    const float t = pulse / 0.3f;
    return 1.0f + 0.25f * (1.0f - t) * std::sin(t * 4.0f * c_heartPickupPi);
}

void HeartPickup::Draw(GameContext& game)
{
    // Advances ahead of the visibility test, so the throb keeps its rhythm while the heart is
    // hidden. The wrap at 0.6 causes no jump, since the scale is 1 at both ends.
    pulse += game.m_fixedStep;
    const float scale = PulseScale(pulse);
    if (pulse >= 0.6f)
        pulse = 0.0f;
    if (!pTexture || !pGlow || !onScreen || collected != 0)
        return;
    const Plinth::SmartPtr<Kelm::SpriteFrame> picture =
        Singleton<Kelm::SpriteFrameCache>::Create()->spriteFrameByName("heart_sml.png");
    if (!picture || !picture->m_texture)
        return;
    const float width = picture->m_rect.x1 - picture->m_rect.x0;
    const float height = picture->m_rect.y1 - picture->m_rect.y0;
    PickupSupport::Vec at = DrawnPosition(game);
    at.x -= width / 4.0f;
    PickupSupport::AddQuad(game, c_heartPickupLayerPickup, picture->m_texture, at, scale * 0.65f * width, scale * 0.65f * height, picture->m_uFrom,
            picture->m_uTo, picture->m_vFrom, picture->m_vTo, 0.0f, c_heartPickupWhite);
}

bool HeartPickup::SaveState(Plinth::File* file)
{
    if (file == nullptr)
        return false;
    uint8_t record[c_recordSize] = {};
    // The layout is collected at byte 0, x at 4 and y at 8; LoadState must read the same offsets.
    PickupSupport::PutInt(record, collected);
    PickupSupport::PutFloat(record + 4, position.x);
    PickupSupport::PutFloat(record + 8, position.y);
    return file->Write(record, static_cast<unsigned>(c_recordSize));
}

bool HeartPickup::LoadState(Plinth::File* file)
{
    if (file == nullptr)
        return false;
    uint8_t record[c_recordSize] = {};
    // Fields are assigned only after the whole record has been read, so a failed read leaves the
    // heart as it was.
    if (!file->Read(record, static_cast<unsigned>(c_recordSize)))
        return false;
    collected = PickupSupport::GetInt(record);
    position = PickupSupport::Vec(PickupSupport::GetFloat(record + 4), PickupSupport::GetFloat(record + 8));
    return true;
}
