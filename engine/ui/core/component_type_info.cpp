/*
 * Gives entity types their numbers and run-time records, which tell whether one type derives from
 * another without a walk up the parents each time. A record works out its chain of type ids on the
 * first query that needs it, under one lock shared by all records, and later queries read it
 * without the lock. Builders file themselves by name with a single manager as they are
 * constructed, and a record creates entities through the builder it owns.
 */
#include "engine/ui/core/component_type_info.h"

#include "engine/core/critical_section.h"

#include <atomic>

namespace Plinth
{
unsigned int GenerateCustomTypeId()
{
    static std::atomic<unsigned int> s_next{1};
    return s_next.fetch_add(1);
}

namespace
{
CriticalSection& InheritanceLock()
{
    static CriticalSection s_lock;
    return s_lock;
}
} // namespace

UIComponentTypeInfo::UIComponentTypeInfo(const char* name, unsigned int typeId, unsigned int inheritanceBits,
                                         ContractsFunction contracts, const UIComponentTypeInfo* parent,
                                         GameCore::Entities::IEntityBuilder* builder)
    : m_name(name), m_typeId(typeId), m_inheritanceBits(inheritanceBits), m_parent(parent), m_builder(builder),
      m_inheritanceChain{}, m_inheritanceDepth(0xFFFFFFFFu), m_inheritanceBitfield(0)
{
    if (contracts)
        contracts(m_contracts);
}

UIComponentTypeInfo::~UIComponentTypeInfo()
{
    // Null for an abstract type, which delete accepts.
    delete m_builder;
    m_contracts.provided.clear();
    m_contracts.children.clear();
}

unsigned int UIComponentTypeInfo::GetInheritanceDepth() const
{
    const unsigned int known = __atomic_load_n(&m_inheritanceDepth, __ATOMIC_ACQUIRE);
    if (known < c_maxInheritanceDepth + 1)
        return known;

    InheritanceLock().Enter();
    // Tested again because another thread may have filled the chain while this one waited for the
    // lock.
    if (m_inheritanceDepth > c_maxInheritanceDepth)
    {
        unsigned int ids[c_maxInheritanceDepth];
        unsigned int count = 0;
        unsigned int total = 0;
        unsigned int bits = 0;
        for (const UIComponentTypeInfo* record = this; record; record = record->m_parent)
            ++total;
        // A chain longer than the array keeps the levels nearest the root.
        unsigned int skip = total > c_maxInheritanceDepth ? total - c_maxInheritanceDepth : 0;
        for (const UIComponentTypeInfo* record = this; record; record = record->m_parent)
        {
            // Taken before the skip, so levels left out of the array still add their bits: with 42
            // levels, skip starts at 2 and the two most derived ids are dropped.
            bits |= record->m_inheritanceBits;
            if (skip > 0)
            {
                --skip;
                continue;
            }
            ids[count++] = record->m_typeId;
        }
        // The walk ran from this type up to the root, but the chain is kept root first: ids {3, 2,
        // 1} become {1, 2, 3}.
        for (unsigned int i = 0; i < count; ++i)
            m_inheritanceChain[i] = ids[count - 1 - i];
        m_inheritanceBitfield = bits;
        __atomic_store_n(&m_inheritanceDepth, count, __ATOMIC_RELEASE);
    }
    const unsigned int depth = m_inheritanceDepth;
    InheritanceLock().Leave();
    return depth;
}

unsigned int UIComponentTypeInfo::GetInheritanceBitfield() const
{
    GetInheritanceDepth();
    return m_inheritanceBitfield;
}

bool UIComponentTypeInfo::GetInheritsFrom(const UIComponentTypeInfo* other) const
{
    if (other == nullptr)
        return false;
    if (other == this || other->m_typeId == m_typeId)
        return true;
    const unsigned int otherDepth = other->GetInheritanceDepth();
    if (otherDepth == 0)
        return false;
    // While chains fit the array, a type sits at the same index in its own chain and in those of
    // all types derived from it, so one comparison is enough: depth 2 means index 1.
    const unsigned int i = otherDepth - 1;
    // The depth call has to come first, because it also fills the chain read after it.
    return i < GetInheritanceDepth() && m_inheritanceChain[i] == other->m_typeId;
}

GameCore::GameCoreEntity* UIComponentTypeInfo::CreateNew() const
{
    return m_builder ? m_builder->CreateEntity() : nullptr;
}

namespace GameCore
{
namespace Entities
{
EntityBuilderGeneric::EntityBuilderGeneric(const char* typeName) : m_typeName(typeName), m_registered(false)
{
    // Runs before the derived part of the builder exists, so registering may ask for the type name
    // but must not create an entity.
    Register();
}

void EntityBuilderGeneric::Register() const
{
    if (m_registered)
        return;
    Lattice::ComponentBuilderManager::GetInstance().RegisterBuilder(*this);
    m_registered = true;
}
} // namespace Entities
} // namespace GameCore

namespace Lattice
{
ComponentBuilderManager& ComponentBuilderManager::GetInstance()
{
    // Built on first use, because builders register from static initialisers that may run before
    // those of this file.
    static ComponentBuilderManager s_instance;
    return s_instance;
}

void ComponentBuilderManager::RegisterBuilder(const GameCore::Entities::IEntityBuilder& builder)
{
    const AsciiString& name = builder.GetTypeName();
    if (GetBuilder(name) != nullptr)
        return;
    // Keeps the address alone, so a builder must outlive its lookups.
    m_builders[Name(name)] = &builder;
}

const GameCore::Entities::IEntityBuilder* ComponentBuilderManager::GetBuilder(const AsciiString& name) const
{
    const Name key(name);
    auto it = m_builders.Find(key);
    return it == m_builders.end() ? nullptr : it->second;
}
} // namespace Lattice
} // namespace Plinth
