// The hero's state machine: run, jump, fall, the three ways of dying, the level's transition, the
// jetpack, the bike's intro and the main menu's demo.

#include "engine/ui/core/data_source.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_rect.h"
#include "game/core/game_sound.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/core/run_trace.h"
#include "game/core/settings.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/player.h"
#include "game/run/actors/player_support.h"
#include "game/run/interpolator.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"

#include <algorithm>
#include <cmath>

using PlayerSupport::FireHeld;
using PlayerSupport::FirePressed;
using PlayerSupport::JumpHeld;
using PlayerSupport::JumpPressed;
using PlayerSupport::LevelOf;
using PlayerSupport::Step;

// Each state is a row of entry, update and optional exit handlers plus a name, and the rows follow
// the state numbers that the section headings give. An update asks for a change by assigning
// currentState, and the entry handlers look at previousState to decide what carries over from the
// state before. In the air the usual path is Run, Jump, Fall and back to Run, with flags such as
// jumpBuffered, heavyGravity and doubleJumpPending handing a decision from one state to the next.
// Fall, Jetpack and Bike Intro sort a ground hit through LandingOutcome. Deaths end in Dead, which
// copies deathCause into the run record, so the cause has to be set before that state's entry
// runs.
const Player::StateRow Player::stateTable[StateCount] = {
    {&Player::Run_Entry, &Player::Run_Update, nullptr, "Run"},
    {&Player::Jump_Entry, &Player::Jump_Update, &Player::Jump_Exit, "Jump"},
    {&Player::Fall_Entry, &Player::Fall_Update, &Player::Fall_Exit, "Fall"},
    {&Player::Dying_Entry, &Player::Dying_Update, nullptr, "Dying"},
    {&Player::Dead_Entry, &Player::Dead_Update, nullptr, "Dead"},
    {&Player::FallDeath_Entry, &Player::FallDeath_Update, nullptr, "Fall Death"},
    {&Player::Transition_Entry, &Player::Transition_Update, nullptr, "Transition"},
    {&Player::Jetpack_Entry, &Player::Jetpack_Update, nullptr, "Jetpack"},
    {&Player::BikeIntro_Entry, &Player::BikeIntro_Update, nullptr, "Bike Intro"},
    {&Player::DemoWalk_Entry, &Player::DemoWalk_Update, &Player::DemoWalk_Exit, "Demo"},
};

namespace
{
// The jump's rise is counted in steps of this length, whatever the frame's own length.
constexpr float c_subStep = 1.0f / 60.0f;
constexpr float c_pi = 3.14159265358979323846f;
constexpr const char* c_bubbleComponent = ".InGame@invincibility";

// Subtracting this from the hero's x turns a screen position into a level position; without a
// level the two coincide.
float PlayerStatesLevelOffsetX(GameContext& game)
{
    Level* level = LevelOf(game);
    return level != nullptr ? level->GetScrollPosition().x : 0.0f;
}

// The environment is clamped to the table's range, so an odd number cannot index outside it, and a
// missing level reads entry 0.
float GroundOffset(GameContext& game)
{
    Level* level = LevelOf(game);
    const int environment = level != nullptr ? level->GetEnvironment() : 0;
    return static_cast<float>(Level::chunk_height_offsets[std::clamp(environment, 0, Level::c_environmentCount - 1)]);
}

void StopLevel(GameContext& game)
{
    if (Level* level = LevelOf(game))
        level->SetStopped(true);
}

void Recoil(GameContext& game, float amount)
{
    if (Level* level = LevelOf(game))
        level->Recoil(amount);
}

void PlayerStatesPlayHurtSound(GameContext& game)
{
    const int hurt = GameHurtSound();
    Player::PlayEffectRnd(game, nullptr, hurt, hurt + 1);
}

// The bike's engine: one of three effects, held while it rides.
bool EngineValid(GameContext& game, const Plinth::PlinthSound* sound)
{
    GameSound* player = game.GetGameSound();
    return sound != nullptr && player != nullptr &&
           player->GetFirstValid(sound, PlayerEffect::BikeEngineFirst, PlayerEffect::BikeEngineLast) >= 0;
}

// The pointer is taken by reference and cleared even when no engine effect is found on it, so
// Run_Entry sees null and starts a fresh engine.
void ReleaseEngine(GameContext& game, Plinth::PlinthSound*& sound)
{
    GameSound* player = game.GetGameSound();
    if (sound != nullptr && player != nullptr)
    {
        const int effect = player->GetFirstValid(sound, PlayerEffect::BikeEngineFirst, PlayerEffect::BikeEngineLast);
        if (effect >= 0)
            player->Release(sound, effect);
    }
    sound = nullptr;
}

// The HUD's weapon name goes blank once the hero is down.
void ClearHudWeaponName()
{
    Plinth::SmartPtr<Plinth::Lattice::DataSource>& source =
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource("InGame");
    source->GetModifier()["HUD"]["WeaponName"] = Json::Value("");
}

float Random01()
{
    // Both ends, 0 and 1, can come out.
    return static_cast<float>(MathHelper::mt.genrand_real1());
}
} // namespace

// ---- Shared pieces ----

float Player::PitLimit() const
{
    // Heights are measured from the middle of the screen, so the limit lies 10 below its lower
    // edge. With a logical height of 480 that is -250, or -300 with the bubble or the magnet,
    // which gives those heroes 50 more to recover in.
    const float margin = HasIncredibubble() || HasMagnet() ? -50.0f : 0.0f;
    return margin - (g_logicalWindowSize.height / 2.0f + 10.0f);
}

// A burst once begun goes on after the button is let go: with minFireCount 3, counts of 1 and 2
// still fire, while 0 and 3 go to the release.
void Player::HandleFire(GameContext& game, bool fireHeld)
{
    const bool burst = shotsInBurst > 0 && shotsInBurst < weapon.minFireCount;
    if (fireHeld || burst)
    {
        FireWeapon(game);
        firing = true;
        return;
    }
    ReleaseFire(game);
}

void Player::ReleaseFire(GameContext& game)
{
    firing = false;
    // The states call this on each frame without fire; the flag lets the steam, the sound stop and
    // the reload run once per volley rather than restart each time.
    if (!firedSinceRelease)
        return;
    // The larger value wins, so letting go cannot shorten a longer reload already running.
    reloadTimer = std::max(weapon.reloadTime, reloadTimer);
    firedSinceRelease = false;
    shotsInBurst = 0;
    StartLightningSteam();
    StopWeaponSound(game, weapon.type, false);
}

// Answers 0 for a landing on top, 1 for the foot of a slope and 2 for a wall. Callers test just
// for 2, so a slope foot lands like flat ground. groundY is filled in for a wall too, because a
// revived hero in Fall is put on top of it.
int Player::LandingOutcome(GameContext& game, const GameRect& hit, float& groundY) const
{
    const float feet = static_cast<float>(ScreenY(position.y) + 26);
    // The hero can sink into the ground by as much as one move, so the last speed is the allowed
    // gap. Falling at 5, feet at screen y 104 against a top at 100 land; feet at 110 have met the
    // side.
    const float tolerance = std::fabs(velocity.y);
    const float top = static_cast<float>(hit.top);
    if (chunk == nullptr || (feet >= top - tolerance && feet <= top + tolerance))
    {
        if (chunk != nullptr)
            groundY = chunk->GetHeight() + GroundOffset(game);
        else
            // No chunk recorded: stand on the hit rectangle itself.
            groundY = position.y + (feet - top);
        return 0;
    }
    groundY = chunk->GetHeight() + GroundOffset(game);
    return chunk->IsSlopeFoot() ? 1 : 2;
}

// Landing lower than compareHeight rolls; landing level or higher goes straight back to running.
// The bike has a landing of its own and ignores the height. firstLandingSilent mutes just the
// plain landing sound, but any landing that comes through here uses it up.
void Player::PlayLandingAnimation(GameContext& game, float compareHeight)
{
    if (weapon.type == 5)
    {
        if (stopSound != nullptr)
            ReleaseEffect(game, stopSound, PlayerEffect::BikeGunSpin);
        PlayEffect(game, PlayerEffect::BikeLand);
        PlayAnim(AnimLand, false, 56.0f, 0);
    }
    else if (position.y < compareHeight)
    {
        PlayAnim(AnimLand, false, 112.0f, 0);
        PlayEffect(game, PlayerEffect::PlayerRoll);
    }
    else
    {
        PlayAnim(AnimRun, true, 112.0f, 0);
        if (!firstLandingSilent)
            PlayEffect(game, PlayerEffect::PlayerLand);
    }
    firstLandingSilent = false;
}

// Fall passes loseLives true, which takes the lives and detonates the bike; the jetpack passes
// false and keeps both out of it. Either way the hero goes on to the wall slide.
void Player::WallCrash(GameContext& game, bool loseLives)
{
    if (loseLives)
        runLives -= lives;
    currentState = StateFallDeath;
    if (loseLives)
        DetonateBike(game);
    // With this row already showing, FallDeath_Update skips its own copy of the crash setup.
    PlayAnim(AnimWallCrash, true, 30.0f, 0);
    StopLevel(game);
    wallSplatShowing = true;
    // The splat's x is kept in level coordinates, so it belongs to the wall and not to the spot on
    // the screen.
    splatX = position.x - PlayerStatesLevelOffsetX(game) - 16.0f;
    splatY = position.y;
    runRecord.wallCrash = true;
}

void Player::BubbleSlam(GameContext& game)
{
    // Jump calls this while fire is held, so the flag keeps the start animation and sound to one
    // per slam. Fall reads the same flag on landing to tell a slam from a plain touchdown.
    if (!heavyGravity)
    {
        GetGameScreens().PlayComponentAnimation(c_bubbleComponent, "slamJet", false);
        PlayEffect(game, PlayerEffect::SlamAttackStart);
    }
    heavyGravity = true;
    currentState = StateFall;
}

// The height the bubble floats around: the chunk's height, its surface offset at the hero's x and
// the environment's offset. With no chunk below, 16 and 0 stand in for the first two.
float Player::HoverGround(GameContext& game) const
{
    Level* level = LevelOf(game);
    const float levelX = position.x - PlayerStatesLevelOffsetX(game);
    LevelChunk* under = level != nullptr ? level->GetChunkAtOffset(game, levelX) : nullptr;
    float offset = 16.0f;
    float height = 0.0f;
    if (under != nullptr)
    {
        offset = static_cast<float>(level->GetInterpolator().GetOffset(under, static_cast<int>(levelX) - under->Left()));
        height = under->GetHeight();
    }
    return offset + height + GroundOffset(game);
}

void Player::StartGibs()
{
    // Both factors are zero or more, so the pieces fly up and to the right. launch(3, 2) gives at
    // most 4.5 across and 3 up.
    auto launch = [](float a, float b) { return _Vector2<float>(a * Random01() * 1.5f, b * Random01() * 1.5f); };
    skullPosition = ribcagePosition = position;
    skullVelocity = launch(3.0f, 2.0f);
    ribcageVelocity = launch(3.0f, 2.0f);
    for (int i = 0; i < c_boneCount; ++i)
    {
        bonePositions[i] = position;
        boneVelocities[i] = launch(2.0f, 3.0f);
        boneRotations[i] = 0.0f;
        boneSpins[i] = 2.0f * Random01();
    }
    skullRotation = ribcageRotation = 0.0f;
    skullSpin = 2.0f * Random01();
    ribcageSpin = 2.0f * Random01();
    for (bool& active : gibActive)
        active = true;
}

// ---- Run (0) ----

void Player::Run_Entry(GameContext& game)
{
    // Everything tied to one trip through the air is wound back here, so a double jump left unused
    // is lost on touching down.
    bladeHopUsed = false;
    airborneFromJump = false;
    stompChainArmed = false;
    stompChainCount = 0;
    doubleJumpAllowed = false;
    softSlam = false;
    if (weapon.type == 5 && bikeEngineSound == nullptr)
        bikeEngineSound = PlayEffectRnd(game, nullptr, PlayerEffect::BikeEngineFirst, PlayerEffect::BikeEngineLast);
}

// The order sets the priority: a buffered jump, a fresh jump press, the bubble's small slam, then
// shooting. A jump leaves at once, before the animation and ground checks.
void Player::Run_Update(GameContext& game)
{
    const bool inBubble = HasIncredibubble();
    if (jumpBuffered)
    {
        // The buffer is spent whether or not it is recent enough. Fall zeroes the count on the
        // press and adds one per later frame, so a press four frames before landing arrives here
        // as 4.
        jumpBuffered = false;
        if (static_cast<float>(jumpBufferFrames) < Settings::PREDICT_JUMP_TIME)
        {
            currentState = StateJump;
            return;
        }
    }
    else if (JumpPressed(game))
    {
        currentState = StateJump;
        return;
    }
    else if (inBubble && FireHeld(game))
    {
        // firing stays set while the button is held, so one press gives one small slam. Letting go
        // reaches HandleFire below, which clears it for the next.
        if (!firing)
        {
            PlayEffect(game, PlayerEffect::BubbleMiniSlam);
            heavyGravity = true;
            // Tells the landing in Fall to use the light sound and small recoil, without the strip
            // that hits actors.
            softSlam = true;
            currentState = StateFall;
            firing = true;
            return;
        }
    }
    else
    {
        HandleFire(game, FireHeld(game));
    }

    UpdateAnimation(game);
    if (weapon.type == 5 && !EngineValid(game, bikeEngineSound))
        bikeEngineSound = PlayEffectRnd(game, bikeEngineSound, PlayerEffect::BikeEngineFirst,
                                        PlayerEffect::BikeEngineLast);

    const int base = inBubble ? AnimFall : AnimRun;
    // A hurt or landing row plays to its end before the base row returns. In the bubble the base
    // is the falling pose, even though the state is Run.
    if (animationIndex == AnimHurt || animationIndex == AnimLand)
    {
        if (!animating)
            PlayAnim(base, true, 112.0f, 0);
    }
    else if (inBubble && animationIndex == AnimRun)
    {
        PlayAnim(AnimFall, true, 112.0f, 0);
    }

    // The bubble floats above the ground, so being off it does not mean falling there.
    if (!IsPlayerOnGround(game) && !inBubble)
        currentState = StateFall;

    if (inBubble)
    {
        hoverPhase += Step(game);
        if (hoverPhase > 1.0f)
            hoverPhase = 0.0f;
        // The target bobs 8 either side of the hover height, one full wave for each 1.0 of
        // accumulated step.
        const float target = HoverGround(game) + 8.0f * std::sin(2.0f * c_pi * hoverPhase);
        const float half = (target - position.y) * 0.5f;
        // Small gaps are halved each frame, large ones closed at a steady 2. A gap of 12 moves the
        // hero 6; a gap of 40 moves him 2, so a sudden rise in the ground does not make him leap.
        if (std::fabs(half) < 10.0f)
            position.y += half;
        else
            position.y += half > 0.0f ? 2.0f : -2.0f;
    }
}

// ---- Jump (1) ----

void Player::Jump_Entry(GameContext& game)
{
    // A jump ends any slam still in force.
    heavyGravity = false;
    jumpStep = 0;
    velocity = _Vector2<float>(0.0f, 0.0f);
    jumpHoldActive = false;
    airborneFromJump = true;
    stompChainArmed = true;
    jumpStartHeight = position.y;
    ++runRecord.jumps;
    // The hurt row and the bike's shooting row are left to finish; starting the jump row here
    // would cut them off.
    const bool hurtPlaying = animationIndex == AnimHurt && animating;
    const bool bikeShooting = weapon.type == 5 && animationIndex == AnimShoot && animating;
    if (!hurtPlaying && !bikeShooting)
    {
        PlayAnim(AnimJump, false, 112.0f, 0);
        specialFlashCounter = -1;
    }
    if (weapon.type == 5)
    {
        PlayEffect(game, PlayerEffect::BikeJump);
        ReleaseEngine(game, bikeEngineSound);
    }
    else
    {
        PlayEffect(game, HasIncredibubble() ? PlayerEffect::BubbleJump : PlayerEffect::PlayerJump);
    }
}

void Player::Jump_Update(GameContext& game)
{
    const bool hurtWasPlaying = animationIndex == AnimHurt && animating;
    UpdateAnimation(game);
    if (hurtWasPlaying && !animating)
        PlayAnim(AnimJump, false, 112.0f, 4);

    const bool inBubble = HasIncredibubble();
    // The second jump runs the entry directly, because the state is already Jump. The entry
    // overwrites jumpStartHeight, so it is saved and put back: the landing is still compared with
    // where the first jump left the ground.
    if (doubleJumpAllowed && JumpPressed(game))
    {
        doubleJumpAllowed = false;
        const float start = jumpStartHeight;
        Jump_Entry(game);
        jumpStartHeight = start;
        return;
    }
    // The first three steps of the rise go by before a held fire button can turn the jump into a
    // slam.
    if (jumpStep > 2 && inBubble && FireHeld(game))
    {
        BubbleSlam(game);
        return;
    }

    // Passing false in the bubble sends a held button down the release path, though a burst
    // already under way is still finished.
    HandleFire(game, FireHeld(game) && !inBubble);

    const float f = inBubble ? 0.65f : 1.0f;
    const bool held = JumpHeld(game);
    // Whole steps are run until the frame's time is used up, with no remainder kept. A frame of
    // 0.02 runs the body twice, since about 0.0033 is left after the first pass; a frame of 0.016
    // runs it once.
    for (float left = Step(game); left > 0.0f; left -= c_subStep)
    {
        // Steps 0 and 1 launch at the initial speed, and steps 2 to 14 may hold the jump speed.
        // After that gravity alone acts: a hold that rose 6 a step goes on with 5, 4, 3 and so on
        // when gravity takes 1 a step.
        if (jumpStep <= 1)
        {
            velocity.y = f * Settings::JUMP_INIT_SPEED / 60.0f;
        }
        else if (jumpStep <= 14)
        {
            // The hold can start at step 2 and nowhere else in this window. Once the button is let
            // go it ends for good: released at step 5 and pressed again at step 8, the jump keeps
            // losing speed.
            if (jumpStep == 2 && !bladeHopUsed && (held || superJump))
                jumpHoldActive = true;
            if (jumpHoldActive)
            {
                if ((held || superJump) && !bladeHopUsed)
                    velocity.y = f * Settings::JUMP_HOLD_SPEED / 60.0f;
                else
                    jumpHoldActive = false;
            }
        }
        // A super jump starting low is held up with no button and no step limit until the hero
        // reaches height 50, which carries him out of a pit.
        if (superJump && position.y < 50.0f)
        {
            jumpHoldActive = true;
            velocity.y = Settings::JUMP_HOLD_SPEED / 60.0f;
        }
        ++jumpStep;
        velocity.y -= Settings::JUMP_GRAVITY * GetGravityFactor() / 60.0f;
        Move();
        // The first downward step hands over to Fall and drops the rest of the frame's steps. A
        // speed of exactly 0 still counts as rising.
        if (velocity.y < 0.0f)
        {
            currentState = StateFall;
            fellFromJump = true;
            break;
        }
    }
}

// The super jump lasts through a second jump made in the air, as that one restarts without leaving
// the state.
void Player::Jump_Exit(GameContext&)
{
    superJump = false;
}

// ---- Fall (2) ----

void Player::Fall_Entry(GameContext& game)
{
    // Coming from Jump, the engine was already stopped and the sound played by Jump_Entry; this
    // covers riding off an edge.
    if (weapon.type == 5 && previousState != StateJump)
    {
        if (bikeEngineSound != nullptr)
        {
            ReleaseEngine(game, bikeEngineSound);
            PlayEffect(game, PlayerEffect::BikeJump);
        }
        bikeEngineSound = nullptr;
    }
    // Leaving the jetpack or slamming out of the bubble's run keeps the current speed. Other falls
    // start from rest.
    const bool keepMotion = previousState == StateJetpack || (previousState == StateRun && HasIncredibubble());
    if (!keepMotion)
        velocity = _Vector2<float>(0.0f, 0.0f);
    // Fall_Update adds one before testing for 6 or less. From 0, the first six frames still allow
    // a jump; from 6, the first frame already counts 7, so a finished jump gets no extra one.
    ledgeGrace = previousState == StateJump ? 6 : 0;
    fellFromJump = false;
    jumpBufferFrames = 0;
    jumpBuffered = false;
    fallStartHeight = position.y;
}

void Player::Fall_Update(GameContext& game)
{
    UpdateAnimation(game);
    if (!animating)
        PlayAnim(AnimFall, true, 112.0f, 0);

    const bool pressed = JumpPressed(game);
    // Clearing doubleJumpPending matters because Fall_Exit copies it into doubleJumpAllowed, and a
    // flag left set would grant another jump straight away.
    if (doubleJumpAllowed && pressed)
    {
        currentState = StateJump;
        doubleJumpPending = false;
        return;
    }

    const bool inBubble = HasIncredibubble();
    if (inBubble)
    {
        if (FirePressed(game))
            BubbleSlam(game);
    }
    else
    {
        HandleFire(game, FireHeld(game));
    }

    ++ledgeGrace;
    if (ledgeGrace <= 6 && pressed)
    {
        currentState = StateJump;
        return;
    }

    // A bounce off a stomp waits for a jump press, either made now or recent enough in the buffer.
    // A press made now also clears bladeHopUsed, which lets the new jump be held; a buffered one
    // leaves that flag as it was.
    if (stompBouncePending)
    {
        const bool buffered = jumpBuffered && static_cast<float>(jumpBufferFrames) < Settings::PREDICT_JUMP_TIME;
        if (buffered || pressed)
        {
            if (pressed)
                bladeHopUsed = false;
            currentState = StateJump;
            fellFromJump = true;
            stompBouncePending = false;
            return;
        }
    }

    // The count rises before a new press sets it to 0, so the frame of the press itself counts as
    // 0.
    ++jumpBufferFrames;
    if (pressed)
    {
        jumpBuffered = true;
        jumpBufferFrames = 0;
    }

    const float step = Step(game);
    Level* level = LevelOf(game);
    LevelChunk* above = level != nullptr ? level->AboveChunk(game, position.x - PlayerStatesLevelOffsetX(game)) : nullptr;
    // A revived hero over a gap is pushed up instead of down. Below 120 gravity is added upwards,
    // above it his speed is left alone, and he is kept from starting a move lower than -300.
    const bool lifting = reviveLiftTimer > 0.0f && above != nullptr && above->IsGap();
    if (lifting)
    {
        position.y = std::max(position.y, -300.0f);
        if (position.y < 120.0f)
            velocity.y += Settings::JUMP_GRAVITY * step;
    }
    else
    {
        velocity.y -= Settings::JUMP_GRAVITY * GetGravityFactor() * step;
    }
    Move();

    GameRect hit;
    if (velocity.y < 0.0f && HasPlayerCollidedWithGround(game, &hit))
    {
        float groundY = position.y;
        const int outcome = LandingOutcome(game, hit, groundY);
        // A wall has three endings. A lifted hero is set on top and stays in Fall; a rider, unless
        // the settings forbid it, gives up the bike and bounces; anyone else crashes and loses his
        // lives.
        if (outcome == 2)
        {
            if (lifting)
            {
                position.y = groundY;
            }
            else if (weapon.type == 5 && Settings::BIKE_WALL_DEATH == 0.0f && Settings::FORCE_WEAPON != 5.0f)
            {
                const float feet = static_cast<float>(ScreenY(position.y) + 26);
                AddDistanceRidden(game);
                // The bounce is a super jump when the feet are more than 48 from the wall's top:
                // 153 below gives one, 31 below an ordinary jump.
                SuperJump(std::fabs(static_cast<float>(hit.top) - feet) > 48.0f);
            }
            else
            {
                WallCrash(game, true);
            }
            PlayerStatesPlayHurtSound(game);
            StopWeaponSound(game, weapon.type, false);
            return;
        }
        position.y = groundY;
        velocity.y = 0.0f;
        currentState = StateRun;
        // Remembered now because heavyGravity is cleared below, while the choice of landing
        // animation still needs the answer.
        const bool slammed = inBubble && heavyGravity;
        if (slammed)
        {
            if (softSlam)
            {
                PlayEffect(game, PlayerEffect::BubbleSoftLand);
                Recoil(game, 2.0f);
            }
            else
            {
                GetGameScreens().PlayComponentAnimation(c_bubbleComponent, "slamImpact", false);
                PlayEffect(game, PlayerEffect::SlamAttackImpact);
                Recoil(game, 5.0f);
                const int sx = ScreenX(position.x);
                // A strip over the screen's full height, 300 to each side of the hero, through
                // which a full slam reaches the actors. With the hero at screen x 200 it runs from
                // -100 to 500.
                GameRect band(0, sx - 300, static_cast<int>(g_logicalWindowSize.height), sx + 300);
                ActorManager::CollidingWithRect(game, this, &band, 0);
            }
            // At 0.75 the wave is at its lowest point, so the bubble rises out of the slam.
            hoverPhase = 0.75f;
            // The slam ends with its landing; left set, every later landing would slam again.
            heavyGravity = false;
        }
        if (weapon.type != 5 && slammed)
            PlayAnim(AnimLand, false, 112.0f, 0);
        else
            PlayLandingAnimation(game, airborneFromJump ? jumpStartHeight : fallStartHeight);
        return;
    }

    // The pit costs a rider his bike and throws him back up with a super jump when BIKE_WALL_DEATH
    // is 0; otherwise the fall is death.
    if (position.y < PitLimit())
    {
        if (weapon.type == 5 && Settings::BIKE_WALL_DEATH == 0.0f)
        {
            AddDistanceRidden(game);
            superJump = true;
            SuperJump(true);
        }
        else
        {
            runLives -= lives;
            deathCause = DeathFall;
            currentState = StateDead;
        }
        return;
    }

    // Without a slam the bubble never needs to touch the ground: reaching the hover height counts
    // as landing, and Run takes over the bobbing. Phase 0.5 is the wave's middle on its way down,
    // which continues the fall smoothly.
    if (inBubble && !heavyGravity && position.y <= HoverGround(game))
    {
        PlayEffect(game, PlayerEffect::BubbleSoftLand);
        hoverPhase = 0.5f;
        currentState = StateRun;
    }
}

void Player::Fall_Exit(GameContext&)
{
    stompBouncePending = false;
    airborneFromJump = false;
    stompChainArmed = false;
    // A double jump earned during the fall becomes usable in the state that follows; Run_Entry
    // takes it away again.
    doubleJumpAllowed = doubleJumpPending;
}

// ---- Dying (3), Dead (4), Fall Death (5) ----

void Player::Dying_Entry(GameContext& game)
{
    ClearHudWeaponName();
    // In milliseconds: the pieces fly for two seconds before Dead takes over.
    dyingTimer = 2000.0f;
    StartGibs();
    if (Level* level = LevelOf(game))
        level->StopShake();
    PlayEffect(game, PlayerEffect::PlayerBones);
    StopWeaponSound(game, weapon.type, false);
}

void Player::Dying_Update(GameContext& game)
{
    dyingTimer -= Step(game) * 1000.0f;
    if (dyingTimer >= c_epsilon)
    {
        UpdateGibs(game);
        return;
    }
    dyingTimer = 0.0f;
    currentState = StateDead;
}

void Player::Dead_Entry(GameContext& game)
{
    ClearHudWeaponName();
    // Dying and Fall Death have already shown the end, so they add no wait; a direct death, such
    // as the pit, starts with 500 milliseconds.
    dyingTimer = previousState == StateDying || previousState == StateFallDeath ? 0.0f : 500.0f;
    DetonateBike(game);
    StopWeaponSound(game, weapon.type, false);
    StopLevel(game);
    runRecord.deathCause = deathCause;
    runRecord.deathDialogRequested = true;
    TraceRunEvent(RunEvent::Death, deathCause, lives);
}

// No transition out is made here. The timer runs on below zero while the pieces keep moving, until
// something outside the state, such as Revive, changes it.
void Player::Dead_Update(GameContext& game)
{
    dyingTimer -= Step(game) * 1000.0f;
    UpdateGibs(game);
}

void Player::FallDeath_Entry(GameContext& game)
{
    ClearHudWeaponName();
    slideDistance = 0.0f;
    slideSpeed = 80.0f;
    StopWeaponSound(game, weapon.type, false);
}

void Player::FallDeath_Update(GameContext& game)
{
    // Covers reaching this state with another row showing. After WallCrash the row is already set,
    // so the level stop and the splat are not repeated.
    if (animationIndex != AnimWallCrash)
    {
        PlayAnim(AnimWallCrash, true, 30.0f, 0);
        StopLevel(game);
        wallSplatShowing = true;
        splatX = position.x - PlayerStatesLevelOffsetX(game) - 16.0f;
        splatY = position.y;
        runRecord.wallCrash = true;
    }
    UpdateAnimation(game);
    const float step = Step(game);
    // A quarter of the jump's gravity, with the fall limited to 4 a move, makes the body slide
    // down the wall instead of dropping.
    velocity.y = std::max(-4.0f, velocity.y - Settings::JUMP_GRAVITY * 0.25f * step);
    Move();
    if (chunk != nullptr)
    {
        // The hero drifts left, away from the wall's edge, ever more slowly. With steps of 0.016
        // the first frame adds 80 * 0.016 = 1.28 and the second 79.2 * 0.016 = 1.2672. The 1 %
        // loss is taken per frame, not per second.
        slideDistance += slideSpeed * step;
        slideSpeed *= 0.99f;
        // The chunk's edge is in level coordinates; the hero's x is the screen's.
        position.x = static_cast<float>(chunk->Left()) + PlayerStatesLevelOffsetX(game) - 28.0f - slideDistance;
    }
    if (position.y < PitLimit())
    {
        deathCause = DeathFall;
        currentState = StateDead;
    }
}

// ---- Transition (6) ----

void Player::Transition_Entry(GameContext& game)
{
    PlayAnim(AnimRun, true, 112.0f, 0);
    transitionMoving = true;
    transitionArrived = false;
    doubleJumpAllowed = false;
    // The way to the target is split into 70 equal frames, the sign pointing towards it: starting
    // 140 above gives -2 a frame.
    transitionStep = (position.y - (Settings::HEIGHT_MIN + GroundOffset(game))) / -70.0f;
}

void Player::Transition_Update(GameContext& game)
{
    UpdateAnimation(game);
    if (!transitionMoving)
        return;
    const float target = Settings::HEIGHT_MIN + GroundOffset(game);
    position.y += transitionStep;
    // Within 2 counts as arrived, so a slow approach can stop a little early: at 1 a frame, the
    // 69th frame leaves 1 and ends it.
    transitionArrived = std::fabs(position.y - target) < 2.0f;
    runRecord.transitionOffset += transitionStep;
    runRecord.transitionStarted = true;
    // Once there the hero stops climbing; the level decides when the transition ends.
    if (transitionArrived)
        transitionMoving = false;
}

// ---- Jetpack (7) ----

void Player::Jetpack_Entry(GameContext& game)
{
    // From the ground two frames launch at the jump's initial speed; in the air the count starts
    // at 2, skipping the launch.
    jumpStep = IsPlayerOnGround(game) ? 0 : 2;
    jumpStartHeight = position.y;
    airborneFromJump = true;
    stompChainArmed = true;
    jetpackFlashTimer = 0.0f;
    doubleJumpAllowed = false;
}

void Player::Jetpack_Update(GameContext& game)
{
    const bool hurtWasPlaying = animationIndex == AnimHurt && animating;
    UpdateAnimation(game);
    const float step = Step(game);
    bool thrust = false;
    // Without weapon type 3 there is no thrust, so gravity wears the speed down until the change
    // to Fall below.
    if (weapon.type != 3)
    {
        velocity.y -= Settings::JUMP_GRAVITY / 60.0f;
        if (animationIndex != AnimFall)
            PlayAnim(AnimFall, true, 112.0f, 0);
    }
    else
    {
        if (hurtWasPlaying && !animating)
            PlayAnim(AnimShoot, true, 112.0f, 0);
        const bool burst = shotsInBurst > 0 && shotsInBurst < weapon.minFireCount;
        if (FireHeld(game) || burst)
        {
            firing = true;
            // The flash runs in a cycle of twice effectDisplayLife: with 100 it starts over at 200
            // milliseconds. Letting go parks the timer on that limit, so the next thrust starts
            // the cycle from 0.
            jetpackFlashTimer += step * 1000.0f;
            if (jetpackFlashTimer >= 2.0f * weapon.effectDisplayLife)
                jetpackFlashTimer = 0.0f;
            FireWeapon(game);
            thrust = true;
        }
        else
        {
            ReleaseFire(game);
            jetpackFlashTimer = 2.0f * weapon.effectDisplayLife;
        }
        // The step after the launch damps the speed once: 8 becomes 4, or 4.2 with thrust. Later
        // frames gain 0.2 under thrust or lose gravity without it.
        if (jumpStep == 2)
        {
            velocity.y *= 0.5f;
            if (thrust)
                velocity.y += 0.2f;
        }
        else if (jumpStep < 2)
        {
            velocity.y = Settings::JUMP_INIT_SPEED / 60.0f;
        }
        else if (thrust)
        {
            velocity.y += 0.2f;
            if (animationIndex != AnimShoot || !animationLoop)
                PlayAnim(AnimShoot, true, 112.0f, 0);
        }
        else
        {
            velocity.y -= Settings::JUMP_GRAVITY / 60.0f;
            if (animationIndex != AnimFall)
                PlayAnim(AnimFall, true, 112.0f, 0);
        }
    }

    ++jumpStep;
    velocity.y = std::min(velocity.y, Settings::JUMP_INIT_SPEED / 60.0f);
    // Sinking under thrust stays in this state. The request for Fall can still be replaced further
    // down, by a landing, a crash or the pit.
    if (velocity.y < 0.0f && !thrust)
        currentState = StateFall;

    Move();
    // The reference height follows the climb in jumps of more than 80, so a landing after a long
    // flight is judged from near its top and rolls.
    if (position.y > jumpStartHeight + 80.0f)
        jumpStartHeight = position.y;
    const float ceiling = g_logicalWindowSize.height / 2.0f - 4.0f;
    if (position.y > ceiling)
    {
        position.y = ceiling;
        velocity.y = 0.0f;
    }

    GameRect hit;
    if (velocity.y < 0.0f && HasPlayerCollidedWithGround(game, &hit))
    {
        float groundY = position.y;
        const int outcome = LandingOutcome(game, hit, groundY);
        if (outcome == 2)
        {
            WallCrash(game, false);
            PlayerStatesPlayHurtSound(game);
            StopWeaponSound(game, weapon.type, false);
            return;
        }
        position.y = groundY;
        velocity.y = 0.0f;
        // Touching down under thrust does not end the flight: the count returns to 0 and the next
        // frames launch again.
        if (thrust)
        {
            jumpStep = 0;
            jumpStartHeight = position.y;
        }
        else
        {
            currentState = StateRun;
            PlayLandingAnimation(game, jumpStartHeight);
        }
        return;
    }

    if (position.y < -(g_logicalWindowSize.height / 2.0f + 10.0f))
    {
        deathCause = DeathFall;
        currentState = StateDead;
    }
}

// ---- Bike Intro (8) ----

void Player::BikeIntro_Entry(GameContext& game)
{
    airborneFromJump = false;
    stompChainArmed = false;
    stompChainCount = 0;
    doubleJumpAllowed = false;
    // Played without looping, this row marks the intro's first half; the update tells it from the
    // riding row by animationLoop.
    PlayAnim(AnimRun, false, 74.666672f, 0);
    PlayEffect(game, PlayerEffect::BikeStart);
}

void Player::BikeIntro_Update(GameContext& game)
{
    // A hero still in his revival lift skips the intro and leaps.
    if (reviveLiftTimer > 0.0f)
    {
        currentState = StateJump;
        return;
    }
    const float step = Step(game);
    velocity.y -= Settings::JUMP_GRAVITY * step;
    Move();

    GameRect hit;
    if (velocity.y < 0.0f && HasPlayerCollidedWithGround(game, &hit))
    {
        float groundY = position.y;
        const int outcome = LandingOutcome(game, hit, groundY);
        if (outcome == 2)
        {
            const float feet = static_cast<float>(ScreenY(position.y) + 26);
            // superJump is true while the weapon is handed over, then takes its real value from
            // the distance to the wall's top, by the same 48 rule as in Fall.
            superJump = true;
            GiveWeapon(game, GetRunWeapon(game));
            superJump = std::fabs(static_cast<float>(hit.top) - feet) > 48.0f;
            currentState = StateJump;
            // Granted directly, because this state has no exit handler to turn a pending double
            // jump into an allowed one.
            doubleJumpAllowed = true;
            PlayerStatesPlayHurtSound(game);
            StopWeaponSound(game, weapon.type, false);
            return;
        }
        position.y = groundY;
        velocity.y = 0.0f;
    }

    if (position.y < -(g_logicalWindowSize.height / 2.0f + 10.0f) && reviveLiftTimer <= 0.0f)
    {
        deathCause = DeathFall;
        currentState = StateDead;
        return;
    }

    // The intro's two rows run once each, then the bike rides.
    UpdateAnimation(game);
    if (!animating)
    {
        if (animationIndex == AnimRun && !animationLoop)
        {
            PlayAnim(AnimShoot, false, 74.666672f, 0);
        }
        else
        {
            PlayAnim(AnimRun, true, 74.666672f, 0);
            currentState = StateRun;
        }
    }
    // Tested last, so a press on the very frame the intro ends wins over the change to Run.
    if (JumpPressed(game))
        currentState = StateJump;
}

// ---- Demo (9) ----

void Player::DemoWalk_Entry(GameContext&)
{
    position = _Vector2<float>(0.0f, 75.0f);
}

void Player::DemoWalk_Update(GameContext& game)
{
    UpdateAnimation(game);
    UpdateShadow(game);

    // The first living monster of the menu is the target; birds share the range but have no health.
    Monster* target = nullptr;
    // The index runs until GetActor has no more to give, and the type test comes before the cast
    // because not everything in the range is a Monster.
    for (int index = 0;; ++index)
    {
        Actor* actor = ActorManager::GetActor(ActorPoisonCloud, ActorBird, index);
        if (actor == nullptr)
            break;
        if (IsMonsterType(actor->type) && static_cast<Monster*>(actor)->health > 0)
        {
            target = static_cast<Monster*>(actor);
            break;
        }
    }

    if (target == nullptr)
    {
        // The flag makes the shutdown happen once after the last shot, not on each empty frame.
        // fireLocked is cleared here too, so a weapon that fires once is ready for the next
        // monster only after a frame with no living target.
        if (firedSinceRelease)
        {
            // The game's player's beam, when it fires one, goes off with nothing left to aim at.
            if (Player* current = GetCurrent())
                current->StopQuasarBeam();
            StartLightningSteam();
            StopWeaponSound(game, weapon.type, false);
            PlayAnim(AnimRun, true, 112.0f, 0);
        }
        fireLocked = false;
        firedSinceRelease = false;
        return;
    }

    // The high-five monster is greeted, never shot.
    if (static_cast<float>(target->type) == Settings::HIGH_FIVE_MONSTER)
    {
        // Called for its effect alone; the answer is not used.
        IsPlayerCollidingWithZombies(game);
        return;
    }

    const _Vector2<float> from = GetPosition();
    const _Vector2<float> to = target->GetPosition();
    // The distance is measured straight between the two positions, and the shotgun waits until the
    // monster is 5 closer than the others need.
    const float range = weapon.type == WEAPON_SHOTGUN ? 75.0f : 80.0f;
    if (std::hypot(to.x - from.x, to.y - from.y) >= range || fireLocked)
        return;
    FireWeapon(game);
    Recoil(game, 0.0f);
    firedSinceRelease = true;
    // The streaming weapons keep firing while the target stays in range; the rest fire once a target.
    fireLocked = weapon.type != WEAPON_SMG && weapon.type != WEAPON_LIGHTNING && weapon.type != WEAPON_QUASARPACK;
}

void Player::DemoWalk_Exit(GameContext&) {}
