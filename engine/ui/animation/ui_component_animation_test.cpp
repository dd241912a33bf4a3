/*
 * Checks playback by stepping an animation with fixed time steps and comparing its position, the
 * property it writes and the scripts it queues. AnimationPlayback builds a component with a single
 * float track, and its Step runs Update and then Apply, so a value read afterwards belongs to the
 * new position. EditorPlayback reuses that setup with a manager whose editor connection can be
 * switched on and off and whose comms object records messages as text. Tests that run several
 * cases on one animation rely on Play to reset position, loops, delay and limit.
 */
#include "engine/ui/animation/ui_component_animation.h"

#include "engine/ui/animation/animation_test_fixture.h"
#include "engine/ui/core/lattice_comms_base.h"

#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// One second of "x" from 0 to 10 on one component, stepped the way the UI update steps it.
class AnimationPlayback : public AnimationTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        component = Make("c");
        // 42 lies outside the track's range of 0 to 10, so a test can tell a property nobody has
        // written from one holding the start value.
        Property<float>(component, "x", 42.0f);
        animation = Add(component, "Move");
        FloatTrack(*animation, "x", {{0, 0.0f}, {1000, 10.0f}});
    }
    void Play(int loop, uint32_t delay = 0, UIAnimationTime to = UIAnimationTime::Infinity)
    {
        // The loop count has to be set first, because the play call copies it into the animation.
        animation->GetData().SetLoop(loop);
        animation->PlayDelayedFromTo(delay, UIAnimationTime::Zero, to);
    }
    // What the component does each update for a running animation.
    void Step(float dt)
    {
        animation->Update(dt);
        animation->Apply();
    }
    float X() { return Value<float>(component, "x"); }
    std::vector<std::string> Ran()
    {
        RunQueues();
        std::vector<std::string> ran;
        // Swapping empties the log, so each call returns just what ran since the one before.
        ran.swap(log);
        return ran;
    }

    Component* component = nullptr;
    UIComponentAnimation* animation = nullptr;
};

TEST_F(AnimationPlayback, OnePassEndsExactlyAtItsLengthWithTheEndValuesWritten)
{
    Play(0);
    EXPECT_FLOAT_EQ(X(), 0.0f); // the start values show at once
    for (uint32_t expected : {300u, 600u, 900u})
    {
        Step(0.3f);
        EXPECT_EQ(animation->GetCurrentTime().Millis(), expected);
        EXPECT_TRUE(animation->IsRunning());
        EXPECT_FALSE(animation->IsFinished());
    }
    EXPECT_FLOAT_EQ(X(), 9.0f);
    // The target of 1200 is clamped to 1000 and the run stops inside Update; the Apply in the same
    // Step still writes the final 10.
    Step(0.3f);
    EXPECT_EQ(animation->GetCurrentTime().Millis(), 1000u);
    EXPECT_FALSE(animation->IsRunning());
    EXPECT_TRUE(animation->IsFinished());
    EXPECT_FLOAT_EQ(X(), 10.0f);
    EXPECT_FLOAT_EQ(animation->GetDurationSeconds(), 1.0f);
}

TEST_F(AnimationPlayback, LoopsWrapToZeroDroppingTheOvershoot)
{
    struct Case
    {
        const char* title;
        int loop;
        float step;
        std::vector<uint32_t> positions;
        bool endsRunning;
        int loopsLeft;
    };
    // The loop count is the number of repeats after the first pass, so 1 plays twice. With steps
    // of 300, 900 leads to a target of 1200, which wraps to 0 and loses the extra 200. With steps
    // of 500 the position lands on 1000 exactly and wraps one step later. A count of -1 is still
    // -1 after three wraps.
    const Case cases[] = {
        {"one loop", 1, 0.3f, {300, 600, 900, 0, 300, 600, 900, 1000}, false, 0},
        {"landing on the end waits a step to wrap", 1, 0.5f, {500, 1000, 0, 500, 1000}, false, 0},
        {"forever", -1, 0.3f, {300, 600, 900, 0, 300, 600, 900, 0, 300, 600, 900, 0}, true, -1},
    };
    for (const Case& c : cases)
    {
        Play(c.loop);
        for (size_t i = 0; i < c.positions.size(); ++i)
        {
            Step(c.step);
            EXPECT_EQ(animation->GetCurrentTime().Millis(), c.positions[i]) << c.title << " step " << i;
        }
        EXPECT_EQ(animation->IsRunning(), c.endsRunning) << c.title;
        EXPECT_EQ(animation->GetLoopsRemaining(), c.loopsLeft) << c.title;
    }
}

TEST_F(AnimationPlayback, KeyframeEventsQueueTheirScriptsAsThePositionPassesThem)
{
    Event(*animation, 0.0f, "Zero");
    Event(*animation, 0.5f, "HalfA");
    Event(*animation, 0.5f, "HalfB");
    Event(*animation, 1.0f, "End");
    Play(1);
    EXPECT_TRUE(Ran().empty()); // not during the play call
    // One entry per step of 300 ms: 0 to 300 fires the event at 0, 300 to 600 both events at 500
    // in the order they were added, and 600 to 900 none. The step from 900 aims at 1200, fires the
    // end event and wraps to 0, which makes the zero event due again on the fifth step.
    const std::vector<std::vector<std::string>> expected = {
        {"c:Zero"}, {"c:HalfA", "c:HalfB"}, {}, {"c:End"}, {"c:Zero"}, {"c:HalfA", "c:HalfB"},
    };
    for (size_t i = 0; i < expected.size(); ++i)
    {
        Step(0.3f);
        EXPECT_EQ(Ran(), expected[i]) << "update " << i + 1;
    }

    // Jumps: forward fires what it passes, backward fires nothing.
    Play(0);
    // The new play put the position back at 0, so the event at 0 counts as passed too.
    animation->JumpTo(UIAnimationTime::FromMillis(600), true);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"c:Zero", "c:HalfA", "c:HalfB"}));
    animation->JumpTo(UIAnimationTime::FromMillis(100), true);
    EXPECT_TRUE(Ran().empty());
    EXPECT_EQ(animation->GetCurrentTime().Millis(), 100u);
    // An infinite target passes everything after 100, while the position itself is clamped to the
    // data's length.
    animation->JumpTo(UIAnimationTime::Infinity, true);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"c:HalfA", "c:HalfB", "c:End"}));
    EXPECT_EQ(animation->GetCurrentTime().Millis(), 1000u);
    EXPECT_TRUE(animation->IsRunning()); // a jump changes only the position
}

TEST_F(AnimationPlayback, ADelayCountsDownWithoutWritingAndTheLastDelayStepIsDropped)
{
    // Steps of 100 leave 150, then 50, then nothing of the delay. In the third step Apply no
    // longer sees a delay and writes the start value 0, though the position has not moved; the
    // fourth step is the first to advance it.
    Play(0, 250);
    EXPECT_FLOAT_EQ(X(), 42.0f);
    for (int i = 0; i < 3; ++i)
    {
        Step(0.1f);
        EXPECT_EQ(animation->GetCurrentTime().Millis(), 0u) << i;
        EXPECT_FLOAT_EQ(X(), i < 2 ? 42.0f : 0.0f) << i;
    }
    EXPECT_TRUE(animation->GetDelayRemaining().IsZero());
    Step(0.1f);
    EXPECT_EQ(animation->GetCurrentTime().Millis(), 100u);
    EXPECT_FLOAT_EQ(X(), 1.0f);
}

TEST_F(AnimationPlayback, AnEndLimitStopsWithoutFinishingOrWrapsWithLoopsLeft)
{
    Play(0, 0, UIAnimationTime::FromMillis(400));
    // Read during the run, because the stop below resets the limit and the duration would be 1.0
    // again.
    EXPECT_FLOAT_EQ(animation->GetDurationSeconds(), 0.4f);
    Step(0.3f);
    Step(0.3f);
    EXPECT_EQ(animation->GetCurrentTime().Millis(), 400u);
    EXPECT_FALSE(animation->IsRunning());
    // The position is 400, but with the limit gone the end is 1000 again, so the run does not
    // count as finished.
    EXPECT_FALSE(animation->IsFinished());
    EXPECT_EQ(animation->GetEndLimitMillis(), 0xFFFFFFFFu);

    // With loops left the limit acts as the wrap point: the target of 600 is past 400, so the
    // position returns to 0 and one of the two loops is used up.
    Play(2, 0, UIAnimationTime::FromMillis(400));
    Step(0.3f);
    Step(0.3f);
    EXPECT_EQ(animation->GetCurrentTime().Millis(), 0u);
    EXPECT_TRUE(animation->IsRunning());
    EXPECT_EQ(animation->GetLoopsRemaining(), 1);
}

TEST_F(AnimationPlayback, StopKeepsTheWrittenValuesAndACopyKeepsItsOwnPlayState)
{
    Play(0);
    Step(0.3f);
    animation->Stop();
    EXPECT_FALSE(animation->IsRunning());
    EXPECT_EQ(animation->GetCurrentTime().Millis(), 1000u);
    // The position jumped to the end, yet x still holds the 3 written at 300 ms because Stop
    // applies nothing.
    EXPECT_FLOAT_EQ(X(), 3.0f);

    Play(0);
    Step(0.3f);
    std::unique_ptr<UIAnimation> copy(animation->Clone());
    UIComponentAnimation* same = UIComponentAnimation::FromAnimation(copy.get());
    ASSERT_NE(same, nullptr);
    // The copy points at the same data object but has its own track, bound to the copy and not to
    // the original.
    EXPECT_EQ(&same->GetData(), &animation->GetData());
    ASSERT_EQ(same->GetTrackCount(), 1u);
    EXPECT_NE(same->GetTrack(0), animation->GetTrack(0));
    EXPECT_EQ(same->GetTrack(0)->GetAnimation(), same);
    // Only the copy advances, from the 300 it took over to 600; the original stays at 300.
    same->Update(0.3f);
    EXPECT_EQ(same->GetCurrentTime().Millis(), 600u);
    EXPECT_EQ(animation->GetCurrentTime().Millis(), 300u);
    same->SetParent(nullptr);
    same->Stop(); // no parent to tell
    EXPECT_TRUE(animation->IsRunning());
    // Without a parent a play is ignored.
    same->PlayDelayedFromTo(0, UIAnimationTime::Zero, UIAnimationTime::Infinity);
    EXPECT_FALSE(same->IsRunning());
}

TEST_F(AnimationPlayback, AnAnimationWithoutKeyframesEndsOnItsFirstUpdate)
{
    UIComponentAnimation* empty = Add(component, "Empty");
    empty->PlayDelayedFromTo(0, UIAnimationTime::Zero, UIAnimationTime::Infinity);
    // The data's length is 0, so 16 ms is already past the end; with no loops the position is
    // clamped to 0, which equals the end and counts as finished.
    empty->Update(0.016f);
    EXPECT_TRUE(empty->IsFinished());
    EXPECT_STREQ(empty->GetDebugStr()._GetPtr(), "UIAnimation(Empty)\nTrackCount : 0\nTracks :\n{\n}\nEventsCount: 0");
}

// What a connected editor hears of a component's animation: its play, each update's position and
// its stop; a component the editor does not follow sends only the stop a Stop makes. This program's
// own manager reports no editor, and nothing is sent.
class RecordingComms : public Lattice::Comms::LatticeCommsBase
{
public:
    void MessageAnimationPlay(const AsciiString& path, const AsciiString& animation, uint32_t millis) override
    {
        heard.push_back("play " + Line(path, animation) + " " + std::to_string(millis));
    }
    void MessageAnimationTimeUpdate(const AsciiString& path, const AsciiString& animation, uint32_t millis) override
    {
        heard.push_back("time " + Line(path, animation) + " " + std::to_string(millis));
    }
    void MessageAnimationStopped(const AsciiString& path, const AsciiString& animation) override
    {
        heard.push_back("stopped " + Line(path, animation));
    }
    void MessageSetCurrentState(const AsciiString& path, const AsciiString& state) override
    {
        heard.push_back("state " + Line(path, state));
    }
    void MessageFileSaveData(const AsciiString& path, uint32_t, const void*, uint32_t size) override
    {
        heard.push_back("file " + std::string(path._GetPtr()) + " " + std::to_string(size));
    }
    // The tests build their expected text with this same function, so both sides share one format.
    static std::string Line(const AsciiString& path, const AsciiString& animation)
    {
        return std::string(path._GetPtr()) + ":" + animation._GetPtr();
    }
    std::vector<std::string> heard;
};

class EditorManager : public UserInterfaceManager
{
public:
    bool IsEditorConnected() const override { return connected; }
    bool ShouldReportComponentAnimation(const Component*) const override { return follows; }
    bool ShouldNotifyEditorOfStateChanges() const override { return states; }
    // The getter is const but has to return a mutable channel, hence the cast. The recorder is a
    // member, so the pointer is good only while this manager lives.
    Lattice::Comms::LatticeCommsBase* GetComms() const override { return const_cast<RecordingComms*>(&comms); }
    bool connected = true;
    bool follows = true;
    bool states = true;
    RecordingComms comms;
};

class EditorPlayback : public AnimationPlayback
{
protected:
    // Keeps a typed pointer to the manager it returns, so tests can flip its switches and read its
    // messages.
    UserInterfaceManager* MakeManager() override { return editor = new EditorManager(); }
    EditorManager* editor = nullptr;
};

TEST_F(EditorPlayback, AConnectedEditorHearsThePlayEachPositionAndTheStop)
{
    const std::string at = RecordingComms::Line(component->GetPathFromRoot(), AsciiString("Move"));
    const struct
    {
        const char* name;
        bool connected;
        bool follows;
        std::vector<std::string> heard;
    } cases[] = {
        {"followed",
         true,
         true,
         {"play " + at + " 0", "time " + at + " 300", "time " + at + " 600", "time " + at + " 900",
          "stopped " + at, "play " + at + " 0", "time " + at + " 300", "stopped " + at}},
        {"not followed", true, false, {"stopped " + at}},
        {"no editor", false, true, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        editor->connected = c.connected;
        editor->follows = c.follows;
        // The recorder outlives a case, so messages from the previous one must go before the next
        // begins.
        editor->comms.heard.clear();
        // One pass to its end, then a play stopped early.
        Play(0);
        for (int i = 0; i < 4; ++i)
            Step(0.3f);
        Play(0);
        Step(0.3f);
        animation->Stop();
        EXPECT_EQ(editor->comms.heard, c.heard);
    }
}

// A component's new state reaches an editor only while one is connected and wants state changes.
TEST_F(EditorPlayback, AStateChangeIsToldOnlyToAnEditorThatWantsIt)
{
    const std::string line = "state " + RecordingComms::Line(component->GetPathFromRoot(), component->GetCurrentStateName());
    const struct
    {
        bool connected;
        bool states;
        size_t heard;
    } cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}};
    for (const auto& c : cases)
    {
        editor->connected = c.connected;
        editor->states = c.states;
        editor->comms.heard.clear();
        component->NotifyEditorOfStateChange();
        // An assertion that ends the test on a wrong count, so that the first entry is read only
        // when it exists.
        ASSERT_EQ(editor->comms.heard.size(), c.heard) << c.connected << c.states;
        if (c.heard != 0)
        {
            EXPECT_EQ(editor->comms.heard[0], line);
        }
    }
}
} // namespace
