/*
 * Draws into small off-screen targets in a headless GL context, then checks the pixels read back
 * and the GL and display state that a pass, a bind or a device reset must leave behind. The suite
 * sets up the content and the display once; SetUp then opens a display frame around each test and
 * TearDown closes it. The display, the matrix manager and the GL context are shared by the tests,
 * so a test that moves the top matrix or binds its own framebuffer puts the old state back before
 * it ends.
 */
#include "engine/render/render_target.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/mesh.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Plinth::DisplayManager;
using Plinth::SmartPtr;
using Plinth::Texture2DRenderTarget;
using Plinth::OpenGL::Texture2DRenderTarget_OpenGL;

constexpr int c_size = 32;

constexpr auto& Context = Plinth::Testing::SharedContext<c_size, c_size>;
using Plinth::Testing::BuiltContentFolder;

// A texture over RGBA pixels the test gives, sampled nearest so every texel lands on one pixel.
class PixelTexture : public Plinth::Texture2D
{
public:
    // rgba must hold at least width * height * 4 bytes, because glTexImage2D reads that many
    // unchecked. The pixels are copied into GL, so the vector need not outlive the constructor.
    PixelTexture(int width, int height, const std::vector<uint8_t>& rgba)
        : Plinth::Internal::ProfiledResourceInternal(Plinth::TextureResourceName), Plinth::Texture2D(1)
    {
        m_dataInfo.m_width = static_cast<uint16_t>(width);
        m_dataInfo.m_height = static_cast<uint16_t>(height);
        glGenTextures(1, &m_name);
        glBindTexture(GL_TEXTURE_2D, m_name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // Only level 0 exists, and GL's default minifying filter needs a full mipmap chain;
        // without this line the texture would be incomplete and would not show its pixels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        AutoInstanceDecrementDelayedAdd();
    }
    ~PixelTexture() override { glDeleteTextures(1, &m_name); }
    void Set() override
    {
        glBindTexture(GL_TEXTURE_2D, m_name);
        Plinth::g_CurrentlySetOpenGLTexture = this;
    }
    void UnSet(bool) override { Plinth::g_CurrentlySetOpenGLTexture = nullptr; }
    uint32_t GetHash() const override { return m_name; }
    uint32_t GetHandle() override { return m_name; }

    GLuint m_name = 0;
};

// z and the normal stay zero. The colour is white at 255 per channel, so that the vertices do not
// tint the texture.
QUADCUSTOMVERTEX Vertex(float x, float y, float u, float v)
{
    QUADCUSTOMVERTEX vertex = {};
    vertex.x = x;
    vertex.y = y;
    vertex.r = vertex.g = vertex.b = vertex.a = 255.0f;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// A failed query leaves value untouched, so the -1 remains and matches no object name.
GLint Integer(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

std::array<GLint, 4> Viewport()
{
    std::array<GLint, 4> viewport = {};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    return viewport;
}

// The pixels and the info belong to the locked data, so both are copied out before UnlockLayers
// gives it back. Null data gives an empty vector, which the size checks in the tests then catch.
std::vector<uint8_t> ReadBack(Texture2DRenderTarget& target, Plinth::TextureInfo::DataInfo* info = nullptr)
{
    const Plinth::TextureSource::Data* data = target.LockLayers();
    if (data == nullptr)
        return {};
    uint32_t size = 0;
    const uint8_t* pixels = data->GetLayer(0, 0, size);
    std::vector<uint8_t> copy(pixels, pixels + size);
    if (info != nullptr)
        *info = data->m_dataInfo;
    target.UnlockLayers(data);
    return copy;
}

class RenderTargets : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();
        s_content = Plinth::Testing::MountBuiltContent(0xC0u);
        DisplayManager::GetInstance()->Init(nullptr, "", false);
    }
    static void TearDownTestSuite() { FileManager::GetInstance()->RemoveSystem(s_content); }

    void SetUp() override
    {
        // The matrix manager is one shared instance, so each test starts from fresh stacks
        // whatever the previous test left in them.
        MatrixManager::m_instance.Init();
        MatrixManager::m_instance._UploadCurrentMatrices(false);
        Display()->SetCullMode(DisplayManager::CULL_NONE);
        Display()->SetDepthBuffer(false);
        Display()->BeginFrame();
    }
    void TearDown() override
    {
        Display()->EndFrame();
        Display()->SwapBuffers();
        Plinth::g_CurrentlySetOpenGLTexture = nullptr;
    }

    static DisplayManager* Display() { return DisplayManager::GetInstance(); }
    static Texture2DRenderTarget_OpenGL* AsGL(const SmartPtr<Texture2DRenderTarget>& target)
    {
        return static_cast<Texture2DRenderTarget_OpenGL*>(target.GetPtr());
    }

    static Plinth::FileSystem_Direct* s_content;
};

Plinth::FileSystem_Direct* RenderTargets::s_content = nullptr;

TEST_F(RenderTargets, ATextureDrawnIntoATargetReadsBackAsItsSource)
{
    constexpr int w = 16;
    constexpr int h = 8;
    std::vector<uint8_t> source(w * h * 4);
    for (int i = 0; i < w * h; ++i)
    {
        // Each texel gets its own red value: i * 7 wraps at 256 (i = 37 gives 259, stored as 3),
        // but 7 is odd and there are only 128 texels, so none repeats. A flipped or shifted image
        // therefore changes the result. Blue encodes the column, 0 to 240 in steps of 16.
        source[i * 4 + 0] = static_cast<uint8_t>(i * 7);
        source[i * 4 + 1] = static_cast<uint8_t>(255 - i * 3);
        source[i * 4 + 2] = static_cast<uint8_t>(i % w * 16);
        source[i * 4 + 3] = 255;
    }
    SmartPtr<PixelTexture> texture(new PixelTexture(w, h, source));
    SmartPtr<Texture2DRenderTarget> target = Texture2DRenderTarget::CreateRenderTargetAbs(w, h);
    ASSERT_TRUE(target);

    ASSERT_TRUE(target->BeginRender(_Vector3<float>(0, 0, 0)));
    // No source texel is black, so any pixel the quad misses shows up as a mismatch.
    target->Clear(Colour(0xFF000000u));
    // The quad spans -1 to 1 on both axes to fill the target. v is 0 at the bottom edge, so the
    // first source row lands on GL's bottom row, which glReadPixels returns first; source and
    // read-back then agree without a flip.
    const QUADCUSTOMVERTEX quad[4] = {Vertex(-1, -1, 0, 0), Vertex(-1, 1, 0, 1), Vertex(1, -1, 1, 0),
                                      Vertex(1, 1, 1, 1)};
    Plinth::Mesh::DrawTriStrip(quad, 4, false, nullptr, SmartPtr<Plinth::Texture>(texture.GetPtr()));
    target->EndRender();

    Plinth::TextureInfo::DataInfo info;
    const std::vector<uint8_t> pixels = ReadBack(*target, &info);
    EXPECT_EQ(info.m_width, w);
    EXPECT_EQ(info.m_height, h);
    EXPECT_EQ(info.m_layers, 1);
    EXPECT_EQ(info.m_mipmaps, 1);
    EXPECT_EQ(Plinth::TextureInfo::PixelFormat::Compare(info.m_pixelFormat,
                                                        Texture2DRenderTarget_OpenGL::c_readBackFormat),
              0);
    // The comparison covers the first 16 * 8 * 4 = 512 bytes, so a shorter buffer must stop the
    // test before an iterator past its end is formed.
    ASSERT_GE(pixels.size(), source.size());
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + static_cast<long>(source.size())),
              source);
}

TEST_F(RenderTargets, APassRestoresTheFramebufferViewportAndTopMatrix)
{
    SmartPtr<Texture2DRenderTarget> target = Texture2DRenderTarget::CreateRenderTargetAbs(8, 4);
    Texture2DRenderTarget_OpenGL* gl = AsGL(target);
    EXPECT_TRUE(target->IsDirty());
    EXPECT_EQ(target->m_hasAlpha, 3u);
    EXPECT_TRUE(target->IsReady());
    EXPECT_EQ(target->GetHandle(), gl->GetColourTexture());
    EXPECT_TRUE(target->AutoInstanceIsListed());

    // Some other framebuffer is bound when the pass starts.
    GLuint other = 0;
    // A framebuffer that is neither 0 nor the context's own shows that EndRender restores the
    // binding it found, not a fixed default.
    glGenFramebuffers(1, &other);
    glBindFramebuffer(GL_FRAMEBUFFER, other);
    const _Matrix44<float> top = _Matrix44<float>::Translation(3, 4, 5);
    Display()->m_topMatrix = top;

    ASSERT_TRUE(target->BeginRender(_Vector3<float>(1, 1, 1)));
    EXPECT_EQ(static_cast<GLuint>(Integer(GL_FRAMEBUFFER_BINDING)), gl->GetFramebuffer());
    EXPECT_EQ(Viewport(), (std::array<GLint, 4>{0, 0, 8, 4}));
    EXPECT_TRUE(Display()->m_topMatrix.Equals(_Matrix44<float>::Identity));
    target->EndRender();

    EXPECT_EQ(static_cast<GLuint>(Integer(GL_FRAMEBUFFER_BINDING)), other);
    // EndRender sets the display's size instead of a saved viewport, so the expected value comes
    // from the display.
    EXPECT_EQ(Viewport(),
              (std::array<GLint, 4>{0, 0, Display()->GetViewportWidth(), Display()->GetViewportHeight()}));
    EXPECT_TRUE(Display()->m_topMatrix.Equals(top));
    EXPECT_FALSE(target->IsDirty());

    Display()->m_topMatrix = _Matrix44<float>::Identity;
    // Rebound before the delete, since deleting the bound framebuffer would make GL fall back to
    // framebuffer 0 while the display's frame is still open.
    glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
    glDeleteFramebuffers(1, &other);

    // Creation itself leaves the bindings alone.
    GLuint bound = 0;
    glGenTextures(1, &bound);
    glBindTexture(GL_TEXTURE_2D, bound);
    SmartPtr<Texture2DRenderTarget> second = Texture2DRenderTarget::CreateRenderTargetAbs(4, 4);
    EXPECT_EQ(static_cast<GLuint>(Integer(GL_FRAMEBUFFER_BINDING)), Context().GetFrameBuffer());
    EXPECT_EQ(static_cast<GLuint>(Integer(GL_TEXTURE_BINDING_2D)), bound);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &bound);

    // Destruction leaves the registry: walked from its head, since the target itself is gone.
    using Resource = Plinth::DeviceResource<DisplayManager>;
    // Taken while the target is alive, as the conversion to a base may need the object; afterwards
    // the pointer is only compared, not followed.
    const Resource* resource = target.GetPtr();
    target.Clear();
    auto& shared = Plinth::AutoInstanceList<Resource>::__AutoInstanceList_GetShared();
    bool listed = false;
    for (const Resource* item = shared.m_head; item != nullptr; item = item->m_autoInstanceNext)
        listed = listed || item == resource;
    EXPECT_FALSE(listed);
}

TEST_F(RenderTargets, ClearKeepsTheDepthStatesAndTheDisplayClearColour)
{
    SmartPtr<Texture2DRenderTarget> target = Texture2DRenderTarget::CreateRenderTargetAbs(4, 4);
    Display()->SetClearColour(Colour(0xFF102030u));
    // Clear switches both depth states on for its own work, so all four starting combinations are
    // tried: restoring a fixed value would pass some and fail others.
    for (const bool depthTest : {false, true})
    {
        for (const bool depthWrite : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "test " << depthTest << " write " << depthWrite);
            Display()->SetDepthBuffer(depthTest);
            Display()->SetDepthBufferWrite(depthWrite);
            ASSERT_TRUE(target->BeginRender(_Vector3<float>(1, 1, 1)));
            // Clear takes alpha from the top byte, then red, green and blue: alpha 0x80, red 0xFF,
            // green 0x40, blue 0. The read-back below finds them in memory order as FF 40 00 80.
            target->Clear(Colour(0x80FF4000u));
            target->EndRender();
            EXPECT_EQ(Display()->GetDepthBuffer(), depthTest);
            EXPECT_EQ(Display()->GetDepthBufferWrite(), depthWrite);
            // GL is asked as well, because the display's getters alone would not show that the
            // state reached GL.
            EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, depthTest);
            GLboolean mask = GL_FALSE;
            glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
            EXPECT_EQ(mask == GL_TRUE, depthWrite);
            GLfloat clear[4] = {};
            glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
            EXPECT_NEAR(clear[0], 0x10 / 255.0, 1e-3);
            EXPECT_NEAR(clear[1], 0x20 / 255.0, 1e-3);
            EXPECT_NEAR(clear[2], 0x30 / 255.0, 1e-3);
            EXPECT_NEAR(clear[3], 1.0, 1e-3);
        }
    }
    const std::vector<uint8_t> pixels = ReadBack(*target);
    ASSERT_EQ(pixels.size(), 4u * 4u * 4u);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        EXPECT_NEAR(pixels[i + 0], 0xFF, 1);
        EXPECT_NEAR(pixels[i + 1], 0x40, 1);
        EXPECT_NEAR(pixels[i + 2], 0x00, 1);
        EXPECT_NEAR(pixels[i + 3], 0x80, 1);
    }
    // The display's next frame clears to its own colour again.
    Display()->EndFrame();
    Display()->SwapBuffers();
    // Opens a new frame in place of the one SetUp began; TearDown ends this one, so begins and
    // ends stay paired.
    Display()->BeginFrame();
    EXPECT_EQ(Context().CheckEveryPixel(0x10, 0x20, 0x30, 0xFF, "render_target_display_clear"), "");
    Display()->SetClearColour(Colour(0xFF000000u));
    Display()->SetDepthBuffer(false);
}

TEST_F(RenderTargets, BindingLeavesTheTextureMatrixUnturned)
{
    SmartPtr<Texture2DRenderTarget> target = Texture2DRenderTarget::CreateRenderTargetAbs(4, 4);
    Plinth::GLES2ShaderManager* shaders = Plinth::GLES2ShaderManager::GetInstance();
    // A shifted matrix and a pushed level give Set something to undo; its Reset must bring back
    // both the identity and level 0.
    MatrixManager::m_instance.m_textureStack.Set(_Matrix44<float>::Translation(1, 1, 0));
    MatrixManager::m_instance.m_textureStack.Push();

    // The sampler turns v itself; a second turn here would land every row on one edge.
    target->Set();
    EXPECT_TRUE(shaders->GetTextureMatrix().Equals(_Matrix44<float>::Identity));
    EXPECT_EQ(MatrixManager::m_instance.m_textureStack.GetTop(), 0u);
    EXPECT_EQ(Plinth::g_CurrentlySetOpenGLTexture, target.GetPtr());
    EXPECT_EQ(Plinth::iPhone::g__CurrentlySetTexture, target.GetPtr());
    EXPECT_EQ(static_cast<GLuint>(Integer(GL_TEXTURE_BINDING_2D)), target->GetHandle());

    target->UnSet(true);
    EXPECT_TRUE(shaders->GetTextureMatrix().Equals(_Matrix44<float>::Identity));
    EXPECT_EQ(Plinth::g_CurrentlySetOpenGLTexture, nullptr);
    EXPECT_EQ(Plinth::iPhone::g__CurrentlySetTexture, nullptr);

    // A target destroyed while bound is not left behind as the current texture.
    target->Set();
    target.Clear();
    EXPECT_EQ(Plinth::g_CurrentlySetOpenGLTexture, nullptr);
    MatrixManager::m_instance.m_textureStack.Reset();
    MatrixManager::m_instance._UploadCurrentMatrices(true);
}

TEST_F(RenderTargets, ADeviceLossDropsTheBuffersAndAResetRecreatesThemDirty)
{
    SmartPtr<Texture2DRenderTarget> target = Texture2DRenderTarget::CreateRenderTargetAbs(4, 2);
    Texture2DRenderTarget_OpenGL* gl = AsGL(target);
    ASSERT_TRUE(target->BeginRender(_Vector3<float>(1, 1, 1)));
    // An empty pass clears the dirty flag, so the dirty state seen after DeviceReset must come
    // from the reset.
    target->EndRender();
    ASSERT_FALSE(target->IsDirty());

    target->DeviceLost(Display());
    EXPECT_EQ(gl->GetColourTexture(), 0u);
    EXPECT_EQ(gl->GetFramebuffer(), 0u);
    // BeginRender must refuse before it touches the top matrix; starting from one that is not the
    // identity makes a replacement visible.
    const _Matrix44<float> top = _Matrix44<float>::Translation(7, 0, 0);
    Display()->m_topMatrix = top;
    EXPECT_FALSE(target->BeginRender(_Vector3<float>(1, 1, 1)));
    // A read-back without buffers still answers a full-size buffer and touches no pass state.
    EXPECT_EQ(ReadBack(*target).size(), 4u * 2u * 4u);
    EXPECT_TRUE(Display()->m_topMatrix.Equals(top));
    EXPECT_EQ(static_cast<GLuint>(Integer(GL_FRAMEBUFFER_BINDING)), Context().GetFrameBuffer());
    Display()->m_topMatrix = _Matrix44<float>::Identity;

    target->DeviceReset(Display());
    EXPECT_NE(gl->GetColourTexture(), 0u);
    EXPECT_NE(gl->GetFramebuffer(), 0u);
    EXPECT_TRUE(target->IsDirty());
    // CreateBuffers puts the earlier binding back, so this checks the context's framebuffer; the
    // same query inside the pass below checks the recreated target's.
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    ASSERT_TRUE(target->BeginRender(_Vector3<float>(1, 1, 1)));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    target->EndRender();
}
} // namespace
