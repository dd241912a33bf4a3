#pragma once

// The named particle effects the pickups start where they are taken: a thin front over the game's
// named-effect manager that takes the pickups' own types. Names not running are ignored. Main
// thread only.

#include "engine/core/vector.h"

#include <string>

namespace PickupEffects
{
// Starts the effect template under the name in the draw layer at the point (game units, y up),
// facing the direction, at the scale, looping or not.
void Add(const std::string& name, const char* templateName, int layer, const _Vector2<float>& at,
         const _Vector2<float>& direction, float scale, bool loop);
bool IsRunning(const std::string& name);
void Move(const std::string& name, const _Vector2<float>& at);
void Stop(const std::string& name);
} // namespace PickupEffects
