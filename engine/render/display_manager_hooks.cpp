#include "engine/render/display_manager_hooks.h"

#include "engine/platform/display_hooks.h"
#include "engine/render/display_manager.h"
#include "engine/render/gl_calls.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace Plinth
{
void InstallDisplayManagerHooks()
{
    DisplayHooks hooks;
    hooks.SetNativeResolution = [](int width, int height)
    { DisplayManager::GetInstance()->SetNativeResolution(width, height); };
    hooks.BeginFrame = [] { DisplayManager::GetInstance()->BeginFrame(); };
    hooks.EndFrame = [] { DisplayManager::GetInstance()->EndFrame(); };
    hooks.SwapBuffers = [] { DisplayManager::GetInstance()->SwapBuffers(); };
    hooks.AppendFrameStats = [](std::string& line)
    {
        // GL calls the display manager made since the last report, that is in the frame just drawn;
        // the state caches keep repeated state out of this count.
        static uint64_t s_reported = 0;
        const uint64_t total = GL::GetTotalCallCount();
        if (total < s_reported) // the counters were reset meanwhile
            s_reported = 0;
        char text[48];
        std::snprintf(text, sizeof(text), " gl calls %llu",
                      static_cast<unsigned long long>(total - s_reported));
        line.append(text);
        s_reported = total;
    };
    SetDisplayHooks(hooks);
}
} // namespace Plinth
