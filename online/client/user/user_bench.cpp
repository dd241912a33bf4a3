// Rebuilding a user's working data over a 100 KB user data with many batches logged, and closing a
// one-operation batch with 50 batches logged (the in-memory platform: the file writes cost nothing).

#include <string>

#include <benchmark/benchmark.h>

#include "online/client/client.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/state/record_transactions.h"
#include "online/client/user/user.h"

namespace
{

// Times two steps of a user's transaction handling against a scripted client. MakeUser fills a
// user from generated text and logs the asked number of two-operation batches; one benchmark then
// rebuilds the working data over that log, the other closes a further batch. Each benchmark
// declares its Fixture before its user, so the client and platform outlive it.
struct Fixture
{
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    Aerie::StrongPtr<Aerie::Client> m_client;

    Fixture()
    {
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "bench");
    }
};

// About 100 KB, notifications included.
std::string UserDataText()
{
    // Records are numbered from 0 and keyed by their own id, such as "c0" with currencyId "c0";
    // the batches in MakeUser rely on these names.
    std::string text = R"({"bank":{)";
    for (int i = 0; i < 300; ++i)
        text += (i ? "," : "") + std::string(R"("c)") + std::to_string(i) + R"(":{"currencyId":"c)" +
                std::to_string(i) + R"(","ts":0,"qty":1000})";
    text += R"(},"inventory":{)";
    for (int i = 0; i < 600; ++i)
        text += (i ? "," : "") + std::string(R"("i)") + std::to_string(i) + R"(":{"catalogueId":"i)" +
                std::to_string(i) + R"(","ts":0,"count":5})";
    text += R"(},"achievements":{)";
    for (int i = 0; i < 400; ++i)
        text += (i ? "," : "") + std::string(R"("a)") + std::to_string(i) + R"(":{"achievementId":"a)" +
                std::to_string(i) + R"(","ts":0,"progress":3})";
    text += R"(},"notifications":[)";
    for (int i = 0; i < 100; ++i)
        text += (i ? "," : "") + std::string(R"({"id":"n)") + std::to_string(i) +
                R"(","type":"gift","body":"a gift from a friend, waiting to be opened"})";
    return text + "]}";
}

Aerie::StrongPtr<Aerie::User> MakeUser(Fixture& fixture, int batches, const char* id)
{
    Aerie::StrongPtr<Aerie::User> user(new Aerie::User(fixture.m_client.Get(), id));
    Aerie::JsonValue data;
    data.Parse(UserDataText().c_str());
    // Written straight into the file's data in memory, so no file has to be loaded first.
    user->GetUserDataFile()->GetData().Assign(data);
    for (int i = 0; i < batches; ++i)
    {
        user->BeginTransaction();
        Aerie::StrongPtr<Aerie::BankTransaction> bank(new Aerie::BankTransaction(fixture.m_client.Get()));
        // The remainder keeps the id among the 300 currencies: batch 299 adds to c299 and batch
        // 300 to c0 again. The items below do the same over 600.
        bank->Set("add", ("c" + std::to_string(i % 300)).c_str(), 1);
        user->AddTransaction(bank.Get(), false);
        Aerie::StrongPtr<Aerie::InventoryTransaction> item(
            new Aerie::InventoryTransaction(fixture.m_client.Get()));
        item->Set("add", ("i" + std::to_string(i % 600)).c_str(), 1);
        user->AddTransaction(item.Get(), false);
        user->EndTransaction();
    }
    if (batches > 0)
        user->DeleteNotification("n3");
    return user;
}

void RebuildWorkingData(benchmark::State& state)
{
    Fixture fixture;
    Aerie::StrongPtr<Aerie::User> user = MakeUser(fixture, static_cast<int>(state.range(0)), "rebuild");
    for (auto _ : state)
        user->RebuildWorkingData(Aerie::ChangeSource_Loaded);
}
// The run with 0 batches shows the cost of the data alone; the other two show what a longer log
// adds.
BENCHMARK(RebuildWorkingData)->Arg(0)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void EndTransactionOfOneOperation(benchmark::State& state)
{
    Fixture fixture;
    Aerie::StrongPtr<Aerie::User> user = MakeUser(fixture, 50, "end");
    for (auto _ : state)
    {
        // Each pass logs one more batch, so without the trimming the log would grow and later
        // passes would measure a longer one. Beginning and filling the batch are also left out of
        // the time; only EndTransaction is measured.
        state.PauseTiming();
        // Back to 50 logged batches.
        while (user->GetTransactionLog()->GetBatches().size() > 50)
            user->GetTransactionLog()->Remove(user->GetTransactionLog()->GetBatches().back().Get());
        user->BeginTransaction();
        Aerie::StrongPtr<Aerie::BankTransaction> bank(new Aerie::BankTransaction(fixture.m_client.Get()));
        bank->Set("add", "c1", 1);
        user->AddTransaction(bank.Get(), false);
        state.ResumeTiming();
        user->EndTransaction();
    }
}
BENCHMARK(EndTransactionOfOneOperation)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
