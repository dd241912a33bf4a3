/*
 * Loads shared assets on worker threads and tells the references that use them when the content
 * arrives or goes. A reference registers as a user and starts the load; the asset queues a job,
 * and the job posts a callback that takes its results and raises the loaded event. When the last
 * user leaves, the job is cancelled, the results are released and an unloaded event is posted.
 * State changes go through interlocked operations, while the user list and the current job are
 * guarded by m_lock. References turn the asset's state into header colours and notify the bundle
 * above them.
 */
#include "engine/bundles/bundle_asset.h"

#include "engine/bundles/bundle_entity.h"
#include "engine/core/work_group.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_deferred_work.h"

#include <algorithm>

namespace Plinth
{
namespace Bundle
{
namespace
{
// Queued calls hold their asset (and job) strongly: the manager may drop the asset before the
// main thread gets to them.
struct LoadedCall
{
    SmartPtr<BundleAsset> asset;
    SmartPtr<BundleJob> job;
    void operator()() const { asset->InvokeAssetLoadedCallback(job.GetPtr()); }
};

// Carries no job, unlike the loaded call, so it is not checked for being stale: the event follows
// even if a new load has begun since.
struct UnloadedCall
{
    SmartPtr<BundleAsset> asset;
    void operator()() const { asset->InvokeAssetUnloadedCallback(); }
};
} // namespace

void HeaderColoured::SetColours(GameCore::GameCoreEntity& entity, const HeaderColours& colours)
{
    m_colours = colours;
    GameCore::EntityHeader* header = entity.GetEditorHeader();
    header->m_headerColour = colours.first;
    header->m_secondHeaderColour = colours.second;
    header->m_dirty = 1;
}

void BundleJob::Begin()
{
    // An asset unloaded meanwhile wants no work; its callback still runs and finds itself stale.
    if (m_asset.GetState() == BundleAsset::Loading && !m_asset.IsBeingDestroyed())
        DoWork();
    m_asset.DoFinishedLoadingCallbacks(this);
}

BundleAsset::BundleAsset(const AsciiString& normalisedPath) : m_path(normalisedPath) {}

BundleAsset::~BundleAsset() = default;

// Finishes the load on the calling thread instead of waiting for the posted callback. The loaded
// event is not raised here; it still comes with that callback.
void BundleAsset::WaitForComplete()
{
    SmartPtr<BundleJob> job = GetJob();
    if (job.GetPtr() == nullptr)
        return;
    job->WaitUntilDone();
    LoadWorkerDone();
}

bool BundleAsset::GetLoadFailed() const
{
    return Interlocked::Load(&m_loadFailed) != 0;
}

void BundleAsset::SetLoadFailed(bool failed)
{
    Interlocked::Store(&m_loadFailed, failed ? 1u : 0u);
}

// A failed load also ends as Loaded, so calling this again does not retry it; the asset has to be
// unloaded first.
void BundleAsset::LoadContent()
{
    if (GetState() == Unloaded)
        LoadInternal();
}

void BundleAsset::LoadInternal()
{
    // The exchange lets just one caller move the state from Unloaded to Loading, so two threads
    // that both saw Unloaded cannot create two jobs.
    if (IsBeingDestroyed() || Interlocked::CAS(&m_state, Loading, Unloaded) != Unloaded)
        return;
    SmartPtr<BundleJob> job = CreateJob();
    {
        // The job is stored before it is queued, because its callback compares itself with m_job
        // and would count as stale if it ran first.
        ScopedLock scoped(m_lock);
        m_job = job;
    }
    WorkGroup* group = WorkGroup::GetInstance();
    if (group == nullptr || group->IsShuttingDown())
    {
        job->Cancel();
        return;
    }
    group->QueueJob(SmartPtr<Job>(job.GetPtr()));
}

void BundleAsset::LoadWorkerDone()
{
    ScopedLock scoped(m_lock);
    if (GetState() == Loaded || m_job.GetPtr() == nullptr)
        return;
    SmartPtr<BundleJob> job = m_job;
    // The callback is posted from inside Begin, so the job may not have reached its final state
    // yet when this runs.
    job->WaitUntilDone();
    // Unloaded while this thread waited: the results belong to nobody.
    if (GetState() != Loading || m_job.GetPtr() != job.GetPtr())
        return;
    // The results of a job that did not end as Done are not touched; such a load counts as failed.
    const bool complete = job->GetState() == Job::Done && TakeResults(*job);
    // The flag is set before the state, so that code which sees Loaded reads the outcome of this
    // load and not of the one before.
    SetLoadFailed(!complete);
    Interlocked::Store(&m_state, static_cast<unsigned>(Loaded));
}

// RemoveUser calls this with m_lock already held, so the lock must allow the same thread to enter
// again. An asset that is already unloaded passes through the same steps and posts another
// unloaded event.
void BundleAsset::UnloadInternal()
{
    ScopedLock scoped(m_lock);
    Interlocked::Swap(&m_state, static_cast<unsigned>(Unloading));
    if (m_job.GetPtr() != nullptr)
    {
        m_job->Cancel();
        // With m_job empty, a loaded callback still in the queue no longer matches and does
        // nothing.
        m_job = SmartPtr<BundleJob>();
    }
    ReleaseResults();
    OnUnloading();
    Interlocked::Store(&m_state, static_cast<unsigned>(Unloaded));
    DoFinishedUnloadingCallbacks();
}

void BundleAsset::ReleaseForDestroy()
{
    // Set before anything else, so that callbacks already queued return early and no new load or
    // event starts.
    Interlocked::Store(&m_destroying, 1u);
    SmartPtr<BundleJob> job;
    {
        ScopedLock scoped(m_lock);
        Interlocked::Swap(&m_state, static_cast<unsigned>(Unloading));
        job = m_job;
        m_job = SmartPtr<BundleJob>();
    }
    if (job.GetPtr() != nullptr)
    {
        job->Cancel();
        // The job refers to this asset by plain reference, so it must have stopped before the data
        // goes. The wait is made outside m_lock.
        job->WaitUntilDone();
    }
    ScopedLock scoped(m_lock);
    ReleaseResults();
    Interlocked::Store(&m_state, static_cast<unsigned>(Unloaded));
}

void BundleAsset::DoFinishedLoadingCallbacks(BundleJob* job)
{
    if (IsBeingDestroyed())
        return;
    LoadedCall call{SmartPtr<BundleAsset>(this), SmartPtr<BundleJob>(job)};
    Lattice::PostInvokeLater(Delegate<void()>(call, &LoadedCall::operator()));
}

void BundleAsset::DoFinishedUnloadingCallbacks()
{
    if (IsBeingDestroyed())
        return;
    UnloadedCall call{SmartPtr<BundleAsset>(this)};
    Lattice::PostInvokeLater(Delegate<void()>(call, &UnloadedCall::operator()));
}

// Drops the callback of a job that is no longer the current one. The event is raised after the
// lock is released, so handlers do not run under it.
void BundleAsset::InvokeAssetLoadedCallback(BundleJob* job)
{
    if (IsBeingDestroyed())
        return;
    {
        ScopedLock scoped(m_lock);
        if (job != m_job.GetPtr())
            return;
    }
    LoadWorkerDone();
    loadedEvent(SmartPtr<BundleAsset>(this));
}

void BundleAsset::InvokeAssetUnloadedCallback()
{
    if (IsBeingDestroyed())
        return;
    UnloadWorkerDone();
    unloadedEvent(SmartPtr<BundleAsset>(this));
}

bool BundleAsset::AddUser(BundleAssetReference* reference)
{
    ScopedLock scoped(m_lock);
    if (std::find(m_users.begin(), m_users.end(), reference) != m_users.end())
        return false;
    m_users.push_back(reference);
    return true;
}

// Returns true whenever no users remain, even if the reference was not among them, and unloads the
// asset in that case too.
bool BundleAsset::RemoveUser(BundleAssetReference* reference)
{
    ScopedLock scoped(m_lock);
    m_users.erase(std::remove(m_users.begin(), m_users.end(), reference), m_users.end());
    if (!m_users.empty())
        return false;
    UnloadInternal();
    return true;
}

// Returns a copy, so the caller can walk it without holding m_lock.
std::vector<BundleAssetReference*> BundleAsset::GetUsers()
{
    ScopedLock scoped(m_lock);
    return m_users;
}

SmartPtr<BundleJob> BundleAsset::GetJob()
{
    ScopedLock scoped(m_lock);
    return m_job;
}

UIComponentTypeInfo BundleAssetReference::TypeInfo("BundleAssetReference", GenerateCustomTypeId(), 1,
                                                   &BundleAssetReference::GetContracts,
                                                   &GameCore::GameCoreEntity::TypeInfo,
                                                   new GameCore::Entities::EntityBuilder<BundleAssetReference>(
                                                       "BundleAssetReference"));

void BundleAssetReference::GetContracts(UIComponentTypeInfo::EntityContractSets&) {}

BundleAssetReference::BundleAssetReference()
{
    SetTypeInfo(&TypeInfo);
    SetColours(*this, Colours::Grey);
}

BundleAssetReference::~BundleAssetReference()
{
    // The two events go with the members.
    FreeAsset();
}

void BundleAssetReference::OnAddedToParent(GameCore::HierarchyChangeEventArgs& args)
{
    UpdateBundleStatus();
    GameCoreEntity::OnAddedToParent(args);
}

void BundleAssetReference::OnRemovedFromParent(GameCore::HierarchyChangeEventArgs& args)
{
    // Runs before the base class call, while the bundle can still be found among the ancestors and
    // be told of the change.
    UnloadContent();
    UpdateBundleStatus();
    GameCoreEntity::OnRemovedFromParent(args);
}

void BundleAssetReference::LoadContent()
{
    if (m_asset.GetPtr() == nullptr)
        FetchAssetFromBundleManager();
    if (m_asset.GetPtr() == nullptr)
        return;
    if (m_asset->AddUser(this))
    {
        m_held = true;
        // UnloadContent keeps the subscription so that the posted unloaded event still arrives.
        // The flag stops a later load from adding the handlers a second time.
        if (!m_subscribed)
        {
            m_subscribed = true;
            m_asset->unloadedEvent.Add(BundleAsset::Event::DelegateType(this, &BundleAssetReference::AssetUnloaded));
            m_asset->loadedEvent.Add(BundleAsset::Event::DelegateType(this, &BundleAssetReference::AssetLoaded));
        }
    }
    m_asset->LoadContent();
}

void BundleAssetReference::UnloadContent()
{
    if (m_asset.GetPtr() == nullptr)
        return;
    m_held = false;
    m_asset->RemoveUser(this);
    SetVisualOfLoaded();
}

// Removes the handlers as well as the user entry, since the asset may live on and would otherwise
// call a destroyed reference.
void BundleAssetReference::FreeAsset()
{
    if (m_asset.GetPtr() == nullptr)
        return;
    m_held = false;
    m_asset->RemoveUser(this);
    if (m_subscribed)
    {
        m_asset->loadedEvent.Remove(BundleAsset::Event::DelegateType(this, &BundleAssetReference::AssetLoaded));
        m_asset->unloadedEvent.Remove(BundleAsset::Event::DelegateType(this, &BundleAssetReference::AssetUnloaded));
        m_subscribed = false;
    }
    m_asset = SmartPtr<BundleAsset>();
}

void BundleAssetReference::AssetLoaded(SmartPtr<BundleAsset>)
{
    loadedEvent(this);
    SetVisualOfLoaded();
}

void BundleAssetReference::AssetUnloaded(SmartPtr<BundleAsset>)
{
    unloadedEvent(this);
    SetVisualOfLoaded();
}

// Grey covers unloaded and loading alike. Once loaded, green means held by this reference and blue
// means kept by others; a failure turns either into red.
void BundleAssetReference::SetVisualOfLoaded()
{
    HeaderColours colours = Colours::Grey;
    if (m_asset.GetPtr() != nullptr && m_asset->GetState() == BundleAsset::Loaded)
    {
        colours = m_held ? Colours::Green : Colours::Blue;
        if (m_asset->GetLoadFailed())
            colours = Colours::Red;
    }
    SetColours(*this, colours);
    UpdateBundleStatus();
}

void BundleAssetReference::UpdateBundleStatus()
{
    if (BundleEntity* bundle = GetAncestor<BundleEntity>())
        bundle->UpdateStatus();
}
} // namespace Bundle
} // namespace Plinth
