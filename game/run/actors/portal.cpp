/*
 * Controls a group of menu sprites that Init creates and the actor manager owns. Update drives
 * them from three separate sources: the lit flag and countdown for the lights, the inventory for
 * the magnet, and the list of pulses for the glow. Since a sprite can go before the portal does,
 * Update passes each pointer through Live and skips those that come back null.
 */
#include "game/run/actors/portal.h"

#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/economy/game_economy.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/player_support.h"
#include "game/run/actors/static_sprite.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// The sprite, or null when the manager no longer holds it (or holds another actor there now).
StaticSprite* Live(StaticSprite* sprite)
{
    // The manager is asked before type is read, because the pointer may no longer refer to a live
    // object.
    return sprite != nullptr && ActorManager::IsValidActor(sprite) && sprite->type == ActorStaticSprite ? sprite
                                                                                                        : nullptr;
}

StaticSprite* MakeSprite(const char* frame, bool enabled, bool front, const char* anchor)
{
    Actor* actor = ActorManager::Create(ActorStaticSprite);
    if (actor == nullptr)
        return nullptr;
    StaticSprite* sprite = static_cast<StaticSprite*>(actor);
    sprite->Init(frame, 0);
    sprite->SetEnabled(enabled);
    if (front)
        sprite->BringToFront();
    GetGameScreens().BindMenuActor(anchor, sprite);
    return sprite;
}
} // namespace

Portal::Portal() : Actor(ActorPortal) {}

Portal::~Portal() = default;

void Portal::Init(ActorTemplate*)
{
    portalLight = MakeSprite("lab_02_rightscoop_light", false, false, "@PortalLightPos");
    redLight = MakeSprite("lab_lights_red", false, false, "@PortalRedLightPos");
    portalScoop = MakeSprite("lab_02_rightscoop", true, true, "@PortalPos");
    greenLight = MakeSprite("lab_lights_green", false, true, "@PortalGreenLightPos");
    magnetGlow = MakeSprite("lab_magnet_glow", false, true, "@CoinMagnetGlowPos");
    coinMagnet = MakeSprite("lab_magnet", false, true, "@CoinMagnetPos");
}

void Portal::Destroy() {}

void Portal::Draw(GameContext&) {}

void Portal::GlowCoinMagnet()
{
    // Pulses may overlap: each call adds an entry with its own phase, on the same sprite.
    glows.emplace_back(magnetGlow, 0.0f);
}

void Portal::Update(GameContext& game)
{
    const float dt = PlayerSupport::Step(game);
    if (lit)
    {
        lightAlpha = std::min(255.0f, lightAlpha + 500.0f * dt);
    }
    else if (countdown < 0.0f)
    {
        if (StaticSprite* red = Live(redLight))
            red->SetEnabled(true);
        if (StaticSprite* green = Live(greenLight))
            green->SetEnabled(false);
        lightAlpha = std::max(0.0f, lightAlpha - 300.0f * dt);
    }
    else
    {
        // While this runs the portal light holds its alpha; the fade starts only once the
        // countdown is below 0.
        countdown -= dt;
    }

    if (StaticSprite* light = Live(portalLight))
    {
        light->SetAlpha(lightAlpha);
        // The exact comparison works because std::max clamps the fade to exactly 0.
        light->SetEnabled(lightAlpha != 0.0f);
    }
    if (StaticSprite* magnet = Live(coinMagnet))
        magnet->SetEnabled(GameHasInventoryItem(std::string("CoinMagnet")));

    for (std::pair<StaticSprite*, float>& glow : glows)
    {
        glow.second += 8.0f * dt;
        if (StaticSprite* sprite = Live(glow.first))
        {
            // The update that ends a pulse also hides the sprite, before the entry is erased. If a
            // newer pulse remains, it comes later in the list and shows the sprite again in the
            // same pass.
            sprite->SetEnabled(glow.second < c_glowEnd);
            // Swings between 0 and 254, starting from 127. At 8 radians a second a pulse lasts
            // 3.75 seconds.
            sprite->SetAlpha(std::sin(glow.second) * 127.0f + 127.0f);
        }
    }
    std::erase_if(glows, [](const std::pair<StaticSprite*, float>& glow) { return glow.second >= c_glowEnd; });
}
