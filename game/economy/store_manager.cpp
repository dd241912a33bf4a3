/*
 * Fills the "Store" data source with rows of products, sells those products through the store
 * service and runs the dialogs around a purchase. LoadStoreItems builds a StoreItem for every
 * group and slot, and the item writes its own row, with the price arriving later through a
 * callback. A purchase runs from ConfirmPurchaseForItem, which asks the player when the price is
 * in gems, to BuyItem, which hands the service a callback object whose EndPurchase grants the
 * goods and shows the outcome. The dialogs share one confirmation screen and one "Confirmation"
 * element in the same data source, so a new dialog overwrites the last. Reloading the rows clears
 * that element too, so a dialog's texts must be written after a reload, not before.
 */
#include "game/economy/store_manager.h"
#include "game/economy/store_support.h"

#include "engine/audio/sound_manager.h"
#include "engine/core/weak_ptr.h"
#include "engine/platform/platform_log.h"
#include "engine/services/service_manager.h"
#include "engine/services/store_item.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/game_economy.h"
#include "game/economy/internal_database.h"
#include "game/economy/inventory_items_manager.h"
#include "game/economy/power_up_manager.h"
#include "game/economy/store_screens.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

using namespace Plinth;

namespace
{
constexpr const char* c_source = "Store";
// The position in this list is the group number used throughout: it indexes "List" in the data
// source, and the code for the offline lockout relies on "Gems" being number 2.
constexpr const char* c_groups[StoreManager::c_groupCount] = {"Energy", "Coins", "Gems", "Items", "Items2"};
// These are the keys of a group's rows in the data source, in the order of the slot numbers the
// store service is asked for.
constexpr const char* c_slots[StoreManager::c_slotCount] = {"TopItem", "BottomItem", "LargeItem"};

SmartPtr<Lattice::DataSource>& Source()
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString(c_source));
}

// Widening to 64 bits before negating matters for INT32_MIN, whose positive counterpart does not
// fit an int. The digits are formatted without a sign and the minus is put back in front.
std::string Amount(int amount)
{
    const std::string digits = PrettifyInteger(uint64_t(amount < 0 ? -int64_t(amount) : amount), ',');
    return amount < 0 ? "-" + digits : digits;
}

// With no game context the answer is true, so the gem group is not locked for want of someone to
// ask.
bool Connected()
{
    const GameContext* game = GameContext::GetInstance();
    return game == nullptr || game->IsConnected();
}

// The reason is a bit position, not a mask: reason 3 locks with 1 << 3 = 8. It has to stay below
// 32 for the shift to be valid.
void Lock(uint32_t reason, bool on)
{
    GameContext* game = GameContext::GetInstance();
    if (game == nullptr)
        return;
    // Each reason is a bit of its own, so a restore's unlock never lifts a purchase's lock.
    if (on)
        game->LockUserInput(1u << reason);
    else
        game->UnlockUserInput(1u << reason);
}

// Turns a discovery's name back into its bit by trying the 32 single-bit values in turn. The first
// match is posted, and a name that matches none is ignored.
void PostDiscovery(const char* name)
{
    for (uint32_t i = 0; i < 32; ++i)
    {
        if (std::strcmp(AnalyticsBridge::DiscoveryName(1u << i), name) == 0)
        {
            Singleton<AnalyticsBridge>::Create()->PostFirstDiscoveryEvent(1u << i);
            return;
        }
    }
}

// The product of the character pack, which the character screen sells: written with spaces in
// some catalogues and without in others.
bool IsCharacterPack(const std::string& name)
{
    // Only spaces are dropped and case is folded, so "Wraith Warden Pack 1" and
    // "WraithWardenPack1" both end as the text compared below. The cast to unsigned char keeps
    // tolower defined for bytes above 127.
    std::string squeezed;
    for (char c : name)
        if (c != ' ')
            squeezed += char(std::tolower(static_cast<unsigned char>(c)));
    return squeezed == "wraithwardenpack1";
}

// Compared in place: the menu asks after products every frame.
bool NamedAs(const StoreItem& item, const std::string& name)
{
    // An item without an entry or a name matches nothing, not even an empty name.
    const char* own = item.GetEntry() != nullptr ? item.GetEntry()->GetName() : nullptr;
    return own != nullptr && name == own;
}

// The first way of payment's price in the currency; false when it does not take it.
bool FirstPrice(const IStoreItem* entry, const char* currency, double& price)
{
    const IPaymentMethod* method = entry != nullptr ? entry->GetPaymentMethod(0) : nullptr;
    // Cleared first, so the caller reads 0 when there is no entry or no way of payment.
    price = 0.0;
    return method != nullptr && method->GetAmountNeeded(currency, price);
}

// Converting a double outside int's range is undefined, so the value is clamped first: 12.9 gives
// 12 and 3000000000.0 gives INT32_MAX.
int Truncate(double value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, lands here too
    // and gives 0 instead of reaching the cast.
    if (!(value > -2147483648.0))
        return value < 0 ? INT32_MIN : 0;
    if (!(value < 2147483647.0))
        return INT32_MAX;
    return static_cast<int>(value);
}

// The gem price of a pack already bought, which the bank took: the player's copy of the balance
// follows, as the analytics report it.
int GemPriceOf(const IStoreItem* entry)
{
    // Only the first currency of the first way of payment is looked at. Zero means the pack did
    // not cost gems, and EndPurchase then leaves the balance alone.
    const IPaymentMethod* method = entry != nullptr ? entry->GetPaymentMethod(0) : nullptr;
    const char* currency = method != nullptr && method->GetCurrencyCount() > 0 ? method->GetCurrency(0) : nullptr;
    double price = 0.0;
    if (currency == nullptr || strcasecmp(currency, "gems") != 0 || !method->GetAmountNeeded(currency, price))
        return 0;
    return Truncate(price);
}

// The purchases' ends. Each is copied into the store service's two delegates; the packs paid with
// gems do not lock input, the gem packs and items do from their begin to their end.
struct PackCallback
{
    // A plain pointer: the manager has to outlive a purchase that is still under way.
    StoreManager* manager;
    IStoreItem* entry;
    // The pack's size as its metadata gives it. Coins are credited one for one, energy a
    // thousandfold.
    int32_t amount;
    bool energy;

    void BeginPurchase() const {}
    // Returns false for success and failure, which it deals with here, and true for any other
    // result, a cancellation among them.
    bool EndPurchase(int result, const char*, const char*) const
    {
        if (result == PURCHASE_SUCCEEDED)
        {
            const int gems = GemPriceOf(entry);
            InternalDatabase* database = GameInstalledDatabase();
            if (database != nullptr)
            {
                // An energy pack of 5 adds 5000, while a coin pack of 5 adds 5.
                if (energy)
                    database->AddEnergy(amount * 1000);
                else
                    database->AddCoins(amount);
            }
            GameSaveGame(true);
            if (energy)
                manager->PulseEnergyBucket();
            else
                manager->PulseCoinBucket();
            if (gems > 0 && database != nullptr)
                database->SpendGems(gems);
            StoreSupport::PlayBuySound();
            // The gems go in as a negative number, since they leave the player: a pack for 30 gems
            // is posted as -30, one not paid in gems as 0.
            Singleton<AnalyticsBridge>::Create()->PostEconomyTransaction(
                1, energy ? AnalyticsBridge::Transaction_Energy : AnalyticsBridge::Transaction_Coin, -gems,
                entry != nullptr ? entry->GetName() : "");
            return false;
        }
        if (result == PURCHASE_FAILED)
        {
            // A pack that could not be paid for leads to page 2, the same page GoToGems opens,
            // instead of to the failure dialog with its retry.
            manager->ShowStore(2);
            return false;
        }
        return true;
    }
};

// Ends the purchases of gem packs and items. The SmartPtr keeps the item alive while the purchase
// runs, even if LoadStoreItems replaces the manager's list meanwhile.
struct ItemCallback
{
    StoreManager* manager;
    SmartPtr<StoreItem> item;
    int32_t amount;
    bool gemPack;

    void BeginPurchase() const { Lock(StoreManager::c_purchaseLock, true); }
    bool EndPurchase(int result, const char*, const char*) const
    {
        // Unlocked before the result is looked at, so every outcome gives input back and the
        // dialogs opened below can be answered.
        Lock(StoreManager::c_purchaseLock, false);
        switch (result)
        {
        case PURCHASE_SUCCEEDED:
            if (gemPack)
                GrantGemPack();
            else
                GrantItem();
            return false;
        case PURCHASE_CANCELLED:
            manager->ShowCancel();
            return false;
        case PURCHASE_FAILED:
        {
            // The retry runs when the player presses the button, perhaps long after this callback
            // object is gone. The closure therefore takes copies of the manager's pointer and the
            // item instead of capturing this.
            StoreManager* store = manager;
            SmartPtr<StoreItem> retried = item;
            manager->ShowFailure([store, retried] { store->RetryPurchase(retried); });
            return false;
        }
        default:
            return true;
        }
    }
    // The gems bought are credited to the game's own database; without one the save, the dialog
    // and the sound still follow.
    void GrantGemPack() const
    {
        if (InternalDatabase* database = GameInstalledDatabase())
            database->AddGems(amount);
        GameSaveGame(true);
        manager->ShowConfirmation(item);
        manager->PulseGemBucket();
        StoreSupport::PlayBuySound();
    }
    void GrantItem() const
    {
        const std::string name = item->GetName();
        // The row reads ownership from the game's copy, which the service tells of its change
        // only later; read now, the bought item would still offer itself for its price.
        if (InventoryItemsManager* inventory = GameInstalledInventory())
            inventory->RefreshInventory(false);
        item->UpdateDataSource();
        GameSaveGame(true);
        if (InternalDatabase* database = GameInstalledDatabase())
            database->AddNewPurchase(name);
        manager->ShowConfirmation(item);
        StoreSupport::PlayBuySound();
        // A bought product that is also a power-up is forced for the next run. Create is called
        // first, so the instance used on the following line exists.
        if (PowerUp* powerUp = Singleton<PowerUpManager>::Create()->GetPowerUpByInventoryName(name))
            Singleton<PowerUpManager>::instance->ForcePowerUpNextRun(powerUp->type);
        // The name check comes first because the discovery belongs to this one product; other
        // items post none.
        if (name == "ZestrelBlade")
            PostDiscovery("first_sword_purchased");
    }
};

// A restore's answer. The sequence number keeps two closures from ever naming the same callee.
struct RestorePurchaseCallbackClosure
{
    // Counts the restores asked for. It is raised before use, so the first closure gets 1.
    static uint32_t sid_;
    StoreManager* manager;
    std::function<void()> completion;
    uint32_t sequence;

    // Compares the number alone, as std::function objects cannot be compared with each other.
    // Copies of one closure are equal, and closures of two restores differ even with the same
    // manager.
    bool operator==(const RestorePurchaseCallbackClosure& other) const { return sequence == other.sequence; }
    void RestorePurchasesCompleteCallback(bool success) const
    {
        // Lifted for success and failure alike, before either dialog appears.
        Lock(StoreManager::c_restoreLock, false);
        if (!success)
        {
            manager->ShowRestoreFailure();
            return;
        }
        manager->ShowRestoreSuccess();
        // The settings screen restores without anything to run afterwards.
        if (completion)
            completion();
    }
};
uint32_t RestorePurchaseCallbackClosure::sid_ = 0;
} // namespace

// --- Texts ------------------------------------------------------------------------------------------

std::string StoreText::Translate(const std::string& key)
{
    // A missing text shows up as its key with a star in front, "*ComingSoon" for instance, so the
    // gap is visible on screen and callers need not handle a failure.
    std::string text;
    if (!GameTranslate(key.c_str(), text))
        text = "*" + key;
    return text;
}

// Lets a caller tell a real text from the starred key Translate would return; ToJson uses it to
// decide whether a row has an info text.
bool StoreText::HasTranslation(const std::string& key)
{
    std::string text;
    return GameTranslate(key.c_str(), text);
}

std::string StoreText::ReplaceAll(std::string text, const std::string& placeholder, const std::string& value)
{
    // An empty placeholder is found at every position, so the loop below would never end.
    if (placeholder.empty())
        return text;
    // The search goes on behind the inserted value, so a value that contains the placeholder is
    // not expanded again. Replacing "{T}" with "{T}{T}" in "x{T}y{T}" inserts at 1 and resumes at
    // 7, on the "y".
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

// Variant 0 or less gives the row's colour, 1 the price area's, and anything higher the colour of
// the label on a purchased product. Tags are compared with case, and an unlisted or empty one
// gives opaque black.
std::string GetColourForTag(const std::string& tag, int variant)
{
    struct Colours
    {
        const char* tag;
        const char* row;
        const char* pricing;
        const char* purchased;
    };
    static const Colours s_colours[] = {
        {"energy", "38,190,94,255", "146,204,168,255", "248,202,122,255"},
        {"coin", "228,190,19,255", "222,213,171,255", "248,202,122,255"},
        {"gems", "72,57,230,255", "156,150,219,255", "248,202,122,255"},
        {"item", "226,131,7,255", "158,146,119,255", "248,202,122,255"},
        {"comingsoon", "148,139,82,255", "148,139,82,255", "248,202,122,255"},
        {"zestrel", "156,197,38,255", "156,197,38,255", "209,230,149,255"},
    };
    for (const Colours& colours : s_colours)
    {
        if (tag == colours.tag)
            return variant <= 0 ? colours.row : variant == 1 ? colours.pricing : colours.purchased;
    }
    return "0,0,0,255";
}

// --- Store items ------------------------------------------------------------------------------------

StoreItem::StoreItem(IStoreItem* entry, const SmartPtr<Lattice::DataSource>& source, int32_t group,
                     const std::string& slot)
    : m_entry(entry), m_source(source), m_group(group), m_slot(slot),
      m_onSale(entry != nullptr && entry->GetMetaData()["isOnSale"].AsBool(false))
{
}

// A row may have no entry behind it, when the service has no product for the slot. This and the
// getters below then return an empty or zero value, so callers need not test the entry first.
std::string StoreItem::GetName() const
{
    const char* name = m_entry != nullptr ? m_entry->GetName() : nullptr;
    return name != nullptr ? name : "";
}

// Zero stands for a single product instead of a pack; the dialogs choose their wording by it.
int StoreItem::GetAmount() const
{
    return m_entry != nullptr ? m_entry->GetMetaData()["amount"].AsInt(0) : 0;
}

bool StoreItem::HasTag(const char* tag) const
{
    return m_entry != nullptr && m_entry->HasTag(tag);
}

// Only the first tag decides the row's colours, so the order of tags in the catalogue matters
// here, while HasTag is used to find the kind of product.
std::string StoreItem::GetFirstTag() const
{
    const char* tag = m_entry != nullptr ? m_entry->GetTag(0) : nullptr;
    return tag != nullptr ? tag : "";
}

std::string StoreItem::GetFirstCurrency() const
{
    const IPaymentMethod* method = m_entry != nullptr ? m_entry->GetPaymentMethod(0) : nullptr;
    const char* currency = method != nullptr && method->GetCurrencyCount() > 0 ? method->GetCurrency(0) : nullptr;
    return currency != nullptr ? currency : "";
}

// Looks at the first way of payment only. False sends ConfirmPurchaseForItem straight to the
// purchase without a question or a balance check.
bool StoreItem::GetGemPrice(double& price) const
{
    return FirstPrice(m_entry, "gems", price);
}

bool StoreItem::IsRealMoney() const
{
    // The lookup takes a list of currencies and its length, hence an array of one.
    static const char* const s_real[] = {"real"};
    return m_entry != nullptr && m_entry->GetPaymentMethodForCurrencies(s_real, 1) != nullptr;
}

// Currency names are matched without regard to case. Real money and unknown currencies get an
// empty name, which leaves the row without an icon.
std::string StoreItem::PriceIconFor(const std::string& currency)
{
    if (strcasecmp(currency.c_str(), "gems") == 0)
        return "gem.png";
    if (strcasecmp(currency.c_str(), "coins") == 0)
        return "coin.png";
    return "";
}

// Only a product limited to one copy can count as purchased. One that may be bought again stays on
// offer even while the player owns some.
bool StoreItem::IsPurchased() const
{
    return m_entry != nullptr && m_entry->GetMaximumCount() == 1 && GameHasInventoryItem(GetName());
}

std::string StoreItem::GetIcon() const
{
    return m_entry != nullptr ? m_entry->GetMetaData()["largeIcon"].AsString("") : "";
}

// Builds the whole row except its final price: "Price" starts blank and UpdatePrice fills it in.
// An empty slot yields a full row as well, with its flags off, so the screen finds the same keys
// everywhere.
Json::Value StoreItem::ToJson() const
{
    Json::Value row(Json::objectValue);
    const SmartConstValue meta = m_entry != nullptr ? m_entry->GetMetaData() : SmartConstValue();
    const std::string name = GetName();
    const std::string tag = GetFirstTag();
    const bool purchased = IsPurchased();
    row["Name"] = name;
    row["Amount"] = Amount(meta["amount"].AsInt(0));
    row["PriceIcon"] = meta["priceIcon"].AsString("");
    row["LargeIcon"] = meta["largeIcon"].AsString("");
    row["Scale"] = strcasecmp(name.c_str(), "CoinMagnet") == 0 ? "0.6,0.6,0.6" : "1,1,1";
    row["Action"] = meta["actionText"].AsString("");
    row["ItemIcon"] = meta["icon"].AsString("");
    row["Colour"] = GetColourForTag(tag, 0);
    row["PricingColour"] = GetColourForTag(tag, 1);
    row["Price"] = "";
    row["IsPurchased"] = purchased;
    // Asks the inventory directly instead of using IsPurchased, so owning the product hides the
    // sale mark even when more copies may be bought.
    row["IsOnSale"] = IsOnSale() && !GameHasInventoryItem(name);
    // A maximum count of 0 marks a product that is announced but not yet sold; UpdatePrice labels
    // it "ComingSoon".
    row["purchasable"] = m_entry != nullptr && !purchased && m_entry->GetMaximumCount() != 0;
    // Uses the same key that ShowInfo translates, so a row offers its info only when there is a
    // text to show.
    row["hasInfo"] = m_entry != nullptr && StoreText::HasTranslation(StoreSupport::Lower(name + "_description"));
    return row;
}

// Replaces the whole row, which also blanks its price, so UpdatePrice has to follow. The inner
// block ends the modifier before UpdatePrice opens its own on the same source.
void StoreItem::UpdateDataSource()
{
    if (!m_source)
        return;
    {
        Lattice::DataSourceModifier root = m_source->GetModifier();
        // Group 1 with slot "TopItem" is written to List[1]["TopItem"]. The group's element has to
        // be in the list by then, which LoadStoreItems sees to.
        root["List"][unsigned(m_group)][m_slot.c_str()] = ToJson();
    }
    UpdatePrice();
}

// Picks one of three labels: "Purchased" for an owned single-copy product, the price for one on
// sale, "ComingSoon" for a maximum count of 0. Only the price has to be asked for and comes
// through OnDisplayCostReceived.
void StoreItem::UpdatePrice()
{
    if (!m_source || m_entry == nullptr)
        return;
    const std::string tag = GetFirstTag();
    if (IsPurchased())
    {
        Lattice::DataSourceModifier row = m_source->GetModifier()["List"][unsigned(m_group)][m_slot.c_str()];
        row["PriceLabelColour"] = Json::Value(GetColourForTag(tag, 2));
        row["Price"] = Json::Value(StoreText::Translate("Purchased"));
        return;
    }
    if (m_entry->GetMaximumCount() != 0)
    {
        {
            // The block closes this modifier before the cost is requested, because the answer may
            // come during the call and opens a modifier of its own.
            Lattice::DataSourceModifier row = m_source->GetModifier()["List"][unsigned(m_group)][m_slot.c_str()];
            row["PriceLabelColour"] = Json::Value("255,255,255,255");
        }
        const std::string currency = GetFirstCurrency();
        // Held weakly: an answer for an item released meanwhile is dropped.
        m_entry->GetDisplayCost(currency.c_str(),
                                IPurchaseService::DisplayCostCallback(WeakPtr<StoreItem>(this), &StoreItem::OnDisplayCostReceived));
        return;
    }
    Lattice::DataSourceModifier row = m_source->GetModifier()["List"][unsigned(m_group)][m_slot.c_str()];
    row["PriceLabelColour"] = Json::Value("216,206,141,255");
    row["Price"] = Json::Value(StoreText::Translate("ComingSoon"));
}

void StoreItem::OnDisplayCostReceived(const IPurchaseService*, const IStoreItem* entry, const char* price)
{
    // An answer naming another entry belongs to another request.
    if (price == nullptr || entry != m_entry || m_entry == nullptr)
        return;
    // A real-money price is kept as the text received, with its currency sign and format. Other
    // prices are cut to a whole number, "250.00" becoming "250"; text that does not start with a
    // number becomes "0".
    m_price = IsRealMoney() ? std::string(price) : std::to_string(std::atoi(price));
    // Replaces the icon ToJson took from the metadata, so the icon shown follows the currency
    // actually charged. For real money it is cleared.
    m_priceIcon = PriceIconFor(GetFirstCurrency());
    if (!m_source)
        return;
    Lattice::DataSourceModifier row = m_source->GetModifier()["List"][unsigned(m_group)][m_slot.c_str()];
    row["Price"] = Json::Value(m_price);
    row["PriceIcon"] = Json::Value(m_priceIcon);
}

// --- The manager ------------------------------------------------------------------------------------

const char* StoreManager::GroupName(int group)
{
    return group >= 0 && group < c_groupCount ? c_groups[group] : "";
}

const char* StoreManager::SlotName(int slot)
{
    return slot >= 0 && slot < c_slotCount ? c_slots[slot] : "";
}

// The screens are only constructed here; the show methods load them on first use. Four of the five
// are given this pointer before the manager is fully built.
StoreManager::StoreManager()
    : m_storeScreen(std::make_unique<UIStoreScreen>(this)),
      m_confirmation(std::make_unique<UIPurchaseConfirmationScreen>()),
      m_convertPrompt(std::make_unique<UIConvertGemsPromptScreen>(this)),
      m_notEnoughPrompt(std::make_unique<UINotEnoughGemsPromptScreen>(this)),
      m_powerupPrompt(std::make_unique<UIPurchasePowerupPromptScreen>(this))
{
    if (GameContext* game = GameContext::GetInstance())
    {
        game->OnConnectionLost.Add(Delegate<void()>(this, &StoreManager::OnConnectionChanged));
        game->OnConnectionRegained.Add(Delegate<void()>(this, &StoreManager::OnConnectionChanged));
        // Remembers that the handlers were added. If there was no game context at this point, the
        // manager never listens and the destructor has nothing to undo.
        m_listening = true;
    }
}

StoreManager::~StoreManager()
{
    GameContext* game = GameContext::GetInstance();
    if (m_listening && game != nullptr)
    {
        // Built anew from the same object and method as in the constructor, since that pair is
        // what identifies the handler to remove. The context may be gone already at shutdown,
        // hence the test above.
        game->OnConnectionLost.Remove(Delegate<void()>(this, &StoreManager::OnConnectionChanged));
        game->OnConnectionRegained.Remove(Delegate<void()>(this, &StoreManager::OnConnectionChanged));
    }
}

void StoreManager::RegisterDataSource()
{
    Source();
}

void StoreManager::LoadStoreItems()
{
    // Items still held elsewhere, by a dialog's button for example, live on through their own
    // SmartPtr but are no longer in this list.
    m_items.clear();
    SmartPtr<Lattice::DataSource>& source = Source();
    // Clears everything in the source, the "Confirmation" element included, so the groups appended
    // below start again at index 0.
    source->SetData(Json::Value());
    IStoreService* store = ServiceManager::GetInstance()->GetService<IStoreService>(static_cast<const char*>(nullptr));
    if (store == nullptr)
        StoreSupport::Log("no store service: every row is empty");
    // Five groups of three slots make 15 items.
    m_items.reserve(c_groupCount * c_slotCount);
    for (int group = 0; group < c_groupCount; ++group)
    {
        {
            Lattice::DataSourceModifier list = source->GetModifier()["List"];
            // The group's element goes in before its items, which write into it by index.
            // Appending in group order makes the position in "List" equal the group number.
            Lattice::DataSourceModifier element = list.Append(Json::Value(Json::objectValue));
            element["GroupName"] = Json::Value(c_groups[group]);
            // Only gem packs are locked while offline. OnConnectionChanged keeps this flag current
            // afterwards.
            element["OfflineLockout"] = Json::Value(group == 2 && !Connected());
        }
        IStoreItem* entries[c_slotCount] = {};
        for (int slot = 0; slot < c_slotCount; ++slot)
        {
            // A missing product leaves a null here and is logged, not skipped.
            entries[slot] = store != nullptr ? store->GetItemForGroup(c_groups[group], slot) : nullptr;
            if (store != nullptr && entries[slot] == nullptr)
                StoreSupport::Log(std::string("no entry ") + std::to_string(slot) + " in " + c_groups[group]);
        }
        for (int slot = 0; slot < c_slotCount; ++slot)
        {
            // An item is created even for a null entry. GetStoreItemFromGroup computes positions
            // and depends on every group having its full number of slots.
            SmartPtr<StoreItem> item(new StoreItem(entries[slot], source, group, c_slots[slot]));
            m_items.push_back(item);
            // Written once the list holds the item: a display cost answered at once finds it alive.
            item->UpdateDataSource();
        }
    }
}

SmartPtr<StoreItem> StoreManager::GetStoreItem(const std::string& name)
{
    // A load always adds items, so an empty list means that none has taken place yet. The lookup
    // can therefore be used before the store was ever opened.
    if (m_items.empty())
        LoadStoreItems();
    // If two rows share a name, the one in the earlier group, then the earlier slot, is returned.
    for (const SmartPtr<StoreItem>& item : m_items)
    {
        if (NamedAs(*item, name))
            return item;
    }
    return SmartPtr<StoreItem>();
}

SmartPtr<StoreItem> StoreManager::GetStoreItemFromGroup(int group, int slot) const
{
    if (group < 0 || group >= c_groupCount || slot < 0 || slot >= c_slotCount)
        return SmartPtr<StoreItem>();
    // Items lie group after group: with three slots each, group 2, slot 1 is at 2 * 3 + 1 = 7.
    // Before the first load the index is past the end and the result is empty.
    const size_t index = size_t(group * c_slotCount + slot);
    return index < m_items.size() ? m_items[index] : SmartPtr<StoreItem>();
}

// Unlike GetStoreItem this does not load the rows, so before the first load every product counts
// as not on sale.
bool StoreManager::IsItemOnSale(const std::string& name) const
{
    for (const SmartPtr<StoreItem>& item : m_items)
    {
        if (NamedAs(*item, name))
            return item->IsOnSale();
    }
    return false;
}

void StoreManager::ShowStore(int page)
{
    // The rows are rebuilt at every opening, so prices, ownership and the offline lock are
    // current. Pages are chosen after that, and -1 leaves the page as it is.
    LoadStoreItems();
    if (!m_storeScreen->IsLoaded())
        m_storeScreen->Load(true, false);
    else
        m_storeScreen->Display();
    if (page != -1)
        m_storeScreen->JumpToPage(page);
}

Lattice::UIScreen* StoreManager::GetStoreScreen() const
{
    return m_storeScreen.get();
}

bool StoreManager::StoreIsOpen() const
{
    return m_storeScreen->IsEnabled();
}

// Only the power-up prompt counts as a popup here; the confirmation dialog and the gem prompts do
// not.
bool StoreManager::StorePopupIsOpen() const
{
    return m_powerupPrompt->IsEnabled();
}

void StoreManager::PulseCoinBucket()
{
    // The trigger plays on the open screen only. Purchases may also end while the store is closed,
    // and then the pulse is dropped; the other two buckets work alike.
    if (m_storeScreen->IsEnabled())
        m_storeScreen->InvokeCodeTrigger(AsciiString("PulseCoins"));
}

void StoreManager::PulseEnergyBucket()
{
    if (m_storeScreen->IsEnabled())
        m_storeScreen->InvokeCodeTrigger(AsciiString("PulseEnergy"));
}

void StoreManager::PulseGemBucket()
{
    if (m_storeScreen->IsEnabled())
        m_storeScreen->InvokeCodeTrigger(AsciiString("PulseGems"));
}

// Serves both the loss and the return of the connection, so it asks for the present state instead
// of being told which happened.
void StoreManager::OnConnectionChanged()
{
    SmartPtr<Lattice::DataSource>& source = Source();
    // Works on a copy and writes the list back once at the end. Before the first load there is no
    // list and nothing is written.
    Json::Value list = source->GetData()["List"];
    if (list.isArray())
    {
        const bool connected = Connected();
        for (Json::Value& element : list)
        {
            if (element.isObject())
                element["OfflineLockout"] = element["GroupName"].asString() == "Gems" && !connected;
        }
        source->GetModifier()["List"] = list;
    }
    // A closed screen needs no rebuild, as ShowStore reloads the rows when it opens.
    if (m_storeScreen->IsEnabled())
        m_storeScreen->SetRebuildRequest();
}

void StoreManager::Update(float dt)
{
    m_storeScreen->Update(dt);
}

// Sets one key and leaves the others, so a dialog has to write every key it shows or it inherits
// the text of the previous one.
void StoreManager::SetConfirmation(const char* key, const Json::Value& value)
{
    Source()->GetModifier()["Confirmation"][key] = value;
}

// --- The purchase flow ------------------------------------------------------------------------------

void StoreManager::ConfirmPurchaseForItem(const SmartPtr<StoreItem>& item)
{
    if (!item || item->GetEntry() == nullptr)
    {
        StoreSupport::Log("a purchase of an empty row does nothing");
        return;
    }
    double price = 0.0;
    // No gem price means there is no balance of the game's own to check here, so the purchase
    // starts at once.
    if (!item->GetGemPrice(price))
    {
        BuyItem(item);
        return;
    }
    const double balance = double(GameGetBalance(1));
    if (price > balance)
    {
        // With a price of 50 and a balance of 42 the shortfall is 8, which GoToGems uses to choose
        // the pack to highlight.
        ShowInsufficientFunds(Truncate(price - balance));
        return;
    }
    const int amount = item->GetAmount();
    std::string title;
    // Without an amount the product is named in the title. A pack is described by its size and
    // kind instead, such as 500 and "Coins".
    if (amount < 1)
    {
        title = StoreText::ReplaceAll(StoreText::Translate("BuyWeaponTitle"), "[STR0]", StoreText::Translate(item->GetName()));
    }
    else
    {
        const char* kind = item->HasTag("coin") ? "Coins" : item->HasTag("energy") ? "Energy" : "UNKNOWN";
        title = StoreText::Translate("BUY") + " " + Amount(amount) + " " + StoreText::Translate(kind) + "?";
    }
    SetConfirmation("Title", title);
    SetConfirmation("Subtitle", "");
    SetConfirmation("Icon", "");
    SetConfirmation("Button1Enabled", true);
    SetConfirmation("Button2Enabled", true);
    SetConfirmation("Button3Enabled", false);
    SetConfirmation("Button2Text", "CANCEL");
    SetConfirmation("Button1Text", "Yes");
    SetConfirmation("Button1Icon", "icon_tick");
    SetConfirmation("Button2Icon", "icon_cross");
    // The button may be pressed after the store's list was rebuilt, so the action keeps its own
    // reference to the item.
    SmartPtr<StoreItem> bought = item;
    m_confirmation->SetButtonAction(1, [this, bought] { BuyItem(bought); });
    m_confirmation->SetButtonAction(2, [this] { HideConfirmation(); });
    ShowDialog();
}

// Carries out the purchase without asking again. It is reached from the dialog's button, from a
// retry and directly for products without a gem price.
void StoreManager::BuyItem(const SmartPtr<StoreItem>& item)
{
    m_confirmation->HideTransitionOut();
    if (!item || item->GetEntry() == nullptr)
    {
        StoreSupport::Log("a purchase of an empty row does nothing");
        return;
    }
    IStoreItem* entry = item->GetEntry();
    const std::string name = item->GetName();
    enum Kind
    {
        None,
        Energy,
        Coin,
        Gems,
        Character,
        Item
    };
    // The order decides when several tests hold: the energy, coin and gem tags win over the name,
    // and the character pack is recognised before the general "item" tag so that it goes to the
    // character screen.
    const Kind kind = item->HasTag("energy") ? Energy
                      : item->HasTag("coin") ? Coin
                      : item->HasTag("gems") ? Gems
                      : IsCharacterPack(name) ? Character
                      : item->HasTag("item") ? Item
                                             : None;
    if (kind == Character)
    {
        GetGameScreens().BuyCharacter(0);
        return;
    }
    if (kind == None)
    {
        StoreSupport::Log("\"" + name + "\" is no kind of product the store sells");
        return;
    }
    User* user = ServiceManager::GetDefaultUser();
    const IPaymentMethod* method = entry->GetPaymentMethod(0);
    // Deliverables are generated only when both user and payment method exist; any of the three
    // missing ends in the same failure dialog, and the log says which.
    IStorePurchaseDeliverables* deliverables = user != nullptr && method != nullptr ? entry->GenerateDeliverables(user) : nullptr;
    if (deliverables == nullptr)
    {
        // Nothing was asked of the store service, so nothing was charged.
        StoreSupport::Log("\"" + name + "\" cannot be bought (" +
            (user == nullptr ? "no user" : method == nullptr ? "no payment method" : "no deliverables") + ")");
        SmartPtr<StoreItem> retried = item;
        ShowFailure([this, retried] { RetryPurchase(retried); });
        return;
    }
    const int amount = item->GetAmount();
    // Packs of energy and coins get the callback that leaves input unlocked; gem packs and items
    // get the one that locks it.
    if (kind == Energy || kind == Coin)
    {
        const PackCallback callback{this, entry, amount, kind == Energy};
        deliverables->Purchase(user, method, IStorePurchaseDeliverables::BeginCallback(callback, &PackCallback::BeginPurchase),
                               IStorePurchaseDeliverables::EndCallback(callback, &PackCallback::EndPurchase));
    }
    else
    {
        const ItemCallback callback{this, item, amount, kind == Gems};
        deliverables->Purchase(user, method, IStorePurchaseDeliverables::BeginCallback(callback, &ItemCallback::BeginPurchase),
                               IStorePurchaseDeliverables::EndCallback(callback, &ItemCallback::EndPurchase));
    }
    // The deliverables belong to this method and are released once Purchase returns. The callbacks
    // hold copies of the values they use, so the local callback objects may go as well.
    delete deliverables;
}

void StoreManager::ShowConfirmation(const SmartPtr<StoreItem>& item)
{
    if (item && item->GetName() == "ZestrelBlade")
        ShowSpecialPurchaseConfirmation(item);
    else
        ShowStandardPurchaseConfirmation(item);
}

void StoreManager::ShowStandardPurchaseConfirmation(const SmartPtr<StoreItem>& item)
{
    const int amount = item ? item->GetAmount() : 0;
    std::string subtitle;
    // An empty item has amount 0 and takes this branch, which is why the other one can use the
    // item without testing it.
    if (amount < 1)
    {
        subtitle = StoreText::ReplaceAll(StoreText::Translate("iap_successful_desc2"), "{TYPE}",
                                         StoreText::Translate(item ? item->GetName() : ""));
    }
    else
    {
        const char* type = item->HasTag("gems") ? "Gems" : item->HasTag("coins") ? "Coins" : item->HasTag("energy") ? "Energy" : "";
        subtitle = StoreText::ReplaceAll(StoreText::Translate("iap_successful_desc"), "{AMOUNT}", Amount(amount));
        subtitle = StoreText::ReplaceAll(subtitle, "{TYPE}", StoreText::Translate(type));
    }
    ShowOkDialog(StoreText::Translate("iap_successful"), subtitle, item ? item->GetIcon() : "", "icon_tick",
                 [this] { HideConfirmation(); });
}

namespace
{
// A free function, so that a delegate made from it compares equal each time and can be found again
// for removal.
void PlayMainMenuMusic(ComponentScreen*)
{
    SoundManagerPAM::GetInstance().SongResume();
}
} // namespace

// Shows a screen of its own in place of the dialog, stops the music for it and lets the music
// resume when that screen is removed.
void StoreManager::ShowSpecialPurchaseConfirmation(const SmartPtr<StoreItem>&)
{
    UserInterfaceManager* ui = UserInterfaceManager::GetCurrent();
    Component* stinger = ui != nullptr ? ui->DisplayScreen(AsciiString("ZBPurchaseStinger")) : nullptr;
    GetGameScreens().UpdateWeaponList();
    // Returns before the music is stopped, since without the screen nothing would start it again.
    // The weapon list has been refreshed by then either way.
    if (stinger == nullptr)
    {
        StoreSupport::Log("no screen \"ZBPurchaseStinger\"");
        return;
    }
    stinger->InvokeCodeTrigger(AsciiString("LevelUpStart"));
    if (ComponentScreenWidget* widget = Component::TryCast<ComponentScreenWidget>(stinger))
    {
        const ComponentScreenWidget::ScreenEvent::DelegateType resume(&PlayMainMenuMusic);
        // Removing first keeps a single handler on the event when the same screen is shown more
        // than once; otherwise the music would be resumed once per showing.
        widget->GetOnScreenRemovedEvent().RemoveDelegate(resume);
        widget->GetOnScreenRemovedEvent().AddDelegate(resume);
    }
    SoundManagerPAM::GetInstance().SongStop();
}

void StoreManager::ShowInfo(const SmartPtr<StoreItem>& item)
{
    if (!item || item->GetEntry() == nullptr)
        return;
    const std::string name = item->GetName();
    ShowOkDialog(StoreText::Translate(name), StoreText::Translate(StoreSupport::Lower(name + "_description")), "", "icon_tick",
                 [this] { HideConfirmation(); });
}

// The base of the dialogs with a single button. The action has to close the dialog itself, as the
// callers here do through HideConfirmation or GoToGems.
void StoreManager::ShowOkDialog(const std::string& title, const std::string& subtitle, const std::string& icon,
                                const char* buttonIcon, std::function<void()> action)
{
    // Button 2's texts stay as an earlier dialog wrote them: the screen does not show them.
    SetConfirmation("Title", title);
    SetConfirmation("Subtitle", subtitle);
    SetConfirmation("Icon", icon);
    SetConfirmation("Button1Text", "OK");
    SetConfirmation("Button1Icon", buttonIcon);
    SetConfirmation("Button1Enabled", true);
    SetConfirmation("Button2Enabled", false);
    SetConfirmation("Button3Enabled", false);
    m_confirmation->SetButtonAction(1, std::move(action));
    ShowDialog();
}

void StoreManager::ShowCancel()
{
    ShowOkDialog(StoreText::Translate("iap_cancelled"), StoreText::Translate("iap_cancelled_desc"), "", "icon_tick",
                 [this] { HideConfirmation(); });
}

// Offers a retry and a cancel. The dialog is not closed before the retry runs, so the action
// passed in must see to that; RetryPurchase does.
void StoreManager::ShowFailure(std::function<void()> retry)
{
    SetConfirmation("Title", StoreText::Translate("iap_failed"));
    SetConfirmation("Subtitle", StoreText::Translate("iap_failed_desc"));
    SetConfirmation("Icon", "");
    SetConfirmation("Button1Text", "TRY AGAIN!");
    SetConfirmation("Button1Icon", "icon_refresh");
    SetConfirmation("Button2Text", "CANCEL");
    SetConfirmation("Button2Icon", "icon_cross");
    SetConfirmation("Button1Enabled", true);
    SetConfirmation("Button2Enabled", true);
    SetConfirmation("Button3Enabled", false);
    m_confirmation->SetButtonAction(1, std::move(retry));
    m_confirmation->SetButtonAction(2, [this] { HideConfirmation(); });
    ShowDialog();
}

void StoreManager::ShowInsufficientFunds(int shortfall)
{
    ShowOkDialog(StoreText::Translate("insufficient_funds"), StoreText::Translate("insufficient_funds_desc"), "",
                 "icon_arrow", [this, shortfall] { GoToGems(shortfall); });
}

// The dialog goes first, then the store opens on the gem page, and only then is a pack
// highlighted, as the highlight acts on the store screen.
void StoreManager::GoToGems(int shortfall)
{
    HideConfirmation();
    ShowStore(2);
    // A shortfall of up to 10 gems points at the top pack, 11 or more at the bottom one.
    if (shortfall <= 10)
        m_storeScreen->HighlightTopItem();
    else
        m_storeScreen->HighlightBottomItem();
}

void StoreManager::ShowRestoreSuccess()
{
    ShowOkDialog(StoreText::Translate("restore_success"), StoreText::Translate("restore_success_desc"), "", "icon_tick",
                 [this] { HideConfirmation(); });
}

void StoreManager::ShowRestoreFailure()
{
    ShowOkDialog(StoreText::Translate("restore_failed"), StoreText::Translate("restore_failed_desc"), "", "icon_tick",
                 [this] { HideConfirmation(); });
}

// Buys again only once the dialog has been hidden, so a new failure dialog does not collide with
// the one still leaving.
void StoreManager::RetryPurchase(const SmartPtr<StoreItem>& item)
{
    SmartPtr<StoreItem> retried = item;
    m_confirmation->HideScreenWithCallback([this, retried] { BuyItem(retried); });
}

void StoreManager::HideConfirmation()
{
    m_confirmation->UnloadTransitionOut();
}

void StoreManager::HideConfirmationWithCallback(std::function<void()> then)
{
    m_confirmation->HideScreenWithCallback(std::move(then));
}

void StoreManager::ShowDialog()
{
    m_confirmation->ShowDialog();
}

// The completion runs only after a successful restore. With no service, a refused request or a
// failed restore it is dropped and the failure dialog is shown.
void StoreManager::RestorePurchases(std::function<void()> onRestored)
{
    IPurchaseService* service = ServiceManager::GetInstance()->GetService<IPurchaseService>(static_cast<const char*>(nullptr));
    if (service == nullptr)
    {
        StoreSupport::Log("no purchase service: nothing to restore");
        ShowRestoreFailure();
        return;
    }
    // The completion is moved into the closure, which the service's delegate carries until the
    // answer comes.
    const RestorePurchaseCallbackClosure closure{this, std::move(onRestored), ++RestorePurchaseCallbackClosure::sid_};
    if (service->RestorePurchases(
            Delegate1<void, bool>(closure, &RestorePurchaseCallbackClosure::RestorePurchasesCompleteCallback)))
        Lock(c_restoreLock, true);
    else
        ShowRestoreFailure();
}

// --- Prompts ----------------------------------------------------------------------------------------

void StoreManager::ShowConvertGemsPrompt(int kind, int amount, std::function<void()> onConverted,
                                         const std::string& placement)
{
    // The currency and amount must be set before HasOffer is asked, as the offer depends on them.
    // Without one the prompt stays closed and the completion is not kept.
    m_convertPrompt->SetCurrencyType(kind, amount, placement);
    if (!m_convertPrompt->HasOffer())
    {
        StoreSupport::Log("no gem conversion to offer");
        return;
    }
    m_convertPrompt->SetCompletion(std::move(onConverted));
    if (!m_convertPrompt->IsLoaded())
        m_convertPrompt->Load(true, false);
    else
        m_convertPrompt->Display();
}

void StoreManager::ShowNotEnoughGemsPrompt(std::function<void()> onClosed)
{
    if (!m_notEnoughPrompt->IsLoaded())
        m_notEnoughPrompt->Load(true, false);
    else
        m_notEnoughPrompt->Display();
    // Attached after the prompt is loaded or displayed, so it belongs to this showing.
    m_notEnoughPrompt->AddDeletionAction(std::move(onClosed));
}

// The name is first tried as a power-up's, then as a store product's. A power-up must also be sold
// in the store under its inventory name; if it is not, the method stops there and does not try the
// name as a product.
void StoreManager::ShowPurchasePowerupPrompt(const std::string& name)
{
    if (PowerUp* powerUp = Singleton<PowerUpManager>::Create()->GetPowerUp(name))
    {
        // This lookup also loads the store's rows if that has not happened yet, so the prompt
        // works without the store having been opened.
        if (!GetStoreItem(powerUp->inventoryName))
        {
            StoreSupport::Log("the power-up \"" + name + "\" is not in the store");
            return;
        }
        if (!m_powerupPrompt->IsLoaded())
            m_powerupPrompt->Load(true, false);
        else
            m_powerupPrompt->Display();
        // Filled in after loading or displaying, here and for the store item below, so the content
        // goes to a screen that already exists.
        m_powerupPrompt->SetPowerUp(*powerUp);
        return;
    }
    SmartPtr<StoreItem> item = GetStoreItem(name);
    if (!item)
    {
        StoreSupport::Log("\"" + name + "\" is neither a power-up nor in the store");
        return;
    }
    if (!m_powerupPrompt->IsLoaded())
        m_powerupPrompt->Load(true, false);
    else
        m_powerupPrompt->Display();
    m_powerupPrompt->SetStoreItem(item);
}
