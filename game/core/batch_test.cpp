// The game's batch flushing into the engine's 2D system on the headless context: grouping by
// texture inside a layer, what each form of Draw leaves queued, what is dropped when the pools or
// a flush's texture limit run out, and a frame of several layers against a golden image in
// testdata/ (a failed comparison writes <name>_actual.png beside the test log).

#include "game/core/batch.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/render/counting_test_texture.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/simple2d_system.h"
#include "engine/render/texture.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

// The program counts draw calls itself: its definition of the entry point takes the place of the GL
// library's for everything linked into it, and passes each call on.
namespace
{
uint64_t g_drawCalls = 0;
} // namespace

extern "C" GL_APICALL void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static const auto next =
        reinterpret_cast<void (*)(GLenum, GLint, GLsizei)>(dlsym(RTLD_NEXT, "glDrawArrays"));
    ++g_drawCalls;
    next(mode, first, count);
}

// The 2D system draws its quads indexed.
extern "C" GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    static const auto next =
        reinterpret_cast<void (*)(GLenum, GLsizei, GLenum, const void*)>(dlsym(RTLD_NEXT, "glDrawElements"));
    ++g_drawCalls;
    next(mode, count, type, indices);
}

namespace
{
using Plinth::DisplayManager;
using Plinth::Simple2DSystem;
using Plinth::SmartPtr;
using Plinth::Texture2D;
using Pixel = std::array<uint8_t, 4>;

constexpr int c_side = 64;
constexpr auto& Context = Plinth::Testing::SharedContext<c_side, c_side>;
constexpr Plinth::Testing::FrameCheck c_check{
    .width = c_side, .height = c_side, .tolerance = 3, .colourOnly = true, .updatable = true};

const Colour c_white(0xFFFFFFFFu);
constexpr auto c_alpha = DisplayManager::BLEND_SRC_ALPHA;
constexpr auto c_inverseAlpha = DisplayManager::BLEND_INV_SRC_ALPHA;

SmartPtr<Texture2D> Solid(const Pixel& colour)
{
    return SmartPtr<Texture2D>(new Plinth::Testing::CountingTexture(1, 1, {colour}, 0));
}

Simple2DSystem* System()
{
    return Simple2DSystem::GetInstance();
}

DisplayManager* Display()
{
    return DisplayManager::GetInstance();
}

// Group 0 shows the frame's pixels directly: x and y from 0 to 64 with y up.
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

// A quad of the whole texture, the way most of the game's quads come.
void AddQuad(Batch& batch, int layer, const SmartPtr<Texture2D>& texture, float x, float y, float size,
             Colour colour = c_white)
{
    batch.Add(layer, texture, _Vector2<float>(x, y), colour, size, size, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f,
              c_alpha, c_inverseAlpha);
}

// What the 2D system holds for the frame, in the order it was submitted.
std::vector<const Simple2DSystem::DrawCache*> Submitted()
{
    const Simple2DSystem::TransformGroup& group = System()->m_groups[0];
    std::vector<const Simple2DSystem::DrawCache*> entries;
    for (int i = 0; i < group.m_opaque.m_count; ++i)
        entries.push_back(&group.m_opaque.m_entries[i]);
    for (int i = 0; i < group.m_nonOpaque.m_count; ++i)
        entries.push_back(&group.m_nonOpaque.m_entries[i]);
    std::sort(entries.begin(), entries.end(),
              [](const Simple2DSystem::DrawCache* a, const Simple2DSystem::DrawCache* b)
              { return a->m_order < b->m_order; });
    return entries;
}

const Simple2DSystem::QuadDrawingCache& QuadOf(const Simple2DSystem::DrawCache* entry)
{
    return *static_cast<const Simple2DSystem::QuadDrawingCache*>(entry->m_payload);
}

class BatchDrawing : public ::testing::Test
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
            << "content folder " << Plinth::Testing::BuiltContentFolder();
        // More room than the batch's 800 quads, so every drop counted here is the batch's own.
        const int sizes[] = {2000};
        System()->_Init(1, sizes);
        Plinth::g_CurrentlySetOpenGLTexture = nullptr;
        MatrixManager::m_instance.Init();
        MatrixManager::m_instance._UploadCurrentMatrices(false);
        Display()->SetClearColour(Colour(0xFF000000u));
        Display()->SetCullMode(DisplayManager::CULL_NONE);
        Display()->BeginFrame();
        Display()->SetDepthBuffer(true);
        Display()->SetDepthBufferWrite(true);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        System()->_StartFrame();
        System()->m_groups[0].m_matrix = PixelMatrix();
        System()->m_currentGroup = 0;
        g_drawCalls = 0;
    }

    void TearDown() override
    {
        if (System()->IsInFrame())
            System()->_EndFrame(true, Plinth::DepthRange::Full);
        Display()->SetDepthBuffer(false);
        Display()->EndFrame();
        Display()->SwapBuffers();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    static Plinth::FileSystem_Direct* s_content;
};

Plinth::FileSystem_Direct* BatchDrawing::s_content = nullptr;

TEST_F(BatchDrawing, ALayerSubmitsItsQuadsGroupedByTextureInTheOrderEachIsFirstMet)
{
    const SmartPtr<Texture2D> a = Solid({255, 0, 0, 255});
    const SmartPtr<Texture2D> b = Solid({0, 255, 0, 255});
    const SmartPtr<Texture2D> c = Solid({0, 0, 255, 255});
    Batch batch;
    batch.Begin();
    const SmartPtr<Texture2D> order[] = {a, b, a, c, b};
    for (int i = 0; i < 5; ++i)
        AddQuad(batch, 6, order[i], 4.0f + 8.0f * i, 8.0f, 6.0f);
    // One quad whose every field differs from the others', to see each reach the 2D system.
    batch.Add(6, c, _Vector2<float>(50, 40), Colour(0x80402010u), 5, 7, 0.25f, 0.75f, 0.5f, 1.0f, 30.0f,
              DisplayManager::BLEND_ONE, DisplayManager::BLEND_ONE);
    batch.Draw(6);
    EXPECT_EQ(0u, batch.GetQueuedCount(6));

    const std::vector<const Simple2DSystem::DrawCache*> entries = Submitted();
    ASSERT_EQ(6u, entries.size());
    const Texture2D* expectedTextures[] = {a.GetPtr(), a.GetPtr(), b.GetPtr(),
                                           b.GetPtr(), c.GetPtr(), c.GetPtr()};
    // Within a group the quads keep the order they were added in.
    const float expectedX[] = {4, 20, 12, 36, 28, 50};
    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expectedTextures[i], entries[i]->m_texture.GetPtr());
        EXPECT_EQ(expectedX[i], QuadOf(entries[i]).m_x);
    }
    const Simple2DSystem::DrawCache& odd = *entries[5];
    const Simple2DSystem::QuadDrawingCache& quad = QuadOf(&odd);
    EXPECT_EQ(40.0f, quad.m_y);
    EXPECT_EQ(5.0f, quad.m_width);
    EXPECT_EQ(7.0f, quad.m_height);
    EXPECT_EQ(30.0f, quad.m_rotation);
    EXPECT_EQ(0.25f, quad.m_uLeft);
    EXPECT_EQ(0.75f, quad.m_uRight);
    EXPECT_EQ(0.5f, quad.m_vTop);
    EXPECT_EQ(1.0f, quad.m_vBottom);
    EXPECT_EQ(DisplayManager::BLEND_ONE, odd.m_srcBlend);
    EXPECT_EQ(DisplayManager::BLEND_ONE, odd.m_destBlend);
    EXPECT_EQ(c_alpha, entries[0]->m_srcBlend);
    EXPECT_EQ(c_inverseAlpha, entries[0]->m_destBlend);
    EXPECT_EQ(1, entries[5]->m_alphaBlend) << "a translucent colour goes to the blended list";

    // The five opaque quads make three texture runs, one draw call each; the translucent one its own.
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    EXPECT_EQ(4u, g_drawCalls);
}

TEST_F(BatchDrawing, EachFormOfDrawLeavesTheRightQuadsQueued)
{
    const SmartPtr<Texture2D> texture = Solid({255, 255, 255, 255});
    struct Step
    {
        const char* what;
        char action; // 'b' Begin, 'a' Add to the layer, 'd' Draw the layer (-1: all), 'c' ClearBatch
        int layer;
        int submittedAfter;
        unsigned queuedInLayer3;
    };
    const Step steps[] = {
        {"two quads on layer 3", 'a', 3, 0, 1},
        {"", 'a', 3, 0, 2},
        {"one on layer 7", 'a', 7, 0, 2},
        {"drawing layer 7 leaves layer 3 alone", 'd', 7, 1, 2},
        {"a quad added after its layer's flush waits for the next", 'a', 7, 1, 2},
        {"clearing layer 3 draws nothing", 'c', 3, 1, 0},
        {"", 'a', 3, 1, 1},
        {"drawing every layer takes the rest", 'd', -1, 3, 0},
        {"", 'a', 3, 3, 1},
        {"", 'a', 9, 3, 1},
        {"Begin discards what is still queued", 'b', 0, 3, 0},
        {"", 'd', -1, 3, 0},
    };
    Batch batch;
    batch.Begin();
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what[0] != '\0' ? step.what : "continued");
        switch (step.action)
        {
        case 'b':
            batch.Begin();
            break;
        case 'a':
            AddQuad(batch, step.layer, texture, 8, 8, 4);
            break;
        case 'd':
            if (step.layer < 0)
                batch.Draw();
            else
                batch.Draw(step.layer);
            break;
        case 'c':
            batch.ClearBatch(step.layer);
            break;
        }
        EXPECT_EQ(step.submittedAfter, static_cast<int>(Submitted().size()));
        EXPECT_EQ(step.queuedInLayer3, batch.GetQueuedCount(3));
    }
    batch.End();
    EXPECT_EQ(0u, batch.GetDroppedCount());
}

TEST_F(BatchDrawing, WhatDoesNotFitIsDroppedAndCountedNeverWrittenPastAPool)
{
    const SmartPtr<Texture2D> texture = Solid({255, 255, 255, 255});
    Batch batch;
    batch.Begin();
    for (int i = 0; i < Batch::c_poolSize + 1; ++i)
        AddQuad(batch, i % Batch::c_layerCount, texture, 1, 1, 1);
    AddQuad(batch, -1, texture, 1, 1, 1);
    AddQuad(batch, Batch::c_layerCount, texture, 1, 1, 1);
    EXPECT_EQ(3u, batch.GetDroppedCount());
    batch.Draw();
    EXPECT_EQ(size_t(Batch::c_poolSize), Submitted().size());

    // Begin gives every entry back and starts the count again.
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    System()->_StartFrame();
    batch.Begin();
    EXPECT_EQ(0u, batch.GetDroppedCount());

    // 130 textures in one layer, the last one twice: its quads and the 129th's go, the first 128
    // are drawn; the other layers do not notice.
    std::vector<SmartPtr<Texture2D>> textures;
    for (int i = 0; i < 130; ++i)
        textures.push_back(Solid({uint8_t(i), 0, 0, 255}));
    for (int i = 0; i < 130; ++i)
        AddQuad(batch, 2, textures[i], 1, 1, 1);
    AddQuad(batch, 2, textures[129], 1, 1, 1);
    AddQuad(batch, 2, textures[0], 1, 1, 1);
    AddQuad(batch, 4, textures[129], 1, 1, 1);
    batch.Draw();
    EXPECT_EQ(3u, batch.GetDroppedCount());
    const std::vector<const Simple2DSystem::DrawCache*> entries = Submitted();
    ASSERT_EQ(130u, entries.size());
    EXPECT_EQ(textures[0].GetPtr(), entries[1]->m_texture.GetPtr()) << "the late quad joins its group";
    EXPECT_EQ(textures[127].GetPtr(), entries[128]->m_texture.GetPtr());
    EXPECT_EQ(textures[129].GetPtr(), entries[129]->m_texture.GetPtr()) << "layer 4 has its own limit";
}

// Layers are painted in their order whatever order they were filled in; inside a layer the texture
// groups are painted in the order their textures were first met, and a later group covers an
// earlier one even where its quad was added first.
TEST_F(BatchDrawing, AFrameOfSeveralLayersMatchesItsGoldenImage)
{
    const SmartPtr<Texture2D> blue = Solid({40, 60, 200, 255});
    const SmartPtr<Texture2D> red = Solid({220, 30, 30, 255});
    const SmartPtr<Texture2D> green = Solid({30, 200, 60, 255});
    const SmartPtr<Texture2D> white = Solid({255, 255, 255, 255});
    // Rows top down from v 0: red and green above, blue and yellow below.
    const SmartPtr<Texture2D> corners(new Plinth::Testing::CountingTexture(
        2, 2, {Pixel{255, 0, 0, 255}, Pixel{0, 255, 0, 255}, Pixel{0, 0, 255, 255}, Pixel{255, 255, 0, 255}},
        0));

    Batch batch;
    batch.Begin();
    AddQuad(batch, 9, white, 40, 40, 30, Colour(0x80FFFFFFu)); // over everything, half transparent
    AddQuad(batch, 4, red, 18, 30, 20);
    AddQuad(batch, 4, green, 26, 24, 20); // covers both reds: its group comes later
    AddQuad(batch, 4, red, 34, 18, 20);
    AddQuad(batch, 0, blue, 32, 32, 60); // the backdrop, added late
    batch.Add(2, corners, _Vector2<float>(44, 28), c_white, 16, 16, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, c_alpha,
              c_inverseAlpha); // mirrored, under layer 4
    batch.Add(12, corners, _Vector2<float>(12, 50), c_white, 12, 12, 0.0f, 1.0f, 0.0f, 1.0f, 90.0f, c_alpha,
              c_inverseAlpha);
    batch.End();
    batch.Draw();
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    EXPECT_EQ(0u, batch.GetDroppedCount());
    EXPECT_EQ("", Plinth::Testing::CompareWithGolden(__FILE__, "batch_layers", c_check));
}
} // namespace
