#pragma once

#include "engine/core/colour.h"
#include "engine/core/list.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/core/memory_pool.h"
#include "game/run/level_host.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Actor;
class GameRect;
class CoinPatterns;
class GameContext;
class Interpolator;
class LevelChunk;
class LevelEffect;
class SkyBeam;
namespace Plinth
{
class File;
class Texture2D;
} // namespace Plinth

// Sums of whole distances in units. Absurd tuning can drive the level's distance to the int range's
// edge; a sum is held there instead of overflowing.
namespace LevelDistance
{
int Add(int a, int b);
} // namespace LevelDistance

// The run's world: the endless strip of ground chunks that scrolls right to left under the hero,
// its six environments (0 China, 1 Egypt, 2 Transylvania, 3 city, 4 snow, 5 New York city) with
// their painted layers, the scroll speed that grows with distance, the change of environment every
// TRANSITION_DISTANCE units, and the screen effects other actors start. x grows to the right and y
// upwards; one ground chunk is 64 units wide. The level reaches actors only through the actors'
// interface (game_interfaces.h). One level lives as long as the game. Main thread only.
class Level final : public LevelHost
{
public:
    using ChunkList = Plinth::List<LevelChunk*>;
    using ChunkNode = ChunkList::Node;

    static constexpr int c_environmentCount = 6;
    static constexpr int c_nodePoolSize = 100;
    static constexpr int c_monsterSlots = 16;
    static constexpr int c_batchSize = 14;
    // Redraws of a danger zone's step that the ground cannot take, before a gap is taken instead.
    static constexpr int c_maxZoneRedraws = 32;

    enum Mode : int32_t
    {
        Mode_NormalPlay = 0,
        Mode_TransitionStart = 1,
        Mode_TransitionUpdate = 2,
        Mode_TransitionUpdate2 = 3,
        Mode_TransitionComplete = 4,
    };

    // The per-environment texture names, by environment.
    struct EnvironmentTextures
    {
        const char* farBackground;
        const char* midBackground;
        const char* wallA;
        const char* wallB;
        const char* foregroundA;
        const char* foregroundB;
    };
    static const EnvironmentTextures c_environmentTextures[c_environmentCount];
    static const char* const c_fogTextures[5];

    // How far above a chunk's ground value standing actors are placed, by environment.
    static const int chunk_height_offsets[c_environmentCount];
    // The weights that steer the choice of environment (only 0 to 4 take part in random choices).
    static int s_environmentWeights[c_environmentCount];
    // When true, Load would restore a saved run instead of generating; nothing sets it.
    static bool loadingGameState;

    // The level made last and not yet deleted, or null.
    static Level* GetCurrent();

    Level();
    ~Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    void LoadContent();
    // Starts a run; a negative environment asks for a random one.
    void Load(GameContext& game, int environment);
    void Update(GameContext& game);
    void Draw(GameContext& game);
    void UpdateScroll(GameContext& game, float measuredTime);
    // Deletes every chunk, returns every node, clears the spikes.
    void Unload();

    // Queries used by actors.
    float Velocity() const override;
    int GetAbsoluteDistance() const;
    // The distance run in the current environment, in distance units.
    float GetDistance() const;
    _Vector2<float> GetAllOffsets() const override;
    _Vector2<float> GetDrawOffsets() const override;
    _Vector2<float> GetAllSignOffsets() const;
    bool IsShaking() const { return m_shakeActive; }
    bool IsShakeGrowing() const { return m_shakeActive && m_shakeGrowing; }
    _Vector2<float> ShakeOffset() const { return m_shakeOffset; }
    bool IsRecoiling() const { return m_recoilActive; }
    _Vector2<float> RecoilOffset() const { return m_recoilOffset; }
    bool IsStomping() const { return m_stompTime > 0.0f; }
    _Vector2<float> StompOffset() const { return _Vector2<float>(0.0f, m_stompOffset); }
    const _Vector2<float>& GetScrollPosition() const { return m_scroll; }
    int GetEnvironment() const override { return m_environment; }
    int GetNextEnvironment() const { return m_nextEnvironment; }
    int GetMode() const { return m_mode; }
    bool IsTransitioning() const { return m_transitioning; }
    bool IsStopped() const { return m_stopped; }
    void SetStopped(bool stopped) { m_stopped = stopped; }
    bool HasExited() const { return m_exited; }
    // The game's tutorial run: Load reads it (ControlsTutorialDue), FinishTutorial clears it.
    bool IsTutorial() const override { return m_tutorial; }
    void SetTutorial(bool tutorial) { m_tutorial = tutorial; }
    // Whether the run about to load teaches the controls: a run of the ladder's first event until
    // the game attribute "tutorial", the menu's stage counter, has reached ControlsTutorialDone.
    static bool ControlsTutorialDue(GameContext& game);
    static constexpr int ControlsTutorialDone = 4;
    // The controls are learnt: the run turns into an ordinary one from its ground on, the event's
    // next medal target shows, and with hideAmmo the buy-ammunition buttons go.
    void FinishTutorial(GameContext& game, bool hideAmmo);
    int GetSpeedUpCount() const { return m_speedUpCount; }
    int GetAccumulatedDistance() const { return m_accumulatedDistance; }
    float GetDistanceOrigin() const { return m_distanceOrigin; }

    // Effects started by actors.
    void StartShake(float milliseconds);
    // Makes the shake StartShake began grow for as long as it lasts (an exploding bomb's).
    void GrowShake() { m_shakeGrowing = true; }
    void StopShake();
    void Recoil(float amount);
    void Stomp(GameContext& game);
    void StartScreenFlash(Colour colour, float milliseconds);
    void SetExit(GameContext& game);
    int GetStompCount() const { return m_stompCount; }

    // The chunk list, oldest (leftmost) first.
    const ChunkList& GetChunks() const { return m_chunks; }
    unsigned GetChunkCount() const { return m_chunks.GetCount(); }
    bool IsValidChunk(const LevelChunk* chunk) const;
    bool CollidedWithChunk(GameContext& game, GameRect& rect, GameRect* out, Actor* actor);
    LevelChunk* GetChunkUnderPlayer(GameContext& game, GameRect& rect);
    LevelChunk* AboveChunk(GameContext& game, float x);
    LevelChunk* GetChunkAtOffset(GameContext& game, float x);
    Interpolator& GetInterpolator() { return *m_interpolator; }
    LevelEffect* GetLevelEffect() const { return m_levelEffect.get(); }
    SkyBeam& GetSkyBeam(int index) { return *m_skyBeams[index]; }
    const Plinth::SmartPtr<Plinth::Texture2D>& GetWallA() const { return m_currentWallA; }
    const Plinth::SmartPtr<Plinth::Texture2D>& GetWallB() const { return m_currentWallB; }

    // Generation.
    void GenerateLevelChunks(GameContext& game);
    void GenerateFirstLevelChunks(GameContext& game);
    void InitGapSpikeProbability(GameContext& game);
    void UpdateZones(GameContext& game, LevelChunk* chunk);
    // False, linking nothing, when the node pool is dry.
    bool AddChunk(LevelChunk* chunk);
    void UpdatePowerUpList(const std::string& name);
    const std::vector<std::string>& GetPowerUpList() const { return m_powerUps; }
    // Bookkeeping for monsters.
    void RemoveIfLast(Actor* monster);
    void RemoveIfLastBomb(Actor* bomb);
    void SetLastZombie(Actor* monster) override;
    bool AreBombsNearby(int x) override;
    bool SearchForCrate(int pickupType) const;
    bool IsIncompatiblePowerUpInPlay(GameContext& game, int pickupType) const;
    // Whether a vehicle crate may be offered now; with NO_VEHICLE_RECHARGE tuned on it also moves
    // the next weapon crate on.
    bool CanRechargeVehicle(GameContext& game);
    bool AddCoins(LevelChunk* chunk);
    CoinPatterns& GetCoinPatterns() { return *m_coinPatterns; }

    // The run state record: the 188-byte level record, the chunk count, a 56-byte record per
    // chunk, then the spikes. False when the file is null or a write fails.
    bool SaveState(Plinth::File* file) const;
    static constexpr unsigned c_levelRecordSize = 188;

    // The generation state, read by tests and the run-state record.
    float GetCursor() const { return m_cursor; }
    float GetGroundHeight() const { return m_groundHeight; }
    int GetZoneCounter() const { return m_zoneCounter; }
    bool IsSafePhase() const { return m_safePhase != 0; }
    int GetZoneKind() const { return m_zoneKind; }
    int GetFeatureOffset() const { return m_featureOffset; }
    bool IsSpikesZone() const { return m_spikesZone != 0; }
    bool IsPoisonZone() const { return m_poisonZone != 0; }
    bool IsHeightZone() const { return m_heightZone != 0; }
    int GetExtraSafeChunks() const { return m_extraSafeChunks; }
    float GetVelocityRaw() const { return m_velocity; }
    void SetVelocity(float velocity) { m_velocity = velocity; }
    void SetGroundHeight(float height) { m_groundHeight = height; }
    void SetNoGap(bool on) { m_noGap = on ? 1 : 0; }
    unsigned GetNextWeaponCrateDistance() const { return m_nextWeaponDistance; }
    void SetNextWeaponCrateDistance(unsigned distance) { m_nextWeaponDistance = distance; }
    unsigned GetNextPowerUpDistance() const { return m_nextPowerUpDistance; }
    void SetNextPowerUpDistance(unsigned distance) { m_nextPowerUpDistance = distance; }
    unsigned GetNextHeartDistance() const { return m_nextHeartDistance; }
    void SetNextHeartDistance(unsigned distance) { m_nextHeartDistance = distance; }
    // Batches that stopped early because the node pool was dry.
    int GetDryPoolStops() const { return m_dryPoolStops; }
    Colour GetTint() const { return m_tint; }
    // The lightning bolt darkens the background; the level fades it back to white.
    void SetTint(Colour tint) { m_tint = tint; }
    int GetTeleportState() const { return m_beamState; }
    float GetFlashAlpha() const { return m_flashAlpha; }

    // The run's screens, markers and revive (level_run_screens.cpp).
    // The best-distance sign stands in classic runs, and in event runs on distance with a best.
    bool CanPlaceDistanceMarker(GameContext& game) const;
    void PlaceBestDistanceMarker(GameContext& game);
    void PlaceHighScoreMarker(GameContext& game);
    // The special ammunition of the hero's weapon: its modifiers, then the run's weapon again.
    void ApplySpecialAmmo(GameContext& game);
    // The gems the next revive costs: the online settings' price, else 5, 10, 20 ...
    int GetReviveCost(GameContext& game) const;
    void DoRevive(GameContext& game);
    // The death dialog's yes: false, with nothing charged, when the gems do not cover the price.
    bool OnYesRevivePressed(GameContext& game);
    void OnNoRevivePressed(GameContext& game);
    void ExitLevel(GameContext& game);
    void QuitReset();
    // Once the hero's death has resolved: the run is banked and the end screen's data filled.
    void DisplayDeathDialog(GameContext& game);
    void UpdateDataSources(GameContext& game);
    void ConfigureReviveDialog(GameContext& game);
    // The touch halves' hints in "InGame" ("Tab1..." and "Tab2..."), written as the level draws.
    void WriteTabHints(GameContext& game);
    // The buy-ammunition button shows once a run; the ammunition bought changes the HUD's icon.
    bool IsAmmoButtonShown() const { return m_ammoButtonShown; }
    void SetAmmoButtonShown() { m_ammoButtonShown = true; }
    bool IsAmmoBought() const { return m_ammoBought; }
    void SetAmmoBought() { m_ammoBought = true; }
    // The buy-ammunition button's press: the run weapon's special ammunition, paid in coins or with
    // a free use; with neither, the store's prompt to convert gems (which the stand-in cannot show).
    void OnBuyAmmoPressed(GameContext& game);
    int GetReviveCount() const { return m_reviveCount; }
    bool IsDeathDialogShown() const { return m_deathDialogShown; }
    bool IsMedalAwarded() const { return m_medalAwarded; }
    bool IsNewBest() const { return m_newBest; }
    bool IsSpecialAmmoApplied() const { return m_specialAmmoApplied != 0; }
    bool IsHighScoreMarkerPlaced() const { return m_highScoreMarkerPlaced; }
    // The end screen's hold on the level: whether ".InGame@HUDOffsetAnchor" is shown, and whether a
    // revive advertisement plays (the game then keeps the run as it is when it goes to the
    // background, so the advertisement's return finds it).
    bool IsHudAnchorEnabled() const { return m_hudAnchorEnabled; }
    void SetHudAnchorEnabled(bool enabled) { m_hudAnchorEnabled = enabled; }
    bool IsReviveAdvertPlaying() const { return m_reviveAdvertPlaying; }
    void SetReviveAdvertPlaying(bool playing) { m_reviveAdvertPlaying = playing; }
    // The end screen's buttons: the end-of-run animations, and the new best's trigger once the
    // high-score transition ends.
    void FireEndRunTriggers(GameContext& game);
    void ShowFinalEndRunAnimations();
    Actor* GetMarker() const { return m_marker; }

    // The texture handles of the level (environment, slot 0 far, 1 mid, 2 wall A, 3 wall B,
    // 4 foreground A, 5 foreground B), for tests of LoadContent.
    const Plinth::SmartPtr<Plinth::Texture2D>& GetEnvironmentTexture(int environment, int slot) const;

private:
    friend class LevelTestAccess;

    // Mode updates.
    void ModeCommon(GameContext& game);
    void UpdateNormalPlay(GameContext& game);
    void UpdateTransitionStart(GameContext& game);
    void UpdateTransitionUpdate(GameContext& game);
    void UpdateTransitionUpdate2(GameContext& game);
    void UpdateTransitionComplete(GameContext& game);
    void UpdateChunks(GameContext& game);
    void UpdateForeground(GameContext& game);
    void BeamUpdate();
    void UpdateScreenFlash(float dt);
    void ClearInput(GameContext& game);
    void ChooseNextEnvironment();
    int ChooseFirstEnvironment(int requested);
    void TakeEnvironmentTextures();
    void RemoveChunk(ChunkNode* node);
    void ResetRunRandomDraws();
    float Step(GameContext& game) const;

    // Generation parts.
    void RollMonsterSlots();
    float HeightChange();
    float ClampHeight(float height) const;
    int GapWidth(float f, bool trainingFactor);
    float SpeedFraction(bool withMultiplier) const;
    LevelChunk* MakeGround(int pieceType);
    LevelChunk* MakeGap(int width);
    void PlaceGround(LevelChunk* chunk);
    bool PlaceGap(LevelChunk* gap);
    void AddZombies(LevelChunk* chunk);
    bool AddSpikes(LevelChunk* chunk);
    bool AddPoison(LevelChunk* chunk);
    bool AddBombs(LevelChunk* chunk);
    void AddHeartPickup(GameContext& game, LevelChunk* chunk, bool spikesPlaced, LevelChunk* gap);
    bool AddWeaponCrate(GameContext& game, LevelChunk* chunk, float m);
    bool AddPowerUpCrate(GameContext& game, LevelChunk* chunk, float m);
    void AddEffect(LevelChunk* chunk, GameContext& game);
    void Spawn(LevelChunk* chunk, Actor* actor, float x, float y);
    // base + (minimum + (maximum - minimum) x a percent roll / 100) x DISTANCE_DIVISOR.
    unsigned RollDistance(float minimum, float maximum, float base) const;
    void RollPickupDistances();
    // False when the node pool ran dry and the batch stopped.
    bool GenerateBatch(GameContext& game);
    // Links the chunk, or deletes it and answers false when the node pool is dry.
    bool LinkOrDrop(LevelChunk* chunk);
    LevelChunk* PlaceOpening(int pieceType);
    bool NearTransition() const;
    void AddBatchCoins(LevelChunk* fromTail);

    // Content.
    Plinth::SmartPtr<Plinth::Texture2D> m_far[c_environmentCount];
    Plinth::SmartPtr<Plinth::Texture2D> m_mid[c_environmentCount][2];
    Plinth::SmartPtr<Plinth::Texture2D> m_foregroundA[c_environmentCount];
    Plinth::SmartPtr<Plinth::Texture2D> m_foregroundB[c_environmentCount];
    Plinth::SmartPtr<Plinth::Texture2D> m_wallA[c_environmentCount];
    Plinth::SmartPtr<Plinth::Texture2D> m_wallB[c_environmentCount];
    Plinth::SmartPtr<Plinth::Texture2D> m_currentFar[2];
    Plinth::SmartPtr<Plinth::Texture2D> m_currentMid[2];
    Plinth::SmartPtr<Plinth::Texture2D> m_currentWallA;
    Plinth::SmartPtr<Plinth::Texture2D> m_currentWallB;
    Plinth::SmartPtr<Plinth::Texture2D> m_foregroundTexture;
    Plinth::SmartPtr<Plinth::Texture2D> m_beamTexture;
    Plinth::SmartPtr<Plinth::Texture2D> m_whiteTexture;
    Plinth::SmartPtr<Plinth::Texture2D> m_fog[5];

    // Chunks.
    MemoryPool<ChunkNode> m_nodePool;
    ChunkList m_chunks;
    std::unique_ptr<LevelEffect> m_levelEffect;
    std::unique_ptr<SkyBeam> m_skyBeams[4];
    std::unique_ptr<Interpolator> m_interpolator;
    std::unique_ptr<CoinPatterns> m_coinPatterns;

    // Scroll.
    _Vector2<float> m_scroll;
    float m_distanceOrigin = 0.0f;
    float m_velocity = 0.0f;
    float m_signOffset = 0.0f;
    float m_midOffset = 0.0f;
    float m_farOffset = 0.0f;
    float m_backFog = 0.0f;
    float m_frontFogA = 0.0f;
    float m_frontFogB = 0.0f;
    float m_fogPhaseA = 0.0f;
    float m_fogPhaseB = 0.0f;
    float m_bikeExtra = 0.0f;
    uint8_t m_rampAngle = 90;
    int m_speedUpCount = 0;
    bool m_scrollRequested = false;

    int m_mode = Mode_NormalPlay;
    int m_environment = 0;
    int m_nextEnvironment = 0;
    int m_transitionDistance = 0;
    int m_accumulatedDistance = 0;
    bool m_transitioning = false;
    bool m_exited = false;
    bool m_stopped = false;
    bool m_tutorial = false;
    int m_savedHearts = 0;
    bool m_transitionShakeStarted = false;

    // Screen effects.
    bool m_shakeActive = false;
    bool m_shakeGrowing = false;
    _Vector2<float> m_shakeOffset;
    float m_shakeTime = 0.0f;
    float m_shakePhase = 0.0f;
    float m_shakeAmplitude = 0.0f;
    bool m_recoilActive = false;
    _Vector2<float> m_recoilOffset;
    _Vector2<float> m_recoilAmplitude;
    int m_recoilTimer = 0;
    int m_recoilCount = 0;
    float m_stompTime = 0.0f;
    float m_stompOffset = 0.0f;
    int m_stompCount = 0;
    uint8_t m_flashColour[3] = {0, 0, 0};
    uint8_t m_flashPeak = 0;
    uint8_t m_flashAlphaByte = 0;
    float m_flashAlpha = 0.0f;
    float m_flashDuration = 0.0f;
    float m_flashElapsed = 0.0f;
    int m_beamState = 0;
    int m_beamCounter1 = 0;
    int m_beamCounter2 = 0;
    float m_beamY = 0.0f;
    float m_beamWidth = 0.0f;
    float m_whiteOut = 0.0f;
    Colour m_tint = Colour(0xFFFFFFFFu);
    Colour m_jumpColour = Colour(0xFFFFFFFFu);
    Colour m_fireColour = Colour(0xFFFFFFFFu);
    uint8_t m_jumpPulse = 0;
    uint8_t m_firePulse = 0;
    int16_t m_jumpTimer = 0;
    int16_t m_fireTimer = 0;
    uint8_t m_tutorialPulse = 0;
    int m_musicFadeState = 2;
    int m_musicFadeFrames = 0;
    bool m_foregroundActive = false;
    float m_foregroundX = 0.0f;
    float m_foregroundY = 0.0f;
    float m_foregroundCountdown = 3000.0f;
    int m_gameShake = 0;
    bool m_tutorialJumped = false;
    bool m_tutorialFired = false;

    // Generation state.
    float m_cursor = 0.0f;
    float m_groundHeight = 0.0f;
    float m_previousHeight = 0.0f;
    LevelChunk* m_lastChunk = nullptr;
    int m_nextPieceType = 1;
    int m_safePhase = 1;
    int m_zoneCounter = 0;
    int m_extraSafeChunks = 0;
    float m_safeBonus = 0.0f;
    float m_dangerBonus = 0.0f;
    uint8_t m_heightZone = 0;
    uint8_t m_spikesZone = 0;
    uint8_t m_poisonZone = 0;
    int m_zoneKind = 0;
    int m_featureOffset = 0;
    uint8_t m_stepUpPlaced = 0;
    uint8_t m_stepDownPlaced = 0;
    uint8_t m_gapPlaced = 0;
    uint8_t m_noGap = 0;
    uint8_t m_raiseHeight = 0;
    uint8_t m_spikesStarted = 0;
    int m_spikesLeft = 0;
    _Vector2<float> m_spikeAnchor;
    uint8_t m_poisonStarted = 0;
    uint8_t m_poisonPending = 0;
    uint8_t m_monsterSlots[c_monsterSlots] = {};
    int m_monsterIndex = 0;
    int m_specialCount = 0;
    uint8_t m_specialMonster = 0;
    Actor* m_lastMonster = nullptr;
    Actor* m_lastBomb = nullptr;
    float m_bombChance = 0.0f;
    int m_bombCount = 0;
    unsigned m_nextWeaponDistance = 0;
    unsigned m_nextPowerUpDistance = 0;
    unsigned m_nextHeartDistance = 0;
    unsigned m_nextCollectibleDistance = 0;
    uint8_t m_heartPending = 0;
    uint8_t m_heartPlaced = 0;
    uint8_t m_cratePlaced = 0;
    bool m_onBike = false;
    int m_coinCounter = 100;
    int m_dryPoolStops = 0;
    std::vector<std::string> m_powerUps;

    // The run's screens, markers and revive.
    void StartRunScreens(GameContext& game);
    void UpdateRunScreens(GameContext& game);
    void DrawMarkerText(GameContext& game);
    int m_reviveCount = 0;
    bool m_deathDialogShown = false;
    bool m_hudAnchorEnabled = false;
    bool m_highScoreMarkerPlaced = false;
    bool m_newBest = false;
    bool m_medalAwarded = false;
    bool m_medalHeld = false;
    bool m_nextMedal = false;
    uint8_t m_specialAmmoApplied = 0;
    Actor* m_marker = nullptr;
    int m_endScreenCounter = 250;
    bool m_reviveAdvertPlaying = false;
    bool m_ammoButtonShown = false;
    bool m_ammoBought = false;
    // The touch halves' hints as last written into "InGame", so an unchanged frame writes nothing.
    struct TabHints
    {
        bool written = false;
        bool enabled[2] = {};
        const char* text[2] = {};
        const char* texture[2] = {};
        const char* scale[2] = {};
        char colour[2][24] = {};
    };
    TabHints m_tabHints;

    static Level* s_current;
};
