// The views kit's panels drawn over a frame: a web view and its close button, as a session shows
// them, on the headless host's GL context.

#include "engine/platform/kits/sandbox/device.h"
#include "engine/platform/kits/views/view.h"
#include "engine/platform/kits/views/web_view.h"
#include "engine/platform/linux/gl_test_context.h"
#include "engine/platform/linux/overlay_panels.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

namespace
{
void PanelsDraw(benchmark::State& state)
{
    using namespace Plinth::Kits;
    Plinth::Linux::HeadlessGLContext context(480, 320);
    if (!context.IsValid())
    {
        state.SkipWithError(context.GetError().c_str());
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, context.GetFrameBuffer());
    glViewport(0, 0, 480, 320);
    // As the frame loop does once the view's context is made.
    Plinth::Linux::PrepareOverlayPanels();
    Device::SetScreenSizeForTesting(480.0f, 320.0f);
    View session(Rect{0, 0, 480, 320});
    WebView web(Rect{40, 20, 400, 280});
    Button close;
    close.SetFrame(Rect{370, 0, 30, 30});
    web.AddSubview(&close);
    session.AddSubview(&web);
    RootViewController::Get()->GetView().AddSubview(&session);
    for (auto _ : state)
        Plinth::Linux::DrawOverlayPanels(480, 320, 480.0f, 320.0f);
    session.RemoveFromSuperview();
    Plinth::Linux::ReleaseOverlayPanels(true);
    Device::SetScreenSizeForTesting(0.0f, 0.0f);
}
BENCHMARK(PanelsDraw)->Unit(benchmark::kMicrosecond);
} // namespace
