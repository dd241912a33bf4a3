/*
 * Runs a short-lived bolt that stays at the hero's hand, darkens the level and hurts what lies
 * along its range. Init takes its numbers from a WeaponInfo; Update then ages it, sets the tint
 * and hands a damage box to ActorManager until its life is up. Draw works from the same hand
 * position but adds the view's offsets, and lays the bolt out in pieces. The hero's current damage
 * multiplier picks the powered look and the taller box. The start, end and powered textures are
 * static and need LoadContent first, while the normal body texture belongs to each bolt.
 */
#include "game/run/actors/lightning_bolt.h"

#include "engine/core/file.h"
#include "engine/render/display_manager.h"
#include "engine/render/texture.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_world.h"
#include "game/run/actors/player.h"
#include "game/run/actors/record_fields.h"
#include "game/run/actors/weapon.h"
#include "game/run/level.h"

#include <cmath>
#include <cstring>

Plinth::SmartPtr<Plinth::Texture2D> Lightning::pStart;
Plinth::SmartPtr<Plinth::Texture2D> Lightning::pEnd;
Plinth::SmartPtr<Plinth::Texture2D> Lightning::pStart_2;
Plinth::SmartPtr<Plinth::Texture2D> Lightning::pEnd_2;
Plinth::SmartPtr<Plinth::Texture2D> Lightning::pTexture_2;
// In degrees, from 0 up to but not including 360. Draw moves it on, so the pulse follows drawn
// frames and not updates, and all bolts share it.
float Lightning::s_pulsePhase = 0.0f;

namespace
{
constexpr float c_lightningBoltDegrees = 3.14159265358979323846f / 180.0f;
// The start frame moves half a frame a shot and comes round before it would reach a fifth frame.
constexpr float c_phaseStep = 0.5f;
constexpr float c_phaseWrap = 3.9f;
constexpr int c_darkest = 64;

using ActorWorld::LevelOf;
using ActorWorld::Plus;

// Expects 0 to 255, since a larger value would spill into the next channel. 64 gives 0xFF404040.
Colour Grey(int grey)
{
    return Colour(0xFF000000u | (static_cast<uint32_t>(grey) << 16) | (static_cast<uint32_t>(grey) << 8) |
                  static_cast<uint32_t>(grey));
}

using RecordFields::GetFloat;
using RecordFields::GetWord;
using RecordFields::PutFloat;
using RecordFields::PutWord;

// The shake, recoil and stomp the level adds to what the hero holds.
_Vector2<float> ViewOffsets(GameContext& game)
{
    // Offsets add up when several effects run at once, and without a level the result is zero.
    _Vector2<float> offset(0.0f, 0.0f);
    const Level* level = LevelOf(game);
    if (level == nullptr)
        return offset;
    if (level->IsShaking())
        offset = Plus(offset, level->ShakeOffset());
    if (level->IsRecoiling())
        offset = Plus(offset, level->RecoilOffset());
    if (level->IsStomping())
        offset = Plus(offset, level->StompOffset());
    return offset;
}
} // namespace

Lightning::Lightning() : AttackBase(c_actorType) {}

void Lightning::LoadContent()
{
    pStart = LoadTexture2D("textures/effect_lightiningbeamstart.tex");
    pEnd = LoadTexture2D("textures/effect_lightiningbeamend.tex");
    pStart_2 = LoadTexture2D("textures/effect_lightiningbeamstart_2.tex");
    pEnd_2 = LoadTexture2D("textures/effect_lightiningbeamend_2.tex");
    pTexture_2 = LoadTexture2D("textures/effect_lightiningbeam_2.tex");
}

// Drops the shared textures only. A live bolt keeps its own bodyTexture until Destroy.
void Lightning::UnloadContent()
{
    pStart = Plinth::SmartPtr<Plinth::Texture2D>();
    pEnd = Plinth::SmartPtr<Plinth::Texture2D>();
    pStart_2 = Plinth::SmartPtr<Plinth::Texture2D>();
    pEnd_2 = Plinth::SmartPtr<Plinth::Texture2D>();
    pTexture_2 = Plinth::SmartPtr<Plinth::Texture2D>();
}

void Lightning::Init(ActorTemplate* actorTemplate)
{
    // The context is cast without a check, so a template passed here must carry a WeaponInfo or
    // null. With null the bolt keeps its earlier numbers but still restarts its age.
    const WeaponInfo* weapon =
        actorTemplate != nullptr ? static_cast<const WeaponInfo*>(actorTemplate->context) : nullptr;
    if (weapon != nullptr)
    {
        bodyTexture = weapon->effect;
        effectDisplayLife = weapon->effectDisplayLife;
        life = weapon->life;
        // Counted in updates, whereas life is compared with an age in milliseconds.
        damageCounter = weapon->damageDuration;
        range = weapon->range;
        spawnOffset = _Vector2<float>(weapon->spawnOffsetX, weapon->spawnOffsetY);
        weaponType = weapon->type;
    }
    age = 0.0f;
    // Carries over from shot to shot instead of restarting. From 0 it goes 0.5, 1.0 and so on to
    // 3.5, and the next step makes 4.0, which wraps to 0, so each frame starts two shots in a row.
    framePhase += c_phaseStep;
    if (framePhase >= c_phaseWrap)
        framePhase = 0.0f;
    AttackBase::Init(actorTemplate);
}

void Lightning::Destroy()
{
    bodyTexture = Plinth::SmartPtr<Plinth::Texture2D>();
}

// Asked afresh at each draw and damage box, so a bolt can change its look while it lives. A
// multiplier of exactly 1, or no hero, means the normal look.
bool Lightning::IsPowered()
{
    const Player* hero = Player::GetCurrent();
    return hero != nullptr && hero->damageMultiplier > 1.0f;
}

void Lightning::Update(GameContext& game)
{
    if (kill)
        return;
    age += game.m_fixedStep * 1000.0f;
    // From 255 the level goes to 191, 127 and then 64, where it stays.
    darkness -= 64;
    if (darkness < c_darkest + 1)
        darkness = c_darkest;
    // Keeps a value that came in from a loaded record within what Grey can take.
    if (darkness > 255)
        darkness = 255;
    if (Level* level = LevelOf(game))
        level->SetTint(Grey(darkness));
    if (age >= life)
    {
        // The hero is told to let go of the bolt in the same update that kills it, and returning
        // here means that update does no damage.
        kill = true;
        if (Player* hero = Player::GetCurrent())
            hero->ClearProjectile(this);
        return;
    }
    UpdateWeaponDamage(game);
}

// Positions count upwards from the middle of the window and the box downwards from its top, hence
// the subtraction. In a 480 by 320 window, with the hand at 0,0 and a range of 200, the normal box
// has top 128, left 224, bottom 192 and right 440. It starts 16 behind the hand, and view offsets
// are left out, so a shake does not move what gets hurt.
GameRect Lightning::DamageBox() const
{
    const Player* hero = Player::GetCurrent();
    const _Vector2<float> at = hero != nullptr ? hero->GetPosition() : position;
    const int height = IsPowered() ? 76 : 64;
    const int left = TruncateToInt(g_logicalWindowSize.width * 0.5f) + TruncateToInt(at.x + spawnOffset.x);
    const int top = TruncateToInt(g_logicalWindowSize.height * 0.5f - (at.y + spawnOffset.y) -
                                  static_cast<float>(height) * 0.5f);
    return GameRect(top, left - 16, top + height, TruncateToInt(static_cast<float>(left) + range));
}

void Lightning::UpdateWeaponDamage(GameContext& game)
{
    // A negative counter means no damage. Zero is not counted down and hurts on each update of the
    // bolt's life. A counter of 2.5 runs through 1.5, 0.5 and -0.5, so it hurts for three updates.
    if (damageCounter < 0.0f)
        return;
    if (damageCounter > 0.0f)
        damageCounter -= 1.0f;
    // Worked out anew each time because the hero may have moved since the last update.
    collisionRect = DamageBox();
    ActorManager::CollidingWith(game, this, &collisionRect);
}

void Lightning::Draw(GameContext& game)
{
    Batch* batch = game.GetBatch();
    if (batch == nullptr || kill)
        return;
    s_pulsePhase += 90.0f;
    if (s_pulsePhase >= 360.0f)
        s_pulsePhase -= 360.0f;
    const bool powered = IsPowered();
    // Four draws make one pulse, with heights of 64, 57.6, 51.2 and 57.6, or 76.8 at the crest
    // when powered.
    const float height = (std::sin(s_pulsePhase * c_lightningBoltDegrees) * 0.1f + 0.9f) * 64.0f * (powered ? 1.2f : 1.0f);

    const Player* hero = Player::GetCurrent();
    const _Vector2<float> hand = hero != nullptr ? hero->GetPosition() : position;
    const _Vector2<float> anchor = Plus(Plus(hand, spawnOffset), ViewOffsets(game));

    // Places a piece by its centre, so index 0 covers the first 32 from the anchor. A missing
    // texture leaves a gap, because the caller's index moves on regardless.
    const auto piece = [&](const Plinth::SmartPtr<Plinth::Texture2D>& texture, int index, int frame)
    {
        if (!texture)
            return;
        const float u = static_cast<float>(frame) / static_cast<float>(c_frames);
        const _Vector2<float> at(anchor.x + (static_cast<float>(index) + 0.5f) * c_pieceWidth, anchor.y);
        batch->Add(c_drawLayer, texture, at, Colour::White, c_pieceWidth, height, u, u + 1.0f / c_frames,
                   0.0f, 1.0f, 0.0f, Plinth::DisplayManager::BLEND_SRC_ALPHA,
                   Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
    };

    // The remainder matters for a phase read from a record, which has not been through the wrap in
    // Init.
    int frame = static_cast<int>(framePhase) % c_frames;
    int index = 0;
    piece(powered ? pStart_2 : pStart, index++, frame);
    const Plinth::SmartPtr<Plinth::Texture2D>& body = powered ? pTexture_2 : bodyTexture;
    // The start and end pieces take 64 of the range; a shorter bolt still hurts its whole range.
    for (float remaining = range - 2.0f * c_pieceWidth; remaining > 0.0f; remaining -= c_pieceWidth)
    {
        frame = (frame + 1) % c_frames;
        piece(body, index++, frame);
    }
    // Takes the slot after the last body and repeats its frame. At a range of 65 that is index 2,
    // centred 80 from the anchor.
    piece(powered ? pEnd_2 : pEnd, index, frame);
}

// Writes four 4-byte values at offsets 0, 4, 8 and 12, the same layout LoadState reads, so the two
// must change together. Range, life and textures are not in the record and have to come from Init.
bool Lightning::SaveState(Plinth::File* file)
{
    if (file == nullptr)
        return false;
    uint8_t record[c_recordSize] = {};
    PutFloat(record + 0, damageCounter);
    PutFloat(record + 4, framePhase);
    PutFloat(record + 8, age);
    PutWord(record + 12, static_cast<uint32_t>(darkness));
    return file->Write(record, c_recordSize);
}

// Belongs after Init, which would otherwise reset the age and move the frame phase on. A failed
// read returns before any field is touched.
bool Lightning::LoadState(Plinth::File* file)
{
    uint8_t record[c_recordSize] = {};
    if (file == nullptr || !file->Read(record, c_recordSize))
        return false;
    damageCounter = GetFloat(record + 0);
    framePhase = GetFloat(record + 4);
    age = GetFloat(record + 8);
    darkness = static_cast<int32_t>(GetWord(record + 12));
    return true;
}
