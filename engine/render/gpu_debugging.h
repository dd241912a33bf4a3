#pragma once

namespace Plinth
{
// Named groups around GPU work for frame debuggers. Nothing here reads them, so both calls cost
// nothing; callers keep marking their passes for the platforms that do.
class GPUDebugging
{
public:
    static void BeginEventGroup(unsigned int colour, const char* name);
    static void EndEventGroup();
};
} // namespace Plinth
