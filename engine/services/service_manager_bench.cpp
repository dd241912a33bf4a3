// The service manager's frame with a full set of providers, aggregates and services, and the look-up
// of one provider's service. The frame must not allocate: the process's heap count is read around it.

#include "engine/platform/linux/heap_counter.h"
#include "engine/services/service_aggregates.h"
#include "engine/services/service_manager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Plinth;

namespace
{
int g_work = 0;

// A service of any interface that does a token amount of work per update.
template <typename Interface>
class BenchService : public Interface::BaseAggregateType
{
public:
    explicit BenchService(const char* provider) : m_provider(provider) {}
    const AsciiString& GetProviderName() const override { return m_provider; }
    void Update() override { ++g_work; }

private:
    AsciiString m_provider;
};

class BenchProvider : public IProvider
{
public:
    BenchProvider(ServiceManagerBackend* backend, std::string name)
        : m_backend(backend), m_name(std::move(name))
    {
    }
    bool Initialise() override { return true; }
    const char* GetProviderName() override { return m_name.c_str(); }
    void Update() override { ++g_work; }

    template <typename Interface>
    void Offer()
    {
        auto service = std::make_unique<BenchService<Interface>>(m_name.c_str());
        m_backend->AddService<typename Interface::BaseAggregateType>(service.get());
        service->SetInitialised(true);
        m_services.push_back(std::move(service));
    }

private:
    ServiceManagerBackend* m_backend;
    std::string m_name;
    std::vector<std::unique_ptr<IService>> m_services;
};

// Files one service of every interface with the provider; the registrar keeps the services per
// interface in a fixed list so 60 services spread over all the aggregates.
using Offer = void (*)(BenchProvider&);
template <typename Interface>
void OfferOne(BenchProvider& provider)
{
    provider.Offer<Interface>();
}
const Offer c_interfaces[] = {
    &OfferOne<IAchievementService>,
    &OfferOne<IActionService>,
    &OfferOne<IAdMediationService>,
    &OfferOne<IAdvertisingService>,
    &OfferOne<IAnalyticsService>,
    &OfferOne<IAppStoreService>,
    &OfferOne<IApplicationService>,
    &OfferOne<IAuthenticationService>,
    &OfferOne<IBankService>,
    &OfferOne<IChallengeService>,
    &OfferOne<ICloudService>,
    &OfferOne<IDashboardService>,
    &OfferOne<IDeepLinkService>,
    &OfferOne<IDeviceIdService>,
    &OfferOne<IFriendsService>,
    &OfferOne<IInventoryService>,
    &OfferOne<ILeaderboardService>,
    &OfferOne<ILeaguesService>,
    &OfferOne<ILocationService>,
    &OfferOne<ILoginService>,
    &OfferOne<IMessageService>,
    &OfferOne<IMonetizationStatusService>,
    &OfferOne<INewsService>,
    &OfferOne<INotificationService>,
    &OfferOne<IObjectSetService>,
    &OfferOne<IPackageService>,
    &OfferOne<IPlayerPoolService>,
    &OfferOne<IPurchaseService>,
    &OfferOne<IRewardedAdvertisingService>,
    &OfferOne<ISettingService>,
    &OfferOne<IShareService>,
    &OfferOne<ISocialNotificationService>,
    &OfferOne<ISocialService>,
    &OfferOne<ISplitTestService>,
    &OfferOne<IStoreService>,
    &OfferOne<ITimeService>,
    &OfferOne<IValueService>,
    &OfferOne<IVersionService>,
    &OfferOne<IWebViewService>,
};

// 12 providers (the built-in one and 11 more), one aggregate per interface, 60 initialised services.
void Populate()
{
    ServiceManager& manager = *ServiceManager::GetInstance();
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    manager.Initialise("bench/Services/", "1.0", nullptr);
    static ServiceManagerBackend s_backend(&manager);
    std::vector<BenchProvider*> providers;
    for (int i = 1; i < 12; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "Provider_%02d", i);
        auto* provider = new BenchProvider(&s_backend, name);
        manager.AddProvider(provider);
        providers.push_back(provider);
    }
    manager.InitialiseProviders();
    const size_t interfaces = sizeof c_interfaces / sizeof c_interfaces[0];
    // The built-in provider brought one; 59 more round-robin over the providers and interfaces.
    for (size_t n = 0; n < 59; ++n)
        c_interfaces[n % interfaces](*providers[n % providers.size()]);
}

void BM_ServiceManagerUpdate(benchmark::State& state)
{
    Populate();
    ServiceManager& manager = *ServiceManager::GetInstance();
    manager.Update(1.0f / 60.0f);
    const uint64_t before = Linux::GetHeapAllocationCount();
    for (auto _ : state)
        manager.Update(1.0f / 60.0f);
    state.counters["allocations_per_frame"] = static_cast<double>(Linux::GetHeapAllocationCount() - before) /
                                              static_cast<double>(state.iterations());
    state.counters["providers"] = static_cast<double>(manager.GetProviders().size());
    benchmark::DoNotOptimize(g_work);
}
BENCHMARK(BM_ServiceManagerUpdate);

// The version aggregate holds the built-in service and Provider_05's; the look-up walks to the second.
void BM_GetServiceByProviderName(benchmark::State& state)
{
    Populate();
    ServiceManager& manager = *ServiceManager::GetInstance();
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.GetService<IVersionService>("Provider_05"));
}
BENCHMARK(BM_GetServiceByProviderName);
} // namespace
