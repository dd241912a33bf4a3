#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/render/effect.h"
#include "engine/render/effect_property.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Plinth
{
// What a draw needs of an effect: the effect to draw with, the values of its properties, and the
// values the batcher writes into vertex streams (stream index, the float to write).
class DrawEffectContainer
{
public:
    SmartPtr<Effect> m_currentEffect;
    EffectPropertyList m_propertyList;
    std::vector<std::pair<int32_t, float*>> m_perVertexValues;
};
} // namespace Plinth
