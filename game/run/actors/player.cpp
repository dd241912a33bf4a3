/*
 * Carries the hero through a run: starting values, the per-frame update, collisions, damage,
 * power-ups, animation and a fixed binary record of its state. Update drives the rest in a set
 * order: collisions and power-ups may choose a new currentState, SwitchState then runs the exit
 * and entry steps from stateTable, and the state's own update step and the effect timers follow.
 * Other code changes the hero mostly by setting currentState, which takes effect at the next
 * SwitchState. Timers count milliseconds down, while Step gives seconds, hence the factor 1000 in
 * the timer code. Textures, the run record and the current hero are statics, so they outlive a
 * single hero object.
 */
#include "game/run/actors/player.h"

#include "engine/core/file.h"
#include "game/core/game_context.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/core/input.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/core/run_trace.h"
#include "game/core/settings.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"
#include "game/economy/player_cosmetics.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/beam.h"
#include "game/run/actors/ground_props.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/particle_templates.h"
#include "game/run/actors/player_support.h"
#include "game/run/actors/spikes.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Plinth::SmartPtr<Plinth::Texture2D> Player::pSkullTexture;
Plinth::SmartPtr<Plinth::Texture2D> Player::pRibsTexture;
Plinth::SmartPtr<Plinth::Texture2D> Player::pBoneTexture;
Plinth::SmartPtr<Plinth::Texture2D> Player::pLightningSteam;
Plinth::SmartPtr<Plinth::Texture2D> Player::pMuzzleFlashTexture;
Plinth::SmartPtr<Plinth::Texture2D> Player::pShellTexture;
Plinth::SmartPtr<Plinth::Texture2D> Player::pSMGShellTexture;
Plinth::SmartPtr<Plinth::Texture2D> Player::pShadow;
Plinth::SmartPtr<Plinth::Texture2D> Player::pSplat;
Plinth::SmartPtr<Plinth::Texture2D> Player::pSteamEffect1;
Plinth::SmartPtr<Plinth::Texture2D> Player::pSteamEffect2;
Plinth::SmartPtr<Plinth::Texture2D> Player::pTeleport;
Plinth::SmartPtr<Plinth::Texture2D> Player::pHitEffect;
Plinth::SmartPtr<Plinth::Texture2D> Player::pDeathEffect;
Plinth::SmartPtr<Plinth::Texture2D> Player::pStompEffect;
Plinth::SmartPtr<Plinth::Texture2D> Player::pScreenEffect;
Plinth::SmartPtr<Plinth::Texture2D> Player::pScreenArmorEffect;
Plinth::SmartPtr<Plinth::Texture2D> Player::pSparkTexture;
Plinth::SmartPtr<Plinth::Texture2D> Player::pBikeMountTexture;
Plinth::SmartPtr<Plinth::Texture2D> Player::pBikeSkidTexture;
Plinth::SmartPtr<Plinth::Texture2D> Player::pComboFxTexture;

// The index ties a path to its texture: entry i is loaded into slot i of TextureSlot. A new
// texture needs a place at the same index in both tables, and the bound 21 raised in the load and
// unload loops as well.
const char* const Player::c_texturePaths[21] = {
    "textures/skull.tex",
    "textures/ribcage.tex",
    "textures/bone1.tex",
    "textures/effect_lightningsmoke.tex",
    "textures/effect_jetpackflash.tex",
    "textures/shotgunshell.tex",
    "textures/effect_rocketmgshell.tex",
    "textures/effect_shadow.tex",
    "textures/effect_wallhit.tex",
    "textures/effect_steamringback.tex",
    "textures/effect_steamringfront.tex",
    "textures/effect_steam.tex",
    "textures/effect_playerhurt.tex",
    "textures/effect_deathsmoke.tex",
    "textures/effect_headpop.tex",
    "textures/effect_screenhurt.tex",
    "textures/effect_screenhurt_armor.tex",
    "textures/effect_spark.tex",
    "textures/Rufusmbikemount.tex",
    "textures/effect_skidsmoke.tex",
    "textures/combo_fx.tex",
};

int32_t Player::defaultWeapon = 0;
PlayerRunRecord Player::runRecord;
// Step time gathered toward the next round that weapon type 4 regains in Update. The part below
// one period is carried over to the next frame.
float Player::s_lightningAccumulator = 0.0f;
Player* Player::s_current = nullptr;
// While this points to a vector, PlayEffect appends the number of every effect it is asked for.
// Null turns the trace off.
std::vector<int>* Player::s_effectTrace = nullptr;

namespace
{
// Stores the low byte first whatever the host's byte order, and byte by byte, so the target needs
// no alignment. 0x01020304 becomes 04 03 02 01.
void Put32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

void PutInt(uint8_t* record, size_t offset, int32_t value)
{
    Put32(record + offset, static_cast<uint32_t>(value));
}

// Writes the float's bit pattern, not a converted number. The copy through memcpy is the defined
// way to read those bits; 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
void PutFloat(uint8_t* record, size_t offset, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Put32(record + offset, bits);
}

void PutColour(uint8_t* record, size_t offset, Colour colour)
{
    Put32(record + offset, colour.PlatformColour());
}

// Takes one byte, so flags can stand at neighbouring offsets of the record, unlike the four-byte
// fields.
void PutBool(uint8_t* record, size_t offset, bool value)
{
    record[offset] = value ? 1 : 0;
}
} // namespace

Player::Player() : Actor(1) {}

Player::~Player()
{
    // Both pointers are cleared only if they still name this hero. When a new hero has been
    // initialised before the old one is destroyed, the new one stays registered.
    if (s_current == this)
        s_current = nullptr;
    GameContext* current = GameContext::GetInstance();
    if (current != nullptr && current->GetPlayer() == this)
        current->SetPlayer(nullptr);
}

// ---- Content ----

namespace
{
// The statics in the order of c_texturePaths.
Plinth::SmartPtr<Plinth::Texture2D>* TextureSlot(int index)
{
    // The order must match c_texturePaths entry for entry; a swapped pair would still compile and
    // would load one picture into the other's texture.
    static Plinth::SmartPtr<Plinth::Texture2D>* const slots[21] = {
        &Player::pSkullTexture,     &Player::pRibsTexture,       &Player::pBoneTexture,
        &Player::pLightningSteam,   &Player::pMuzzleFlashTexture, &Player::pShellTexture,
        &Player::pSMGShellTexture,  &Player::pShadow,            &Player::pSplat,
        &Player::pSteamEffect1,     &Player::pSteamEffect2,      &Player::pTeleport,
        &Player::pHitEffect,        &Player::pDeathEffect,       &Player::pStompEffect,
        &Player::pScreenEffect,     &Player::pScreenArmorEffect, &Player::pSparkTexture,
        &Player::pBikeMountTexture, &Player::pBikeSkidTexture,   &Player::pComboFxTexture,
    };
    return slots[index];
}
} // namespace

void Player::LoadContent()
{
    for (int i = 0; i < 21; ++i)
        *TextureSlot(i) = LoadTexture2D(c_texturePaths[i]);
    GameLoadCosmetics();
    LoadPowerupContent();
}

void Player::UnloadContent()
{
    // Clears the shared pointers in place, so the slots can be filled again by a later
    // LoadContent.
    for (int i = 0; i < 21; ++i)
        TextureSlot(i)->Clear();
    GameUnloadCosmetics();
    UnloadPowerupContent();
}

// ---- Helpers ----

namespace
{
using PlayerSupport::LevelOf;
using PlayerSupport::Step;

// The level's horizontal scroll, 0 without a level. Subtracting it from a hero position gives a
// place that is fixed to the level and not to the screen.
float LevelOffsetX(GameContext& game)
{
    Level* level = LevelOf(game);
    return level != nullptr ? level->GetScrollPosition().x : 0.0f;
}

float LevelOffsetY(GameContext& game)
{
    Level* level = LevelOf(game);
    return level != nullptr ? level->GetAllOffsets().y : 0.0f;
}

} // namespace

// Turns a hero x, measured from the middle of the window, into pixels from its left edge. The two
// parts are truncated separately: with a window 480 wide, x = -150 gives -161 + 240 = 79.
int Player::ScreenX(float x)
{
    return TruncateToInt(x - 11.0f) + TruncateToInt(g_logicalWindowSize.width / 2.0f);
}

// World y grows upward and screen y downward, hence the minus sign. With a window 320 high, y = 45
// gives -32 + 160 = 128, while y = 13 is the middle row, 160.
int Player::ScreenY(float y)
{
    return TruncateToInt(-(y - 13.0f)) + TruncateToInt(g_logicalWindowSize.height / 2.0f);
}

Plinth::PlinthSound* Player::PlayEffect(GameContext& game, int effect, int maximum)
{
    // Traced before the sound player is looked up, so the trace also fills when the game has no
    // sound player and the call returns null.
    if (s_effectTrace != nullptr)
        s_effectTrace->push_back(effect);
    GameSound* sound = game.GetGameSound();
    return sound != nullptr ? sound->PlayEffect(effect, maximum) : nullptr;
}

// Plays one effect picked at random from first to last, both included, after releasing what the
// held sound still plays from that range. An empty range returns null before a sound is released
// or a random number is drawn.
Plinth::PlinthSound* Player::PlayEffectRnd(GameContext& game, Plinth::PlinthSound* held, int first, int last)
{
    if (last < first)
        return nullptr;
    GameSound* sound = game.GetGameSound();
    if (held != nullptr && sound != nullptr)
    {
        const int valid = sound->GetFirstValid(held, first, last);
        if (valid >= 0)
            sound->Release(held, valid);
    }
    // The early return above keeps the range at 1 or more, so the modulo cannot divide by zero.
    // For 10 to 13 the range is 4, and a random 7 gives 10 + 3 = 13.
    const uint32_t range = static_cast<uint32_t>(last - first + 1);
    const int effect = first + static_cast<int>(MathHelper::mt.genrand_int32() % range);
    return PlayEffect(game, effect, 0);
}

bool Player::IsEffectValid(GameContext& game, const Plinth::PlinthSound* sound, int effect)
{
    GameSound* player = game.GetGameSound();
    return sound != nullptr && player != nullptr && player->IsValid(sound, effect);
}

// Takes the caller's pointer by reference and nulls it even when there is no sound player to
// release it, so the caller does not keep a stale handle.
void Player::ReleaseEffect(GameContext& game, Plinth::PlinthSound*& sound, int effect)
{
    GameSound* player = game.GetGameSound();
    if (sound != nullptr && player != nullptr)
        player->Release(sound, effect);
    sound = nullptr;
}

namespace
{
// The game's hurt sound: one of the character's two hurt effects.
void PlayHurtSound(GameContext& game)
{
    // The character's two hurt effects have consecutive numbers, the first of which GameHurtSound
    // returns.
    const int hurt = GameHurtSound();
    Player::PlayEffectRnd(game, nullptr, hurt, hurt + 1);
}
} // namespace

// ---- Life cycle ----

void Player::ResetRunState(float startY)
{
    // Puts back what belongs to one start of the hero. Lives, the weapon, its multipliers, the
    // power-up visuals and runRecord are left alone; Init sets them up itself, and ReInit relies
    // on their being kept. A new per-run field belongs here, or its old value survives into the
    // next start.
    frameTimer = 112.0f;
    frameTime = 112.0f;
    frame = 0;
    animationIndex = AnimRun;
    animationLoop = true;
    animating = true;
    specialFlashCounter = -1;
    currentState = StateRun;
    // Equal to currentState, so the first SwitchState sees no change and StateRun's entry step
    // does not run at a start.
    previousState = StateRun;

    position = _Vector2<float>(-150.0f, startY);
    chunk = nullptr;

    jumpBuffered = false;
    transitioning = false;
    transitionMoving = false;
    transitionArrived = false;
    shadowValid = false;
    wallSplatShowing = false;
    airborneFromJump = false;
    shadowX = 0.0f;
    shadowY = 0.0f;
    shadowScale = 0.0f;
    velocity = _Vector2<float>(0.0f, 0.0f);
    tint = Colour::White;
    bikeDistance = 0.0f;
    silhouetteColour = Colour::Black;
    firing = false;
    heartPickups = 0;
    shadowChunk = nullptr;
    for (Shell& shell : shells)
        shell = Shell();
    jumpStep = 0;
    ledgeGrace = 0;
    bladeHopUsed = false;
    jumpHoldActive = false;
    fellFromJump = false;
    stompBouncePending = false;
    heartImmunity = false;
    hoverPhase = 0.0f;
    heavyGravity = false;
    softSlam = false;
    immunityTimer = 0.0f;
    reviveLiftTimer = 0.0f;
    blinkTimer = 0.0f;
    dyingTimer = 0.0f;
    reloadTimer = -1.0f;
    splatFrameTimer = 80.0f;
    steamFrame = 0;
    steamFrameTimer = 0.0f;
    steamAlpha = 0.0f;
    steamLife = 0.0f;
    steamColour = Colour(0x00FFFFFFu);
    lightningSteamFrame = 0;
    lightningSteamFrameTimer = 0.0f;
    lightningSteamLife = 0.0f;
    lightningSteamActive = false;
    stompChainArmed = false;
    superJump = false;
    doubleJumpPending = false;
    bikeDetonated = false;
    slideDistance = 0.0f;
    slideSpeed = 0.0f;
    jumpStartHeight = 0.0f;
    fallStartHeight = 0.0f;
    jetpackFlashTimer = 9000.0f;
    deathCause = DeathFall;
    jumpBufferFrames = 0;
    splatFrame = 0;
    splatX = 0.0f;
    splatY = 0.0f;
    comboMeter = 0;
    // The special attack's glow stays idle until an attack starts it: from 0 it would burst
    // around the hero at every start.
    specialGlowTimer1 = c_comboGlowIdle;
    glowColour1 = Colour();
    specialGlowTimer2 = c_comboGlowIdle;
    glowColour2 = Colour();
    skullPosition = ribcagePosition = specialAttackPosition = _Vector2<float>(0.0f, 0.0f);
    skullVelocity = ribcageVelocity = _Vector2<float>(0.0f, 0.0f);
    for (int i = 0; i < c_boneCount; ++i)
    {
        bonePositions[i] = boneVelocities[i] = _Vector2<float>(0.0f, 0.0f);
        boneRotations[i] = 0.0f;
        boneSpins[i] = 0.0f;
    }
    for (bool& active : gibActive)
        active = false;
    skullRotation = ribcageRotation = skullSpin = ribcageSpin = 0.0f;
    teleportLife = 0.0f;
    teleportFrameTimer = 0.0f;
    teleportFrame = 0;
    teleportColour = Colour::White;
    currentAttack = nullptr;
    secondAttack = nullptr;
    transitionStep = 0.0f;
    steamActive = false;
    silhouette = false;
    teleportShowing = false;
    firstLandingSilent = true;
    hurtFlashFrame = 0;
    hurtFlashTimer = 0.0f;
    stompChainCount = 0;
    fireLocked = false;
    firedSinceRelease = false;
    shotsInBurst = 0;
    beamFireTime = 0.0f;
    beamHeat = 0.0f;
    deathSmokeFrame = 0;
    deathSmokeTimer = 0.0f;
    stompEffectFrame = 0;
    stompEffectTimer = 0.0f;
    stompEffectPosition = _Vector2<float>(0.0f, 0.0f);
    doubleJumpAllowed = false;
    strongestContact = 0;
    contacts.clear();
    lastContactType = 0;
    contactImmunityTimer = 0.0f;
}

void Player::Init(ActorTemplate*)
{
    // Set before the rest, so the hero made last is the current one even when there is no game
    // object to register it with.
    s_current = this;
    // The template carries no game: the game object answers the lives and the run's weapon.
    GameContext* current = GameContext::GetInstance();
    const int total = current != nullptr ? current->GetServices().GetTotalLives()
                                         : PlayerCosmetics::statDefaults[PlayerCosmetics::STAT_HP];
    // All three start equal. livesCap is the amount Revive restores; lives and runLives then go
    // down together in HurtPlayer.
    lives = livesCap = runLives = total;
    demo = false;
    // With sky mode off the hero starts at the top height, otherwise at -64, and in both cases the
    // first chunk's height offset is added.
    const float startY = Settings::SKY_MODE == 0.0f ? Settings::HEIGHT_MAX : -64.0f;
    ResetRunState(startY + static_cast<float>(Level::chunk_height_offsets[0]));

    roundsMultiplier = rateMultiplier = shotSpeedFactor = damageMultiplier = 1.0f;
    flinchMultiplier = recoilMultiplier = modifier6 = 1.0f;
    specialAmmo = false;
    upgraded = false;

    runRecord = PlayerRunRecord();
    if (current != nullptr)
    {
        current->SetPlayer(this);
        const int runWeapon = GetRunWeapon(*current);
        // The blade's run dresses the character in the blade's costume.
        GameSetCharacterVariation(runWeapon == 8 ? 1 : 0);
        GiveWeaponInitial(*current, runWeapon);
    }
    MakePowerupVisuals();
}

void Player::InitForDemo()
{
    // Init has to come first: it sets StateRun and clears demo, which the next two lines replace.
    // previousState stays StateRun, so the first SwitchState still goes through the change to
    // StateDemo.
    Init(nullptr);
    currentState = StateDemo;
    demo = true;
}

// Starts the hero over from the lowest height instead of Init's start height, with lives, weapon
// and run record kept.
void Player::ReInit()
{
    ResetRunState(Settings::HEIGHT_MIN + static_cast<float>(Level::chunk_height_offsets[0]));
}

void Player::Revive(GameContext& game)
{
    // Must precede SuperJump, which has no game parameter and takes the game from lastGame to hand
    // out the weapon.
    lastGame = &game;
    // A hero below the middle height gets the super jump, a higher one the ordinary jump.
    SuperJump(position.y < 0.0f);
    lives = runLives = livesCap;
    // Three seconds for each: immunity to hits, immunity to lingering contacts, and the lift that
    // UpdateImmunity may draw out over a gap.
    immunityTimer = contactImmunityTimer = reviveLiftTimer = 3000.0f;
    blinkTimer = 40.0f;
    position.x = -150.0f;
    // SuperJump has already given the run's weapon, so this has to follow it for the START_CRATE
    // choice of weapon 3 to stand.
    GiveWeapon(game, Settings::START_CRATE == 3.0f ? 3 : GetRunWeapon(game));
    runRecord.deathDialogRequested = false;
    runRecord.deathCause = -1;
    for (Plinth::SmartPtr<PowerupVisual>& visual : powerupVisuals)
    {
        // A killed visual keeps its level, so a power-up that was ended by Kill alone comes back
        // here. One that StopIncredibubble ended has level 0 and stays off.
        if (visual && visual->level > 0.0f)
            visual->Start(game);
    }
}

void Player::Destroy()
{
    // The spark emitter belongs to the particle manager; the hero only lets go of it.
    sparkEmitter = nullptr;
}

int Player::GetRunWeapon(GameContext& game) const
{
    return game.GetServices().GetRunWeapon();
}

int Player::GetDistanceRidden(GameContext& game) const
{
    // Distance since the mark in bikeStartDistance: at 1500 with the mark at 1200 the ride is 300.
    // Without a level the present distance counts as 0.
    Level* level = LevelOf(game);
    const int distance = level != nullptr ? level->GetAbsoluteDistance() : 0;
    return distance - runRecord.bikeStartDistance;
}

// Adds the whole ride so far to the stored total and does not move the start mark. A second call
// during the same ride would add the same stretch again, so callers make it at the ride's end.
void Player::AddDistanceRidden(GameContext& game)
{
    const int ridden = GetDistanceRidden(game);
    game.GetServices().setAttr("distOnHog", game.GetServices().getAttr("distOnHog") + ridden);
}

// ---- The frame ----

void Player::RunStateStep(StateStep step, GameContext& game)
{
    // A state without an exit, entry or update step has null in stateTable, which is skipped here.
    if (step != nullptr)
        (this->*step)(game);
}

// Compares the state with the one last entered. If currentState is set several times between two
// calls, the last value wins, and the states in between get neither entry nor exit step.
void Player::SwitchState(GameContext& game)
{
    if (currentState == previousState)
        return;
    if (previousState >= 0 && previousState < StateCount)
        RunStateStep(stateTable[previousState].exit, game);
    // currentState is read afresh, so a state chosen by the exit step above is the one entered.
    if (currentState >= 0 && currentState < StateCount)
        RunStateStep(stateTable[currentState].entry, game);
    // Taken after the entry step: a state that the entry step itself sets is accepted as entered,
    // without an entry step of its own.
    previousState = currentState;
}

// The order matters. Collisions and the end of the bubble come before SwitchState, so a state they
// choose is entered in the same frame, before its update step runs.
void Player::Update(GameContext& game)
{
    lastGame = &game;
    const float step = Step(game);

    // A transitioning hero meets neither spikes nor monsters.
    if (!transitioning)
    {
        const bool bike = weapon.type == 5;
        const bool sky = Settings::SKY_MODE != 0.0f;
        const int s = currentState;
        // The two tests cover different states. On the bike spikes are tested in whatever state
        // the hero is, while StateFall without the bike is tested for monsters only. The jetpack
        // takes part in either test in sky mode alone.
        if (s == StateRun || s == StateJump || s == StateBikeIntro || bike || (s == StateJetpack && sky))
            IsPlayerCollidingWithSpikes(game);
        if (s == StateRun || s == StateJump || s == StateFall || s == StateBikeIntro || (s == StateJetpack && sky))
            IsPlayerCollidingWithZombies(game);
    }

    // Sampled before the visuals update, so that the comparison afterwards is true only in the
    // frame in which the bubble ends.
    const bool bubbleWasKilled = bubble == nullptr || bubble->IsKilled();
    for (size_t i = 0; i < powerupVisuals.size(); ++i)
    {
        if (powerupVisuals[i])
            powerupVisuals[i]->Update(game);
    }
    if (!bubbleWasKilled && bubble != nullptr && bubble->IsKilled() && currentState != StateDead)
    {
        // The end of the bubble gives three seconds of both immunities and a super jump, which
        // SwitchState below enters at once. A dead hero is left out, or the jump would bring it
        // back to life.
        immunityTimer = contactImmunityTimer = 3000.0f;
        SuperJump(true);
        PlayAnim(AnimRun, true, 112.0f, 0);
    }

    SwitchState(game);

    if (weapon.type == 4)
    {
        const int full = static_cast<int>(static_cast<float>(Weapon::GetWeaponInfo(4).roundCount) * roundsMultiplier);
        s_lightningAccumulator += step;
        // The time for one regained round; a higher roundsMultiplier means more rounds and a
        // shorter period. A full count of 0 gives period 0, which the loop condition rejects, as
        // it would otherwise never end.
        const float period = full > 0 ? weapon.reloadTime * 60.0f / 1000.0f / static_cast<float>(full) : 0.0f;
        while (period > 0.0f && s_lightningAccumulator >= period)
        {
            // Time is spent even when the magazine is full, so a long wait does not store up
            // rounds for after the next shot. A frame longer than one period can give several
            // rounds.
            s_lightningAccumulator -= period;
            if (weapon.roundCount < full)
                ++weapon.roundCount;
        }
    }
    else if (weapon.type == 7)
    {
        CoolBeam(game);
    }

    UpdateReloadSound(game);

    // A state set from here on in the frame waits for the next SwitchState to get its entry step.
    if (currentState >= 0 && currentState < StateCount)
        RunStateStep(stateTable[currentState].update, game);

    UpdateImmunity(game);

    UpdateShot(game);
    UpdateShadow(game);
    UpdateSteam(game);
    UpdateLightningSteam(game);
    UpdateTeleport(game);
    UpdateComboFX(game);

    if (comboMeter >= GetMaxComboMeter() && PlayerSupport::InputOf(game).IsSlash(game))
        FireSpecialAttack(game);

    UpdateWallSplat(game);
    UpdateRunPace(game);
    UpdateEffectTimers(game);
    // The exact comparison works because UpdateImmunity, which ran earlier in this frame, sets an
    // expired timer to exactly 0.
    if (immunityTimer == 0.0f)
        heartImmunity = false;
    if (weapon.type == 5 && !transitioning)
        UpdateBike(game);
    UpdateContacts(game);
}

void Player::UpdateReloadSound(GameContext& game)
{
    // The sound starts once per reload, while the fraction is above 0.25 and up to 0.5: at 0.3
    // weapon 1 starts ReloadMagnum. The held pointer blocks a second start, and weapons without a
    // reload effect get -1 and stay silent.
    const float fraction = GetReloadingFraction();
    if (weapon.roundCount >= 0 && reloadTimer > weapon.rateOfFire && fraction > 0.25f && fraction <= 0.5f &&
        reloadSound == nullptr)
    {
        const int type = weapon.type;
        const int effect = type == 1   ? PlayerEffect::ReloadMagnum
                           : type == 2 ? PlayerEffect::ReloadSmg
                           : type == 6 ? PlayerEffect::ReloadRocketLauncher
                                       : -1;
        if (effect >= 0)
            reloadSound = PlayEffect(game, effect);
    }
    else if (reloadSound != nullptr && game.GetGameSound() != nullptr &&
             game.GetGameSound()->GetFirstValid(reloadSound, PlayerEffect::ReloadRocketLauncher,
                                                PlayerEffect::ReloadMagnum) < 0)
    {
        // Forgotten once no effect of the searched range is valid, which lets the next reload play
        // again. The search runs from ReloadRocketLauncher to ReloadMagnum, so a new reload effect
        // needs a number between them to be noticed.
        reloadSound = nullptr;
    }
}

void Player::UpdateImmunity(GameContext& game)
{
    const float ms = Step(game) * 1000.0f;
    if (immunityTimer > c_epsilon)
    {
        immunityTimer -= ms;
        blinkTimer -= ms;
        if (blinkTimer < c_epsilon)
        {
            const uint32_t argb = tint.PlatformColour();
            // Subtracting 128 in eight bits flips the alpha between two values: 255 becomes 127,
            // and 127 wraps round to 255. With a flip every 40 ms the hero blinks.
            const uint32_t alpha = ((argb >> 24) - 128u) & 0xFFu;
            tint = Colour((argb & 0x00FFFFFFu) | (alpha << 24));
            blinkTimer = 40.0f;
        }
    }
    else
    {
        // Exactly 0, since Update compares with 0. The white tint undoes a blink that ended on its
        // half-transparent phase.
        immunityTimer = 0.0f;
        blinkTimer = 0.0f;
        tint = Colour::White;
    }
    contactImmunityTimer = std::max(0.0f, contactImmunityTimer - ms);
    // A lift that runs out over a gap is drawn out until ground comes under the hero. Only a lift
    // under way is: an idle timer extended over every gap would float any falling hero out of the
    // pit.
    if (reviveLiftTimer > 0.0f)
    {
        reviveLiftTimer -= ms;
        if (reviveLiftTimer < 0.0f)
        {
            Level* level = LevelOf(game);
            LevelChunk* above = level != nullptr ? level->AboveChunk(game, position.x - LevelOffsetX(game)) : nullptr;
            // 0.1 ms is shorter than an ordinary frame, so over a gap the timer runs out again in
            // the next update and the chunk is asked for again, until it is not a gap.
            reviveLiftTimer = above != nullptr && above->IsGap() ? 0.1f : 0.0f;
        }
    }
}

void Player::UpdateWallSplat(GameContext& game)
{
    if (!wallSplatShowing)
        return;
    splatFrameTimer -= Step(game) * 1000.0f;
    // The loop catches up after a long frame. With 80 ms left, a frame of 170 ms leaves -90, which
    // becomes -10 and then 70, two pictures further on.
    while (splatFrameTimer <= 0.0f && wallSplatShowing)
    {
        splatFrameTimer += 80.0f;
        if (++splatFrame > 3)
        {
            wallSplatShowing = false;
            splatFrame = 0;
            // The splat lasts four pictures of 80 ms, and superJump is cleared together with it.
            superJump = false;
        }
    }
}

void Player::UpdateRunPace(GameContext& game)
{
    if (animationIndex != AnimRun || currentState == StateBikeIntro)
        return;
    const float step = Step(game);
    // A step of 0 would be a divisor below.
    if (step <= 0.0f)
        return;
    const float base = weapon.type == 5 ? 50.0f : 112.0f;
    Level* level = LevelOf(game);
    const float span = Settings::LEVEL_VELOCITY_START_MAX - Settings::LEVEL_VELOCITY_START_MIN;
    // How far the level's speed lies along the range of starting speeds: 0 at its minimum, 1 at
    // its maximum, more as the level gets faster. An empty range or no level counts as 0.
    const float v = level != nullptr && span != 0.0f ? (level->Velocity() - Settings::LEVEL_VELOCITY_START_MIN) / span
                                                     : 0.0f;
    // Shortens the run's pictures as the level speeds up. With a step of 0.016 and base 112, v = 1
    // gives 112 - 4 * (7 - 2) = 92 ms and v = 4 gives 32 ms. At the cap of 4 the base cancels out
    // and a picture lasts two update steps, on foot and on the bike alike.
    frameTime = base + std::min(v, 4.0f) * (step * -250.0f * (base / (step * 1000.0f) - 2.0f));
}

void Player::UpdateEffectTimers(GameContext& game)
{
    const float ms = Step(game) * 1000.0f;
    if (hurtFlashTimer > 0.0f)
        hurtFlashTimer = std::max(0.0f, hurtFlashTimer - ms);
    if (deathSmokeTimer > 0.0f)
        deathSmokeTimer = std::max(0.0f, deathSmokeTimer - ms);
    if (stompEffectTimer > 0.0f)
        stompEffectTimer = std::max(0.0f, stompEffectTimer - ms);
    // The picture follows from the time left, so nothing else has to advance it. Of the 200 ms,
    // 184 left gives 3 - 3 = 0 and 40 left gives 3; a timer at rest leaves the last picture's
    // number. The two below work alike with 75 and 25 ms a picture.
    hurtFlashFrame = 3 - static_cast<int>(hurtFlashTimer / 50.0f);
    deathSmokeFrame = 3 - static_cast<int>(deathSmokeTimer / 75.0f);
    stompEffectFrame = 5 - static_cast<int>(stompEffectTimer / 25.0f);
    // (0, 0) is DoStomp's mark for a place not yet known. It is filled in once, with the level's
    // offsets taken off, so the effect stays at the spot of the stomp while the level scrolls on.
    if (stompEffectTimer > 0.0f && stompEffectPosition.x == 0.0f && stompEffectPosition.y == 0.0f)
        stompEffectPosition = _Vector2<float>(position.x - LevelOffsetX(game) + 5.0f,
                                              position.y - LevelOffsetY(game) + 20.0f);
}

void Player::UpdateBike(GameContext& game)
{
    const float step = Step(game);
    bikeDistance += step;
    // bikeDistance adds up step times, and the limit is a number of steps, so at a steady frame
    // rate a round lasts eachRoundFrames updates. No rounds are spent when the bike is the run's
    // own weapon or ammunition is unlimited.
    if (bikeDistance >= step * static_cast<float>(weapon.eachRoundFrames) && GetRunWeapon(game) != 5 &&
        Settings::UNLIMITED_AMMO == 0.0f)
    {
        bikeDistance = 0.0f;
        --weapon.roundCount;
        if (weapon.roundCount <= 0)
        {
            // The last round ends the ride: the bike's sound stops, the run's weapon returns and
            // the hero leaves in a jump with a double jump allowed, instead of dropping where the
            // bike was.
            StopWeaponSound(game, 5, false);
            GiveWeapon(game, GetRunWeapon(game));
            doubleJumpAllowed = true;
            doubleJumpPending = true;
            currentState = StateJump;
            AddDistanceRidden(game);
        }
        else if (weapon.roundCount <= weapon.hudWarningLvl1 && sparkEmitter == nullptr)
        {
            // A bike running low throws sparks. The particle manager owns them; the hero keeps the
            // pointer so that it makes one emitter only, and a deleted one is not replaced until
            // the hero lets go of it.
            sparkEmitter = ParticleTemplates_Create(pSparkTexture, PARTICLE_SPARK, position);
            if (sparkEmitter != nullptr)
            {
                sparkEmitter->screenSpace = true;
                ParticleManager::Add(sparkEmitter);
                // A full manager frees the emitter at once: nothing is held, so a later round tries
                // again.
                if (!ParticleManager::IsValid(sparkEmitter))
                    sparkEmitter = nullptr;
            }
        }
    }
    // The sparks run out only while the wheels are on the ground.
    if (sparkEmitter != nullptr && ParticleManager::IsValid(sparkEmitter))
    {
        sparkEmitter->position = _Vector2<float>(position.x, position.y - 16.0f);
        sparkEmitter->looping = currentState != StateRun && currentState != StateTransition;
    }
}

void Player::UpdateContacts(GameContext& game)
{
    // The strongest contact is taken before the countdown, so a contact added this frame shows its
    // full value.
    int strongest = 0;
    for (const auto& contact : contacts)
        strongest = std::max(strongest, contact.second);
    strongestContact = strongest;
    for (auto it = contacts.begin(); it != contacts.end();)
    {
        const int before = it->second--;
        // before is the count prior to this update. A contact that starts at 64 hurts once, in its
        // 40th update, and is erased in its 64th. The test is for equality, so a hero on the bike
        // or in the bubble at that moment escapes this contact's damage altogether.
        if (before == 25 && weapon.type != 5 && !HasIncredibubble())
        {
            if (HurtPlayer(game, 10))
            {
                deathCause = DeathMonster;
                currentState = StateDying;
                if (Level* level = LevelOf(game))
                    level->SetStopped(true);
            }
        }
        if (it->second < 1)
            it = contacts.erase(it);
        else
            ++it;
    }
}

// ---- Collisions ----

GameRect Player::GetCollisionRect()
{
    // The box is 20 pixels wide and 26 high, and 16 pixels further right on the bike. It is kept
    // in collisionRect because IsPlayerCollidingWithSpikes adjusts it before use.
    const int sx = ScreenX(position.x);
    const int sy = ScreenY(position.y);
    const int c = sx + (weapon.type == 5 ? 32 : 16);
    collisionRect = GameRect(sy - 16, c + 2, sy + 10, c + 22);
    return collisionRect;
}

// Takes the place as arguments, so a move can be tried before position is changed. The box is 22
// pixels wide and 26 high; without a level there is no ground and the answer is false.
bool Player::CollidingWithGround(GameContext& game, float x, float y, GameRect* hit)
{
    Level* level = LevelOf(game);
    if (level == nullptr)
        return false;
    const int sx = ScreenX(x);
    const int sy = ScreenY(y);
    const int g = sx + (weapon.type == 5 ? 30 : 14);
    GameRect rect(sy, g, sy + 26, g + 22);
    return level->CollidedWithChunk(game, rect, hit, this);
}

bool Player::HasPlayerCollidedWithGround(GameContext& game, GameRect* hit)
{
    return CollidingWithGround(game, position.x, position.y, hit);
}

bool Player::IsPlayerOnGround(GameContext& game)
{
    Level* level = LevelOf(game);
    if (level == nullptr)
        return false;
    const int sx = ScreenX(position.x);
    // Looks 16 units below the hero with a box 32 high instead of 26, so it reaches 22 pixels
    // lower than the box of CollidingWithGround. A hero who stands on the ground without
    // overlapping it is still found.
    const int sy = ScreenY(position.y - 16.0f);
    const int g = sx + (weapon.type == 5 ? 30 : 14);
    GameRect rect(sy, g, sy + 32, g + 22);
    return level->CollidedWithChunk(game, rect, nullptr, this);
}

bool Player::IsPlayerCollidingWithSpikes(GameContext& game)
{
    GetCollisionRect();
    if (HasIncredibubble())
        collisionRect.Resize(-16, -16, 16, 16);
    if (SpikeManager* spikes = SpikeManager::FindLevelSpikes())
        spikes->CollidingWith(game, this, &collisionRect);
    // The result is false even after a hit; what a hit does happens inside the CollidingWith call,
    // which is given the hero.
    return false;
}

bool Player::IsPlayerCollidingWithZombies(GameContext& game)
{
    const bool inBubble = HasIncredibubble();
    const int sx = ScreenX(position.x);
    const int sy = ScreenY(position.y);
    const int w = weapon.type == 5 ? 64 : 32;
    // The box's base lies half the hero's width to the right: 16 pixels on foot, 32 on the bike,
    // and with the bubble 24 and 48. At 13 pixels it is narrower than the box for spikes. The
    // bubble lifts it by 8 pixels and keeps its height of 26.
    const int m = sx + static_cast<int>(inBubble ? static_cast<float>(w) * 1.5f : static_cast<float>(w)) / 2;
    collisionRect = GameRect(sy - (inBubble ? 24 : 16), m + 2, sy + (inBubble ? 2 : 10), m + 15);
    ActorManager::CollidingWith(game, this, &collisionRect);
    return false;
}

void Player::CollisionResponse(GameContext& game, Actor* other)
{
    if (weapon.type == 5)
        return;
    // Used when the hero meets something that is not a monster, a bomb, or no actor at all; other
    // monsters replace it with their own Damage.
    int damage = 10;
    if (other != nullptr)
    {
        // A newspaper meets the hero's walk too, since it answers the slam's: it never hurts.
        if (other->type == 37 || other->type == ActorNewspaper)
            return;
        if (IsMonsterType(other->type))
        {
            Monster* monster = static_cast<Monster*>(other);
            // highFiveTouched serves here as the mark that the slime sound has been played, so a
            // contact lasting many frames sounds once.
            if (monster->type == ActorGloopling && !monster->highFiveTouched)
            {
                PlayEffect(game, PlayerEffect::GlooplingSlimed);
                monster->highFiveTouched = true;
            }
            if (static_cast<float>(monster->type) == Settings::HIGH_FIVE_MONSTER)
            {
                // The friendly monster is greeted once, never hurts.
                if (!monster->highFiveTouched)
                {
                    monster->highFiveTouched = true;
                    if (!demo)
                    {
                        PlayEffect(game, PlayerEffect::CountHighFive);
                        GameSetAttr("highFives", GameGetAttr("highFives") + 1);
                        GameSetAttr("maxHighFives", GameGetAttr("maxHighFives") + 1);
                    }
                }
                return;
            }
            // A bomb skips the state and damage tests and goes straight on to the bubble test
            // below, with the default damage.
            if (monster->type != ActorBomb)
            {
                // The state the monster is going to: one the same contact has just stomped or
                // killed is on its way out already and does not hurt.
                const int32_t state = monster->nextState;
                const int32_t contact = monster->Damage();
                if ((state >= Monster::StateDying && state <= Monster::StateFallingDeath) || monster->demo ||
                    contact == 0)
                    return;
                damage = contact;
            }
            // The bubble hurts the monster instead.
            if (HasIncredibubble())
            {
                monster->ApplyDamage(50);
                return;
            }
        }
    }
    // The bubble is asked again because the test above covers monsters only.
    if (HasIncredibubble() || immunityTimer >= c_epsilon || heartImmunity)
        return;
    // Set before the damage is dealt, so the same contact does not cost lives again in the
    // following frames.
    immunityTimer = blinkTimer = Settings::IMMUNITY_TIME;
    if (HurtPlayer(game, damage))
    {
        deathCause = other != nullptr ? DeathMonster : DeathContact;
        currentState = StateDying;
        if (Level* level = LevelOf(game))
            level->SetStopped(true);
    }
    else
    {
        // Starts at frame 4, so the second half of the animation, frames 4 to 7, is played once.
        PlayAnim(AnimHurt, false, 112.0f, 4);
    }
}

void Player::CollisionResponseSpecial(GameContext& game, Actor* other)
{
    // One lingering contact at a time: while the map holds an entry, others are refused, and so is
    // a repeat by the same actor, which would otherwise restart its count.
    if (other == nullptr || weapon.type == 5 || contactImmunityTimer > 0.0f || HasIncredibubble() ||
        !contacts.empty())
        return;
    // The count is in updates. UpdateContacts takes it down and deals the damage partway, so
    // touching such an actor does not hurt at once.
    contacts[other] = 64;
    lastContactType = other->type;
    if (other->type == 4)
        PlayEffect(game, PlayerEffect::SoloCatchFire);
    else if (other->type == 2 || other->type == 6)
        PlayEffect(game, PlayerEffect::PlayerGassed);
}

void Player::CollisionResponseRect(GameContext& game, Actor* other, int code)
{
    // Code 0, the slam's: a monster dies and a newspaper flies apart.
    if (code != 0 || other == nullptr)
        return;
    if (other->type == ActorNewspaper)
    {
        static_cast<Newspaper*>(other)->Activate(game);
        return;
    }
    if (!IsMonsterType(other->type))
        return;
    Monster* monster = static_cast<Monster*>(other);
    // A monster already on its way out is not killed a second time.
    if (monster->nextState < Monster::StateDying || monster->nextState > Monster::StateFallingDeath)
        monster->Kill();
}

// ---- Hero rules ----

bool Player::HurtPlayer(GameContext& game, int amount)
{
    // Applies the damage without asking about immunity or the bubble, which is the callers' part.
    // It returns true when no lives are left and does not change the state: the caller sets
    // StateDying and stops the level.
    lives -= amount;
    runLives -= amount;
    runRecord.neverHurt = false;
    // With lives still at or above the level 0 maximum StarLock replaces the hurt voice. At 0 or
    // below neither plays, and PlayerBones follows further down.
    if (lives >= game.GetServices().GetMaxLivesByLevel(0))
        PlayEffect(game, PlayerEffect::StarLock);
    else if (lives >= 1)
        PlayHurtSound(game);
    hurtFlashFrame = 0;
    hurtFlashTimer = 200.0f;
    TraceRunEvent(RunEvent::Hurt, amount, lives);
    if (lives < 1)
    {
        PlayEffect(game, PlayerEffect::PlayerBones);
        deathSmokeFrame = 0;
        deathSmokeTimer = 300.0f;
        hurtFlashTimer = 200.0f;
    }
    return lives < 1;
}

void Player::DoStomp(GameContext&, bool bounce)
{
    if (weapon.type == 5 || HasIncredibubble())
        return;
    TraceRunEvent(RunEvent::Stomp, bounce ? 1 : 0);
    // Without a bounce the state stays as it is, but the velocity is still cleared and the stomp
    // effect still starts.
    if (bounce)
        currentState = StateJump;
    velocity = _Vector2<float>(0.0f, 0.0f);
    stompBouncePending = true;
    stompEffectFrame = 0;
    stompEffectTimer = 150.0f;
    stompEffectPosition = _Vector2<float>(0.0f, 0.0f);
    if (stompChainArmed)
    {
        // A stomp uses up the armed flag, so a second one counts toward the chain only after the
        // flag has been set again.
        ++stompChainCount;
        runRecord.bestStompChain = std::max(runRecord.bestStompChain, stompChainCount);
        stompChainArmed = false;
        GameUnlockAchievement("HEAD_JUMP", stompChainCount);
    }
}

void Player::SuperJump(bool super)
{
    // The weapon is exchanged only when a game is known from an earlier Update or Revive; the jump
    // itself does not depend on it.
    if (lastGame != nullptr)
        GiveWeapon(*lastGame, GetRunWeapon(*lastGame));
    superJump = super;
    currentState = StateJump;
    doubleJumpAllowed = true;
    doubleJumpPending = true;
}

void Player::SetTransitioning()
{
    // The flag works at once, switching off collisions and the bike's update, whereas the state
    // waits for the next SwitchState.
    transitioning = true;
    currentState = StateTransition;
}

void Player::ShowTeleport(GameContext& game)
{
    // A repeated call neither restarts the sound nor extends the life of a teleport that is still
    // showing.
    if (teleportShowing)
        return;
    teleportShowing = true;
    teleportLife = 2000.0f;
    teleportFrameTimer = 80.0f;
    teleportFrame = 0;
    teleportColour = Colour::White;
    PlayEffect(game, PlayerEffect::TeleportSizzle);
}

void Player::StartSteam()
{
    if (steamActive)
        return;
    steamActive = true;
    steamFrame = 0;
    steamFrameTimer = 80.0f;
    steamLife = 800.0f;
}

void Player::StartLightningSteam()
{
    // For weapon type 4 alone. The steam's life is the weapon's reload time, so the steam is as
    // long as the reload.
    if (weapon.type != 4 || lightningSteamActive)
        return;
    lightningSteamActive = true;
    lightningSteamFrame = 0;
    lightningSteamFrameTimer = 60.0f;
    lightningSteamLife = weapon.reloadTime;
}

void Player::PickupHeart()
{
    TraceRunEvent(RunEvent::Pickup, ActorHeartPickup, lives);
    immunityTimer = 500.0f;
    // Blocks damage in CollisionResponse beside the timer. Update clears it once immunityTimer has
    // reached 0.
    heartImmunity = true;
    // Runs from 0 to 5 and then starts over: the heart taken at 5 sets it back to 0.
    heartPickups = heartPickups >= 5 ? 0 : heartPickups + 1;
}

void Player::DetonateBike(GameContext& game)
{
    if (weapon.type != 5 || bikeDetonated)
        return;
    // Further calls return above while this is set, so the ride's distance is added here just
    // once.
    bikeDetonated = true;
    superJump = true;
    if ((Settings::BIKE_WALL_DEATH != 0.0f || Settings::FORCE_WEAPON == 5.0f) && currentState == StateFallDeath)
        GiveWeapon(game, 0);
    AddDistanceRidden(game);
}

float Player::GetGravityFactor() const
{
    // Heavy gravity takes precedence over the bubble's light 0.4, so a hero with both falls at
    // 1.75.
    if (heavyGravity)
        return 1.75f;
    return HasIncredibubble() ? 0.4f : 1.0f;
}

unsigned Player::GetBikeRoundTime() const
{
    // Tenths of a round: with 12 rounds and bikeDistance 0.35 it is 120 - 3 = 117, which counts
    // down smoothly between two rounds.
    return static_cast<unsigned>(weapon.roundCount * 10 - static_cast<int>(bikeDistance * 10.0f));
}

bool Player::HasIncredibubble() const
{
    // The level decides, not whether the visual was killed. A bubble ended by Kill alone therefore
    // still counts until its level is set to 0.
    return bubble != nullptr && bubble->level > 0.0f;
}

bool Player::HasMagnet() const
{
    return magnet != nullptr && magnet->level > 0.0f;
}

void Player::StartMegaMagnet(GameContext& game, float level)
{
    if (magnet == nullptr)
        return;
    magnet->Init(game, level);
    magnet->Start(game);
}

void Player::StartIncredibubble(GameContext& game, float level)
{
    if (bubble == nullptr)
        return;
    bubble->Init(game, level);
    bubble->Start(game);
}

void Player::StopIncredibubble(GameContext& game)
{
    if (bubble == nullptr)
        return;
    bubble->Kill(game);
    // A stopped bubble protects no more: Kill alone keeps the strength that a revive restores.
    bubble->level = 0.0f;
}

int Player::DistLeftOnIncredibubble(GameContext& game) const
{
    if (bubble == nullptr || bubble->IsKilled())
        return 0;
    Level* level = LevelOf(game);
    const float distance = level != nullptr ? static_cast<float>(level->GetAbsoluteDistance()) : 0.0f;
    // The end of the bubble's stretch less the present distance: started at 1000 for 500, it has
    // 300 left at 1200.
    return static_cast<int>(bubble->startDistance + bubble->distance - distance);
}

void Player::ClearProjectile(Actor* attack)
{
    // A null attack during the shooting animation stands for the current one. The pointers are
    // only compared and let go, and no attack is freed here.
    if (attack == currentAttack || (attack == nullptr && animationIndex == AnimShoot))
        currentAttack = nullptr;
    else if (attack == secondAttack)
        secondAttack = nullptr;
    // The shooting animation gives way to the one of the present state. In other states the
    // animation is left as it is.
    if (currentState == StateJump)
        PlayAnim(AnimJump, false, 112.0f, 4);
    else if (currentState == StateFall)
        PlayAnim(AnimFall, true, 112.0f, 0);
    else if (currentState == StateRun)
        PlayAnim(AnimRun, true, 112.0f, 0);
}

// The beam the hero holds as its attack, or null.
static Beam* HeldBeam(Actor* attack)
{
    // The type is checked before the cast, since currentAttack may be an actor of another class,
    // for which the cast would be invalid.
    return attack != nullptr && attack->type == ActorBeam ? static_cast<Beam*>(attack) : nullptr;
}

bool Player::IsSecondaryTarget(Monster* monster)
{
    const Beam* beam = weapon.type == WEAPON_QUASARPACK ? HeldBeam(currentAttack) : nullptr;
    return beam != nullptr && monster != nullptr && beam->GetTarget(monster) == monster;
}

void Player::RemoveFromBeam(Monster* monster)
{
    if (Beam* beam = HeldBeam(currentAttack))
        beam->RemoveFromBeam(monster);
}

void Player::StopQuasarBeam()
{
    // Runs the beam's countdown out instead of removing it; currentAttack keeps pointing to the
    // beam.
    if (Beam* beam = weapon.type == WEAPON_QUASARPACK ? HeldBeam(currentAttack) : nullptr)
        beam->firingCountdown = 0;
}

// ---- Animation ----

void Player::PlayAnim(int animation, bool loop, float time, int startFrame)
{
    // Restarts the animation even if it is already playing. Frames go up to 7, so a higher start
    // frame gives a shorter run.
    frameTimer = time;
    frameTime = time;
    frame = startFrame;
    animationIndex = animation;
    animationLoop = loop;
    animating = true;
}

void Player::UpdateAnimation(GameContext& game)
{
    // -1 means idle. Started at 0, the counter lasts 30 updates, whatever the length of a frame.
    if (specialFlashCounter != -1 && ++specialFlashCounter > 29)
        specialFlashCounter = -1;
    if (!animating)
        return;
    frameTimer -= Step(game) * 1000.0f;
    if (frameTimer > 0.0f)
        return;
    // Restarted in full, with the overshoot dropped, so an update advances the animation by one
    // frame at most, however long the update was.
    frameTimer = frameTime;
    ++frame;
    // Called before the wrap below, while frame holds the number just reached.
    PlayFootstepSFX(game);
    if (frame > 7)
    {
        if (animationLoop)
        {
            frame = 0;
        }
        else
        {
            // An animation without a loop stops on its last frame and holds it until PlayAnim
            // starts another.
            frame = 7;
            animating = false;
        }
    }
}

void Player::PlayFootstepSFX(GameContext& game)
{
    if (demo || animationIndex != AnimRun || weapon.type == 5 || (frame != 3 && frame != 7))
        return;
    Level* level = LevelOf(game);
    const int environment = level != nullptr ? level->GetEnvironment() : 0;
    const int set = environment == 2 || environment == 4 ? PlayerEffect::FootstepsDirt
                    : environment == 3                    ? PlayerEffect::FootstepsMetal
                                                          : PlayerEffect::FootstepsConcrete;
    // A surface has eight effects in a row: the first four belong to frame 3, the next four to
    // frame 7. On dirt, frame 7 picks from FootstepsDirt + 4 to + 7.
    const int first = set + (frame == 7 ? 4 : 0);
    PlayEffectRnd(game, nullptr, first, first + 3);
}

// ---- Run-state record ----

void Player::WriteRecord(uint8_t (&r)[c_recordSize]) const
{
    // Cleared first because the fields leave gaps, such as byte 243 and bytes 253 to 255. Without
    // this they would hold stack leftovers and equal states could give different records. The
    // offsets are the record's format, so a moved field changes what a reader finds.
    std::memset(r, 0, sizeof r);
    PutInt(r, 0, previousState);
    PutInt(r, 4, currentState);
    PutFloat(r, 8, position.x);
    PutFloat(r, 12, position.y);
    PutFloat(r, 16, frameTimer);
    PutFloat(r, 20, frameTime);
    PutInt(r, 24, frame);
    PutInt(r, 28, animationIndex);
    PutBool(r, 32, animating);
    PutBool(r, 33, jumpBuffered);
    PutBool(r, 34, transitioning);
    PutBool(r, 35, transitionMoving);
    PutBool(r, 36, transitionArrived);
    PutBool(r, 37, wallSplatShowing);
    PutBool(r, 38, airborneFromJump);
    PutBool(r, 39, stompChainArmed);
    PutFloat(r, 40, velocity.x);
    PutFloat(r, 44, velocity.y);
    PutColour(r, 48, tint);
    PutInt(r, 52, jumpStep);
    PutInt(r, 56, ledgeGrace);
    PutBool(r, 60, jumpHoldActive);
    PutBool(r, 61, fellFromJump);
    PutBool(r, 62, stompBouncePending);
    PutBool(r, 63, animationLoop);
    PutFloat(r, 64, immunityTimer);
    PutFloat(r, 68, blinkTimer);
    PutFloat(r, 72, dyingTimer);
    PutFloat(r, 76, reloadTimer);
    PutFloat(r, 80, splatFrameTimer);
    PutInt(r, 84, steamFrame);
    PutFloat(r, 88, steamFrameTimer);
    PutFloat(r, 92, steamAlpha);
    PutFloat(r, 96, steamLife);
    PutColour(r, 100, steamColour);
    PutFloat(r, 104, slideDistance);
    PutFloat(r, 108, slideSpeed);
    PutFloat(r, 112, jumpStartHeight);
    PutFloat(r, 116, fallStartHeight);
    PutInt(r, 120, lives);
    PutInt(r, 124, runLives);
    PutInt(r, 128, deathCause);
    PutInt(r, 132, jumpBufferFrames);
    PutInt(r, 136, splatFrame);
    PutFloat(r, 140, splatX);
    PutFloat(r, 144, splatY);
    PutFloat(r, 148, skullPosition.x);
    PutFloat(r, 152, skullPosition.y);
    PutFloat(r, 156, ribcagePosition.x);
    PutFloat(r, 160, ribcagePosition.y);
    for (int i = 0; i < c_boneCount; ++i)
    {
        // A bone takes 8 bytes from offset 164 and the flags start at 212, which leaves room for
        // six bones. A larger c_boneCount would write positions over the flags.
        PutFloat(r, 164 + 8 * static_cast<size_t>(i), bonePositions[i].x);
        PutFloat(r, 168 + 8 * static_cast<size_t>(i), bonePositions[i].y);
        PutBool(r, 212 + static_cast<size_t>(i), gibActive[i]);
    }
    PutBool(r, 218, gibActive[c_boneCount]);
    PutBool(r, 219, gibActive[c_boneCount + 1]);
    PutFloat(r, 220, teleportLife);
    PutFloat(r, 224, teleportFrameTimer);
    PutInt(r, 228, teleportFrame);
    PutColour(r, 232, teleportColour);
    PutFloat(r, 236, transitionStep);
    PutBool(r, 240, steamActive);
    PutBool(r, 241, silhouette);
    PutBool(r, 242, teleportShowing);
    PutFloat(r, 244, hurtFlashTimer);
    PutInt(r, 248, stompChainCount);
    PutBool(r, 252, fireLocked);
    PutFloat(r, 256, deathSmokeTimer);
    PutFloat(r, 260, stompEffectTimer);
    PutFloat(r, 264, stompEffectPosition.x);
    PutFloat(r, 268, stompEffectPosition.y);
    PutInt(r, 272, weapon.type);
    PutInt(r, 276, weapon.roundCount);
    // Two bytes, the low one first; higher bits of the count are not kept.
    r[280] = static_cast<uint8_t>(shotsInBurst);
    r[281] = static_cast<uint8_t>(shotsInBurst >> 8);
    PutFloat(r, 284, jetpackFlashTimer);
    PutInt(r, 288, lightningSteamFrame);
    PutFloat(r, 292, lightningSteamFrameTimer);
    PutFloat(r, 296, lightningSteamLife);
    PutBool(r, 300, lightningSteamActive);
    PutFloat(r, 304, bikeDistance);
    PutBool(r, 308, superJump);
    PutColour(r, 312, silhouetteColour);
    PutBool(r, 316, doubleJumpAllowed);
}

bool Player::SaveState(Plinth::File* file)
{
    if (file == nullptr)
        return false;
    uint8_t record[c_recordSize];
    WriteRecord(record);
    // Writes the record in one piece at its fixed length and passes on the result of the write, so
    // a failed write reaches the caller as false.
    return file->Write(record, static_cast<unsigned>(c_recordSize));
}
