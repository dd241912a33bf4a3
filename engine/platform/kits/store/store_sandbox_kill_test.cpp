// Nothing bought is lost: a child buys and finishes purchases through the sandbox and is killed at
// random moments between the player's "Yes" and the finish; after each kill "store.json" reads, and
// the next launch holds the one purchase not finished, once, without telling it twice.

#include "engine/core/test_child_process.h"
#include "engine/core/test_temp_folder.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/kits/store/payment_queue.h"
#include "engine/platform/kits/store/store_sandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/wait.h>

using namespace Plinth::Kits;
using Plinth::Testing::DrainSteps;
using Plinth::Testing::MonotonicMicroseconds;
using Plinth::Testing::StartChild;

namespace
{
// Counts transactions told rather than calls, so a total of zero shows that nothing at all was
// announced again.
struct Silent : IPaymentTransactionObserver
{
    void UpdatedTransactions(PaymentQueue&, const std::vector<PaymentTransaction*>& transactions) override
    {
        told += static_cast<int>(transactions.size());
    }
    void RestoreCompletedTransactionsFinished(PaymentQueue&) override {}
    void RestoreCompletedTransactionsFailed(PaymentQueue&, int) override {}
    int told = 0;
};
} // namespace

TEST(StoreSandboxKillTest, AKillBetweenYesAndFinishLosesNothing)
{
    Plinth::Testing::TempFolder documents("store-kill");
    const std::filesystem::path file = documents.Path() / "sandbox" / "store.json";
    // The fixed seed repeats the same run of delays, each from 0 to 5 ms, though scheduling still
    // moves the exact moment of a kill.
    std::mt19937 random(20261230u);
    std::uniform_int_distribution<int> delay(0, 5000);
    // Highest identifier reported so far. It carries over between rounds because every child works
    // on the same documents folder.
    long long reported = 0;
    for (int kill = 0; kill < 40; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int output = -1;
        const pid_t child = StartChild({STORE_SANDBOX_BUYER, documents.Path().string()}, output);
        ASSERT_GT(child, 0);
        std::string pending;
        long long last = reported;
        const int64_t deadline = MonotonicMicroseconds() + 20000000;
        while (last == reported && MonotonicMicroseconds() < deadline)
            DrainSteps(output, pending, last, MonotonicMicroseconds() + 10000);
        ASSERT_GT(last, reported) << "the buyer bought nothing";
        // Starts from a purchase just reported and keeps reading for the random delay, so the kill
        // can fall anywhere in the steps that follow.
        DrainSteps(output, pending, last, MonotonicMicroseconds() + delay(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the buyer ended by itself with status " << status;
        // Output written before the kill may still be unread. Without this last read, last could
        // lag behind and the identifier checks below would compare with an older purchase.
        DrainSteps(output, pending, last, MonotonicMicroseconds());
        close(output);

        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        StoreState state;
        // Parsed before this process loads the store, since loading puts an unreadable file aside
        // and starts empty, which would hide the damage.
        ASSERT_TRUE(ParseStoreState(text.str(), state)) << text.str();
        // At most the purchase bought last (reported or not yet) waits to be finished.
        ASSERT_LE(state.unfinished.size(), 1u);
        // If the buyer reported 1000000007, the saved counter must be at least 1000000008, or that
        // identifier could be handed out again.
        EXPECT_GT(static_cast<long long>(state.nextIdentifier), last);

        SetSandboxFolders(documents.Path().string(), documents.Path().string());
        StoreSandbox::Get().Reset();
        MainQueue::Get().Clear();
        Silent observer;
        PaymentQueue::DefaultQueue()->AddTransactionObserver(&observer);
        const std::vector<PaymentTransaction*> held = PaymentQueue::DefaultQueue()->Transactions();
        ASSERT_EQ(held.size(), state.unfinished.size());
        if (!held.empty())
        {
            // With 1000000007 reported last, 1000000007 was killed before its finish was saved,
            // and 1000000008 was saved but killed before its report could be read.
            const long long identifier = std::atoll(held[0]->TransactionIdentifier().c_str());
            EXPECT_TRUE(identifier == last || identifier == last + 1)
                << "held " << identifier << ", the buyer reported " << last;
            EXPECT_EQ(held[0]->State(), PaymentTransactionStatePurchased);
        }
        // Gives a wrongly posted notification its chance to arrive before the count is checked.
        PumpSandboxes();
        EXPECT_EQ(observer.told, 0);
        // The store keeps a bare pointer to the observer, which goes out of scope at the end of
        // this round.
        StoreSandbox::Get().Reset();
        SetSandboxFolders("", "");
        reported = last;
        // A failed EXPECT does not leave the loop by itself; stopping here keeps the first bad
        // round's files from confusing later ones.
        if (HasFailure())
            return;
    }
}
