#pragma once

#include "engine/core/colour.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/utf8_string.h"
#include "engine/core/vector.h"
#include "engine/render/quad_custom_vertex.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Plinth
{
class Texture2D;

// One glyph. After loading, x and y are texture coordinates on the glyph's page and every other
// length is in units of the font's line height.
struct CharTemplate
{
    uint16_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float xoffset = 0.0f;
    float yoffset = 0.0f;
    float xadvance = 0.0f;
    uint8_t page = 0;
};

struct Page
{
    Page() = default;
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Owned, zero-terminated; null when no page line named the page (or its name was refused).
    char* m_fileName = nullptr;
    SmartPtr<Texture2D> m_texture;
};

struct Kerning
{
    int32_t first = 0;
    int32_t second = 0;
    int32_t amount = 0;
};

// A bitmap font read from the BMFont text format, drawn through the 2D system inside a 2D frame and
// as one triangle strip per page outside it.
class Font
{
public:
    // Bits of DrawString's flags.
    enum Flags : uint32_t
    {
        ALIGN_MASK = 3u,
        ALIGN_LEFT = 0u,
        ALIGN_LEFT_JUSTIFIABLE = 1u,
        ALIGN_RIGHT = 2u,
        ALIGN_CENTRE = 3u,
        VALIGN_MIDDLE = 4u,
        VALIGN_ON = 8u,
        JUSTIFY = 16u,
    };

    // A page's strip starts with room for 256 glyphs and grows when one call puts more on it.
    static constexpr unsigned c_verticesPerGlyph = 6;
    static constexpr unsigned c_initialPageVertices = 1536;

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Reads the font file from any mount and loads its page textures. False when the file does not
    // open or cannot be read; a partly valid file loads what it can.
    bool Load(const char* path);
    // The parsing step of Load over text already in memory (it need not be zero-terminated). Loads
    // no textures. Meant for a font that was never parsed before.
    void Parse(const char* text, size_t length);
    // The page textures of Load, by each page's file name on any mount.
    void LoadPageTextures();

    const CharTemplate* GetCharTemplate(int32_t codePoint) const;

    // The xadvance sum of the first line (to the first line feed), in line-height units.
    float MeasureString(Utf8StringIterator text) const;
    // The length of the line starting at the iterator, in line-height units; with a maximum width
    // above 0 the line ends where the next word would not fit. spacing (when given) receives the
    // justification spacing of a wrapped line. start is the first code point of the whole text; null
    // when the iterator is that.
    float GetLineLength(Utf8StringIterator line, float maxWidth, float* spacing,
                        const Utf8StringIterator* start = nullptr) const;
    // The word-fit test: the position of the current character when the line must break before it,
    // else null.
    const char* FindAdvanceOfNextWord(const Utf8StringIterator& current, float pen, float maxWidth,
                                      float scale, float spacing,
                                      const Utf8StringIterator* start = nullptr) const;

    void DrawString(Utf8StringIterator text, const _Vector3<float>& position, Colour colour, float scale,
                    const _Vector2<float>& boxSize, uint32_t flags, float verticalScale,
                    const PlinthRectangleT<float>* clip, float rotation);

    int32_t GetGlyphCount() const { return m_glyphCount; }
    // The glyph lines actually read (never more than the glyph count).
    int32_t GetFilledGlyphCount() const { return m_filledGlyphs; }
    const CharTemplate* GetGlyphs() const { return m_glyphs; }
    int32_t GetPageCount() const { return m_pageCount; }
    const Page& GetPage(int32_t index) const { return m_pages[index]; }
    int32_t GetKerningCount() const { return m_kerningCount; }
    const Kerning* GetKernings() const { return m_kernings; }
    int32_t GetScaleW() const { return m_scaleW; }
    int32_t GetScaleH() const { return m_scaleH; }
    float GetLineHeight() const { return m_lineHeight; }
    float GetBase() const { return m_base; }
    // Vertices the page's strip can hold without growing.
    size_t GetPageVertexCapacity(int32_t page) const { return m_vertexBuffers[page].capacity(); }

    // The parser's steps, used in the order the file's lines come.
    const char* Parse_Page(const char* position, const char* end);
    const char* Parse_Char(const char* position, const char* end);
    const char* Parse_Kerning(const char* position, const char* end);

private:
    // One glyph of a DrawString call, laid out in output space before anything is drawn, so that the
    // text's height is known for vertical alignment whatever its length.
    struct PlacedGlyph
    {
        const CharTemplate* glyph;
        // Top-left corner (y up), before rotation.
        float left, top, width, height;
        float uLeft, vTop, uRight, vBottom;
        Colour colour;
    };

    void _AllocateGlyphs(int32_t count, size_t length);
    void _AllocatePages(int32_t count, size_t length);
    void _AllocateKernings(int32_t count, size_t length);
    void _NormaliseGlyph(CharTemplate& glyph) const;
    // Places one glyph whose pen corner is (localX, penY) in font units, trimmed to the clip.
    void _PlaceGlyph(const CharTemplate& glyph, float localX, float penY, float scale, float verticalScale,
                     const PlinthRectangleT<float>* clip, const _Vector3<float>& position, Colour colour);
    void _EmitSprites(float rotation, float lift, const _Vector3<float>& position);
    void _EmitStrips(float rotation, float lift, const _Vector3<float>& position);

    CharTemplate* m_glyphs = nullptr;
    const CharTemplate* m_direct[256] = {};
    int32_t m_glyphCount = 0;
    Page* m_pages = nullptr;
    int32_t m_pageCount = 0;
    Kerning* m_kernings = nullptr;
    int32_t m_kerningCount = 0;
    int32_t m_scaleW = 0;
    int32_t m_scaleH = 0;
    float m_lineHeight = 0.0f;
    float m_base = 0.0f;
    std::vector<QUADCUSTOMVERTEX>* m_vertexBuffers = nullptr;

    // How many of the declared entries the file's lines have filled so far.
    int32_t m_filledGlyphs = 0;
    int32_t m_filledPages = 0;
    int32_t m_filledKernings = 0;
    // Kept between calls so a steady frame of text allocates nothing.
    std::vector<PlacedGlyph> m_placed;
};

// One key=value pair of a font file line. The key is the word before the next "=" (not
// zero-terminated); a number sets hasNumber, a quoted text sets text (already with ".tex" for a
// quoted name that has a full stop). Returns the position after the value; atLineEnd is set when
// that is a line break or the end, so the caller skips the break.
struct FontFileValue
{
    const char* key = nullptr;
    size_t keyLength = 0;
    bool hasNumber = false;
    int32_t number = 0;
    bool hasText = false;
    std::vector<char> text;
};
const char* Get_Next_Value(const char* position, const char* end, FontFileValue& value, bool& atLineEnd);
// True when the text, up to end, begins with the word.
bool Next_Word_Is(const char* text, const char* end, const char* word);
// Moves past one line break (CR LF, or a lone LF or CR) when the position is at one.
const char* SkipLineBreak(const char* position, const char* end);
} // namespace Plinth
