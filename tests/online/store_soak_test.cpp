// The store opened from the play screen's gem bucket again and again, headless, against the
// loopback service, with a player's random taps over it: its page buttons, the pages beside the
// current one, the buy and information buttons, the dialog's buttons, and the sandbox store's
// question answered either way, before the store is closed. Each seed's soak must keep coming back
// to the play screen, reopen the store every round, never show a balance below nothing, and peak
// where a shorter soak of the same seed peaks once warmed up.

#include "engine/core/base64.h"
#include "tests/menu_soak_support.h"
#include "tests/online/program_peer_support.h"
#include "tests/workspace_layout.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr int c_frames = 2100;
constexpr int c_warmFrames = 700;
constexpr int c_round = 280;

constexpr WorkspaceLayout c_layout = c_displayLayouts[1];

std::string At(int x, int y)
{
    return c_layout.At(static_cast<float>(x), static_cast<float>(y));
}

std::string RandomTimeline(uint32_t seed, size_t& rounds)
{
    rounds = 0;
    std::mt19937 random(seed);
    SoakTimeline timeline;
    const auto tap = [&timeline](int frame, int x, int y) { timeline.Tap(frame, At(x, y)); };
    // The store's energy, coin and gem pages (its top bar keeps to the display's left edge, 44
    // points left of the workspace's); the pages to the left and right of the current one;
    // the dialog's corner button; the top, bottom and large products' information buttons, whose
    // description closes with its OK; then the top, bottom and large products' buy buttons, which
    // may bring up the sandbox store's question and then a dialog.
    const std::pair<int, int> targets[] = {{10, 20},   {108, 20},  {206, 20},  {-20, 150},
                                           {500, 150}, {386, 56},  {215, 100}, {215, 215},
                                           {443, 100}, {156, 162}, {156, 277}, {356, 272}};
    constexpr size_t c_firstInfo = 6;
    constexpr size_t c_firstBuy = 9;
    // The dialog's OK (or YES, or TRY AGAIN!) and CANCEL, which fall between the products when no
    // dialog shows.
    const std::pair<int, int> answers[] = {{240, 212}, {240, 254}};
    // The title, then the classic badge: the play screen with its buckets.
    tap(250, 150, 160);
    tap(320, 380, 150);
    for (int start = 400; start + c_round < c_frames; start += c_round)
    {
        ++rounds;
        tap(start, 298, 20);
        int frame = start + 40;
        // A buy and its answers take up to 90 frames, which end before the way out begins: a tap
        // after the store has closed would fall on the play screen's PLAY.
        while (frame + 90 < start + c_round - 80)
        {
            const size_t index = random() % std::size(targets);
            tap(frame, targets[index].first, targets[index].second);
            if (index >= c_firstBuy)
            {
                // The sandbox asks once the service has the order; with no question the answer is
                // logged and ignored.
                timeline.Answer(frame + 50, static_cast<int>(random() % 2));
                frame += 70;
            }
            if (index >= c_firstInfo)
            {
                const auto& answer = index < c_firstBuy ? answers[0] : answers[random() % std::size(answers)];
                frame += 20;
                tap(frame, answer.first, answer.second);
            }
            frame += 12 + static_cast<int>(random() % 14);
        }
        // Out: any question of the sandbox declined, the dialog's CANCEL and OK, and the store's
        // cross.
        timeline.Answer(start + c_round - 80, 0);
        tap(start + c_round - 65, 240, 254);
        tap(start + c_round - 45, 240, 212);
        tap(start + c_round - 25, 454, 64);
    }
    return timeline.Text();
}

// The sandbox store's receipt of a fresh folder's first purchase, when it is the product's.
std::string FirstReceipt(const std::string& product)
{
    const std::string receipt =
        R"({"inApp":[{"productIdentifier":")" + product +
        R"(","quantity":1,"transactionIdentifier":"1000000001"}],"receipt":"sandbox"})";
    std::string encoded(Plinth::Base64::GetRequiredEncodeBufferSize(receipt.size()), '\0');
    Plinth::Base64::Encode(reinterpret_cast<const unsigned char*>(receipt.data()), receipt.size(),
                           encoded.data(), encoded.size());
    encoded.resize(encoded.find('\0'));
    return encoded;
}

class StoreSoak : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(StoreSoak, VisitsKeepComingBackWithNoBalanceBelowNothingAndHoldTheirSize)
{
#if defined(__SANITIZE_THREAD__)
    // The same lock-order inversion between the display's lock and the fonts' as the program's
    // store road: it runs in the other builds only.
    GTEST_SKIP() << "known lock-order inversion between the display and the fonts";
#endif
    const uint32_t seed = GetParam();
    const fs::path folder = SoakFolder("grave_runner_store_soak", seed);
    size_t rounds = 0;
    std::ofstream(folder / "timeline.txt") << RandomTimeline(seed, rounds);
    std::ofstream(folder / "sandbox.json") << R"({"store": {"purchase": "ask"}})";
    Peers::OnlinePeer peer(
        PeerOptions(folder, fs::path(PLINTH_SOURCE_DIR) / "content/aerie"));
    ASSERT_TRUE(peer.IsReady()) << peer.Error();
    // Whichever gem pack a run buys first is paid for, so that the gems it brings are then spent.
    peer.IssueReceipts({FirstReceipt("gems_small"), FirstReceipt("gems_medium"), FirstReceipt("gems_large")});
    KeepSanitizerQuarantineSmall();

    // Its runs draw their pixels: a purchase waits for the service's answer, which comes in the
    // machine's time while the taps are placed by frame, and a run that skipped them went through
    // its frames so fast on a loaded machine that an answer came after the round's way out had begun.
    const std::vector<std::string> online = {"--universe", peer.UniverseUrl(), "--platform-sandbox",
                                             (folder / "sandbox.json").string()};
    const SoakRuns soak = RunSoak(folder, "568x320", c_warmFrames, c_frames, false, online, Pixels::Drawn);
    ASSERT_EQ(soak.status, 0) << soak.log;
    const std::string& trace = soak.trace;
    EXPECT_GE(rounds, 6u);
    EXPECT_EQ(Count(trace, " show Store\n"), rounds) << trace;
    EXPECT_EQ(Count(trace, " remove Store\n"), rounds) << trace;
    // The taps reached the products and the sandbox store's question.
    EXPECT_GE(Count(trace, " callback Buy"), 1u) << trace;
    EXPECT_GE(Count(soak.log, " Gem Pack for $"), 1u) << soak.log;
    // No balance below nothing in the account the game keeps at the service.
    const std::string account = GuestAccount(soak.log);
    ASSERT_FALSE(account.empty()) << soak.log;
    const Json::Value bank = peer.Account(account)["userData"]["bank"];
    for (const char* currency : {"gems", "coins"})
        EXPECT_GE(bank[currency]["qty"].asDouble(), 0.0) << currency << " " << bank.toStyledString();
    EXPECT_TRUE(SizeHolds(soak));
    if (!HasFailure())
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Seeds, StoreSoak, ::testing::Values(7u, 2026u, 90210u));
} // namespace
