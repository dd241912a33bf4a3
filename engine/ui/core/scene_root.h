#pragma once

#include "engine/ui/core/game_core_entity.h"

#include <string>

namespace Plinth
{
namespace GameCore
{
namespace SceneRootType
{
enum Type : int
{
    Screen = 0,
    TasksLive = 1,
    TasksEditable = 2,
    Layer = 3,
    Prefab = 4,
    Entity = 5,
    AssetMetaData = 6,
    BundleManager = 7,
};

std::string ToString(int type);
// "$ROOT_{0}$" with the type's name: the id scene roots take and path searches look for.
std::string ToRootNodeIdString(int type);
} // namespace SceneRootType

// The root entity of one scene tree.
class SceneRoot : public GameCoreEntity
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    explicit SceneRoot(int rootType);
    ~SceneRoot() override = default;

    void SetRootType(int rootType) { m_rootType = rootType; }
    int GetRootType() const { return m_rootType; }

private:
    int m_rootType;
};
} // namespace GameCore
} // namespace Plinth
