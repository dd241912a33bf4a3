/*
 * SandboxStoreTest points the platform sandbox at temporary folders, fills its store with
 * products, and installs a lookup through which the purchase code finds the test's own online
 * store. That lookup is a plain function, so it reads the current store from a static slot which
 * SetUp fills and TearDown empties. The fake store and the fake purchase turn the calls they
 * receive into text lines that a test can compare. Answers must be set after NewLaunch, which puts
 * "buy" back.
 */
#pragma once

// Test support for the platform provider's tests: a sandbox store over temporary folders, a
// catalogue item, an online store that records its receipts, and a purchase that records how it
// ended.

#include "engine/core/test_temp_folder.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/kits/store/store_sandbox.h"
#include "engine/platform/linux/dialog_presenter.h"
#include "engine/services/providers/apple/online_store.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/services_test_support.h"
#include "engine/services/store_item.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace Plinth
{
namespace Testing
{
class TestItem : public IStoreItem
{
public:
    // Keeps the pointers without copying the text, so both strings must outlive the item; literals
    // do.
    TestItem(const char* reference, const char* product) : m_reference(reference), m_product(product) {}
    const char* GetReferenceId() const override { return m_reference; }
    const char* GetName() const override { return m_reference; }
    int GetPaymentMethodCount() const override { return 0; }
    const IPaymentMethod* GetPaymentMethod(int) const override { return nullptr; }
    void GetDisplayCost(const char*, const IPurchaseService::DisplayCostCallback&) const override {}
    IStorePurchaseDeliverables* GenerateDeliverables(User*) const override { return nullptr; }
    const char* GetPaymentProvidersId(const char* provider) const override
    {
        // The product identifier is given for "Apple" alone. Another provider, or null, gets null,
        // and FindItemByPaymentProvidersId then passes the item over.
        return provider != nullptr && std::strcmp(provider, "Apple") == 0 ? m_product : nullptr;
    }

private:
    const char* m_reference;
    const char* m_product;
};

// The online store's share: the items it sells and the receipts it is handed, as lines
// "reference provider identifier receipt".
class TestOnlineStore : public IStoreService
{
public:
    const AsciiString& GetProviderName() const override
    {
        static const AsciiString s_name("Provider_Aerie");
        return s_name;
    }
    int GetItemCount() const override { return static_cast<int>(items.size()); }
    // The index is not checked, so it must lie from 0 to GetItemCount() - 1.
    IStoreItem* GetItem(int index) const override { return items[index]; }
    IStoreItem* GetItem(const char*) const override { return nullptr; }
    int GetItemCountForGroup(const char*) const override { return 0; }
    IStoreItem* GetItemForGroup(const char*, int) const override { return nullptr; }
    int GetItemGroupCount() const override { return 0; }
    IStoreItemGroup* GetItemGroup(int) const override { return nullptr; }
    // Returns the first item whose product matches; a null id matches nothing.
    IStoreItem* FindItemByPaymentProvidersId(const char* provider, const char* id) const override
    {
        for (IStoreItem* item : items)
        {
            const char* product = item->GetPaymentProvidersId(provider);
            if (product != nullptr && id != nullptr && std::strcmp(product, id) == 0)
                return item;
        }
        return nullptr;
    }
    bool CanAfford(User*, IStoreItem*, const IPaymentMethod*) const override { return false; }
    void SetTranslateItemCallback(const Delegate1<std::string, IStoreItem*>&) override {}
    void UnsolicitedReceipt(const char* reference, const char* provider, const char* identifier,
                            const char* receipt) override
    {
        // None of the four texts may be null here, unlike in TestPurchase::Finish, which writes
        // "-" for one.
        receipts.push_back(std::string(reference) + " " + provider + " " + identifier + " " + receipt);
    }
    void EnableUnsolicitedCallbacks() override {}
    void DisableUnsolicitedCallbacks() override {}
    int GetPendingPurchaseCount() const override { return 0; }

    // Not owned: the test keeps the items alive for as long as the store may be asked for them.
    std::vector<IStoreItem*> items;
    std::vector<std::string> receipts;
};

inline TestOnlineStore*& OnlineStoreSlot()
{
    // A static inside an inline function is one object for the whole program, so each source file
    // that includes this header shares the slot. Returning a reference lets the caller assign to
    // it.
    static TestOnlineStore* s_store = nullptr;
    return s_store;
}

inline IStoreService* FindTestOnlineStore()
{
    // Null outside a SandboxStoreTest, once TearDown has emptied the slot.
    return OnlineStoreSlot();
}

// How each purchase ended, as lines "result provider identifier receipt" ("-" for a null text). The
// test keeps the purchases, so one still in flight when the test ends is let go too.
class TestPurchase : public IStorePurchase
{
public:
    // The list is held by reference, so it must outlive the purchase.
    TestPurchase(const IStoreItem* item, std::vector<std::string>& ended) : m_item(item), m_ended(ended) {}
    const IStoreItem* GetItem() const override { return m_item; }
    void Finish(int result, const char* provider, const char* identifier, const char* receipt) override
    {
        // Finish(0, "Apple", nullptr, nullptr) adds "0 Apple - -". Each call adds a line, so a
        // purchase finished twice shows up as two.
        m_ended.push_back(std::to_string(result) + " " + (provider ? provider : "-") + " " +
                          (identifier ? identifier : "-") + " " + (receipt ? receipt : "-"));
    }

private:
    const IStoreItem* m_item;
    std::vector<std::string>& m_ended;
};

// Standard Base64, written here apart from the engine's.
inline std::string TestBase64(const std::string& bytes)
{
    static const char c_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap round for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3)
    {
        // The casts stop bytes of 0x80 and above from being sign-extended over their neighbours
        // where char is signed.
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        // Cuts the 24 bits into four groups of six, highest first: "Man" is 0x4D616E, which gives
        // 19, 22, 5 and 46, or "TWFu".
        for (int shift : {18, 12, 6, 0})
            text += c_alphabet[(v >> shift) & 63];
    }
    // One byte left gives two characters and two pads: "M" becomes "TQ==".
    if (i + 1 == bytes.size())
    {
        const unsigned v = (unsigned char)bytes[i] << 16;
        text += std::string{c_alphabet[(v >> 18) & 63], c_alphabet[(v >> 12) & 63], '=', '='};
    }
    else if (i + 2 == bytes.size())
    {
        // Two bytes left give three characters and one pad: "Ma" becomes "TWE=".
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        text += std::string{c_alphabet[(v >> 18) & 63], c_alphabet[(v >> 12) & 63], c_alphabet[(v >> 6) & 63], '='};
    }
    return text;
}

// A service-framework test over a fresh sandbox store: its products, "buy" unless told otherwise,
// and the online store found by the purchase service.
class SandboxStoreTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        std::filesystem::create_directories(m_sandbox.Path() / "documents");
        std::filesystem::create_directories(m_sandbox.Path() / "caches");
        // Must come before NewLaunch, since the store takes its saved state from the files in
        // these folders.
        Kits::SetSandboxFolders((m_sandbox.Path() / "documents").string(), (m_sandbox.Path() / "caches").string());
        NewLaunch();
        OnlineStoreSlot() = &m_online;
        SetOnlineStoreLookup(&FindTestOnlineStore);
    }
    void TearDown() override
    {
        // Open dialogs are answered first, while the store, the services and m_online are still in
        // place. It loops because answering one may leave another showing.
        while (Linux::DialogPresenter::Get().IsPresenting())
            Linux::DialogPresenter::Get().Answer(0);
        // The base tears down before the lookup is removed, so anything it ends can still find the
        // online store.
        ServicesTest::TearDown();
        SetOnlineStoreLookup(nullptr);
        OnlineStoreSlot() = nullptr;
        Kits::StoreSandbox::Get().Reset();
        Kits::MainQueue::Get().Clear();
        Kits::SandboxAnswers::Get().Clear();
        Kits::SetSandboxFolders("", "");
    }

    // The store as a new launch finds it: what the files hold, nothing in memory.
    void NewLaunch()
    {
        // Memory and queued work go, but the folders stay, so a test can call this midway to act
        // out a relaunch.
        Kits::StoreSandbox::Get().Reset();
        Kits::MainQueue::Get().Clear();
        // Prices with and without a fraction, some above a thousand, are spread over several
        // locales, among them the made-up xx_YY.
        Kits::StoreSandbox::Get().SetProducts({{"gems_100", "100 Gems", 0.99, "en_US", true},
                                               {"gems_500", "500 Gems", 4.99, "fr_FR", true},
                                               {"gems_1200", "1200 Gems", 1200, "ja_JP", true},
                                               {"gems_big", "Big Gems", 1234.5, "en_GB", true},
                                               {"gems_odd", "Odd Gems", 2, "xx_YY", true},
                                               {"no_ads", "No Adverts", 1.99, "en_US", false}});
        Answer("buy");
    }
    void Answer(const char* purchase, bool appReceipt = true)
    {
        // Starts from fresh answers each time, so nothing carries over from an earlier call, and
        // appReceipt goes back to true unless it is passed.
        Kits::StoreAnswers answers;
        answers.purchase = purchase;
        answers.appReceipt = appReceipt;
        Kits::StoreSandbox::Get().SetAnswers(answers);
    }
    std::string AppReceipt() const
    {
        std::ifstream in(m_sandbox.Path() / "documents" / "sandbox" / "app_receipt", std::ios::binary);
        std::ostringstream text;
        // When the file is missing, nothing is inserted and the result is an empty string.
        text << in.rdbuf();
        return text.str();
    }

    TempFolder m_sandbox{"apple-sandbox"};
    TestOnlineStore m_online;
};
} // namespace Testing
} // namespace Plinth
