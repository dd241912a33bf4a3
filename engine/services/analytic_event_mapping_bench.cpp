// The analytics mapping's costs on the event manager: an event that no mapping names, with and
// without a loaded mapping beside it, and a mapped event of eight parameters dispatched through the
// local analytics provider up to its buffered line.

#include "engine/core/event.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/services/analytic_event_mapping.h"
#include "engine/services/providers/provider_local_analytics.h"
#include "engine/services/service_manager.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstring>
#include <memory>
#include <string>

using namespace Plinth;

namespace
{
// Fourteen triggers, as many as the game's analytics events.
std::string Mapping()
{
    std::string xml = "<provider><IAnalyticsService>"
                      R"(<abstractBuilder type="Shared"><param type="EventArg" key="level" arg="game_level"/>)"
                      R"(<param type="Basic" key="subType3" value="bench"/></abstractBuilder>)";
    for (int i = 0; i < 13; ++i)
        xml += "<event trigger=\"bench.other" + std::to_string(i) +
               "\"><builder type=\"LocalCustom\"><param type=\"Basic\" key=\"eventName\" value=\"x\"/></builder></event>";
    xml += R"(<event trigger="bench.mapped"><builder type="LocalCustom" parent="Shared">)"
           R"(<param type="Basic" key="eventName" value="mapped"/>)"
           R"(<param type="EventArg" key="value" arg="amount"/>)"
           R"(<param type="EventArg" key="subType1" arg="n"/>)"
           R"(<param type="EventArg" key="subType2" arg="st2"/>)"
           R"(<param type="Basic" key="unread" value="1"/>)"
           R"(<param type="Json" key="additionalData"><param type="EventArg" key="coins" arg="coins"/>)"
           R"(<param type="EventArg" key="gems" arg="gems"/></param>)"
           "</builder></event></IAnalyticsService></provider>";
    return xml;
}

// The framework with the local analytics provider reading the mapping from memory; no storage
// mount, so a flush only drops the lines.
struct Framework
{
    Framework()
    {
        FileManager::GetInstance()->ClearSystems();
        auto* files = new FileSystem_BasicMemFS();
        const std::string xml = Mapping();
        if (void* buffer = files->CreateFile("xml/Services/Provider_LocalAnalytics.xml", static_cast<int>(xml.size())))
            std::memcpy(buffer, xml.data(), xml.size());
        FileManager::GetInstance()->AddSystem(files, 0x62656E63u, 5);
        const ServiceManager::FilterMap filters;
        ServiceManager::GetInstance()->Initialise("xml/Services/", "1.0", &filters);
        ServiceProviders::RegisterProvider_LocalAnalytics();
        ServiceManager::GetInstance()->InitialiseProviders();
    }
    ~Framework()
    {
        ServiceManager::GetInstance()->Reset();
        FileManager::GetInstance()->ClearSystems();
    }
};

// An event no mapping names: alone (0), and beside a loaded mapping of fourteen triggers (1).
void BM_UnmappedEvent(benchmark::State& state)
{
    std::unique_ptr<Framework> framework;
    if (state.range(0) == 1)
        framework = std::make_unique<Framework>();
    Event event("bench.unmapped");
    event.SetValue("amount", 5);
    for (auto _ : state)
    {
        event.Trigger();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UnmappedEvent)->Arg(0)->Arg(1)->MeasureProcessCPUTime();

// A mapped event whose builder gets eight parameters, up to its line in the provider's buffer.
void BM_MappedEventEightParameters(benchmark::State& state)
{
    Framework framework;
    Provider_LocalAnalytics* provider = ServiceManager::GetInstance()->GetProvider<Provider_LocalAnalytics>();
    Event event("bench.mapped");
    event.SetValue("amount", 250);
    event.SetValue("n", "ammo");
    event.SetValue("st2", "special_ammo");
    event.SetValue("game_level", 7);
    event.SetValue("coins", 1200);
    event.SetValue("gems", 35);
    int count = 0;
    for (auto _ : state)
    {
        event.Trigger();
        if (++count == 1024)
        {
            count = 0;
            provider->Flush();
        }
    }
}
BENCHMARK(BM_MappedEventEightParameters)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
} // namespace
