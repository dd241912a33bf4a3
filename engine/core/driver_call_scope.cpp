#include "engine/core/driver_call_scope.h"

namespace Plinth
{
namespace
{
// Plain and zero-initialised: read from operator new, which must not need the heap to read it.
thread_local int t_driverCallDepth = 0;
} // namespace

DriverCallScope::DriverCallScope()
{
    ++t_driverCallDepth;
}

DriverCallScope::~DriverCallScope()
{
    --t_driverCallDepth;
}

bool DriverCallScope::IsActive()
{
    return t_driverCallDepth > 0;
}
} // namespace Plinth
