// Texture upload per frame: the cost of getting one texture's pixels into GL inside a frame, with
// the pixels already in GL's layout and with a conversion on the way, against a bare glTexImage2D
// of the same bytes.

#include "engine/core/thread.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager.h"
#include "engine/render/render_test_context.h"
#include "engine/render/texture2d_iphone.h"
#include "engine/image/texture_test_source.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

namespace
{
using CD = Plinth::TextureInfo::ChannelDescription;
using Plinth::SmartPtr;

Plinth::RenderTestContext& Context()
{
    static Plinth::RenderTestContext s_context(64, 64);
    return s_context;
}

Plinth::DisplayManager* Prepare()
{
    if (!Context().IsValid())
        return nullptr;
    Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();
    return Plinth::DisplayManager::GetInstance();
}

SmartPtr<Plinth::TestTextureSource> MakeSource(bool glLayout, unsigned side)
{
    const Plinth::TextureInfo::PixelFormat format =
        glLayout ? Plinth::MakeRawFormat({{CD::CT_A, 8}, {CD::CT_B, 8}, {CD::CT_G, 8}, {CD::CT_R, 8}}, 4, 1)
                 : Plinth::MakeRawFormat({{CD::CT_A, 8}, {CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}}, 4, 1);
    SmartPtr<Plinth::TestTextureSource> source(new Plinth::TestTextureSource(format, side, side));
    uint32_t size = 0;
    uint8_t* pixels = source->m_buffer.GetLayerWritable(0, 0, size);
    for (uint32_t i = 0; i < size; ++i)
        pixels[i] = static_cast<uint8_t>(i);
    return source;
}

// One frame in which a worker's queued upload lands: the texture is released and cached off the
// render thread's path (as a bundle job would), then the frame drains the queue.
void UploadPerFrame(benchmark::State& state, bool glLayout, bool mipmaps)
{
    Plinth::DisplayManager* display = Prepare();
    if (display == nullptr)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    display->m_mipmapsAllowed = mipmaps;
    const unsigned side = static_cast<unsigned>(state.range(0));
    SmartPtr<Plinth::TestTextureSource> source = MakeSource(glLayout, side);
    SmartPtr<Plinth::Texture2D> texture =
        Plinth::Texture2D::Load(SmartPtr<Plinth::TextureSource>(source), 0, Plinth::Texture::Pad, true);
    const Plinth::ThreadID renderThread = Plinth::s_renderThreadID;
    for (auto _ : state)
    {
        texture->ReleaseCache();
        // Not the render thread for the moment: Cache prepares here and queues the upload.
        Plinth::s_renderThreadID = Plinth::ThreadID{};
        texture->Cache();
        Plinth::s_renderThreadID = renderThread;
        display->BeginFrame();
        display->EndFrame();
        display->SwapBuffers();
        glFinish();
    }
    display->m_mipmapsAllowed = true;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * side * side * 4);
}

void BM_UploadPerFrame_GLLayout(benchmark::State& state)
{
    UploadPerFrame(state, true, false);
}
void BM_UploadPerFrame_Converted(benchmark::State& state)
{
    UploadPerFrame(state, false, false);
}
void BM_UploadPerFrame_GLLayoutWithMipmaps(benchmark::State& state)
{
    UploadPerFrame(state, true, true);
}

// The floor: a frame with nothing queued, and the same bytes through a new GL texture in that
// frame without the engine around them.
void BM_EmptyFrame(benchmark::State& state)
{
    Plinth::DisplayManager* display = Prepare();
    if (display == nullptr)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    for (auto _ : state)
    {
        display->BeginFrame();
        display->EndFrame();
        display->SwapBuffers();
        glFinish();
    }
}

void BM_BareTexImage2DPerFrame(benchmark::State& state)
{
    Plinth::DisplayManager* display = Prepare();
    if (display == nullptr)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    const unsigned side = static_cast<unsigned>(state.range(0));
    SmartPtr<Plinth::TestTextureSource> source = MakeSource(true, side);
    for (auto _ : state)
    {
        display->BeginFrame();
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(side), static_cast<GLsizei>(side), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, source->Pixels());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        display->EndFrame();
        display->SwapBuffers();
        glFinish();
        glDeleteTextures(1, &name);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * side * side * 4);
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareTexImage2DPerFrame)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UploadPerFrame_GLLayout)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UploadPerFrame_Converted)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UploadPerFrame_GLLayoutWithMipmaps)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
} // namespace
