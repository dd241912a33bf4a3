/*
 * Creates the shared state for building and tearing down entities, and carries out the teardown.
 * DestroyEntity deletes a subtree children first, unless the game or the interface asks for a
 * delay; then the subtree is marked, the entity is queued, and FlushEntityDeleteQueue later hands
 * it back to DestroyEntity. Orphans wait in a second list until UnloadOrphanedEntities runs. The
 * functions here change both lists under one nesting lock.
 */
#include "engine/ui/core/entity_system.h"

#include "engine/core/string_format.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/draw_layer.h"
#include "engine/ui/core/entity_asset.h"
#include "engine/ui/core/entity_unknown.h"
#include "engine/ui/core/scene_root.h"
#include "engine/ui/core/ui_scene.h"

#include <atomic>
#include <iterator>
#include <vector>

namespace Plinth
{
namespace GameCore
{
namespace Internal
{
namespace
{
// Atomic because ShouldDeferEntityDeletes reads it without taking the entity lock itself.
std::atomic<DeferEntityDeletesQuery> s_gameDeferQuery{nullptr};
// A plain pointer: CreateEntityWith swaps and restores it under the entity lock, so a nested
// creation puts the outer prototype back.
const UIPropertyMapPrototype* s_currentPrototype = nullptr;
} // namespace

// The lock must nest: CreateEntityWith enters it twice on one thread, and DestroyEntity still
// holds it while marking and destroying children. Each Enter needs its own Leave, on early returns
// too.
CriticalSection& GetCriticalSection()
{
    // Never destroyed: objects of static lifetime (the interface manager among them) take it as
    // they are destroyed at exit, in an order no translation unit controls.
    static CriticalSection* const s_lock = new CriticalSection();
    return *s_lock;
}

EntityExclusiveList& GetEntityDeleteQueue()
{
    static EntityExclusiveList s_queue;
    return s_queue;
}

EntityExclusiveList& GetOrphanEntities()
{
    static EntityExclusiveList s_orphans;
    return s_orphans;
}

void SetGameDeferEntityDeletesQuery(DeferEntityDeletesQuery query)
{
    s_gameDeferQuery.store(query);
}

// Asks both sides without short-circuiting, so both outputs are written even when the game already
// answers true. With no query installed byGame is false and the interface alone decides.
bool ShouldDeferEntityDeletes(bool& byGame, bool& byUI)
{
    const DeferEntityDeletesQuery query = s_gameDeferQuery.load();
    byGame = query ? query() : false;
    byUI = Lattice::GetShouldDeferComponentDeletes();
    return byGame || byUI;
}

bool ShouldDeferEntityDeletes()
{
    bool byGame = false;
    bool byUI = false;
    return ShouldDeferEntityDeletes(byGame, byUI);
}

// An entity already marked, or one whose DoGraveyardBehaviour answers true, is left as it is, so a
// second call neither renames nor queues it again.
void MarkEntityForDelete(GameCoreEntity& entity)
{
    CriticalSection& lock = GetCriticalSection();
    lock.Enter();
    if (!entity.IsMarkedForDeletion() && !entity.DoGraveyardBehaviour())
    {
        entity.DeletingNotifyWeakRefs();
        entity.SetMarkedForDeletionInternal();
        // The size is read before Add, so an entity with the id panel that enters an empty queue
        // becomes panel_(to be deleted no:0).
        const unsigned int n = GetEntityDeleteQueue().Size();
        AsciiString id;
        StringFormat(id, "{0}_(to be deleted no:{1})", entity.GetId(), n);
        // The deletion id is the last: a queued entity keeps it until it is gone.
        entity.SetCanRename(true);
        entity.SetId(id);
        entity.SetCanRename(false);
        GetEntityDeleteQueue().Add(&entity, DuplicateAction::Ignore);
        MarkEntityDescendantsForDelete(entity);
    }
    lock.Leave();
}

// Descendants are marked but neither queued nor renamed, since destroying the top entity takes
// them along.
void MarkEntityDescendantsForDelete(GameCoreEntity& entity)
{
    CriticalSection& lock = GetCriticalSection();
    lock.Enter();
    for (GameCoreEntity* child = entity.GetFirstChildInternal(); child;)
    {
        // Read before the call below, so the walk survives a child that leaves the list during its
        // graveyard behaviour. The second loop then starts afresh from the children that remain.
        GameCoreEntity* next = child->GetNextSiblingInternal();
        if (!child->IsMarkedForDeletion())
            child->DoGraveyardBehaviour();
        child = next;
    }
    for (GameCoreEntity* child = entity.GetFirstChildInternal(); child; child = child->GetNextSiblingInternal())
    {
        // Whoever marked this child also walked its descendants, so the recursion stops here.
        if (child->IsMarkedForDeletion())
            continue;
        child->DeletingNotifyWeakRefs();
        child->SetMarkedForDeletionInternal();
        MarkEntityDescendantsForDelete(*child);
    }
    lock.Leave();
}

// While either side still defers, the queue is left whole for a later call.
void FlushEntityDeleteQueue()
{
    CriticalSection& lock = GetCriticalSection();
    lock.Enter();
    // The user-interface scene lock is taken here, after this one, once the manager exists.
    EntityExclusiveList& queue = GetEntityDeleteQueue();
    if (!ShouldDeferEntityDeletes() && !queue.IsEmpty())
    {
        // Slots are read as the pass goes: destroying one entity deletes its queued descendants,
        // whose slots then read empty.
        for (unsigned int i = 0; i < queue.Size(); ++i)
        {
            if (GameCoreEntity* entity = queue.Begin()[i]->GetEntity())
                DestroyEntity(entity);
        }
        queue.Clear();
    }
    lock.Leave();
}

void RegisterOrphan(GameCoreEntity* entity)
{
    CriticalSection& lock = GetCriticalSection();
    lock.Enter();
    if (entity && !entity->IsMarkedForDeletion() && entity->GetUnloadWhenOrphaned())
        GetOrphanEntities().Add(entity, DuplicateAction::Ignore);
    lock.Leave();
}

void UnloadOrphanedEntities()
{
    CriticalSection& lock = GetCriticalSection();
    lock.Enter();
    EntityExclusiveList& orphans = GetOrphanEntities();
    for (unsigned int i = 0; i < orphans.Size(); ++i)
    {
        GameCoreEntity* entity = orphans.Begin()[i]->GetEntity();
        // The parent is tested here and not in RegisterOrphan, so an entity adopted since it was
        // listed survives.
        if (entity && entity->GetUnloadWhenOrphaned() && !entity->HasParent())
            entity->UnloadOrphan();
    }
    // Adopted entities are dropped as well; they must be registered again to be considered later.
    orphans.Clear();
    lock.Leave();
}

void SetCurrentPropertyMapPrototype(const UIPropertyMapPrototype* prototype)
{
    s_currentPrototype = prototype;
}

const UIPropertyMapPrototype* GetCurrentPropertyMapPrototype()
{
    return s_currentPrototype;
}

void RegisterEntityUID(GameCoreEntity&) {}
} // namespace Internal

// Null is ignored. The destroying callback runs after the children have been through this
// function, while the entity is still attached to its parent.
void DestroyEntity(const GameCoreEntity* constEntity)
{
    if (constEntity == nullptr)
        return;
    GameCoreEntity* entity = const_cast<GameCoreEntity*>(constEntity);
    CriticalSection& lock = Internal::GetCriticalSection();
    lock.Enter();
    if (entity->DoGraveyardBehaviour())
    {
        lock.Leave();
        return;
    }
    // With the flag down, RegisterOrphan refuses the entity and UnloadOrphanedEntities skips it,
    // both during this teardown and while it waits in the queue.
    entity->SetUnloadWhenOrphaned(false);
    if (Internal::ShouldDeferEntityDeletes())
    {
        Internal::MarkEntityForDelete(*entity);
        lock.Leave();
        return;
    }
    entity->DeletingNotifyWeakRefs();
    entity->SetMarkedForDeletionInternal();
    Internal::MarkEntityDescendantsForDelete(*entity);
    // Emptying the slot keeps a running flush from reaching this entity through the list once it
    // is freed.
    if (EntityExclusiveListSlot* slot = entity->GetExclusiveSlot())
        slot->UnBind();
    // The editor's deletion hook is inert in this program.
    std::vector<GameCoreEntity*> children;
    // Destroyed children detach themselves from this sibling chain, so the pointers are copied
    // before the first one goes.
    for (GameCoreEntity* c = entity->GetFirstChildInternal(); c; c = c->GetNextSiblingInternal())
        children.push_back(c);
    for (GameCoreEntity* c : children)
        DestroyEntity(c);
    const GameCoreEntity::DestroyingCallback callback = entity->GetDestroyingCallback();
    if (!callback.IsEmpty())
        callback(entity);
    entity->DetachFromParent(HierarchyChangeReason::Destroy);
    // A second round reaches weak references linked since the first, while the children and the
    // callback ran.
    entity->DeletingNotifyWeakRefs();
    delete entity;
    lock.Leave();
}

namespace
{
EntityTypesRegistration g_bundleEntityTypesRegistration = nullptr;

void RegisterRecords(const UIComponentTypeInfo* const* records, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (!records[i]->IsAbstract())
            records[i]->GetBuilder()->Register();
    }
}
} // namespace

void SetBundleEntityTypesRegistration(EntityTypesRegistration registration)
{
    g_bundleEntityTypesRegistration = registration;
}

EntityTypesRegistration GetBundleEntityTypesRegistration()
{
    return g_bundleEntityTypesRegistration;
}

void RegisterEntityTypes()
{
    const UIComponentTypeInfo* const assets[] = {
        &GameCoreEntity::TypeInfo,
        &Assets::EntityAssetBase::TypeInfo,
        &Assets::EntityAssetTexture::TypeInfo,
    };
    // Not re-registered for their own sake (each files itself), but named so that every program
    // holding the entity system also holds the roots, layers and components its files may name.
    const UIComponentTypeInfo* const kept[] = {
        &Entities::EntityUnknown::TypeInfo, &SceneRoot::TypeInfo, &DrawLayer::TypeInfo, &Component::TypeInfo,
        &ComponentScreen::TypeInfo,
    };
    CriticalSection& lock = Internal::GetCriticalSection();
    lock.Enter();
    RegisterRecords(assets, std::size(assets));
    // Runs with the entity lock held. Without a registration only the two lists in this function
    // are filed.
    if (g_bundleEntityTypesRegistration != nullptr)
        g_bundleEntityTypesRegistration();
    RegisterRecords(kept, std::size(kept));
    lock.Leave();
}
} // namespace GameCore
} // namespace Plinth
