/*
 * Exercises the counted base together with its strong, weak and script-side holders, first on one
 * thread and then under contention. A counted test class reports each destruction through a global
 * counter, which the fixture resets before every test, so the tests can tell when an object died
 * and that it died once. The single-threaded tests follow exact counts through copies, locks and
 * releases. The threaded ones check only what must hold after all threads have joined, since the
 * interleaving differs from run to run.
 */
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/weak_ptr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Plinth;

namespace
{
// Atomic because the destructor runs on whichever thread drops the last reference.
std::atomic<int> g_destroyed{0};

class Counted : public virtual ReferenceCounter
{
public:
    explicit Counted(int value = 0) : m_value(value) {}
    ~Counted() override
    {
        // A holder that reaches a destroyed object can then read 0 instead of the mark; `volatile`
        // keeps this store from being removed as dead.
        m_magic = 0;
        ++g_destroyed;
    }
    void OnFirstAddRef() override { ++m_firstReferences; }

    int m_value;
    std::atomic<int> m_firstReferences{0};
    volatile unsigned m_magic = 0xC0FFEE;
};

// Two counted bases over one virtual ReferenceCounter: one count for the whole object.
class Left : public virtual ReferenceCounter
{
};
class Right : public virtual ReferenceCounter
{
};
class Diamond : public Left, public Right, public Counted
{
};

class ReferenceTest : public ::testing::Test
{
protected:
    void SetUp() override { g_destroyed = 0; }
};

TEST_F(ReferenceTest, StrongReferencesCountAndDestroyAtZero)
{
    Counted* object = new Counted(7);
    // A new object starts unreferenced; the first smart pointer brings the count to 1 and fires
    // the hook.
    EXPECT_EQ(0u, object->GetRefCount());
    {
        SmartPtr<Counted> first(object);
        EXPECT_EQ(1u, object->GetRefCount());
        EXPECT_EQ(1, object->m_firstReferences.load());
        SmartPtr<Counted> copy = first;
        SmartPtr<Counted> moved = std::move(copy);
        EXPECT_FALSE(copy);
        // The move handed over the reference of `copy`, so only `first` and `moved` count.
        EXPECT_EQ(2u, object->GetRefCount());
        SmartPtr<const Counted> readOnly(first);
        EXPECT_EQ(3u, object->GetRefCount());
        EXPECT_EQ(7, readOnly->m_value);
        moved = first; // the same object: never dropped to 0 on the way
        EXPECT_EQ(3u, object->GetRefCount());
        first.SetPtrCast(first.GetPtr());
        EXPECT_EQ(3u, object->GetRefCount());
        EXPECT_EQ(0, g_destroyed.load());
        EXPECT_EQ(1, object->m_firstReferences.load());
    }
    EXPECT_EQ(1, g_destroyed.load());
}

TEST_F(ReferenceTest, AssignmentReleasesThePreviousObject)
{
    SmartPtr<Counted> a(new Counted(1));
    SmartPtr<Counted> b(new Counted(2));
    // This drops the only reference to object 1, while object 2 is now held by both pointers and
    // so survives the Clear of `a` below.
    a = b;
    EXPECT_EQ(1, g_destroyed.load());
    EXPECT_EQ(2, a->m_value);
    a.Clear();
    EXPECT_EQ(1, g_destroyed.load());
    b = static_cast<Counted*>(nullptr);
    EXPECT_EQ(2, g_destroyed.load());
    EXPECT_FALSE(b);
}

TEST_F(ReferenceTest, VirtualBaseGivesOneCountThroughEveryBase)
{
    Diamond* object = new Diamond();
    // Each conversion may yield a different base address, yet all of them reach the one virtual
    // counter, giving 3.
    SmartPtr<Left> left(object);
    SmartPtr<Right> right(object);
    SmartPtr<Counted> counted(object);
    EXPECT_EQ(3u, object->GetRefCount());
    left.Clear();
    right.Clear();
    EXPECT_EQ(0, g_destroyed.load());
    counted.Clear();
    EXPECT_EQ(1, g_destroyed.load());
}

TEST_F(ReferenceTest, WeakPointerGoesNullWithTheLastStrongReference)
{
    SmartPtr<Counted> strong(new Counted(3));
    WeakPtr<Counted> weak(strong);
    WeakPtr<Counted> copy = weak;
    EXPECT_TRUE(weak.IsValid());
    {
        SmartPtr<Counted> locked = weak.Lock();
        ASSERT_TRUE(locked);
        EXPECT_EQ(3, locked->m_value);
        EXPECT_EQ(2u, strong->GetRefCount());
    }
    // A record exists, so Release sets its alive count to 0 before deleting the object; the record
    // stays readable through `weak` and `copy`.
    strong.Clear();
    EXPECT_EQ(1, g_destroyed.load());
    EXPECT_FALSE(weak.IsValid());
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(weak.Lock());
    EXPECT_FALSE(copy.Lock());
    weak.Reset();
    EXPECT_FALSE(weak.IsValid());
    EXPECT_FALSE(WeakPtr<Counted>().Lock());
    // The record itself goes with the last weak pointer (LeakSanitizer watches for it).
}

TEST_F(ReferenceTest, WeakPointerToAnObjectDestroyedWithoutReleaseGoesNull)
{
    WeakPtr<Counted> weak;
    {
        // A stack object never goes through Release, so its destructor has to clear the alive
        // count itself.
        Counted member(5);
        weak = &member;
        EXPECT_TRUE(weak.IsValid());
    }
    EXPECT_FALSE(weak.IsValid());
    EXPECT_FALSE(weak.Lock());
}

TEST_F(ReferenceTest, LastReleaseDuringALockKeepsTheObjectAndFiresTheHookAgain)
{
    Counted* object = new Counted(9);
    // Taking the reference by hand lets the test call Release directly and look at its return
    // value.
    object->AddRef();
    WeakPtr<Counted> weak(object);
    __WeakReferenceData* record = object->_GetWeakRecord();

    // Stand in for a lock caught between raising the alive count and taking its reference.
    Interlocked::Increment(&record->m_aliveCount);
    // The strong count falls to 0, but the alive count is 2 rather than 1, so Release returns 1
    // and leaves the object to the lock.
    EXPECT_EQ(1u, object->Release()) << "the object must survive a lock in progress";
    EXPECT_EQ(0, g_destroyed.load());
    EXPECT_EQ(0u, object->GetRefCount());

    SmartPtr<Counted> relocked(object); // what the lock does next
    // The new reference must exist before this step. It brings the alive count back to 1, the
    // value Release needs to claim the decision; at 2 the Clear below would leave the object
    // undestroyed.
    Interlocked::Decrement(&record->m_aliveCount);
    // The count rose from 0 to 1 twice: at the first AddRef and at the relock.
    EXPECT_EQ(2, object->m_firstReferences.load());
    EXPECT_TRUE(weak.IsValid());
    relocked.Clear();
    EXPECT_EQ(1, g_destroyed.load());
    EXPECT_FALSE(weak.IsValid());
}

TEST_F(ReferenceTest, LuaObjectHandleHoldsOneReference)
{
    Counted* object = new Counted();
    {
        LuaObjectHandle handle;
        EXPECT_EQ(nullptr, handle.Get());
        handle.Set(object);
        EXPECT_EQ(1u, object->GetRefCount());
        LuaObjectHandle copy = handle;
        EXPECT_EQ(2u, object->GetRefCount());
        // Set adds the new reference before releasing the old one, so the count goes 2, 3, 2 and
        // never touches 0 on the way, even for the same object.
        handle.Set(object);
        EXPECT_EQ(2u, object->GetRefCount());
    }
    EXPECT_EQ(1, g_destroyed.load());
}

// Several threads copy, lock and drop references while the last strong reference goes on yet
// another thread. Every successful lock must see a live object, the object must die exactly once,
// and every weak pointer must end null.
TEST_F(ReferenceTest, CrossThreadStressKeepsObjectsAliveExactlyAsLongAsNeeded)
{
    // Each round races 4 × 200 = 800 lock attempts against a single release, and the rounds repeat
    // to reach different interleavings.
    constexpr int kRounds = 150;
    constexpr int kLockers = 4;
    constexpr int kLocksPerRound = 200;
    std::atomic<int> deadSeen{0};
    for (int round = 0; round < kRounds; ++round)
    {
        SmartPtr<Counted> owner(new Counted(round));
        WeakPtr<Counted> weak(owner);
        std::atomic<bool> go{false};
        std::atomic<bool> lockedWhileDead{false};

        std::vector<std::thread> lockers;
        for (int t = 0; t < kLockers; ++t)
            lockers.emplace_back(
                [&, t]
                {
                    WeakPtr<Counted> mine = weak; // copied before the owner can go
                    // Waiting on a common flag makes the locks and the release overlap instead of
                    // running in the order the threads were created.
                    while (!go.load())
                        std::this_thread::yield();
                    for (int n = 0; n < kLocksPerRound; ++n)
                    {
                        // Even threads lock their own copy and odd ones the shared `weak`, so both
                        // separate and common weak pointers are raced on one record.
                        SmartPtr<Counted> locked = (t % 2 == 0) ? mine.Lock() : weak.Lock();
                        if (!locked)
                            continue;
                        SmartPtr<Counted> extra = locked; // strong copies on this thread too
                        if (extra->m_magic != 0xC0FFEE || extra->m_value != round)
                            lockedWhileDead = true;
                    }
                });
        // The last strong reference is dropped on a thread of its own.
        std::thread releaser(
            [&, owned = std::move(owner)]() mutable
            {
                // The owner was moved into this closure, so the test thread holds no strong
                // reference that would keep the object alive.
                while (!go.load())
                    std::this_thread::yield();
                owned.Clear();
            });
        go = true;
        // A locker may still hold a reference after the releaser clears its own and so be the one
        // that destroys the object; the checks below are valid only once every thread has joined.
        releaser.join();
        for (auto& locker : lockers)
            locker.join();

        EXPECT_FALSE(lockedWhileDead.load());
        EXPECT_FALSE(weak.Lock());
        EXPECT_FALSE(weak.IsValid());
        // The counter runs across rounds, so it must read 1 after round 0 and 150 after round 149.
        // Checking each round also catches an object that dies late, which the final total alone
        // would miss.
        if (g_destroyed.load() == round + 1)
            ++deadSeen;
    }
    EXPECT_EQ(kRounds, g_destroyed.load());
    EXPECT_EQ(kRounds, deadSeen.load());
}

// Weak pointers made to one object from several threads at once share one record.
TEST_F(ReferenceTest, ConcurrentFirstWeakPointersShareOneRecord)
{
    for (int round = 0; round < 100; ++round)
    {
        SmartPtr<Counted> owner(new Counted(round));
        // Sized up front so that each thread assigns its own element and the vector itself needs
        // no lock.
        std::vector<WeakPtr<Counted>> weaks(4);
        std::vector<std::thread> makers;
        for (int t = 0; t < 4; ++t)
            makers.emplace_back([&, t] { weaks[t] = owner; });
        for (auto& maker : makers)
            maker.join();
        // The threads must be joined first, because a record may be made only while a strong
        // reference exists. This release clears just the installed record, so a weak pointer left
        // on a losing thread's record would not learn that the object is gone.
        owner.Clear();
        for (auto& weak : weaks)
            EXPECT_FALSE(weak.IsValid());
    }
    EXPECT_EQ(100, g_destroyed.load());
}
} // namespace
