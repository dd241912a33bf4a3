// The menu's daily-event pages: one page of ".MainMenu@EventsSwipie" per rung of the ladder, the
// press that opens a rung's run, the moves between pages and the medals an event run earned,
// played on its page when the player comes back.

#include "game/screens/main_menu.h"

#include "engine/platform/platform_log.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/property_map_entry.h"
#include "engine/ui/core/ui_animation_time.h"
#include "engine/ui/core/ui_event_base.h"
#include "engine/ui/widgets/component_swipie.h"
#include "game/core/game_context.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/game_economy.h"
#include "game/economy/internal_database.h"
#include "game/economy/store_manager.h"
#include "game/screens/components/component_button_push.h"
#include "game/screens/tutorial.h"

#include <json/value.h>

#include <algorithm>
#include <cstdlib>

using namespace Plinth;

namespace
{
// The next rung's unlock waits for the medals' pop.
constexpr uint32_t c_unlockDelayMillis = 2600;
// Silver and gold start 100 ms and 200 ms after they are asked for while bronze starts at once, so
// a run that earns all three shows them one after another.
constexpr uint32_t c_silverDelayMillis = 100;
constexpr uint32_t c_goldDelayMillis = 200;

// Every animation an event page plays.
const char* const c_pageAnimations[] = {"RewardSetup", "WeaponUnlocked", "RewardUnlocked", "LockEvent",
                                        "bronzeEarned", "silverEarned",  "goldEarned",     "Unlock",
                                        "UnlockWeapon", "UnlockReward",  "UnlockRewardFinish"};

// Reads the instance without creating one, so the result can be null and callers test it before
// use.
DailyEventManager* MainMenuEventsLadder()
{
    return Singleton<DailyEventManager>::instance;
}

// The rung a page shows: pages follow the ladder's order.
DailyEvent* EventAt(int index)
{
    DailyEventManager* ladder = MainMenuEventsLadder();
    // Pages and rungs are counted separately, so an index with no rung gives null. AwardMedals
    // relies on this when it asks for index + 1 behind the last rung.
    if (ladder == nullptr || index < 0 || static_cast<size_t>(index) >= ladder->Events().size())
        return nullptr;
    return &ladder->Events()[static_cast<size_t>(index)];
}

// A request the Swipie takes as it starts to move (it resets the property); cleared first, so that
// a request left standing is made again.
void TargetPage(ComponentSwipie& swipie, int page)
{
    if (auto* target = swipie.GetPropertyMap().GetProperty<int>(AsciiString("targetPage")))
    {
        target->SetValue(-1);
        target->SetValue(page);
    }
}

// The mode stays until it is set again, so a caller that switches to "SetVisible" to play on
// hidden pages has to switch back to "SetEnabled" when done.
void SetCulling(ComponentSwipie& swipie, const char* mode)
{
    if (auto* culling = swipie.GetPropertyMap().GetProperty<AsciiString>(AsciiString("autoCullingMode")))
        culling->SetValue(AsciiString(mode));
}

std::string CommentOf(const Component& component)
{
    const UIPropertyMapEntryGeneric* comment = component.GetPropertyMap().GetProperty(AsciiString("comment"));
    // The untyped lookup can return an entry of another type, so the type is tested before the
    // cast. A missing or non-string comment becomes an empty string, which OnEventPressed takes as
    // the sign to try the page instead.
    if (comment == nullptr || comment->GetType() != UIPropertyType::UIPT_string)
        return std::string();
    return static_cast<const UIPropertyMapEntry<AsciiString>*>(comment)->GetValue()._GetPtr();
}

AnalyticsBridge* Analytics()
{
    // Null means that nothing is reported. The medals are still counted and played.
    return Singleton<AnalyticsBridge>::Exists() ? Singleton<AnalyticsBridge>::instance : nullptr;
}
} // namespace

ComponentSwipie* MainMenu::EventsSwipie()
{
    // The path is resolved again on each call, so callers ask for the Swipie when they need it and
    // test for null rather than keep a pointer between calls.
    m_eventsSwipiePath.ForceRefresh();
    return Component::TryCast<ComponentSwipie>(m_eventsSwipiePath.get());
}

void MainMenu::BindEventsSwipie()
{
    if (m_eventsSwipieBound)
        return;
    ComponentSwipie* swipie = EventsSwipie();
    if (swipie == nullptr)
        return;
    // Set only once the Swipie has been found, so a call made too early leaves the binding to a
    // later one, and repeated calls add the delegate once.
    m_eventsSwipieBound = true;
    swipie->GetOnPageArrayChangedEvent().AddDelegate(
        ComponentSwipie::ComponentOnlyEvent::DelegateType(this, &MainMenu::OnEventSwipieChanged));
}

// Which component changed does not matter: the pages are all prepared again.
void MainMenu::OnEventSwipieChanged(Component*)
{
    RefreshEventPages();
}

// Prepares each page from its rung: the button's press is handed to the menu, then the page is put
// in its prize, locked or open look. It may run any number of times, since listeners are replaced
// and looks are set from the ladder's current values.
void MainMenu::RefreshEventPages()
{
    // A page's button cannot lose its script while one of its listeners runs (a press that led
    // here): the pages are prepared at the next update instead.
    if (UIEventBase::s_isCalling != 0)
    {
        m_eventPagesPending = true;
        return;
    }
    // Cleared before the early returns below, so a missing Swipie or one without pages also uses
    // up the request. The page-array event brings a new one when pages appear.
    m_eventPagesPending = false;
    ComponentSwipie* swipie = EventsSwipie();
    if (swipie == nullptr)
        return;
    const int pages = swipie->GetNumPages();
    if (pages <= 0)
        return;
    // One delegate serves for both the removal and the addition, so that the removal matches what
    // an earlier pass added.
    const ComponentButtonPush::ButtonPressedEvent::DelegateType pressed(this, &MainMenu::OnEventPressed);
    // Culled pages are disabled, and a disabled page plays nothing: while the pages are prepared
    // they are only hidden.
    SetCulling(*swipie, "SetVisible");
    // An update of no time lets the new culling mode reach the pages before the loop plays
    // anything on them.
    swipie->Update(0.0f);
    swipie->PostUpdate();
    for (int i = 0; i < pages; ++i)
    {
        ComponentSwipiePage* page = swipie->GetPage(i);
        if (page == nullptr)
            continue;
        if (auto* button = Component::TryCast<ComponentButtonPush>(page->GetComponent(AsciiString("EventButton"))))
        {
            if (UIEventBase* event = button->GetEvent(AsciiString("OnButtonPressed")))
                event->DestroyScript();
            // Only the menu listens to these buttons; its own listener is never added twice.
            button->GetOnButtonPressedEvent().RemoveDelegate(pressed);
            button->GetOnButtonPressedEvent().AddDelegate(pressed);
        }
        const DailyEvent* event = EventAt(i);
        // A page beyond the end of the ladder keeps its button binding but gets no look.
        if (event == nullptr)
            continue;
        if (event->IsRewardEntry())
        {
            // The setup comes first and is applied by an update of no time; the unlocked look is
            // then played over it.
            page->PlayAnimation(AsciiString("RewardSetup"), true);
            page->Update(0.0f);
            if (!event->locked)
            {
                // A reward starting with 'w' takes the weapon look whatever the score. AwardMedals
                // writes that same letter when bronze opens the prize, so a later refresh keeps
                // the look. Other prizes need a best score at or above the bronze goal.
                if (event->reward[0] == 'w')
                    page->PlayAnimation(AsciiString("WeaponUnlocked"), true);
                else if (event->bestScore >= event->bronzeGoal)
                    page->PlayAnimation(AsciiString("RewardUnlocked"), true);
            }
            continue;
        }
        if (event->locked)
        {
            page->SetEnabled(false);
            page->SetEnabled(true);
            page->PlayAnimation(AsciiString("LockEvent"), true);
        }
        else
        {
            // Back to each animation's first frame. Not the engine's scrub to zero, which
            // restores the page's saved properties and with them the rung's key and texts that
            // the data wrote after it loaded.
            page->StopAllAnimations(true);
            // Only the names in c_pageAnimations are rewound. An animation added to the page but
            // not to that list would not be taken back to its first frame here.
            for (const char* animation : c_pageAnimations)
                page->AnimationScrubTo(AsciiString(animation), true, UIAnimationTime());
        }
        page->Update(0.0f);
    }
    // Everything that leaves the method early does so before the mode was changed, and the loop
    // only skips pages, so the normal culling mode is restored.
    SetCulling(*swipie, "SetEnabled");
}

void MainMenu::ScrollToLatestEvent()
{
    DailyEventManager* ladder = MainMenuEventsLadder();
    if (ladder == nullptr)
        return;
    // The highest unlocked level is used directly as a page index, as pages follow the ladder's
    // order.
    const int latest = ladder->GetHighestUnlockedLevel();
    if (ComponentSwipie* swipie = EventsSwipie())
    {
        // An update of no time makes the pages the ladder asks for, so that the page exists.
        swipie->Update(0.0f);
        swipie->SetCurrentPage(latest, true);
    }
    int armourIndex = -1;
    DailyEvent* armour = ladder->FindEvent("perkArmour", &armourIndex);
    // The armour lesson is for a player whose latest rung is the armour and who has not reached
    // its bronze goal. It does not depend on the Swipie being there.
    if (armour != nullptr && armourIndex == latest && armour->bestScore < armour->bronzeGoal)
    {
        Singleton<Tutorial>::Create()->ShowStep("tutorial_armor_existing_player");
        // This records a score of 1, not the goal; OnRewardUnlockedFinished is what raises the
        // armour to its bronze goal.
        armour->bestScore = 1;
        ladder->SaveEventProgress(*armour, false);
    }
}

// Goes back in two strides, first to the latest unlocked rung and then to the start. With latest
// at 4, page 6 leads to 4, pages 4 and 2 lead to 0, and page 0 makes no request.
void MainMenu::OnScrollEventsPrev()
{
    ComponentSwipie* swipie = EventsSwipie();
    if (swipie == nullptr)
        return;
    const int latest = GameHighestUnlockedLevel();
    const int current = swipie->GetCurrentPage();
    if (current == 0)
        return;
    TargetPage(*swipie, current <= latest ? 0 : latest);
}

// The mirror of the previous move. With latest at 4 and 10 pages, page 2 leads to 4, while pages 4
// and 7 ask for 10, the end.
void MainMenu::OnScrollEventsNext()
{
    ComponentSwipie* swipie = EventsSwipie();
    if (swipie == nullptr)
        return;
    const int latest = GameHighestUnlockedLevel();
    // The page count itself stands for the last page.
    TargetPage(*swipie, swipie->GetCurrentPage() < latest ? latest : swipie->GetNumPages());
}

void MainMenu::OnScrollToNextEvent()
{
    ComponentSwipie* swipie = EventsSwipie();
    if (swipie == nullptr)
        return;
    const int current = swipie->GetCurrentPage();
    // The last page has no next one: with 10 pages, page 8 moves to 9 and page 9 stays.
    if (current < swipie->GetNumPages() - 1)
        TargetPage(*swipie, current + 1);
}

// Turns a press into a run: the key found on the button or its page names the rung, the ladder
// remembers it, the Swipie moves to its page and the play screen opens. An unknown key ends the
// press with nothing changed.
void MainMenu::OnEventPressed(Component* button, bool&)
{
    DailyEventManager* ladder = MainMenuEventsLadder();
    if (button == nullptr || ladder == nullptr)
        return;
    // The rung's key is the comment of the button's page, the button itself having none.
    std::string key = CommentOf(*button);
    if (key.empty())
    {
        if (ComponentSwipiePage* page = ComponentSwipie::GetParentSwipiePage(EventsSwipie(), button))
            key = CommentOf(*page);
    }
    int index = -1;
    const DailyEvent* event = ladder->FindEvent(key.c_str(), &index);
    if (event == nullptr)
        return;
    // The key is remembered before the prize and lock tests, so such a press also changes the
    // ladder's current event. AwardMedals and ReturningEvent later look up the rung by this key.
    ladder->SetCurrentEvent(key.c_str());
    // A prize page is no run; nor is a rung still locked, whose cover a press goes through.
    if (event->IsRewardEntry() || event->locked)
        return;
    if (ComponentSwipie* swipie = EventsSwipie())
        TargetPage(*swipie, index);
    m_eventMode = true;
    Singleton<Tutorial>::Create()->DoTutorialPlayScreen();
    ShowPlayScreen(true);
}

// Compares the rung's best score with the progress from before the run and plays what was earned.
// Returns the longest wait among the delayed animations, or 0 if none was started; the bronze pop
// itself adds no wait. It uses up m_returnedFromRun, so ReturningEvent, and with it
// NativeAdHeldBack and PrepareReturningPage, finds no rung once this has run.
float MainMenu::AwardMedals()
{
    const bool returned = m_returnedFromRun;
    // Reset on each call, unlike m_medalTier, which keeps its last value when no event run is
    // being returned from.
    m_medalAwarded = 0;
    float delay = 0.0f;
    DailyEventManager* ladder = MainMenuEventsLadder();
    GameContext* game = GameContext::GetInstance();
    int index = -1;
    DailyEvent* event = returned && ladder != nullptr ? ladder->FindEvent(ladder->GetCurrentKey().c_str(), &index) : nullptr;
    ComponentSwipie* swipie = EventsSwipie();
    if (event != nullptr && game != nullptr && game->IsEventRun())
    {
        const int before = m_previousProgress;
        const int now = event->bestScore;
        const int goals[3] = {event->bronzeGoal, event->silverGoal, event->goldGoal};
        // The tier held before the run, 0 to 3. With goals 10, 20 and 30 and earlier progress of
        // 12, only the first goal is met and the tier is 1. The last goal met wins, so the goals
        // are expected to rise.
        m_medalTier = 0;
        for (int medal = 0; medal < 3; ++medal)
        {
            if (before >= goals[medal])
                m_medalTier = medal + 1;
        }
        // A goal counts when the score was below it and is now at or above it. Going from 12 to 35
        // with goals 10, 20 and 30 crosses silver and gold but not bronze, and a goal already met
        // is never paid twice.
        const auto crossed = [&](int medal) { return before < goals[medal] && now >= goals[medal]; };
        // The next rung's page is culled, and a disabled page plays nothing: it is hidden, not
        // disabled, while its unlock is started, and plays it once the player scrolls to it.
        if (swipie != nullptr)
        {
            SetCulling(*swipie, "SetVisible");
            swipie->Update(0.0f);
            swipie->PostUpdate();
        }
        // The page is needed for the animations alone: without it the medals are still counted and
        // reported.
        ComponentSwipiePage* page = swipie != nullptr ? swipie->GetPage(index) : nullptr;
        AnalyticsBridge* analytics = Analytics();
        // The three tests are separate because one run can cross several goals. m_medalAwarded
        // ends as the highest one, and only bronze opens the next rung.
        if (crossed(0))
        {
            m_medalAwarded = 1;
            if (analytics != nullptr)
            {
                analytics->PostEventMedalCollected(index, 1);
                analytics->PostMedalCollected(1, 1);
                analytics->PostLevelUnlocked(index);
            }
            if (page != nullptr)
                page->PlayAnimation(AsciiString("bronzeEarned"), true);
            ComponentSwipiePage* next =
                swipie != nullptr && index + 1 < swipie->GetNumPages() ? swipie->GetPage(index + 1) : nullptr;
            DailyEvent* nextEvent = EventAt(index + 1);
            // Both the page and the rung must exist. After the last rung neither does, and the
            // unlock adds no wait.
            if (next != nullptr && nextEvent != nullptr)
            {
                if (nextEvent->IsRewardEntry())
                {
                    // The prize behind the rung now shows as an unlocked weapon.
                    nextEvent->reward[0] = 'w';
                    // The wait is lengthened by 2 for the weapon, and the maximum keeps a negative
                    // result from becoming a negative wait.
                    delay = std::max(0.0f, next->PlayAnimationDelayed(AsciiString("UnlockWeapon"), c_unlockDelayMillis, true) + 2.0f);
                }
                else
                {
                    delay = next->PlayAnimationDelayed(AsciiString("Unlock"), c_unlockDelayMillis, true);
                }
            }
        }
        if (crossed(1))
        {
            m_medalAwarded = 2;
            if (analytics != nullptr)
            {
                analytics->PostEventMedalCollected(index, 2);
                analytics->PostMedalCollected(2, 2);
            }
            // The longer wait wins, so a short medal pop does not cut off the next rung's unlock
            // started above.
            if (page != nullptr)
                delay = std::max(delay, page->PlayAnimationDelayed(AsciiString("silverEarned"), c_silverDelayMillis, true));
        }
        if (crossed(2))
        {
            m_medalAwarded = 3;
            if (analytics != nullptr)
            {
                analytics->PostEventMedalCollected(index, 3);
                analytics->PostMedalCollected(3, 3);
            }
            if (page != nullptr)
                delay = std::max(delay, page->PlayAnimationDelayed(AsciiString("goldEarned"), c_goldDelayMillis, true));
        }
        if (swipie != nullptr)
            SetCulling(*swipie, "SetEnabled");
    }
    // m_returnedFromRun is false here, so the tutorial state uses its lower threshold of 2. For a
    // return, PrepareReturningPage makes this call.
    if (swipie != nullptr && swipie->GetNumPages() > 0 && !returned)
        SetUpTutorialState();
    // Stays set through further shows until CheckForPopups clears it.
    m_showFollowsRun = m_showFollowsRun || returned;
    m_returnedFromRun = false;
    return delay;
}

// Gives the rung just played, or null with the index at -1 when the show does not follow an event
// run or the ladder is missing.
const DailyEvent* MainMenu::ReturningEvent(GameContext& game, int& index) const
{
    DailyEventManager* ladder = MainMenuEventsLadder();
    index = -1;
    return m_returnedFromRun && game.IsEventRun() && ladder != nullptr
               ? ladder->FindEvent(ladder->GetCurrentKey().c_str(), &index)
               : nullptr;
}

bool MainMenu::NativeAdHeldBack(GameContext& game) const
{
    // The announcement and the power-up prompts go before the ad, and an ad that is not ready
    // counts as held back too.
    if (GameGetAttr("WraithwardenPack1Available") == 1 || m_pendingPowerUpPrompts.any() || !m_nativeAdReady)
        return true;
    int index = -1;
    const DailyEvent* event = ReturningEvent(game, index);
    if (event == nullptr)
        return false;
    for (int goal : {event->bronzeGoal, event->silverGoal, event->goldGoal})
    {
        // The same crossing test as in AwardMedals: progress of 15, a goal of 20 and a best score
        // of 22 mean that a medal is about to pop, so the ad waits.
        if (m_previousProgress < goal && event->bestScore >= goal)
            return true;
    }
    return false;
}

void MainMenu::PrepareReturningPage(GameContext& game)
{
    ComponentSwipie* swipie = EventsSwipie();
    if (swipie == nullptr)
        return;
    int index = -1;
    const DailyEvent* event = ReturningEvent(game, index);
    // The null test comes first because the index is -1 when no rung was found.
    ComponentSwipiePage* page = event != nullptr && index < swipie->GetNumPages() ? swipie->GetPage(index) : nullptr;
    if (page != nullptr)
    {
        // A medal the run crossed pops only once the menu shows it: until then it stays unlit.
        const std::pair<const char*, int> medals[] = {
            {"bronzeEarned", event->bronzeGoal}, {"silverEarned", event->silverGoal}, {"goldEarned", event->goldGoal}};
        for (const auto& [animation, goal] : medals)
        {
            if (m_previousProgress < goal && event->bestScore >= goal)
                page->AnimationJumpTo(AsciiString(animation), 0.0f, true);
        }
    }
    // Done whether or not a rung was returned from.
    if (swipie->GetNumPages() > 0)
        SetUpTutorialState();
}

void MainMenu::CheckForPopups()
{
    // The tie-in's announcement comes alone; the rest wait for the next show.
    if (GameGetAttr("WraithwardenPack1Available") == 1)
    {
        // This early way out clears the flag as well, so the next show is not taken for one that
        // follows a run.
        m_showFollowsRun = false;
        ShowContentAvailable();
        return;
    }
    Tutorial* tutorial = Singleton<Tutorial>::Create();
    DailyEventManager* ladder = MainMenuEventsLadder();
    if (ladder != nullptr && ladder->GetPendingRetentionGems() > 0)
    {
        // The text is filled in before the step is shown, and the gems are cleared after it, so
        // the same amount is announced once.
        tutorial->m_replaceStrings[0] = std::to_string(ladder->GetPendingRetentionGems());
        tutorial->ShowStep("tut_retention");
        ladder->ClearPendingRetentionGems();
    }
    if (ladder != nullptr)
    {
        const int held = InternalDatabase::GetCoglingCount();
        const int hidden = InternalDatabase::GetMaxCoglings();
        Component* menu = m_menuPath.get();
        // The first cogling moves droidState from 0 to 1 and saves it, which keeps this step from
        // being shown again.
        if (held == 1 && GameGetAttr("droidState") == 0)
        {
            if (menu != nullptr)
                menu->PlayAnimation(AsciiString("DroidSparkles"), true);
            tutorial->ShowStep("cogling_tutorial_start");
            GameSetAttr("droidState", 1);
            GameSaveAttribute("droidState");
        }
        // The test for more than 0 keeps an empty count equal to an empty maximum from passing as
        // a full set. The state is read again here, so with a maximum of 1 both steps can come in
        // the same show.
        if (held > 0 && held == hidden && GameGetAttr("droidState") == 1)
        {
            if (menu != nullptr)
                menu->PlayAnimation(AsciiString("DroidSparkles"), true);
            tutorial->ShowStep("cogling_tutorial_end");
        }
    }
    ComponentSwipie* swipie = EventsSwipie();
    // A replay reopened the play screen over the menu: a lesson lighting the menu's event pages
    // would dim its PLAY beneath the blackout and leave nothing to tap.
    if (menuLessons && swipie != nullptr && swipie->GetNumPages() > 0 && NoDialogShowing() && !IsPlayScreenOpen())
    {
        // The lesson reads whether this show followed a run through the menu.
        tutorial->DoTutorialMainScreen(m_medalTier, m_medalAwarded, false);
    }
    m_showFollowsRun = false;
    if (m_pendingPowerUpPrompts.any())
    {
        // The second bit stands for the bubble. With both bits set the value is 3, 3 & 2 is not 0,
        // and the bubble is offered; the magnet's request is then dropped by the reset.
        if (Singleton<StoreManager>::Exists())
            Singleton<StoreManager>::instance->ShowPurchasePowerupPrompt((m_pendingPowerUpPrompts.to_ulong() & 2u) != 0 ? "bubble" : "magnet");
        m_pendingPowerUpPrompts.reset();
    }
}

void MainMenu::ShowContentAvailable()
{
    m_contentPath.ForceRefresh();
    Component* popup = m_contentPath.get();
    // Without its screen the announcement is kept for a show that has it.
    if (popup == nullptr || popup->IsEnabled())
        return;
    m_contentShowMe = false;
    popup->SetEnabled(true);
    // The move from 1 to 2 ends the announcement: CheckForPopups and NativeAdHeldBack stop
    // matching it, and SetUpTutorialState takes values above 1 as announced.
    GameSetAttr("WraithwardenPack1Available", 2);
    GameSaveGame(false);
}

void MainMenu::SetUpTutorialState()
{
    if (!Tutorial::REVEAL_TUTORIAL_BUTTONS)
        return;
    Component* menu = m_menuPath.get();
    if (menu == nullptr)
        return;
    const int latest = GameHighestUnlockedLevel();
    // The animations serve as switches: the last frame when the condition holds, the first frame
    // when it does not, with nothing played in between.
    const auto place = [menu](const char* animation, bool atEnd)
    {
        if (atEnd)
            menu->AnimationJumpToEnd(AsciiString(animation), true);
        else
            menu->AnimationJumpTo(AsciiString(animation), 0.0f, true);
    };
    // A return from a run asks for one level more. With the latest level at 2, an ordinary show
    // puts the first two animations at their end, while a return still holds them at their start.
    const int threshold = m_returnedFromRun ? 3 : 2;
    place("Tutorial1", latest >= threshold);
    place("Tutorial2", latest >= threshold);
    place("Tutorial3", latest > 3);
    // At its end only while the pack has been announced and the player does not own it.
    place("Tutorial4", GameGetAttr("WraithwardenPack1Available") > 1 && !GameHasInventoryItem("WraithwardenPack1"));
}

void MainMenu::TutorialUnlockArmor()
{
    ComponentSwipie* swipie = EventsSwipie();
    if (swipie == nullptr || swipie->GetNumPages() <= 0)
        return;
    // The armour's prize is taken to be on the last page.
    if (ComponentSwipiePage* last = swipie->GetPage(swipie->GetNumPages() - 1))
        last->PlayAnimation(AsciiString("UnlockReward"), true);
}

// Plays a bronze medal and the prize behind it on the last two pages, with the same unlock delay
// as AwardMedals. The ladder's scores and locks are not touched.
void MainMenu::DebugOnTest()
{
    ComponentSwipie* swipie = EventsSwipie();
    const int pages = swipie != nullptr ? swipie->GetNumPages() : 0;
    if (pages < 2)
        return;
    TargetPage(*swipie, pages - 2);
    ComponentSwipiePage* earned = swipie->GetPage(pages - 2);
    ComponentSwipiePage* prize = swipie->GetPage(pages - 1);
    Component* button = earned != nullptr ? earned->GetComponent(AsciiString("@EventButton")) : nullptr;
    if (button != nullptr)
        button->AnimationScrubToZero(true);
    if (prize != nullptr)
        prize->PlayAnimation(AsciiString("RewardSetup"), true);
    if (button != nullptr)
        button->PlayAnimation(AsciiString("bronzeEarned"), true);
    if (prize != nullptr)
        prize->PlayAnimationDelayed(AsciiString("UnlockReward"), c_unlockDelayMillis, true);
}

// Switches one rung between unlocked and locked, the rung's index being the caller's comment.
void MainMenu::DebugOnUnlockEvent(Component* caller)
{
    DailyEventManager* ladder = MainMenuEventsLadder();
    if (caller == nullptr || ladder == nullptr)
        return;
    const std::string comment = CommentOf(*caller);
    char* end = nullptr;
    const long index = std::strtol(comment.c_str(), &end, 10);
    // The whole comment must be a number: "3" passes, "3x" stops at the x and is refused. Empty
    // text needs its own test, as strtol leaves the end on the terminator there too. A number too
    // large for a long is clamped and then fails the range test.
    if (comment.empty() || *end != '\0' || index < 0 || index >= static_cast<long>(ladder->GetEvents().size()))
    {
        PlatformLog(("Main menu: no event has the index \"" + comment + "\"").c_str());
        return;
    }
    const DailyEvent& entry = ladder->GetEvents()[static_cast<size_t>(index)];
    // The score decides the direction, not the locked flag: below bronze the rung is unlocked,
    // otherwise it is locked.
    if (entry.bestScore < entry.bronzeGoal)
        ladder->DebugUnlockEvent(static_cast<int>(index));
    else
        ladder->DebugLockEvent(static_cast<int>(index));
}

namespace
{
bool RewardIsArmour()
{
    const Json::Value& data = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Globals"))->GetData();
    // Reading through const references adds nothing to the data, and a missing "Reward" or "Image"
    // gives a null value, which fails the string test.
    const Json::Value& image = data["Reward"]["Image"];
    return image.isString() && image.asString() == "armour.png";
}
} // namespace

void MainMenu::OnRewardStingerFinished()
{
    if (!RewardIsArmour())
        return;
    ComponentSwipie* swipie = EventsSwipie();
    // A missing Swipie gives -1, which also keeps the next line from using the null pointer.
    const int current = swipie != nullptr ? swipie->GetCurrentPage() : -1;
    if (ComponentSwipiePage* page = current >= 0 ? swipie->GetPage(current) : nullptr)
        page->PlayAnimation(AsciiString("UnlockRewardFinish"), true);
}

void MainMenu::OnRewardUnlockedFinished()
{
    DailyEventManager* ladder = MainMenuEventsLadder();
    if (!RewardIsArmour() || ladder == nullptr)
        return;
    if (DailyEvent* armour = ladder->GetArmourEvent())
    {
        // Reaching the bronze goal makes the armour count as earned: ScrollToLatestEvent stops
        // showing its lesson, and the score test for the unlocked prize look in RefreshEventPages
        // passes.
        armour->bestScore = armour->bronzeGoal;
        ladder->SaveEventProgress(*armour, false);
    }
    Singleton<Tutorial>::Create()->ShowStep("tutorial_armor_unlocked");
}
