// The menu's daily-event pages over the shipped screens and a test ladder: a page per rung, the
// press that opens a rung's run (and not a prize's or a locked rung's), the moves between pages,
// the jump to the newest rung, the medals an event run earned played on its page, the pop-ups that
// follow a show and the tutorial's lesson for each rung.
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
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/property_map_entry.h"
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
#include "game/economy/game_economy.h"
#include "game/economy/player_cosmetics.h"
#include "game/economy/store_manager.h"
#include "game/run/actors/player.h"
#include "game/run/actors/weapon.h"
#include "game/run/level.h"
#include "game/screens/components/component_button_push.h"
#include "game/screens/end_run_screen.h"
#include "game/screens/game_screens.h"
#include "game/screens/settings_screen.h"
#include "game/screens/ui_component_path.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

constexpr auto& Context = Testing::SharedContext<1024, 768>;

class NoStore : public StoreManager
{
public:
    void ShowStore(int) override {}
    void ShowConvertGemsPrompt(int kind, int amount, std::function<void()>, const std::string& placement) override
    {
        conversions.push_back(std::to_string(kind) + " " + std::to_string(amount) + " " + placement);
    }
    void ShowPurchasePowerupPrompt(const std::string& powerUp) override { powerUpPrompts.push_back(powerUp); }
    std::vector<std::string> powerUpPrompts;
    std::vector<std::string> conversions;
};

class MenuEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = Testing::MountBuiltContent(0xC9u);
        ASSERT_TRUE(ScreensTest::InstallMenuInterface());
        Singleton<StoreManager>::instance = &m_store;
        Lattice::DataSourceManager::GetInstance().Destroy();
        Player::defaultWeapon = 0;
        player.Database().setAttr("tute", 1);
        MainMenu::mainMenuAction = 0;
        DisplayManager::GetInstance()->SetWindowSize(0, 320, 0, 480);
        ASSERT_TRUE(ScreensTest::OpenManager(m_manager, 480, 320));
        menu = std::make_unique<MainMenu>();
        // The tutorial asks the menu whether a dialog covers it.
        Singleton<MainMenu>::instance = menu.get();
        MainMenu::menuLessons = true;
        menu->LoadContent(game);
        ASSERT_NE(Swipie(), nullptr);
    }
    void TearDown() override
    {
        Singleton<MainMenu>::instance = nullptr;
        Tutorial::REVEAL_TUTORIAL_BUTTONS = false;
        menu.reset();
        Singleton<Tutorial>::Destroy();
        if (m_manager)
            m_manager->Destroy();
        m_manager.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
        Weapon::UnloadContent();
        Singleton<StoreManager>::instance = nullptr;
        MainMenu::mainMenuAction = 0;
        Lattice::SetSpriteFrameSource(Lattice::SpriteFrameSource());
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    ComponentSwipie* Swipie()
    {
        Component* screen = m_manager->GetLoadedScreen(AsciiString("MainMenu"));
        return screen != nullptr ? Component::TryCast<ComponentSwipie>(screen->GetComponent(AsciiString("@EventsSwipie")))
                                 : nullptr;
    }
    Component* PlayScreen() { return m_manager->GetLoadedScreen(AsciiString("PlayScreen")); }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Timing::Update();
            m_manager->Update(1.0f / 60.0f);
        }
    }
    // The ladder as built, rungs from `locked` on locked, written for the pages, and the pages made.
    void Publish(int lockedFrom = 1000)
    {
        std::vector<DailyEvent>& events = ladder.Ladder().Events();
        for (size_t i = 0; i < events.size(); ++i)
            events[i].locked = static_cast<int>(i) >= lockedFrom;
        ladder.Ladder().SetListDirty();
        ladder.Ladder().UpdateEventList();
        m_manager->DisplayScreen(AsciiString("MainMenu"));
        menu->Enter(game);
        Frames(2);
        // The pages are made inside the interface's update, where their buttons cannot be bound:
        // the menu's next update prepares them.
        menu->RefreshEventPages();
        ASSERT_EQ(Swipie()->GetNumPages(), static_cast<int>(events.size()));
    }
    ComponentSwipiePage* Page(int index) { return Swipie()->GetPage(index); }
    Tutorial& Lessons() { return *Singleton<Tutorial>::instance; }
    void OpenSettings()
    {
        menu->OnSettingsPressed();
        ASSERT_FALSE(menu->NoDialogShowing());
    }
    void CloseSettings()
    {
        if (m_manager->GetLoadedScreen(AsciiString("SettingsScreen")) == nullptr)
            return;
        m_manager->RemoveActiveScreen(AsciiString("SettingsScreen"));
        GameCore::Internal::FlushEntityDeleteQueue();
        Frames(1);
        ASSERT_TRUE(menu->NoDialogShowing());
    }
    // The steps asked for since the last call, the one showing first, then those waiting; the
    // settings are closed and every step dismissed.
    std::vector<std::string> Asked()
    {
        std::vector<std::string> names;
        if (const TutorialStep* current = Lessons().GetCurrentStep())
            names.push_back(current->m_name);
        for (const TutorialStep* step : Lessons().GetPendingSteps())
            names.push_back(step->m_name);
        CloseSettings();
        for (int i = 0; i < 50 && (Lessons().GetCurrentStep() != nullptr || !Lessons().GetPendingSteps().empty()); ++i)
        {
            Lessons().HideTutorial();
            Lessons().Update(0.016f);
        }
        return names;
    }
    // A show of the menu as after the title or a run.
    void Show(bool afterRun)
    {
        if (afterRun)
            menu->RunLeft(false);
        menu->OnShowMainMenu();
    }
    // A press on a page the player has scrolled to (the others are culled and take none).
    void Press(int page)
    {
        Swipie()->SetCurrentPage(page, true);
        Frames(2);
        auto* button = Component::TryCast<ComponentButtonPush>(Page(page)->GetComponent(AsciiString("EventButton")));
        ASSERT_NE(button, nullptr);
        bool handled = false;
        button->GetOnButtonPressedEvent().Raise(button, handled);
        // A raised event is queued; its listeners run in the interface's update.
        Frames(1);
    }
    // The last page asked for, as the Swipie reports the request (it consumes the property).
    struct Requests
    {
        int last = -1;
        void operator()(ComponentSwipie*, int, int requested) { last = requested; }
    };
    int Target() { return m_requests.last; }
    void ClearTarget()
    {
        if (!m_listening)
        {
            m_listening = true;
            Swipie()->GetOnTargetPageChangedEvent().AddDelegate(
                ComponentSwipie::PageChangeEvent::DelegateType(&m_requests, &Requests::operator()));
        }
        m_requests.last = -1;
    }
    Requests m_requests;
    bool m_listening = false;

    Testing::RenderThreadScope m_renderThread;
    FileSystem_Direct* m_content = nullptr;
    NoStore m_store;
    EconomyTest::TestPlayer player;
    EconomyTest::TestLadder ladder;
    EconomyTest::TestGameContext game;
    std::unique_ptr<UserInterfaceManager> m_manager;
    std::unique_ptr<MainMenu> menu;
};

TEST_F(MenuEvents, APagePerRungWhosePressOpensThePlayScreenOnlyForAnOpenEvent)
{
    EconomyTest::TestLadder::Event event;
    event.index = 2;
    ladder.Start(event, 3, true);
    // Rungs 0 to 3, then the armour prize, then nothing locked but rung 3.
    Publish();
    ASSERT_EQ(ladder.Ladder().Events().back().key, "perkArmour");
    ladder.Ladder().Events()[3].locked = true;

    struct Case
    {
        const char* name;
        int page;
        bool opens;
    };
    const Case cases[] = {{"a prize page", 4, false}, {"a locked rung", 3, false}, {"an open event", 1, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayScreen()->SetEnabled(false);
        ClearTarget();
        Press(c.page);
        // The pressed rung becomes the ladder's current event either way.
        EXPECT_EQ(ladder.Ladder().GetCurrentKey(), ladder.Ladder().Events()[static_cast<size_t>(c.page)].key);
        EXPECT_EQ(PlayScreen()->IsEnabled(), c.opens);
        EXPECT_EQ(menu->IsEventMode(), c.opens);
        EXPECT_EQ(Target(), c.opens ? c.page : -1);
    }
    // The pages' buttons are bound once however often the pages are prepared.
    menu->RefreshEventPages();
    menu->RefreshEventPages();
    PlayScreen()->SetEnabled(false);
    Press(0);
    EXPECT_TRUE(PlayScreen()->IsEnabled());
}

// The play screen's title names the run it opens: the event by its own name, the classic run by
// its translated one, whichever was opened before.
TEST_F(MenuEvents, ThePlayScreensTitleNamesTheRunItOpens)
{
    EconomyTest::TestLadder::Event event;
    event.index = 1;
    ladder.Start(event, 2, true);
    Publish();
    Component* classic = PlayScreen()->GetComponent(AsciiString("@WeaponName"));
    auto* named = Component::TryCast<ComponentText>(PlayScreen()->GetComponent(AsciiString("@EventTitle")));
    ASSERT_NE(classic, nullptr);
    ASSERT_NE(named, nullptr);
    const DailyEvent& rung = ladder.Ladder().Events()[1];
    const std::string name = rung.displayName.empty() ? rung.name : rung.displayName;
    ASSERT_FALSE(name.empty());
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        Press(1);
        Frames(1);
        EXPECT_TRUE(named->IsEnabled());
        EXPECT_FALSE(classic->IsEnabled());
        EXPECT_EQ(std::string(named->GetText()._GetPtr()), name);
        MainMenu::buttonDelay = 0.0f;
        menu->OnArcadeModePressed();
        Frames(1);
        EXPECT_TRUE(classic->IsEnabled());
        EXPECT_FALSE(named->IsEnabled());
    }
}

TEST_F(MenuEvents, ThePageButtonsMoveTheTargetAroundTheNewestRung)
{
    ladder.Unlock(5);
    Publish(4);
    ASSERT_EQ(GameHighestUnlockedLevel(), 3);
    struct Case
    {
        int current;
        int prev;
        int next;
        int toNext;
    };
    // -1: no move asked; 6, the page count, stands for the last page.
    const Case cases[] = {{0, -1, 3, 1}, {2, 0, 3, 3}, {3, 0, 6, 4}, {5, 3, 6, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.current);
        Swipie()->SetCurrentPage(c.current, true);
        ASSERT_EQ(Swipie()->GetCurrentPage(), c.current);
        ClearTarget();
        menu->OnScrollEventsPrev();
        EXPECT_EQ(Target(), c.prev);
        ClearTarget();
        menu->OnScrollEventsNext();
        EXPECT_EQ(Target(), c.next);
        ClearTarget();
        menu->OnScrollToNextEvent();
        EXPECT_EQ(Target(), c.toNext);
    }
}

TEST_F(MenuEvents, TheNewestRungIsShownAndAnArmourPrizeNotYetEarnedIsHandedOver)
{
    EconomyTest::TestLadder::Event event;
    ladder.Start(event, 2, true);
    Publish();
    DailyEvent* armour = ladder.Ladder().GetArmourEvent();
    ASSERT_NE(armour, nullptr);
    armour->bronzeGoal = 5;
    menu->ScrollToLatestEvent();
    EXPECT_EQ(Swipie()->GetCurrentPage(), 3);
    EXPECT_EQ(armour->bestScore, 1);
    Singleton<Tutorial>::instance->Update(0.016f);
    ASSERT_NE(Singleton<Tutorial>::instance->GetCurrentStep(), nullptr);
    EXPECT_EQ(Singleton<Tutorial>::instance->GetCurrentStep()->m_name, "tutorial_armor_existing_player");

    // Tapped away, the hero's word opens the prize's page, the last one.
    ComponentSwipiePage* prize = Page(Swipie()->GetNumPages() - 1);
    ASSERT_NE(prize, nullptr);
    EXPECT_FALSE(prize->IsAnimationPlaying(AsciiString("UnlockReward"), true));
    // The newest page in view, as the menu's frames bring it.
    Frames(2);
    Singleton<Tutorial>::instance->OnDismissRufusPopup(nullptr, nullptr);
    EXPECT_TRUE(prize->IsAnimationPlaying(AsciiString("UnlockReward"), true));

    // Once it is on its way the prize is not handed over again.
    Singleton<Tutorial>::instance->HideTutorial();
    armour->bestScore = 5;
    Swipie()->SetCurrentPage(0, true);
    menu->ScrollToLatestEvent();
    EXPECT_EQ(Swipie()->GetCurrentPage(), 3);
    EXPECT_EQ(armour->bestScore, 5);
}

TEST_F(MenuEvents, AReturningEventRunPlaysTheMedalsItCrossedAndTheNextUnlock)
{
    struct Case
    {
        const char* name;
        bool eventRun;
        int before;
        int after;
        int awarded;
        int tier;
        bool bronze;
        bool silver;
        bool gold;
    };
    // Goals 100, 200, 1000.
    const Case cases[] = {
        {"bronze and gold at once", true, 50, 1500, 3, 0, true, true, true},
        {"silver alone", true, 150, 250, 2, 1, false, true, false},
        {"nothing new", true, 250, 300, 0, 2, false, false, false},
        {"a classic run", false, 50, 1500, 0, 0, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EconomyTest::TestLadder::Event event;
        event.index = 1;
        event.best = c.before;
        ladder.Start(event, 2);
        Publish();
        game.SetEventRun(c.eventRun);
        MainMenu::mainMenuAction = 0;
        menu->DoStartGame(game);
        MainMenu::mainMenuAction = 0;
        ladder.Ladder().Events()[1].bestScore = c.after;
        // The run was started from its page.
        Swipie()->SetCurrentPage(1, true);
        Frames(1);
        menu->RunLeft(false);
        menu->OnShowMainMenu();
        EXPECT_FALSE(menu->HasReturnedFromRun());
        EXPECT_EQ(menu->GetMedalAwarded(), c.awarded);
        if (c.eventRun)
        {
            EXPECT_EQ(menu->GetMedalTier(), c.tier);
        }
        EXPECT_EQ(Page(1)->IsAnimationPlaying(AsciiString("bronzeEarned"), true), c.bronze);
        EXPECT_EQ(Page(1)->IsAnimationPlaying(AsciiString("goldEarned"), true), c.gold);
        EXPECT_EQ(Page(2)->IsAnimationPlaying(AsciiString("Unlock"), true), c.bronze);
        if (c.bronze)
        {
            // The pop-ups wait for the next rung's unlock, which starts after the medals.
            EXPECT_GT(menu->GetPopupDelay(), 2.6f);
        }
        else if (c.silver)
        {
            EXPECT_GT(menu->GetPopupDelay(), 0.1f);
            EXPECT_LT(menu->GetPopupDelay(), 1.0f);
        }
        else
        {
            EXPECT_EQ(menu->GetPopupDelay(), 0.0f);
        }
        Page(1)->StopAllAnimations(true);
        Page(2)->StopAllAnimations(true);
    }
}

// A run's start asks for the lesson of the first two events only; a classic run on a first launch
// starts without one.
TEST_F(MenuEvents, ARunsStartAsksForTheLessonOfTheFirstTwoEventsOnly)
{
    struct Case
    {
        const char* what;
        int highest;
        bool eventRun;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"the first event", 0, true, {"evt_1_sprint_1"}},
        {"the second event", 1, true, {"evt_2_sprint_1"}},
        {"the third event", 2, true, {}},
        {"a classic run on a first launch", 0, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EconomyTest::TestLadder::Event event;
        event.index = c.highest;
        ladder.Start(event, c.highest);
        Publish(c.highest + 1);
        ASSERT_EQ(GameHighestUnlockedLevel(), c.highest);
        Tutorial& tutorial = *Singleton<Tutorial>::instance;
        // Whatever the menu asked for on its way in goes first.
        const auto drain = [&tutorial]()
        {
            for (int i = 0; i < 20 && (tutorial.GetCurrentStep() != nullptr || !tutorial.GetPendingSteps().empty()); ++i)
            {
                tutorial.HideTutorial();
                tutorial.Update(0.016f);
            }
        };
        drain();
        game.SetEventRun(c.eventRun);
        MainMenu::mainMenuAction = 0;
        menu->DoStartGame(game);
        MainMenu::mainMenuAction = 0;
        tutorial.Update(0.016f);
        std::vector<std::string> steps;
        if (tutorial.GetCurrentStep() != nullptr)
            steps.push_back(tutorial.GetCurrentStep()->m_name);
        for (const TutorialStep* step : tutorial.GetPendingSteps())
            steps.push_back(step->m_name);
        EXPECT_EQ(steps, c.steps);
        drain();
    }
}

// The menu's lesson for each rung of the tutorial's ladder, as the medals and the hero stand.
TEST_F(MenuEvents, TheMenusLessonFollowsTheRungTheMedalsAndTheHero)
{
    struct Case
    {
        const char* name;
        int highest;
        const char* event; // null: no event chosen yet
        int tier;
        int awarded;
        bool force;
        bool settings;
        int heroLevel;
        std::vector<std::string> steps;
    };
    const std::vector<std::string> none;
    // The menu has entered, with its settings screen.
    Publish();
    const Case cases[] = {
        {"a first launch", 0, nullptr, 0, 0, false, false, 1, {"evt_1_menu_1"}},
        {"a first launch under the settings", 0, nullptr, 0, 0, false, true, 1, none},
        {"the settings closing force it", 0, nullptr, 0, 0, true, true, 1, {"evt_1_menu_1"}},
        {"the second rung retried", 1, "Coin Sprint", 0, 0, false, false, 1, {"evt_2_retry_1"}},
        {"the second rung's bronze", 1, "Coin Sprint", 0, 1, false, false, 1, {"evt_2_menu_1"}},
        {"the second rung before any run", 1, nullptr, 0, 0, false, false, 1, {"evt_2_menu_1"}},
        {"the third rung forces the level-up over a dialog", 2, "Monster Mash", 0, 1, false, true, 1, {"tutorial_levelup"}},
        {"the third rung retried", 2, "Monster Mash", 0, 0, false, false, 2, {"evt_3_retry_1"}},
        {"the third rung with a better medal", 2, "Monster Mash", 1, 2, false, false, 2, {"evt_3_retry_1"}},
        {"the third rung's first bronze", 2, "Monster Mash", 0, 1, false, false, 2, {"tutorial_gems"}},
        {"the third rung under the settings", 2, "Monster Mash", 0, 1, false, true, 2, none},
        {"Weapons Test whatever the medal", 3, "Weapons Test", 0, 3, false, false, 2, {"evt_4_retry_1"}},
        {"the fourth rung without a medal", 3, "Free Gems", 0, 0, false, false, 2, {"evt_4_menu_2"}},
        {"the fourth rung with a medal", 3, "Free Gems", 1, 2, false, false, 2, {"evt_4_menu_1"}},
        {"the fifth rung's first medal", 4, "Fifth", 0, 1, false, false, 2, {"evt_5_menu_1"}},
        {"the fifth rung's better medal", 4, "Fifth", 1, 2, false, false, 2, none},
        {"past the tutorial", 5, "Sixth", 0, 1, false, false, 2, none},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.event != nullptr)
        {
            EconomyTest::TestLadder::Event event;
            event.name = c.event;
            event.index = c.highest;
            ladder.Start(event, c.highest);
        }
        else
        {
            ladder.Unlock(c.highest);
        }
        ASSERT_EQ(GameHighestUnlockedLevel(), c.highest);
        GameSetAttr("characterIndex", 1);
        game.GetServices().SetCharacterLevel(c.heroLevel);
        if (c.settings)
            OpenSettings();
        Lessons().DoTutorialMainScreen(c.tier, c.awarded, c.force);
        // Read before the settings close: their closing asks for the first rung's lesson itself.
        const int character = GameGetAttr("characterIndex");
        EXPECT_EQ(Asked(), c.steps);
        // Only the first lesson starts the player again with the first character.
        EXPECT_EQ(character, c.steps == std::vector<std::string>{"evt_1_menu_1"} ? 0 : 1);
    }

    // The play screen's settings panel keeps every lesson back.
    ladder.Unlock(0);
    Component* play = PlayScreen();
    play->SetEnabled(true);
    // The shipped play screen has no panel yet: one is made as the panel's screen will nest it.
    Component* panel = m_manager->CreateComponent(play, AsciiString("ComponentVisual"), AsciiString("SettingsRoot"));
    ASSERT_NE(panel, nullptr);
    panel->SetEnabled(true);
    panel->SetVisible(true);
    Lessons().DoTutorialMainScreen(0, 0, true);
    EXPECT_EQ(Asked(), none);
}

// The first rung's lesson through the menu's show and the settings' closing: a save moved from the
// older economy is greeted as one, and a run that earned nothing is retried.
TEST_F(MenuEvents, TheFirstRungGreetsAMigratedSaveAndAsksForARetryAfterARun)
{
    ladder.Unlock(0);
    Publish();
    game.SetEventRun(false);
    Show(true);
    EXPECT_EQ(Asked(), (std::vector<std::string>{"evt_1_retry_1"}));
    // The retry is for the show after the run only.
    Show(false);
    EXPECT_EQ(Asked(), (std::vector<std::string>{"evt_1_menu_1"}));

    // The settings closing over the menu (not the title) bring the first lesson back.
    OpenSettings();
    CloseSettings();
    EXPECT_EQ(Asked(), (std::vector<std::string>{"evt_1_menu_1"}));

    player.Database().setAttr("economy", 1);
    player.Database().LoadGame();
    ASSERT_TRUE(GameEconomyMigrated());
    Show(false);
    EXPECT_EQ(Asked(), (std::vector<std::string>{"evt_1_menu_1a"}));
}

// Bronze and gold crossed in one event run: bronze pops at once, gold 200 ms later, the next rung
// unlocks after 2.6 s, and the pop-ups (here the forced level-up) wait for the longest of them.
TEST_F(MenuEvents, ThePopupsWaitForTheLongestOfTheMedalsAndTheUnlock)
{
    EconomyTest::TestLadder::Event event;
    event.index = 1;
    event.best = 50;
    ladder.Ladder() = DailyEventManager();
    ladder.Start(event, 2);
    Publish();
    game.SetEventRun(true);
    MainMenu::mainMenuAction = 0;
    menu->DoStartGame(game);
    MainMenu::mainMenuAction = 0;
    ladder.Ladder().Events()[1].bestScore = 1500;
    Swipie()->SetCurrentPage(1, true);
    Frames(1);
    menu->RunLeft(false);
    menu->Enter(game);
    menu->OnShowMainMenu();
    ASSERT_EQ(menu->GetMedalAwarded(), 3);
    EXPECT_TRUE(Page(2)->IsAnimationPlaying(AsciiString("Unlock"), true));
    const auto scale = [this](const char* slot)
    {
        auto* visual = Component::TryCast<ComponentVisual>(Page(1)->GetComponent(AsciiString(slot)));
        EXPECT_NE(visual, nullptr) << slot;
        return visual != nullptr ? visual->GetScale().x : 0.0f;
    };
    // One frame of the menu and of the interface each.
    const auto frames = [this](int count)
    {
        for (int i = 0; i < count; ++i)
        {
            menu->Update(game);
            Frames(1);
        }
    };
    frames(6);
    EXPECT_GT(scale("@BronzeSlot"), 1.0f) << "bronze pops at once";
    EXPECT_FLOAT_EQ(scale("@GoldSlot"), 1.0f) << "gold waits 200 ms";
    frames(12);
    EXPECT_GT(scale("@GoldSlot"), 1.0f);
    EXPECT_EQ(Lessons().GetCurrentStep(), nullptr);
    // The unlock (2.6 s, then 0.4 s long) is the longest: nothing before it ends, the chain after.
    frames(150);
    EXPECT_EQ(Lessons().GetCurrentStep(), nullptr);
    EXPECT_GT(menu->GetPopupDelay(), 0.0f);
    frames(30);
    EXPECT_EQ(Asked(), (std::vector<std::string>{"tutorial_levelup"}));
    // The chain runs once for the show.
    frames(30);
    EXPECT_EQ(Asked(), std::vector<std::string>{});
}

// A weapon's prize uncovered on the menu hands the lessons over once the controls lesson is done:
// to the weapons as soon as the tutorial's rung has a kill, to the events as well once its kills
// reach the tutorial's goal; the events' lesson, tapped through, moves the stage on again.
TEST_F(MenuEvents, AWeaponsPrizeUncoveredHandsTheLessonsOverToTheWeaponsAndTheEvents)
{
    ladder.Unlock(2);
    Publish();
    ASSERT_EQ(game.FindServices()->GetTutorialMonsterGoal(), 50);
    struct Case
    {
        const char* name;
        int stage;
        int kills;
        int stageAfter;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"no kill yet", 4, 0, 4, {}},
        {"short of the goal", 4, 12, 5, {"tutorial_newweapons"}},
        {"at the goal", 4, 50, 5, {"tutorial_newweapons", "tutorial_events2"}},
        {"handed over before", 5, 80, 5, {}},
        {"the controls lesson still to come", 3, 80, 3, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameSetAttr("tutorial", c.stage);
        GameSetAttr("tuteKills", c.kills);
        // The page's unlock as the shipped screen plays it: its end fires the menu's trigger.
        Page(1)->PlayAnimation(AsciiString("UnlockWeapon"), true);
        Frames(40);
        EXPECT_EQ(GameGetAttr("tutorial"), c.stageAfter);
        EXPECT_EQ(Asked(), c.steps);
    }

    // The events' lesson tapped through to the one after it: the stage is 6.
    GameSetAttr("tutorial", 4);
    GameSetAttr("tuteKills", 50);
    Page(1)->PlayAnimation(AsciiString("UnlockWeapon"), true);
    Frames(40);
    for (int i = 0; i < 6 && (Lessons().GetCurrentStep() == nullptr ||
                              Lessons().GetCurrentStep()->m_name != "tutorial_events4");
         ++i)
    {
        if (Lessons().GetCurrentStep() != nullptr)
            Lessons().OnDismissRufusPopup(nullptr, nullptr);
        Frames(30);
        Lessons().Update(0.016f);
    }
    ASSERT_NE(Lessons().GetCurrentStep(), nullptr);
    EXPECT_EQ(Lessons().GetCurrentStep()->m_name, "tutorial_events4");
    EXPECT_EQ(GameGetAttr("tutorial"), 6);
}

// The menu's own triggers: the coins the next level lacks offered for gems, and the sprinter's
// torso named for the play screen's start.
TEST_F(MenuEvents, TheMenusTriggersOfferTheLevelsCoinsAndNameTheSprintersTorso)
{
    ladder.Unlock(1);
    Publish();
    game.FindServices()->SetLevelCost(1, 400);
    player.SetBalances(150, 0, 0);
    ASSERT_EQ(GameGetBalance(0), 150);
    Component* screen = m_manager->GetLoadedScreen(AsciiString("MainMenu"));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->InvokeCodeTrigger(AsciiString("ShowCoinsForLevelUp")));
    Frames(1);
    EXPECT_EQ(m_store.conversions, (std::vector<std::string>{"0 250 CONVERT_GEMS_LEVELUP_COIN"}));

    Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("CharLevel"))->GetModifier()["torsoImage2"] = "stale";
    ASSERT_TRUE(PlayScreen()->InvokeCodeTrigger(AsciiString("PlayScreenStartSprint")));
    Frames(1);
    const Json::Value& level = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("CharLevel"))->GetData();
    EXPECT_EQ(level["torsoImage2"].asString(), PlayerCosmetics::GetCurrentCharacterTorsoSpriteName());
}

// The current event's page pulses after twenty seconds without a tap while nothing covers the
// menu; the hero's screen, the settings and the boards each count as covering it, and the lab
// stands still behind them.
TEST_F(MenuEvents, TheCurrentPagePulsesWhileNoScreenCoversTheMenu)
{
    ladder.Unlock(2);
    Publish();
    MainMenu::menuLessons = false;
    Swipie()->SetCurrentPage(1, true);
    Frames(2);
    game.m_fixedStep = 0.5f;
    const auto seconds = [this](int count)
    {
        for (int i = 0; i < count * 2; ++i)
            menu->Update(game);
    };
    seconds(19);
    EXPECT_FALSE(Page(1)->IsAnimationPlaying(AsciiString("Pulse"), true));
    seconds(2);
    EXPECT_TRUE(Page(1)->IsAnimationPlaying(AsciiString("Pulse"), true));
    EXPECT_TRUE(menu->NoDialogShowing());
    Frames(40);

    for (const char* name : {"RufusScreen", "SettingsScreen", "Leaderboards"})
    {
        SCOPED_TRACE(name);
        ASSERT_NE(m_manager->DisplayScreen(AsciiString(name)), nullptr);
        Frames(2);
        EXPECT_FALSE(menu->NoDialogShowing());
        seconds(25);
        EXPECT_FALSE(Page(1)->IsAnimationPlaying(AsciiString("Pulse"), true)) << "no pulse beneath a screen";
        m_manager->RemoveActiveScreen(AsciiString(name));
        GameCore::Internal::FlushEntityDeleteQueue();
        Frames(2);
        EXPECT_TRUE(menu->NoDialogShowing());
    }
    game.m_fixedStep = 0.016f;
}

// A run whose power-up crate could not record its use comes back to the offer of that power-up,
// the bubble before the magnet, once.
TEST_F(MenuEvents, APowerUpTheRunCouldNotUseIsOfferedAfterTheShow)
{
    ladder.Unlock(1);
    Publish();
    struct Case
    {
        int failures;
        std::vector<std::string> offers;
    };
    const Case cases[] = {{0, {}}, {1, {"magnet"}}, {2, {"bubble"}}, {3, {"bubble"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.failures);
        m_store.powerUpPrompts.clear();
        menu->RunLeft(false, c.failures);
        menu->OnShowMainMenu();
        Asked();
        // The show writes the collectibles' switch, which this game leaves off.
        const Json::Value& globals =
            Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Globals"))->GetData();
        EXPECT_TRUE(globals["IsCoglingAvailable"].isBool() && !globals["IsCoglingAvailable"].asBool());
        EXPECT_EQ(m_store.powerUpPrompts, c.offers);
        EXPECT_EQ(menu->GetPendingPowerUpPrompts(), 0u);
        m_store.powerUpPrompts.clear();
        menu->OnShowMainMenu();
        EXPECT_EQ(m_store.powerUpPrompts, std::vector<std::string>{}) << "offered once";
        Asked();
    }
}

// What comes up after a show: the tie-in pack's announcement alone and only once, then the
// collectibles' lessons before the tutorial's.
TEST_F(MenuEvents, ThePackAnnouncementComesFirstAndOnceThenTheCollectiblesLessons)
{
    ladder.Unlock(1);
    Publish();
    Component* content = m_manager->GetLoadedScreen(AsciiString("ContentAvailable"));
    ASSERT_NE(content, nullptr);
    content->SetEnabled(false);
    GameSetAttr("WraithwardenPack1Available", 1);
    Show(false);
    EXPECT_TRUE(content->IsEnabled());
    EXPECT_EQ(GameGetAttr("WraithwardenPack1Available"), 2);
    EXPECT_EQ(Asked(), std::vector<std::string>{}) << "the announcement comes alone";
    content->SetEnabled(false);
    Show(false);
    EXPECT_FALSE(content->IsEnabled());
    EXPECT_EQ(Asked(), (std::vector<std::string>{"evt_2_menu_1"}));

    // Two rungs hide a collectible; the first is found, then the second.
    std::vector<DailyEvent>& events = ladder.Ladder().Events();
    events[0].collectibleCount = 1;
    events[1].collectibleCount = 1;
    events[0].collectibleFound = true;
    Component* screen = m_manager->GetLoadedScreen(AsciiString("MainMenu"));
    Show(false);
    EXPECT_TRUE(screen->IsAnimationPlaying(AsciiString("DroidSparkles"), false));
    EXPECT_EQ(Asked(), (std::vector<std::string>{"cogling_tutorial_start", "evt_2_menu_1"}));
    EXPECT_EQ(GameGetAttr("droidState"), 1);
    Show(false);
    EXPECT_EQ(Asked(), (std::vector<std::string>{"evt_2_menu_1"})) << "the start is told once";
    events[1].collectibleFound = true;
    Show(false);
    EXPECT_EQ(Asked(), (std::vector<std::string>{"cogling_tutorial_end", "evt_2_menu_1"}));
}

// The tutorial's menu buttons, when the switch reveals them: "Tutorial1" waits at its start at the
// third rung after a run and stands at its end without one.
TEST_F(MenuEvents, TheTutorialButtonsStandWhereTheRungAndTheRunPutThem)
{
    Tutorial::REVEAL_TUTORIAL_BUTTONS = true;
    Component* screen = m_manager->GetLoadedScreen(AsciiString("MainMenu"));
    // Each reveal grows its part of the menu from nothing.
    const auto shown = [screen](const char* part)
    {
        auto* visual = Component::TryCast<ComponentVisual>(screen->GetComponent(AsciiString(part)));
        EXPECT_NE(visual, nullptr) << part;
        return visual != nullptr && visual->GetScale().x > 0.5f;
    };
    struct Case
    {
        int highest;
        bool afterRun;
        bool first;
        bool third;
    };
    const Case cases[] = {
        {2, true, false, false}, {2, false, true, false}, {1, false, false, false},
        {3, true, true, false},  {4, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "highest " << c.highest << (c.afterRun ? " after a run" : ""));
        ladder.Unlock(c.highest);
        Publish();
        Show(c.afterRun);
        EXPECT_EQ(shown("@RufusButton"), c.first) << "Tutorial1";
        EXPECT_EQ(shown("@TopBar"), c.first) << "Tutorial2";
        EXPECT_EQ(shown("@ClassicSprintButton"), c.third) << "Tutorial3";
        Asked();
    }
}
// Every step of the tutorial's own that lights a component, over the shipped screens: the lit
// component is the topmost under the finger, so a tap reaches it past the blackout; the tap does
// the component's own work and ends the step, whatever kind of component the screen made it.
TEST_F(MenuEvents, EveryLitComponentTakesItsTapAndEndsItsStep)
{
    EconomyTest::TestLadder::Event event;
    event.index = 0;
    ladder.Start(event, 2, true);
    Publish();
    player.SetBalances(100000, 0, 5000);
    Level level;
    EndRunScreen endScreen(level);

    // Counts a screen's code trigger firing: the component's own work.
    std::deque<std::function<void(ComponentTrigger*, Component*)>> heard;
    std::map<std::string, int> fired;
    const auto listen = [&](const char* screen, const char* trigger)
    {
        Component* owner = m_manager->GetLoadedScreen(AsciiString(screen));
        ASSERT_NE(owner, nullptr) << screen;
        auto* t = Component::TryCast<ComponentTrigger>(owner->GetCodeTrigger(AsciiString(trigger)));
        ASSERT_NE(t, nullptr) << trigger;
        int& count = fired[trigger];
        heard.push_back([&count](ComponentTrigger*, Component*) { ++count; });
        t->GetOnFiredEvent().Add(ComponentTrigger::FiredByEvent::DelegateType(
            &heard.back(), &std::function<void(ComponentTrigger*, Component*)>::operator()));
    };
    const auto drain = [this]()
    {
        for (int i = 0; i < 50 && (Lessons().GetCurrentStep() != nullptr || !Lessons().GetPendingSteps().empty()); ++i)
        {
            Lessons().HideTutorial();
            Lessons().Update(0.016f);
        }
    };
    const auto rufusScreenOpen = [this]()
    {
        Component* rufus = m_manager->GetLoadedScreen(AsciiString("RufusScreen"));
        return rufus != nullptr && rufus->IsEnabled();
    };

    struct Case
    {
        const char* step;
        const char* screen; // brought up before the step shows
        const char* trigger; // the component's own work heard, or null for a plain button
    };
    const Case cases[] = {
        {"TutePlayLevel1", "MainMenu", nullptr},
        {"TuteForceLevelUp", "MainMenu", nullptr},
        {"TuteLevelUp", "RufusScreen", "LevelUpPressed"},
        {"TuteHighlightPlay", "PlayScreen", "PlayPressed"},
        {"TuteHighlightReturn", "EndScreen", "NoButtonPressed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        const std::string screen = c.screen;
        if (screen == "MainMenu")
        {
            PlayScreen()->SetEnabled(false);
            Swipie()->SetCurrentPage(0, false);
        }
        else if (screen == "PlayScreen")
            menu->ShowPlayScreen(true);
        else if (screen == "RufusScreen" && !rufusScreenOpen())
            menu->OnRufusPressed();
        else if (screen == "EndScreen")
        {
            // A run's end over the menu, answered by the level's handle.
            m_manager->DisplayScreen(AsciiString("EndScreen"));
            Frames(1);
            auto* shown = Component::TryCast<ComponentScreen>(m_manager->GetLoadedScreen(AsciiString("EndScreen")));
            ASSERT_NE(shown, nullptr);
            endScreen.SetScreenPtr(shown);
            // The results are up, as the run's end leaves them.
            Component* results = shown->GetComponent(AsciiString("@ResultsPanel"));
            ASSERT_NE(results, nullptr);
            results->SetEnabled(true);
        }
        Frames(3);
        drain();
        if (c.trigger != nullptr && fired.count(c.trigger) == 0)
            listen(c.screen, c.trigger);
        const int before = c.trigger != nullptr ? fired[c.trigger] : 0;

        Lessons().ShowStep(c.step);
        const TutorialStep* step = Lessons().GetCurrentStep();
        ASSERT_NE(step, nullptr);
        ASSERT_EQ(step->m_name, c.step);
        ASSERT_EQ(Lessons().GetHighlightedPath(), step->m_highlightPath) << "the lit component is on screen";
        Component* lit = UIComponentPath(step->m_highlightPath.c_str()).get();
        ASSERT_NE(lit, nullptr);
        ASSERT_TRUE(Tutorial::IsComponentHighLighted());
        Frames(1);

        // The touch as the interface routes it: the components under the finger, topmost first,
        // until one takes the touch down or blocks it; the release goes to the one that took it.
        ASSERT_TRUE(lit->GetCachedBoundsValid());
        const float* bounds = lit->GetCachedBounds();
        const _Vector2<float> at((bounds[0] + bounds[2]) / 2.0f, (bounds[1] + bounds[3]) / 2.0f);
        const auto inLit = [lit](Component* component)
        {
            for (Component* up = component; up != nullptr; up = up->GetParent())
            {
                if (up == lit)
                    return true;
            }
            return false;
        };
        std::vector<Component*> touched;
        m_manager->GetRootComponent()->FindTouchedComponents(at, touched);
        Component* reached = nullptr;
        Component* taker = nullptr;
        for (size_t i = touched.size(); i-- > 0;)
        {
            const bool took = touched[i]->SendTouchDownEvent(at, false);
            if (reached == nullptr && inLit(touched[i]))
                reached = touched[i];
            if (took)
            {
                taker = touched[i];
                break;
            }
            if (touched[i]->GetBlocksInputFromGame())
                break;
        }
        // Reached before anything took it: nothing above the lit component held the tap, though its
        // screen's backdrop beneath may hold it after the component has had it.
        ASSERT_NE(reached, nullptr) << "the tap does not reach the lit component, taken by "
                                    << (taker != nullptr ? taker->GetId()._GetPtr() : "nothing");
        (taker != nullptr ? taker : reached)->SendTouchUpEvent(at);
        Frames(1);

        if (c.trigger != nullptr)
            EXPECT_EQ(fired[c.trigger], before + 1) << "the component's own work";
        else if (std::string(c.step) == "TuteForceLevelUp")
        {
            Frames(2);
            EXPECT_TRUE(rufusScreenOpen()) << "the hero's button opens his screen";
        }
        else
            EXPECT_TRUE(PlayScreen()->IsEnabled()) << "the event's button opens its play screen";
        EXPECT_EQ(Lessons().GetCurrentStep() != nullptr ? Lessons().GetCurrentStep()->m_name : "", "")
            << "the tap ends the step";
        EXPECT_TRUE(Lessons().GetHighlightedPath().empty());
        EXPECT_FALSE(Tutorial::IsComponentHighLighted()) << "the blackout is gone";
        EXPECT_EQ(lit->GetDrawLayer(), -1);
        drain();
    }
    endScreen.Unload();
}
} // namespace
