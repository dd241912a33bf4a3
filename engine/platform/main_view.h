#pragma once

#include "engine/core/thread.h"
#include "engine/platform/plinth_view.h"

namespace Plinth
{
// The view the game draws into: named by the view controller when its view loads and cleared when
// it lets the view go. The display manager asks it for the drawable size.
void SetMainView(PlinthView* view);
PlinthView* GetMainView();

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
