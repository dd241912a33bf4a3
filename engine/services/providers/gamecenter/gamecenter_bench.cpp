// The costs the game pays each frame and per page: an achievement update with nothing to report,
// an empty main-queue drain, and a page of 100 entries from its request to its delivery, the
// network's thread and the main queue between.

#include "engine/platform/kits/gamekit/gamekit_sandbox.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/services/providers/gamecenter/achievement_service_gamecenter.h"
#include "engine/services/providers/gamecenter/leaderboard_service_gamecenter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Plinth;

namespace
{
uint64_t FixedClock()
{
    return 1000;
}

void AchievementUpdateWithNothingPending(benchmark::State& state)
{
    AchievementService_GameCenter service;
    service.SetInitialised(true);
    service.SetClock(&FixedClock);
    // The first update asks the network once; the ones after only look at the clock.
    service.Update();
    for (auto _ : state)
        service.Update();
    Kits::GameKit::Sandbox::Get().GetWorker().WaitUntilIdle();
    Kits::MainQueue::Get().Clear();
}
BENCHMARK(AchievementUpdateWithNothingPending);

void EmptyMainQueueDrain(benchmark::State& state)
{
    for (auto _ : state)
        Kits::MainQueue::Get().Pump();
}
BENCHMARK(EmptyMainQueueDrain);

// A page of 100 from a board of 100 players, from the request to its delivery.
void AHundredEntryPageFromRequestToDelivery(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "gamecenter-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return state.SkipWithError("no temporary folder");
    const std::filesystem::path root(pattern);
    Kits::SetSandboxFolders(root.string(), root.string());
    std::string text = "{\"players\": [";
    std::string scores;
    for (int i = 0; i < 100; ++i)
    {
        text += std::string(i ? "," : "") + "{\"playerID\": \"P:" + std::to_string(i) + "\", \"alias\": \"P\"}";
        scores += std::string(i ? "," : "") + "{\"category\": \"c\", \"playerID\": \"P:" + std::to_string(i) +
                  "\", \"value\": " + std::to_string(i) + ", \"date\": 1}";
    }
    text += "], \"scores\": [" + scores + "]}";
    const std::string content = (root / "content.json").string();
    std::ofstream(content) << text;
    Kits::GameKit::Sandbox& sandbox = Kits::GameKit::Sandbox::Get();
    sandbox.Reset();
    sandbox.SetContentFile(content);
    sandbox.SetAuthenticateHandler([](Kits::GameKit::ViewController*, const Kits::GameKit::Error*) {});
    sandbox.Settle();
    LeaderboardView_GameCenter view("C", "c", "C", LeaderboardGlobality_Global, LeaderboardTimeSpan_AllTime);
    size_t entries = 0;
    auto finished = [&](LeaderboardErrorType, const ILeaderboardPage* page, LeaderboardDownloadStatus status)
    {
        if (status == LeaderboardDownload_Finished)
            entries = page->GetSize();
    };
    const ILeaderboardView::PageDelegate delegate(finished, &decltype(finished)::operator());
    for (auto _ : state)
    {
        view.LoadPage(1, 100, 0, delegate, true);
        sandbox.Settle();
    }
    if (entries != 100)
        state.SkipWithError("the page was not filled");
    sandbox.Reset();
    sandbox.SetContentFile("");
    Kits::SetSandboxFolders("", "");
    std::filesystem::remove_all(root);
}
BENCHMARK(AHundredEntryPageFromRequestToDelivery);
} // namespace
