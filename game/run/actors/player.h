#pragma once

#include "engine/core/colour.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/texture.h"
#include "game/core/game_rect.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/weapon.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class GameContext;
class Level;
class LevelChunk;
class Monster;
class ParticleEmitter;
namespace Plinth
{
class File;
class PlinthSound;
class Texture2D;
} // namespace Plinth

// A timed power-up that rides on the hero and runs out by distance travelled. The hero makes one
// magnet and one bubble when it is initialised and keeps them for its life.
class PowerupVisual : public virtual Plinth::ReferenceCounter
{
public:
    ~PowerupVisual() override = default;

    virtual const char* GetName() const = 0;
    virtual void Start(GameContext& game) = 0;
    virtual void Init(GameContext& game, float level) = 0;
    virtual void Update(GameContext& game) = 0;
    virtual void Kill(GameContext& game) = 0;
    virtual void Draw(GameContext& game) = 0;
    virtual bool IsKilled() const { return killed != 0; }

    // Strength left: 15 just after the start, falling to 0; active while above 0.
    float level = 0.0f;
    // The level's absolute distance at the start, and the distance over which it runs out.
    float startDistance = 0.0f;
    float distance = 0.0f;
    // 1 once ended or never started, 0 while running.
    int32_t killed = 1;
};

// What a run of the hero leaves behind for the game's screens, statistics and achievements: the
// foundations keep no actor facts, so the hero records them here. Reset with each new run.
struct PlayerRunRecord
{
    int32_t jumps = 0;
    bool wallCrash = false;
    // The hero's death cause once it is dead (0 fall or wall, 1 monster, 2 contact), -1 before.
    int32_t deathCause = -1;
    bool deathDialogRequested = false;
    int32_t bestStompChain = 0;
    // The environment transition's climb.
    float transitionOffset = 0.0f;
    bool transitionStarted = false;
    // Weapon statistics: the distance of the run's first shot (-1 before it), the kills of the
    // current shot and the shots fired per weapon type.
    int32_t firstShotDistance = -1;
    int32_t killsThisShot = 0;
    int32_t shotsByType[9] = {};
    // The run's distance when the bike was taken from its crate.
    int32_t bikeStartDistance = 0;
    bool neverHurt = true;
};

// The hero, actor type 1. Its position is relative to the screen centre with y up; the level
// scrolls under it. The run creates one (ActorManager::Create with 1, Init with no template); the
// main menu makes one in demo mode. Its movement and death are a table-driven state machine, its
// weapons, combo and power-ups ride on it, and it draws itself and its small effects.
//
// The class is defined across several files: player.cpp (data, life cycle, update order,
// collisions, hurting, stomping, animation), player_states.cpp (the state machine),
// player_weapons.cpp (weapons and combo), player_powerups.cpp (power-up visuals) and
// player_draw.cpp (drawing and effects). Main thread only.
class Player : public Actor
{
public:
    enum State : int32_t
    {
        StateRun = 0,
        StateJump = 1,
        StateFall = 2,
        StateDying = 3,
        StateDead = 4,
        StateFallDeath = 5,
        StateTransition = 6,
        StateJetpack = 7,
        StateBikeIntro = 8,
        StateDemo = 9,
        StateCount = 10,
    };
    // Rows of the hero's sheets.
    enum Animation : int32_t
    {
        AnimRun = 0,
        AnimShoot = 1,
        AnimHurt = 2,
        AnimLand = 3,
        AnimWallCrash = 4,
        AnimJump = 5,
        AnimFall = 6,
        AnimShootAir = 7,
    };
    enum DeathCause : int32_t
    {
        DeathFall = 0,
        DeathMonster = 1,
        DeathContact = 2,
    };

    static constexpr int c_shellCount = 64;
    static constexpr int c_boneCount = 6;
    static constexpr size_t c_recordSize = 320;
    // The ground and pit tests treat a value this small as zero.
    static constexpr float c_epsilon = 0.000001f;

    // One row of the state table: entry, update and exit (a null entry or exit is skipped).
    using StateStep = void (Player::*)(GameContext&);
    struct StateRow
    {
        StateStep entry;
        StateStep update;
        StateStep exit;
        const char* name;
    };
    static const StateRow stateTable[StateCount];
    // One row's step, when it has one.
    void RunStateStep(StateStep step, GameContext& game);

    // A spent casing falling away from the gun.
    struct Shell
    {
        bool active = false;
        // 0 shotgun, 1 SMG or jetpack.
        uint8_t kind = 0;
        float baseX = 0.0f;
        float baseY = 0.0f;
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        float rotation = 0.0f;
        float verticalSpeed = 0.0f;
        float gravity = 0.0f;
        float friction = 0.0f;
        float horizontalSpeed = 0.0f;
        float drag = 0.0f;
        float spin = 20.0f;
    };

    // Shared textures, loaded by LoadContent in this order and released by UnloadContent.
    static Plinth::SmartPtr<Plinth::Texture2D> pSkullTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pRibsTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pBoneTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pLightningSteam;
    static Plinth::SmartPtr<Plinth::Texture2D> pMuzzleFlashTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pShellTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pSMGShellTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pShadow;
    static Plinth::SmartPtr<Plinth::Texture2D> pSplat;
    static Plinth::SmartPtr<Plinth::Texture2D> pSteamEffect1;
    static Plinth::SmartPtr<Plinth::Texture2D> pSteamEffect2;
    static Plinth::SmartPtr<Plinth::Texture2D> pTeleport;
    static Plinth::SmartPtr<Plinth::Texture2D> pHitEffect;
    static Plinth::SmartPtr<Plinth::Texture2D> pDeathEffect;
    static Plinth::SmartPtr<Plinth::Texture2D> pStompEffect;
    static Plinth::SmartPtr<Plinth::Texture2D> pScreenEffect;
    static Plinth::SmartPtr<Plinth::Texture2D> pScreenArmorEffect;
    static Plinth::SmartPtr<Plinth::Texture2D> pSparkTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pBikeMountTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pBikeSkidTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pComboFxTexture;
    // The 21 texture paths, in the order of the statics above.
    static const char* const c_texturePaths[21];
    // The weapon type the menus chose for runs.
    static int32_t defaultWeapon;
    // What the current run has recorded (see PlayerRunRecord).
    static PlayerRunRecord runRecord;

    // The game's player: the hero initialised last and not yet deleted, or null.
    static Player* GetCurrent() { return s_current; }

    Player();
    ~Player() override;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Content (static).
    static void LoadContent();
    static void UnloadContent();

    // Life cycle. The template is ignored.
    void Init(ActorTemplate* actorTemplate) override;
    void InitForDemo();
    // The reset after a level transition: keeps lives, weapon, modifiers and visuals.
    void ReInit();
    void Revive(GameContext& game);
    void Destroy() override;

    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;

    // Collision.
    void CollisionResponse(GameContext& game, Actor* other) override;
    void CollisionResponseSpecial(GameContext& game, Actor* other) override;
    void CollisionResponseRect(GameContext& game, Actor* other, int code) override;
    GameRect GetCollisionRect() override;
    bool SaveState(Plinth::File* file) override;
    // The 320-byte record SaveState writes.
    void WriteRecord(uint8_t (&record)[c_recordSize]) const;

    // Queries and commands used by other actors.
    bool HasIncredibubble() const;
    bool HasMagnet() const;
    void StartMegaMagnet(GameContext& game, float level);
    void StartIncredibubble(GameContext& game, float level);
    void StopIncredibubble(GameContext& game);
    int DistLeftOnIncredibubble(GameContext& game) const;
    // True when the hurt left no life.
    bool HurtPlayer(GameContext& game, int amount);
    void DoStomp(GameContext& game, bool bounce);
    void SuperJump(bool super);
    void SetTransitioning();
    void ShowTeleport(GameContext& game);
    void StartSteam();
    void StartLightningSteam();
    void PickupHeart();
    void DetonateBike(GameContext& game);
    float GetGravityFactor() const;
    unsigned GetBikeRoundTime() const;
    void ClearProjectile(Actor* attack);
    // The attack is about to be deleted: the hero stops pointing at it, with nothing else changed.
    void ForgetAttack(const Actor* attack)
    {
        if (currentAttack == attack)
            currentAttack = nullptr;
        if (secondAttack == attack)
            secondAttack = nullptr;
    }
    bool IsSecondaryTarget(Monster* monster);
    void RemoveFromBeam(Monster* monster);
    void StopQuasarBeam();
    void PlayAnim(int animation, bool loop, float frameTime, int startFrame);
    bool IsPlayerOnGround(GameContext& game);
    bool HasPlayerCollidedWithGround(GameContext& game, GameRect* hit);
    // The ground test of the hero's box placed at any point (the gibs use it).
    bool CollidingWithGround(GameContext& game, float x, float y, GameRect* hit);
    bool IsPlayerCollidingWithSpikes(GameContext& game);
    bool IsPlayerCollidingWithZombies(GameContext& game);
    void UpdateAnimation(GameContext& game);
    void PlayFootstepSFX(GameContext& game);
    // The weapon a run starts with and falls back to: the forced weapon in a daily-event run,
    // else defaultWeapon.
    int GetRunWeapon(GameContext& game) const;
    // The run's distance minus the distance when the bike was taken.
    int GetDistanceRidden(GameContext& game) const;
    void AddDistanceRidden(GameContext& game);

    // The state machine (player_states.cpp).
    void Run_Entry(GameContext& game);
    void Run_Update(GameContext& game);
    void Jump_Entry(GameContext& game);
    void Jump_Update(GameContext& game);
    void Jump_Exit(GameContext& game);
    void Fall_Entry(GameContext& game);
    void Fall_Update(GameContext& game);
    void Fall_Exit(GameContext& game);
    void Dying_Entry(GameContext& game);
    void Dying_Update(GameContext& game);
    void Dead_Entry(GameContext& game);
    void Dead_Update(GameContext& game);
    void FallDeath_Entry(GameContext& game);
    void FallDeath_Update(GameContext& game);
    void Transition_Entry(GameContext& game);
    void Transition_Update(GameContext& game);
    void Jetpack_Entry(GameContext& game);
    void Jetpack_Update(GameContext& game);
    void BikeIntro_Entry(GameContext& game);
    void BikeIntro_Update(GameContext& game);
    void DemoWalk_Entry(GameContext& game);
    void DemoWalk_Update(GameContext& game);
    void DemoWalk_Exit(GameContext& game);
    // The fire handling shared by Run, Jump, Fall and Jetpack.
    void HandleFire(GameContext& game, bool fireHeld);
    // The release half of the fire handling.
    void ReleaseFire(GameContext& game);
    // The pit's limit: below it the hero is lost.
    float PitLimit() const;
    // Runs the state switch of the update (exit, entry, previous = current).
    void SwitchState(GameContext& game);
    // The gibs' launch at the hero's position (Dying's entry).
    void StartGibs();

    // The hero's sounds. Effects play through the game's sound player (none without one; a demo
    // hero is not silenced here, its callers decide) and are named to the effect trace when one
    // is set, so tests can hear what played.
    static Plinth::PlinthSound* PlayEffect(GameContext& game, int effect, int maximum = 0);
    // A random effect of first..last; a held handle still valid for the range is released first.
    static Plinth::PlinthSound* PlayEffectRnd(GameContext& game, Plinth::PlinthSound* held, int first, int last);
    static bool IsEffectValid(GameContext& game, const Plinth::PlinthSound* sound, int effect);
    static void ReleaseEffect(GameContext& game, Plinth::PlinthSound*& sound, int effect);
    // Null stops the recording.
    static void SetEffectTrace(std::vector<int>* trace) { s_effectTrace = trace; }

    // ---- Weapons and combo (player_weapons.cpp) ----
    void GiveWeaponInitial(GameContext& game, int type);
    void GiveWeapon(GameContext& game, int type);
    void FireWeapon(GameContext& game);
    void UpdateShot(GameContext& game);
    void StopWeaponSound(GameContext& game, int type, bool force);
    float GetReloadingFraction() const;
    int GetMaxComboMeter() const;
    void BuildComboMeter(GameContext& game);
    void SetComboMeter(GameContext& game, int meter);
    void FireSpecialAttack(GameContext& game);
    void UpdateComboFX(GameContext& game);
    // The beam's cooling, every frame while the weapon is the beam.
    void CoolBeam(GameContext& game);
    void AddWeaponModifier(int kind, float value);
    void AddWeaponModifier(int kind);
    // A new shell of the kind (0 shotgun, 1 SMG, 2 jetpack) at (x, y).
    void SpawnShell(int kind, float x, float y, float verticalScale, float horizontalScale);

    // ---- Power-up visuals (player_powerups.cpp) ----
    // Makes the magnet and the bubble, magnet first, into powerupVisuals, bubble and magnet.
    void MakePowerupVisuals();
    // The magnet's texture, loaded and released with the hero's content.
    static void LoadPowerupContent();
    static void UnloadPowerupContent();

    // ---- Drawing and effects (player_draw.cpp) ----
    static void DrawShells(GameContext& game);
    void UpdateShells(GameContext& game);
    void UpdateGibs(GameContext& game);
    void UpdateShadow(GameContext& game);
    void UpdateSteam(GameContext& game);
    void UpdateLightningSteam(GameContext& game);
    void UpdateTeleport(GameContext& game);
    // The sheets of the gas and fire overlays while a contact is held: the mummy's gas and the
    // demon's flames, which those monsters load with their own content. Null until then, and the
    // overlay is not drawn.
    static Plinth::SmartPtr<Plinth::Texture2D> pContactGasTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pContactFlamesTexture;
    // A glow timer past 10 is idle: the combo's glow neither grows nor draws.
    static constexpr float c_comboGlowIdle = 11.0f;

    // ---- Data ----
    // Animation.
    float frameTimer = 112.0f;
    float frameTime = 112.0f;
    int32_t frame = 0;
    int32_t animationIndex = 0;
    // -1 when idle, else 0 to 29.
    int32_t specialFlashCounter = -1;
    bool animating = true;

    // Jump bookkeeping.
    bool jumpBuffered = false;
    bool transitioning = false;
    bool transitionMoving = false;
    bool transitionArrived = false;
    bool shadowValid = false;
    bool wallSplatShowing = false;
    bool airborneFromJump = false;

    // Shadow.
    float shadowX = 0.0f;
    float shadowY = 0.0f;
    float shadowScale = 0.0f;

    // Motion, world units per 1/60 s step.
    _Vector2<float> velocity;

    // White normally, its alpha blinked while immune.
    Colour tint = Colour::White;

    // The game of the last Update (not owned).
    GameContext* lastGame = nullptr;

    // The current weapon: a copy of its definition, with rounds being the live ammunition.
    WeaponInfo weapon;

    // Bike.
    float bikeDistance = 0.0f;
    Colour silhouetteColour = Colour::Black;
    ParticleEmitter* sparkEmitter = nullptr;

    bool firing = false;

    // Weapon modifiers (player_weapons.cpp), reset by Init.
    float roundsMultiplier = 1.0f;
    float rateMultiplier = 1.0f;
    float shotSpeedFactor = 1.0f;
    float damageMultiplier = 1.0f;
    bool specialAmmo = false;
    float modifier6 = 1.0f;
    float flinchMultiplier = 1.0f;
    bool upgraded = false;
    float recoilMultiplier = 1.0f;

    // Heart pickups, cycling 0 to 5.
    int32_t heartPickups = 0;

    LevelChunk* shadowChunk = nullptr;

    Shell shells[c_shellCount];

    // Jump.
    int32_t jumpStep = 0;
    int32_t ledgeGrace = 0;
    bool bladeHopUsed = false;
    bool jumpHoldActive = false;
    bool fellFromJump = false;
    bool stompBouncePending = false;
    bool animationLoop = true;
    bool heartImmunity = false;

    // Power-up visuals: the magnet first, the bubble second.
    std::vector<Plinth::SmartPtr<PowerupVisual>> powerupVisuals;
    PowerupVisual* bubble = nullptr;
    PowerupVisual* magnet = nullptr;

    // Bubble motion.
    float hoverPhase = 0.0f;
    bool heavyGravity = false;
    bool softSlam = false;

    // Timers (ms).
    float immunityTimer = 0.0f;
    float reviveLiftTimer = 0.0f;
    float blinkTimer = 0.0f;
    float dyingTimer = 0.0f;
    // -1 when ready.
    float reloadTimer = -1.0f;

    // Wall splat and steam rings.
    float splatFrameTimer = 80.0f;
    int32_t steamFrame = 0;
    float steamFrameTimer = 0.0f;
    float steamAlpha = 0.0f;
    float steamLife = 0.0f;
    Colour steamColour = Colour(0x00FFFFFFu);

    // Lightning steam and flags.
    int32_t lightningSteamFrame = 0;
    float lightningSteamFrameTimer = 0.0f;
    float lightningSteamLife = 0.0f;
    bool lightningSteamActive = false;
    bool stompChainArmed = false;
    bool superJump = false;
    bool doubleJumpPending = false;
    bool bikeDetonated = false;

    // Fall death.
    float slideDistance = 0.0f;
    float slideSpeed = 0.0f;

    // Heights.
    float jumpStartHeight = 0.0f;
    float fallStartHeight = 0.0f;

    float jetpackFlashTimer = 9000.0f;

    // Lives.
    int32_t lives = 0;
    // The game's total lives when the run began.
    int32_t livesCap = 0;
    int32_t runLives = 0;
    int32_t deathCause = DeathFall;
    int32_t jumpBufferFrames = 0;
    int32_t splatFrame = 0;
    float splatX = 0.0f;
    float splatY = 0.0f;

    // Combo (player_weapons.cpp).
    int32_t comboMeter = 0;
    float specialGlowTimer1 = 0.0f;
    Colour glowColour1;
    float specialGlowTimer2 = 0.0f;
    Colour glowColour2;

    // Gibs (player_draw.cpp).
    _Vector2<float> skullPosition;
    _Vector2<float> skullVelocity;
    _Vector2<float> ribcagePosition;
    _Vector2<float> ribcageVelocity;
    _Vector2<float> bonePositions[c_boneCount];
    _Vector2<float> boneVelocities[c_boneCount];
    _Vector2<float> specialAttackPosition;
    // Bones 0 to 5, then the ribcage, then the skull.
    bool gibActive[c_boneCount + 2] = {};
    float skullRotation = 0.0f;
    float boneRotations[c_boneCount] = {};
    float ribcageRotation = 0.0f;
    float skullSpin = 0.0f;
    float boneSpins[c_boneCount] = {};
    float ribcageSpin = 0.0f;

    // Teleport.
    float teleportLife = 0.0f;
    float teleportFrameTimer = 0.0f;
    int32_t teleportFrame = 0;
    Colour teleportColour = Colour::White;

    // Attacks (not owned).
    Actor* currentAttack = nullptr;
    Actor* secondAttack = nullptr;

    // Transition.
    float transitionStep = 0.0f;
    bool steamActive = false;
    bool silhouette = false;
    bool teleportShowing = false;
    bool firstLandingSilent = true;

    // Hurt flash and firing.
    int32_t hurtFlashFrame = 0;
    float hurtFlashTimer = 0.0f;
    int32_t stompChainCount = 0;
    bool fireLocked = false;
    bool firedSinceRelease = false;
    uint16_t shotsInBurst = 0;

    // Beam.
    float beamFireTime = 0.0f;
    float beamHeat = 0.0f;

    // Death smoke.
    int32_t deathSmokeFrame = 0;
    float deathSmokeTimer = 0.0f;

    // Stomp effect.
    int32_t stompEffectFrame = 0;
    float stompEffectTimer = 0.0f;
    _Vector2<float> stompEffectPosition;

    // Double jump.
    bool doubleJumpAllowed = false;
    int32_t strongestContact = 0;

    // Special-zone contacts and their countdowns.
    std::map<Actor*, int32_t> contacts;
    int32_t lastContactType = 0;
    float contactImmunityTimer = 0.0f;

    // Sound handles from the game's sound player (not owned).
    Plinth::PlinthSound* weaponSound = nullptr;
    Plinth::PlinthSound* secondWeaponSound = nullptr;
    Plinth::PlinthSound* stopSound = nullptr;
    Plinth::PlinthSound* bikeEngineSound = nullptr;
    Plinth::PlinthSound* reloadSound = nullptr;

    // State.
    int32_t previousState = StateRun;
    int32_t currentState = StateRun;
    bool demo = false;

    // The hero's screen pixels of a position: sx and sy of the collision rectangles.
    static int ScreenX(float x);
    static int ScreenY(float y);

private:
    void Move()
    {
        position.x += velocity.x;
        position.y += velocity.y;
    }
    // Init's steps 2 to 4, shared with ReInit.
    void ResetRunState(float startY);
    // The landing rule after a ground hit: 0 stands on the chunk, 1 a step-up top, 2 a wall.
    int LandingOutcome(GameContext& game, const GameRect& hit, float& groundY) const;
    // Fall step 9's landing animation and sound; compareHeight is the jump or fall start height.
    void PlayLandingAnimation(GameContext& game, float compareHeight);
    void WallCrash(GameContext& game, bool loseLives);
    void UpdateContacts(GameContext& game);
    void UpdateReloadSound(GameContext& game);
    void UpdateBike(GameContext& game);
    void UpdateImmunity(GameContext& game);
    void UpdateEffectTimers(GameContext& game);
    void UpdateRunPace(GameContext& game);
    void UpdateWallSplat(GameContext& game);
    void BubbleSlam(GameContext& game);
    // The ground height under the hero for the bubble's hover (Run step 7).
    float HoverGround(GameContext& game) const;

    // Lightning's recharge accumulator, shared by every hero.
    static float s_lightningAccumulator;
    static Player* s_current;
    static std::vector<int>* s_effectTrace;
};

// Effect numbers of the game's effect table that the hero plays.
namespace PlayerEffect
{
inline constexpr int PlayerBones = 15;
inline constexpr int PlayerJump = 16;
inline constexpr int BubbleJump = 17;
inline constexpr int PlayerLand = 18;
inline constexpr int PlayerRoll = 20;
inline constexpr int FootstepsConcrete = 21;
inline constexpr int FootstepsDirt = 29;
inline constexpr int FootstepsMetal = 37;
inline constexpr int TeleportSizzle = 46;
inline constexpr int BikeGunSpin = 80;
inline constexpr int BikeStart = 81;
inline constexpr int BikeEngineFirst = 82;
inline constexpr int BikeEngineLast = 84;
inline constexpr int BikeJump = 85;
inline constexpr int BikeLand = 87;
inline constexpr int ReloadRocketLauncher = 93;
inline constexpr int ReloadSmg = 94;
inline constexpr int ReloadMagnum = 95;
inline constexpr int CountHighFive = 105;
inline constexpr int SoloCatchFire = 111;
inline constexpr int PlayerGassed = 134;
inline constexpr int GlooplingSlimed = 143;
inline constexpr int StarLock = 147;
inline constexpr int SlamAttackStart = 148;
inline constexpr int SlamAttackImpact = 149;
inline constexpr int BubbleMiniSlam = 151;
inline constexpr int BubbleSoftLand = 152;
} // namespace PlayerEffect
