// The synchronisation's costs on the in-memory platform (file writes cost no I/O): building a full
// request, applying a reply that confirms 50 batches and replaces every section over 100 KB and 1 MB
// of user data, and the per-frame tick of a user with nothing due, whose allocations are counted.

#include <string>

#include <benchmark/benchmark.h>

#include "online/client/client.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/core/testing/allocation_counter.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/state/record_transactions.h"
#include "online/client/transport/service_call.h"
#include "online/client/user/user.h"

namespace
{

using Aerie::StrongPtr;

struct Fixture
{
    StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    StrongPtr<Aerie::User> m_user;

    Fixture()
    {
        m_platform = new Aerie::Testing::ScriptedPlatform();
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "bench";
        settings.m_universe = "https://service.example/aerie/";
        settings.m_buildId = "bench-build";
        m_client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        m_user = new Aerie::User(m_client.Get(), "bench");
        m_user->SetAuthToken("token", "bench-id", false);
    }

    void AddBatches(int count, int operations)
    {
        for (int i = 0; i < count; ++i)
        {
            m_user->BeginTransaction();
            for (int j = 0; j < operations; ++j)
            {
                StrongPtr<Aerie::BankTransaction> bank(new Aerie::BankTransaction(m_client.Get()));
                bank->Set("add", ("c" + std::to_string(j)).c_str(), 1);
                m_user->AddTransaction(bank.Get(), false);
            }
            m_user->EndTransaction();
        }
    }
};

void QueueEvents(Aerie::User& user, int count)
{
    Aerie::JsonValue events;
    events.Parse("[]");
    Aerie::JsonValue event;
    event.Parse(R"({"evt":"run.end","ts":1700000000,"meta":{"distance":1234,"coins":56}})");
    for (int i = 0; i < count; ++i)
        events.PushBack(event);
    user.QueueAnalyticsEvents(events);
}

// About `bytes` of sections: bank, inventory and achievements records, challenges, trophies,
// metadata and notifications, each with its time.
std::string Sections(size_t bytes)
{
    std::string text = "{";
    const auto records = [&](const char* section, const char* idName, const char* amount, size_t count) {
        text += std::string("\"") + section + "\":{";
        for (size_t i = 0; i < count; ++i)
            text += (i ? "," : "") + std::string("\"r") + std::to_string(i) + "\":{\"" + idName + "\":\"r" +
                    std::to_string(i) + "\",\"ts\":0,\"" + amount + "\":" + std::to_string(i % 97) + "}";
        text += std::string("},\"") + section + "_ts\":7,";
    };
    const size_t unit = bytes / 200;
    records("bank", "currencyId", "qty", unit / 4);
    records("inventory", "catalogueId", "count", unit / 2);
    records("achievements", "achievementId", "progress", unit / 2);
    text += R"("challenges":{"active":{"1":{"referenceId":"c1","ts":0}}},"challenges_ts":7,)";
    text += R"("trophies":{"gold":1,"silver":2,"bronze":3},"trophies_ts":7,)";
    text += R"("metaData":{"level":"12"},"metaData_ts":7,"notifications":[)";
    for (size_t i = 0; text.size() < bytes; ++i)
        text += (i ? "," : "") + std::string(R"({"id":"n)") + std::to_string(i) +
                R"(","type":"gift","body":"a gift from a friend, waiting to be opened"})";
    return text + R"(],"notifications_ts":7})";
}

void BuildRequestOf50BatchesAnd50EventsAnd5Objects(benchmark::State& state)
{
    Fixture fixture;
    Aerie::JsonValue definitions;
    definitions.Parse(R"({"o1":{"initialValue":{"a":1}},"o2":{"initialValue":{"b":[1,2]}},)"
                      R"("o3":{"initialValue":{}},"o4":{"initialValue":{"c":"x"}},"o5":{"initialValue":{"d":2}}})");
    fixture.m_client->GetCloudObjectSystem()->ApplyStaticData(definitions);
    StrongPtr<Aerie::UserCloudObjects> objects =
        fixture.m_client->GetCloudObjectSystem()->GetUserObjects(fixture.m_user.Get());
    for (const char* name : {"o1", "o2", "o3", "o4", "o5"})
        objects->GetUserObject(name);
    fixture.AddBatches(50, 4);
    // Outside the loop: a request's destruction is not part of building the next.
    Aerie::JsonValue request;
    for (auto _ : state)
    {
        state.PauseTiming();
        QueueEvents(*fixture.m_user, 50);
        request.Assign(Aerie::JsonValue());
        state.ResumeTiming();
        fixture.m_user->BuildSyncRequest(request);
        benchmark::DoNotOptimize(request.Size());
    }
}
BENCHMARK(BuildRequestOf50BatchesAnd50EventsAnd5Objects)->Unit(benchmark::kMicrosecond);

void ApplyReplyConfirming50BatchesAndEverySection(benchmark::State& state)
{
    Fixture fixture;
    const std::string sections = Sections(static_cast<size_t>(state.range(0)));
    Aerie::ServiceCall call("game", "sync");
    Aerie::JsonValue noError;
    // Outside the loop: the reply's own destruction belongs to the transport, not to applying it.
    Aerie::JsonValue result;
    for (auto _ : state)
    {
        state.PauseTiming();
        const uint32_t first = fixture.m_user->GetTransactionLog()->GetClock();
        fixture.AddBatches(50, 2);
        std::string text = R"({"user":{"aerieId":"bench-id"},"transactionsProcessed":{"success":[)";
        for (uint32_t i = 0; i < 50; ++i)
            text += (i ? "," : "") + std::to_string(first + i);
        text += "]},\"transactionsClock\":" + std::to_string(first + 50) + ",\"userData\":" + sections + "}";
        result.Parse(text.c_str());
        state.ResumeTiming();
        fixture.m_user->ApplySyncReply(call, &noError, &result);
    }
    state.counters["bytes"] = static_cast<double>(sections.size());
}
BENCHMARK(ApplyReplyConfirming50BatchesAndEverySection)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void SyncTickWithNothingDue(benchmark::State& state)
{
    Fixture fixture;
    if (state.range(0) != 0)
        fixture.m_user->ScheduleSync(3600);
    const long long before = Aerie::Testing::AllocationCount();
    for (auto _ : state)
        fixture.m_user->SyncTick();
    state.counters["allocations"] = static_cast<double>(Aerie::Testing::AllocationCount() - before);
}
BENCHMARK(SyncTickWithNothingDue)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
