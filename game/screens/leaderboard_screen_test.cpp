// The shipped leaderboard screen opened from the menu over recorded rows: the medal tally's taps and
// frames, the toggle between the boards, the shudder that waits for the shown list's pages, the
// scroll to the player's row, and the offline board's one row of the player's own.
#include "game/screens/leaderboard_screen.h"
#include "game/screens/main_menu.h"
#include "game/screens/screens_interface_test_support.h"
#include "game/screens/tutorial.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/platform/dialog.h"
#include "engine/platform/linux/dialog_presenter.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/resources/font_interface.h"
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
#include "engine/ui/widgets/component_text.h"
#include "engine/ui/widgets/component_trigger.h"
#include "engine/ui/widgets/sprite_frame_source.h"
#include "game/core/game_core_test_support.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/leaderboard_manager.h"
#include "game/economy/store_manager.h"
#include "game/run/actors/player.h"
#include "game/run/actors/weapon.h"
#include "game/screens/game_screens.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// An alias for one instantiation, so each use of Context() reaches the same shared context. The
// interface itself is opened at 480 by 320.
constexpr auto& Context = Testing::SharedContext<1024, 768>;

// Swallows the store's screens and prompts, so nothing the menu does in these tests can put one
// up.
class NoStore : public StoreManager
{
public:
    void ShowStore(int) override {}
    void ShowConvertGemsPrompt(int, int, std::function<void()>, const std::string&) override {}
    void ShowPurchasePowerupPrompt(const std::string&) override {}
};

// The code triggers the screen fires at its own content, in order.
struct TriggerLog
{
    std::vector<std::string> fired;
    // The id is copied into a string. One log listens to several triggers, which is what lets a
    // test compare their order and not just their number.
    void OnFired(ComponentTrigger* trigger, Component*) { fired.push_back(trigger->GetId()._GetPtr()); }
};

// Rows as the leaderboard manager writes them: `own` is the player's, a row in `bare` has neither
// player nor picture.
Json::Value Rows(int count, int own, int bare = -1)
{
    // An own outside 0 to count - 1 marks no row as the player's, and the default bare of -1
    // leaves every row complete.
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < count; ++i)
    {
        Json::Value row(Json::objectValue);
        row["Position"] = i + 1;
        // Row 2 scores 5000 - 600 = 4400, the text the bare-row test expects.
        row["Score"] = 5000 - 300 * i;
        row["IsCurrentUser"] = i == own;
        // A bare row lacks the three keys altogether instead of holding empty strings, so the
        // layout has to cope with missing members.
        if (i != bare)
        {
            row["PlayerId"] = "p" + std::to_string(i);
            row["AvatarSprite"] = "profile_head_rufus";
            row["Medal"] = i < 3 ? "medal_gold.png" : i < 6 ? "medal_silver.png" : "medal_bronze.png";
        }
        list.append(row);
    }
    return list;
}

// Drives the real menu and its leaderboard screen over the built content, with only the store
// replaced. Tests open the screen through Open or OpenAsBuilt, act through taps or code triggers,
// and then read the handle, the components and the data sources.
class LeaderboardScreenTest : public ::testing::Test
{
protected:
    // A failed ASSERT here skips the test body, but GoogleTest still runs TearDown, which
    // therefore has to cope with a half-built fixture.
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = Testing::MountBuiltContent(0xC9u);
        ASSERT_TRUE(ScreensTest::InstallMenuInterface());
        // The singleton points at a fixture member it does not own; TearDown clears it before that
        // member is destroyed.
        Singleton<StoreManager>::instance = &m_store;
        // Data sources are shared by the process. Dropping them keeps rows and flags of an earlier
        // test out, and the offline test relies on finding no "List".
        Lattice::DataSourceManager::GetInstance().Destroy();
        Player::defaultWeapon = 0;
        player.Database().setAttr("tute", 1);
        MainMenu::mainMenuAction = 0;
        DisplayManager::GetInstance()->SetWindowSize(0, 320, 0, 480);
        // The manager has to exist before the menu displays its screen in it.
        ASSERT_TRUE(ScreensTest::OpenManager(m_manager, 480, 320));
        menu = std::make_unique<MainMenu>();
        menu->LoadContent(game);
        m_manager->DisplayScreen(AsciiString("MainMenu"));
        menu->Enter(game);
        // Tests use Boards() without a null check, so a missing handle has to stop them here.
        ASSERT_NE(menu->GetLeaderboardScreen(), nullptr);
    }
    void TearDown() override
    {
        // The menu goes first, while the interface manager its screens were shown in still stands.
        menu.reset();
        Singleton<Tutorial>::Destroy();
        if (m_manager)
            m_manager->Destroy();
        m_manager.reset();
        // Flushed once menu and manager are gone, so that what their end queued is not left over
        // for the next test.
        GameCore::Internal::FlushEntityDeleteQueue();
        Weapon::UnloadContent();
        // m_store dies with the fixture; a pointer left behind would dangle into the next test.
        Singleton<StoreManager>::instance = nullptr;
        MainMenu::mainMenuAction = 0;
        Lattice::SetSpriteFrameSource(Lattice::SpriteFrameSource());
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    // Updates in fixed steps of a sixtieth of a second and draws nothing: 30 frames are half a
    // second of interface time, 90 are one and a half.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Timing::Update();
            m_manager->Update(1.0f / 60.0f);
        }
    }
    static SmartPtr<Lattice::DataSource>& Source(const char* name)
    {
        return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString(name));
    }
    // The screen opened from the menu's button over these event rows, the event board shown.
    void Open(const Json::Value& rows)
    {
        // The modifier is a temporary that ends with this statement, so the rows are in place
        // before the screen opens.
        Source("Leaderboards")->GetModifier()["List"] = rows;
        OpenAsBuilt();
        // One page a row shows that the list took the data. An ASSERT in a helper only leaves the
        // helper, which is why tests check HasFatalFailure after the call.
        ASSERT_EQ(List("Event")->GetNumPages(), static_cast<int>(rows.size()));
    }
    // The screen opened over whatever the boards hold.
    void OpenAsBuilt()
    {
        {
            // The flags are written as opposites because the toggle inverts each by itself. The
            // braces end the modifier before the menu opens the screen.
            Lattice::DataSourceModifier globals = Source("Globals")->GetModifier();
            globals["ShowEventLeaderboard"] = true;
            globals["ShowClassicLeaderboard"] = false;
        }
        menu->OnLeaderboardPressed();
        Frames(3);
        ASSERT_NE(Screen(), nullptr);
        // The handle must be bound to the very screen the manager loaded, or its triggers would
        // fire into another one.
        ASSERT_EQ(Screen(), Boards()->GetScreenPtr());
        // Added after opening, so triggers fired while the screen opens are not logged. Opening
        // twice without unloading would add the listeners again and log each trigger double.
        for (const char* name : {"ShowMedalTally", "HideMedalTally", "SetTallyToSmallFrame", "SetTallyToLargeFrame"})
            Boards()->GetCodeTrigger(AsciiString(name))->GetOnFiredEvent().Add(
                ComponentTrigger::FiredByEvent::DelegateType(&log, &TriggerLog::OnFired));
    }
    LeaderboardScreen* Boards() { return menu->GetLeaderboardScreen(); }
    // Null until the screen is loaded and again once it is unloaded.
    Component* Screen() { return m_manager->GetLoadedScreen(AsciiString("Leaderboards")); }
    ComponentSwipie* List(const std::string& board)
    {
        // "Event" becomes "@EventAnchor@LeaderboardSwipie" and "Classic" its counterpart. The
        // screen must be loaded.
        return Component::TryCast<ComponentSwipie>(Screen()->GetComponent(AsciiString(("@" + board + "Anchor@LeaderboardSwipie").c_str())));
    }
    // Reads the component's own enabled state; the path must exist in the layout.
    bool Shown(const char* path) { return Screen()->GetComponent(AsciiString(path))->IsEnabled(); }
    // A tap on an event row as the list reports it; its listeners run in the next update.
    void Tap(int row)
    {
        // Raises the list's plain tap event and not the highlighted one, so the tap takes the
        // route through MainMenu::OnLeaderboardPageTapped. The row always counts in the event
        // list, whichever board is shown.
        int index = row;
        bool handled = false;
        List("Event")->GetOnPageTappedEvent().Raise(List("Event"), index, handled);
        Frames(1);
    }

    // Declared first, so it is built before the other members and destroyed after them.
    Testing::RenderThreadScope m_renderThread;
    FileSystem_Direct* m_content = nullptr;
    NoStore m_store;
    EconomyTest::TestPlayer player;
    EconomyTest::TestLadder ladder;
    GameCoreTest::TestGameContext game;
    std::unique_ptr<UserInterfaceManager> m_manager;
    std::unique_ptr<MainMenu> menu;
    // The trigger listeners hold this member's address; the menu and the interface are taken down
    // in TearDown, while it is still alive.
    TriggerLog log;
};

TEST_F(LeaderboardScreenTest, RowTapsOpenCloseAndMoveTheMedalTally)
{
    struct Case
    {
        const char* name;
        std::vector<int> taps;
        // The row expected to be open after the last tap, -1 for none.
        int index;
        std::vector<std::string> fired;
        bool tallyShown;
        bool largeFrame;
    };
    const Case cases[] = {
        {"a friend's row opens the small frame", {3}, 3, {"ShowMedalTally", "SetTallyToSmallFrame"}, true, false},
        {"the same row again closes it", {3, 3}, -1, {"ShowMedalTally", "SetTallyToSmallFrame", "HideMedalTally"}, false, false},
        {"another row moves it without closing",
         {3, 4},
         4,
         {"ShowMedalTally", "SetTallyToSmallFrame", "ShowMedalTally", "SetTallyToSmallFrame"},
         true,
         false},
        {"the player's own row takes the large frame", {5}, 5, {"ShowMedalTally", "SetTallyToLargeFrame"}, true, true},
        {"a friend's row after the player's goes back to the small frame",
         {5, 2},
         2,
         {"ShowMedalTally", "SetTallyToLargeFrame", "ShowMedalTally", "SetTallyToSmallFrame"},
         true,
         false},
    };
    // Row 5 is the player's, so only a last tap on 5 expects the large frame.
    Open(Rows(10, 5));
    if (HasFatalFailure())
        return;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Resets the open row to -1, so a case does not inherit the tally of the one before: row 3
        // left open would turn the next tap on 3 into a close.
        Boards()->InvokeCodeTrigger(AsciiString("HideMedalTally"));
        // Written after the hide, which would clear it. With a medal set beforehand, the closing
        // case shows that the flags were cleared and not merely unset from the start.
        Source("Leaderboards")->GetModifier()["CurrentTally"]["GoldMedalAwarded"] = true;
        Frames(1);
        // Drops the entry made by the hide above, leaving the taps' own triggers.
        log.fired.clear();
        for (int row : c.taps)
            Tap(row);
        EXPECT_EQ(Boards()->GetTallyIndex(), c.index);
        EXPECT_EQ(log.fired, c.fired);
        EXPECT_FALSE(Boards()->m_tallyOpenedWithoutTap);
        EXPECT_EQ(Shown("@MedalTally"), c.tallyShown);
        if (c.tallyShown)
        {
            EXPECT_EQ(Shown("@MedalTally@LargeFrame"), c.largeFrame);
            EXPECT_EQ(Shown("@MedalTally@SmallFrame"), !c.largeFrame);
        }
        else
        {
            // Closing clears the medals the tally showed.
            const Json::Value& tally = Source("Leaderboards")->GetData()["CurrentTally"];
            // The flag must be present and false; asBool alone would also accept a missing key,
            // since null converts to false.
            for (const char* key : {"BronzeMedalAwarded", "SilverMedalAwarded", "GoldMedalAwarded"})
                EXPECT_TRUE(tally[key].isBool() && !tally[key].asBool()) << key;
        }
    }
}

TEST_F(LeaderboardScreenTest, ATallyOpenedWithoutAListClosesAtTheNextTapOfAnyRow)
{
    Open(Rows(10, 5));
    if (HasFatalFailure())
        return;
    // Without a list the tally still opens on row 3, and the flag is raised.
    menu->LeaderboardTapped(nullptr, 3);
    EXPECT_TRUE(Boards()->m_tallyOpenedWithoutTap);
    EXPECT_EQ(Boards()->GetTallyIndex(), 3);
    log.fired.clear();
    // Row 7 is not the open row, so an ordinary tap would move the tally there. The raised flag
    // makes it close instead, which the single logged trigger confirms.
    Tap(7);
    EXPECT_EQ(log.fired, std::vector<std::string>{"HideMedalTally"});
    EXPECT_EQ(Boards()->GetTallyIndex(), -1);
    EXPECT_FALSE(Boards()->m_tallyOpenedWithoutTap);
    EXPECT_FALSE(Shown("@MedalTally"));
}

TEST_F(LeaderboardScreenTest, TogglingSwapsTheBoardsAndShuddersEachTime)
{
    Open(Rows(3, 0));
    if (HasFatalFailure())
        return;
    ComponentScreen* screen = Boards()->GetScreenPtr();
    // The first toggle shows the classic board and the second returns to the event one.
    for (int toggle = 1; toggle <= 2; ++toggle)
    {
        SCOPED_TRACE(toggle);
        // Lets the previous shudder run out. The assertion after it matters: an animation still
        // playing would make the later check pass without a new one.
        Frames(30);
        ASSERT_FALSE(screen->IsAnimationPlaying(AsciiString("shudder"), false));
        Boards()->InvokeCodeTrigger(AsciiString("ToggleLeaderboards"));
        // No frame has run since the trigger, so the flags, the animation and the pending wait
        // seen here come from the toggle itself.
        const Json::Value& globals = Source("Globals")->GetData();
        const bool classic = toggle == 1;
        EXPECT_EQ(globals["ShowEventLeaderboard"].asBool(), !classic);
        EXPECT_EQ(globals["ShowClassicLeaderboard"].asBool(), classic);
        EXPECT_TRUE(screen->IsAnimationPlaying(AsciiString("shudder"), false));
        EXPECT_TRUE(Boards()->IsShudderPending());
        // The anchors follow the flags through the data source, which takes updates to reach the
        // layout.
        Frames(2);
        EXPECT_EQ(Shown("@ClassicAnchor"), classic);
        EXPECT_EQ(Shown("@EventAnchor"), !classic);
    }
}

TEST_F(LeaderboardScreenTest, TheShudderWaitsForTheShownListsPages)
{
    struct Case
    {
        int pages;
        // Pages that must have their content before the rows shudder; 0 never.
        int needed;
    };
    // Twelve pages wait for five, three for all three, and a single page ends the wait without a
    // row animation.
    for (const Case c : {Case{12, 5}, Case{3, 3}, Case{1, 0}})
    {
        SCOPED_TRACE(c.pages);
        Open(Rows(c.pages, 0));
        if (HasFatalFailure())
            return;
        ComponentSwipie* list = List("Event");
        // The toggle away and back, caught before the list serves any page.
        Boards()->OnToggleLeaderboards(nullptr);
        // The second toggle brings the event board back with the shudder still pending. Calling
        // the handler directly runs no frame in between.
        Boards()->OnToggleLeaderboards(nullptr);
        // Opening already ran a few frames, so pages may have content by now; it is taken away to
        // start the count at zero.
        for (int j = 0; j < c.pages; ++j)
            list->GetPage(j)->SetContentLoaded(false);
        // The single page has needed 0 because its row does not play, yet the wait still asks for
        // its content, so one page is served.
        const int served = c.needed == 0 ? c.pages : c.needed;
        // Update is called directly and not through Frames, so the list cannot serve pages by
        // itself. With twelve pages it sees 0 to 4 ready and keeps waiting; the call after the
        // loop sees 5.
        for (int j = 0; j < served; ++j)
        {
            Boards()->Update(0.0f);
            EXPECT_TRUE(Boards()->IsShudderPending()) << j << " pages served";
            list->GetPage(j)->SetContentLoaded(true);
        }
        Boards()->Update(0.0f);
        EXPECT_FALSE(Boards()->IsShudderPending());
        // The rows culled out of sight play nothing; those in sight start one below another.
        int playing = 0;
        for (int j = 0; j < c.pages; ++j)
        {
            ComponentSwipiePage* page = list->GetPage(j);
            const bool plays = page->IsAnimationPlaying(AsciiString("shudder2"), false);
            playing += plays ? 1 : 0;
            if (c.needed == 0 || !page->IsEnabled())
                continue;
            EXPECT_TRUE(plays) << j;
            {
                auto* root = Component::TryCast<ComponentVisual>(page->GetComponent(AsciiString("@root")));
                ASSERT_NE(root, nullptr);
                // No frame has moved the rows since, so they still stand at their starting
                // offsets: 6 for row 0, 30 for row 4.
                EXPECT_EQ(root->GetPosition().y, 6.0f * j + 6.0f) << j;
            }
        }
        // A lower bound, since further rows may be in sight and play as well.
        EXPECT_GE(playing, c.needed);
        if (c.needed == 0)
        {
            EXPECT_EQ(playing, 0);
        }
        // The next case opens the screen afresh, which needs this one gone: the null handle
        // confirms that its listeners went with it.
        Boards()->Unload();
        Frames(2);
        ASSERT_EQ(Boards()->GetScreenPtr(), nullptr);
    }
}

TEST_F(LeaderboardScreenTest, ThePlayerFoundScrollsTheEventListToTheirRow)
{
    struct Case
    {
        const char* name;
        // Held as a Json::Value so that a case can also write null, standing for a flag that is
        // not there.
        Json::Value has;
        int position;
        int page;
    };
    // Position 4 maps to page 3. The last two cases carry position 1, so an unwanted scroll would
    // land on page 0 instead of staying on the starting page 6.
    const Case cases[] = {{"first place is the first page", true, 1, 0},
                          {"a row further down", true, 4, 3},
                          {"no position known", false, 1, 6},
                          {"no flag at all", Json::Value(), 1, 6}};
    Open(Rows(10, 0));
    if (HasFatalFailure())
        return;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starting on page 6 makes both a scroll and its absence visible, as no case with a known
        // position ends there.
        List("Event")->SetCurrentPage(6, true);
        Frames(2);
        {
            Lattice::DataSourceModifier boards = Source("Leaderboards")->GetModifier();
            boards["HasCurrentPosition"] = c.has;
            boards["CurrentPosition"] = c.position;
        }
        Boards()->ScrollToCurrentPlayer();
        // One and a half seconds of updates let the list come to rest before its page is read.
        Frames(90);
        EXPECT_EQ(List("Event")->GetCurrentPage(), c.page);
    }
}

// Offline in the first visits nothing has built the boards yet: opening the screen has the
// leaderboard manager build them, each of the player's row alone.
TEST_F(LeaderboardScreenTest, OfflineEachBoardHoldsThePlayersRowAlone)
{
    // Set before the screen opens, because it is the opening that has the manager build the
    // boards.
    Singleton<LeaderboardManager>::Create()->SetConnected(false);
    // Without this, rows left by something else could pass for the ones the manager builds.
    ASSERT_FALSE(Source("Leaderboards")->GetData().isMember("List"));
    OpenAsBuilt();
    if (HasFatalFailure())
        return;
    // Built while the screen was binding: the rows take their data in the frames after.
    Frames(3);
    EXPECT_EQ(List("Event")->GetNumPages(), 1);
    EXPECT_EQ(List("Classic")->GetNumPages(), 1);
    // Offline the classic board is the one shown.
    EXPECT_TRUE(Shown("@ClassicAnchor"));
    // OpenAsBuilt asked for the event board, so opening the screen offline must have swapped the
    // two flags.
    EXPECT_FALSE(Shown("@EventAnchor"));
    ComponentSwipiePage* row = List("Classic")->GetPage(0);
    EXPECT_TRUE(row->GetComponent(AsciiString("@OwnPlate"))->IsEnabled());
    auto* rank = Component::TryCast<ComponentText>(row->GetComponent(AsciiString("@Rank")));
    ASSERT_NE(rank, nullptr);
    EXPECT_STREQ(rank->GetText()._GetPtr(), "1");
    // Raised on the event list although it is hidden. Row 0 is the player's own on both boards,
    // hence the large frame.
    Tap(0);
    EXPECT_EQ(log.fired, (std::vector<std::string>{"ShowMedalTally", "SetTallyToLargeFrame"}));
}

TEST_F(LeaderboardScreenTest, ARowWithoutPlayerOrPictureShowsItsRankAndScoreAlone)
{
    Open(Rows(4, 0, 2));
    if (HasFatalFailure())
        return;
    ComponentSwipiePage* row = List("Event")->GetPage(2);
    auto* rank = Component::TryCast<ComponentText>(row->GetComponent(AsciiString("@Rank")));
    auto* score = Component::TryCast<ComponentText>(row->GetComponent(AsciiString("@Score")));
    ASSERT_NE(rank, nullptr);
    ASSERT_NE(score, nullptr);
    EXPECT_STREQ(rank->GetText()._GetPtr(), "3");
    EXPECT_STREQ(score->GetText()._GetPtr(), "4400");
    for (const char* part : {"@Avatar", "@Medal"})
    {
        // The property has to exist and be empty: a null entry would mean that the part has no
        // frame name at all, not that the row cleared it.
        const UIPropertyMapEntry<AsciiString>* frame =
            row->GetComponent(AsciiString(part))->GetPropertyMap().GetProperty<AsciiString>(AsciiString("SpriteFrameName"));
        ASSERT_NE(frame, nullptr) << part;
        EXPECT_TRUE(frame->GetValue().IsEmpty()) << part;
    }
    // The others show theirs.
    const UIPropertyMapEntry<AsciiString>* avatar = List("Event")->GetPage(1)->GetComponent(AsciiString("@Avatar"))
                                                        ->GetPropertyMap().GetProperty<AsciiString>(AsciiString("SpriteFrameName"));
    // The counterpart to the empty names above: were the binding broken for the whole list, they
    // would be empty too and prove nothing.
    EXPECT_STREQ(avatar->GetValue()._GetPtr(), "profile_head_rufus");
}

// Without the platform's dashboard its two buttons say so, a notice each, and change nothing else;
// the invite, the new event and the tally's tick do nothing.
TEST_F(LeaderboardScreenTest, WithoutThePlatformsDashboardItsButtonsSayWhy)
{
    Open(Rows(2, 0));
    if (HasFatalFailure())
        return;
    Plinth::Linux::DialogPresenter& presenter = Plinth::Linux::DialogPresenter::Get();
    for (const char* name : {"GCLeaderboards", "GCAchievements", "InviteButtonPressed", "StartNewEvent", "TickUpTally"})
    {
        EXPECT_TRUE(Boards()->InvokeCodeTrigger(AsciiString(name))) << name;
        // The two names beginning with "GC" are the ones that should raise a notice.
        const bool platform = std::strncmp(name, "GC", 2) == 0;
        EXPECT_EQ(presenter.IsPresenting(), platform) << name;
        EXPECT_EQ(Plinth::DialogManager::GetInstance()->GetDialogCount(), platform ? 1 : 0) << name;
        if (presenter.IsPresenting())
        {
            // Answered at once, or the open notice would still be counted for the next trigger in
            // the list.
            EXPECT_TRUE(presenter.Answer(0)) << name;
        }
    }
    Frames(2);
    EXPECT_NE(Screen(), nullptr);
    // "TickUpTally" fired with no tally open, so the index it passed on was -1 and must still be.
    EXPECT_EQ(Boards()->GetTallyIndex(), -1);
}
} // namespace
