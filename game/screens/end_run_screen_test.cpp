/*
 * Drives the end screen's handle as scripts and frames would: a fixture binds a bare screen to the
 * handle that comes with a Level, fires code triggers by name, steps time by hand and reads the
 * outcome from data sources, balances and the level. Advertisements answer when a test calls the
 * stored completion, so the states in between can be checked. Time moves on separate clocks: Run
 * steps the UI frame, Update(game) the shard conversion and Action::UpdateAll the gem flights.
 * Balances and advertisement readiness are set before Show where a test depends on them, because
 * binding normally writes the displayed coins and the offers.
 */
#include "game/screens/end_run_screen.h"

#include "engine/audio/sound_manager.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/core/game_core_test_support.h"
#include "game/core/settings.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/game_economy.h"
#include "game/economy/rewarded_ad_manager.h"
#include "game/run/level.h"
#include "game/screens/action.h"
#include "game/screens/game_screens.h"
#include "game/screens/screens_test_support.h"
#include "game/screens/tutorial.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// Advertisements that are always ready and answer only when the test says so.
class RecordingAds : public RewardedAdManager
{
public:
    // Any placement name other than "REVIVE" counts as not ready, so an offer made under another
    // name would not appear.
    bool IsPlacementReady(const std::string& placement) const override { return ready && placement == "REVIVE"; }
    // Keeps the completion without running it, which leaves the advertisement "playing" until a
    // test calls pending. The stored function is not cleared by a call, so one answer can be
    // delivered twice; a second show would replace it.
    void ShowPlacement(const std::string& placement, std::function<void(bool)> completion) override
    {
        shown.push_back(placement);
        pending = std::move(completion);
    }
    void PreparePlacement(const std::string& placement) override { prepared.push_back(placement); }

    bool ready = true;
    std::vector<std::string> shown;
    std::vector<std::string> prepared;
    std::function<void(bool)> pending;
};

// Walks a data source down a path of keys without changing it. A key that is absent, or a step
// into something that is not an object, gives the null value, which reads as 0, false or an empty
// string. The reference points into live data, so read it before the next write.
const Json::Value& Value(const char* source, std::initializer_list<const char*> path)
{
    const Json::Value* node = &Lattice::DataSourceManager::GetInstance().GetSource(AsciiString(source))->GetData();
    // The node is const, so the lookup uses the const operator, which does not insert an absent
    // key.
    for (const char* key : path)
        node = node->isObject() ? &(*node)[key] : &Json::Value::nullSingleton();
    return *node;
}

// The game with the level a test makes as its run's level.
class LevelGame : public GameCoreTest::TestGameContext
{
public:
    // Keeps a bare pointer and does not own the level: pass null again before the level is
    // destroyed.
    void SetLevel(Level* level) { m_level = level; }
};

// The end screen of a level over the running interface, with the components its code looks for,
// a player with a bank, the ladder, and the game's screens installed as the program installs them.
class EndRunScreenFixture : public ScreensTest::ScreensFixture
{
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        m_priorAds = Singleton<RewardedAdManager>::instance;
        Singleton<RewardedAdManager>::instance = &ads;
        // No advertisement by default; a test that wants the offer sets this to true before Show.
        ads.ready = false;
        SetGameScreens(&screens);
        level = std::make_unique<Level>();
        // Well past the first events, whose players get no revive offer.
        ladder.Unlock(9);
        // Ten shards make a gem, so the 25 shards of the shard tests give two gems and leave five.
        Settings::SPAWN_GEM_SHARDS = 10.0f;
        game.m_fixedStep = 0.016f;
        // A volume that is neither silence nor full, so a test can tell the saved volume put back
        // from a plain reset to 1.
        SoundManagerPAM::GetInstance().SetMusicVolume(0.75f);
    }
    // Undoes SetUp from the inside out: running actions go before the screen they move, the screen
    // is unloaded while its level still exists, and the level goes before the interface and the
    // advertisements are taken away. The volume is reset because the sound manager outlives the
    // fixture.
    void TearDown() override
    {
        Action::ClearAll();
        if (EndRunScreen* handle = Handle())
            handle->Unload();
        level.reset();
        SetGameScreens(nullptr);
        Singleton<RewardedAdManager>::instance = m_priorAds;
        SoundManagerPAM::GetInstance().SetMusicVolume(1.0f);
        ScreensFixture::TearDown();
    }

    EndRunScreen* Handle() const { return screens.GetEndRunScreen(); }

    // The screen component, made as its file makes it and bound to the level's handle.
    void Show()
    {
        // Builds just the components the handle looks up by path. NoButton sits under its anchor,
        // so hiding the anchor hides the button too.
        screen = LoadScreen("ComponentScreen", "EndScreen",
                            [this](ComponentScreenWidget& s)
                            {
                                Component* anchor = manager.CreateComponent(&s, AsciiString("ComponentVisual"),
                                                                            AsciiString("NoButtonAnchor"));
                                manager.CreateComponent(anchor, AsciiString("ComponentVisual"), AsciiString("NoButton"));
                                popup = manager.CreateComponent(&s, AsciiString("ComponentVisual"),
                                                                AsciiString("MedalAwardPopup"));
                                // Starts closed: an enabled medal pop-up would hold the countdown
                                // in every test.
                                popup->SetEnabled(false);
                                for (const char* id : {"CreatedGem1", "CreatedGem2", "CreatedGemAnchor", "GemText",
                                                       "CloseButton2"})
                                    manager.CreateComponent(&s, AsciiString("ComponentVisual"), AsciiString(id));
                            });
        ASSERT_NE(screen, nullptr);
        screen->SetEnabled(true);
        // Loading may already have bound the screen. Binding it a second time is avoided because
        // coins, offers and late advertisement answers are tracked per binding.
        if (Handle()->GetScreenPtr() != screen)
            Handle()->SetScreenPtr(screen);
        ASSERT_EQ(Handle()->GetScreenPtr(), screen);
    }
    // Counts the firings of one of the screen's code triggers.
    int& Count(const char* trigger)
    {
        // References into a std::map survive later insertions, so the returned count stays valid.
        // Asking for the same trigger again returns the same count without resetting it.
        int& count = counts[trigger];
        ComponentTrigger* t = Handle()->GetCodeTrigger(AsciiString(trigger));
        // The delegate holds the closure's address. A deque does not move its elements on
        // push_back, as a vector could, so earlier delegates keep pointing at live closures.
        closures.push_back([&count](ComponentTrigger*, Component*) { ++count; });
        t->GetOnFiredEvent().Add(ComponentTrigger::FiredByEvent::DelegateType(
            &closures.back(), &std::function<void(ComponentTrigger*, Component*)>::operator()));
        return count;
    }
    // Goes through the trigger rather than calling the handler, so the wiring from trigger name to
    // handler is tested as well.
    void Fire(const char* trigger) { Handle()->InvokeCodeTrigger(AsciiString(trigger)); }
    // Seconds of UI frames, each the game's step long.
    void Run(float seconds)
    {
        // Rounds up to whole frames: Run(1.0f) makes 63 frames of 0.016 s, or 1.008 s, which is
        // why checks on elapsed time allow a tolerance.
        for (float t = 0.0f; t < seconds; t += game.m_fixedStep)
            Handle()->Update(game.m_fixedStep);
    }

    EconomyTest::TestPlayer player;
    EconomyTest::TestLadder ladder;
    LevelGame game;
    RecordingAds ads;
    ScreensInterface screens;
    std::unique_ptr<Level> level;
    // This pointer and popup belong to the latest Show and are not cleared by Unload, so call Show
    // again before using them after one.
    ComponentScreenWidget* screen = nullptr;
    Component* popup = nullptr;
    std::map<std::string, int> counts;
    std::deque<std::function<void(ComponentTrigger*, Component*)>> closures;

private:
    RewardedAdManager* m_priorAds = nullptr;
};

// The first revive costs 5 gems. The verdict is 0 from exactly 5 upwards, and the display then
// shows the balance less the price: 1005 - 5 gives "1,000". With 4 gems the verdict is 1 and the
// display is not touched, which the "unchanged" marker proves.
TEST_F(EndRunScreenFixture, GemsAtTheExactPriceReviveAndOneFewerDoNot)
{
    Show();
    struct Case
    {
        int gems;
        unsigned verdict;
        const char* shown; // null: left as it was
    };
    for (const Case& c : {Case{5, 0, "0"}, Case{4, 1, nullptr}, Case{1005, 0, "1,000"}})
    {
        SCOPED_TRACE(c.gems);
        player.SetBalances(0, c.gems, 0);
        Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Globals"))->GetModifier()["Currency"]["Gems"] =
            Json::Value("unchanged");
        EXPECT_EQ(Handle()->IfHasGems(nullptr), c.verdict);
        EXPECT_EQ(Value("Globals", {"Currency", "Gems"}).asString(), c.shown != nullptr ? c.shown : "unchanged");
    }
}

// All three deaths use one level, so its revive count carries over and doubles the price: 5, 10,
// 20. The advertisement is offered while that count is still 0.
TEST_F(EndRunScreenFixture, EachDeathOffersTheDoubledPriceAndOnlyTheFirstAnAdvertisement)
{
    ads.ready = true;
    const struct
    {
        int cost;
        bool advertisement;
        unsigned revived;
    } deaths[] = {{5, true, 1}, {10, false, 0}, {20, false, 0}};
    for (const auto& death : deaths)
    {
        SCOPED_TRACE(death.cost);
        Show();
        EXPECT_EQ(Value("InGame", {"ReviveCost"}).asInt(), death.cost);
        EXPECT_EQ(Value("InGame", {"AllowAdRevive"}).asBool(), death.advertisement);
        EXPECT_FLOAT_EQ(Handle()->GetReviveTimeLeft(), 10.0f);
        // "IfPlayerRevived" answers 0 (its commands run) once the hero has revived in this run.
        EXPECT_EQ(Handle()->IfPlayerRevived(nullptr), death.revived);
        // The bank holds exactly the price, so a balance of 0 afterwards shows that the whole
        // price was taken, no more and no less.
        player.SetBalances(0, death.cost, 0);
        Fire("YesButtonPressed");
        EXPECT_EQ(GameGetBalance(1), 0);
        GameCore::Internal::FlushEntityDeleteQueue();
    }
    EXPECT_EQ(level->GetReviveCount(), 3);
}

// The arc is -36 degrees for each second left, so 1.5 s gives -54. At 0.01 s the result is -0.36,
// which falls to 0 as a whole number and is reported as 360, the used-up ring.
TEST_F(EndRunScreenFixture, TheRingCountsDownOnTheGameStepAndClosesOnce)
{
    const struct
    {
        float left;
        int degrees;
    } arcs[] = {{10.0f, -360}, {5.0f, -180}, {1.5f, -54}, {0.01f, 360}, {0.0f, 360}};
    for (const auto& arc : arcs)
        EXPECT_EQ(EndRunScreen::ReviveArc(arc.left), arc.degrees) << arc.left;

    Show();
    int& closed = Count("ReviveClosed");
    Run(1.0f);
    EXPECT_FLOAT_EQ(Handle()->GetReviveTimeLeft(), 10.0f) << "the ring waits for its start";
    EXPECT_EQ(Value("Globals", {"Timers", "Revive"}).asInt(), 0);
    Fire("StartReviveTimer");
    // 313 frames make 5.008 s, leaving 4.992 s and an arc of about -179.7 degrees, hence the
    // tolerance of one degree.
    Run(5.0f);
    EXPECT_NEAR(Handle()->GetReviveTimeLeft(), 5.0f, 0.02f);
    EXPECT_NEAR(Value("Globals", {"Timers", "Revive"}).asInt(), -180, 1);
    // Takes the total past ten seconds, so the countdown ends within this stretch.
    Run(6.0f);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Value("Globals", {"Timers", "Revive"}).asInt(), 360);
    Run(3.0f);
    EXPECT_EQ(closed, 1) << "the ring stays at 0 but closes only once";
}

// Both limits belong to the slower beat: exactly 7 s still gives 0.9 and exactly 2 s still gives
// 0.5; the period changes just below them.
TEST_F(EndRunScreenFixture, TheHeartbeatQuickensAsTheTimeRunsOut)
{
    const struct
    {
        float left;
        float period;
    } periods[] = {{10.0f, 0.9f}, {7.0f, 0.9f}, {6.99f, 0.5f}, {2.0f, 0.5f}, {1.99f, 0.4f}, {1.5f, 0.4f}};
    for (const auto& p : periods)
        EXPECT_FLOAT_EQ(EndRunScreen::HeartbeatPeriod(p.left), p.period) << p.left;

    Show();
    int& beats = Count("heartbeat");
    // Lets the beat settle before counting starts. The countdown has not been started, so the time
    // left stays at 10 s and the period at 0.9 s: nine seconds hold about ten beats.
    Run(0.5f);
    beats = 0;
    Run(9.0f);
    EXPECT_NEAR(beats, 10, 1) << "every 0.9 s while more than 7 s are left";
    // Stopping the timer silences the heartbeat too, even though the countdown was not running.
    Fire("StopReviveTimer");
    beats = 0;
    Run(3.0f);
    EXPECT_EQ(beats, 0);
}

// Starting the timer under an open pop-up is remembered but takes no time off; the count begins
// once the pop-up has closed. The second pass lowers the ladder to 1, where closing the pop-up
// also fires the run's end.
TEST_F(EndRunScreenFixture, TheMedalPopUpHoldsTheCountUntilItCloses)
{
    for (int highest : {9, 1})
    {
        SCOPED_TRACE(highest);
        ladder.Unlock(highest);
        Show();
        // The count carries over between passes. It is still 0 after the first, so the 1 expected
        // in the second comes from that pass alone.
        int& ended = Count("ClassicRunEnd");
        popup->SetEnabled(true);
        Fire("StartReviveTimer");
        Run(3.0f);
        EXPECT_FLOAT_EQ(Handle()->GetReviveTimeLeft(), 10.0f);
        EXPECT_EQ(Value("Globals", {"Timers", "Revive"}).asInt(), 0);
        EXPECT_TRUE(Handle()->IsAwaitingMedalPopup());
        popup->SetEnabled(false);
        Run(1.0f);
        EXPECT_FALSE(Handle()->IsAwaitingMedalPopup());
        EXPECT_LT(Handle()->GetReviveTimeLeft(), 10.0f);
        // Players still in the first events get no revive offer: the run's end comes at once.
        EXPECT_EQ(ended, highest < 2 ? 1 : 0);
        Handle()->Unload();
        GameCore::Internal::FlushEntityDeleteQueue();
    }
}

class ShardFixture : public EndRunScreenFixture
{
protected:
    // Conversion needs both the running "Free Gems" event and a run marked as an event run. The
    // base SetUp goes first because it sets the ladder and the shards per gem.
    void SetUp() override
    {
        EndRunScreenFixture::SetUp();
        EconomyTest::TestLadder::Event event;
        event.name = "Free Gems";
        ladder.Start(event, 9);
        game.SetEventRun(true);
        GameSetShards(25);
        GameSetAttr("gemsCreated", 0);
    }
    // Run frames of the run until the second gem has been made.
    void ConvertTwoGems()
    {
        Fire("ConvertShards");
        ASSERT_TRUE(Handle()->IsConvertingShards());
        // Steps the run's update, not the UI's, and stops after 1000 frames if the conversion does
        // not end. Actions are not advanced here, so on return the last gem is made but still in
        // flight.
        for (int frame = 0; frame < 1000 && Handle()->IsConvertingShards(); ++frame)
            Handle()->Update(game);
    }
};

// Two gems use 20 of the 25 shards and the other 5 stay in the bank, uncounted, so the shard
// counter ends at 0. Balance 1 holds gems and balance 2 shards; both are right before the last gem
// has landed.
TEST_F(ShardFixture, TwentyFiveShardsMakeTwoGemsBankedAsTheyAreMade)
{
    Show();
    EXPECT_EQ(Handle()->IfConvertShards(nullptr), 0u);
    EXPECT_FALSE(screens.IsComponentEnabled(".EndScreen@NoButtonAnchor")) << "hidden until the gems are made";
    ConvertTwoGems();
    EXPECT_EQ(GameGetBalance(1), 2);
    EXPECT_EQ(GameGetBalance(2), 5);
    EXPECT_EQ(GameGetAttr("shardsCollected"), 5);
    EXPECT_EQ(GameGetAttr("gemsCreated"), 2);
    EXPECT_EQ(Handle()->GetShardCounter(), 0);
    // The last gem's landing brings the buttons back.
    EXPECT_FALSE(screens.IsComponentEnabled(".EndScreen@NoButtonAnchor"));
    // 1.6 s of action time, enough for the last flight to end.
    for (int step = 0; step < 100; ++step)
        Action::UpdateAll(0.016f);
    EXPECT_TRUE(screens.IsComponentEnabled(".EndScreen@NoButtonAnchor"));
}

TEST_F(ShardFixture, LeavingWhileAGemFliesKeepsIt)
{
    Show();
    ConvertTwoGems();
    // The run is left before the second gem lands: its flight ends with the screen.
    Handle()->Unload();
    GameCore::Internal::FlushEntityDeleteQueue();
    // Moves the actions on after the screen's components are deleted: whatever is left of the
    // flight must neither touch them nor change the bank.
    for (int step = 0; step < 100; ++step)
        Action::UpdateAll(0.016f);
    EXPECT_EQ(GameGetBalance(1), 2);
    EXPECT_EQ(GameGetAttr("shardsCollected"), 5);
}

TEST_F(ShardFixture, OutsideTheFreeGemsEventNothingConverts)
{
    // The event still runs on the ladder and the shards are there; the run itself is just not an
    // event run. The trigger is fired even though the verdict was 1, because the handler has to
    // refuse by itself.
    game.SetEventRun(false);
    Show();
    EXPECT_EQ(Handle()->IfConvertShards(nullptr), 1u);
    Fire("ConvertShards");
    EXPECT_FALSE(Handle()->IsConvertingShards());
    EXPECT_TRUE(screens.IsComponentEnabled(".EndScreen@NoButtonAnchor"));
}

// The bank already includes the run's 40 coins, so the screen first shows 100 - 40 = 60 and then
// 100 once they are collected. After 1000 more coins, a new binding shows 1,060 and may collect
// again.
TEST_F(EndRunScreenFixture, CoinsAreCollectedOnceABinding)
{
    player.SetBalances(100, 0, 0);
    game.runRecords.bankedCoins = 40;
    for (int binding = 0; binding < 2; ++binding)
    {
        Show();
        // The run's coins, banked at the death, are shown only once collected.
        EXPECT_EQ(Value("Globals", {"Currency", "Coins"}).asString(), binding == 0 ? "60" : "1,060");
        Fire("CollectCoin");
        EXPECT_EQ(Value("Globals", {"Currency", "Coins"}).asString(), binding == 0 ? "100" : "1,100");
        // The second firing in the binding leaves the total alone.
        Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Globals"))->GetModifier()["Currency"]["Coins"] =
            Json::Value("rolled");
        Fire("CollectCoin");
        EXPECT_EQ(Value("Globals", {"Currency", "Coins"}).asString(), "rolled");
        player.Give("coins", 1000);
        Handle()->Unload();
        GameCore::Internal::FlushEntityDeleteQueue();
    }
}

// Built ahead of the run, the screen binds long before the death: the balance without the run's
// coins and the revive's price are the death's, written once as it shows, not when it binds.
TEST_F(EndRunScreenFixture, AScreenBuiltAheadShowsWhatTheDeathLeft)
{
    player.SetBalances(100, 0, 0);
    Lattice::DataSourceManager& sources = Lattice::DataSourceManager::GetInstance();
    sources.GetSource(AsciiString("Globals"))->GetModifier()["Currency"]["Coins"] = Json::Value("unset");
    sources.GetSource(AsciiString("InGame"))->GetModifier()["ReviveCost"] = Json::Value("unset");
    // Marks the screen as built ahead, so the binding inside Show writes nothing and the death's
    // work waits for BeforeShow. In the other tests Show alone does both.
    Handle()->Prepare();
    Show();
    EXPECT_EQ(Value("Globals", {"Currency", "Coins"}).asString(), "unset");
    EXPECT_EQ(Value("InGame", {"ReviveCost"}).asString(), "unset");

    // Set after the binding on purpose: a balance worked out at bind time would have missed these
    // coins and read 100 instead of 60.
    game.runRecords.bankedCoins = 40;
    Handle()->BeforeShow();
    EXPECT_EQ(Value("Globals", {"Currency", "Coins"}).asString(), "60");
    EXPECT_EQ(Value("InGame", {"ReviveCost"}).asInt(), 5);
    EXPECT_FLOAT_EQ(Handle()->GetReviveTimeLeft(), 10.0f);
    Fire("CollectCoin");
    // Once: a second show of the same binding leaves the collected total alone.
    Handle()->BeforeShow();
    EXPECT_EQ(Value("Globals", {"Currency", "Coins"}).asString(), "100");
}

TEST_F(EndRunScreenFixture, AWatchedAdvertisementRevivesAfterItsThanks)
{
    ads.ready = true;
    std::vector<std::string> steps;
    // This presenter closes the step at once, so the revive happens inside the call to
    // pending(true).
    Handle()->SetStepPresenter(
        [&steps](const char* step, std::function<void()> closed)
        {
            steps.push_back(step);
            closed();
        });
    Show();
    Fire("StartReviveTimer");
    Fire("AdRevivePressed");
    ASSERT_EQ(ads.shown, std::vector<std::string>{"REVIVE"});
    EXPECT_TRUE(level->IsReviveAdvertPlaying());
    EXPECT_FLOAT_EQ(SoundManagerPAM::GetInstance().GetMusicVolume(), 0.0f);
    EXPECT_FALSE(Handle()->IsReviveTimerRunning());
    Fire("AdRevivePressed");
    EXPECT_EQ(ads.shown.size(), 1u) << "one advertisement at a time";
    ads.pending(true);
    EXPECT_EQ(steps, std::vector<std::string>{"thanks_video"});
    EXPECT_EQ(level->GetReviveCount(), 1);
    // The next advertisement is readied as soon as this one has answered.
    EXPECT_EQ(ads.prepared, std::vector<std::string>{"REVIVE"});
    EXPECT_FALSE(level->IsReviveAdvertPlaying());
    EXPECT_FLOAT_EQ(SoundManagerPAM::GetInstance().GetMusicVolume(), 0.75f);
}

TEST_F(EndRunScreenFixture, TheTutorialsThanksRevivesThroughTheLevelOnceClosed)
{
    Tutorial* tutorial = Singleton<Tutorial>::Create();
    tutorial->Initialise();
    game.SetLevel(level.get());
    ads.ready = true;
    Show();
    Fire("StartReviveTimer");
    Fire("AdRevivePressed");
    ads.pending(true);
    ASSERT_NE(tutorial->GetCurrentStep(), nullptr);
    EXPECT_EQ(tutorial->GetCurrentStep()->m_name, "thanks_video");
    EXPECT_EQ(level->GetReviveCount(), 0) << "the hero waits for the player to close the thanks";
    // Its OK: the step's Yes, then the dialog goes.
    const std::function<void()> ok = tutorial->GetCurrentStep()->m_onYes;
    ok();
    tutorial->HideTutorial();
    EXPECT_EQ(level->GetReviveCount(), 1);
    EXPECT_EQ(game.GetPauseStep(), GameContext::PauseResumeCountdown) << "the run resumes with its countdown";
    // The game keeps a bare pointer, so it is cleared before the fixture destroys the level.
    game.SetLevel(nullptr);
    Singleton<Tutorial>::Destroy();
}

TEST_F(EndRunScreenFixture, ASkippedAdvertisementLeavesTheCountdownRunning)
{
    ads.ready = true;
    Show();
    Fire("StartReviveTimer");
    Run(2.0f);
    // About 8 s; the same value must still be there after a second of frames under the
    // advertisement.
    const float left = Handle()->GetReviveTimeLeft();
    Fire("AdRevivePressed");
    Run(1.0f);
    EXPECT_FLOAT_EQ(Handle()->GetReviveTimeLeft(), left) << "the advertisement holds the ring";
    // An unwatched advertisement withdraws the offer but gives back the countdown and the music,
    // so the player can still pay with gems.
    ads.pending(false);
    EXPECT_FALSE(Value("InGame", {"AllowAdRevive"}).asBool());
    EXPECT_TRUE(Handle()->IsReviveTimerRunning());
    EXPECT_EQ(level->GetReviveCount(), 0);
    EXPECT_FALSE(level->IsReviveAdvertPlaying());
    EXPECT_FLOAT_EQ(SoundManagerPAM::GetInstance().GetMusicVolume(), 0.75f);
    // The offer is gone for this death.
    Fire("AdRevivePressed");
    EXPECT_EQ(ads.shown.size(), 1u);
}

TEST_F(EndRunScreenFixture, AnAdvertisementThatNeverAnswersIsLetGoWithTheScreen)
{
    ads.ready = true;
    Show();
    Fire("AdRevivePressed");
    ASSERT_TRUE(level->IsReviveAdvertPlaying());
    // Unloading has to end the advertisement state itself, since no answer has come: the level's
    // flag, the silenced music and the offer.
    Handle()->Unload();
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_FALSE(level->IsReviveAdvertPlaying());
    EXPECT_FLOAT_EQ(SoundManagerPAM::GetInstance().GetMusicVolume(), 0.75f);
    EXPECT_FALSE(Value("InGame", {"AllowAdRevive"}).asBool());
    // A late answer only readies the next advertisement: no revive, the volume left alone.
    SoundManagerPAM::GetInstance().SetMusicVolume(0.5f);
    ads.pending(true);
    EXPECT_EQ(level->GetReviveCount(), 0);
    EXPECT_EQ(ads.prepared, std::vector<std::string>{"REVIVE"});
    EXPECT_FLOAT_EQ(SoundManagerPAM::GetInstance().GetMusicVolume(), 0.5f);
    // And even after the next death's screen has bound.
    Show();
    // The same old completion is called again, now with a new screen bound. Had it been taken as
    // this binding's answer, false would have withdrawn the offer, which stands because no revive
    // has been used yet.
    ads.pending(false);
    EXPECT_TRUE(Value("InGame", {"AllowAdRevive"}).asBool());
    EXPECT_EQ(ads.prepared.size(), 2u);
}

TEST_F(EndRunScreenFixture, WithoutAdMediationNoAdvertisementIsOffered)
{
    // The plain base manager, which reports no placement as ready, takes the place of the
    // recording one.
    RewardedAdManager stand_in;
    Singleton<RewardedAdManager>::instance = &stand_in;
    Show();
    EXPECT_FALSE(Value("InGame", {"AllowAdRevive"}).asBool());
    Fire("AdRevivePressed");
    EXPECT_FALSE(level->IsReviveAdvertPlaying());
    // The local manager ends with this test, so the singleton is pointed back at the fixture's
    // before TearDown unloads the screen.
    Singleton<RewardedAdManager>::instance = &ads;
}
} // namespace
