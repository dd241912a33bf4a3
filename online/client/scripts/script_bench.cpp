// One bundle script run (heap made, a 30-line script, heap destroyed) and nine nested levels of
// purchase scripts.

#include <string>

#include <benchmark/benchmark.h>

#include "online/client/scripted_client.h"
#include "online/client/scripts/purchase_script_runner.h"
#include "online/client/state/state_test_fixture.h"
#include "online/client/store/purchase_deliverables.h"

namespace
{

// Holds what both benchmarks need, built in order of dependence: the client takes the platform,
// and the services and user take the client.
struct Fixture
{
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    Aerie::StrongPtr<Aerie::Client> m_client;
    std::unique_ptr<Aerie::Testing::StateServices> m_services;
    Aerie::StrongPtr<Aerie::User> m_user;

    Fixture()
    {
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "bench");
        m_services = std::make_unique<Aerie::Testing::StateServices>(m_client.Get());
        m_user = new Aerie::User(m_client.Get(), "bench");
    }
    ~Fixture()
    {
        // Members alone would be destroyed in reverse order, the user before the services. This
        // body drops the services first; the client and then the platform follow once it ends.
        m_services.reset();
        m_user = nullptr;
    }
};

// Thirty lines of the kind a bundle carries: random rolls, parameters and a few grants.
std::string BundleScript()
{
    std::string script;
    for (int i = 0; i < 10; ++i)
    {
        script += "var roll" + std::to_string(i) + " = getRandom();\n";
        script += "if (roll" + std::to_string(i) +
                  " > 0.5) modifyInventoryClip('revive', 1); else modifyCurrency('coins', " +
                  std::to_string(10 + i) + ");\n";
        // Reads back both balances, so each round also costs two state lookups besides its roll
        // and its grant. The currency amounts run from 10 to 19.
        script += "var have" + std::to_string(i) + " = getInventory('revive') + getCurrency('coins');\n";
    }
    return script + "setFinalBundleCount(getBundleCount());\n";
}

void BundleScriptRun(benchmark::State& state)
{
    Fixture fixture;
    const std::string script = BundleScript();
    // The runner needs a catalogue item, but this item's script "x" is not run: Run is given the
    // bundle script, and neither clipped grants nor currency go through GiveOut.
    fixture.m_services->SetItems(("[{\"referenceId\":\"bundle\",\"itemName\":\"Bundle\",\"itemUnpackJS\":" +
                                  std::string("\"") + "x" + "\"}]")
                                     .c_str());
    Aerie::StrongPtr<Aerie::CatalogueItem> item =
        Aerie::StrongPtr<Aerie::CatalogueItem>::Adopt(fixture.m_services->GetCatalogue()->GetItem("bundle"));
    for (auto _ : state)
    {
        // A new runner for each iteration keeps deliverables from piling up towards
        // c_maxDeliverables, and puts its construction and destruction inside the timing.
        Aerie::StrongPtr<Aerie::PurchaseScriptRunner> runner = new Aerie::PurchaseScriptRunner(
            fixture.m_client.Get(), fixture.m_user.Get(), item.Get(), fixture.m_services.get());
        // Seed and bundle count are set before Run, with the same values each time; the script
        // passes the count of 1 back as its final count.
        runner->SetSeed(7);
        runner->SetBundleCount(1);
        runner->Run(script.c_str());
        benchmark::DoNotOptimize(runner->GetFinalBundleCount());
    }
}
BENCHMARK(BundleScriptRun)->Unit(benchmark::kMicrosecond);

void NineNestedLevels(benchmark::State& state)
{
    Fixture fixture;
    std::string items = "[";
    // Nine equals PurchaseScriptRunner::c_maxDepth, the deepest nesting a preview allows.
    for (int level = 1; level <= 9; ++level)
    {
        // Each script unpacks the next level before granting its own coins, so the innermost
        // grants are listed first. Level 9 has no next level and ends the chain.
        const std::string next =
            level < 9 ? "unpackItem('level" + std::to_string(level + 1) + "', 1, {}, 1, 1); " : "";
        items += (level > 1 ? "," : "") + std::string("{\"referenceId\":\"level") + std::to_string(level) +
                 "\",\"itemUnpackJS\":\"" + next + "modifyCurrency('coins', 1); setFinalBundleCount(1);\"}";
    }
    // Parsing the catalogue happens once, outside the timed loop.
    fixture.m_services->SetItems((items + "]").c_str());
    Aerie::StrongPtr<Aerie::CatalogueItem> top =
        Aerie::StrongPtr<Aerie::CatalogueItem>::Adopt(fixture.m_services->GetCatalogue()->GetItem("level1"));
    for (auto _ : state)
    {
        Aerie::StrongPtr<Aerie::PurchaseDeliverables> preview = new Aerie::PurchaseDeliverables(
            fixture.m_client.Get(), fixture.m_user.Get(), top.Get(), fixture.m_services.get());
        // Each iteration generates from a new preview object, so no list is carried over from the
        // one before.
        preview->Generate();
    }
}
BENCHMARK(NineNestedLevels)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
