#pragma once

#include "engine/ui/core/id_string.h"

#include <set>

namespace Plinth
{
namespace GameCore
{
class GameCoreEntity;
namespace Entities
{
class IEntityBuilder;
}
} // namespace GameCore

// The next entity type id of this run; the first is 1 and 0 is never one.
unsigned int GenerateCustomTypeId();

// The run-time type record of one entity type, standing in for compiler type information. Records
// are built by static initialisers in no particular order, so the inheritance chain is computed on
// first use.
class UIComponentTypeInfo
{
public:
    static constexpr unsigned int c_maxInheritanceDepth = 40;

    using ContractName = Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault>;
    struct ContractLess
    {
        bool operator()(const ContractName& a, const ContractName& b) const { return a < b; }
    };
    using ContractSet = std::set<ContractName, ContractLess>;
    struct EntityContractSets
    {
        ContractSet provided;
        ContractSet children;
    };
    using ContractsFunction = void (*)(EntityContractSets&);

    UIComponentTypeInfo(const char* name, unsigned int typeId, unsigned int inheritanceBits,
                        ContractsFunction contracts, const UIComponentTypeInfo* parent,
                        GameCore::Entities::IEntityBuilder* builder);
    ~UIComponentTypeInfo();

    UIComponentTypeInfo(const UIComponentTypeInfo&) = delete;
    UIComponentTypeInfo& operator=(const UIComponentTypeInfo&) = delete;

    const Lattice::Internal::IDString<Lattice::Internal::ComponentTypeNameTable>& GetName() const { return m_name; }
    unsigned int GetTypeId() const { return m_typeId; }
    const UIComponentTypeInfo* GetParent() const { return m_parent; }
    GameCore::Entities::IEntityBuilder* GetBuilder() const { return m_builder; }
    const EntityContractSets& GetContracts() const { return m_contracts; }

    unsigned int GetInheritanceDepth() const;
    unsigned int GetInheritanceBitfield() const;
    bool GetInheritsFrom(const UIComponentTypeInfo* other) const;

    GameCore::GameCoreEntity* CreateNew() const;
    bool IsAbstract() const { return m_builder == nullptr; }

private:
    Lattice::Internal::IDString<Lattice::Internal::ComponentTypeNameTable> m_name;
    unsigned int m_typeId;
    unsigned int m_inheritanceBits;
    const UIComponentTypeInfo* m_parent;
    GameCore::Entities::IEntityBuilder* m_builder;
    EntityContractSets m_contracts;
    mutable unsigned int m_inheritanceChain[c_maxInheritanceDepth];
    // Written once under a lock and published last, so unlocked readers that see a depth below the
    // maximum also see the chain and the bit field.
    mutable unsigned int m_inheritanceDepth;
    mutable unsigned int m_inheritanceBitfield;
};

namespace GameCore
{
namespace Entities
{
class IEntityBuilder
{
public:
    virtual ~IEntityBuilder() = default;
    virtual GameCoreEntity* CreateEntity() const = 0;
    virtual const AsciiString& GetTypeName() const = 0;
    virtual const UIComponentTypeInfo* GetTypeInfo() const = 0;
    virtual void Register() const = 0;
};

// Every builder files itself with the builder manager when it is constructed.
class EntityBuilderGeneric : public IEntityBuilder
{
public:
    explicit EntityBuilderGeneric(const char* typeName);

    const AsciiString& GetTypeName() const override { return m_typeName.GetValue(); }
    void Register() const override;

private:
    Lattice::Internal::IDString<Lattice::Internal::ComponentTypeNameTable> m_typeName;
    mutable bool m_registered;
};
} // namespace Entities
} // namespace GameCore

namespace Lattice
{
// Builders by type name, compared without regard to case. The first registration of a name wins.
// Registration happens on the main thread during start-up, so the manager takes no lock.
class ComponentBuilderManager
{
public:
    static ComponentBuilderManager& GetInstance();

    void RegisterBuilder(const GameCore::Entities::IEntityBuilder& builder);
    const GameCore::Entities::IEntityBuilder* GetBuilder(const AsciiString& name) const;

private:
    using Name = Internal::IDString<Internal::ComponentTypeNameTable>;
    UIIDStringValueMapCaseInsensitive<const GameCore::Entities::IEntityBuilder*, Internal::ComponentTypeNameTable>
        m_builders;
};
} // namespace Lattice
} // namespace Plinth
