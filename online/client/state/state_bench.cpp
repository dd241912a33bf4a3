// Replaying logged batches over a large user data from a fresh copy, loading and saving the log,
// running a long update program over a 50 KB document, and the state systems' per-frame update with
// nothing to do, whose allocations are counted.

#include <string>

#include <benchmark/benchmark.h>

#include "online/client/client.h"
#include "online/client/core/testing/allocation_counter.h"
#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/state/catalogue.h"
#include "online/client/state/static_data_systems.h"
#include "online/client/state/transaction_log.h"
#include "online/client/state/update_program.h"
#include "online/client/state/user_state.h"

namespace
{

// The platform is declared first because members are destroyed in reverse order: the client's
// pointer is released before that of the platform it was made with.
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

// Built on the first call and then shared by the benchmarks that need a client, so its setup cost
// is paid once. The first call must stay outside a timed loop.
Fixture& GetFixture()
{
    static Fixture s_fixture;
    return s_fixture;
}

// About 100 KB: many records in each section the operations reach, and a cloud object.
std::string UserDataText()
{
    std::string text = R"({"bank":{)";
    for (int i = 0; i < 300; ++i)
        text += (i ? "," : "") + std::string(R"("c)") + std::to_string(i) + R"(":{"currencyId":"c)" +
                std::to_string(i) + R"(","ts":0,"qty":1000})";
    text += R"(},"inventory":{)";
    for (int i = 0; i < 600; ++i)
        text += (i ? "," : "") + std::string(R"("i)") + std::to_string(i) + R"(":{"catalogueId":"i)" +
                std::to_string(i) + R"(","ts":0,"count":5})";
    text += R"(},"achievements":{)";
    for (int i = 0; i < 600; ++i)
        text += (i ? "," : "") + std::string(R"("a)") + std::to_string(i) + R"(":{"achievementId":"a)" +
                std::to_string(i) + R"(","ts":0,"progress":1})";
    // The object holds the members that the logged cloud object updates name ("coins", "stats"
    // with "runs" and "best", and "log"), under the same "u1" and "save" keys.
    text += R"(},"cloudObjectData":{"u1":{"save":{"data":{"coins":1,"stats":{"runs":0,"best":0},"log":[]},"meta":{"~":0}}}}})";
    return text;
}

// Makes a log whose batches each change a balance, an item count, an achievement and a cloud
// object. Batch clocks run from 1 to the batch count and the log's own clock is one further: 50
// batches have clocks 1 to 50 and the log has 51.
std::string LogText(int batches)
{
    std::string text = R"({"data":{"clockId":"01020304","clock":)" + std::to_string(batches + 1) + R"(,"transactions":[)";
    for (int i = 0; i < batches; ++i)
    {
        // The ids wrap at 300, the number of currencies in the user data, so each record named
        // already exists and the replay measures changes rather than creation. With 500 batches,
        // ids 0 to 199 are used twice.
        const std::string n = std::to_string(i % 300);
        text += (i ? "," : "") + std::string(R"({"transactionals":[)") +
                R"({"type":"bank","obj":"c)" + n + R"(","op":"add","value":1.0},)" +
                R"({"type":"inventory","obj":"i)" + n + R"(","op":"add","value":1},)" +
                R"({"type":"achievement","obj":"a)" + n + R"(","op":"add","value":1},)" +
                R"({"type":"cloudObject","obj":["u1","save"],"op":"update","value":)" +
                R"([20,"coins",1,0,"stats",20,"runs",1,12,"best",5,2,1,41,"log",1]})" + "],\"clock\":" +
                std::to_string(i + 1) + "}";
    }
    return text + "]}}";
}

// Writes the generated text through the client's own file type and reads it back from the same
// path, so the log gets its batches by its normal loading route. Every call overwrites that file,
// so a benchmark does not depend on what an earlier one left there.
Aerie::StrongPtr<Aerie::TransactionLog> LoadedLog(int batches)
{
    Fixture& fixture = GetFixture();
    const std::string path = fixture.m_client->GetUserFilePath("UserTransactions.json", "bench");
    Aerie::StrongPtr<Aerie::EncryptedJsonFile> file = fixture.m_client->CreateJsonFile(path.c_str());
    file->GetRoot().Parse(LogText(batches).c_str());
    // Must come before the log is loaded, since Load reads what is on disk.
    file->Save();
    Aerie::StrongPtr<Aerie::TransactionLog> log = new Aerie::TransactionLog(fixture.m_client.Get(), path.c_str());
    log->Load();
    return log;
}

// Times a full replay: copy the data, then apply each batch in log order.
void BM_ReplayBatches(benchmark::State& state)
{
    Aerie::StrongPtr<Aerie::TransactionLog> log = LoadedLog(static_cast<int>(state.range(0)));
    Aerie::JsonValue server;
    server.Parse(UserDataText().c_str());
    for (auto _ : state)
    {
        // A fresh copy for each iteration keeps the work the same. With 500 batches, balance c0
        // goes from 1000 to 1002 in each pass; on shared data it would go on growing, as would the
        // other values. The copy is inside the timing.
        Aerie::JsonValue working(server);
        for (const auto& batch : log->GetBatches())
            batch->ApplyRemaining(&working, true);
        benchmark::DoNotOptimize(working);
    }
}
// Two sizes a factor of ten apart, so growth with the number of batches can be told from the fixed
// cost of the copy.
BENCHMARK(BM_ReplayBatches)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// The fresh copy alone, to read the replay's own share off the figures above.
void BM_CopyUserData(benchmark::State& state)
{
    Aerie::JsonValue server;
    server.Parse(UserDataText().c_str());
    for (auto _ : state)
    {
        Aerie::JsonValue working(server);
        benchmark::DoNotOptimize(working);
    }
}
BENCHMARK(BM_CopyUserData)->Unit(benchmark::kMicrosecond);

// The log has already been loaded once when timing starts, so each iteration measures loading into
// a log that holds batches.
void BM_LoadLog(benchmark::State& state)
{
    Aerie::StrongPtr<Aerie::TransactionLog> log = LoadedLog(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(log->Load());
}
BENCHMARK(BM_LoadLog)->Arg(500)->Unit(benchmark::kMicrosecond);

// Nothing changes the log between iterations, so each one saves the same batches. Building and
// loading it stays outside the timing.
void BM_SaveLog(benchmark::State& state)
{
    Aerie::StrongPtr<Aerie::TransactionLog> log = LoadedLog(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(log->Save());
}
BENCHMARK(BM_SaveLog)->Arg(50)->Unit(benchmark::kMicrosecond);

// Runs one program of 200 rounds against a document made mostly of a 2000-entry list that the
// program does not name. The rounds work on "counters" and cycle through 50 keys, so each key
// comes up four times: k0 in rounds 0, 50, 100 and 150. Later rounds therefore meet keys that
// earlier ones have already worked on.
void BM_RunProgram(benchmark::State& state)
{
    std::string document = R"({"list":[)";
    for (int i = 0; i < 2000; ++i)
        document += (i ? "," : "") + std::string(R"({"n":)") + std::to_string(i) + R"(,"s":"text"})";
    document += R"(],"counters":{}})";
    std::string program = "[";
    for (int i = 0; i < 200; ++i)
    {
        const std::string key = "\"k" + std::to_string(i % 50) + "\"";
        program += (i ? "," : "") + std::string("0,\"counters\",20,") + key + ",1,1,21," + key + ",2,-1,11," + key +
                   ",{" + key + ":1}";
    }
    program += "]";
    Aerie::JsonValue programValue;
    programValue.Parse(program.c_str());
    Aerie::JsonValue base;
    base.Parse(document.c_str());
    Aerie::StrongPtr<Aerie::UpdateProgram> run = new Aerie::UpdateProgram();
    for (auto _ : state)
    {
        // Run changes the data, so each iteration needs its own copy, made with the clock stopped
        // because copying the whole document would otherwise count towards the program's time.
        state.PauseTiming();
        Aerie::JsonValue data(base);
        Aerie::JsonValue meta;
        state.ResumeTiming();
        benchmark::DoNotOptimize(run->Run(1000, &programValue, &data, &meta));
    }
    // Reports the size of the source text, so the timing can be read against the document size
    // actually used.
    state.counters["document_bytes"] = static_cast<double>(document.size());
}
BENCHMARK(BM_RunProgram)->Unit(benchmark::kMicrosecond);

// Every frame the client updates its state systems; with nothing to do that must cost no memory.
void BM_StateSystemsIdleUpdate(benchmark::State& state)
{
    Aerie::Client* client = GetFixture().m_client.Get();
    // Created here, while the other systems come from the client. It has to exist before the count
    // is taken, or its own construction would show up as allocations of the update.
    Aerie::StrongPtr<Aerie::InventorySystem> inventory(new Aerie::InventorySystem(client, nullptr));
    auto* achievements = client->GetAchievementSystem();
    auto* actions = client->GetActionSystem();
    auto* currencies = client->GetCurrencySystem();
    auto* catalogue = client->GetCatalogueSystem();
    auto* inventorySystem = inventory.Get();
    // Taken after all setup and directly before the loop, so the difference covers the updates
    // alone.
    const long long before = Aerie::Testing::AllocationCount();
    for (auto _ : state)
    {
        // The systems as the frame reaches them, through pointers the compiler cannot see through:
        // otherwise it inlined the empty updates and the loop measured nothing.
        benchmark::DoNotOptimize(achievements);
        benchmark::DoNotOptimize(actions);
        benchmark::DoNotOptimize(currencies);
        benchmark::DoNotOptimize(catalogue);
        benchmark::DoNotOptimize(inventorySystem);
        achievements->Update();
        actions->Update();
        currencies->Update();
        catalogue->Update();
        inventorySystem->Update();
        // Makes the compiler assume that memory is read and written here, so stores made by the
        // updates cannot be dropped or carried over to the next iteration.
        benchmark::ClobberMemory();
    }
    // The total over all iterations, not an average, so even a single allocation in a long run
    // stays visible.
    state.counters["allocations"] = static_cast<double>(Aerie::Testing::AllocationCount() - before);
}
BENCHMARK(BM_StateSystemsIdleUpdate);

} // namespace
