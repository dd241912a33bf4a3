/*
 * Turns a text font description into glyph, page and kerning tables, then measures text with them
 * and draws it as textured quads. Loading parses first and fetches page textures second, because
 * the page names come out of the parse. Glyph sizes are kept as fractions of the line height and
 * glyph corners as fractions of the texture, so a draw call's scale is the height of a line.
 * Drawing lays the whole text out into a shared list of placed glyphs, using the same wrapping
 * test as the line measurement, and only then emits that list, either as sprites or as one
 * triangle strip per page.
 */
#include "engine/resources/bitmap_font.h"

#include "engine/core/file.h"
#include "engine/core/hex_text.h"
#include "engine/core/maths.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/mesh.h"
#include "engine/render/simple2d_system.h"
#include "engine/render/texture.h"
#include "engine/image/texture_info.h"
#include "engine/resources/texture_manager.h"
#include "engine/resources/truetype_face_word_wrap.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <strings.h>

namespace Plinth
{
namespace
{
bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// A prefix match, since the key is not zero-terminated and only its start is compared: a key
// "xoffset" also answers to "x". Callers must therefore test the longer names first.
bool KeyIs(const FontFileValue& value, const char* word)
{
    return value.key != nullptr && Next_Word_Is(value.key, value.key + value.keyLength, word);
}

// Justification spreads the spare width three times as much into spaces as into other characters.
float SpacingWeight(int32_t codePoint)
{
    return codePoint == ' ' ? 3.0f : 1.0f;
}

// Text shorter than the word is fine: the comparison ends at the text's zero byte, which already
// differs from the word.
bool BeginsWithNoCase(const char* text, const char* word)
{
    return strncasecmp(text, word, std::strlen(word)) == 0;
}

// Colour tags that measuring passes over without counting them.
bool IsSkippedTag(const Utf8StringIterator& at)
{
    return at.GetCurrent() == '<' && (BeginsWithNoCase(at.GetCurrentPosition(), "<font ") ||
                                      BeginsWithNoCase(at.GetCurrentPosition(), "</font"));
}

// Leaves the iterator on the character after the next ">" (or at the end).
void SkipPastTagEnd(Utf8StringIterator& at)
{
    while (at.GetCurrent() != 0 && at.GetCurrent() != '>')
        at.Advance();
    at.Advance();
}

// A code point past ASCII is no digit, whatever its low byte.
int HexDigit(int32_t c)
{
    return c >= 0 && c < 0x80 ? HexDigitValue(static_cast<char>(c)) : -1;
}

// Text files have at least one character per entry, so a count above the file's length can only be
// damage, and allocating for it would let a few bytes ask for gigabytes.
bool CountFits(int32_t count, size_t length)
{
    return count > 0 && static_cast<size_t>(count) <= length;
}

// Going through int and then masking wraps the angle into 16 bits, and gives negative angles a
// defined result: -182 becomes 65354.
unsigned short AngleIndex(float degreesTimesUnits)
{
    return static_cast<unsigned short>(static_cast<int>(degreesTimesUnits) & 0xFFFF);
}

// An empty result leaves the page without a texture, and _PlaceGlyph then skips every glyph on
// that page.
SmartPtr<Texture2D> AsTexture2D(const SmartPtr<Texture>& texture)
{
    // The texture manager only hands out 2D textures, which are Texture2D.
    if (!texture || texture->m_dataInfo.m_textureType != TextureInfo::TEXTURE_TYPE_2D)
        return SmartPtr<Texture2D>();
    return SmartPtr<Texture2D>(static_cast<Texture2D*>(texture.GetPtr()));
}
} // namespace

// The name is a new[] copy made by Parse_Page and belongs to the page alone.
Page::~Page()
{
    delete[] m_fileName;
}

Font::Font() = default;

Font::~Font()
{
    // The pointers in m_direct and in the placed glyphs point into this array and own nothing, so
    // only the array itself is freed.
    delete[] m_glyphs;
    delete[] m_pages;
    delete[] m_kernings;
    delete[] m_vertexBuffers;
}

// ---------------------------------------------------------------------------------------------
// The file format

bool Next_Word_Is(const char* text, const char* end, const char* word)
{
    const size_t length = std::strlen(word);
    return static_cast<size_t>(end - text) >= length && std::memcmp(text, word, length) == 0;
}

// Takes at most one line end, so a blank line that follows is left for the next step of the
// parser.
const char* SkipLineBreak(const char* position, const char* end)
{
    // The format's own line end is CR LF; files saved with LF alone (or a stray CR) read the same.
    if (position < end && *position == '\r')
        ++position;
    if (position < end && *position == '\n')
        ++position;
    return position;
}

// Reads one key=value pair and returns the place just after it. On "char id=65 x=10" the first
// call gives key "id" with number 65 and stops at the space; the second gives "x" with 10 and
// reports the end of the line. The line break itself is not consumed, so callers pass it with
// SkipLineBreak. The key points into the parsed buffer and lives only as long as that buffer.
const char* Get_Next_Value(const char* position, const char* end, FontFileValue& value, bool& atLineEnd)
{
    value.key = nullptr;
    value.keyLength = 0;
    value.hasNumber = false;
    value.number = 0;
    value.hasText = false;
    value.text.clear();
    atLineEnd = false;

    const char* scan = position;
    while (scan < end && *scan != '=' && !IsLineBreak(*scan) && *scan != '\0')
        ++scan;
    if (scan >= end || *scan != '=')
    {
        // No "=" remains on this line, so the key stays null and neither value flag is set;
        // callers must check those flags before using a value.
        atLineEnd = true;
        return scan;
    }
    // The key is found by walking back from "=" to the nearest space, which drops a leading line
    // word such as "char" or "common".
    const char* keyStart = scan;
    while (keyStart > position && keyStart[-1] != ' ')
        --keyStart;
    value.key = keyStart;
    value.keyLength = static_cast<size_t>(scan - keyStart);

    const char* cursor = scan + 1;
    bool negative = false;
    if (cursor < end && *cursor == '-')
    {
        negative = true;
        ++cursor;
    }
    if (cursor < end && *cursor == '"')
    {
        ++cursor;
        const char* textStart = cursor;
        // Stops at the first dot, so "font_0.png" becomes "font_0.tex" and "a.b.png" becomes
        // "a.tex". A text without a dot is kept as it is.
        while (cursor < end && *cursor != '"' && *cursor != '.' && !IsLineBreak(*cursor) && *cursor != '\0')
            ++cursor;
        value.text.assign(textStart, cursor);
        if (cursor < end && *cursor == '.')
        {
            // Page pictures are shipped converted to the engine's own texture files.
            static const char c_extension[] = ".tex";
            value.text.insert(value.text.end(), c_extension, c_extension + 4);
            while (cursor < end && *cursor != '"' && !IsLineBreak(*cursor) && *cursor != '\0')
                ++cursor;
        }
        // The terminator lets callers use the vector's data as a C string, and its size then
        // counts the zero byte.
        value.text.push_back('\0');
        value.hasText = true;
        if (cursor < end && *cursor == '"')
            ++cursor;
    }
    else
    {
        const char* digits = cursor;
        bool valid = true;
        int64_t number = 0;
        // A bad character marks the value invalid but the scan runs on to the next space, so a
        // list such as "1,1,1,1" is passed over whole and reported as no number.
        while (cursor < end && *cursor != ' ' && !IsLineBreak(*cursor) && *cursor != '\0')
        {
            if (*cursor < '0' || *cursor > '9')
                valid = false;
            else if (valid)
            {
                // Accumulates in 64 bits and stops once the value passes the 32-bit limit, so this
                // cannot overflow however many digits follow.
                number = number * 10 + (*cursor - '0');
                // Values beyond 32 bits are damage, not fonts.
                if (number > INT32_MAX)
                    valid = false;
            }
            ++cursor;
        }
        // A lone "-" or an empty value has no digits and so does not count as zero.
        if (valid && cursor > digits)
        {
            value.hasNumber = true;
            value.number = static_cast<int32_t>(negative ? -number : number);
        }
    }
    atLineEnd = cursor >= end || *cursor == '\0' || IsLineBreak(*cursor);
    return cursor;
}

// True means that the file was read, not that it held glyphs or that its pages found their
// textures.
bool Font::Load(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    File file(path, FileOpenMode::Read, 0u);
    if (!file.Load())
        return false;
    Parse(static_cast<const char*>(file.Data()), file.Size());
    // The file's data can go here because Parse works on its own copy and the tables keep no
    // pointers into it.
    file.Unload();
    LoadPageTextures();
    return true;
}

// Walks the text by the word at the current position. Header values such as scaleW and lineHeight
// have to come before the glyph lines, since each glyph is normalised as soon as its line is read.
// Likewise a count must come before its entries, or there is no table to fill.
void Font::Parse(const char* text, size_t length)
{
    if (text == nullptr)
        return;
    // The parser stops at a zero byte as at the end, so a copy with a terminator bounds every scan
    // twice over.
    std::vector<char> buffer(text, text + length);
    buffer.push_back('\0');
    const char* position = buffer.data();
    const char* end = position + std::strlen(position);
    FontFileValue value;
    while (position < end)
    {
        const char* before = position;
        // The order of these tests matters because they match prefixes: "chars" and "kernings"
        // have to be tried before "char" and "kerning", or the count lines would be read as
        // entries. A "pages" value inside a header line is not mistaken for a page line, because
        // the previous value stops at the space in front of it.
        if (Next_Word_Is(position, end, "page"))
            position = Parse_Page(position, end);
        else if (Next_Word_Is(position, end, "chars") || Next_Word_Is(position, end, "kernings"))
        {
            const bool glyphs = Next_Word_Is(position, end, "chars");
            bool atLineEnd = false;
            position = Get_Next_Value(position, end, value, atLineEnd);
            if (value.hasNumber)
            {
                if (glyphs)
                    _AllocateGlyphs(value.number, length);
                else
                    _AllocateKernings(value.number, length);
            }
            if (atLineEnd)
                position = SkipLineBreak(position, end);
        }
        else if (Next_Word_Is(position, end, "char"))
            position = Parse_Char(position, end);
        else if (Next_Word_Is(position, end, "kerning"))
            position = Parse_Kerning(position, end);
        else
        {
            // Handles one pair per pass, so a header line takes several turns of the loop, one for
            // each key it holds.
            bool atLineEnd = false;
            position = Get_Next_Value(position, end, value, atLineEnd);
            if (value.hasNumber)
            {
                if (KeyIs(value, "pages"))
                    _AllocatePages(value.number, length);
                else if (KeyIs(value, "scaleW"))
                    m_scaleW = value.number;
                else if (KeyIs(value, "scaleH"))
                    m_scaleH = value.number;
                else if (KeyIs(value, "lineHeight"))
                    m_lineHeight = static_cast<float>(value.number);
                else if (KeyIs(value, "base"))
                    m_base = static_cast<float>(value.number);
            }
            if (atLineEnd)
                position = SkipLineBreak(position, end);
        }
        // Every step consumes something; a step that could not would otherwise spin here forever.
        if (position <= before)
            position = before + 1;
    }
    // Done after the loop so that base and lineHeight may appear in either order. A base of 26
    // with a line height of 32 becomes 0.8125.
    if (m_lineHeight > 0.0f)
        m_base /= m_lineHeight;
    else
        m_base = 0.0f;
}

// Only the first usable count is accepted. Replacing the array later would leave m_direct pointing
// into freed memory and the filled count out of step.
void Font::_AllocateGlyphs(int32_t count, size_t length)
{
    if (m_glyphs != nullptr || !CountFits(count, length))
        return;
    m_glyphs = new CharTemplate[count];
    m_glyphCount = count;
}

void Font::_AllocatePages(int32_t count, size_t length)
{
    if (m_pages != nullptr || !CountFits(count, length))
        return;
    m_pages = new Page[count];
    m_pageCount = count;
}

void Font::_AllocateKernings(int32_t count, size_t length)
{
    if (m_kernings != nullptr || !CountFits(count, length))
        return;
    m_kernings = new Kerning[count];
    m_kerningCount = count;
}

// Pages are filled in the order of their lines; the id on the line is not read. A glyph's page
// number is an index into this array, so the lines must come in id order. Lines beyond the
// declared count are read through and dropped.
const char* Font::Parse_Page(const char* position, const char* end)
{
    Page* page = m_filledPages < m_pageCount ? &m_pages[m_filledPages] : nullptr;
    if (page != nullptr)
        ++m_filledPages;
    FontFileValue value;
    bool atLineEnd = false;
    while (!atLineEnd)
    {
        position = Get_Next_Value(position, end, value, atLineEnd);
        if (page == nullptr || !value.hasText || !KeyIs(value, "file"))
            continue;
        // The name comes from a data file: one that would leave its mount (absolute, a drive or
        // scheme, "..") is refused, and the page stays without a texture.
        delete[] page->m_fileName;
        page->m_fileName = nullptr;
        if (IsMountRelativePath(value.text.data()))
        {
            page->m_fileName = new char[value.text.size()];
            std::memcpy(page->m_fileName, value.text.data(), value.text.size());
        }
    }
    return SkipLineBreak(position, end);
}

// Positions become texture fractions and sizes become line heights. With a 256 wide texture and a
// line height of 32, x=64 gives 0.25 and width=16 gives 0.5. It must run exactly once per glyph,
// as a second pass would divide again.
void Font::_NormaliseGlyph(CharTemplate& glyph) const
{
    // A font that has not declared its sizes yet keeps raw values rather than infinities.
    if (m_scaleW > 0)
        glyph.x /= static_cast<float>(m_scaleW);
    if (m_scaleH > 0)
        glyph.y /= static_cast<float>(m_scaleH);
    if (m_lineHeight > 0.0f)
    {
        glyph.width /= m_lineHeight;
        glyph.height /= m_lineHeight;
        glyph.xoffset /= m_lineHeight;
        glyph.yoffset /= m_lineHeight;
        glyph.xadvance /= m_lineHeight;
    }
}

const char* Font::Parse_Char(const char* position, const char* end)
{
    // Null when the declared count is used up or was never given; the line is then still read to
    // its end so that parsing stays in step.
    CharTemplate* glyph = m_filledGlyphs < m_glyphCount ? &m_glyphs[m_filledGlyphs] : nullptr;
    FontFileValue value;
    bool atLineEnd = false;
    while (!atLineEnd)
    {
        position = Get_Next_Value(position, end, value, atLineEnd);
        if (glyph == nullptr || !value.hasNumber)
            continue;
        const float number = static_cast<float>(value.number);
        // Keys match by prefix, so xadvance and xoffset must be tested before x, and yoffset
        // before y. Otherwise an offset would overwrite the position.
        if (KeyIs(value, "id"))
        {
            if (value.number >= 0 && value.number <= 0xFFFF)
                glyph->id = static_cast<uint16_t>(value.number);
        }
        else if (KeyIs(value, "xadvance"))
            glyph->xadvance = number;
        else if (KeyIs(value, "xoffset"))
            glyph->xoffset = number;
        else if (KeyIs(value, "x"))
            glyph->x = number;
        else if (KeyIs(value, "yoffset"))
            glyph->yoffset = number;
        else if (KeyIs(value, "y"))
            glyph->y = number;
        else if (KeyIs(value, "width"))
            glyph->width = number;
        else if (KeyIs(value, "height"))
            glyph->height = number;
        else if (KeyIs(value, "page"))
        {
            if (value.number >= 0 && value.number <= 0xFF)
                glyph->page = static_cast<uint8_t>(value.number);
        }
    }
    if (glyph != nullptr)
    {
        ++m_filledGlyphs;
        _NormaliseGlyph(*glyph);
        // Ids up to 255 get a direct table entry, which spares the search in GetCharTemplate. If
        // an id occurs twice, the later line wins here, while above 255 the search finds the
        // earlier one.
        if (glyph->id <= 255)
            m_direct[glyph->id] = glyph;
    }
    return SkipLineBreak(position, end);
}

const char* Font::Parse_Kerning(const char* position, const char* end)
{
    Kerning* kerning = m_filledKernings < m_kerningCount ? &m_kernings[m_filledKernings] : nullptr;
    if (kerning != nullptr)
        ++m_filledKernings;
    FontFileValue value;
    bool atLineEnd = false;
    while (!atLineEnd)
    {
        position = Get_Next_Value(position, end, value, atLineEnd);
        if (kerning == nullptr || !value.hasNumber)
            continue;
        if (KeyIs(value, "first"))
            kerning->first = value.number;
        else if (KeyIs(value, "second"))
            kerning->second = value.number;
        else if (KeyIs(value, "amount"))
            kerning->amount = value.number;
    }
    return SkipLineBreak(position, end);
}

void Font::LoadPageTextures()
{
    // The buffers run parallel to m_pages, one vector per page under the same index. Freeing the
    // old array first makes a repeated call harmless to memory.
    delete[] m_vertexBuffers;
    m_vertexBuffers = m_pageCount > 0 ? new std::vector<QUADCUSTOMVERTEX>[m_pageCount] : nullptr;
    for (int32_t i = 0; i < m_pageCount; ++i)
    {
        Page& page = m_pages[i];
        // The name is used as the file gives it: pages lie at the root of a mount, not beside the
        // font file.
        if (page.m_fileName != nullptr)
            page.m_texture = AsTexture2D(TextureManager::GetInstance()->Load(page.m_fileName));
        m_vertexBuffers[i].reserve(c_initialPageVertices);
    }
}

// ---------------------------------------------------------------------------------------------
// Measuring

const CharTemplate* Font::GetCharTemplate(int32_t codePoint) const
{
    if (codePoint >= 0 && codePoint <= 255 && m_direct[codePoint] != nullptr)
        return m_direct[codePoint];
    if (codePoint < 0 || codePoint > 0xFFFF)
        return nullptr;
    // A linear search over the entries read so far, not the declared count, so unfilled entries
    // are never matched. Text made mostly of characters above 255 pays this cost for each lookup.
    for (int32_t i = 0; i < m_filledGlyphs; ++i)
    {
        if (m_glyphs[i].id == codePoint)
            return &m_glyphs[i];
    }
    return nullptr;
}

// Measures up to the first line feed, in line heights; multiply by the drawing scale for the real
// width. Colour tags count as ordinary characters here, unlike in GetLineLength. Characters
// without a glyph add nothing.
float Font::MeasureString(Utf8StringIterator text) const
{
    float length = 0.0f;
    for (int32_t c = text.GetCurrent(); c != 0 && c != '\n'; c = text.GetCurrent())
    {
        if (const CharTemplate* glyph = GetCharTemplate(c))
            length += glyph->xadvance;
        text.Advance();
    }
    return length;
}

// Despite its name it returns a position, not a width: the current position if the line must break
// here, or null to carry on. The pen, the limit and the result of the scaled advances must be in
// the same unit. A limit of zero or less turns wrapping off.
const char* Font::FindAdvanceOfNextWord(const Utf8StringIterator& current, float pen, float maxWidth,
                                        float scale, float spacing, const Utf8StringIterator* start) const
{
    if (maxWidth <= 0.0f || current.GetCurrent() == 0 || current.GetCurrent() == '\n')
        return nullptr;
    const Utf8StringIterator& textStart = start != nullptr ? *start : current;
    // Only where a break is allowed may the line break; anywhere else a word wider than the box would
    // be split at the point where its rest happens to fit.
    if (!WordWrap::CanBreakLineAt(current, textStart))
        return nullptr;
    float extent = pen;
    Utf8StringIterator at = current;
    bool first = true;
    for (int32_t c = at.GetCurrent(); c != 0 && c != '\n'; c = at.GetCurrent())
    {
        if (IsSkippedTag(at))
        {
            SkipPastTagEnd(at);
            continue;
        }
        // The first character is always taken, because the word begins at a permitted break and
        // would otherwise end before it started.
        if (!first && WordWrap::CanBreakLineAt(at, textStart))
            break;
        first = false;
        if (const CharTemplate* glyph = GetCharTemplate(c))
            extent += (glyph->xadvance + spacing * SpacingWeight(c)) * scale;
        at.Advance();
    }
    // Breaks only if the word overflows this line but fits on one of its own. With a limit of 10
    // and the pen at 8, a word of 3 breaks (11 > 10, 3 <= 10), while a word of 12 stays and runs
    // over. With the pen at 0 the two tests exclude each other, so a fresh line cannot break again
    // at once and DrawString cannot loop.
    if (extent > maxWidth && extent - pen <= maxWidth)
        return current.GetCurrentPosition();
    return nullptr;
}

// Gives the width of the line that starts here, up to a line feed or the wrap that DrawString
// would make. When spacing is wanted, it also receives the extra width per unit of weight, or zero
// if the line is not to be stretched.
float Font::GetLineLength(Utf8StringIterator line, float maxWidth, float* spacing,
                          const Utf8StringIterator* start) const
{
    if (spacing != nullptr)
        *spacing = 0.0f;
    if (maxWidth <= 0.0f)
        return MeasureString(line);
    // A copy, because the line iterator advances below and a reference to it would move the start
    // of the text along.
    const Utf8StringIterator textStart = start != nullptr ? *start : line;
    float length = 0.0f;
    float weight = 0.0f;
    bool wrapped = false;
    // Colour tags are not drawn, so a line's length for alignment leaves them out, as drawing does.
    for (int32_t c = line.GetCurrent(); c != 0 && c != '\n'; c = line.GetCurrent())
    {
        if (IsSkippedTag(line))
        {
            SkipPastTagEnd(line);
            continue;
        }
        if (FindAdvanceOfNextWord(line, length, maxWidth, 1.0f, 0.0f, &textStart) != nullptr)
        {
            wrapped = true;
            break;
        }
        if (const CharTemplate* glyph = GetCharTemplate(c))
        {
            length += glyph->xadvance;
            weight += SpacingWeight(c);
        }
        line.Advance();
    }
    // Only a line ended by wrapping and more than three quarters full is stretched, so the last
    // line of a paragraph keeps its natural width. For a limit of 10, a length of 9, ten letters
    // and two spaces, the weight is 16 and the spacing 0.0625: letters gain 0.0625 each and spaces
    // 0.1875, which together fill the missing 1.
    if (wrapped && spacing != nullptr && length > 0.75f * maxWidth && weight > 0.0f)
    {
        *spacing = (maxWidth - length) / weight;
        return maxWidth;
    }
    return length;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void Font::DrawString(Utf8StringIterator text, const _Vector3<float>& position, Colour colour, float scale,
                      const _Vector2<float>& boxSize, uint32_t flags, float verticalScale,
                      const PlinthRectangleT<float>* clip, float rotation)
{
    if (text.GetCurrent() == 0 || scale == 0.0f)
        return;
    // Layout runs in line heights, so the box is converted once here: 200 wide at a scale of 20 is
    // 10. A box of zero width means no wrapping.
    const float boxWidth = boxSize.x / scale;
    const float boxHeight = verticalScale != 0.0f ? boxSize.y / (scale * verticalScale) : 0.0f;
    const uint32_t align = flags & ALIGN_MASK;
    const bool justify = (flags & JUSTIFY) != 0;
    const Utf8StringIterator start = text;

    float x0 = 0.0f;
    float spacing = 0.0f;
    // Has to run at the start of each line, before any of its glyphs is placed, since both the
    // indent and the spacing depend on the whole line. With no box width the indent is the
    // negative line length, so right-aligned text ends at the given position and centred text
    // straddles it.
    auto startLine = [&](const Utf8StringIterator& line)
    {
        x0 = 0.0f;
        spacing = 0.0f;
        if (align == ALIGN_RIGHT || align == ALIGN_CENTRE)
        {
            x0 = boxWidth - GetLineLength(line, boxWidth, justify ? &spacing : nullptr, &start);
            if (align == ALIGN_CENTRE)
                x0 *= 0.5f;
        }
        else if (align == ALIGN_LEFT_JUSTIFIABLE && justify)
            GetLineLength(line, boxWidth, &spacing, &start);
    };

    m_placed.clear();
    startLine(text);
    float penX = 0.0f;
    float penY = 0.0f;
    Colour current = colour;
    const char* pendingBreak = nullptr;
    bool afterTag = false;
    const uint32_t alphaMask = 0xFF000000u;
    for (int32_t c = text.GetCurrent(); c != 0; c = text.GetCurrent())
    {
        // Either a line feed or the break found further down in the previous pass, which left the
        // iterator in place so that it is handled here.
        if (c == '\n' || text.GetCurrentPosition() == pendingBreak)
        {
            // A wrap at a space swallows that one space, so the next line starts flush.
            if (c == '\n' || c == ' ')
                text.Advance();
            pendingBreak = nullptr;
            afterTag = false;
            startLine(text);
            penY -= verticalScale;
            penX = 0.0f;
            continue;
        }
        if (c == '<' && !afterTag)
        {
            const char* at = text.GetCurrentPosition();
            if (BeginsWithNoCase(at, "<font color="))
            {
                // Skips the twelve characters of "<font color=" to reach the value.
                text.Advance(12);
                uint32_t value = 0;
                int digits = 0;
                for (int32_t t = text.GetCurrent(); t != 0 && t != '>'; t = text.GetCurrent())
                {
                    // Characters that are not hex digits, such as quotes or "#", are passed over,
                    // so "#ff0000" and ff0000 give the same colour.
                    const int digit = HexDigit(t);
                    if (digit >= 0)
                    {
                        value = (value << 4) | static_cast<uint32_t>(digit);
                        ++digits;
                    }
                    text.Advance();
                }
                text.Advance();
                // With seven or more digits the value includes its own alpha. With fewer, only
                // red, green and blue change and the current alpha stays, so a six-digit tag in
                // half-transparent text remains half transparent.
                if (digits >= 7)
                    current = Colour(value);
                else
                    current = Colour((current.PlatformColour() & alphaMask) | (value & 0x00FFFFFFu));
                afterTag = true;
                continue;
            }
            if (BeginsWithNoCase(at, "</font"))
            {
                // Returns to the colour passed in by the caller, not to that of an enclosing tag,
                // so colour tags do not nest.
                current = colour;
                SkipPastTagEnd(text);
                afterTag = true;
                continue;
            }
        }
        afterTag = false;
        if (pendingBreak == nullptr)
        {
            // The scale is 1 because pen and box are both in line heights already. Passing the
            // line's spacing makes the wrap test use the same widths as the pen below.
            pendingBreak = FindAdvanceOfNextWord(text, penX, boxWidth, 1.0f, spacing, &start);
            if (pendingBreak != nullptr)
                continue;
        }
        const CharTemplate* glyph = GetCharTemplate(c);
        if (glyph != nullptr)
        {
            _PlaceGlyph(*glyph, x0 + penX, penY, scale, verticalScale, clip, position, current);
            // The pen moves even if _PlaceGlyph dropped the glyph for clipping, an empty picture
            // or a missing texture, so the rest of the line keeps its place.
            penX += glyph->xadvance + spacing * SpacingWeight(c);
        }
        text.Advance();
    }

    // Vertical alignment needs the height of the whole text, known only now that it is laid out.
    float lift = 0.0f;
    if ((flags & VALIGN_ON) != 0)
    {
        const float factor = (flags & VALIGN_MIDDLE) != 0 ? 0.5f : 1.0f;
        // Y grows upwards and penY falls with every line, so text shorter than its box gets a
        // negative lift and moves down. With verticalScale 1, three lines at scale 20 in a box 100
        // high give 0.5 * (3 - 5) * 20 = -20 for the middle.
        lift = factor * ((verticalScale - penY) - boxHeight) * scale;
    }
    // Inside a 2D frame the glyphs go through the sprite system; outside one they are drawn
    // directly with their own matrix setup.
    if (Simple2DSystem::GetInstance()->IsInFrame())
        _EmitSprites(rotation, lift, position);
    else
        _EmitStrips(rotation, lift, position);
}

void Font::_PlaceGlyph(const CharTemplate& glyph, float localX, float penY, float scale, float verticalScale,
                       const PlinthRectangleT<float>* clip, const _Vector3<float>& position, Colour colour)
{
    // Both emitters index m_pages by this number and use its texture without a check, so nothing
    // that fails here may reach m_placed.
    if (glyph.page >= m_pageCount || !m_pages[glyph.page].m_texture)
        return;
    PlacedGlyph placed;
    placed.glyph = &glyph;
    placed.colour = colour;
    // Offsets from the text's position; the position itself is added when the glyph is emitted,
    // after rotation about it.
    placed.left = (localX + glyph.xoffset) * scale;
    placed.top = (penY - glyph.yoffset * verticalScale) * scale;
    placed.width = glyph.width * scale;
    placed.height = glyph.height * verticalScale * scale;
    placed.uLeft = glyph.x;
    placed.vTop = glyph.y;
    // The width is stored in line heights, so it is turned back into texels before dividing by the
    // texture size. For x 0.25, width 0.5, line height 32 and a 256 wide texture the right edge is
    // 0.3125, which is texel 80.
    placed.uRight =
        m_scaleW > 0 ? glyph.x + glyph.width * m_lineHeight / static_cast<float>(m_scaleW) : glyph.x;
    placed.vBottom =
        m_scaleH > 0 ? glyph.y + glyph.height * m_lineHeight / static_cast<float>(m_scaleH) : glyph.y;
    // Glyphs without a picture, as a space often is, need no quad; this also keeps the divisions
    // below away from zero.
    if (placed.width == 0.0f || placed.height == 0.0f)
        return;

    if (clip != nullptr)
    {
        const float left = position.x + placed.left;
        const float right = left + placed.width;
        const float top = position.y + placed.top;
        const float bottom = top - placed.height;
        const float minX = std::min(left, right);
        const float maxX = std::max(left, right);
        const float minY = std::min(top, bottom);
        const float maxY = std::max(top, bottom);
        // A glyph that merely touches an edge is dropped too, so what remains overlaps the clip
        // area and keeps a positive size after trimming.
        if (maxX <= clip->left || minX >= clip->right || maxY <= clip->bottom || minY >= clip->top)
            return;
        // Trimming is for the usual upright glyph; a mirrored one is only kept or dropped whole.
        if (placed.width > 0.0f && placed.height > 0.0f)
        {
            // Texture distance per unit of output, used to cut the picture along with the quad so
            // that it is not squeezed. A glyph 20 wide covering 0.1 of the texture has du 0.005,
            // so cutting 4 from the left moves uLeft by 0.02.
            const float du = (placed.uRight - placed.uLeft) / placed.width;
            const float dv = (placed.vBottom - placed.vTop) / placed.height;
            if (left < clip->left)
            {
                const float cut = clip->left - left;
                placed.left += cut;
                placed.width -= cut;
                placed.uLeft += cut * du;
            }
            if (right > clip->right)
            {
                const float cut = right - clip->right;
                placed.width -= cut;
                placed.uRight -= cut * du;
            }
            if (top > clip->top)
            {
                const float cut = top - clip->top;
                placed.top -= cut;
                placed.height -= cut;
                placed.vTop += cut * dv;
            }
            if (bottom < clip->bottom)
            {
                const float cut = clip->bottom - bottom;
                placed.height -= cut;
                placed.vBottom -= cut * dv;
            }
        }
    }
    m_placed.push_back(placed);
}

void Font::_EmitSprites(float rotation, float lift, const _Vector3<float>& position)
{
    const unsigned short angle = AngleIndex(rotation * 182.0f);
    // Upright text uses exactly 0 and 1, so its glyph positions pass through the rotation
    // unchanged.
    const float sine = rotation != 0.0f ? Math::SinIdx(angle) : 0.0f;
    const float cosine = rotation != 0.0f ? Math::CosIdx(angle) : 1.0f;
    Simple2DSystem* system = Simple2DSystem::GetInstance();
    for (const PlacedGlyph& placed : m_placed)
    {
        // The corner turns about the text's origin; the step from corner to centre does not, and the
        // sprite itself turns about its centre.
        const float x = placed.left * cosine - placed.top * sine;
        const float y = placed.top * cosine + placed.left * sine;
        const _Vector2<float> centre(position.x + x + placed.width * 0.5f,
                                     position.y + y - placed.height * 0.5f + lift);
        // The sprite takes the rotation in the caller's unit, while the 16-bit angle serves only
        // to turn the glyph's corner.
        system->_DrawSprite(m_pages[placed.glyph->page].m_texture, centre,
                            _Vector2<float>(placed.width, placed.height), rotation, placed.uLeft,
                            placed.uRight, placed.vTop, placed.vBottom, placed.colour, nullptr,
                            Simple2DSystem::ALPHA_AUTOMATIC, -1, -1, -1, -1);
    }
}

void Font::_EmitStrips(float rotation, float lift, const _Vector3<float>& position)
{
    // The buffers exist only after LoadPageTextures has run on a font with pages.
    if (m_vertexBuffers == nullptr)
        return;
    const unsigned short angle = AngleIndex(rotation * 182.0f);
    const float sine = rotation != 0.0f ? Math::SinIdx(angle) : 0.0f;
    const float cosine = rotation != 0.0f ? Math::CosIdx(angle) : 1.0f;
    for (int32_t page = 0; page < m_pageCount; ++page)
        m_vertexBuffers[page].clear();
    for (const PlacedGlyph& placed : m_placed)
    {
        std::vector<QUADCUSTOMVERTEX>& strip = m_vertexBuffers[placed.glyph->page];
        const float x = placed.left * cosine - placed.top * sine;
        const float y = placed.top * cosine + placed.left * sine;
        const float cx = position.x + x + placed.width * 0.5f;
        const float cy = position.y + y - placed.height * 0.5f + lift;
        const float hw = placed.width * 0.5f;
        const float hh = placed.height * 0.5f;
        // The corners as the 2D system turns a sprite, so both routes put the same pixels down.
        auto corner = [&](float dx, float dy, float u, float v)
        {
            QUADCUSTOMVERTEX vertex = {};
            vertex.x = cx + dx * cosine - dy * sine;
            vertex.y = cy + dy * cosine + dx * sine;
            const _Vector4<float> rgba = placed.colour.AsVector4();
            vertex.r = rgba.x;
            vertex.g = rgba.y;
            vertex.b = rgba.z;
            vertex.a = rgba.w;
            vertex.u = u;
            vertex.v = v;
            return vertex;
        };
        // The order bottom left, top left, bottom right, top right makes a strip of two triangles
        // that cover the quad.
        const QUADCUSTOMVERTEX bottomLeft = corner(-hw, -hh, placed.uLeft, placed.vBottom);
        const QUADCUSTOMVERTEX topLeft = corner(-hw, hh, placed.uLeft, placed.vTop);
        const QUADCUSTOMVERTEX bottomRight = corner(hw, -hh, placed.uRight, placed.vBottom);
        const QUADCUSTOMVERTEX topRight = corner(hw, hh, placed.uRight, placed.vTop);
        // The previous glyph's last vertex repeats this glyph's first, so degenerate triangles join
        // every glyph of the page into one strip.
        if (!strip.empty())
            strip.back() = bottomLeft;
        // Each glyph adds six vertices: its four corners and two repeats of the last, the second
        // of which the next glyph overwrites with its own first corner. As six is even, every
        // glyph starts at an even index and its triangles keep the same winding.
        strip.push_back(bottomLeft);
        strip.push_back(topLeft);
        strip.push_back(bottomRight);
        strip.push_back(topRight);
        strip.push_back(topRight);
        strip.push_back(topRight);
    }

    MatrixManager& matrices = MatrixManager::m_instance;
    // The world matrix is shared with other drawing, so it is put back and uploaded again at the
    // end; restoring the stack alone would leave identity as the last upload.
    const _Matrix44<float> savedWorld = matrices.m_worldStack.GetCurrent();
    // The vertices are already in output space.
    matrices.m_worldStack.Set(_Matrix44<float>::Identity);
    matrices._UploadCurrentMatrices(true);
    for (int32_t page = 0; page < m_pageCount; ++page)
    {
        const std::vector<QUADCUSTOMVERTEX>& strip = m_vertexBuffers[page];
        // The vertex count is passed as an int, so a strip too long for one is left out rather
        // than cast to a wrong number. Glyphs are drawn page by page, not in text order.
        if (strip.empty() || strip.size() > static_cast<size_t>(INT_MAX))
            continue;
        Mesh::DrawTriStrip(strip.data(), static_cast<int>(strip.size()), false, nullptr,
                           SmartPtr<Texture>(m_pages[page].m_texture));
    }
    matrices.m_worldStack.Set(savedWorld);
    matrices._UploadCurrentMatrices(true);
}
} // namespace Plinth
