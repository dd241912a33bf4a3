#include "online/client/state/catalogue.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/client/client.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/store/payment_provider.h"

namespace
{

using Aerie::CatalogueItem;
using Aerie::CatalogueSystem;
using Aerie::IPaymentMethod;
using Aerie::JsonValue;
using Aerie::StrongPtr;

JsonValue Parse(const char* text)
{
    JsonValue value;
    EXPECT_TRUE(value.Parse(text)) << text;
    return value;
}

const char* const c_items = R"([
  {"referenceId":"revive","itemName":"Revive","itemMaxQty":5,"itemDefaultQty":1,"itemTags":["consumable",3,"run"],
   "itemPricing":[{"virtual":[{"amount":2,"currency":"gems"}]}],"itemMetaData":{"icon":"revive.png"}},
  {"referenceId":"magnet","itemName":"Magnet","itemPricing":[{"a":"real","b":[{"amount":300,"currency":"coins"},
   {"amount":"40","currency":"gems"},{"amount":40,"currency":"gems"}],"c":"real"}]},
  {"referenceId":"starter_bundle","itemUnpackJS":"setFinalBundleCount(0);","itemPricing":[{"p":"real"}]},
  {"referenceId":"gem_pack_small","itemPricing":[{"p":"real"},{"q":"real"}]},
  {"itemName":"no id"}, 7
])";
const char* const c_providers = R"([
  {"paymentProviderId":"appstore","skusLookup":{"magnet":"com.gr.magnet","starter_bundle":"com.gr.starter",
   "gem_pack_small":"com.gr.gems"},"prices":{"magnet":199,"starter_bundle":499,"gem_pack_small":99.5}}
])";
const char* const c_groups = R"([
  {"referenceId":"shop","name":"Shop","items":[{"referenceId":"revive"},{"referenceId":"magnet"},{"x":1}]},
  {"referenceId":"shop","items":[{"referenceId":"starter_bundle"}]},
  {"name":"no id"}
])";

class Counter : public Aerie::ICatalogueListener
{
public:
    void OnCatalogueChanged(CatalogueSystem*) override { ++m_calls; }
    int m_calls = 0;
};

class CatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "gr");
        m_system = new CatalogueSystem(m_client.Get());
        Apply();
    }
    void Apply()
    {
        JsonValue items = Parse(c_items), providers = Parse(c_providers), groups = Parse(c_groups);
        m_system->ApplyStaticData(items, providers, groups);
    }
    StrongPtr<CatalogueItem> Item(const char* id)
    {
        return StrongPtr<CatalogueItem>::Adopt(m_system->GetItem(id));
    }
    // Each method as "currency:amount".
    static std::vector<std::string> Methods(const CatalogueItem& item)
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < item.GetPaymentMethodCount(); ++i)
        {
            StrongPtr<IPaymentMethod> method =
                StrongPtr<IPaymentMethod>::Adopt(item.GetPaymentMethod(static_cast<int32_t>(i)));
            double amount = -1;
            method->GetAmountNeeded(method->GetCurrency(0), amount);
            out.push_back(std::string(method->GetCurrency(0)) + ":" +
                          std::to_string(static_cast<int>(amount)));
        }
        return out;
    }

    StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    StrongPtr<CatalogueSystem> m_system;
};

TEST_F(CatalogueTest, ItemsReadTheirFieldsAndSkipMalformedElements)
{
    EXPECT_EQ(m_system->GetItemCount(), 4u);
    StrongPtr<CatalogueItem> revive = Item("revive");
    ASSERT_TRUE(revive);
    EXPECT_STREQ(revive->GetName(), "Revive");
    EXPECT_EQ(revive->GetMaximumCount(), 5);
    EXPECT_EQ(revive->GetDefaultQuantity(), 1);
    EXPECT_EQ(revive->GetTagCount(), 2u);
    EXPECT_STREQ(revive->GetTag(1), "run");
    EXPECT_EQ(revive->GetTag(2), nullptr);
    EXPECT_EQ(revive->GetTag(-1), nullptr);
    EXPECT_TRUE(revive->HasTag("consumable"));
    EXPECT_FALSE(revive->HasTag(nullptr));
    EXPECT_STREQ(revive->GetMetaData()->GetMember("icon")->AsString(""), "revive.png");
    EXPECT_EQ(revive->GetUnpackScript(), nullptr);
    EXPECT_EQ(revive->GetExtraNumber(), 0);
    EXPECT_FALSE(revive->HasLinkedItem());
    EXPECT_EQ(revive->GetLinkedItem(), nullptr);

    StrongPtr<CatalogueItem> magnet = Item("magnet");
    EXPECT_EQ(magnet->GetMaximumCount(), -1);
    EXPECT_TRUE(magnet->GetMetaData()->IsNull());
    EXPECT_STREQ(Item("starter_bundle")->GetUnpackScript(), "setFinalBundleCount(0);");
    EXPECT_EQ(Item("nothing").Get(), nullptr);
    EXPECT_EQ(m_system->GetItem(nullptr), nullptr);
    EXPECT_EQ(m_system->GetItem(4), nullptr);
    EXPECT_EQ(m_system->GetItem(-1), nullptr);
    StrongPtr<CatalogueItem> first = StrongPtr<CatalogueItem>::Adopt(m_system->GetItem(0));
    EXPECT_EQ(first.Get(), revive.Get());
}

TEST_F(CatalogueTest, PricingGivesOneMethodPerWayToPayInOrder)
{
    // Members in key order, entries in array order; a quoted amount is skipped; "real" once, with the
    // store's whole price taken as its amount.
    EXPECT_EQ(Methods(*Item("magnet")), (std::vector<std::string>{"real:199", "coins:300", "gems:40"}));
    EXPECT_EQ(Methods(*Item("revive")), (std::vector<std::string>{"gems:2"}));
    EXPECT_EQ(Methods(*Item("gem_pack_small")), (std::vector<std::string>{"real:0"}));
    EXPECT_EQ(Methods(*Item("starter_bundle")), (std::vector<std::string>{"real:499"}));

    StrongPtr<CatalogueItem> magnet = Item("magnet");
    StrongPtr<IPaymentMethod> method = StrongPtr<IPaymentMethod>::Adopt(magnet->GetPaymentMethod(1));
    StrongPtr<IPaymentMethod> copy = StrongPtr<IPaymentMethod>::Adopt(method->Copy());
    copy->SetAmountNeeded("coins", 5);
    copy->SetAmountNeeded("gems", 5);
    double amount = 0;
    EXPECT_TRUE(method->GetAmountNeeded("coins", amount));
    EXPECT_EQ(amount, 300);
    EXPECT_TRUE(copy->GetAmountNeeded("coins", amount));
    EXPECT_EQ(amount, 5);
    EXPECT_FALSE(copy->GetAmountNeeded("gems", amount));
    EXPECT_EQ(copy->GetCurrencyCount(), 1u);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(magnet->GetPaymentMethod(3), nullptr);
}

TEST_F(CatalogueTest, ReapplyingKeepsTheRecordsAndRebuildsTheirMethods)
{
    StrongPtr<CatalogueItem> magnet = Item("magnet");
    StrongPtr<IPaymentMethod> old = StrongPtr<IPaymentMethod>::Adopt(magnet->GetPaymentMethod(0));
    StrongPtr<Counter> counter = new Counter();
    m_system->AddListener(counter.Get());
    Apply();
    EXPECT_EQ(counter->m_calls, 1);
    EXPECT_EQ(Item("magnet").Get(), magnet.Get());
    EXPECT_EQ(m_system->GetItemCount(), 4u);
    EXPECT_EQ(Item("revive")->GetTagCount(), 2u);
    StrongPtr<IPaymentMethod> now = StrongPtr<IPaymentMethod>::Adopt(magnet->GetPaymentMethod(0));
    EXPECT_NE(now.Get(), old.Get());
    double amount = 0;
    EXPECT_TRUE(old->GetAmountNeeded("real", amount));
    EXPECT_EQ(m_system->GetItemGroupCount(), 1u);
}

TEST_F(CatalogueTest, StoresAnswerProductIdsAndDisplayPrices)
{
    StrongPtr<CatalogueItem> magnet = Item("magnet");
    EXPECT_STREQ(magnet->GetPaymentProvidersId("appstore"), "com.gr.magnet");
    EXPECT_EQ(magnet->GetPaymentProvidersId("playstore"), nullptr);
    EXPECT_EQ(magnet->GetPaymentProvidersId(nullptr), nullptr);
    char buffer[8];
    EXPECT_FALSE(magnet->GetStaticDisplayCost("appstore", buffer, 4)); // "1.99" needs 5 bytes
    EXPECT_TRUE(magnet->GetStaticDisplayCost("appstore", buffer, 5));
    EXPECT_STREQ(buffer, "1.99");
    EXPECT_FALSE(magnet->GetStaticDisplayCost("", buffer, sizeof(buffer)));
    EXPECT_FALSE(magnet->GetStaticDisplayCost("playstore", buffer, sizeof(buffer)));
    StrongPtr<Aerie::PaymentProvider> store =
        StrongPtr<Aerie::PaymentProvider>::Adopt(m_system->GetPaymentProvider("appstore"));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetPriceCents("magnet"), 199);
    EXPECT_STREQ(store->GetDisplayPrice("gem_pack_small"), "0.99");
    EXPECT_STREQ(store->GetSku(static_cast<const Aerie::IStoreItem*>(nullptr)), "");
    EXPECT_STREQ(store->GetSku("unknown"), "");
}

TEST_F(CatalogueTest, AGroupListedTwiceIsOneGroupWithBothItemLists)
{
    StrongPtr<Aerie::ItemGroup> shop = StrongPtr<Aerie::ItemGroup>::Adopt(m_system->GetItemGroup("shop"));
    ASSERT_TRUE(shop);
    EXPECT_STREQ(shop->GetName(), "Shop");
    ASSERT_EQ(shop->GetItemCount(), 3u);
    EXPECT_STREQ(shop->GetItemId(2), "starter_bundle");
    EXPECT_EQ(shop->GetItemId(3), nullptr);
    EXPECT_EQ(m_system->GetItemGroup(nullptr), nullptr);
    EXPECT_STREQ(m_system->GetItemGroupId(0), "shop");
    EXPECT_EQ(m_system->GetItemGroupId(1), nullptr);
}

} // namespace
