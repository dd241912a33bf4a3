// The play screen's weapon list: the pages of ".PlayScreen@GunSwipeArea" come from "WeaponData"
// "List", one entry per listed weapon of the catalogue; the menu prices each unowned weapon through
// the store, remembers the page chosen and buys a weapon with coins.
#include "game/screens/main_menu.h"
#include "game/screens/character_screen.h"
#include "game/screens/tutorial.h"
#include "game/screens/unlock_stinger_screen.h"

#include "engine/platform/platform_log.h"
#include "engine/services/service_manager.h"
#include "engine/services/store_item.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/widgets/component_button.h"
#include "engine/ui/widgets/component_swipie.h"
#include "game/core/game_context.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/core/local_settings.h"
#include "game/core/settings.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/game_economy.h"
#include "game/economy/inventory_items_manager.h"
#include "game/economy/player_cosmetics.h"
#include "game/economy/store_manager.h"
#include "game/run/actors/player.h"
#include "game/run/actors/weapon.h"

#include <json/value.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

using namespace Plinth;

namespace
{
constexpr const char* c_coins = "coins";
// The game's purchase sound, "uiBuy".
constexpr int c_buySound = 144;
constexpr const char* c_weaponSelected = "WEAPON_SELECTED";
constexpr const char* c_unlockedColour = "255,255,255,255";
constexpr const char* c_lockedColour = "128,128,128,156";
// The first-discovery bit of the weapon arrows.
constexpr uint32_t c_switchedWeaponsDiscovery = 0x400000u;

Lattice::DataSourceModifier WeaponData()
{
    static const AsciiString s_name("WeaponData");
    return Lattice::DataSourceManager::GetInstance().GetSource(s_name)->GetModifier();
}

const Json::Value& WeaponDataValue()
{
    static const AsciiString s_name("WeaponData");
    return Lattice::DataSourceManager::GetInstance().GetSource(s_name)->GetData();
}

IStoreService* StoreService()
{
    return ServiceManager::GetInstance()->GetService<IStoreService>(static_cast<const char*>(nullptr));
}

std::vector<WeaponInfo*> ListedWeapons()
{
    std::vector<WeaponInfo*> listed;
    for (WeaponInfo* weapon : Weapon::GetWeapons())
    {
        if (weapon != nullptr && weapon->equippable)
            listed.push_back(weapon);
    }
    return listed;
}

// A request the Swipie takes as it starts to move (it resets the property); cleared first, so that
// a request left standing by a jump is made again.
void RequestPage(ComponentSwipie& swipie, int page)
{
    if (auto* target = swipie.GetPropertyMap().GetProperty<int>(AsciiString("targetPage")))
    {
        target->SetValue(-1);
        target->SetValue(page);
    }
}

DailyEventManager* MainMenuWeaponsLadder()
{
    return Singleton<DailyEventManager>::instance;
}

// The coin price of an item from its price list, rounded to whole coins; false without one.
bool CoinPrice(const IStoreItem& item, int& price)
{
    double amount = 0.0;
    if (!item.GetPrice(c_coins, amount) || !(amount >= 0.0) || amount > 2.0e9)
        return false;
    price = static_cast<int>(std::lround(amount));
    return true;
}
} // namespace

int MainMenu::EventForcedWeapon()
{
    DailyEventManager* ladder = MainMenuWeaponsLadder();
    const DailyEvent* event = ladder != nullptr ? ladder->GetCurrentEvent() : nullptr;
    return event != nullptr ? event->forceWeapon : -1;
}

ComponentSwipie* MainMenu::WeaponSwipie()
{
    m_weaponSwipiePath.ForceRefresh();
    return Component::TryCast<ComponentSwipie>(m_weaponSwipiePath.get());
}

void MainMenu::JumpWeaponSwipie(int page)
{
    if (ComponentSwipie* swipie = WeaponSwipie())
    {
        // An update of no time makes the pages the list asks for, so that the page exists.
        swipie->Update(0.0f);
        swipie->SetCurrentPage(page, true);
    }
}

void MainMenu::InitialiseWeaponList()
{
    // Asked every menu frame until the play screen's list is there. The pages do not wait for a
    // store: without one the arrows still show each weapon, and the prices are asked for once a
    // store has come.
    if (m_weaponListInitialised)
        return;
    ComponentSwipie* swipie = WeaponSwipie();
    if (swipie == nullptr)
        return;
    m_weaponListInitialised = true;
    m_purchaseCallback.menu = this;
    swipie->GetOnCurrentPageChangedEvent().AddDelegate(
        ComponentSwipie::ComponentFlagEvent::DelegateType(this, &MainMenu::OnWeaponChanged));
    if (Component* play = m_playPath.get())
    {
        if (auto* button = Component::TryCast<ComponentButton>(play->GetComponent(AsciiString("@ButtonImage"))))
            button->GetOnButtonPressedEvent().AddDelegate(
                ComponentButton::ButtonPressedEvent::DelegateType(this, &MainMenu::OnWeaponPressed));
    }
    Lattice::DataSourceModifier list = WeaponData()["List"];
    int i = 0;
    for (const WeaponInfo* weapon : ListedWeapons())
    {
        Lattice::DataSourceModifier entry = list[i++];
        entry["Index"] = weapon->type;
        entry["SpriteFrameName"] = weapon->displayImage;
    }
}

void MainMenu::UpdateWeaponList()
{
    if (!m_weaponListInitialised)
    {
        // Until the play screen's list is there it shows the run's weapon alone.
        WeaponData()["CanBuyCurrentWeapon"] = false;
        return;
    }
    ComponentSwipie* swipie = WeaponSwipie();
    IStoreService* store = StoreService();
    // The pages follow the list as it is written; a rebuild here would make them afresh and lose
    // the motion towards a page asked for.
    const int currentPage = swipie != nullptr ? swipie->GetCurrentPage() : -1;
    DailyEventManager* ladder = MainMenuWeaponsLadder();

    // The current page counts as unlocked while the list is empty.
    bool currentUnlocked = true;
    Lattice::DataSourceModifier list = WeaponData()["List"];
    int i = 0;
    for (const WeaponInfo* weapon : ListedWeapons())
    {
        const std::string& id = weapon->aestoreitem;
        const bool unlocked = ladder == nullptr || ladder->IsWeaponUnlocked(id.c_str());
        Lattice::DataSourceModifier entry = list[i];
        if (store != nullptr && !weapon->HasWeapon() && m_weaponCosts.find(id) == m_weaponCosts.end())
        {
            // Each id is priced once a program run, and only once there is a store to ask; the
            // store answers when it can.
            m_weaponCosts[id] = 0;
            if (const IStoreItem* item = store != nullptr ? store->GetItem(id.c_str()) : nullptr)
            {
                if (item->HasPriceInCurrency(c_coins))
                    item->GetDisplayCost(c_coins,
                                         IPurchaseService::DisplayCostCallback(this, &MainMenu::OnDisplayCost));
                const char* first = item->GetFirstPriceCurrency();
                entry["HasAlternateCost"] = first == nullptr || std::string(first) != c_coins;
            }
        }
        if (i == currentPage)
            currentUnlocked = unlocked;
        entry["Locked"] = !unlocked;
        entry["WeaponColor"] = unlocked ? c_unlockedColour : c_lockedColour;
        entry["Index"] = weapon->type;
        entry["SpriteFrameName"] = weapon->displayImage;
        ++i;
    }

    const int selected = GetSelectedWeaponType();
    const int page = GetPageForWeapon(selected);
    const WeaponInfo* chosen = selected >= 0 ? Weapon::FindWeaponInfo(selected) : nullptr;
    const bool owned = chosen != nullptr && chosen->HasWeapon();
    Lattice::DataSourceModifier data = WeaponData();
    const int cost = owned || chosen == nullptr ? 0 : GetWeaponPrice(chosen->aestoreitem);
    data["CurrentWeaponCost"] = cost;
    // The button's price stays empty until the store has priced the weapon.
    data["CurrentWeaponCostText"] = cost > 0 ? PrettifyInteger(static_cast<uint64_t>(cost), ',') : std::string();
    data["CanBuyCurrentWeapon"] = chosen != nullptr && !owned;
    data["CurrentWeaponLocked"] = !currentUnlocked;
    data["CurrentWeaponUnlocked"] = currentUnlocked;
    if (EventForcedWeapon() != -1)
    {
        data["CanBuyCurrentWeapon"] = false;
        list[page]["WeaponColor"] = c_unlockedColour;
    }
    const Json::Value& entry = WeaponDataValue()["List"][page];
    const bool alternate = entry.isObject() && entry["HasAlternateCost"].isBool() && entry["HasAlternateCost"].asBool();
    data["CurrentWeaponHasAlternateCost"] = alternate;
    const char* colour = "194, 174, 92, 255";
    if (chosen != nullptr && chosen->aestoreitem == "ZestrelBlade")
        colour = "158,198,30,255";
    else if (alternate)
        colour = "255, 108, 0, 255";
    data["ButtonColour"] = colour;
}

int MainMenu::GetPageForWeapon(int weaponType) const
{
    const Json::Value& list = WeaponDataValue()["List"];
    if (!list.isArray())
        return 0;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
    {
        const Json::Value& index = list[i]["Index"];
        if (index.isInt() && index.asInt() == weaponType)
            return static_cast<int>(i);
    }
    return 0;
}

int MainMenu::GetSelectedWeaponType()
{
    ComponentSwipie* swipie = WeaponSwipie();
    return swipie != nullptr ? PageWeaponType(*swipie) : -1;
}

int MainMenu::PageWeaponType(ComponentSwipie& swipie)
{
    if (swipie.GetNumPages() <= 0)
        return -1;
    const int current = swipie.GetCurrentPage();
    ComponentSwipiePage* page = current >= 0 ? swipie.GetPageAtReadOnly(static_cast<unsigned int>(current)) : nullptr;
    if (page == nullptr)
        return -1;
    const UIPropertyMapEntryGeneric* comment = page->GetPropertyMap().GetProperty(AsciiString("comment"));
    if (comment == nullptr)
        return 0;
    if (comment->GetType() == UIPropertyType::UIPT_int)
        return static_cast<const UIPropertyMapEntry<int>*>(comment)->GetValue();
    if (comment->GetType() == UIPropertyType::UIPT_string)
        return std::atoi(static_cast<const UIPropertyMapEntry<AsciiString>*>(comment)->GetValue()._GetPtr());
    return 0;
}

void MainMenu::OnWeaponChanged(Component*, bool&)
{
    const int selected = GetSelectedWeaponType();
    const WeaponInfo* weapon = selected >= 0 ? Weapon::FindWeaponInfo(selected) : nullptr;
    Player::defaultWeapon = weapon != nullptr && weapon->HasWeapon() ? selected : -1;
    // A mode that forces its weapon leaves the player's own choice as it was.
    if (!ModeSettings(m_eventMode).isMember("ForceWeapon"))
    {
        if (ComponentSwipie* swipie = WeaponSwipie())
            Singleton<Kelm::LocalSettings>::Create()->setInt(c_weaponSelected, swipie->GetCurrentPage());
    }
    UpdateWeaponList();
}

void MainMenu::SelectWeapon(int page)
{
    ComponentSwipie* swipie = WeaponSwipie();
    if (swipie == nullptr)
        return;
    if (swipie->GetCurrentPage() == page)
    {
        bool handled = false;
        OnWeaponChanged(swipie, handled);
        return;
    }
    RequestPage(*swipie, page);
}

void MainMenu::PrevWeaponPressed()
{
    ComponentSwipie* swipie = WeaponSwipie();
    if (swipie == nullptr)
        return;
    const int current = swipie->GetCurrentPage();
    // From the first page a target past the last page lands on the last one.
    const int target = current > 0 ? current - 1 : swipie->GetNumPages();
    RequestPage(*swipie, target);
    OnFirstWeaponChanged();
}

void MainMenu::NextWeaponPressed()
{
    ComponentSwipie* swipie = WeaponSwipie();
    if (swipie == nullptr)
        return;
    const int pages = swipie->GetNumPages();
    const int current = swipie->GetCurrentPage();
    const int target = pages > 0 ? (current + 1) % pages : current + 1;
    RequestPage(*swipie, target);
    OnFirstWeaponChanged();
}

void MainMenu::OnFirstWeaponChanged()
{
    if (Component* play = m_playPath.get())
        play->StopAnimation(AsciiString("PulseWeaponSwitch"), true);
    GamePostFirstDiscoveryEvent(c_switchedWeaponsDiscovery);
    GameSetAttr("has_switched_weapons", GameGetAttr("has_switched_weapons") + 1);
}

void MainMenu::OnWeaponPressed(Component*, bool&)
{
    m_pulseTimer = 0.0f;
    if (EventForcedWeapon() != -1 && m_eventMode)
        return;
    m_selectedWeapon = GetSelectedWeaponType();
    const WeaponInfo* weapon = m_selectedWeapon >= 0 ? Weapon::FindWeaponInfo(m_selectedWeapon) : nullptr;
    if (weapon != nullptr && !weapon->HasWeapon())
        ResolveWeaponBuy(*weapon);
}

void MainMenu::ResolveWeaponBuy(const WeaponInfo& weapon)
{
    if (weapon.HasWeapon())
        return;
    IStoreService* store = StoreService();
    const IStoreItem* item = store != nullptr ? store->GetItem(weapon.aestoreitem.c_str()) : nullptr;
    if (item == nullptr)
        return;
    if (item->HasPriceInCurrency(c_coins))
    {
        // The prompt names the weapon and shows its picture; its yes leads to OnYesBuyWeaponPressed.
        Tutorial* tutorial = Singleton<Tutorial>::Create();
        tutorial->m_replaceStrings[0] = tutorial->Translate(weapon.displayName);
        tutorial->m_replaceStrings[1] = weapon.displayImage;
        tutorial->m_replaceStrings[2].clear();
        ShowTutorialStep("BuyWeapon");
        return;
    }
    const int character = PlayerCosmetics::GetCharacterIndexForId(weapon.aestoreitem);
    if (character == -1)
        Singleton<StoreManager>::Create()->ShowPurchasePowerupPrompt(weapon.aestoreitem);
    // A weapon that comes with a character is sold on the character screen.
    else if (m_character)
        m_character->DisplayWithCharacter(character);
}

void MainMenu::ShowTutorialStep(const char* step)
{
    m_requestedStep = step;
    Singleton<Tutorial>::Create()->ShowStep(step);
}

void MainMenu::OnYesBuyWeaponPressed()
{
    WeaponSwipie();
    const WeaponInfo* weapon = m_selectedWeapon >= 0 ? Weapon::FindWeaponInfo(m_selectedWeapon) : nullptr;
    IStoreService* store = StoreService();
    const IStoreItem* item = weapon != nullptr && store != nullptr ? store->GetItem(weapon->aestoreitem.c_str()) : nullptr;
    if (item == nullptr || weapon->HasWeapon())
        return;
    // The price is the item's own, from its price list as the store reported it; until it has,
    // nothing is bought (never for nothing).
    const int price = GetWeaponPrice(weapon->aestoreitem);
    int listed = 0;
    if (price <= 0 && CoinPrice(*item, listed) && listed > 0)
    {
        PlatformLog(("Main menu: the price of " + weapon->aestoreitem + " has not arrived").c_str());
        return;
    }
    const int coins = GameGetBalance(0);
    if (coins < price)
    {
        Singleton<StoreManager>::Create()->ShowConvertGemsPrompt(
            0, price - coins, [this] { OnYesBuyWeaponPressed(); }, "CONVERT_GEMS_WEAPON_COIN");
        return;
    }
    const IPaymentMethod* method = item->GetPaymentMethodCount() > 0 ? item->GetPaymentMethod(0) : nullptr;
    std::unique_ptr<IStorePurchaseDeliverables> purchase(item->GenerateDeliverables(ServiceManager::GetDefaultUser()));
    if (purchase == nullptr)
        return;
    m_purchasingWeapon = m_selectedWeapon;
    // Spent when the store reports the purchase made, never before and never on a failure.
    m_purchasingPrice = price;
    const char* firstCurrency = item->GetFirstPriceCurrency();
    double firstAmount = 0.0;
    m_purchasingInGems = firstCurrency != nullptr && std::strcmp(firstCurrency, "gems") == 0;
    m_purchasingFirstPrice = firstCurrency != nullptr && item->GetPrice(firstCurrency, firstAmount) &&
                                     firstAmount >= 0.0 && firstAmount <= 2.0e9
                                 ? static_cast<int>(std::lround(firstAmount))
                                 : price;
    m_purchaseCallback.menu = this;
    // The weapon the player buys here is no news to him: the inventory's change notes wait.
    InventoryItemsManager* inventory = Singleton<InventoryItemsManager>::Exists() ? Singleton<InventoryItemsManager>::instance : nullptr;
    if (inventory != nullptr)
        inventory->SetPurchaseInProgress(true);
    purchase->Purchase(ServiceManager::GetDefaultUser(), method,
                       IStorePurchaseDeliverables::BeginCallback(&m_purchaseCallback, &WeaponPurchaseCallback::BeginPurchase),
                       IStorePurchaseDeliverables::EndCallback(&m_purchaseCallback, &WeaponPurchaseCallback::EndPurchase));
    if (inventory != nullptr)
        inventory->SetPurchaseInProgress(false);
    if (GameContext* game = GameContext::GetInstance(); game != nullptr && game->GetGameSound() != nullptr)
        game->GetGameSound()->PlayEffect(c_buySound, 0);
}

bool MainMenu::WeaponPurchaseCallback::EndPurchase(int result, const char* reason, const char*)
{
    if (menu == nullptr)
        return false;
    const int price = menu->m_purchasingPrice;
    menu->m_purchasingPrice = 0;
    if (result == PURCHASE_FAILED && reason != nullptr && strcasecmp(reason, c_insufficientFunds) == 0)
    {
        Singleton<StoreManager>::Create()->ShowStore(1);
        menu->UpdateWeaponList();
        return false;
    }
    if (result == PURCHASE_SUCCEEDED)
    {
        Player::defaultWeapon = menu->m_purchasingWeapon;
        if (price > 0)
        {
            GameSpendCoins(price);
            const WeaponInfo* weapon = Weapon::FindWeaponInfo(menu->m_purchasingWeapon);
            Singleton<AnalyticsBridge>::Create()->PostEconomyTransaction(
                menu->m_purchasingInGems ? AnalyticsBridge::Currency_Gems : AnalyticsBridge::Currency_Coins,
                AnalyticsBridge::Transaction_Weapon, -menu->m_purchasingFirstPrice,
                weapon != nullptr ? weapon->displayName.c_str() : "");
        }
        if (const WeaponInfo* bought = Weapon::FindWeaponInfo(menu->m_purchasingWeapon))
            Singleton<UnlockStingerScreen>::Create()->ShowWeaponUnlock(*bought);
        if (DailyEventManager* ladder = MainMenuWeaponsLadder())
            ladder->SetListDirty();
    }
    menu->m_menuPath.ForceRefresh();
    if (Component* screen = menu->m_menuPath.get())
        screen->PlayAnimation(AsciiString("SlamIn"), true);
    menu->UpdateWeaponList();
    return false;
}

void MainMenu::OnDisplayCost(const IPurchaseService*, const IStoreItem* item, const char* text)
{
    // The display text is formatted for people ("1,500"): the price is the item's own.
    if (item == nullptr || text == nullptr)
        return;
    int price = 0;
    if (CoinPrice(*item, price))
        m_weaponCosts[item->GetReferenceId()] = price;
}

void MainMenu::WriteWeaponName(GameContext&)
{
    // Every frame: the kept path, not a fresh look-up.
    if (m_weaponSwipiePath.get() == nullptr)
        return;
    const int forced = m_eventMode ? EventForcedWeapon() : -1;
    // The weapon on show is the list's current page; before the list has pages, the one chosen.
    int onPage = -1;
    if (ComponentSwipie* swipie = Component::TryCast<ComponentSwipie>(m_weaponSwipiePath.get()))
        onPage = PageWeaponType(*swipie);
    const int shown = forced != -1 ? forced : onPage >= 0 ? onPage : m_selectedWeapon;
    if (shown == m_shownWeapon)
        return;
    m_shownWeapon = shown;
    static const AsciiString s_charLevel("CharLevel");
    Lattice::DataSourceModifier level = Lattice::DataSourceManager::GetInstance().GetSource(s_charLevel)->GetModifier();
    level["WeaponName"] = Weapon::GetWeaponName(shown);
    level["WeaponNameWidth"] = forced == WEAPON_JETPACK ? 320 : 240;
    const int listed = forced != -1 ? forced : WEAPON_SHOTGUN;
    Lattice::DataSourceModifier first = WeaponData()["List"][0u];
    first["SpriteFrameName"] = Weapon::GetWeaponInfo(listed).displayImage;
    first["Scale"] = shown == WEAPON_JETPACK || shown == WEAPON_BIKE ? "0.7, 0.7, 0" : "0.9, 0.9, 0";
}
