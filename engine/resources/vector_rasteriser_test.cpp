// SVG fixtures rasterised through the loader chain (parser, document, agg) and compared with golden
// PNGs; then the rasteriser's own rules: view placement, opacity, gradient tables and focal
// gradients, and the limits that keep a file from sizing an allocation.

#include "engine/image/texture_loader.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/resources/svg_parser.h"
#include "engine/resources/vector_image_texture.h"
#include "engine/resources/vector_rasteriser.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Plinth::AGGImageSource;
using Plinth::AGGVectorImageRenderer;
using Plinth::SmartPtr;
using Plinth::TextureSource;
using Plinth::VectorImageSource;
using Plinth::TextureFileFormat::SVGFormat;
namespace DOM = Plinth::VectorImageDOM;

std::string TestData(const std::string& name)
{
    std::string folder = __FILE__;
    folder.resize(folder.rfind('/'));
    return folder + "/testdata/svg/" + name;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A source over the document parsed from SVG text; null when it does not parse.
SmartPtr<AGGImageSource> SourceFor(const std::string& svg)
{
    TiXmlDocument xml;
    xml.Parse(svg.c_str());
    if (xml.RootElement() == nullptr)
        return SmartPtr<AGGImageSource>();
    DOM::Document* document = Plinth::ParseSVG(xml.RootElement());
    if (document == nullptr)
        return SmartPtr<AGGImageSource>();
    SmartPtr<AGGImageSource> source(new AGGImageSource());
    source->Init(document, true);
    return source;
}

// Red, green, blue, alpha of pixel (x, y) of a rasterised layer (stored blue, green, red, alpha).
struct Pixel
{
    int r, g, b, a;
};

Pixel At(const TextureSource::Data* data, unsigned x, unsigned y)
{
    uint32_t size = 0;
    const uint8_t* p = data->GetLayer(0, 0, size) + (size_t(y) * data->m_dataInfo.m_width + x) * 4;
    return Pixel{p[2], p[1], p[0], p[3]};
}

std::string Describe(Pixel p)
{
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ", " +
           std::to_string(p.a) + ")";
}

// Keeps a layer until the test ends.
struct Raster
{
    SmartPtr<AGGImageSource> source;
    const TextureSource::Data* data = nullptr;
    ~Raster()
    {
        if (source)
            source->DoneWithImage(data);
    }
};

void Rasterise(Raster& raster, const std::string& svg, const VectorImageSource::View& view)
{
    raster.source = SourceFor(svg);
    ASSERT_TRUE(raster.source) << svg;
    raster.data = raster.source->Rasterize(view);
    ASSERT_NE(raster.data, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Golden images

class SVGGolden : public ::testing::TestWithParam<const char*>
{
protected:
    // The shell hands the image readers this one at start-up.
    void SetUp() override { Plinth::TextureLoader::SetVectorImageReader(&SVGFormat::Read); }
};

TEST_P(SVGGolden, LoaderChainDrawsTheFixtureAsItsGolden)
{
    const std::string name = GetParam();
    const std::string svg = ReadText(TestData(name + ".svg"));
    ASSERT_FALSE(svg.empty());
    SmartPtr<Plinth::TextureLoader> loader =
        Plinth::TextureLoader::CreateLoader(svg.data(), uint32_t(svg.size()));
    const TextureSource::Data* data = loader->LockLayers();
    ASSERT_NE(data, nullptr) << "the SVG reader declined " << name;
    ASSERT_EQ(data->m_dataInfo.m_width, 64);
    ASSERT_EQ(data->m_dataInfo.m_height, 64);

    std::vector<uint8_t> actual(64 * 64 * 4);
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; ++x)
        {
            const Pixel p = At(data, x, y);
            uint8_t* out = &actual[(y * 64 + x) * 4];
            out[0] = uint8_t(p.r);
            out[1] = uint8_t(p.g);
            out[2] = uint8_t(p.b);
            out[3] = uint8_t(p.a);
        }
    loader->UnlockLayers(data);

    std::vector<uint8_t> golden;
    int width = 0;
    int height = 0;
    const bool haveGolden =
        Plinth::Linux::ReadPngRGBA(TestData(name + ".png"), golden, width, height, nullptr);
    size_t wrong = 0;
    if (haveGolden && width == 64 && height == 64)
    {
        for (size_t i = 0; i < actual.size(); ++i)
            wrong += std::abs(int(actual[i]) - int(golden[i])) > 2 ? 1 : 0;
    }
    if (!haveGolden || width != 64 || height != 64 || wrong != 0)
    {
        Plinth::Linux::WritePngRGBA(name + "_actual.png", actual.data(), 64, 64);
        FAIL() << (haveGolden ? std::to_string(wrong) + " channels differ from the golden " : "no golden ")
               << name << ".png; wrote " << name << "_actual.png";
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SVGGolden, ::testing::Values("shapes", "gradients", "transforms"));

// ---------------------------------------------------------------------------------------------
// Placement and painting

const char c_halves[] = R"x(<svg viewBox="0 0 10 10">
  <rect width="10" height="5" fill="#ff0000"/><rect y="5" width="10" height="5" fill="#0000ff"/></svg>)x";

TEST(VectorRasteriser, TheBoxIsStretchedOverTheViewAndNegativeDFlipsIt)
{
    Raster stretched;
    Rasterise(stretched, c_halves, VectorImageSource::View::Neutral(64, 32));
    EXPECT_EQ(stretched.data->m_dataInfo.m_width, 64);
    EXPECT_EQ(stretched.data->m_dataInfo.m_height, 32);
    EXPECT_EQ(At(stretched.data, 0, 0).r, 255);
    EXPECT_EQ(At(stretched.data, 63, 15).r, 255);
    EXPECT_EQ(At(stretched.data, 63, 16).b, 255);
    EXPECT_EQ(At(stretched.data, 0, 31).b, 255);

    VectorImageSource::View flippedView = VectorImageSource::View::Neutral(64, 32);
    flippedView.m_d = -1.0f;
    Raster flipped;
    Rasterise(flipped, c_halves, flippedView);
    EXPECT_EQ(At(flipped.data, 5, 2).b, 255) << Describe(At(flipped.data, 5, 2));
    EXPECT_EQ(At(flipped.data, 5, 29).r, 255) << Describe(At(flipped.data, 5, 29));
}

TEST(VectorRasteriser, FillOpacityScalesSolidFillsOnlyAndIsClamped)
{
    struct Case
    {
        const char* opacity;
        int alpha;
    };
    // The bounding-box gradient's own alpha is 255 at both stops.
    for (const Case& c : {Case{"0.5", 127}, Case{"2", 255}, Case{"-1", 0}})
    {
        const std::string svg = std::string(R"x(<svg viewBox="0 0 20 10">
          <linearGradient id="g"><stop offset="0" stop-color="#00ff00"/><stop offset="1" stop-color="#00ff00"/></linearGradient>
          <rect width="10" height="10" fill="#ff0000" fill-opacity=")x") +
                                c.opacity +
                                R"x("/><rect x="10" width="10" height="10" fill="url(#g)" fill-opacity=")x" +
                                c.opacity + R"x("/></svg>)x";
        Raster raster;
        Rasterise(raster, svg, VectorImageSource::View::Neutral(20, 10));
        EXPECT_EQ(At(raster.data, 5, 5).a, c.alpha) << c.opacity;
        EXPECT_EQ(At(raster.data, 15, 5).a, 255) << c.opacity << ": gradients ignore the fill opacity";
        EXPECT_EQ(At(raster.data, 15, 5).g, 255) << c.opacity;
    }
}

// agg composites premultiplied; the layer must hold straight alpha like every other texture, so a
// translucent fill, an anti-aliased edge and two translucent shapes over each other all keep their
// colour undarkened, and an uncovered pixel stays transparent black.
TEST(VectorRasteriser, LayersHoldStraightAlpha)
{
    struct Case
    {
        const char* what;
        unsigned x;
        Pixel expected;
    };
    // Left to right: red at half opacity; an opaque green square whose right edge cuts its last
    // column in half; nothing; blue at half opacity under red at half opacity (alpha 0.75, red
    // two thirds of the colour); and orange at a fifth, where a divided-back channel is the
    // coarsest.
    const char svg[] = R"x(<svg viewBox="0 0 10 2">
      <rect width="2" height="2" fill="#ff0000" fill-opacity="0.5"/>
      <rect x="2" width="1.5" height="2" fill="#00ff00"/>
      <rect x="6" width="2" height="2" fill="#0000ff" fill-opacity="0.5"/>
      <rect x="6" width="2" height="2" fill="#ff0000" fill-opacity="0.5"/>
      <rect x="8" width="2" height="2" fill="#ff8040" fill-opacity="0.2"/></svg>)x";
    Raster raster;
    Rasterise(raster, svg, VectorImageSource::View::Neutral(10, 2));
    for (const Case& c :
         {Case{"half-opaque red", 0, {255, 0, 0, 128}}, Case{"half-covered edge", 3, {0, 255, 0, 128}},
          Case{"nothing", 5, {0, 0, 0, 0}}, Case{"red over blue", 6, {170, 0, 85, 191}},
          Case{"orange at a fifth", 8, {255, 128, 64, 51}}})
    {
        for (unsigned y = 0; y < 2; ++y)
        {
            const Pixel p = At(raster.data, c.x, y);
            // The channels divided back by a small alpha carry its rounding step of 255 / alpha.
            const int tolerance = c.expected.a < 64 ? 3 : 1;
            EXPECT_NEAR(p.r, c.expected.r, tolerance) << c.what << " " << Describe(p);
            EXPECT_NEAR(p.g, c.expected.g, tolerance) << c.what << " " << Describe(p);
            EXPECT_NEAR(p.b, c.expected.b, tolerance) << c.what << " " << Describe(p);
            EXPECT_NEAR(p.a, c.expected.a, 1) << c.what << " " << Describe(p);
        }
    }
}

TEST(VectorRasteriser, ZeroStrokeWidthIsAHairlineNotNothing)
{
    Raster raster;
    Rasterise(raster,
              R"x(<svg viewBox="0 0 10 10"><line x1="0" y1="5" x2="10" y2="5" stroke-width="0"/></svg>)x",
              VectorImageSource::View::Neutral(100, 100));
    const Pixel onLine = At(raster.data, 50, 50);
    EXPECT_GT(onLine.a, 0);
    EXPECT_LT(onLine.a, 200) << "0.6 pixels wide, not scaled with the view";
    EXPECT_EQ(At(raster.data, 50, 45).a, 0);
}

TEST(VectorRasteriser, BoundingBoxGradientSpansTheEllipsesOwnBox)
{
    Raster raster;
    Rasterise(raster, R"x(<svg viewBox="0 0 100 20">
      <linearGradient id="g"><stop offset="0" stop-color="#000000"/><stop offset="1" stop-color="#ffffff"/></linearGradient>
      <ellipse cx="60" cy="10" rx="40" ry="10" fill="url(#g)"/></svg>)x",
              VectorImageSource::View::Neutral(100, 20));
    EXPECT_LT(At(raster.data, 22, 10).r, 20) << "dark at the ellipse's left, not the document's";
    EXPECT_NEAR(At(raster.data, 60, 10).r, 128, 6);
    EXPECT_GT(At(raster.data, 97, 10).r, 235);
}

TEST(VectorRasteriser, SpreadMethodsContinuePastTheGradientsEnd)
{
    struct Case
    {
        const char* spread;
        int at15;
        int at25;
    };
    // x2 = 0.2 of a 50-wide box: the gradient runs over 10 pixels, black to white, so the pixel
    // centres 15.5 and 25.5 lie at the positions 1.55 and 2.55.
    for (const Case& c : {Case{"pad", 255, 255}, Case{"reflect", 115, 140}, Case{"repeat", 140, 140}})
    {
        const std::string svg =
            std::string(R"x(<svg viewBox="0 0 50 4"><linearGradient id="g" x2="0.2" spreadMethod=")x") +
            c.spread +
            R"x("><stop offset="0" stop-color="#000000"/><stop offset="1" stop-color="#ffffff"/></linearGradient>
            <rect width="50" height="4" fill="url(#g)"/></svg>)x";
        Raster raster;
        Rasterise(raster, svg, VectorImageSource::View::Neutral(50, 4));
        EXPECT_NEAR(At(raster.data, 15, 2).r, c.at15, 8) << c.spread;
        EXPECT_NEAR(At(raster.data, 25, 2).r, c.at25, 8) << c.spread;
        if (std::strcmp(c.spread, "reflect") == 0)
        {
            EXPECT_GT(At(raster.data, 11, 2).r, 200) << "mirrored: bright just past the end";
        }
        if (std::strcmp(c.spread, "repeat") == 0)
        {
            EXPECT_LT(At(raster.data, 11, 2).r, 50) << "repeated: dark again just past the end";
        }
    }
}

TEST(VectorRasteriser, FocalRadialGradientKeepsItsCircleOnTheCentre)
{
    // Circle centred at x = 32 with radius 16, focus 8 to the right. Outside the circle the last
    // stop's colour (white) holds; the circle must not follow the focus.
    Raster raster;
    Rasterise(raster, R"x(<svg viewBox="0 0 64 64">
      <radialGradient id="g" gradientUnits="userSpaceOnUse" cx="32" cy="32" r="16" fx="40" fy="32">
        <stop offset="0" stop-color="#000000"/><stop offset="1" stop-color="#ffffff"/></radialGradient>
      <rect width="64" height="64" fill="url(#g)"/></svg>)x",
              VectorImageSource::View::Neutral(64, 64));
    EXPECT_LT(At(raster.data, 19, 32).r, 240) << "x = 19 lies inside the circle about (32, 32)";
    EXPECT_EQ(At(raster.data, 52, 32).r, 255) << "x = 52 lies outside it";
    EXPECT_EQ(At(raster.data, 32, 12).r, 255);
    EXPECT_LT(At(raster.data, 40, 32).r, 20) << "the focus is the first stop's colour";
}

TEST(VectorRasteriser, DegenerateGradientsPaintTheLastStopOrNothing)
{
    // A gradient vector of no length: the last stop's colour.
    Raster point;
    Rasterise(point, R"x(<svg viewBox="0 0 10 10"><linearGradient id="g" x1="0.5" x2="0.5">
      <stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff"/></linearGradient>
      <rect width="10" height="10" fill="url(#g)"/></svg>)x",
              VectorImageSource::View::Neutral(10, 10));
    EXPECT_EQ(At(point.data, 5, 5).b, 255);
    EXPECT_EQ(At(point.data, 5, 5).r, 0);

    // A bounding box without height (a horizontal line) has no space to normalise into; a singular
    // gradient transform maps nothing. Neither paints, and the rest of the image is drawn.
    Raster flat;
    Rasterise(flat, R"x(<svg viewBox="0 0 10 10"><linearGradient id="g">
      <stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff"/></linearGradient>
      <linearGradient id="s" gradientTransform="scale(0)" xlink:href="#g"/>
      <line x1="0" y1="2" x2="10" y2="2" stroke="url(#g)" stroke-width="2"/>
      <rect y="4" width="10" height="2" fill="url(#s)"/>
      <rect y="8" width="10" height="2" fill="#00ff00"/></svg>)x",
              VectorImageSource::View::Neutral(10, 10));
    EXPECT_EQ(At(flat.data, 5, 2).a, 0);
    EXPECT_EQ(At(flat.data, 5, 5).a, 0);
    EXPECT_EQ(At(flat.data, 5, 9).g, 255);
}

TEST(VectorRasteriser, ColourTableFollowsTheStops)
{
    using Stop = DOM::ComplexPaintMethod::ColourStop;
    uint8_t table[256][4];

    // A first stop at 0.5 gives its colour to the entries up to 0.5 (128 of them), and a last stop
    // below 1 gives its colour to the rest.
    AGGVectorImageRenderer::BuildColourTable(
        {Stop{0.5f, Colour(0xFFFF0000u)}, Stop{0.75f, Colour(0xFF0000FFu)}}, table);
    EXPECT_EQ(table[127][0], 255);
    EXPECT_EQ(table[127][2], 0);
    EXPECT_LT(table[128][0], 255);
    EXPECT_GT(table[128][2], 0);
    EXPECT_EQ(table[192][2], 255);
    EXPECT_EQ(table[255][2], 255);
    EXPECT_EQ(table[255][0], 0);

    // Two stops at the same offset make a hard edge.
    AGGVectorImageRenderer::BuildColourTable(
        {Stop{0.0f, Colour(0xFF000000u)}, Stop{0.5f, Colour(0xFF000000u)}, Stop{0.5f, Colour(0xFFFFFFFFu)},
         Stop{1.0f, Colour(0xFFFFFFFFu)}},
        table);
    EXPECT_EQ(table[127][0], 0);
    EXPECT_EQ(table[128][0], 255);

    // Halfway between two stops each channel is the truncated mean; alpha blends too.
    AGGVectorImageRenderer::BuildColourTable(
        {Stop{0.0f, Colour(0x00000000u)}, Stop{1.0f, Colour(0xFFFF8040u)}}, table);
    EXPECT_EQ(table[0][3], 0);
    EXPECT_EQ(table[255][0], 255);
    EXPECT_EQ(table[255][2], 64);
    EXPECT_NEAR(table[51][0], 51, 1);
    EXPECT_NEAR(table[51][3], 51, 1);

    // A stop without an offset (-1.0e38) sits far before the start: its colour fills entry 0 and
    // the entries after it blend towards the next stop without overflowing.
    AGGVectorImageRenderer::BuildColourTable(
        {Stop{-1.0e38f, Colour(0xFFFF0000u)}, Stop{1.0f, Colour(0xFF00FF00u)}}, table);
    EXPECT_EQ(table[0][0], 255);
    EXPECT_EQ(table[255][1], 255);
}

// ---------------------------------------------------------------------------------------------
// The SVG reader and its limits

TEST(SVGReader, ContentWithoutAViewBoxBecomesItsWholePixelSize)
{
    const std::string svg = R"x(<svg><rect width="100.7" height="50.2" fill="#ff0000"/></svg>)x";
    TextureSource::Data* data =
        SVGFormat::Read(reinterpret_cast<const uint8_t*>(svg.data()), uint32_t(svg.size()));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_dataInfo.m_width, 100);
    EXPECT_EQ(data->m_dataInfo.m_height, 50);
    EXPECT_EQ(data->m_dataInfo.m_pixelFormat.m_channels[0].GetType(),
              Plinth::TextureInfo::ChannelDescription::CT_B);
    EXPECT_EQ(data->m_dataInfo.m_pixelFormat.m_channels[3].GetType(),
              Plinth::TextureInfo::ChannelDescription::CT_A);
    EXPECT_EQ(At(data, 99, 49).r, 255) << "stretched over the truncated size";
    uint32_t size = 0;
    EXPECT_NE(data->GetLayer(0, 0, size), nullptr);
    EXPECT_EQ(size, 100u * 50u * 4u);
    EXPECT_EQ(data->GetLayer(1, 0, size), nullptr);
    delete data;
}

TEST(SVGReader, DeclinesWhatIsNotAnSVGDocument)
{
    for (const std::string& bytes :
         {std::string("\x89PNG\r\n\x1a\n not xml"), std::string("<html><body/></html>"),
          std::string("<!-- -->"), std::string("<svg")})
    {
        EXPECT_EQ(SVGFormat::Read(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())),
                  nullptr)
            << bytes;
    }
}

TEST(SVGReader, FileSizesAreCappedAndEmptyBoxesGiveNoPixels)
{
    struct Case
    {
        const char* viewBox;
        unsigned width;
        unsigned height;
        bool redCorner;
    };
    // A huge document is drawn scaled down to the cap, keeping its shape; negative and zero sizes
    // (which as unsigned pixels would be enormous) give an empty layer.
    for (const Case& c :
         {Case{"0 0 65535 65535", SVGFormat::c_maxSide, SVGFormat::c_maxSide, true},
          Case{"0 0 1e30 100", SVGFormat::c_maxSide, 1, false}, Case{"0 0 -100 50", 0, 50, false},
          Case{"0 0 0 50", 0, 50, false}, Case{"0 0 8192 2048", 4096, 1024, true}})
    {
        const std::string svg =
            std::string("<svg viewBox=\"") + c.viewBox +
            "\"><rect x=\"-1e6\" y=\"-1e6\" width=\"3e6\" height=\"3e6\" fill=\"red\"/></svg>";
        TextureSource::Data* data =
            SVGFormat::Read(reinterpret_cast<const uint8_t*>(svg.data()), uint32_t(svg.size()));
        ASSERT_NE(data, nullptr) << c.viewBox;
        EXPECT_EQ(data->m_dataInfo.m_width, c.width) << c.viewBox;
        EXPECT_EQ(data->m_dataInfo.m_height, c.height) << c.viewBox;
        if (c.redCorner)
        {
            EXPECT_EQ(At(data, c.width - 1, c.height - 1).r, 255) << c.viewBox;
        }
        delete data;
    }
}

TEST(VectorRasteriser, ViewsBeyondTheLimitYieldNoLayer)
{
    SmartPtr<AGGImageSource> source = SourceFor(c_halves);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Rasterize(VectorImageSource::View::Neutral(65535, 65535)), nullptr);
    // Only the low 16 bits count: 65536 is a 0-pixel side.
    const TextureSource::Data* data = source->Rasterize(VectorImageSource::View::Neutral(65536 + 8, 4));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_dataInfo.m_width, 8);
    source->DoneWithImage(data);
    source->DoneWithImage(nullptr);
}

TEST(VectorRasteriser, OverrideChoosesThePartDrawn)
{
    SmartPtr<AGGImageSource> source = SourceFor(c_halves);
    ASSERT_TRUE(source);
    const Plinth::PlinthRectangleT<float> lowerHalf(0.0f, 5.0f, 10.0f, 10.0f);
    source->SetViewOverride(&lowerHalf);
    const TextureSource::Data* lower = source->Rasterize(VectorImageSource::View::Neutral(4, 4));
    EXPECT_EQ(At(lower, 0, 0).b, 255);
    EXPECT_EQ(At(lower, 3, 3).b, 255);
    source->DoneWithImage(lower);
    source->SetViewOverride(nullptr);
    const TextureSource::Data* whole = source->Rasterize(VectorImageSource::View::Neutral(4, 4));
    EXPECT_EQ(At(whole, 0, 0).r, 255);
    source->DoneWithImage(whole);

    // A zero-area override leaves the layer transparent.
    const Plinth::PlinthRectangleT<float> line(0.0f, 5.0f, 10.0f, 5.0f);
    source->SetViewOverride(&line);
    const TextureSource::Data* empty = source->Rasterize(VectorImageSource::View::Neutral(4, 4));
    EXPECT_EQ(At(empty, 2, 2).a, 0);
    source->DoneWithImage(empty);
}
} // namespace
