// The built content holds every texture the endless level loads, as Tex3 files of power-of-two
// sides (textures repeat, so the texture manager would otherwise stretch them to the next power
// of two), drawn to the layout the level cuts them by: backgrounds and fogs that tile side to side,
// wall strips whose ground lies where the chunks collide, and a wall bottom that repeats downwards.

#include "engine/image/tex_file.h"
#include "game/core/level_chunk.h"
#include "game/core/level_effect.h"
#include "game/core/sky_beam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
const std::filesystem::path c_content = GRAVE_RUNNER_CONTENT_DIR;

// Per environment (0 China, 1 Egypt, 2 Transylvania, 3 city, 4 snow, 5 New York city): far and mid
// backgrounds, walls A and B, foregrounds A and B, as the level's texture table names them.
struct EnvironmentTextures
{
    const char* far;
    const char* mid;
    const char* wallA;
    const char* wallB;
    const char* foregroundA;
    const char* foregroundB;
};

const EnvironmentTextures c_environments[6] = {
    {"textures/chinafarbg_01.tex", "textures/chinamidbg_01.tex", "textures/chinawall.tex",
     "textures/chinawall2.tex", "textures/chinaforground_01.tex", "textures/chinaforground_02.tex"},
    {"textures/egyptfarbg_01.tex", "textures/egyptmidbg_01.tex", "textures/egyptwall.tex",
     "textures/egyptwall2.tex", "textures/egyptforground_01.tex", "textures/egyptforground_02.tex"},
    {"textures/transfarbg_01.tex", "textures/transmidbg_01.tex", "textures/transwall.tex",
     "textures/transwall2.tex", "textures/transforground_01.tex", "textures/transforground_02.tex"},
    {"textures/cityfarbg_01.tex", "textures/citymidbg_01.tex", "textures/citywall.tex",
     "textures/citywall2.tex", "textures/cityforground_01.tex", "textures/cityforground_02.tex"},
    {"textures/Snow_farbg.tex", "textures/snow_midbg.tex", "textures/snow_wall.tex",
     "textures/snow_wall2.tex", "textures/snowforground_01.tex", "textures/snowforground_02.tex"},
    {"textures/nycityfarbg_01.tex", "textures/nycitymidbg_01.tex", "textures/nycitywall.tex",
     "textures/nycitywall2.tex", "textures/cityforground_01.tex", "textures/cityforground_02.tex"},
};

const char* const c_fogs[] = {"textures/fog_a1.tex", "textures/fog_b1.tex", "textures/fog_c1.tex",
                              "textures/fog_b2.tex", "textures/fog_c2.tex"};

// Loaded beside the table: the teleport beam, flashes, fogs, the sky beams' band and the snow.
const char* const c_shared[] = {"textures/effect_beam.tex", "textures/white.tex", "textures/fog_a1.tex",
                                "textures/fog_b1.tex",     "textures/fog_c1.tex", "textures/fog_b2.tex",
                                "textures/fog_c2.tex",     SkyBeam::c_texture,    SnowEffect::c_texture};

// A texture's first layer as 8-bit blue, green, red, alpha, rows top to bottom.
struct Pixels
{
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> bgra;

    const uint8_t* At(unsigned x, unsigned y) const { return &bgra[(size_t(y) * width + x) * 4]; }
    uint8_t Alpha(unsigned x, unsigned y) const { return At(x, y)[3]; }
};

// False, with the reason, unless the file is a Tex3 of one 32-bit layer.
bool ReadTex3(const std::string& name, Pixels& pixels, std::string& why)
{
    std::ifstream in(c_content / name, std::ios::binary);
    if (!in)
    {
        why = "missing";
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<Plinth::TextureSource::Data> data(
        Plinth::TextureFileFormat::Tex3Format::Read(bytes.data(), uint32_t(bytes.size())));
    if (!data)
    {
        why = "not a Tex3 file";
        return false;
    }
    pixels.width = data->m_dataInfo.m_width;
    pixels.height = data->m_dataInfo.m_height;
    uint32_t size = 0;
    const uint8_t* layer = data->GetLayer(0, 0, size);
    if (layer == nullptr || size != pixels.width * pixels.height * 4u)
    {
        why = "not one 32-bit layer";
        return false;
    }
    pixels.bgra.assign(layer, layer + size);
    return true;
}

Pixels Load(const std::string& name)
{
    Pixels pixels;
    std::string why;
    EXPECT_TRUE(ReadTex3(name, pixels, why)) << name << ": " << why;
    return pixels;
}

bool PowerOfTwo(unsigned side)
{
    return side != 0 && (side & (side - 1)) == 0;
}

// The mean difference, per channel of 255, between the last and the first column over rows
// [top, bottom): what shows where two copies meet.
double SeamDifference(const Pixels& pixels, unsigned top, unsigned bottom)
{
    double total = 0.0;
    for (unsigned y = top; y < bottom; ++y)
    {
        const uint8_t* left = pixels.At(0, y);
        const uint8_t* right = pixels.At(pixels.width - 1, y);
        for (int c = 0; c < 4; ++c)
            total += std::abs(int(left[c]) - int(right[c]));
    }
    return total / (4.0 * (bottom - top));
}

// The tuning file's value of a setting (its "value" attribute), or the fallback.
float ShippedSetting(const std::string& name, float fallback)
{
    std::ifstream in(c_content / "xml/settings.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find("name=\"" + name + "\"");
    if (at == std::string::npos)
        return fallback;
    const size_t end = text.find("/>", at);
    const size_t value = text.find("value=\"", at);
    if (value == std::string::npos || value > end)
        return fallback;
    return std::strtof(text.c_str() + value + 7, nullptr);
}

TEST(LevelArt, EveryTextureTheLevelLoadsIsATex3OfPowerOfTwoSides)
{
    std::set<std::string> names(std::begin(c_shared), std::end(c_shared));
    for (const EnvironmentTextures& environment : c_environments)
    {
        for (const char* name : {environment.far, environment.mid, environment.wallA, environment.wallB,
                                 environment.foregroundA, environment.foregroundB})
            names.insert(name);
    }
    EXPECT_EQ(names.size(), 9u + 6 * 6 - 2); // New York shares the city's two foregrounds
    for (const std::string& name : names)
    {
        // Exactly as spelled: the pack is read from case-sensitive file systems ("Snow_farbg").
        EXPECT_TRUE(std::filesystem::exists(c_content / name)) << name;
        const Pixels pixels = Load(name);
        EXPECT_TRUE(PowerOfTwo(pixels.width) && PowerOfTwo(pixels.height))
            << name << " is " << pixels.width << " x " << pixels.height;
    }
}

TEST(LevelArt, BackgroundsFogsAndTheSkyBeamBandTileSideToSide)
{
    struct Strip
    {
        std::string name;
        unsigned top, bottom; // the rows that are ever drawn
    };
    std::vector<Strip> strips;
    for (const EnvironmentTextures& environment : c_environments)
    {
        // A 568-wide quad over v 0.5 -/+ H/1024 of a 512-row texture: rows 96-416 on phones (H 320),
        // 64-448 on tablets (H 384).
        strips.push_back({environment.far, 64, 448});
        strips.push_back({environment.mid, 64, 448});
    }
    for (const char* fog : c_fogs)
        strips.push_back({fog, 0, 0});
    strips.push_back({SkyBeam::c_texture, 0, 0});

    for (const Strip& strip : strips)
    {
        const Pixels pixels = Load(strip.name);
        if (pixels.bgra.empty())
            continue;
        const bool background = strip.bottom != 0;
        if (background)
        {
            ASSERT_EQ(pixels.height, 512u) << strip.name << ": one texel per unit of the screen's height";
        }
        const unsigned bottom = background ? strip.bottom : pixels.height;
        EXPECT_LT(SeamDifference(pixels, strip.top, bottom), 8.0) << strip.name << " shows a seam";
        if (background && strip.name.find("farbg") != std::string::npos)
        {
            // The far background is the back of the scene: nothing may show through it (translucent
            // shapes drawn over it may round its alpha down by a step or two).
            for (unsigned y = strip.top; y < bottom; y += 4)
                for (unsigned x = 0; x < pixels.width; x += 4)
                    ASSERT_GE(pixels.Alpha(x, y), 250) << strip.name << " at " << x << ", " << y;
        }
    }
}

TEST(LevelArt, WallStripsPutTheGroundWhereChunksCollide)
{
    // Each piece is 64 wide and drawn 256 high, centred 128 below the top of its collision box plus
    // the environment's art adjustment; the box starts 64 rows down (32 units in from the left on a
    // start piece). The slope's ground falls by the height change the tuning gives a slope, to meet
    // the slope foot, a plain first middle piece standing that much lower.
    const int drop = int(ShippedSetting("HEIGHT_CHANGE_MAX", 48.0f));
    for (int index = 0; index < 6; ++index)
    {
        const EnvironmentTextures& environment = c_environments[index];
        for (const char* name : {environment.wallA, environment.wallB})
        {
            const Pixels pixels = Load(name);
            if (pixels.bgra.empty())
                continue;
            ASSERT_EQ(pixels.width, 256u) << name;
            ASSERT_EQ(pixels.height, 256u) << name;
            const unsigned ground = 64u + unsigned(level_pos_adjust[index]);
            for (unsigned x = 0; x < 256; ++x)
            {
                // Nothing stands above the ground: the hero would seem to run through it.
                for (unsigned y = 0; y + 6 < ground; ++y)
                    ASSERT_EQ(pixels.Alpha(x, y), 0) << name << " at " << x << ", " << y;
                const bool solidTop = (x >= 32 && x < 192) || (x >= 192 && x < 200);
                if (solidTop)
                {
                    EXPECT_GE(pixels.Alpha(x, ground + 2), 250) << name << ": no ground at column " << x;
                }
            }
            // The slope's right edge: its first solid row is the foot's ground row.
            unsigned first = 0;
            while (first < 256 && pixels.Alpha(255, first) < 128)
                ++first;
            EXPECT_NEAR(int(first), int(ground) + drop, 3) << name << ": the slope does not meet its foot";
            // The strip continuing the wall downwards (v 0.875 to 1) repeats the 32 rows above it.
            double difference = 0.0;
            for (unsigned y = 192; y < 224; ++y)
                for (unsigned x = 0; x < 256; ++x)
                    for (int c = 0; c < 4; ++c)
                        difference += std::abs(int(pixels.At(x, y)[c]) - int(pixels.At(x, y + 32)[c]));
            EXPECT_LT(difference / (32.0 * 256 * 4), 1.0) << name << ": the bottom strip does not repeat";
        }
    }
}

TEST(LevelArt, ForegroundsEndInsideTheirTexture)
{
    // A foreground crosses the whole screen as one sprite: anything touching its left or right edge
    // would show as a hard cut while it passes.
    for (const EnvironmentTextures& environment : c_environments)
    {
        for (const char* name : {environment.foregroundA, environment.foregroundB})
        {
            const Pixels pixels = Load(name);
            for (unsigned y = 0; !pixels.bgra.empty() && y < pixels.height; ++y)
            {
                ASSERT_LT(pixels.Alpha(0, y), 16) << name << " at row " << y;
                ASSERT_LT(pixels.Alpha(pixels.width - 1, y), 16) << name << " at row " << y;
            }
        }
    }
}

TEST(LevelArt, EffectTexturesFadeOutAtTheirEdges)
{
    // The teleport beam is stretched sideways and the sky beams' band is laid along a strip: both
    // must be clear where the quad or the strip ends, or the ends show as hard lines.
    const Pixels beam = Load("textures/effect_beam.tex");
    for (unsigned y = 0; !beam.bgra.empty() && y < beam.height; y += 16)
    {
        EXPECT_LT(beam.Alpha(0, y), 16) << y;
        EXPECT_LT(beam.Alpha(beam.width - 1, y), 16) << y;
    }
    const Pixels band = Load(SkyBeam::c_texture);
    for (unsigned x = 0; !band.bgra.empty() && x < band.width; x += 16)
    {
        EXPECT_LT(band.Alpha(x, 0), 16) << x;
        EXPECT_LT(band.Alpha(x, band.height - 1), 16) << x;
    }
    // Flakes are drawn at their texture's size, scaled 1 to 2.
    const Pixels flake = Load(SnowEffect::c_texture);
    EXPECT_LE(flake.width, 32u);
    EXPECT_LE(flake.height, 32u);
}
} // namespace
