#pragma once

// For the hero's tests: the real level (with ground laid by hand), the actor manager with the
// hero in it, scripted jump and fire touches, and the effects the hero played.

#include "engine/platform/input_event.h"
#include "game/core/game_core_test_support.h"
#include "game/core/game_interfaces.h"
#include "game/core/logical_window.h"
#include "game/core/settings.h"
#include "game/economy/economy_test_support.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/player.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"
#include "game/run/level_test_support.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace PlayerTest
{
// The jump and the timers the hero's tests are written against.
inline void SetHeroTuning()
{
    GameCoreTest::SetLevelTuning();
    Settings::JUMP_INIT_SPEED = 600.0f;
    Settings::JUMP_HOLD_SPEED = 420.0f;
    Settings::JUMP_GRAVITY = 60.0f;
    Settings::PREDICT_JUMP_TIME = 5.0f;
    Settings::IMMUNITY_TIME = 1500.0f;
    Settings::BIKE_IMMUNITY_TIME = 2000.0f;
    Settings::BIKE_WALL_DEATH = 0.0f;
    Settings::UNLIMITED_AMMO = 0.0f;
    Settings::SINGLE_SHOT = 0.0f;
    Settings::SKY_MODE = 0.0f;
    Settings::HIGH_FIVE_MONSTER = -1.0f;
}

// A stand-in power-up of a given strength, for the bubble's and the magnet's rules.
class FixedPowerup : public PowerupVisual
{
public:
    explicit FixedPowerup(float strength)
    {
        level = strength;
        killed = strength > 0.0f ? 0 : 1;
    }
    const char* GetName() const override { return "Fixed"; }
    void Start(GameContext&) override { killed = 0; }
    void Init(GameContext&, float strength) override { level = strength; }
    void Update(GameContext& game) override
    {
        if (endsOnUpdate)
            Kill(game);
    }
    void Kill(GameContext&) override
    {
        level = 0.0f;
        killed = 1;
    }
    void Draw(GameContext&) override {}

    // Runs out at its next update.
    bool endsOnUpdate = false;
};

// One run: the game, a level whose chunks the test lays, the manager with the hero created and
// initialised as the play state does, and touches the test scripts frame by frame. The level does
// not scroll unless a test moves it; the hero runs at x = -150 of the screen.
class HeroRig
{
public:
    static constexpr int c_jumpSlot = 0;
    static constexpr int c_fireSlot = 1;

    // First made and last gone: the tuning the rig sets is the rig's only. A rig that keeps the
    // tuning as it stands leaves it to its caller, who may read what was loaded after the rig.
    std::optional<GameCoreTest::TuningRestore> tuningRestore;
    // The player's attributes and bank, before anything of the run reads them.
    EconomyTest::TestPlayer player;
    EconomyTest::TestGameContext game;
    std::unique_ptr<Level> level;
    Player* hero = nullptr;
    // Effects the hero played, in order.
    std::vector<int> effects;

    // With keepTuning the tuning as it stands (the shipped file's, say) is kept.
    explicit HeroRig(float step = 0.016f, bool keepTuning = false)
    {
        g_logicalWindowSize = {480.0f, 320.0f};
        if (!keepTuning)
        {
            tuningRestore.emplace();
            SetHeroTuning();
        }
        LevelChunk::HeapCreate();
        Actor::HeapCreate(Actor::c_heapSize);
        ActorManager::Init();
        level = std::make_unique<Level>();
        game.m_fixedStep = step;
        Player::SetEffectTrace(&effects);
        hero = static_cast<Player*>(ActorManager::Create(1));
        if (hero != nullptr)
            hero->Init(nullptr);
    }
    ~HeroRig()
    {
        Player::SetEffectTrace(nullptr);
        ActorManager::Clear();
        level.reset();
        ActorManager::Deinit();
        Actor::HeapDestroy();
        LevelChunk::HeapDestroy();
    }
    HeroRig(const HeroRig&) = delete;
    HeroRig& operator=(const HeroRig&) = delete;

    // Flat ground pieces from the level x `left`, each 64 wide, with their ground value.
    LevelChunk* Ground(float left, int count, float height, int pieceType = LevelChunk::PieceMiddle)
    {
        LevelChunk* last = nullptr;
        for (int i = 0; i < count; ++i)
        {
            auto* chunk = new LevelChunk(Plinth::SmartPtr<Plinth::Texture2D>(), Plinth::SmartPtr<Plinth::Texture2D>(),
                                         LevelChunk::KindGround, pieceType);
            chunk->x = left + 32.0f + 64.0f * static_cast<float>(i);
            chunk->SetSegmentHeight(height);
            chunk->startHeight = height;
            Link(chunk);
            last = chunk;
        }
        return last;
    }
    // A gap of `halves` 32-unit halves from the level x `left`.
    LevelChunk* Gap(float left, int halves)
    {
        auto* chunk = new LevelChunk(Plinth::SmartPtr<Plinth::Texture2D>(), Plinth::SmartPtr<Plinth::Texture2D>(),
                                     LevelChunk::KindGap, LevelChunk::PieceGap);
        chunk->x = left + 32.0f;
        chunk->SetWidthValue(halves);
        Link(chunk);
        return chunk;
    }
    // The hero's y standing on ground of that value.
    static float StandingY(float height) { return height + static_cast<float>(Level::chunk_height_offsets[0]); }

    // The hero's next state is entered at its next update, as if it had been there since `from`.
    void Enter(int state, int from)
    {
        hero->previousState = from;
        hero->currentState = state;
    }

    // One frame: the touches as scripted, then the manager's update (the hero's among them).
    void Frame(bool jump = false, bool fire = false)
    {
        Script(game.m_touches[c_jumpSlot], jump, 0.1f);
        Script(game.m_touches[c_fireSlot], fire, 0.9f);
        for (LevelChunk::ChunkNode* node = level->GetChunks().GetHead(); node != nullptr; node = node->next)
        {
            _Vector2<float> scroll = level->GetScrollPosition();
            node->value->Update(game, scroll);
        }
        ActorManager::Update(game);
    }
    // Frames until the hero's state is `state` or the budget runs out; the frames taken.
    int RunUntil(int state, int budget, bool jump = false, bool fire = false)
    {
        int frames = 0;
        while (hero->currentState != state && frames < budget)
        {
            Frame(jump, fire);
            ++frames;
        }
        return frames;
    }
    bool Played(int effect) const { return std::find(effects.begin(), effects.end(), effect) != effects.end(); }

private:
    void Link(LevelChunk* chunk)
    {
        if (!level->AddChunk(chunk))
        {
            delete chunk;
            return;
        }
        _Vector2<float> scroll = level->GetScrollPosition();
        chunk->Update(game, scroll);
    }

    // A slot held down (pressed on its first frame) at a fraction of the screen across, or let go
    // at once: the slot's one frame of lingering is spent in the same frame.
    static void Script(Touch& touch, bool down, float across)
    {
        if (down)
        {
            Plinth::InputEvent event{};
            event.m_type = static_cast<unsigned>(Plinth::InputEventKind::Axis) << 16;
            event.m_axis.m_key = 0;
            event.m_axis.m_value = across;
            touch._Moved(&event);
            touch._Down(nullptr);
            touch.Update();
            return;
        }
        for (int i = 0; i < 2 && touch.IsDown(); ++i)
            touch.Update();
        touch.Update();
    }
};
} // namespace PlayerTest
