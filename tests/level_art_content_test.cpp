// The built content holds every texture the endless level loads, as Tex3 files of power-of-two
// sides (textures repeat, so the texture manager would otherwise stretch them to the next power
// of two), drawn to the layout the level cuts them by: backgrounds and fogs that tile side to side,
// wall strips whose ground lies where the chunks collide, and a wall bottom that repeats downwards.
// The monsters the level places and their effects are sheets cut into cells: every cell a monster
// draws holds a drawing that stays inside it. So are the hero's special attacks, the crates, the
// pickups and the record sign, whose strips, glows and pieces are also drawn to the way their
// actors lay them out.

#include "engine/image/tex_file.h"
#include "game/core/downscale_texture_loader.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"
#include "game/run/level_effect.h"
#include "game/run/sky_beam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// The level's own tables name what it loads.
using EnvironmentTextures = Level::EnvironmentTextures;
const auto& c_environments = Level::c_environmentTextures;
const auto& c_fogs = Level::c_fogTextures;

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

// False, with the reason, unless the file is a Tex3 of one 32-bit layer. The art holds more pixels
// than units; it is read as the small layouts load it, at one pixel a unit, the measure every check
// here is in.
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
    const unsigned factor =
        data->m_dataInfo.m_imageWidth > 0 ? pixels.width / data->m_dataInfo.m_imageWidth : 0;
    if (factor == 0 || pixels.height / factor != data->m_dataInfo.m_imageHeight)
    {
        why = "its image size is not its size at a whole number of pixels a unit";
        return false;
    }
    std::vector<uint32_t> full(size_t(pixels.width) * pixels.height);
    std::memcpy(full.data(), layer, size);
    pixels.width /= factor;
    pixels.height /= factor;
    std::vector<uint32_t> units(size_t(pixels.width) * pixels.height);
    DownScaleTextureLoader::DownScaleRGBA(units.data(), full.data(), pixels.width, pixels.height,
                                          pixels.width * factor, pixels.height * factor, factor);
    const uint8_t* shrunk = reinterpret_cast<const uint8_t*>(units.data());
    pixels.bgra.assign(shrunk, shrunk + units.size() * 4);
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
        for (const char* name : {environment.farBackground, environment.midBackground, environment.wallA, environment.wallB,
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
        strips.push_back({environment.farBackground, 64, 448});
        strips.push_back({environment.midBackground, 64, 448});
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
    // Each piece is 64 wide and drawn 256 high, centred on the chunk's height plus the environment's
    // art adjustment; its collision box starts 64 rows down (32 units in from the left on a start
    // piece). What stands on a chunk is placed 104 above its height: the hero's feet, the monsters'
    // feet and the hero's shadow come 88 above it, so the drawn ground is 40 rows down, 24 above the
    // box. The slope's ground falls by the height change the tuning gives a slope, to meet the slope
    // foot, a plain first middle piece standing that much lower.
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
            const unsigned ground = 40u + unsigned(level_pos_adjust[index]);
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

// Cells as the actor classes cut a texture: '#' a cell some class draws, '.' one nothing draws; rows
// top to bottom, separated by '/'. A texture of one cell is drawn whole and may reach its edges.
struct Sheet
{
    const char* name;
    unsigned width, height, cellWidth, cellHeight;
    const char* cells;
};

// Every drawn cell holds a drawing, and in a texture cut into cells none reaches its cell's edge.
void ExpectCellsHoldDrawings(const Sheet& sheet)
{
    const std::string name = std::string("textures/") + sheet.name + ".tex";
    const Pixels pixels = Load(name);
    if (pixels.bgra.empty())
        return;
    ASSERT_EQ(pixels.width, sheet.width) << name;
    ASSERT_EQ(pixels.height, sheet.height) << name;
    const std::string cells = sheet.cells;
    const bool cut = cells != "#";
    unsigned row = 0;
    for (size_t start = 0; start <= cells.size(); ++row)
    {
        const size_t end = std::min(cells.find('/', start), cells.size());
        for (unsigned column = 0; column < end - start; ++column)
        {
            const unsigned left = column * sheet.cellWidth;
            const unsigned top = row * sheet.cellHeight;
            ASSERT_LE(left + sheet.cellWidth, pixels.width) << name;
            ASSERT_LE(top + sheet.cellHeight, pixels.height) << name;
            unsigned solid = 0;
            unsigned crossing = 0;
            for (unsigned y = top; y < top + sheet.cellHeight; ++y)
            {
                for (unsigned x = left; x < left + sheet.cellWidth; ++x)
                {
                    solid += pixels.Alpha(x, y) > 128;
                    const bool ring = x == left || y == top || x + 1 == left + sheet.cellWidth ||
                                      y + 1 == top + sheet.cellHeight;
                    crossing += ring && pixels.Alpha(x, y) >= 32;
                }
            }
            if (cells[start + column] == '#')
            {
                EXPECT_GE(solid, 16u) << name << ": cell " << column << ", " << row << " is empty";
            }
            // A filtered cell would show its neighbour's edge.
            if (cut)
            {
                EXPECT_EQ(crossing, 0u) << name << ": cell " << column << ", " << row << " reaches its edge";
            }
        }
        start = end + 1;
    }
}

TEST(LevelArt, MonsterSheetsHoldADrawingInEveryCellTheyAreCutIntoAndNothingCrossesACell)
{
    const char* const full = "########/########/########/########/########/########/########/########";
    const char* const vampire = "########/########/########/########/########/####..../########/########";
    // The yeti's rows run on from cell to cell over six columns (44 cells in all).
    const char* const yeti = "######/######/######/######/######/######/######/##..../....../....../....../......";
    const Sheet sheets[] = {
        {"zombiefull", 512, 512, 64, 64, full},
        {"zombie_big", 512, 512, 64, 64, full},
        {"demon", 512, 512, 64, 64, full},
        {"demon_big", 512, 512, 64, 64, full},
        {"vampfull", 512, 512, 64, 64, vampire},
        {"vamp_big", 512, 512, 64, 64, vampire},
        {"mummyfull", 512, 512, 64, 64, full},
        {"mummy_big", 512, 512, 64, 64, full},
        {"werewolffull", 512, 512, 64, 64, full},
        {"gloopling_big", 512, 512, 64, 64,
         "########/#######./########/#######./########/########/########/########"},
        {"yeti", 512, 1024, 80, 80, yeti},
        {"yeti_big", 512, 1024, 80, 80, yeti},
        {"bombs", 512, 256, 64, 64, "########/########/########/........"},
        {"gas_loop", 512, 128, 64, 64, "########/########"},
        {"demon_fire", 512, 128, 64, 64, "########/###....."},
        {"effect_genericexplosion", 1024, 128, 128, 128, "#######."},
        {"effect_beam_capture", 512, 64, 64, 64, "########"},
        {"effect_zombiepopup", 512, 64, 64, 64, "########"},
        {"effect_demonsurprise", 512, 64, 64, 64, "########"},
        {"effect_Werewolfsurprise", 512, 64, 64, 64, "########"},
        {"effect_yetijump", 512, 64, 64, 64, "########"},
        {"effect_vampbat", 256, 32, 32, 32, "########"},
        {"effect_clothgib", 128, 32, 32, 32, "####"},
        {"snapPop", 64, 64, 64, 64, "#"},
        {"snapRing", 64, 64, 64, 64, "#"},
        {"effect_bandageexplosion", 64, 64, 64, 64, "#"},
        {"effect_demondust", 32, 32, 32, 32, "#"},
        {"effect_Werewolfdust", 32, 32, 32, 32, "#"},
        {"effect_slimetrail", 64, 32, 64, 32, "#"},
    };
    for (const Sheet& sheet : sheets)
        ExpectCellsHoldDrawings(sheet);
}

// The largest alpha along the texture's top and bottom rows, and along its left and right columns.
unsigned EdgeAlpha(const Pixels& pixels, bool sides)
{
    unsigned most = 0;
    for (unsigned x = 0; x < pixels.width; ++x)
        most = std::max<unsigned>(most, std::max(pixels.Alpha(x, 0), pixels.Alpha(x, pixels.height - 1)));
    for (unsigned y = 0; sides && y < pixels.height; ++y)
        most = std::max<unsigned>(most, std::max(pixels.Alpha(0, y), pixels.Alpha(pixels.width - 1, y)));
    return most;
}

TEST(ActorArt, AttacksCratesPickupsAndTheSignAreCutAsTheirActorsDrawThem)
{
    const Sheet sheets[] = {
        // Strips of frames side by side: the missile (a power-of-two count, masked) and its
        // explosion, the blades' spin, the wreck's bike and the eight crate pictures.
        {"projectile_rocket", 128, 16, 32, 16, "####"},
        {"effect_rocketexplosion", 512, 64, 64, 64, "#######."},
        {"combo_blades", 512, 64, 64, 64, "########"},
        {"effect_bike", 256, 64, 64, 64, "####"},
        {"pickup_crate", 512, 64, 64, 64, "########"},
        // Drawn whole.
        {"effect_rocketsmoke", 32, 32, 32, 32, "#"},
        {"effect_beam2", 256, 32, 256, 32, "#"},
        {"effect_beam_sparks", 256, 32, 256, 32, "#"},
        {"effect_beam_flare", 64, 64, 64, 64, "#"},
        {"effect_mbikegibback", 32, 32, 32, 32, "#"},
        {"effect_mbikegibmotor", 32, 32, 32, 32, "#"},
        {"effect_mbikemgibwheel", 32, 32, 32, 32, "#"},
        {"effect_mbikemgibthing1", 16, 16, 16, 16, "#"},
        {"effect_mbikemgibthing2", 16, 16, 16, 16, "#"},
        {"pickup_crate_magnet", 64, 64, 64, 64, "#"},
        {"pickup_crate_bubble", 64, 64, 64, 64, "#"},
        {"effect_bikeshine", 64, 64, 64, 64, "#"},
        {"Effect_bikearrow", 64, 64, 64, 64, "#"},
        {"effect_starpart", 32, 32, 32, 32, "#"},
        {"effect_cratefrag1", 16, 16, 16, 16, "#"},
        {"effect_cratefrag2", 16, 16, 16, 16, "#"},
        {"effect_cratefrag3", 16, 16, 16, 16, "#"},
        {"effect_cratefrag4", 16, 16, 16, 16, "#"},
        {"heartPickup", 64, 64, 64, 64, "#"},
        {"Heartpickup_verticalglow", 32, 128, 32, 128, "#"},
        {"CoglingPickup", 64, 64, 64, 64, "#"},
        {"Coglingpickup_verticalglow", 32, 128, 32, 128, "#"},
        {"sign_personalbest", 256, 512, 256, 512, "#"},
    };
    for (const Sheet& sheet : sheets)
    {
        // Exactly as spelled: the pack is read from case-sensitive file systems ("Effect_bikearrow").
        EXPECT_TRUE(std::filesystem::exists(c_content / "textures" / (std::string(sheet.name) + ".tex")))
            << sheet.name;
        EXPECT_TRUE(PowerOfTwo(sheet.width) && PowerOfTwo(sheet.height)) << sheet.name;
        ExpectCellsHoldDrawings(sheet);
    }

    // Particles, the turning flare and the glows are square quads, and the beam's strips have their
    // sides at v 0 and 1: what reaches those edges shows as a hard line.
    const struct
    {
        const char* name;
        bool sides;
    } soft[] = {{"effect_rocketsmoke", true},         {"effect_starpart", true},
                {"effect_beam_flare", true},          {"Heartpickup_verticalglow", true},
                {"Coglingpickup_verticalglow", true}, {"effect_beam2", false},
                {"effect_beam_sparks", false}};
    for (const auto& texture : soft)
    {
        const Pixels pixels = Load(std::string("textures/") + texture.name + ".tex");
        if (!pixels.bgra.empty())
        {
            EXPECT_LT(EdgeAlpha(pixels, texture.sides), 16u) << texture.name;
        }
    }

    // The sign's bottom tenth (v 0.896 to 1) is drawn again below it, so it holds only the post: no
    // part of the board may reach down into it.
    const Pixels sign = Load("textures/sign_personalbest.tex");
    for (unsigned y = unsigned(sign.height * 0.896); !sign.bgra.empty() && y < sign.height; ++y)
    {
        ASSERT_EQ(sign.Alpha(8, y), 0) << y;
        ASSERT_EQ(sign.Alpha(sign.width - 8, y), 0) << y;
        ASSERT_GE(sign.Alpha(sign.width / 2, y), 250) << y;
    }
}

TEST(ActorArt, LightningPiecesJoinAtTheMiddleOfTheirEdges)
{
    // Each texture holds four 32-unit pieces side by side, laid left to right from the hero's hand:
    // the start piece leaves at the middle of its right edge, a body piece enters and leaves there,
    // the end piece enters there and ends inside its quad. Nothing touches the band's top or bottom.
    const struct
    {
        const char* name;
        bool entersLeft, leavesRight;
    } pieces[] = {
        {"effect_lightiningbeamstart", false, true}, {"effect_lightning_bolt", true, true},
        {"effect_lightiningbeamend", true, false},   {"effect_lightiningbeamstart_2", false, true},
        {"effect_lightiningbeam_2", true, true},     {"effect_lightiningbeamend_2", true, false},
    };
    for (const auto& piece : pieces)
    {
        const Pixels pixels = Load(std::string("textures/") + piece.name + ".tex");
        if (pixels.bgra.empty())
            continue;
        ASSERT_EQ(pixels.width, 128u) << piece.name;
        ASSERT_EQ(pixels.height, 64u) << piece.name;
        for (unsigned frame = 0; frame < 4; ++frame)
        {
            SCOPED_TRACE(std::string(piece.name) + " frame " + std::to_string(frame));
            const unsigned left = frame * 32;
            // The brightest alpha of a column over the middle rows, and anywhere in it.
            const auto middle = [&](unsigned x)
            {
                unsigned most = 0;
                for (unsigned y = 28; y <= 36; ++y)
                    most = std::max<unsigned>(most, pixels.Alpha(x, y));
                return most;
            };
            const auto anywhere = [&](unsigned x)
            {
                unsigned most = 0;
                for (unsigned y = 0; y < 64; ++y)
                    most = std::max<unsigned>(most, pixels.Alpha(x, y));
                return most;
            };
            if (piece.entersLeft)
                EXPECT_GE(middle(left), 200u);
            else
                EXPECT_LT(anywhere(left), 32u);
            if (piece.leavesRight)
                EXPECT_GE(middle(left + 31), 200u);
            else
                EXPECT_LT(anywhere(left + 31), 32u);
            for (unsigned x = left; x < left + 32; ++x)
            {
                EXPECT_LT(pixels.Alpha(x, 0), 16u) << x;
                EXPECT_LT(pixels.Alpha(x, 63), 16u) << x;
            }
        }
    }
}
} // namespace
