#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

// The GL entry points the display manager uses, and the draw calls, each counted as it is made. The counts let the
// frame statistics and the tests see how many state calls actually reached GL, so a cache that
// stops suppressing repeats shows up as a number rather than as a slower frame.
//
// GL runs on the render thread only, and so do these wrappers and their counters.
namespace Plinth
{
namespace GL
{
enum class Entry : unsigned
{
    ClearColor,
    ClearDepthf,
    Clear,
    Viewport,
    Enable,
    Disable,
    DepthMask,
    DepthFunc,
    BlendFuncSeparate,
    CullFace,
    FrontFace,
    Scissor,
    Count
};

uint64_t GetCallCount(Entry entry);
// Every counted state call since the last reset; draw calls are counted apart.
uint64_t GetTotalCallCount();
// Draw calls since the last reset.
uint64_t GetDrawCallCount();
void ResetCallCounts();

void ClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void ClearDepthf(GLfloat depth);
void Clear(GLbitfield mask);
void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
void Enable(GLenum capability);
void Disable(GLenum capability);
void DepthMask(GLboolean write);
void DepthFunc(GLenum comparison);
void BlendFuncSeparate(GLenum srcRGB, GLenum destRGB, GLenum srcAlpha, GLenum destAlpha);
void CullFace(GLenum face);
void FrontFace(GLenum winding);
void Scissor(GLint x, GLint y, GLsizei width, GLsizei height);
void DrawArrays(GLenum mode, GLint first, GLsizei count);
void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
} // namespace GL
} // namespace Plinth
