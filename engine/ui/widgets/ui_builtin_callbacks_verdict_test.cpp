// What the built-in callbacks do when a script line calls them, and the verdict the line gets:
// components, properties, triggers, messages, animations and music over a tree built in memory.
#include "engine/ui/widgets/ui_builtin_callbacks.h"

#include "engine/audio/sound_manager.h"
#include "engine/core/timing.h"
#include "engine/platform/device_properties.h"
#include "engine/ui/core/component_data_source.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/animation/modifiers/ui_modifier.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/widgets/component_trigger.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// Calls the built-in callbacks by name on a small component tree and checks both the returned
// verdict and the effect on the tree, the sound manager or the display language. SetUp builds the
// tree anew for each test, and Run resolves paths such as "this" and "parent.Show" from the caller
// it is given. A verdict of 0 lets a script go on and 2 aborts it. Some effects come late, so
// tests step time with Animate or run the manager's deferred work before they look.
class CallbackVerdicts : public WidgetTest::WidgetFixture
{
protected:
    // Menu (a screen) { Hide, Show, Label (text "old"), Done (trigger), Panel { Short, Long } };
    // Short plays "Pulse" for 0.5 s and Long for 1 s; Panel has none of its own.
    void SetUp() override
    {
        UIComponentAnimation::InstallFactory();
        WidgetFixture::SetUp();
        menu = LoadScreen("ComponentScreen", "Menu");
        ASSERT_NE(menu, nullptr);
        menu->SetEnabled(true);
        hide = Make("Hide", menu);
        show = Make("Show", menu);
        // Show starts disabled, the opposite of Hide, so that enabling or swapping it leaves a
        // visible change.
        show->SetEnabled(false);
        label = Make("Label", menu);
        label->GetPropertyMap().SetProperty<AsciiString>(UIPropertyMap::Name("text"), AsciiString("old"));
        Component* made = manager.CreateComponent(menu, AsciiString("ComponentTrigger"), AsciiString("Done"));
        // The cast below is unchecked and relies on this test of the type.
        ASSERT_TRUE(Lattice::IsTriggerComponent(made));
        done = static_cast<ComponentTrigger*>(made);
        done->FinishLoading(true);
        // The delegate is given the closure's address, so the closure is a member of the fixture;
        // a local would be gone once SetUp returns.
        doneClosure = [this](ComponentTrigger*, Component*) { ++fired; };
        done->GetOnFiredEvent().Add(ComponentTrigger::FiredByEvent::DelegateType(
            &doneClosure, &std::function<void(ComponentTrigger*, Component*)>::operator()));
        panel = Make("Panel", menu);
        shortChild = Make("Short", panel);
        longChild = Make("Long", panel);
        Pulse(shortChild, 500);
        Pulse(longChild, 1000);
    }

    Component* Make(const char* id, Component* parent)
    {
        Component* c = manager.CreateComponent(parent, AsciiString("Component"), AsciiString(id));
        c->SetEnabled(true);
        return c;
    }
    // Gives the component a float property "x" and an animation that moves it in a straight line
    // from 0 to 1 over the given milliseconds. With 1000, x is 0.25 after a quarter of a second.
    static void Pulse(Component* c, uint32_t millis)
    {
        c->GetPropertyMap().SetProperty<float>(UIPropertyMap::Name("x"), 0.0f);
        UIComponentAnimation* animation = UIComponentAnimation::FromAnimation(
            c->AddAnimation(Component::AnimationName("Pulse"), 0, AsciiString()));
        UIAnimationTrack<float>& track = animation->GetOrCreateAnimationTrack<float>(AsciiString("x"));
        for (const uint32_t time : {0u, millis})
        {
            // The first pass has time 0 and writes the value 0; the second has the full length and
            // writes 1. The animation's own data is told of each key time as well as the track.
            track.GetData().AddKeyFrame(UIValueKeyFrame<float>(time, time ? 1.0f : 0.0f, UIAnimationLerp::Linear));
            animation->GetData().KeyframeAdded(time);
        }
    }
    // Steps the animations of top and of everything below it by hand, without a manager update.
    // The time is in seconds here, while Pulse takes milliseconds.
    void Animate(Component* top, float seconds)
    {
        for (Component* c = top; c; c = c->GetIterateNext(top))
            c->UpdateAnimations(seconds);
    }
    // Use it only on a component that went through Pulse: the property pointer is dereferenced
    // without a check.
    static float X(Component* c) { return c->GetPropertyMap().GetProperty<float>(AsciiString("x"))->GetValue(); }

    // Goes through the manager's lookup by name, as the callbacks' own parameter counts and
    // parsing are part of what is tested. The caller decides what "this" and "parent" mean.
    unsigned int Run(Component* caller, const char* name, std::initializer_list<const char*> args)
    {
        UIEventCommand::Params params;
        for (const char* arg : args)
            params.emplace_back(AsciiString(arg));
        return manager.TriggerUICallback(caller, UIEventCommand::Name(AsciiString(name)), params);
    }

    // Plain pointers into the manager's tree; the fixture never deletes them.
    ComponentScreenWidget* menu = nullptr;
    Component* hide = nullptr;
    Component* show = nullptr;
    Component* label = nullptr;
    ComponentTrigger* done = nullptr;
    Component* panel = nullptr;
    Component* shortChild = nullptr;
    Component* longChild = nullptr;
    // Counts every firing of Done within one test and is not set back, so expectations are running
    // totals.
    int fired = 0;
    std::function<void(ComponentTrigger*, Component*)> doneClosure;
};

TEST_F(CallbackVerdicts, SwapShowsAtOnceAndHidesWithTheDeferredCallsEvenWhenBothAreOne)
{
    EXPECT_EQ(Run(hide, "SwapEnableComponents", {"this", "parent.Show"}), 0u);
    EXPECT_TRUE(show->GetIsEnabled());
    EXPECT_TRUE(hide->GetIsEnabled());
    // The hiding half of the swap waits in the deferred work; until this runs, both components are
    // enabled.
    manager.GetDeferredWork().RunInvokeLater();
    EXPECT_FALSE(hide->GetIsEnabled());

    // The same component is shown now and hidden again later.
    EXPECT_EQ(Run(hide, "SwapEnableComponents", {"this", "this"}), 0u);
    // Hide was disabled by the first swap, so being enabled here shows that the enabling half ran
    // inside the call.
    EXPECT_TRUE(hide->GetIsEnabled());
    manager.GetDeferredWork().RunInvokeLater();
    EXPECT_FALSE(hide->GetIsEnabled());

    // A missing side changes neither and aborts.
    show->SetEnabled(false);
    // Both sides are set to the state before a swap, so that a swap carried out by half would show
    // in either one.
    hide->SetEnabled(true);
    EXPECT_EQ(Run(hide, "SwapEnableComponents", {"this", "parent.Nowhere"}), 2u);
    EXPECT_EQ(Run(hide, "SwapEnableComponents", {"parent.Nowhere", "parent.Show"}), 2u);
    // Runs the queue so that a hide wrongly left there by an aborted call would come to light.
    manager.GetDeferredWork().RunInvokeLater();
    EXPECT_TRUE(hide->GetIsEnabled());
    EXPECT_FALSE(show->GetIsEnabled());
}

TEST_F(CallbackVerdicts, SwapWhoseHiddenComponentIsDestroyedFirstLeavesItAlone)
{
    EXPECT_EQ(Run(show, "SwapEnableComponents", {"parent.Hide", "this"}), 0u);
    GameCore::DestroyEntity(hide);
    // Destruction is queued too. Flushing it here makes Hide disappear before the deferred swap
    // runs; from then on the member hide must not be used.
    GameCore::Internal::FlushEntityDeleteQueue();
    ASSERT_EQ(menu->FindChildComponent(AsciiString("Hide")), nullptr);
    // The deferred call finds its target gone and does nothing.
    manager.GetDeferredWork().RunInvokeLater();
    // The enabling half was done at the time of the call and stays, even though its partner is
    // gone.
    EXPECT_TRUE(show->GetIsEnabled());
}

TEST_F(CallbackVerdicts, SetPropertyParsesByThePropertysOwnTypeWhateverTheNameSays)
{
    // A colour name on a text property writes the text as given.
    EXPECT_EQ(Run(label, "SetProperty_colour", {"this", "text", "#ff0000"}), 0u);
    EXPECT_STREQ(label->GetPropertyMap().GetProperty<AsciiString>(AsciiString("text"))->GetValue()._GetPtr(),
                 "#ff0000");
    // The callback's name says int, but x is a float property, so "3" is stored as 3.0. The path
    // starts from the caller's screen, not from its parent.
    EXPECT_EQ(Run(label, "SetProperty_int", {"parentscreen.Panel.Short", "x", "3"}), 0u);
    EXPECT_FLOAT_EQ(X(shortChild), 3.0f);
    // Missing targets and properties go on silently.
    EXPECT_EQ(Run(label, "SetProperty", {"this", "nothing", "1"}), 0u);
    EXPECT_EQ(Run(label, "SetProperty", {"Nowhere", "text", "1"}), 0u);
}

TEST_F(CallbackVerdicts, SendMessagePostsOnlyTypesNamedExactly)
{
    struct Posted
    {
        int type;
        std::string content;
        std::string sender;
    };
    std::vector<Posted> posted;
    int32_t answer = 0;
    UIMessageListener listener(0xFFFFFFFFu, 0);
    // Captures by reference, so setting answer later in the test changes what the listener replies
    // to the next message.
    std::function<void(const UIMessage&, int32_t&, bool&)> take = [&](const UIMessage& m, int32_t& response, bool&)
    {
        // Data and sender may be null; both are then recorded as an empty string.
        posted.push_back({m.type, m.data ? m.data->ToString()._GetPtr() : "",
                          m.sender ? static_cast<Component*>(m.sender)->GetId()._GetPtr() : ""});
        response = answer;
    };
    listener.GetHandler().Add(UIMessageListener::Handler::DelegateType(
        &take, &std::function<void(const UIMessage&, int32_t&, bool&)>::operator()));
    ASSERT_TRUE(manager.AddMessageListener(&listener));

    struct Case
    {
        const char* type;
        int expectedType; // 0: nothing posted
    };
    // "RealtimeMin" arrives as 1, the same number as "Draw". "draw" differs only in letter case
    // and posts nothing, as do "None" and the unknown "Bogus".
    const Case cases[] = {{"Draw", 1}, {"RealtimeMin", 1}, {"draw", 0}, {"None", 0}, {"Command", 9}, {"Bogus", 0}};
    for (const Case& c : cases)
    {
        posted.clear();
        // The verdict is 0 even for a type that is not posted, so a misspelt type does not stop a
        // script.
        EXPECT_EQ(Run(label, "SendMessage", {c.type, "hello"}), 0u) << c.type;
        if (c.expectedType == 0)
        {
            EXPECT_TRUE(posted.empty()) << c.type;
            continue;
        }
        ASSERT_EQ(posted.size(), 1u) << c.type;
        EXPECT_EQ(posted[0].type, c.expectedType) << c.type;
        EXPECT_EQ(posted[0].content, "hello");
        EXPECT_EQ(posted[0].sender, "Label");
    }
    posted.clear();
    // The content is optional: with the type alone the message still goes out, with empty content.
    EXPECT_EQ(Run(label, "SendMessage", {"Update"}), 0u);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].content, "");
    // A listener that aborts aborts the script.
    answer = UIMessageResponse::Abort;
    EXPECT_EQ(Run(label, "SendMessage", {"Update", "x"}), 2u);
    // The listener is a local, while the manager lives on until the fixture is torn down, so it
    // has to be removed before the test returns.
    manager.RemoveMessageListener(&listener);
}

TEST_F(CallbackVerdicts, ComponentVerdicts)
{
    struct Case
    {
        const char* callback;
        std::vector<const char*> args;
        unsigned int verdict;
    };
    // A missing target is not treated alike everywhere. EnableComponent, DisableComponent,
    // SetCurrentState, StopAllAnimations and ClearTextInput abort with 2, while ResetComponent,
    // InvalidateLayout, InvokeTrigger and StopAnimation go on with 0. Scripts depend on the
    // difference, so each row pins it.
    const Case cases[] = {
        {"EnableComponent", {"parent.Show"}, 0},
        {"EnableComponent", {"parent.Nowhere"}, 2},
        {"DisableComponent", {"parent.Nowhere"}, 2},
        {"ResetComponent", {"parent.Nowhere"}, 0},
        {"InvalidateLayout", {}, 0},
        {"InvalidateLayout", {""}, 0},
        {"InvalidateLayout", {"parent.Nowhere"}, 0},
        {"SetCurrentState", {"parent.Nowhere", "On"}, 2},
        {"InvokeTrigger", {"parent.Nowhere"}, 0},
        {"InvokeCodeTrigger", {"missing"}, 2},
        {"StopAllAnimations", {"parent.Nowhere"}, 2},
        {"StopAnimation", {"parent.Nowhere", "Pulse"}, 0},
        // Nothing is a text input yet, so nothing can be cleared.
        {"ClearTextInput", {"this"}, 2},
        {"ClearTextInput", {"parent.Nowhere"}, 2},
        {"PlaySoundCue", {"click"}, 0},
        {"LoadComponentStyleSet", {"styles/none.lss"}, 0},
    };
    for (const Case& c : cases)
    {
        // Built by hand because the arguments sit in a vector, which Run's initializer list cannot
        // take.
        UIEventCommand::Params params;
        for (const char* arg : c.args)
            params.emplace_back(AsciiString(arg));
        EXPECT_EQ(manager.TriggerUICallback(label, UIEventCommand::Name(AsciiString(c.callback)), params), c.verdict)
            << c.callback << " " << (c.args.empty() ? "" : c.args[0]);
    }
    EXPECT_TRUE(show->GetIsEnabled());
    // The 0 for LoadComponentStyleSet does not say that a style set was loaded; what can be seen
    // here is that the manager has noted a request.
    EXPECT_TRUE(manager.IsComponentStyleSetLoadRequested());

    // Outside any screen there are no code triggers to reach.
    EXPECT_EQ(Run(manager.GetRootComponent(), "InvokeCodeTrigger", {"missing"}), 2u);
    // A trigger fires with the caller as its source; a plain component is not fired.
    EXPECT_EQ(Run(label, "InvokeTrigger", {"parent.Done"}), 0u);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(Run(label, "InvokeTrigger", {"this"}), 0u);
    // The label is no trigger, so the count stays at 1 although the verdict is again 0.
    EXPECT_EQ(fired, 1);
}

TEST_F(CallbackVerdicts, BoolWordsFollowTheTemplateRuleForTypedCallbacksAndTheLooseRuleForTheOthers)
{
    // Typed: only true and 1 count, so yes leaves the animations running.
    panel->PlayAnimation(AsciiString("Pulse"), true);
    // (A disabled component reports nothing playing, so each is looked at enabled again.)
    EXPECT_EQ(Run(label, "DisableComponent", {"parent.Panel", "yes"}), 0u);
    EXPECT_FALSE(panel->GetIsEnabled());
    panel->SetEnabled(true);
    // Panel has no animation called "Pulse" itself. The true makes the query look at its
    // descendants, where Short and Long are still running.
    EXPECT_TRUE(panel->IsAnimationPlaying(AsciiString("Pulse"), true));
    // "TRUE" is accepted, so the typed rule ignores letter case, and this time the animations are
    // stopped.
    EXPECT_EQ(Run(label, "DisableComponent", {"parent.Panel", "TRUE"}), 0u);
    panel->SetEnabled(true);
    EXPECT_FALSE(panel->IsAnimationPlaying(AsciiString("Pulse"), true));

    // Loose: yes plays on the descendants too; no plays on the target only.
    EXPECT_EQ(Run(label, "PlayAnimationDelayed", {"parent.Panel", "Pulse", "0", "yes"}), 0u);
    // Asks Long alone, which can only be playing if the call on Panel reached its descendants.
    EXPECT_TRUE(longChild->IsAnimationPlaying(AsciiString("Pulse"), false));
    // Clears the copies started by "yes"; otherwise the check after "no" would find them still
    // running.
    panel->StopAllAnimations(true);
    EXPECT_EQ(Run(label, "PlayAnimationDelayed", {"parent.Panel", "Pulse", "0", "no"}), 0u);
    EXPECT_FALSE(longChild->IsAnimationPlaying(AsciiString("Pulse"), false));
    // Starts Long directly, so that the stop on Panel with "yes" has a descendant to reach.
    EXPECT_EQ(Run(label, "PlayAnimationDelayed", {"parent.Panel.Long", "Pulse", "0"}), 0u);
    EXPECT_EQ(Run(label, "StopAnimation", {"parent.Panel", "Pulse", "yes"}), 0u);
    EXPECT_FALSE(longChild->IsAnimationPlaying(AsciiString("Pulse"), false));
}

TEST_F(CallbackVerdicts, ADelayOrVolumeWithoutANumberReadsAsZero)
{
    // "soon" holds no number: the animation starts at once, as with no delay.
    EXPECT_EQ(Run(label, "PlayAnimationDelayed", {"parent.Panel.Long", "Pulse", "soon"}), 0u);
    EXPECT_EQ(Run(label, "PlayAnimationDelayed", {"parent.Panel.Short", "Pulse", "1000"}), 0u);
    // After 0.25 s Long is a quarter of the way through its one second, so x has left 0. Short is
    // still waiting out its delay of 1000 and has not moved.
    Animate(panel, 0.25f);
    EXPECT_GT(X(longChild), 0.0f);
    EXPECT_FLOAT_EQ(X(shortChild), 0.0f);

    SoundManagerPAM& sounds = SoundManagerPAM::GetInstance();
    EXPECT_EQ(Run(label, "SetMusicVolume", {"0.5"}), 0u);
    // Moves the volume to 0.5 first, so that the 0 read after "loud" must come from that call and
    // not from an earlier state.
    EXPECT_FLOAT_EQ(sounds.GetMusicVolume(), 0.5f);
    EXPECT_EQ(Run(label, "SetMusicVolume", {"loud"}), 0u);
    EXPECT_FLOAT_EQ(sounds.GetMusicVolume(), 0.0f);
    // The sound manager is a single global instance, so the volume is put back for the tests that
    // follow.
    sounds.SetMusicVolume(1.0f);
}

TEST_F(CallbackVerdicts, PlayAnimationOnTheWordRootPlaysEverywhereAndRootIsJustAName)
{
    // "Root" with a capital is looked up as a component name. No such component is found, so
    // nothing plays and the verdict is still 0.
    EXPECT_EQ(Run(label, "PlayAnimation", {"Root", "Pulse"}), 0u);
    EXPECT_FALSE(panel->IsAnimationPlaying(AsciiString("Pulse"), true));
    EXPECT_EQ(Run(label, "PlayAnimation", {"root", "Pulse"}), 0u);
    EXPECT_TRUE(shortChild->IsAnimationPlaying(AsciiString("Pulse"), false));
    EXPECT_TRUE(longChild->IsAnimationPlaying(AsciiString("Pulse"), false));
}

TEST_F(CallbackVerdicts, PlayAnimationFiresItsTriggerOnceWhenTheLastCopyEnds)
{
    EXPECT_EQ(Run(label, "PlayAnimation", {"parent.Panel", "Pulse", "true", "parent.Done"}), 0u);
    // At 0.6 s Short, which lasts 0.5 s, has ended, but Long, which lasts 1 s, has not. The
    // trigger waits for the last copy, so nothing has fired.
    Animate(panel, 0.6f);
    EXPECT_FALSE(shortChild->IsAnimationPlaying(AsciiString("Pulse"), false));
    EXPECT_EQ(fired, 0);
    // Now 1.2 s have passed in total; Long ends and the trigger fires.
    Animate(panel, 0.6f);
    EXPECT_EQ(fired, 1);
    // A further second shows that the trigger is not fired again once all copies have ended.
    Animate(panel, 1.0f);
    EXPECT_EQ(fired, 1);

    // Only the target itself: its own end fires it.
    EXPECT_EQ(Run(label, "PlayAnimation", {"parent.Panel.Short", "Pulse", "false", "parent.Done"}), 0u);
    Animate(panel, 0.6f);
    // Short alone was played, so 0.6 s is enough and the total rises from 1 to 2 without waiting
    // for Long.
    EXPECT_EQ(fired, 2);

    // An onFinished that names no trigger, or nothing, aborts and plays nothing.
    for (const char* onFinished : {"parent.Label", "", "parent.Nowhere"})
    {
        // The trigger has to be resolved before any animation starts: with a bad one the verdict
        // is 2 and nothing may be left playing.
        EXPECT_EQ(Run(label, "PlayAnimation", {"parent.Panel", "Pulse", "true", onFinished}), 2u) << onFinished;
        EXPECT_FALSE(panel->IsAnimationPlaying(AsciiString("Pulse"), true)) << onFinished;
    }
    // A missing target goes on.
    EXPECT_EQ(Run(label, "PlayAnimation", {"parent.Nowhere", "Pulse"}), 0u);
}

TEST_F(CallbackVerdicts, IsAnimFinishedPassesOnlyWhileTheEndOfThatAnimationIsRaised)
{
    std::vector<unsigned int> during;
    std::function<void(Component*, const AsciiString&, bool&)> onEnd = [&](Component* c, const AsciiString&, bool&)
    {
        // Called from inside the handler, the only time at which the callback can pass. The
        // verdicts are collected here and compared after the event is over.
        during.push_back(Run(c, "IsAnimFinished", {"this", "Pulse"}));
        during.push_back(Run(c, "IsAnimFinished", {"this", "pulse"}));
    };
    shortChild->GetOnAnimationFinishedEvent().AddDelegate(Component::AnimationFinishedEvent::DelegateType(
        &onEnd, &std::function<void(Component*, const AsciiString&, bool&)>::operator()));
    shortChild->PlayAnimation(AsciiString("Pulse"), false);
    Animate(shortChild, 0.6f);
    manager.GetDeferredWork().RunScenePasses();
    // Letter case counts in the comparison.
    EXPECT_EQ(during, (std::vector<unsigned int>{0u, 2u}));
    // Afterwards the animation has finished, but nothing is reporting it.
    EXPECT_EQ(Run(label, "IsAnimFinished", {"parent.Panel.Short", "Pulse"}), 2u);
    // A target that does not exist gives the same 2 as an animation whose end is not being
    // reported.
    EXPECT_EQ(Run(label, "IsAnimFinished", {"parent.Nowhere", "Pulse"}), 2u);
}
TEST_F(CallbackVerdicts, TheDisplayLanguageComesFromACodeOrAStringInADataSource)
{
    // Two data sources of the screen: "Settings" and the one a page would call "^".
    Json::Value document;
    document["ietf"] = "de-DE";
    document["number"] = 5;
    document["other"] = "it-IT";
    // Both sources hold the same document, so the value read tells which member was used: "ietf"
    // gives de-DE and "other" gives it-IT.
    for (const char* id : {"Settings", "^"})
    {
        auto* source = manager.CreateComponent<Lattice::ComponentDataSource>(menu, AsciiString(id));
        ASSERT_NE(source, nullptr);
        SmartPtr<Lattice::DataSource> data(new Lattice::DataSource());
        data->SetData(document);
        source->SetDataSource(data);
    }
    // Turns a missing instance or an unset language into an empty string, since a std::string must
    // not be built from a null pointer.
    const auto language = [] {
        const char* value = DeviceProperties::m_instance ? DeviceProperties::m_instance->GetProperty(DeviceProperties::LANGUAGE)
                                                         : nullptr;
        return std::string(value ? value : "");
    };

    EXPECT_EQ(Run(label, "SetDisplayLanguageIETF", {"fr-FR"}), 0u);
    EXPECT_EQ(language(), "fr-FR");
    EXPECT_EQ(Run(label, "SetDisplayLanguageViaDatasource", {"this", "@(Settings).other"}), 0u);
    EXPECT_EQ(language(), "it-IT");
    // An empty path reads "ietf" of the source named "^".
    EXPECT_EQ(Run(label, "SetDisplayLanguageViaDatasource", {"this", ""}), 0u);
    EXPECT_EQ(language(), "de-DE");
    // A number, a missing member, source or owner, and a malformed path change nothing.
    for (const char* path : {"@(Settings).number", "@(Settings).missing", "@(Nowhere).ietf", "@("})
    {
        // Sets a language that is not in the document before each path, so that any write by the
        // failing call would be seen.
        EXPECT_EQ(Run(label, "SetDisplayLanguageIETF", {"en-GB"}), 0u);
        EXPECT_EQ(Run(label, "SetDisplayLanguageViaDatasource", {"this", path}), 0u) << path;
        EXPECT_EQ(language(), "en-GB") << path;
    }
    // Here the path is valid but its owner is missing; the language is still the en-GB left by the
    // loop.
    EXPECT_EQ(Run(label, "SetDisplayLanguageViaDatasource", {"parent.Nowhere", "@(Settings).ietf"}), 0u);
    EXPECT_EQ(language(), "en-GB");
}
// Kept outside the test because the player installed below is a lambda that captures nothing and
// so can only reach static data.
std::vector<std::string> g_cues;

TEST_F(CallbackVerdicts, SoundCuesGoToWhatTheShellInstalled)
{
    // The installed player is shared by the whole process, so it is kept here and put back at the
    // end.
    const Lattice::SoundCuePlayer saved = Lattice::GetSoundCuePlayer();
    g_cues.clear();
    Lattice::SetSoundCuePlayer([](const char* cue) { g_cues.push_back(cue); });
    EXPECT_EQ(Run(label, "PlaySoundCue", {"Click"}), 0u);
    EXPECT_EQ(g_cues, (std::vector<std::string>{"Click"}));
    Lattice::SetSoundCuePlayer(saved);
}

TEST_F(CallbackVerdicts, PlayModifierRestartsARunningModifierAndIgnoresEverythingElse)
{
    Component* made = manager.CreateComponent(panel, AsciiString("UIModifierGroup"), AsciiString("Spin"));
    ASSERT_NE(made, nullptr);
    // Confirms the type before the unchecked cast to a modifier.
    ASSERT_TRUE(made->GetInheritsFrom(Lattice::UIModifier::TypeInfo));
    auto* modifier = static_cast<Lattice::UIModifier*>(made);
    std::vector<std::string> log;
    std::function<void(Lattice::UIModifier*)> triggered = [&](Lattice::UIModifier*) { log.push_back("triggered"); };
    std::function<void(Lattice::UIModifier*)> finished = [&](Lattice::UIModifier*) { log.push_back("finished"); };
    modifier->GetTriggeredEvent().AddDelegate(Lattice::UIModifier::ModifierEvent::DelegateType(
        &triggered, &std::function<void(Lattice::UIModifier*)>::operator()));
    modifier->GetFinishedEvent().AddDelegate(Lattice::UIModifier::ModifierEvent::DelegateType(
        &finished, &std::function<void(Lattice::UIModifier*)>::operator()));
    // One frame: the clock moves on first, then the manager updates with a step of 0.016 s.
    const auto frame = [this] {
        Timing::Update();
        manager.Update(0.016f);
    };
    // The modifier becomes active in its first frame without any call. The log is then cleared, so
    // only events caused by PlayModifier are counted.
    frame();
    ASSERT_TRUE(modifier->IsActive());
    log.clear();

    EXPECT_EQ(Run(label, "PlayModifier", {"parent.Panel.Spin"}), 0u);
    // The call itself only ends the running modifier; the new start is reported in the next frame,
    // which is why the order is "finished" and then "triggered".
    EXPECT_EQ(log, (std::vector<std::string>{"finished"}));
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"finished", "triggered"}));
    EXPECT_TRUE(modifier->IsActive());

    // A component that is no modifier, or none at all: nothing starts, the script goes on.
    log.clear();
    EXPECT_EQ(Run(label, "PlayModifier", {"parent.Panel"}), 0u);
    EXPECT_EQ(Run(label, "PlayModifier", {"parent.Nowhere"}), 0u);
    // A start would show only after a frame, so one is run before the log is checked for being
    // empty.
    frame();
    EXPECT_TRUE(log.empty());
}
TEST_F(CallbackVerdicts, AScriptLineReachesTheBuiltInCallbackAndItsAbortEndsTheScript)
{
    Lattice::CRUDScript* script = done->GetOnTriggerEvent().GetOrCreateScript();
    const auto line = [](const char* name, std::initializer_list<const char*> args) {
        UIEventCommand::Params params;
        for (const char* arg : args)
            params.emplace_back(AsciiString(arg));
        return UIEventCommand(AsciiString(name), params);
    };
    // Show starts disabled, so finding it enabled afterwards proves that the script ran at all.
    script->AddCommand(line("EnableComponent", {"parent.Show"}));
    // Nothing is reporting the end of an animation here, so the script stops.
    script->AddCommand(line("IsAnimFinished", {"this", "Pulse"}));
    // This command must not be reached: IsAnimFinished returns 2 before it, so Label stays
    // enabled.
    script->AddCommand(line("DisableComponent", {"parent.Label"}));
    done->Fire();
    EXPECT_TRUE(show->GetIsEnabled());
    EXPECT_TRUE(label->GetIsEnabled());
}
} // namespace
