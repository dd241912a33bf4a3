/*
 * Converts the pickups' strings and 2D points to the types of the shared MagicParticleManager and
 * forwards each call. No state is kept here: the name alone ties a later Move, Stop or IsRunning
 * to the effect that Add started.
 */
#include "game/run/actors/pickup_effects.h"

#include "game/run/actors/magic_particle_manager.h"

namespace PickupEffects
{
void Add(const std::string& name, const char* templateName, int layer, const _Vector2<float>& at,
         const _Vector2<float>& direction, float scale, bool loop)
{
    MagicParticleManager& effects = GetMagicParticleManager();
    const Plinth::AsciiString key(name.c_str());
    effects.Add(key, Plinth::AsciiString(templateName), layer, _Vector3<float>(at.x, at.y, 0.0f), direction, scale);
    // Follows Add because it refers to the effect by its key; it passes false as well as true, so
    // the caller's choice is stated either way.
    effects.ForceLooping(key, loop);
}

bool IsRunning(const std::string& name)
{
    return GetMagicParticleManager().IsEmitterRunning(Plinth::AsciiString(name.c_str()), false);
}

void Move(const std::string& name, const _Vector2<float>& at)
{
    GetMagicParticleManager().SetPositionEmitter(Plinth::AsciiString(name.c_str()), _Vector3<float>(at.x, at.y, 0.0f));
}

void Stop(const std::string& name)
{
    GetMagicParticleManager().StopEmitter(Plinth::AsciiString(name.c_str()));
}
} // namespace PickupEffects
