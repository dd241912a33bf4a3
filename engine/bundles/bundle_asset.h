#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/critical_section.h"
#include "engine/core/delegate_event.h"
#include "engine/core/job.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/core/game_core_entity.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
namespace Bundle
{
class BundleAsset;
class BundleAssetReference;

// The editor-header colour pairs of references and bundles: first colour, second colour.
struct HeaderColours
{
    uint32_t first;
    uint32_t second;
    bool operator==(const HeaderColours& other) const { return first == other.first && second == other.second; }
};
namespace Colours
{
constexpr HeaderColours Grey{0xFF5A5A5Au, 0xFF888888u};
constexpr HeaderColours Green{0xFF39B54Au, 0xFF7CC576u};
constexpr HeaderColours Blue{0xFF0072BCu, 0xFF00AEEFu};
constexpr HeaderColours DarkGreen{0xFF104600u, 0xFF2C4325u};
constexpr HeaderColours Red{0xFFCC0000u, 0xFFCC3A3Au};
} // namespace Colours

// The entity model shares one editor header among all entities, so each bundle entity keeps its
// own pair as well and writes it through to the header for an editor that reads it there.
class HeaderColoured
{
public:
    void SetColours(GameCore::GameCoreEntity& entity, const HeaderColours& colours);
    HeaderColours GetColours() const { return m_colours; }

private:
    HeaderColours m_colours = {0, 0};
};

// One load of one asset on a worker. The kinds' jobs hold a plain pointer back to their asset:
// assets outlive their jobs, as the manager keeps them all until it waits for every job in Destroy.
class BundleJob : public Job
{
public:
    explicit BundleJob(BundleAsset& asset) : m_asset(asset) {}
    void Begin() final;
    BundleAsset& GetAsset() const { return m_asset; }

protected:
    // The kind's work; the results stay in the job until the main thread takes them.
    virtual void DoWork() = 0;

private:
    BundleAsset& m_asset;
};

// The shared loaded copy of one request, used by any number of references.
class BundleAsset : public virtual ReferenceCounter
{
public:
    enum State : unsigned
    {
        Unloaded = 0,
        Loading = 1,
        Loaded = 2,
        Unloading = 3,
    };
    using Event = DelegateEvent<void(SmartPtr<BundleAsset>)>;

    explicit BundleAsset(const AsciiString& normalisedPath);
    ~BundleAsset() override;

    virtual const AsciiString& GetAssetPath() const { return m_path; }
    virtual void WaitForComplete();
    virtual bool GetLoadFailed() const;
    virtual void SetLoadFailed(bool failed);
    virtual void LoadInternal();
    virtual void UnloadInternal();
    virtual void LoadWorkerDone();
    virtual void UnloadWorkerDone() {}
    // The job that finished rides with its callback, so that a callback of a job replaced by a
    // newer load is recognised and does nothing.
    virtual void DoFinishedLoadingCallbacks(BundleJob* job);
    virtual void DoFinishedUnloadingCallbacks();

    void LoadContent();
    bool AddUser(BundleAssetReference* reference);
    bool RemoveUser(BundleAssetReference* reference);
    void InvokeAssetLoadedCallback(BundleJob* job);
    void InvokeAssetUnloadedCallback();

    unsigned GetState() const { return Interlocked::Load(&m_state); }
    std::vector<BundleAssetReference*> GetUsers();
    SmartPtr<BundleJob> GetJob();

    // For the manager's Destroy: cancels the job and waits while it runs, then drops the data;
    // nothing is queued and no event follows.
    void ReleaseForDestroy();
    bool IsBeingDestroyed() const { return Interlocked::Load(&m_destroying) != 0; }

    GameCore::GameCoreEntityWeakPtr<BundleAssetReference>& GetTreeReference() { return m_treeReference; }

    Event loadedEvent;
    Event unloadedEvent;

protected:
    virtual SmartPtr<BundleJob> CreateJob() = 0;
    // Moves the results of a finished job into the asset; false when the essential one is missing.
    virtual bool TakeResults(BundleJob& job) = 0;
    virtual void ReleaseResults() = 0;
    // Between cancelling the job and the return to unloaded (the sound manager's unload).
    virtual void OnUnloading() {}

private:
    volatile unsigned m_state = Unloaded;
    volatile unsigned m_loadFailed = 0;
    volatile unsigned m_destroying = 0;
    std::vector<BundleAssetReference*> m_users;
    CriticalSection m_lock;
    AsciiString m_path;
    SmartPtr<BundleJob> m_job;
    GameCore::GameCoreEntityWeakPtr<BundleAssetReference> m_treeReference;
};

// An entity of a bundle that names one asset and uses it while its content is loaded.
class BundleAssetReference : public GameCore::GameCoreEntity, public HeaderColoured
{
public:
    using Event = DelegateEvent<void(BundleAssetReference*)>;

    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    BundleAssetReference();
    ~BundleAssetReference() override;

    void OnAddedToParent(GameCore::HierarchyChangeEventArgs& args) override;
    void OnRemovedFromParent(GameCore::HierarchyChangeEventArgs& args) override;
    virtual void FetchAssetFromBundleManager() {}
    virtual AsciiString GetAssetPath() const { return AsciiString(); }

    void LoadContent();
    void UnloadContent();
    void FreeAsset();
    void AssetLoaded(SmartPtr<BundleAsset> asset);
    void AssetUnloaded(SmartPtr<BundleAsset> asset);
    void SetVisualOfLoaded();
    void UpdateBundleStatus();

    const SmartPtr<BundleAsset>& GetAsset() const { return m_asset; }
    bool IsHeld() const { return m_held; }

    Event loadedEvent;
    Event unloadedEvent;

protected:
    void SetAsset(const SmartPtr<BundleAsset>& asset) { m_asset = asset; }

private:
    SmartPtr<BundleAsset> m_asset;
    bool m_held = false;
    bool m_subscribed = false;
};
} // namespace Bundle
} // namespace Plinth
