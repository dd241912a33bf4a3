/*
 * Checks the life of shared bundle assets through the references that name them: loading, sharing,
 * failing, cancelling, reloading and leaving the tree. The tests write small bundle files, let the
 * manager build the entities and then find them by path. Loads finish on workers, but states and
 * events change only when queued calls are pumped, so a test decides when a callback may run.
 * Bundle colours are read after a manager update, because references only mark their bundle as
 * changed.
 */
#include "engine/bundles/bundle_asset.h"

#include "engine/bundles/bundle_test_support.h"
#include "engine/core/semaphore.h"
#include "engine/core/work_group.h"

#include <atomic>
#include <string>

namespace Plinth
{
namespace Bundle
{
namespace
{
using Testing::BundleFixture;

const char c_root[] = "$ROOT_BundleManager$";

// Neither argument is escaped, so both must be plain text that is valid inside an XML attribute.
std::string AnimationRef(const std::string& id, const std::string& path)
{
    return "<BundleAnimationReference id=\"" + id + "\"><property name=\"AnimationName\" data=\"" + path +
           "\" type=\"string\" /></BundleAnimationReference>";
}

// Takes a path relative to the manager's root, with ids joined by dots: "b.one" is looked up as
// "$ROOT_BundleManager$.b.one".
GameCore::GameCoreEntity* Find(const std::string& path)
{
    return BundleManager::GetInstance().FindEntity(AsciiString((std::string(c_root) + "." + path).c_str()));
}

BundleAssetReference* Reference(const std::string& path)
{
    return GameCore::GameCoreEntity::TryCastTo<BundleAssetReference>(Find(path));
}

BundleEntity* Bundle(const std::string& id)
{
    return GameCore::GameCoreEntity::TryCastTo<BundleEntity>(Find(id));
}

// Counts a reference's events.
struct Events
{
    int loaded = 0;
    int unloaded = 0;
    void Loaded(BundleAssetReference*) { ++loaded; }
    void Unloaded(BundleAssetReference*) { ++unloaded; }
    void Watch(BundleAssetReference& reference)
    {
        reference.loadedEvent.Add(BundleAssetReference::Event::DelegateType(this, &Events::Loaded));
        reference.unloadedEvent.Add(BundleAssetReference::Event::DelegateType(this, &Events::Unloaded));
    }
};

// Holds every worker of the global group until released, so queued loads wait.
class BlockingJob : public Job
{
public:
    // The counter tells the test how many workers are occupied. Both references must outlive the
    // job, which waits on the gate inside Begin.
    BlockingJob(std::atomic<int>& started, PThreadSemaphore& gate) : m_started(started), m_gate(gate) {}
    void Begin() override
    {
        ++m_started;
        m_gate.SemaphoreWait(PThreadSemaphore::c_waitForever);
    }

private:
    std::atomic<int>& m_started;
    PThreadSemaphore& m_gate;
};

class BundleAssetTest : public BundleFixture
{
protected:
    // Loads the list with one bundle "b" holding the given references.
    void LoadOneBundle(const std::string& body)
    {
        WriteList("<BundleEntity>b</BundleEntity>");
        Write("bundles/b.xml", "<BundleEntity id=\"b\">" + body + "</BundleEntity>");
        Manager().LoadBundleManager();
        ASSERT_NE(Bundle("b"), nullptr);
    }
    // Needs an earlier LoadContent, as the reference has no asset before it. A failed load
    // satisfies this as well, so success has to be checked separately.
    bool Loaded(BundleAssetReference* r)
    {
        return PumpUntil([r] { return r->GetAsset()->GetState() == BundleAsset::Loaded; });
    }
};

TEST_F(BundleAssetTest, TwoReferencesShareOneLoadUntilTheLastLetsGo)
{
    WriteAnimation("anims/wave.animdata");
    // The two paths differ in case and slash but must lead to one asset.
    LoadOneBundle(AnimationRef("one", "anims/wave.animdata") + AnimationRef("two", "Anims\\WAVE.animdata"));
    BundleAssetReference* one = Reference("b.one");
    BundleAssetReference* two = Reference("b.two");
    Events oneEvents, twoEvents;
    oneEvents.Watch(*one);
    twoEvents.Watch(*two);
    EXPECT_EQ(one->GetColours(), Colours::Grey);

    one->LoadContent();
    // The repeated call must add neither a user nor a job, which is why two users are expected
    // below and not three.
    one->LoadContent();
    two->LoadContent();
    ASSERT_NE(one->GetAsset().GetPtr(), nullptr);
    ASSERT_EQ(one->GetAsset().GetPtr(), two->GetAsset().GetPtr());
    SmartPtr<BundleAsset> asset = one->GetAsset();
    // Kept to compare addresses: the same job after the load shows that the three calls started a
    // single one.
    const BundleJob* job = asset->GetJob().GetPtr();
    EXPECT_EQ(asset->GetUsers().size(), 2u);
    ASSERT_TRUE(Loaded(one));
    Pump();
    EXPECT_EQ(asset->GetJob().GetPtr(), job);
    EXPECT_EQ(oneEvents.loaded, 1);
    EXPECT_EQ(twoEvents.loaded, 1);
    EXPECT_EQ(one->GetColours(), Colours::Green);
    EXPECT_EQ(two->GetColours(), Colours::Green);

    Manager().Update(0.0f);
    EXPECT_EQ(Bundle("b")->GetColours(), Colours::Green);

    one->UnloadContent();
    EXPECT_EQ(asset->GetState(), static_cast<unsigned>(BundleAsset::Loaded));
    // The content is still there for the other reference, but this one no longer holds it, hence
    // blue rather than grey.
    EXPECT_EQ(one->GetColours(), Colours::Blue);
    EXPECT_EQ(two->GetColours(), Colours::Green);
    Manager().Update(0.0f);
    EXPECT_EQ(Bundle("b")->GetColours(), Colours::Blue);

    two->UnloadContent();
    EXPECT_EQ(asset->GetState(), static_cast<unsigned>(BundleAsset::Unloaded));
    EXPECT_TRUE(PumpUntil([&] { return twoEvents.unloaded == 1; }));
    EXPECT_EQ(two->GetColours(), Colours::Grey);

    // Loaded again, the events come once per finished load.
    one->LoadContent();
    ASSERT_TRUE(Loaded(one));
    Pump();
    // Handlers stay attached across an unload. Had the second load attached them again, the count
    // would be 3: one from the first load and two from this one.
    EXPECT_EQ(oneEvents.loaded, 2);
}

TEST_F(BundleAssetTest, MissingOrClimbingFilesFailAndRetryAfterAnUnload)
{
    // This file exists, so the climbing reference has to fail because of its path and not because
    // nothing is there.
    WriteAnimation("outside.animdata");
    LoadOneBundle(AnimationRef("gone", "anims/gone.animdata") + AnimationRef("climb", "../outside.animdata"));
    for (const char* id : {"b.gone", "b.climb"})
    {
        BundleAssetReference* r = Reference(id);
        r->LoadContent();
        ASSERT_TRUE(Loaded(r)) << id;
        Pump();
        EXPECT_TRUE(r->GetAsset()->GetLoadFailed()) << id;
        EXPECT_EQ(r->GetColours(), Colours::Red) << id;
    }
    BundleAssetReference* gone = Reference("b.gone");
    // The file appears only now. The next LoadContent must still keep the failed job, since the
    // asset counts as loaded until it is unloaded.
    WriteAnimation("anims/gone.animdata");
    const BundleJob* failedJob = gone->GetAsset()->GetJob().GetPtr();
    gone->LoadContent();
    EXPECT_EQ(gone->GetAsset()->GetJob().GetPtr(), failedJob);
    gone->UnloadContent();
    gone->LoadContent();
    ASSERT_TRUE(Loaded(gone));
    Pump();
    EXPECT_FALSE(gone->GetAsset()->GetLoadFailed());
    EXPECT_EQ(gone->GetColours(), Colours::Green);
}

TEST_F(BundleAssetTest, UnloadingWhileTheJobWaitsCancelsIt)
{
    WriteAnimation("a.animdata");
    LoadOneBundle(AnimationRef("a", "a.animdata"));
    BundleAssetReference* a = Reference("b.a");
    Events events;
    events.Watch(*a);

    WorkGroup* group = WorkGroup::GetInstance();
    const unsigned workers = group->GetNumberOfWorkerThreads();
    ASSERT_GE(workers, 4u);
    std::atomic<int> started{0};
    // Starts without permits, so every holder blocks until the release below.
    PThreadSemaphore gate(0, 64);
    std::vector<SmartPtr<Job>> holds;
    for (unsigned i = 0; i < workers; ++i)
    {
        holds.push_back(SmartPtr<Job>(new BlockingJob(started, gate)));
        group->QueueJob(holds.back());
    }
    // Waits until every worker is occupied; a free one could otherwise pick up the load before it
    // is cancelled.
    ASSERT_TRUE(PumpUntil([&] { return started.load() == static_cast<int>(workers); }));

    a->LoadContent();
    SmartPtr<BundleJob> job = a->GetAsset()->GetJob();
    ASSERT_NE(job.GetPtr(), nullptr);
    EXPECT_EQ(Bundle("b")->CountStatus().loadingHeld, 1u);
    Manager().Update(0.0f);
    // Dark green is the bundle's colour while a held reference is still loading.
    EXPECT_EQ(Bundle("b")->GetColours(), Colours::DarkGreen);
    a->UnloadContent();
    EXPECT_EQ(job->GetState(), static_cast<unsigned>(Job::Cancelled));
    gate.Release(static_cast<int>(workers));
    // The gate lives on this stack: every holder leaves it before the test does.
    for (const SmartPtr<Job>& hold : holds)
        hold->WaitUntilDone();
    EXPECT_TRUE(PumpUntil([&] { return events.unloaded == 1; }));
    // Gives the released workers time to reach the cancelled job, and the pump then runs whatever
    // they posted, so a wrong loaded event would show in the count.
    PThreadGenericThread::Yield(0, 20000000);
    Pump();
    EXPECT_EQ(events.loaded, 0);
    EXPECT_EQ(a->GetAsset()->GetState(), static_cast<unsigned>(BundleAsset::Unloaded));
}

TEST_F(BundleAssetTest, ACallbackOfAReplacedLoadDoesNothing)
{
    WriteAnimation("a.animdata");
    LoadOneBundle(AnimationRef("a", "a.animdata"));
    BundleAssetReference* a = Reference("b.a");
    Events events;
    events.Watch(*a);
    a->LoadContent();
    SmartPtr<BundleAsset> asset = a->GetAsset();
    // The strong pointer also keeps the first job's address from being reused, so comparing it
    // with the second job is meaningful.
    SmartPtr<BundleJob> first = asset->GetJob();
    // Waits without pumping, which leaves the callback of the finished job in the queue.
    first->WaitUntilDone();
    // The first job's callback is queued; the asset goes and comes back before it runs.
    a->UnloadContent();
    a->LoadContent();
    SmartPtr<BundleJob> second = asset->GetJob();
    ASSERT_NE(first.GetPtr(), second.GetPtr());
    // Makes the stale call directly, so that the check does not depend on the order of the queue.
    asset->InvokeAssetLoadedCallback(first.GetPtr());
    EXPECT_EQ(events.loaded, 0);
    // Holds even if the second job has already finished its work, because the state moves to
    // Loaded only when its results are taken.
    EXPECT_EQ(asset->GetState(), static_cast<unsigned>(BundleAsset::Loading));
    ASSERT_TRUE(Loaded(a));
    Pump();
    // Both jobs' callbacks have had their turn by now, and only the second may raise the event.
    EXPECT_EQ(events.loaded, 1);
}

TEST_F(BundleAssetTest, LeavingTheTreeUnloadsAndMarksTheBundle)
{
    WriteAnimation("a.animdata");
    WriteAnimation("c.animdata");
    LoadOneBundle(AnimationRef("a", "a.animdata") + "<BundleFolder id=\"f\">" + AnimationRef("c", "c.animdata") +
                  "</BundleFolder>");
    BundleEntity* b = Bundle("b");
    b->LoadContent();
    BundleAssetReference* a = Reference("b.a");
    BundleAssetReference* c = Reference("b.f.c");
    ASSERT_TRUE(Loaded(a));
    ASSERT_TRUE(Loaded(c));
    // The assets are held here because the references are destroyed below, while the asset states
    // are still checked afterwards.
    SmartPtr<BundleAsset> aAsset = a->GetAsset();
    SmartPtr<BundleAsset> cAsset = c->GetAsset();
    Manager().Update(0.0f);
    EXPECT_FALSE(b->IsStatusDirty());

    a->DetachFromParent();
    EXPECT_EQ(aAsset->GetState(), static_cast<unsigned>(BundleAsset::Unloaded));
    EXPECT_TRUE(b->IsStatusDirty());
    // A detached entity no longer goes with the tree, so the test destroys it itself.
    GameCore::DestroyEntity(a);

    // Clears the mark left by the first removal, so that the last check can only pass through the
    // folder's destruction.
    Manager().Update(0.0f);
    GameCore::DestroyEntity(Find("b.f"));
    EXPECT_EQ(cAsset->GetState(), static_cast<unsigned>(BundleAsset::Unloaded));
    EXPECT_TRUE(b->IsStatusDirty());
}

TEST_F(BundleAssetTest, BundleStatusFollowsItsReferences)
{
    WriteAnimation("a.animdata");
    WriteList("<BundleEntity>empty</BundleEntity><BundleEntity>folders</BundleEntity><BundleEntity>b</BundleEntity>"
              "<BundleEntity>other</BundleEntity>");
    Write("bundles/empty.xml", "<BundleEntity id=\"empty\" />");
    Write("bundles/folders.xml", "<BundleEntity id=\"folders\"><BundleFolder id=\"f\" /></BundleEntity>");
    Write("bundles/b.xml", "<BundleEntity id=\"b\">" + AnimationRef("a", "a.animdata") + "</BundleEntity>");
    Write("bundles/other.xml", "<BundleEntity id=\"other\">" + AnimationRef("a", "a.animdata") + "</BundleEntity>");
    Manager().LoadBundleManager();
    for (const char* id : {"empty", "folders", "b", "other"})
        Bundle(id)->UpdateStatus();
    Manager().Update(0.0f);
    // A bundle without references has nothing left to load and so shows as complete, whether it is
    // empty or holds only folders.
    EXPECT_EQ(Bundle("empty")->GetColours(), Colours::Green);
    EXPECT_EQ(Bundle("folders")->GetColours(), Colours::Green);
    EXPECT_EQ(Bundle("b")->GetColours(), Colours::Grey);
    EXPECT_EQ(Reference("folders.f")->GetColours(), (HeaderColours{0xFF2A8737u, 0xFF5D9358u}));

    // Both bundles name the same file and so share one asset, each through its own reference.
    Bundle("b")->LoadContent();
    Bundle("other")->LoadContent();
    ASSERT_TRUE(Loaded(Reference("b.a")));
    Pump();
    Manager().Update(0.0f);
    EXPECT_EQ(Bundle("b")->GetColours(), Colours::Green);
    Bundle("b")->UnloadContent();
    Manager().Update(0.0f);
    // The other bundle keeps the asset loaded, so this one turns blue and not grey.
    EXPECT_EQ(Bundle("b")->GetColours(), Colours::Blue);
    EXPECT_EQ(Bundle("other")->GetColours(), Colours::Green);
}

TEST_F(BundleAssetTest, UnloadFromAFormerUserUnloadsAnAssetWithoutUsersAgain)
{
    WriteAnimation("a.animdata");
    LoadOneBundle(AnimationRef("a", "a.animdata") + AnimationRef("b2", "a.animdata"));
    BundleAssetReference* a = Reference("b.a");
    Events events;
    events.Watch(*a);
    a->LoadContent();
    ASSERT_TRUE(Loaded(a));
    a->UnloadContent();
    EXPECT_TRUE(PumpUntil([&] { return events.unloaded == 1; }));
    // The reference is no longer a user, but the user list is empty, so the asset runs its unload
    // again and a second event follows.
    a->UnloadContent();
    EXPECT_TRUE(PumpUntil([&] { return events.unloaded == 2; }));

    // With another user, a former user's unload changes nothing.
    BundleAssetReference* b2 = Reference("b.b2");
    b2->LoadContent();
    ASSERT_TRUE(Loaded(b2));
    // Here the list still contains the other reference, so removing a former user stops before the
    // unload.
    a->UnloadContent();
    EXPECT_EQ(b2->GetAsset()->GetState(), static_cast<unsigned>(BundleAsset::Loaded));
}

TEST_F(BundleAssetTest, MadeReferencesGoUnderTheirParentOrUnbundledOrAway)
{
    WriteAnimation("a.animdata");
    WriteAnimation("loose.animdata");
    LoadOneBundle(AnimationRef("a", "a.animdata"));
    BundleAssetReference* a = Reference("b.a");
    a->LoadContent();

    // An asset a bundle already names needs no second reference.
    Manager().LoadSubAnimationInternal(AsciiString("A.animdata"), true, {});
    Pump();
    // Carries out pending deletions first, so that an entity only waiting to be deleted is not
    // mistaken for one that was kept.
    GameCore::Internal::FlushEntityDeleteQueue();
    // Passes if the folder for unbundled references was not created, or if it exists without
    // children.
    EXPECT_EQ(Find("[Unbundled]") == nullptr || Find("[Unbundled]")->GetFirstChild() == nullptr, true);

    // Under a living parent it joins that parent, once.
    BundleManager::ParentPtr parent(a);
    Manager().LoadSubAnimationInternal(AsciiString("loose.animdata"), true, parent);
    // The repeated request must find the reference made by the first one, leaving a single child.
    Manager().LoadSubAnimationInternal(AsciiString("loose.animdata"), true, parent);
    Pump();
    ASSERT_EQ(a->GetValidChildCount(), 1u);
    BundleAssetReference* made = GameCore::GameCoreEntity::TryCastTo<BundleAssetReference>(a->GetFirstChild());
    ASSERT_NE(made, nullptr);
    // The id comes from the file name without its extension.
    EXPECT_STREQ(made->GetId()._GetPtr(), "loose");
    // Nothing here calls LoadContent on the new reference, so being held shows that making it also
    // started its load.
    EXPECT_TRUE(made->IsHeld());
    EXPECT_TRUE(Loaded(made));
}
} // namespace
} // namespace Bundle
} // namespace Plinth
