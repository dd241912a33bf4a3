#pragma once

#include "engine/core/critical_section.h"
#include "engine/ui/core/entity_exclusive_list.h"
#include "engine/ui/core/game_core_entity.h"
#include "engine/ui/core/property_map.h"

namespace Plinth
{
namespace GameCore
{
// Destroys an entity and its subtree, or, while deletes are deferred, marks the subtree, renames
// the entity out of the way and queues it. The only way entities are deleted.
void DestroyEntity(const GameCoreEntity* entity);

// Files every builder of the entity system. Builders file themselves from static initialisers, but
// the linker keeps a static library's object only when something names it: this pass names them.
// The bundle types sit in the list between the asset types and the placeholder; they live in a
// library above this one, which files them through the registration the shell installs.
void RegisterEntityTypes();
using EntityTypesRegistration = void (*)();
void SetBundleEntityTypesRegistration(EntityTypesRegistration registration);
EntityTypesRegistration GetBundleEntityTypesRegistration();

namespace Internal
{
CriticalSection& GetCriticalSection();
EntityExclusiveList& GetEntityDeleteQueue();
EntityExclusiveList& GetOrphanEntities();

// The game object lives above this library; the application shell installs the question it
// answers. Without one nothing is deferred by the game.
using DeferEntityDeletesQuery = bool (*)();
void SetGameDeferEntityDeletesQuery(DeferEntityDeletesQuery query);
bool ShouldDeferEntityDeletes();
bool ShouldDeferEntityDeletes(bool& byGame, bool& byUI);

void MarkEntityForDelete(GameCoreEntity& entity);
void MarkEntityDescendantsForDelete(GameCoreEntity& entity);
void FlushEntityDeleteQueue();
void RegisterOrphan(GameCoreEntity* entity);
void UnloadOrphanedEntities();
void SetCurrentPropertyMapPrototype(const UIPropertyMapPrototype* prototype);
const UIPropertyMapPrototype* GetCurrentPropertyMapPrototype();
void RegisterEntityUID(GameCoreEntity&);
} // namespace Internal

template <typename T>
UIPropertyMapPrototype& GetPropertyMapPrototype()
{
    static UIPropertyMapPrototype s_prototype;
    return s_prototype;
}

// Builds a T under the entity lock with T's property-map prototype installed, so that its map
// lists T's properties in the order its first instance registered them.
template <typename T, typename Make>
T* CreateEntityWith(Make make)
{
    CriticalSection& lock = Internal::GetCriticalSection();
    lock.Enter();
    lock.Enter();
    const UIPropertyMapPrototype* saved = Internal::GetCurrentPropertyMapPrototype();
    Internal::SetCurrentPropertyMapPrototype(nullptr);
    UIPropertyMapPrototype& prototype = GetPropertyMapPrototype<T>();
    Internal::SetCurrentPropertyMapPrototype(&prototype);
    T* entity = make();
    entity->InitPropertyMapPrototype(prototype);
    Internal::SetCurrentPropertyMapPrototype(saved);
    Internal::RegisterEntityUID(*entity);
    lock.Leave();
    if (entity->GetTypeInfo() != &T::TypeInfo)
        entity->SetTypeInfo(&T::TypeInfo);
    lock.Leave();
    return entity;
}

template <typename T>
T* CreateEntity()
{
    return CreateEntityWith<T>([] { return new T(); });
}

namespace Entities
{
template <typename T>
class EntityBuilder : public EntityBuilderGeneric
{
public:
    explicit EntityBuilder(const char* typeName) : EntityBuilderGeneric(typeName) {}
    GameCoreEntity* CreateEntity() const override { return GameCore::CreateEntity<T>(); }
    const UIComponentTypeInfo* GetTypeInfo() const override { return &T::TypeInfo; }
};
} // namespace Entities
} // namespace GameCore
} // namespace Plinth
