/*
 * Turns characters into atlas records and glyph quads through FreeType. A fetch builds a key from
 * character, size, face, effect and scale and looks it up in the host's atlas; on a miss it
 * rasterises the glyph, runs the effect on 16-bit pixels, repacks them to the atlas format and
 * stores metrics on the record. Fallback faces come after the face's own glyph and before its
 * missing-glyph shape. Methods that hold the FreeType lock call others that take it again, so that
 * lock must be re-entrant. Rendering works at the scaled size, and results are multiplied by the
 * reciprocal scale.
 */
#include "engine/resources/truetype_face.h"

#include "engine/core/file.h"
#include "engine/core/type_info.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
namespace
{
constexpr float c_twoPi = 6.28318f;
constexpr float c_halfPi = 1.570795f;
// Coverage 0 in the high byte, 255 in the low byte: the empty pixel of the 16-bit working format.
constexpr uint16_t c_transparentWhite = 0x00FF;

// Float to unsigned by truncation, with negative and out-of-range values pinned instead of undefined.
uint32_t TruncateToUnsigned(float value)
{
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(value > 0.0f))
        return 0;
    // As a float this constant rounds up to 4294967296, so whatever gets past the test is below
    // 2^32 and the cast is defined.
    if (value >= 4294967295.0f)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

// value / range into 0..steps: 0 at or below 0, steps at or above 1, else rounded to the nearest step.
uint32_t Quantise(float value, float range, uint32_t steps)
{
    // Depth 2.5 over a range of 10 in 63 steps gives 0.25 * 63 + 0.5 = 16.25, so step 16. NaN
    // falls into the zero case below.
    const float q = value / range;
    if (!(q > 0.0f))
        return 0;
    if (q >= 1.0f)
        return steps;
    return static_cast<uint32_t>(std::floor(q * float(steps) + 0.5f));
}

uint8_t Coverage(uint16_t pixel)
{
    return static_cast<uint8_t>(pixel >> 8);
}
uint16_t WithCoverage(uint8_t coverage)
{
    return static_cast<uint16_t>((coverage << 8) | 0xFF);
}

float Clamp(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

// Division of 26.6 values by 64, rounded towards minus infinity.
long FloorDiv64(long value)
{
    // Plain integer division would round negative values towards zero. Here -65 gives -((65 + 63)
    // / 64) = -2, while -64 gives -(127 / 64) = -1.
    return value >= 0 ? value / 64 : -((-value + 63) / 64);
}

// Effect margins (horizontal, vertical) around the bitmap.
void EffectMargin(const FontCacheObjectTTF::EffectSettings& effect, int& marginX, int& marginY)
{
    switch (effect.m_type)
    {
    case FontCacheObjectTTF::EffectType_Stroke:
    case FontCacheObjectTTF::EffectType_Blur:
        // Stroke and blur spread ink outside the glyph, so the margin grows with the size: size 3
        // gives 4 columns and 5 rows on each side. At least one empty column and two rows remain
        // at size 0, and _FindEdgePixels relies on such a border because it skips the outermost
        // ring.
        marginX = static_cast<int>(std::floor(std::max(effect.GetSize(), 0.0f) + 1.0f));
        marginY = static_cast<int>(std::floor(std::max(effect.GetSize(), 0.0f) + 2.0f));
        break;
    case FontCacheObjectTTF::EffectType_Bevel:
        marginX = 1;
        marginY = 1;
        break;
    default:
        marginX = 0;
        marginY = 1;
        break;
    }
}

// The radius of an effect as whole pixels; huge values are cut to what any page could hold.
int EffectRadius(float size)
{
    // Fractions are dropped, so size 2.9 has radius 2 and size 0.5 has radius 0. Negative sizes
    // and NaN give 0.
    if (!(size > 0.0f))
        return 0;
    return static_cast<int>(std::min(size, 4096.0f));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// GlyphTTF

float GlyphTTF::GetKerning(const GlyphTTF* next) const
{
    // A pair is kerned only within one face and one size, since the offset is read from a single
    // face set to a single size. Glyphs taken from a fallback carry the requesting face in m_face,
    // so they still pass this test beside their neighbours.
    if (next == nullptr || next->m_pointSize != m_pointSize || next->m_face != m_face || m_face == nullptr)
        return 0.0f;
    return m_face->GetKerningForPair(m_codePoint, next->m_codePoint, m_pointSize);
}

// ---------------------------------------------------------------------------------------------
// Effect settings

FontCacheObjectTTF::EffectSettings FontCacheObjectTTF::EffectSettings::Stroke(float size)
{
    EffectSettings settings;
    settings.m_type = EffectType_Stroke;
    settings.m_values[0] = size;
    return settings;
}

FontCacheObjectTTF::EffectSettings FontCacheObjectTTF::EffectSettings::Blur(float size)
{
    EffectSettings settings;
    settings.m_type = EffectType_Blur;
    settings.m_values[0] = size;
    return settings;
}

FontCacheObjectTTF::EffectSettings FontCacheObjectTTF::EffectSettings::InnerGlow(float size)
{
    EffectSettings settings;
    settings.m_type = EffectType_InnerGlow;
    settings.m_values[0] = size;
    return settings;
}

// Both angles are stored in [0, 2 pi). MakeHash and _Bevel quantise the zenith over a quarter turn
// only, so a zenith beyond that counts as the top step.
FontCacheObjectTTF::EffectSettings FontCacheObjectTTF::EffectSettings::Bevel(float size, float depth,
                                                                             float azimuth, float zenith)
{
    // A single step into range, as callers pass angles near [0, 2 pi); fmod keeps far-off values
    // from needing many steps.
    auto wrap = [](float angle)
    {
        if (!std::isfinite(angle))
            return 0.0f;
        if (angle >= c_twoPi || angle < -c_twoPi)
            angle = std::fmod(angle, c_twoPi);
        if (angle < 0.0f)
            angle += c_twoPi;
        // A tiny negative angle plus 2 pi can round to exactly 2 pi, which this brings back to 0
        // to keep the upper bound exclusive.
        if (angle >= c_twoPi)
            angle -= c_twoPi;
        return angle;
    };
    EffectSettings settings;
    settings.m_type = EffectType_Bevel;
    settings.m_values[0] = size;
    settings.m_values[1] = depth;
    settings.m_values[2] = wrap(azimuth);
    settings.m_values[3] = wrap(zenith);
    return settings;
}

// ---------------------------------------------------------------------------------------------
// Pixel list and brush

FontCacheObjectTTF::PixelList::PixelList()
{
    // The vector is sized, not just reserved, because Add writes by index; m_count tells how many
    // entries are in use.
    m_entries.resize(c_initialCapacity);
    m_capacity = c_initialCapacity;
}

void FontCacheObjectTTF::PixelList::Add(uint16_t x, uint16_t y, uint16_t pixel)
{
    if (m_count == m_capacity)
    {
        // Growing may move the storage, so references into m_entries must not be held across an
        // Add.
        m_capacity += c_growth;
        m_entries.resize(m_capacity);
    }
    m_entries[m_count++] = PixelInfo{x, y, pixel};
}

void FontCacheObjectTTF::SubPixelCircleBrush::SetRadius(int radius)
{
    // Discs are kept from glyph to glyph as long as the radius stays the same. A new radius
    // empties all of them, and GetDisc refills each one when it is next asked for.
    if (radius == m_radius)
        return;
    m_radius = radius;
    for (std::vector<uint8_t>& disc : m_discs)
        disc.clear();
}

// Returns a square of 2r by 2r bytes whose centre is at column r, row r. The pointer holds until
// SetRadius changes the radius. With a radius of 0 or less the disc stays empty and there is
// nothing to read.
const uint8_t* FontCacheObjectTTF::SubPixelCircleBrush::GetDisc(unsigned coverage)
{
    // Maps 256 coverages to 64 levels; coverage 130 lands in level 32.
    const unsigned level = std::min(coverage, 255u) / 4;
    std::vector<uint8_t>& disc = m_discs[level];
    if (!disc.empty() || m_radius <= 0)
        return disc.data();

    const int r = m_radius;
    const int side = 2 * r;
    disc.resize(size_t(side) * size_t(side));
    // Every coverage of a level draws the same disc; the level's coverage, cut to a multiple of 8,
    // pushes the solid core outwards for pixels that were already nearly covered.
    const float inset = float((level * 4) & ~7u) / 255.0f;
    // Values reach 0 at this distance. With r = 4 the edge is 3: for coverage 255 the inset is 248
    // / 255, so a pixel 3 away has t = 2.027 and value 255 * (1 - 0.676^4) = 201, while for
    // coverage 4 the inset is 0 and the same pixel gets 0. The exponent r makes larger discs
    // flatter inside and steeper at the rim.
    const float edge = float(r - 1);
    for (int j = -r; j < r; ++j)
    {
        for (int i = -r; i < r; ++i)
        {
            const float t = std::sqrt(float(i * i + j * j)) - inset;
            uint8_t value;
            if (t >= edge)
                value = 0;
            else if (t < 0.01f)
                value = 255;
            else
                value = static_cast<uint8_t>(255.0f * Clamp(1.0f - std::pow(t / edge, float(r)), 0.0f, 1.0f));
            disc[size_t(j + r) * size_t(side) + size_t(i + r)] = value;
        }
    }
    return disc.data();
}

// ---------------------------------------------------------------------------------------------
// The face

FontCacheObjectTTF::FontCacheObjectTTF(const AsciiString& fileName, TrueTypeFaceHost* host) : m_host(host)
{
    std::strncpy(m_fileName, fileName._GetPtr(), sizeof(m_fileName) - 1);
    // Taken before anything can fail, because FetchGlyph puts the id into its atlas key even when
    // this face did not load.
    m_faceId = host != nullptr ? host->TakeNextFaceId() : 0;
    if (host == nullptr || !host->CheckFreeType())
        return;

    ScopedLock freeTypeLock(host->GetFreeTypeLock());
    File file(fileName._GetPtr(), FileOpenMode::Read, 0u);
    if (!file.Load() || file.Data() == nullptr || file.Size() == 0)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(file.Data());
    // FT_New_Memory_Face does not copy the font data, so these bytes must stay in place and
    // unchanged until FT_Done_Face has run. The file's own buffer can go once they are copied.
    m_fileBytes.assign(bytes, bytes + file.Size());
    file.Unload();

    FT_Face face = nullptr;
    if (FT_New_Memory_Face(host->GetFreeTypeLibrary(), m_fileBytes.data(), FT_Long(m_fileBytes.size()), 0,
                           &face) != 0)
    {
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        std::vector<uint8_t>().swap(m_fileBytes);
        return;
    }
    // Even a successful Unicode selection is replaced unless it is platform 3, encoding 1. A
    // platform 3, encoding 10 map, for example, gives way to a 3/1 map when the face has one. The
    // order of the tests matters, as charmap may be null.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 || face->charmap == nullptr ||
        face->charmap->platform_id != 3 || face->charmap->encoding_id != 1)
    {
        // Prefer the Windows Unicode (BMP) map; without one, the face's first map.
        FT_CharMap chosen = nullptr;
        for (FT_Int i = 0; i < face->num_charmaps; ++i)
        {
            if (face->charmaps[i]->platform_id == 3 && face->charmaps[i]->encoding_id == 1)
            {
                chosen = face->charmaps[i];
                break;
            }
        }
        if (chosen == nullptr && face->num_charmaps > 0)
            chosen = face->charmaps[0];
        if (chosen != nullptr)
            FT_Set_Charmap(face, chosen);
    }
    m_face = face;
    m_loaded = true;
    // Without a positive global scale the members keep their initial values. The scale and its
    // reciprocal have to change together, since rendering uses one and reported metrics the other.
    if (host->GetGlobalScalar() > 0.0f)
    {
        m_fontScale = host->GetGlobalScalar();
        m_reciprocalFontScale = 1.0f / m_fontScale;
    }
}

FontCacheObjectTTF::~FontCacheObjectTTF()
{
    Delete();
}

bool FontCacheObjectTTF::GetFontExists(const AsciiString& name)
{
    return File::Exists(name._GetPtr(), 0u);
}

void FontCacheObjectTTF::AddFallbackFont(FontCacheObjectTTF* fallback)
{
    // Fallbacks are asked in the order they were added, and only one level deep: a fallback's own
    // fallbacks are not searched. Delete does not release them, and a repeated entry is not
    // filtered out.
    if (fallback != nullptr && fallback != this)
        m_fallbacks.push_back(fallback);
}

// Once a scale is pinned, only another call with pin set can replace it. Zero, negative and NaN
// scales are ignored, which also keeps the reciprocal finite for ordinary scales. FreeType learns
// of the new scale at the next SetFontSize.
void FontCacheObjectTTF::SetFontScale(float scale, bool pin)
{
    if (!(scale > 0.0f) || (m_pinned && !pin))
        return;
    m_fontScale = scale;
    m_reciprocalFontScale = 1.0f / scale;
    m_pinned = pin;
}

// A FreeType face holds one active size, so every method that loads a glyph or reads kerning calls
// this first, under the same lock. Calls that change nothing end at the comparison with the cached
// values.
void FontCacheObjectTTF::SetFontSize(float pointSize)
{
    if (m_face == nullptr || m_host == nullptr)
        return;
    ScopedLock freeTypeLock(m_host->GetFreeTypeLock());
    // The cached size is the character size in points after scaling, so that a new font scale at
    // the same point size still reaches FreeType.
    const float characterSize = pointSize * m_fontScale;
    const unsigned resolution = m_host->GetResolution();
    if (characterSize == m_cachedCharSize && resolution == m_cachedResolution)
        return;
    // FreeType takes 26.6 fixed point: 12 points at scale 1.5 is 18, passed as 1152.
    const FT_F26Dot6 height = FT_F26Dot6(TruncateToUnsigned(std::min(characterSize * 64.0f, 2147483647.0f)));
    // A width of 0 means the same as the height, and a horizontal resolution of 0 the same as the
    // vertical one.
    if (FT_Set_Char_Size(m_face, 0, height, 0, resolution) == 0)
    {
        m_cachedCharSize = characterSize;
        m_cachedResolution = resolution;
    }
    else
    {
        // After a failure the active size is unknown, so the cache is invalidated and the next
        // call tries again even for the same size.
        ResetCachedValues();
    }
}

bool FontCacheObjectTTF::HasGlyph(unsigned codePoint)
{
    if (m_face == nullptr || m_host == nullptr)
        return false;
    ScopedLock freeTypeLock(m_host->GetFreeTypeLock());
    return _HasGlyph(codePoint);
}

bool FontCacheObjectTTF::_HasGlyph(unsigned codePoint)
{
    // Index 0 is the font's missing-glyph shape, so it counts as not having the character.
    return m_loaded && m_face != nullptr && FT_Get_Char_Index(m_face, codePoint) != 0;
}

// Builds the atlas key from everything that tells one rendered glyph from another. The second
// argument of Write is the number of bits used. The type goes in before the effect's values
// because it decides which of them follow; a new effect with parameters needs its own branch here,
// or its variants would share one record.
TextureAtlasRecHashType FontCacheObjectTTF::MakeHash(unsigned codePoint, float pointSize, int faceId,
                                                     const EffectSettings& effect, float fontScale)
{
    TextureAtlasRecHashBuilder builder;
    const uint32_t cp = codePoint;
    const uint32_t id = static_cast<uint32_t>(faceId);
    // Sizes are told apart in steps of 1/64 point: 12.5 becomes 800, and 12.01 shares 768 with 12.
    const uint32_t size = TruncateToUnsigned(pointSize * 64.0f);
    const uint32_t type = effect.m_type;
    builder.Write(&cp, 21);
    builder.Write(&id, 8);
    builder.Write(&size, 16);
    builder.Write(&type, 3);
    if (type >= EffectType_Stroke && type <= EffectType_InnerGlow)
    {
        const uint32_t effectSize = TruncateToUnsigned(effect.GetSize() * fontScale);
        builder.Write(&effectSize, 32);
    }
    else if (type == EffectType_Bevel)
    {
        const EffectSettings::BevelSettings bevel = effect.GetBevel();
        const uint32_t bevelSize = std::min(TruncateToUnsigned(bevel.m_size * fontScale), 63u);
        // Depth, azimuth and zenith go through the same Quantise calls as in _Bevel, so requests
        // that share these steps are also lit alike. Change the ranges or step counts in both
        // places together.
        const uint32_t depth = Quantise(bevel.m_depth, 10.0f, 63);
        const uint32_t azimuth = Quantise(bevel.m_azimuth, c_twoPi, 15);
        const uint32_t zenith = Quantise(bevel.m_zenith, c_halfPi, 3);
        builder.Write(&bevelSize, 6);
        builder.Write(&depth, 6);
        builder.Write(&azimuth, 4);
        builder.Write(&zenith, 2);
    }
    const uint32_t scale = TruncateToUnsigned(fontScale * 64.0f);
    // The scale is part of the key because the same point size yields different pixels at another
    // scale.
    builder.Write(&scale, 16);
    return builder.GetKey();
}

bool FontCacheObjectTTF::FetchGlyph(unsigned codePoint, float pointSize, const EffectSettings& effect,
                                    GlyphTTF& into)
{
    if (m_host == nullptr || !m_host->CheckFreeType())
        return false;
    // Held from the lookup until _FillGlyph has read the record. The FreeType lock is taken inside
    // it, so code that needs both must keep this order or risk a deadlock.
    ScopedLock mainLock(m_host->GetMainLock());
    TextureAtlas* atlas = m_host->GetAtlas();
    if (atlas == nullptr)
        return false;

    const TextureAtlasRecHashType key = MakeHash(codePoint, pointSize, m_faceId, effect, m_fontScale);
    TextureAtlasRec* rec = atlas->FindItem(key);
    if (rec == nullptr && m_loaded && HasGlyph(codePoint))
        rec = _RenderGlyph(codePoint, pointSize, effect, key);
    if (rec == nullptr)
    {
        for (FontCacheObjectTTF* fallback : m_fallbacks)
        {
            // Uses the fallback's own id and scale, so the record is the same one that a direct
            // request to that fallback would find or create.
            const TextureAtlasRecHashType fallbackKey =
                MakeHash(codePoint, pointSize, fallback->m_faceId, effect, fallback->m_fontScale);
            rec = atlas->FindItem(fallbackKey);
            if (rec == nullptr && fallback->HasGlyph(codePoint))
                rec = fallback->_RenderGlyph(codePoint, pointSize, effect, fallbackKey);
            if (rec != nullptr)
                break;
        }
        // This face's own missing-glyph shape. A glyph the face has but could not pack (larger than
        // a page) is not tried a second time.
        if (rec == nullptr && m_loaded && !HasGlyph(codePoint))
            rec = _RenderGlyph(codePoint, pointSize, effect, key);
    }
    if (rec == nullptr)
        return false;
    // Filled by the face that was asked, even when a fallback drew the glyph, so m_face is the
    // same for a whole run of text and GetKerning accepts its pairs.
    _FillGlyph(*rec, codePoint, pointSize, into);
    return true;
}

// Returns a heap copy that the caller has to delete, or null when nothing could be fetched.
GlyphTTF* FontCacheObjectTTF::FetchGlyph(unsigned codePoint, float pointSize, const EffectSettings& effect)
{
    GlyphTTF glyph;
    if (!FetchGlyph(codePoint, pointSize, effect, glyph))
        return nullptr;
    return new GlyphTTF(glyph);
}

void FontCacheObjectTTF::_FillGlyph(const TextureAtlasRec& rec, unsigned codePoint, float pointSize,
                                    GlyphTTF& into) const
{
    // Record metrics are in scaled pixels. At scale 2 a record 20 pixels wide is reported as 10,
    // while texture coordinates are copied unscaled.
    const float k = m_reciprocalFontScale;
    // Clears whatever the caller's glyph held before, so no field survives from an earlier use.
    into = GlyphTTF();
    GlyphTTF* glyph = &into;
    glyph->m_codePoint = codePoint;
    glyph->m_pointSize = pointSize;
    glyph->m_boxWidth = rec.m_metrics[0].x * k;
    glyph->m_boxBottom = rec.m_metrics[0].y * k;
    glyph->m_marginX = rec.m_metrics[1].x * k;
    glyph->m_marginY = rec.m_metrics[1].y * k;
    glyph->m_leftBearing = rec.m_metrics[2].x * k;
    glyph->m_rightBearing = rec.m_metrics[2].y * k;
    glyph->m_quadWidth = float(rec.m_width) * k;
    glyph->m_quadHeight = float(rec.m_height) * k;
    glyph->m_texLeft = rec.m_uMin;
    glyph->m_texTop = rec.m_vMin;
    glyph->m_texRight = rec.m_uMax;
    glyph->m_texBottom = rec.m_vMax;
    glyph->m_atlasPage = TextureAtlasPage::Of(rec);
    // The glyph points at the atlas record rather than holding a copy of it.
    glyph->m_atlasRec = const_cast<TextureAtlasRec*>(&rec);
    glyph->m_face = const_cast<FontCacheObjectTTF*>(this);
}

// Draws one glyph, adds it to the atlas under the given key and returns its record, or null on
// failure. It does not check that the character exists, since FetchGlyph also uses it to draw the
// missing-glyph shape. The FreeType lock must cover the whole body: the glyph slot is overwritten
// by the next load on this face.
TextureAtlasRec* FontCacheObjectTTF::_RenderGlyph(unsigned codePoint, float pointSize,
                                                  const EffectSettings& effect,
                                                  const TextureAtlasRecHashType& key)
{
    if (m_face == nullptr || m_host == nullptr)
        return nullptr;
    ScopedLock freeTypeLock(m_host->GetFreeTypeLock());
    TextureAtlas* atlas = m_host->GetAtlas();
    if (atlas == nullptr)
        return nullptr;

    SetFontSize(pointSize);
    int marginX = 0;
    int marginY = 0;
    EffectMargin(effect, marginX, marginY);

    FT_Vector delta = {0, 0};
    // A null matrix stands for identity, so no transform set earlier on the face can affect this
    // glyph.
    FT_Set_Transform(m_face, nullptr, &delta);
    const FT_UInt index = FT_Get_Char_Index(m_face, codePoint);
    if (FT_Load_Glyph(m_face, index, FT_LOAD_RENDER) != 0)
        return nullptr;
    const FT_GlyphSlot slot = m_face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const FT_Glyph_Metrics& metrics = slot->metrics;

    const unsigned bytesPerPixel = GetTextureAtlasBytesPerPixel(atlas->GetMode());
    TextureAtlasRec* rec = nullptr;
    // Blank characters such as a space still get a record, a single clear pixel, so that their
    // advance is cached and later fetches find them. The margins are dropped because there is no
    // ink to surround.
    if (bitmap.rows == 0 || bitmap.width == 0 || bitmap.buffer == nullptr)
    {
        const uint8_t clear[4] = {0, 0, 0, 0};
        rec = atlas->AddTexture(clear, 1, 1, key);
        if (rec == nullptr)
            return nullptr;
        marginX = 0;
        marginY = 0;
    }
    else
    {
        // Refused before any work when the atlas could never take it.
        const uint64_t width64 = uint64_t(bitmap.width) + 2u * uint64_t(marginX);
        const uint64_t height64 = uint64_t(bitmap.rows) + 2u * uint64_t(marginY);
        // The 16-bit limit comes from PixelInfo, which stores edge coordinates as uint16_t. The
        // sums are made in 64 bits so that they cannot wrap before the comparison.
        if (width64 > atlas->GetPageWidth() || height64 > atlas->GetPageHeight() || width64 > 0xFFFFu ||
            height64 > 0xFFFFu)
            return nullptr;
        const unsigned width = unsigned(width64);
        const unsigned height = unsigned(height64);
        uint16_t* pixels = m_host->ResizePixelBuffer(width * height * 2u);
        // The copy below writes only the glyph's own area, and the effects read the margins too,
        // so leftovers from an earlier glyph must be cleared first.
        std::fill(pixels, pixels + size_t(width) * height, c_transparentWhite);

        const int pitch = bitmap.pitch;
        // With a negative pitch the bottom row comes first in memory. For 3 rows and a pitch of -8
        // the top row is at buffer + 16, and each step down moves back 8 bytes.
        const uint8_t* firstRow =
            pitch >= 0 ? bitmap.buffer : bitmap.buffer + size_t(-pitch) * (bitmap.rows - 1);
        for (unsigned y = 0; y < bitmap.rows; ++y)
        {
            const uint8_t* row = firstRow + ptrdiff_t(y) * pitch;
            uint16_t* out = pixels + size_t(y + unsigned(marginY)) * width + unsigned(marginX);
            for (unsigned x = 0; x < bitmap.width; ++x)
            {
                // Stays 0 for pixel modes not handled here. In mono bitmaps the leftmost pixel is
                // the top bit: x = 10 reads byte 1 with mask 0x20.
                uint8_t coverage = 0;
                if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                    coverage = row[x];
                else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    coverage = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                else if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA)
                    coverage = row[x * 4 + 3];
                out[x] = WithCoverage(coverage);
            }
        }

        // Effects run after the copy into the padded block, as they need the margins. Stroke, blur
        // and inner glow leave the glyph unchanged at size 0 or less; _Bevel deals with its size
        // itself.
        switch (effect.m_type)
        {
        case EffectType_Stroke:
            if (effect.GetSize() > 0.0f)
                _Stroke(pixels, width, height, EffectRadius(effect.GetSize()));
            break;
        case EffectType_Blur:
            if (effect.GetSize() > 0.0f)
                _Blur(pixels, width, height, EffectRadius(effect.GetSize()));
            break;
        case EffectType_InnerGlow:
            if (effect.GetSize() > 0.0f)
                _InnerGlow(pixels, width, height, EffectRadius(effect.GetSize()));
            break;
        case EffectType_Bevel:
            _Bevel(pixels, width, height, effect.GetBevel());
            break;
        default:
            break;
        }

        const size_t count = size_t(width) * height;
        const void* packed = pixels;
        const TextureAtlasTextureMode mode = atlas->GetMode();
        if (mode == TextureAtlasTextureMode_AL88 && bytesPerPixel == 2)
        {
            // Little-endian 16-bit pixels are already luminance then alpha in memory.
        }
        else
        {
            // Every other layout gets exactly its bytes per pixel, white with the coverage as alpha
            // where the format has one, so the atlas never reads past the converted block.
            m_packScratch.resize(count * bytesPerPixel);
            uint8_t* out = m_packScratch.data();
            for (size_t i = 0; i < count; ++i)
            {
                const uint8_t coverage = Coverage(pixels[i]);
                uint8_t* p = out + i * bytesPerPixel;
                switch (bytesPerPixel)
                {
                case 1:
                    p[0] = coverage;
                    break;
                case 2:
                    if (mode == TextureAtlasTextureMode_RGBA4444)
                    {
                        // White in the upper 12 bits, and the top 4 bits of coverage as alpha:
                        // coverage 200 gives 0xFFFC.
                        const uint16_t value = uint16_t(0xFFF0u | (coverage >> 4));
                        std::memcpy(p, &value, 2);
                    }
                    else if (mode == TextureAtlasTextureMode_RGBA5551)
                    {
                        // Alpha has a single bit here, so coverage is cut at the middle: 127
                        // becomes transparent, 128 opaque.
                        const uint16_t value = uint16_t(0xFFFEu | (coverage >= 128 ? 1u : 0u));
                        std::memcpy(p, &value, 2);
                    }
                    else
                    {
                        p[0] = 0xFF;
                        p[1] = coverage;
                    }
                    break;
                case 3:
                    // With no alpha channel the coverage goes into all three colour bytes.
                    p[0] = p[1] = p[2] = coverage;
                    break;
                default:
                    p[0] = p[1] = p[2] = 0xFF;
                    p[3] = coverage;
                    for (unsigned b = 4; b < bytesPerPixel; ++b)
                        p[b] = 0;
                    break;
                }
            }
            packed = m_packScratch.data();
        }
        rec = atlas->AddTexture(packed, width, height, key);
        // No record is made when the atlas refuses the texture; FetchGlyph then moves on to the
        // fallbacks.
        if (rec == nullptr)
            return nullptr;
    }

    // The slots must match what _FillGlyph reads: box width and bottom, margins, then left and
    // right bearing. The bottom is relative to the baseline and keeps its fraction: bearing 640
    // and height 832 give -192 / 64 = -3, three pixels below.
    rec->m_metrics[0] = _Vector2<float>(float(FloorDiv64(metrics.width)),
                                        float(metrics.horiBearingY - metrics.height) / 64.0f);
    rec->m_metrics[1] = _Vector2<float>(float(marginX), float(marginY));
    // The right bearing is what remains of the advance after left bearing and width: 640 - 512 -
    // 64 = 64, one pixel.
    rec->m_metrics[2] =
        _Vector2<float>(float(FloorDiv64(metrics.horiBearingX)),
                        float(FloorDiv64(metrics.horiAdvance - metrics.width - metrics.horiBearingX)));
    return rec;
}

// Measures without rendering and without touching the atlas. The formulas repeat those of
// _RenderGlyph and _FillGlyph and have to stay in step with them, or measured text would differ
// from drawn text.
bool FontCacheObjectTTF::_RenderGlyphMetrics(unsigned codePoint, float pointSize, GlyphTTF& into)
{
    if (m_face == nullptr || m_host == nullptr)
        return false;
    ScopedLock freeTypeLock(m_host->GetFreeTypeLock());
    SetFontSize(pointSize);
    FT_Vector delta = {0, 0};
    FT_Set_Transform(m_face, nullptr, &delta);
    const FT_UInt index = FT_Get_Char_Index(m_face, codePoint);
    if (FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT) != 0)
        return false;
    const FT_Glyph_Metrics& metrics = m_face->glyph->metrics;
    const bool hasInk = metrics.width > 0 && metrics.height > 0;
    const float k = m_reciprocalFontScale;

    into = GlyphTTF();
    GlyphTTF* glyph = &into;
    glyph->m_codePoint = codePoint;
    glyph->m_pointSize = pointSize;
    glyph->m_boxWidth = float(FloorDiv64(metrics.width)) * k;
    glyph->m_boxBottom = float(metrics.horiBearingY - metrics.height) / 64.0f * k;
    glyph->m_leftBearing = float(FloorDiv64(metrics.horiBearingX)) * k;
    glyph->m_rightBearing = float(FloorDiv64(metrics.horiAdvance - metrics.width - metrics.horiBearingX)) * k;
    glyph->m_marginX = 0.0f;
    // One row is the vertical margin EffectMargin gives a glyph without an effect, and blank
    // glyphs have none in _RenderGlyph either. Margins of larger effects are not part of this
    // measurement.
    glyph->m_marginY = hasInk ? 1.0f * k : 0.0f;
    glyph->m_face = this;
    return true;
}

// Searches in the same order as FetchGlyph, but needs no main lock because the atlas is not
// involved. A fallback that has the character but fails to measure it ends the search.
bool FontCacheObjectTTF::FetchGlyphMetrics(unsigned codePoint, float pointSize, GlyphTTF& into)
{
    if (m_host == nullptr || !m_host->CheckFreeType())
        return false;
    if (HasGlyph(codePoint))
        return _RenderGlyphMetrics(codePoint, pointSize, into);
    for (FontCacheObjectTTF* fallback : m_fallbacks)
    {
        if (fallback->HasGlyph(codePoint))
        {
            if (!fallback->_RenderGlyphMetrics(codePoint, pointSize * (fallback->m_fontScale / m_fontScale), into))
                return false;
            // Measured by the fallback, reported as this face's so kerning and layout treat it like
            // its neighbours.
            into.m_pointSize = pointSize;
            into.m_face = this;
            return true;
        }
    }
    if (!m_loaded)
        return false;
    // Reached when neither this face nor a fallback has the character; index 0 then yields the
    // size of the missing-glyph shape.
    return _RenderGlyphMetrics(codePoint, pointSize, into);
}

GlyphTTF* FontCacheObjectTTF::FetchGlyphMetrics(unsigned codePoint, float pointSize)
{
    GlyphTTF glyph;
    if (!FetchGlyphMetrics(codePoint, pointSize, glyph))
        return nullptr;
    return new GlyphTTF(glyph);
}

// Sets out to 0 before anything can fail. True means that FreeType answered, even if the answer is
// no kerning at all.
bool FontCacheObjectTTF::_GetKerning(unsigned leftCodePoint, unsigned rightCodePoint, float pointSize,
                                     float& out)
{
    out = 0.0f;
    if (m_face == nullptr || m_host == nullptr)
        return false;
    ScopedLock freeTypeLock(m_host->GetFreeTypeLock());
    SetFontSize(pointSize);
    const FT_UInt left = FT_Get_Char_Index(m_face, leftCodePoint);
    const FT_UInt right = FT_Get_Char_Index(m_face, rightCodePoint);
    FT_Vector kerning = {0, 0};
    if (FT_Get_Kerning(m_face, left, right, FT_KERNING_DEFAULT, &kerning) != 0)
        return false;
    // FreeType returns 26.6 values at the scaled size: -128 is -2 pixels, reported as -1 at scale
    // 2.
    out = float(kerning.x) / 64.0f * m_reciprocalFontScale;
    return true;
}

float FontCacheObjectTTF::GetKerningForPair(unsigned leftCodePoint, unsigned rightCodePoint, float pointSize)
{
    float kerning = 0.0f;
    // Any answer from this face is final, zero included. Fallbacks are asked only when the call
    // fails, for example because the face is not loaded, and there the first nonzero value wins.
    if (_GetKerning(leftCodePoint, rightCodePoint, pointSize, kerning))
        return kerning;
    for (FontCacheObjectTTF* fallback : m_fallbacks)
    {
        float value = 0.0f;
        if (fallback->_GetKerning(leftCodePoint, rightCodePoint, pointSize, value) && value != 0.0f)
            return value;
    }
    return 0.0f;
}

void FontCacheObjectTTF::ResetCachedValues()
{
    // Values that no ordinary size or resolution equals, so the next SetFontSize goes through to
    // FreeType.
    m_cachedCharSize = 4294967296.0f;
    m_cachedResolution = 0xFFFFFFFFu;
}

// Can be called more than once, as the null face skips the release. Afterwards the face answers
// like one that never loaded, but it keeps its id, scale and fallbacks.
void FontCacheObjectTTF::Delete()
{
    if (m_face != nullptr)
    {
        if (m_host != nullptr)
        {
            ScopedLock freeTypeLock(m_host->GetFreeTypeLock());
            FT_Done_Face(m_face);
        }
        else
        {
            FT_Done_Face(m_face);
        }
        m_face = nullptr;
    }
    m_loaded = false;
    // Only after FT_Done_Face, because the face reads from these bytes for as long as it exists.
    std::vector<uint8_t>().swap(m_fileBytes);
    m_blurKernels.clear();
    ResetCachedValues();
}

// ---------------------------------------------------------------------------------------------
// Effects. They work on 16-bit pixels: coverage in the high byte, 255 (white) in the low byte.

void FontCacheObjectTTF::_FindEdgePixels(const uint16_t* pixels, unsigned width, unsigned height)
{
    m_edgePixels.Clear();
    if (width < 3 || height < 3)
        return;
    // The outermost ring is left out, which lets the neighbour reads below go without bounds
    // checks. The margins keep the glyph's ink off that ring.
    for (unsigned y = 1; y + 1 < height; ++y)
    {
        for (unsigned x = 1; x + 1 < width; ++x)
        {
            const uint16_t pixel = pixels[size_t(y) * width + x];
            const uint8_t coverage = Coverage(pixel);
            // Any partly covered pixel is an edge. A full one counts only if a direct neighbour is
            // empty; beside a neighbour of coverage 100, that neighbour is the edge instead.
            bool edge = coverage >= 1 && coverage <= 254;
            if (coverage == 255)
            {
                edge = Coverage(pixels[size_t(y) * width + x - 1]) == 0 ||
                       Coverage(pixels[size_t(y) * width + x + 1]) == 0 ||
                       Coverage(pixels[size_t(y - 1) * width + x]) == 0 ||
                       Coverage(pixels[size_t(y + 1) * width + x]) == 0;
            }
            if (edge)
                m_edgePixels.Add(uint16_t(x), uint16_t(y), pixel);
        }
    }
}

// Thickens the glyph by stamping a soft disc on each edge pixel. The lock guards the edge list and
// the brush, which persist between glyphs.
void FontCacheObjectTTF::_Stroke(uint16_t* pixels, unsigned width, unsigned height, int radius)
{
    ScopedLock faceLock(m_faceLock);
    _FindEdgePixels(pixels, width, height);
    // One more than the radius, because a disc's values fall to 0 at r - 1 from its centre, before
    // the inset is counted.
    const int r = radius + 1;
    const int side = 2 * r;
    m_brush.SetRadius(r);
    for (uint32_t e = 0; e < m_edgePixels.m_count; ++e)
    {
        const PixelInfo& info = m_edgePixels.m_entries[e];
        // The coverage comes from the list, not the bitmap, so earlier stamps cannot change which
        // disc is chosen.
        const uint8_t* disc = m_brush.GetDisc(Coverage(info.m_pixel));
        const int x0 = int(info.m_x) - r;
        const int y0 = int(info.m_y) - r;
        // Clips the disc to the bitmap: an edge at row 2 with r = 4 has y0 = -2 and starts at disc
        // row 2.
        const int jStart = std::max(0, -y0);
        const int jEnd = std::min(side, int(height) - y0);
        const int iStart = std::max(0, -x0);
        const int iEnd = std::min(side, int(width) - x0);
        for (int j = jStart; j < jEnd; ++j)
        {
            uint16_t* row = pixels + size_t(y0 + j) * width;
            const uint8_t* discRow = disc + size_t(j) * side;
            for (int i = iStart; i < iEnd; ++i)
            {
                const uint8_t value = discRow[i];
                // Keeping the larger value leaves the glyph's interior intact and makes the result
                // independent of the stamping order.
                if (value > Coverage(row[x0 + i]))
                    row[x0 + i] = WithCoverage(value);
            }
        }
    }
}

// Returns the weights already multiplied by every possible coverage, 256 entries per tap, so
// blurring only looks up and adds. Tables are cached by radius until Delete. The radius must be at
// least 1, as it is a divisor; _Blur checks that.
const std::vector<float>& FontCacheObjectTTF::_GetBlurKernel(int radius)
{
    auto found = m_blurKernels.find(radius);
    if (found != m_blurKernels.end())
        return found->second;

    const int taps = 2 * radius + 1;
    std::vector<float> weights(static_cast<size_t>(taps));
    float total = 0.0f;
    for (int k = -radius; k <= radius; ++k)
    {
        // For radius 2 the weights before squaring are 0.2, 0.7, 1, 0.7 and 0.2. Squared they add
        // up to 2.06, so the centre tap ends up with about 0.485.
        const float w = Clamp(1.0f - float(std::abs(k)) / float(radius) + 0.2f, 0.0f, 1.0f);
        weights[size_t(k + radius)] = w * w;
        total += w * w;
    }
    std::vector<float> table(size_t(taps) * 256u);
    for (int t = 0; t < taps; ++t)
    {
        const float w = weights[size_t(t)] / total;
        for (int v = 0; v < 256; ++v)
            table[size_t(t) * 256u + size_t(v)] = float(v) * w;
    }
    return m_blurKernels.emplace(radius, std::move(table)).first->second;
}

// Blurs columns first and then rows of that result, which costs two short sums per pixel instead
// of a full square. The scratch block holds one plane for each pass, so neither pass reads what it
// is writing.
void FontCacheObjectTTF::_Blur(uint16_t* pixels, unsigned width, unsigned height, int radius)
{
    if (radius < 1)
        return;
    const std::vector<float>& kernel = _GetBlurKernel(radius);
    const size_t count = size_t(width) * height;
    m_byteScratch.resize(count * 2);
    uint8_t* vertical = m_byteScratch.data();
    uint8_t* horizontal = m_byteScratch.data() + count;

    for (unsigned y = 0; y < height; ++y)
    {
        // Taps beyond the border are left out without rescaling the others, so the outside acts as
        // coverage 0. At row 0 with radius 2 the first tap used is number 2, the centre.
        const int first = std::max(0, int(y) - radius);
        const int last = std::min(int(height), int(y) + radius + 1);
        for (unsigned x = 0; x < width; ++x)
        {
            float sum = 0.0f;
            for (int row = first; row < last; ++row)
            {
                const int tap = row - int(y) + radius;
                sum += kernel[size_t(tap) * 256u + Coverage(pixels[size_t(row) * width + x])];
            }
            // Rounding in the weights can push the sum slightly above 255, which would not fit
            // into a byte.
            vertical[size_t(y) * width + x] = static_cast<uint8_t>(std::min(sum, 255.0f));
        }
    }
    for (unsigned y = 0; y < height; ++y)
    {
        const uint8_t* row = vertical + size_t(y) * width;
        for (unsigned x = 0; x < width; ++x)
        {
            const int first = std::max(0, int(x) - radius);
            const int last = std::min(int(width), int(x) + radius + 1);
            float sum = 0.0f;
            for (int column = first; column < last; ++column)
            {
                const int tap = column - int(x) + radius;
                sum += kernel[size_t(tap) * 256u + row[column]];
            }
            horizontal[size_t(y) * width + x] = static_cast<uint8_t>(std::min(sum, 255.0f));
        }
    }
    for (size_t i = 0; i < count; ++i)
        pixels[i] = WithCoverage(horizontal[i]);
}

// Blurs the inverted glyph and multiplies it by the original coverage. The blurred outside is
// strongest near the outline and fades inwards, and where the original is 0 the product is 0, so
// nothing shows outside the shape.
void FontCacheObjectTTF::_InnerGlow(uint16_t* pixels, unsigned width, unsigned height, int radius)
{
    const size_t count = size_t(width) * height;
    // _Blur overwrites the pixels in place, so the original coverage has to be kept for the
    // product.
    m_pixelCopy.assign(pixels, pixels + count);
    for (size_t i = 0; i < count; ++i)
        pixels[i] = WithCoverage(uint8_t(255 - Coverage(pixels[i])));
    _Blur(pixels, width, height, radius);
    for (size_t i = 0; i < count; ++i)
    {
        const float blurred = float(Coverage(pixels[i])) / 255.0f;
        const float kept = float(Coverage(m_pixelCopy[i])) / 255.0f;
        const uint8_t coverage = static_cast<uint8_t>(Clamp(blurred * kept * 255.0f, 0.0f, 255.0f));
        pixels[i] = static_cast<uint16_t>((coverage << 8) | (m_pixelCopy[i] & 0xFF));
    }
}

// Lights a rim of the given size inside the glyph. The first pass gives each covered pixel its
// distance to the nearest edge and a direction pointing inwards; the second turns these into a
// surface normal and a coverage. Pixels outside the rim or on the side that is not lit become
// transparent.
void FontCacheObjectTTF::_Bevel(uint16_t* pixels, unsigned width, unsigned height,
                                const EffectSettings::BevelSettings& bevel)
{
    ScopedLock faceLock(m_faceLock);
    _FindEdgePixels(pixels, width, height);
    const size_t count = size_t(width) * height;
    const float s = std::isfinite(bevel.m_size) ? bevel.m_size : 0.0f;

    // Per pixel: direction x, direction y, distance to the nearest edge.
    m_bevelScratch.resize(count * 3);
    float* records = m_bevelScratch.data();
    for (size_t i = 0; i < count; ++i)
    {
        records[i * 3 + 0] = 0.0f;
        records[i * 3 + 1] = 0.0f;
        // Far larger than any real distance, so a pixel that no edge reaches fails the size test
        // later and is cleared.
        records[i * 3 + 2] = 10000000.0f;
    }

    // Limiting the reach to the longer side of the bitmap keeps the cast in range and the loops
    // finite for huge sizes.
    const int reach = s > 0.0f ? int(std::min(s, float(std::max(width, height)))) : 0;
    for (uint32_t e = 0; e < m_edgePixels.m_count; ++e)
    {
        const PixelInfo& info = m_edgePixels.m_entries[e];
        const float edgeCoverage = float(Coverage(info.m_pixel)) / 255.0f;
        const int xStart = std::max(0, int(info.m_x) - reach);
        const int xEnd = std::min(int(width) - 1, int(info.m_x) + reach);
        const int yStart = std::max(0, int(info.m_y) - reach);
        const int yEnd = std::min(int(height) - 1, int(info.m_y) + reach);
        for (int py = yStart; py <= yEnd; ++py)
        {
            for (int px = xStart; px <= xEnd; ++px)
            {
                const size_t index = size_t(py) * width + size_t(px);
                if (Coverage(pixels[index]) == 0)
                    continue;
                const float dx = float(px - int(info.m_x));
                const float dy = float(py - int(info.m_y));
                const float f = std::sqrt(dx * dx + dy * dy);
                // The edge's own coverage counts as up to one pixel of extra depth: 3 pixels from
                // an edge of coverage 128 gives about 3.5.
                const float g = edgeCoverage + f;
                float* record = records + index * 3;
                record[2] = std::min(record[2], g);
                if (px == int(info.m_x) && py == int(info.m_y))
                {
                    record[0] = 0.0f;
                    record[1] = 0.0f;
                }
                else if (f > 0.01f)
                {
                    // Nearer edges pull harder on the direction: with s = 4, a distance of 2
                    // weighs 4 and a distance of 5 weighs 1.
                    record[0] += dx / f * (s + 2.0f - g);
                    record[1] += dy / f * (s + 2.0f - g);
                }
            }
        }
    }

    // Light and depth are rebuilt from the quantised steps that MakeHash stores, not from the raw
    // settings. An azimuth of a quarter turn is step 4 of 15, about 1.68 radians.
    const float A = float(Quantise(bevel.m_azimuth, c_twoPi, 15)) / 15.0f * c_twoPi;
    const float Z = float(Quantise(bevel.m_zenith, c_halfPi, 3)) / 3.0f * c_halfPi;
    const float D = float(Quantise(bevel.m_depth, 10.0f, 63)) / 63.0f * 10.0f;
    const float sinA = std::sin(A);
    const float cosA = std::cos(A);
    const float sinZ = std::sin(Z);
    const float cosZ = std::cos(Z);

    // Pixels can be overwritten in place because neighbours are read from the records, never from
    // the bitmap.
    for (unsigned y = 0; y < height; ++y)
    {
        for (unsigned x = 0; x < width; ++x)
        {
            const size_t index = size_t(y) * width + x;
            const float distance = records[index * 3 + 2];
            // A size of 0 clears the entire glyph here, since distances are never below 0.
            if (!(distance < s))
            {
                pixels[index] = c_transparentWhite;
                continue;
            }
            float sx = 0.0f;
            float sy = 0.0f;
            // Adding up the 3 by 3 neighbourhood smooths the direction, which would otherwise jump
            // between adjacent pixels.
            for (int ny = int(y) - 1; ny <= int(y) + 1; ++ny)
            {
                for (int nx = int(x) - 1; nx <= int(x) + 1; ++nx)
                {
                    if (nx < 0 || ny < 0 || nx >= int(width) || ny >= int(height))
                        continue;
                    const size_t n = size_t(ny) * width + size_t(nx);
                    sx += records[n * 3 + 0];
                    sy += records[n * 3 + 1];
                }
            }
            const float length = std::sqrt(sx * sx + sy * sy);
            // Opposing directions can cancel to zero length; the pixel then has no direction, v
            // becomes -0.125 and it is cleared.
            const float nx = length > 0.0f ? sx / length : 0.0f;
            const float ny = length > 0.0f ? sy / length : 0.0f;
            // Compares the inward direction with the light's azimuth; the signs differ because
            // rows count downwards. At azimuth 0 a pixel on a right-hand edge, nx = -1, gets
            // 0.875, and one on a left-hand edge is cleared.
            const float v = sinA * ny - cosA * nx - 0.125f;
            if (v <= 0.0f)
            {
                pixels[index] = c_transparentWhite;
                continue;
            }
            // B runs from near 1 at the outline to 0 at the inner end of the rim: distance 1 with
            // s = 4 gives 0.75. The normal thus tilts most at the outline, and a larger depth D
            // makes it more upright.
            const float B = 1.0f - Clamp(distance / s, 0.0f, 1.0f);
            float normalX = B * nx;
            float normalY = B * ny;
            float normalZ = D * std::sqrt(std::max(0.0f, 1.0f - B * B));
            const float normalLength = std::sqrt(normalX * normalX + normalY * normalY + normalZ * normalZ);
            if (normalLength > 0.0f)
            {
                normalX /= normalLength;
                normalY /= normalLength;
                normalZ /= normalLength;
            }
            // The sum is the dot product of the normal and the light direction: 1 gives 0, and 0
            // or less gives the full 255.
            const float L =
                Clamp(255.0f * (1.0f - (cosZ * cosA * normalX - cosZ * sinA * normalY + sinZ * normalZ)),
                      0.0f, 255.0f);
            // Fades the rim out over its last 1.5 pixels: 0.75 pixels before the end the factor is
            // 0.5 squared, 0.25.
            const float w = std::pow(Clamp(s - distance, 0.0f, 1.5f) / 1.5f, 2.0f);
            const float before = float(Coverage(pixels[index]));
            // Never more than the pixel had before, so the antialiased outline is kept. The factor
            // from v climbs to 1 at v = 0.5, which softens the border between lit and cleared
            // sides.
            const float coverage = std::min(w * std::min(2.0f * v, 1.0f) * L, before);
            pixels[index] = WithCoverage(static_cast<uint8_t>(Clamp(coverage, 0.0f, 255.0f)));
        }
    }
}
} // namespace Plinth
