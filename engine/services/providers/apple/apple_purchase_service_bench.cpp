// The purchase service's frame with nothing to do, which runs every frame of the game, and a
// products response of 15 prices, as a store page asks for them.

#include "engine/platform/kits/store/products_request.h"
#include "engine/platform/kits/store/store_sandbox.h"
#include "engine/services/providers/apple/apple_bench_support.h"
#include "engine/services/providers/apple/apple_purchase_service.h"
#include "engine/services/providers/apple/payment_observer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// An item with a fixed product for whichever provider asks. Only the reference and the product
// matter to the service here; the rest are stubs.
class Item : public IStoreItem
{
public:
    Item(std::string reference, std::string product) : m_reference(std::move(reference)), m_product(std::move(product)) {}
    const char* GetReferenceId() const override { return m_reference.c_str(); }
    const char* GetName() const override { return m_reference.c_str(); }
    int GetPaymentMethodCount() const override { return 0; }
    const IPaymentMethod* GetPaymentMethod(int) const override { return nullptr; }
    void GetDisplayCost(const char*, const IPurchaseService::DisplayCostCallback&) const override {}
    IStorePurchaseDeliverables* GenerateDeliverables(User*) const override { return nullptr; }
    const char* GetPaymentProvidersId(const char*) const override { return m_product.c_str(); }

private:
    std::string m_reference;
    std::string m_product;
};

struct Answered
{
    // Adds one for a price and nothing for a null, so a price that failed to format shows up as a
    // shortfall.
    void operator()(const IPurchaseService*, const IStoreItem*, const char* price) { count += price != nullptr; }
    bool operator==(const Answered& other) const { return this == &other; }
    int count = 0;
};

void BM_UpdateWithNothingQueued(benchmark::State& state)
{
    PaymentObserverRegister::Register();
    auto service = std::make_unique<ApplePurchaseService>();
    service->SetInitialised(true);
    // The first update attaches the service. Done before the measured loop, it leaves only the
    // idle path to be counted.
    service->Update();
    Testing::RunCountingAllocations(state, [&] { service->Update(); });
    // The service goes before the sandbox is reset, as its destructor still unregisters the
    // observer.
    service.reset();
    Kits::StoreSandbox::Get().Reset();
}
BENCHMARK(BM_UpdateWithNothingQueued);

void BM_FifteenProductsAnswered(benchmark::State& state)
{
    std::vector<Item> items;
    Kits::ProductsResponse response;
    for (int i = 0; i < 15; ++i)
    {
        items.emplace_back("item" + std::to_string(i), "product_" + std::to_string(i));
        // Prices run from 0.99 to 14.99, and the locale alternates so that both formats are
        // measured.
        response.products.push_back({"product_" + std::to_string(i), "Product", 0.99 + i, i % 2 ? "de_DE" : "en_US", true});
    }
    Answered answered;
    for (auto _ : state)
    {
        state.PauseTiming();
        // A new service for each round: in a used one the prices would come from the cache and no
        // caller would be waiting.
        auto service = std::make_unique<ApplePurchaseService>();
        service->SetInitialised(true);
        for (const Item& item : items)
            service->GetDisplayCost(&item, IPurchaseService::DisplayCostCallback(&answered, &Answered::operator()));
        state.ResumeTiming();
        // No update ran, so no request was sent and null stands in for it; the service only
        // compares the address.
        service->ProductsAnswered(nullptr, response);
        state.PauseTiming();
        service.reset();
        state.ResumeTiming();
    }
    // 100 rounds must give 1500 prices; fewer would mean the timing covered less work than
    // claimed.
    if (answered.count != 15 * static_cast<int>(state.iterations()))
        state.SkipWithError("not every price was answered");
    Kits::StoreSandbox::Get().Reset();
}
BENCHMARK(BM_FifteenProductsAnswered);
} // namespace

BENCHMARK_MAIN();
