#include "game/actors/pickup_effects.h"

// Until the named-effect manager is in the tree the effects are only remembered by name, so the
// pickups' bookkeeping runs as it will with the real effects.
#include <set>

namespace
{
std::set<std::string>& Running()
{
    static std::set<std::string> s_running;
    return s_running;
}
} // namespace

namespace PickupEffects
{
void Add(const std::string& name, const char*, int, const _Vector2<float>&, const _Vector2<float>&, float, bool)
{
    Running().insert(name);
}

bool IsRunning(const std::string& name)
{
    return Running().count(name) != 0;
}

void Move(const std::string&, const _Vector2<float>&) {}

void Stop(const std::string& name)
{
    Running().erase(name);
}
} // namespace PickupEffects
