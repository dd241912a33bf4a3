/*
 * Exercises the intrusive registry behind DeviceResource: when an object joins, how it is
 * unlinked, and whether the list survives several threads. Probe is driven by hand through the
 * counter steps, while StagedTexture and the mesh's static resource show the same rules on real
 * resource classes. The list is shared by the whole process and may hold objects from elsewhere,
 * so the tests look for particular pointers or compare sizes before and after, and do not expect
 * an empty list.
 */
#include "engine/render/device_resource.h"

#include "engine/render/mesh.h"
#include "engine/render/texture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Plinth::DisplayManager;
using Resource = Plinth::DeviceResource<DisplayManager>;
using Registry = Plinth::AutoInstanceList<Resource>;

// The smallest concrete resource. Its constructor takes no step itself, so a test decides when the
// counter falls.
class Probe : public Resource
{
public:
    explicit Probe(int32_t delayedAdds) : Resource(delayedAdds) {}
    void DeviceLost(DisplayManager*) override {}
    void DeviceReset(DisplayManager*) override {}
};

// The registered objects from the head of the list, read under the registry's lock.
std::vector<const Resource*> Listed()
{
    // Copying the pointers out lets the lock go before a caller inspects them. An entry may be
    // destroyed afterwards by its owner, so the copies are good for comparison, not for access.
    Registry::Shared& shared = Registry::__AutoInstanceList_GetShared();
    std::vector<const Resource*> items;
    shared.m_lock.Enter();
    for (const Resource* item = shared.m_head; item != nullptr; item = item->m_autoInstanceNext)
        items.push_back(item);
    shared.m_lock.Leave();
    return items;
}

// Compares addresses without following them, which is why the tests can pass the address of an
// object that has already been destroyed.
bool IsListed(const Resource* resource)
{
    for (const Resource* item : Listed())
    {
        if (item == resource)
            return true;
    }
    return false;
}

TEST(DeviceResourceRegistry, JoinsOnlyWhenTheLastDelayedStepIsTaken)
{
    // Three steps are owed: two calls bring the counter to 1 and the object stays out, and the
    // third brings it to 0 and links it in.
    Probe probe(3);
    probe.AutoInstanceDecrementDelayedAdd();
    probe.AutoInstanceDecrementDelayedAdd();
    EXPECT_FALSE(IsListed(&probe));
    EXPECT_EQ(probe.m_autoInstanceDelayedAdd, 1);
    probe.AutoInstanceDecrementDelayedAdd();
    EXPECT_TRUE(IsListed(&probe));
    EXPECT_EQ(probe.m_autoInstanceDelayedAdd, 0);
    EXPECT_EQ(Listed().front(), &probe) << "new objects are pushed at the front";
}

TEST(DeviceResourceRegistry, RemovalUnlinksFromAnyPlaceAndNeverRejoins)
{
    auto first = std::make_unique<Probe>(1);
    auto middle = std::make_unique<Probe>(1);
    auto last = std::make_unique<Probe>(1);
    // Joining pushes at the front, so the order is now last, middle, first. Removing middle tests
    // a link between two neighbours, and destroying last further down tests a change of the head.
    first->AutoInstanceDecrementDelayedAdd();
    middle->AutoInstanceDecrementDelayedAdd();
    last->AutoInstanceDecrementDelayedAdd();

    Probe* removed = middle.get();
    removed->AutoInstanceListRemoveFromList();
    EXPECT_EQ(removed->m_autoInstanceDelayedAdd, -1);
    EXPECT_EQ(removed->m_autoInstanceNext, nullptr);
    EXPECT_FALSE(IsListed(removed));
    EXPECT_TRUE(IsListed(first.get()));
    EXPECT_TRUE(IsListed(last.get()));

    // A late step on a removed object leaves it out, with the counter at 0.
    removed->AutoInstanceDecrementDelayedAdd();
    // The step takes the counter from -1 to -2, and the removed-object branch then sets it to 0.
    // That is also the value of a listed object, so the destructor will walk the list instead of
    // returning early.
    EXPECT_EQ(removed->m_autoInstanceDelayedAdd, 0);
    EXPECT_FALSE(IsListed(removed));
    // Its destructor finds nothing to unlink and leaves the others alone.
    middle.reset();
    EXPECT_TRUE(IsListed(first.get()));
    EXPECT_TRUE(IsListed(last.get()));

    // The raw address is kept because the smart pointer is null after the reset.
    const Resource* head = last.get();
    last.reset();
    EXPECT_FALSE(IsListed(head));
    EXPECT_TRUE(IsListed(first.get()));
}

TEST(DeviceResourceRegistry, AnObjectNotYetCompleteIsNotUnlinkedByRemoval)
{
    Probe probe(2);
    // With the counter at 2 the call returns before changing anything, so the two steps still owed
    // can complete as usual.
    probe.AutoInstanceListRemoveFromList();
    EXPECT_EQ(probe.m_autoInstanceDelayedAdd, 2) << "only listed objects are removed";
    probe.AutoInstanceDecrementDelayedAdd();
    probe.AutoInstanceDecrementDelayedAdd();
    EXPECT_TRUE(IsListed(&probe));
}

// A texture class that records, while its own constructor runs, whether it was already listed.
class StagedTexture : public Plinth::Texture2D
{
public:
    // The resource base is named here because it is a virtual base, which the most derived class
    // has to initialise. The 1 passed to Texture2D leaves one step for this constructor to take.
    StagedTexture()
        : Plinth::Internal::ProfiledResourceInternal(Plinth::TextureResourceName), Plinth::Texture2D(1)
    {
        // Sampled after the base constructors have finished and before the last step; an early
        // join would show up as true.
        m_listedBeforeOwnStep = IsListed(this);
        AutoInstanceDecrementDelayedAdd();
    }
    void Set() override {}
    void UnSet(bool) override {}
    uint32_t GetHash() const override { return 0; }
    uint32_t GetHandle() override { return 0; }

    // Starts as true so that the test fails if the constructor never records a result.
    bool m_listedBeforeOwnStep = true;
};

TEST(DeviceResourceRegistry, TexturesJoinAfterTheMostDerivedConstructorAndLeaveOnDestruction)
{
    Plinth::SmartPtr<StagedTexture> texture(new StagedTexture());
    EXPECT_FALSE(texture->m_listedBeforeOwnStep);
    const Resource* resource = texture.GetPtr();
    EXPECT_TRUE(IsListed(resource));
    // Drops the only reference, which destroys the texture; its address is used afterwards for
    // comparison alone.
    texture.Clear();
    EXPECT_FALSE(IsListed(resource));
}

TEST(DeviceResourceRegistry, TheMeshRingIsRegisteredAndRegeneratedAfterADeviceLoss)
{
    EXPECT_TRUE(IsListed(&Plinth::Mesh::s_deviceResource));
    // Set by hand so that the effect of each call is visible: a reset leaves the flag alone, and a
    // loss clears it, marking the buffers as not generated.
    Plinth::Mesh::s_vertexBuffersGenerated = true;
    Plinth::Mesh::s_deviceResource.DeviceReset(nullptr);
    EXPECT_TRUE(Plinth::Mesh::s_vertexBuffersGenerated);
    Plinth::Mesh::s_deviceResource.DeviceLost(nullptr);
    EXPECT_FALSE(Plinth::Mesh::s_vertexBuffersGenerated);
}

// Resources are made and destroyed on worker threads (textures prepared off the render thread), so
// the list must stay intact under concurrent joins and removals.
TEST(DeviceResourceRegistry, ConcurrentJoinsAndRemovalsKeepTheListIntact)
{
    std::vector<std::unique_ptr<Probe>> residents;
    // These stay linked throughout, so the workers' joins and removals happen around nodes that
    // must survive.
    for (int i = 0; i < 8; ++i)
    {
        residents.push_back(std::make_unique<Probe>(1));
        residents.back()->AutoInstanceDecrementDelayedAdd();
    }
    // Taken as a baseline rather than assumed to be 8, since other resources of the process may be
    // listed.
    const size_t before = Listed().size();

    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
    {
        workers.emplace_back(
            [&failed]
            {
                // Four workers making 500 batches of 4 give 8000 joins and as many removals.
                for (int i = 0; i < 500; ++i)
                {
                    std::vector<std::unique_ptr<Probe>> batch;
                    for (int j = 0; j < 4; ++j)
                    {
                        batch.push_back(std::make_unique<Probe>(1));
                        batch.back()->AutoInstanceDecrementDelayedAdd();
                    }
                    // The index cycles through 0 to 3, so each position in the batch gets its
                    // turn. A failure is noted in an atomic flag, which the main thread checks
                    // once the workers are done.
                    if (!batch[i % 4]->AutoInstanceIsListed())
                        failed = true;
                    // Removed out of creation order, so unlinking from the middle races with pushes.
                    batch.erase(batch.begin() + (i % 4));
                    batch.clear();
                }
            });
    }
    // The workers hold a reference to the local flag, so they must finish before it is read or
    // goes out of scope.
    for (std::thread& worker : workers)
        worker.join();

    EXPECT_FALSE(failed.load());
    EXPECT_EQ(Listed().size(), before);
    for (const auto& resident : residents)
        EXPECT_TRUE(IsListed(resident.get()));
}
} // namespace
