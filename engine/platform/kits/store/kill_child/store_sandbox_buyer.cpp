// A child program of the store sandbox's kill test: buys one product after another with the
// sandbox answering "buy", printing each transaction's identifier once it is bought, then
// finishing it; what an earlier run left unfinished it finishes first. The test kills it at random moments and reads what it left.
//
// Usage: store_sandbox_buyer DOCUMENTS_FOLDER

#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/kits/store/payment_queue.h"
#include "engine/platform/kits/store/store_sandbox.h"

#include <cstdio>

using namespace Plinth::Kits;

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: store_sandbox_buyer DOCUMENTS_FOLDER\n");
        return 2;
    }
    SetSandboxFolders(argv[1], argv[1]);
    StoreSandbox::Get().SetProducts({{"gems_100", "100 Gems", 0.99, "en_US", true}});
    StoreAnswers answers;
    answers.purchase = "buy";
    StoreSandbox::Get().SetAnswers(answers);
    PaymentQueue* queue = PaymentQueue::DefaultQueue();
    // What the last run bought and did not finish is settled first, as the game would.
    for (PaymentTransaction* transaction : queue->Transactions())
        queue->FinishTransaction(transaction);
    for (;;)
    {
        queue->AddPayment({"gems_100", 1});
        PaymentTransaction* bought = nullptr;
        while (bought == nullptr)
        {
            PumpSandboxes();
            for (PaymentTransaction* transaction : queue->Transactions())
            {
                if (transaction->State() == PaymentTransactionStatePurchased)
                    bought = transaction;
            }
        }
        std::printf("%s\n", bought->TransactionIdentifier().c_str());
        std::fflush(stdout);
        queue->FinishTransaction(bought);
        PumpSandboxes();
    }
}
