// Vector images on the headless host: an SVG file loaded through the texture loader and drawn as a
// texture matches the rasteriser's golden image, and a vector image quad gets a texture exactly as
// large as its pixel footprint, draws screen-exact through a 2D vertex batch and is made again
// only when its placement or the camera changes.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/platform/main_view.h"
#include "engine/render/camera.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/mesh.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/vertex_batch_layer.h"
#include "engine/resources/svg_parser.h"
#include "engine/image/texture_loader.h"
#include "engine/resources/vector_image_texture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <GLES2/gl2.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Plinth::DisplayManager;
using Plinth::SmartPtr;
using Plinth::VectorImageQuad;
using Plinth::VectorImageSource;

constexpr int c_side = 64;

constexpr auto& Context = Plinth::Testing::SharedContext<c_side, c_side>;
using Plinth::Testing::BuiltContentFolder;

std::string TestData(const std::string& name)
{
    return Plinth::Testing::TestDataFolder(__FILE__) + "svg/" + name;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

SmartPtr<VectorImageSource> SourceFor(const char* svg)
{
    TiXmlDocument xml;
    xml.Parse(svg);
    Plinth::VectorImageDOM::Document* document = Plinth::ParseSVG(xml.RootElement());
    SmartPtr<Plinth::AGGImageSource> source(new Plinth::AGGImageSource());
    source->Init(document, true);
    return SmartPtr<VectorImageSource>(source.GetPtr());
}

// The texture over the whole viewport through the mesh path, upright and untinted.
void DrawOverTheViewport(const SmartPtr<Plinth::Texture2D>& texture)
{
    MatrixManager::m_instance.Init();
    MatrixManager::m_instance._UploadCurrentMatrices(false);
    auto vertex = [](float x, float y, float u, float v)
    {
        QUADCUSTOMVERTEX q = {};
        q.x = x;
        q.y = y;
        q.r = q.g = q.b = q.a = 255.0f;
        q.u = u;
        q.v = v;
        return q;
    };
    const std::array<QUADCUSTOMVERTEX, 4> strip = {vertex(-1, -1, 0, 1), vertex(-1, 1, 0, 0),
                                                   vertex(1, -1, 1, 1), vertex(1, 1, 1, 0)};
    Plinth::Mesh::DrawTriStrip(strip.data(), 4, false, nullptr, SmartPtr<Plinth::Texture>(texture.GetPtr()));
}

class VectorImageDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = Plinth::Testing::MountBuiltContent(0xC0u);
        DisplayManager* display = DisplayManager::GetInstance();
        display->Init(nullptr, "", false);
        ASSERT_NE(Plinth::GLES2ShaderManager::GetInstance()->GetProgram(0), nullptr);
        display->SetDepthBuffer(false);
        display->SetCullMode(DisplayManager::CULL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
        glViewport(0, 0, c_side, c_side);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override
    {
        FileManager::GetInstance()->RemoveSystem(m_content);
    }

    Plinth::FileSystem_Direct* m_content = nullptr;
    Plinth::Testing::RenderThreadScope m_renderThread;
};

TEST_F(VectorImageDrawing, SVGTextureDrawsAsTheRasterisersGolden)
{
    // The shell hands the image readers this one at start-up.
    Plinth::TextureLoader::SetVectorImageReader(&Plinth::TextureFileFormat::SVGFormat::Read);
    const std::string svg = ReadText(TestData("shapes.svg"));
    SmartPtr<Plinth::TextureLoader> loader =
        Plinth::TextureLoader::CreateLoader(svg.data(), uint32_t(svg.size()));
    SmartPtr<Plinth::Texture2D> texture = Plinth::Texture2D::Load(
        SmartPtr<Plinth::TextureSource>(loader.GetPtr()), 1, Plinth::Texture::Pad, true);
    ASSERT_TRUE(texture);
    texture->SetFilter(Plinth::TextureSamplerSettings::TEXTURE_FILTER_NEAREST,
                       Plinth::TextureSamplerSettings::TEXTURE_FILTER_NEAREST);

    DrawOverTheViewport(texture);
    EXPECT_EQ(texture->GetWidth(), 64u);

    std::vector<uint8_t> golden;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Plinth::Linux::ReadPngRGBA(TestData("shapes.png"), golden, width, height, nullptr));
    ASSERT_EQ(width, c_side);
    // Drawn with the standard alpha blend over transparent black: colour and alpha both scaled by
    // the texel's alpha.
    for (size_t i = 0; i < golden.size(); i += 4)
    {
        const int alpha = golden[i + 3];
        for (size_t c = 0; c < 4; ++c)
            golden[i + c] = uint8_t((golden[i + c] * alpha + 127) / 255);
    }
    const std::string result = Plinth::Testing::CompareFrame(
        golden, "vector_image_texture", {.width = c_side, .height = c_side, .tolerance = 2});
    EXPECT_TRUE(result.empty()) << result;
}

// The fault this guards against: layers left premultiplied are blended by every batch as straight
// alpha, so translucent art draws dark. Half-opaque red over white must come out pink, both as a
// file read through the loader chain and as a quad's view drawn through a vertex batch.
TEST_F(VectorImageDrawing, HalfOpaqueArtHoldsStraightAlphaAndDrawsOverWhiteAsPink)
{
    const char svg[] =
        R"x(<svg viewBox="0 0 8 8"><rect width="8" height="8" fill="#ff0000" fill-opacity="0.5"/></svg>)x";
    Plinth::TextureLoader::SetVectorImageReader(&Plinth::TextureFileFormat::SVGFormat::Read);
    SmartPtr<Plinth::TextureLoader> loader =
        Plinth::TextureLoader::CreateLoader(svg, uint32_t(sizeof(svg) - 1));
    const Plinth::TextureSource::Data* data = loader->LockLayers();
    ASSERT_NE(data, nullptr);
    uint32_t size = 0;
    const uint8_t* texel = data->GetLayer(0, 0, size) + (4 * 8 + 4) * 4;
    // Stored blue, green, red, alpha.
    EXPECT_NEAR(texel[2], 255, 1);
    EXPECT_NEAR(texel[1], 0, 1);
    EXPECT_NEAR(texel[0], 0, 1);
    EXPECT_NEAR(texel[3], 128, 1);
    loader->UnlockLayers(data);

    auto expectPinkCentre = [](const char* path)
    {
        std::vector<uint8_t> frame;
        ASSERT_TRUE(Plinth::Linux::ReadFrameBufferRGBA(c_side, c_side, frame));
        const uint8_t* p = &frame[(size_t(c_side / 2) * c_side + c_side / 2) * 4];
        EXPECT_NEAR(p[0], 255, 3) << path;
        EXPECT_NEAR(p[1], 127, 3) << path;
        EXPECT_NEAR(p[2], 127, 3) << path;
    };

    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SmartPtr<Plinth::Texture2D> texture = Plinth::Texture2D::Load(
        SmartPtr<Plinth::TextureSource>(loader.GetPtr()), 1, Plinth::Texture::Pad, true);
    ASSERT_TRUE(texture);
    DrawOverTheViewport(texture);
    expectPinkCentre("the loaded texture");

    glClear(GL_COLOR_BUFFER_BIT);
    Plinth::PlinthCamera camera;
    camera.InitOrtho(-1.0f, 1.0f, Plinth::PlinthRectangleT<float>(-32.0f, -32.0f, 32.0f, 32.0f));
    camera.SetupCamera();
    VectorImageQuad quad;
    quad.Init(SourceFor(svg), _Vector3<float>(0.0f, 0.0f, 0.0f), _Vector2<float>(32.0f, 32.0f), 0.0f, camera);
    Plinth::VertBatch_GLES2 batch(64, 64, 100, 1, 0);
    batch.SetNumLayers(1);
    Plinth::VertBatchLayer& layer = *batch.GetLayer(0);
    quad.Draw(layer, Plinth::VERTBATCH_BLEND_ALPHA);
    layer.Draw(true);
    expectPinkCentre("the vector image quad");
}

const char c_halves[] = R"x(<svg viewBox="0 0 10 10">
  <rect width="10" height="5" fill="#ff0000"/><rect y="5" width="10" height="5" fill="#0000ff"/></svg>)x";

TEST_F(VectorImageDrawing, QuadTextureMatchesItsPixelFootprintAndDrawsScreenExact)
{
    // World units are pixels, y up, origin at the frame's centre.
    Plinth::PlinthCamera camera;
    camera.InitOrtho(-1.0f, 1.0f, Plinth::PlinthRectangleT<float>(-32.0f, -32.0f, 32.0f, 32.0f));
    camera.SetupCamera();

    VectorImageQuad quad;
    quad.Init(SourceFor(c_halves), _Vector3<float>(0.0f, 0.0f, 0.0f), _Vector2<float>(40.0f, 20.0f), 0.0f,
              camera);
    ASSERT_TRUE(quad.GetView());
    EXPECT_EQ(quad.GetView()->GetView().m_width, 40u);
    EXPECT_EQ(quad.GetView()->GetView().m_height, 20u);

    Plinth::VertBatch_GLES2 batch(64, 64, 100, 1, 0);
    batch.SetNumLayers(1);
    Plinth::VertBatchLayer& layer = *batch.GetLayer(0);
    quad.Draw(layer, Plinth::VERTBATCH_BLEND_ALPHA);
    layer.Draw(true);

    // The quad covers exactly pixels 12..51 by 22..41 (rows from the top), its upper half red and
    // its lower half blue. The 40 x 20 texture is scaled up to 64 x 32 and filtered, so the rows at
    // its edges and at the colour split blend their neighbours; the coverage is exact everywhere.
    std::vector<uint8_t> frame;
    ASSERT_TRUE(Plinth::Linux::ReadFrameBufferRGBA(c_side, c_side, frame));
    size_t wrong = 0;
    for (int y = 0; y < c_side; ++y)
        for (int x = 0; x < c_side; ++x)
        {
            const uint8_t* p = &frame[(size_t(y) * c_side + x) * 4];
            const bool inside = y >= 22 && y < 42 && x >= 12 && x < 52;
            wrong += p[3] != (inside ? 255 : 0) ? 1 : 0;
            if (inside && ((y >= 24 && y < 30) || (y >= 34 && y < 40)))
                wrong += std::abs(int(p[0]) - (y < 32 ? 255 : 0)) > 8 ||
                         std::abs(int(p[2]) - (y < 32 ? 0 : 255)) > 8;
        }
    if (wrong != 0)
        Plinth::Linux::WritePngRGBA("vector_image_quad_actual.png", frame.data(), c_side, c_side);
    EXPECT_EQ(wrong, 0u) << "wrote vector_image_quad_actual.png";

    // Turned by 45 degrees the texture grows to the rotated box, the image drawn turned inside it.
    quad.SetRotation(0.785398f);
    quad.RecreateTexture();
    const VectorImageSource::View& turned = quad.GetView()->GetView();
    const float side = (40.0f + 20.0f) * std::sqrt(0.5f);
    EXPECT_NEAR(float(turned.m_width), side, 1.5f);
    EXPECT_NEAR(float(turned.m_height), side, 1.5f);
    EXPECT_NEAR(turned.m_a, 40.0f * std::sqrt(0.5f) / float(turned.m_width), 0.02f);
}

// Counts the view's format changes: each one is a new rasterisation and upload of the texture.
struct FormatChanges
{
    int count = 0;
    void Hit() { ++count; }
};

// An owner refreshes its quad every frame: the texture is made again only when the quad's
// placement or the camera changed since it was last made, never for a quad at rest.
TEST_F(VectorImageDrawing, RefreshRecreatesOnlyWhenThePlacementOrTheCameraChanged)
{
    Plinth::PlinthCamera camera;
    camera.InitOrtho(-1.0f, 1.0f, Plinth::PlinthRectangleT<float>(-32.0f, -32.0f, 32.0f, 32.0f));
    camera.SetupCamera();
    VectorImageQuad quad;
    quad.Init(SourceFor(c_halves), _Vector3<float>(0.0f, 0.0f, 0.0f), _Vector2<float>(40.0f, 20.0f), 0.0f,
              camera);
    ASSERT_TRUE(quad.GetView());
    FormatChanges changes;
    quad.GetView()->m_formatChanged.Add(Plinth::Delegate<void()>(&changes, &FormatChanges::Hit));

    quad.RefreshTexture();
    quad.RefreshTexture();
    EXPECT_EQ(changes.count, 0);

    quad.SetSize(_Vector2<float>(30.0f, 20.0f));
    quad.RefreshTexture();
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(quad.GetView()->GetView().m_width, 30u);
    quad.SetPosition(_Vector3<float>(2.5f, 0.0f, 0.0f));
    quad.RefreshTexture();
    quad.SetRotation(0.5f);
    quad.RefreshTexture();
    EXPECT_EQ(changes.count, 3);

    camera.InitOrtho(-1.0f, 1.0f, Plinth::PlinthRectangleT<float>(-16.0f, -16.0f, 16.0f, 16.0f));
    camera.SetupCamera();
    quad.RefreshTexture();
    quad.RefreshTexture();
    EXPECT_EQ(changes.count, 4);
    quad.GetView()->m_formatChanged.Remove(Plinth::Delegate<void()>(&changes, &FormatChanges::Hit));
}

TEST(VectorImageQuadPlacement, RotationsWrapAndNothingHappensBeforeInit)
{
    EXPECT_FLOAT_EQ(VectorImageQuad::Wrap2PI(3.5f), 3.5f - 6.28318f);
    EXPECT_FLOAT_EQ(VectorImageQuad::Wrap2PI(-3.5f), -3.5f + 6.28318f);
    EXPECT_FLOAT_EQ(VectorImageQuad::Wrap2PI(1.0f), 1.0f);
    EXPECT_EQ(VectorImageQuad::Wrap2PI(INFINITY), 0.0f);
    EXPECT_LE(std::fabs(VectorImageQuad::Wrap2PI(1.0e9f)), 3.2f);

    VectorImageQuad quad;
    quad.RecreateTexture();
    EXPECT_FALSE(quad.GetView());
    EXPECT_EQ(quad.GetSize().x, 1.0f);
}
} // namespace
