// A textured quad drawn through each stock program on the headless context, against golden images
// in testdata/ (a failed comparison writes <name>_actual.png beside the test log).

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/texture2d_iphone.h"
#include "engine/image/texture_test_source.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using Plinth::GLES2Program;
using Plinth::GLES2ShaderManager;
using Plinth::SmartPtr;
using CD = Plinth::TextureInfo::ChannelDescription;

constexpr int c_side = 32;
// Per channel: the rasteriser and shader precision may move a value by a step or two.
constexpr int c_tolerance = 3;

constexpr auto& Context = Plinth::Testing::SharedContext<c_side, c_side>;
constexpr Plinth::Testing::FrameCheck c_check{.width = c_side, .height = c_side, .tolerance = c_tolerance};
using Plinth::Testing::BuiltContentFolder;
using Plinth::Testing::CompareWithGolden;

class TexturedQuad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_folder = Plinth::Testing::MountBuiltContent(0xC0u);
    }

    void TearDown() override
    {
        GLES2ShaderManager::GetInstance()->ClearPrograms();
        FileManager::GetInstance()->RemoveSystem(m_folder);
    }

    Plinth::FileSystem_Direct* m_folder = nullptr;
    Plinth::Testing::RenderThreadScope m_renderThread;
};

TEST_F(TexturedQuad, EveryStockProgramMatchesItsGoldenImage)
{
    // 4x4 texels in four quadrants, one of them half transparent, so the programs' treatment of
    // colour and alpha both show.
    SmartPtr<Plinth::TestTextureSource> source(new Plinth::TestTextureSource(
        Plinth::MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}}), 4, 4));
    const uint8_t quadrants[4][4] = {
        {230, 40, 40, 255}, {40, 200, 60, 255}, {50, 70, 220, 255}, {250, 250, 250, 128}};
    uint8_t* texels = source->Pixels();
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const uint8_t* colour = quadrants[(y / 2) * 2 + x / 2];
            for (int c = 0; c < 4; ++c)
                texels[(y * 4 + x) * 4 + c] = colour[c];
        }
    }
    SmartPtr<Plinth::Texture2D> texture =
        Plinth::Texture2D::Load(SmartPtr<Plinth::TextureSource>(source), 1, Plinth::Texture::Pad, true);
    texture->SetFilter(Plinth::TextureSamplerSettings::TEXTURE_FILTER_NEAREST,
                       Plinth::TextureSamplerSettings::TEXTURE_FILTER_NEAREST);

    // Made first: the matrix manager hands its matrices to the shader manager that exists.
    GLES2ShaderManager* shaders = GLES2ShaderManager::GetInstance();
    MatrixManager& matrices = MatrixManager::m_instance;
    matrices.Init();
    matrices.SetupOrtho(0.0f, static_cast<float>(c_side), 0.0f, static_cast<float>(c_side), 0.0f, 1.0f,
                        nullptr);
    const float positions[] = {0, 0, 0, 1, c_side, 0, 0, 1, 0, c_side, 0, 1, c_side, c_side, 0, 1};
    const float uvs[] = {0, 0, 1, 0, 0, 1, 1, 1};
    // A different colour at each corner, so the interpolation of the vertex colour shows too. Vertex
    // colours are on the 0 to 255 scale, as the 2D vertex formats carry them.
    const float colours[] = {255,    255, 255,     255, 255,    127.5f, 127.5f, 255,
                             127.5f, 255, 191.25f, 255, 63.75f, 127.5f, 255,    127.5f};
    // The add-colour effect's added red and blue.
    const float normals[] = {0.3f, 0, 0.1f, 0.3f, 0, 0.1f, 0.3f, 0, 0.1f, 0.3f, 0, 0.1f};

    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    display->SetAlphaTest(false);
    display->SetDrawColour(Colour(0xFFFFFFFFu));
    glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
    glViewport(0, 0, c_side, c_side);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    struct Program
    {
        const char* name;
        Plinth::PROGRAM_INDEX index;
    };
    const Program programs[] = {
        {"gles1_vertex_unlit", 0}, {"gles1_vertex_unlit_notexture", 2}, {"gles1_vertex_simple2d", 3},
        {"addColour", 6},          {"gles1_vertex_multiply", 6},        {"gles1_vertex_grayscale", 6},
    };
    for (const Program& p : programs)
    {
        SCOPED_TRACE(p.name);
        GLES2Program* program = shaders->LoadProgram(p.name, p.index, nullptr);
        ASSERT_NE(program, nullptr) << "content folder " << BuiltContentFolder();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glActiveTexture(GL_TEXTURE0);
        texture->Set();
        ASSERT_TRUE(shaders->BindProgram(program->GetIndex()) || shaders->GetBoundProgram() == program);

        const struct
        {
            GLES2Program::StandardInput input;
            int size;
            const float* values;
        } streams[] = {{GLES2Program::IN_POSITION, 4, positions},
                       {GLES2Program::IN_UV, 2, uvs},
                       {GLES2Program::IN_VERTEXCOLOUR, 4, colours},
                       {GLES2Program::IN_NORMAL, 3, normals}};
        std::vector<GLuint> enabled;
        for (const auto& stream : streams)
        {
            const GLint location = program->GetStandardLocation(stream.input);
            if (location < 0)
                continue;
            glEnableVertexAttribArray(static_cast<GLuint>(location));
            glVertexAttribPointer(static_cast<GLuint>(location), stream.size, GL_FLOAT, GL_FALSE, 0,
                                  stream.values);
            enabled.push_back(static_cast<GLuint>(location));
        }
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        for (GLuint location : enabled)
            glDisableVertexAttribArray(location);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(CompareWithGolden(__FILE__, std::string("textured_quad_") + p.name, c_check), "");
        texture->UnSet(false);
    }
}
} // namespace
