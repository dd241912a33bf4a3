// The 2D batch renderer on the headless context: queueing rules, the depth every entry gets from its
// place in the queue, the state filtering that keeps GL calls down, and frames drawn against golden
// images in testdata/ (a failed comparison writes <name>_actual.png beside the test log).

#include "engine/render/simple2d_system.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/platform/main_view.h"
#include "engine/render/counting_test_texture.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/draw_state_record.h"
#include "engine/render/gl_calls.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/mesh.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/texture.h"
#include "engine/render/texture_atlas.h"
#include "engine/render/uv_list_cache.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// Draw calls and texture binds are not among the state calls the display counts, so this program
// counts them itself: its own definitions of the three entry points take the place of the GL
// library's for everything linked into it, and pass each call on.
namespace
{
uint64_t g_drawCalls = 0;
uint64_t g_textureBinds = 0;

template <typename Function>
Function NextSymbol(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" GL_APICALL void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static const auto next = NextSymbol<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    ++g_drawCalls;
    next(mode, first, count);
}

extern "C" GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type,
                                                      const void* indices)
{
    static const auto next = NextSymbol<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    ++g_drawCalls;
    next(mode, count, type, indices);
}

extern "C" GL_APICALL void GL_APIENTRY glBindTexture(GLenum target, GLuint texture)
{
    static const auto next = NextSymbol<void (*)(GLenum, GLuint)>("glBindTexture");
    ++g_textureBinds;
    next(target, texture);
}

namespace
{
using Plinth::DisplayManager;
using Plinth::Simple2DSystem;
using Plinth::SmartPtr;
using Plinth::Texture2D;
using Pixel = std::array<uint8_t, 4>;

constexpr int c_side = 64;
// Per channel: the rasteriser and shader precision may move a value by a step or two.
constexpr int c_tolerance = 3;

constexpr auto& Context = Plinth::Testing::SharedContext<c_side, c_side>;
constexpr Plinth::Testing::FrameCheck c_check{.width = c_side, .height = c_side, .tolerance = c_tolerance};
using Plinth::Testing::BuiltContentFolder;
using Plinth::Testing::CompareWithGolden;
// Row 0 is the bottom of the frame, as y points up in the 2D groups.
using Plinth::Testing::PixelAt;

// Colour only: what blending leaves in the frame's alpha is the golden images' business.
bool Near(const Pixel& a, const Pixel& b)
{
    for (int c = 0; c < 3; ++c)
    {
        if (std::abs(int(a[c]) - int(b[c])) > c_tolerance)
            return false;
    }
    return true;
}

std::string Describe(const Pixel& p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
           std::to_string(p[3]) + ")";
}

#define EXPECT_PIXEL(x, y, ...)                                                                              \
    do                                                                                                       \
    {                                                                                                        \
        const Pixel expected = __VA_ARGS__;                                                                  \
        const Pixel actual = PixelAt(x, y);                                                                  \
        EXPECT_TRUE(Near(actual, expected)) << "at (" << (x) << ", " << (y) << "): " << Describe(actual)     \
                                            << " against " << Describe(expected);                            \
    } while (false)

// Textures of given texels; some tests give theirs a UV mesh.
using TestTexture = Plinth::Testing::CountingTexture;

SmartPtr<Texture2D> Solid(const Pixel& colour, uint32_t hasAlpha)
{
    return SmartPtr<Texture2D>(new TestTexture(1, 1, {colour}, hasAlpha));
}

const Colour c_white(0xFFFFFFFFu);
const Pixel c_red = {255, 0, 0, 255};
const Pixel c_green = {0, 255, 0, 255};
const Pixel c_blue = {0, 0, 255, 255};
const Pixel c_yellow = {255, 255, 0, 255};
const Pixel c_black = {0, 0, 0, 255};

Simple2DSystem* System()
{
    return Simple2DSystem::GetInstance();
}

DisplayManager* Display()
{
    return DisplayManager::GetInstance();
}

// Group 0 shows the frame's pixels directly: x and y from 0 to 64 with y up, depth as the default
// group maps it (-1 to 1000 onto 0 to 1).
_Matrix44<float> PixelMatrix()
{
    _Matrix44<float> matrix = _Matrix44<float>::Identity;
    matrix.m[0] = 2.0f / c_side;
    matrix.m[5] = 2.0f / c_side;
    matrix.m[10] = 1.0f / 1001.0f;
    matrix.m[12] = -1.0f;
    matrix.m[13] = -1.0f;
    matrix.m[14] = 1.0f / 1001.0f;
    return matrix;
}

// The game's usual sprite: automatic list, no bias, the pass's depth comparison and blend.
void Sprite(const SmartPtr<Texture2D>& texture, float x, float y, float width, float height,
            float rotation = 0.0f, float uLeft = 0.0f, float uRight = 1.0f, float vTop = 0.0f,
            float vBottom = 1.0f, Colour colour = c_white, int alphaType = Simple2DSystem::ALPHA_AUTOMATIC,
            int bias = -1)
{
    System()->_DrawSprite(texture, _Vector2<float>(x, y), _Vector2<float>(width, height), rotation, uLeft,
                          uRight, vTop, vBottom, colour, nullptr, alphaType, bias, -1, -1, -1);
}

class Simple2DDrawing : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();
        s_content = Plinth::Testing::MountBuiltContent(0xC0u);
        Display()->Init(nullptr, "", false);
    }

    static void TearDownTestSuite()
    {
        System()->_Destroy();
        FileManager::GetInstance()->RemoveSystem(s_content);
    }

    void SetUp() override
    {
        ASSERT_NE(Plinth::GLES2ShaderManager::GetInstance()->GetProgram(3), nullptr)
            << "content folder " << BuiltContentFolder();
        Init({16, 16});
        Plinth::g_CurrentlySetOpenGLTexture = nullptr;
        Simple2DSystem::debug_DisableTextureMesh = false;
        MatrixManager::m_instance.Init();
        MatrixManager::m_instance._UploadCurrentMatrices(false);
        Display()->SetClearColour(Colour(0xFF000000u));
        Display()->SetCullMode(DisplayManager::CULL_NONE);
        Display()->BeginFrame();
        Display()->SetDepthBuffer(true);
        Display()->SetDepthBufferWrite(true);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void TearDown() override
    {
        Display()->SetDepthBuffer(false);
        Display()->EndFrame();
        Display()->SwapBuffers();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    static void Init(std::vector<int> sizes)
    {
        System()->_Init(static_cast<int>(sizes.size()), sizes.data());
    }

    // Opens a frame drawing into group 0 in pixels, and starts counting GL calls.
    static void StartFrame()
    {
        System()->_StartFrame();
        System()->m_groups[0].m_matrix = PixelMatrix();
        System()->m_currentGroup = 0;
        ResetCounts();
    }

    static void ResetCounts()
    {
        Plinth::GL::ResetCallCounts();
        g_drawCalls = 0;
        g_textureBinds = 0;
    }

    static Plinth::FileSystem_Direct* s_content;
};

Plinth::FileSystem_Direct* Simple2DDrawing::s_content = nullptr;

TEST_F(Simple2DDrawing, AFrameWithoutEntriesMakesNoGLCallsAndLeavesTheMatrices)
{
    const _Matrix44<float> projection = _Matrix44<float>::Translation(1.0f, 2.0f, 3.0f);
    MatrixManager::m_instance.m_projectionStack.Set(projection);
    StartFrame();
    EXPECT_TRUE(System()->IsInFrame());
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    EXPECT_FALSE(System()->IsInFrame());
    EXPECT_EQ(Plinth::GL::GetTotalCallCount(), 0u);
    EXPECT_EQ(g_drawCalls, 0u);
    EXPECT_EQ(g_textureBinds, 0u);
    EXPECT_TRUE(MatrixManager::m_instance.m_projectionStack.GetCurrent().Equals(projection));
}

TEST_F(Simple2DDrawing, SpritesGoToTheListTheirAlphaAsksFor)
{
    const SmartPtr<Texture2D> plain = Solid(c_red, 0);
    const SmartPtr<Texture2D> alpha = Solid(c_red, 1);
    struct Case
    {
        const char* what;
        SmartPtr<Texture2D> texture;
        uint32_t colour;
        int alphaType;
        bool blended;
    };
    const Case cases[] = {
        {"automatic, opaque colour, texture without alpha", plain, 0xFFFFFFFFu, 0, false},
        {"automatic, no texture", SmartPtr<Texture2D>(), 0xFF102030u, 0, false},
        {"automatic, translucent colour", plain, 0xFEFFFFFFu, 0, true},
        {"automatic, texture with alpha", alpha, 0xFFFFFFFFu, 0, true},
        {"forced blended", plain, 0xFFFFFFFFu, 1, true},
        {"forced opaque despite the alpha", alpha, 0x80FFFFFFu, 2, false},
        {"any other type is opaque", alpha, 0x80FFFFFFu, 7, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartFrame();
        Sprite(c.texture, 1, 2, 3, 4, 5, 0.1f, 0.2f, 0.3f, 0.4f, Colour(c.colour), c.alphaType);
        const Simple2DSystem::TransformGroup& group = System()->m_groups[0];
        ASSERT_EQ(group.m_nonOpaque.m_count + group.m_opaque.m_count, 1);
        const Simple2DSystem::DrawCache& entry =
            c.blended ? group.m_nonOpaque.m_entries[0] : group.m_opaque.m_entries[0];
        EXPECT_EQ(c.blended ? group.m_nonOpaque.m_count : group.m_opaque.m_count, 1);
        EXPECT_EQ(entry.m_alphaBlend, c.blended ? 1 : 0);
        EXPECT_EQ(entry.m_kind, Simple2DSystem::DRAWCACHE_QUAD);
        EXPECT_EQ(entry.m_texture.GetPtr(), c.texture.GetPtr());
        const auto* quad = static_cast<const Simple2DSystem::QuadDrawingCache*>(entry.m_payload);
        EXPECT_EQ(quad->m_x, 1.0f);
        EXPECT_EQ(quad->m_height, 4.0f);
        EXPECT_EQ(quad->m_rotation, 5.0f);
        EXPECT_EQ(quad->m_vBottom, 0.4f);
        // Alpha, red, green, blue in memory.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&quad->m_colour);
        EXPECT_EQ(bytes[0], c.colour >> 24);
        EXPECT_EQ(bytes[1], (c.colour >> 16) & 0xFF);
        EXPECT_EQ(bytes[3], c.colour & 0xFF);
        System()->_EndFrame(true, Plinth::DepthRange::Full);
    }
}

TEST_F(Simple2DDrawing, TheOrderCountsBothListsAndTheBias)
{
    StartFrame();
    const SmartPtr<Texture2D> none;
    Sprite(none, 0, 0, 1, 1);                                                              // opaque, 1
    Sprite(none, 0, 0, 1, 1, 0, 0, 1, 0, 1, Colour(0x80FFFFFFu));                          // blended, 2
    Sprite(none, 0, 0, 1, 1, 0, 0, 1, 0, 1, c_white, Simple2DSystem::ALPHA_AUTOMATIC, 10); // opaque, 3 + 10
    Sprite(none, 0, 0, 1, 1, 0, 0, 1, 0, 1, c_white, Simple2DSystem::ALPHA_AUTOMATIC, 0);  // opaque, 4
    const Simple2DSystem::TransformGroup& group = System()->m_groups[0];
    EXPECT_EQ(group.m_opaque.m_entries[0].m_order, 1u);
    EXPECT_EQ(group.m_nonOpaque.m_entries[0].m_order, 2u);
    EXPECT_EQ(group.m_opaque.m_entries[1].m_order, 13u);
    EXPECT_EQ(group.m_opaque.m_entries[2].m_order, 4u);
    System()->_EndFrame(true, Plinth::DepthRange::Full);
}

// The depth of each entry is read back from the triangle records, whose world matrix receives it.
TEST_F(Simple2DDrawing, DepthFollowsThePlaceInTheQueueAcrossBothLists)
{
    const QUADCUSTOMVERTEX vertices[3] = {};
    StartFrame();
    System()->_QueueTriangles(vertices, 3, 3, false, SmartPtr<Texture2D>()); // opaque, order 1
    System()->_QueueTriangles(vertices, 3, 3, true, SmartPtr<Texture2D>());  // blended, order 2
    System()->_QueueTriangles(vertices, 3, 3, false, SmartPtr<Texture2D>()); // opaque, order 3
    System()->_QueueTriangles(vertices, 3, 3, false, SmartPtr<Texture2D>()); // opaque, order 4
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    // Depth 1 (the far end) is z 1000 and depth 0 is z -1 under the pixel matrix; order k of N lies at
    // depth 1 - k / N, so the last entry is at the near end.
    const float expected[4] = {-1.0f + 1001.0f * 0.75f, -1.0f + 1001.0f * 0.5f, -1.0f + 1001.0f * 0.25f,
                               -1.0f};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(System()->m_triPool[i].m_worldMatrix.m[14], expected[i], 0.01f);
    }
    EXPECT_EQ(g_drawCalls, 4u);
}

// Opaque entries are drawn front to back and blended ones back to front after them, yet with the
// depth test on every overlap shows the entry queued later.
TEST_F(Simple2DDrawing, OpaqueAndBlendedSpritesKeepTheirQueueOrderInDepth)
{
    const SmartPtr<Texture2D> blue = Solid(c_blue, 0);
    const SmartPtr<Texture2D> red = Solid(c_red, 0);
    const SmartPtr<Texture2D> green = Solid(c_green, 0);
    const SmartPtr<Texture2D> white = Solid({255, 255, 255, 255}, 0);
    StartFrame();
    Sprite(blue, 32, 32, 56, 56);                                      // 1 opaque: the backdrop
    Sprite(red, 24, 40, 24, 24);                                       // 2 opaque
    Sprite(white, 20, 16, 16, 16, 0, 0, 1, 0, 1, Colour(0x80FFFF00u)); // 3 blended yellow
    Sprite(green, 36, 28, 24, 24);                                     // 4 opaque over red and yellow
    Sprite(white, 44, 44, 20, 20, 0, 0, 1, 0, 1, Colour(0x80FFFFFFu)); // 5 blended over green
    System()->_EndFrame(true, Plinth::DepthRange::Full);

    EXPECT_PIXEL(4, 60, c_black);
    EXPECT_PIXEL(8, 40, c_blue);
    EXPECT_PIXEL(16, 48, c_red);
    EXPECT_PIXEL(30, 34, c_green);                     // green (4) over red (2), though drawn before it
    EXPECT_PIXEL(14, 10, Pixel({128, 128, 127, 255})); // yellow at half over blue
    EXPECT_PIXEL(26, 20, c_green);                     // the blended yellow (3) lies behind green (4)
    EXPECT_PIXEL(40, 36, Pixel({128, 255, 128, 255})); // white at half over green
    EXPECT_EQ(CompareWithGolden(__FILE__, "simple2d_opaque_blended_depth", c_check), "");
    // One draw per entry; each texture change binds once.
    EXPECT_EQ(g_drawCalls, 5u);
    EXPECT_EQ(g_textureBinds, 4u);
}

// Without the split both lists merge by order: ascending, and the opaque entry first on a tie. With it
// the opaque list runs backwards, which the depth test would normally hide.
TEST_F(Simple2DDrawing, TheMergedPassDrawsInQueueOrderOpaqueFirstOnATie)
{
    Display()->SetDepthBuffer(false);
    const SmartPtr<Texture2D> red = Solid(c_red, 0);
    const SmartPtr<Texture2D> green = Solid(c_green, 0);
    const SmartPtr<Texture2D> blue = Solid(c_blue, 0);
    for (const bool split : {false, true})
    {
        SCOPED_TRACE(split ? "split" : "merged");
        glClear(GL_COLOR_BUFFER_BIT);
        StartFrame();
        // Left: two opaque entries. Right: a blended entry moved on by one to tie with the opaque one
        // queued after it (order 4 both).
        Sprite(red, 16, 32, 24, 24);
        Sprite(green, 16, 32, 16, 16);
        Sprite(blue, 48, 32, 24, 24, 0, 0, 1, 0, 1, c_white, Simple2DSystem::ALPHA_BLENDED, 1);
        Sprite(green, 48, 32, 24, 24, 0, 0, 1, 0, 1, c_white, Simple2DSystem::ALPHA_OPAQUE, -1);
        System()->_EndFrame(split, Plinth::DepthRange::Full);
        EXPECT_PIXEL(6, 32, c_red);
        EXPECT_PIXEL(16, 32, split ? c_red : c_green);
        EXPECT_PIXEL(48, 32, c_blue);
    }
}

// Four texels, one colour per corner, show which way each sprite is turned or mirrored.
TEST_F(Simple2DDrawing, RotationAndMirroringTurnTheTexture)
{
    // Texture rows go top down from v 0: red and green above, blue and yellow below.
    const SmartPtr<Texture2D> corners(new TestTexture(2, 2, {c_red, c_green, c_blue, c_yellow}, 0));
    StartFrame();
    Sprite(corners, 12, 52, 16, 16);                            // as it is
    Sprite(corners, 32, 52, 16, 16, 90.0f);                     // a quarter turn counter-clockwise
    Sprite(corners, 52, 52, 16, 16, 0, 1, 0);                   // u mirrored
    Sprite(corners, 12, 28, -16, 16);                           // a negative width mirrors too
    Sprite(corners, 32, 28, 16, 16, 0, 0, 1, 1, 0);             // v mirrored
    Sprite(corners, 52, 28, 16, 16, 180.0f);                    // a half turn
    Sprite(corners, 32, 8, 10, 10, 45.0f, 0, 1, 0, 1, c_white); // an eighth of a turn
    System()->_EndFrame(true, Plinth::DepthRange::Full);

    struct Expect
    {
        const char* what;
        int cx;
        int cy;
        Pixel topLeft, topRight, bottomLeft, bottomRight;
    };
    const Expect expects[] = {
        {"plain", 12, 52, c_red, c_green, c_blue, c_yellow},
        {"90 degrees", 32, 52, c_green, c_yellow, c_red, c_blue},
        {"u mirrored", 52, 52, c_green, c_red, c_yellow, c_blue},
        {"negative width", 12, 28, c_green, c_red, c_yellow, c_blue},
        {"v mirrored", 32, 28, c_blue, c_yellow, c_red, c_green},
        {"180 degrees", 52, 28, c_yellow, c_blue, c_green, c_red},
    };
    for (const Expect& e : expects)
    {
        SCOPED_TRACE(e.what);
        EXPECT_PIXEL(e.cx - 4, e.cy + 4, e.topLeft);
        EXPECT_PIXEL(e.cx + 4, e.cy + 4, e.topRight);
        EXPECT_PIXEL(e.cx - 4, e.cy - 4, e.bottomLeft);
        EXPECT_PIXEL(e.cx + 4, e.cy - 4, e.bottomRight);
    }
    // The diamond: its corners reach out along the axes, past the unrotated half size of 5.
    EXPECT_PIXEL(32, 13, c_green); // top corner: the turned top-right texel
    EXPECT_PIXEL(26, 8, c_red);    // left corner: the turned top-left texel
    EXPECT_PIXEL(27, 13, c_black); // outside the diamond, inside its unrotated square
    EXPECT_EQ(CompareWithGolden(__FILE__, "simple2d_rotation_mirroring", c_check), "");
    // All seven share one texture, blend and colour: bound once, drawn in one call.
    EXPECT_EQ(g_textureBinds, 1u);
    EXPECT_EQ(g_drawCalls, 1u);
}

// What the vertex callback sees of the record is after the half-texel inset.
Simple2DSystem::QuadDrawingCache g_seen;
void RecordingCallback(Simple2DSystem::QuadDrawingCache* quad, Simple2DSystem::Quad3DrawingVert* verts)
{
    g_seen = *quad;
    // A square in the lower left, whatever the record's size says.
    const Simple2DSystem::Quad3DrawingVert square[4] = {{0, 16, 0, quad->m_uLeft, quad->m_vTop},
                                                        {0, 0, 0, quad->m_uLeft, quad->m_vBottom},
                                                        {16, 16, 0, quad->m_uRight, quad->m_vTop},
                                                        {16, 0, 0, quad->m_uRight, quad->m_vBottom}};
    for (int i = 0; i < 4; ++i)
        verts[i] = square[i];
}

TEST_F(Simple2DDrawing, QuadsAreInsetByHalfATexelTowardsTheirMiddle)
{
    Display()->SetDepthBuffer(false);
    const SmartPtr<Texture2D> wide(new TestTexture(4, 2, std::vector<Pixel>(8, c_green), 0));
    struct Case
    {
        const char* what;
        bool textured;
        float uLeft, uRight, vTop, vBottom;
        float insetULeft, insetURight, insetVTop, insetVBottom;
    };
    const Case cases[] = {
        {"ascending", true, 0, 1, 0, 1, 0.125f, 0.875f, 0.25f, 0.75f},
        {"mirrored edges move towards each other too", true, 1, 0, 1, 0, 0.875f, 0.125f, 0.75f, 0.25f},
        {"equal edges move apart", true, 0.5f, 0.5f, 0.5f, 0.5f, 0.375f, 0.625f, 0.25f, 0.75f},
        {"no texture, no inset", false, 0, 1, 0, 1, 0, 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        glClear(GL_COLOR_BUFFER_BIT);
        StartFrame();
        System()->_DrawSprite(c.textured ? wide : SmartPtr<Texture2D>(), _Vector2<float>(40, 40),
                              _Vector2<float>(8, 8), 30.0f, c.uLeft, c.uRight, c.vTop, c.vBottom, c_white,
                              &RecordingCallback, 0, -1, -1, -1, -1);
        System()->_EndFrame(true, Plinth::DepthRange::Full);
        EXPECT_FLOAT_EQ(g_seen.m_uLeft, c.insetULeft);
        EXPECT_FLOAT_EQ(g_seen.m_uRight, c.insetURight);
        EXPECT_FLOAT_EQ(g_seen.m_vTop, c.insetVTop);
        EXPECT_FLOAT_EQ(g_seen.m_vBottom, c.insetVBottom);
        // The callback's square is what was drawn, not the record's rectangle; without a texture no
        // texture stays bound from before, so it samples none (black).
        EXPECT_PIXEL(8, 8, c.textured ? c_green : c_black);
        EXPECT_PIXEL(40, 40, c_black);
    }
}

TEST_F(Simple2DDrawing, StateChangesOnlyWhereTheNextEntryNeedsThem)
{
    Display()->SetDepthBuffer(false);
    const SmartPtr<Texture2D> a = Solid(c_red, 0);
    const SmartPtr<Texture2D> b = Solid(c_green, 0);
    Init({64});
    // 64 sprites, all blended, in runs of 16 per texture, on a grid where none touches another: the
    // two runs of each texture are drawn together, so two binds and two draws; one blend pair for all.
    StartFrame();
    for (int i = 0; i < 64; ++i)
        Sprite(i / 16 % 2 == 0 ? a : b, 2.0f + i % 8 * 8, 2.0f + i / 8 * 8, 4, 4, 0, 0, 1, 0, 1,
               Colour(0x80FFFFFFu));
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    EXPECT_EQ(g_drawCalls, 2u);
    EXPECT_EQ(g_textureBinds, 2u);
    EXPECT_EQ(Plinth::GL::GetCallCount(Plinth::GL::Entry::BlendFuncSeparate), 0u);
    EXPECT_EQ(Plinth::GL::GetCallCount(Plinth::GL::Entry::DepthFunc), 0u);

    // Entries asking for other factors and comparisons change them once per run, and the pass puts
    // the defaults back after its last entry.
    StartFrame();
    for (int i = 0; i < 6; ++i)
    {
        const bool additive = i >= 2 && i < 5;
        System()->_DrawSprite(
            a, _Vector2<float>(8.0f + i * 8, 8), _Vector2<float>(4, 4), 0, 0, 1, 0, 1, Colour(0x80FFFFFFu),
            nullptr, 0, -1, additive ? DisplayManager::COMPARE_ALWAYS : -1,
            additive ? DisplayManager::BLEND_SRC_ALPHA : -1, additive ? DisplayManager::BLEND_ONE : -1);
    }
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    EXPECT_EQ(Plinth::GL::GetCallCount(Plinth::GL::Entry::BlendFuncSeparate), 2u);
    EXPECT_EQ(Plinth::GL::GetCallCount(Plinth::GL::Entry::DepthFunc), 2u);
    EXPECT_EQ(Display()->GetSrcBlend(), DisplayManager::BLEND_SRC_ALPHA);
    EXPECT_EQ(Display()->GetDestBlend(), DisplayManager::BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(Display()->GetDepthFunc(), DisplayManager::COMPARE_LESS_EQUAL);
    // The texture bound last is released at the frame's end, restoring.
    const auto* texture = static_cast<const TestTexture*>(a.GetPtr());
    EXPECT_EQ(texture->m_sets, texture->m_unsets);
    EXPECT_TRUE(texture->m_lastRestore);
}

// 16 x 16 texels: a red ring (alpha 128, the mesh's leading part) around a green core (opaque, the
// trailing part); the mesh is a 4 x 4 grid of cells whose four middle cells are the core.
SmartPtr<Texture2D> RingTexture()
{
    std::vector<Pixel> texels(256);
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            const bool core = x >= 4 && x < 12 && y >= 4 && y < 12;
            texels[y * 16 + x] = core ? c_green : Pixel({255, 0, 0, 128});
        }
    }
    auto* texture = new TestTexture(16, 16, texels, 1);
    for (int y = 0; y <= 4; ++y)
    {
        for (int x = 0; x <= 4; ++x)
            texture->m_meshPoints.emplace_back(x * 0.25f, y * 0.25f);
    }
    std::vector<uint16_t> ring;
    std::vector<uint16_t> core;
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const uint16_t p = static_cast<uint16_t>(y * 5 + x);
            const uint16_t cell[6] = {p,
                                      static_cast<uint16_t>(p + 1),
                                      static_cast<uint16_t>(p + 5),
                                      static_cast<uint16_t>(p + 1),
                                      static_cast<uint16_t>(p + 6),
                                      static_cast<uint16_t>(p + 5)};
            std::vector<uint16_t>& part = (x == 1 || x == 2) && (y == 1 || y == 2) ? core : ring;
            part.insert(part.end(), cell, cell + 6);
        }
    }
    texture->m_meshIndices = ring;
    texture->m_meshIndices.insert(texture->m_meshIndices.end(), core.begin(), core.end());
    texture->m_meshSplitCount = static_cast<uint32_t>(ring.size());
    return SmartPtr<Texture2D>(texture);
}

TEST_F(Simple2DDrawing, TextureMeshSpritesSplitIntoBlendedAndOpaquePartsAndClipToTheirWindow)
{
    const SmartPtr<Texture2D> ring = RingTexture();
    const SmartPtr<Texture2D> blue = Solid(c_blue, 0);
    StartFrame();
    Sprite(blue, 32, 32, 64, 64);                                     // backdrop, order 1
    Sprite(ring, 16, 48, 28, 28);                                     // whole: two entries, order 2
    Sprite(ring, 48, 48, 28, 28, 0, 0.5f, 1.0f, 0.0f, 1.0f);          // right half only, order 3
    Sprite(ring, 16, 16, 28, 28, 90.0f, 0.25f, 0.75f, 0.25f, 0.75f);  // the core alone, turned
    Sprite(ring, 48, 16, 28, 28, 0, 0, 1, 0, 1, Colour(0x80FFFFFFu)); // translucent: one entry, whole
    const Simple2DSystem::TransformGroup& group = System()->m_groups[0];
    // The backdrop plus the opaque parts of the three opaque-coloured meshes; four blended entries.
    ASSERT_EQ(group.m_opaque.m_count, 4);
    ASSERT_EQ(group.m_nonOpaque.m_count, 4);
    for (int i = 1; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const Simple2DSystem::DrawCache& opaque = group.m_opaque.m_entries[i];
        const Simple2DSystem::DrawCache& blended = group.m_nonOpaque.m_entries[i - 1];
        EXPECT_EQ(opaque.m_kind, Simple2DSystem::DRAWCACHE_TEXTURE_MESH);
        EXPECT_EQ(opaque.m_payload, blended.m_payload);
        EXPECT_EQ(opaque.m_order, blended.m_order);
        EXPECT_EQ(opaque.m_alphaBlend, 0);
    }
    EXPECT_EQ(group.m_nonOpaque.m_entries[3].m_meshPart, Simple2DSystem::MESHPART_WHOLE);
    ResetCounts();
    System()->_EndFrame(true, Plinth::DepthRange::Full);

    const Pixel halfRedOverBlue = {128, 0, 127, 255};
    // Whole: ring blended over the backdrop, core opaque; outside the mesh's square nothing.
    EXPECT_PIXEL(4, 48, halfRedOverBlue);
    EXPECT_PIXEL(16, 48, c_green);
    EXPECT_PIXEL(16, 62, c_blue);
    // Right half: the window's left edge is the texture's middle, so the core starts at the centre.
    EXPECT_PIXEL(40, 48, c_green);
    EXPECT_PIXEL(58, 48, halfRedOverBlue);
    EXPECT_PIXEL(30, 48, c_blue);
    // The core window fills the whole sprite with green.
    EXPECT_PIXEL(4, 4, c_green);
    EXPECT_PIXEL(28, 28, c_green);
    // Translucent: the core too is blended at half.
    EXPECT_PIXEL(48, 16, Pixel({0, 128, 127, 255}));
    EXPECT_EQ(CompareWithGolden(__FILE__, "simple2d_texture_mesh", c_check), "");
    // The backdrop, three opaque parts, the blended parts of the whole and the right half (the core
    // window holds no blended triangle, so it has nothing to draw there), and the translucent mesh.
    EXPECT_EQ(g_drawCalls, 7u);

    // With meshes disabled the same sprite is a plain quad.
    Simple2DSystem::debug_DisableTextureMesh = true;
    StartFrame();
    Sprite(ring, 16, 48, 28, 28);
    EXPECT_EQ(System()->m_groups[0].m_nonOpaque.m_entries[0].m_kind, Simple2DSystem::DRAWCACHE_QUAD);
    EXPECT_EQ(System()->m_groups[0].m_opaque.m_count, 0);
    System()->_EndFrame(true, Plinth::DepthRange::Full);
}

TEST_F(Simple2DDrawing, AMeshWhoseIndicesPassItsPointsIsNotDrawn)
{
    Display()->SetDepthBuffer(false);
    auto* broken = new TestTexture(1, 1, {c_green}, 0);
    broken->m_meshPoints = {{0, 0}, {1, 0}, {0, 1}};
    broken->m_meshIndices = {0, 1, 2, 0, 2, 60000};
    const SmartPtr<Texture2D> texture(broken);
    StartFrame();
    Sprite(texture, 32, 32, 64, 64);
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    EXPECT_EQ(g_drawCalls, 0u);
    EXPECT_PIXEL(32, 32, c_black);
}

// A page of a real atlas: its triangles are blended and drawn with the page's texture, here grey at
// half alpha (the same bytes in every channel order), over the black frame.
TEST_F(Simple2DDrawing, TrianglesOfAnAtlasPageDrawWithThePageTexture)
{
    Display()->SetDepthBuffer(false);
    Plinth::CriticalSection lock;
    Plinth::TextureAtlasPage page(2, 2, lock, Plinth::TextureAtlasTextureMode_ABGR8888, nullptr);
    ASSERT_TRUE(page.CheckOrCreateSource());
    uint8_t* pixels = page.BeginUpdate();
    ASSERT_NE(pixels, nullptr);
    std::fill(pixels, pixels + 2 * 2 * 4, uint8_t(128));
    page.EndUpdate();
    page.BuildPendingTextures();
    ASSERT_TRUE(page.GetTexture());

    QUADCUSTOMVERTEX strip[4] = {};
    const float corners[4][2] = {{-1, -1}, {-1, 0}, {0, -1}, {0, 0}};
    for (int i = 0; i < 4; ++i)
    {
        strip[i].x = corners[i][0];
        strip[i].y = corners[i][1];
        strip[i].u = corners[i][0] + 1;
        strip[i].v = corners[i][1] + 1;
        strip[i].r = strip[i].g = strip[i].b = strip[i].a = 255.0f;
    }
    System()->_StartFrame();
    System()->m_currentGroup = 0;
    Plinth::Mesh::DrawTris(strip, 4, Plinth::IIndexBufferDefinition::PT_TRIANGLESTRIP, &page, false, nullptr);
    ASSERT_EQ(System()->m_groups[0].m_nonOpaque.m_count, 1);
    ResetCounts();
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    EXPECT_EQ(g_drawCalls, 1u);
    EXPECT_PIXEL(16, 16, Pixel({64, 64, 64, 255}));
    EXPECT_PIXEL(48, 48, c_black);
}

void CallbackDrawsYellow(void* argument)
{
    int* calls = static_cast<int*>(argument);
    ++*calls;
    // Draws over everything, through matrices of its own.
    MatrixManager::m_instance.m_projectionStack.Set(_Matrix44<float>::Scaling(0.5f, 0.5f, 1.0f));
    MatrixManager::m_instance.m_viewStack.Set(_Matrix44<float>::Identity);
    MatrixManager::m_instance._UploadCurrentMatrices(false);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 8);
    glClearColor(1, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(Simple2DDrawing, CallbacksRunInTheirPlaceAndTheRendererRestoresItsStateAfterThem)
{
    Display()->SetDepthBuffer(false);
    const SmartPtr<Texture2D> red = Solid(c_red, 1);
    const SmartPtr<Texture2D> green = Solid(c_green, 1);
    int calls = 0;
    StartFrame();
    Sprite(red, 4, 4, 8, 8);
    System()->_DrawCallback(Plinth::Delegate<void(void*)>(&CallbackDrawsYellow), &calls);
    Sprite(green, 32, 32, 8, 8);
    EXPECT_EQ(calls, 0);
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    EXPECT_EQ(calls, 1);
    // The callback drew over the red sprite queued before it; the green one after it is drawn in the
    // group's own matrices again.
    EXPECT_PIXEL(4, 4, c_yellow);
    EXPECT_PIXEL(32, 32, c_green);
    const auto* redTexture = static_cast<const TestTexture*>(red.GetPtr());
    EXPECT_EQ(redTexture->m_unsets, 1);
    EXPECT_TRUE(redTexture->m_lastRestore);
}

TEST_F(Simple2DDrawing, TheGameSizesGiveThreeGroupsAndPoolsOf5000)
{
    Init({2000, 2000});
    EXPECT_EQ(System()->m_groupCount, 3);
    EXPECT_EQ(System()->m_groups[0].m_capacity, 2000);
    EXPECT_EQ(System()->m_groups[1].m_capacity, 2000);
    EXPECT_EQ(System()->m_groups[2].m_capacity, 1000);
    EXPECT_EQ(System()->m_quadPoolCapacity, 5000);
    EXPECT_EQ(System()->m_triPoolCapacity, 5000);
    for (int count : {0, -3})
    {
        System()->_Init(count, nullptr);
        EXPECT_EQ(System()->m_groupCount, 3);
        EXPECT_EQ(System()->m_quadPoolCapacity, 3000);
    }
    // The default group shows 480 x 320 units centred on the origin.
    Display()->SetDepthBuffer(false);
    const SmartPtr<Texture2D> green = Solid(c_green, 0);
    System()->_StartFrame();
    System()->m_currentGroup = 2;
    Sprite(green, 120, -80, 240, 160);
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    EXPECT_PIXEL(48, 16, c_green);
    EXPECT_PIXEL(33, 1, c_green);
    EXPECT_PIXEL(30, 16, c_black);
    EXPECT_PIXEL(48, 34, c_black);
}

// Consecutive quads share one draw only while texture, colour, blend and kind stay the same; each
// sprite still lands where it was queued.
TEST_F(Simple2DDrawing, QuadRunsEndWhereTheirStateChanges)
{
    Display()->SetDepthBuffer(false);
    const SmartPtr<Texture2D> red = Solid(c_red, 0);
    const SmartPtr<Texture2D> green = Solid(c_green, 0);
    const QUADCUSTOMVERTEX vertices[3] = {};
    Init({16});
    StartFrame();
    for (int i = 0; i < 3; ++i)
        Sprite(red, 4.0f + i * 8, 4, 4, 4);                                 // one run
    Sprite(red, 28, 4, 4, 4, 0, 0, 1, 0, 1, Colour(0xFF0000FFu));             // another colour
    Sprite(green, 36, 4, 4, 4);                                              // another texture
    System()->_QueueTriangles(vertices, 3, 3, false, SmartPtr<Texture2D>()); // another kind
    Sprite(green, 44, 4, 4, 4);                                              // a new run after it
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    EXPECT_EQ(g_drawCalls, 5u);
    EXPECT_PIXEL(4, 4, c_red);
    EXPECT_PIXEL(20, 4, c_red);
    EXPECT_PIXEL(36, 4, c_green);
    EXPECT_PIXEL(44, 4, c_green);
    EXPECT_PIXEL(12 + 4, 4, c_black);
}

// Quads reaching past the viewport are drawn through a wider one with the scissor at the real one.
// Whatever the viewport and scissor, the frame shows what the viewport alone would let through,
// and both, with the projection, are as they were once the frame is drawn.
TEST_F(Simple2DDrawing, QuadsPastTheViewportEdgesShowOnlyInsideItAndLeaveTheViewportAsItWas)
{
    Display()->SetDepthBuffer(false);
    const SmartPtr<Texture2D> red = Solid(c_red, 0);
    struct Case
    {
        const char* what;
        GLint viewport[4];
        bool scissor;
        GLint scissorBox[4];
        bool widened;
    };
    const Case cases[] = {
        {"the whole frame", {0, 0, 64, 64}, false, {0, 0, 64, 64}, true},
        {"a part of the frame", {16, 8, 32, 48}, false, {0, 0, 64, 64}, true},
        {"a scissor already set", {0, 0, 64, 64}, true, {4, 30, 40, 30}, true},
        {"an odd width is drawn without widening", {0, 0, 62, 63}, false, {0, 0, 64, 64}, false},
    };
    // The group's units run 0 to 64 across the viewport; each sprite straddles one edge or corner.
    struct Square
    {
        float x, y, half;
    };
    const Square squares[] = {{0, 32, 8}, {64, 32, 8}, {32, 0, 8}, {32, 64, 8}, {64, 64, 12}, {32, 32, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(c.scissorBox[0], c.scissorBox[1], c.scissorBox[2], c.scissorBox[3]);
        if (c.scissor)
            glEnable(GL_SCISSOR_TEST);
        for (int pass = 0; pass < 2; ++pass)
        {
            // The last square covers the viewport, so the first pass leaves it all red; the second
            // keeps to the edges.
            StartFrame();
            for (const Square& q : squares)
            {
                if (pass == 0 || q.half < 50)
                    Sprite(red, q.x, q.y, q.half * 2, q.half * 2);
            }
            System()->_EndFrame(true, Plinth::DepthRange::Full);
            EXPECT_EQ(Plinth::GL::GetCallCount(Plinth::GL::Entry::Scissor), c.widened ? 2u : 0u);

            GLint viewport[4] = {};
            glGetIntegerv(GL_VIEWPORT, viewport);
            GLint box[4] = {};
            glGetIntegerv(GL_SCISSOR_BOX, box);
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ(viewport[i], c.viewport[i]);
                EXPECT_EQ(box[i], c.scissorBox[i]);
            }
            EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE, c.scissor);
            EXPECT_TRUE(MatrixManager::m_instance.m_projectionStack.GetCurrent().Equals(PixelMatrix()));
            if (pass == 1)
                break;
            glDisable(GL_SCISSOR_TEST);
            std::vector<uint8_t> frame(c_side * c_side * 4);
            glReadPixels(0, 0, c_side, c_side, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
            int wrong = 0;
            for (int y = 0; y < c_side; ++y)
            {
                for (int x = 0; x < c_side; ++x)
                {
                    bool inside = x >= c.viewport[0] && x < c.viewport[0] + c.viewport[2] && y >= c.viewport[1] &&
                                  y < c.viewport[1] + c.viewport[3];
                    if (c.scissor)
                        inside = inside && x >= c.scissorBox[0] && x < c.scissorBox[0] + c.scissorBox[2] &&
                                 y >= c.scissorBox[1] && y < c.scissorBox[1] + c.scissorBox[3];
                    const uint8_t* p = &frame[static_cast<size_t>(y * c_side + x) * 4];
                    wrong += (p[0] == 255 && p[1] == 0) != inside;
                }
            }
            EXPECT_EQ(wrong, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            if (c.scissor)
                glEnable(GL_SCISSOR_TEST);
        }
        // What shows of the edge squares, just inside the viewport's corners and edges.
        const int left = c.viewport[0];
        const int bottom = c.viewport[1];
        const int right = left + c.viewport[2] - 1;
        const int top = bottom + c.viewport[3] - 1;
        const int middleX = left + c.viewport[2] / 2;
        const int middleY = bottom + c.viewport[3] / 2;
        glDisable(GL_SCISSOR_TEST);
        if (!c.scissor)
        {
            EXPECT_PIXEL(left, middleY, c_red);
            EXPECT_PIXEL(right, middleY, c_red);
            EXPECT_PIXEL(middleX, bottom, c_red);
            EXPECT_PIXEL(right, top, c_red);
            EXPECT_PIXEL(middleX, middleY, c_black);
            // The inner sides of the left and bottom squares, 8 units in: where the pixels land.
            const int inX = left + static_cast<int>(std::ceil(8.0f * c.viewport[2] / c_side - 0.5f));
            const int inY = bottom + static_cast<int>(std::ceil(8.0f * c.viewport[3] / c_side - 0.5f));
            EXPECT_PIXEL(inX - 1, middleY, c_red);
            EXPECT_PIXEL(inX, middleY, c_black);
            EXPECT_PIXEL(middleX, inY - 1, c_red);
            EXPECT_PIXEL(middleX, inY, c_black);
        }
        else
        {
            // The scissor takes in the left edge's square and the middle, not the right edge.
            EXPECT_PIXEL(4, 32, c_red);
            EXPECT_PIXEL(3, 32, c_black);
            EXPECT_PIXEL(20, 40, c_black);
        }
        if (left > 0)
            EXPECT_PIXEL(left - 1, middleY, c_black);
        if (bottom > 0)
            EXPECT_PIXEL(middleX, bottom - 1, c_black);
        if (right + 1 < c_side)
            EXPECT_PIXEL(right + 1, middleY, c_black);
        if (top + 1 < c_side)
            EXPECT_PIXEL(right + 1, top + 1, c_black);
    }
    glViewport(0, 0, c_side, c_side);
    glScissor(0, 0, c_side, c_side);
}

// The lists hold their capacity and the pools their total; what comes after is dropped and counted,
// never written past the arrays (the sanitizer build checks the latter).
TEST_F(Simple2DDrawing, FullListsAndPoolsDropFurtherEntriesAndCountThem)
{
    Display()->SetDepthBuffer(false);
    Init({3});
    const SmartPtr<Texture2D> red = Solid(c_red, 0);
    const QUADCUSTOMVERTEX vertices[3] = {};
    StartFrame();
    for (int i = 0; i < 5; ++i)
        Sprite(red, 4.0f + i * 8, 4, 4, 4);
    for (int i = 0; i < 5; ++i)
        System()->_QueueTriangles(vertices, 3, 3, true, SmartPtr<Texture2D>());
    EXPECT_EQ(System()->m_groups[0].m_opaque.m_count, 3);
    EXPECT_EQ(System()->m_groups[0].m_nonOpaque.m_count, 3);
    EXPECT_EQ(System()->GetDroppedCount(), 4);
    // A group index past the groups drops too.
    System()->m_currentGroup = 9;
    Sprite(red, 4, 4, 4, 4);
    System()->_QueueTriangles(vertices, 3, 3, false, SmartPtr<Texture2D>());
    EXPECT_EQ(System()->GetDroppedCount(), 6);
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    // The three kept sprites share their state and go in one call; the three triangle lists in one each.
    EXPECT_EQ(g_drawCalls, 4u);
    EXPECT_PIXEL(20, 4, c_red);
    EXPECT_PIXEL(28, 4, c_black);

    // The default group's lists hold 1000 each, more than the pools' 1003 records together.
    System()->_StartFrame();
    System()->m_currentGroup = 1;
    for (int i = 0; i < 1000; ++i)
    {
        Sprite(red, 0, 0, 1, 1);
        Sprite(red, 0, 0, 1, 1, 0, 0, 1, 0, 1, Colour(0x80FFFFFFu));
    }
    EXPECT_EQ(System()->m_quadPoolUsed, 1003);
    EXPECT_EQ(System()->GetDroppedCount(), 997);
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    System()->_StartFrame();
    EXPECT_EQ(System()->GetDroppedCount(), 0);
    System()->_EndFrame(true, Plinth::DepthRange::Full);

    // A blended mesh sprite whose opaque copy finds the opaque list full draws its whole mesh alone.
    const SmartPtr<Texture2D> ring = RingTexture();
    StartFrame();
    for (int i = 0; i < 3; ++i)
        Sprite(red, 60, 60, 1, 1);
    Sprite(ring, 32, 32, 32, 32);
    EXPECT_EQ(System()->m_groups[0].m_nonOpaque.m_entries[0].m_meshPart, Simple2DSystem::MESHPART_WHOLE);
    EXPECT_EQ(System()->GetDroppedCount(), 0);
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    EXPECT_PIXEL(32, 32, c_green);
    EXPECT_PIXEL(20, 32, Pixel({128, 0, 0, 255}));
}
// A sprite of a scene drawn both ways below.
struct Placed
{
    const SmartPtr<Texture2D>* texture;
    float x;
    float y;
    float size;
    uint32_t colour;
};

void DrawPlaced(const Placed& p)
{
    Sprite(*p.texture, p.x, p.y, p.size, p.size, 0, 0, 1, 0, 1, Colour(p.colour));
}

// The scene one sprite per frame, where nothing can be regrouped: the frame the whole scene in one
// frame must equal.
std::vector<uint8_t> DrawOneByOne(const std::vector<Placed>& scene)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const Placed& p : scene)
    {
        System()->_StartFrame();
        System()->m_groups[0].m_matrix = PixelMatrix();
        System()->m_currentGroup = 0;
        DrawPlaced(p);
        System()->_EndFrame(true, Plinth::DepthRange::Full);
    }
    return Plinth::Testing::ReadFrame(c_side, c_side);
}

constexpr Plinth::Testing::FrameCheck c_exact{.width = c_side, .height = c_side, .tolerance = 0};

// Textures taking turns, half transparent. Along the top row the sprites keep apart, so each
// texture's are drawn together; along the bottom row each overlaps the next, and drawing them out
// of turn would put red over green where green belongs over red.
TEST_F(Simple2DDrawing, InterleavedTexturesMergeOnlyWhereNothingBetweenOverlaps)
{
    Display()->SetDepthBuffer(false);
    const SmartPtr<Texture2D> red = Solid(c_red, 1);
    const SmartPtr<Texture2D> green = Solid(c_green, 1);
    const uint32_t half = 0x80FFFFFFu;
    const std::vector<Placed> scene = {
        {&red, 8, 48, 12, half},  {&green, 24, 48, 12, half}, {&red, 40, 48, 12, half},
        {&green, 56, 48, 12, half}, {&red, 12, 16, 12, half},  {&green, 20, 16, 12, half},
        {&red, 28, 16, 12, half}, {&green, 36, 16, 12, half},
    };
    const std::vector<uint8_t> reference = DrawOneByOne(scene);
    for (const bool split : {true, false})
    {
        SCOPED_TRACE(split ? "split" : "merged");
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        StartFrame();
        for (const Placed& p : scene)
            DrawPlaced(p);
        System()->_EndFrame(split, Plinth::DepthRange::Full);
        EXPECT_EQ(Plinth::Testing::CompareFrame(reference, "simple2d_interleaved", c_exact), "");
        // The top row in two draws, which the first two sprites of the bottom row join (nothing drawn
        // between reaches them); the last two each follow a sprite they overlap.
        EXPECT_EQ(g_drawCalls, 4u);
    }
    EXPECT_PIXEL(17, 16, Pixel({64, 128, 0, 255})); // green over red
    EXPECT_PIXEL(25, 16, Pixel({128, 64, 0, 255})); // red over green
    EXPECT_EQ(CompareWithGolden(__FILE__, "simple2d_interleaved", c_check), "");
}

// With the depth test on, the nearer of two opaque sprites shows whichever is drawn first, so
// interleaved opaque sprites merge even where they overlap; a blended one among them still goes over
// what lies behind it and under what lies in front.
TEST_F(Simple2DDrawing, UnderTheDepthTestOverlappingOpaqueSpritesMergeAcrossTextures)
{
    const SmartPtr<Texture2D> red = Solid(c_red, 0);
    const SmartPtr<Texture2D> green = Solid(c_green, 0);
    const SmartPtr<Texture2D> white = Solid({255, 255, 255, 255}, 0);
    std::vector<Placed> scene;
    for (int i = 0; i < 8; ++i)
        scene.push_back({i % 2 == 0 ? &red : &green, 8.0f + i * 6, 8.0f + i * 6, 14, 0xFFFFFFFFu});
    scene.insert(scene.begin() + 4, Placed{&white, 32, 32, 40, 0x80FFFFFFu});
    const std::vector<uint8_t> reference = DrawOneByOne(scene);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    StartFrame();
    for (const Placed& p : scene)
        DrawPlaced(p);
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    EXPECT_EQ(Plinth::Testing::CompareFrame(reference, "simple2d_depth_merge", c_exact), "");
    // Red and green opaque, then the blended one.
    EXPECT_EQ(g_drawCalls, 3u);

    // Entries of equal order lie at the same depth, where the one drawn last wins: the opaque pass
    // draws the earlier queued one last, and regrouping must not change that.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    StartFrame();
    Sprite(red, 20, 32, 16, 16, 0, 0, 1, 0, 1, c_white, Simple2DSystem::ALPHA_AUTOMATIC, 1); // order 2
    Sprite(green, 28, 32, 16, 16);                                                            // order 2
    Sprite(red, 52, 52, 8, 8);                                                                // apart
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    EXPECT_PIXEL(24, 32, c_red);
    EXPECT_PIXEL(34, 32, c_green);
    EXPECT_PIXEL(52, 52, c_red);
}
} // namespace

// A load-time warm-up draw must reach the driver in each blend the sprites use, yet change neither
// the picture nor what the display and the matrices hold for the draws that follow.
// A frame of one sprite of the texture, read back: what a warm-up must leave as it was.
std::vector<uint8_t> DrawOneSpriteAndRead(const SmartPtr<Texture2D>& texture)
{
    Display()->SetDepthBuffer(false);
    System()->_StartFrame();
    System()->m_groups[0].m_matrix = PixelMatrix();
    System()->m_currentGroup = 0;
    Sprite(texture, 16, 16, 24, 24);
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    std::vector<uint8_t> pixels(c_side * c_side * 4);
    glReadPixels(0, 0, c_side, c_side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST_F(Simple2DDrawing, AWarmUpDrawLeavesThePictureAndTheDisplayStateAsTheyWere)
{
    const SmartPtr<Texture2D> red = Solid(c_red, 0);
    const SmartPtr<Texture2D> white = Solid(Pixel{255, 255, 255, 255}, 1);
    const std::vector<uint8_t> before = DrawOneSpriteAndRead(red);

    Display()->SetDepthBuffer(true);
    Display()->SetAlphaBlend(false);
    Display()->SetSrcDestBlend(DisplayManager::BLEND_ONE, DisplayManager::BLEND_ZERO);
    Display()->SetDrawColour(Colour(0xFF336699u));
    const _Matrix44<float> projection = MatrixManager::m_instance.m_projectionStack.GetCurrent();
    const int blends[][2] = {{DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA},
                             {DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_ONE},
                             {DisplayManager::BLEND_ONE, DisplayManager::BLEND_INV_SRC_ALPHA},
                             {DisplayManager::BLEND_ONE, DisplayManager::BLEND_ONE}};
    ResetCounts();
    for (const auto& blend : blends)
    {
        System()->WarmUpDraw(red.GetPtr(), blend[0], blend[1]);
        System()->WarmUpDraw(white.GetPtr(), blend[0], blend[1]);
    }
    EXPECT_EQ(g_drawCalls, 8u);

    std::vector<uint8_t> after(c_side * c_side * 4);
    glReadPixels(0, 0, c_side, c_side, GL_RGBA, GL_UNSIGNED_BYTE, after.data());
    EXPECT_EQ(before, after);
    EXPECT_TRUE(Display()->GetDepthBuffer());
    EXPECT_FALSE(Display()->GetAlphaBlend());
    EXPECT_EQ(Display()->GetSrcBlend(), DisplayManager::BLEND_ONE);
    EXPECT_EQ(Display()->GetDestBlend(), DisplayManager::BLEND_ZERO);
    EXPECT_EQ(Display()->GetDrawColour().PlatformColour(), 0xFF336699u);
    EXPECT_TRUE(MatrixManager::m_instance.m_projectionStack.GetCurrent().Equals(projection));
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) != GL_FALSE, true);
}

// The warm-ups of the opaque sprites and of the batches' and meshes' layouts draw, each once, and
// leave the picture, the display's state and the bound buffers as they were.
TEST_F(Simple2DDrawing, TheOpaqueAndBatchWarmUpsLeaveThePictureAndTheStateAsTheyWere)
{
    const SmartPtr<Texture2D> red = Solid(c_red, 0);
    const std::vector<uint8_t> before = DrawOneSpriteAndRead(red);

    Display()->SetAlphaBlend(false);
    Display()->SetSrcDestBlend(DisplayManager::BLEND_ONE, DisplayManager::BLEND_ZERO);
    ResetCounts();
    System()->WarmUpOpaqueDraw(red.GetPtr());
    using DM = DisplayManager;
    for (const auto layout : {Simple2DSystem::WarmUpVertexBatch, Simple2DSystem::WarmUpTriangleCache,
                              Simple2DSystem::WarmUpMeshStream})
    {
        for (Texture2D* texture : {red.GetPtr(), static_cast<Texture2D*>(nullptr)})
        {
            System()->WarmUpBatchDraw(texture, layout, true, DM::BLEND_SRC_ALPHA, DM::BLEND_INV_SRC_ALPHA,
                                      DM::BLEND_SRC_ALPHA, DM::BLEND_ONE);
            System()->WarmUpBatchDraw(texture, layout, false, 0, 0, 0, 0);
        }
    }
    EXPECT_EQ(g_drawCalls, 13u);
    std::vector<uint8_t> after(c_side * c_side * 4);
    glReadPixels(0, 0, c_side, c_side, GL_RGBA, GL_UNSIGNED_BYTE, after.data());
    EXPECT_EQ(before, after);
    EXPECT_FALSE(Display()->GetAlphaBlend());
    EXPECT_EQ(Display()->GetSrcBlend(), DisplayManager::BLEND_ONE);
    GLint arrayBuffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    EXPECT_EQ(arrayBuffer, 0);
}

// What the warm-up drew is the record's warmed set; a later draw in a state it missed is kept once,
// and one it drew is not, whatever picture the texture holds, but not whatever GL samples it with.
TEST_F(Simple2DDrawing, TheDrawStateRecordKeepsWhatTheWarmUpMissed)
{
    Plinth::DrawStateRecord& record = Plinth::DrawStateRecord::Get();
    record.Clear();
    record.SetEnabled(true);
    const SmartPtr<Texture2D> red = Solid(c_red, 0);
    const SmartPtr<Texture2D> green = Solid(Pixel{0, 255, 0, 255}, 0);
    Display()->SetDepthBuffer(false);
    {
        const Plinth::DrawStateWarming warming;
        System()->WarmUpDraw(red.GetPtr(), DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA);
    }
    EXPECT_EQ(record.GetWarmedCount(), 1u);

    struct Case
    {
        const char* what;
        int src;
        int dest;
        size_t missed;
    };
    const Case cases[] = {
        {"the warmed state, another texture of the same kind", DisplayManager::BLEND_SRC_ALPHA,
         DisplayManager::BLEND_INV_SRC_ALPHA, 0},
        {"another blend", DisplayManager::BLEND_ONE, DisplayManager::BLEND_ONE, 1},
        {"that blend again", DisplayManager::BLEND_ONE, DisplayManager::BLEND_ONE, 1},
    };
    for (const Case& c : cases)
    {
        System()->WarmUpDraw(green.GetPtr(), c.src, c.dest);
        EXPECT_EQ(record.GetMissed().size(), c.missed) << c.what;
    }
    ASSERT_EQ(record.GetMissed().size(), 1u);
    EXPECT_FALSE(record.WasWarmed(record.GetMissed()[0]));

    // A filter set on the texture's name behind its object's back is what the driver samples with.
    const uint32_t kind = Plinth::DrawStateRecord::TextureKey(green.GetPtr());
    glBindTexture(GL_TEXTURE_2D, green->GetHandle());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_NE(Plinth::DrawStateRecord::TextureKey(green.GetPtr()), kind);
    System()->WarmUpDraw(green.GetPtr(), DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(record.GetMissed().size(), 2u);

    // Switched off, a draw keeps nothing, whatever it missed, and a warm-up records nothing.
    record.Clear();
    record.SetEnabled(false);
    {
        const Plinth::DrawStateWarming warming;
        System()->WarmUpDraw(red.GetPtr(), DisplayManager::BLEND_SRC_ALPHA,
                             DisplayManager::BLEND_INV_SRC_ALPHA);
    }
    System()->WarmUpDraw(red.GetPtr(), DisplayManager::BLEND_ONE, DisplayManager::BLEND_ONE);
    EXPECT_EQ(record.GetWarmedCount(), 0u);
    EXPECT_TRUE(record.GetMissed().empty());
    record.Clear();
}
