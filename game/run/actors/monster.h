#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/run/actors/actor.h"

#include <cstddef>
#include <cstdint>

class GameContext;
class GameRect;
class LevelChunk;
class ParticleEmitter;
class Player;
namespace Plinth
{
class File;
class PlinthSound;
class Texture2D;
} // namespace Plinth

// The base of the nine monsters of a run (types 2 to 10): which monster the level places and
// whether it is a big head, a table-driven state machine whose rows point at the virtual state
// operations below (a class changes a state by overriding its slot), the sprite-sheet animation,
// the ground, wall and crate probes, the stomp test and the rules by which the hero and its attacks
// hurt, capture and kill a monster, the coin drop, the shared drawing and a 68-byte run-state
// record. Each class supplies its textures, its drawing, its own table and its extra states.
//
// Positions follow the actors' convention: y up, origin at the screen centre, x in level terms
// (the level's scroll is added to reach the screen) unless `screenSpace`. Timers are float
// milliseconds; `speed`, `fallDrift` and `heldSpeed` are points per second, `velocity` points per
// update. The class is defined in monster.cpp (life cycle, update, probes, states, spawning) and
// monster_combat.cpp (hits, stomps, the beam hold, coins and drawing). Main thread only.
class Monster : public Actor
{
public:
    // The state ids of the common table; 9 (and 10 for the werewolf) are the classes' own.
    enum StateId : int32_t
    {
        StateIdle = 0,
        StateMove = 1,
        StateFalling = 2,
        StateDying = 3,
        StateDead = 4,
        StateFallingDeath = 5,
        StateStatic = 6,
        StateDemoWalk = 7,
        StateDemoDrop = 8,
        // Rise (zombie), Emerge (demon, yeti, werewolf), Dropping (vampire, mummy, Gloopling,
        // cloud).
        StateClass = 9,
        // The werewolf's jump.
        StateJump = 10,
        c_commonStateCount = 9,
    };
    // The bomb's own table; where the common code sends a monster to Dying or Falling death it
    // sends a bomb to Explode.
    enum BombStateId : int32_t
    {
        BombIdle = 0,
        BombBounce = 1,
        BombExplode = 2,
    };
    // Rows of the 8 x 8 sprite sheets in common use.
    enum Row : int32_t
    {
        RowWalk = 0,
        RowFalling = 1,
        RowDemoWalk = 2,
        RowDying = 3,
        RowRising = 5,
    };

    // One row of a state table: entry, update and exit (null ones are skipped) and the state's name
    // (never read by the logic). A class's own operations go in through Step.
    using StateStep = void (Monster::*)(GameContext&);
    struct StateRow
    {
        StateStep entry;
        StateStep update;
        StateStep exit;
        const char* name;
    };
    // A class's state operation as a table entry: `Step(&Zombie::Rise_Entry)`.
    template <class Derived>
    static constexpr StateStep Step(void (Derived::*step)(GameContext&))
    {
        return static_cast<StateStep>(step);
    }
    // The nine common states (ids 0 to 8), for the classes to build their tables from.
    static const StateRow c_commonStates[c_commonStateCount];

    static constexpr size_t c_recordSize = 68;
    static constexpr float c_defaultFrameTime = 112.0f;
    // Sizes in points of an ordinary monster.
    static constexpr int c_collisionWidth = 26;
    static constexpr int c_collisionHeight = 22;
    static constexpr int c_bigCollisionHeight = 54;
    static constexpr int c_monsterSize = 32;
    static constexpr int c_bigMonsterSize = 64;
    // How far past the screen's edges a monster still counts as on screen.
    static constexpr int c_screenMargin = 64;
    // Below this y a falling monster is gone.
    static constexpr float c_fallLimit = -180.0f;

    explicit Monster(int32_t monsterTypeId);
    // Tells the hero to drop this monster from its beam targets, then Destroy.
    ~Monster() override;

    // ---- Class content and spawning (static) ----
    // The six class-wide textures, in the order of the statics below. The classes' own LoadContent
    // (and UnloadContent) run right after it from the actors' content loading (LoadActorContent),
    // in the order PoisonCloud, Bomb, Vampire, Demon, Mummy, Zombie, Yeti, Werewolf, Gloopling.
    static void LoadContent();
    static void UnloadContent();
    // The monster type the level places next in environment e (0 to 5); -1 outside.
    static int32_t GetMonsterTypeToSpawn(int environment);
    // The environment's own monster type; -1 outside 0 to 5.
    static int32_t GetMonsterType(int environment);
    static bool IsMonsterType(int monsterTypeId) { return ::IsMonsterType(monsterTypeId); }
    // The hit cooldown an attack's flinch gives. The weapons file gives flinch in milliseconds
    // (the magnum's 200) while the cooldown runs down by 0.05 an update, as the beam's 0.1 does:
    // taken as it is, a magnum's first hit would shield a monster for over a minute.
    static float HitCooldownFor(float flinch) { return flinch / 1000.0f; }
    // A roll, 0 to 99, from the shared gameplay generator, as every monster draws them.
    static int32_t Roll();
    // The logic step in seconds (dt).
    static float Dt(const GameContext& game);
    // A run's start: no big-head chance carried over and the game's run counters at zero.
    static void StartRun(GameContext& game);

    // ---- Actor slots ----
    // Every class calls it first from its own Init.
    void Init(ActorTemplate* actorTemplate) override;
    // Raises kill and stops the loop sound.
    void Destroy() override;
    // The per-update sequence; no class overrides it.
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override = 0;
    // position plus (0, heightOffset), the offset left out while held.
    _Vector2<float> GetPosition() const override;
    // The hit, stomp and contact rules (monster_combat.cpp).
    void CollisionResponse(GameContext& game, Actor* other) override;
    // False while on the way out or without a rectangle; else whether rect meets the collision
    // rectangle (stored in collisionRect).
    bool IsColliding(GameContext& game, GameRect* rect) override;
    // The 68-byte record; classes append their own fields after it.
    bool SaveState(Plinth::File* file) override;
    bool LoadState(Plinth::File* file) override;
    GameRect GetCollisionRect() override;

    // ---- Monster slots ----
    // The stomp test against the hero's rectangle.
    virtual bool IsCollidingOnTop(GameContext& game, GameRect* heroRect, Player* hero);
    virtual bool CanTarget();
    // Contact damage to the hero; 0 is harmless.
    virtual int32_t Damage();
    virtual int32_t GetCollisionWidth();
    virtual int32_t GetCollisionHeight();
    virtual int32_t GetMonsterWidth();
    virtual int32_t GetMonsterHeight();
    virtual bool IsTargetable();
    // Runs the class's table; the base runs the common nine states.
    virtual void UpdateState(GameContext& game);
    virtual void UpdateAnimation(GameContext& game);
    // The class's death sound.
    virtual void PlayerDeathPop(GameContext& game) = 0;
    // The class's normal and big-head sheets; null in the base.
    virtual Plinth::SmartPtr<Plinth::Texture2D> GetTexture();
    virtual Plinth::SmartPtr<Plinth::Texture2D> GetBigHeadTexture();
    // The row shown while the beam holds the monster.
    virtual int32_t GetHeldAnim();
    virtual void Idle_Update(GameContext& game);
    virtual void Move_Update(GameContext& game);
    virtual void Falling_Entry(GameContext& game);
    virtual void Falling_Update(GameContext& game);
    virtual void Falling_Exit(GameContext& game);
    // Pure with a shared body (monster_combat.cpp) that each class's entry calls first.
    virtual void Dying_Entry(GameContext& game) = 0;
    virtual void Dying_Update(GameContext& game) = 0;
    // Raises kill.
    virtual void Dead_Update(GameContext& game);
    // Hides the shadow.
    virtual void FallingDeath_Entry(GameContext& game);
    virtual void FallingDeath_Update(GameContext& game);
    virtual void Static_Entry(GameContext& game) = 0;
    // Only the animation.
    virtual void Static_Update(GameContext& game);
    virtual void DemoWalk_Entry(GameContext& game);
    virtual void DemoWalk_Update(GameContext& game);
    virtual void DemoWalk_Exit(GameContext& game);
    virtual void DemoDrop_Entry(GameContext& game);
    virtual void DemoDrop_Update(GameContext& game);
    virtual void DemoDrop_Exit(GameContext& game);
    // Draw size: 32, or 64 for a big head.
    virtual float GetScale();

    // ---- Member operations ----
    // Before Init: whether this monster becomes a big head (safeGround: the next four chunks are
    // safe), and the class-wide chance's growth.
    void SetBigHead(bool safeGround);
    void PlayAnim(int32_t row, bool loop, float frameMs = c_defaultFrameTime, int32_t startFrame = 0,
                  int32_t loopFromFrame = -1, int32_t lastFrameIndex = -1);
    // "Play row r": row r looping from frame 0 at 112 ms.
    void PlayRow(int32_t row) { PlayAnim(row, true); }
    // To Dying (a bomb: Explode) unless already on the way out.
    void Kill();
    // The beam's and the special attack's damage, with a 0.1 cooldown.
    void ApplyDamage(int32_t amount);
    // The beam hold: mode 1 the main target, 2 dragged along (monster_combat.cpp).
    void Hold(int32_t mode);
    void Release();
    _Vector2<float> GetDrawPosition(GameContext& game) const;
    // Where the classes draw: position plus the level's draw offsets and, while an environment
    // transition shifts the screen, its vertical offset; a demo monster's position as it is.
    _Vector2<float> GetShownPosition(GameContext& game) const;
    void UpdateOnScreen(GameContext& game);
    void UpdateShadow(GameContext& game);
    // The standing probe.
    bool IsEntityOnGround(GameContext& game);
    // The ground probe; out receives the ground's rectangle.
    bool HasEntityCollidedWithGround(GameContext& game, GameRect* out);
    // The wall probe; stores its rectangle in collisionRect.
    bool HasEntityCollidedWithWall(GameContext& game);
    void CollideWithCrate(GameContext& game);
    // The landing rule after a successful ground probe with rectangle `ground`: true when the
    // monster landed (y on the chunk, Idle next, row 0); false when it struck the ground's side.
    bool TryLand(GameContext& game, const GameRect& ground);
    // The shadow in batch layer 2 while shown and not on the way out.
    void DrawShadow(GameContext& game);
    // Unless demo: the lifetime kill counts the classes' dying entries raise (all, big heads, and
    // the kind's: zombie, demon, vampire, mummy or yeti, counted as asType when not -1), then the
    // achievements "MONSTER" with the total and, with kindAchievement, the kind's own ("ZOMBIE",
    // "DEMON", "VAMPIRE", "MUMMY"; a yeti has none) with its count.
    void CountLifetimeKill(GameContext& game, int32_t asType = -1, bool kindAchievement = true);
    // The special ammunition's explosion: a rocket made at the monster and told at once that it
    // touched it.
    void ReleaseRocket(GameContext& game);
    // The collision rectangle; without the final adjustments (the cloud's shrink, the emerging
    // allowance) it is the stomp test's.
    GameRect BuildRect(GameContext& game, bool finalAdjustments);
    // The coin drop (monster_combat.cpp).
    void SpawnCoins(GameContext& game, _Vector2<float>& at);
    // The sprite, then the high-five pop and the health bar; position may be moved.
    void DrawBase(GameContext& game, _Vector2<float>& at, int layer);
    void DrawHighFive(GameContext& game, _Vector2<float>& at, int layer);
    void DrawHealthBar(GameContext& game, _Vector2<float>& at, int layer);
    void PlayRandomDeathPop(GameContext& game);
    // The standard dying update: release (unless releaseHeld is false), animate (twice while
    // moving), slow, move, keep the emitter along, and Dead after frame 7.
    void DyingUpdateBase(GameContext& game, bool releaseHeld = true);
    // Runs a state table of `count` rows: the switch to nextState, then the current row's update.
    void RunStateTable(GameContext& game, const StateRow* table, int count);

    // Whether nextState is Dying or Dead (a bomb: Explode).
    bool IsLeaving() const;
    // The screen position with y down: sx and sy of the probes.
    float ScreenX(GameContext& game, bool addScroll) const;
    float ScreenY() const;

    // ---- Class-wide data ----
    // Percent chance that the next eligible monster is a big head; 0 at the start of each run.
    static int32_t bigHeadChance;
    static Plinth::SmartPtr<Plinth::Texture2D> pHighFivePop;
    static Plinth::SmartPtr<Plinth::Texture2D> pHighFiveRing;
    static Plinth::SmartPtr<Plinth::Texture2D> pSplatTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pShadow;
    static Plinth::SmartPtr<Plinth::Texture2D> pHealthBar;
    static Plinth::SmartPtr<Plinth::Texture2D> pQuasarCapture;
    // The last death pop's handle; only one plays at a time.
    static Plinth::PlinthSound* pSoundPop;
    // How the special ammunition's rocket is made: the manager's Create unless a test says.
    static Actor* (*createRocket)(int type);

    // ---- Data ----
    // Owned: a looping sound a class keeps playing; stopped by Destroy.
    Plinth::PlinthSound* loopSound = nullptr;
    // The effect id loopSound plays, so Destroy stops it only while its slot still plays it; -1
    // stops the handle as it is.
    int32_t loopSoundEffect = -1;
    float frameTime = c_defaultFrameTime;
    float frameTimer = c_defaultFrameTime;
    int32_t frame = 0;
    int32_t anim = 0;
    // -1 means 0.
    int32_t loopFrom = -1;
    // -1 means 7.
    int32_t lastFrame = -1;
    // +1 walks left (toward the hero), sprite mirrored; -1 walks right.
    int32_t direction = 1;
    float speed = 0.0f;
    float rotation = 0.0f;
    _Vector2<float> velocity;
    float heldSpeed = 0.0f;
    bool extraDropper = false;
    bool waiting = false;
    bool animPlaying = true;
    bool animLoops = true;
    bool shadowVisible = false;
    // A main-menu walker: no statistics, coins, health bar or stomp bookkeeping.
    bool demo = false;
    bool screenSpace = false;
    bool noShadow = false;
    float shadowSize = 1.0f;
    float shadowRotation = 0.0f;
    _Vector2<float> shadowPosition;
    int32_t damage = 10;
    bool bigHead = false;
    int32_t health = 10;
    int32_t maxHealth = 10;
    float hitCooldown = 0.0f;
    int32_t monsterType;
    // Killed by a stomp or by running into it: the coins fly to the hero.
    bool collectCoins = false;
    int32_t bigDamage = 0;
    bool stompedOnce = false;
    int32_t heightOffset = 0;
    int32_t jumpOverStage = 0;
    // 0 free, 1 the beam's main target, 2 dragged along.
    int32_t held = 0;
    _Vector2<float> holdOffset;
    bool released = false;
    int32_t beamFrame = 0;
    float holdTime = 0.0f; // seconds
    bool highFiveTouched = false;
    float popSize = 0.0f;
    bool popDone = true;
    float ringSize = 0.0f;
    float fallDrift = 0.0f;
    float classValue = 0.0f;
    float triggerDistance = 0.0f;
    // Not owned.
    LevelChunk* lastGround = nullptr;
    LevelChunk* spawnChunk = nullptr;
    ParticleEmitter* emitter = nullptr;
    // The id of the homing missile that chose this monster; 0 unclaimed.
    int32_t claimedBy = 0;
    int32_t state = StateIdle;
    int32_t nextState = StateIdle;
};
