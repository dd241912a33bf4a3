#include "engine/platform/kits/gamekit/game_kit.h"
#include "engine/platform/kits/gamekit/gamekit_sandbox.h"
#include "engine/platform/kits/gamekit/gamekit_test_support.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>

using namespace Plinth::Kits::GameKit;

// The network's completions run on its own thread, named so in a debugger, while the main thread
// goes on using the network; waiting for the worker needs no sleep.
TEST(GameKitWorker, CompletionsRunOnTheNetworksThreadBesideTheMainThread)
{
    Plinth::Testing::GameKitSandboxFixture sandbox(GAMEKIT_CONTENT_SOURCE);
    LocalPlayer::SetAuthenticateHandler([](ViewController*, const Error*) {});
    sandbox.Settle();
    ASSERT_TRUE(LocalPlayer::IsAuthenticated());

    std::atomic<int> onWorker{0};
    std::atomic<int> elsewhere{0};
    auto where = [&]
    {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        (std::string(name) == "GameKit" && Sandbox::Get().GetWorker().IsWorkerThread() ? onWorker : elsewhere)++;
    };
    for (int i = 0; i < 50; ++i)
    {
        Score score;
        score.category = "gc_classic_sprint";
        score.value = 100 + i;
        score.ReportScore([&](const Error*) { where(); });
        Leaderboard board;
        board.SetCategory("gc_classic_sprint");
        board.LoadScores([&](const Leaderboard::Answer*, const Error*) { where(); });
        LocalPlayer::LoadFriends([&](const std::vector<std::string>*, const Error*) { where(); });
        // The main thread reads the network while the worker writes it.
        EXPECT_GE(Sandbox::Get().GetState().friends.size(), 3u);
        EXPECT_TRUE(LocalPlayer::IsAuthenticated());
    }
    Sandbox::Get().GetWorker().WaitUntilIdle();
    EXPECT_EQ(onWorker.load(), 150);
    EXPECT_EQ(elsewhere.load(), 0);
    EXPECT_EQ(Sandbox::Get().GetState().scores.back().value, 149);
}
