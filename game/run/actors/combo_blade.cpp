/*
 * Moves, fades, draws and ends one blade of the hero's attack. Init has to run after creation,
 * since it gives the blade the component number without which ShowInComponent does nothing. Update
 * then boosts, moves, tests the area, refreshes the collision box and passes it to ActorManager,
 * in that order. A blade ends by raising kill, and the shown flag keeps Destroy and the destructor
 * from both reporting the release.
 */
#include "game/run/actors/combo_blade.h"

#include "engine/render/display_manager.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_rect.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/monster_demon.h"
#include "game/run/actors/player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

Plinth::SmartPtr<Plinth::Texture2D> ComboBlade::pTexture;

namespace
{
// The hero of the run: the game's, else the current one.
const Player* ComboBladeHeroOf(GameContext& game)
{
    // The type is tested before the downcast; the fallback may still be null, so the caller
    // checks.
    const Actor* actor = game.GetPlayer();
    if (actor != nullptr && actor->type == ActorPlayer)
        return static_cast<const Player*>(actor);
    return Player::GetCurrent();
}

// A roll 0 to 99 of the shared gameplay generator.
int32_t ComboBladeRoll()
{
    return static_cast<int32_t>(static_cast<double>(MathHelper::mt.genrand_int31()) * (1.0 / 2147483648.0) * 100.0);
}
} // namespace

ComboBlade::ComboBlade() : Actor(c_actorType) {}

ComboBlade::~ComboBlade()
{
    // Deleted without Destroy (the manager's removal of a finished blade): the component must
    // not keep showing freed memory.
    ShowInComponent(nullptr, -1);
}

void ComboBlade::LoadContent()
{
    pTexture = LoadTexture2D("textures/combo_blades.tex");
}

void ComboBlade::UnloadContent()
{
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
}

void ComboBlade::Init(ActorTemplate*) {}

void ComboBlade::Init(const _Vector2<float>& startVelocity, int index)
{
    alive = true;
    velocity = startVelocity;
    // Wraps any index into 0 to 7, negatives too: -1 gives -1, then 7.
    frame = ((index % c_frames) + c_frames) % c_frames;
    frameTick = 0;
    alpha = 0;
    // Rolls of 0 to 99 spread the start over almost a full turn: 99 gives about 6.217 radians.
    swayPhase = static_cast<float>(ComboBladeRoll()) * 0.0628f;
    // Set before the call below, which returns early while component is under 1.
    component = index + 1;
    ShowInComponent(this, 1);
}

void ComboBlade::ShowInComponent(Actor* actor, int trail)
{
    if (component < 1 || (actor == nullptr && !shown))
        return;
    shown = actor != nullptr;
    char path[32];
    std::snprintf(path, sizeof(path), ".InGame@Combo%i", static_cast<int>(component));
    GetGameScreens().ShowActorInComponent(path, actor, trail);
}

void ComboBlade::Destroy()
{
    ShowInComponent(nullptr, -1);
    kill = true;
}

void ComboBlade::BoostWhenHeroDies(GameContext& game)
{
    // A blade at 100 leaves here at 300, so the next step's call no longer boosts it.
    if (!(velocity.x < c_deathBoostBelow))
        return;
    const Player* hero = ComboBladeHeroOf(game);
    if (hero == nullptr)
        return;
    const bool dying = hero->currentState == Player::StateFallDeath ||
                       (hero->currentState == Player::StateDead && hero->lives > 0);
    if (dying)
        velocity.x += c_deathBoost;
}

void ComboBlade::Update(GameContext& game)
{
    if (kill)
        return;
    const float dt = game.m_fixedStep;
    BoostWhenHeroDies(game);
    position.x += velocity.x * dt;
    position.y += velocity.y * dt;
    // Faded in: the blade levels out and speeds up.
    if (alpha > 254)
    {
        // The fade is raised further down, so this first runs on the 65th step, and the new
        // velocity moves the blade from the step after.
        velocity.y *= 0.995f;
        velocity.x += 3.0f;
    }
    const float f = static_cast<float>(TruncateToInt(5.0f * g_logicalWindowSize.width));
    // There is no lower limit: y grows upwards, and only the top and the two sides end a blade.
    if (position.x >= -f - 64.0f && position.x <= f + 64.0f)
        alive = position.y < g_logicalWindowSize.height * 0.5f + 32.0f;
    else
        alive = false;
    collisionRect = GetCollisionRect();
    GameRect reach = collisionRect;
    ActorManager::CollidingWith(game, this, &reach);
    alpha = std::min(alpha + c_fadeStep, c_opaque);

    // A new frame every fourth step.
    if (frameTick > 2)
    {
        frame = (frame + 1) % c_frames;
        frameTick = 0;
    }
    else
    {
        ++frameTick;
    }
    swayPhase += 0.03f;

    if (!alive)
    {
        // The destructor later sends the release, because shown is still set.
        ShowInComponent(this, 0);
        kill = true;
    }
}

GameRect ComboBlade::GetCollisionRect()
{
    // On a 480 by 320 screen a blade at 0, 0 has d and e both 176, so the box spans 150 to 182
    // down and 187 to 315 across.
    const int d = TruncateToInt(g_logicalWindowSize.height * 0.5f - (position.y - 16.0f));
    const int e = TruncateToInt(position.x - 64.0f + g_logicalWindowSize.width * 0.5f);
    collisionRect.Set(d - 26, e + 11, d + 6, e + 139);
    return collisionRect;
}

bool ComboBlade::IsColliding(GameContext&, GameRect* rect)
{
    return rect != nullptr && collisionRect.Intersect(*rect);
}

void ComboBlade::Draw(GameContext& game)
{
    Batch* batch = game.GetBatch();
    if (!alive || batch == nullptr || !Demon::pFlamesTexture)
        return;
    // The sway moves only the picture, not the collision box.
    const _Vector2<float> at(position.x, position.y + 8.0f * std::sin(swayPhase));
    const float u = static_cast<float>(frame) / static_cast<float>(c_frames);
    const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
    batch->Add(c_drawLayer, Demon::pFlamesTexture, at, Colour((a << 24) | 0xFFFFFFu), 48.0f, 48.0f, u,
               u + 1.0f / static_cast<float>(c_frames), 0.0f, 0.5f, 90.0f, Plinth::DisplayManager::BLEND_SRC_ALPHA,
               Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
}
