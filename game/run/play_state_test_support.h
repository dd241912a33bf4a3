#pragma once

// For the play state's tests: the game started over the built content with a headless context, a
// player past the tutorial and a ladder, entered into a run and left again. The controls
// tutorial's tests build on it in a program entry of their own, so its long runs go beside the rest.

#include "engine/core/file_manager.h"
#include "engine/render/render_test_context.h"
#include "engine/render/simple2d_system.h"
#include "engine/ui/core/data_source.h"
#include "game/core/configuration.h"
#include "game/core/game_interfaces.h"
#include "game/core/settings.h"
#include "game/economy/economy_test_support.h"
#include "game/flow/game.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/player.h"
#include "game/run/level.h"
#include "game/run/level_test_support.h"
#include "game/run/play_game.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace PlayStateTest
{
inline constexpr auto& Context = Plinth::Testing::SharedContext<64, 64>;

// The game over the built content with only the 2D renderer's groups made.
class TestGame : public Game
{
protected:
    void InitialiseEngine() override
    {
        const int sizes[] = {2000, 2000};
        Plinth::Simple2DSystem::GetInstance()->_Init(2, sizes);
    }
    void DestroyEngine() override { Plinth::Simple2DSystem::GetInstance()->_Destroy(); }
    void StartupFailed() override {}
};

class PlayStateFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        char folderTemplate[] = "/tmp/play_game_test_XXXXXX";
        const char* folder = mkdtemp(folderTemplate);
        ASSERT_NE(folder, nullptr);
        m_folder = folder;
        PlayGame::consecutiveZappyRuns = 0;
        Player::defaultWeapon = 0;

        EconomyTest::ResetSettings();
        EconomyTest::Records().clear();
        LoadProfile();
        ASSERT_TRUE(EconomyTest::LoadOnlineSettings("{}"));

        const std::string content = Plinth::Testing::BuiltContentFolder();
        game.CreateFileSystems(content.c_str(), m_folder.c_str(), nullptr);
        game.SystemInit(0, nullptr);
        game.GameInit(0, nullptr);
        ASSERT_NE(game.GetLevel(), nullptr);
        GameCoreTest::SetLevelTuning();
        Settings::TRANSITION_DISTANCE = 1000.0f;
        // The run's entry restores the stored tuning first.
        ConfigurationManager::StoreDefaults();
        for (auto& runs : game.runRecords.deathsByCause)
            runs = 0;
    }

    void TearDown() override
    {
        game.End();
        EconomyTest::ResetSettings();
        EconomyTest::Records().clear();
        FileManager::GetInstance()->ClearSystems();
        std::system(("rm -rf " + m_folder).c_str());
        Player::defaultWeapon = 0;
        Coin::runTotals = Coin::RunTotals();
        Monster::bigHeadChance = 0;
    }

    static void Frame(GameContext& game)
    {
        game.Update(0.016f);
        game.Draw(0.016f);
    }

    // The player past the tutorial (twelve rungs of the ladder open) with a thousand coins, a few
    // attributes and no event running.
    void LoadProfile()
    {
        InternalDatabase& database = player.Database();
        database.ClearAttributes();
        for (const auto& [name, value] : std::vector<std::pair<const char*, int>>{
                 {"maxDistRanClassic", 0}, {"gameCount", 2}, {"maxStomps", 3}, {"distOnHog", 100}, {"questAttr", 42},
                 {"tutorial", Level::ControlsTutorialDone}})
            database.setAttr(name, value);
        database.SetShards(8);
        player.SetBalances(1000, 0, 0);
        event = EconomyTest::TestLadder::Event();
        ladder.Unlock(c_highestUnlocked);
    }
    // The ladder's current event made again from `event`.
    void ApplyEvent() { ladder.Start(event, c_highestUnlocked); }

    void EnterRun()
    {
        game.SetTask(GameContext::StatePlayGame);
        Frame(game);
        Frame(game);
        ASSERT_EQ(game.GetEnteredState(), GameContext::StatePlayGame);
    }

    // Frames until the level has left the run for the main menu (its fade first).
    void LeaveRun()
    {
        for (int i = 0; i < 200 && game.GetEnteredState() == GameContext::StatePlayGame; ++i)
            Frame(game);
        ASSERT_EQ(game.GetEnteredState(), GameContext::StateMainMenu);
    }

    // The run's hero, which the play state made.
    Player* Hero() { return static_cast<Player*>(game.GetPlayer()); }

    // The hero placed so that the run's distance in this environment is the given one.
    void SetHeroDistance(int distance)
    {
        ASSERT_NE(Hero(), nullptr);
        Hero()->position.x = game.GetLevel()->GetScrollPosition().x +
                             static_cast<float>(distance) * Settings::DISTANCE_DIVISOR;
    }

    // The hero has died and asks for the death dialog.
    static void RequestDeathDialog() { Player::runRecord.deathDialogRequested = true; }

    // The economy's records that name the achievement, with their values.
    std::vector<int> Achievements(const std::string& name) const
    {
        std::vector<int> values;
        const std::string prefix = "achievement " + name + " ";
        for (const std::string& line : EconomyTest::Records())
        {
            if (line.compare(0, prefix.size(), prefix) == 0)
                values.push_back(std::atoi(line.c_str() + prefix.size()));
        }
        return values;
    }

    static Json::Value Source(const char* name)
    {
        return Plinth::Lattice::DataSourceManager::GetInstance().GetSource(name)->GetData();
    }

    static constexpr int c_highestUnlocked = 12;
    // The test's thread owns the GL context, as the shell's main thread does, so a texture is
    // uploaded once, when it is first drawn; otherwise every draw that bound it prepared its pixels
    // again (scaled down and their mip levels halved) for an upload that never came.
    Plinth::Testing::RenderThreadScope m_renderThread;
    // The player and the ladder, there before the game starts and after it ends.
    EconomyTest::TestPlayer player;
    EconomyTest::TestLadder ladder;
    // What the ladder's current event is made from (ApplyEvent).
    EconomyTest::TestLadder::Event event;
    // The game's start-up makes the actors' pools and its end releases them.
    TestGame game;
    std::string m_folder;
};
} // namespace PlayStateTest
