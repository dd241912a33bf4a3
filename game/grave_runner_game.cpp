#include "game/grave_runner_game.h"

#include "engine/audio/sound_manager.h"
#include "engine/core/string_hash.h"
#include "engine/core/string_table.h"
#include "engine/platform/input_manager.h"
#include "engine/platform/linux/application.h"
#include "engine/ui/core/user_interface_manager.h"
#include "game/classic_runs.h"
#include "game/core/singleton.h"
#include "game/demo_scene.h"
#include "game/run/level.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/game_economy.h"
#include "game/economy/inventory_items_manager.h"
#include "game/game_interfaces.h"
#include "game/road_trace.h"
#include "game/screens/game_screens.h"
#include "game/ui_demo.h"
#include "online/adapters/aerie/provider_aerie.h"

#include <cstdio>
#include <cstring>

namespace
{
Demonstration g_demonstration = Demonstration::Road;
// The number of the layer "Offscreen" in the interface's project (SkuLayout.xml).
constexpr int c_demonstrationRenderTargetLayer = 12;
bool g_showDemoScene = false;

DemoScene& Scene()
{
    static DemoScene s_scene;
    return s_scene;
}

Plinth::StringTable& GameTexts()
{
    static Plinth::StringTable s_texts;
    return s_texts;
}

// Where the road stands, for whoever follows the program: each state entered, once.
void ReportState(GameContext& game)
{
    static int s_reported = -1;
    if (game.GetEnteredState() == s_reported)
        return;
    s_reported = game.GetEnteredState();
    const Plinth::Linux::Application* application = Plinth::Linux::Application::GetShared();
    std::fprintf(stderr, "grave-runner: state %d entered at game frame %d, host frame %llu\n", s_reported,
                 game.GetFrameCounter(),
                 static_cast<unsigned long long>(application != nullptr ? application->GetFrameNumber() : 0));
}

// The first frame the menu draws after the splash, once: how long start-up takes is measured to it.
void ReportMenuShown(GameContext& game)
{
    static bool s_reported = false;
    if (s_reported || game.GetEnteredState() != 2 || GetGameScreens().IsSplashShowing())
        return;
    s_reported = true;
    const Plinth::Linux::Application* application = Plinth::Linux::Application::GetShared();
    std::fprintf(stderr, "grave-runner: the menu's first frame drawn at game frame %d, host frame %llu\n",
                 game.GetFrameCounter(),
                 static_cast<unsigned long long>(application != nullptr ? application->GetFrameNumber() : 0));
}

bool PlayTouchSound(Plinth::InputEvent*)
{
    Plinth::SoundManagerPAM::GetInstance().SFXPlay("tap", 0, nullptr, 0, 0.0f);
    // The touch goes on to whatever else listens for it.
    return false;
}
} // namespace

void SetDemonstration(Demonstration demonstration)
{
    g_demonstration = demonstration;
}

Game* ReturnsAnInstanceOfThisPlinthGame()
{
    Game* game = Game::GetInstance();
    if (game == nullptr)
        game = new GraveRunnerGame();
    return game;
}

GraveRunnerGame::~GraveRunnerGame()
{
    EconomyInstall(nullptr, nullptr, nullptr);
}

void GraveRunnerGame::SystemInit(int argc, const char** argv)
{
    RegisterGameInterfaces();
    // The program's economy is the player's progress kept through the services: the player
    // database of this game object, the online settings and the inventory copy.
    EconomyInstall(&GetDatabase(), Singleton<AerieSettingsManager>::Create(), Singleton<InventoryItemsManager>::Create());
    g_showDemoScene = g_demonstration == Demonstration::EngineScene;
    if (g_demonstration == Demonstration::Road)
        Game::SetSplashShown(true);
    // The profile applies in every mode; the touches and the trace only come with runs.
    if (!ClassicRuns::Get().Prepare())
    {
        // What the options name could not be read: the program ends, failed, instead of playing
        // without it.
        if (Plinth::Linux::Application* application = Plinth::Linux::Application::GetShared())
            application->RequestFailedTermination();
    }
    Game::SystemInit(argc, argv);
    if (!g_showDemoScene)
        return;
    Scene().Init();
    const char* touch = "OneTouchPressed";
    Plinth::InputManager::GetInstance()->RegisterInputCallback(
        StringHash(touch, static_cast<unsigned int>(std::strlen(touch))),
        Plinth::InputActionMapper::Callback(&PlayTouchSound));
}

void GraveRunnerGame::GameInit(int argc, const char** argv)
{
    RoadTrace::Install();
    Game::GameInit(argc, argv);
    // Without its cloud objects the online provider would keep nothing the player earns: start-up
    // stops as for other content the game cannot run without, and the provider's log names the
    // file and why. The providers start in the game's start-up, so this is the first moment to ask.
    if (const std::string& failure = Plinth::Provider_Aerie::GetStartFailure(); !failure.empty())
        StopStartup(failure);
    if (g_demonstration == Demonstration::UserInterface)
        UiDemo::Start();
    // The main menu starts its song when it is entered; without it the program does.
    if (g_demonstration != Demonstration::Road)
        Plinth::SoundManagerPAM::GetInstance().SongPlay("sound/music_menu");

    // The game's texts come from the asset archive, in the language the device asks for as the
    // locale data matches it ("fr-CA" reads the French table), English when none matches.
    if (GameTexts().Load("Strings/game_header.str", Plinth::IFileSystemReference{nullptr, 0}, nullptr, "en"))
    {
        const Plinth::StringTable::LanguageInfo* language = GameTexts().GetCurrentLanguage();
        std::fprintf(stderr, "grave-runner: game texts in %s\n", language != nullptr ? language->tag : "none");
    }
    else
    {
        std::fprintf(stderr, "grave-runner: the game texts Strings/game_header.str are missing\n");
    }
}

void GraveRunnerGame::Update(float dt)
{
    if (g_demonstration == Demonstration::UserInterface)
        UiDemo::Update(dt);
    const bool runs = g_demonstration == Demonstration::ClassicRuns || g_demonstration == Demonstration::Road;
    if (runs)
        ClassicRuns::Get().BeforeUpdate(*this);
    Game::Update(dt);
    if (runs)
        ClassicRuns::Get().AfterUpdate(*this);
    if (g_demonstration == Demonstration::Road)
    {
        ReportState(*this);
    }
    if (g_showDemoScene)
        Scene().Update(dt);
}

void GraveRunnerGame::Draw(float dt)
{
    // The game draws the interface's twelve layers; the demonstration's render-target layer lies
    // above them and is filled first, so the layers drawn after show its picture this frame.
    if (g_demonstration == Demonstration::UserInterface)
    {
        if (Plinth::UserInterfaceManager* ui = Plinth::UserInterfaceManager::GetCurrent())
            ui->Draw(c_demonstrationRenderTargetLayer);
    }
    Game::Draw(dt);
    if (g_demonstration == Demonstration::Road)
        ReportMenuShown(*this);
    if (g_showDemoScene)
        Scene().Draw();
}

void GraveRunnerGame::RegisterLatticeComponentBuilders()
{
    ScreensRegisterComponentBuilders();
}

void GraveRunnerGame::End()
{
    if (g_showDemoScene)
        Scene().Destroy();
    ClassicRuns::Get().End();
    GameTexts().Clear();
    Game::End();
    RoadTrace::Close();
}
