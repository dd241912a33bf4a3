/*
 * Drives interpolators frame by frame with fixed time steps and compares what the target shows
 * with what it stores. The tests first let an interpolator settle, because only a change made
 * after its first step starts a move, and then alter the stored value and step through the curve.
 * Between them they cover the timing, the in-between values by type, changes during a move,
 * restarts, changes of target and the editor's list.
 */
#include "engine/ui/animation/modifiers/ui_modifier_interpolator.h"

#include "engine/ui/animation/modifiers/modifier_test_fixture.h"
#include "engine/ui/core/lattice_util.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace ModifierTest;

// Steps of an eighth of a second add up exactly, so a one-second move ends on its eighth step.
constexpr float c_step = 0.125f;

// Adds a way to get an interpolator that already holds a record of the target's current value.
// Without that first frame, a change would be taken as the starting state and nothing would move.
class Interpolator : public Fixture
{
public:
    // An interpolator on the target, settled on the target's current values.
    UIModifierInterpolator* Settled(const char* property = "position")
    {
        UIModifierInterpolator* m = Make<UIModifierInterpolator>(target, "Lerp");
        EXPECT_NE(m, nullptr);
        if (m == nullptr)
            return nullptr;
        // Named before the frame runs, so the record is made from this property and not from the
        // default "position".
        Set<AsciiString>(m, "lerpProperty", AsciiString(property));
        Frame(c_step);
        return m;
    }
    template <typename T>
    void AddTargetProperty(const char* name, const T& value)
    {
        target->GetPropertyMap().SetProperty<T>(UIPropertyMap::Name(name), value);
    }
};

TEST_F(Interpolator, AChangedPositionMovesLinearlyOverASecondWithInputHeldOff)
{
    // Set to true up front, so that a false shown later can only come from the interpolator.
    Set<bool>(target, "inputEnabled", true);
    UIModifierInterpolator* m = Settled();
    ASSERT_NE(m, nullptr);
    Frames(3, c_step);
    // Nothing changed, so nothing is written.
    EXPECT_FALSE(Entry<_Vector3<float>>(target, "position")->HasActiveModifier());
    EXPECT_FALSE(Entry<bool>(target, "inputEnabled")->HasActiveModifier());

    Set(target, "position", _Vector3<float>(100.0f, 0.0f, 0.0f));
    // Step 0 is the frame that notices the change and still shows 0. Each later step adds 0.125 of
    // the way, so step 4 shows 50 and step 8 shows 100 and stops the move.
    for (int step = 0; step <= 8; ++step)
    {
        Frame(c_step);
        const _Vector3<float> shown = Shown<_Vector3<float>>(target, "position");
        EXPECT_FLOAT_EQ(shown.x, 12.5f * static_cast<float>(step)) << step;
        EXPECT_FLOAT_EQ(shown.y, 0.0f) << step;
        EXPECT_FALSE(Shown<bool>(target, "inputEnabled")) << step;
        EXPECT_EQ(m->IsRunning(), step < 8) << step;
    }
    // One frame further nothing is written any more, so both properties show their stored values
    // and input is back.
    Frame(c_step);
    EXPECT_FLOAT_EQ(Shown<_Vector3<float>>(target, "position").x, 100.0f);
    EXPECT_TRUE(Shown<bool>(target, "inputEnabled"));
    EXPECT_FLOAT_EQ(Stored<_Vector3<float>>(target, "position").x, 100.0f);
}

TEST_F(Interpolator, ATooShortLerpTimeIsRaisedToTheShortest)
{
    UIModifierInterpolator* m = Make<UIModifierInterpolator>(target, "Lerp");
    ASSERT_NE(m, nullptr);
    const struct
    {
        float set;
        float reads;
    } cases[] = {{0.0f, 0.01f}, {-3.0f, 0.01f}, {0.005f, 0.01f},
                 {0.5f, 0.5f},  {0.01f, 0.01f}, {std::numeric_limits<float>::quiet_NaN(), 0.01f}};
    // One modifier takes the cases in turn. The values 0.5 and 0.01 must survive, which shows that
    // the minimum itself is accepted and only lower values, or one that is not a number, are
    // replaced.
    for (const auto& c : cases)
    {
        Set(m, "lerpTime", c.set);
        EXPECT_FLOAT_EQ(Stored<float>(m, "lerpTime"), c.reads) << c.set;
    }
}

TEST_F(Interpolator, AnIntegerMoveRoundsTowardItsStart)
{
    // At step 1 the upward move is at 1.25 and shows 1, and the downward one is at 8.75 and shows
    // 9. At step 4 both are at exactly 5, where rounding changes nothing.
    const struct
    {
        int from;
        int to;
        std::vector<int> shown;
    } cases[] = {
        {0, 10, {0, 1, 2, 3, 5, 6, 7, 8, 10}},
        {10, 0, {10, 9, 8, 7, 5, 4, 3, 2, 0}},
    };
    for (const auto& c : cases)
    {
        AddTargetProperty<int>("count", c.from);
        UIModifierInterpolator* m = Settled("count");
        ASSERT_NE(m, nullptr);
        Set(target, "count", c.to);
        std::vector<int> shown;
        for (size_t i = 0; i < c.shown.size(); ++i)
        {
            Frame(c_step);
            shown.push_back(Shown<int>(target, "count"));
        }
        EXPECT_EQ(shown, c.shown) << c.from << " to " << c.to;
        // Removed before the next case, so that two interpolators do not write to the same
        // property.
        GameCore::DestroyEntity(m);
    }
}

// Colours mix per channel; bools, texts and unsigned integers hold the old value for the whole
// move and show the new one once it is over.
TEST_F(Interpolator, EachValueTypeShowsItsOwnInBetween)
{
    AddTargetProperty<Colour>("tint", Colour(0xFF000000u));
    AddTargetProperty<unsigned int>("ucount", 1u);
    AddTargetProperty<bool>("flag", false);
    AddTargetProperty<AsciiString>("label", AsciiString("old"));

    struct Case
    {
        const char* property;
        void (*change)(Interpolator&);
        // What it shows half-way, at the move's last step and the step after.
        void (*check)(Interpolator&, int step);
    };
    // The checks run at steps 4, 8 and 9 because the types part ways there: step 8 is at full
    // progress, yet types without an in-between still show their start value, and step 9 writes
    // nothing and lets the stored value through.
    const Case cases[] = {
        {"tint", [](Interpolator& t) { t.Set(t.target, "tint", Colour(0xFFFF0000u)); },
         [](Interpolator& t, int step)
         {
             const uint32_t shown = t.Shown<Colour>(t.target, "tint").PlatformColour();
             // Red goes from 0 to 255, so half-way it is 255 - 255 * 0.5 = 127.5, cut to 127,
             // which is 7F. Alpha is the same at both ends and stays put.
             EXPECT_EQ(shown, step == 4 ? 0xFF7F0000u : 0xFFFF0000u) << step;
         }},
        {"ucount", [](Interpolator& t) { t.Set(t.target, "ucount", 5u); },
         [](Interpolator& t, int step)
         { EXPECT_EQ(t.Shown<unsigned int>(t.target, "ucount"), step > 8 ? 5u : 1u); }},
        {"flag", [](Interpolator& t) { t.Set(t.target, "flag", true); },
         [](Interpolator& t, int step) { EXPECT_EQ(t.Shown<bool>(t.target, "flag"), step > 8) << step; }},
        {"label", [](Interpolator& t) { t.Set(t.target, "label", AsciiString("new")); },
         [](Interpolator& t, int step) {
             EXPECT_STREQ(t.Shown<AsciiString>(t.target, "label")._GetPtr(), step > 8 ? "new" : "old")
                 << step;
         }},
    };
    for (const Case& c : cases)
    {
        UIModifierInterpolator* m = Settled(c.property);
        ASSERT_NE(m, nullptr);
        c.change(*this);
        for (int step = 0; step <= 9; ++step)
        {
            Frame(c_step);
            if (step == 4 || step == 8 || step == 9)
                c.check(*this, step);
        }
        GameCore::DestroyEntity(m);
    }
}

TEST_F(Interpolator, AChangeDuringAMoveIsChasedWithoutRestartingTheClock)
{
    UIModifierInterpolator* m = Settled();
    ASSERT_NE(m, nullptr);
    Set(target, "position", _Vector3<float>(100.0f, 0.0f, 0.0f));
    // The first of the five frames only starts the clock, so four steps count and the move stands
    // at 0.5 s.
    Frames(5, c_step);
    ASSERT_FLOAT_EQ(Shown<_Vector3<float>>(target, "position").x, 50.0f);

    // The end value closes 80 % of the way to the new value in a 1/60 s step, and the move goes
    // on from where its clock was.
    Set(target, "position", _Vector3<float>(200.0f, 0.0f, 0.0f));
    const float tick = 1.0f / 60.0f;
    Frame(tick);
    // The end has moved from 100 to 100 + 0.8 * 100 = 180 and progress is 0.5 + 1/60, about 0.517,
    // so about 93 is shown.
    EXPECT_NEAR(Shown<_Vector3<float>>(target, "position").x, (0.5f + tick) * 180.0f, 1e-3f);
    EXPECT_TRUE(m->IsRunning());

    // The clock goes from about 0.517 to 1.017 s in four steps and passes the end only on the
    // fourth.
    Frames(4, c_step);
    EXPECT_FALSE(m->IsRunning());
    // The extra frames show that whatever distance the end still had to close is settled at once
    // and does not start a second move.
    Frames(2, c_step);
    EXPECT_FALSE(m->IsRunning());
    EXPECT_FLOAT_EQ(Shown<_Vector3<float>>(target, "position").x, 200.0f);
}

TEST_F(Interpolator, TriggeringDropsAMoveAndSettlesOnTheStoredValue)
{
    UIModifierInterpolator* m = Settled();
    ASSERT_NE(m, nullptr);
    Set(target, "position", _Vector3<float>(100.0f, 0.0f, 0.0f));
    // Leaves the move at a quarter of its way, so a jump to 100 can only come from the trigger.
    Frames(3, c_step);
    ASSERT_TRUE(m->IsRunning());
    m->Trigger();
    // The trigger only switches the enabled flag; a frame has to pass before the new run drops the
    // old record and settles on 100.
    Frame(c_step);
    EXPECT_FALSE(m->IsRunning());
    EXPECT_FLOAT_EQ(Shown<_Vector3<float>>(target, "position").x, 100.0f);
}

TEST_F(Interpolator, AMissingPropertyOrACurveWithoutANameLeavesNothingBroken)
{
    UIModifierInterpolator* missing = Settled("noSuchProperty");
    ASSERT_NE(missing, nullptr);
    Set(target, "position", _Vector3<float>(100.0f, 0.0f, 0.0f));
    Frames(2, c_step);
    EXPECT_FALSE(Entry<_Vector3<float>>(target, "position")->HasActiveModifier());
    GameCore::DestroyEntity(missing);

    // A curve name that names none moves linearly.
    UIModifierInterpolator* unnamed = Settled();
    ASSERT_NE(unnamed, nullptr);
    Set<AsciiString>(unnamed, "lerpMode", AsciiString("NoSuchCurve"));
    EXPECT_EQ(unnamed->GetLerpMode(), UIAnimationLerp::Invalid);
    // The target was left at 100 above and this interpolator settled on that, so after a starting
    // frame and two steps of 0.125 s a linear move to 0 shows 75.
    Set(target, "position", _Vector3<float>(0.0f, 0.0f, 0.0f));
    Frames(3, c_step);
    EXPECT_FLOAT_EQ(Shown<_Vector3<float>>(target, "position").x, 75.0f);
}

// A record kept from a target whose property had another type says nothing about the new one.
TEST_F(Interpolator, MovingToATargetWhosePropertyHasAnotherTypeStartsAfresh)
{
    AddTargetProperty<float>("amount", 0.0f);
    ComponentVisual* other = Make<ComponentVisual>(screen, "Other");
    ASSERT_NE(other, nullptr);
    // Same name but an int, so the lookup succeeds on the new target and only the type of the kept
    // record gives it away.
    other->GetPropertyMap().SetProperty<int>(UIPropertyMap::Name("amount"), 7);
    UIModifierInterpolator* m = Settled("amount");
    ASSERT_NE(m, nullptr);
    Set(target, "amount", 4.0f);
    Frames(2, c_step);
    ASSERT_TRUE(m->IsRunning());

    // Moved while its float move is running, so the running flag and the clock are carried over
    // and have to be reset by the step on the new target.
    m->DetachFromParent();
    other->AddChild(m, GameCore::HierarchyChangeReason::Insert);
    Frames(2, c_step);
    // The new record starts from the stored 7, which equals itself, so no move begins and nothing
    // is written over the property.
    EXPECT_FALSE(m->IsRunning());
    EXPECT_EQ(Shown<int>(other, "amount"), 7);
    EXPECT_FALSE(Entry<int>(other, "amount")->HasActiveModifier());
}

TEST_F(Interpolator, TheEditorIsOfferedTheTargetsAnimatableProperties)
{
    UIModifierInterpolator* m = Make<UIModifierInterpolator>(target, "Lerp");
    ASSERT_NE(m, nullptr);
    // Starts with an entry in it, to show that the list is replaced and not added to.
    std::vector<AsciiString> list{AsciiString("stale")};
    // The source name is given in lower case on purpose, since the match ignores case.
    ASSERT_TRUE(m->GetPropertyDropDowns(*m, AsciiString("uimodifierinterpolator.lerpproperties"), list));
    auto has = [&](const char* name)
    {
        return std::any_of(list.begin(), list.end(),
                           [&](const AsciiString& s) { return s.Equals(AsciiString(name)); });
    };
    EXPECT_TRUE(has("position"));
    EXPECT_TRUE(has("rotation"));
    EXPECT_TRUE(has("width"));
    EXPECT_TRUE(has("visible"));
    EXPECT_FALSE(has("stale"));
    // Colours and texts are not offered, though a move handles them.
    EXPECT_FALSE(has("colour"));
    EXPECT_FALSE(has("dock"));

    // Has no parent and so no target: its own source name is still answered with true, but with an
    // empty list. A name it does not know is passed on to the base, which answers false.
    UIModifierInterpolator* loose = GameCore::CreateEntity<UIModifierInterpolator>();
    ASSERT_TRUE(loose->GetPropertyDropDowns(
        *loose, AsciiString(UIModifierInterpolator::c_lerpPropertiesSource), list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(loose->GetPropertyDropDowns(*loose, AsciiString("SomethingElse"), list));
    GameCore::DestroyEntity(loose);
}
} // namespace
