/*
 * Checks Mesh against a real headless GL context by reading back pixels, and against
 * Simple2DSystem by looking into its queued entries. The fixture prepares the content, the display
 * and a small 2D renderer, and each test then draws clip-space quads over a blue clear colour.
 * Tests open the 2D frame themselves with _StartFrame when they want queuing; without it, draws
 * happen at once. Counting textures show how often a texture was set and released, while the ring
 * index shows whether vertices were streamed. Since the current texture is a global raw pointer,
 * tests clear it before the texture it names goes away.
 */
#include "engine/render/mesh.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_memory.h"
#include "engine/platform/main_view.h"
#include "engine/render/counting_test_texture.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/draw_effect_container.h"
#include "engine/render/effect.h"
#include "engine/render/effect_property.h"
#include "engine/render/gl_calls.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/simple2d_system.h"
#include "engine/render/texture.h"
#include "engine/render/texture_atlas.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Plinth::DisplayManager;
using Plinth::Mesh;
using Plinth::Simple2DSystem;
using Plinth::SmartPtr;
using Plinth::Texture;
using PrimType = Plinth::IIndexBufferDefinition::PrimType;

constexpr int c_size = 32;

// A reference to the function itself, so each use is a call, Context(), and the whole suite shares
// one 32 by 32 target.
constexpr auto& Context = Plinth::Testing::SharedContext<c_size, c_size>;
using Plinth::Testing::BuiltContentFolder;
using Plinth::Testing::PixelAt;

// Textures of one colour, which count how they are bound and released.
using SolidTexture = Plinth::Testing::CountingTexture;

// Accepts null and then gives an empty pointer, which the tables below use for their untextured
// cases.
SmartPtr<Texture> AsTexture(SolidTexture* texture)
{
    return SmartPtr<Texture>(texture);
}

// The empty initialiser leaves the normal at zero, as no test here needs one.
QUADCUSTOMVERTEX Vertex(float x, float y, float z, float u, float v, const std::array<float, 4>& colour)
{
    QUADCUSTOMVERTEX vertex = {};
    vertex.x = x;
    vertex.y = y;
    vertex.z = z;
    vertex.r = colour[0];
    vertex.g = colour[1];
    vertex.b = colour[2];
    vertex.a = colour[3];
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// A strip over a rectangle of clip space (the matrices are identity).
std::array<QUADCUSTOMVERTEX, 4> Quad(float x0, float y0, float x1, float y1,
                                     const std::array<float, 4>& colour)
{
    // The order is left bottom, left top, right bottom, right top, so a strip makes triangles
    // 0-1-2 and 1-2-3. Drawing only the first three vertices gives the lower left half of the
    // rectangle.
    return {Vertex(x0, y0, 0.0f, 0.0f, 0.0f, colour), Vertex(x0, y1, 0.0f, 0.0f, 1.0f, colour),
            Vertex(x1, y0, 0.0f, 1.0f, 0.0f, colour), Vertex(x1, y1, 0.0f, 1.0f, 1.0f, colour)};
}

// Vertex colours are floats on a scale of 0 to 255, not 0 to 1.
const std::array<float, 4> c_white = {255.0f, 255.0f, 255.0f, 255.0f};
const std::array<float, 4> c_red = {255.0f, 0.0f, 0.0f, 255.0f};
const std::array<float, 4> c_green = {0.0f, 255.0f, 0.0f, 255.0f};

GLint BufferSize(GLuint buffer)
{
    // Starts at -1 so that a failed query cannot pass for a real size. The function leaves no
    // array buffer bound, as Mesh does after its own draws.
    GLint size = -1;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return size;
}

// A real page has no texture until its atlas builds one; the tests hand the renderer a solid texture
// for the one page they draw through the override hook instead.
const Plinth::TextureAtlasPage* s_hookedPage = nullptr;
SmartPtr<Texture> s_hookedPageTexture;

SmartPtr<Texture> AtlasPageTexture(const Plinth::TextureAtlasPage* page)
{
    // Any page other than the hooked one gets an empty texture.
    return page == s_hookedPage ? s_hookedPageTexture : SmartPtr<Texture>();
}

// Holds the page's stand-in texture for one test, also when an assertion leaves it early.
struct HookedPage
{
    HookedPage(const Plinth::TextureAtlasPage* page, const SmartPtr<Texture>& texture)
    {
        s_hookedPage = page;
        s_hookedPageTexture = texture;
    }
    ~HookedPage()
    {
        s_hookedPage = nullptr;
        // Drops the reference as well as the page, so the static does not keep a test's texture
        // alive after the test.
        s_hookedPageTexture = SmartPtr<Texture>();
    }
};

// Splits the preparation in two: content, display and atlas hook are set up once for the suite,
// while the 2D renderer, matrices and display state are renewed for each test so that no test
// depends on the one before.
class MeshDrawing : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        // Makes the thread that runs the tests count as the render thread, which Mesh requires for
        // its calls.
        Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();
        s_content = Plinth::Testing::MountBuiltContent(0xC0u);
        DisplayManager::GetInstance()->Init(nullptr, "", false);
        Plinth::SetTextureAtlasPageTextureHook(&AtlasPageTexture);
    }

    static void TearDownTestSuite()
    {
        // The hook points at a function of this suite and would otherwise stay in force for suites
        // that run later.
        Plinth::SetTextureAtlasPageTextureHook(nullptr);
        FileManager::GetInstance()->RemoveSystem(s_content);
    }

    void SetUp() override
    {
        // Program 0 is the one used for textured draws. DrawTris silently skips the draw when no
        // program is bound, so its absence is reported here rather than as wrong pixels.
        ASSERT_NE(Plinth::GLES2ShaderManager::GetInstance()->GetProgram(0), nullptr);
        // Two transform groups with room for 8 entries in a list; the test of full lists depends
        // on both numbers.
        const int sizes[2] = {8, 8};
        System()->_Init(2, sizes);
        // A draw without a texture takes whatever this names, so a leftover from another test
        // would change program and colour.
        Plinth::g_CurrentlySetOpenGLTexture = nullptr;
        MatrixManager::m_instance.Init();
        MatrixManager::m_instance._UploadCurrentMatrices(false);
        // Reads back as (0, 0, 255, 255), the blue that tests expect wherever nothing was drawn.
        Display()->SetClearColour(Colour(0xFF0000FFu));
        Display()->SetDepthBuffer(false);
        // With culling off, the winding of the quads has no influence on whether they show.
        Display()->SetCullMode(DisplayManager::CULL_NONE);
        // This is the display's frame, not the 2D renderer's: Simple2DSystem is still outside a
        // frame after it, so draws are immediate by default.
        Display()->BeginFrame();
    }

    void TearDown() override
    {
        Display()->EndFrame();
        Display()->SwapBuffers();
        System()->_Destroy();
        // Textures local to the test are already destroyed here, so the raw pointer must not be
        // carried into the next test.
        Plinth::g_CurrentlySetOpenGLTexture = nullptr;
    }

    static DisplayManager* Display() { return DisplayManager::GetInstance(); }
    static Simple2DSystem* System() { return Simple2DSystem::GetInstance(); }
    static Plinth::PROGRAM_INDEX BoundProgram()
    {
        return Plinth::GLES2ShaderManager::GetInstance()->GetBoundIndex();
    }

    static Plinth::FileSystem_Direct* s_content;
};

Plinth::FileSystem_Direct* MeshDrawing::s_content = nullptr;

TEST_F(MeshDrawing, OutsideAFrameTheProgramAndBlendFollowTheTextureThatEndsUpSet)
{
    struct Case
    {
        const char* name;
        bool giveTexture;
        bool presetTexture;
        uint32_t hasAlpha;
        bool forceAlpha;
        Plinth::PROGRAM_INDEX program;
        bool blend;
        // Centre pixel: the white quad modulated by the texture (green), or the vertex colour alone.
        std::array<uint8_t, 4> pixel;
    };
    // The green texel has alpha 255, so blending never changes the pixel in this table. That is
    // why the blend state is checked directly as well as the colour.
    const Case cases[] = {
        {"nothing set", false, false, 1, false, 2, true, {255, 255, 255, 255}},
        {"still set in GL, opaque", false, true, 0, false, 0, false, {0, 255, 0, 255}},
        {"still set in GL, with alpha", false, true, 1, false, 0, true, {0, 255, 0, 255}},
        {"given, opaque", true, false, 0, false, 0, false, {0, 255, 0, 255}},
        {"given, opaque, forced blend", true, false, 0, true, 0, true, {0, 255, 0, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Plinth::SmartPtr<SolidTexture> texture(new SolidTexture(1, 1, {{0, 255, 0, 255}}, c.hasAlpha));
        if (c.presetTexture)
            texture->Set();
        // Starts from the opposite blend state, so a match afterwards can only come from the draw
        // itself.
        Display()->SetAlphaBlend(!c.blend);
        const auto quad = Quad(-1, -1, 1, 1, c_white);
        Mesh::DrawTriStrip(quad.data(), 4, c.forceAlpha, nullptr,
                           c.giveTexture ? AsTexture(texture.GetPtr()) : SmartPtr<Texture>());
        EXPECT_EQ(BoundProgram(), c.program);
        EXPECT_EQ(Display()->GetAlphaBlend(), c.blend);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blend);
        EXPECT_EQ(PixelAt(c_size / 2, c_size / 2), c.pixel);
        // A given texture is set once and released for restoring; one that was only found set stays.
        EXPECT_EQ(texture->m_sets, c.giveTexture || c.presetTexture ? 1 : 0);
        EXPECT_EQ(texture->m_unsets, c.giveTexture ? 1 : 0);
        if (c.giveTexture)
        {
            EXPECT_TRUE(texture->m_lastRestore);
        }
        // Must happen before texture leaves scope at the end of the pass, and it lets the next
        // case begin with nothing set.
        Plinth::g_CurrentlySetOpenGLTexture = nullptr;
    }
}

TEST_F(MeshDrawing, ImmediateDrawsFillTheFrameAndLeaveNoBufferBound)
{
    const auto quad = Quad(-1, -1, 1, 1, c_red);
    Mesh::DrawTriStrip(quad.data(), 4, false, nullptr, SmartPtr<Texture>());
    // A start value of -1 keeps a query that writes nothing from looking like an unbound buffer.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(Context().CheckEveryPixel(255, 0, 0, 255, "mesh_immediate"), "");
}

TEST_F(MeshDrawing, ATextureThatIsNotAPlain2DTextureDrawsUntextured)
{
    Plinth::SmartPtr<SolidTexture> cube(new SolidTexture(1, 1, {{0, 255, 0, 255}}, 0));
    // Only the type tag changes; the object is still a 2D texture underneath. Mesh must therefore
    // decide by the tag, and the green texel would show up if it did not.
    cube->m_dataInfo.m_textureType = Plinth::TextureInfo::TEXTURE_TYPE_CUBE;
    const auto quad = Quad(-1, -1, 1, 1, c_red);
    Mesh::DrawTriStrip(quad.data(), 4, false, nullptr, AsTexture(cube.GetPtr()));
    EXPECT_EQ(cube->m_sets, 0);
    EXPECT_EQ(BoundProgram(), 2);
    EXPECT_EQ(Context().CheckEveryPixel(255, 0, 0, 255, "mesh_cube_untextured"), "");

    // Inside a frame it is queued as no texture.
    System()->_StartFrame();
    Mesh::DrawTriStrip(quad.data(), 4, false, nullptr, AsTexture(cube.GetPtr()));
    ASSERT_EQ(System()->m_groups[0].m_opaque.m_count, 1);
    EXPECT_FALSE(System()->m_groups[0].m_opaque.m_entries[0].m_texture);
    System()->_EndFrame(true, Plinth::DepthRange::Full);
}

TEST_F(MeshDrawing, TheRingOf50BuffersIsReusedFromTheFirstAtThe51stDraw)
{
    const auto quad = Quad(-1, -1, 1, 1, c_red);
    // One draw is needed first, because the ring is generated on use and its index means nothing
    // before that.
    Mesh::DrawTriStrip(quad.data(), 3, false, nullptr, SmartPtr<Texture>());
    ASSERT_TRUE(Mesh::s_vertexBuffersGenerated);
    // Line up the ring on its first buffer.
    while (Mesh::s_currentVertexBuffer != 0)
        Mesh::DrawTriStrip(quad.data(), 3, false, nullptr, SmartPtr<Texture>());
    const GLuint first = Mesh::s_vertexBuffers[0];
    for (int i = 0; i < Mesh::c_ringSize; ++i)
    {
        EXPECT_EQ(Mesh::s_currentVertexBuffer, i);
        Mesh::DrawTriStrip(quad.data(), 3, false, nullptr, SmartPtr<Texture>());
    }
    EXPECT_EQ(Mesh::s_currentVertexBuffer, 0);
    // Three vertices of 48 bytes make 144. The next draw uses four, 192 bytes, so that the reuse
    // of the first buffer is visible in its size.
    EXPECT_EQ(BufferSize(first), 3 * 48);
    Mesh::DrawTriStrip(quad.data(), 4, false, nullptr, SmartPtr<Texture>());
    EXPECT_EQ(BufferSize(first), 4 * 48) << "the 51st draw streams into the first buffer again";
    // The second buffer still has its old size, which shows that the 51st draw touched only the
    // first.
    EXPECT_EQ(BufferSize(Mesh::s_vertexBuffers[1]), 3 * 48);
    EXPECT_EQ(Mesh::s_currentVertexBuffer, 1);

    // A lost device forgets the ring; the next draw makes a new one.
    Mesh::s_deviceResource.DeviceLost(Display());
    Mesh::DrawTriStrip(quad.data(), 4, false, nullptr, SmartPtr<Texture>());
    EXPECT_TRUE(Mesh::s_vertexBuffersGenerated);
    // The index was 1 when the device was lost and is 2 after this draw, so slot 1 is the one
    // examined. glIsBuffer is true only for a name that has been bound, hence the slot just used
    // and not any other.
    EXPECT_EQ(glIsBuffer(Mesh::s_vertexBuffers[Mesh::s_currentVertexBuffer - 1]), GL_TRUE);
}

TEST_F(MeshDrawing, PrimitiveTypesMapToGLAndUnknownOnesDrawNothing)
{
    const std::pair<int, GLenum> table[] = {
        {1, GL_LINES}, {2, GL_LINE_STRIP}, {3, GL_TRIANGLES}, {4, GL_TRIANGLE_STRIP}, {5, GL_TRIANGLE_FAN}};
    for (const auto& [type, gl] : table)
        EXPECT_EQ(Mesh::GetGLPrimitive(type), gl) << type;

    const auto quad = Quad(-1, -1, 1, 1, c_red);
    // The values 0 and 6 lie directly outside the valid range of 1 to 5. Type 0 matters most,
    // since GL would accept it as GL_POINTS.
    for (int type : {0, 6, -1})
    {
        SCOPED_TRACE(type);
        const int32_t ring = Mesh::s_currentVertexBuffer;
        Mesh::DrawTris(quad.data(), 4, static_cast<PrimType>(type), false, nullptr, SmartPtr<Texture>());
        // The ring moves on with every streamed draw, so an unchanged index means no vertices
        // reached GL.
        EXPECT_EQ(Mesh::s_currentVertexBuffer, ring);
    }
    // A null vertex array or an empty count streams nothing either.
    const int32_t ring = Mesh::s_currentVertexBuffer;
    Mesh::DrawTriStrip(nullptr, 4, false, nullptr, SmartPtr<Texture>());
    Mesh::DrawTriStrip(quad.data(), 0, false, nullptr, SmartPtr<Texture>());
    Mesh::DrawTriStrip(quad.data(), -4, false, nullptr, SmartPtr<Texture>());
    EXPECT_EQ(Mesh::s_currentVertexBuffer, ring);
    // The clear colour must have survived all the calls above.
    EXPECT_EQ(Context().CheckEveryPixel(0, 0, 255, 255, "mesh_nothing_drawn"), "");
}

TEST_F(MeshDrawing, InsideAFrameDrawsAreQueuedWithoutGLWorkAndDrawnAtTheFrameEnd)
{
    Plinth::SmartPtr<SolidTexture> opaque(new SolidTexture(1, 1, {{0, 255, 0, 255}}, 0));
    Plinth::SmartPtr<SolidTexture> alpha(new SolidTexture(1, 1, {{0, 255, 0, 255}}, 1));
    const auto quad = Quad(-1, -1, 1, 1, c_white);

    System()->_StartFrame();
    // Taken after _StartFrame, so the later comparison covers the queuing calls alone.
    const uint64_t callsBefore = Plinth::GL::GetTotalCallCount();
    const int32_t ring = Mesh::s_currentVertexBuffer;

    struct Case
    {
        const char* name;
        Plinth::SmartPtr<SolidTexture> texture;
        bool forceAlpha;
        bool nonOpaque;
    };
    // An entry without a texture goes to the opaque list, although the same draw outside a frame
    // would be blended. Otherwise a texture with alpha or a forced blend decides for the other
    // list.
    const Case cases[] = {
        {"no texture", Plinth::SmartPtr<SolidTexture>(), false, false},
        {"opaque texture", opaque, false, false},
        {"texture with alpha", alpha, false, true},
        {"forced blend", opaque, true, true},
    };
    // Order numbers start at 1 and run on across both lists, so the third case gets 3 although it
    // is the first entry of the non-opaque list.
    uint32_t order = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Simple2DSystem::TransformGroup& group = System()->m_groups[0];
        const int32_t opaqueBefore = group.m_opaque.m_count;
        const int32_t nonOpaqueBefore = group.m_nonOpaque.m_count;
        Mesh::DrawTriStrip(quad.data(), 4, c.forceAlpha, nullptr, AsTexture(c.texture.GetPtr()));
        const Simple2DSystem::DrawCacheList& list = c.nonOpaque ? group.m_nonOpaque : group.m_opaque;
        ASSERT_EQ(group.m_opaque.m_count, opaqueBefore + (c.nonOpaque ? 0 : 1));
        ASSERT_EQ(group.m_nonOpaque.m_count, nonOpaqueBefore + (c.nonOpaque ? 1 : 0));
        // New entries are appended, so the last one belongs to the draw just made.
        const Simple2DSystem::DrawCache& entry = list.m_entries[list.m_count - 1];
        EXPECT_EQ(entry.m_order, ++order);
        EXPECT_EQ(entry.m_kind, Simple2DSystem::DRAWCACHE_TRIANGLES);
        EXPECT_EQ(entry.m_alphaBlend, c.nonOpaque ? 1 : 0);
        EXPECT_EQ(entry.m_depthFunc, -1);
        EXPECT_EQ(entry.m_srcBlend, -1);
        EXPECT_EQ(entry.m_destBlend, -1);
        EXPECT_EQ(entry.m_texture.GetPtr(), c.texture.GetPtr());
        // The payload is untyped; the kind checked above tells which record it points to.
        const auto* record = static_cast<const TriDrawingCache*>(entry.m_payload);
        // Because the pointer itself is stored, quad has to outlive _EndFrame; a temporary array
        // would leave the queue with a dangling pointer.
        EXPECT_EQ(record->m_vertices, quad.data()) << "the caller's array is kept, not copied";
        EXPECT_EQ(record->m_vertexCount, 4);
        // The value 4 is PT_TRIANGLESTRIP, kept as Mesh's own type and not yet turned into a GL
        // primitive.
        EXPECT_EQ(record->m_primType, 4);
        EXPECT_EQ(record->m_atlasPage, nullptr);
        EXPECT_TRUE(record->m_worldMatrix.Equals(_Matrix44<float>::Identity));
    }
    // Without a texture of its own, the entry takes the one set in GL.
    opaque->Set();
    Mesh::DrawTriStrip(quad.data(), 4, false, nullptr, SmartPtr<Texture>());
    EXPECT_EQ(System()
                  ->m_groups[0]
                  .m_opaque.m_entries[System()->m_groups[0].m_opaque.m_count - 1]
                  .m_texture.GetPtr(),
              opaque.GetPtr());
    Plinth::g_CurrentlySetOpenGLTexture = nullptr;
    // Nothing to draw queues nothing.
    Mesh::DrawTriStrip(nullptr, 4, false, nullptr, SmartPtr<Texture>());
    Mesh::DrawTriStrip(quad.data(), 0, false, nullptr, SmartPtr<Texture>());
    // Four table cases and the draw with the inherited texture make five records; the null and the
    // empty draw took none from the pool.
    EXPECT_EQ(System()->m_triPoolUsed, 5);

    EXPECT_EQ(Plinth::GL::GetTotalCallCount(), callsBefore);
    EXPECT_EQ(Mesh::s_currentVertexBuffer, ring);
    EXPECT_EQ(opaque->m_sets, 1);
    // The frame is still open, so the target must show nothing but the clear colour.
    EXPECT_EQ(Context().CheckEveryPixel(0, 0, 255, 255, "mesh_queued_not_drawn"), "");

    System()->_EndFrame(true, Plinth::DepthRange::Full);
    EXPECT_FALSE(System()->IsInFrame());
    // The last pass is the blended one with the green textures.
    EXPECT_EQ(Context().CheckEveryPixel(0, 255, 0, 255, "mesh_queued_drawn"), "");
    EXPECT_EQ(Plinth::g_CurrentlySetOpenGLTexture, nullptr) << "the frame end releases what it bound";
}

TEST_F(MeshDrawing, QueuedEntriesAreDepthOrderedByTheirPlaceInTheQueue)
{
    // Entry 1 (red) lies behind entry 2 (green). Split passes draw the opaque list back to front.
    struct Case
    {
        bool split;
        bool depthTest;
        std::array<uint8_t, 4> pixel;
    };
    // Without splitting, entries are drawn in queue order and green comes last, so it wins with or
    // without a depth test. With splitting, red is drawn last: the depth test rejects it because
    // it lies farther back, and without that test it covers green.
    const Case cases[] = {
        {true, true, {0, 255, 0, 255}},
        {false, true, {0, 255, 0, 255}},
        {false, false, {0, 255, 0, 255}},
        {true, false, {255, 0, 0, 255}},
    };
    // Both quads have the same z of 0, so a difference in depth can only come from their place in
    // the queue.
    const auto red = Quad(-1, -1, 1, 1, c_red);
    const auto green = Quad(-1, -1, 1, 1, c_green);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "split " << c.split << " depth " << c.depthTest);
        // glClear obeys the depth mask; with writes off the depth values of the previous case
        // would stay and spoil this one.
        Display()->SetDepthBufferWrite(true);
        Plinth::GL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Display()->SetDepthBuffer(c.depthTest);
        System()->_StartFrame();
        Mesh::DrawTriStrip(red.data(), 4, false, nullptr, SmartPtr<Texture>());
        Mesh::DrawTriStrip(green.data(), 4, false, nullptr, SmartPtr<Texture>());
        System()->_EndFrame(c.split, Plinth::DepthRange::Full);
        EXPECT_EQ(PixelAt(c_size / 2, c_size / 2), c.pixel);
    }
    Display()->SetDepthBuffer(false);
}

TEST_F(MeshDrawing, AFrameWithoutEntriesMakesNoGLCallsAndKeepsTheMatrices)
{
    // A recognisable matrix instead of the identity, so that an empty frame which replaced or
    // reset the projection would be noticed.
    MatrixManager::m_instance.m_projectionStack.Set(_Matrix44<float>::Translation(1, 2, 3));
    System()->_StartFrame();
    // Counted from here so that only the end of the frame is measured.
    const uint64_t before = Plinth::GL::GetTotalCallCount();
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    EXPECT_EQ(Plinth::GL::GetTotalCallCount(), before);
    EXPECT_TRUE(MatrixManager::m_instance.m_projectionStack.GetCurrent().Equals(
        _Matrix44<float>::Translation(1, 2, 3)));
}

TEST_F(MeshDrawing, FullListsDropFurtherEntriesInsteadOfOverrunning)
{
    const auto quad = Quad(-1, -1, 1, 1, c_red);
    System()->_StartFrame();
    // Twenty draws meet a list with room for 8, so the last twelve must be dropped.
    for (int i = 0; i < 20; ++i)
        Mesh::DrawTriStrip(quad.data(), 4, false, nullptr, SmartPtr<Texture>());
    EXPECT_EQ(System()->m_groups[0].m_opaque.m_count, 8);
    // An index past the groups queues nothing.
    System()->m_currentGroup = 7;
    Mesh::DrawTriStrip(quad.data(), 4, false, nullptr, SmartPtr<Texture>());
    // Still 8: neither the dropped draws nor the one for the bad group used up a record.
    EXPECT_EQ(System()->m_triPoolUsed, 8);
    System()->m_currentGroup = 0;
    System()->_EndFrame(false, Plinth::DepthRange::Full);
    EXPECT_EQ(Context().CheckEveryPixel(255, 0, 0, 255, "mesh_full_list"), "");
}

TEST_F(MeshDrawing, AtlasPageFormsDrawThePageTextureOrNothing)
{
    Plinth::SmartPtr<SolidTexture> pageTexture(new SolidTexture(1, 1, {{0, 255, 0, 255}}, 0));
    Plinth::CriticalSection atlasLock;
    Plinth::TextureAtlasPage page(2, 2, atlasLock, Plinth::TextureAtlasTextureMode_ABGR8888, nullptr);
    // Declared after the page and its texture, so it is destroyed first and the hook never refers
    // to a page that is gone.
    const HookedPage hooked(&page, AsTexture(pageTexture.GetPtr()));
    const auto quad = Quad(-1, -1, 1, 1, c_white);

    // Outside a frame: no page, nothing at all; with a page, its texture.
    const int32_t ring = Mesh::s_currentVertexBuffer;
    // The vertices are valid, so the missing page is the only reason for the ring to stand still.
    Mesh::DrawTriList(quad.data(), 3, nullptr, false, nullptr);
    EXPECT_EQ(Mesh::s_currentVertexBuffer, ring);
    const auto strip = Quad(-1, -1, 1, 1, c_white);
    Mesh::DrawTris(strip.data(), 4, Plinth::IIndexBufferDefinition::PT_TRIANGLESTRIP, &page, false, nullptr);
    EXPECT_EQ(pageTexture->m_sets, 1);
    EXPECT_EQ(Context().CheckEveryPixel(0, 255, 0, 255, "mesh_atlas_immediate"), "");

    // Inside: without a page the entry takes the texture set in GL; with one it is blended, holds the
    // page and the world matrix of the moment.
    Plinth::SmartPtr<SolidTexture> set(new SolidTexture(1, 1, {{255, 0, 0, 255}}, 0));
    set->Set();
    System()->_StartFrame();
    // As a triangle list, the first three vertices give a single triangle, the lower left half of
    // the target, in the red of the texture set above.
    Mesh::DrawTriList(quad.data(), 3, nullptr, false, nullptr);
    const _Matrix44<float> world = _Matrix44<float>::Translation(0.5f, 0.0f, 0.0f);
    MatrixManager::m_instance.m_worldStack.Set(world);
    Mesh::DrawTris(strip.data(), 4, Plinth::IIndexBufferDefinition::PT_TRIANGLESTRIP, &page, false, nullptr);
    // Reset before the frame ends, so the shifted quad can appear in the right place only if the
    // entry kept its own copy of the matrix.
    MatrixManager::m_instance.m_worldStack.Reset();

    const Simple2DSystem::TransformGroup& group = System()->m_groups[0];
    ASSERT_EQ(group.m_opaque.m_count, 1);
    EXPECT_EQ(group.m_opaque.m_entries[0].m_texture.GetPtr(), set.GetPtr());
    ASSERT_EQ(group.m_nonOpaque.m_count, 1);
    const Simple2DSystem::DrawCache& entry = group.m_nonOpaque.m_entries[0];
    // The entry carries no texture because its record names the page instead; the page's texture
    // is still to be looked up when the frame is drawn.
    EXPECT_FALSE(entry.m_texture);
    EXPECT_EQ(entry.m_alphaBlend, 1);
    // The page draw was the second one queued, so it is number 2 even though it is the first in
    // its list.
    EXPECT_EQ(entry.m_order, 2u);
    const auto* record = static_cast<const TriDrawingCache*>(entry.m_payload);
    EXPECT_EQ(record->m_atlasPage, &page);
    EXPECT_TRUE(record->m_worldMatrix.Equals(world));

    // The red texture is no longer named by the global, yet it still has to be drawn: the entry
    // holds its own reference.
    Plinth::g_CurrentlySetOpenGLTexture = nullptr;
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    // The page's green quad is moved right by a quarter of the frame; the red triangle shows left.
    EXPECT_EQ(PixelAt(2, 2), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    // Clip space is 2 wide, so a shift of 0.5 is 8 of 32 pixels. The green quad begins at x 8,
    // leaving the pixel at x 2 to the red triangle and covering the one at x 30.
    EXPECT_EQ(PixelAt(c_size - 2, 2), (std::array<uint8_t, 4>{0, 255, 0, 255}));
}

TEST_F(MeshDrawing, BlendingFollowsTheTextureAlphaKindAtTheFrameEnd)
{
    struct Case
    {
        uint32_t hasAlpha;
        bool forceAlpha;
        std::array<uint8_t, 4> pixel;
    };
    // A half-transparent red texel over the blue clear colour.
    const Case cases[] = {
        {1, false, {128, 0, 127, 191}},
        {0, false, {255, 0, 0, 128}},
        {0, true, {128, 0, 127, 191}},
    };
    const auto quad = Quad(-1, -1, 1, 1, c_white);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "alpha kind " << c.hasAlpha << " forced " << c.forceAlpha);
        // Cleared for every case, because a blended result depends on what is already in the
        // target.
        Plinth::GL::ClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        Plinth::GL::Clear(GL_COLOR_BUFFER_BIT);
        Plinth::SmartPtr<SolidTexture> texture(new SolidTexture(1, 1, {{255, 0, 0, 128}}, c.hasAlpha));
        System()->_StartFrame();
        Mesh::DrawTriStrip(quad.data(), 4, c.forceAlpha, nullptr, AsTexture(texture.GetPtr()));
        System()->_EndFrame(true, Plinth::DepthRange::Full);
        const std::array<uint8_t, 4> pixel = PixelAt(c_size / 2, c_size / 2);
        // One step of tolerance per channel allows for rounding in the blend.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pixel[i], c.pixel[i], 1) << "channel " << i;
    }
}

// A program of its own with a colour uniform and a texture uniform, written by the test.
const char* const c_tintVertex =
    "attribute vec4 IN_position;\n"
    "attribute vec2 IN_uv;\n"
    "varying vec2 v_uv;\n"
    "void main()\n{\n    v_uv = IN_uv;\n    gl_Position = vec4(IN_position.xyz, 1.0);\n}\n";
// The output is the tint times the mask and ignores vertex colour and normal. The program thus
// lacks two attributes that Mesh offers, and their missing locations have to be skipped.
const char* const c_tintFragment = "precision mediump float;\n"
                                   "uniform vec4 tint;\n"
                                   "uniform sampler2D mask;\n"
                                   "varying vec2 v_uv;\n"
                                   "void main()\n{\n    gl_FragColor = tint * texture2D(mask, v_uv);\n}\n";

TEST_F(MeshDrawing, EffectDrawsUploadTheirPropertiesAndAreNeverQueued)
{
    auto* files = new Plinth::FileSystem_BasicMemFS();
    FileManager::GetInstance()->AddSystem(files, 0x7E57u, 5);
    for (const auto& [name, text] :
         {std::pair<const char*, const char*>{"shaders/gles2/meshtint.vs", c_tintVertex},
          std::pair<const char*, const char*>{"shaders/gles2/meshtint.fs", c_tintFragment}})
    {
        // The size leaves out the terminating zero, and the copy below uses the same length.
        void* buffer = files->CreateFile(name, static_cast<int>(std::strlen(text)));
        ASSERT_NE(buffer, nullptr);
        std::memcpy(buffer, text, std::strlen(text));
    }
    Plinth::SmartPtr<Plinth::Effect> effect(new Plinth::Effect());
    // The effect is loaded by a name with the same stem as the two shader files, which must
    // therefore be in the file system already.
    ASSERT_TRUE(effect->Load(Plinth::AsciiString("meshtint.fx"), nullptr, nullptr));

    Plinth::DrawEffectContainer container;
    container.m_currentEffect = effect;
    // The list is built from the effect's own properties; until then there is no tint or mask to
    // look up.
    ASSERT_TRUE(
        container.m_propertyList.InitPropertyList(effect->Properties().begin(), effect->Properties().end(),
                                                  Plinth::SmartPtr<Plinth::SharedEffectProperties>()));
    Plinth::EffectProperty* tint = container.m_propertyList.GetProperty("tint");
    Plinth::EffectProperty* mask = container.m_propertyList.GetProperty("mask");
    ASSERT_NE(tint, nullptr);
    ASSERT_NE(mask, nullptr);
    // Yellow times the white mask stays yellow, so the expected pixel is (255, 255, 0, 255).
    EXPECT_TRUE(tint->TrySetValue(_Vector4<float>(1.0f, 1.0f, 0.0f, 1.0f)));
    Plinth::SmartPtr<SolidTexture> white(new SolidTexture(1, 1, {{255, 255, 255, 255}}, 0));
    EXPECT_TRUE(mask->TrySetValue(Plinth::SmartPtr<Plinth::Texture2D>(white.GetPtr())));

    // Black on purpose: had the effect draw sampled this texture in place of the mask, the target
    // would be black.
    Plinth::SmartPtr<SolidTexture> given(new SolidTexture(1, 1, {{0, 0, 0, 255}}, 0));
    const auto quad = Quad(-1, -1, 1, 1, c_white);
    // The frame is opened first because a draw without an effect would be queued from here on.
    System()->_StartFrame();
    const int32_t ring = Mesh::s_currentVertexBuffer;
    Mesh::DrawTriStrip(quad.data(), 4, false, &container, AsTexture(given.GetPtr()));
    EXPECT_EQ(System()->m_groups[0].m_opaque.m_count + System()->m_groups[0].m_nonOpaque.m_count, 0);
    EXPECT_NE(Mesh::s_currentVertexBuffer, ring) << "drawn at once, inside the frame";
    EXPECT_EQ(BoundProgram(), effect->GetProgramIndex());
    EXPECT_EQ(Context().CheckEveryPixel(255, 255, 0, 255, "mesh_effect"), "");
    // The given texture is not bound by the effect draw, only released; the units are cleared.
    EXPECT_EQ(given->m_sets, 0);
    EXPECT_EQ(given->m_unsets, 1);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    GLint bound = -1;
    // The query reads the active unit, which the check above has just shown to be unit 0.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    System()->_EndFrame(true, Plinth::DepthRange::Full);

    FileManager::GetInstance()->RemoveSystem(files);
}

TEST_F(MeshDrawing, DrawLineDrawsNothing)
{
    const int32_t ring = Mesh::s_currentVertexBuffer;
    // Both counters are taken before the call, so streaming and direct GL calls through the
    // wrapper would each be noticed.
    const uint64_t before = Plinth::GL::GetTotalCallCount();
    Mesh::DrawLine(_Vector3<float>(-1, -1, 0), _Vector3<float>(1, 1, 0), 4.0f, Colour::White,
                   _Vector3<float>(0, 0, 1), nullptr);
    EXPECT_EQ(Mesh::s_currentVertexBuffer, ring);
    EXPECT_EQ(Plinth::GL::GetTotalCallCount(), before);
}
} // namespace
