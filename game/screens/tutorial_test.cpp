// The tutorial's steps over a "Tutorial" screen made as its file makes it: the queue, the hero's
// pop-up and its chains, the dialog's forms, the highlight above the blackout, and what a broken
// steps file leaves of it.

#include "game/screens/tutorial.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/property_map_entry.h"
#include "engine/ui/widgets/component_button.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/component_text.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/screens/components/component_button_push.h"
#include "game/screens/game_screens.h"
#include "game/screens/screens_test_support.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// What the fixture's translator knows; any other key comes back as "*" and the key.
// "TuteHighlightPlay" is left out so that it counts as having no text, and "tutorial_sprint1"
// holds "[STR0]" twice to show that just the first is replaced.
const std::map<std::string, std::string> c_strings = {
    {"Connecting", "Connecting..."},
    {"ConnectionError", "No connection"},
    {"ConnectionErrorDesc", "Check your connection."},
    {"MedalQuit", "Quit?"},
    {"MedalQuitDesc", "You lose the medal."},
    {"BuyWeaponTitle", "Buy the [STR0]?"},
    {"BuyWeapon", "For [STR2] coins"},
    {"thanks_video", "Thanks for watching!"},
    {"tutorial_events", "Events change daily."},
    {"tutorial_gems", "Gems are rare."},
    {"tutorial_gems2", "Earn gems with medals."},
    {"tutorial_levelup", "Level me up!"},
    {"tutorial_sprint1", "[STR0] and [STR0] again, [TUT_DIST_GOAL] metres"},
    {"AccountUpdate", "Updated"},
};

// The screen's parts by id, made the way the shipped file nests them.
class TutorialFixture : public ScreensTest::ScreensFixture
{
protected:
    // Builds the screen but leaves Initialise to each test, because MountSteps has to put its file
    // in place before the steps are read.
    void SetUp() override
    {
        ScreensFixture::SetUp();
        screen = LoadScreen("ComponentScreen", "Tutorial",
                            [this](ComponentScreenWidget& s)
                            {
                                Component* dialog = Make(&s, "ComponentVisual", "Dialog");
                                // Dialog, pop-up, blackout, box and recesses start disabled, so
                                // finding one enabled later proves that a step opened it.
                                dialog->SetEnabled(false);
                                // The pop-up lies under "Dialog" but beside "Root": a hero step
                                // needs the dialog enabled, yet not the box.
                                Component* popup = Make(dialog, "ComponentVisual", "RufusPopup");
                                popup->SetEnabled(false);
                                Make(popup, "ComponentQuad", "Barrier");
                                Make(dialog, "ComponentQuad", "Blackout")->SetEnabled(false);
                                Component* box = Make(dialog, "ComponentQuad", "Root");
                                box->SetEnabled(false);
                                Make(box, "ComponentText", "Title");
                                Make(box, "ComponentText", "Text");
                                Component* parts = Make(box, "ComponentVisual", "ImageParts");
                                parts->SetEnabled(false);
                                Make(parts, "ComponentTexture", "glow");
                                Make(parts, "ComponentTexture", "Image");
                                Make(box, "ComponentVisual", "Spinner")->SetEnabled(false);
                                Make(box, "ComponentVisual", "ExtraTexts")->SetEnabled(false);
                                // "Shadow", "Button", "Icon" and "ComponentText" are made once for
                                // each side under the same id, and the map keeps the latest. With
                                // "Yes" second, looking up "Icon" or "ComponentText" gives the Yes
                                // button's part; swapping the order would turn the label and icon
                                // checks to the No side.
                                for (const char* side : {"No", "Yes"})
                                {
                                    Component* recess = Make(box, "ComponentTexture", (std::string(side) + "Recess").c_str());
                                    recess->SetEnabled(false);
                                    Make(recess, "ComponentTexture", "Shadow");
                                    Component* button =
                                        Make(recess, "ComponentButtonPush", (std::string(side) + "Button").c_str());
                                    Make(button, "ComponentTexture", "Button");
                                    Make(button, "ComponentTexture", "Icon");
                                    Make(button, "ComponentText", "ComponentText");
                                }
                                // Has to come after the loop that makes the recess. Its x of 150
                                // is the value a Yes beside No mirrors, which gives the -150
                                // expected for "MedalQuitDesc".
                                static_cast<ComponentVisual*>(Find("NoRecess"))
                                    ->SetPosition(_Vector3<float>(150.0f, 100.0f, 0.0f));
                                // A plain ComponentButton, unlike Yes and No, which is why Press
                                // has two branches.
                                Make(box, "ComponentButton", "DismissButton");
                            });
        ASSERT_NE(screen, nullptr);
        screen->SetEnabled(true);
        // The screen hides the pop-up when asked, and says when it has gone.
        Listen("DismissRufusPopup", [this] { log.push_back("hide pop-up"); });
        tutorial.SetTranslator(
            [](const std::string& key)
            {
                auto found = c_strings.find(key);
                return found != c_strings.end() ? found->second : "*" + key;
            });
    }
    // Unmounts the file system before deleting its folder, so that the file manager never looks
    // into a folder already gone. Tests that mounted no steps skip both.
    void TearDown() override
    {
        if (m_files != nullptr)
            FileManager::GetInstance()->RemoveSystem(m_files);
        if (!m_stepsFolder.empty())
            std::filesystem::remove_all(m_stepsFolder);
        ScreensFixture::TearDown();
    }

    // Creates one component and records it by id in a single map for all screens, so an id used
    // again hides the earlier component. The check is an EXPECT because an ASSERT cannot be used
    // in a function that returns a value.
    Component* Make(Component* parent, const char* type, const char* id)
    {
        Component* made = manager.CreateComponent(parent, AsciiString(type), AsciiString(id));
        EXPECT_NE(made, nullptr) << type << " " << id;
        made_[id] = made;
        return made;
    }
    // An id that was never made throws here, which fails the test at the lookup instead of handing
    // on a null pointer.
    Component* Find(const char* id) { return made_.at(id); }
    template <typename T>
    T* As(const char* id)
    {
        // Null when the component is of another type; Press relies on that to tell push buttons
        // from plain ones.
        return Component::TryCast<T>(Find(id));
    }
    bool Enabled(const char* id) { return Find(id)->IsEnabled(); }
    _Vector3<float> Position(const char* id) { return As<ComponentVisual>(id)->GetPosition(); }
    std::string Text(const char* id) { return As<ComponentText>(id)->GetText()._GetPtr(); }
    // Empty when no step is current, so tests compare names without a null check.
    std::string Current() const
    {
        return tutorial.GetCurrentStep() != nullptr ? tutorial.GetCurrentStep()->m_name : "";
    }
    std::vector<std::string> Pending() const
    {
        std::vector<std::string> names;
        for (const TutorialStep* step : tutorial.GetPendingSteps())
            names.push_back(step->m_name);
        return names;
    }
    // The delegate keeps the address of the stored closure. A deque leaves its elements where they
    // are when one is added at the end; a vector could move them and leave earlier delegates
    // pointing at freed memory.
    void Listen(const char* trigger, std::function<void()> heard)
    {
        closures.push_back([heard](ComponentTrigger*, Component*) { heard(); });
        Component::TryCast<ComponentTrigger>(screen->GetCodeTrigger(AsciiString(trigger)))
            ->GetOnFiredEvent()
            .Add(ComponentTrigger::FiredByEvent::DelegateType(&closures.back(),
                                                            &std::function<void(ComponentTrigger*, Component*)>::operator()));
    }
    // Plays the screen's part: "AdvanceRufusPopup" is the player's tap on the pop-up, and
    // "OnRufusPopupDismissed" tells that it has slid out.
    void Fire(const char* trigger) { screen->InvokeCodeTrigger(AsciiString(trigger)); }
    // Raises the button's pressed event directly, with no touch position or draw order involved.
    // What a press does is tested here, not whether a finger could reach the button.
    void Press(const char* id)
    {
        bool handled = false;
        if (ComponentButtonPush* push = As<ComponentButtonPush>(id))
            push->GetOnButtonPressedEvent().Raise(push, handled);
        else
            As<ComponentButton>(id)->GetOnButtonPressedEvent().Raise(Find(id), handled);
    }
    // Reads a field of the "Tutorial" data source, where the hero's text ("dialog") and picture
    // ("pose") are published. A missing or non-string field reads as empty.
    std::string Source(const char* key)
    {
        const Json::Value& data =
            Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Tutorial"))->GetData();
        return data.isObject() && data[key].isString() ? data[key].asString() : "";
    }
    // A steps file in a folder of its own, mounted where the game looks. Of this process and this
    // test alone: tests run in parallel processes, and one that wrote a shared folder's file while
    // another read it gave the other its steps.
    void MountSteps(const std::string& text)
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_stepsFolder = std::filesystem::path(::testing::TempDir()) /
                        ("tutorial_steps_" + std::to_string(getpid()) + "_" + test->name());
        // Clears what an earlier run with the same process id and test name may have left behind.
        std::filesystem::remove_all(m_stepsFolder);
        std::filesystem::create_directories(m_stepsFolder / "xml");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before it is mounted.
        std::ofstream(m_stepsFolder / "xml/tutorial.xml") << text;
        m_files = new FileSystem_Direct();
        m_files->Initialise((m_stepsFolder.string() + "/").c_str(), true);
        FileManager::GetInstance()->AddSystem(m_files, 0x7E31u, 5);
    }

    ComponentScreenWidget* screen = nullptr;
    Tutorial tutorial;
    std::vector<std::string> log;
    std::map<std::string, Component*> made_;
    std::deque<std::function<void(ComponentTrigger*, Component*)>> closures;

private:
    FileSystem_Direct* m_files = nullptr;
    std::filesystem::path m_stepsFolder;
};

// Shows the two ways the queue moves: ShowStep fills a free screen at once, while a waiting step
// needs an Update after the current one has ended.
TEST_F(TutorialFixture, TwoRequestsInOneFrameShowOneAfterTheOther)
{
    tutorial.Initialise();
    tutorial.ShowStep("Connecting");
    tutorial.ShowStep("ConnectionErrorDesc");
    // Asked again while showing or waiting, neither changes anything.
    tutorial.ShowStep("Connecting");
    // The step already waits, so the queue checked below holds it once and not twice.
    tutorial.ShowStep("ConnectionErrorDesc");
    EXPECT_EQ(Current(), "Connecting");
    EXPECT_EQ(Pending(), (std::vector<std::string>{"ConnectionErrorDesc"}));
    tutorial.Update(0.016f);
    EXPECT_EQ(Current(), "Connecting") << "the queue waits while a step shows";

    // The dismiss cross closes "Connecting"; the next frame shows the error in its tall box.
    Press("DismissButton");
    // The press ends the step but does not bring up the next; in between nothing is current and
    // the dialog is closed.
    EXPECT_EQ(Current(), "");
    EXPECT_FALSE(Enabled("Dialog"));
    tutorial.Update(0.016f);
    EXPECT_EQ(Current(), "ConnectionErrorDesc");
    EXPECT_TRUE(Pending().empty());
    // The error has a title, a text and a Yes, which gives the tall form: height 440, with the
    // title at -150 and the button at 150.
    EXPECT_FLOAT_EQ(As<ComponentVisual>("Root")->GetHeight(), 440.0f);
    EXPECT_EQ(Text("Title"), "No connection");
    EXPECT_FLOAT_EQ(Position("Title").y, -150.0f);
    EXPECT_FLOAT_EQ(Position("YesRecess").y, 150.0f);
    EXPECT_TRUE(Enabled("Image"));
    EXPECT_FALSE(Enabled("glow"));
    // The game's own hiding closes it too.
    tutorial.HideTutorial();
    EXPECT_FALSE(Enabled("Dialog"));
    EXPECT_FALSE(Enabled("Blackout"));
}

// Each row is one form of the box. All rows run on the same screen, so this also shows that a form
// leaves nothing behind: the spinner of "Connecting" must be off again for "thanks_video".
TEST_F(TutorialFixture, TheDialogsFormFollowsItsButtons)
{
    tutorial.Initialise();
    struct Case
    {
        const char* step;
        const char* yes; // null: no Yes
        float yesX;
        bool spinner;
        float height;
        _Vector3<float> title;
        const char* titleText;
    };
    const Case cases[] = {
        // Yes alone sits centred; Yes beside No mirrors it.
        {"ConnectionErrorDesc", "OK", 0.0f, false, 440.0f, {0.0f, -150.0f, 0.0f}, "No connection"},
        {"MedalQuitDesc", "Yes", -150.0f, false, 340.0f, {0.0f, -100.0f, 0.0f}, "Quit?"},
        // Without a Yes the box is short and the spinner turns beside the title.
        {"Connecting", nullptr, 0.0f, true, 160.0f, {40.0f, 0.0f, 0.0f}, "Connecting..."},
        // No title key: the text takes the title's place.
        {"thanks_video", "OK", 0.0f, false, 340.0f, {0.0f, -50.0f, 0.0f}, "Thanks for watching!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        tutorial.ShowStep(c.step);
        // An ASSERT, because a step left over from the row before would send this one to the queue
        // and make every check below speak of the wrong step.
        ASSERT_EQ(Current(), c.step);
        EXPECT_TRUE(Enabled("Root"));
        EXPECT_TRUE(Enabled("Blackout"));
        EXPECT_EQ(Enabled("YesRecess"), c.yes != nullptr);
        if (c.yes != nullptr)
        {
            // This id finds the Yes button's label, the last one made under it.
            EXPECT_EQ(Text("ComponentText"), c.yes) << "the Yes label";
            EXPECT_FLOAT_EQ(Position("YesRecess").x, c.yesX);
        }
        EXPECT_EQ(Enabled("Spinner"), c.spinner);
        EXPECT_FLOAT_EQ(As<ComponentVisual>("Root")->GetHeight(), c.height);
        EXPECT_FLOAT_EQ(Position("Title").x, c.title.x);
        EXPECT_FLOAT_EQ(Position("Title").y, c.title.y);
        EXPECT_EQ(Text("Title"), c.titleText);
        // The text has moved up into the title, so the text component must be off or the words
        // would stand there twice.
        if (std::string(c.step) == "thanks_video")
        {
            EXPECT_FALSE(Enabled("Text"));
        }
        // Frees the screen, so the next row's ShowStep shows at once and needs no Update.
        tutorial.HideTutorial();
    }
}

// Swaps the step's callables for recorders through the pointer from FindStep. That works because
// the list is not rebuilt after Initialise, so the changed step is the one that shows.
TEST_F(TutorialFixture, ButtonsRunTheirCallablesAndTryAgainShowsTheRefreshIcon)
{
    tutorial.Initialise();
    TutorialStep* quit = tutorial.FindStep("MedalQuitDesc");
    ASSERT_NE(quit, nullptr);
    std::vector<std::string> ran;
    quit->m_onYes = [&] { ran.push_back("yes"); };
    quit->m_onNo = [&] { ran.push_back("no"); };
    struct Case
    {
        const char* button;
        const char* yesText;
        const char* ran;
        const char* icon;
    };
    // The dismiss cross runs the No callable. "Try Again" is the Yes button's text in the second
    // row, although No is pressed there: the row joins two unrelated checks.
    for (const Case& c : {Case{"YesButton", "Yes", "yes", "icon_tick.png"}, Case{"NoButton", "Try Again", "no", "icon_refresh.png"},
                          Case{"DismissButton", "Yes", "no", "icon_tick.png"}})
    {
        SCOPED_TRACE(c.button);
        ran.clear();
        // Set before ShowStep, since the icon is chosen as the dialog is laid out.
        quit->m_yesText = c.yesText;
        tutorial.ShowStep("MedalQuitDesc");
        auto* icon = Find("Icon")->GetPropertyMap().GetProperty<AsciiString>(AsciiString("SpriteFrameName"));
        ASSERT_NE(icon, nullptr);
        EXPECT_STREQ(icon->GetValue()._GetPtr(), c.icon);
        Press(c.button);
        // Comparing the whole list also proves that the other callable did not run and that this
        // one ran once.
        EXPECT_EQ(ran, (std::vector<std::string>{c.ran}));
        EXPECT_EQ(Current(), "");
        EXPECT_FALSE(Enabled("Dialog"));
    }
}

TEST_F(TutorialFixture, PlaceholdersAreReplacedOnceAndAMissingStringShowsAHighlightOnly)
{
    tutorial.Initialise();
    // Both kinds of placeholder are filled before the step is shown, as a caller in the game has
    // to do.
    tutorial.m_replaceStrings[0] = "Jump";
    tutorial.m_tokens["[TUT_DIST_GOAL]"] = "500";
    tutorial.ShowStep("tutorial_sprint1");
    // The first "[STR0]" becomes "Jump", the second stays as written, and the token from the map
    // becomes "500".
    EXPECT_EQ(Source("dialog"), "Jump and [STR0] again, 500 metres");
    EXPECT_EQ(Source("pose"), "rufus_determined.png");
    // Takes the hero's step off the screen; otherwise the highlight below would wait in the queue.
    tutorial.CancelRufusPopup();

    // "TuteHighlightPlay" has no text: only the blackout and its lit PLAY, and the box stays shut.
    Component* playScreen = LoadScreen("ComponentScreen", "PlayScreen",
                                       [this](ComponentScreenWidget& s) { Make(&s, "ComponentButtonPush", "PlayButton"); });
    // The button has to exist first: a highlight whose path finds nothing ends at once, and
    // "TuteHighlightPlay" would not be current below.
    ASSERT_NE(playScreen, nullptr);
    playScreen->SetEnabled(true);
    tutorial.ShowStep("TuteHighlightPlay");
    EXPECT_EQ(Current(), "TuteHighlightPlay");
    EXPECT_TRUE(Enabled("Blackout"));
    EXPECT_FALSE(Enabled("Root"));
}

// Follows a hero chain tap by tap. Between hero steps the pop-up stays and the text changes within
// the tap; at the end of a chain, or before a dialog, the pop-up must first go, so the step ends
// in two parts, the tap and the dismissal.
TEST_F(TutorialFixture, AHeroChainKeepsThePopupUpThenHandsOverToADialog)
{
    tutorial.Initialise();
    // "tutorial_events" -> "tutorial_gems" -> "tutorial_gems2" -> the file's "evt_3_menu_1", which
    // this test's empty mount does not have; "tutorial_levelup" -> the highlight "TuteForceLevelUp".
    std::vector<std::string> ran;
    // For a hero step this callable is its own action, run on the tap before the completion passed
    // to ShowStep.
    tutorial.FindStep("tutorial_events")->m_onNo = [&] { ran.push_back("action"); };
    tutorial.ShowStep("tutorial_events", [&] { ran.push_back("completion"); });
    EXPECT_EQ(Source("dialog"), "Events change daily.");
    EXPECT_EQ(Source("pose"), "rufus_excited.png");
    // Nothing in the fixture answers "RevealRufus", so the test enables the pop-up itself.
    Find("RufusPopup")->SetEnabled(true); // the screen's "RevealRufus" brings it in

    // One tap runs the action, then the completion, then shows the next step, all without an
    // Update.
    Fire("AdvanceRufusPopup");
    EXPECT_EQ(ran, (std::vector<std::string>{"action", "completion"}));
    EXPECT_EQ(Current(), "tutorial_gems");
    EXPECT_EQ(Source("dialog"), "Gems are rare.");
    // The log gets an entry for each "DismissRufusPopup"; none yet means the pop-up was not asked
    // to leave between two hero steps.
    EXPECT_TRUE(log.empty()) << "the pop-up stays up";

    Fire("AdvanceRufusPopup");
    EXPECT_EQ(Current(), "tutorial_gems2");
    EXPECT_EQ(Source("pose"), "rufus_explaining.png");
    // The last of the chain asks the screen to hide the pop-up, and ends once it has gone.
    Fire("AdvanceRufusPopup");
    // The step is still current while the pop-up slides out, which keeps a queued step from
    // showing over it.
    EXPECT_EQ(log, (std::vector<std::string>{"hide pop-up"}));
    EXPECT_EQ(Current(), "tutorial_gems2");
    // The pop-up is disabled before the trigger fires, the state the screen is in once the slide
    // has ended.
    Find("RufusPopup")->SetEnabled(false);
    Fire("OnRufusPopupDismissed");
    EXPECT_EQ(Current(), "");
    EXPECT_FALSE(Enabled("Dialog"));

    // A hero step whose next step is a dialog: once the pop-up has gone, the completion runs and
    // the dialog (here a highlight of the menu's hero button) shows.
    Component* menuScreen = LoadScreen("ComponentScreen", "MainMenu",
                                       [this](ComponentScreenWidget& s) { Make(&s, "ComponentButton", "RufusButton"); });
    // Made before the chain starts, because "TuteForceLevelUp" needs a button to light; without
    // one it would end at once.
    ASSERT_NE(menuScreen, nullptr);
    menuScreen->SetEnabled(true);
    ran.clear();
    tutorial.ShowStep("tutorial_levelup", [&] { ran.push_back("levelup done"); });
    Fire("AdvanceRufusPopup");
    // One entry from the end of the first chain and one from this tap: a dialog as next step also
    // makes the pop-up leave first.
    EXPECT_EQ(log.size(), 2u);
    Fire("OnRufusPopupDismissed");
    EXPECT_EQ(ran, (std::vector<std::string>{"levelup done"}));
    EXPECT_EQ(Current(), "TuteForceLevelUp");
    EXPECT_TRUE(Enabled("Blackout"));
}

// A step asked for again while it waits keeps its place and its first completion; the second
// request's callable is dropped and never runs.
TEST_F(TutorialFixture, AQueuedHeroStepKeepsItsFirstCompletion)
{
    tutorial.Initialise();
    std::vector<std::string> ran;
    tutorial.ShowStep("Connecting");
    tutorial.ShowStep("tutorial_sprint1", [&] { ran.push_back("first"); });
    tutorial.ShowStep("tutorial_sprint1", [&] { ran.push_back("second"); });
    EXPECT_EQ(Pending(), (std::vector<std::string>{"tutorial_sprint1"}));
    // Hiding ends "Connecting" but leaves the queue alone, so the following Update finds the hero
    // step still waiting.
    tutorial.HideTutorial();
    tutorial.Update(0.016f);
    ASSERT_EQ(Current(), "tutorial_sprint1");
    Fire("AdvanceRufusPopup");
    Fire("OnRufusPopupDismissed");
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
}

TEST_F(TutorialFixture, AStepAskedForUnderTheSettingsWaitsForThemFirstInTheQueue)
{
    tutorial.Initialise();
    // The settings screen holds the hero step back; deleting it further down is what lets the step
    // through.
    Component* settings = LoadScreen("ComponentScreen", "SettingsScreen");
    ASSERT_NE(settings, nullptr);
    std::vector<std::string> ran;
    tutorial.ShowStep("tutorial_sprint1", [&] { ran.push_back("done"); });
    tutorial.ShowStep("Connecting");
    EXPECT_EQ(Current(), "");
    // The held step stands ahead of "Connecting". Were it put at the back after a failed try, the
    // order would change from frame to frame.
    EXPECT_EQ(Pending(), (std::vector<std::string>{"tutorial_sprint1", "Connecting"}));
    for (int frame = 0; frame < 5; ++frame)
        tutorial.Update(0.016f);
    EXPECT_EQ(Pending(), (std::vector<std::string>{"tutorial_sprint1", "Connecting"})) << "nothing is lost";

    // Marking alone leaves the screen in place until the queue is flushed; both are needed before
    // the Update for the settings to count as gone.
    GameCore::Internal::MarkEntityForDelete(*settings);
    GameCore::Internal::FlushEntityDeleteQueue();
    tutorial.Update(0.016f);
    EXPECT_EQ(Current(), "tutorial_sprint1");
    Fire("AdvanceRufusPopup");
    Fire("OnRufusPopupDismissed");
    // The completion given while the step was held back is still there when it ends.
    EXPECT_EQ(ran, (std::vector<std::string>{"done"}));
    // The dismissal frees the screen, but the queue moves with the next frame.
    tutorial.Update(0.016f);
    EXPECT_EQ(Current(), "Connecting");
}

// The highlight listens to the button's press beside the game's own handler. One press must reach
// both, and once the step has ended the highlight must have stopped listening.
TEST_F(TutorialFixture, TheHighlightedPushButtonEndsItsStepAndStillDoesItsOwnWork)
{
    tutorial.Initialise();
    Component* menuScreen = LoadScreen("ComponentScreen", "PlayScreen",
                                       [this](ComponentScreenWidget& s) { Make(&s, "ComponentButtonPush", "PlayButton"); });
    ASSERT_NE(menuScreen, nullptr);
    menuScreen->SetEnabled(true);
    auto* play = As<ComponentButtonPush>("PlayButton");
    int own = 0;
    std::function<void(Component*, bool&)> ownWork = [&own](Component*, bool&) { ++own; };
    // The delegate points at the local ownWork, so that has to live until the last press of this
    // test.
    play->GetOnButtonPressedEvent().AddDelegate(ComponentButtonPush::ButtonPressedEvent::DelegateType(
        &ownWork, &std::function<void(Component*, bool&)>::operator()));

    tutorial.ShowStep("TuteHighlightPlay");
    EXPECT_EQ(tutorial.GetHighlightedPath(), ".PlayScreen@PlayButton");
    // The lit button is raised to layer 8 so that it draws above the blackout.
    EXPECT_EQ(play->GetDrawLayer(), 8);
    Press("PlayButton");
    EXPECT_EQ(own, 1);
    EXPECT_EQ(Current(), "");
    EXPECT_FALSE(Enabled("Blackout"));
    EXPECT_TRUE(tutorial.GetHighlightedPath().empty());
    // Released, the button no longer ends anything.
    tutorial.ShowStep("Connecting");
    // The same button again, now under a step that does not light it: its own work runs, and
    // "Connecting" stays. A listener left behind would have ended that step.
    Press("PlayButton");
    EXPECT_EQ(own, 2);
    EXPECT_EQ(Current(), "Connecting");
}

// Covers three outcomes of a highlight: current but unseen behind the play screen's settings,
// shown on a turned page, and ended at once for want of a target.
TEST_F(TutorialFixture, AnEventPageHighlightTurnsThePagesOrWaitsBehindThePlaySettings)
{
    tutorial.Initialise();
    Component* menuScreen = LoadScreen("ComponentScreen", "MainMenu",
                                       [this](ComponentScreenWidget& s)
                                       {
                                           Component* swipie = Make(&s, "ComponentSwipie", "EventsSwipie");
                                           for (const char* id : {"SwipiePage_0", "SwipiePage_1", "SwipiePage_2"})
                                               Make(swipie, "ComponentSwipiePage", id);
                                           // Just the third page gets an event button, so
                                           // "TutePlayLevel3" finds its target on page index 2
                                           // while "TutePlayLevel5" finds none.
                                           Make(Find("SwipiePage_2"), "ComponentButtonPush", "EventButton");
                                       });
    // "SettingsRoot" is left enabled on purpose, so the play screen's settings count as open from
    // the start.
    Component* playScreen =
        LoadScreen("ComponentScreen", "PlayScreen", [this](ComponentScreenWidget& s) { Make(&s, "ComponentVisual", "SettingsRoot"); });
    ASSERT_NE(menuScreen, nullptr);
    ASSERT_NE(playScreen, nullptr);
    menuScreen->SetEnabled(true);
    playScreen->SetEnabled(true);
    auto* current = Find("EventsSwipie")->GetPropertyMap().GetProperty<int>(AsciiString("currentPage"));
    ASSERT_NE(current, nullptr);

    // The play screen's settings are up: the step is current but shows nothing, and the next waits.
    tutorial.ShowStep("TutePlayLevel3");
    tutorial.ShowStep("Connecting");
    EXPECT_EQ(Current(), "TutePlayLevel3");
    EXPECT_FALSE(Enabled("Blackout"));
    EXPECT_EQ(current->GetValue(), 0);
    EXPECT_EQ(Pending(), (std::vector<std::string>{"Connecting"}));
    // The step is let go of although no pop-up was up; without this the waiting "Connecting" would
    // never get its turn.
    tutorial.CancelRufusPopup();
    tutorial.Update(0.016f);
    EXPECT_EQ(Current(), "Connecting");
    tutorial.HideTutorial();

    Find("SettingsRoot")->SetEnabled(false);
    tutorial.ShowStep("TutePlayLevel3");
    // The 2 is the digit in "SwipiePage_2", the page index that the highlight turns the swipie to.
    EXPECT_EQ(current->GetValue(), 2);
    EXPECT_TRUE(Enabled("Blackout"));
    EXPECT_EQ(tutorial.GetHighlightedPath(), ".MainMenu@EventsSwipie@SwipiePage_2.EventButton");
    // A highlight alone whose path names nothing leaves nothing to tap: it lights nothing and
    // ends at once, so the next step shows rather than wait behind a bare blackout for good.
    tutorial.FinishStep();
    tutorial.ShowStep("TutePlayLevel5");
    tutorial.ShowStep("Connecting");
    EXPECT_TRUE(tutorial.GetHighlightedPath().empty());
    // No Update comes before this check: "TutePlayLevel5" ended inside its own ShowStep, so the
    // second request found the screen free.
    EXPECT_EQ(Current(), "Connecting");
}

// The account's synchronisation lets go of a step that left the screen without ending (here the
// game's own screens closed the dialog), and leaves one on screen alone.
TEST_F(TutorialFixture, TheSyncLetsGoOfAStepNoLongerOnScreenOnly)
{
    tutorial.Initialise();
    tutorial.ShowStep("Connecting");
    tutorial.ShowStep("MedalQuitDesc");
    tutorial.ClearTutorialFlag();
    EXPECT_EQ(Current(), "Connecting") << "on screen, it stays";
    // Closes the dialog behind the tutorial's back, so the step stays current with nothing of it
    // to see or press.
    Find("Dialog")->SetEnabled(false);
    tutorial.Update(0.016f);
    EXPECT_EQ(Current(), "Connecting") << "the queue waits for the step it still counts as current";
    tutorial.ClearTutorialFlag();
    // The flag is cleared without showing anything; the waiting step comes with the Update that
    // follows.
    EXPECT_EQ(Current(), "");
    tutorial.Update(0.016f);
    EXPECT_EQ(Current(), "MedalQuitDesc");
}

TEST(TutorialRules, TheScreensHandTheLaddersGoalsToTheTutorialsTokens)
{
    // An instance left by an earlier test could hold tokens of its own, and the check below
    // compares the whole map.
    Singleton<Tutorial>::Destroy();
    ScreensInterface screens;
    screens.SetTutorialToken("[TUT_DIST_GOAL]", "500");
    screens.SetTutorialToken("[TUT_COIN_GOAL]", "25");
    // The same token once more: the later value replaces the earlier, so 750 is expected and not
    // 500.
    screens.SetTutorialToken("[TUT_DIST_GOAL]", "750");
    // No one here creates the tutorial by hand; handing over a token is enough to bring it into
    // being.
    ASSERT_TRUE(Singleton<Tutorial>::Exists());
    EXPECT_EQ(Singleton<Tutorial>::instance->m_tokens,
              (std::map<std::string, std::string>{{"[TUT_COIN_GOAL]", "25"}, {"[TUT_DIST_GOAL]", "750"}}));
    // Before the menu's content the tutorial has no steps: a prompt then shows nothing, and the
    // frame's step of it does nothing.
    screens.ShowTutorialStep("Connecting");
    screens.UpdateTutorial(0.016f);
    EXPECT_EQ(Singleton<Tutorial>::instance->GetCurrentStep(), nullptr);
    // Leaves no instance behind, so later tests do not find these tokens.
    Singleton<Tutorial>::Destroy();
}

// The digit has to stand right after "SwipiePage_". A path that ends there, lacks the underscore
// or goes on with a letter gives -1, so no page 0 is made up for it.
TEST(TutorialRules, TheEventPageDigitIsReadOnlyWhereThePathHasIt)
{
    const std::pair<const char*, int> cases[] = {
        {".MainMenu@EventsSwipie@SwipiePage_3.EventButton", 3},
        {".MainMenu@EventsSwipie@SwipiePage_", -1},
        {".MainMenu@EventsSwipie@SwipiePage", -1},
        {".MainMenu@EventsSwipie@SwipiePage_x", -1},
        {".PlayScreen@PlayButton", -1},
        {"", -1},
    };
    for (const auto& [path, page] : cases)
        EXPECT_EQ(Tutorial::HighlightPage(path), page) << path;
}

TEST_F(TutorialFixture, TheStepsFileAddsHeroStepsAndABrokenOneLeavesTheGamesOwn)
{
    // "Explaining" and "DETERMINED" show that the case of a pose does not matter. The second step
    // leads on to one the code defines, and the last has an unknown pose and a next step that does
    // not exist.
    MountSteps(R"(<?xml version="1.0"?>
<tutorial>
  <step name="evt_1_menu_1" pose="Explaining" nextStep="evt_1_menu_2"/>
  <step name="evt_1_menu_2" pose="DETERMINED" nextStep="TutePlayLevel1"/>
  <!-- a remark between steps -->
  <step pose="excited"/>
  <step name="evt_lost" pose="sulking" nextStep="nowhere"/>
</tutorial>)");
    tutorial.Initialise();
    const TutorialStep* first = tutorial.FindStep("evt_1_menu_1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_pose, TutorialStep::POSE_EXPLAINING);
    ASSERT_NE(first->m_nextStep, nullptr);
    EXPECT_EQ(first->m_nextStep->m_pose, TutorialStep::POSE_DETERMINED);
    // The link runs from a file step to a code step, so chains can be resolved just after both
    // groups are in the list.
    EXPECT_EQ(first->m_nextStep->m_nextStep, tutorial.FindStep("TutePlayLevel1"));
    const TutorialStep* lost = tutorial.FindStep("evt_lost");
    ASSERT_NE(lost, nullptr);
    // An unknown pose falls back to the excited one and does not cost the step its place.
    EXPECT_EQ(lost->m_pose, TutorialStep::POSE_EXCITED);
    EXPECT_EQ(lost->m_nextStep, nullptr) << "a next step that names nothing ends the chain";
    // The file's steps come first, then the game's own.
    EXPECT_EQ(tutorial.GetSteps().front().m_name, "evt_1_menu_1");
    EXPECT_NE(tutorial.FindStep("thanks_video"), nullptr);
}

TEST_F(TutorialFixture, WithoutAStepsFileTheGamesOwnStepsStillShow)
{
    // The text breaks off inside a tag, so the file is found but does not parse.
    MountSteps("<tutorial><step name=");
    tutorial.Initialise();
    EXPECT_EQ(tutorial.FindStep("evt_1_menu_1"), nullptr);
    tutorial.ShowStep("evt_1_menu_1");
    EXPECT_EQ(Current(), "") << "a step no one defines shows nothing";
    tutorial.ShowStep("Connecting");
    EXPECT_EQ(Current(), "Connecting");
    // This is the first step the code defines. Finding it at the front proves that the broken file
    // put nothing into the list.
    EXPECT_EQ(tutorial.GetSteps().front().m_name, "tutorial_sprint1");
}
} // namespace
