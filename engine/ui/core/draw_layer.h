#pragma once

#include "engine/ui/core/game_core_entity.h"

namespace Plinth
{
namespace GameCore
{
// The entity the user interface creates for each of its draw layers.
class DrawLayer : public GameCoreEntity
{
public:
    static UIComponentTypeInfo TypeInfo;

    DrawLayer();

    int GetLayerIndex() const { return m_layerIndex.GetValue(); }

private:
    UIProperty<int> m_layerIndex;
};
} // namespace GameCore
} // namespace Plinth
