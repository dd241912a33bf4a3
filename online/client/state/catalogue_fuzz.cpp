// Feeds three texts (split at zero bytes) to the catalogue as its "Items", "PaymentProviders" and
// "ItemGroups" sections, twice, then walks every record it made: nothing may crash, and a second
// application of the same sections must keep the item count.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/client.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/state/catalogue.h"
#include "online/client/store/payment_provider.h"

namespace
{

struct Fixture
{
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    Aerie::StrongPtr<Aerie::Client> m_client;

    Fixture()
    {
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "fuzz");
    }
};

void Walk(Aerie::CatalogueSystem& system)
{
    char buffer[16];
    for (uint32_t i = 0; i < system.GetItemCount(); ++i)
    {
        Aerie::StrongPtr<Aerie::CatalogueItem> item =
            Aerie::StrongPtr<Aerie::CatalogueItem>::Adopt(system.GetItem(static_cast<int32_t>(i)));
        item->GetStaticDisplayCost("appstore", buffer, sizeof(buffer));
        item->GetPaymentProvidersId("appstore");
        for (uint32_t m = 0; m < item->GetPaymentMethodCount(); ++m)
        {
            Aerie::StrongPtr<Aerie::IPaymentMethod> method = Aerie::StrongPtr<Aerie::IPaymentMethod>::Adopt(
                item->GetPaymentMethod(static_cast<int32_t>(m)));
            double amount = 0;
            method->GetAmountNeeded(method->GetCurrency(0), amount);
        }
        for (uint32_t t = 0; t < item->GetTagCount(); ++t)
            item->HasTag(item->GetTag(static_cast<int32_t>(t)));
    }
    for (uint32_t g = 0; g < system.GetItemGroupCount(); ++g)
    {
        Aerie::StrongPtr<Aerie::ItemGroup> group = Aerie::StrongPtr<Aerie::ItemGroup>::Adopt(
            system.GetItemGroup(system.GetItemGroupId(static_cast<int32_t>(g))));
        if (!group)
            std::abort();
        for (uint32_t i = 0; i < group->GetItemCount(); ++i)
            group->GetItemId(static_cast<int32_t>(i));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i)
    {
        const size_t end = input.find('\0', start);
        parts[i] = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    Aerie::JsonValue sections[3];
    for (int i = 0; i < 3; ++i)
        sections[i].Parse(parts[i].c_str());
    Aerie::StrongPtr<Aerie::CatalogueSystem> system = new Aerie::CatalogueSystem(fixture.m_client.Get());
    system->ApplyStaticData(sections[0], sections[1], sections[2]);
    const uint32_t count = system->GetItemCount();
    Walk(*system);
    system->ApplyStaticData(sections[0], sections[1], sections[2]);
    if (system->GetItemCount() != count)
        std::abort();
    Walk(*system);
    return 0;
}
