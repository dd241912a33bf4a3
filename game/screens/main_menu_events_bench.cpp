// The menu's event pages prepared again, as the ladder's list changes or a cloud merge arrives:
// the game started over the built content, its ladder grown to twelve rungs (some locked, one a
// prize) and their pages made, then every page's button rebound and its animations placed.

#include "engine/core/file_manager.h"
#include "engine/core/timing.h"
#include "engine/render/render_test_context.h"
#include "engine/render/simple2d_system.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/ui_callback.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_swipie.h"
#include "game/core/settings.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/game_economy.h"
#include "game/flow/game.h"
#include "game/screens/game_screens.h"
#include "game/screens/main_menu.h"
#include "game/screens/ui_component_path.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
constexpr auto& Context = Plinth::Testing::SharedContext<64, 64>;
constexpr int c_rungs = 12;

class BenchGame : public Game
{
protected:
    void InitialiseEngine() override
    {
        const int sizes[] = {2000, 2000};
        Plinth::Simple2DSystem::GetInstance()->_Init(2, sizes);
    }
    void DestroyEngine() override { Plinth::Simple2DSystem::GetInstance()->_Destroy(); }
};

// The started game with its menu's pages made for twelve rungs; null when the menu has not made
// them.
MainMenu* MenuWithTwelvePages()
{
    static MainMenu* s_menu = []() -> MainMenu*
    {
        // The texts' glyphs are baked on the thread that draws.
        static Plinth::Testing::RenderThreadScope s_renderThread;
        // The screens and the economy as the program installs them, and the start-up that goes on
        // to the menu.
        InstallGameEconomy();
        Plinth::Lattice::InstallWidgets();
        Kelm::InstallSpriteFrameSource();
        Plinth::ComponentDefinitionXml::Install();
        Plinth::LatticeProjectConfigurationXml::Install();
        Plinth::UILoading::Install();
        Plinth::UIComponentAnimation::InstallFactory();
        Plinth::Lattice::SetUICallbackTrigger(&Plinth::Lattice::UICallbackRegistry::TriggerUICallback);
        ScreensInstall();
        Game::SetSplashShown(true);
        BenchGame* game = new BenchGame();
        const std::string content = Plinth::Testing::BuiltContentFolder();
        game->CreateFileSystems(content.c_str(), "/tmp", "/tmp");
        game->SystemInit(0, nullptr);
        game->GameInit(0, nullptr);
        Settings::GAME_DT_ADDITIVE = 0.0f;
        for (int i = 0; i < 60; ++i)
        {
            game->Update(0.016f);
            game->Draw(0.016f);
        }
        DailyEventManager* ladder = Singleton<DailyEventManager>::Create();
        if (!Singleton<MainMenu>::Exists())
        {
            std::fprintf(stderr, "the game made no menu\n");
            return nullptr;
        }
        // Twelve rungs of their own (the bench has no settings service to read a ladder from): the
        // fourth a weapon prize, the second half still locked.
        std::vector<DailyEvent>& events = ladder->Events();
        events.assign(c_rungs, DailyEvent());
        for (size_t i = 0; i < events.size(); ++i)
        {
            DailyEvent& rung = events[i];
            rung.key = "bench" + std::to_string(i);
            rung.name = "Rung " + std::to_string(i);
            rung.bronzeGoal = 100;
            rung.silverGoal = 200;
            rung.goldGoal = 400;
            rung.bestScore = i < 3 ? 250 : 0;
            rung.locked = i >= static_cast<size_t>(c_rungs / 2);
            if (i == 3)
                rung.reward = "weapon_smg";
        }
        ladder->SetListDirty();
        for (int i = 0; i < 10; ++i)
        {
            ladder->UpdateEventList();
            // The shell's frame updates the interface, which makes the pages.
            if (Plinth::UserInterfaceManager* ui = Plinth::UserInterfaceManager::GetCurrent())
                ui->Update(0.016f);
            Plinth::Timing::Update();
            game->Update(0.016f);
            game->Draw(0.016f);
        }
        UIComponentPath swipie(".MainMenu@EventsSwipie");
        auto* pages = Plinth::Component::TryCast<Plinth::ComponentSwipie>(swipie.get());
        if (pages == nullptr || pages->GetNumPages() != c_rungs)
        {
            std::fprintf(stderr, "the menu's events show %d pages\n", pages != nullptr ? pages->GetNumPages() : -1);
            return nullptr;
        }
        return Singleton<MainMenu>::instance;
    }();
    return s_menu;
}

// Target: at most 1 ms of CPU.
void BM_RefreshTwelveEventPages(benchmark::State& state)
{
    if (!Context().IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    MainMenu* menu = MenuWithTwelvePages();
    if (menu == nullptr)
    {
        state.SkipWithError("the menu made no twelve event pages");
        return;
    }
    for (auto _ : state)
        menu->RefreshEventPages();
}
BENCHMARK(BM_RefreshTwelveEventPages)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
} // namespace
