// The Kontagent hot paths on a memory file system: an event made into a queued call (its data
// encoded, its parameters written into the record), the API's update when there is nothing to send
// or save, and a stored event added to a thousand others (the whole file written again).

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/services/providers/kontagent/analytics_service_kontagent.h"
#include "engine/services/providers/kontagent/kontagent_api.h"
#include "engine/services/service_manager.h"

#include <benchmark/benchmark.h>
#include <json/value.h>

namespace
{
using namespace Plinth;

constexpr unsigned int c_mount = 0x73617665u;

void UseMemoryFiles()
{
    FileManager::GetInstance()->ClearSystems();
    FileManager::GetInstance()->AddSystem(new FileSystem_BasicMemFS(), c_mount, 5);
    ServiceManager::GetInstance()->SetStorageMount(c_mount);
}

void BM_EventToQueuedCall(benchmark::State& state)
{
    UseMemoryFiles();
    KontagentAPI api(nullptr);
    Json::Value data(Json::objectValue);
    data["coins"] = "120";
    data["distance"] = "4521";
    data["sprint"] = "classic";
    data["d"] = "cvid-0123456789abcdef0123456789abcdef01234567";
    data["b"] = "42";
    int made = 0;
    for (auto _ : state)
    {
        api.CustomEvent("5100092405008180153", "game_discovery", "0", "3", "first_sprint_start",
                        "first_sprint_start", nullptr, 1700000000, &data, nullptr);
        // Drained now and then, so the queue's memory stays that of a running game.
        if (++made % 1000 == 0)
        {
            state.PauseTiming();
            while (AnalyticsCall* call = api.GetQueue()->Dequeue())
                api.GetQueue()->RemoveCall(call);
            api.GetQueue()->Dequeue();
            api.Update(0.0f);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_EventToQueuedCall);

void BM_UpdateWithNothingToDo(benchmark::State& state)
{
    UseMemoryFiles();
    KontagentAPI api(nullptr);
    api.Update(0.0f);
    for (auto _ : state)
        api.Update(0.016f);
}
BENCHMARK(BM_UpdateWithNothingToDo);

void BM_StoreEventAtAThousand(benchmark::State& state)
{
    UseMemoryFiles();
    AnalyticsService_Kontagent service;
    Json::Value event(Json::objectValue);
    event["type"] = "customEvent";
    event["eventName"] = "games_played_milestone";
    event["subtype1"] = "75_games";
    event["timestamp"] = 1700000000u;
    event["additionalData"] = Json::Value(Json::objectValue);
    for (int i = 0; i < 1000; ++i)
        service.StoreEvent(event);
    for (auto _ : state)
        service.StoreEvent(event);
}
BENCHMARK(BM_StoreEventAtAThousand);
} // namespace
