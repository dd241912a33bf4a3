// The ad model's per-frame paths: an ad space's frame through the banners start-up fills in (one
// advertising service behind the aggregate), an ad space's dispatch of an event to three callbacks,
// and the rewarded check once a network has been chosen. None may allocate: the process's heap
// count is read around each.

#include "engine/platform/linux/heap_counter.h"
#include "engine/render/texture.h"
#include "engine/services/ad_space.h"
#include "engine/services/service_aggregates.h"
#include "engine/services/service_manager.h"
#include "engine/shell/engine_interfaces.h"
#include "engine/ui/widgets/component_advertising_space.h"

#include <benchmark/benchmark.h>

#include <cstdint>

using namespace Plinth;

namespace
{
int g_work = 0;

class BenchTexture : public Texture2D
{
public:
    // ProfiledResourceInternal is a virtual base, so the most derived class has to construct it;
    // Texture2D's own initialiser for it is ignored here.
    BenchTexture() : Internal::ProfiledResourceInternal(TextureResourceName), Texture2D(1)
    {
        AutoInstanceDecrementDelayedAdd();
    }
    void Set() override {}
    void UnSet(bool) override {}
    uint32_t GetHash() const override { return 1; }
    uint32_t GetHandle() override { return 0; }
};

// Answers with constants and members built beforehand, so an allocation counted in the loop points
// at the path through the aggregate and not at building an answer.
class BenchAdvertisingService : public IAdvertisingService
{
public:
    const AsciiString& GetProviderName() const override { return m_provider; }
    bool IsBannerAdLoaded(const AsciiString&) override { return true; }
    void MoveBannerAd(const AsciiString&, int x, int y, bool, float) override { g_work += x + y; }
    // Hands out another reference to the one texture made with the service; no texture is created
    // per frame.
    SmartPtr<Texture> GetAdAsTexture(const AsciiString&) const override { return m_texture; }
    bool IsFullscreenAdAllowed(const AsciiString&) override { return true; }
    bool IsBannerAdAllowed(const AsciiString&) override { return true; }
    bool SupportsAdTextures() const override { return true; }
    void Reserved1() override {}
    void Reserved2() override {}
    AdType AdTypeFromString(const AsciiString&) override { return AD_TYPE_NONE; }

    AsciiString m_provider{"bench"};
    SmartPtr<Texture> m_texture{new BenchTexture()};
};

class BenchRewardedService : public IRewardedAdvertisingService
{
public:
    const AsciiString& GetProviderName() const override { return m_provider; }
    bool CheckIfRewardedAdIsAvailable(RewardData& data) override
    {
        // Assigned on each check, so the cost of filling in the reward is part of what is
        // measured.
        data.m_rewardAmount = "25";
        return true;
    }
    AdType AdTypeFromString(const AsciiString&) override { return AD_TYPE_NONE; }

    AsciiString m_provider{"bench"};
};

// Built on first use and shared by the benchmarks that add a service, so it outlives the services
// they keep on the stack.
ServiceManagerBackend& Backend()
{
    static ServiceManagerBackend s_backend(ServiceManager::GetInstance());
    return s_backend;
}

void BM_AdSpaceFrameThroughTheBanners(benchmark::State& state)
{
    // Starts from an empty manager, so a service left by earlier code cannot join the aggregate
    // being measured.
    ServiceManager::GetInstance()->Reset();
    RegisterEngineInterfaces();
    BenchAdvertisingService service;
    Backend().AddService<IAdvertisingService>(&service);
    service.SetInitialised(true);
    // The first call returns the lookup function and the second runs it. It must come after the
    // service is added, since the lookup gives null while no advertising service exists.
    IAdvertisingBanners* banners = ComponentAdvertisingSpace::GetBannerServiceLookup()();
    // Made before the count is read, so that building the name is not charged to the frames.
    const AsciiString name("gallery");
    const uint64_t before = Linux::GetHeapAllocationCount();
    for (auto _ : state)
    {
        if (banners->IsBannerAdLoaded(name))
        {
            SmartPtr<Texture> texture = banners->GetAdAsTexture(name);
            benchmark::DoNotOptimize(texture.GetPtr());
            banners->MoveBannerAd(name, 10, 20, false, 2.0f);
        }
    }
    // Averaged over the iterations: 0 means no allocation at all, 1 means one per frame, and a
    // single stray one in 1000 frames shows as 0.001. The right side is evaluated first, so the
    // counter's own map entry is not counted.
    state.counters["allocations_per_frame"] = static_cast<double>(Linux::GetHeapAllocationCount() - before) /
                                              static_cast<double>(state.iterations());
    // The service lives on this function's stack, so it has to leave the backend before the
    // function returns.
    Backend().RemoveService<IAdvertisingService>(&service);
    ServiceManager::GetInstance()->Reset();
    benchmark::DoNotOptimize(g_work);
}
BENCHMARK(BM_AdSpaceFrameThroughTheBanners);

struct Counter
{
    void On(AdSpace*) { ++g_work; }
};

void BM_AdSpaceEventToThreeCallbacks(benchmark::State& state)
{
    FullscreenAd space("full", "");
    Counter counters[3];
    // Registration may allocate, so it is finished before the count is read; only the dispatch is
    // measured.
    for (Counter& counter : counters)
        space.RegisterAdEventCallback(AD_EVENT_CLICKED, AdEventCallback(&counter, &Counter::On));
    const uint64_t before = Linux::GetHeapAllocationCount();
    // Each pass runs three callbacks, so g_work grows by 3 per iteration.
    for (auto _ : state)
        space.TiggerCallbackEvents(AD_EVENT_CLICKED);
    state.counters["allocations_per_dispatch"] =
        static_cast<double>(Linux::GetHeapAllocationCount() - before) /
        static_cast<double>(state.iterations());
    benchmark::DoNotOptimize(g_work);
}
BENCHMARK(BM_AdSpaceEventToThreeCallbacks);

void BM_RewardedCheckOnceChosen(benchmark::State& state)
{
    ServiceManager::GetInstance()->Reset();
    BenchRewardedService service;
    Backend().AddService<IRewardedAdvertisingService>(&service);
    service.SetInitialised(true);
    auto* rewarded = static_cast<RewardedAdvertisingServiceAggregate*>(
        ServiceManager::GetInstance()->GetServiceAggregate<IRewardedAdvertisingService>());
    // The name has to match the service's GetProviderName(), which is how the share of 100 percent
    // reaches this one.
    rewarded->SetAdvertiserMediationPercent("bench", 100);
    RewardData data;
    // The first check is made outside the loop so that choosing a network falls before the count;
    // the loop then measures only checks after that choice.
    rewarded->CheckIfRewardedAdIsAvailable(data);
    const uint64_t before = Linux::GetHeapAllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(rewarded->CheckIfRewardedAdIsAvailable(data));
    state.counters["allocations_per_check"] = static_cast<double>(Linux::GetHeapAllocationCount() - before) /
                                              static_cast<double>(state.iterations());
    // As with the banners, the service is a local and must be removed before it goes out of scope.
    Backend().RemoveService<IRewardedAdvertisingService>(&service);
    ServiceManager::GetInstance()->Reset();
}
BENCHMARK(BM_RewardedCheckOnceChosen);
} // namespace
