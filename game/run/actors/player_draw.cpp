// The hero's drawing: the hero and the bike, the shadow and the small effects around him, the
// spent shells and, after death, the flying bones.

#include "game/economy/game_economy.h"
#include "game/run/actors/player.h"

#include "game/run/actors/beam.h"

#include "engine/render/simple2d_system.h"
#include "engine/render/texture.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/settings.h"
#include "game/economy/game_services.h"
#include "game/run/actors/player_powerups.h"
#include "game/run/actors/player_support.h"
#include "game/run/actors/weapon.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"

#include <algorithm>
#include <cmath>

namespace
{
// Steps the hero's cosmetic effects and turns his current state into textured quads. The update
// methods move the shells and gibs, find the ground for the shadow and run the effects' timers,
// leaving the results in members that Draw later reads without advancing them. Draw queues its
// quads by layer in the game's Batch, while DrawShells submits directly to the 2D system and so
// has to come after the batch has been drawn. Positions have y up; the ground tests convert them
// to screen rows with y down. PlayerSupport::Step gives seconds, which the effects with
// millisecond timers multiply by 1000.
constexpr auto c_alpha = Plinth::DisplayManager::BLEND_SRC_ALPHA;
constexpr auto c_inverseAlpha = Plinth::DisplayManager::BLEND_INV_SRC_ALPHA;

// Replaces the top byte of the packed colour and keeps the other three. The clamp matters because
// callers pass raw timer arithmetic: 300 becomes 255 and -5 becomes 0, where an unclamped 256
// shifted by 24 bits would wrap round to fully transparent.
Colour WithAlpha(Colour colour, int alpha)
{
    const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
    return Colour((colour.PlatformColour() & 0x00FFFFFFu) | (a << 24));
}

// Fixes the blend to source alpha over inverse source alpha, so fading a quad needs nothing but
// the alpha in its colour. The texture edges go in the order left, right, top, bottom, as
// fractions of the sheet.
void Quad(Batch& batch, int layer, const Plinth::SmartPtr<Plinth::Texture2D>& texture, _Vector2<float> centre,
          Colour colour, float width, float height, float l, float r, float t, float b, float rotation = 0.0f)
{
    batch.Add(layer, texture, centre, colour, width, height, l, r, t, b, rotation, c_alpha, c_inverseAlpha);
}

float TextureWidth(const Plinth::SmartPtr<Plinth::Texture2D>& texture)
{
    return TextureWidthInUnits(texture);
}

float TextureHeight(const Plinth::SmartPtr<Plinth::Texture2D>& texture)
{
    return TextureHeightInUnits(texture);
}

// Frame n of a sheet cut in eighths across.
float Eighth(int frame)
{
    // Frame 3 starts at 0.375 and ends at Eighth(3) + 0.125 = 0.5. Nothing wraps here, so callers
    // clamp or mask the frame to 0..7 first, or subtract a whole sheet afterwards.
    return static_cast<float>(frame) * 0.125f;
}
} // namespace

// Shells

void Player::SpawnShell(int kind, float x, float y, float verticalScale, float horizontalScale)
{
    // The first free slot, else the oldest place there is: slot 0, even while it still falls.
    int slot = 0;
    for (int i = 0; i < c_shellCount; ++i)
    {
        if (!shells[i].active)
        {
            slot = i;
            break;
        }
    }
    Shell& shell = shells[slot];
    shell.active = true;
    // The stored kind is just the index of the texture and size in DrawShells, so every non-zero
    // kind becomes 1. The switch below tests the argument instead, which lets kind 2 share the
    // look of kind 1 and still get its own motion.
    shell.kind = kind == 0 ? 0 : 1;
    shell.baseX = x;
    shell.baseY = y;
    // A reused slot still holds the last shell's travel and angle. Without these resets the new
    // shell would appear away from its spawn point.
    shell.offsetX = 0.0f;
    shell.offsetY = 0.0f;
    shell.rotation = 0.0f;
    switch (kind)
    {
    case 0:
        shell.gravity = Settings::GRAVITY_SHELL;
        shell.friction = Settings::FRICTION_SHELL;
        shell.verticalSpeed = Settings::VELOCITY_SHELL;
        shell.horizontalSpeed = Settings::VELOCITY_X_SHELL;
        shell.drag = Settings::VELOCITY_X_DRAG;
        shell.spin = Settings::SHELL_ROTATION;
        break;
    case 1:
        shell.gravity = Settings::GRAVITY_SHELL_SMG;
        shell.friction = Settings::FRICTION_SHELL_SMG;
        shell.verticalSpeed = Settings::VELOCITY_SHELL_SMG;
        shell.horizontalSpeed = Settings::VELOCITY_X_SHELL_SMG;
        shell.drag = Settings::VELOCITY_X_DRAG_SMG;
        shell.spin = Settings::SHELL_ROTATION_SMG;
        break;
    default:
        shell.gravity = Settings::GRAVITY_SHELL_JP;
        shell.friction = Settings::FRICTION_SHELL_JP;
        shell.verticalSpeed = Settings::VELOCITY_SHELL_JP;
        shell.horizontalSpeed = Settings::VELOCITY_X_SHELL_JP;
        shell.drag = Settings::VELOCITY_X_DRAG_JP;
        shell.spin = Settings::SHELL_ROTATION_JP;
        break;
    }
    // The scales touch the launch speeds alone. Gravity, friction, drag and spin stay as tuned, so
    // a negative horizontalScale throws the shell the other way but doesn't mirror its drag.
    shell.verticalSpeed *= verticalScale;
    shell.horizontalSpeed *= horizontalScale;
}

// Moves each live shell by its offsets and leaves the spawn point in baseX and baseY alone.
// Rotation advances by a fixed amount a call, while the movement is scaled by the step.
void Player::UpdateShells(GameContext& game)
{
    const float step = PlayerSupport::Step(game);
    for (Shell& shell : shells)
    {
        if (!shell.active)
            continue;
        shell.rotation += shell.spin;
        // Gravity here is a constant downward speed, not an acceleration; the curve of the fall
        // comes from friction, which lowers verticalSpeed over time. A shell with verticalSpeed 40
        // and gravity 60 starts by sinking 20 units a second.
        shell.offsetY += (shell.verticalSpeed - shell.gravity) * step;
        if (shell.friction < 0.001f)
            shell.friction = 0.0f;
        shell.verticalSpeed -= shell.friction * step;
        shell.offsetX += shell.horizontalSpeed * step;
        // Drag is subtracted at a constant rate and not as a share of the speed, so a positive
        // drag carries the speed through zero and on to the left.
        shell.horizontalSpeed -= shell.drag * step;
        // Falling below -160 is what frees the slot for SpawnShell; leaving by the sides or the
        // top doesn't.
        if (shell.baseY + shell.offsetY < -160.0f)
            shell.active = false;
    }
}

void Player::DrawShells(GameContext& game)
{
    const Player* hero = GetCurrent();
    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    // Without a current hero or an open 2D frame nothing is submitted, and that includes the
    // beams' flames at the end.
    if (hero == nullptr || sprites == nullptr || !sprites->IsInFrame())
        return;
    // Straight to the 2D system, a texture at a time, after everything the batch queued.
    const Plinth::SmartPtr<Plinth::Texture2D>* textures[2] = {&pShellTexture, &pSMGShellTexture};
    const _Vector2<float> sizes[2] = {_Vector2<float>(8.0f, 8.0f), _Vector2<float>(4.0f, 8.0f)};
    // The outer loop runs over the textures so that all shells of one kind are submitted together
    // instead of switching texture from shell to shell. A texture that isn't loaded skips its own
    // kind and leaves the other one drawn.
    for (uint8_t kind = 0; kind < 2; ++kind)
    {
        if (!*textures[kind])
            continue;
        for (const Shell& shell : hero->shells)
        {
            if (!shell.active || shell.kind != kind)
                continue;
            sprites->_DrawSprite(*textures[kind],
                                 _Vector2<float>(shell.baseX + shell.offsetX, shell.baseY + shell.offsetY),
                                 sizes[kind], shell.rotation, 0.0f, 1.0f, 0.0f, 1.0f, Colour::White, nullptr,
                                 Plinth::Simple2DSystem::ALPHA_AUTOMATIC, -1, -1, c_alpha, c_inverseAlpha);
        }
    }
    // The beams' flames over the shells and the streams.
    Beam::DrawAllFlames(game);
}

// Gibs

namespace
{
// One flying piece of the hero, by reference into the hero's gib arrays.
struct GibRef
{
    // The references let one movement routine serve the skull, the bones and the ribcage, writing
    // straight into the hero's members. A GibRef is meant to last for a single call.
    _Vector2<float>& position;
    _Vector2<float>& velocity;
    float& rotation;
    float spin;
    bool ribcage;
};

// The piece's feet on screen: the collision rows' top of a point plus 26, y down.
float FeetRow(float y)
{
    return static_cast<float>(Player::ScreenY(y) + 26);
}
} // namespace

// Runs each active piece through the same bounce, fall and spin step. Velocities are in units per
// call, whereas the pull of gravity is scaled by the step: at 0.016 s a piece gains 0.088 of
// downward speed a call.
void Player::UpdateGibs(GameContext& game)
{
    const float step = PlayerSupport::Step(game);
    auto move = [&](GibRef piece) {
        bool bounced = false;
        // Rising pieces skip the ground test, so a piece that has just bounced isn't caught again
        // by the ground it is leaving.
        if (piece.velocity.y < 0.0f)
        {
            GameRect hit;
            const bool touched = CollidingWithGround(game, piece.position.x, piece.position.y, &hit);
            if (Settings::SKY_MODE == 0.0f && touched)
            {
                const float feet = FeetRow(piece.position.y);
                // A piece can sink by its own vertical speed in one call, so the band for a
                // landing grows with that speed and never drops below 2 rows. At -4.5 the feet
                // count as landed within 4.5 rows of the top on either side; further off, the
                // contact is treated as a wall.
                const float tolerance = std::max(std::fabs(piece.velocity.y), 2.0f);
                const float top = static_cast<float>(hit.top);
                if (feet >= top - tolerance && feet <= top + tolerance)
                {
                    bounced = true;
                    if (piece.ribcage)
                    {
                        // The ribcage keeps its horizontal speed and 0.4 of its fall. Falling at 4
                        // it leaves at 1.6, and the gravity below takes it to 1.512 in the same
                        // call at a 0.016 s step, whereas a bone would leave at the full 3.2.
                        piece.velocity.y *= -0.4f;
                    }
                    else
                    {
                        piece.velocity.y *= -0.8f;
                        piece.velocity.x *= 0.78f;
                    }
                    // Puts the piece back on the surface of the chunk, with the environment's own
                    // height offset, so that it doesn't start its rebound from inside the ground.
                    // Without a chunk or a level it bounces from where it is.
                    const Level* level = PlayerSupport::LevelOf(game);
                    if (chunk != nullptr && level != nullptr)
                        piece.position.y = chunk->GetHeight() +
                                           static_cast<float>(Level::chunk_height_offsets[level->GetEnvironment()]);
                }
                else
                {
                    // A side: the piece turns back.
                    piece.velocity.x *= piece.ribcage ? -1.0f : -0.5f;
                }
            }
        }
        // Taken after the bounce but before gravity, so a piece holds its angle on the call it
        // bounces and whenever either speed is close to zero, as when it drops straight down.
        const bool moving = std::fabs(piece.velocity.x) > 0.0001f && std::fabs(piece.velocity.y) > 0.0001f && !bounced;
        // The ribcage is heavier: it falls back even on the frame it bounces.
        if (!bounced || piece.ribcage)
            piece.velocity.y = std::max(-4.5f, piece.velocity.y - 5.5f * step);
        // The velocity is added without the step, so the floor of -4.5 above is also the furthest
        // a piece can fall in one call.
        piece.position.x += piece.velocity.x;
        piece.position.y += piece.velocity.y;
        if (moving)
            piece.rotation -= piece.spin;
    };
    // The gibActive slots are the bones from 0 to c_boneCount - 1, then the ribcage at
    // c_boneCount, then the skull at c_boneCount + 1. DrawGibs relies on the same layout.
    if (gibActive[c_boneCount + 1])
        move(GibRef{skullPosition, skullVelocity, skullRotation, skullSpin, false});
    for (int i = 0; i < c_boneCount; ++i)
    {
        if (gibActive[i])
            move(GibRef{bonePositions[i], boneVelocities[i], boneRotations[i], boneSpins[i], false});
    }
    if (gibActive[c_boneCount])
        move(GibRef{ribcagePosition, ribcageVelocity, ribcageRotation, ribcageSpin, true});
}

// Shadow and small effects

void Player::UpdateShadow(GameContext& game)
{
    Level* level = PlayerSupport::LevelOf(game);
    // Cleared first, so that a missing level or a pit below the hero hides the shadow, and the
    // steam rings drawn with it, instead of leaving them at the last place found.
    shadowValid = false;
    if (level == nullptr)
        return;
    const int sx = ScreenX(position.x);
    const int sy = ScreenY(position.y);
    // The probe is a column 22 wide that reaches 1050 rows down from the hero. It starts 14 to the
    // right of his screen column, or 30 on the bike, whose sprite is wider.
    const int g = sx + (weapon.type == WEAPON_BIKE ? 30 : 14);
    GameRect rect(sy, g, sy + 1050, g + 22);
    LevelChunk* under = level->GetChunkUnderPlayer(game, rect);
    if (under == nullptr)
        return;
    shadowChunk = under;
    shadowValid = true;
    shadowX = position.x;
    shadowY = under->GetHeight() + 88.0f;
    // 24.5 on the ground, shrinking to nothing 255 units above it.
    shadowScale = (position.y - shadowY) * -0.09607843f + 24.5f;
}

namespace
{
// Advances an eight-frame loop by the step's milliseconds at one frame per period.
void AdvanceFrames(float& timer, int32_t& frame, float ms, float period)
{
    timer -= ms;
    while (timer <= 0.0f)
    {
        timer += period;
        frame = (frame + 1) % 8;
    }
}
} // namespace

void Player::UpdateSteam(GameContext& game)
{
    if (!steamActive)
        return;
    const float ms = PlayerSupport::Step(game) * 1000.0f;
    AdvanceFrames(steamFrameTimer, steamFrame, ms, 80.0f);
    // Life stops at zero and steamActive is left set, which is what keeps the rings on screen once
    // they are opaque. The alpha is 0 at 800 ms left, 127 at 400 and 255 at zero.
    steamLife = std::max(0.0f, steamLife - ms);
    // The rings fade in over 800 ms and then stay.
    steamAlpha = static_cast<float>(static_cast<int>(255.0f - 0.31875f * steamLife));
    steamColour = WithAlpha(steamColour, static_cast<int>(steamAlpha));
}

void Player::UpdateLightningSteam(GameContext& game)
{
    if (!lightningSteamActive)
        return;
    const float ms = PlayerSupport::Step(game) * 1000.0f;
    AdvanceFrames(lightningSteamFrameTimer, lightningSteamFrame, ms, 60.0f);
    // Draw derives the opacity from this life divided by the weapon's reload time, so the effect
    // is fully opaque when the two are equal and fades out as the life runs down.
    lightningSteamLife -= ms;
    if (lightningSteamLife < 0.0f)
        lightningSteamActive = false;
}

void Player::UpdateTeleport(GameContext& game)
{
    if (!teleportShowing)
        return;
    const float ms = PlayerSupport::Step(game) * 1000.0f;
    teleportLife -= ms;
    if (teleportLife < 0.0f)
    {
        teleportShowing = false;
        return;
    }
    AdvanceFrames(teleportFrameTimer, teleportFrame, ms, 80.0f);
    // The opacity follows the life left: about 127 at 1000 ms and full from 2000 ms up, where
    // WithAlpha clamps it.
    teleportColour = WithAlpha(teleportColour, static_cast<int>(teleportLife * 0.1275f));
}

// Drawing

Plinth::SmartPtr<Plinth::Texture2D> Player::pContactGasTexture;
Plinth::SmartPtr<Plinth::Texture2D> Player::pContactFlamesTexture;

namespace
{
// The rows of the bike sheet by animation: four rows of 64.
float BikeRow(int animation)
{
    // Returns the top edge of the row as a fraction of the sheet. Animations without a case of
    // their own, running among them, share the top row.
    switch (animation)
    {
    case Player::AnimShoot:
        return 0.25f;
    case Player::AnimLand:
        return 0.75f;
    case Player::AnimJump:
        return 0.5f;
    default:
        return 0.0f;
    }
}

// The sprite's colour while no silhouette or teleport overrides it: green in gas, red in fire,
// else white, blinking while immune.
Colour HeroColour(const Player& hero)
{
    // A held contact is tested before the blink, so an immune hero in gas or fire stays solid and
    // tinted instead of flickering.
    if (!hero.contacts.empty())
    {
        if (hero.lastContactType == 2 || hero.lastContactType == 6)
            return Colour::Green;
        if (hero.lastContactType == 4)
            return Colour::Red;
        return Colour::White;
    }
    // The timer is cut into slices of 50 and the odd ones are invisible: 120 falls in slice 2 and
    // shows, 70 falls in slice 1 and hides. The last slice is number 0, so the blinking ends with
    // the hero visible.
    if (hero.blinkTimer > 0.0f)
        return WithAlpha(Colour::White, (static_cast<int>(hero.blinkTimer / 50.0f) & 1) != 0 ? 0 : 255);
    return Colour::White;
}

// The gas or the flames over the hero while a contact is held, fading in over its last 16 frames.
void DrawContactOverlay(const Player& hero, Batch& batch, const _Vector2<float>& pos)
{
    if (hero.contacts.empty())
        return;
    const int countdown = hero.strongestContact;
    // From 16 up the overlay is opaque; below that the alpha drops with the count, so 8 gives 128
    // and 0 gives nothing.
    const Colour colour = WithAlpha(Colour::White, countdown < 16 ? countdown * 16 : 255);
    const _Vector2<float> at(pos.x, pos.y + 16.0f);
    if (hero.lastContactType == 2 || hero.lastContactType == 6)
    {
        if (!Player::pContactGasTexture)
            return;
        // Two rows of eight frames.
        const int k = (32 - countdown) / 2;
        // The low three bits of k pick the column and the next bit the row. A count of 12 gives k
        // = 10, which is column 2 of the lower row.
        const float l = Eighth(k & 7);
        const float t = (k & 8) != 0 ? 0.5f : 0.0f;
        Quad(batch, 2, Player::pContactGasTexture, at, colour, 64.0f, 64.0f, l, l + 0.125f, t, t + 0.5f);
    }
    else if (hero.lastContactType == 4)
    {
        if (!Player::pContactFlamesTexture)
            return;
        // Each flame frame lasts four counts, and the loop uses just the upper half of its sheet.
        const float l = Eighth(((32 - countdown) / 4) & 7);
        Quad(batch, 2, Player::pContactFlamesTexture, at, colour, 64.0f, 64.0f, l, l + 0.125f, 0.0f, 0.5f);
    }
}

// The red edge of the screen, or the armour's, while the hurt flash runs: the upper half and its
// mirror image below.
void DrawScreenHurt(const Player& hero, Batch& batch, GameContext& game, bool armour)
{
    if (hero.hurtFlashTimer <= 0.0f)
        return;
    // The opacity is proportional to the time left and capped at 192, so the scene stays visible
    // through the edge: a timer of 68 gives 96, and 136 or more gives 192.
    const int alpha = std::min(192, static_cast<int>(hero.hurtFlashTimer / 136.0f * 192.0f));
    // The armour's picture is used when the caller asks for it or when the hero's lives are at or
    // above the maximum for level 0.
    const Plinth::SmartPtr<Plinth::Texture2D>& texture =
        armour || hero.lives >= game.GetServices().GetMaxLivesByLevel(0) ? Player::pScreenArmorEffect
                                                                         : Player::pScreenEffect;
    const float w = g_logicalWindowSize.width;
    const float h = g_logicalWindowSize.height;
    const Colour colour = WithAlpha(Colour::White, alpha);
    // The origin is the centre of the screen. In a 480 by 320 window the halves are 480 by 160,
    // centred at y 80 and -80, and the second one is turned over by its negative width and height.
    Quad(batch, 10, texture, _Vector2<float>(0.0f, h / 4.0f), colour, w, h / 2.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    Quad(batch, 10, texture, _Vector2<float>(0.0f, -h / 4.0f), colour, -w, -h / 2.0f, 0.0f, 1.0f, 0.0f, 1.0f);
}

// The pieces are drawn at their own positions, which UpdateGibs moves; pos, with the level's
// recoil in it, places just the smoke.
void DrawGibs(const Player& hero, Batch& batch, const _Vector2<float>& pos)
{
    if (hero.gibActive[Player::c_boneCount + 1])
        Quad(batch, 3, Player::pSkullTexture, hero.skullPosition, Colour::White, 16.0f, 16.0f, 0.0f, 1.0f, 0.0f,
             1.0f, hero.skullRotation);
    if (hero.gibActive[Player::c_boneCount])
        Quad(batch, 3, Player::pRibsTexture, hero.ribcagePosition, Colour::White, 32.0f, 32.0f, 0.0f, 1.0f, 0.0f,
             1.0f, hero.ribcageRotation);
    for (int i = 0; i < Player::c_boneCount; ++i)
    {
        if (hero.gibActive[i])
            Quad(batch, 3, Player::pBoneTexture, hero.bonePositions[i], Colour::White, 12.0f, 12.0f, 0.0f, 1.0f,
                 0.0f, 1.0f, hero.boneRotations[i]);
    }
    if (hero.deathSmokeTimer > 0.0f)
    {
        const float l = Eighth(std::clamp(hero.deathSmokeFrame, 0, 7));
        Quad(batch, 5, Player::pDeathEffect, _Vector2<float>(pos.x, pos.y + 10.0f), Colour::White, 64.0f, 64.0f, l,
             l + 0.125f, 0.0f, 1.0f);
    }
}
} // namespace

void Player::Draw(GameContext& game)
{
    Batch* batch = game.GetBatch();
    const Level* level = PlayerSupport::LevelOf(game);
    _Vector2<float> pos = position;
    _Vector2<float> shadowPoint(shadowX, shadowY);
    // The recoil shifts local copies. The hero's real position stays as it was, so the shake can't
    // leak into movement or collision.
    if (level != nullptr && level->IsRecoiling())
    {
        const _Vector2<float> recoil = level->RecoilOffset();
        pos = _Vector2<float>(pos.x + recoil.x, pos.y + recoil.y);
        shadowPoint = _Vector2<float>(shadowPoint.x + recoil.x, shadowPoint.y + recoil.y);
    }
    const Plinth::SmartPtr<Plinth::Texture2D> sheet = GameCurrentTextureForWeapon(weapon.type);

    // Power-up visuals come before the checks below, so they are still drawn when the hero is
    // hidden or his sheet isn't loaded.
    for (const Plinth::SmartPtr<PowerupVisual>& visual : powerupVisuals)
        visual->Draw(game);

    if (batch == nullptr || !visible || !sheet)
        return;

    // The timer doubles as the size: at 0.5 a glow is 32 wide, at 2 it is 128. The first timer
    // ends both glows once it reaches 10.
    if (specialGlowTimer1 < 10.0f)
    {
        const float size1 = specialGlowTimer1 * 64.0f;
        const float size2 = specialGlowTimer2 * 64.0f;
        Quad(*batch, 2, pComboFxTexture, pos, glowColour1, size1, size1, 0.0f, 0.5f, 0.0f, 0.5f);
        Quad(*batch, 2, pComboFxTexture, pos, glowColour2, size2, size2, 0.0f, 0.5f, 0.5f, 1.0f);
    }

    DrawContactOverlay(*this, *batch, pos);

    // The pieces replace the sprite, and the return also leaves out the shadow, the steam and
    // every other effect below.
    if (currentState == StateDying || currentState == StateDead)
    {
        DrawGibs(*this, *batch, pos);
        DrawScreenHurt(*this, *batch, game, true);
        return;
    }

    // The splat and the stomp keep their places relative to the level, so the scroll is added when
    // they are drawn and they move away with the ground.
    const float levelX = level != nullptr ? level->GetScrollPosition().x : 0.0f;
    const float levelY = level != nullptr ? level->GetAllOffsets().y : 0.0f;
    const int f = std::clamp(frame, 0, 7);
    const int a = animationIndex;
    const bool onBike = weapon.type == WEAPON_BIKE;
    if (currentState == StateBikeIntro)
    {
        const _Vector2<float> at(pos.x, pos.y + 13.0f);
        const Colour colour = silhouette ? silhouetteColour : Colour::White;
        // The mount sheet has two rows, so the animation index has to be 0 or 1 in this state.
        const float row = static_cast<float>(a) * 0.5f;
        Quad(*batch, 3, GameCurrentBikeMountTexture(), at, colour, 64.0f, 64.0f, Eighth(f), Eighth(f) + 0.125f, row,
             row + 0.5f);
        Quad(*batch, 3, pBikeSkidTexture, _Vector2<float>(at.x - 56.0f, at.y), colour,
             TextureWidth(pBikeSkidTexture) * 0.125f, TextureHeight(pBikeSkidTexture), Eighth(f),
             Eighth(f) + 0.125f, 0.0f, 1.0f);
    }
    else
    {
        _Vector2<float> at = pos;
        float size = 32.0f;
        // On foot the sheet is eight rows of eight frames with the animation index as the row:
        // animation 2 spans 0.25 to 0.375. The bike's frames are twice the size, four rows to a
        // sheet, and are raised by 13.
        float t = static_cast<float>(a) * 0.125f;
        float b = t + 0.125f;
        if (onBike)
        {
            at.y += 13.0f;
            size = 64.0f;
            t = BikeRow(a);
            b = t + 0.25f;
        }
        float l = Eighth(f);
        // A silhouette wins over everything, then the teleport's plain white, and the contact
        // tints and the blink come last.
        Colour colour = silhouette ? silhouetteColour : teleportShowing ? Colour::White : HeroColour(*this);
        Plinth::SmartPtr<Plinth::Texture2D> drawn = sheet;
        // -1 means that no special attack is running. If the character has no special texture
        // loaded, the ordinary frame chosen above is kept.
        if (specialFlashCounter != -1)
        {
            if (Plinth::SmartPtr<Plinth::Texture2D> special = GameSpecialAttackTexture(GameCharacterIndex()))
            {
                // Two rows of eight: the first 24 steps run along the top row, the rest below.
                const int c = specialFlashCounter;
                drawn = special;
                // Undoes a blink that HeroColour may have made transparent, so the special attack
                // doesn't flicker; a tint is kept.
                colour = WithAlpha(colour, 255);
                // Each frame lasts three steps, so steps 0 to 47 cover both rows. Step 30 is frame
                // 10: 1.25 less one whole sheet gives 0.25, the third frame of the lower row.
                l = Eighth(c / 3) - (c >= 24 ? 1.0f : 0.0f);
                t = c >= 24 ? 0.5f : 0.0f;
                b = t + 0.5f;
            }
        }
        Quad(*batch, 3, drawn, at, colour, size, size, l, l + 0.125f, t, b);
        if (teleportShowing && !silhouette)
            Quad(*batch, 3, pTeleport, _Vector2<float>(pos.x - 16.0f, pos.y + 22.0f), teleportColour, 64.0f, 64.0f,
                 Eighth(teleportFrame), Eighth(teleportFrame) + 0.125f, 0.0f, 1.0f);
    }

    if (hurtFlashTimer > 0.0f)
    {
        const float l = static_cast<float>(std::clamp(hurtFlashFrame, 0, 3)) * 0.25f;
        Quad(*batch, 3, pHitEffect, pos, Colour::White, 64.0f, 64.0f, l, l + 0.25f, 0.0f, 1.0f);
        DrawScreenHurt(*this, *batch, game, false);
    }

    if (shadowValid && !silhouette)
    {
        // The bike's shadow is twice as wide but no taller, so it still shrinks with height at the
        // same rate.
        const float width = onBike || currentState == StateBikeIntro ? 2.0f * shadowScale : shadowScale;
        const _Vector2<float> ring(shadowX, shadowY + 10.0f);
        // Both rings share one frame and colour. The first goes in layer 2 with the shadow, the
        // second in layer 3 with the hero, which sets them at different depths around him.
        const float sl = Eighth(steamFrame);
        if (steamActive)
            Quad(*batch, 2, pSteamEffect1, ring, steamColour, 64.0f, 64.0f, sl, sl + 0.125f, 0.0f, 1.0f);
        Quad(*batch, 2, pShadow, shadowPoint, Colour::White, width, shadowScale, 0.0f, 1.0f, 0.0f, 1.0f);
        if (steamActive)
            Quad(*batch, 3, pSteamEffect2, ring, steamColour, 64.0f, 64.0f, sl, sl + 0.125f, 0.0f, 1.0f);
    }

    if (lightningSteamActive)
    {
        const float reload = weapon.reloadTime;
        // A weapon with no reload time gets alpha 0 instead of a division by zero. With a reload
        // of 500 and a life of 250 the alpha is 127.
        const int alpha = reload > 0.0f ? static_cast<int>(255.0f / reload * lightningSteamLife) : 0;
        const float l = Eighth(lightningSteamFrame);
        Quad(*batch, 2, pLightningSteam, _Vector2<float>(pos.x - 37.0f, pos.y + 12.0f),
             WithAlpha(Colour::White, alpha), TextureWidth(pLightningSteam) * 0.125f, TextureHeight(pLightningSteam),
             l, l + 0.125f, 0.0f, 1.0f);
    }

    if (wallSplatShowing)
    {
        const float l = static_cast<float>(std::clamp(splatFrame, 0, 3)) * 0.25f;
        Quad(*batch, 4, pSplat, _Vector2<float>(levelX + splatX, splatY), Colour::White, 64.0f, 64.0f, l, l + 0.25f,
             0.0f, 1.0f);
    }

    if (stompEffectTimer > 0.0f)
    {
        const float l = Eighth(std::clamp(stompEffectFrame, 0, 7));
        Quad(*batch, 5, pStompEffect,
             _Vector2<float>(stompEffectPosition.x + levelX, stompEffectPosition.y + levelY - 15.0f), Colour::White,
             TextureWidth(pStompEffect) * 0.125f, TextureHeight(pStompEffect), l, l + 0.125f, 0.0f, 1.0f);
    }

    if (currentState == StateJetpack)
    {
        // The numbers come from the jetpack's own record, not from the weapon the hero holds.
        const WeaponInfo& jetpack = Weapon::GetWeaponInfo(WEAPON_JETPACK);
        // The flash plays once, while its timer is below the display life. Testing the frame count
        // here also protects the division that gives the frame width.
        if (jetpackFlashTimer < jetpack.effectDisplayLife && jetpack.effectFrameCount > 0)
        {
            const float w = 1.0f / static_cast<float>(jetpack.effectFrameCount);
            // Maps the elapsed share of the life to a frame. With two frames over 33.3 ms, a timer
            // of 20 gives 0.6 * 2 = 1.2, so column 1; the clamp keeps the result inside the sheet.
            const int column = std::clamp(static_cast<int>(jetpackFlashTimer / jetpack.effectDisplayLife *
                                                           static_cast<float>(jetpack.effectFrameCount)),
                                          0, jetpack.effectFrameCount - 1);
            const float l = w * static_cast<float>(column);
            Quad(*batch, 5, pMuzzleFlashTexture,
                 _Vector2<float>(pos.x + jetpack.spawnOffsetX, pos.y + jetpack.spawnOffsetY), Colour::White,
                 w * TextureWidth(pMuzzleFlashTexture), TextureHeight(pMuzzleFlashTexture), l, l + w, 0.0f, 1.0f);
        }
    }
}
