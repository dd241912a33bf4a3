// Feeds a JSON text as a script's parameters: the script reads every parameter back, hands each to
// a nested purchase script as its data and previews the result. The conversions both ways must
// neither crash nor leak, whatever the shape and depth of the value.

#include <cstddef>
#include <cstdint>
#include <string>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/state/state_test_fixture.h"
#include "online/client/store/purchase_deliverables.h"

namespace
{

struct Fixture
{
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    Aerie::StrongPtr<Aerie::Client> m_client;
    std::unique_ptr<Aerie::Testing::StateServices> m_services;
    Aerie::StrongPtr<Aerie::User> m_user;

    Fixture()
    {
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "fuzz");
        m_services = std::make_unique<Aerie::Testing::StateServices>(m_client.Get());
        m_services->SetItems(R"([
          {"referenceId":"outer","itemUnpackJS":"var p = getParam('v'); unpackItem('inner', 1, p, 1, 1); unpackItem('inner', 1, {v: p}, 1, 1); setFinalBundleCount(1);"},
          {"referenceId":"inner","itemUnpackJS":"var q = getParam('v'); modifyCurrency('coins', typeof q === 'number' ? q : 1); setFinalBundleCount(2);"}
        ])");
        m_user = new Aerie::User(m_client.Get(), "fuzz");
    }
};

void Quiet(const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    Aerie::SetLogHook(&Quiet);
    const std::string text(reinterpret_cast<const char*>(data), size);
    Aerie::JsonValue value;
    if (!value.Parse(text.c_str()))
        return 0;
    Aerie::StrongPtr<Aerie::CatalogueItem> item =
        Aerie::StrongPtr<Aerie::CatalogueItem>::Adopt(fixture.m_services->GetCatalogue()->GetItem("outer"));
    Aerie::StrongPtr<Aerie::PurchaseDeliverables> preview = new Aerie::PurchaseDeliverables(
        fixture.m_client.Get(), fixture.m_user.Get(), item.Get(), fixture.m_services.get());
    preview->SetTime(1);
    preview->SetRandomSeed(1);
    preview->Generate();
    // The parameters are set through the preview's own object: a copy of the fuzzed value.
    Aerie::JsonValue& params = const_cast<Aerie::JsonValue&>(preview->GetParams());
    params["v"].Assign(value);
    preview->Generate();
    Aerie::PurchaseDeliverable* cursor = nullptr;
    while (preview->Query(cursor))
        cursor->GetDouble("count", 0);
    return 0;
}
