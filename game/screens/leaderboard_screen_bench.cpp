// The leaderboard screen's list of 100 rows: a new list bound, laid out and drawn in one frame, and
// a frame of the list standing still, over the shipped screen and content.
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/gl_calls.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/resources/font_interface.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/sprite_frame_source.h"
#include "game/core/sprite_frame_cache.h"
#include "game/screens/game_screens.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

constexpr auto& Context = Testing::SharedContext<480, 320>;
constexpr int c_rows = 100;

Json::Value Rows(int generation)
{
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < c_rows; ++i)
    {
        Json::Value row(Json::objectValue);
        row["PlayerId"] = "p" + std::to_string(i);
        row["Position"] = i + 1;
        row["Score"] = 100000 - 37 * i - generation;
        row["IsCurrentUser"] = i == 17;
        row["AvatarSprite"] = "profile_head_rufus";
        row["Medal"] = i < 30 ? "medal_gold.png" : i < 60 ? "medal_silver.png" : "medal_bronze.png";
        list.append(row);
    }
    return list;
}

SmartPtr<Lattice::DataSource>& Boards()
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Leaderboards"));
}

// The shipped interface at 480 x 320 with the leaderboard screen shown on the event board; made
// once, kept for the process.
UserInterfaceManager* Shown()
{
    static UserInterfaceManager* s_manager = []() -> UserInterfaceManager*
    {
        if (!Context().IsValid())
            return nullptr;
        FileSystem_Direct* content = Testing::MountBuiltContent(0xC9u);
        (void)content;
        MatrixManager::m_instance.Init();
        DisplayManager::GetInstance()->Init(nullptr, "", false);
        Lattice::InstallWidgets();
        Kelm::InstallSpriteFrameSource();
        UIComponentAnimation::InstallFactory();
        FontInterface* fonts = FontInterface::GetInstance();
        if (!fonts->IsInitialized())
            fonts->Initialize(1.0f, 1.0f, TextureAtlasTextureMode_AL88);
        ComponentDefinitionXml::Install();
        LatticeProjectConfigurationXml::Install();
        UILoading::Install();
        ScreensRegisterComponentBuilders();
        DisplayManager::GetInstance()->SetWindowSize(0, 320, 0, 480);
        {
            Lattice::DataSourceModifier globals =
                Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Globals"))->GetModifier();
            globals["ShowEventLeaderboard"] = true;
            globals["ShowClassicLeaderboard"] = false;
        }
        Boards()->GetModifier()["List"] = Rows(0);
        auto* manager = new UserInterfaceManager();
        manager->SetViewportSize(480.0f, 320.0f);
        if (manager->Init("SkuLayout.xml", AsciiString("~base")) != 0)
            return nullptr;
        manager->LoadComponentStyleSet("ui/styles/Game.lss");
        if (manager->DisplayScreen(AsciiString("Leaderboards")) == nullptr)
            return nullptr;
        return manager;
    }();
    return s_manager;
}

void Frame(UserInterfaceManager& manager)
{
    Timing::Update();
    manager.Update(1.0f / 60.0f);
    glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
    glViewport(0, 0, 480, 320);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int layer = 0; layer < 12; ++layer)
        manager.Draw(layer);
}

// A new list bound each iteration, the frame updated and, with draw, drawn.
void RunListBench(benchmark::State& state, bool draw)
{
    Testing::RenderThreadScope renderThread;
    UserInterfaceManager* manager = Shown();
    if (manager == nullptr)
    {
        state.SkipWithError("no headless GL context or no built content");
        return;
    }
    // The lists for the run are made beforehand: building JSON is the manager's cost, not the
    // screen's.
    std::vector<Json::Value> lists;
    for (int i = 0; i < 8; ++i)
        lists.push_back(Rows(i + 1));
    for (int i = 0; i < 30; ++i)
        Frame(*manager);
    glFinish();
    size_t next = 0;
    for (auto _ : state)
    {
        Boards()->GetModifier()["List"] = lists[next];
        next = (next + 1) % lists.size();
        if (!draw)
        {
            Timing::Update();
            manager->Update(1.0f / 60.0f);
            continue;
        }
        Frame(*manager);
        // The GPU's share is not the CPU's: it drains outside the timing.
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}

void BM_LeaderboardListBoundLaidOutAndDrawn(benchmark::State& state)
{
    RunListBench(state, true);
}
BENCHMARK(BM_LeaderboardListBoundLaidOutAndDrawn)->Unit(benchmark::kMicrosecond);

// The same without the draw: what the list's binding and layout cost apart from the GL driver,
// which on the headless host (Mesa's software rasteriser) shades vertices on the calling thread.
void BM_LeaderboardListBoundAndLaidOut(benchmark::State& state)
{
    RunListBench(state, false);
}
BENCHMARK(BM_LeaderboardListBoundAndLaidOut)->Unit(benchmark::kMicrosecond);

void BM_LeaderboardListStandingFrame(benchmark::State& state)
{
    Testing::RenderThreadScope renderThread;
    UserInterfaceManager* manager = Shown();
    if (manager == nullptr)
    {
        state.SkipWithError("no headless GL context or no built content");
        return;
    }
    for (int i = 0; i < 30; ++i)
        Frame(*manager);
    glFinish();
    const uint64_t callsBefore = GL::GetDrawCallCount();
    const uint64_t drawnBefore = manager->GetDrawStatistics().componentsDrawn;
    for (auto _ : state)
    {
        Frame(*manager);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["draw_calls"] = static_cast<double>(GL::GetDrawCallCount() - callsBefore) / iterations;
    state.counters["drawn"] = static_cast<double>(manager->GetDrawStatistics().componentsDrawn - drawnBefore) / iterations;
}
BENCHMARK(BM_LeaderboardListStandingFrame)->Unit(benchmark::kMicrosecond);
} // namespace
