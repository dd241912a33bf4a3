#pragma once

#include "engine/core/thread.h"

#include <string>

// The frame step and the application shell drive the display manager, which lives in a library
// above this one. They reach it only through this table: the renderer fills it in at start-up
// (Plinth::InstallDisplayManagerHooks) and an empty slot does nothing, so the shell runs, and is
// tested, without any renderer at all.

namespace Plinth
{
struct DisplayHooks
{
    // The native size of the screen in pixels, landscape or portrait as the view is shaped.
    void (*SetNativeResolution)(int width, int height) = nullptr;
    // Takes the display lock, clears, sets the viewport and runs the calls queued for the render
    // thread.
    void (*BeginFrame)() = nullptr;
    void (*EndFrame)() = nullptr;
    // Leaves the display lock; the platform view presents the frame itself.
    void (*SwapBuffers)() = nullptr;
    // Adds the display's counters for the frame just drawn to a per-frame statistics line.
    void (*AppendFrameStats)(std::string& line) = nullptr;
};

// Replaces the whole table (a default-constructed table removes every hook). Main thread only,
// before the host runs or between frames.
void SetDisplayHooks(const DisplayHooks& hooks);
const DisplayHooks& GetDisplayHooks();

// What the shell and the frame step call; each forwards to its hook when one is installed.
namespace Display
{
void SetNativeResolution(int width, int height);
void BeginFrame();
void EndFrame();
void SwapBuffers();
void AppendFrameStats(std::string& line);
} // namespace Display

// The thread that owns the GL context: the main thread, recorded by the shell while it starts the
// game, before any file system exists. The display manager compares the calling thread with it to
// decide whether GL work must be queued.
extern ThreadID s_renderThreadID;
} // namespace Plinth

// What the display manager asks of the platform view. The view owns the default frame buffer, so
// there is no frame buffer object of our own to name or resize.
int GetRenderResolutionWidth();        // drawable width of the main view in pixels, 0 without a view
int GetRenderResolutionHeight();       // drawable height of the main view in pixels, 0 without a view
unsigned int GetEAGLViewFrameBuffer(); // always 0
void SetFrameBufferSize(int width, int height); // does nothing
