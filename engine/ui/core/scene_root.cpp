/*
 * Registers the scene root entity type with its builder and derives each root's id from its root
 * type. The type number picks a name, and the name is wrapped into the id given to the root at
 * construction.
 */
#include "engine/ui/core/scene_root.h"

#include "engine/ui/core/entity_system.h"

namespace Plinth
{
namespace GameCore
{
namespace
{
class SceneRootBuilder : public Entities::EntityBuilderGeneric
{
public:
    SceneRootBuilder() : EntityBuilderGeneric("SceneRoot") {}
    GameCoreEntity* CreateEntity() const override
    {
        // A root built this way has type -1 and so the id "$ROOT_Unknown$". SetRootType changes
        // only the number, not the id.
        return CreateEntityWith<SceneRoot>([] { return new SceneRoot(-1); });
    }
    const UIComponentTypeInfo* GetTypeInfo() const override { return &SceneRoot::TypeInfo; }
};
} // namespace

UIComponentTypeInfo SceneRoot::TypeInfo("SceneRoot", GenerateCustomTypeId(), 1, &SceneRoot::GetContracts,
                                        &GameCoreEntity::TypeInfo, new SceneRootBuilder());

namespace SceneRootType
{
std::string ToString(int type)
{
    static const char* const c_names[] = {"Screen", "TasksLive", "TasksEditable", "Layer",
                                          "Prefab", "Entity",    "AssetMetaData", "BundleManager"};
    // BundleManager is the last enumerator, so the array must keep the enum's order and length.
    if (type < 0 || type > BundleManager)
        return "Unknown";
    return c_names[type];
}

std::string ToRootNodeIdString(int type)
{
    return "$ROOT_" + ToString(type) + "$";
}
} // namespace SceneRootType

void SceneRoot::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    sets.children.insert(UIComponentTypeInfo::ContractName("GameTask"));
}

SceneRoot::SceneRoot(int rootType) : m_rootType(rootType)
{
    SetTypeInfo(&TypeInfo);
    SetId(AsciiString(SceneRootType::ToRootNodeIdString(rootType).c_str()));
}
} // namespace GameCore
} // namespace Plinth
