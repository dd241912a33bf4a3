// The play screen's weapon list over the shipped screens and weapons, a recording store service
// (items with price lists, display costs answered when the test says, purchases ended as the test
// says) and a recording store manager: pricing, paging, choosing, and each way a purchase ends.
// The play screen showing the list is drawn at the three display sizes against golden images.
#include "game/screens/main_menu.h"
#include "game/screens/screens_interface_test_support.h"
#include "game/screens/tutorial.h"
#include "game/screens/unlock_stinger_screen.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/resources/font_interface.h"
#include "engine/services/store_item.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/core/ui_callback.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_swipie.h"
#include "engine/ui/widgets/component_trigger.h"
#include "engine/ui/widgets/sprite_frame_source.h"
#include "game/core/game_core_test_support.h"
#include "game/core/local_settings.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/inventory_items_manager.h"
#include "game/economy/store_manager.h"
#include "game/run/actors/player.h"
#include "game/run/actors/weapon.h"
#include "game/screens/game_screens.h"
#include "game/screens/settings_screen.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <json/value.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

constexpr auto& Context = Testing::SharedContext<1024, 768>;

// A price list entry: one currency and its amount.
class Price : public IPaymentMethod
{
public:
    Price(std::string currency, double amount) : m_currency(std::move(currency)), m_amount(amount) {}
    int GetCurrencyCount() const override { return 1; }
    const char* GetCurrency(int index) const override { return index == 0 ? m_currency.c_str() : nullptr; }
    bool GetAmountNeeded(const char* currency, double& amount) const override
    {
        if (currency == nullptr || m_currency != currency)
            return false;
        amount = m_amount;
        return true;
    }

private:
    std::string m_currency;
    double m_amount;
};

class RecordingStoreService;

// A purchase the store holds until the test ends it.
struct PendingPurchase
{
    std::string item;
    IStorePurchaseDeliverables::EndCallback end;
};

class Item : public IStoreItem
{
public:
    Item(RecordingStoreService& store, std::string id, std::vector<Price> prices, std::string displayText)
        : m_store(store), m_id(std::move(id)), m_prices(std::move(prices)), m_displayText(std::move(displayText))
    {
    }
    const char* GetReferenceId() const override { return m_id.c_str(); }
    const char* GetName() const override { return m_id.c_str(); }
    int GetPaymentMethodCount() const override { return static_cast<int>(m_prices.size()); }
    const IPaymentMethod* GetPaymentMethod(int index) const override
    {
        return index >= 0 && index < GetPaymentMethodCount() ? &m_prices[static_cast<size_t>(index)] : nullptr;
    }
    void GetDisplayCost(const char* currency, const IPurchaseService::DisplayCostCallback& callback) const override;
    IStorePurchaseDeliverables* GenerateDeliverables(User*) const override;

    const std::string& DisplayText() const { return m_displayText; }

private:
    RecordingStoreService& m_store;
    std::string m_id;
    std::vector<Price> m_prices;
    std::string m_displayText;
};

class HeldPurchase : public IStorePurchaseDeliverables
{
public:
    HeldPurchase(RecordingStoreService& store, std::string item) : m_store(store), m_item(std::move(item)) {}
    void Purchase(User*, const IPaymentMethod*, const BeginCallback& begin, const EndCallback& end) override;

private:
    RecordingStoreService& m_store;
    std::string m_item;
};

// The store's catalogue: the items a test gives it, each display cost asked recorded and held
// until AnswerPrices, each purchase held until End.
class RecordingStoreService : public IStoreService
{
public:
    RecordingStoreService()
    {
        m_backend.AddService(this);
        SetInitialised(true);
    }
    ~RecordingStoreService() override { m_backend.RemoveService(this); }

    void Add(const std::string& id, std::vector<Price> prices, const std::string& displayText)
    {
        m_items[id] = std::make_unique<Item>(*this, id, std::move(prices), displayText);
    }
    // Every display cost asked so far is answered with its item's text.
    void AnswerPrices()
    {
        std::vector<std::pair<const Item*, IPurchaseService::DisplayCostCallback>> asked;
        asked.swap(m_pendingPrices);
        for (auto& [item, callback] : asked)
            callback(nullptr, item, item->DisplayText().c_str());
    }
    // Ends the oldest purchase in flight.
    void End(int result, const char* reason)
    {
        ASSERT_FALSE(purchases.empty());
        const PendingPurchase purchase = purchases.front();
        purchases.erase(purchases.begin());
        purchase.end(result, reason, "");
    }

    std::map<std::string, int> priceAsks;
    std::vector<std::pair<const Item*, IPurchaseService::DisplayCostCallback>> m_pendingPrices;
    std::vector<PendingPurchase> purchases;
    // For each purchase run, whether the game's inventory copy knew a purchase was in progress.
    std::vector<bool> heldAsPurchases;
    std::vector<std::string> bought;

    const AsciiString& GetProviderName() const override { return m_name; }
    int GetItemCount() const override { return static_cast<int>(m_items.size()); }
    IStoreItem* GetItem(int) const override { return nullptr; }
    IStoreItem* GetItem(const char* name) const override
    {
        const auto found = m_items.find(name != nullptr ? name : "");
        return found != m_items.end() ? found->second.get() : nullptr;
    }
    int GetItemCountForGroup(const char*) const override { return 0; }
    IStoreItem* GetItemForGroup(const char*, int) const override { return nullptr; }
    int GetItemGroupCount() const override { return 0; }
    IStoreItemGroup* GetItemGroup(int) const override { return nullptr; }
    IStoreItem* FindItemByPaymentProvidersId(const char*, const char*) const override { return nullptr; }
    bool CanAfford(User*, IStoreItem*, const IPaymentMethod*) const override { return true; }
    void SetTranslateItemCallback(const Delegate1<std::string, IStoreItem*>&) override {}
    void UnsolicitedReceipt(const char*, const char*, const char*, const char*) override {}
    void EnableUnsolicitedCallbacks() override {}
    void DisableUnsolicitedCallbacks() override {}
    int GetPendingPurchaseCount() const override { return static_cast<int>(purchases.size()); }

private:
    AsciiString m_name{"TestStore"};
    ServiceManagerBackend m_backend{ServiceManager::GetInstance()};
    std::map<std::string, std::unique_ptr<Item>> m_items;
};

void Item::GetDisplayCost(const char*, const IPurchaseService::DisplayCostCallback& callback) const
{
    ++m_store.priceAsks[m_id];
    m_store.m_pendingPrices.emplace_back(this, callback);
}

IStorePurchaseDeliverables* Item::GenerateDeliverables(User*) const
{
    return new HeldPurchase(m_store, m_id);
}

void HeldPurchase::Purchase(User*, const IPaymentMethod*, const BeginCallback& begin, const EndCallback& end)
{
    begin();
    m_store.heldAsPurchases.push_back(Singleton<InventoryItemsManager>::Exists() &&
                                      Singleton<InventoryItemsManager>::instance->IsPurchaseInProgress());
    m_store.purchases.push_back({m_item, end});
}

// The store manager's prompts, by name, in call order.
class RecordingStoreManager : public StoreManager
{
public:
    void ShowStore(int page) override { calls.push_back("store " + std::to_string(page)); }
    void ShowConvertGemsPrompt(int kind, int amount, std::function<void()> onConverted,
                               const std::string& placement) override
    {
        calls.push_back("convert " + std::to_string(kind) + " " + std::to_string(amount) + " " + placement);
        converted = std::move(onConverted);
    }
    void ShowPurchasePowerupPrompt(const std::string& name) override { calls.push_back("powerup " + name); }

    std::vector<std::string> calls;
    std::function<void()> converted;
};

const Json::Value& WeaponData()
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("WeaponData"))->GetData();
}

class WeaponList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = Testing::MountBuiltContent(0xC9u);
        ASSERT_TRUE(ScreensTest::InstallMenuInterface());
        Singleton<StoreManager>::instance = &m_prompts;
        // What earlier tests of the program wrote for the screens (the energy timer, the list, the
        // page last chosen) is not this test's.
        Lattice::DataSourceManager::GetInstance().Destroy();
        Singleton<Kelm::LocalSettings>::Create()->setInt("WEAPON_SELECTED", 0);
        Player::defaultWeapon = 0;
        ladder.Unlock(9);
        player.Database().setAttr("tute", 1);
        BuildInterface(1024, 768);
    }
    void TearDown() override
    {
        Singleton<UnlockStingerScreen>::Destroy();
        menu.reset();
        Singleton<Tutorial>::Destroy();
        if (m_manager)
            m_manager->Destroy();
        m_manager.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
        Weapon::UnloadContent();
        Singleton<StoreManager>::instance = nullptr;
        Lattice::SetSpriteFrameSource(Lattice::SpriteFrameSource());
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    // The shipped project over a display of this size, with the menu's screens loaded by a new menu.
    void BuildInterface(int width, int height)
    {
        menu.reset();
        if (m_manager)
            m_manager->Destroy();
        GameCore::Internal::FlushEntityDeleteQueue();
        DisplayManager::GetInstance()->SetWindowSize(0, height, 0, width);
        ASSERT_TRUE(ScreensTest::OpenManager(m_manager, width, height));
        menu = std::make_unique<MainMenu>();
        menu->LoadContent(game);
        ASSERT_NE(Swipie(), nullptr);
    }
    ComponentSwipie* Swipie()
    {
        Component* play = m_manager->GetLoadedScreen(AsciiString("PlayScreen"));
        return play != nullptr ? Component::TryCast<ComponentSwipie>(play->GetComponent(AsciiString("@GunSwipeArea")))
                               : nullptr;
    }
    // Frames of the interface, as the menu's update would run them.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Timing::Update();
            m_manager->Update(1.0f / 60.0f);
        }
    }
    // The store prices the weapons the game lists (coins, but gems for the rocket launcher and
    // real money for the blade) and the list is made and shown.
    void OpenList()
    {
        store->Add("Magnum", {Price("coins", 1500)}, "1,500");
        store->Add("SMG", {Price("coins", 4000)}, "4,000");
        store->Add("Zapper", {Price("coins", 12000)}, "12,000");
        store->Add("RocketLauncher", {Price("gems", 40)}, "40");
        store->Add("QuasarPack", {Price("coins", 25000)}, "25,000");
        store->Add("ZestrelBlade", {Price("real", 2.99)}, "$2.99");
        owned.Add("Shotgun");
        menu->InitialiseWeaponList();
        ASSERT_TRUE(menu->IsWeaponListInitialised());
        menu->ShowPlayScreen(false);
        Frames(3);
    }
    void ToPage(int page)
    {
        menu->SelectWeapon(page);
        Frames(40);
        ASSERT_EQ(Swipie()->GetCurrentPage(), page);
    }

    Testing::RenderThreadScope m_renderThread;
    FileSystem_Direct* m_content = nullptr;
    RecordingStoreManager m_prompts;
    EconomyTest::TestPlayer player;
    EconomyTest::TestLadder ladder;
    EconomyTest::OwnedItems owned;
    std::unique_ptr<RecordingStoreService> m_store = std::make_unique<RecordingStoreService>();
    RecordingStoreService* store = m_store.get();
    GameCoreTest::TestGameContext game;
    std::unique_ptr<UserInterfaceManager> m_manager;
    std::unique_ptr<MainMenu> menu;
};

// The list does not wait for a store: without one the pages are there, each with its own weapon,
// picture and name, and nothing is priced; the prices are asked for once a store has come.
TEST_F(WeaponList, ListsTheEquippableWeaponsInCatalogueOrderWithOrWithoutAStore)
{
    m_store.reset();
    owned.Add("Shotgun");
    menu->InitialiseWeaponList();
    ASSERT_TRUE(menu->IsWeaponListInitialised());
    menu->ShowPlayScreen(false);
    Frames(3);
    const Json::Value& list = WeaponData()["List"];
    // The jetpack and the hog are not weapons a run starts with.
    const int types[] = {0, 1, 2, 4, 6, 7, 8};
    ASSERT_EQ(list.size(), std::size(types));
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ(list[i]["Index"].asInt(), types[i]) << i;
        EXPECT_EQ(list[i]["SpriteFrameName"].asString(), Weapon::GetWeaponInfo(types[i]).displayImage) << i;
        EXPECT_EQ(list[i]["WeaponColor"].asString(), "255,255,255,255") << i;
    }
    EXPECT_EQ(Swipie()->GetNumPages(), int(std::size(types)));
    const auto shownName = []
    {
        return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("CharLevel"))->GetData()["WeaponName"];
    };
    // Each page carries its weapon's type, which the selection reads back, and the name shown is
    // that weapon's.
    for (int page : {0, 3, 6, 1})
    {
        ToPage(page);
        EXPECT_EQ(menu->GetSelectedWeaponType(), types[page]) << page;
        EXPECT_EQ(menu->GetPageForWeapon(types[page]), page);
        menu->Update(game);
        EXPECT_EQ(shownName().asString(), Weapon::GetWeaponInfo(types[page]).displayName) << page;
    }
    EXPECT_EQ(menu->GetPageForWeapon(WEAPON_JETPACK), 0);
    // Not owned and not priced: to be bought, at a price still to come.
    EXPECT_TRUE(WeaponData()["CanBuyCurrentWeapon"].asBool());
    EXPECT_EQ(WeaponData()["CurrentWeaponCostText"].asString(), "");

    m_store = std::make_unique<RecordingStoreService>();
    store = m_store.get();
    store->Add("Magnum", {Price("coins", 1500)}, "1,500");
    menu->UpdateWeaponList();
    EXPECT_EQ(store->priceAsks["Magnum"], 1);
    store->AnswerPrices();
    menu->UpdateWeaponList();
    EXPECT_EQ(WeaponData()["CurrentWeaponCostText"].asString(), "1,500");
}

TEST_F(WeaponList, EachPriceIsAskedOnceAndTakenFromThePriceList)
{
    OpenList();
    menu->UpdateWeaponList();
    menu->UpdateWeaponList();
    // Owned weapons are not priced; the others once each, however often the list is rebuilt.
    EXPECT_EQ(store->priceAsks.count("Shotgun"), 0u);
    for (const char* id : {"Magnum", "SMG", "Zapper", "QuasarPack"})
        EXPECT_EQ(store->priceAsks[id], 1) << id;
    // Only coin prices are asked for.
    EXPECT_EQ(store->priceAsks.count("RocketLauncher"), 0u);
    // Until the store answers nothing is known: the button keeps its placeholder.
    ToPage(1);
    EXPECT_EQ(WeaponData()["CurrentWeaponCost"].asInt(), 0);
    EXPECT_EQ(WeaponData()["CurrentWeaponCostText"].asString(), "");
    EXPECT_TRUE(WeaponData()["CanBuyCurrentWeapon"].asBool());
    // The display text reads "1,500"; the price is the list's 1500, not 1.
    store->AnswerPrices();
    EXPECT_EQ(menu->GetWeaponPrice("Magnum"), 1500);
    EXPECT_EQ(menu->GetWeaponPrice("QuasarPack"), 25000);
    menu->UpdateWeaponList();
    EXPECT_EQ(WeaponData()["CurrentWeaponCost"].asInt(), 1500);
    EXPECT_EQ(WeaponData()["CurrentWeaponCostText"].asString(), "1,500");
    // The owned shotgun costs nothing and cannot be bought.
    ToPage(0);
    EXPECT_EQ(WeaponData()["CurrentWeaponCost"].asInt(), 0);
    EXPECT_FALSE(WeaponData()["CanBuyCurrentWeapon"].asBool());
}

TEST_F(WeaponList, AnAlternateCostIsWrittenOnceAndColoursTheButton)
{
    OpenList();
    const Json::Value& list = WeaponData()["List"];
    EXPECT_FALSE(list[1]["HasAlternateCost"].asBool());
    EXPECT_TRUE(list[4]["HasAlternateCost"].asBool());
    EXPECT_TRUE(list[6]["HasAlternateCost"].asBool());
    EXPECT_FALSE(list[0].isMember("HasAlternateCost"));
    // Written when the weapon is first priced, never again in the program's run.
    Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("WeaponData"))->GetModifier()["List"][4u]["HasAlternateCost"] =
        false;
    menu->UpdateWeaponList();
    EXPECT_FALSE(WeaponData()["List"][4]["HasAlternateCost"].asBool());
    struct Case
    {
        int page;
        const char* colour;
    };
    for (const Case& c : {Case{1, "194, 174, 92, 255"}, Case{6, "158,198,30,255"}})
    {
        ToPage(c.page);
        EXPECT_EQ(WeaponData()["ButtonColour"].asString(), c.colour) << c.page;
    }
}

TEST_F(WeaponList, TheArrowsWrapRoundTheList)
{
    OpenList();
    const int last = Swipie()->GetNumPages() - 1;
    struct Case
    {
        int from;
        bool next;
        int to;
    };
    const Case cases[] = {{0, false, last}, {last, true, 0}, {2, true, 3}, {3, false, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + (c.next ? " next" : " prev"));
        ToPage(c.from);
        Component::TryCast<ComponentTrigger>(m_manager->GetLoadedScreen(AsciiString("PlayScreen"))
                                                 ->GetCodeTrigger(AsciiString(c.next ? "NextWeaponPressed" : "PrevWeaponPressed")))
            ->Fire();
        Frames(40);
        EXPECT_EQ(Swipie()->GetCurrentPage(), c.to);
    }
    // The arrows were found: the hint to switch weapons is not needed again.
    EXPECT_EQ(GameGetAttr("has_switched_weapons"), 4);
}

TEST_F(WeaponList, TheChosenPageIsKeptUnlessTheModeForcesAWeapon)
{
    OpenList();
    ToPage(2);
    EXPECT_EQ(Singleton<Kelm::LocalSettings>::Create()->getInt("WEAPON_SELECTED", -1), 2);
    // An owned weapon becomes the run's; an unowned one leaves the run's weapon to be chosen.
    EXPECT_EQ(Player::defaultWeapon, -1);
    ToPage(0);
    EXPECT_EQ(Player::defaultWeapon, 0);
    EXPECT_EQ(Singleton<Kelm::LocalSettings>::Create()->getInt("WEAPON_SELECTED", -1), 0);
    // The classic settings force a weapon: the player's own choice stays as it was.
    EconomyTest::LoadOnlineSettings(R"({"classic": {"ForceWeapon": 2}})");
    ToPage(3);
    EXPECT_EQ(Singleton<Kelm::LocalSettings>::Create()->getInt("WEAPON_SELECTED", -1), 0);
    EconomyTest::ResetSettings();
}

TEST_F(WeaponList, AForcedWeaponIsShownAndCannotBeBoughtWhateverIsOwned)
{
    EconomyTest::TestLadder::Event event;
    ladder.Start(event, 9);
    ladder.Ladder().GetCurrentEvent()->forceWeapon = WEAPON_SMG;
    OpenList();
    menu->ShowPlayScreen(true);
    Frames(3);
    EXPECT_EQ(Swipie()->GetCurrentPage(), 2);
    EXPECT_FALSE(WeaponData()["CanBuyCurrentWeapon"].asBool());
    EXPECT_EQ(WeaponData()["List"][2]["WeaponColor"].asString(), "255,255,255,255");
}

// The play screen's hints for an event: the forced weapon introduced by its translated name, once
// a launch for each event and never for the shotgun; the fifth event's hand-over once a save.
TEST_F(WeaponList, ThePlayScreensHintsIntroduceAForcedWeaponOnceAndNeverTheShotgun)
{
    EconomyTest::TestLadder::Event event;
    event.index = 6;
    ladder.Start(event, 9);
    ladder.Ladder().GetCurrentEvent()->forceWeapon = WEAPON_MAGNUM;
    Tutorial tutorial;
    tutorial.SetTranslator([](const std::string& key) { return "<" + key + ">"; });
    tutorial.Initialise();
    player.Database().setAttr("tute", 0);
    GameAddEnergy(5000 - GameEnergy());
    // What one opening of the play screen asks for: the shown step, then those waiting.
    const auto asked = [&tutorial]()
    {
        std::vector<std::string> names;
        if (tutorial.GetCurrentStep() != nullptr)
            names.push_back(tutorial.GetCurrentStep()->m_name);
        for (const TutorialStep* step : tutorial.GetPendingSteps())
            names.push_back(step->m_name);
        tutorial.HideTutorial();
        while (!tutorial.GetPendingSteps().empty())
        {
            tutorial.Update(0.016f);
            tutorial.HideTutorial();
        }
        return names;
    };

    tutorial.DoTutorialPlayScreen();
    EXPECT_EQ(asked(), (std::vector<std::string>{"evt_6_menu_1", "evt_force_weapon"}));
    EXPECT_EQ(tutorial.m_tokens["[WEAPONNAME]"], "<" + Weapon::FindWeaponInfo(WEAPON_MAGNUM)->displayName + ">");
    EXPECT_EQ(GameGetAttr("tute"), 1) << "the hand-over is remembered in the save";
    tutorial.DoTutorialPlayScreen();
    EXPECT_TRUE(asked().empty()) << "each once: the hand-over a save, the weapon a launch for this event";

    ladder.Ladder().SetCurrentEvent("e05");
    ASSERT_NE(ladder.Ladder().GetCurrentEvent(), nullptr);
    ladder.Ladder().GetCurrentEvent()->forceWeapon = WEAPON_SHOTGUN;
    tutorial.DoTutorialPlayScreen();
    EXPECT_TRUE(asked().empty()) << "every player has the shotgun";
    ladder.Ladder().GetCurrentEvent()->forceWeapon = WEAPON_SMG;
    // Out of energy as well: that hint comes once a launch.
    GameAddEnergy(-GameEnergy());
    tutorial.DoTutorialPlayScreen();
    EXPECT_EQ(asked(), (std::vector<std::string>{"evt_force_the_weapon", "evt_no_energy"}));
    tutorial.DoTutorialPlayScreen();
    EXPECT_TRUE(asked().empty());
}

TEST_F(WeaponList, WithoutPagesNothingIsSelectedAndTheWeaponCountsAsUnlocked)
{
    // The store exists but the catalogue lists nothing: the Swipie has no pages.
    Weapon::UnloadContent();
    menu->InitialiseWeaponList();
    ASSERT_TRUE(menu->IsWeaponListInitialised());
    menu->UpdateWeaponList();
    Frames(2);
    EXPECT_EQ(Swipie()->GetNumPages(), 0);
    EXPECT_EQ(menu->GetSelectedWeaponType(), -1);
    EXPECT_TRUE(WeaponData()["CurrentWeaponUnlocked"].asBool());
    EXPECT_FALSE(WeaponData()["CurrentWeaponLocked"].asBool());
    EXPECT_FALSE(WeaponData()["CanBuyCurrentWeapon"].asBool());
}

// A purchase of the magnum at 1500 coins confirmed, and the store ending it each way it can.
TEST_F(WeaponList, CoinsAreSpentOnlyWhenThePurchaseSucceeds)
{
    OpenList();
    store->AnswerPrices();
    ToPage(1);
    struct Case
    {
        const char* name;
        int result;
        const char* reason;
        int coinsLeft;
        std::vector<std::string> prompts;
        bool owned;
    };
    const Case cases[] = {
        {"insufficient funds", PURCHASE_FAILED, "aerie_purchase_insuffcient_funds", 2000, {"store 1"}, false},
        {"another failure", PURCHASE_FAILED, "AERIE_PURCHASE_FAILED", 2000, {}, false},
        {"cancelled", PURCHASE_CANCELLED, "AERIE_PURCHASE_CANCELLED", 2000, {}, false},
        {"success", PURCHASE_SUCCEEDED, nullptr, 500, {}, true},
    };
    // The menu shows, so that its animation can play.
    menu->Enter(game);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        player.SetBalances(2000, 0, 0);
        m_prompts.calls.clear();
        Player::defaultWeapon = 0;
        ladder.Ladder().UpdateEventList();
        ASSERT_FALSE(ladder.Ladder().IsListDirty());
        Component* mainMenu = m_manager->GetLoadedScreen(AsciiString("MainMenu"));
        ASSERT_NE(mainMenu, nullptr);
        mainMenu->StopAnimation(AsciiString("SlamIn"), true);
        bool handled = false;
        menu->OnWeaponPressed(nullptr, handled);
        EXPECT_EQ(menu->GetRequestedStep(), "BuyWeapon");
        menu->OnYesBuyWeaponPressed();
        // Nothing is spent while the store works on it.
        ASSERT_EQ(store->purchases.size(), 1u);
        EXPECT_EQ(GameGetBalance(0), 2000);
        store->End(c.result, c.reason);
        EXPECT_EQ(GameGetBalance(0), c.coinsLeft);
        EXPECT_EQ(m_prompts.calls, c.prompts);
        // Every end but the coin store's slams the menu in.
        EXPECT_EQ(mainMenu->IsAnimationPlaying(AsciiString("SlamIn"), false), c.prompts.empty());
        EXPECT_EQ(Player::defaultWeapon, c.owned ? WEAPON_MAGNUM : 0);
        EXPECT_EQ(ladder.Ladder().IsListDirty(), c.owned);
        // Only the purchase made shows the stinger, with the weapon bought.
        const Json::Value& rewards =
            Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Globals"))->GetData()["Rewards"];
        EXPECT_EQ(rewards["Image"].asString(), c.owned ? Weapon::GetWeaponInfo(WEAPON_MAGNUM).displayImage : "");
    }
}

// The inventory's change while the store buys the weapon is the game's own purchase, not news: the
// copy knows it only while the purchase runs.
TEST_F(WeaponList, TheInventoryCopyKnowsOfThePurchaseWhileItRuns)
{
    InventoryItemsManager inventory;
    Singleton<InventoryItemsManager>::instance = &inventory;
    OpenList();
    store->AnswerPrices();
    ToPage(1);
    menu->Enter(game);
    player.SetBalances(2000, 0, 0);
    bool handled = false;
    menu->OnWeaponPressed(nullptr, handled);
    menu->OnYesBuyWeaponPressed();
    EXPECT_EQ(store->heldAsPurchases, std::vector<bool>{true});
    EXPECT_FALSE(inventory.IsPurchaseInProgress());
    Singleton<InventoryItemsManager>::instance = nullptr;
}

TEST_F(WeaponList, ShortOfCoinsTheGemsAreOfferedAndTheConversionBuysAgain)
{
    OpenList();
    store->AnswerPrices();
    ToPage(1);
    player.SetBalances(1000, 50, 0);
    bool handled = false;
    menu->OnWeaponPressed(nullptr, handled);
    menu->OnYesBuyWeaponPressed();
    EXPECT_TRUE(store->purchases.empty());
    ASSERT_EQ(m_prompts.calls, std::vector<std::string>{"convert 0 500 CONVERT_GEMS_WEAPON_COIN"});
    player.SetBalances(1500, 0, 0);
    ASSERT_TRUE(m_prompts.converted);
    m_prompts.converted();
    ASSERT_EQ(store->purchases.size(), 1u);
    store->End(PURCHASE_SUCCEEDED, nullptr);
    EXPECT_EQ(GameGetBalance(0), 0);
}

TEST_F(WeaponList, APriceThatNeverArrivesBuysNothing)
{
    OpenList();
    ToPage(1);
    player.SetBalances(2000, 0, 0);
    bool handled = false;
    menu->OnWeaponPressed(nullptr, handled);
    menu->OnYesBuyWeaponPressed();
    EXPECT_TRUE(store->purchases.empty());
    EXPECT_TRUE(m_prompts.calls.empty());
    EXPECT_EQ(GameGetBalance(0), 2000);
}

TEST_F(WeaponList, AWeaponSoldForGemsOrMoneyGoesToTheStoresPrompt)
{
    OpenList();
    for (int page : {4, 6})
    {
        ToPage(page);
        bool handled = false;
        menu->OnWeaponPressed(nullptr, handled);
    }
    EXPECT_EQ(m_prompts.calls, (std::vector<std::string>{"powerup RocketLauncher", "powerup ZestrelBlade"}));
    EXPECT_TRUE(store->purchases.empty());
}

TEST_F(WeaponList, PlayWithAnUnownedWeaponGoesToItsPurchase)
{
    OpenList();
    store->AnswerPrices();
    ToPage(1);
    EXPECT_EQ(Player::defaultWeapon, -1);
    menu->Enter(game);
    MainMenu::mainMenuAction = 0;
    menu->OnPlayScreenPlayPressed();
    EXPECT_EQ(menu->GetRequestedStep(), "BuyWeapon");
    EXPECT_EQ(MainMenu::mainMenuAction, 0);
    // With the weapon the mode forces, what the player owns plays no part.
    EconomyTest::LoadOnlineSettings(R"({"classic": {"ForceWeapon": 2}})");
    menu->OnPlayScreenPlayPressed();
    EXPECT_EQ(MainMenu::mainMenuAction, 1);
    MainMenu::mainMenuAction = 0;
    EconomyTest::ResetSettings();
}

// The play screen over the menu at each display size, the list open on the magnum and on the
// zapper, each with its own picture, name and price.
TEST_F(WeaponList, ThePlayScreenShowsTheListAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
    };
    for (const Size& size : {Size{480, 320}, Size{568, 320}, Size{1024, 768}})
    {
        BuildInterface(size.width, size.height);
        if (HasFatalFailure())
            return;
        OpenList();
        store->AnswerPrices();
        m_manager->DisplayScreen(AsciiString("MainMenu"));
        const struct
        {
            int page;
            const char* name;
        } shots[] = {{1, "play_screen_weapons_"}, {3, "play_screen_zapper_"}};
        for (const auto& shot : shots)
        {
            ToPage(shot.page);
            menu->UpdateWeaponList();
            menu->Update(game);
            Frames(30);
            ScreensTest::DrawLayers(*m_manager, Context().GetFrameBuffer(), size.width, size.height, 0.08f, 0.09f,
                                    0.13f);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            const std::string name = shot.name + std::to_string(size.width) + "x" + std::to_string(size.height);
            const Testing::FrameCheck check{
                .width = size.width, .height = size.height, .tolerance = 3, .updatable = true};
            EXPECT_EQ(Testing::CompareWithGolden(__FILE__, name, check), "") << name;
        }
    }
}
} // namespace

namespace
{
// The menu's own screens, shipped, over the same interface.
class MenuScreens : public WeaponList
{
protected:
    void DrawAndCompare(int width, int height, const std::string& name)
    {
        ScreensTest::DrawLayers(*m_manager, Context().GetFrameBuffer(), width, height, 0.08f, 0.09f, 0.13f);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const Testing::FrameCheck check{.width = width, .height = height, .tolerance = 3, .updatable = true};
        EXPECT_EQ(Testing::CompareWithGolden(__FILE__, name, check), "") << name;
    }
};

// The settings asked for again while they are still leaving come back a frame later, by the
// menu's next update, and not at once (the leaving screen goes at the end of its frame).
TEST_F(MenuScreens, SettingsReopenedWhileLeavingShowAFrameLater)
{
    menu->Enter(game);
    menu->OnSettingsPressed();
    Frames(30);
    SettingsScreen* settings = menu->GetSettingsScreen();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->IsLoaded());
    ASSERT_TRUE(settings->IsEnabled());
    EXPECT_FALSE(menu->NoDialogShowing());
    // Pressed again in the frame the exit was: the screen is still leaving.
    settings->OnExitPressed();
    ASSERT_TRUE(settings->IsLeaving());
    EXPECT_TRUE(menu->NoDialogShowing());

    menu->OnSettingsPressed();
    EXPECT_EQ(menu->GetPendingScreen(), "SettingsScreen");
    Frames(1);
    EXPECT_FALSE(settings->IsLoaded() && settings->IsEnabled() && !settings->IsLeaving());
    menu->Update(game);
    EXPECT_EQ(menu->GetPendingScreen(), "");
    Frames(30);
    EXPECT_TRUE(settings->IsLoaded());
    EXPECT_TRUE(settings->IsEnabled());
    EXPECT_FALSE(settings->IsLeaving());
    EXPECT_FALSE(menu->NoDialogShowing());
}

// The tie-in pack's pop-up over the menu, at each display size.
TEST_F(MenuScreens, TheContentPopupAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
    };
    for (const Size& size : {Size{480, 320}, Size{568, 320}, Size{1024, 768}})
    {
        BuildInterface(size.width, size.height);
        if (HasFatalFailure())
            return;
        menu->Enter(game);
        Component* popup = m_manager->GetLoadedScreen(AsciiString("ContentAvailable"));
        ASSERT_NE(popup, nullptr);
        popup->SetEnabled(true);
        Frames(10);
        DrawAndCompare(size.width, size.height,
                       "content_popup_" + std::to_string(size.width) + "x" + std::to_string(size.height));
    }
}
} // namespace
