#pragma once

namespace Plinth
{
// Marks the calling thread as inside a call into the graphics driver for the scope's life. A
// software driver compiles a shader variant the first time a draw needs it and allocates through
// the program's operator new as it does; the heap counter books what is allocated in such a scope
// to the driver, so a frame's count shows the program's own allocations apart.
class DriverCallScope
{
public:
    DriverCallScope();
    ~DriverCallScope();
    DriverCallScope(const DriverCallScope&) = delete;
    DriverCallScope& operator=(const DriverCallScope&) = delete;

    // Whether the calling thread is inside such a scope now.
    static bool IsActive();
};
} // namespace Plinth
