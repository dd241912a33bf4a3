/*
 * Renders chosen characters of a font face into texture pages and describes them in a line-based
 * text font file. ParseCodePoints builds the character list; Bake has FreeType render the glyphs,
 * optionally widens them for an outline, places them on shelves and writes their coverage as the
 * alpha of white pages. Glyph records carry the state between these steps: rendering fills sizes,
 * offsets and coverage, placement fills page, x and y, and output reads both. Pixels and text take
 * positions from the same fields, so placement must be finished before either is written.
 */
#include "tools/font_baker/font_baker.h"

#include "engine/core/file.h"
#include "engine/core/file_system_memory.h"
#include "engine/image/memory_block_texture_source.h"
#include "engine/image/texture_atlas_layout.h"
#include "engine/image/texture_info.h"
#include "engine/image/texture_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

using namespace Plinth;

namespace FontBakerTool
{
namespace
{
// Size and offsets include the outline, the advance does not. A glyph without pixels, such as a
// space, keeps page, x and y at 0 and still gets its char line.
struct Glyph
{
    uint32_t codePoint = 0;
    unsigned width = 0;
    unsigned height = 0;
    // Coverage, rows top first.
    std::vector<uint8_t> coverage;
    int xoffset = 0;
    int yoffset = 0;
    int xadvance = 0;
    unsigned glyphIndex = 0;
    unsigned page = 0;
    unsigned x = 0;
    unsigned y = 0;
};

struct LibraryDeleter
{
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter
{
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// Each pixel takes the strongest coverage within the radius, weighted down over the disc's last
// pixel so the outline's rim stays smooth.
std::vector<uint8_t> Widen(const std::vector<uint8_t>& coverage, unsigned width, unsigned height,
                           unsigned radius, unsigned& outWidth, unsigned& outHeight)
{
    // The picture grows by the radius on each side: 10 pixels wide with radius 2 becomes 14.
    outWidth = width + 2 * radius;
    outHeight = height + 2 * radius;
    std::vector<uint8_t> out(size_t(outWidth) * outHeight, 0);
    const int r = int(radius);
    for (unsigned y = 0; y < outHeight; ++y)
        for (unsigned x = 0; x < outWidth; ++x)
        {
            float best = 0.0f;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                {
                    // Output pixel x lies over source pixel x - r. With radius 2, output 0 lies
                    // over source -2 and still reaches source 0 through dx = 2.
                    const int sx = int(x) - r + dx;
                    const int sy = int(y) - r + dy;
                    if (sx < 0 || sy < 0 || sx >= int(width) || sy >= int(height))
                        continue;
                    // With radius 2 the weight is 1 up to distance 1.5, 0.5 at (2, 0), about 0.26
                    // at (2, 1) and 0 at (2, 2), which turns the square window into a disc.
                    const float weight =
                        std::clamp(float(r) + 0.5f - std::sqrt(float(dx * dx + dy * dy)), 0.0f, 1.0f);
                    // Taking the maximum instead of a sum keeps the result within 255, so it fits
                    // the byte written below.
                    best = std::max(best, weight * float(coverage[size_t(sy) * width + sx]));
                }
            out[size_t(y) * outWidth + x] = uint8_t(std::lround(best));
        }
    return out;
}

bool WriteTex3(const std::vector<uint8_t>& rgba, unsigned side, Bytes& out)
{
    TextureInfo::DataInfo info;
    info.m_pixelFormat = GetTextureAtlasPixelFormat(TextureAtlasTextureMode_ABGR8888);
    info.m_textureType = TextureInfo::TEXTURE_TYPE_2D;
    // Bake limits the side to 4096, so the 16-bit fields hold it.
    info.m_width = uint16_t(side);
    info.m_height = uint16_t(side);
    info.m_imageWidth = side;
    info.m_imageHeight = side;
    SmartPtr<TextureSource> source(
        new MemoryBlockTextureSource(info, rgba.data(), uint32_t(rgba.size()), true, "FontPage"));
    FileSystem_BasicMemFS scratch;
    const char name[] = "page";
    File file(name, FileOpenMode::Write | FileOpenMode::Truncate);
    if (!file.Open(&scratch) || !TextureWriter::WriteTex3Format(file, source) || !file.Close())
        return false;
    const unsigned size = scratch.FileSize(name);
    const uint8_t* bytes = static_cast<const uint8_t*>(scratch.GetContiguousFileData(name));
    if (size == 0xFFFFFFFFu || bytes == nullptr)
        return false;
    out.assign(bytes, bytes + size);
    return true;
}
} // namespace

// Reads decimal numbers and inclusive ranges separated by commas: "65-67,48" gives 48, 65, 66, 67.
// After a false return the list may hold the items read so far.
bool ParseCodePoints(const std::string& text, std::vector<uint32_t>& codePoints)
{
    codePoints.clear();
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
    {
        char* end = nullptr;
        const unsigned long first = std::strtoul(item.c_str(), &end, 10);
        unsigned long last = first;
        // No digits were consumed, as with "a" or the empty item in "65,,66".
        if (end == item.c_str())
            return false;
        if (*end == '-')
        {
            const char* second = end + 1;
            last = std::strtoul(second, &end, 10);
            if (end == second)
                return false;
        }
        // Serves single numbers and ranges alike, since end was moved past the second number. It
        // refuses "65x", "70-65" and values above 65535, which also bounds the loop below.
        if (*end != '\0' || last < first || last > 0xFFFF)
            return false;
        for (unsigned long c = first; c <= last; ++c)
            codePoints.push_back(uint32_t(c));
    }
    // unique drops only neighbouring duplicates, so the sort must come first. "65-70,68" then
    // yields 68 once, and the character gets one glyph.
    std::sort(codePoints.begin(), codePoints.end());
    codePoints.erase(std::unique(codePoints.begin(), codePoints.end()), codePoints.end());
    return !codePoints.empty();
}

bool Bake(const Bytes& faceBytes, const std::string& name, const Options& options, Output& output,
          std::string& error)
{
    if (options.pixelSize == 0 || options.pixelSize > 512 || options.pageSize < 16 || options.pageSize > 4096)
    {
        error = "the pixel size must be 1 to 512 and the page size 16 to 4096";
        return false;
    }
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0)
    {
        error = "FreeType did not start";
        return false;
    }
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(rawLibrary);
    FT_Face rawFace = nullptr;
    // FreeType reads from this buffer without copying it, so the bytes must stay in place for as
    // long as the face lives, here until Bake returns.
    if (faceBytes.empty() ||
        FT_New_Memory_Face(rawLibrary, faceBytes.data(), FT_Long(faceBytes.size()), 0, &rawFace) != 0)
    {
        error = "not a face FreeType reads";
        return false;
    }
    // Declared after the library so that it is destroyed first; closing the library discards its
    // remaining faces, and the face must not be released after that.
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face(rawFace);
    // Code points are looked up as Unicode below, so that map must be active. A width of 0 means
    // the same as the height.
    if (FT_Select_Charmap(rawFace, FT_ENCODING_UNICODE) != 0 ||
        FT_Set_Pixel_Sizes(rawFace, 0, options.pixelSize) != 0)
    {
        error = "the face has no Unicode map or no scalable size";
        return false;
    }
    // FreeType's metrics are in 1/64 pixel. Adding 63 rounds up: 1190, or 18.6 pixels, becomes 19.
    const int lineHeight = int((rawFace->size->metrics.height + 63) / 64);
    const int base = int((rawFace->size->metrics.ascender + 63) / 64);
    const int radius = int(options.outline);

    std::vector<Glyph> glyphs;
    for (uint32_t codePoint : options.codePoints)
    {
        // Index 0 means the face lacks the character. It is skipped, and baking fails only if no
        // glyph is left at the end.
        const FT_UInt index = FT_Get_Char_Index(rawFace, codePoint);
        if (index == 0 || FT_Load_Glyph(rawFace, index, FT_LOAD_RENDER) != 0)
            continue;
        // The next load reuses this slot, so what is needed from it is copied into the Glyph.
        const FT_GlyphSlot slot = rawFace->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // The copy below reads one byte per pixel, so other pixel modes are skipped. Empty bitmaps
        // pass in any mode, which preserves the advance of a space.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0 && bitmap.width != 0)
            continue;
        Glyph glyph;
        glyph.codePoint = codePoint;
        glyph.glyphIndex = index;
        glyph.width = bitmap.width;
        glyph.height = bitmap.rows;
        glyph.coverage.resize(size_t(glyph.width) * glyph.height);
        for (unsigned row = 0; row < glyph.height; ++row)
        {
            // Rows are pitch bytes apart, which may exceed the width. A negative pitch is read
            // from the last row back: with 10 rows and pitch -8, row 0 starts at byte 72.
            const unsigned char* source =
                bitmap.pitch >= 0 ? bitmap.buffer + size_t(row) * bitmap.pitch
                                  : bitmap.buffer + size_t(glyph.height - 1 - row) * size_t(-bitmap.pitch);
            std::copy(source, source + glyph.width, glyph.coverage.begin() + ptrdiff_t(row) * glyph.width);
        }
        glyph.xoffset = slot->bitmap_left;
        // bitmap_top counts up from the baseline, yoffset down from the top of the line: base 15
        // and top 12 give 3.
        glyph.yoffset = base - slot->bitmap_top;
        // Rounds to the nearest pixel: 608, or 9.5 pixels, becomes 10.
        glyph.xadvance = int((slot->advance.x + 32) / 64);
        if (radius > 0 && glyph.width > 0 && glyph.height > 0)
        {
            unsigned width = 0;
            unsigned height = 0;
            glyph.coverage =
                Widen(glyph.coverage, glyph.width, glyph.height, unsigned(radius), width, height);
            glyph.width = width;
            glyph.height = height;
            // Moves the widened bitmap back by the radius, so the outline grows around the glyph
            // instead of shifting it.
            glyph.xoffset -= radius;
            glyph.yoffset -= radius;
        }
        glyphs.push_back(std::move(glyph));
    }
    if (glyphs.empty())
    {
        error = "the face has none of the code points";
        return false;
    }

    // Shelves of glyphs, tallest first, so rows waste little height.
    std::vector<Glyph*> order;
    // The pointers stay valid because glyphs no longer grows. Sorting them leaves glyphs in code
    // point order for the char lines.
    for (Glyph& glyph : glyphs)
        order.push_back(&glyph);
    std::stable_sort(order.begin(), order.end(),
                     [](const Glyph* a, const Glyph* b) { return a->height > b->height; });
    const unsigned side = options.pageSize;
    const unsigned pad = options.padding;
    unsigned page = 0;
    unsigned x = pad;
    unsigned y = pad;
    unsigned shelf = 0;
    for (Glyph* glyph : order)
    {
        if (glyph->width == 0 || glyph->height == 0)
            continue;
        // Guarantees that a glyph fits a fresh page, so the two wraps below need no further check.
        if (glyph->width + 2 * pad > side || glyph->height + 2 * pad > side)
        {
            error = "glyph " + std::to_string(glyph->codePoint) + " does not fit a page of " +
                    std::to_string(side);
            return false;
        }
        // x already includes the left padding. With side 64, padding 1 and x = 50, a width of 13
        // still fits and 14 starts a new shelf.
        if (x + glyph->width + pad > side)
        {
            x = pad;
            y += shelf + pad;
            shelf = 0;
        }
        // Must follow the shelf wrap, which may have moved y past the last row that fits.
        if (y + glyph->height + pad > side)
        {
            ++page;
            x = pad;
            y = pad;
            shelf = 0;
        }
        glyph->page = page;
        glyph->x = x;
        glyph->y = y;
        x += glyph->width + pad;
        shelf = std::max(shelf, glyph->height);
    }
    // Counts at least one page, even if no glyph has pixels.
    const unsigned pageCount = page + 1;

    std::vector<std::vector<uint8_t>> pixels(pageCount, std::vector<uint8_t>(size_t(side) * side * 4, 0));
    // Colour is white everywhere and alpha starts at 0, so filtering across a glyph's edge changes
    // only alpha.
    for (std::vector<uint8_t>& rgba : pixels)
        for (size_t i = 0; i < rgba.size(); i += 4)
            rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (const Glyph& glyph : glyphs)
        for (unsigned row = 0; row < glyph.height; ++row)
            for (unsigned column = 0; column < glyph.width; ++column)
                pixels[glyph.page][((size_t(glyph.y) + row) * side + glyph.x + column) * 4 + 3] =
                    glyph.coverage[size_t(row) * glyph.width + column];

    output = Output();
    const char* const eol = "\r\n";
    std::ostringstream text;
    // The padding fields carry the outline radius for the four sides; spacing carries the gap
    // between glyphs on the page.
    text << "info face=\"" << (rawFace->family_name != nullptr ? rawFace->family_name : "")
         << "\" size=" << options.pixelSize
         << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=" << radius << ','
         << radius << ',' << radius << ',' << radius << " spacing=" << pad << ',' << pad << eol;
    text << "common lineHeight=" << lineHeight << " base=" << base << " scaleW=" << side << " scaleH=" << side
         << " pages=" << pageCount << " packed=0" << eol;
    for (unsigned i = 0; i < pageCount; ++i)
    {
        const std::string pageName = name + "_" + std::to_string(i) + ".tex";
        // The text names the page with its folder in front, while pageNames keeps the bare file
        // name.
        text << "page id=" << i << " file=\"" << options.pageFolder << pageName << "\"" << eol;
        output.pageNames.push_back(pageName);
        output.pages.emplace_back();
        if (!WriteTex3(pixels[i], side, output.pages.back()))
        {
            error = pageName + ": the Tex3 writer failed";
            return false;
        }
    }
    text << "chars count=" << glyphs.size() << eol;
    for (const Glyph& glyph : glyphs)
        text << "char id=" << glyph.codePoint << " x=" << glyph.x << " y=" << glyph.y
             << " width=" << glyph.width << " height=" << glyph.height << " xoffset=" << glyph.xoffset
             << " yoffset=" << glyph.yoffset << " xadvance=" << glyph.xadvance << " page=" << glyph.page
             << " chnl=15" << eol;

    // Collected apart from the main text because the count line has to come before the pairs.
    std::ostringstream kernings;
    size_t kerningCount = 0;
    if (FT_HAS_KERNING(rawFace))
    {
        for (const Glyph& left : glyphs)
            for (const Glyph& right : glyphs)
            {
                FT_Vector delta{};
                if (FT_Get_Kerning(rawFace, left.glyphIndex, right.glyphIndex, FT_KERNING_DEFAULT, &delta) !=
                    0)
                    continue;
                // Converts to whole pixels, dropping the fraction: -128 becomes -2, and anything
                // below one pixel becomes 0 and is left out.
                const long amount = delta.x / 64;
                if (amount == 0)
                    continue;
                kernings << "kerning first=" << left.codePoint << " second=" << right.codePoint
                         << " amount=" << amount << eol;
                ++kerningCount;
            }
    }
    if (kerningCount > 0)
        text << "kernings count=" << kerningCount << eol << kernings.str();
    output.fontFile = text.str();
    return true;
}
} // namespace FontBakerTool
