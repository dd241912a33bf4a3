/*
 * Drives a DisplayManagerIphone against a real GL context and checks both sides of each call: what
 * the display's getters report, and what GL holds or how many GL calls were counted. Two groups of
 * tests look at pure translations and at geometry. The fixture-based ones cover state caching,
 * fallbacks for bad values, the BeginFrame, EndFrame, SwapBuffers cycle and the queue of calls
 * deferred to the render thread. The counters, the render thread id and the instance from
 * GetInstance are shared by the whole program, so tests reset counts before measuring and put back
 * the shared display's filters and native size.
 */
#include "engine/render/display_manager.h"

#include "engine/platform/main_view.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/gl_calls.h"
#include "engine/render/render_test_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Plinth::DisplayManager;
using Plinth::DisplayManagerIphone;
using Plinth::TextureSamplerSettings;
namespace GL = Plinth::GL;

using Blend = DisplayManager::PlinthBlendMode;
using Compare = DisplayManager::PlinthComparison;
using Cull = DisplayManager::PlinthCullMode;

// Binds a closure to a Delegate through the address of its call operator. That address must be
// unambiguous, so a generic lambda or a functor with overloaded call operators will not compile
// here.
template <typename F>
Plinth::Delegate<void()> MakeCall(const F& closure)
{
    return Plinth::Delegate<void()>(closure, &F::operator());
}

// Starts at -1 because a rejected query leaves the variable untouched; -1 equals none of the enums
// or flags compared against, so a failed query shows up as a mismatch. Needs a current context.
GLint GetGLInteger(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

TEST(DisplayTranslations, BlendFactorsFollowTheGLAndDirect3DTables)
{
    // One row gives the expected result of three translations: factor to GL, factor to Direct3D,
    // and a raw Direct3D number to a Direct3D factor. The last two share the d3d column because
    // they agree on each row.
    struct Case
    {
        int factor;
        unsigned gl;
        int d3d;
    };
    // The rows on either side of the valid numbers matter most. 13 is still a Direct3D factor
    // while 14 is not, so 14 falls back to 1, as -1 and 0 do.
    const Case cases[] = {
        {-1, GL_ZERO, 1},
        {0, GL_ZERO, 1},
        {1, GL_ZERO, 1},
        {2, GL_ONE, 2},
        {3, GL_SRC_COLOR, 3},
        {4, GL_ONE_MINUS_SRC_COLOR, 4},
        {5, GL_SRC_ALPHA, 5},
        {6, GL_ONE_MINUS_SRC_ALPHA, 6},
        {7, GL_DST_ALPHA, 7},
        {8, GL_ONE_MINUS_DST_ALPHA, 8},
        {9, GL_DST_COLOR, 9},
        {10, GL_ONE_MINUS_DST_COLOR, 10},
        {11, GL_SRC_ALPHA_SATURATE, 11},
        // Direct3D-only factors: they survive the Direct3D translations but mean nothing to GL.
        {12, GL_ZERO, 12},
        {13, GL_ZERO, 13},
        {14, GL_ZERO, 1},
        {1000, GL_ZERO, 1},
    };
    DisplayManagerIphone display;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(display.TranslateBlendModeToGL(static_cast<Blend>(c.factor)), c.gl);
        EXPECT_EQ(display.TranslateBlendModeToD3D(static_cast<Blend>(c.factor)), c.d3d);
        EXPECT_EQ(display.TranslateD3DBlendMode(c.factor), c.d3d);
    }
}

TEST(DisplayTranslations, FiltersAndWrapsMapToGLAndTheDisplayDefaultIsReadWhenAsked)
{
    struct Case
    {
        int filter;
        unsigned min;
        unsigned mag;
    };
    // Magnification has no mipmap variants in GL, so the four mipmap filters all expect GL_LINEAR
    // in the last column, even those whose minification part is nearest. The last two rows are
    // numbers outside the list, which fall back to GL_LINEAR for both.
    const Case cases[] = {
        {0, GL_NEAREST, GL_NEAREST},
        {1, GL_LINEAR, GL_LINEAR},
        {2, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR},
        {3, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
        {4, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR},
        {5, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {7, GL_LINEAR, GL_LINEAR},
        {-1, GL_LINEAR, GL_LINEAR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.filter);
        const auto filter = static_cast<TextureSamplerSettings::TEXTURE_FILTER_TYPES>(c.filter);
        EXPECT_EQ(DisplayManager::GetPlatformMinFilter(filter), c.min);
        EXPECT_EQ(DisplayManager::GetPlatformMagFilter(filter), c.mag);
    }

    // "Display default" is resolved when the filter is applied, not when the texture was made.
    DisplayManager* display = DisplayManager::GetInstance();
    // The shared instance outlives this test, so its filters are saved here and restored below.
    // The checks in between are EXPECTs, which carry on after a failure, so a failing check does
    // not skip the restore.
    const auto savedMag = display->GetTextureMagFilter();
    const auto savedMin = display->GetTextureMinFilter();
    const auto asked = TextureSamplerSettings::TEXTURE_FILTER_DISPLAY_DEFAULT;
    EXPECT_EQ(display->GetPlatformMagFilter(), static_cast<unsigned>(GL_LINEAR));
    EXPECT_EQ(display->GetPlatformMinFilter(), static_cast<unsigned>(GL_LINEAR_MIPMAP_NEAREST));
    EXPECT_EQ(DisplayManager::GetPlatformMinFilter(asked), static_cast<unsigned>(GL_LINEAR_MIPMAP_NEAREST));
    display->m_textureMagFilter = TextureSamplerSettings::TEXTURE_FILTER_NEAREST;
    display->SetTextureMinFilter(TextureSamplerSettings::TEXTURE_FILTER_NEAREST_MIP_LINEAR);
    EXPECT_EQ(DisplayManager::GetPlatformMagFilter(asked), static_cast<unsigned>(GL_NEAREST));
    EXPECT_EQ(DisplayManager::GetPlatformMinFilter(asked), static_cast<unsigned>(GL_NEAREST_MIPMAP_LINEAR));
    EXPECT_EQ(display->GetPlatformMagFilter(), static_cast<unsigned>(GL_NEAREST));
    // A default that itself defers has nowhere further to go.
    display->SetTextureMinFilter(asked);
    EXPECT_EQ(DisplayManager::GetPlatformMinFilter(asked), static_cast<unsigned>(GL_LINEAR));
    EXPECT_EQ(display->GetPlatformMinFilter(), static_cast<unsigned>(GL_LINEAR));
    display->SetTextureMagFilter(savedMag);
    display->SetTextureMinFilter(savedMin);

    // A separate display keeps the wrap changes off the shared one. Its wrap settings live in
    // members and are translated on reading, so no GL state is involved.
    DisplayManagerIphone own;
    EXPECT_EQ(own.GetPlatformWrapS(), static_cast<unsigned>(GL_REPEAT));
    EXPECT_EQ(own.GetPlatformWrapT(), static_cast<unsigned>(GL_REPEAT));
    // The unit number is ignored: there is one wrap mode per axis, so setting it for unit 3 shows
    // in GetPlatformWrapS, which takes no unit.
    own.SetTextureWrapS(3, TextureSamplerSettings::TEXTURE_WRAP_CLAMP);
    // 7 is no wrap type. Whatever is not TEXTURE_WRAP_REPEAT becomes GL_CLAMP_TO_EDGE.
    own.SetTextureWrapT(0, static_cast<TextureSamplerSettings::TEXTURE_WRAP_TYPES>(7));
    EXPECT_EQ(own.GetPlatformWrapS(), static_cast<unsigned>(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(own.GetPlatformWrapT(), static_cast<unsigned>(GL_CLAMP_TO_EDGE));
}

TEST(DisplayGeometry, NativeResolutionAndWindowSizeSetTheViewport)
{
    DisplayManagerIphone display;
    display.SetNativeResolution(1024, 768);
    EXPECT_EQ(display.GetNativeWidth(), 1024);
    EXPECT_EQ(display.GetNativeHeight(), 768);
    EXPECT_EQ(display.GetViewport(), (DisplayManager::Viewport{0, 0, 1024, 768}));
    EXPECT_FLOAT_EQ(display.GetAspectRatio(), 1024.0f / 768.0f);
    EXPECT_FLOAT_EQ(display.GetInverseAspectRatio(), 768.0f / 1024.0f);

    // Top, bottom, left, right in; left, top, right, bottom out.
    display.SetWindowSize(10, 330, 20, 500);
    EXPECT_EQ(display.GetViewport(), (DisplayManager::Viewport{20, 10, 500, 330}));
    // 500 - 20 = 480 and 330 - 10 = 320: the right and bottom sides are coordinates, not sizes.
    EXPECT_EQ(display.GetViewportWidth(), 480);
    EXPECT_EQ(display.GetViewportHeight(), 320);
    // The window size moves the viewport and leaves the native resolution as it was.
    EXPECT_EQ(display.GetNativeWidth(), 1024);
}

// Each test gets a context of its own, so GL state left by one test cannot satisfy the next, and a
// display of its own, so its caches start as a fresh display's do.
class DisplayManagerGL : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so tests may use m_display without
    // checking it. The counters are reset after the display is built, so nothing its constructor
    // might send is counted.
    void SetUp() override
    {
        ASSERT_TRUE(m_context.IsValid()) << "no headless GL context";
        m_display = std::make_unique<DisplayManagerIphone>();
        GL::ResetCallCounts();
    }


    uint64_t Count(GL::Entry entry) const { return GL::GetCallCount(entry); }

    // Held by reference, so the fixture does not end the context's life. The display is destroyed
    // before this reference goes.
    Plinth::RenderTestContext& m_context = Plinth::Testing::ProgramContext(96, 64);
    std::unique_ptr<DisplayManagerIphone> m_display;
    Plinth::Testing::RenderThreadScope m_renderThread;
};

TEST_F(DisplayManagerGL, InitSendsTheStartingStateToGL)
{
    m_display->Init(nullptr, "Grave Runner", false);

    // The blend cache starts empty, so the first pair always reaches GL, exactly once.
    EXPECT_EQ(Count(GL::Entry::BlendFuncSeparate), 1u);
    EXPECT_EQ(m_display->GetSrcBlend(), DisplayManager::BLEND_SRC_ALPHA);
    EXPECT_EQ(m_display->GetDestBlend(), DisplayManager::BLEND_INV_SRC_ALPHA);
    // The two-factor overload passes its pair on as the alpha pair too, which is why the alpha
    // factors match the colour ones.
    EXPECT_EQ(m_display->GetSrcBlendAlpha(), DisplayManager::BLEND_SRC_ALPHA);
    EXPECT_EQ(m_display->GetDestBlendAlpha(), DisplayManager::BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(GetGLInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(GetGLInteger(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(GetGLInteger(GL_BLEND_SRC_ALPHA), GL_SRC_ALPHA);
    EXPECT_EQ(GetGLInteger(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(GetGLInteger(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(m_display->GetAlphaFunc(), DisplayManager::COMPARE_GREATER);

    GLfloat clear[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.0f);
    EXPECT_FLOAT_EQ(clear[3], 1.0f);
    GLfloat depth = -1;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_FLOAT_EQ(depth, 1.0f);

    m_display->SetSrcDestBlend(DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(Count(GL::Entry::BlendFuncSeparate), 1u);
    // GL keeps an error until it is read, so one check at the end covers the calls made before it
    // in the test.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DisplayManagerGL, BlendStateCachesSuppressRepeatsAndOtherSettersAlwaysReachGL)
{
    DisplayManagerIphone& d = *m_display;

    // Has to begin with true: a fresh display believes blending is off, so a first call with false
    // would return before reaching GL.
    d.SetAlphaBlend(true);
    d.SetAlphaBlend(true);
    EXPECT_EQ(Count(GL::Entry::Enable), 1u);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    d.SetAlphaBlend(false);
    d.SetAlphaBlend(false);
    EXPECT_EQ(Count(GL::Entry::Disable), 1u);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(d.GetAlphaBlend());

    // No Init is needed for the first call to get through, since the four cached factors start at
    // zero. The third call uses the four-factor overload with the same values; both overloads
    // share one cache, so the count stays at 1.
    d.SetSrcDestBlend(DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA);
    d.SetSrcDestBlend(DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA);
    d.SetSrcDestBlend(DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA,
                      DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(Count(GL::Entry::BlendFuncSeparate), 1u);
    // Only the alpha factors differ: still a change.
    d.SetSrcDestBlend(DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA,
                      DisplayManager::BLEND_ONE, DisplayManager::BLEND_ZERO);
    EXPECT_EQ(Count(GL::Entry::BlendFuncSeparate), 2u);
    EXPECT_EQ(GetGLInteger(GL_BLEND_SRC_ALPHA), GL_ONE);
    EXPECT_EQ(GetGLInteger(GL_BLEND_DST_ALPHA), GL_ZERO);
    EXPECT_EQ(GetGLInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    // Factors GL cannot express arrive as GL_ZERO while the cache keeps what was asked for.
    d.SetSrcDestBlend(DisplayManager::BLEND_ONE, static_cast<Blend>(14), DisplayManager::BLEND_BOTH_SRC_ALPHA,
                      DisplayManager::BLEND_ONE);
    // The cache compares factors as asked for, not as translated. Following 14 with another factor
    // that also maps to GL_ZERO would therefore make a new GL call.
    EXPECT_EQ(GetGLInteger(GL_BLEND_DST_RGB), GL_ZERO);
    EXPECT_EQ(GetGLInteger(GL_BLEND_SRC_ALPHA), GL_ZERO);
    EXPECT_EQ(d.GetDestBlend(), static_cast<Blend>(14));
    EXPECT_EQ(d.GetSrcBlendAlpha(), DisplayManager::BLEND_BOTH_SRC_ALPHA);

    // The depth and cull setters have no cache in front of GL: every call goes through.
    GL::ResetCallCounts();
    d.SetDepthBuffer(true);
    d.SetDepthBuffer(true);
    // The reset above removes the Enable counted for blending; without it this would be 3.
    EXPECT_EQ(Count(GL::Entry::Enable), 2u);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(d.GetDepthBuffer());
    d.SetDepthBufferWrite(false);
    d.SetDepthBufferWrite(false);
    // A fresh display already reports depth writes as off while GL starts with them on. With a
    // cache like the blend one, neither call would arrive and the mask would stay GL_TRUE.
    EXPECT_EQ(Count(GL::Entry::DepthMask), 2u);
    EXPECT_EQ(GetGLInteger(GL_DEPTH_WRITEMASK), GL_FALSE);
    d.SetDepthFunc(DisplayManager::COMPARE_GREATER_EQUAL);
    d.SetDepthFunc(DisplayManager::COMPARE_GREATER_EQUAL);
    EXPECT_EQ(Count(GL::Entry::DepthFunc), 2u);
    EXPECT_EQ(GetGLInteger(GL_DEPTH_FUNC), GL_GEQUAL);
    d.SetCullMode(DisplayManager::CULL_CLOCKWISE);
    d.SetCullMode(DisplayManager::CULL_CLOCKWISE);
    EXPECT_EQ(Count(GL::Entry::FrontFace), 2u);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GetGLInteger(GL_FRONT_FACE), GL_CW);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DisplayManagerGL, OutOfRangeDepthAndCullValuesFallBack)
{
    DisplayManagerIphone& d = *m_display;
    // 9 lies past COMPARE_ALWAYS, so GL gets GL_LESS while the getter still returns the 9 that was
    // asked for.
    d.SetDepthFunc(static_cast<Compare>(9));
    EXPECT_EQ(GetGLInteger(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_EQ(d.GetDepthFunc(), static_cast<Compare>(9));
    // Comparisons are turned into GL enums by adding them to GL_NEVER. Checking both ends of the
    // range, GL_NEVER + 0 and GL_NEVER + 7, guards that arithmetic against a reordered enum.
    d.SetDepthFunc(DisplayManager::COMPARE_NEVER);
    EXPECT_EQ(GetGLInteger(GL_DEPTH_FUNC), GL_NEVER);
    d.SetDepthFunc(DisplayManager::COMPARE_ALWAYS);
    EXPECT_EQ(GetGLInteger(GL_DEPTH_FUNC), GL_ALWAYS);

    d.SetCullMode(DisplayManager::CULL_COUNTER_CLOCKWISE);
    EXPECT_EQ(GetGLInteger(GL_FRONT_FACE), GL_CCW);
    GL::ResetCallCounts();
    // Unlike a bad depth function, a bad cull mode changes nothing: no GL call is made and the
    // previous mode stays in the cache.
    d.SetCullMode(static_cast<Cull>(3));
    EXPECT_EQ(GL::GetTotalCallCount(), 0u);
    EXPECT_EQ(d.GetCullMode(), DisplayManager::CULL_COUNTER_CLOCKWISE);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    d.SetCullMode(DisplayManager::CULL_NONE);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(d.GetCullMode(), DisplayManager::CULL_NONE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DisplayManagerGL, AlphaTestIsKeptForTheShadersWithoutTouchingGL)
{
    DisplayManagerIphone& d = *m_display;
    EXPECT_FALSE(d.GetAlphaTest());
    EXPECT_EQ(d.GetAlphaFunc(), DisplayManager::COMPARE_GREATER);

    d.SetAlphaTest(true);
    d.SetAlphaFunc(DisplayManager::COMPARE_GREATER_EQUAL, 128);
    // GL ES 2.0 would answer a fixed-function alpha test with GL_INVALID_ENUM.
    EXPECT_EQ(GL::GetTotalCallCount(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(d.GetAlphaTest());
    EXPECT_EQ(d.GetAlphaFunc(), DisplayManager::COMPARE_GREATER_EQUAL);
    EXPECT_EQ(d.GetAlphaRef(), 128u);
    // The table multiplies by a rounded 1 / 255, so entries may be off in the last bits.
    // EXPECT_FLOAT_EQ allows four units in the last place, which an exact comparison would not.
    EXPECT_FLOAT_EQ(d.GetAlphaRefValue(), 128.0f / 255.0f);
    d.SetAlphaFunc(DisplayManager::COMPARE_LESS, 255);
    EXPECT_FLOAT_EQ(d.GetAlphaRefValue(), 1.0f);
    d.SetAlphaFunc(DisplayManager::COMPARE_LESS, 0);
    EXPECT_FLOAT_EQ(d.GetAlphaRefValue(), 0.0f);

    // A reference beyond 8 bits must not read past the table.
    d.SetAlphaFunc(static_cast<Compare>(12), 300);
    // The raw reference is kept as 300, while the value for the shaders comes from entry 255, the
    // last in the table.
    EXPECT_EQ(d.GetAlphaRef(), 300u);
    EXPECT_EQ(d.GetAlphaFunc(), static_cast<Compare>(12));
    EXPECT_FLOAT_EQ(d.GetAlphaRefValue(), 1.0f);
    d.SetAlphaTest(false);
    EXPECT_FALSE(d.GetAlphaTest());
}

TEST_F(DisplayManagerGL, BeginFrameClearsSetsTheViewportAndOpensOneFrame)
{
    DisplayManagerIphone& d = *m_display;
    d.Init(nullptr, "Grave Runner", false);
    d.SetClearColour(Colour(0xFF336699u));
    // Both depth settings are put to values BeginFrame must override, so the checks below cannot
    // pass on leftover state. The mask matters for the picture too: glClear leaves the depth
    // buffer alone while depth writes are off.
    d.SetDepthBufferWrite(false);
    d.SetDepthFunc(DisplayManager::COMPARE_ALWAYS);
    GL::ResetCallCounts();

    d.BeginFrame();
    EXPECT_TRUE(d.IsInFrame());
    EXPECT_EQ(Count(GL::Entry::Clear), 1u);
    EXPECT_EQ(Count(GL::Entry::Viewport), 1u);
    EXPECT_EQ(d.GetDepthFunc(), DisplayManager::COMPARE_LESS_EQUAL);
    EXPECT_EQ(GetGLInteger(GL_DEPTH_FUNC), GL_LEQUAL);
    // Depth writes are forced on for the clear, but the cache keeps what draw code last set.
    EXPECT_EQ(GetGLInteger(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_FALSE(d.GetDepthBufferWrite());

    const int width = GetRenderResolutionWidth();
    const int height = GetRenderResolutionHeight();
    EXPECT_EQ(d.GetViewport(), (DisplayManager::Viewport{0, 0, width, height}));
    GLint viewport[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], width);
    EXPECT_EQ(viewport[3], height);

    // A second BeginFrame inside the frame only takes the lock again.
    d.BeginFrame();
    EXPECT_EQ(Count(GL::Entry::Clear), 1u);
    // One EndFrame closes the frame however often it was begun, because the frame state is a flag
    // and not a count.
    d.EndFrame();
    EXPECT_FALSE(d.IsInFrame());
    // The lock does count: two BeginFrame calls entered it twice on this thread, so it takes two
    // SwapBuffers to release it.
    d.SwapBuffers();
    d.SwapBuffers();

    // The colour is packed as alpha, red, green, blue. 0x33 is 51, sent to GL as 51 / 255 = 0.2,
    // and comes back as 51 in an 8-bit channel.
    EXPECT_EQ(m_context.CheckEveryPixel(0x33, 0x66, 0x99, 0xFF, "display_begin_frame_clear"), "");

    // The next frame clears again.
    d.SetClearColour(Colour(0xFF00FF00u));
    d.BeginFrame();
    d.EndFrame();
    d.SwapBuffers();
    EXPECT_EQ(Count(GL::Entry::Clear), 2u);
    EXPECT_EQ(m_context.CheckEveryPixel(0x00, 0xFF, 0x00, 0xFF, "display_second_frame_clear"), "");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DisplayManagerGL, ANonIdentityTopMatrixTurnsTheViewportOnItsSide)
{
    DisplayManagerIphone& d = *m_display;
    const int width = GetRenderResolutionWidth();
    const int height = GetRenderResolutionHeight();

    d.m_topMatrix.m[13] = -0.0f; // equal to 0.0f: still the identity
    d.BeginFrame();
    EXPECT_EQ(d.GetViewport(), (DisplayManager::Viewport{0, 0, width, height}));
    d.EndFrame();
    d.SwapBuffers();

    // The comparison with the identity has no tolerance, so even a difference this small counts as
    // rotated.
    d.m_topMatrix.m[1] = 1e-7f;
    d.BeginFrame();
    EXPECT_EQ(d.GetViewport(), (DisplayManager::Viewport{0, 0, height, width}));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], height);
    EXPECT_EQ(viewport[3], width);
    d.EndFrame();
    d.SwapBuffers();
}

TEST_F(DisplayManagerGL, CallsQueuedOffTheRenderThreadWaitForTheNextFrameAndRunInOrder)
{
    DisplayManagerIphone& d = *m_display;
    // A snapshot taken while a queued call runs. The two counts tell whether the frame's clear and
    // viewport had already been sent at that moment.
    struct Record
    {
        int id;
        bool inFrame;
        uint64_t clears;
        uint64_t viewports;
    };
    std::vector<Record> ran;
    auto queueRecorder = [&](int id)
    {
        // The id is captured by value because the parameter is gone when the call finally runs;
        // ran and d outlive the queue's drain.
        d.RunWithRenderContextAsync(MakeCall(
            [&ran, &d, id]
            {
                ran.push_back({id, d.IsInFrame(), GL::GetCallCount(GL::Entry::Clear),
                               GL::GetCallCount(GL::Entry::Viewport)});
            }));
    };

    // No thread has the null id, so everything queued now counts as coming from elsewhere.
    Plinth::s_renderThreadID = Plinth::ThreadID{};
    for (int id = 0; id < 5; ++id)
        queueRecorder(id);
    // One queued call queues another while it runs on the render thread: that one runs at once.
    d.RunWithRenderContextAsync(MakeCall(
        [&]
        {
            ran.push_back({100, d.IsInFrame(), 0, 0});
            d.RunWithRenderContextAsync(MakeCall([&] { ran.push_back({101, d.IsInFrame(), 0, 0}); }));
            ran.push_back({102, d.IsInFrame(), 0, 0});
        }));
    queueRecorder(5);
    EXPECT_TRUE(ran.empty());
    // Has to be back before the drain. Otherwise the nested call would be queued behind the rest,
    // and the order would end 100, 102, 5, 101.
    Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();

    // The drain belongs to a frame that opens, not to one already open.
    d.RunWithRenderContextAsync(MakeCall([&] { ran.push_back({-1, d.IsInFrame(), 0, 0}); }));
    // The direct call overtakes the seven that are waiting and does not drain them.
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].id, -1);
    ran.clear();

    d.BeginFrame();
    // Seven queued calls leave nine records, since the sixth call writes 100, 101 and 102 by
    // itself. 5 coming last shows that the nested call did not disturb the queue.
    const std::vector<int> expected = {0, 1, 2, 3, 4, 100, 101, 102, 5};
    ASSERT_EQ(ran.size(), expected.size());
    for (size_t i = 0; i < ran.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(ran[i].id, expected[i]);
        EXPECT_TRUE(ran[i].inFrame);
        // The records from 100 upwards carry zeros instead of counts, so they are left out here.
        // For the others a count of 1 means the drain came after both the clear and the viewport.
        if (ran[i].id < 100)
        {
            EXPECT_EQ(ran[i].clears, 1u);
            EXPECT_EQ(ran[i].viewports, 1u);
        }
    }

    // On the render thread, also mid-frame, a call runs before RunWithRenderContextAsync returns.
    ran.clear();
    queueRecorder(7);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].id, 7);
    d.EndFrame();
    d.SwapBuffers();

    d.BeginFrame();
    // The one record is still id 7 from the middle of the previous frame.
    EXPECT_EQ(ran.size(), 1u); // nothing was left behind to run twice
    d.EndFrame();
    d.SwapBuffers();
}

TEST_F(DisplayManagerGL, DestroyingTheDisplayDropsQueuedCallsUnrun)
{
    auto witness = std::make_shared<int>(0);
    Plinth::s_renderThreadID = Plinth::ThreadID{};
    for (int i = 0; i < 3; ++i)
        m_display->RunWithRenderContextAsync(MakeCall([witness] { ++*witness; }));
    // This local pointer plus one copy in each of the three queued calls. The temporaries are gone
    // by now, so each queued delegate owns its closure.
    EXPECT_EQ(witness.use_count(), 4);

    m_display.reset();
    // Still 0 because no call ran, and the use count falling back to 1 shows that the destructor
    // released what the calls had captured.
    EXPECT_EQ(*witness, 0);
    EXPECT_EQ(witness.use_count(), 1);
}

// The shell's frame: the one display the program has, through a whole frame.
TEST_F(DisplayManagerGL, TheOneDisplayRunsTheShellsFrame)
{
    // The fixture's own display stays idle in this test. The shared one keeps its settings between
    // tests, so its native size is saved here and restored at the end.
    DisplayManager* display = DisplayManager::GetInstance();
    const int nativeWidth = display->GetNativeWidth();
    const int nativeHeight = display->GetNativeHeight();

    display->SetNativeResolution(568, 320);
    EXPECT_EQ(display->GetNativeWidth(), 568);
    EXPECT_EQ(display->GetNativeHeight(), 320);

    display->SetClearColour(Colour(0xFF102030u));
    GL::ResetCallCounts();
    display->BeginFrame();
    EXPECT_TRUE(display->IsInFrame());
    EXPECT_EQ(Count(GL::Entry::Clear), 1u);
    display->EndFrame();
    EXPECT_FALSE(display->IsInFrame());
    // EndFrame has closed the frame but the display lock is still held; this call releases it.
    display->SwapBuffers();
    EXPECT_EQ(m_context.CheckEveryPixel(0x10, 0x20, 0x30, 0xFF, "one_display_clear"), "");

    display->SetNativeResolution(nativeWidth, nativeHeight);
}
} // namespace
