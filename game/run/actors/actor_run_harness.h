#pragma once

// For tests of actors in a run: the game started over the built content with the actors installed,
// the real level on a tuning fixture, stepped at the fixed step as the play state steps it, with
// scripted touch slots; every quad a drawn frame queues in the batch is recorded.
//
// The program must own the headless GL context before a harness is made (the content's textures
// are loaded through it): Plinth::Testing::SharedContext<width, height>() of the size its golden
// images use. One harness at a time.

#include "engine/core/file_manager.h"
#include "engine/platform/input_event.h"
#include "engine/render/display_manager.h"
#include "engine/render/render_test_context.h"
#include "engine/render/simple2d_system.h"
#include "game/core/batch.h"
#include "game/core/game_interfaces.h"
#include "game/core/logical_window.h"
#include "game/core/settings.h"
#include "game/flow/game.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/level.h"
#include "game/run/level_test_support.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace ActorsTest
{
// The level's test tuning with flat ground everywhere: no gaps, steps, slopes, spikes, clouds,
// monsters, bombs, hearts or crates.
inline void SetFlatGroundTuning()
{
    GameCoreTest::SetLevelTuning();
    Settings::HEIGHT_MIN = -80.0f;
    Settings::HEIGHT_MAX = -80.0f;
    Settings::HEIGHT_CHANGE_MIN = 0.0f;
    Settings::HEIGHT_CHANGE_MAX = 0.0f;
    Settings::PROBABILITY_GAP = 0.0f;
    Settings::PROBABILITY_GAP_BIKE = 0.0f;
    Settings::PROBABILITY_SPIKES = 0.0f;
    Settings::POISONCLOUD_PROBABILITY = 0.0f;
    Settings::PROBABILITY_UP = 0.0f;
    Settings::PROBABILITY_DOWN = 0.0f;
    Settings::MONSTER_PROBABILITY_START = 0.0f;
    Settings::MONSTER_PROBABILITY_INCREMENT = 0.0f;
    Settings::MONSTER_SPEC_PROBAB_START = 0.0f;
    Settings::MONSTER_SPEC_PROBAB_INCREMENT = 0.0f;
    Settings::EXTRA_DROPPERS = 0.0f;
    Settings::BOMB_DENSITY = 0.0f;
    Settings::NUM_HEARTS = 0.0f;
    Settings::HEART_DISTANCE_MIN = 1.0e9f;
    Settings::HEART_DISTANCE_MAX = 1.0e9f;
    Settings::POWERUP_DISTANCE_MIN = 1.0e9f;
    Settings::POWERUP_DISTANCE_MAX = 1.0e9f;
    Settings::POWERUP_DISTANCE_START = 1.0e9f;
    // The opening's first monster too: every spawn asks for the guest monster, and type 0 is none.
    Settings::GUEST_MONSTER = 0.0f;
    Settings::GUEST_MONSTER_PROBABILITY = 100.0f;
}

// The game over the headless host: the 2D system and the display, nothing that needs a window.
class RunGame : public Game
{
public:
    bool startupFailed = false;

protected:
    void InitialiseEngine() override
    {
        Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();
        Plinth::DisplayManager::GetInstance()->Init(nullptr, "", false);
        const int sizes[] = {2000, 2000};
        Plinth::Simple2DSystem::GetInstance()->_Init(2, sizes);
    }
    void DestroyEngine() override { Plinth::Simple2DSystem::GetInstance()->_Destroy(); }
    void StartupFailed() override { startupFailed = true; }
};

class ActorRunHarness
{
public:
    struct Options
    {
        int environment = 0;
        // Sets the tuning before the level loads, in place of SetFlatGroundTuning (which it may
        // call first to build on).
        std::function<void()> tuning;
        // Whether the run's hero is made, initialised and made the game's player, as the play state
        // does.
        bool hero = false;
    };

    ActorRunHarness() : ActorRunHarness(Options()) {}
    explicit ActorRunHarness(const Options& options)
    {
        char folderTemplate[] = "/tmp/actor_run_XXXXXX";
        const char* folder = mkdtemp(folderTemplate);
        m_folder = folder != nullptr ? folder : "";
        const std::string content = Plinth::Testing::BuiltContentFolder();
        game.CreateFileSystems(content.c_str(), m_folder.c_str(), nullptr);
        game.SystemInit(0, nullptr);
        game.GameInit(0, nullptr);
        if (options.tuning)
            options.tuning();
        else
            SetFlatGroundTuning();
        m_started = !game.startupFailed && game.GetLevel() != nullptr && Game::GetInstance() == &game;
        if (!m_started)
            return;
        game.GetBatch()->SetRecorder(&quads);
        GetLevel().Load(game, options.environment);
        if (options.hero)
        {
            hero = ActorManager::Create(ActorPlayer);
            if (hero != nullptr)
            {
                hero->Init(nullptr);
                game.SetPlayer(hero);
            }
        }
    }

    ~ActorRunHarness()
    {
        if (game.GetBatch() != nullptr)
            game.GetBatch()->SetRecorder(nullptr);
        game.End();
        FileManager::GetInstance()->ClearSystems();
        if (!m_folder.empty())
            std::system(("rm -rf " + m_folder).c_str());
    }

    ActorRunHarness(const ActorRunHarness&) = delete;
    ActorRunHarness& operator=(const ActorRunHarness&) = delete;

    // False when start-up failed or another game object is the process's game.
    bool IsStarted() const { return m_started; }
    Level& GetLevel() { return *game.GetLevel(); }

    // The slot is down at (x, y), logical window points with y down, from the next step until it
    // is released; a new position moves it.
    void Hold(int slot, float x, float y)
    {
        if (slot < 0 || slot >= GameContext::TouchSlotCount)
            return;
        m_fingers[slot] = Finger{true, x, y};
    }
    void Release(int slot)
    {
        if (slot >= 0 && slot < GameContext::TouchSlotCount)
            m_fingers[slot].down = false;
    }
    // Down for the next step only.
    void Tap(int slot, float x, float y)
    {
        Hold(slot, x, y);
        m_tapped[slot] = true;
    }
    // The two sides of the screen the controls read.
    float JumpX() const { return g_logicalWindowSize.width * 0.1f; }
    float FireX() const { return g_logicalWindowSize.width * 0.9f; }

    // Fixed steps as a run's frame takes them: the touches, the actors, the level, then its scroll.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            for (int slot = 0; slot < GameContext::TouchSlotCount; ++slot)
            {
                Touch& touch = game.m_touches[slot];
                const Finger& finger = m_fingers[slot];
                if (finger.down)
                {
                    Move(touch, slot, finger.x, finger.y);
                    touch._Down(nullptr);
                }
                touch.Update();
                if (m_tapped[slot])
                {
                    m_tapped[slot] = false;
                    m_fingers[slot].down = false;
                }
            }
            ActorManager::Update(game);
            GetLevel().Update(game);
            GetLevel().UpdateScroll(game, game.m_fixedStep);
            ++frame;
        }
    }

    // Draws one frame of the level, its actors included, into the context and returns the quads
    // it queued, in the order they were queued.
    const std::vector<Batch::RecordedQuad>& DrawFrame()
    {
        quads.clear();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
        sprites->_StartFrame();
        sprites->m_groups[sprites->m_currentGroup].m_matrix = WindowMatrix();
        GetLevel().Draw(game);
        sprites->_EndFrame(true, Plinth::DepthRange::Full);
        return quads;
    }

    std::vector<Batch::RecordedQuad> QuadsInLayer(int layer) const
    {
        std::vector<Batch::RecordedQuad> found;
        for (const Batch::RecordedQuad& quad : quads)
        {
            if (quad.layer == layer)
                found.push_back(quad);
        }
        return found;
    }

    // The logical window, origin at its centre and y up, over the whole frame.
    static _Matrix44<float> WindowMatrix()
    {
        _Matrix44<float> matrix = _Matrix44<float>::Identity;
        matrix.m[0] = 2.0f / g_logicalWindowSize.width;
        matrix.m[5] = 2.0f / g_logicalWindowSize.height;
        matrix.m[10] = 1.0f / 1001.0f;
        matrix.m[14] = 1.0f / 1001.0f;
        return matrix;
    }

    // First made and last gone: the tuning the game's start-up loads and the harness sets is the
    // harness's only.
    GameCoreTest::TuningRestore tuningRestore;
    // The player's attributes, there before anything of the run reads them. No bank: the game's own
    // start-up would read a level from one.
    EconomyTest::TestPlayer player{false};
    RunGame game;
    // The hero the harness made, or null.
    Actor* hero = nullptr;
    std::vector<Batch::RecordedQuad> quads;
    int frame = 0;

private:
    struct Finger
    {
        bool down = false;
        float x = 0.0f;
        float y = 0.0f;
    };

    static void Move(Touch& touch, int slot, float x, float y)
    {
        Plinth::InputEvent event{};
        event.m_type = Plinth::InputEventKind::Axis << 16;
        event.m_axis.m_key = static_cast<unsigned short>(153 + slot);
        event.m_axis.m_value = x / g_logicalWindowSize.width;
        touch._Moved(&event);
        event.m_axis.m_key = static_cast<unsigned short>(169 + slot);
        event.m_axis.m_value = y / g_logicalWindowSize.height;
        touch._Moved(&event);
    }

    Finger m_fingers[GameContext::TouchSlotCount];
    bool m_tapped[GameContext::TouchSlotCount] = {};
    std::string m_folder;
    bool m_started = false;
};
} // namespace ActorsTest
