// The character screen over the shipped screens, two fixture characters (a three-stat hero and a
// four-stat character the store sells), a recording bank, store and store manager: the level panel,
// the stats table, the level-up and its refusals, leaving, the level-up lesson, and each way a
// character purchase ends. The screen and a level-up stinger are drawn at the three display sizes
// against golden images.
#include "game/screens/character_screen.h"
#include "game/screens/main_menu.h"
#include "game/screens/screens_interface_test_support.h"
#include "game/screens/tutorial.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/resources/font_interface.h"
#include "engine/services/store_item.h"
#include "engine/services/user.h"
#include "engine/services/user_store.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_callback.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_swipie.h"
#include "engine/ui/widgets/sprite_frame_source.h"
#include "game/core/game_core_test_support.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/store_manager.h"
#include "game/run/actors/weapon.h"
#include "game/screens/game_screens.h"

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

// Called as Context() to reach one GL context of 1024 by 768 pixels, the largest size the golden
// test draws; the 480x320 and 568x320 frames fit inside it.
constexpr auto& Context = Testing::SharedContext<1024, 768>;

// The hero with three stats (health rising 40 -> 45 at level 2, which shows 4 both times), and a
// second character with four.
const char* const c_characters = R"(<characters_file>
  <character><id>rufus</id><name>RUFUS TALLOWBY</name><profileTexture>profile_head_rufus</profileTexture>
    <torsoTexture>profile_torso_rufus</torsoTexture><xp>rufusXP</xp><levelupstinger>LevelUpStinger</levelupstinger><animations/>
    <stat type="HP"><statValue level="1" value="40"/><statValue level="2" value="45"/><statValue level="3" value="50"/></stat>
    <stat type="BonusCoin"><statValue level="1" value="4"/><statValue level="5" value="6"/></stat>
    <stat type="HogFuel"><statValue level="1" value="70"/><statValue level="2" value="80"/></stat>
  </character>
  <character><id>vex</id><name>VEX MORROW</name><profileTexture>profile_head_rufus</profileTexture>
    <torsoTexture>profile_torso_rufus</torsoTexture><xp>vexXP</xp><levelupstinger>LevelUpStinger</levelupstinger><animations/>
    <stat type="HP"><statValue level="1" value="30"/></stat>
    <stat type="BonusCoin"><statValue level="1" value="5"/></stat>
    <stat type="HogFuel"><statValue level="1" value="60"/></stat>
    <stat type="JetPackFuel"><statValue level="1" value="100"/><statValue level="2" value="110"/></stat>
  </character>
</characters_file>)";

// A game context whose input lock, network and return to the foreground the test controls.
class RecordingGame : public EconomyTest::TestGameContext
{
public:
    // The text is noted before the call goes on to the base class, so the real lock mask still
    // changes. A test can therefore check both the order of calls in locks and the mask that is
    // left at the end.
    void LockUserInput(uint32_t bits) override
    {
        locks.push_back("lock " + std::to_string(bits));
        GameContext::LockUserInput(bits);
    }
    void UnlockUserInput(uint32_t bits) override
    {
        locks.push_back("unlock " + std::to_string(bits));
        GameContext::UnlockUserInput(bits);
    }
    // Stands for the network check. With connected false, OnBuyCurrentCharacterPressed must stop
    // before the lock is taken and before a purchase reaches the store.
    bool CheckAndSetConnectedState() override { return connected; }
    // Raises the activation count that a waiting purchase uses to tell that the game came back to
    // the foreground. Without this call its 30 second wait does not begin, however many seconds
    // the frames add up to.
    void BecomeActive() { ++m_activationCount; }

    bool connected = true;
    std::vector<std::string> locks;
};

// The player's bank, each change noted with whether the default user had a transaction open.
class RecordingBank : public EconomyTest::TestPlayer
{
public:
    // The transaction state is read before the change is passed on, so the note tells how things
    // stood at the moment of the call: "coins -100 in" is a debit inside an open transaction. A
    // null user is noted as " out". The base class then moves the balance as usual.
    int64_t ModifyBankValue(User* user, const char* name, long long delta, TransactionReason reason) override
    {
        changes.push_back(std::string(name) + " " + std::to_string(delta) +
                          (user != nullptr && user->IsInTransaction() ? " in" : " out"));
        return TestPlayer::ModifyBankValue(user, name, delta, reason);
    }
    std::vector<std::string> changes;
};

// A price in the single currency "real". The screen has to take the currency's name from here when
// it asks for a display cost, which the store notes in currencies.
class Price : public IPaymentMethod
{
public:
    int GetCurrencyCount() const override { return 1; }
    const char* GetCurrency(int index) const override { return index == 0 ? "real" : nullptr; }
    // For another currency or null the answer is false and amount keeps whatever the caller had in
    // it.
    bool GetAmountNeeded(const char* currency, double& amount) const override
    {
        if (currency == nullptr || std::string(currency) != "real")
            return false;
        amount = 1.99;
        return true;
    }
};

// Declared ahead because the item and the deliverables hold a reference to the store. Their bodies
// that use its members come after the class, where the type is complete.
class CharacterStore;

// What is left of a purchase between its begin and its end. The item's id and the end callback are
// copies, so the entry does not depend on the deliverables object that made it.
struct HeldPurchase
{
    std::string item;
    IStorePurchaseDeliverables::EndCallback end;
};

// One id serves as both reference id and name. The screen matches it to a character's id in the
// fixture XML: "vex" finds the second character, while "nobody" finds none and is left out of the
// list.
class CharacterItem : public IStoreItem
{
public:
    CharacterItem(CharacterStore& store, std::string id) : m_store(store), m_id(std::move(id)) {}
    const char* GetReferenceId() const override { return m_id.c_str(); }
    const char* GetName() const override { return m_id.c_str(); }
    int GetPaymentMethodCount() const override { return 1; }
    const IPaymentMethod* GetPaymentMethod(int index) const override { return index == 0 ? &m_price : nullptr; }
    void GetDisplayCost(const char* currency, const IPurchaseService::DisplayCostCallback& callback) const override;
    IStorePurchaseDeliverables* GenerateDeliverables(User*) const override;

private:
    CharacterStore& m_store;
    std::string m_id;
    Price m_price;
};

// Holds the purchase open instead of finishing it: begin runs at once, and end is handed to the
// store for the test to fire later.
class Deliverables : public IStorePurchaseDeliverables
{
public:
    Deliverables(CharacterStore& store, std::string item) : m_store(store), m_item(std::move(item)) {}
    void Purchase(User*, const IPaymentMethod*, const BeginCallback& begin, const EndCallback& end) override;

private:
    CharacterStore& m_store;
    std::string m_item;
};

// The store's group "Characters": items in the test's order, display costs held until AnswerPrices,
// purchases held until End.
class CharacterStore : public IStoreService
{
public:
    // m_backend is a member, so it is ready before this body registers the store through it. From
    // here until the destructor the service manager knows this store, which is why a test decides
    // what the screen sees by declaring the store before or after Open.
    CharacterStore()
    {
        m_backend.AddService(this);
        SetInitialised(true);
    }
    // Runs before the members are destroyed, so the service is withdrawn while m_backend and the
    // items still exist. A store local to a test body is gone before the fixture's TearDown
    // begins.
    ~CharacterStore() override { m_backend.RemoveService(this); }

    // The order of the calls is the order of the group, so the first id added has store index 0.
    // Items are held by pointer, so the addresses given out with price requests stay valid when
    // the vector grows.
    void Add(const std::string& id) { m_items.push_back(std::make_unique<CharacterItem>(*this, id)); }
    void AnswerPrices()
    {
        // The list is moved out before the callbacks run. A callback that asks for a price again
        // adds to pendingPrices, which would otherwise be changed while it is being walked; such a
        // request waits for the next AnswerPrices.
        auto asked = std::move(pendingPrices);
        pendingPrices.clear();
        for (auto& [item, callback] : asked)
            callback(nullptr, item, "$1.99");
    }
    // Ends the oldest waiting purchase first. With two in flight, the first call ends the first
    // one bought, which is how a late end is played out.
    void End(int outcome)
    {
        ASSERT_FALSE(purchases.empty());
        // Copied and erased before its callback is called, because an end may lead to another
        // purchase. That would grow the vector and leave a reference to this entry dangling.
        const HeldPurchase purchase = purchases.front();
        purchases.erase(purchases.begin());
        purchase.end(outcome, "", "");
    }

    std::vector<std::pair<const IStoreItem*, IPurchaseService::DisplayCostCallback>> pendingPrices;
    std::vector<std::string> currencies;
    std::vector<HeldPurchase> purchases;

    const AsciiString& GetProviderName() const override { return m_name; }
    int GetItemCount() const override { return static_cast<int>(m_items.size()); }
    IStoreItem* GetItem(int index) const override
    {
        // The sign is tested before the conversion to size_t, so -1, the hero's index, and -7 give
        // null instead of a huge index. An index equal to the count gives null too.
        return index >= 0 && index < GetItemCount() ? m_items[size_t(index)].get() : nullptr;
    }
    IStoreItem* GetItem(const char* id) const override
    {
        for (const auto& item : m_items)
            if (id != nullptr && std::string(item->GetReferenceId()) == id)
                return item.get();
        return nullptr;
    }
    int GetItemCountForGroup(const char* group) const override
    {
        // Any group name but "Characters", null included, counts as empty, so a screen that asked
        // for another name would find nothing to sell.
        return group != nullptr && std::string(group) == "Characters" ? GetItemCount() : 0;
    }
    IStoreItem* GetItemForGroup(const char* group, int index) const override
    {
        return group != nullptr && std::string(group) == "Characters" ? GetItem(index) : nullptr;
    }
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
    std::vector<std::unique_ptr<CharacterItem>> m_items;
};

// The request is noted and kept, not answered, so a test can look at the screen while the price is
// still unknown. A null currency is written as "(none)", since a std::string must not be built
// from a null pointer.
void CharacterItem::GetDisplayCost(const char* currency, const IPurchaseService::DisplayCostCallback& callback) const
{
    m_store.currencies.push_back(currency != nullptr ? currency : "(none)");
    m_store.pendingPrices.emplace_back(this, callback);
}

// Makes a new object per call and keeps no pointer to it. What has to last until the end of the
// purchase is copied into the store by Purchase.
IStorePurchaseDeliverables* CharacterItem::GenerateDeliverables(User*) const
{
    return new Deliverables(m_store, m_id);
}

// begin is called before the purchase is queued and before this returns, so the screen has taken
// its input lock by the time BuyCharacter gives back true. The tests check for "lock 1" right
// after buying, without running a frame.
void Deliverables::Purchase(User*, const IPaymentMethod*, const BeginCallback& begin, const EndCallback& end)
{
    begin();
    m_store.purchases.push_back({m_item, end});
}

// The store manager's prompts in call order; the retry and restore callables kept for the test.
class RecordingStoreManager : public StoreManager
{
public:
    // No prompt is shown. The callable is kept so that a test can press retry itself, and it stays
    // kept when calls is cleared.
    void ShowFailure(std::function<void()> onRetry) override
    {
        calls.push_back("failure");
        retry = std::move(onRetry);
    }
    void ShowCancel() override { calls.push_back("cancel"); }
    void RestorePurchases(std::function<void()> onRestored) override
    {
        calls.push_back("restore");
        restored = std::move(onRestored);
    }
    // Closing the prompt finishes at once here, so whatever was to follow runs inside this call. A
    // retry therefore shows as "hide" and leaves its new purchase waiting by the time it returns.
    // An empty function is skipped because calling one throws.
    void HideConfirmationWithCallback(std::function<void()> then) override
    {
        calls.push_back("hide");
        if (then)
            then();
    }
    std::vector<std::string> calls;
    std::function<void()> retry;
    std::function<void()> restored;
};

// Returns a reference to the source's own value, not a copy, so a test can take it once and read
// new figures after the screen rewrites the source. Through a const value a missing member reads
// as null, that is as false, 0 or an empty string; a check for one of those does not prove that
// the member was written.
const Json::Value& Data(const char* source)
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString(source))->GetData();
}

class CharacterScreenTest : public ::testing::Test
{
protected:
    // The context and the built content come first, since the interface is made from them. The
    // singletons, balances and costs are in place before BuildInterface, because the menu is
    // loaded and entered in there.
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = Testing::MountBuiltContent(0xC9u);
        ASSERT_TRUE(ScreensTest::InstallMenuInterface());
        // The singleton points at a member of this fixture. TearDown sets it back to null and does
        // not destroy it, as the fixture owns the object.
        Singleton<StoreManager>::instance = &prompts;
        Lattice::DataSourceManager::GetInstance().Destroy();
        bank.Database().setAttr("characterIndex", 0);
        bank.Database().setAttr("tute", 1);
        // Starts well past the level-up lesson. The lesson test calls Unlock(2) and then expects
        // the highest level to be 2, so this call sets the level and does not just raise it.
        ladder.Unlock(9);
        // The cost of leaving a level is 100 times that level: 100 coins at level 1, 300 at level
        // 3, 1900 at level 19. The coin amounts in the tests are chosen around these figures.
        for (int level = 1; level <= 20; ++level)
            game.GetServices().SetLevelCost(level, 100 * level);
        game.GetServices().SetCharacterLevel(1);
        BuildInterface(480, 320);
    }
    // Taken down in the reverse of the way it was built: the menu with its screen, the tutorial,
    // the manager, then the entities waiting to be deleted, and the mounted content last. It also
    // runs when SetUp stopped at a failed assertion, hence the test for a null manager.
    void TearDown() override
    {
        menu.reset();
        Singleton<Tutorial>::Destroy();
        if (m_manager)
            m_manager->Destroy();
        m_manager.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
        // The override and the parsed characters are static state that outlives the fixture. Left
        // in place, they would decide which character the next test starts with.
        PlayerCosmetics::SetOverrideCharacterIndex(-1);
        PlayerCosmetics::UnloadContent();
        Weapon::UnloadContent();
        Singleton<StoreManager>::instance = nullptr;
        Lattice::SetSpriteFrameSource(Lattice::SpriteFrameSource());
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    // Also called again by the golden test for each display size, so it first removes whatever an
    // earlier call built. The pointer in screen is stale from the reset of the menu until it is
    // fetched anew at the end.
    void BuildInterface(int width, int height)
    {
        menu.reset();
        Singleton<Tutorial>::Destroy();
        if (m_manager)
            m_manager->Destroy();
        GameCore::Internal::FlushEntityDeleteQueue();
        // Height comes before width in this call, while OpenManager on the next line takes width
        // first. Swapping them by habit would give a portrait window.
        DisplayManager::GetInstance()->SetWindowSize(0, height, 0, width);
        ASSERT_TRUE(ScreensTest::OpenManager(m_manager, width, height));
        menu = std::make_unique<MainMenu>();
        menu->LoadContent(game);
        menu->Enter(game);
        // The menu brings the shipped characters with its hero; the fixture's replace them.
        PlayerCosmetics::UnloadContent();
        // The fixture's characters fix the indexes used throughout: 0 is the hero with three
        // stats, 1 is "vex" with four.
        ASSERT_TRUE(PlayerCosmetics::ParseCharactersData(c_characters, std::strlen(c_characters)));
        // With -1 no override is in force, and the character index saved in the player's database,
        // 0 here, decides again.
        PlayerCosmetics::SetOverrideCharacterIndex(-1);
        game.GetServices().SetCharacterLevel(1);
        screen = menu->GetCharacterScreen();
        ASSERT_NE(screen, nullptr);
    }
    // Steps the interface by a fixed time, so a frame count stands for a known duration: 45 frames
    // are 0.75 seconds, and three frames with a step of 20 make a minute. The screen's own Update
    // is called as well, after the manager's.
    void Frames(int count, float step = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            Timing::Update();
            m_manager->Update(step);
            screen->Update(step);
        }
    }
    // The screen opened from the hero button and settled.
    void Open()
    {
        // Goes through the menu's button handler, then gives the screen 20 frames, a third of a
        // second, to load and settle. A store that should fill the list on opening has to exist
        // before this.
        menu->OnRufusPressed();
        Frames(20);
        ASSERT_TRUE(screen->IsLoaded());
    }
    // Gives null when the screen is not loaded, so callers check the result before they use it.
    Component* Find(const char* screenName, const char* id)
    {
        Component* loaded = m_manager->GetLoadedScreen(AsciiString(screenName));
        return loaded != nullptr ? loaded->GetComponent(AsciiString(id)) : nullptr;
    }
    // A step counts as asked for whether it is showing now or still waiting in the queue, so a
    // test does not depend on how far the tutorial has moved on.
    bool StepAsked(const std::string& name)
    {
        Tutorial* tutorial = Singleton<Tutorial>::Create();
        if (tutorial->GetCurrentStep() != nullptr && tutorial->GetCurrentStep()->m_name == name)
            return true;
        for (const TutorialStep* step : tutorial->GetPendingSteps())
            if (step->m_name == name)
                return true;
        return false;
    }
    int Level() { return game.GetServices().GetCharacterLevel(); }
    void DrawAndCompare(int width, int height, const std::string& name)
    {
        // The layers are drawn into the shared context's frame buffer, and the GL error is checked
        // before the comparison, so a failed draw call is reported as such and not just as a wrong
        // picture. An empty text from the comparison means a match.
        ScreensTest::DrawLayers(*m_manager, Context().GetFrameBuffer(), width, height, 0.08f, 0.09f, 0.13f);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const Testing::FrameCheck check{.width = width, .height = height, .tolerance = 3, .updatable = true};
        EXPECT_EQ(Testing::CompareWithGolden(__FILE__, name, check), "") << name;
    }

    Testing::RenderThreadScope m_renderThread;
    FileSystem_Direct* m_content = nullptr;
    RecordingStoreManager prompts;
    RecordingBank bank;
    EconomyTest::TestLadder ladder;
    EconomyTest::OwnedItems owned;
    // Declared before the manager and the menu, which are given or use it, so it is still there if
    // those are destroyed along with the fixture.
    RecordingGame game;
    std::unique_ptr<UserInterfaceManager> m_manager;
    std::unique_ptr<MainMenu> menu;
    // Borrowed from the menu, which owns it; valid until the next BuildInterface or TearDown.
    CharacterScreen* screen = nullptr;
};

// --- The level panel and the stats table ------------------------------------------------------------

TEST_F(CharacterScreenTest, TheLevelPanelDescribesTheNextLevel)
{
    // 250 coins cover the 100 that level 1 costs, so CanLevel is expected to be true.
    bank.SetBalances(250, 0, 0);
    Open();
    const Json::Value& level = Data("CharLevel");
    EXPECT_EQ(level["characterName"].asString(), "RUFUS TALLOWBY");
    EXPECT_EQ(level["Level"].asInt(), 1);
    EXPECT_EQ(level["LevelCost"].asInt(), 100);
    EXPECT_TRUE(level["CanLevel"].asBool());
    // Three stats: the layout's fourth place is false and the panel is the short one.
    ASSERT_EQ(level["Stats"].size(), 4u);
    EXPECT_FALSE(level["Stats"][3].asBool());
    EXPECT_EQ(level["statsHeight"].asInt(), 200);
    EXPECT_EQ(level["statsPos"].asString(), "-367, -100, 0");
    // Health 40 -> 45 shows 4 both times, yet counts as a rise; fuel 70 -> 80 rises too.
    EXPECT_EQ(level["Stats"][0]["Value"].asInt(), 4);
    EXPECT_TRUE(level["Stats"][0]["HasBonus"].asBool());
    EXPECT_FALSE(level["Stats"][1]["HasBonus"].asBool());
    // Level 2 raises health and fuel. The coin bonus stays at 4 until level 5, so it gets no
    // entry, and the fuel's bonus moves up to second place.
    ASSERT_EQ(level["Bonus"].size(), 2u);
    // The bonus is the difference of the values as shown, not of the raw ones: 40 and 45 are both
    // 4 hearts, which makes +0. From 45 to 50 it goes from 4 to 5 and reads +1, as the next block
    // checks.
    EXPECT_EQ(level["Bonus"][0]["Value"].asString(), "+0");
    EXPECT_EQ(level["Bonus"][1]["Value"].asString(), "+10");

    // Level 2 raises health alone: one bonus, and false in the second place.
    game.GetServices().SetCharacterLevel(2);
    screen->UpdateCharacterScreen();
    ASSERT_EQ(level["Bonus"].size(), 2u);
    EXPECT_EQ(level["Bonus"][0]["Value"].asString(), "+1");
    EXPECT_FALSE(level["Bonus"][1].asBool());

    // Level 19 costs 1900, so 5000 coins suffice and 10 do not, while MaxLevel is true in both
    // cases because the next level is the cap. At 20 no amount of coins allows a level-up, and 23
    // is treated like 20.
    struct Case
    {
        int level;
        int coins;
        bool canLevel, maxLevel, atMax;
    };
    for (const Case& c : {Case{19, 5000, true, true, false}, Case{19, 10, false, true, false},
                          Case{20, 100000, false, false, true}, Case{23, 100000, false, false, true}})
    {
        SCOPED_TRACE(c.level);
        game.GetServices().SetCharacterLevel(c.level);
        bank.SetBalances(c.coins, 0, 0);
        screen->UpdateCharacterScreen();
        EXPECT_EQ(level["CanLevel"].asBool(), c.canLevel);
        EXPECT_EQ(level["MaxLevel"].asBool(), c.maxLevel);
        EXPECT_EQ(level["AtMaxLevel"].asBool(), c.atMax);
    }
}

TEST_F(CharacterScreenTest, TheStatsTableShowsEachRiseInItsColumn)
{
    Open();
    const Json::Value& stats = Data("StatsData");
    struct Case
    {
        // Levels 1 to 10 fill List1 and 11 to 20 fill List2, so level 12 is the second row of
        // List2, index 1. Level 25 is held to 20, which is index 9.
        int level;
        const char* list;
        int row;
    };
    // The current row, and past the top level the last one.
    for (const Case& c : {Case{1, "List1", 0}, Case{12, "List2", 1}, Case{25, "List2", 9}})
    {
        SCOPED_TRACE(c.level);
        game.GetServices().SetCharacterLevel(c.level);
        screen->OnStatPressed(0);
        // Counts the highlighted rows over both lists. A highlight left behind by the previous
        // case would make this 2, which looking at the expected row alone would miss.
        int current = 0;
        for (const char* list : {"List1", "List2"})
            for (Json::ArrayIndex r = 0; r < 10; ++r)
                current += stats[list][r]["Colour"].asString() == "34, 174,88,255";
        EXPECT_EQ(current, 1);
        EXPECT_EQ(stats[c.list][c.row]["Colour"].asString(), "34, 174,88,255");
    }
    // Level 1 shows every value; later rows only a rise, health in whole hearts (40 -> 45 is none).
    const Json::Value& first = stats["List1"][0u];
    EXPECT_EQ(first["v1"].asInt(), 4);
    EXPECT_EQ(first["v2"].asInt(), 4);
    EXPECT_EQ(first["v3"].asInt(), 70);
    // Zero stands for no rise: 45 is still 4 hearts. Level 3, with 50, is the first row to show 5.
    EXPECT_EQ(stats["List1"][1u]["v1"].asInt(), 0);
    EXPECT_EQ(stats["List1"][1u]["v3"].asInt(), 80);
    EXPECT_EQ(stats["List1"][2u]["v1"].asInt(), 5);
    EXPECT_EQ(stats["List1"][4u]["v2"].asInt(), 6);
    EXPECT_EQ(stats["List2"][9u]["Level"].asInt(), 20);
    // The last case put the highlight on level 20, so the rows of levels 2 and 3 show their plain
    // colours, which differ from one another.
    EXPECT_EQ(stats["List1"][1u]["Colour"].asString(), "211,203,151,255");
    EXPECT_EQ(stats["List1"][2u]["Colour"].asString(), "184,175,118,255");
    EXPECT_EQ(stats["Icon1"].asString(), "icon_stats_heart");
    EXPECT_EQ(stats["Icon4"].asString(), "");
    EXPECT_EQ(stats["Height1"].asInt(), 560);
    // Every stat button opens the same table.
    Component* popup = Find("RufusScreen", "@StatsPopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsEnabled());
}

// --- Levelling up -----------------------------------------------------------------------------------

TEST_F(CharacterScreenTest, ALevelUpPaysTheCostIntoTheCharactersExperienceAndShowsTheStinger)
{
    User user("test-user", "Tester", true);
    ServiceManager* services = ServiceManager::GetInstance();
    // Without a user store no user can be put in the slot, and the bank's notes cannot say "in".
    // The checks on the transaction are then left out, while those on balances and level still
    // run.
    const bool hasStore = services->GetUserStore() != nullptr;
    if (hasStore)
        services->GetUserStore()->SetSlotUser(0, &user);
    bank.SetBalances(250, 0, 0);
    Open();
    EXPECT_EQ(screen->HasCoinsForLevelUpCallback(nullptr), 0u);
    // Drops what was noted while the screen opened, so the list compared below holds the
    // level-up's changes alone.
    bank.changes.clear();
    ASSERT_TRUE(screen->OnRufusLevelUpPressed());
    EXPECT_EQ(GameGetBalance(0), 150);
    EXPECT_EQ(bank.Balance("rufusXP"), 100);
    EXPECT_EQ(Level(), 2);
    if (hasStore)
    {
        // The whole list is compared, so the order counts as well: the coins go before the
        // experience comes in, and the three calls happen inside one open transaction, which is
        // closed again afterwards.
        EXPECT_EQ(bank.changes, (std::vector<std::string>{"coins -100 in", "coins 0 in", "rufusXP 100 in"}));
        EXPECT_FALSE(user.IsInTransaction());
        // The user is a local of this test, so the slot is emptied before it goes out of scope.
        services->GetUserStore()->SetSlotUser(0, nullptr);
    }
    Component* stinger = m_manager->GetLoadedScreen(AsciiString("LevelUpStinger"));
    ASSERT_NE(stinger, nullptr);
    EXPECT_TRUE(stinger->IsEnabled());
    // The stinger's data stays as it was until the level-up finishes.
    EXPECT_FALSE(screen->IsStingerCurrent());
    // The player is already at level 2, but the panel still describes the step from 1 to 2,
    // because the stinger plays from this data. OnLevelUpStart moves the level,
    // UpdateStatBonusForIndex one stat at a time, and OnLevelUpFinish brings the rest up to date,
    // so that NextLevel becomes 3.
    EXPECT_EQ(Data("CharLevel")["NextLevel"].asInt(), 2);
    screen->OnLevelUpStart();
    EXPECT_EQ(Data("CharLevel")["Level"].asInt(), 2);
    screen->UpdateStatBonusForIndex(0);
    EXPECT_EQ(Data("CharLevel")["Stats"][0u]["Value"].asInt(), 4);
    screen->UpdateStatBonusForIndex(2);
    EXPECT_EQ(Data("CharLevel")["Stats"][2u]["Value"].asInt(), 80);
    // The fourth position of a three-stat character changes nothing.
    screen->UpdateStatBonusForIndex(3);
    EXPECT_FALSE(Data("CharLevel")["Stats"][3u].asBool());
    screen->OnLevelUpFinish();
    EXPECT_TRUE(screen->IsStingerCurrent());
    EXPECT_EQ(Data("CharLevel")["NextLevel"].asInt(), 3);
}

TEST_F(CharacterScreenTest, ALevelUpShortOfTheCostOrAtTheTopIsRefused)
{
    Open();
    // Level 3 costs 300, so 299 is one coin short. At 20 and 21 the coins are plentiful and the
    // cap alone refuses.
    struct Case
    {
        const char* name;
        int level;
        int coins;
    };
    for (const Case& c : {Case{"a coin short", 3, 299}, Case{"at the top", 20, 100000}, Case{"past the top", 21, 100000},
                          Case{"no coins", 1, 0}})
    {
        SCOPED_TRACE(c.name);
        game.GetServices().SetCharacterLevel(c.level);
        bank.SetBalances(c.coins, 0, 0);
        bank.changes.clear();
        EXPECT_FALSE(screen->OnRufusLevelUpPressed());
        // A refusal must come before the bank is touched at all; even a change of 0 would be noted
        // and fail here.
        EXPECT_TRUE(bank.changes.empty());
        EXPECT_EQ(GameGetBalance(0), c.coins);
        EXPECT_EQ(Level(), c.level);
        EXPECT_EQ(m_manager->GetLoadedScreen(AsciiString("LevelUpStinger")), nullptr);
    }
    // The last case left level 1 with no coins against a cost of 100, so the script is told to
    // stop.
    EXPECT_EQ(screen->HasCoinsForLevelUpCallback(nullptr), 1u);
}

TEST_F(CharacterScreenTest, TheLevelUpLessonRunsFromTheOfferToTheGems)
{
    // The lesson depends on this low level. Its steps come in a fixed order: the offer when the
    // screen opens with enough coins, the next when the level-up finishes, and the gems on exit,
    // where the menu's back action is held off as well.
    ladder.Unlock(2);
    ASSERT_EQ(GameHighestUnlockedLevel(), 2);
    bank.SetBalances(150, 0, 0);
    Open();
    EXPECT_TRUE(StepAsked("tutorial_levelup2"));
    ASSERT_TRUE(screen->OnRufusLevelUpPressed());
    screen->OnLevelUpFinish();
    EXPECT_TRUE(StepAsked("tutorial_levelledup"));
    Singleton<Tutorial>::instance->HideTutorial();
    screen->OnRufusExitPressed();
    EXPECT_TRUE(StepAsked("tutorial_gems"));
    EXPECT_TRUE(menu->IsBackSuppressed());
}

// --- Choosing and leaving ---------------------------------------------------------------------------

TEST_F(CharacterScreenTest, ExitClosesTheStatsFirstAndAnUnownedCharacterIsNotKept)
{
    // The store is there before the screen opens, so the list has the hero and "vex" from the
    // start.
    CharacterStore store;
    store.Add("vex");
    Open();
    ASSERT_EQ(screen->GetPurchasable().size(), 2u);
    screen->OnStatPressed(3);
    Component* popup = Find("RufusScreen", "@StatsPopup");
    ASSERT_NE(popup, nullptr);
    // The first exit closes the popup and leaves the screen open; it takes another call to leave.
    screen->OnRufusExitPressed();
    EXPECT_FALSE(popup->IsEnabled());
    EXPECT_TRUE(m_manager->GetLoadedScreen(AsciiString("RufusScreen"))->IsEnabled());

    // "isNew": never the hero; the other until its page has been chosen.
    const Json::Value& list = Data("CharLevel")["CharacterList"];
    EXPECT_FALSE(list[0u]["isNew"].asBool());
    EXPECT_TRUE(list[1u]["isNew"].asBool());
    // Selection starts switched off, so it is switched on before the page is changed and the
    // handler is called.
    screen->EnableCharacterSelection();
    ComponentSwipie* swipie = Component::TryCast<ComponentSwipie>(Find("RufusScreen", "@SelectionSwipie"));
    ASSERT_NE(swipie, nullptr);
    swipie->SwapToPageWithoutAffectingInteraction(1);
    screen->ProfileSelectionChanged();
    EXPECT_EQ(PlayerCosmetics::GetCharacterIndex(), 1);
    EXPECT_EQ(Data("CharLevel")["characterName"].asString(), "VEX MORROW");
    EXPECT_FALSE(Data("CharLevel")["hasPurchased"].asBool());
    EXPECT_FALSE(Data("CharLevel")["CharacterList"][1u]["isNew"].asBool());
    // Four stats: the tall panel.
    EXPECT_EQ(Data("CharLevel")["statsHeight"].asInt(), 266);

    // Left on the unowned character: the saved one stays.
    screen->OnRufusExitPressed();
    // Browsing changed the current index to 1, but the database kept 0, and leaving on a character
    // that is not owned goes back to it.
    EXPECT_EQ(bank.Database().getAttr("characterIndex"), 0);
    EXPECT_EQ(PlayerCosmetics::GetCharacterIndex(), 0);
}

// --- Buying characters ------------------------------------------------------------------------------

TEST_F(CharacterScreenTest, SwapGoesBetweenTheFirstTwoCharactersAndIsNothingWithTheHeroAlone)
{
    Open();
    Component* loaded = m_manager->GetLoadedScreen(AsciiString("RufusScreen"));
    ASSERT_NE(loaded, nullptr);
    // Invoked by the trigger's name and not by a direct call, so the link from the name to the
    // handler is tested too.
    loaded->InvokeCodeTrigger(AsciiString("SwapCharacter"));
    EXPECT_EQ(PlayerCosmetics::GetCharacterIndex(), 1);
    EXPECT_EQ(Data("CharLevel")["characterName"].asString(), "VEX MORROW");
    loaded->InvokeCodeTrigger(AsciiString("SwapCharacter"));
    EXPECT_EQ(PlayerCosmetics::GetCharacterIndex(), 0);

    // The hero alone: the swap keeps him, and his stats stay on their rows.
    const std::string all(c_characters);
    // Keeps the text up to and including the first closing character tag, which is 12 characters
    // long, and closes the root element again. That leaves a file with the hero alone.
    const std::string hero = all.substr(0, all.find("</character>") + 12) + "</characters_file>";
    PlayerCosmetics::UnloadContent();
    ASSERT_TRUE(PlayerCosmetics::ParseCharactersData(hero.c_str(), hero.size()));
    loaded->InvokeCodeTrigger(AsciiString("SwapCharacter"));
    EXPECT_EQ(PlayerCosmetics::GetCharacterIndex(), 0);
    const Json::Value& level = Data("CharLevel");
    EXPECT_EQ(level["characterName"].asString(), "RUFUS TALLOWBY");
    ASSERT_EQ(level["Stats"].size(), 4u);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_FALSE(level["Stats"][i]["Name"].asString().empty()) << i;
}

TEST_F(CharacterScreenTest, TheListStartsWithTheHeroAndTakesPricesWhenTheyCome)
{
    Open();
    ASSERT_EQ(screen->GetPurchasable().size(), 1u);
    EXPECT_TRUE(screen->GetPurchasable()[0].owned);
    EXPECT_EQ(screen->GetPurchasable()[0].name, "RUFUS TALLOWBY");
    EXPECT_EQ(screen->GetPurchasable()[0].portrait, "profile_head_rufus");
    EXPECT_FALSE(Data("CharLevel")["canScroll"].asBool());

    CharacterStore store;
    store.Add("vex");
    store.Add("nobody"); // names no character: left out
    screen->LoadPurchasableCharacters();
    ASSERT_EQ(screen->GetPurchasable().size(), 2u);
    EXPECT_FALSE(screen->GetPurchasable()[1].owned);
    // One request in total: the hero is not sold, and the item without a character is not asked
    // about.
    EXPECT_EQ(store.currencies, (std::vector<std::string>{"real"}));
    PlayerCosmetics::SetOverrideCharacterIndex(1);
    screen->UpdateCharacterScreen();
    EXPECT_TRUE(Data("CharLevel")["canScroll"].asBool());
    EXPECT_EQ(Data("CharLevel")["purchasePrice"].asString(), "");
    // No update of the screen follows before the checks, so the arriving price must itself reach
    // both the list and the panel of the character on show.
    store.AnswerPrices();
    const std::string price = game.GetServices().Translate("BUY") + " $1.99";
    EXPECT_EQ(screen->GetPurchasable()[1].price, price);
    EXPECT_EQ(Data("CharLevel")["purchasePrice"].asString(), price);
}

TEST_F(CharacterScreenTest, ASuccessfulPurchaseUnlocksAndAnnouncesTheWeaponOnLeaving)
{
    CharacterStore store;
    store.Add("vex");
    Open();
    PlayerCosmetics::SetOverrideCharacterIndex(1);
    screen->OnBuyCurrentCharacterPressed();
    ASSERT_EQ(store.purchases.size(), 1u);
    EXPECT_EQ(game.locks, (std::vector<std::string>{"lock 1"}));
    EXPECT_TRUE(game.IsInputLocked());
    // Ownership is in place before the end is reported, so when the screen refreshes on success it
    // already finds the character owned and hasPurchased reads true.
    owned.Add("vex");
    store.End(PURCHASE_SUCCEEDED);
    EXPECT_EQ(game.locks.back(), "unlock 1");
    EXPECT_EQ(game.GetInputLockMask(), 0u);
    // The stinger shows the unlock, without the level-up's bonuses.
    Component* stinger = m_manager->GetLoadedScreen(AsciiString("LevelUpStinger"));
    ASSERT_NE(stinger, nullptr);
    Frames(2);
    EXPECT_EQ(stinger->GetComponent(AsciiString("@ShowLevelUpBonuses")), nullptr);
    EXPECT_TRUE(stinger->GetComponent(AsciiString("@UnlockedText"))->IsEnabled());
    EXPECT_EQ(screen->GetGrantedWeapon(), 7);
    EXPECT_TRUE(Data("CharLevel")["hasPurchased"].asBool());
    EXPECT_TRUE(prompts.calls.empty());

    // Leaving announces the quasar pack once.
    m_manager->GetLoadedScreen(AsciiString("RufusScreen"));
    // The weapon is kept from the purchase until the screen goes away and is announced then.
    // Setting it back to -1 is what keeps a later unload from announcing it again.
    screen->Unload();
    EXPECT_TRUE(StepAsked("WeaponBought"));
    EXPECT_EQ(Singleton<Tutorial>::instance->m_replaceStrings[0],
              game.GetServices().Translate(Weapon::GetWeaponInfo(7).displayName.c_str()));
    EXPECT_EQ(screen->GetGrantedWeapon(), -1);
    EXPECT_EQ(CharacterScreen::SlotForWeapon(7), 5);
}

TEST_F(CharacterScreenTest, EachOtherEndReleasesTheLockAndUnlocksNothing)
{
    CharacterStore store;
    store.Add("vex");
    Open();
    struct Case
    {
        const char* name;
        int outcome;
        std::vector<std::string> prompts;
    };
    // The lock is released in all three cases, also for an outcome that leads to no prompt, so
    // releasing it must not hang on recognising the outcome.
    const Case cases[] = {{"cancelled", PURCHASE_CANCELLED, {"cancel"}},
                          {"failed", PURCHASE_FAILED, {"failure"}},
                          {"outcome 7", 7, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        prompts.calls.clear();
        game.locks.clear();
        ASSERT_TRUE(screen->BuyCharacter(0));
        store.End(c.outcome);
        EXPECT_EQ(game.locks, (std::vector<std::string>{"lock 1", "unlock 1"}));
        EXPECT_EQ(prompts.calls, c.prompts);
        EXPECT_EQ(screen->GetGrantedWeapon(), -1);
        EXPECT_EQ(m_manager->GetLoadedScreen(AsciiString("LevelUpStinger")), nullptr);
    }
    // The failure's retry closes the prompt and buys again.
    ASSERT_TRUE(prompts.retry);
    prompts.calls.clear();
    prompts.retry();
    EXPECT_EQ(prompts.calls, (std::vector<std::string>{"hide"}));
    EXPECT_EQ(store.purchases.size(), 1u);
}

TEST_F(CharacterScreenTest, NothingIsBoughtOfflineOrWithoutAStoreItem)
{
    CharacterStore store;
    store.Add("vex");
    Open();
    // The hero's -1, a place past the group and one before it.
    for (int index : {-1, 1, -7})
    {
        EXPECT_FALSE(screen->BuyCharacter(index)) << index;
        EXPECT_TRUE(store.purchases.empty()) << index;
    }
    // The hero is the current character here and has no place in the store, so the buy button does
    // nothing for him.
    screen->OnBuyCurrentCharacterPressed();
    EXPECT_TRUE(store.purchases.empty());
    game.connected = false;
    PlayerCosmetics::SetOverrideCharacterIndex(1);
    screen->OnBuyCurrentCharacterPressed();
    EXPECT_TRUE(store.purchases.empty());
    // None of the refused attempts may take the lock, since no purchase would follow to release
    // it.
    EXPECT_TRUE(game.locks.empty());

    // Restoring reaches the store manager, and its end refreshes the screen.
    screen->RestorePurchasesPressed();
    EXPECT_EQ(prompts.calls, (std::vector<std::string>{"restore"}));
    // The character is owned before the restore reports back, and the callback alone has to make
    // the screen read that again.
    owned.Add("vex");
    ASSERT_TRUE(prompts.restored);
    prompts.restored();
    EXPECT_TRUE(Data("CharLevel")["hasPurchased"].asBool());
}

TEST_F(CharacterScreenTest, APurchaseEndThatNeverComesReleasesTheLockOnlyOnce)
{
    CharacterStore store;
    store.Add("vex");
    Open();
    ASSERT_TRUE(screen->BuyCharacter(0));
    // The platform's sheet is up: however long it takes, the lock holds.
    Frames(3, 20.0f);
    EXPECT_EQ(game.GetInputLockMask(), 1u);
    game.BecomeActive();
    // Counting starts with the return to the foreground. 28 seconds are still inside the limit of
    // 30; the three that follow make 31 and let the lock go.
    for (int second = 0; second < 28; ++second)
        screen->Update(1.0f);
    EXPECT_EQ(game.GetInputLockMask(), 1u);
    for (int second = 0; second < 3; ++second)
        screen->Update(1.0f);
    EXPECT_EQ(game.GetInputLockMask(), 0u);
    EXPECT_EQ(game.locks, (std::vector<std::string>{"lock 1", "unlock 1"}));

    // A second purchase holds the lock; the first one's late end leaves it.
    ASSERT_TRUE(screen->BuyCharacter(0));
    // This ends the first purchase, whose lock was already released by the timeout. If its end
    // released once more, it would open the input while the second purchase is still under way.
    store.End(PURCHASE_CANCELLED);
    EXPECT_EQ(game.GetInputLockMask(), 1u);
    EXPECT_EQ(game.locks, (std::vector<std::string>{"lock 1", "unlock 1", "lock 1"}));
    store.End(PURCHASE_CANCELLED);
    EXPECT_EQ(game.GetInputLockMask(), 0u);
}

TEST_F(CharacterScreenTest, TheMenuStartsACharacterPurchaseThroughTheScreen)
{
    CharacterStore store;
    store.Add("vex");
    Open();
    menu->BuyCharacter(0);
    EXPECT_EQ(store.purchases.size(), 1u);
    EXPECT_EQ(game.locks, (std::vector<std::string>{"lock 1"}));
    store.End(PURCHASE_CANCELLED);
}

TEST_F(CharacterScreenTest, AWeaponSoldWithACharacterOpensTheScreenOnIt)
{
    CharacterStore store;
    store.Add("vex");
    // A copy, so naming a store item here leaves the shared weapon table as it was for the other
    // tests.
    WeaponInfo weapon = Weapon::GetWeaponInfo(7);
    weapon.aestoreitem = "vex";
    // The weapon must not be owned yet for this path: the menu then leads to the character it is
    // sold with, and no store prompt appears.
    ASSERT_FALSE(weapon.HasWeapon());
    menu->ResolveWeaponBuy(weapon);
    Frames(5);
    ASSERT_TRUE(screen->IsLoaded());
    EXPECT_EQ(PlayerCosmetics::GetCharacterIndex(), 1);
    EXPECT_EQ(Data("CharLevel")["characterName"].asString(), "VEX MORROW");
    EXPECT_TRUE(prompts.calls.empty());
}

// --- Golden frames ----------------------------------------------------------------------------------

TEST_F(CharacterScreenTest, TheScreenAndAStingerMidWayAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
    };
    for (const Size& size : {Size{480, 320}, Size{568, 320}, Size{1024, 768}})
    {
        SCOPED_TRACE(size.width);
        // The interface is built anew per size, which also replaces the menu and the screen, so
        // level and balance are set after it.
        BuildInterface(size.width, size.height);
        // A fatal assertion inside a helper returns from that helper alone. Without this check the
        // test would go on with a menu or screen that may be missing.
        if (HasFatalFailure())
            return;
        game.GetServices().SetCharacterLevel(4);
        bank.SetBalances(1000, 0, 0);
        Open();
        Frames(20);
        const std::string suffix = std::to_string(size.width) + "x" + std::to_string(size.height);
        DrawAndCompare(size.width, size.height, "character_screen_" + suffix);
        // The second character's four stats, the longest name among them included.
        PlayerCosmetics::SetOverrideCharacterIndex(1);
        screen->UpdateCharacterScreen();
        Frames(5);
        DrawAndCompare(size.width, size.height, "character_screen_four_stats_" + suffix);
        // Back to the hero before levelling up. Level 4 costs 400, which the 1000 coins cover.
        PlayerCosmetics::SetOverrideCharacterIndex(-1);
        screen->UpdateCharacterScreen();
        Frames(5);
        ASSERT_TRUE(screen->OnRufusLevelUpPressed());
        // Half-way through the stinger's run: the level has landed, the stats are rising.
        Frames(45);
        DrawAndCompare(size.width, size.height, "level_up_stinger_" + suffix);
    }
}
} // namespace
