/*
 * Builds a small chain of entity types and checks what their type records answer: which type
 * inherits from which, how deep a record lies, whether it can create an instance and which
 * contracts it lists. The records are static objects whose constructors tie them to a base record
 * and, where there is one, a builder, so the tests read state that is set up before they run and
 * that they share. Builder lookups go through the one ComponentBuilderManager instance, where a
 * name once taken keeps its builder.
 */
#include "engine/ui/core/component_type_info.h"

#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/scene_root.h"

#include <gtest/gtest.h>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;

// A small hierarchy of its own: Middle derives from the entity base, Leaf from Middle.
class MiddleTestEntity : public GameCoreEntity
{
public:
    static UIComponentTypeInfo TypeInfo;
    MiddleTestEntity() { SetTypeInfo(&TypeInfo); }
};
class LeafTestEntity : public MiddleTestEntity
{
public:
    static UIComponentTypeInfo TypeInfo;
    // Constructors run from base to derived, so a leaf first receives Middle's record and then its
    // own; the last SetTypeInfo call decides what GetIsType answers.
    LeafTestEntity() { SetTypeInfo(&TypeInfo); }
};

// Built leaf first, against the order of inheritance, as static initialisers may.
UIComponentTypeInfo LeafTestEntity::TypeInfo("LeafTestEntity", GenerateCustomTypeId(), 1, nullptr,
                                             &MiddleTestEntity::TypeInfo,
                                             new Entities::EntityBuilder<LeafTestEntity>("LeafTestEntity"));
// The null builder in last place makes this record abstract, so CreateNew on it returns null.
UIComponentTypeInfo MiddleTestEntity::TypeInfo("MiddleTestEntity", GenerateCustomTypeId(), 1,
                                               &GameCoreEntity::GetContracts, &GameCoreEntity::TypeInfo, nullptr);

class DuplicateBuilder : public Entities::EntityBuilderGeneric
{
public:
    // Differs from the leaf's registered name in case alone, so the two collide in a lookup that
    // ignores case.
    DuplicateBuilder() : EntityBuilderGeneric("leaftestentity") {}
    GameCoreEntity* CreateEntity() const override { return nullptr; }
    const UIComponentTypeInfo* GetTypeInfo() const override { return nullptr; }
};

TEST(TypeInfo, InheritanceChains)
{
    struct Case
    {
        const UIComponentTypeInfo* type;
        const UIComponentTypeInfo* base;
        bool inherits;
    };
    // A type counts as inheriting from itself, the relation does not run downwards, and a type on
    // another branch shares only the entity base.
    const Case cases[] = {
        {&LeafTestEntity::TypeInfo, &LeafTestEntity::TypeInfo, true},
        {&LeafTestEntity::TypeInfo, &MiddleTestEntity::TypeInfo, true},
        {&LeafTestEntity::TypeInfo, &GameCoreEntity::TypeInfo, true},
        {&MiddleTestEntity::TypeInfo, &LeafTestEntity::TypeInfo, false},
        {&GameCoreEntity::TypeInfo, &MiddleTestEntity::TypeInfo, false},
        {&SceneRoot::TypeInfo, &MiddleTestEntity::TypeInfo, false},
        {&SceneRoot::TypeInfo, &GameCoreEntity::TypeInfo, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type->GetInheritsFrom(c.base), c.inherits)
            << c.type->GetName().c_str() << " from " << c.base->GetName().c_str();
    // Depth counts the record itself: the entity base is 1, Middle 2 and Leaf 3.
    EXPECT_EQ(LeafTestEntity::TypeInfo.GetInheritanceDepth(), 3u);
    EXPECT_EQ(GameCoreEntity::TypeInfo.GetInheritanceDepth(), 1u);
    EXPECT_EQ(LeafTestEntity::TypeInfo.GetInheritanceBitfield(), 1u);
    EXPECT_NE(LeafTestEntity::TypeInfo.GetTypeId(), 0u);
    EXPECT_NE(LeafTestEntity::TypeInfo.GetTypeId(), MiddleTestEntity::TypeInfo.GetTypeId());
}

TEST(TypeInfo, DeepChainsKeepTheLevelsNearestTheRoot)
{
    // Owns the records for the whole test, because each one is the base of the next.
    std::vector<std::unique_ptr<UIComponentTypeInfo>> records;
    const UIComponentTypeInfo* parent = &GameCoreEntity::TypeInfo;
    for (int i = 0; i < 45; ++i)
    {
        records.emplace_back(new UIComponentTypeInfo(("Deep" + std::to_string(i)).c_str(), GenerateCustomTypeId(), 1,
                                                     nullptr, parent, nullptr));
        parent = records.back().get();
    }
    // The entity base is level 1 and records[i] would be level i + 2, so the last of the 45 would
    // be level 46, but depth stops at 40. The base and records[10], at level 12, lie within the
    // kept levels and are still found.
    EXPECT_EQ(records.back()->GetInheritanceDepth(), 40u);
    EXPECT_TRUE(records.back()->GetInheritsFrom(&GameCoreEntity::TypeInfo));
    EXPECT_TRUE(records.back()->GetInheritsFrom(records[10].get()));
}

TEST(TypeInfo, AbstractRecordsBuildNothing)
{
    EXPECT_TRUE(MiddleTestEntity::TypeInfo.IsAbstract());
    EXPECT_EQ(MiddleTestEntity::TypeInfo.CreateNew(), nullptr);
    EXPECT_FALSE(LeafTestEntity::TypeInfo.IsAbstract());
    GameCoreEntity* leaf = LeafTestEntity::TypeInfo.CreateNew();
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->GetIsType(LeafTestEntity::TypeInfo));
    // GetIsType matches the exact record only, while GetInheritsFrom below also accepts the bases.
    EXPECT_FALSE(leaf->GetIsType(MiddleTestEntity::TypeInfo));
    EXPECT_TRUE(leaf->GetInheritsFrom(MiddleTestEntity::TypeInfo));
    EXPECT_EQ(GameCoreEntity::TryCastTo<MiddleTestEntity>(leaf), leaf);
    EXPECT_EQ(GameCoreEntity::TryCastTo<SceneRoot>(leaf), nullptr);
    DestroyEntity(leaf);
}

TEST(TypeInfo, BuildersAreFoundInAnyCaseAndTheFirstRegistrationWins)
{
    const Entities::IEntityBuilder* original = LeafTestEntity::TypeInfo.GetBuilder();
    for (const char* name : {"LeafTestEntity", "leaftestentity", "LEAFTESTENTITY"})
        EXPECT_EQ(Lattice::ComponentBuilderManager::GetInstance().GetBuilder(AsciiString(name)), original) << name;
    DuplicateBuilder duplicate;
    // The name is already taken, so this registration must leave the lookup answering with the
    // original.
    duplicate.Register();
    EXPECT_EQ(Lattice::ComponentBuilderManager::GetInstance().GetBuilder(AsciiString("LeafTestEntity")), original);
}

TEST(TypeInfo, ContractSets)
{
    const auto& contracts = GameCoreEntity::TypeInfo.GetContracts();
    EXPECT_EQ(contracts.provided.count(UIComponentTypeInfo::ContractName("Entity")), 1u);
    EXPECT_EQ(contracts.children.count(UIComponentTypeInfo::ContractName("Entity")), 1u);
    const auto& roots = SceneRoot::TypeInfo.GetContracts();
    EXPECT_TRUE(roots.provided.empty());
    EXPECT_EQ(roots.children.count(UIComponentTypeInfo::ContractName("GameTask")), 1u);
}
} // namespace
