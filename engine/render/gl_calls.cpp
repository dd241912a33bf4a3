/*
 * Forwards each call to the GL function of the same name and counts it on the way. Clears and
 * state calls go through _Count into one slot per Entry, while the two draw functions raise a
 * separate counter and also notify DrawStateRecord. Nothing here filters repeats: a call that
 * arrives is counted and issued. The counters are plain globals without locks and keep growing
 * until ResetCallCounts clears them.
 */
#include "engine/render/gl_calls.h"

#include "engine/core/driver_call_scope.h"
#include "engine/render/draw_state_record.h"

namespace Plinth
{
namespace GL
{
namespace
{
// Entry::Count sizes the array, so it must stay the last enumerator; a new entry placed before it
// gets a slot without a change here.
uint64_t g_counts[static_cast<unsigned>(Entry::Count)];
uint64_t g_drawCalls = 0;

inline void _Count(Entry entry)
{
    ++g_counts[static_cast<unsigned>(entry)];
}
} // namespace

uint64_t GetCallCount(Entry entry)
{
    // Entry::Count and anything above it answer 0 instead of reading past the array.
    return entry < Entry::Count ? g_counts[static_cast<unsigned>(entry)] : 0;
}

uint64_t GetTotalCallCount()
{
    // Summed on request, which keeps the cost of each state call to a single increment.
    uint64_t total = 0;
    for (uint64_t count : g_counts)
        total += count;
    return total;
}

uint64_t GetDrawCallCount()
{
    return g_drawCalls;
}

void ResetCallCounts()
{
    // Both kinds of count are cleared together, so the state and draw figures cover the same span
    // of calls.
    for (uint64_t& count : g_counts)
        count = 0;
    g_drawCalls = 0;
}

void DrawArrays(GLenum mode, GLint first, GLsizei count)
{
    ++g_drawCalls;
    DrawStateRecord::Get().NoteDraw();
    // The first draw in a state compiles the driver's variant for it.
    DriverCallScope driver;
    glDrawArrays(mode, first, count);
}

void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    ++g_drawCalls;
    DrawStateRecord::Get().NoteDraw();
    // The scope object lasts until the function returns, so it spans the GL call below.
    DriverCallScope driver;
    glDrawElements(mode, count, type, indices);
}

void ClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    _Count(Entry::ClearColor);
    glClearColor(red, green, blue, alpha);
}

void ClearDepthf(GLfloat depth)
{
    _Count(Entry::ClearDepthf);
    glClearDepthf(depth);
}

void Clear(GLbitfield mask)
{
    _Count(Entry::Clear);
    glClear(mask);
}

void Viewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    _Count(Entry::Viewport);
    glViewport(x, y, width, height);
}

void Scissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    _Count(Entry::Scissor);
    glScissor(x, y, width, height);
}

void Enable(GLenum capability)
{
    _Count(Entry::Enable);
    glEnable(capability);
}

void Disable(GLenum capability)
{
    _Count(Entry::Disable);
    glDisable(capability);
}

void DepthMask(GLboolean write)
{
    _Count(Entry::DepthMask);
    glDepthMask(write);
}

void DepthFunc(GLenum comparison)
{
    _Count(Entry::DepthFunc);
    glDepthFunc(comparison);
}

void BlendFuncSeparate(GLenum srcRGB, GLenum destRGB, GLenum srcAlpha, GLenum destAlpha)
{
    _Count(Entry::BlendFuncSeparate);
    glBlendFuncSeparate(srcRGB, destRGB, srcAlpha, destAlpha);
}

void CullFace(GLenum face)
{
    _Count(Entry::CullFace);
    glCullFace(face);
}

void FrontFace(GLenum winding)
{
    _Count(Entry::FrontFace);
    glFrontFace(winding);
}
} // namespace GL
} // namespace Plinth
