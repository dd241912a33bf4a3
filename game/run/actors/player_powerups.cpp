/*
 * Runs two effects on the hero that wear off with distance covered, and ties their sounds, music
 * and screen animations to that. Init notes where the run stands and how far the effect lasts,
 * Start opens the show, and Update recomputes the level from the distance until it reaches 0 or
 * the hero dies, when Kill ends it. Init has to come before Update, which treats a level of 0 as
 * not running. The player holds both visuals in a list and keeps raw pointers to them beside it.
 * Screen components are optional: their animations are skipped when the screen lacks them.
 */
#include "game/run/actors/player_powerups.h"

#include "engine/audio/sound_manager.h"
#include "engine/render/texture.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/economy/game_economy.h"
#include "game/run/actors/player_support.h"
#include "game/run/level.h"

#include <json/value.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int c_magnetLoopEffect = 145; // "magnet_loop"
constexpr const char* c_bubblePath = ".InGame@invincibility";
constexpr const char* c_magnetIconPath = ".InGame@MagnetIcon";
// The magnet's way out names the icon in this spelling; the screens' paths ignore letter case.
constexpr const char* c_magnetIconOutPath = ".Ingame@MagnetIcon";
constexpr const char* c_anchorPath = ".InGame@PlayerAnchor";

// Without a level both the start and the current reading are 0, so nothing counts as travelled.
float AbsoluteDistance(GameContext& game)
{
    const Level* level = PlayerSupport::LevelOf(game);
    return level != nullptr ? static_cast<float>(level->GetAbsoluteDistance()) : 0.0f;
}

// The online settings' "powerups" / key / "distance", the default when it is missing or not a
// whole number.
float SettingsDistance(const char* key)
{
    // Each level of the JSON is checked to be an object before it is indexed, because indexing a
    // string or number by key is an error in jsoncpp. A key that is merely missing yields a null
    // value, which fails the next check and gives 500.
    const Json::Value& settings = GameOnlineSettings();
    if (!settings.isObject())
        return static_cast<float>(DistancePowerup::c_defaultDistance);
    const Json::Value& powerups = settings["powerups"];
    if (!powerups.isObject() || !powerups[key].isObject())
        return static_cast<float>(DistancePowerup::c_defaultDistance);
    const Json::Value& distance = powerups[key]["distance"];
    return static_cast<float>(distance.isInt() ? distance.asInt() : DistancePowerup::c_defaultDistance);
}
} // namespace

// The hero's side

void Player::MakePowerupVisuals()
{
    // A magnet still running from an earlier run lets go of its looping sound first.
    if (magnet != nullptr)
    {
        // The downcast holds because magnet is set from a MegaMagnet further down.
        MegaMagnet* old = static_cast<MegaMagnet*>(magnet);
        GameContext* game = lastGame != nullptr ? lastGame : GameContext::GetInstance();
        if (old->loopSound != nullptr && game != nullptr && game->GetGameSound() != nullptr &&
            game->GetGameSound()->IsValid(old->loopSound, c_magnetLoopEffect))
            game->GetGameSound()->Release(old->loopSound, c_magnetLoopEffect);
        old->loopSound = nullptr;
    }
    // Dropping the list's references can destroy the old visuals, so the loop has to be released
    // before this. The raw magnet and bubble pointers must not be used again until they are
    // reassigned below.
    powerupVisuals.clear();
    Plinth::SmartPtr<PowerupVisual> newMagnet(new MegaMagnet(*this));
    Plinth::SmartPtr<PowerupVisual> newBubble(new Incredibubble(*this));
    // These raw pointers own nothing; the smart pointers pushed into the list keep the objects
    // alive.
    magnet = newMagnet.GetPtr();
    bubble = newBubble.GetPtr();
    powerupVisuals.push_back(newMagnet);
    powerupVisuals.push_back(newBubble);
}

void Player::LoadPowerupContent()
{
    MegaMagnet::LoadContent();
}

void Player::UnloadPowerupContent()
{
    MegaMagnet::UnloadContent();
}

// DistancePowerup

void DistancePowerup::Init(GameContext& game, float startLevel)
{
    // The start level lasts until the first update with a living hero, which recomputes it from
    // the full 15.
    level = startLevel;
    startDistance = AbsoluteDistance(game);
    distance = SettingsDistance(GetSettingsKey());
}

float DistancePowerup::ComputeLevel(GameContext& game) const
{
    // Also keeps the division below from dividing by zero.
    if (distance <= 0.0f)
        return 0.0f;
    // With a distance of 500, 250 travelled gives (1 - 0.5) * 15 = 7.5; 600 travelled gives -3,
    // which is clamped to 0.
    const float travelled = AbsoluteDistance(game) - startDistance;
    return std::max(0.0f, (1.0f - travelled / distance) * c_fullLevel);
}

bool DistancePowerup::IsHeroAlive() const
{
    return m_hero.lives >= 1 && m_hero.currentState != Player::StateDead;
}

// MegaMagnet

Plinth::SmartPtr<Plinth::Texture2D> MegaMagnet::pMagnetTexture;

void MegaMagnet::LoadContent()
{
    pMagnetTexture = LoadTexture2D("textures/halo_magnet.tex");
}

void MegaMagnet::UnloadContent()
{
    pMagnetTexture.Clear();
}

void MegaMagnet::Start(GameContext& game)
{
    killed = 0;
    // The icon is moved to the anchor, so both components must exist before either call is made.
    if (GetGameScreens().HasComponent(c_magnetIconPath) && GetGameScreens().HasComponent(c_anchorPath))
    {
        GetGameScreens().MoveComponentToAnchor(c_magnetIconPath, c_anchorPath);
        GetGameScreens().PlayComponentAnimation(c_magnetIconPath, "magnet_up", false);
    }
    loopSound = Player::PlayEffect(game, c_magnetLoopEffect);
}

void MegaMagnet::Update(GameContext& game)
{
    // Covers a magnet that has not started as well as one that has run out, so the Kill at the end
    // of this method is not repeated every frame.
    if (level <= 0.0f)
        return;
    if (!IsHeroAlive())
    {
        // The level is left alone here, so this branch is entered again on later frames and the
        // halo goes on shrinking, for example 0.35, 0.25, 0.15, 0.05, 0. The killed flag keeps
        // Kill to the first of them.
        scale = std::max(0.0f, scale - 0.1f);
        if (killed == 0)
            Kill(game);
        return;
    }
    // Kept so that the frame in which the level crosses 1 can be told apart; "magnet_out" is
    // played on that frame alone.
    const float previous = level;
    level = ComputeLevel(game);
    spin += 2.0f;
    if (level < 1.0f)
    {
        if (previous >= 1.0f && GetGameScreens().HasComponent(c_magnetIconOutPath))
            GetGameScreens().PlayComponentAnimation(c_magnetIconOutPath, "magnet_out", false);
        // A shrinking wobble over the last unit of strength.
        const float e = (level + 1.0f) * 0.5f;
        // At level 1, e is 1 and the sine is almost 0, so the wobble takes over near full size. At
        // level 0, e is 0.5 and the sine is about -1, leaving a scale of about 0.15.
        scale = e * (0.7f * std::sin(-12.56f * e * e * e) + 1.0f);
    }
    else
    {
        // Eases towards 1 from either side. The wobble can push the scale above 1, to about 1.6 at
        // level 0.9, so the step down is needed as well as the step up.
        if (scale < 1.0f)
            scale += 0.05f;
        if (scale > 1.0f)
            scale -= 0.05f;
    }
    if (level <= 0.0f)
        Kill(game);
}

void MegaMagnet::Kill(GameContext& game)
{
    // The handle is released if it still counts as this loop, then cleared, so a second Kill has
    // nothing to release.
    if (loopSound != nullptr && Player::IsEffectValid(game, loopSound, c_magnetLoopEffect))
        Player::ReleaseEffect(game, loopSound, c_magnetLoopEffect);
    loopSound = nullptr;
    killed = 1;
}

void MegaMagnet::Draw(GameContext& game)
{
    // StateDead hides the halo at once. A hero with no lives who is not yet in that state still
    // shows it shrinking.
    if (!m_hero.visible || level <= 0.0f || m_hero.currentState == Player::StateDead)
        return;
    Batch* batch = game.GetBatch();
    if (batch == nullptr)
        return;
    _Vector2<float> at = m_hero.position;
    // The halo follows the level's recoil offset while the level is recoiling.
    if (const Level* current = PlayerSupport::LevelOf(game); current != nullptr && current->IsRecoiling())
        at = _Vector2<float>(at.x + current->RecoilOffset().x, at.y + current->RecoilOffset().y);
    // The size pulses between 92 and 100 percent of scale * 200. At 2 degrees of spin a frame, one
    // pulse takes about 79 frames.
    const float size = scale * 200.0f * (0.96f + 0.04f * std::sin(spin * 0.04f));
    // Two copies turn in opposite directions, the second twice as fast; blending ONE with ONE adds
    // their light to what is already drawn.
    for (const float rotation : {spin, -2.0f * spin})
        batch->Add(2, pMagnetTexture, at, Colour::White, size, size, 0.0f, 1.0f, 0.0f, 1.0f, rotation,
                   Plinth::DisplayManager::BLEND_ONE, Plinth::DisplayManager::BLEND_ONE);
}

// Incredibubble

void Incredibubble::Init(GameContext& game, float startLevel)
{
    DistancePowerup::Init(game, startLevel);
    killed = 0;
}

void Incredibubble::Start(GameContext& game)
{
    killed = 0;
    RevealBubble(game);
}

void Incredibubble::RevealBubble(GameContext&)
{
    killed = 0;
    if (GetGameScreens().HasComponent(c_bubblePath))
    {
        GetGameScreens().EnableComponent(c_bubblePath);
        GetGameScreens().PlayComponentAnimation(c_bubblePath, "revealBubble", false);
        GetGameScreens().PlayComponentAnimation(c_bubblePath, "invincibility", false);
    }
    // Outside the component check, so the song plays even when the screen has no bubble.
    Plinth::SoundManagerPAM::GetInstance().SongPlay(GameSound::c_invincibilityMusic);
}

void Incredibubble::Update(GameContext& game)
{
    if (level > 0.0f)
    {
        if (IsHeroAlive())
        {
            const float previous = level;
            level = ComputeLevel(game);
            // The song fades out over the last unit of strength; the level's own song comes back
            // when the bubble ends.
            if (level < 1.0f && previous >= 1.0f)
                Plinth::SoundManagerPAM::GetInstance().SongCrossFade("", 1.0f);
            // Kill has to run in this frame: from the next one on, the level is 0 and this branch
            // is no longer entered.
            if (level <= 0.0f)
                Kill(game);
        }
        else if (killed == 0)
        {
            if (GetGameScreens().HasComponent(c_bubblePath))
                GetGameScreens().PlayComponentAnimation(c_bubblePath, "hideBubble", false);
            Kill(game);
        }
        return;
    }
    // Reached with no strength left. A bubble still enabled on the screen is sent away, and the
    // check on "hideBubble" avoids restarting that animation while it plays.
    if (GetGameScreens().HasComponent(c_bubblePath) && GetGameScreens().IsComponentEnabled(c_bubblePath) &&
        !GetGameScreens().IsComponentAnimationPlaying(c_bubblePath, "hideBubble"))
    {
        GetGameScreens().PlayComponentAnimation(c_bubblePath, "hideBubble", false);
        Kill(game);
    }
}

void Incredibubble::Kill(GameContext& game)
{
    if (GetGameScreens().HasComponent(c_bubblePath))
        GetGameScreens().PlayComponentAnimation(c_bubblePath, "hideBubble", false);
    // The hide animation above is asked for on every call, but the change of music must happen
    // once, or a repeated Kill would begin the crossfade again.
    if (killed != 0)
        return;
    killed = 1;
    // Environment 0 stands in when there is no level.
    const Level* current = PlayerSupport::LevelOf(game);
    Plinth::SoundManagerPAM::GetInstance().SongCrossFade(
        GameSound::GetMusicForLevel(current != nullptr ? current->GetEnvironment() : 0), 1.0f);
}
