/*
 * Drives a bouncing bomb from its placing until its explosion has been drawn. Init picks a random
 * look, animation pace and down-left velocity, and RunStateTable then works through the rows of
 * c_states. Bounce_Update moves the bomb, while CollisionResponse wears down its health and asks
 * for the explosion by setting nextState. Collision, hits and drawing test nextState rather than
 * state, so such a request counts at once, before the Explode entry has run. Both textures are
 * shared by all bombs, and Draw shows nothing until LoadContent has filled them.
 */
#include "game/run/actors/monster_bomb.h"

#include "engine/render/display_manager.h"
#include "game/core/batch.h"
#include "game/economy/game_services.h"
#include "game/run/actors/attack_base.h"
#include "game/run/actors/monster_dropin_support.h"
#include "game/run/level_chunk.h"

#include <algorithm>
#include <cmath>

using namespace MonsterDropIn;

Plinth::SmartPtr<Plinth::Texture2D> Bomb::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> Bomb::pExplosion;

const Monster::StateRow Bomb::c_states[Bomb::c_stateCount] = {
    {nullptr, &Monster::Idle_Update, nullptr, "Idle"},
    {nullptr, Step(&Bomb::Bounce_Update), nullptr, "Bounce"},
    {Step(&Bomb::Explode_Entry), Step(&Bomb::Explode_Update), nullptr, "Explode"},
};

namespace
{
constexpr int c_monsterBombLayer = 4;
// This and the blade's damage both exceed the full 15 health, so one touch always sets a bomb off.
constexpr int32_t c_heroContactDamage = 50;
constexpr int32_t c_bladeDamage = 100;
const Colour c_monsterBombWhite(0xFFFFFFFFu);
} // namespace

Bomb::Bomb() : Monster(c_actorType)
{
    health = maxHealth = 15;
    damage = 0;
}

Bomb::~Bomb() = default;

void Bomb::LoadContent()
{
    pTexture = LoadTexture2D("textures/bombs.tex");
    pExplosion = LoadTexture2D("textures/effect_genericexplosion.tex");
}

void Bomb::UnloadContent()
{
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pExplosion = Plinth::SmartPtr<Plinth::Texture2D>();
}

void Bomb::Init(ActorTemplate* actorTemplate)
{
    // The base setup has to come first, since the lines below replace its speed, states and health
    // with the bomb's own.
    Monster::Init(actorTemplate);
    speed = 0.0f;
    state = BombIdle;
    nextState = BombBounce;
    demo = actorTemplate != nullptr && actorTemplate->firstFlag;
    damage = 0;
    variant = Roll() % 3;
    frameCounter = 0;
    // A full cycle of eight frames therefore lasts 16 to 56 updates.
    frameSteps = Roll() % 6 + 2;
    fuseTime = 0.0f;
    // Downward at 2 to 5.96 a step, and leftward so that the whole speed is 3 where it can be.
    velocity.y = (-2.0f * static_cast<float>(Roll()) - 100.0f) * 0.02f;
    // A floor that keeps the root real when the fall alone is faster than 3. A roll of 0 gives vy
    // = -2 and vx = -sqrt(5), about -2.24; a roll of 99 gives vy = -5.96, where 9 - 35.5 is
    // negative, so vx comes from this floor and lies between -1 and about -1.22.
    const float least = 1.0f + static_cast<float>(Roll()) * 0.005f;
    velocity.x = -std::sqrt(std::max(9.0f - velocity.y * velocity.y, least));
    // A bomb in a run lights its fuse once it is on screen; the menu's bomb stays quiet.
    fusePlayed = demo;
    health = maxHealth = 15;
}

void Bomb::UpdateState(GameContext& game)
{
    RunStateTable(game, c_states, c_stateCount);
}

bool Bomb::CanTarget()
{
    return true;
}

int32_t Bomb::GetCollisionWidth()
{
    // Smaller than the 48-point sprite, so the picture's rim can overlap something without a hit.
    return 30;
}

int32_t Bomb::GetCollisionHeight()
{
    return 30;
}

int32_t Bomb::GetMonsterWidth()
{
    return 48;
}

int32_t Bomb::GetMonsterHeight()
{
    return 48;
}

void Bomb::PlayerDeathPop(GameContext&) {}
void Bomb::Dying_Entry(GameContext&) {}
void Bomb::Dying_Update(GameContext&) {}
void Bomb::Static_Entry(GameContext&) {}

bool Bomb::SaveState(Plinth::File*)
{
    return false;
}

bool Bomb::LoadState(Plinth::File*)
{
    return false;
}

bool Bomb::IsColliding(GameContext& game, GameRect* rect)
{
    return nextState == BombBounce && Monster::IsColliding(game, rect);
}

void Bomb::CollisionResponse(GameContext&, Actor* other)
{
    if (other == nullptr || nextState != BombBounce)
        return;
    int32_t amount = 0;
    switch (other->type)
    {
    case ActorPlayer:
    case ActorBikeFrags:
        amount = c_heroContactDamage;
        break;
    case ActorProjectile:
    case ActorLightning:
    case ActorHomingMissile:
        // Only these attacks respect the cooldown. During it the amount stays 0: a shot of 10
        // leaves 5 health, and a second one too soon still leaves 5.
        if (hitCooldown == 0.0f)
        {
            const AttackBase* attack = static_cast<const AttackBase*>(other);
            amount = attack->damage;
            hitCooldown = Monster::HitCooldownFor(attack->flinch);
        }
        break;
    case ActorComboBlade:
        amount = c_bladeDamage;
        break;
    default:
        break;
    }
    health -= amount;
    if (health <= 0)
        nextState = BombExplode;
}

// ---- States ----

void Bomb::Bounce_Update(GameContext& game)
{
    // Off screen the bomb hangs where it was placed, with no gravity, animation or fuse.
    if (!onScreen)
        return;
    if (!fusePlayed)
    {
        PlayEffect(game, EffectBombFuse);
        fusePlayed = true;
    }
    if (held != 0)
        ApplyDamage(1);
    if (++frameCounter >= 8 * frameSteps)
        frameCounter = 0;
    const float dt = FrameStep(game);
    // Velocity is in points per update and is added to the position unscaled; only gravity is
    // scaled by the frame time.
    velocity.y -= 5.25f * dt;

    Level* level = LevelOf(game);
    const bool knownChunk = chunk != nullptr && level != nullptr && level->IsValidChunk(chunk);
    const int environment = level != nullptr ? level->GetEnvironment() : 0;
    // The range check guards the table index; an environment outside it, or no level, uses 104.
    const int groundOffset = environment >= 0 && environment < Level::c_environmentCount
                                 ? Level::chunk_height_offsets[environment]
                                 : 104;
    const int ground = knownChunk ? Truncate(chunk->GetHeight() + static_cast<float>(groundOffset)) : 0;

    if (IsEntityOnGround(game))
    {
        const float vy = velocity.y;
        // The tolerance around the ground height grows with speed, as a fast bomb can be well past
        // the surface when contact is noticed. Falling at 3 allows 6 points either way, rising at
        // 2.5 allows 2.
        const int band = vy < 0.0f ? Truncate(-vy * 2.0f) : Truncate(vy);
        const int y = Truncate(position.y);
        const bool raised =
            chunk != nullptr && (chunk->GetPieceType() == LevelChunk::PieceEnd || chunk->IsEnd());
        // Too far from the surface on an end piece means a wall was struck. This branch changes
        // only the horizontal direction, and a bomb already moving right is left as it is.
        if ((y < ground - band || y > ground + band) && raised)
        {
            // The side of a raised piece: the bomb turns back.
            if (velocity.x < 0.0f)
            {
                velocity.x = -velocity.x;
                PlayEffectRnd(game, EffectBombBounceFirst, EffectBombBounceLast);
            }
        }
        else if (velocity.y < 0.0f)
        {
            // Whichever way it travels, the ground bounces it back to the same height.
            velocity.y = -velocity.y;
            PlayEffectRnd(game, EffectBombBounceFirst, EffectBombBounceLast);
        }
    }
    // Moving comes after the contact tests, so a turn or bounce takes effect in this same update.
    position.x += velocity.x;
    position.y += velocity.y;
    fuseTime += dt;
}

void Bomb::Explode_Entry(GameContext& game)
{
    frameCounter = 0;
    frameSteps = 4;
    if (Level* level = LevelOf(game))
    {
        level->StartShake(500.0f);
        level->GrowShake();
    }
    PlayEffect(game, EffectBombExplode);
    // Counted on entry, so each explosion adds one, whatever caused it.
    if (Settings::MONSTER_TYPE_TO_TRACK == static_cast<float>(c_actorType))
    {
        GameServices& services = game.GetServices();
        services.setAttr("maxSpecialKills", services.getAttr("maxSpecialKills") + 1);
    }
    Actor* hero = game.GetPlayer() != nullptr ? game.GetPlayer() : Player::GetCurrent();
    // The type must be checked before the cast to Player below.
    if (hero == nullptr || hero->type != ActorPlayer)
        return;
    const Vec h = hero->GetPosition();
    // The bomb's x lacks the level's scroll while the hero's includes it, so the scroll is added
    // before comparing. The distance test is strict: 49 by 49 gives 4802 and hits, exactly 70
    // gives 4900 and misses.
    const float dx = h.x - (position.x + Scroll(game));
    const float dy = h.y - position.y;
    if (dx * dx + dy * dy < c_blastRadius * c_blastRadius &&
        static_cast<Player*>(hero)->currentState != Player::StateJetpack)
        hero->CollisionResponse(game, this);
}

void Bomb::Explode_Update(GameContext&)
{
    // The count runs on past the last frame; from 32, that is 8 frames of 4 updates, Draw shows
    // nothing.
    ++frameCounter;
}

// ---- Drawing ----

void Bomb::Draw(GameContext& game)
{
    if (!visible || !onScreen || !pTexture || !pExplosion)
        return;
    Batch* batch = game.GetBatch();
    if (batch == nullptr)
        return;
    const Vec p = GetShownPosition(game);
    // With 3 updates per frame, a count of 17 shows frame 5, whose u range starts at 0.625.
    const int32_t shown = frameSteps > 0 ? frameCounter / frameSteps : 0;
    const Plinth::DisplayManager::PlinthBlendMode source = Plinth::DisplayManager::BLEND_SRC_ALPHA;
    const Plinth::DisplayManager::PlinthBlendMode destination = Plinth::DisplayManager::BLEND_INV_SRC_ALPHA;
    if (nextState == BombBounce)
    {
        const float u0 = static_cast<float>(shown) / 8.0f;
        const float v0 = static_cast<float>(variant) / 4.0f;
        batch->Add(c_monsterBombLayer, pTexture, p, c_monsterBombWhite, 48.0f, 48.0f, u0, u0 + 0.125f, v0, v0 + 0.25f, 0.0f, source,
                   destination);
        // Height grows upward, so the shadow is drawn only while it lies below the bomb.
        if (shadowPosition.y + (demo ? 0.0f : DrawOffsets(game).y) < p.y)
            DrawShadow(game);
        Vec bar = p;
        DrawHealthBar(game, bar, c_monsterBombLayer);
    }
    else if (nextState == BombExplode && shown <= 7)
    {
        const float u0 = static_cast<float>(shown) / 8.0f;
        batch->Add(c_monsterBombLayer, pExplosion, p, c_monsterBombWhite, 96.0f, 96.0f, u0, u0 + 0.125f, 0.0f, 1.0f, 0.0f, source,
                   destination);
    }
}
