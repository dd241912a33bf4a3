// The component's side of playback: playing by name over a subtree, the playing list, the
// finished notifications and their order, and the animation-finished event from the manager.
#include "engine/ui/animation/animation_test_fixture.h"

#include <functional>

namespace
{
using namespace Plinth;

// Target of a bound callback: it writes "tag:name" into the log it points at, here the fixture's
// own, so callbacks and events can be compared in one sequence.
struct Counter
{
    std::vector<std::string>* log;
    const char* tag;
    void Call(const AsciiString& name) const { log->push_back(std::string(tag) + ":" + name._GetPtr()); }
};

// The screen holds no animation itself, so a call on it finds something only when it is told to
// include children. The differing lengths, 1.0 s and 0.5 s, show which child an answer came from.
class ComponentAnimations : public AnimationTest::Fixture
{
protected:
    // screen { a (In 1.0 s), b (In 0.5 s) }
    void SetUp() override
    {
        // Must come first: it installs the animation factory, without which AddAnimation returns
        // null and the tracks below would have nothing to go on.
        Fixture::SetUp();
        screen = Make("screen");
        a = Make("a", screen);
        b = Make("b", screen);
        for (Component* c : {a, b})
            Property<float>(c, "x", 0.0f);
        FloatTrack(*Add(a, "In"), "x", {{0, 0.0f}, {1000, 1.0f}});
        FloatTrack(*Add(b, "In"), "x", {{0, 0.0f}, {500, 1.0f}});
    }
    // Steps every component from the screen down. A clone kept as a separate root is outside this
    // walk and has to be updated by hand.
    void UpdateTree(float dt)
    {
        for (Component* c = screen; c; c = c->GetIterateNext(screen))
            c->UpdateAnimations(dt);
    }
    // The callback holds the counter's address, so each counter is allocated separately and stays
    // put when the vector grows. Two calls give two different targets even for the same tag; a
    // test of duplicates must reuse one callback.
    Component::AnimationCallback Callback(const char* tag)
    {
        counters.push_back(std::make_unique<Counter>(Counter{&log, tag}));
        return Component::AnimationCallback(counters.back().get(), &Counter::Call);
    }

    Component* screen = nullptr;
    Component* a = nullptr;
    Component* b = nullptr;
    std::vector<std::unique_ptr<Counter>> counters;
};

TEST_F(ComponentAnimations, PlayingASubtreeAnswersTheLongestRun)
{
    // The delay counts towards the answer: a needs 0.5 + 1.0 = 1.5 s, b only 0.5 + 0.5 = 1.0 s,
    // and the larger is returned. The name is matched without case.
    EXPECT_FLOAT_EQ(screen->PlayAnimationDelayed(AsciiString("in"), 500, true), 1.5f);
    EXPECT_TRUE(screen->IsAnimationPlaying(AsciiString("IN"), true));
    EXPECT_FALSE(screen->IsAnimationPlaying(AsciiString("In"), false));
    // An empty name asks whether anything at all is playing.
    EXPECT_TRUE(screen->IsAnimationPlaying(AsciiString(), true));
    EXPECT_EQ(a->GetPlayingAnimations().size(), 1u);
    EXPECT_FLOAT_EQ(screen->PlayAnimation(AsciiString("Missing"), true), 0.0f);

    // A disabled component plays nothing, registers nothing and visits no child.
    screen->StopAllAnimations(true);
    EXPECT_FALSE(screen->IsAnimationPlaying(AsciiString(), true));
    screen->SetEnabled(false);
    EXPECT_FLOAT_EQ(screen->PlayAnimation(AsciiString("In"), true, Callback("cb")), 0.0f);
    screen->SetEnabled(true);
    EXPECT_FALSE(screen->IsAnimationPlaying(AsciiString(), true));
    // b now plays without a callback and runs past its end. Had the call on the disabled screen
    // left "cb" registered on b, this finish would log "cb:In".
    b->PlayAnimation(AsciiString("In"), false);
    UpdateTree(0.6f);
    EXPECT_TRUE(log.empty());
}

TEST_F(ComponentAnimations, ACallbackRegisteredTwiceRunsOnceAndOnlyForThePlayItCameWith)
{
    const Component::AnimationCallback callback = Callback("done");
    // The second call arrives while the first run is still going, with the same callback object;
    // the finish at 0.5 s must log it once, not twice.
    b->PlayAnimation(AsciiString("In"), false, callback);
    b->PlayAnimation(AsciiString("In"), false, callback);
    UpdateTree(0.6f);
    EXPECT_EQ(log, (std::vector<std::string>{"done:In"}));
    // This play brings no callback, so a log still holding one line shows that the earlier
    // registration ended with its own run.
    b->PlayAnimation(AsciiString("In"), false);
    UpdateTree(0.6f);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(ComponentAnimations, AFinishNotifiesInOrderAndChainsItsNextAnimationBeforeTheQueuedEvent)
{
    Property<float>(b, "y", 0.0f);
    // Adding "In" again resets the one from SetUp, tracks included, so its x track is built anew;
    // the gain is the follow-up name "Out".
    UIComponentAnimation* in = Add(b, "In", 0, "Out");
    FloatTrack(*in, "x", {{0, 0.0f}, {500, 1.0f}});
    FloatTrack(*Add(b, "Out"), "y", {{0, 5.0f}, {500, 6.0f}});
    // This delegate belongs to the component, while "once" below belongs to a single play. The
    // delegates are told first.
    b->GetAnimationFinishedDelegates().Add(Callback("finished"));
    std::vector<std::string> during;
    std::function<void(Component*, const AsciiString&, bool&)> onEvent =
        [&](Component* c, const AsciiString& name, bool&)
    {
        log.push_back(std::string("event:") + name._GetPtr());
        during.push_back(c->GetFinishedAnimationName()._GetPtr());
        during.push_back(c->IsAnimationPlaying(AsciiString("Out"), false) ? "out playing" : "out idle");
    };
    // The delegate keeps the address of onEvent, so that local has to live until the queues have
    // run.
    b->GetOnAnimationFinishedEvent().AddDelegate(Component::AnimationFinishedEvent::DelegateType(
        &onEvent, &std::function<void(Component*, const AsciiString&, bool&)>::operator()));

    b->PlayAnimation(AsciiString("In"), false, Callback("once"));
    UpdateTree(0.6f);
    // No "event:In" yet: the event is only queued by the update and is raised when the queues run.
    EXPECT_EQ(log, (std::vector<std::string>{"finished:In", "once:In"}));
    // The follow-up started in the same update and showed its start values at once.
    EXPECT_TRUE(b->IsAnimationPlaying(AsciiString("Out"), false));
    // The 0.1 s left over from the update is not passed on to "Out": y stands at its first key,
    // 5.0, where carrying it over would give 5.2.
    EXPECT_FLOAT_EQ(Value<float>(b, "y"), 5.0f);
    // The finished name is readable only while the event is being raised: empty before, "In"
    // inside the handler, empty again afterwards.
    EXPECT_STREQ(b->GetFinishedAnimationName()._GetPtr(), "");
    RunQueues();
    EXPECT_EQ(log.back(), "event:In");
    EXPECT_EQ(during, (std::vector<std::string>{"In", "out playing"}));
    EXPECT_STREQ(b->GetFinishedAnimationName()._GetPtr(), "");
    EXPECT_EQ(manager->GetDeferredWork().GetPendingTemporaryEventCount(), 0u);

    // Idle names are padded with 12 spaces, the width of the running mark, so that the names line
    // up.
    EXPECT_STREQ(b->GetAnimationDebugStr(AsciiString())._GetPtr(), "Animation List\n            In\n  <running> Out\n");
}

TEST_F(ComponentAnimations, DebugTextListsTheAnimationsInMapOrder)
{
    Add(a, "Out");
    a->PlayAnimation(AsciiString("In"), false);
    EXPECT_STREQ(a->GetAnimationDebugStr(AsciiString())._GetPtr(), "Animation List\n  <running> In\n            Out\n");
    // A name that is not found is answered with a text of its own instead of an empty list.
    EXPECT_STREQ(a->GetAnimationDebugStr(AsciiString("Nope"))._GetPtr(), "Animation \"Nope\"\nNot found.");
}

TEST_F(ComponentAnimations, AFinishedEventWhoseComponentIsGoneIsDroppedUnrun)
{
    int raised = 0;
    std::function<void(Component*, const AsciiString&, bool&)> onEvent = [&](Component*, const AsciiString&,
                                                                             bool&) { ++raised; };
    b->GetOnAnimationFinishedEvent().AddDelegate(Component::AnimationFinishedEvent::DelegateType(
        &onEvent, &std::function<void(Component*, const AsciiString&, bool&)>::operator()));
    b->PlayAnimation(AsciiString("In"), false);
    UpdateTree(0.6f);
    // The finish has queued its event, and b is destroyed before the queues get to it. The entry
    // must leave the pending count without reaching the handler.
    EXPECT_EQ(manager->GetDeferredWork().GetPendingTemporaryEventCount(), 1u);
    GameCore::DestroyEntity(b);
    RunQueues();
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(manager->GetDeferredWork().GetPendingTemporaryEventCount(), 0u);
}

TEST_F(ComponentAnimations, StopsJumpsAndClonesAffectOnlyTheirOwnComponent)
{
    screen->PlayAnimation(AsciiString("In"), true);
    UpdateTree(0.25f);
    // One position is sent to both children: a lands at 0.75 of its 1.0 s, while b is only 0.5 s
    // long and stops at its end.
    EXPECT_TRUE(screen->AnimationJumpTo(AsciiString("In"), 0.75f, true));
    EXPECT_FLOAT_EQ(Value<float>(a, "x"), 0.75f);
    EXPECT_FLOAT_EQ(Value<float>(b, "x"), 1.0f); // clamped to b's own length
    EXPECT_TRUE(a->AnimationJumpToEnd(AsciiString("In"), false));
    EXPECT_FLOAT_EQ(Value<float>(a, "x"), 1.0f);
    EXPECT_FALSE(a->AnimationJumpTo(AsciiString("Missing"), 0.5f, false));

    screen->StopAnimation(AsciiString("In"), true);
    // An explicit stop empties the playing list at once, with no update in between.
    EXPECT_TRUE(a->GetPlayingAnimations().empty());
    EXPECT_FALSE(screen->IsAnimationPlaying(AsciiString(), true));

    a->PlayAnimation(AsciiString("In"), false);
    // A clone shares the keyframe data with its source but has its own playback state and parent,
    // so it starts idle although a is playing.
    Component* clone = static_cast<Component*>(a->Clone());
    ASSERT_NE(clone, nullptr);
    // The clone has no parent, so it joins the roots for TearDown to destroy.
    roots.push_back(clone);
    ASSERT_TRUE(clone->HasAnimation(AsciiString("in")));
    EXPECT_FALSE(clone->GetAnimation(AsciiString("In"))->IsRunning());
    EXPECT_EQ(&clone->GetAnimation(AsciiString("In"))->GetData(), &a->GetAnimation(AsciiString("In"))->GetData());
    EXPECT_EQ(clone->GetAnimation(AsciiString("In"))->GetParent(), clone);
    EXPECT_TRUE(a->IsAnimationPlaying(AsciiString("In"), false));
    clone->PlayAnimation(AsciiString("In"), false);
    clone->UpdateAnimations(0.5f);
    EXPECT_FLOAT_EQ(Value<float>(clone, "x"), 0.5f);
    // a was played but not updated since, so it still shows its first key while the clone has
    // moved on by 0.5 s.
    EXPECT_FLOAT_EQ(Value<float>(a, "x"), 0.0f);
}

TEST_F(ComponentAnimations, AddingAnAnimationAgainResetsItInPlace)
{
    a->PlayAnimation(AsciiString("In"), false);
    UIAnimation* before = a->GetAnimation(AsciiString("In"));
    // "IN" finds the existing "In". The same object is kept, so pointers to it stay valid, but it
    // is stopped, loses its tracks and takes the new loop count and follow-up.
    UIAnimation* again = a->AddAnimation(Component::AnimationName("IN"), 3, AsciiString("Next"));
    EXPECT_EQ(again, before);
    EXPECT_FALSE(again->IsRunning());
    EXPECT_EQ(again->GetData().GetLoop(), 3);
    EXPECT_STREQ(again->GetData().GetNextAnimation().c_str(), "Next");
    EXPECT_EQ(UIComponentAnimation::FromAnimation(again)->GetTrackCount(), 0u);
    // The stopped animation leaves the playing list at the next update.
    a->UpdateAnimations(0.1f);
    EXPECT_TRUE(a->GetPlayingAnimations().empty());

    // Without the animation library, components hold no animations.
    Lattice::SetUIAnimationFactory(nullptr);
    EXPECT_EQ(a->AddAnimation(Component::AnimationName("Other"), 0, AsciiString()), nullptr);
    // The factory is not held by the fixture and TearDown leaves it alone, so it is put back here.
    UIComponentAnimation::InstallFactory();
}
} // namespace
