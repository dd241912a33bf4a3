/*
 * Checks delegates, delegate events and type ids. The delegate tests build each callee form and
 * compare results, storage and equality. The event tests use scripted Recorder listeners that
 * write their name and the dispatched value to a shared log, then compare that log with the
 * expected call order while listeners add, remove or dispatch from inside a call. The type id
 * tests compare listed types with one that gets its id on demand.
 */
#include "engine/core/delegate.h"
#include "engine/core/delegate_event.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/type_info.h"
#include "engine/core/weak_ptr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Plinth;

namespace
{
int g_calls = 0;
int Twice(int x)
{
    ++g_calls;
    return 2 * x;
}
int Thrice(int x)
{
    return 3 * x;
}

// Add, Sub and Peek give different results for the same input, so calling the wrong method shows
// up in the value.
class Target : public virtual ReferenceCounter
{
public:
    int Add(int x) { return m_base + x; }
    int Sub(int x) { return m_base - x; }
    int Peek(int x) const { return m_base * x; }
    int m_base = 10;
};

// ---------------------------------------------------------------- delegates

TEST(Delegate, EmptyDelegatesReturnZero)
{
    Delegate<int()> empty;
    EXPECT_EQ(0, empty.Call());
    EXPECT_TRUE(empty.IsEmpty());
    Delegate<void(int)> emptyVoid;
    emptyVoid.Call(3); // does nothing
    // The cast picks the function pointer constructor, which leaves the delegate empty for null.
    Delegate<double(int)> fromNull(static_cast<double (*)(int)>(nullptr));
    EXPECT_TRUE(fromNull.IsEmpty());
    EXPECT_EQ(0.0, fromNull(1));
    EXPECT_TRUE(empty == Delegate<int()>());
}

TEST(Delegate, EveryCalleeFormCallsItsTarget)
{
    Target target;
    const Target& constTarget = target;
    int captured = 5;
    auto closure = [&captured](int x) { return captured + x; };
    SmartPtr<Target> strong(new Target());
    strong->m_base = 100;

    // Each form is called with 4: 2 * 4 = 8, 10 + 4 = 14, 10 * 4 = 40, 5 + 4 = 9, and with m_base
    // at 100, 100 + 4 = 104 and 100 - 4 = 96. The inPlace column assumes a 64-bit target with
    // two-word member function pointers, where all forms but the free function reach 32 bytes.
    const struct
    {
        const char* form;
        Delegate<int(int)> delegate;
        int expected;
        bool inPlace;
    } cases[] = {
        {"free function", Delegate<int(int)>(&Twice), 8, true},
        {"member", Delegate<int(int)>(&target, &Target::Add), 14, false},
        {"const member", Delegate<int(int)>(&constTarget, &Target::Peek), 40, false},
        {"closure copy", Delegate<int(int)>(closure, &decltype(closure)::operator()), 9, false},
        {"strong reference", Delegate<int(int)>(strong, &Target::Add), 104, false},
        {"weak reference", Delegate<int(int)>(WeakPtr<Target>(strong), &Target::Sub), 96, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.expected, c.delegate.Call(4)) << c.form;
        EXPECT_EQ(c.expected, c.delegate.CallNoNullCheck(4)) << c.form;
        EXPECT_EQ(c.inPlace, c.delegate.IsStoredInPlace()) << c.form;
        Delegate<int(int)> copy = c.delegate; // copies clone the callee: never shared
        EXPECT_EQ(c.expected, copy(4)) << c.form;
        EXPECT_TRUE(copy == c.delegate) << c.form;
        // Emptying the copy destroys its callee; the original must still answer, which shows that
        // the two do not share one.
        copy = Delegate<int(int)>();
        EXPECT_EQ(c.expected, c.delegate(4)) << c.form;
    }
}

TEST(Delegate, EqualityFollowsTargetAndFunction)
{
    Target a, b;
    auto closure = [&a](int x) { return a.m_base + x; };
    auto otherClosure = [&b](int x) { return b.m_base + x; };
    using D = Delegate<int(int)>;
    EXPECT_TRUE(D(&a, &Target::Add) == D(&a, &Target::Add));
    EXPECT_FALSE(D(&a, &Target::Add) == D(&a, &Target::Sub));
    EXPECT_FALSE(D(&a, &Target::Add) == D(&b, &Target::Add));
    EXPECT_TRUE(D(&Twice) == D(&Twice));
    EXPECT_FALSE(D(&Twice) == D(&Thrice));
    EXPECT_FALSE(D(&Twice) == D(&a, &Target::Add)); // different callee types
    EXPECT_FALSE(D(&Twice) == D());
    // Closure copies are equal when they capture the same target.
    EXPECT_TRUE(D(closure, &decltype(closure)::operator()) == D(closure, &decltype(closure)::operator()));
    // A copied lambda has the same closure type, so the type ids match. The closure has no
    // equality operator, so the captured reference is compared by its bytes.
    auto sameCapture = closure;
    EXPECT_TRUE(D(closure, &decltype(closure)::operator()) ==
                D(sameCapture, &decltype(sameCapture)::operator()));
    (void)otherClosure;
}

TEST(Delegate, ReferencedCalleesKeepOrWatchTheirTarget)
{
    Target* raw = new Target();
    SmartPtr<Target> strong(raw);
    WeakPtr<Target> weak(strong);
    // Only this delegate adds a strong reference; the two watching ones do not own the target.
    Delegate<int(int)> keeping(strong, &Target::Add);
    Delegate<int(int)> watching(weak, &Target::Add);
    Delegate<int(int)> watchingSame(WeakPtr<Target>(strong), &Target::Add);
    EXPECT_TRUE(watching == watchingSame);
    // The two references are strong and keeping. The comparison just before locked the target for
    // a moment and has let it go again.
    EXPECT_EQ(2u, raw->GetRefCount());

    strong.Clear();
    EXPECT_TRUE(weak.IsValid()) << "the strong delegate keeps the target alive";
    EXPECT_EQ(11, watching(1));
    // Drops the last strong reference, so the target dies here and raw must not be used
    // afterwards.
    keeping = Delegate<int(int)>();
    EXPECT_FALSE(weak.IsValid());
    EXPECT_EQ(0, watching(1)) << "a dead weak target is not called";

    SmartPtr<Target> other(new Target());
    Delegate<int(int)> watchingOther(WeakPtr<Target>(other), &Target::Add);
    other.Clear();
    // Both sides lock to null and name the same method, although they once watched different
    // objects.
    EXPECT_TRUE(watching == watchingOther) << "two dead targets compare equal";
}

// ---------------------------------------------------------------- delegate events

// A listener whose behaviour during a call is scripted by the test.
struct Recorder
{
    // Keeps a reference to the log, so the log has to outlive the recorder.
    explicit Recorder(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name) {}
    void OnEvent(int depth)
    {
        // Logged before the action runs, so a nested dispatch started by the action appears after
        // this entry.
        m_log.push_back(m_name + "@" + std::to_string(depth));
        if (m_action)
            m_action(depth);
    }
    // Gives a new delegate each time. Those of one recorder are equal because object and method
    // match, which is how Remove finds an entry added earlier. The recorder must not move while an
    // event holds one.
    Delegate<void(int)> AsDelegate() { return Delegate<void(int)>(this, &Recorder::OnEvent); }

    std::vector<std::string>& m_log;
    std::string m_name;
    std::function<void(int)> m_action;
};

class DelegateEventTest : public ::testing::Test
{
protected:
    // Declared before the recorders, which bind a reference to it when they are built.
    std::vector<std::string> m_log;
    DelegateEvent<void(int)> m_event;
    Recorder a{m_log, "a"}, b{m_log, "b"}, c{m_log, "c"}, d{m_log, "d"};

    // Swapping empties the log, so each check sees only the calls made since the previous one.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(m_log);
        return taken;
    }
};

using Log = std::vector<std::string>;

TEST_F(DelegateEventTest, CallsListenersInOrderAndRemovesEveryEqualEntry)
{
    m_event.Add(a.AsDelegate());
    m_event.Add(b.AsDelegate());
    // Duplicates are kept as separate entries, so a is called twice in one dispatch.
    m_event.Add(a.AsDelegate());
    m_event.Dispatch(0);
    EXPECT_EQ((Log{"a@0", "b@0", "a@0"}), Take());
    m_event.Remove(a.AsDelegate());
    m_event(1);
    EXPECT_EQ((Log{"b@1"}), Take());
    m_event.Remove(c.AsDelegate()); // not there: nothing happens
    m_event.Remove(b.AsDelegate());
    m_event(2);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(0u, m_event.GetListenerCount());
}

TEST_F(DelegateEventTest, ListenerRemovingItselfIsNotCalledAgainAndIsGoneAfterwards)
{
    // The first call marks both entries of a as removed. The walk then calls b and skips the
    // second a, and both are erased when the dispatch ends.
    a.m_action = [&](int) { m_event.Remove(a.AsDelegate()); };
    m_event.Add(a.AsDelegate());
    m_event.Add(b.AsDelegate());
    m_event.Add(a.AsDelegate()); // the second entry is removed too, before it is reached
    m_event.Dispatch(0);
    EXPECT_EQ((Log{"a@0", "b@0"}), Take());
    EXPECT_EQ(1u, m_event.GetListenerCount());
    m_event.Dispatch(1);
    EXPECT_EQ((Log{"b@1"}), Take());
}

TEST_F(DelegateEventTest, ClearEmptiesTheListEvenFromInsideADispatch)
{
    m_event.Add(a.AsDelegate());
    m_event.Add(b.AsDelegate());
    m_event.Clear();
    m_event(0);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(0u, m_event.GetListenerCount());

    // Cleared by its first listener: the rest of that dispatch calls nobody, and later ones neither.
    a.m_action = [&](int) { m_event.Clear(); };
    m_event.Add(a.AsDelegate());
    m_event.Add(b.AsDelegate());
    m_event(1);
    EXPECT_EQ((Log{"a@1"}), Take());
    EXPECT_EQ(0u, m_event.GetListenerCount());
    m_event(2);
    EXPECT_TRUE(Take().empty());
    // The list is usable again afterwards.
    m_event.Add(c.AsDelegate());
    m_event(3);
    EXPECT_EQ((Log{"c@3"}), Take());
}

TEST_F(DelegateEventTest, ListenerAddedDuringDispatchWaitsForTheNextOne)
{
    // c is stamped with depth 1 and the running dispatch also has depth 1. An added entry is
    // called only from a greater depth, so the walk reaches c and skips it.
    a.m_action = [&](int depth)
    {
        if (depth == 0)
            m_event.Add(c.AsDelegate());
    };
    m_event.Add(a.AsDelegate());
    m_event.Add(b.AsDelegate());
    m_event.Dispatch(0);
    EXPECT_EQ((Log{"a@0", "b@0"}), Take());
    m_event.Dispatch(1);
    EXPECT_EQ((Log{"a@1", "b@1", "c@1"}), Take());
}

// Nested dispatches: the depth passed along is the nesting level of the dispatch.
TEST_F(DelegateEventTest, NestedDispatchCallsListenersAddedByAnOuterOne)
{
    // a adds c at depth 0, then b starts a nested dispatch, which already calls c.
    a.m_action = [&](int depth)
    {
        if (depth == 0)
            m_event.Add(c.AsDelegate());
    };
    b.m_action = [&](int depth)
    {
        if (depth == 0)
            m_event.Dispatch(1);
    };
    m_event.Add(a.AsDelegate());
    m_event.Add(b.AsDelegate());
    m_event.Dispatch(0);
    // The nested dispatch runs at internal depth 2 and calls c, which was added at depth 1. Back
    // in the outer walk the depth is 1 again, so there is no c@0.
    EXPECT_EQ((Log{"a@0", "b@0", "a@1", "b@1", "c@1"}), Take());
    // The scripts act only on the value 0, so this dispatch changes nothing.
    m_event.Dispatch(5);
    EXPECT_EQ((Log{"a@5", "b@5", "c@5"}), Take()) << "a normal entry after the outermost dispatch";
    EXPECT_EQ(3u, m_event.GetListenerCount());
}

TEST_F(DelegateEventTest, ListenerAddedInANestedDispatchWaitsForTheOutermostEnd)
{
    // The nested dispatch adds d; neither the nested nor the rest of the outer dispatch calls it.
    b.m_action = [&](int depth)
    {
        if (depth == 0)
            m_event.Dispatch(1);
        else
            m_event.Add(d.AsDelegate());
    };
    m_event.Add(a.AsDelegate());
    m_event.Add(b.AsDelegate());
    m_event.Add(c.AsDelegate());
    m_event.Dispatch(0);
    // d is stamped with depth 2, so the nested walk skips it. When that level ends the stamp drops
    // to 1, which keeps the outer walk from calling it as well.
    EXPECT_EQ((Log{"a@0", "b@0", "a@1", "b@1", "c@1", "c@0"}), Take());
    // Here b adds d once more, because the value is not 0. That second entry is not called by this
    // dispatch, so d appears once.
    m_event.Dispatch(2);
    EXPECT_EQ((Log{"a@2", "b@2", "c@2", "d@2"}), Take());
}

TEST_F(DelegateEventTest, RemovalInANestedDispatchHoldsForTheRestOfTheOuterOne)
{
    // The nested dispatch removes c (settled) and the outer one's addition d: neither is called
    // again, and both are gone after the outermost dispatch.
    a.m_action = [&](int depth)
    {
        if (depth == 0)
            m_event.Add(d.AsDelegate());
    };
    b.m_action = [&](int depth)
    {
        if (depth == 0)
        {
            m_event.Dispatch(1);
            return;
        }
        // Marks c, a settled entry, as removed at depth 2. It stays in the list while the outer
        // dispatch runs, because the outer walk still has to pass through it.
        m_event.Remove(c.AsDelegate());
        // d was only waiting as an addition. Its state changes from added to removed, so it never
        // becomes a normal entry.
        m_event.Remove(d.AsDelegate());
    };
    m_event.Add(a.AsDelegate());
    m_event.Add(b.AsDelegate());
    m_event.Add(c.AsDelegate());
    m_event.Dispatch(0);
    // b removes c before the nested walk reaches it; the outer walk then skips c and d as well.
    EXPECT_EQ((Log{"a@0", "b@0", "a@1", "b@1"}), Take());
    // b asks for both removals again, finds no match, and the list stays at two.
    m_event.Dispatch(2);
    EXPECT_EQ((Log{"a@2", "b@2"}), Take());
    EXPECT_EQ(2u, m_event.GetListenerCount());
}

TEST_F(DelegateEventTest, RemoveThenAddDuringDispatchLeavesOneFreshEntry)
{
    a.m_action = [&](int depth)
    {
        if (depth != 0)
            return;
        // The order matters: Remove marks every equal entry, so adding first would mark the new b
        // too and leave none.
        m_event.Remove(b.AsDelegate());
        m_event.Add(b.AsDelegate());
    };
    m_event.Add(a.AsDelegate());
    m_event.Add(b.AsDelegate());
    m_event.Dispatch(0);
    // The old b is marked as removed and the new one waits for the dispatch to end, so neither is
    // called.
    EXPECT_EQ((Log{"a@0"}), Take());
    m_event.Dispatch(1);
    EXPECT_EQ((Log{"a@1", "b@1"}), Take());
}

// ---------------------------------------------------------------- type ids

struct TypeA
{
};
struct TypeB
{
};
struct Unlisted
{
};
} // namespace

// Unlisted is left out on purpose, so that the test below can see an id being given on first use.
PLINTH_SOURCE_FILE_TYPE_IDS(TypeA, TypeB)

namespace
{
TEST(TypeInfo, SourceFilesAssignDistinctIdsAndCountThemselves)
{
    // Zero means that no id has been given yet, so listed types must already be past it when the
    // test starts.
    EXPECT_NE(0u, TypeInfo<TypeA>::ID);
    EXPECT_NE(0u, TypeInfo<TypeB>::ID);
    EXPECT_NE(TypeInfo<TypeA>::ID, TypeInfo<TypeB>::ID);
    EXPECT_EQ(TypeInfo<TypeA>::ID, TypeInfo<TypeA>::Get());

    // A type no initialiser listed gets its id on first use, once.
    EXPECT_EQ(0u, TypeInfo<Unlisted>::ID);
    // ID has to be read as zero before this call, since Get assigns the id. Later calls to Get or
    // Init must return the same number.
    const unsigned id = TypeInfo<Unlisted>::Get();
    EXPECT_NE(0u, id);
    EXPECT_EQ(id, TypeInfo<Unlisted>::Get());
    EXPECT_EQ(id, TypeInfo<Unlisted>::Init());

    // Takes a fresh id straight from the counter. It must be greater than the one Unlisted
    // received, as ids are handed out in rising order.
    const unsigned next = __INIT_TYPE_ID();
    EXPECT_GT(next, id);
    // This file and the library files linked in have each bumped the counter once.
    EXPECT_GE(RENDERING_API_mismatch_between_modules___shouldnt_be_GLES2, 2u);
}
} // namespace
