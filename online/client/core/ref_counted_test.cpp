/*
 * Checks when an object dies and what its links show afterwards. The tests watch a death counter
 * that lives outside the object and so can still be read after the deletion.
 */
#include "online/client/core/ref_counted.h"

#include <gtest/gtest.h>

namespace
{

// The child reference lets one object own another, as the reassignment test needs.
struct Tracked : Aerie::RefCounted
{
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int* deaths;
    Aerie::StrongPtr<Tracked> child;
};

TEST(RefCounted, CreatorAddsTheFirstReferenceAndTheLastReleaseDeletes)
{
    int deaths = 0;
    Tracked* object = new Tracked(&deaths);
    EXPECT_EQ(object->GetRefCount(), 0);
    EXPECT_EQ(object->AddRef(), 1);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(deaths, 0);
    object->Release();
    EXPECT_EQ(deaths, 1);
}

TEST(RefCounted, WeakLinksEmptyWhenTheTargetDiesWhateverTheirOrder)
{
    int deaths = 0;
    // Declared outside the block below so that they outlive the object they point at.
    Aerie::WeakPtr<Tracked> first;
    Aerie::WeakPtr<Tracked> middle;
    Aerie::WeakPtr<Tracked> last;
    {
        Aerie::StrongPtr<Tracked> object(new Tracked(&deaths));
        first = object.Get();
        middle = object.Get();
        last = object.Get();
        middle.Detach(); // unlinking from the middle of the list keeps the others linked
        EXPECT_EQ(first.Get(), object.Get());
        EXPECT_EQ(last.Get(), object.Get());
        {
            Aerie::WeakPtr<Tracked> scoped(object.Get()); // a link that dies first unlinks itself
        }
        // Attaching again puts this link at the head, so the list at the object's death is middle,
        // last, first.
        middle = object.Get();
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(middle.Get(), nullptr);
    EXPECT_EQ(last.Get(), nullptr);
}

TEST(RefCounted, StrongPtrReassignmentKeepsATargetOwnedByTheOldOneAlive)
{
    int deaths = 0;
    Aerie::StrongPtr<Tracked> holder(new Tracked(&deaths));
    holder->child = new Tracked(&deaths);
    // The child's count goes from 1 to 2, then the old holder dies and its child member gives one
    // back, leaving 1. Releasing first would have deleted both.
    holder = holder->child.Get(); // the old target owns the new one
    EXPECT_EQ(deaths, 1);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->GetRefCount(), 1);
    Aerie::StrongPtr<Tracked> moved(std::move(holder));
    EXPECT_FALSE(holder);
    moved = nullptr;
    EXPECT_EQ(deaths, 2);
}

} // namespace
