// How many sprites the 2D batch renderer takes in 2 ms: submission alone (what game code pays while
// it draws, in CPU time) and a whole frame on the headless context (submission, the renderer's
// _EndFrame, the display's end of frame and swap, and glFinish so the frame is really drawn, in wall
// time), with the GL calls each frame makes. Sprites come either in runs of one texture, the way the
// game's batch submits them, or with every sprite on a different texture from the last, the latter
// also with the depth test on.

#include "engine/render/simple2d_system.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/platform/linux/process_heap.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/gl_calls.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/texture.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

// Draw calls and texture binds are not among the state calls the display counts; this program's own
// definitions of the entry points count them and pass each call on to the GL library.
namespace
{
uint64_t g_drawCalls = 0;
uint64_t g_textureBinds = 0;
} // namespace

extern "C" GL_APICALL void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static const auto next =
        reinterpret_cast<void (*)(GLenum, GLint, GLsizei)>(dlsym(RTLD_NEXT, "glDrawArrays"));
    ++g_drawCalls;
    next(mode, first, count);
}

extern "C" GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    static const auto next =
        reinterpret_cast<void (*)(GLenum, GLsizei, GLenum, const void*)>(dlsym(RTLD_NEXT, "glDrawElements"));
    ++g_drawCalls;
    next(mode, count, type, indices);
}

extern "C" GL_APICALL void GL_APIENTRY glBindTexture(GLenum target, GLuint texture)
{
    static const auto next = reinterpret_cast<void (*)(GLenum, GLuint)>(dlsym(RTLD_NEXT, "glBindTexture"));
    ++g_textureBinds;
    next(target, texture);
}

// The other calls a frame makes per entry or per state change, counted together.
namespace
{
uint64_t g_otherCalls = 0;
} // namespace

#define PLINTH_COUNTED_GL(name, params, args)                                                                \
    extern "C" GL_APICALL void GL_APIENTRY name params                                                       \
    {                                                                                                        \
        static const auto next = reinterpret_cast<void(*) params>(dlsym(RTLD_NEXT, #name));                  \
        ++g_otherCalls;                                                                                      \
        next args;                                                                                           \
    }
PLINTH_COUNTED_GL(glVertexAttribPointer,
                  (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                   const void* pointer),
                  (index, size, type, normalized, stride, pointer))
PLINTH_COUNTED_GL(glUniform4f, (GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w),
                  (location, x, y, z, w))
PLINTH_COUNTED_GL(glUniform1f, (GLint location, GLfloat x), (location, x))
PLINTH_COUNTED_GL(glUniformMatrix4fv,
                  (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),
                  (location, count, transpose, value))
PLINTH_COUNTED_GL(glUniformMatrix3fv,
                  (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),
                  (location, count, transpose, value))
PLINTH_COUNTED_GL(glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))
PLINTH_COUNTED_GL(glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),
                  (target, size, data, usage))
PLINTH_COUNTED_GL(glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),
                  (target, offset, size, data))
PLINTH_COUNTED_GL(glUseProgram, (GLuint program), (program))
PLINTH_COUNTED_GL(glEnableVertexAttribArray, (GLuint index), (index))
PLINTH_COUNTED_GL(glDisableVertexAttribArray, (GLuint index), (index))
#undef PLINTH_COUNTED_GL

namespace
{
using Plinth::Simple2DSystem;
using Plinth::SmartPtr;
using Plinth::Texture2D;

constexpr int c_side = 64;
constexpr int c_textureCount = 8;
// The game's batch submits sprites grouped by texture in runs of this many.
constexpr int c_spritesPerTexture = 250;
// Each consecutive sprite on the next texture of the set.
constexpr int c_interleaved = 1;

class BenchTexture : public Texture2D
{
public:
    explicit BenchTexture(uint32_t hasAlpha)
        : Plinth::Internal::ProfiledResourceInternal(Plinth::TextureResourceName), Texture2D(1)
    {
        m_hasAlpha = hasAlpha;
        const uint8_t texel[4] = {200, 100, 50, 255};
        glGenTextures(1, &m_name);
        glBindTexture(GL_TEXTURE_2D, m_name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        AutoInstanceDecrementDelayedAdd();
    }
    ~BenchTexture() override { glDeleteTextures(1, &m_name); }
    void Set() override
    {
        glBindTexture(GL_TEXTURE_2D, m_name);
        Plinth::g_CurrentlySetOpenGLTexture = this;
    }
    void UnSet(bool) override { Plinth::g_CurrentlySetOpenGLTexture = nullptr; }
    uint32_t GetHash() const override { return m_name; }
    uint32_t GetHandle() override { return m_name; }

private:
    GLuint m_name = 0;
};

using Plinth::Testing::BuiltContentFolder;

struct Scene
{
    std::vector<SmartPtr<Texture2D>> textures;
    bool ready = false;
};

// One context and one renderer for the whole program, sized for the largest frame measured.
Scene& GetScene()
{
    static Scene s_scene;
    if (s_scene.ready)
        return s_scene;
    // The program's heap setting: the frame's cost is measured as the game pays it.
    Plinth::Linux::ConfigureProcessHeap();
    static Plinth::RenderTestContext s_context(c_side, c_side);
    if (!s_context.IsValid())
        return s_scene;
    Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();
    auto* content = new Plinth::FileSystem_Direct();
    content->Initialise(BuiltContentFolder().c_str(), true);
    FileManager::GetInstance()->AddSystem(content, 0xC0u, 1);
    Plinth::DisplayManager::GetInstance()->Init(nullptr, "", false);
    if (Plinth::GLES2ShaderManager::GetInstance()->GetProgram(3) == nullptr)
        return s_scene;
    const int sizes[1] = {40000};
    Simple2DSystem::GetInstance()->_Init(1, sizes);
    // Every fourth texture carries alpha, so a quarter of the sprites go through the blended list.
    for (int i = 0; i < c_textureCount; ++i)
        s_scene.textures.emplace_back(new BenchTexture(i % 4 == 3 ? 1 : 0));
    s_scene.ready = true;
    return s_scene;
}

void Submit(const Scene& scene, int sprites, int spritesPerTexture)
{
    Simple2DSystem* system = Simple2DSystem::GetInstance();
    system->_StartFrame();
    system->m_currentGroup = 0;
    system->m_groups[0].m_matrix = _Matrix44<float>::Scaling(2.0f / c_side, 2.0f / c_side, 1.0f / 1001.0f);
    const Colour white(0xFFFFFFFFu);
    for (int i = 0; i < sprites; ++i)
    {
        const SmartPtr<Texture2D>& texture = scene.textures[(i / spritesPerTexture) % c_textureCount];
        const float x = static_cast<float>((i * 7) % c_side) - c_side / 2;
        const float y = static_cast<float>((i * 13) % c_side) - c_side / 2;
        system->_DrawSprite(texture, _Vector2<float>(x, y), _Vector2<float>(6.0f, 6.0f),
                            static_cast<float>(i % 360), 0.0f, 1.0f, 0.0f, 1.0f, white, nullptr, 0, -1, -1,
                            -1, -1);
    }
}

void BM_SubmitSprites(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ready)
    {
        state.SkipWithError("no headless GL context or no shader programs");
        return;
    }
    const int sprites = static_cast<int>(state.range(0));
    const int spritesPerTexture = static_cast<int>(state.range(1));
    for (auto _ : state)
        Submit(scene, sprites, spritesPerTexture);
    Simple2DSystem::GetInstance()->_StartFrame();
    Simple2DSystem::GetInstance()->_EndFrame(true, Plinth::DepthRange::Full);
    // The count that fits in 2 ms at the measured rate.
    state.counters["sprites_in_2ms"] =
        benchmark::Counter(sprites * 0.002, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SubmitSprites)
    ->ArgNames({"sprites", "per_texture"})
    ->Args({2000, c_spritesPerTexture})
    ->Args({20000, c_spritesPerTexture})
    ->Args({20000, c_interleaved})
    ->Unit(benchmark::kMicrosecond);

void BM_SubmitAndDrawFrame(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ready)
    {
        state.SkipWithError("no headless GL context or no shader programs");
        return;
    }
    const int sprites = static_cast<int>(state.range(0));
    const int spritesPerTexture = static_cast<int>(state.range(1));
    const bool depthTest = state.range(2) != 0;
    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    uint64_t draws = 0;
    uint64_t binds = 0;
    uint64_t stateCalls = 0;
    uint64_t otherCalls = 0;
    for (auto _ : state)
    {
        display->BeginFrame();
        display->SetDepthBuffer(depthTest);
        display->SetDepthBufferWrite(depthTest);
        Plinth::GL::ResetCallCounts();
        g_drawCalls = 0;
        g_textureBinds = 0;
        g_otherCalls = 0;
        Submit(scene, sprites, spritesPerTexture);
        Simple2DSystem::GetInstance()->_EndFrame(true, Plinth::DepthRange::Full);
        display->EndFrame();
        display->SwapBuffers();
        // The headless context has nothing to show; waiting for the rasteriser stands for the
        // present, so the frame's drawing is inside its time instead of queued behind the next one.
        glFinish();
        draws = g_drawCalls;
        binds = g_textureBinds;
        stateCalls = Plinth::GL::GetTotalCallCount();
        otherCalls = g_otherCalls;
        display->SetDepthBuffer(false);
        display->SetDepthBufferWrite(false);
    }
    state.counters["draw_calls"] = static_cast<double>(draws);
    state.counters["texture_binds"] = static_cast<double>(binds);
    state.counters["state_calls"] = static_cast<double>(stateCalls);
    state.counters["gl_calls"] = static_cast<double>(draws + binds + stateCalls + otherCalls);
    state.counters["sprites_in_2ms"] =
        benchmark::Counter(sprites * 0.002, benchmark::Counter::kIsIterationInvariantRate);
}
// Wall time: the rasteriser's threads draw the frame while this one waits in glFinish, and a frame's
// budget is on the clock, not in one thread's CPU time.
// With the depth test on, the opaque sprites' depths decide what shows, whatever the order they are
// drawn in.
BENCHMARK(BM_SubmitAndDrawFrame)
    ->ArgNames({"sprites", "per_texture", "depth_test"})
    ->Args({2000, c_spritesPerTexture, 0})
    ->Args({20000, c_spritesPerTexture, 0})
    ->Args({20000, c_interleaved, 0})
    ->Args({20000, c_interleaved, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
} // namespace
