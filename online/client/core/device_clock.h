#pragma once

#include <cstdint>

namespace Aerie
{

// The one clock of the library: whole seconds since 1970 as the device counts them. Due times of
// delayed sends, file time stamps and the generator's seeding all read it, so a test that sets its
// own clock controls every one of them.
using DeviceClockFunction = int64_t (*)(void* context);

int64_t GetDeviceTime();

// Replaces the clock; a null function brings back the system's. Main thread only, like the rest of
// the library.
void SetDeviceClock(DeviceClockFunction function, void* context);

// The processor time used so far, in clock ticks; part of what seeds the random generator.
int64_t GetProcessorClock();

} // namespace Aerie
