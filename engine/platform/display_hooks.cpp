#include "engine/platform/display_hooks.h"

#include "engine/core/type_info.h"

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
namespace
{
// Constant-initialised, so a hook called during another file's static initialisation finds an
// empty table rather than an unconstructed one.
constinit DisplayHooks g_hooks;

DisplayHooks& _Hooks()
{
    return g_hooks;
}
} // namespace

ThreadID s_renderThreadID{};

void SetDisplayHooks(const DisplayHooks& hooks)
{
    _Hooks() = hooks;
}

const DisplayHooks& GetDisplayHooks()
{
    return _Hooks();
}

namespace Display
{
void SetNativeResolution(int width, int height)
{
    if (_Hooks().SetNativeResolution != nullptr)
        _Hooks().SetNativeResolution(width, height);
}

void BeginFrame()
{
    if (_Hooks().BeginFrame != nullptr)
        _Hooks().BeginFrame();
}

void EndFrame()
{
    if (_Hooks().EndFrame != nullptr)
        _Hooks().EndFrame();
}

void SwapBuffers()
{
    if (_Hooks().SwapBuffers != nullptr)
        _Hooks().SwapBuffers();
}

void AppendFrameStats(std::string& line)
{
    if (_Hooks().AppendFrameStats != nullptr)
        _Hooks().AppendFrameStats(line);
}
} // namespace Display
} // namespace Plinth

unsigned int GetEAGLViewFrameBuffer()
{
    return 0;
}

void SetFrameBufferSize(int, int) {}
