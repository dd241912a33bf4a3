/*
 * Keeps one pointer to the main view and one thread id for the whole program, and the size queries
 * ask that view anew on each call.
 */
#include "engine/platform/main_view.h"

#include "engine/core/type_info.h"

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
namespace
{
PlinthView* g_mainView = nullptr;
} // namespace

ThreadID s_renderThreadID{};

// The pointer is borrowed, so pass null before the view is destroyed.
void SetMainView(PlinthView* view)
{
    g_mainView = view;
}

PlinthView* GetMainView()
{
    return g_mainView;
}
} // namespace Plinth

int GetRenderResolutionWidth()
{
    PlinthView* view = Plinth::GetMainView();
    return view != nullptr ? view->GetDrawableWidth() : 0;
}

int GetRenderResolutionHeight()
{
    PlinthView* view = Plinth::GetMainView();
    return view != nullptr ? view->GetDrawableHeight() : 0;
}

unsigned int GetEAGLViewFrameBuffer()
{
    return 0;
}

void SetFrameBufferSize(int, int) {}
