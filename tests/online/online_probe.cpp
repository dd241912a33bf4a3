// online-probe: the online client over the Linux platform, driven from the command line, for the
// wire and kill tests and for looking at a service by hand.
//
//   online-probe [options] call SERVICE METHOD PARAMS   the result as JSON (PARAMS: a JSON array)
//   online-probe [options] time                         the server time once fetched
//   online-probe [options] kill-loop                    settings, error log and time file saved
//                                                       again and again, "confirmed <n>" after each
//   online-probe [options] log-kill-loop                a transaction log loaded, then a batch added
//                                                       and the log saved again and again,
//                                                       "confirmed <clock>" after each save
//   online-probe [options] txn-loop                     one user's coins and magnets raised by one
//                                                       in a batch again and again, "balance <n>" at
//                                                       the start and after each batch
//   online-probe [options] guest                        the one user (made on first use) logs in
//                                                       as a guest; prints the service's id for it
//   online-probe [options] applications                 the applications list the service keeps,
//                                                       as JSON, asked for as the one user
//   online-probe [options] static-data                  initialises, hands each announcement to the
//                                                       static data and pumps until it ends; prints
//                                                       "applied <set hash> <kinds...>" for each set
//                                                       applied and "hash <set hash>" at the end;
//                                                       exits 1 when no set was applied
//   online-probe [options] static-data-loop             the announcements handed over in turn again
//                                                       and again, "applied ..." after each set
//   online-probe [options] game-update                  asks whether the build needs an update; prints
//                                                       the service's status number
//   online-probe [options] support-upload               sends the support snapshot to --support-url
//                                                       under --support-salt (64 hex digits); prints
//                                                       the hash, exits 1 when nothing was sent
//   online-probe [options] pass                         the one user's pass, in hex; --profile JSON
//                                                       first gives the user its account profile (the
//                                                       keys among it) as a synchronisation would
//   online-probe [options] sync                         one forced synchronisation of the one user
//                                                       (a guest login first when it has no token);
//                                                       exits 1 with the message when it fails
//   online-probe [options] sync-rounds                  round after round, one transaction adds a
//                                                       coin and pushes the round's number onto
//                                                       "save" "rounds", "round <n>" after each;
//                                                       a forced synchronisation every fifth round;
//                                                       resumes after the highest round it finds
//   online-probe [options] fetch URL DEST               the file at URL fetched in chunks into DEST
//                                                       below the storage, taking up a transfer an
//                                                       earlier run left; exits 0 once the file is
//                                                       whole, 1 with the error's code and message
//   online-probe [options] sync-drain                   forced synchronisations until the log is
//                                                       empty; then "coins <n> rounds <json>"
//   online-probe [options] purchase-loop                real-money purchases of "gem_pack_small"
//                                                       one after another, the probe playing the
//                                                       platform store: it pays each order with the
//                                                       receipt "receipt-<order id>", printing
//                                                       "paid <order id>" once it is stored
//   online-probe [options] purchase-drain               the periodic finish until no order waits,
//                                                       then synchronisations until the log is
//                                                       empty; then "gems <n>"
//   online-probe [options] state                        one synchronisation of the one user, then
//                                                       what the client's own systems hold for it:
//                                                       "item <id> <count>" for each inventory entry,
//                                                       "achievement <id> <progress> <max>" for each
//                                                       achievement, "purchases <pending> <orders>"
//                                                       and "order <item> <status>" for each order
// Options: --universe URL, --storage DIR, --game-family NAME, --build-id ID,
//          --static-data-key MODULUS:EXPONENT (hex), --connectivity N (0 none, 1 Wi-Fi, 2 mobile),
//          --offline DIR (the shipped offline set), --static-data-version V,
//          --announce HASH URL TABLE (TABLE: the hash table as JSON; repeatable),
//          --file-counts FILE (at the end, the files committed and the fsync calls made on the
//          client's thread and on the flusher: "commits <n> closing-thread-syncs <n> flusher-syncs <n>").
// Exit status: 0 done, 1 the call or fetch failed (why on the error stream), 2 bad usage.

#include "engine/platform/key_store.h"
#include "online/adapters/platform/aerie_platform.h"
#include "online/client/applications.h"
#include "online/client/client.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/core/log.h"
#include "online/client/crypto/rsa.h"
#include "online/client/download_manager.h"
#include "online/client/state/state_test_fixture.h"
#include "online/client/store/purchase_system.h"
#include "online/client/downloads/incremental_download_manager.h"
#include "online/client/files/json_file.h"
#include "online/client/state/error.h"
#include "online/client/state/static_data_systems.h"
#include "online/client/state/user_state.h"
#include "online/client/error_log.h"
#include "online/client/json/istring.h"
#include "online/client/net/server_time.h"
#include "online/client/state/record_transactions.h"
#include "online/client/state/transaction_batch.h"
#include "online/client/state/transaction_log.h"
#include "online/client/transport/authentication.h"
#include "online/client/static_data.h"
#include "online/client/transport/service_call.h"
#include "online/client/user/user.h"
#include "online/client/net/request_queue.h"
#include "online/client/pass_link.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Aerie::StrongPtr;

constexpr int c_usage = 2;
constexpr int c_failed = 1;
constexpr auto c_callDeadline = std::chrono::seconds(90);

// The Linux platform, with the connectivity the command line asks for.
class ProbePlatform : public Plinth::Aerie_Platform
{
public:
    ProbePlatform(const Options& options, int connectivity)
        : Plinth::Aerie_Platform(options)
        , m_connectivity(connectivity)
    {
    }
    bool IsInternetAvailable() override
    {
        return m_connectivity < 0 ? Plinth::Aerie_Platform::IsInternetAvailable() : m_connectivity > 0;
    }
    int32_t GetConnectivityStatus() override
    {
        return m_connectivity < 0 ? Plinth::Aerie_Platform::GetConnectivityStatus() : m_connectivity;
    }

private:
    int m_connectivity;
};

std::string Text(const Aerie::IValue* value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value->ToString());
    return text->GetString();
}

class CallWaiter : public Aerie::RefCounted
{
public:
    void OnDone(Aerie::ServiceCall&, Aerie::IValue* error, Aerie::IValue* result)
    {
        m_done = true;
        m_failed = !error->IsNull();
        m_text = Text(m_failed ? error : result);
    }
    bool m_done = false;
    bool m_failed = false;
    std::string m_text;
};

int Usage(const char* why)
{
    std::fprintf(stderr, "online-probe: %s\n"
                         "usage: online-probe [--universe URL] [--storage DIR] [--game-family NAME] [--build-id ID]\n"
                         "                    [--static-data-key M:E] [--connectivity N]\n"
                         "                    [--offline DIR] [--static-data-version V] [--announce HASH URL TABLE]...\n"
                         "                    call SERVICE METHOD PARAMS | time | kill-loop | log-kill-loop\n"
                         "                    | txn-loop | guest | applications | static-data | static-data-loop\n"
                         "                    | game-update | support-upload | pass | sync | sync-rounds | sync-drain\n"
                         "                    | purchase-loop | purchase-drain\n"
                         "                    [--support-url URL --support-salt HEX] [--profile JSON] [--file-counts FILE]\n",
                 why);
    return c_usage;
}

void Pump(Aerie::Client& client)
{
    client.Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int Call(Aerie::Client& client, const std::vector<std::string>& words)
{
    Aerie::ServiceCall call(words[1].c_str(), words[2].c_str());
    Aerie::JsonValue params;
    if (!params.Parse(words[3].c_str()) || !params.IsArray())
        return Usage("PARAMS must be a JSON array");
    call.GetParams().Assign(params);
    StrongPtr<CallWaiter> waiter(new CallWaiter());
    call.Dispatch(&client, waiter.Get(), &CallWaiter::OnDone, nullptr, 0, 2);
    const auto deadline = std::chrono::steady_clock::now() + c_callDeadline;
    while (!waiter->m_done && std::chrono::steady_clock::now() < deadline)
        Pump(client);
    if (!waiter->m_done)
    {
        std::fprintf(stderr, "no answer\n");
        return c_failed;
    }
    if (waiter->m_failed)
    {
        std::fprintf(stderr, "%s\n", waiter->m_text.c_str());
        return c_failed;
    }
    std::printf("%s\n", waiter->m_text.c_str());
    return 0;
}

int Time(Aerie::Client& client)
{
    client.Initialise();
    Aerie::ServerTime* clock = client.GetServerTimeSystem();
    const auto deadline = std::chrono::steady_clock::now() + c_callDeadline;
    while (clock != nullptr && !clock->IsValid() && std::chrono::steady_clock::now() < deadline)
        Pump(client);
    if (clock == nullptr || !clock->IsValid())
    {
        std::fprintf(stderr, "the server time could not be fetched\n");
        return c_failed;
    }
    std::printf("%u\n", client.GetServerTime());
    return 0;
}

// Never returns by itself: the kill test ends it.
int KillLoop(Aerie::Client& client, const std::string& universe)
{
    StrongPtr<Aerie::EncryptedJsonFile> timeFile =
        client.CreateJsonFile(client.GetStoragePath("Time.json").c_str());
    for (unsigned long n = 1;; ++n)
    {
        const std::string buildId = "kill-" + std::to_string(n);
        Aerie::ClientSettings settings;
        settings.m_universe = universe.c_str();
        settings.m_buildId = buildId.c_str();
        if (!client.ApplySettings(settings))
        {
            std::fprintf(stderr, "the settings were not saved\n");
            return c_failed;
        }
        client.GetErrorLog()->Log("kill-loop step %lu", n);
        Aerie::WriteTimeData(timeFile->GetDataObject(), static_cast<uint32_t>(n), -static_cast<int32_t>(n % 1000));
        if (!timeFile->Save())
        {
            std::fprintf(stderr, "the time file was not saved\n");
            return c_failed;
        }
        std::printf("confirmed %lu\n", n);
        std::fflush(stdout);
    }
}

// Never returns by itself either. Each batch holds one "bank" operation whose amount is its clock,
// so the kill test can tell every batch it finds apart; the log keeps the last 20 batches, as if
// the service had confirmed the older ones, so that each save stays small.
int LogKillLoop(Aerie::Client& client)
{
    const std::string path = client.GetUserFilePath("UserTransactions.json", "kill-user");
    StrongPtr<Aerie::TransactionLog> log = new Aerie::TransactionLog(&client, path.c_str());
    if (!log->Load())
    {
        std::fprintf(stderr, "the transaction log was not loaded\n");
        return c_failed;
    }
    constexpr uint32_t c_kept = 20;
    for (;;)
    {
        const uint32_t clock = log->GetClock();
        StrongPtr<Aerie::TransactionBatch> batch = new Aerie::TransactionBatch(&client, false);
        StrongPtr<Aerie::BankTransaction> bank = new Aerie::BankTransaction(&client);
        bank->Set("add", "gold", static_cast<double>(clock));
        batch->AddTransaction(bank.Get());
        log->Add(batch.Get());
        if (clock > c_kept)
            log->AcknowledgeClock(clock - c_kept + 1);
        if (!log->Save())
        {
            std::fprintf(stderr, "the transaction log was not saved\n");
            return c_failed;
        }
        std::printf("confirmed %u\n", clock);
        std::fflush(stdout);
    }
}

int PrintBalance(Aerie::User& user)
{
    std::vector<std::string> path{"bank", "coins", "qty"};
    Aerie::IValue* coins = Aerie::FindValuePath(&user.GetWorkingData(), path, path.size());
    std::printf("balance %d\n", coins ? coins->AsInt() : 0);
    return std::fflush(stdout);
}

// Never returns by itself: the kill test ends it. The short pause keeps the log, which no
// synchronisation ever empties here, from growing past what a few hundred restarts need.
int TransactionLoop(Aerie::Client& client)
{
    StrongPtr<Aerie::User> user(new Aerie::User(&client, "probe-user"));
    PrintBalance(*user);
    for (;;)
    {
        user->BeginTransaction();
        StrongPtr<Aerie::BankTransaction> coins(new Aerie::BankTransaction(&client));
        coins->Set("add", "coins", 1);
        user->AddTransaction(coins.Get(), false);
        StrongPtr<Aerie::InventoryTransaction> magnet(new Aerie::InventoryTransaction(&client));
        magnet->Set("add", "magnet", 1);
        user->AddTransaction(magnet.Get(), false);
        user->EndTransaction();
        PrintBalance(*user);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// The probe's one user: the first the user list names, else a new one.
StrongPtr<Aerie::User> ProbeUser(Aerie::Client& client)
{
    Aerie::JsonFile* list = client.GetUserListFile();
    Aerie::IValue& data = list->GetData();
    for (uint32_t i = 0; data.IsObject() && i < data.Size(); ++i)
    {
        Aerie::IValue* entry = data.GetMemberAt(i);
        Aerie::IValue* name = data.GetMemberName(i);
        if (entry->IsObject() && name != nullptr && name->IsString())
        {
            StrongPtr<Aerie::User> user = client.FindUser(name->AsString(""), nullptr, nullptr);
            if (user)
                return user;
        }
    }
    return client.CreateUser(nullptr);
}

// A guest login for the user; the request when it succeeded, else null (why on the error stream).
StrongPtr<Aerie::AuthenticationRequest> GuestLogin(Aerie::Client& client, Aerie::User& user)
{
    StrongPtr<Aerie::AuthenticationRequest> request = client.GetAuthenticationSystem()->CreateGuestLogin(&user);
    if (!request)
        return {};
    request->Start();
    const auto deadline = std::chrono::steady_clock::now() + c_callDeadline;
    while (request->GetState() == Aerie::AuthenticationState_Running && std::chrono::steady_clock::now() < deadline)
        Pump(client);
    if (request->GetState() != Aerie::AuthenticationState_Succeeded)
    {
        const char* why = request->GetResultString("error");
        std::fprintf(stderr, "the guest login failed: %s\n", why != nullptr ? why : "no reason given");
        return {};
    }
    return request;
}

int Guest(Aerie::Client& client)
{
    client.Initialise();
    StrongPtr<Aerie::User> user = ProbeUser(client);
    StrongPtr<Aerie::AuthenticationRequest> login = GuestLogin(client, *user);
    const char* id = login ? login->GetResultString("id") : nullptr;
    if (id == nullptr)
        return c_failed;
    client.SetActiveUser(client.FindUser(id, nullptr, nullptr).Get());
    std::printf("%s\n", id);
    return 0;
}

class ListWaiter : public Aerie::IApplicationListener
{
public:
    void OnApplicationListUpdated(Aerie::Error* error, Aerie::ApplicationSystem*) override
    {
        m_done = true;
        m_error = error != nullptr ? error->GetMessage() : "";
        m_failed = error != nullptr;
    }
    bool m_done = false;
    bool m_failed = false;
    std::string m_error;
};

int Applications(Aerie::Client& client)
{
    client.Initialise();
    StrongPtr<Aerie::User> user = ProbeUser(client);
    if (!user->IsAuthenticated())
    {
        StrongPtr<Aerie::AuthenticationRequest> login = GuestLogin(client, *user);
        const char* id = login ? login->GetResultString("id") : nullptr;
        user = id != nullptr ? client.FindUser(id, nullptr, nullptr) : StrongPtr<Aerie::User>();
        if (!user)
            return c_failed;
    }
    client.SetActiveUser(user.Get());
    Aerie::ApplicationSystem* applications = client.GetApplicationSystem();
    StrongPtr<ListWaiter> waiter(new ListWaiter());
    applications->AddListener(waiter.Get());
    applications->UpdateApplicationList();
    const auto deadline = std::chrono::steady_clock::now() + c_callDeadline;
    while (!waiter->m_done && std::chrono::steady_clock::now() < deadline)
        Pump(client);
    applications->RemoveListener(waiter.Get());
    if (!waiter->m_done || waiter->m_failed)
    {
        std::fprintf(stderr, "the applications list was not fetched: %s\n",
                     waiter->m_done ? waiter->m_error.c_str() : "no answer");
        return c_failed;
    }
    std::printf("%s\n", Text(&applications->GetFile()->GetData()).c_str());
    return 0;
}

// The end of each synchronisation the user reports.
class SyncWaiter : public Aerie::IUserListener
{
public:
    void OnSynchronize(Aerie::User*, int32_t error, const char* message) override
    {
        ++m_heard;
        m_error = error;
        m_message = message != nullptr ? message : "";
    }
    int m_heard = 0;
    int32_t m_error = -1;
    std::string m_message;
};

// The probe's user with a token: a guest login gives it one when it has none.
StrongPtr<Aerie::User> AccountUser(Aerie::Client& client)
{
    StrongPtr<Aerie::User> user = ProbeUser(client);
    if (!user->IsAuthenticated())
    {
        StrongPtr<Aerie::AuthenticationRequest> login = GuestLogin(client, *user);
        const char* id = login ? login->GetResultString("id") : nullptr;
        user = id != nullptr ? client.FindUser(id, nullptr, nullptr) : StrongPtr<Aerie::User>();
    }
    if (user)
        client.SetActiveUser(user.Get());
    return user;
}

// One forced synchronisation, and any that follows it at once; false when the last one failed.
bool SyncOnce(Aerie::Client& client, Aerie::User& user, std::string& why)
{
    StrongPtr<SyncWaiter> waiter(new SyncWaiter());
    user.AddListener(waiter.Get());
    user.Synchronize(true);
    const auto deadline = std::chrono::steady_clock::now() + c_callDeadline;
    while ((waiter->m_heard == 0 || user.IsBusy() || user.IsSyncInFlight()) &&
           std::chrono::steady_clock::now() < deadline)
        Pump(client);
    user.RemoveListener(waiter.Get());
    why = waiter->m_heard == 0 ? "no answer" : waiter->m_message;
    return waiter->m_heard > 0 && waiter->m_error == 0;
}

// The user's "save", once the static data that defines it is there; a synchronisation brings a
// set that a kill interrupted.
StrongPtr<Aerie::CloudObject> SaveObject(Aerie::Client& client, Aerie::User& user)
{
    const auto deadline = std::chrono::steady_clock::now() + c_callDeadline;
    StrongPtr<Aerie::UserCloudObjects> objects = client.GetCloudObjectSystem()->GetUserObjects(&user);
    for (;;)
    {
        StrongPtr<Aerie::CloudObject> save = objects->GetUserObject("save");
        if (save || std::chrono::steady_clock::now() > deadline)
            return save;
        if (!client.GetStaticData()->IsUpdatePending() && !client.GetDownloadManager()->IsBusy() &&
            !user.IsBusy())
            user.Synchronize(true);
        Pump(client);
    }
}

uint32_t HighestRound(Aerie::CloudObject& save)
{
    StrongPtr<Aerie::IValue> value = StrongPtr<Aerie::IValue>::Adopt(save.GetValue());
    Aerie::IValue* rounds = value->IsObject() && value->HasMember("rounds") ? value->GetMember("rounds") : nullptr;
    uint32_t highest = 0;
    for (uint32_t i = 0; rounds != nullptr && rounds->IsArray() && i < rounds->Size(); ++i)
        highest = std::max(highest, rounds->GetAt(i)->AsUInt());
    return highest;
}

// The one user after one forced synchronisation; null, with why on the error stream, when it failed.
StrongPtr<Aerie::User> SyncedUser(Aerie::Client& client)
{
    client.Initialise();
    StrongPtr<Aerie::User> user = AccountUser(client);
    if (!user)
        return user;
    std::string why;
    if (!SyncOnce(client, *user, why))
    {
        std::fprintf(stderr, "%s\n", why.c_str());
        return {};
    }
    return user;
}

int Sync(Aerie::Client& client)
{
    return SyncedUser(client) ? 0 : c_failed;
}

// Never returns by itself: the kill test ends it.
int SyncRounds(Aerie::Client& client)
{
    client.Initialise();
    StrongPtr<Aerie::User> user = AccountUser(client);
    StrongPtr<Aerie::CloudObject> save = user ? SaveObject(client, *user) : StrongPtr<Aerie::CloudObject>();
    if (!save)
    {
        std::fprintf(stderr, "no \"save\" object\n");
        return c_failed;
    }
    std::string why;
    for (uint32_t round = HighestRound(*save) + 1;; ++round)
    {
        user->BeginTransaction();
        StrongPtr<Aerie::BankTransaction> coin(new Aerie::BankTransaction(&client));
        coin->Set("add", "coins", 1);
        user->AddTransaction(coin.Get(), false);
        StrongPtr<Aerie::IValue> value = StrongPtr<Aerie::IValue>::Adopt(save->GetValue());
        Aerie::IValue* rounds = value->IsObject() && value->HasMember("rounds") ? value->GetMember("rounds") : nullptr;
        if (rounds == nullptr || !save->Atomic(rounds, Aerie::CLOUDOPERATION_ARRAY_PUSH_BACK, round))
        {
            std::fprintf(stderr, "round %u could not be pushed\n", round);
            return c_failed;
        }
        user->EndTransaction();
        std::printf("round %u\n", round);
        std::fflush(stdout);
        if (round % 5 == 0)
            SyncOnce(client, *user, why);
        else
            Pump(client);
    }
}

// Plays the platform store: keeps the order it is to take payment for.
class ProbeStore : public Aerie::IPurchaseListener
{
public:
    void OnInvokePlatformPurchase(Aerie::IPurchase* order) override { m_toPay = order; }
    void OnPurchaseEndFlow(Aerie::IPurchase*) override { m_ended = true; }
    StrongPtr<Aerie::IPurchase> m_toPay;
    bool m_ended = false;
};

struct ProbePurchases
{
    // The client's own purchases over the test catalogue; the client's update pumps them.
    explicit ProbePurchases(Aerie::Client& client) : m_client(client), m_services(&client)
    {
        m_system = client.GetPurchaseSystem();
        m_system->SetStateServices(&m_services);
        m_store = new ProbeStore;
        m_system->AddListener(m_store.Get());
        m_system->EnableUnsolicitedCallbacks();
        m_system->Load();
    }
    ~ProbePurchases() { m_system->SetStateServices(m_client.GetStateServices()); }
    Aerie::Client& m_client;
    Aerie::Testing::StateServices m_services;
    StrongPtr<Aerie::PurchaseSystem> m_system;
    StrongPtr<ProbeStore> m_store;
};

// Never returns by itself: the kill test ends it.
int PurchaseLoop(Aerie::Client& client)
{
    client.Initialise();
    // Before any update: the orders are read again over the test catalogue before the client's
    // purchases start finishing them.
    ProbePurchases purchases(client);
    StrongPtr<Aerie::User> user = AccountUser(client);
    if (!user)
        return c_failed;
    Aerie::CatalogueItem* gems = purchases.m_services.GetCatalogue()->FindItem("gem_pack_small");
    StrongPtr<Aerie::IPaymentMethod> real = StrongPtr<Aerie::IPaymentMethod>::Adopt(gems->GetPaymentMethod(0));
    for (;;)
    {
        // Between one order's end and the next order: the client's update would otherwise always
        // find an order in flow and never finish the orders a kill left waiting.
        purchases.m_system->Update();
        ProbeStore& store = *purchases.m_store;
        if (store.m_toPay)
        {
            StrongPtr<Aerie::IPurchase> order = std::move(store.m_toPay);
            std::string id = order->GetOrderId();
            id.erase(std::remove(id.begin(), id.end(), '"'), id.end());
            const std::string receipt = "receipt-" + id;
            purchases.m_system->FinishPurchase(order.Get(), "appstore", ("tx-" + id).c_str(), receipt.c_str());
            // The receipt is in the file now: from here on the order is the client's to finish.
            std::printf("paid %s\n", id.c_str());
            std::fflush(stdout);
        }
        else if (!purchases.m_system->GetOrderInFlow())
        {
            StrongPtr<Aerie::PurchaseDeliverables> preview = StrongPtr<Aerie::PurchaseDeliverables>::Adopt(
                purchases.m_system->CreateDeliverables(user.Get(), gems));
            StrongPtr<Aerie::IPurchase> order =
                StrongPtr<Aerie::IPurchase>::Adopt(purchases.m_system->Purchase(preview.Get(), real.Get()));
            (void)order;
        }
        Pump(client);
    }
}

int PurchaseDrain(Aerie::Client& client)
{
    client.Initialise();
    // Before any update: the orders are read again over the test catalogue before the client's
    // purchases start finishing them.
    ProbePurchases purchases(client);
    StrongPtr<Aerie::User> user = AccountUser(client);
    if (!user)
        return c_failed;
    // Generous: under the thread sanitizer on a busy machine the finishes, five seconds apart, have
    // taken most of two minutes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (purchases.m_system->GetPendingPurchaseCount() > 0 && std::chrono::steady_clock::now() < deadline)
    {
        Pump(client);
    }
    if (purchases.m_system->GetPendingPurchaseCount() > 0)
    {
        // On the standard output, which the kill test shows when the drain fails.
        std::printf("%d orders still wait\n", purchases.m_system->GetPendingPurchaseCount());
        return c_failed;
    }
    std::string why;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        if (!SyncOnce(client, *user, why))
            continue;
        if (user->GetTransactionLog()->GetBatches().empty())
        {
            std::printf("gems %d\n", purchases.m_services.GetUserInventory(user.Get())->GetCount("gem_pack_small"));
            return 0;
        }
    }
    std::fprintf(stderr, "%s\n", why.c_str());
    return c_failed;
}

// What the client's own inventory, achievement and purchase systems hold for the one user.
int State(Aerie::Client& client)
{
    StrongPtr<Aerie::User> user = SyncedUser(client);
    if (!user)
        return c_failed;
    // The sync may have announced a newer set of static data.
    const auto deadline = std::chrono::steady_clock::now() + c_callDeadline;
    while ((client.GetStaticData()->IsUpdatePending() || client.GetDownloadManager()->IsBusy()) &&
           std::chrono::steady_clock::now() < deadline)
        Pump(client);
    const StrongPtr<Aerie::UserInventory> inventory =
        StrongPtr<Aerie::UserInventory>::Adopt(client.GetInventorySystem()->GetUserInventory(user.Get()));
    for (int32_t i = 0; i < inventory->GetItemCount(); ++i)
    {
        const char* id = inventory->GetItemId(i);
        if (id != nullptr)
            std::printf("item %s %d\n", id, inventory->GetCount(id));
    }
    Aerie::AchievementSystem& achievements = *client.GetAchievementSystem();
    const StrongPtr<Aerie::UserAchievements> progress =
        StrongPtr<Aerie::UserAchievements>::Adopt(achievements.GetUserAchievements(user.Get()));
    for (int32_t i = 0; i < achievements.GetAchievementCount(); ++i)
    {
        const StrongPtr<Aerie::IAchievement> achievement =
            StrongPtr<Aerie::IAchievement>::Adopt(achievements.GetAchievement(i));
        std::printf("achievement %s %d %d\n", achievement->GetId(), progress->GetProgress(achievement.Get()),
                    achievement->GetMaxProgress());
    }
    const StrongPtr<Aerie::PurchaseSystem> purchases = client.GetPurchaseSystem();
    const std::vector<Aerie::PurchaseOrder*> orders = purchases->GetOrders();
    std::printf("purchases %d %zu\n", purchases->GetPendingPurchaseCount(), orders.size());
    for (Aerie::PurchaseOrder* order : orders)
        std::printf("order %s %s\n", order->GetItemReferenceId().c_str(), order->GetStatus().c_str());
    return 0;
}

int SyncDrain(Aerie::Client& client)
{
    client.Initialise();
    StrongPtr<Aerie::User> user = AccountUser(client);
    StrongPtr<Aerie::CloudObject> save = user ? SaveObject(client, *user) : StrongPtr<Aerie::CloudObject>();
    if (!save)
        return c_failed;
    std::string why;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        if (!SyncOnce(client, *user, why))
            continue;
        if (user->GetTransactionLog()->GetBatches().empty())
        {
            std::vector<std::string> path{"bank", "coins", "qty"};
            Aerie::IValue* coins = Aerie::FindValuePath(&user->GetWorkingData(), path, path.size());
            StrongPtr<Aerie::IValue> value = StrongPtr<Aerie::IValue>::Adopt(save->GetValue());
            std::printf("coins %d rounds %s\n", coins ? coins->AsInt() : 0,
                        Text(value->IsObject() ? value->GetMember("rounds") : value.Get()).c_str());
            return 0;
        }
    }
    std::fprintf(stderr, "the log did not empty: %s\n", why.c_str());
    return c_failed;
}

struct Announcement
{
    std::string m_hash;
    std::string m_url;
    std::string m_table;
};

// Every set applied is printed with the kinds the dispatch handed over, in their order.
class AppliedSets
{
public:
    explicit AppliedSets(Aerie::Client& client)
        : m_client(client)
    {
        static const char* const c_kinds[Aerie::STATICDATASTEP_COUNT] = {
            "Actions",    "ObjectSets",   "Items PaymentProviders ItemGroups",
            "Achievements", "Challenges", "Currencies",
            "Leaderboards", "CloudObjects", "Settings",
            "System",     "OtaPackages"};
        for (int32_t step = 0; step < Aerie::STATICDATASTEP_COUNT; ++step)
            client.SetStaticDataApplier(step, [this, step](Aerie::IValue* const*, uint32_t) {
                m_kinds += std::string(" ") + c_kinds[step];
                m_dispatched = true;
            });
    }
    // After whatever may have applied a set.
    void Print()
    {
        if (!m_dispatched)
            return;
        std::printf("applied %s%s\n", m_client.GetStaticData()->GetCurrentHash().c_str(), m_kinds.c_str());
        std::fflush(stdout);
        m_kinds.clear();
        m_dispatched = false;
        ++m_count;
    }
    int Count() const { return m_count; }

private:
    Aerie::Client& m_client;
    std::string m_kinds;
    bool m_dispatched = false;
    int m_count = 0;
};

bool Announce(Aerie::Client& client, const Announcement& announcement, AppliedSets& applied)
{
    Aerie::JsonValue table;
    if (!table.Parse(announcement.m_table.c_str()) || !table.IsObject())
        return false;
    Aerie::StaticDataSystem* data = client.GetStaticData();
    data->StartUpdate(announcement.m_hash.c_str(), announcement.m_url.c_str(), table);
    applied.Print();
    const auto deadline = std::chrono::steady_clock::now() + c_callDeadline;
    while ((data->IsUpdatePending() || client.GetDownloadManager()->IsBusy()) &&
           std::chrono::steady_clock::now() < deadline)
    {
        Pump(client);
        applied.Print();
    }
    return true;
}

int StaticData(Aerie::Client& client, const std::vector<Announcement>& announcements, bool loop)
{
    AppliedSets applied(client);
    client.Initialise();
    applied.Print();
    do
    {
        for (const Announcement& announcement : announcements)
        {
            if (!Announce(client, announcement, applied))
                return Usage("--announce takes a JSON object as its table");
        }
    } while (loop && !announcements.empty());
    std::printf("hash %s\n", client.GetStaticData()->GetCurrentHash().c_str());
    return applied.Count() > 0 ? 0 : c_failed;
}

// The client's own calls: the game update check, the support upload and a pass.
class UpdateWaiter : public Aerie::IAerieProviderListener
{
public:
    void OnGameUpdate(Aerie::Client*, int32_t status, const char* message) override
    {
        m_done = true;
        m_status = status;
        m_message = message ? message : "";
    }
    bool m_done = false;
    int32_t m_status = -1;
    std::string m_message;
};

int GameUpdate(Aerie::Client& client)
{
    client.Initialise();
    StrongPtr<UpdateWaiter> waiter(new UpdateWaiter());
    client.AddListener(waiter.Get());
    client.RequestGameUpdate();
    const auto deadline = std::chrono::steady_clock::now() + c_callDeadline;
    while (!waiter->m_done && std::chrono::steady_clock::now() < deadline)
        Pump(client);
    client.RemoveListener(waiter.Get());
    if (!waiter->m_done || waiter->m_status != 0)
    {
        std::fprintf(stderr, "the update check failed: %s\n", waiter->m_done ? waiter->m_message.c_str() : "no answer");
        return c_failed;
    }
    std::printf("%d\n", client.GetVersionUpdateStatus());
    return 0;
}

int SupportUpload(Aerie::Client& client, const std::string& url, const std::string& salt)
{
    if (!Aerie::ConfigureSupportUpload(url.c_str(), salt.c_str()))
        return Usage("--support-url takes an https (or loopback http) address, --support-salt 64 hex digits");
    client.Initialise();
    StrongPtr<Aerie::String> hash = StrongPtr<Aerie::String>::Adopt(client.UploadSupportData());
    if (!hash)
    {
        std::fprintf(stderr, "nothing was sent\n");
        return c_failed;
    }
    // The POST goes on in the queue: pumped until it ends, so the snapshot arrives.
    const auto deadline = std::chrono::steady_clock::now() + c_callDeadline;
    while (client.GetRequestQueue()->GetPendingCount() != 0 && std::chrono::steady_clock::now() < deadline)
        Pump(client);
    std::printf("%s\n", hash->GetString());
    return 0;
}

int Pass(Aerie::Client& client, const std::string& profile)
{
    client.Initialise();
    StrongPtr<Aerie::User> user = ProbeUser(client);
    if (!profile.empty())
    {
        Aerie::JsonValue value;
        if (!value.Parse(profile.c_str()) || !value.IsObject())
            return Usage("--profile takes a JSON object");
        user->StoreProfile(value);
        user->GetProfileFile()->Save();
    }
    client.SetActiveUser(user.Get());
    uint8_t pass[2048];
    const uint32_t length = client.GetPassLinkSystem()->BuildPass(pass, sizeof pass);
    if (length == 0)
    {
        std::fprintf(stderr, "no pass: the user has no keys or the build id is too long\n");
        return c_failed;
    }
    for (uint32_t i = 0; i < length; ++i)
        std::printf("%02x", pass[i]);
    std::printf("\n");
    return 0;
}

} // namespace

// A run killed after the chunks were joined finds its entry all complete and the file at its size:
// nothing is left to fetch.
bool AlreadyFetched(Aerie::Client& client, const std::string& key, const std::string& destination)
{
    Aerie::IValue* entry = client.GetIncrementalDownloadManager()->GetStateFile()->GetData().GetMember(key.c_str());
    if (entry == nullptr || !entry->IsObject() || entry->HasMember("pendingChunks") || !entry->HasMember("size"))
        return false;
    const uint32_t size = entry->GetMember("size")->AsUInt();
    Aerie::IValue* completed = entry->GetMember("completedChunks");
    if (size == 0 || completed == nullptr || completed->Size() != Aerie::ChunkCount(size))
        return false;
    Aerie::FILESTAT status;
    return client.GetPlatform()->FileStatus(destination.c_str(), &status) == 0 && status.m_size == size;
}

int Fetch(Aerie::Client& client, const std::string& url, const std::string& name)
{
    client.Initialise();
    if (client.GetIncrementalDownloadManager() == nullptr)
    {
        std::fprintf(stderr, "fetch needs --game-family\n");
        return c_usage;
    }
    const std::string destination = client.GetStoragePath(name.c_str());
    if (AlreadyFetched(client, url + "-" + destination, destination))
        return 0;
    bool done = false;
    int32_t code = 0;
    std::string message;
    client.GetIncrementalDownloadManager()->StartDownload(
        url.c_str(), 0, {}, destination.c_str(), true, Aerie::DownloadProgressCallback(),
        [&](const char*, const char*, Aerie::Error* error, const Aerie::DownloadStatistics*) {
            done = true;
            code = error != nullptr ? error->GetCode() : 0;
            message = error != nullptr ? error->GetMessage() : "";
        });
    while (!done)
        Pump(client);
    if (code != 0)
    {
        std::fprintf(stderr, "%d %s\n", code, message.c_str());
        return c_failed;
    }
    return 0;
}

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options = {
        {"--universe", ""}, {"--storage", ""}, {"--game-family", "probe"}, {"--build-id", "probe"},
        {"--static-data-key", ""}, {"--connectivity", ""}, {"--offline", ""}, {"--static-data-version", ""},
        {"--support-url", ""}, {"--support-salt", ""}, {"--profile", ""}, {"--file-counts", ""},
    };
    std::vector<std::string> words;
    std::vector<Announcement> announcements;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--announce")
        {
            if (i + 3 >= argc)
                return Usage("--announce takes HASH URL TABLE");
            announcements.push_back({argv[i + 1], argv[i + 2], argv[i + 3]});
            i += 3;
            continue;
        }
        if (argument.rfind("--", 0) == 0)
        {
            if (options.count(argument) == 0)
                return Usage(("unknown option " + argument).c_str());
            if (i + 1 >= argc)
                return Usage(("no value for " + argument).c_str());
            options[argument] = argv[++i];
            continue;
        }
        words.push_back(argument);
    }
    if (words.empty())
        return Usage("no command");
    const std::string& command = words[0];
    const bool loop = command == "kill-loop" || command == "log-kill-loop" || command == "txn-loop" ||
                      command == "static-data" || command == "static-data-loop";
    const bool account = command == "guest" || command == "applications" || command == "game-update" ||
                         command == "support-upload" || command == "pass" || command == "sync" ||
                         command == "sync-rounds" || command == "sync-drain" || command == "purchase-loop" ||
                         command == "purchase-drain" || command == "state";
    const bool fetch = command == "fetch";
    const size_t expected = command == "call" ? 4 : fetch ? 3 : (command == "time" || loop || account) ? 1 : 0;
    if (expected == 0)
        return Usage(("unknown command " + command).c_str());
    if (words.size() != expected)
        return Usage(("wrong arguments for " + command).c_str());
    if (options["--storage"].empty())
        return Usage("--storage is required");
    if (!loop && !fetch && options["--universe"].empty())
        return Usage((command + " needs --universe").c_str());

    int connectivity = -1;
    if (!options["--connectivity"].empty())
    {
        char* end = nullptr;
        connectivity = static_cast<int>(std::strtol(options["--connectivity"].c_str(), &end, 10));
        if (*end != '\0' || connectivity < 0 || connectivity > 2)
            return Usage("--connectivity takes 0, 1 or 2");
    }
    const std::string& key = options["--static-data-key"];
    if (!key.empty())
    {
        const size_t colon = key.find(':');
        if (colon == std::string::npos ||
            !Aerie::ConfigureStaticDataPublicKey(key.substr(0, colon).c_str(), key.substr(colon + 1).c_str()))
            return Usage("--static-data-key takes MODULUS:EXPONENT in hex");
    }

    // The users' tokens live in the key store, whose stand-in on Linux is kept beside the storage.
    const std::string keys = options["--storage"] + "/keys";
    Plinth::KeyStoreHost::SetDocumentsFolder(keys.c_str());
    Plinth::Aerie_Platform::Options platformOptions;
    platformOptions.m_storageRoot = options["--storage"];
    platformOptions.m_deviceId = "online-probe";
    platformOptions.m_applicationFolder = options["--offline"];
    if (!platformOptions.m_applicationFolder.empty() && platformOptions.m_applicationFolder.back() != '/')
        platformOptions.m_applicationFolder += '/';
    StrongPtr<ProbePlatform> platform(new ProbePlatform(platformOptions, connectivity));
    Aerie::ClientSettings settings;
    settings.m_gameFamily = options["--game-family"].c_str();
    settings.m_universe = options["--universe"].c_str();
    settings.m_buildId = options["--build-id"].c_str();
    settings.m_staticDataVersion = options["--static-data-version"].c_str();
    StrongPtr<Aerie::Client> client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, platform.Get()));

    const auto run = [&]() -> int {
        if (command == "call")
            return Call(*client, words);
        if (command == "time")
            return Time(*client);
        if (command == "log-kill-loop")
            return LogKillLoop(*client);
        if (command == "static-data" || command == "static-data-loop")
            return StaticData(*client, announcements, command == "static-data-loop");
        if (command == "txn-loop")
            return TransactionLoop(*client);
        if (command == "guest")
            return Guest(*client);
        if (command == "applications")
            return Applications(*client);
        if (command == "game-update")
            return GameUpdate(*client);
        if (command == "support-upload")
            return SupportUpload(*client, options["--support-url"], options["--support-salt"]);
        if (command == "pass")
            return Pass(*client, options["--profile"]);
        if (command == "sync")
            return Sync(*client);
        if (command == "purchase-loop")
            return PurchaseLoop(*client);
        if (command == "purchase-drain")
            return PurchaseDrain(*client);
        if (command == "state")
            return State(*client);
        if (command == "sync-rounds")
            return SyncRounds(*client);
        if (command == "sync-drain")
            return SyncDrain(*client);
        if (fetch)
            return Fetch(*client, words[1], words[2]);
        return KillLoop(*client, client->GetUniverse());
    };
    const int status = run();
    // What the command cost the disk: every durable write flushed first, so its syncs are counted.
    if (!options["--file-counts"].empty())
    {
        platform->FlushFiles();
        const Plinth::Aerie_FileSyncCounts counts = Plinth::Aerie_File::GetSyncCounts();
        if (FILE* out = std::fopen(options["--file-counts"].c_str(), "w"))
        {
            std::fprintf(out, "commits %llu closing-thread-syncs %llu flusher-syncs %llu\n",
                         static_cast<unsigned long long>(counts.m_commits),
                         static_cast<unsigned long long>(counts.m_onClosingThread),
                         static_cast<unsigned long long>(counts.m_onFlusher));
            std::fclose(out);
        }
    }
    return status;
}
