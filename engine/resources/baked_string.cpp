/*
 * Turns a line of text into textured triangles that can be drawn repeatedly without a new layout.
 * Glyphs are fetched, placed on a line or circle, grouped into one mesh per atlas page and then
 * recoloured by gradients and alpha. Rebuilding the meshes wipes those effects, so they are
 * remembered and replayed. Clipping cuts copies and leaves each mesh whole. Drawing first rebuilds
 * what was recycled, then either converts the vertices for a batch layer or draws at once under
 * the world matrix. Glyphs and surfaces pass through spare lists to be reused.
 */
#include "engine/resources/baked_string.h"

#include "engine/core/critical_section.h"
#include "engine/core/data_change_scope.h"
#include "engine/core/maths.h"
#include "engine/core/utf8_string.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/mesh.h"
#include "engine/render/texture_atlas.h"
#include "engine/render/ui_convex_hull.h"
#include "engine/render/vertex_batch_layer.h"
#include "engine/resources/truetype_face_word_wrap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Plinth
{
namespace
{
constexpr uint32_t c_newline = 0x0A;
constexpr uint32_t c_zeroWidthSpace = 0x200B;
// A vertex this close to a plane counts as lying on it, so a triangle that merely touches a cut
// line is not split into slivers.
constexpr float c_splitTolerance = 0.0001f;

// PlatformColour packs alpha, red, green and blue from the highest byte down. The cast keeps the
// low eight bits after the shift, so 0xFF102030 gives 0x10 here.
uint8_t Red(Colour c)
{
    return uint8_t(c.PlatformColour() >> 16);
}
uint8_t Green(Colour c)
{
    return uint8_t(c.PlatformColour() >> 8);
}
uint8_t Blue(Colour c)
{
    return uint8_t(c.PlatformColour());
}
uint8_t Alpha(Colour c)
{
    return uint8_t(c.PlatformColour() >> 24);
}
Colour WithAlpha(Colour c, uint8_t alpha)
{
    return Colour((c.PlatformColour() & 0x00FFFFFFu) | (uint32_t(alpha) << 24));
}

// Vertex colours are floats from 0 to 255, not from 0 to 1. The tint and the gradients count on
// that scale.
void SetVertexColour(QUADCUSTOMVERTEX& v, Colour c)
{
    v.r = float(Red(c));
    v.g = float(Green(c));
    v.b = float(Blue(c));
    v.a = float(Alpha(c));
}

// Strings made without a face of their own still reach the process's text system.
FontInterface* InterfaceOf(const FontCacheObjectTTF* face)
{
    return FontInterface::OwnerOf(face);
}

// Treats the vertex as a run of floats starting at x, so position, normal, colour and texture
// coordinates are all interpolated. A member that is not a float, or one placed before x, would
// break this.
QUADCUSTOMVERTEX Lerp(const QUADCUSTOMVERTEX& a, const QUADCUSTOMVERTEX& b, float t)
{
    const float* pa = &a.x;
    const float* pb = &b.x;
    QUADCUSTOMVERTEX out;
    float* po = &out.x;
    for (size_t i = 0; i < sizeof(QUADCUSTOMVERTEX) / sizeof(float); ++i)
        po[i] = pa[i] + (pb[i] - pa[i]) * t;
    return out;
}

// Zero or more is the side that clipping keeps. The value is a true distance only when the plane's
// normal has length 1, which also decides how wide c_splitTolerance really is.
float PlaneDistance(const _Vector4<float>& plane, const QUADCUSTOMVERTEX& v)
{
    return plane.x * v.x + plane.y * v.y + plane.z * v.z + plane.w;
}

// Reads the marker that GlyphQuad::BuildVerts stores in the normal: (0, 0, -1) for a tagged
// character, (0, 0, 1) for others. The comparison has a tolerance because Lerp also interpolates
// the normals of cut vertices.
bool IsColourTagged(const QUADCUSTOMVERTEX& v)
{
    return std::fabs(v.nx) < 0.0001f && std::fabs(v.ny) < 0.0001f && std::fabs(v.nz + 1.0f) < 0.0001f;
}

// A tagged vertex keeps its red, green and blue; alpha always takes the tint's.
void TintVertex(QUADCUSTOMVERTEX& v, Colour colour)
{
    // A tint with red 128 turns an untagged red of 200 into about 100.4, while a tagged one stays
    // at 200.
    if (!IsColourTagged(v))
    {
        v.r *= float(Red(colour)) / 255.0f;
        v.g *= float(Green(colour)) / 255.0f;
        v.b *= float(Blue(colour)) / 255.0f;
    }
    v.a *= float(Alpha(colour)) / 255.0f;
}

// Turns about the z axis. Ninety degrees become index 16380; a negative angle wraps in the cast to
// unsigned short, so -90 becomes 65536 - 16380 = 49156.
_Matrix44<float> RotationFromDegrees(float degrees)
{
    // The engine's angle index: 65536 steps to a turn, about 182 per degree.
    const unsigned short angle = static_cast<unsigned short>(static_cast<int>(degrees * 182.0f));
    const float s = Math::SinIdx(angle);
    const float c = Math::CosIdx(angle);
    _Matrix44<float> m = _Matrix44<float>::Identity;
    m.m[0] = c;
    m.m[1] = s;
    m.m[4] = -s;
    m.m[5] = c;
    return m;
}

// Gives the product a matrix of its own, so a caller can write m = Mul(m, x) without the result
// overwriting a factor that is still being read.
_Matrix44<float> Mul(const _Matrix44<float>& a, const _Matrix44<float>& b)
{
    _Matrix44<float> out;
    _Matrix44<float>::Mul44(a, b, out);
    return out;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Glyph quads and triangle splitting

void GlyphQuad::BuildVerts(QUADCUSTOMVERTEX* out) const
{
    // The corners turn about the pen position (m_x, m_y), not about the middle of the quad. The
    // margins move the quad left and down from there: a width of 10 with a margin of 2 runs from
    // -2 to 8 before the turn.
    const float s = std::sin(m_rotation);
    const float c = std::cos(m_rotation);
    struct Corner
    {
        float x, y, u, v;
    };
    // A quad without a glyph gets texture coordinates of 0 instead of reading through a null
    // pointer.
    const float texLeft = m_glyph != nullptr ? m_glyph->m_texLeft : 0.0f;
    const float texTop = m_glyph != nullptr ? m_glyph->m_texTop : 0.0f;
    const float texRight = m_glyph != nullptr ? m_glyph->m_texRight : 0.0f;
    const float texBottom = m_glyph != nullptr ? m_glyph->m_texBottom : 0.0f;
    const Corner a = {m_width - m_marginX, -m_marginY, texRight, texBottom};
    const Corner b = {-m_marginX, m_height - m_marginY, texLeft, texTop};
    const Corner cc = {-m_marginX, -m_marginY, texLeft, texBottom};
    const Corner d = {m_width - m_marginX, m_height - m_marginY, texRight, texTop};
    // Two triangles sharing the diagonal from a, the bottom right, to b, the top left. With y up
    // both run counterclockwise, so they face the same way.
    const Corner order[6] = {a, b, cc, d, b, a};
    for (int i = 0; i < 6; ++i)
    {
        QUADCUSTOMVERTEX& v = out[i];
        v.x = m_x + order[i].x * c - order[i].y * s;
        v.y = m_y + order[i].y * c + order[i].x * s;
        v.z = 0.0f;
        v.nx = 0.0f;
        v.ny = 0.0f;
        // The tag marker: converted vertices keep their own colour instead of taking the draw tint.
        v.nz = m_colourTagged ? -1.0f : 1.0f;
        SetVertexColour(v, m_colour);
        v.u = order[i].u;
        v.v = order[i].v;
    }
}

namespace Clipping
{
// Appends the triangle to output, cut along the plane where it crosses it. createdIndices, if
// given, receives the output position of every vertex the cut made, so that the caller can
// recolour them. The three vertices must not live in output, because appending may move its
// storage.
void SplitTri(const QUADCUSTOMVERTEX& a, const QUADCUSTOMVERTEX& b, const QUADCUSTOMVERTEX& c,
              std::vector<QUADCUSTOMVERTEX>& output, std::vector<int>* createdIndices,
              const _Vector4<float>& plane, bool keepInsideOnly)
{
    const QUADCUSTOMVERTEX* v[3] = {&a, &b, &c};
    const float d[3] = {PlaneDistance(plane, a), PlaneDistance(plane, b), PlaneDistance(plane, c)};
    const bool anyBelow = d[0] < -c_splitTolerance || d[1] < -c_splitTolerance || d[2] < -c_splitTolerance;
    const bool anyAbove = d[0] > c_splitTolerance || d[1] > c_splitTolerance || d[2] > c_splitTolerance;
    // A triangle lying in the plane passes both this test and the next one. This one has to come
    // first, or such a triangle would be dropped when only the inside is kept.
    if (!anyBelow)
    {
        output.push_back(a);
        output.push_back(b);
        output.push_back(c);
        return;
    }
    // Wholly outside: kept unchanged for a split, dropped for a clip. No vertices are made, so
    // createdIndices gets nothing.
    if (!anyAbove)
    {
        if (!keepInsideOnly)
        {
            output.push_back(a);
            output.push_back(b);
            output.push_back(c);
        }
        return;
    }
    // The plane crosses the triangle: walk its edges once, giving each side its polygon (three or
    // four corners, winding kept). Vertices within the tolerance of the plane belong to both sides.
    struct Corner
    {
        QUADCUSTOMVERTEX vertex;
        bool created;
    };
    Corner inside[4];
    Corner outside[4];
    int insideCount = 0;
    int outsideCount = 0;
    for (int i = 0; i < 3; ++i)
    {
        const int j = (i + 1) % 3;
        // The corner is added before the cut on the edge that leaves it. Both polygons thus list
        // their corners in the triangle's own order, which keeps the winding in the fans below.
        if (d[i] >= -c_splitTolerance)
            inside[insideCount++] = {*v[i], false};
        if (d[i] <= c_splitTolerance)
            outside[outsideCount++] = {*v[i], false};
        // Both ends must lie clear of the plane. A corner within the tolerance is already in both
        // polygons and takes the place of a cut.
        const bool crosses = (d[i] < -c_splitTolerance && d[j] > c_splitTolerance) ||
                             (d[i] > c_splitTolerance && d[j] < -c_splitTolerance);
        if (crosses && insideCount < 4 && outsideCount < 4)
        {
            // The point on the edge where the distance reaches zero: distances 3 and -1 give 3 /
            // (3 + 1) = 0.75. The signs differ here, so the divisor cannot be zero.
            const QUADCUSTOMVERTEX cut = Lerp(*v[i], *v[j], d[i] / (d[i] - d[j]));
            inside[insideCount++] = {cut, true};
            outside[outsideCount++] = {cut, true};
        }
    }
    // Distances 3, -1, -1 leave three corners inside and four outside, hence one triangle and two.
    // In an empty output the created vertices are then 1, 2, 3, 6 and 8; a cut corner shared by
    // two triangles is listed once for each copy.
    auto emitFan = [&](const Corner* corners, int count)
    {
        for (int k = 1; k + 1 < count; ++k)
        {
            const Corner* tri[3] = {&corners[0], &corners[k], &corners[k + 1]};
            for (const Corner* corner : tri)
            {
                if (corner->created && createdIndices != nullptr)
                    createdIndices->push_back(int(output.size()));
                output.push_back(corner->vertex);
            }
        }
    };
    emitFan(inside, insideCount);
    if (!keepInsideOnly)
        emitFan(outside, outsideCount);
}
} // namespace Clipping

// ---------------------------------------------------------------------------------------------
// Colour tags

BakedStringTTF::TextColourisation::ColourisationMode
BakedStringTTF::TextColourisation::StringToEnum(const char* name)
{
    // Null and unknown names both turn colouring off. The match is exact, including upper and
    // lower case.
    if (name == nullptr)
        return ColourisationMode_Off;
    if (std::strcmp(name, "Colourise") == 0)
        return ColourisationMode_Colourise;
    if (std::strcmp(name, "StripTagsOnly") == 0)
        return ColourisationMode_StripTagsOnly;
    return ColourisationMode_Off;
}

// A name added again takes the new colour. Characters already coloured hold a copy, so they change
// only when a text is parsed again.
void BakedStringTTF::TextColourisation::AddColourToTable(const AsciiString& name, Colour colour)
{
    m_namedColours[name] = colour;
}

// Black doubles as no override. ParseAndUpdateText stores it for a tag name that is not in the
// table, and such characters then keep the string's base colour. The colour argument is written
// only when the result is true.
bool BakedStringTTF::TextColourisation::GetColourOverrideForCharacter(int index, Colour& colour) const
{
    const auto found = m_characterColours.find(index);
    if (found == m_characterColours.end() || found->second.PlatformColour() == Colour::Black.PlatformColour())
        return false;
    colour = found->second;
    return true;
}

// Strips the tags from text in place and notes a colour for each kept character under its code
// point index, the same count BuildGlyphs uses, so the two must stay in step. If Red is in the
// table, the letter a, a tag naming Red, b, a closing tag and c leave abc with a colour at index
// 1. The result is the length in bytes before stripping.
int BakedStringTTF::TextColourisation::ParseAndUpdateText(char* text)
{
    if (text == nullptr || text[0] == '\0')
        return 0;
    const int length = int(std::strlen(text));
    m_characterColours.clear();

    std::string output;
    output.reserve(size_t(length));
    int depth = 0;
    const char* tagStart = nullptr;
    bool colourActive = false;
    Colour active = Colour::Black;
    int outputIndex = 0;

    const char* cursor = text;
    while (true)
    {
        const char* here = cursor;
        const int32_t cp = utf8::decode_next_unicode_character(&cursor);
        if (cp == 0)
            break;
        if (cursor == here)
            ++cursor; // a malformed byte decodes without moving; step over it
        if (cp == '<')
        {
            // Only the outermost bracket starts a tag. Inner ones are counted just to find the
            // bracket that closes it, and their text becomes part of the tag's content.
            if (depth == 0)
                tagStart = here;
            ++depth;
            continue;
        }
        // Outside a tag a closing bracket is ordinary text. An opening bracket that is never
        // closed hides everything behind it, since the depth does not return to zero.
        if (cp == '>' && depth > 0)
        {
            if (depth == 1)
            {
                const char* contentStart = tagStart + 1;
                const size_t contentLength = size_t(here - contentStart);
                if (contentLength != 0)
                {
                    const std::string content(contentStart, contentLength);
                    // Whatever follows the slash is ignored. Earlier colours are not stacked, so a
                    // closing tag goes back to the base colour and not to an outer tag's colour.
                    if (content[0] == '/')
                    {
                        colourActive = false;
                    }
                    else if (content.find(',') == std::string::npos)
                    {
                        const AsciiString name(content.c_str());
                        const auto found = m_namedColours.find(name);
                        active = found != m_namedColours.end() ? found->second : Colour::Black;
                        colourActive = true;
                    }
                    else
                    {
                        // Channels the tag leaves out stay 0 and any after the third are ignored.
                        // Each atoi stops by itself at the next comma.
                        int channel[3] = {0, 0, 0};
                        size_t start = 0;
                        for (int k = 0; k < 3 && start != std::string::npos; ++k)
                        {
                            channel[k] = std::atoi(content.c_str() + start);
                            const size_t comma = content.find(',', start);
                            start = comma == std::string::npos ? comma : comma + 1;
                        }
                        // Channels wrap to eight bits instead of being clamped, so 300 becomes 44.
                        // The content 255,128,0 gives 0xFFFF8000.
                        const uint32_t argb = 0xFF000000u | (uint32_t(channel[0] & 0xFF) << 16) |
                                              (uint32_t(channel[1] & 0xFF) << 8) |
                                              uint32_t(channel[2] & 0xFF);
                        active = Colour(argb);
                        colourActive = true;
                    }
                }
            }
            --depth;
            continue;
        }
        if (depth > 0)
            continue;
        output.append(here, size_t(cursor - here));
        if (colourActive)
            m_characterColours[outputIndex] = active;
        // Advances for every kept code point, coloured or not, because it stands for the position
        // in the stripped text.
        ++outputIndex;
    }
    // The output never grows, so it fits over the input.
    std::memcpy(text, output.c_str(), output.size() + 1);
    return length;
}

// ---------------------------------------------------------------------------------------------
// Baked strings

BakedStringTTF::BakedStringTTF(FontCacheObjectTTF* face, const char* text,
                               const BakedStringTTFDefinition& definition, int characterIndexOffset,
                               const Delegate1<void, GlyphQuad&>& transform)
{
    Init(face, text, definition, characterIndexOffset, transform);
}

BakedStringTTF::~BakedStringTTF()
{
    // Freed where they are: kept for later words, they would grow the spare lists as they go.
    for (GlyphTTF* glyph : m_glyphs)
        delete glyph;
    for (GlyphTTF* glyph : m_spareGlyphs)
        delete glyph;
    for (BakedStringTTF_Surface* surface : m_surfaces)
        delete surface;
    for (BakedStringTTF_Surface* surface : m_spareSurfaces)
        delete surface;
    // A string that never had a face was never registered, so there is nothing to undo for it.
    if (m_registered)
        InterfaceOf(m_face)->RemoveStringRef(this);
}

// May run again on the same object: the old glyphs and surfaces move to the spare lists and serve
// the new text, and the registration is made only once. A null face empties the string but leaves
// an earlier registration in place for the destructor.
void BakedStringTTF::Init(FontCacheObjectTTF* face, const char* text,
                          const BakedStringTTFDefinition& definition, int characterIndexOffset,
                          const Delegate1<void, GlyphQuad&>& transform)
{
    m_characterIndexOffset = characterIndexOffset;
    m_colourisation = definition.m_colourisation;
    m_transform = transform;
    // A string made again with new words forgets the effects its last words had.
    m_circleRadius = 0.0f;
    m_circular = false;
    m_alpha = 255;
    m_alphaSet = false;
    if (face == nullptr)
    {
        Shutdown();
        return;
    }
    FontInterface* fonts = InterfaceOf(face);
    m_face = face;
    m_pointSize = definition.m_pointSize * fonts->GetPointScale();
    m_colourStops.m_points.clear();
    // A single stop is the flat text colour. BuildSurfaces colours the mesh with the first stop,
    // and ApplyEffects sees a gradient only from two stops on.
    m_colourStops.AddColour(definition.m_colour, 0.0f);
    m_letterSpacing =
        float(fonts->GetExtraLetterSpacing() + definition.m_letterSpacing) * face->GetReciprocalFontScale();
    m_effect = definition.m_effect;
    // Only effect types in this range have their size scaled with the font. It is rounded up to a
    // whole number: 1.5 at a font scale of 1.5 is 2.25 and becomes 3.
    if (m_effect.m_type >= FontCacheObjectTTF::EffectType_Stroke &&
        m_effect.m_type <= FontCacheObjectTTF::EffectType_InnerGlow)
        m_effect.SetSize(std::ceil(m_effect.GetSize() * face->GetFontScale()));
    m_text = text != nullptr ? text : "";
    FullInternalRebuild();
    if (!m_registered)
    {
        fonts->AddStringRef(this);
        m_registered = true;
    }
}

// Drops the text too, unlike Release, so a later draw has nothing to rebuild from and ends without
// drawing.
void BakedStringTTF::Shutdown()
{
    _RecycleGlyphs();
    _RecycleSurfaces();
    m_text.clear();
}

// The order is fixed: placing needs the metrics of the glyphs, the meshes need their positions,
// and the effects edit finished meshes.
void BakedStringTTF::FullInternalRebuild()
{
    BuildGlyphs();
    ApplyFormatting_LeftJustify();
    BuildSurfaces();
    ApplyEffects();
}

// Lets go of what was built but keeps the text and the settings, so that SetupDrawInformation can
// build the string again at the next draw.
void BakedStringTTF::Release()
{
    _RecycleGlyphs();
    _RecycleSurfaces();
    if (m_face != nullptr)
        m_face->ResetCachedValues();
}

// Ownership moves to the spare list and nothing is freed. A glyph must be in only one of the two
// lists, or the destructor would delete it twice.
void BakedStringTTF::_RecycleGlyphs()
{
    m_spareGlyphs.insert(m_spareGlyphs.end(), m_glyphs.begin(), m_glyphs.end());
    m_glyphs.clear();
    m_glyphsBuilt = false;
}

void BakedStringTTF::_RecycleSurfaces()
{
    // Kept last first, so that the next words' surfaces are taken in the order these had: a page's
    // surface gets the buffers it had, whose room fits what its clip cuts, and does not grow them
    // in a later frame.
    for (auto it = m_surfaces.rbegin(); it != m_surfaces.rend(); ++it)
    {
        (*it)->Reset();
        // BuildSurfaces takes spares from the back, so surfaces A and B are stored as B, A and
        // come out as A, B.
        m_spareSurfaces.push_back(*it);
    }
    m_surfaces.clear();
    m_surfacesBuilt = false;
}

// Fetches a glyph for each code point while holding the text system's main lock, between the
// atlas's begin and end calls. Both pairs are matched by hand, so a return added between them
// would leave the lock held and the atlas change open.
void BakedStringTTF::BuildGlyphs()
{
    _RecycleGlyphs();
    m_glyphsBuilt = true;
    if (m_face == nullptr)
        return;
    FontInterface* fonts = InterfaceOf(m_face);
    CriticalSection& lock = fonts->GetMainLock();
    lock.Enter();
    TextureAtlas* atlas = fonts->GetAtlas();
    if (atlas != nullptr)
        atlas->BeginTextureChanges();
    Utf8StringProxy proxy(m_text.c_str());
    Utf8StringIterator it;
    it.Init(proxy);
    int count = 0;
    for (; it.GetCurrent() != 0; it.Advance())
    {
        GlyphTTF* glyph = nullptr;
        if (!m_spareGlyphs.empty())
        {
            glyph = m_spareGlyphs.back();
            m_spareGlyphs.pop_back();
        }
        else
        {
            glyph = new GlyphTTF();
        }
        // A character without a glyph is left out of the line, and the object meant for it goes
        // straight back to the spares.
        if (m_face->FetchGlyph(unsigned(it.GetCurrent()), m_pointSize, m_effect, *glyph))
        {
            glyph->m_characterIndex = count + m_characterIndexOffset;
            m_glyphs.push_back(glyph);
        }
        else
        {
            m_spareGlyphs.push_back(glyph);
        }
        // Also counts characters that got no glyph. Otherwise the colours of the tagged characters
        // behind such a gap would slip by one.
        ++count;
    }
    if (atlas != nullptr)
        atlas->EndTextureChanges();
    lock.Leave();
}

// Lays the glyphs on a straight line starting at 0. With a left bearing of 1, a box 8 wide, a
// right bearing of 1, kerning -0.5 and spacing 0.5, the first glyph stands at 1 and the pen goes
// on to 10.
void BakedStringTTF::ApplyFormatting_LeftJustify()
{
    float pen = 0.0f;
    for (size_t i = 0; i < m_glyphs.size(); ++i)
    {
        GlyphTTF* glyph = m_glyphs[i];
        pen += glyph->m_leftBearing;
        glyph->m_x = pen;
        glyph->m_y = glyph->m_boxBottom;
        glyph->m_rotation = 0.0f;
        // Kerning belongs to a pair, so the last glyph has none.
        if (i + 1 < m_glyphs.size())
            pen += glyph->GetKerning(m_glyphs[i + 1]);
        pen = pen + glyph->m_boxWidth + glyph->m_rightBearing + m_letterSpacing;
    }
    // Counts the letter spacing behind the last glyph as well. _UpdateBounds and _Circle use this
    // width, not the width of the ink.
    m_advanceWidth = pen;
    m_circular = false;
}

// Groups the glyphs by atlas page, as each surface draws with a single page's texture, and builds
// a mesh for each group. The meshes carry the base colour and the tag colours; gradient and alpha
// are added afterwards by ApplyEffects.
void BakedStringTTF::BuildSurfaces()
{
    if (!m_glyphsBuilt)
    {
        BuildGlyphs();
        ApplyFormatting_LeftJustify();
    }
    _RecycleSurfaces();
    for (GlyphTTF* glyph : m_glyphs)
    {
        BakedStringTTF_Surface* target = nullptr;
        for (BakedStringTTF_Surface* surface : m_surfaces)
        {
            if (surface->m_page == glyph->m_atlasPage)
            {
                target = surface;
                break;
            }
        }
        if (target == nullptr)
        {
            if (!m_spareSurfaces.empty())
            {
                target = m_spareSurfaces.back();
                m_spareSurfaces.pop_back();
                // Reset cleared both fields when the surface was put aside, so they are set again
                // here. A new surface gets them from its constructor.
                target->m_page = glyph->m_atlasPage;
                target->m_colourisation = m_colourisation;
            }
            else
            {
                target = new BakedStringTTF_Surface(glyph->m_atlasPage, m_colourisation);
            }
            m_surfaces.push_back(target);
        }
        // A borrowed pointer: the glyph stays owned by m_glyphs, and FinishMesh empties this list
        // once the vertices are written.
        target->m_pendingGlyphs.push_back(glyph);
    }
    const Colour base = m_colourStops.m_points.empty() ? Colour::White : m_colourStops.m_points[0].m_colour;
    for (BakedStringTTF_Surface* surface : m_surfaces)
    {
        surface->m_colour = base;
        // Tagged characters take the base colour's alpha, since a tag chooses only red, green and
        // blue.
        surface->m_tagAlpha = Alpha(base);
        surface->FinishMesh(m_transform);
    }
    _UpdateBounds();
    m_surfacesBuilt = true;
}

// Joins the boxes of all surfaces. Because y grows upward here, top is the largest y and bottom
// the smallest. With left 0, ink ending at 40 and an advance of 42.6, the right edge becomes 43.
void BakedStringTTF::_UpdateBounds()
{
    m_bounds = PlinthRectangleT<int>();
    bool first = true;
    for (const BakedStringTTF_Surface* surface : m_surfaces)
    {
        if (first)
        {
            m_bounds =
                PlinthRectangleT<int>(surface->m_minX, surface->m_maxY, surface->m_maxX, surface->m_minY);
            first = false;
            continue;
        }
        m_bounds.left = std::min(m_bounds.left, surface->m_minX);
        m_bounds.top = std::max(m_bounds.top, surface->m_maxY);
        m_bounds.right = std::max(m_bounds.right, surface->m_maxX);
        m_bounds.bottom = std::min(m_bounds.bottom, surface->m_minY);
    }
    // Trailing spaces have no ink but still take room.
    if (float(m_bounds.right) < float(m_bounds.left) + m_advanceWidth)
        m_bounds.right = int(std::floor(float(m_bounds.left) + m_advanceWidth + 0.5f));
}

// Replays the remembered effects on fresh meshes. The circle comes first because it builds the
// meshes again. Alpha comes last because the gradients write alpha too and would overwrite it.
void BakedStringTTF::ApplyEffects()
{
    if (m_circleRadius != 0.0f)
        _Circle(m_circleRadius);
    const std::vector<GradientPoint>& stops = m_colourStops.m_points;
    if (stops.size() >= 2)
    {
        // The first two stops are the top and bottom colours, and each later one is a line across
        // the text. The lines have to follow, since each cuts the colours that this call has laid
        // down.
        _GradientTopBottom(stops[0].m_colour, stops[1].m_colour);
        for (size_t i = 2; i < stops.size(); ++i)
            _GradientSplit(stops[i].m_colour, stops[i].m_position);
    }
    if (m_alphaSet)
        _Alpha(m_alpha);
}

void BakedStringTTF::ApplyFormatting_Circle(float radius)
{
    m_circleRadius = radius;
    _Circle(radius);
}

// Begins from the straight layout each time, because bending replaces m_x and m_y with points on
// the circle and a second bend would start from those.
void BakedStringTTF::_Circle(float radius)
{
    ApplyFormatting_LeftJustify();
    // A radius of 0 means a straight line; bending around it would divide by zero.
    if (radius != 0.0f)
    {
        // Degrees of arc per unit of text, 360 over the circumference. At radius 100 this is about
        // 0.573, so a text 100 wide covers 57.3 degrees and half of it 28.65.
        const float degreesPerUnit = 360.0f / (radius * 6.2831855f);
        const float half = degreesPerUnit * m_advanceWidth * 0.5f;
        for (GlyphTTF* glyph : m_glyphs)
        {
            const float px = glyph->m_x;
            const float py = glyph->m_y;
            // Puts the middle of the text at the top of the circle and runs clockwise from left to
            // right. In the example above, x 50 lands at 90 degrees and x 0 at 90 + 28.65 =
            // 118.65.
            const float theta = (degreesPerUnit * px - half) * -0.017453292f + 1.5707964f;
            glyph->m_x = (py + radius) * std::cos(theta);
            glyph->m_y = (py + radius) * std::sin(theta);
            // The tilt is taken at the middle of the quad and not at its pen position, so a wide
            // glyph leans evenly to both sides of its place on the arc.
            glyph->m_rotation =
                (degreesPerUnit * (px + glyph->m_quadWidth * 0.5f - glyph->m_marginX) - half) * -0.017453292f;
        }
        m_circular = true;
    }
    // If nothing has been built yet there is no mesh to refresh, and the next full rebuild bends
    // the text by the stored radius.
    if (m_surfacesBuilt)
        BuildSurfaces();
}

// Replaces all earlier stops, including lines added by ApplyGradientSplit. The new ones are stored
// so that a rebuild can repeat them.
void BakedStringTTF::ApplyGradient_TopBottom(Colour top, Colour bottom)
{
    m_colourStops.m_points.clear();
    m_colourStops.AddColour(top, 0.0f);
    m_colourStops.AddColour(bottom, 1.0f);
    _GradientTopBottom(top, bottom);
}

void BakedStringTTF::_GradientTopBottom(Colour top, Colour bottom)
{
    // Clip buffers are copies of the mesh and would go on showing the old colours, so a clipped
    // string has to be clipped again after this.
    ResetClipping();
    // At least 1, so that an empty or flat text does not divide by zero.
    const float height = std::max(float(m_bounds.top - m_bounds.bottom), 1.0f);
    const float t4[4] = {float(Red(top)), float(Green(top)), float(Blue(top)), float(Alpha(top))};
    const float b4[4] = {float(Red(bottom)), float(Green(bottom)), float(Blue(bottom)), float(Alpha(bottom))};
    for (BakedStringTTF_Surface* surface : m_surfaces)
    {
        for (QUADCUSTOMVERTEX& v : surface->m_mesh)
        {
            // Runs from 0 at the bottom to 1 at the top. With bounds from 0 to 20 a vertex at 5
            // gets 0.25, so a channel of 100 below and 200 above becomes 125. The whole string's
            // bounds are used, which keeps the gradient even over glyphs from different pages.
            const float t = std::clamp((v.y - float(m_bounds.bottom)) / height, 0.0f, 1.0f);
            // Walks over r, g, b and a as four neighbouring floats, in the order of t4 and b4. The
            // vertex must keep that order.
            float* channel = &v.r;
            for (int k = 0; k < 4; ++k)
                channel[k] = std::trunc(b4[k] * (1.0f - t) + t4[k] * t);
        }
        // ConvertVerts compares only the vertex count, the matrix and the tint, so it cannot
        // notice by itself that vertex colours have changed.
        surface->MarkDirty();
    }
}

void BakedStringTTF::ApplyGradientSplit(Colour colour, float position)
{
    // Stored as well as applied, so that ApplyEffects can repeat the line after a rebuild.
    m_colourStops.AddColour(colour, position);
    _GradientSplit(colour, position);
}

void BakedStringTTF::_GradientSplit(Colour colour, float position)
{
    // The line lies at that fraction of the height above the bottom, so 0 is the bottom edge and 1
    // the top edge whatever the baseline's place.
    const float lineY = float(m_bounds.bottom) + position * float(m_bounds.top - m_bounds.bottom);
    // The distance to this plane is y minus lineY. With the bottom at -4, the top at 16 and
    // position 0.5 the line lies at 6, and vertices above it count as inside.
    const _Vector4<float> plane(0.0f, 1.0f, 0.0f, -lineY);
    // Scratch of the thread's: swapped with each mesh, the buffers pass between the strings and
    // keep their room, so a gradient text baked again with new words needs no new ones.
    thread_local std::vector<QUADCUSTOMVERTEX> t_split;
    thread_local std::vector<int> t_created;
    std::vector<QUADCUSTOMVERTEX>& split = t_split;
    std::vector<int>& created = t_created;
    for (BakedStringTTF_Surface* surface : m_surfaces)
    {
        split.clear();
        created.clear();
        const std::vector<QUADCUSTOMVERTEX>& mesh = surface->m_mesh;
        for (size_t i = 0; i + 2 < mesh.size(); i += 3)
            Clipping::SplitTri(mesh[i], mesh[i + 1], mesh[i + 2], split, &created, plane, false);
        // Only the vertices made by the cut take the new colour; the corners keep theirs. The
        // shades therefore run from the upper corners to this colour at the line, and from there
        // to the lower corners.
        for (int index : created)
            SetVertexColour(split[size_t(index)], colour);
        surface->m_mesh.swap(split);
        surface->MarkDirty();
    }
    ResetClipping();
}

void BakedStringTTF::ApplyAlpha(uint8_t alpha)
{
    m_alpha = alpha;
    // A flag of its own, because any value, 255 included, may be one that was asked for. While it
    // is false a rebuild keeps the alpha of the colours.
    m_alphaSet = true;
    _Alpha(alpha);
}

// Sets the alpha outright instead of scaling it, so repeated calls do not add up and the last
// value counts.
void BakedStringTTF::_Alpha(uint8_t alpha)
{
    for (BakedStringTTF_Surface* surface : m_surfaces)
    {
        for (QUADCUSTOMVERTEX& v : surface->m_mesh)
            v.a = float(alpha);
        // A clipped string draws its clip buffer, which must fade with it.
        for (std::vector<QUADCUSTOMVERTEX>& buffer : surface->m_clipBuffers)
            for (QUADCUSTOMVERTEX& v : buffer)
                v.a = float(alpha);
        surface->MarkDirty();
    }
}

void BakedStringTTF::ResetClipping()
{
    for (BakedStringTTF_Surface* surface : m_surfaces)
        surface->ResetClipping();
}

// Cuts away what lies on the negative side of each plane, in the string's own space. Calls add up:
// a second one cuts what the first left, until the clipping is reset.
void BakedStringTTF::ClipAgainstPlanes(const _Vector4<float>* planes, int count)
{
    if (planes == nullptr || count <= 0)
        return;
    for (BakedStringTTF_Surface* surface : m_surfaces)
    {
        // A negative index means not clipped. The first clip starts from a copy, so that the mesh
        // stays whole for a later clip.
        if (surface->m_clipIndex < 0)
        {
            surface->m_clipBuffers[0] = surface->m_mesh;
            surface->m_clipIndex = 0;
        }
        // The box of the whole mesh, even if the surface has been clipped before. It may be too
        // large, which can cost a needless cut but cannot skip a needed one.
        const float corners[4][2] = {{float(surface->m_minX), float(surface->m_minY)},
                                     {float(surface->m_maxX), float(surface->m_minY)},
                                     {float(surface->m_minX), float(surface->m_maxY)},
                                     {float(surface->m_maxX), float(surface->m_maxY)}};
        for (int p = 0; p < count; ++p)
        {
            const _Vector4<float>& plane = planes[p];
            bool cuts = false;
            for (const auto& corner : corners)
                cuts = cuts || plane.x * corner[0] + plane.y * corner[1] + plane.w + 0.000001f < 0.0f;
            // With all four corners on the kept side this plane can cut nothing, so the buffers
            // stay as they are.
            if (!cuts)
                continue;
            // The two buffers take turns, because SplitTri appends to its output while it still
            // reads the triangle from the source.
            const std::vector<QUADCUSTOMVERTEX>& source = surface->m_clipBuffers[surface->m_clipIndex];
            std::vector<QUADCUSTOMVERTEX>& target = surface->m_clipBuffers[1 - surface->m_clipIndex];
            target.clear();
            for (size_t i = 0; i + 2 < source.size(); i += 3)
                Clipping::SplitTri(source[i], source[i + 1], source[i + 2], target, nullptr, plane, true);
            surface->m_clipIndex = 1 - surface->m_clipIndex;
        }
        surface->MarkDirty();
    }
}

void BakedStringTTF::ClipAgainstConvexHull(const Lattice::Clipping::UIConvexHull& hull,
                                           const _Vector2<float>& offset)
{
    if (!hull.IsValid())
        return;
    _Vector2<float> hullMin;
    _Vector2<float> hullMax;
    hull.GetMinMax(hullMin, hullMax);
    // The hull's box moves with its planes, since both are compared with the same vertices below.
    hullMin.x += offset.x;
    hullMin.y += offset.y;
    hullMax.x += offset.x;
    hullMax.y += offset.y;
    // The hull's planes moved by the offset, as n . p + w with the hull's y growing downward.
    // Scratch shared by every string the thread clips: a string is remade whenever its words
    // change, and buffers of its own would grow again from nothing each time.
    thread_local std::vector<_Vector4<float>> t_planes;
    thread_local std::vector<QUADCUSTOMVERTEX> t_current;
    thread_local std::vector<QUADCUSTOMVERTEX> t_next;
    std::vector<_Vector4<float>>& planes = t_planes;
    planes.clear();
    // A point is kept where n . p is at least the distance. For the normal (1, 0), distance 10 and
    // an x offset of 5, w is -15, so x from 15 on is inside.
    for (auto it = hull.GetPlanesIterator(); it != hull.GetPlanesIteratorEnd(); ++it)
        planes.emplace_back(it->x, it->y, 0.0f, -(it->distance + it->x * offset.x + it->y * offset.y));

    for (BakedStringTTF_Surface* surface : m_surfaces)
    {
        // The surface's bounds in the hull's frame (y negated).
        const float left = float(surface->m_minX);
        const float right = float(surface->m_maxX);
        // Negating swaps the ends: the highest y of the surface becomes the smallest value, so top
        // is never greater than bottom here.
        const float top = -float(surface->m_maxY);
        const float bottom = -float(surface->m_minY);
        bool allInside = true;
        const float corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
        for (const _Vector4<float>& plane : planes)
            for (const auto& corner : corners)
                allInside = allInside && plane.x * corner[0] + plane.y * corner[1] + plane.w >= 0.0f;
        // The hull cuts nothing from this surface, and an earlier clip of it stays in force.
        if (allInside)
            continue;
        std::vector<QUADCUSTOMVERTEX>& current = t_current;
        current.clear();
        // A surface beside the hull's box gets an empty buffer with index 0, so it draws nothing.
        // Leaving the index at -1 would draw the whole mesh.
        if (right < hullMin.x || left > hullMax.x || bottom < hullMin.y || top > hullMax.y)
        {
            surface->m_clipBuffers[0].clear();
            surface->m_clipIndex = 0;
            surface->MarkDirty();
            continue;
        }
        // Already clipped geometry (planes) stays clipped: the hull cuts what would be drawn.
        const std::vector<QUADCUSTOMVERTEX>& source = surface->GetDrawVertices();
        for (size_t i = 0; i + 2 < source.size(); i += 3)
        {
            // Copies, because y is negated for the hull's frame while the source has to stay as it
            // is. The source may even be the clip buffer that is written at the end.
            QUADCUSTOMVERTEX tri[3] = {source[i], source[i + 1], source[i + 2]};
            float minX = tri[0].x, maxX = tri[0].x, minY = -tri[0].y, maxY = -tri[0].y;
            for (QUADCUSTOMVERTEX& v : tri)
            {
                v.y = -v.y;
                minX = std::min(minX, v.x);
                maxX = std::max(maxX, v.x);
                minY = std::min(minY, v.y);
                maxY = std::max(maxY, v.y);
            }
            // Drops triangles beside the hull's box early, so that the cuts against every plane
            // run only for those that may reach it.
            if (maxX < hullMin.x || minX > hullMax.x || maxY < hullMin.y || minY > hullMax.y)
                continue;
            current.insert(current.end(), tri, tri + 3);
        }
        std::vector<QUADCUSTOMVERTEX>& next = t_next;
        for (const _Vector4<float>& plane : planes)
        {
            next.clear();
            for (size_t i = 0; i + 2 < current.size(); i += 3)
                Clipping::SplitTri(current[i], current[i + 1], current[i + 2], next, nullptr, plane, true);
            // Each plane cuts what the one before it left. After the swap, current holds the
            // result, also when there is no further plane.
            current.swap(next);
        }
        for (QUADCUSTOMVERTEX& v : current)
            v.y = -v.y;
        // Copied rather than swapped, so each buffer keeps its own capacity from frame to frame; room
        // for twice the first cut, so that a text moving across its clip rarely grows it again.
        std::vector<QUADCUSTOMVERTEX>& clipped = surface->m_clipBuffers[0];
        if (clipped.capacity() < current.size())
            clipped.reserve(current.size() * 2);
        clipped.assign(current.begin(), current.end());
        surface->m_clipIndex = 0;
        surface->MarkDirty();
    }
}

bool BakedStringTTF::SetupDrawInformation(ALIGNMENT_TYPE, const PlinthRectangleT<int>*,
                                          const _Matrix44<float>*)
{
    // A rebuild here, and the glyph pages made again for glyphs it packed, come of changed words.
    const DataChangeScope change;
    // The flag is cleared whenever the surfaces are recycled, so a string emptied by Release comes
    // back here with its text and effects.
    if (!m_surfacesBuilt)
        FullInternalRebuild();
    if (m_glyphs.empty())
        return false;
    // Has to follow the rebuild, which may have packed new glyphs, and precede the drawing, which
    // takes each page's texture.
    InterfaceOf(m_face)->BuildPendingTextures();
    return true;
}

_Vector2<float> BakedStringTTF::_AlignmentOffset(ALIGNMENT_TYPE alignment,
                                                 const PlinthRectangleT<int>* rectangle) const
{
    // Text on a circle is laid out around the origin, so it is placed by its centre and needs no
    // shift.
    if (m_circular)
        return _Vector2<float>();
    // A given rectangle takes the place of the string's own bounds, so the text can be aligned as
    // part of something larger.
    const PlinthRectangleT<int>& r = rectangle != nullptr ? *rectangle : m_bounds;
    int x = 0;
    int y = 0;
    // The two low bits choose the horizontal place: 3 centres, 2 puts the right edge at the
    // origin, anything else keeps the start. The next two bits choose the vertical one: 3 centres,
    // 1 puts the top at the origin, anything else keeps the baseline. A value of 15 centres both
    // ways.
    switch (int(alignment) & 3)
    {
    case 3:
        x = -(r.right - r.left) / 2;
        break;
    case 2:
        x = -(r.right - r.left);
        break;
    default:
        break;
    }
    switch ((int(alignment) >> 2) & 3)
    {
    case 3:
        // Brings the middle to the origin: with top 20 and bottom -4 this is -24 / 2 + 4 = -8, and
        // the middle was at 8.
        y = (r.bottom - r.top) / 2 - r.bottom;
        break;
    case 1:
        y = -r.top;
        break;
    default:
        break;
    }
    return _Vector2<float>(float(x), float(y));
}

bool BakedStringTTF::Draw(const _Vector3<float>& position, const _Vector2<float>& scale,
                          float rotationDegrees, ALIGNMENT_TYPE alignment,
                          const PlinthRectangleT<int>* rectangle, VertBatchLayer* layer, int layerIndex,
                          Colour colour, DrawEffectContainer* effect)
{
    if (!SetupDrawInformation(alignment, rectangle, nullptr))
        return false;
    const _Vector2<float> offset = _AlignmentOffset(alignment, rectangle);
    const float sign = InterfaceOf(m_face)->GetVerticalSign();
    // The factors go from the string outward: alignment, scale, rotation, position. Aligning first
    // lets the text scale and turn about its aligned point instead of its left end.
    _Matrix44<float> m = _Matrix44<float>::Translation(offset.x, offset.y, 0.0f);
    m = Mul(m, _Matrix44<float>::Scaling(scale.x, scale.y, 1.0f));
    m = Mul(m, RotationFromDegrees(rotationDegrees));
    m = Mul(m, _Matrix44<float>::Translation(position.x, position.y, position.z));
    // The vertical sign comes last, so that it applies to the position as well as to the glyphs.
    m = Mul(m, _Matrix44<float>::Scaling(1.0f, sign, 1.0f));
    return _DrawSurfaces(m, false, layer, layerIndex, colour, effect);
}

// Takes a ready matrix in place of position, scale and angle. Without a layer it is combined with
// the current world matrix, whereas the other overload replaces that matrix.
bool BakedStringTTF::Draw(const _Matrix44<float>& matrix, ALIGNMENT_TYPE alignment,
                          const PlinthRectangleT<int>* rectangle, VertBatchLayer* layer, int layerIndex,
                          Colour colour, DrawEffectContainer* effect)
{
    if (!SetupDrawInformation(alignment, rectangle, &matrix))
        return false;
    const _Vector2<float> offset = _AlignmentOffset(alignment, rectangle);
    const float sign = InterfaceOf(m_face)->GetVerticalSign();
    _Matrix44<float> m = Mul(_Matrix44<float>::Translation(offset.x, offset.y, 0.0f), matrix);
    m = Mul(m, _Matrix44<float>::Scaling(1.0f, sign, 1.0f));
    return _DrawSurfaces(m, true, layer, layerIndex, colour, effect);
}

bool BakedStringTTF::_DrawSurfaces(const _Matrix44<float>& matrix, bool combineWithWorld,
                                   VertBatchLayer* layer, int layerIndex, Colour colour,
                                   DrawEffectContainer* effect)
{
    if (layer != nullptr)
    {
        for (BakedStringTTF_Surface* surface : m_surfaces)
        {
            const std::vector<QUADCUSTOMVERTEX>& vertices = surface->GetDrawVertices();
            if (vertices.empty())
                continue;
            // Transforms and tints the vertices here; the world matrix plays no part on this path.
            surface->ConvertVerts(vertices, matrix, colour);
            layer->AddTriangles(surface->m_converted.data(), int(surface->m_converted.size()),
                                &surface->m_textureContainer, effect, nullptr, VERTBATCH_BLEND_ALPHA,
                                layerIndex);
        }
        // True even when clipping has left nothing to draw. Draw returns false only for a string
        // without glyphs.
        return true;
    }
    MatrixStack& world = MatrixManager::m_instance.m_worldStack;
    // Every layer of a fancy string draws through here with the same base matrix, so the world
    // matrix is put back afterwards instead of compounding from layer to layer.
    const _Matrix44<float> saved = world.GetCurrent();
    world.Set(combineWithWorld ? Mul(matrix, saved) : matrix);
    MatrixManager::m_instance._UploadCurrentMatrices(false);
    for (BakedStringTTF_Surface* surface : m_surfaces)
    {
        const std::vector<QUADCUSTOMVERTEX>& vertices = surface->GetDrawVertices();
        if (vertices.empty())
            continue;
        // The immediate drawer takes colours from the vertices, so a tint other than white is
        // drawn from a tinted copy, by the same rules as the batches' conversion.
        if (colour.PlatformColour() == Colour::White.PlatformColour())
        {
            Mesh::DrawTriList(vertices.data(), int(vertices.size()), surface->m_page,
                              surface->m_clipIndex < 0, nullptr);
        }
        else
        {
            // Tinting multiplies, so doing it in the mesh itself would darken the text further
            // with every draw.
            surface->m_tinted = vertices;
            for (QUADCUSTOMVERTEX& v : surface->m_tinted)
                TintVertex(v, colour);
            Mesh::DrawTriList(surface->m_tinted.data(), int(surface->m_tinted.size()), surface->m_page,
                              surface->m_clipIndex < 0, nullptr);
        }
    }
    // Setting the stack alone is not enough: the restored matrix is uploaded as well, so that
    // whatever is drawn next does not use this string's.
    world.Set(saved);
    MatrixManager::m_instance._UploadCurrentMatrices(false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Line fitting

void BakedStringTTF::FitStringToWidth(FontCacheObjectTTF* face, std::string& text, std::string& rest,
                                      float pointSize, int letterSpacing, float maxWidth, float& width,
                                      bool& brokeInsideWord, int& consumed)
{
    // Walks the text once and remembers the last place where it may break. text is cut to the
    // line, rest gets what follows, and consumed counts the code points used up, a dropped space
    // included. At 10 units a character and a limit of 35, the text ab cd gives ab with width 20,
    // rest cd and consumed 3.
    rest.clear();
    width = 0.0f;
    brokeInsideWord = false;
    consumed = 0;
    if (text.empty())
        return;
    const FontInterface* fonts = InterfaceOf(face);
    const float reciprocal = face != nullptr ? face->GetReciprocalFontScale() : 1.0f;
    const float spacing = reciprocal * float(letterSpacing + fonts->GetExtraLetterSpacing());
    // A limit of -1 measures without wrapping; only a newline can end the line then.
    const bool unlimited = maxWidth == -1.0f;

    const Utf8StringProxy proxy(text.c_str());
    Utf8StringIterator start;
    start.Init(proxy);
    Utf8StringIterator it = start;

    float total = 0.0f;
    int index = 0;
    // The last place the line may end: the code point index, its byte, the width before it and
    // whether the break swallows the code point there (a space).
    int breakIndex = -1;
    size_t breakByte = 0;
    size_t breakDropBytes = 0;
    float breakWidth = 0.0f;
    bool breakAllowedHere = false;
    // Two glyphs measured in turn, the one before and the current one, kept on the stack: a text
    // that changes is fitted again each time and must not make glyphs to measure it.
    GlyphTTF measured[2];
    GlyphTTF* previous = nullptr;

    auto finish = [&](size_t keepBytes, size_t restFrom, float keptWidth, int consumedCount)
    {
        // rest has to be copied before text is shortened. The iterators point into text, so each
        // use of finish is followed by a return.
        rest = text.substr(restFrom);
        text.resize(keepBytes);
        width = keptWidth;
        consumed = consumedCount;
    };

    for (; it.GetCurrent() != 0; it.Advance())
    {
        const uint32_t cp = uint32_t(it.GetCurrent());
        const size_t byte = size_t(it.GetCurrentPosition() - text.c_str());
        Utf8StringIterator after = it;
        after.Advance();
        // Behind the last code point there is no next position to measure from, so the size of the
        // text marks its end.
        const size_t cpBytes =
            (after.GetCurrent() != 0 ? size_t(after.GetCurrentPosition() - text.c_str()) : text.size()) -
            byte;
        if (cp == c_newline)
        {
            // A newline behind other characters is dropped but counted. At the very start it is
            // kept as the line's only character, so that a blank line is not an empty string;
            // FinishMesh makes no quad for it.
            if (index > 0)
                finish(byte, byte + cpBytes, total, index + 1);
            else
                finish(cpBytes, cpBytes, 0.0f, 1);
            return;
        }
        // Takes the slot that previous does not occupy, because kerning needs both glyphs at once.
        GlyphTTF* glyph = previous == &measured[0] ? &measured[1] : &measured[0];
        // A character without metrics adds only the spacing. It also leaves previous null, so the
        // next glyph is not kerned against one further back.
        if (face == nullptr || !face->FetchGlyphMetrics(cp, pointSize, *glyph))
            glyph = nullptr;
        // Asks about the place behind this code point. The answer is used in the next round, when
        // that place is the current one.
        const bool allowAfter = after.GetCurrent() != 0 && WordWrap::CanBreakLineAt(after, start);
        // Noted before the width is tested, so a space that would itself overflow the line still
        // ends it and is dropped.
        if (WordWrap::IsBreakSpace(cp) || cp == c_zeroWidthSpace)
        {
            breakIndex = index;
            breakByte = byte;
            breakDropBytes = cpBytes;
            breakWidth = total;
        }
        else if (breakAllowedHere)
        {
            breakIndex = index;
            breakByte = byte;
            breakDropBytes = 0;
            breakWidth = total;
        }
        breakAllowedHere = allowAfter;

        float next = total + spacing;
        if (glyph != nullptr)
        {
            if (previous != nullptr)
                next += previous->GetKerning(glyph);
            next += glyph->m_leftBearing + glyph->m_boxWidth + glyph->m_rightBearing;
        }
        // A line exactly as wide as the limit still fits.
        if (!unlimited && next > maxWidth)
        {
            if (breakIndex >= 0)
            {
                finish(breakByte, breakByte + breakDropBytes, breakWidth,
                       breakIndex + (breakDropBytes != 0 ? 1 : 0));
            }
            else
            {
                // No break point: the word itself is wider than the line.
                brokeInsideWord = true;
                // The character that did not fit starts the rest. If it is the very first, nothing
                // is split: text stays whole, rest stays empty and consumed stays 0.
                if (index > 0)
                    finish(byte, byte, total, index);
            }
            return;
        }
        total = next;
        previous = glyph;
        ++index;
    }
    // The whole text fits: it stays as it was and rest remains empty.
    width = total;
    consumed = index;
}

// ---------------------------------------------------------------------------------------------
// Surfaces

void BakedStringTTF_Surface::Reset()
{
    m_page = nullptr;
    m_colourisation = nullptr;
    // Clearing a vector keeps its memory, so a reused surface allocates nothing until it needs
    // more room than before.
    m_mesh.clear();
    m_clipBuffers[0].clear();
    m_clipBuffers[1].clear();
    // Back to not clipped, so the mesh itself is drawn until a clip fills a buffer.
    m_clipIndex = -1;
    m_converted.clear();
    m_convertedDirty = true;
    // A kept surface holds no page's texture alive: the cache may remake the pages before it is used.
    m_textureContainer.m_texture = SmartPtr<Texture>();
    m_minX = m_maxY = m_maxX = m_minY = 0;
    m_colour = Colour::White;
    m_tagAlpha = 255;
    m_pendingGlyphs.clear();
    m_tinted.clear();
}

// Writes six vertices for each pending glyph and makes room for later cuts. The glyphs must
// already be placed, since their positions are copied into the vertices.
void BakedStringTTF_Surface::FinishMesh(const Delegate1<void, GlyphQuad&>& transform)
{
    m_mesh.clear();
    m_mesh.reserve(m_pendingGlyphs.size() * 6);
    for (GlyphTTF* glyph : m_pendingGlyphs)
    {
        // Characters without ink, such as spaces, have no quad worth drawing; their room is
        // already in the advance. Newlines are skipped whatever their size.
        if (glyph->m_quadWidth < 1.0f || glyph->m_quadHeight < 1.0f || glyph->m_codePoint == c_newline)
            continue;
        GlyphQuad quad;
        quad.m_x = glyph->m_x;
        quad.m_y = glyph->m_y;
        quad.m_width = glyph->m_quadWidth;
        quad.m_height = glyph->m_quadHeight;
        quad.m_marginX = glyph->m_marginX;
        quad.m_marginY = glyph->m_marginY;
        quad.m_rotation = glyph->m_rotation;
        quad.m_colour = m_colour;
        quad.m_glyph = glyph;
        Colour tagged;
        if (m_colourisation != nullptr &&
            m_colourisation->GetColourOverrideForCharacter(glyph->m_characterIndex, tagged))
        {
            quad.m_colour = WithAlpha(tagged, m_tagAlpha);
            quad.m_colourTagged = true;
        }
        // Runs after the colour is chosen and before the corners are computed, so the callback can
        // still move, turn or recolour the quad.
        transform(quad);
        const size_t first = m_mesh.size();
        m_mesh.resize(first + 6);
        quad.BuildVerts(&m_mesh[first]);
    }
    m_pendingGlyphs.clear();
    UpdateBounds();
    m_convertedDirty = true;
    // A text moving across its clip (a counter that bounces) is cut into more triangles than its
    // mesh has, first long after its words were set: the room for twice the mesh is made with the
    // mesh, as part of its rebuild, and not in the frame the cut first happens.
    const size_t room = m_mesh.size() * 2;
    if (m_clipBuffers[0].capacity() < room)
        m_clipBuffers[0].reserve(room);
    if (m_converted.capacity() < room)
        m_converted.reserve(room);
}

void BakedStringTTF_Surface::UpdateBounds()
{
    if (m_mesh.empty())
    {
        // Without vertices there is no first one to start from, so the box collapses to the
        // origin.
        m_minX = m_maxY = m_maxX = m_minY = 0;
        return;
    }
    float minX = m_mesh[0].x, maxX = m_mesh[0].x, minY = m_mesh[0].y, maxY = m_mesh[0].y;
    for (const QUADCUSTOMVERTEX& v : m_mesh)
    {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    // Rounds outward, so that the whole-number box contains every vertex: -0.5 to 10.2 becomes -1
    // to 11. The clipping tests need this, as they skip cuts by looking at the box alone.
    m_minX = int(std::floor(minX));
    m_maxX = int(std::ceil(maxX));
    m_minY = int(std::floor(minY));
    m_maxY = int(std::ceil(maxY));
}

void BakedStringTTF_Surface::ConvertVerts(const std::vector<QUADCUSTOMVERTEX>& vertices,
                                          const _Matrix44<float>& matrix, Colour colour)
{
    // The page's texture is remade whenever glyphs are added to it, so the container always takes
    // the current one.
    SmartPtr<Texture> texture = m_page != nullptr ? SmartPtr<Texture>(m_page->GetTexture()) : SmartPtr<Texture>();
    if (texture.GetPtr() != m_textureContainer.m_texture.GetPtr())
    {
        // The page was made again for glyphs new words packed: letting its old texture go is theirs.
        const DataChangeScope change;
        m_textureContainer.m_texture = texture;
    }
    // A text that stands still is not converted again. Anything that alters the vertices must
    // therefore mark the surface dirty, because equal counts say nothing about their content.
    if (!m_convertedDirty && m_converted.size() == vertices.size() &&
        _Matrix44<float>::Equals(matrix, m_convertedMatrix) &&
        colour.PlatformColour() == m_convertedColour.PlatformColour())
        return;
    m_converted.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const QUADCUSTOMVERTEX& in = vertices[i];
        VertBatchVertex& out = m_converted[i];
        const _Vector3<float> p = matrix.TransformPoint(_Vector3<float>(in.x, in.y, in.z));
        out.x = p.x;
        out.y = p.y;
        out.z = p.z;
        out.u = in.u;
        out.v = in.v;
        // The tint goes to a copy, so the source keeps its own colours for the next tint.
        QUADCUSTOMVERTEX tinted = in;
        TintVertex(tinted, colour);
        out.r = tinted.r;
        out.g = tinted.g;
        out.b = tinted.b;
        out.a = tinted.a;
        // The normal is copied without being transformed, so the marker for tagged characters in
        // nz survives any rotation.
        out.nx = in.nx;
        out.ny = in.ny;
        out.nz = in.nz;
    }
    m_convertedMatrix = matrix;
    m_convertedColour = colour;
    m_convertedDirty = false;
}
} // namespace Plinth
