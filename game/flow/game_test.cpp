#include "game/flow/game.h"

#include "engine/audio/sound_manager.h"
#include "engine/core/event.h"
#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/core/timing.h"
#include "engine/platform/app_events.h"
#include "engine/platform/linux/network_reachability.h"
#include "engine/render/render_test_context.h"
#include "engine/render/simple2d_system.h"
#include "engine/services/ad_mediation_state.h"
#include "engine/services/json_tree_test_support.h"
#include "engine/services/ad_test_support.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "engine/services/user_store.h"
#include "engine/resources/bitmap_font.h"
#include "engine/shell/engine_interfaces.h"
#include "engine/shell/system_manager.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "game/core/game_core_test_support.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_utilities.h"
#include "game/core/local_settings.h"
#include "game/core/logical_window.h"
#include "game/core/settings.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/game_services.h"
#include "game/run/level.h"
#include "game/run/play_game.h"
#include "online/adapters/aerie_value.h"
#include "online/adapters/local/provider_local.h"
#include "online/client/json/json_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr auto& Context = Plinth::Testing::SharedContext<64, 64>;

unsigned int Hash(const char* name)
{
    return StringHash(name, static_cast<unsigned int>(std::strlen(name)));
}

std::string MakeFolder()
{
    char folderTemplate[] = "/tmp/game_test_XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    return folder != nullptr ? folder : "";
}

// The game with the engine's managers left as the test made them: only the 2D renderer's groups
// exist, so the draw runs its passes. Countdown cues and a stopped start-up are recorded.
class TestGame : public Game
{
public:
    std::vector<std::pair<std::string, float>> cues;
    bool startupFailed = false;

protected:
    void InitialiseEngine() override
    {
        const int sizes[] = {2000, 2000};
        Plinth::Simple2DSystem::GetInstance()->_Init(2, sizes);
    }
    void DestroyEngine() override { Plinth::Simple2DSystem::GetInstance()->_Destroy(); }
    void StartupFailed() override { startupFailed = true; }
    void PlayCountdownCue(const char* animation) override
    {
        cues.emplace_back(animation, GetResumeTimeLeft());
        Game::PlayCountdownCue(animation);
    }
};

class GameFixture : public ::testing::Test
{
protected:
    // The tuning each start-up loads is the test's only.
    GameCoreTest::TuningRestore m_tuningRestore;
    // The test's thread owns the GL context, as the shell's main thread does, so a texture is
    // uploaded once, when it is first drawn; otherwise every draw that bound it prepared its pixels
    // again for an upload that never came.
    Plinth::Testing::RenderThreadScope m_renderThread;
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_folder = MakeFolder();
        ASSERT_FALSE(m_folder.empty());
        Settings::GAME_DT_INCREMENTS = 0.0f;
    }

    void TearDown() override
    {
        FileManager::GetInstance()->ClearSystems();
        std::system(("rm -rf " + m_folder).c_str());
    }

    // Start-up as the shell runs it, over the built content.
    void Start(TestGame& game)
    {
        const std::string content = Plinth::Testing::BuiltContentFolder();
        game.CreateFileSystems(content.c_str(), m_folder.c_str(), nullptr);
        game.SystemInit(0, nullptr);
        game.GameInit(0, nullptr);
        // The tuning file's step increment would make the fixed step drift between tests.
        Settings::GAME_DT_ADDITIVE = 0.0f;
    }

    // One frame as the engine runs it.
    static void Frame(GameContext& game)
    {
        game.Update(0.016f);
        game.Draw(0.016f);
    }

    // Into a run: the state request lands at the end of a draw and is entered at the next update.
    static void EnterRun(GameContext& game)
    {
        game.SetTask(GameContext::StatePlayGame);
        Frame(game);
        Frame(game);
        ASSERT_EQ(game.GetEnteredState(), GameContext::StatePlayGame);
    }

    static void Pause(Game& game)
    {
        game.OnTogglePauseGame();
        Frame(game);
        ASSERT_TRUE(game.IsPaused());
    }

    std::string m_folder;
};

std::vector<std::string> Names(const std::vector<const char*>& trace)
{
    return std::vector<std::string>(trace.begin(), trace.end());
}

TEST_F(GameFixture, StartUpRunsItsStepsInOrderAndEndTakesThemDownInOrder)
{
    TestGame game;
    std::vector<const char*> trace;
    game.SetTrace(&trace);
    Start(game);
    const std::vector<std::string> startup = {
        "CreateFileSystems", "GameInitialise", "ActorManager::Init", "LocalSettings", "AudioSwitches", "CullMode",
        "LogicalWindowSize", "TaskManager", "Camera", "ButtonManager", "Batch", "Actor::HeapCreate",
        "Weapon::LoadContent", "AddConfigurationVariables", "LoadSettings", "StateLoad", "SeedRandom", "MagicParticleManager::Init", "CheckAndSetConnectedState", "LoadFonts", "Translations",
        "UserInterfaceManager::Init", "AddUICallback", "ActorContent", "MainMenu::LoadContent", "RequestMainMenu", "Level::LoadContent", "FadeManager::Init",
        "LegacyTextures", "Input", "GameSound", "SetupNetwork", "RegisterProviders", "InitialiseProviders", "InventoryItemsManager::Init", "TouchInit", "StoreManager",
        "InternalDatabase::LoadGame"};
    EXPECT_EQ(Names(trace), startup);
    EXPECT_FALSE(game.startupFailed);
    // The content's three bitmap fonts are read whole.
    for (int i = 0; i < GameContext::FontCount; ++i)
    {
        ASSERT_NE(game.GetFont(i), nullptr) << i;
        EXPECT_GT(game.GetFont(i)->GetFilledGlyphCount(), 0) << i;
    }
    // The main menu is entered during start-up, from Idle.
    EXPECT_EQ(game.GetCurrentState(), GameContext::StateMainMenu);
    EXPECT_EQ(game.GetEnteredState(), GameContext::StateMainMenu);
    EXPECT_EQ(game.GetPreviousState(), GameContext::StateIdle);
    // The build's version, as CMake's project names it and --version prints it.
    EXPECT_STREQ(game.GetVersionText(), GRAVE_RUNNER_PROJECT_VERSION);
    EXPECT_NE(game.GetConfigurationManager(), nullptr);
    EXPECT_NE(game.GetInput(), nullptr);
    EXPECT_NE(game.GetGameSound(), nullptr);
    // The level lives from start-up to the end, with its content loaded.
    ASSERT_NE(game.GetLevel(), nullptr);
    EXPECT_TRUE(game.GetLevel()->GetEnvironmentTexture(0, 2));
    // The translations reach the game's texts.
    EXPECT_TRUE(game.GetServices().HasTranslation("My Best"));

    trace.clear();
    game.End();
    const std::vector<std::string> end = {"PauseDeinit", "ReleaseTextures", "CallExit", "ShutdownActors",
                                          "UserInterfaceManager::Destroy", "DeleteObjects",
                                          "FadeManager::Deinit", "GameDestroy"};
    EXPECT_EQ(Names(trace), end);
    EXPECT_EQ(game.GetConfigurationManager(), nullptr);
    EXPECT_EQ(game.GetInput(), nullptr);
    EXPECT_EQ(game.GetButtonManager(), nullptr);
    EXPECT_EQ(game.GetBatch(), nullptr);
    EXPECT_EQ(game.GetGameSound(), nullptr);
    EXPECT_EQ(game.GetTaskManager(), nullptr);
    for (int i = 0; i < GameContext::FontCount; ++i)
        EXPECT_EQ(game.GetFont(i), nullptr) << i;
}

TEST_F(GameFixture, StoredSwitchesSilenceTheSoundBeforeTheFirstFrame)
{
    std::ofstream(m_folder + "/settings.xml")
        << "<settings><bool name=\"MUSIC_ENABLED\" val=\"false\" /><bool name=\"AUDIO_ENABLED\" val=\"true\" /></settings>";
    Plinth::SoundManagerPAM& sound = Plinth::SoundManagerPAM::GetInstance();
    sound.SetMusicVolume(1.0f);
    sound.SetSFXVolume(0.5f);
    TestGame game;
    Start(game);
    EXPECT_FALSE(Settings::MUSIC_ENABLED);
    EXPECT_FALSE(music_active);
    EXPECT_FLOAT_EQ(sound.GetMusicVolume(), 0.0f);
    EXPECT_TRUE(Settings::AUDIO_ENABLED);
    EXPECT_FLOAT_EQ(sound.GetSFXVolume(), 1.0f);

    // A change while running takes effect at once; other names change nothing here.
    Singleton<Kelm::LocalSettings>::Create()->setBool("MUSIC_ENABLED", true);
    EXPECT_TRUE(Settings::MUSIC_ENABLED);
    EXPECT_FLOAT_EQ(sound.GetMusicVolume(), 1.0f);
    Singleton<Kelm::LocalSettings>::Create()->setBool("VIBRATION", false);
    EXPECT_TRUE(Settings::MUSIC_ENABLED);
    EXPECT_TRUE(Settings::AUDIO_ENABLED);
    game.End();
}

TEST_F(GameFixture, ATuningFileThatNeverLoadsStopsStartUpAfterTheSettingsStep)
{
    TestGame game;
    std::vector<const char*> trace;
    game.SetTrace(&trace);
    // A bundle folder with the weapons, which load before the tuning, and no archive and no tuning
    // file.
    std::filesystem::create_directories(m_folder + "/xml");
    std::filesystem::copy_file(Plinth::Testing::BuiltContentFolder() + "xml/weapons.xml", m_folder + "/xml/weapons.xml");
    game.CreateFileSystems(m_folder.c_str(), m_folder.c_str(), nullptr);
    game.SystemInit(0, nullptr);
    game.GameInit(0, nullptr);
    EXPECT_TRUE(game.startupFailed);
    EXPECT_EQ(trace.back(), std::string("LoadSettings"));
    EXPECT_EQ(game.GetEnteredState(), GameContext::StateIdle);
    game.End();
}

TEST_F(GameFixture, TheFourMountsAndTheirPathsWhenBaseAndCacheAreNull)
{
    TestGame game;
    testing::internal::CaptureStderr();
    game.CreateFileSystems(nullptr, m_folder.c_str(), nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(" /assets.zip "), std::string::npos) << log;

    FileManager* files = FileManager::GetInstance();
    EXPECT_NE(files->FindSystem(Hash("fileZip")), nullptr);
    EXPECT_NE(files->FindSystem(Hash("base")), nullptr);
    ASSERT_NE(files->FindSystem(Hash("save")), nullptr);
    // The readers find the cache under the plain name hash.
    Plinth::IFileSystem* cache = files->FindSystem(Hash("cache"));
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(std::string(static_cast<Plinth::FileSystem_Direct*>(cache)->GetRootDirectory()),
              m_folder + "/caches");
}

TEST_F(GameFixture, SaveOutranksBaseAndTheBaseMountIsReadOnly)
{
    const std::string base = m_folder + "/base";
    const std::string save = m_folder + "/save";
    const std::string cache = m_folder + "/cache";
    ASSERT_EQ(std::system(("mkdir -p " + base + " " + save + " " + cache).c_str()), 0);
    std::ofstream(base + "/probe.txt") << "base";
    std::ofstream(save + "/probe.txt") << "save";
    std::ofstream(cache + "/cached.txt") << "cache";

    TestGame game;
    testing::internal::CaptureStderr();
    game.CreateFileSystems(base.c_str(), save.c_str(), cache.c_str());
    testing::internal::GetCapturedStderr();

    Plinth::File probe("probe.txt", Plinth::FileOpenMode::Read, 0);
    ASSERT_TRUE(probe.Load());
    EXPECT_EQ(std::string(static_cast<const char*>(probe.Data()), probe.Size()), "save");
    EXPECT_TRUE(FileManager::GetInstance()->FileExists("cached.txt", Hash("cache")));
    EXPECT_FALSE(FileManager::GetInstance()->FileExists("cached.txt", Hash("save")));
    EXPECT_EQ(FileManager::GetInstance()->OpenFile("written.txt", 7, Hash("base")), nullptr);
}

TEST(GameScreen, LogicalSizeAndInterfaceSkuFollowTheDisplay)
{
    struct Case
    {
        bool tablet;
        int width, height;
        float logicalWidth, logicalHeight;
        const char* sku;
    };
    const Case cases[] = {
        {false, 1136, 640, 568.0f, 320.0f, "~iPhone5"},
        {false, 960, 640, 480.0f, 320.0f, "~base"},
        {false, 480, 320, 480.0f, 320.0f, "~base"},
        {true, 1024, 768, 512.0f, 384.0f, "~iPad"},
        {true, 2048, 1536, 512.0f, 384.0f, "~iPad"},
        // A display not sized yet is taken as 480 by 320.
        {false, 0, 0, 480.0f, 320.0f, "~base"},
    };
    for (const Case& c : cases)
    {
        const _Vector2<float> size = GetBestFitResolution(c.tablet, c.width, c.height);
        EXPECT_FLOAT_EQ(size.x, c.logicalWidth) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(size.y, c.logicalHeight) << c.width << "x" << c.height;
        EXPECT_STREQ(Plinth::Lattice::ChooseStartupSkuName(c.tablet, size.x), c.sku) << c.width << "x" << c.height;
    }
}

TEST(GameScreen, TheOrientationQueryAllowsOnlyLandscapeAndNeverUndoesARefusal)
{
    TestGame game;
    struct Case
    {
        Plinth::Orientation orientation;
        bool before, after;
    };
    const Case cases[] = {
        {Plinth::Orientation_LandscapeLeft, true, true},  {Plinth::Orientation_LandscapeRight, true, true},
        {Plinth::Orientation_Portrait, true, false},      {Plinth::Orientation_PortraitUpsideDown, true, false},
        {Plinth::Orientation_LandscapeLeft, false, false},
    };
    for (const Case& c : cases)
    {
        bool supported = c.before;
        game.AllowOrientationChange(c.orientation, supported);
        EXPECT_EQ(supported, c.after) << c.orientation;
    }
    // The game answers the shell's own query through the application events as well.
    bool supported = true;
    Plinth::AppEvents::GetInstance()->OnIsOrientationSupported.Dispatch(Plinth::Orientation_Portrait, supported);
    EXPECT_FALSE(supported);
}

TEST_F(GameFixture, AnIdleFrameUpdatesAndDrawsInOrder)
{
    TestGame game;
    Start(game);
    std::vector<const char*> trace;
    game.SetTrace(&trace);
    Frame(game);
    const std::vector<std::string> order = {
        "CheckServerConnection", "InputManager::Update", "Fps::Begin", "Input::Update", "SoundManager::Update", "ServiceManager::Update",
        "Tutorial::Update", "UserInterfaceManager::Update", "Camera::Update", "Touch::Update", "FadeManager::Update", "TaskManager::Update",
        "MagicParticleManager::Update", "Level::UpdateScroll",
        // The draw.
        "SetupCamera", "StartFrame", "TaskManager::Draw", "FadeManager::Draw", "EndFrame",
        "UserInterfaceManager::Draw", "SwitchUpdate"};
    EXPECT_EQ(Names(trace), order);
    EXPECT_FLOAT_EQ(game.m_fixedStep, 0.016f);
    // The step grows with the increment the level adds during a run.
    Settings::GAME_DT_ADDITIVE = 0.004f;
    game.Update(0.5f);
    EXPECT_FLOAT_EQ(game.m_fixedStep, 0.02f);
    game.End();
}

// The interface manager lives for the process; a game that ends and starts again in it must get a
// running interface back, not the ended one.
TEST_F(GameFixture, AGameStartedAgainAfterItsEndHasARunningInterface)
{
    // As the shell starts up: the project file's reader among the interfaces.
    Plinth::RegisterEngineInterfaces();
    {
        TestGame first;
        Start(first);
        ASSERT_NE(Plinth::UserInterfaceManager::GetCurrent(), nullptr);
        first.End();
        EXPECT_EQ(Plinth::UserInterfaceManager::GetCurrent(), nullptr);
    }
    TestGame game;
    Start(game);
    Plinth::UserInterfaceManager* ui = Plinth::UserInterfaceManager::GetCurrent();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->IsInitialised());
    EXPECT_NE(ui->GetRootComponent(), nullptr);
    std::vector<const char*> trace;
    game.SetTrace(&trace);
    Frame(game);
    const std::vector<std::string> names = Names(trace);
    EXPECT_NE(std::find(names.begin(), names.end(), "UserInterfaceManager::Update"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "UserInterfaceManager::Draw"), names.end());
    game.End();
}

// The editor's sprite pickers ask the interface for lists by name; the game answers them from the
// sprite-frame cache while it runs and lets go of the cache at its end.
TEST_F(GameFixture, TheInterfacesDropDownListsComeFromTheSpriteCacheUntilTheGameEnds)
{
    Plinth::RegisterEngineInterfaces();
    TestGame game;
    Start(game);
    Plinth::UserInterfaceManager& ui = Plinth::UserInterfaceManager::GetInstance();
    ASSERT_FALSE(ui.GetCustomDropDownDelegate().IsEmpty());

    std::vector<Plinth::AsciiString> frames;
    ui.GetCustomDropDownDelegate()(Plinth::AsciiString("spriteframenames"), frames);
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end(),
                               [](const Plinth::AsciiString& a, const Plinth::AsciiString& b)
                               { return std::strcmp(a._GetPtr(), b._GetPtr()) < 0; }));
    EXPECT_NE(std::find_if(frames.begin(), frames.end(),
                           [](const Plinth::AsciiString& name) { return std::strcmp(name._GetPtr(), "heart_sml.png") == 0; }),
              frames.end());

    std::vector<Plinth::AsciiString> sheets;
    ui.GetCustomDropDownDelegate()(Plinth::AsciiString("SpriteSheetNames"), sheets);
    EXPECT_FALSE(sheets.empty());

    // A list the cache does not know leaves the caller's entries as they were.
    std::vector<Plinth::AsciiString> other = {Plinth::AsciiString("kept")};
    ui.GetCustomDropDownDelegate()(Plinth::AsciiString("FontNames"), other);
    ASSERT_EQ(other.size(), 1u);

    game.End();
    EXPECT_TRUE(ui.GetCustomDropDownDelegate().IsEmpty());
}

// A sheet outlives no game: the next game in the process (the program's tests start one after
// another) finds none of the last one's frames until one of its own screens or actors loads them.
TEST_F(GameFixture, TheSpriteSheetsGoWithTheGameThatLoadedThem)
{
    Plinth::RegisterEngineInterfaces();
    const Plinth::AsciiString gallery("spritesheets/gallery.plist");
    {
        TestGame first;
        Start(first);
        ASSERT_NE(Singleton<Kelm::SpriteFrameCache>::Create()->addSpriteFramesWithFile(gallery), 0u);
        first.End();
        EXPECT_FALSE(Singleton<Kelm::SpriteFrameCache>::Exists());
    }
    TestGame game;
    Start(game);
    Kelm::SpriteFrameCache* cache = Singleton<Kelm::SpriteFrameCache>::Create();
    EXPECT_FALSE(cache->IsSheetLoaded(cache->getSpriteSheetHandle(gallery)));
    // The game's own sheets are loaded again, and load.
    EXPECT_TRUE(cache->spriteFrameByName("heart_sml.png"));
    game.End();
}

TEST_F(GameFixture, AStateRequestIsDrawnAfterTheNextDrawAndEnteredAtTheUpdateAfter)
{
    TestGame game;
    Start(game);
    game.SetTask(GameContext::StatePlayGame);
    game.SetTask(-1);
    game.SetTask(GameContext::StateCount);
    game.Update(0.016f);
    EXPECT_EQ(game.GetCurrentState(), GameContext::StateMainMenu);
    game.Draw(0.016f);
    EXPECT_EQ(game.GetCurrentState(), GameContext::StatePlayGame);
    EXPECT_EQ(game.GetEnteredState(), GameContext::StateMainMenu);
    game.Update(0.016f);
    EXPECT_EQ(game.GetEnteredState(), GameContext::StatePlayGame);
    EXPECT_EQ(game.GetPreviousState(), GameContext::StateMainMenu);
    game.End();
}

TEST_F(GameFixture, ABlockedPauseRequestWaitsAndIsTakenOnceNothingBlocksIt)
{
    TestGame game;
    Start(game);
    EnterRun(game);

    // An environment transition, then a fade, hold the request; each frame it stays.
    game.SetEnvironmentTransition(true);
    game.OnTogglePauseGame();
    Frame(game);
    EXPECT_FALSE(game.IsPaused());
    EXPECT_TRUE(game.IsPauseRequested());
    game.SetEnvironmentTransition(false);
    game.GetFade().FadeToBlack(100.0f);
    Frame(game);
    EXPECT_FALSE(game.IsPaused());
    EXPECT_TRUE(game.IsPauseRequested());
    for (int i = 0; i < 20 && game.GetFade().IsRunning(); ++i)
        Frame(game);
    EXPECT_TRUE(game.IsPaused());
    EXPECT_FALSE(game.IsPauseRequested());
    EXPECT_EQ(game.GetPauseStep(), GameContext::PauseMenuShown);

    // While paused the state is not updated.
    std::vector<const char*> trace;
    game.SetTrace(&trace);
    game.Update(0.016f);
    const std::vector<std::string> names = Names(trace);
    EXPECT_NE(std::find(names.begin(), names.end(), "PausedUpdate"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "TaskManager::Update"), names.end());
    game.SetTrace(nullptr);
    game.End();
}

TEST_F(GameFixture, GoingToTheBackgroundDuringAReviveAdvertisementLeavesTheRunAsItIs)
{
    TestGame game;
    Start(game);
    EnterRun(game);
    ASSERT_NE(game.GetLevel(), nullptr);
    // The advertisement's own view takes the foreground: its answer must find the run as it was.
    game.GetLevel()->SetReviveAdvertPlaying(true);
    game.Paused();
    EXPECT_FALSE(game.IsPauseRequested());
    game.UnPaused();
    game.GetLevel()->SetReviveAdvertPlaying(false);
    game.Paused();
    EXPECT_TRUE(game.IsPauseRequested());
    game.UnPaused();
    game.End();
}

TEST_F(GameFixture, QuitFadesThenRequestsTheMainMenu)
{
    TestGame game;
    Start(game);
    EnterRun(game);
    Pause(game);
    game.QuitGame();
    Frame(game);
    EXPECT_TRUE(game.IsQuitRequested());
    EXPECT_TRUE(game.GetFade().IsRunning());
    int frames = 0;
    while (game.IsQuitRequested() && frames < 20)
    {
        EXPECT_EQ(game.GetRequestedState(), GameContext::StatePlayGame);
        game.Update(0.016f);
        ++frames;
        if (game.IsQuitRequested())
            game.Draw(0.016f);
    }
    EXPECT_GE(frames, 2) << "the fade runs first";
    EXPECT_FALSE(game.IsPaused());
    EXPECT_FALSE(game.IsPauseRequested());
    EXPECT_EQ(game.GetRequestedState(), GameContext::StateMainMenu);
    EXPECT_EQ(game.GetCurrentState(), GameContext::StatePlayGame);
    game.Draw(0.016f);
    EXPECT_EQ(game.GetCurrentState(), GameContext::StateMainMenu);
    game.Update(0.016f);
    EXPECT_EQ(game.GetEnteredState(), GameContext::StateMainMenu);
    game.End();
}

// The restart stays inside the run's state: the run it leaves is not booked (no run completed, no
// death counted).
TEST_F(GameFixture, RestartFadesOutWaitsThenStartsTheRunAgain)
{
    TestGame game;
    Start(game);
    EnterRun(game);
    const int deaths = game.runRecords.deathCount;
    Pause(game);
    Settings::NUM_HEARTS = 3.7f;
    Settings::HEART_COUNT = 0.0f;
    game.SetEnvironmentTransition(true);
    game.SetPauseStep(GameContext::PauseStartRestart);
    Frame(game);
    EXPECT_EQ(game.GetPauseStep(), GameContext::PauseWaitForFade);
    EXPECT_TRUE(game.GetFade().IsRunning());
    for (int i = 0; i < 20 && game.GetPauseStep() == GameContext::PauseWaitForFade; ++i)
        Frame(game);
    EXPECT_EQ(game.GetPauseStep(), GameContext::PauseRestartNow);
    EXPECT_TRUE(game.IsPaused());
    Frame(game);
    EXPECT_FALSE(game.IsPaused());
    EXPECT_EQ(game.GetPauseStep(), GameContext::PauseRestartNow);
    EXPECT_FLOAT_EQ(Settings::HEART_COUNT, 3.0f);
    EXPECT_TRUE(game.GetFade().IsRunning()) << "fading back in";
    EXPECT_EQ(game.GetEnteredState(), GameContext::StatePlayGame);
    for (int i = 0; i < 30; ++i)
        Frame(game);
    EXPECT_EQ(game.GetRequestedState(), GameContext::StatePlayGame);
    EXPECT_EQ(game.GetEnteredState(), GameContext::StatePlayGame);
    EXPECT_FALSE(Singleton<PlayGame>::instance->IsRunBooked());
    EXPECT_EQ(game.runRecords.deathCount, deaths);
    game.End();
}

TEST_F(GameFixture, TheResumeCountdownCuesAtThreeBelowTwoAndBelowOneThenGoes)
{
    TestGame game;
    Start(game);
    Settings::RESUME_COUNTDOWN_TIME = 3.0f;
    EnterRun(game);
    Pause(game);
    // Not yet bound: the toggle does nothing while paused.
    game.OnTogglePauseGame();
    EXPECT_EQ(game.GetPauseStep(), GameContext::PauseMenuShown);
    game.SetPauseMenuReady(true);
    game.OnTogglePauseGame();
    EXPECT_EQ(game.GetPauseStep(), GameContext::PauseResumeCountdown);

    std::vector<double> dial;
    for (int i = 0; i < 400 && game.IsPaused(); ++i)
    {
        Frame(game);
        dial.push_back(game.GetResumeDial());
    }
    EXPECT_FALSE(game.IsPaused());
    ASSERT_EQ(game.cues.size(), 6u);
    EXPECT_EQ(game.cues[0].first, "show_resume_countdown");
    EXPECT_EQ(game.cues[1].first, "countdown_three");
    EXPECT_FLOAT_EQ(game.cues[1].second, 3.0f);
    EXPECT_EQ(game.cues[2].first, "countdown_two");
    EXPECT_LT(game.cues[2].second, 2.0f);
    EXPECT_GT(game.cues[2].second, 2.0f - 0.017f);
    EXPECT_EQ(game.cues[3].first, "countdown_one");
    EXPECT_LT(game.cues[3].second, 1.0f);
    EXPECT_GT(game.cues[3].second, 1.0f - 0.017f);
    EXPECT_EQ(game.cues[4].first, "fade_in");
    EXPECT_EQ(game.cues[5].first, "countdown_go");
    EXPECT_LE(game.cues[5].second, 0.0f);

    ASSERT_GT(dial.size(), 100u);
    EXPECT_NEAR(dial.front(), -360.0, 2.0);
    for (size_t i = 1; i < dial.size(); ++i)
        EXPECT_GE(dial[i], dial[i - 1]);
    EXPECT_NEAR(dial.back(), 0.0, 2.0);
    game.End();
}

TEST_F(GameFixture, AFractionalCountdownTimeGivesNoCueBeforeGo)
{
    TestGame game;
    Start(game);
    EnterRun(game);
    // After the run's entry, whose tuning restores the file's value.
    Settings::RESUME_COUNTDOWN_TIME = 2.5f;
    Pause(game);
    game.ResumeGame();
    for (int i = 0; i < 400 && game.IsPaused(); ++i)
        Frame(game);
    EXPECT_FALSE(game.IsPaused());
    ASSERT_EQ(game.cues.size(), 2u);
    EXPECT_EQ(game.cues[0].first, "fade_in");
    EXPECT_EQ(game.cues[1].first, "countdown_go");
    game.End();
}

TEST_F(GameFixture, TheInputLockHoldsUntilEveryBitIsFreedAndEndsAtTheNextUpdate)
{
    TestGame game;
    Start(game);
    std::vector<const char*> trace;
    game.SetTrace(&trace);
    auto readsInput = [&]()
    {
        trace.clear();
        game.Update(0.016f);
        const std::vector<std::string> names = Names(trace);
        return std::find(names.begin(), names.end(), "InputManager::Update") != names.end();
    };

    game.LockUserInput(2);
    game.LockUserInput(3);
    EXPECT_TRUE(game.IsInputLocked());
    EXPECT_FALSE(readsInput());
    game.UnlockUserInput(2);
    EXPECT_EQ(game.GetInputLockMask(), 1u);
    EXPECT_FALSE(readsInput());
    EXPECT_TRUE(game.IsInputLocked());
    game.UnlockUserInput(3);
    EXPECT_EQ(game.GetInputLockMask(), 0u);
    EXPECT_TRUE(game.IsInputLocked()) << "the lock ends at the next update";
    EXPECT_TRUE(readsInput());
    EXPECT_FALSE(game.IsInputLocked());
    // Outside a run a lock asks for no pause.
    EXPECT_FALSE(game.IsPauseRequested());
    game.SetTrace(nullptr);
    game.End();
}

TEST_F(GameFixture, APauseRequestedOutsideARunWaitsForTheRun)
{
    TestGame game;
    Start(game);
    game.OnTogglePauseGame();
    Frame(game);
    EXPECT_FALSE(game.IsPaused());
    EXPECT_TRUE(game.IsPauseRequested());
    // The run is drawn from the draw after its request and paused at the next update, before
    // it is entered.
    game.SetTask(GameContext::StatePlayGame);
    Frame(game);
    Frame(game);
    EXPECT_TRUE(game.IsPaused());
    EXPECT_EQ(game.GetCurrentState(), GameContext::StatePlayGame);
    EXPECT_EQ(game.GetEnteredState(), GameContext::StateMainMenu);
    game.End();
}

TEST_F(GameFixture, TheScriptCallbackTogglePauseGameAsksForAPause)
{
    TestGame game;
    Start(game);
    EnterRun(game);
    const char* name = "TogglePauseGame";
    EXPECT_EQ(Plinth::UserInterfaceManager::GetInstance().TriggerUICallback(
                  nullptr, Plinth::UIEventCommand::Name(name), Plinth::UIEventCommand::Params()),
              0u);
    EXPECT_TRUE(game.IsPauseRequested());
    Frame(game);
    EXPECT_TRUE(game.IsPaused());
    game.End();
}

// The tutorial's prompts the frame asks for, in order, and the frames' own tutorial steps.
struct PromptScreens : GameScreens
{
    std::vector<std::string> prompts;
    int tutorialUpdates = 0;
    float lastStep = 0.0f;
    void ShowTutorialStep(const char* step) override { prompts.emplace_back(step); }
    void HideTutorial() override { prompts.emplace_back("hide"); }
    void InitNewsService() override { prompts.emplace_back("news"); }
    void UpdateTutorial(float dt) override
    {
        ++tutorialUpdates;
        lastStep = dt;
    }
};

TEST_F(GameFixture, WithoutServerTimeTheConnectionPromptTurnsToAnErrorAfterFortySeconds)
{
    PromptScreens screens;
    SetGameScreens(&screens);
    TestGame game;
    Start(game);
    game.Update(0.5f);
    EXPECT_EQ(game.GetConnectionPromptState(), GameContext::PromptConnecting);
    EXPECT_EQ(screens.prompts, (std::vector<std::string>{"Connecting"})) << "from the first frame";
    for (int i = 1; i < 80; ++i)
        game.Update(0.5f);
    EXPECT_EQ(game.GetConnectionPromptState(), GameContext::PromptConnecting) << "40 seconds are not yet more";
    EXPECT_EQ(screens.prompts.size(), 1u) << "the prompt is asked for once, not every frame";
    game.Update(0.5f);
    EXPECT_EQ(game.GetConnectionPromptState(), GameContext::PromptError);
    // A frame longer than a second (a suspension) starts the wait again.
    game.Update(1.5f);
    EXPECT_EQ(game.GetConnectionPromptState(), GameContext::PromptConnecting);
    EXPECT_EQ(screens.prompts, (std::vector<std::string>{"Connecting", "ConnectionErrorDesc", "Connecting"}));
    // The tutorial's queue moves once a frame, on the game's step rather than the measured time.
    EXPECT_EQ(screens.tutorialUpdates, 82);
    EXPECT_FLOAT_EQ(screens.lastStep, game.m_fixedStep);
    // During a run nothing is asked.
    EnterRun(game);
    for (int i = 0; i < 100; ++i)
        game.Update(0.5f);
    EXPECT_EQ(game.GetConnectionPromptState(), GameContext::PromptConnecting);
    EXPECT_EQ(screens.prompts.size(), 3u);
    game.End();
    SetGameScreens(nullptr);
}

// The hero's pop-up over a run holds the run: the state is not updated beneath it, nor in the menu
// is anything held; the run goes on once it has gone, without the tap that moved it on.
struct LessonScreens : GameScreens
{
    bool showing = false;
    bool IsLessonShowing() override { return showing; }
};

TEST_F(GameFixture, TheHerosWordOverARunHoldsTheRunUntilItHasGone)
{
    LessonScreens screens;
    SetGameScreens(&screens);
    TestGame game;
    Start(game);
    std::vector<const char*> trace;
    const auto updated = [&]() {
        trace.clear();
        game.SetTrace(&trace);
        game.Update(0.016f);
        game.SetTrace(nullptr);
        const std::vector<std::string> names = Names(trace);
        return std::find(names.begin(), names.end(), "TaskManager::Update") != names.end();
    };
    // In the menu the pop-up holds nothing: the menu's state runs its lesson.
    screens.showing = true;
    EXPECT_TRUE(updated());
    EnterRun(game);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(updated()) << i;
    game.m_touches[0]._Down(nullptr);
    game.m_touches[0].Update();
    screens.showing = false;
    EXPECT_TRUE(updated());
    EXPECT_FALSE(game.m_touches[0].IsDown()) << "the pop-up's tap is no tap of the run";
    EXPECT_TRUE(updated());
    game.End();
    SetGameScreens(nullptr);
}

TEST_F(GameFixture, ALockDuringARunRequestsAPause)
{
    TestGame game;
    Start(game);
    EnterRun(game);
    game.LockUserInput(1);
    EXPECT_TRUE(game.IsPauseRequested());
    game.UnlockUserInput(1);
    Frame(game);
    EXPECT_TRUE(game.IsPaused());
    game.End();
}

TEST(GameObject, TheFirstGameIsTheInstanceUntilItIsDeleted)
{
    EXPECT_EQ(Game::GetInstance(), nullptr);
    {
        TestGame first;
        TestGame second;
        EXPECT_EQ(Game::GetInstance(), &first);
        EXPECT_STREQ(first.GetOpenDisplayName(), "Grave Runner");
        // The outside services' keys are build settings, empty unless the build gives them.
        EXPECT_STREQ(first.GetPlayhavenToken(), "");
        EXPECT_FLOAT_EQ(first.GetReservedFloat(), 2.0f);
        EXPECT_FALSE(first.RenderAtHalfFrames("", ""));
    }
    EXPECT_EQ(Game::GetInstance(), nullptr);
}
TEST_F(GameFixture, AFrameRunsTheInterfacesUpdateWhichEmptiesTheEntityDeleteQueue)
{
    // As the shell starts up: the project file's reader among the interfaces.
    Plinth::RegisterEngineInterfaces();
    TestGame game;
    Start(game);
    Plinth::UserInterfaceManager* ui = Plinth::UserInterfaceManager::GetCurrent();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(ui->GetRootComponent(), nullptr);
    Plinth::Component* loose = ui->CreateComponent<Plinth::Component>(nullptr, Plinth::AsciiString("loose"));
    ASSERT_NE(loose, nullptr);
    ui->MarkComponentForDelete(loose);
    ASSERT_FALSE(Plinth::GameCore::Internal::GetEntityDeleteQueue().IsEmpty());
    // A new engine frame, as the frame step starts one before the game's update.
    Plinth::Timing::Update();
    Frame(game);
    EXPECT_TRUE(Plinth::GameCore::Internal::GetEntityDeleteQueue().IsEmpty());
    game.End();
}
} // namespace

// The services' side of the game object: the player's account and its callbacks, the screens they
// reach, the connection's listeners.
namespace
{
// Counts each call into the screens the user callbacks make.
struct AccountScreens : GameScreens
{
    std::vector<std::string> calls;
    void ShowSyncStarted() override { calls.push_back("ShowSyncStarted"); }
    void ShowSyncComplete() override { calls.push_back("ShowSyncComplete"); }
    void ShowSyncFailed() override { calls.push_back("ShowSyncFailed"); }
    void OnAccountChanged() override { calls.push_back("OnAccountChanged"); }
    void DisplayClassicOrEventLeaderboard() override { calls.push_back("DisplayClassicOrEventLeaderboard"); }
    void InitNewsService() override { calls.push_back("InitNewsService"); }
    void ClearTutorialFlag() override { calls.push_back("ClearTutorialFlag"); }
};

std::string GlobalsText(const char* key)
{
    const Json::Value& data = Plinth::Lattice::DataSourceManager::GetInstance().GetSource("Globals")->GetData();
    return data.isObject() && data.isMember(key) ? data[key].toStyledString() : "<none>";
}

TEST_F(GameFixture, TheDevicesGuestIsMadeOnceAndRestoredAtTheNextStart)
{
    std::string first;
    {
        TestGame game;
        Start(game);
        Plinth::User* guest = Plinth::ServiceManager::GetDefaultUser();
        ASSERT_NE(guest, nullptr);
        EXPECT_TRUE(guest->IsGuest());
        EXPECT_STREQ(guest->GetDisplayName(), "Guest");
        first = guest->GetLocalGUID();
        EXPECT_FALSE(first.empty());
        game.End();
    }
    TestGame again;
    Start(again);
    Plinth::User* guest = Plinth::ServiceManager::GetDefaultUser();
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(guest->GetLocalGUID(), first);
    again.End();
}

TEST_F(GameFixture, TheAccountCallbacksRunOnceHoweverOftenTheyAreRegisteredAndReachTheScreens)
{
    AccountScreens screens;
    SetGameScreens(&screens);
    auto owned = std::make_unique<TestGame>();
    TestGame& game = *owned;
    Start(game);
    Plinth::UserStore* store = Plinth::ServiceManager::GetInstance()->GetUserStore();
    ASSERT_NE(store, nullptr);
    Plinth::User* guest = Plinth::ServiceManager::GetDefaultUser();
    ASSERT_NE(guest, nullptr);
    for (int i = 0; i < 3; ++i)
        game.InitialiseUserChangedCallbacks();

    // The slot emptied (a change to nobody reaches no screen) and the player put back: the menu's
    // two calls once each.
    store->SetSlotUser(0, nullptr);
    EXPECT_TRUE(screens.calls.empty());
    store->SetSlotUser(0, guest);
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"OnAccountChanged", "InitNewsService"}));
    EXPECT_EQ(GlobalsText("SignedIn"), "false\n");
    EXPECT_EQ(GlobalsText("UserName"), "\"GUEST\"\n");

    // A synchronisation, started and ended well, then one that failed; the change above registered
    // the sync callbacks again, still once each.
    screens.calls.clear();
    guest->OnPreSync.Dispatch(guest);
    EXPECT_TRUE(game.IsSyncInProgress());
    guest->OnSync.Dispatch(guest, true, "");
    EXPECT_FALSE(game.IsSyncInProgress());
    guest->OnSync.Dispatch(guest, false, "offline");
    EXPECT_EQ(screens.calls,
              (std::vector<std::string>{"ShowSyncStarted", "ShowSyncComplete", "ClearTutorialFlag",
                                        "DisplayClassicOrEventLeaderboard", "ShowSyncFailed", "ClearTutorialFlag",
                                        "DisplayClassicOrEventLeaderboard"}));

    // A change of player during a run leaves the run first.
    EnterRun(game);
    store->SetSlotUser(0, nullptr);
    EXPECT_TRUE(game.IsQuitRequested());
    store->SetSlotUser(0, guest);
    game.End();

    // The store outlives the game object, which takes its callbacks back as it goes.
    owned.reset();
    screens.calls.clear();
    store->SetSlotUser(0, nullptr);
    store->SetSlotUser(0, guest);
    guest->OnPreSync.Dispatch(guest);
    EXPECT_TRUE(screens.calls.empty());
    SetGameScreens(nullptr);
}

TEST_F(GameFixture, TheConnectionsListenersHearItGoAndComeBackOnceEach)
{
    TestGame game;
    Start(game);
    int lost = 0;
    int regained = 0;
    struct Counter
    {
        int* count;
        void Count() { ++*count; }
    } lostCounter{&lost}, regainedCounter{&regained};
    game.OnConnectionLost.Add(Plinth::Delegate<void()>(&lostCounter, &Counter::Count));
    game.OnConnectionRegained.Add(Plinth::Delegate<void()>(&regainedCounter, &Counter::Count));
    Plinth::Linux::SetForcedReachability(1);
    game.CheckAndSetConnectedState();
    lost = regained = 0;

    Plinth::Linux::SetForcedReachability(0);
    EXPECT_FALSE(game.CheckAndSetConnectedState());
    EXPECT_FALSE(game.CheckAndSetConnectedState());
    Plinth::Linux::SetForcedReachability(2);
    EXPECT_TRUE(game.CheckAndSetConnectedState());
    EXPECT_TRUE(game.CheckAndSetConnectedState());
    Plinth::Linux::ClearForcedReachability();
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(regained, 1);
    game.OnConnectionLost.Remove(Plinth::Delegate<void()>(&lostCounter, &Counter::Count));
    game.OnConnectionRegained.Remove(Plinth::Delegate<void()>(&regainedCounter, &Counter::Count));
    game.End();
}
} // namespace

// The server time, and the application's resign and return, with the services the game reaches
// by interface only.
namespace
{
// A time service whose clock and reliability the test sets, offered by a provider of its own.
struct TestClock : Plinth::ITimeService
{
    uint64_t time = 0;
    bool reliable = false;
    const Plinth::AsciiString& GetProviderName() const override
    {
        static const Plinth::AsciiString s_name("Provider_TestClock");
        return s_name;
    }
    uint64_t GetTime() const override { return time; }
    bool IsReliable() const override { return reliable; }
};
TestClock s_clock;

class ClockProvider : public Plinth::IProvider
{
public:
    explicit ClockProvider(Plinth::ServiceManagerBackend* backend) : m_backend(backend) {}
    bool Initialise() override
    {
        m_backend->AddService<Plinth::ITimeService>(&s_clock);
        s_clock.SetInitialised(true);
        return true;
    }
    const char* GetProviderName() override { return "Provider_TestClock"; }
    void Update() override {}

private:
    Plinth::ServiceManagerBackend* m_backend;
};

struct ClockNetwork : GameNetwork
{
    struct Builder : Plinth::IProviderBuilder
    {
        Plinth::IProvider* Create(Plinth::ServiceManagerBackend* backend) override { return new ClockProvider(backend); }
        const char* GetProviderName() override { return "Provider_TestClock"; }
    } builder;
    void RegisterProviders() override { Plinth::ServiceManager::GetInstance()->RequestProvider(&builder); }
};

// The program's own providers: the local one stands in for the online service.
struct LocalNetwork : GameNetwork
{
    void RegisterProviders() override { Plinth::ServiceProviders::RegisterProvider_Local(); }
};

struct SyncPoints
{
    int heard = 0;
    void Hear(const Plinth::Event&) { ++heard; }
};
} // namespace

TEST_F(GameFixture, TheServerTimeIsTheFirstTimeServicesAndTheConnectionPromptWaitsForIt)
{
    {
        TestGame game;
        Start(game);
        EXPECT_EQ(game.GetServerTime(false), 0) << "no time service";
        game.End();
    }
    ClockNetwork network;
    SetGameNetwork(&network);
    PromptScreens screens;
    SetGameScreens(&screens);
    TestGame game;
    Start(game);
    s_clock.time = 0;
    s_clock.reliable = false;
    game.Update(0.5f);
    EXPECT_EQ(game.GetConnectionPromptState(), GameContext::PromptConnecting);

    s_clock.time = 1767000000;
    EXPECT_EQ(game.GetServerTime(false), 1767000000);
    EXPECT_EQ(game.GetServerTime(true), 0) << "an unreliable clock is no synchronised time";
    s_clock.reliable = true;
    EXPECT_EQ(game.GetServerTime(true), 1767000000);
    game.Update(0.5f);
    EXPECT_EQ(game.GetConnectionPromptState(), GameContext::PromptConnected);
    // The time's arrival takes the prompt away and starts the news; later frames ask nothing.
    game.Update(0.5f);
    EXPECT_EQ(screens.prompts, (std::vector<std::string>{"Connecting", "hide", "news"}));
    game.End();
    SetGameScreens(nullptr);
    Plinth::ServiceManager::GetInstance()->RemoveProvider("Provider_TestClock");
    SetGameNetwork(nullptr);
}

TEST_F(GameFixture, TheLocalProvidersDeviceClockIsATimeSoNoConnectionPromptShows)
{
    LocalNetwork network;
    SetGameNetwork(&network);
    PromptScreens screens;
    SetGameScreens(&screens);
    TestGame game;
    Start(game);
    EXPECT_NE(game.GetServerTime(false), 0);
    EXPECT_EQ(game.GetServerTime(true), 0) << "the device clock is never synchronised";
    for (int i = 0; i < 100; ++i)
        game.Update(0.5f);
    EXPECT_EQ(game.GetConnectionPromptState(), GameContext::PromptNone);
    EXPECT_TRUE(screens.prompts.empty());
    game.End();
    SetGameScreens(nullptr);
    Plinth::ServiceManager::GetInstance()->RemoveProvider(Plinth::LocalProviderName()._GetPtr());
    SetGameNetwork(nullptr);
    // The local provider's online settings would reach the next game of this process.
    Singleton<DailyEventManager>::Destroy();
    Singleton<AerieSettingsManager>::Destroy();
}

TEST_F(GameFixture, ResigningDuringARunPausesItAndReturningAsksForASynchronisation)
{
    AccountScreens screens;
    SetGameScreens(&screens);
    SyncPoints syncPoints;
    const Plinth::EventManager::Listener listener(&syncPoints, &SyncPoints::Hear);
    Plinth::EventManager::GetInstance()->AddListener("syncpoint", listener);
    TestGame game;
    Start(game);

    // Outside a run a resign asks for no pause.
    game.Paused();
    EXPECT_FALSE(game.IsPauseRequested());
    game.UnPaused();
    EXPECT_EQ(syncPoints.heard, 1);
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"DisplayClassicOrEventLeaderboard"}));

    EnterRun(game);
    std::vector<const char*> trace;
    game.SetTrace(&trace);
    screens.calls.clear();
    game.Paused();
    EXPECT_TRUE(game.IsPauseRequested());
    EXPECT_EQ(syncPoints.heard, 1);
    Frame(game);
    EXPECT_TRUE(game.IsPaused()) << "the player comes back to the pause menu";
    game.UnPaused();
    EXPECT_EQ(syncPoints.heard, 2);
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"DisplayClassicOrEventLeaderboard"}));
    EXPECT_TRUE(game.IsPaused()) << "returning does not resume the run by itself";
    const std::vector<std::string> names = Names(trace);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Paused"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "UnPaused"), 1);
    EXPECT_LT(std::find(names.begin(), names.end(), "Paused"), std::find(names.begin(), names.end(), "UnPaused"));
    game.SetTrace(nullptr);
    game.End();
    Plinth::EventManager::GetInstance()->RemoveListener("syncpoint", listener);
    SetGameScreens(nullptr);
}

// Resigning with the device's notification provider: what was scheduled before is cancelled, and
// the energy's notice is scheduled while the energy is far enough from full.
namespace
{
struct RecordingNotices : Plinth::INotificationService
{
    std::vector<std::string> calls;
    const Plinth::AsciiString& GetProviderName() const override
    {
        static const Plinth::AsciiString s_name("Provider_LocalNotify");
        return s_name;
    }
    void ScheduleNotification(Plinth::LocalNotificationData& notice) override
    {
        // The identifier, the delay, the action title (entry 0, the only one) and the text.
        calls.push_back("schedule " + notice.m_identifier + " " + std::to_string(notice.m_delaySeconds) + " " +
                        (notice.m_userData.size() == 1 ? notice.m_userData[0]._GetPtr() : "?") + " " +
                        notice.m_body);
    }
    void CancelAllNotifications() override { calls.push_back("cancel"); }
};
RecordingNotices s_notices;

class NoticeProvider : public Plinth::IProvider
{
public:
    explicit NoticeProvider(Plinth::ServiceManagerBackend* backend) : m_backend(backend) {}
    bool Initialise() override
    {
        m_backend->AddService<Plinth::INotificationService>(&s_notices);
        s_notices.SetInitialised(true);
        return true;
    }
    const char* GetProviderName() override { return "Provider_LocalNotify"; }
    void Update() override {}

private:
    Plinth::ServiceManagerBackend* m_backend;
};

struct NoticeNetwork : GameNetwork
{
    struct Builder : Plinth::IProviderBuilder
    {
        Plinth::IProvider* Create(Plinth::ServiceManagerBackend* backend) override
        {
            return new NoticeProvider(backend);
        }
        const char* GetProviderName() override { return "Provider_LocalNotify"; }
    } builder;
    void RegisterProviders() override { Plinth::ServiceManager::GetInstance()->RequestProvider(&builder); }
};
} // namespace

TEST_F(GameFixture, ResigningSchedulesTheEnergyNoticeAfterCancellingTheOldOnes)
{
    NoticeNetwork network;
    SetGameNetwork(&network);
    TestGame game;
    Start(game);
    const float pips = Settings::ENERGY_MAX_PIPS;
    const float recovery = Settings::ENERGY_RECOVERY_TIME;
    const int energy = game.GetDatabase().GetEnergy();
    ASSERT_LE(energy, 2000);
    const std::string text = game.GetServices().Translate("NotifyEnergyFull");
    struct Case
    {
        float pips;
        float recovery;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {5.0f, 600.0f,
         {"cancel", "schedule energy " + std::to_string((5000 - energy) * 600 / 1000) + " Hooray! " + text}},
        // A minute or less from full, and an energy that never comes back, need no notice.
        {(60000.0f / 600.0f + energy) / 1000.0f, 600.0f, {"cancel"}},
        {5.0f, 0.0f, {"cancel"}},
        // A recovery time past the int range gives no wrapped delay.
        {5.0f, 3.0e38f, {"cancel"}},
    };
    for (const Case& c : cases)
    {
        Settings::ENERGY_MAX_PIPS = c.pips;
        Settings::ENERGY_RECOVERY_TIME = c.recovery;
        s_notices.calls.clear();
        game.Paused();
        EXPECT_EQ(s_notices.calls, c.calls) << c.pips << " " << c.recovery;
        game.UnPaused();
    }
    Settings::ENERGY_MAX_PIPS = pips;
    Settings::ENERGY_RECOVERY_TIME = recovery;
    game.End();
    Plinth::ServiceManager::GetInstance()->RemoveProvider("Provider_LocalNotify");
    SetGameNetwork(nullptr);
}

// Resigning also hands the ladder's retention notices to the device's provider, one per row of the
// online settings' table, after the old ones are cancelled.
namespace
{
struct NoticeSettings : Plinth::ISettingService
{
    Plinth::SmartConstValue values;
    const Plinth::AsciiString& GetProviderName() const override
    {
        static const Plinth::AsciiString s_name("Provider_LocalNotify");
        return s_name;
    }
    Plinth::SmartConstValue GetValues() const override { return values; }
};
NoticeSettings s_noticeSettings;

class NoticeAndSettingsProvider : public Plinth::IProvider
{
public:
    explicit NoticeAndSettingsProvider(Plinth::ServiceManagerBackend* backend) : m_backend(backend) {}
    bool Initialise() override
    {
        m_backend->AddService<Plinth::INotificationService>(&s_notices);
        s_notices.SetInitialised(true);
        m_backend->AddService<Plinth::ISettingService>(&s_noticeSettings);
        s_noticeSettings.SetInitialised(true);
        return true;
    }
    const char* GetProviderName() override { return "Provider_LocalNotify"; }
    void Update() override {}

private:
    Plinth::ServiceManagerBackend* m_backend;
};

struct NoticeAndSettingsNetwork : GameNetwork
{
    struct Builder : Plinth::IProviderBuilder
    {
        Plinth::IProvider* Create(Plinth::ServiceManagerBackend* backend) override
        {
            return new NoticeAndSettingsProvider(backend);
        }
        const char* GetProviderName() override { return "Provider_LocalNotify"; }
    } builder;
    void RegisterProviders() override { Plinth::ServiceManager::GetInstance()->RequestProvider(&builder); }
};

std::string Filled(std::string text, const std::string& placeholder, const std::string& value)
{
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}
} // namespace

TEST_F(GameFixture, ResigningHandsTheLaddersRetentionNoticesToTheDevice)
{
    Aerie::StrongPtr<Aerie::JsonValue> settings(new Aerie::JsonValue());
    ASSERT_TRUE(settings->Parse(R"({"notifications": {"1": {"t": 4}, "2": {"t": 24, "gems": 2}, "3": {"t": 0}}})"));
    s_noticeSettings.values = Plinth::SmartConstValue(new Plinth::AerieValue(settings.Get()));
    NoticeAndSettingsNetwork network;
    SetGameNetwork(&network);
    TestGame game;
    Start(game);
    ASSERT_TRUE(Singleton<DailyEventManager>::Exists());
    // The ladder's refresh reads the table (a row of no hours ends it).
    Singleton<DailyEventManager>::instance->UpdateEventData(true);
    s_notices.calls.clear();
    game.Paused();
    ASSERT_FALSE(s_notices.calls.empty());
    EXPECT_EQ(s_notices.calls.front(), "cancel");
    std::vector<std::string> ladder;
    for (const std::string& call : s_notices.calls)
    {
        if (call.rfind("schedule dailyevent ", 0) == 0)
            ladder.push_back(call);
    }
    const std::string basic = Filled(game.GetServices().Translate("NotifyRetainBasic"), "[EVENT]", "");
    const std::string reward = Filled(game.GetServices().Translate("NotifyRetainReward"), "[X]", "2");
    EXPECT_EQ(ladder, (std::vector<std::string>{"schedule dailyevent 14400 Hooray! " + basic,
                                                "schedule dailyevent 86400 Hooray! " + reward}));
    game.UnPaused();
    game.End();
    Plinth::ServiceManager::GetInstance()->RemoveProvider("Provider_LocalNotify");
    SetGameNetwork(nullptr);
    // Neither the table nor the tree outlives the test.
    Singleton<DailyEventManager>::Destroy();
    Singleton<AerieSettingsManager>::Destroy();
    s_noticeSettings.values = Plinth::SmartConstValue();
}

namespace
{
// An ad mediation that keeps the conditions the game adds, each as the engine's own condition
// runs it (its fixed parameter count first).
class KeepingMediation : public Plinth::Testing::DecidingMediationService
{
public:
    KeepingMediation() : DecidingMediationService("Provider_AdMediation") {}
    Plinth::MediationCondition* AddMediationCondition(const Plinth::AsciiString& name, Plinth::MediationFunction function,
                                                      unsigned int parameterCount, Plinth::SmartConstValue values) override
    {
        auto condition = std::make_unique<Plinth::MediationCondition>(name);
        condition->SetMediationFunction(function);
        condition->SetExpectedParameterCount(parameterCount);
        condition->SetAllValues(values);
        conditions[name._GetPtr()] = std::move(condition);
        return conditions[name._GetPtr()].get();
    }
    std::map<std::string, std::unique_ptr<Plinth::MediationCondition>> conditions;
};

struct MediationNetwork : GameNetwork
{
    struct Builder : Plinth::IProviderBuilder
    {
        Plinth::IProvider* Create(Plinth::ServiceManagerBackend* backend) override
        {
            auto* provider = new Plinth::Testing::RecordingProvider(backend, "Provider_AdMediation");
            mediation = provider->Offer(new KeepingMediation());
            return provider;
        }
        const char* GetProviderName() override { return "Provider_AdMediation"; }
        KeepingMediation* mediation = nullptr;
    } builder;
    void RegisterProviders() override { Plinth::ServiceManager::GetInstance()->RequestProvider(&builder); }
};
} // namespace

TEST_F(GameFixture, TheReviveCountTestPassesWhileTheRunsRevivesAreBelowTheRulesNumber)
{
    MediationNetwork network;
    SetGameNetwork(&network);
    TestGame game;
    Start(game);
    EnterRun(game);
    ASSERT_NE(network.builder.mediation, nullptr);
    ASSERT_EQ(network.builder.mediation->conditions.count("ReviveCountTest"), 1u);
    Plinth::MediationCondition& condition = *network.builder.mediation->conditions["ReviveCountTest"];
    ASSERT_NE(game.GetLevel(), nullptr);
    Plinth::AdMediationState state;
    struct Case
    {
        int revives;
        const char* parameters;
        bool passes;
    };
    const Case cases[] = {
        {0, "[1]", true}, {0, R"(["x"])", false}, {0, "[]", false},
        {1, "[1]", false}, {1, "[2]", true},      {1, R"([2, "more"])", true},
    };
    for (const Case& c : cases)
    {
        while (game.GetLevel()->GetReviveCount() < c.revives)
            game.GetLevel()->DoRevive(game);
        EXPECT_EQ(condition.Run(Plinth::Testing::JsonTreeNode::Parse(c.parameters), &state), c.passes)
            << c.revives << " revives, " << c.parameters;
    }
    game.End();
    Plinth::ServiceManager::GetInstance()->RemoveProvider("Provider_AdMediation");
    SetGameNetwork(nullptr);
}
