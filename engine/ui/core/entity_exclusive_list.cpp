/*
 * Keeps lists of entities where one entity sits in at most one slot across all lists. Entity and
 * slot point at each other, and binding a slot first empties the one that held the entity before.
 * Each list owns its slots and recycles them through a free list.
 */
#include "engine/ui/core/entity_exclusive_list.h"

#include "engine/ui/core/game_core_entity.h"

namespace Plinth
{
namespace GameCore
{
void EntityExclusiveListSlot::Bind(EntityExclusiveList* list, GameCoreEntity* entity)
{
    UnBind();
    m_entity = entity;
    m_list = list;
    if (entity == nullptr)
        return;
    // The old slot may belong to another list; it stays there, empty.
    if (EntityExclusiveListSlot* previous = entity->GetExclusiveSlot())
        previous->UnBind();
    entity->SetExclusiveSlot(this);
}

void EntityExclusiveListSlot::UnBind()
{
    GameCoreEntity* entity = m_entity;
    if (entity == nullptr)
        return;
    m_entity = nullptr;
    if (entity->GetExclusiveSlot() == this)
        entity->SetExclusiveSlot(nullptr);
}

EntityExclusiveList::~EntityExclusiveList()
{
    for (EntityExclusiveListSlot* slot : m_slots)
    {
        slot->UnBind();
        delete slot;
    }
    for (EntityExclusiveListSlot* slot : m_free)
    {
        slot->UnBind();
        delete slot;
    }
}

void EntityExclusiveList::Add(GameCoreEntity* entity, int duplicateAction)
{
    if (entity == nullptr)
        return;
    EntityExclusiveListSlot* current = entity->GetExclusiveSlot();
    // An entity held by a different list is still moved here, even with Ignore.
    if (duplicateAction == DuplicateAction::Ignore && current && current->GetEntity() == entity &&
        current->GetList() == this)
    {
        return;
    }
    EntityExclusiveListSlot* slot = nullptr;
    if (!m_free.empty())
    {
        slot = m_free.back();
        m_free.pop_back();
    }
    else
    {
        slot = new EntityExclusiveListSlot();
    }
    slot->Bind(this, entity);
    m_slots.push_back(slot);
}

void EntityExclusiveList::Reserve(unsigned int count)
{
    m_slots.reserve(count);
    m_free.reserve(count);
    // Slots in use count too: with two used and one free, a count of 5 makes two more.
    for (size_t held = m_slots.size() + m_free.size(); held < count; ++held)
        m_free.push_back(new EntityExclusiveListSlot());
}

void EntityExclusiveList::Clear()
{
    m_free.reserve(m_free.size() + m_slots.size());
    for (EntityExclusiveListSlot* slot : m_slots)
    {
        // Unbinding first makes each entity forget its slot before that slot is reused.
        slot->UnBind();
        m_free.push_back(slot);
    }
    m_slots.clear();
}
} // namespace GameCore
} // namespace Plinth
