#pragma once

#include <vector>

namespace Plinth
{
namespace GameCore
{
class GameCoreEntity;
class EntityExclusiveList;

// Holds one entity for one list. An entity is held by at most one slot of all lists together.
class EntityExclusiveListSlot
{
public:
    void Bind(EntityExclusiveList* list, GameCoreEntity* entity);
    void UnBind();
    GameCoreEntity* GetEntity() const { return m_entity; }
    EntityExclusiveList* GetList() const { return m_list; }

private:
    GameCoreEntity* m_entity = nullptr;
    EntityExclusiveList* m_list = nullptr;
};

namespace DuplicateAction
{
enum Type : int
{
    Rebind = 0,
    Ignore = 1,
};
}

class EntityExclusiveList
{
public:
    using iterator = std::vector<EntityExclusiveListSlot*>::const_iterator;

    EntityExclusiveList() = default;
    ~EntityExclusiveList();

    EntityExclusiveList(const EntityExclusiveList&) = delete;
    EntityExclusiveList& operator=(const EntityExclusiveList&) = delete;

    void Add(GameCoreEntity* entity, int duplicateAction);
    // Slots whose entity moved to another list stay, empty: walkers skip them.
    iterator Begin() const { return m_slots.begin(); }
    iterator End() const { return m_slots.end(); }
    bool IsEmpty() const { return m_slots.empty(); }
    unsigned int Size() const { return static_cast<unsigned int>(m_slots.size()); }
    void Clear();
    // Room for count entities: slots made and kept free, so that adding them later makes nothing.
    void Reserve(unsigned int count);

private:
    std::vector<EntityExclusiveListSlot*> m_slots;
    std::vector<EntityExclusiveListSlot*> m_free;
};
} // namespace GameCore
} // namespace Plinth
