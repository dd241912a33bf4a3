#pragma once

#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "game/core/singleton.h"

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
class IPaymentMethod;
class IPurchaseService;
class IStoreItem;
namespace Lattice
{
class DataSource;
class UIScreen;
} // namespace Lattice
} // namespace Plinth

class UIConvertGemsPromptScreen;
class UINotEnoughGemsPromptScreen;
class UIPurchaseConfirmationScreen;
class UIPurchasePowerupPromptScreen;
class UIStoreScreen;

// The colour of a store row by the product's first tag: variant 0 the row, 1 its pricing, 2 and
// above a purchased product's price label. A tag the store does not know is black.
std::string GetColourForTag(const std::string& tag, int variant);

// One offered product, mirrored into its row "Store" "List"[group][slot]. Shared by the store's
// list, the power-up prompt and the purchases in flight, so a purchase that ends after the list was
// rebuilt still has its product. A display-cost answer holds the item weakly: an answer for an
// item released meanwhile changes nothing.
class StoreItem : public virtual Plinth::ReferenceCounter
{
public:
    StoreItem(Plinth::IStoreItem* entry, const Plinth::SmartPtr<Plinth::Lattice::DataSource>& source, int32_t group,
              const std::string& slot);

    // Null for a slot the store service left empty: the row is then an empty one.
    Plinth::IStoreItem* GetEntry() const { return m_entry; }
    int32_t GetGroup() const { return m_group; }
    const std::string& GetSlot() const { return m_slot; }
    std::string GetName() const;
    // The metadata's "amount" (0 without it).
    int GetAmount() const;
    bool HasTag(const char* tag) const;
    std::string GetFirstTag() const;

    void UpdateDataSource();
    Json::Value ToJson() const;
    void UpdatePrice();
    void OnDisplayCostReceived(const Plinth::IPurchaseService* service, const Plinth::IStoreItem* entry,
                               const char* price);
    bool IsPurchased() const;
    // The metadata's "isOnSale", read when the item is made: the menu's sticker asks every frame,
    // and each reading of the metadata allocates.
    bool IsOnSale() const { return m_onSale; }
    std::string GetIcon() const;
    // Sold for real money: the catalogue has a way of payment taking "real".
    bool IsRealMoney() const;
    // The first way of payment's first currency, "" without one.
    std::string GetFirstCurrency() const;
    // The price in gems of the first way of payment; false when it takes no gems.
    bool GetGemPrice(double& price) const;

    const std::string& GetLastPrice() const { return m_price; }
    const std::string& GetLastPriceIcon() const { return m_priceIcon; }

    // "gem.png" for gems, "coin.png" for coins, else empty (currency names in any letter case).
    static std::string PriceIconFor(const std::string& currency);

private:
    Plinth::IStoreItem* m_entry;
    Plinth::SmartPtr<Plinth::Lattice::DataSource> m_source;
    int32_t m_group;
    std::string m_slot;
    bool m_onSale;
    std::string m_price;
    std::string m_priceIcon;
};

// The game's shop: the store service's catalogue as the rows of the data source "Store", its items,
// its five screens (the store, the purchase dialog, the gem conversion and not-enough-gems prompts,
// the power-up purchase prompt), the purchase flow from the question to the grant, the dialogs, the
// restore of earlier purchases and gem conversion. Goods are granted only when the store service
// reports a purchase succeeded. Without a store service, an entry, deliverables or a user, rows are
// empty, taps do nothing and a purchase fails with its dialog, charging nothing; each such case is
// logged. Reached through Singleton<StoreManager>; the operations other screens call are virtual so
// a test can put a recording store in the singleton's place. Main thread only.
class StoreManager
{
public:
    static constexpr int c_groupCount = 5;
    static constexpr int c_slotCount = 3;
    // What gems are converted into.
    enum GemConversionType : int32_t
    {
        ConvertToCoins = 0,
        ConvertToEnergy = 1,
    };
    // The input-lock reasons of a purchase and of a restore.
    static constexpr uint32_t c_purchaseLock = 2;
    static constexpr uint32_t c_restoreLock = 3;
    static constexpr int c_buySound = 144;

    static const char* GroupName(int group);
    static const char* SlotName(int slot);

    StoreManager();
    virtual ~StoreManager();
    StoreManager(const StoreManager&) = delete;
    StoreManager& operator=(const StoreManager&) = delete;

    void RegisterDataSource();
    void LoadStoreItems();
    Plinth::SmartPtr<StoreItem> GetStoreItem(const std::string& name);
    // Empty out of range or before the items are loaded.
    Plinth::SmartPtr<StoreItem> GetStoreItemFromGroup(int group, int slot) const;
    const std::vector<Plinth::SmartPtr<StoreItem>>& GetItems() const { return m_items; }
    virtual bool IsItemOnSale(const std::string& name) const;

    // The store on a page (0 energy, 1 coins, 2 gems, 3 and 4 items; -1 keeps the current page).
    virtual void ShowStore(int page);
    virtual Plinth::Lattice::UIScreen* GetStoreScreen() const;
    virtual bool StoreIsOpen() const;
    // Whether the power-up purchase prompt is showing (the other popups do not count).
    virtual bool StorePopupIsOpen() const;
    void PulseCoinBucket();
    void PulseEnergyBucket();
    void PulseGemBucket();
    void OnConnectionChanged();

    // The purchase flow.
    void ConfirmPurchaseForItem(const Plinth::SmartPtr<StoreItem>& item);
    void BuyItem(const Plinth::SmartPtr<StoreItem>& item);
    void ShowConfirmation(const Plinth::SmartPtr<StoreItem>& item);
    void ShowStandardPurchaseConfirmation(const Plinth::SmartPtr<StoreItem>& item);
    void ShowSpecialPurchaseConfirmation(const Plinth::SmartPtr<StoreItem>& item);
    void ShowInfo(const Plinth::SmartPtr<StoreItem>& item);
    virtual void ShowCancel();
    // A failed purchase, offering retry.
    virtual void ShowFailure(std::function<void()> retry);
    void ShowInsufficientFunds(int shortfall);
    void ShowRestoreSuccess();
    void ShowRestoreFailure();
    void RetryPurchase(const Plinth::SmartPtr<StoreItem>& item);
    void HideConfirmation();
    // Runs then once the dialog has gone: at its transition's end, or at the next frame when the
    // dialog is not showing.
    virtual void HideConfirmationWithCallback(std::function<void()> then);
    // onRestored, when given, runs after a restore that succeeded.
    virtual void RestorePurchases(std::function<void()> onRestored);

    // Gems converted into coins (kind 0) or energy (kind 1); onConverted runs when a conversion
    // succeeds. The placement names the rewarded advertisement the prompt may offer instead.
    virtual void ShowConvertGemsPrompt(int kind, int amount, std::function<void()> onConverted,
                                       const std::string& placement);
    // onClosed, when given, runs once the prompt has been deleted.
    virtual void ShowNotEnoughGemsPrompt(std::function<void()> onClosed = {});
    // The purchase prompt of a power-up (by its short name) or of a store product (by its name).
    virtual void ShowPurchasePowerupPrompt(const std::string& name);

    UIPurchaseConfirmationScreen& GetConfirmationScreen() const { return *m_confirmation; }
    UIConvertGemsPromptScreen& GetConvertGemsPrompt() const { return *m_convertPrompt; }
    UINotEnoughGemsPromptScreen& GetNotEnoughGemsPrompt() const { return *m_notEnoughPrompt; }
    UIPurchasePowerupPromptScreen& GetPowerupPrompt() const { return *m_powerupPrompt; }
    UIStoreScreen& GetStoreScreenHandle() const { return *m_storeScreen; }
    // Frames of the store's screens that have one of their own (the store's rebuild request).
    void Update(float dt);

    // The "Confirmation" object of "Store", written key by key.
    void SetConfirmation(const char* key, const Json::Value& value);

private:
    void ShowDialog();
    // A dialog of one OK button running the action; the texts are written as given.
    void ShowOkDialog(const std::string& title, const std::string& subtitle, const std::string& icon,
                      const char* buttonIcon, std::function<void()> action);
    void GoToGems(int shortfall);

    std::unique_ptr<UIStoreScreen> m_storeScreen;
    std::unique_ptr<UIPurchaseConfirmationScreen> m_confirmation;
    std::unique_ptr<UIConvertGemsPromptScreen> m_convertPrompt;
    std::unique_ptr<UINotEnoughGemsPromptScreen> m_notEnoughPrompt;
    std::unique_ptr<UIPurchasePowerupPromptScreen> m_powerupPrompt;
    std::vector<Plinth::SmartPtr<StoreItem>> m_items;
    bool m_listening = false;
};

// What the store needs of the game and its screens that lies above the economy.
namespace StoreText
{
// The game's text of a key, or "*" and the key when it has none.
std::string Translate(const std::string& key);
bool HasTranslation(const std::string& key);
// Every placeholder replaced, scanning on from the end of each replacement.
std::string ReplaceAll(std::string text, const std::string& placeholder, const std::string& value);
} // namespace StoreText
