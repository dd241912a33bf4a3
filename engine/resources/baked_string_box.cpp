/*
 * Breaks a text into lines that fit a box, bakes each line as a fancy string, then places, clips
 * and draws the lines. The setters mostly store a value and mark the meshes or the alignments
 * dirty. RebuildMeshes answers the first flag and raises the second, which RebuildClipping answers
 * by placing the lines again and cutting them afresh, so the meshes have to come first. Both Draw
 * overloads run the two steps in that order, while Update bakes and places but leaves the clipping
 * due. Coordinates have y pointing up, with the box's top left corner at 0,0 and its bottom at
 * minus the height.
 */
#include "engine/resources/baked_string_box.h"

#include "engine/core/data_change_scope.h"
#include "engine/render/mesh.h"
#include "engine/render/ui_convex_hull.h"
#include "engine/resources/font_interface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Plinth
{
// One switch for all boxes: both Draw overloads read it after drawing their lines.
bool BakedStringBox::s_drawAllBoundingBoxes = false;

namespace
{
// Shrinking stops at this size: smaller text is no longer worth reading.
constexpr float c_smallestShrinkSize = 5.0f;
// FitIntoVerticalBounds gives up at this size.
constexpr float c_smallestVerticalFitSize = 6.0f;
// Left and baseline: the box places every line itself.
const ALIGNMENT_TYPE c_lineAlignment = ALIGNMENT_TYPE(9);

FontInterface* BoxInterfaceOf(const FontCacheObjectTTF* face)
{
    return FontInterface::OwnerOf(face);
}

// Compares packed platform colours, so the setters can tell an unchanged colour and skip a costly
// bake.
bool Same(Colour a, Colour b)
{
    return a.PlatformColour() == b.PlatformColour();
}
} // namespace

BakedStringBox::BakedStringBox(const BakedStringBoxSettings& settings)
{
    Init(settings.m_face, settings.m_pointSize, settings.m_width, settings.m_height, settings.m_alignment,
         settings.m_maxLines, settings.m_verticalSpacing);
    // Init does not take the size list. Setting it afterwards is early enough, because nothing is
    // baked before the first Update or Draw.
    m_allowedPointSizes = settings.m_allowedPointSizes;
}

BakedStringBox::~BakedStringBox()
{
    Shutdown();
}

void BakedStringBox::Init(FontCacheObjectTTF* face, float pointSize, int width, int height,
                          FontAlignment::Type alignment, int maxLines, int verticalSpacing)
{
    m_face = face;
    m_pointSize = pointSize;
    m_currentPointSize = pointSize;
    m_width = width;
    m_height = height;
    m_alignment = alignment;
    m_maxLines = maxLines;
    m_verticalSpacing = verticalSpacing;
    // Read through the interface that owns the face, so the face must already belong to one when
    // the box is made.
    m_horizontalSpacing = BoxInterfaceOf(face)->GetDefaultHorizontalSpacing();
    m_meshesDirty = true;
    m_alignmentsDirty = true;
}

// The lines go before the colourisation, because they were baked with a pointer to it. With
// m_hasText cleared, RebuildMeshes bakes nothing more until SetText is called again.
void BakedStringBox::Shutdown()
{
    for (FancyBakedString* line : m_lines)
        delete line;
    m_lines.clear();
    m_lineTexts.clear();
    m_lineStarts.clear();
    m_text.clear();
    m_hasText = false;
    delete m_colourisation;
    m_colourisation = nullptr;
}

// Null leaves the present text alone. m_hasText tells an empty text from none at all, so a first
// call with "" still gets through and marks the meshes dirty. With colourisation on, m_text holds
// the words without their tags, and that is what a new text is compared with.
void BakedStringBox::SetText(const char* text)
{
    if (text == nullptr || (m_hasText && m_text == text))
        return;
    m_text = text;
    m_hasText = true;
    m_meshesDirty = true;
    if (m_colourisation != nullptr)
    {
        // The parser strips tags inside the buffer it is given, so it gets a writable, terminated
        // copy. The shortened result is read back up to its new terminator.
        std::vector<char> copy(m_text.begin(), m_text.end());
        copy.push_back('\0');
        m_colourisation->ParseAndUpdateText(copy.data());
        m_text = copy.data();
    }
}

// Turning this on only makes the parser. A text already held is not parsed here, since that
// happens in SetText, so enable it and add named colours before giving the text.
void BakedStringBox::SetColourisationEnabled(BakedStringTTF::TextColourisation::ColourisationMode mode)
{
    if (mode != BakedStringTTF::TextColourisation::ColourisationMode_Off)
    {
        if (m_colourisation == nullptr)
            m_colourisation = new BakedStringTTF::TextColourisation();
    }
    else
    {
        // The lines point at the colourisation; they are rebuilt before the next draw.
        for (FancyBakedString* line : m_lines)
            delete line;
        m_lines.clear();
        delete m_colourisation;
        m_colourisation = nullptr;
    }
    m_meshesDirty = true;
}

// The mode is compared as well as the colour: after a gradient from red to blue, asking for plain
// red finds the same first colour but still has to bake again.
void BakedStringBox::SetColour(Colour colour, bool)
{
    if (Same(m_colours[0], colour) && m_colourMode == 1 && m_metallic == 0)
        return;
    m_colours[0] = colour;
    m_colourMode = 1;
    m_metallic = 0;
    m_meshesDirty = true;
}

void BakedStringBox::SetGradient(Colour colour1, Colour colour2, bool)
{
    if (Same(m_colours[0], colour1) && Same(m_colours[1], colour2) && m_colourMode == 2 && m_metallic == 0)
        return;
    m_colours[0] = colour1;
    m_colours[1] = colour2;
    m_colourMode = 2;
    m_metallic = 0;
    m_meshesDirty = true;
}

// Raises m_metallic, which RebuildMeshes tests before the colour mode. The other two colour
// setters must therefore clear it, or their colours would never show.
void BakedStringBox::SetMetallicGradient(Colour colour1, Colour colour2, Colour colour3, Colour colour4, bool)
{
    if (Same(m_colours[0], colour1) && Same(m_colours[1], colour2) && Same(m_colours[2], colour3) &&
        Same(m_colours[3], colour4) && m_colourMode == 4 && m_metallic == 1)
        return;
    m_colours[0] = colour1;
    m_colours[1] = colour2;
    m_colours[2] = colour3;
    m_colours[3] = colour4;
    m_colourMode = 4;
    m_metallic = 1;
    m_meshesDirty = true;
}

void BakedStringBox::SetStroke(float size, Colour colour)
{
    if (m_strokeSize == size && Same(m_strokeColours[0], colour) && m_strokeColourMode == 1)
        return;
    m_strokeSize = size;
    m_strokeColours[0] = colour;
    m_strokeColourMode = 1;
    m_meshesDirty = true;
}

void BakedStringBox::SetInnerGlow(float size, Colour colour)
{
    if (m_innerGlowSize == size && Same(m_innerGlowColour, colour))
        return;
    m_innerGlowSize = size;
    m_innerGlowColour = colour;
    m_meshesDirty = true;
}

// The offset is handed to the lines only in RebuildMeshes, so even a change of offset alone marks
// the meshes dirty.
void BakedStringBox::SetShadow(float size, Colour colour, const _Vector3<float>& offset, int style)
{
    if (m_shadowSize == size && Same(m_shadowColour, colour) && m_shadowOffset == offset &&
        m_shadowStyle == style)
        return;
    m_shadowSize = size;
    m_shadowColour = colour;
    m_shadowOffset = offset;
    m_shadowStyle = style;
    m_meshesDirty = true;
}

void BakedStringBox::SetBevel(float size, float depth, float azimuth, float zenith, Colour colourA,
                              Colour colourB)
{
    if (m_bevelSize == size && m_bevelDepth == depth && m_bevelAzimuth == azimuth &&
        m_bevelZenith == zenith && Same(m_bevelColourA, colourA) && Same(m_bevelColourB, colourB))
        return;
    m_bevelSize = size;
    m_bevelDepth = depth;
    m_bevelAzimuth = azimuth;
    m_bevelZenith = zenith;
    m_bevelColourA = colourA;
    m_bevelColourB = colourB;
    m_meshesDirty = true;
}

void BakedStringBox::SetSecondStroke(float size, Colour colour, const _Vector2<float>& offset)
{
    if (m_secondStrokeSize == size && Same(m_secondStrokeColour, colour) &&
        m_secondStrokeOffset.x == offset.x && m_secondStrokeOffset.y == offset.y)
        return;
    m_secondStrokeSize = size;
    m_secondStrokeColour = colour;
    m_secondStrokeOffset = offset;
    m_meshesDirty = true;
}

// m_pointSize is the size asked for. The size the words end up with after shrinking is
// m_currentPointSize, which is worked out from this one at each bake.
void BakedStringBox::SetFontSize(float pointSize)
{
    if (m_pointSize == pointSize)
        return;
    m_pointSize = pointSize;
    m_meshesDirty = true;
}

// Has no test for an unchanged value, so each call costs a new bake.
void BakedStringBox::SetHorizontalLineSpacing(int spacing)
{
    m_horizontalSpacing = spacing;
    m_meshesDirty = true;
}

// Scrolling keeps the meshes but moves the lines against the clip edges, so they have to be placed
// and cut again.
void BakedStringBox::SetScrollPos(const _Vector2<float>& position)
{
    if (m_scroll.x == position.x && m_scroll.y == position.y)
        return;
    m_scroll = position;
    m_alignmentsDirty = true;
}

void BakedStringBox::SetTranslation(const _Vector3<float>& translation, bool centred)
{
    _Vector3<float> value = translation;
    // A centred translation names the middle of the box, while the box is drawn right and down
    // from its top left corner. A 200 by 40 box centred on 0,0 gets the translation -100,20.
    if (centred)
    {
        value.x -= float(m_width / 2);
        value.y += float(m_height / 2);
    }
    if (value == m_translation)
        return;
    m_translation = value;
    // Only the owner's clip rectangle is relative to the translation.
    if (m_clipRectangleEnabled)
        m_alignmentsDirty = true;
}

// The hulls are kept by pointer and read again at later clippings, so they must live until they
// are replaced. There is no test for an unchanged pointer, so passing the same hull again after
// altering it forces a new cut.
void BakedStringBox::SetClippingConvexHull(const Lattice::Clipping::UIConvexHull* textHull,
                                           const Lattice::Clipping::UIConvexHull* shadowHull)
{
    m_textHull = textHull;
    m_shadowHull = shadowHull;
    if (textHull != nullptr || shadowHull != nullptr)
    {
        // A hull takes the place of both rectangle clips. Passing two nulls later ends the hull
        // clipping but does not switch the rectangles back on.
        m_clipRectangleEnabled = false;
        m_clipToBox = false;
        m_hullClipping = true;
    }
    else
    {
        m_hullClipping = false;
    }
    m_alignmentsDirty = true;
}

// The rectangle is given in the space of the translation, not of the box, and reaches right and
// down from x,y. RebuildClipping takes the translation off.
void BakedStringBox::SetClipRectangle(int x, int y, int width, int height, bool enabled)
{
    m_clipX = x;
    m_clipY = y;
    m_clipWidth = width;
    m_clipHeight = height;
    m_clipRectangleEnabled = enabled;
    m_alignmentsDirty = true;
}

void BakedStringBox::SetClipToBox(bool enabled)
{
    m_clipToBox = enabled;
    m_alignmentsDirty = true;
}

void BakedStringBox::SetFirstLineFlushWithTop(bool flush)
{
    if (m_firstLineFlushWithTop == flush)
        return;
    m_firstLineFlushWithTop = flush;
    m_alignmentsDirty = true;
}

// Lines that exist get the delegate here, and lines made or filled later get it from
// RebuildMeshes. The meshes are not marked dirty by this.
void BakedStringBox::SetTransformDelegate(const Delegate1<void, GlyphQuad&>& transform)
{
    m_transform = transform;
    for (FancyBakedString* line : m_lines)
        line->SetTransformDelegate(transform);
}

// RebuildAlignments does not clear m_alignmentsDirty, so after new meshes the next Draw still
// clips them. Call this before asking for bounds, which are read from the lines as they stand.
void BakedStringBox::Update()
{
    const DataChangeScope rebuilding;
    RebuildMeshes();
    RebuildAlignments();
}

// Cuts one line at a time off the front of what is left. Each start is the sum of what the earlier
// cuts consumed: cuts of 6 and 5 give the starts 0, 6 and 11. These let a line find its
// characters' tag colours in the whole text. The result is true when a line had to break inside a
// word; a null or empty text gives no lines and false.
bool BakedStringBox::FitStrings(FontCacheObjectTTF* face, float pointSize, const char* text,
                                int horizontalSpacing, float maxWidth, std::vector<std::string>& lines,
                                std::vector<int>& lineStarts)
{
    lines.clear();
    lineStarts.clear();
    if (text == nullptr)
        return false;
    bool brokeAny = false;
    int start = 0;
    std::string remainder = text;
    while (!remainder.empty())
    {
        std::string line = remainder;
        std::string rest;
        float width = 0.0f;
        bool broke = false;
        int consumed = 0;
        BakedStringTTF::FitStringToWidth(face, line, rest, pointSize, horizontalSpacing, maxWidth, width,
                                         broke, consumed);
        lines.push_back(line);
        lineStarts.push_back(start);
        start += consumed;
        brokeAny = brokeAny || broke;
        // Every round must eat something, or a line that never fits would loop for ever.
        if (rest.size() >= remainder.size())
            break;
        remainder.swap(rest);
    }
    return brokeAny;
}

// A limit of zero or less means any number of lines. A break inside a word fails even when the
// count is fine, so the text shrinks until whole words fit.
bool BakedStringBox::_LinesFit(size_t lineCount, bool broke) const
{
    return !broke && (m_maxLines <= 0 || lineCount <= size_t(m_maxLines));
}

void BakedStringBox::_Fit(float pointSize, float maxWidth, bool& broke)
{
    broke = FitStrings(m_face, pointSize, m_text.c_str(), m_horizontalSpacing, maxWidth, m_lineTexts,
                       m_lineStarts);
}

// Bakes again when a setter marked the meshes dirty or when the interface's global scalar differs
// from the one last baked with. Without a text it returns with the dirty flag still up, so the
// first text is baked when it comes.
void BakedStringBox::RebuildMeshes()
{
    FontInterface* fonts = BoxInterfaceOf(m_face);
    if (!m_meshesDirty && fonts->GetGlobalScalar() == m_builtScalar)
        return;
    if (!m_hasText)
        return;
    const DataChangeScope rebuild;
    m_builtScalar = fonts->GetGlobalScalar();

    const float boxWidth = float(m_width);
    // -1 means unlimited width. With fitting disabled the text is measured once at the size asked
    // for, and neither loop below runs.
    const float firstWidth = m_fitToSizeDisabled ? -1.0f : boxWidth;
    bool broke = false;
    m_currentPointSize = m_pointSize;
    _Fit(m_currentPointSize, firstWidth, broke);
    if (m_allowedPointSizes == nullptr)
    {
        // Goes down a point at a time and measures again. The limit is tested before the step, so
        // 12 ends at 5 at the latest, while 5.5 is still tried at 4.5. If nothing fits, the last
        // attempt is used.
        while (!_LinesFit(m_lineTexts.size(), broke) && !m_fitToSizeDisabled &&
               m_currentPointSize > c_smallestShrinkSize)
        {
            m_currentPointSize -= 1.0f;
            _Fit(m_currentPointSize, boxWidth, broke);
        }
    }
    else
    {
        // Only sizes below the one asked for count, largest first: asked for 20 with 12, 24 and 16
        // allowed, it tries 16 and then 12. The size asked for has already been tried above,
        // whether or not it is on the list.
        std::vector<float> candidates;
        for (float size : *m_allowedPointSizes)
            if (size < m_pointSize)
                candidates.push_back(size);
        std::sort(candidates.begin(), candidates.end(), [](float a, float b) { return a > b; });
        size_t next = 0;
        while (!_LinesFit(m_lineTexts.size(), broke) && m_currentPointSize > c_smallestShrinkSize &&
               !m_fitToSizeDisabled && next < candidates.size())
        {
            m_currentPointSize = candidates[next++];
            _Fit(m_currentPointSize, boxWidth, broke);
        }
    }

    // Lines already made are made again with the new words in what they hold; only a box that
    // gains lines makes new ones.
    while (m_lines.size() > m_lineTexts.size())
    {
        delete m_lines.back();
        m_lines.pop_back();
    }

    // One definition serves all lines; only the words, the start index and the gradients are given
    // line by line. It carries the first colour, so colour mode 1 needs no further step.
    FancyBakedStringDefinition definition;
    definition.m_pointSize = m_currentPointSize;
    definition.m_colour = m_colours[0];
    definition.m_letterSpacing = m_horizontalSpacing;
    definition.m_arcRadius = 0.0f;
    definition.m_strokeSize = m_strokeSize;
    definition.m_strokeColour = m_strokeColours[0];
    definition.m_shadowSize = m_shadowSize;
    definition.m_shadowColour = m_shadowColour;
    definition.m_shadowStyle = m_shadowStyle;
    definition.m_innerGlowSize = m_innerGlowSize;
    definition.m_innerGlowColour = m_innerGlowColour;
    definition.m_bevelSize = m_bevelSize;
    definition.m_bevelDepth = m_bevelDepth;
    definition.m_bevelAzimuth = m_bevelAzimuth;
    definition.m_bevelZenith = m_bevelZenith;
    definition.m_bevelColourA = m_bevelColourA;
    definition.m_bevelColourB = m_bevelColourB;
    definition.m_colourisation = m_colourisation;
    definition.m_secondStrokeSize = m_secondStrokeSize;
    definition.m_secondStrokeColour = m_secondStrokeColour;
    definition.m_secondStrokeOffset = m_secondStrokeOffset;

    for (size_t i = 0; i < m_lineTexts.size(); ++i)
    {
        FancyBakedString* line = nullptr;
        if (i < m_lines.size())
        {
            line = m_lines[i];
            line->Init(m_face, m_lineTexts[i].c_str(), definition, m_lineStarts[i], m_transform);
        }
        else
        {
            line = new FancyBakedString(m_face, m_lineTexts[i].c_str(), definition, m_lineStarts[i], m_transform);
            m_lines.push_back(line);
        }
        // Gradients are applied after Init or construction, because the definition holds only base
        // colours. They are repeated at every bake, also for lines that are reused.
        if (m_metallic != 0)
            line->ApplyMetallicGradient(m_colours[0], m_colours[1], m_colours[2], m_colours[3]);
        else if (m_colourMode == 2)
            line->ApplyGradient(m_colours[0], m_colours[1]);
        else if (m_colourMode == 3)
            line->ApplyGradient(m_colours[0], m_colours[1], m_colours[2]);
        if (m_strokeColourMode == 2)
            line->ApplyStrokeGradient(m_strokeColours[0], m_strokeColours[1]);
        else if (m_strokeColourMode == 3)
            line->ApplyStrokeGradient(m_strokeColours[0], m_strokeColours[1], m_strokeColours[2]);
        line->SetShadowOffset(m_shadowOffset);
    }
    m_meshesDirty = false;
    // New meshes have neither a place nor a cut yet. The two fresh flags let the first clipping
    // and the first matrix draw count as part of this rebuild.
    m_alignmentsDirty = true;
    m_freshMeshesToClip = true;
    m_freshMeshesToDraw = true;
}

// The step from one baseline to the next loses half of what the type lost on top of the shrinking
// itself. With 24 asked for, 20 reached and a spacing of 2, it is 20 + 2 - 2 = 20; unshrunk it
// would be 26.
int BakedStringBox::GetCurrentVerticalSpacing() const
{
    return int(m_currentPointSize + float(m_verticalSpacing) - (m_pointSize - m_currentPointSize) * 0.5f);
}

// Works out where each line's baseline starts, relative to the box's top left corner. Bounds have
// y up, so top is the larger number and bottom is usually negative where letters hang below the
// baseline.
void BakedStringBox::RebuildAlignments()
{
    const int step = GetCurrentVerticalSpacing();
    const int count = int(m_lines.size());
    const int H = m_height;
    const int W = m_width;
    const uint32_t alignment = uint32_t(m_alignment);
    const uint32_t vertical = alignment & FontAlignment::VerticalMask;
    const uint32_t horizontal = alignment & FontAlignment::HorizontalMask;

    // Centring several lines uses the tallest one for all, so the baselines stay evenly spaced
    // whatever letters each line holds.
    int greatestHeight = 0;
    for (const FancyBakedString* line : m_lines)
    {
        const PlinthRectangleT<int>& b = line->GetBody()->GetBounds();
        greatestHeight = std::max(greatestHeight, std::abs(b.bottom - b.top));
    }

    for (int j = 0; j < count; ++j)
    {
        FancyBakedString* line = m_lines[size_t(j)];
        const PlinthRectangleT<int>& b = line->GetBody()->GetBounds();
        const int h = std::abs(b.bottom - b.top);
        int y = 0;
        if ((alignment & FontAlignment::StackedFromPointSize) != 0)
        {
            // Ignores the height of the ink: at 20 points with a step of 22 the baselines lie at
            // -20, -42 and so on. This is tested first, so it wins over the vertical alignment.
            y = -int(std::floor(m_currentPointSize)) - j * step;
        }
        else if (vertical == FontAlignment::VCentre || (alignment & FontAlignment::InputStyle) != 0)
        {
            // A single line is centred by its own ink and then lowered by half its descent. With
            // top 16, bottom -4 and a box height of 40, y is -2 - 16 - 10 = -28. Several lines are
            // centred as a block: height 100, tallest 20, step 24 and three lines give -36, -60
            // and -84.
            if (count == 1)
                y = int(std::floor(float(b.bottom) * 0.5f)) - b.top - int(std::floor(float(H - h) * 0.5f));
            else
                y = -greatestHeight / 2 + step * count / 2 - H / 2 - step / 2 - j * step;
        }
        else if (vertical == FontAlignment::Bottom)
        {
            // The last line rests on the bottom of the box and the earlier ones stand above it, so
            // the lines still read from the top down.
            const PlinthRectangleT<int>& last = m_lines.back()->GetBody()->GetBounds();
            // Taking off the last line's bottom puts its lowest ink on the edge. With height 100,
            // bottom -5, step 24 and two lines, the baselines are -71 and -95.
            y = -H - last.bottom + (count - 1 - j) * step;
        }
        else
        {
            // Each line is centred by its ink in a band one step high. With step 24, top 16 and
            // bottom -4 the first baseline is -18, so the ink runs from -2 to -22 in a band from 0
            // to -24.
            y = -step / 2 - j * step - h / 2 - b.bottom;
            // Moves only the first line, so that its highest ink touches the top edge; the later
            // ones keep their bands.
            if (j == 0 && m_firstLineFlushWithTop)
                y = -b.top;
        }

        const int width = b.right - b.left;
        int x = 0;
        if (horizontal == FontAlignment::Right)
            x = W - width;
        else if (horizontal == FontAlignment::HCentre)
            x = int(std::floor(float(W) * 0.5f)) - int(std::floor(float(width) * 0.5f));
        // Overrides the horizontal alignment. Text narrower than the box starts at the left, while
        // longer text keeps its end in view: a width of 130 in a box of 100 starts at -30.
        if ((alignment & FontAlignment::InputStyle) != 0)
            x = width < W ? 0 : W - width;

        // Offsets are cut to whole numbers after scrolling, so lines land on whole steps and
        // GetBounds can turn them into integers without loss.
        const float fx = std::trunc(float(x) + m_scroll.x);
        const float fy = std::trunc(float(y) + m_scroll.y);
        line->SetLineOffset(_Vector3<float>(fx, fy, 0.0f));
    }
}

void BakedStringBox::RebuildClipping()
{
    if (!m_alignmentsDirty)
        return;
    m_alignmentsDirty = false;
    // Meshes made anew for new words are clipped for the first time: part of their rebuild.
    const DataChangeScope rebuild(m_freshMeshesToClip);
    m_freshMeshesToClip = false;
    // The lines are placed first because the clip planes are worked out from their offsets.
    // Clipping is then reset so that the cuts start from whole meshes and parts hidden earlier can
    // come back into view. Every clip that is enabled then cuts in turn.
    RebuildAlignments();
    for (FancyBakedString* line : m_lines)
        line->ResetClipping();
    if (m_clipToBox)
        ClipToRectangle(0, 0, m_width, m_height);
    // Brings the owner's rectangle into the box's space: a clip at x 50 with the box translated to
    // 30 starts at 20 inside the box. This is why SetTranslation marks the alignments dirty while
    // this clip is on.
    if (m_clipRectangleEnabled)
        ClipToRectangle(m_clipX - int(m_translation.x), m_clipY - int(m_translation.y), m_clipWidth,
                        m_clipHeight);
    if (m_hullClipping)
    {
        if (m_textHull != nullptr)
            ClipToConvexHull(*m_textHull);
        // Without a hull of its own the shadow is cut by the text's hull. A shadow hull alone
        // leaves the text uncut by any hull.
        const Lattice::Clipping::UIConvexHull* shadowHull =
            m_shadowHull != nullptr ? m_shadowHull : m_textHull;
        if (shadowHull != nullptr)
            ClipShadowToConvexHull(*shadowHull);
    }
}

// Meshes are stored relative to their line, so the rectangle is moved by minus the line's offset.
// A 60 by 40 rectangle at 0,0 and a line at 10,-30 give left -10, right 50, top 30 and bottom -10.
// The planes face inwards: the first one keeps points where x + 10 is positive.
void BakedStringBox::ClipToRectangle(int x, int y, int width, int height)
{
    for (FancyBakedString* line : m_lines)
    {
        const _Vector3<float>& offset = line->GetLineOffset();
        const float left = float(x) - offset.x;
        const float right = left + float(width);
        const float top = float(y) - offset.y;
        const float bottom = top - float(height);
        const _Vector4<float> planes[4] = {
            _Vector4<float>(1.0f, 0.0f, 0.0f, -left),
            _Vector4<float>(-1.0f, 0.0f, 0.0f, right),
            _Vector4<float>(0.0f, -1.0f, 0.0f, top),
            _Vector4<float>(0.0f, 1.0f, 0.0f, -bottom),
        };
        line->ClipAgainstPlanes(planes, 4);
    }
}

void BakedStringBox::ClipToConvexHull(const Lattice::Clipping::UIConvexHull& hull)
{
    for (FancyBakedString* line : m_lines)
        line->ClipAgainstConvexHull(hull);
}

void BakedStringBox::ClipShadowToConvexHull(const Lattice::Clipping::UIConvexHull& hull)
{
    for (FancyBakedString* line : m_lines)
        line->ClipShadowAgainstConvexHull(hull);
}

void BakedStringBox::Draw(const _Vector2<float>& scale, float rotationDegrees, bool centred)
{
    RebuildMeshes();
    RebuildClipping();
    _Vector3<float> origin = m_translation;
    // Moves the corner so that scaling keeps the middle of the box in place: 200 by 40 at half
    // scale shifts it 50 right and 10 down.
    if (centred)
    {
        origin.x += float(m_width) * 0.5f - float(m_width) * scale.x * 0.5f;
        origin.y -= float(m_height) * 0.5f - float(m_height) * scale.y * 0.5f;
    }
    const float radians = rotationDegrees * 0.017453292f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    for (FancyBakedString* line : m_lines)
    {
        const _Vector3<float>& offset = line->GetLineOffset();
        const float x = offset.x * scale.x;
        const float y = offset.y * scale.y;
        // Each line is turned by the same angle as its offset, so the lines stay together as one
        // block around the origin. At 90 degrees an offset of 0,-20 becomes 20,0.
        const _Vector3<float> at(origin.x + x * c - y * s, origin.y + y * c + x * s, origin.z);
        line->Draw(at, scale, rotationDegrees, c_lineAlignment, nullptr);
    }
    if (s_drawAllBoundingBoxes)
        DrawBounds();
}

void BakedStringBox::Draw(const _Matrix44<float>& matrix, VertBatchLayer* layer, int layerIndex,
                          Colour colour, DrawEffectContainer* effect)
{
    RebuildMeshes();
    RebuildClipping();
    // The first draw of new meshes makes their vertex lists: part of their rebuild.
    const DataChangeScope rebuild(m_freshMeshesToDraw);
    m_freshMeshesToDraw = false;
    for (FancyBakedString* line : m_lines)
    {
        const _Vector3<float>& offset = line->GetLineOffset();
        _Matrix44<float> at = matrix;
        // The line's offset goes through the matrix's axes, while the box's translation is added
        // as it is. Under a matrix that doubles sizes, an offset of -20 moves the line by -40 but
        // a translation of 10 moves it by 10.
        at.m[12] +=
            m_translation.x + offset.x * matrix.m[0] + offset.y * matrix.m[4] + offset.z * matrix.m[8];
        at.m[13] +=
            m_translation.y + offset.x * matrix.m[1] + offset.y * matrix.m[5] + offset.z * matrix.m[9];
        at.m[14] +=
            m_translation.z + offset.x * matrix.m[2] + offset.y * matrix.m[6] + offset.z * matrix.m[10];
        line->Draw(at, c_lineAlignment, layer, layerIndex, colour, effect);
    }
    if (s_drawAllBoundingBoxes)
        DrawBounds();
}

// Lowers the size asked for itself, not just the current one, so the smaller size stays until
// SetFontSize is called. The result tells whether the last layout tried broke a word.
bool BakedStringBox::FitIntoVerticalBounds()
{
    float size = m_pointSize;
    std::vector<std::string> lines;
    std::vector<int> starts;
    bool broke = false;
    const float maxWidth = m_fitToSizeDisabled ? -1.0f : float(m_width);
    while (true)
    {
        broke = FitStrings(m_face, size, m_hasText ? m_text.c_str() : "", m_horizontalSpacing, maxWidth,
                           lines, starts);
        const float n = float(lines.size());
        // Estimates the height from the point size rather than from baked bounds, so nothing is
        // baked here. Three lines at 20 with a spacing of 2 need 64, and the box must be higher
        // than that, not equal.
        if (size * n + (n - 1.0f) * float(m_verticalSpacing) < float(m_height))
            break;
        if (m_allowedPointSizes != nullptr)
        {
            // Finds the largest allowed size below the present one without needing a sorted list.
            // When there is none, the present size is kept although it is too tall.
            float next = -1.0f;
            for (float allowed : *m_allowedPointSizes)
                if (allowed < size && allowed > next)
                    next = allowed;
            if (next < 0.0f)
                break;
            size = next;
        }
        else
        {
            size -= 1.0f;
            if (size <= c_smallestVerticalFitSize)
                break;
        }
    }
    if (size != m_pointSize)
    {
        m_pointSize = size;
        m_meshesDirty = true;
    }
    return broke;
}

// Relative to the box, without its translation. The first line seeds the result, since starting
// from the default rectangle would draw that into the union. With no lines the default rectangle
// is returned.
PlinthRectangleT<int> BakedStringBox::GetBounds() const
{
    PlinthRectangleT<int> bounds;
    bool first = true;
    for (const FancyBakedString* line : m_lines)
    {
        const PlinthRectangleT<int>& b = line->GetBody()->GetBounds();
        const _Vector3<float>& o = line->GetLineOffset();
        const PlinthRectangleT<int> moved(b.left + int(o.x), b.top + int(o.y), b.right + int(o.x),
                                          b.bottom + int(o.y));
        if (first)
        {
            bounds = moved;
            first = false;
            continue;
        }
        bounds.left = std::min(bounds.left, moved.left);
        bounds.top = std::max(bounds.top, moved.top);
        bounds.right = std::max(bounds.right, moved.right);
        bounds.bottom = std::min(bounds.bottom, moved.bottom);
    }
    return bounds;
}

namespace
{
// Lines that lack the layer add nothing, and if none has it the default rectangle comes back.
PlinthRectangleT<float> UnionOfLayers(const std::vector<FancyBakedString*>& lines,
                                      FancyBakedString::Layer layer, float verticalSign)
{
    PlinthRectangleT<float> bounds;
    bool first = true;
    for (const FancyBakedString* line : lines)
    {
        const BakedStringTTF* string = line->GetLayer(layer);
        if (string == nullptr)
            continue;
        const PlinthRectangleT<int>& b = string->GetBounds();
        const _Vector3<float>& o = line->GetLineOffset();
        const PlinthRectangleT<float> moved(float(b.left) + o.x, float(b.top) + o.y, float(b.right) + o.x,
                                            float(b.bottom) + o.y);
        if (first)
        {
            bounds = moved;
            first = false;
            continue;
        }
        bounds.left = std::min(bounds.left, moved.left);
        bounds.top = std::max(bounds.top, moved.top);
        bounds.right = std::max(bounds.right, moved.right);
        bounds.bottom = std::min(bounds.bottom, moved.bottom);
    }
    // For a negative vertical sign the union, gathered with y up, is mirrored: top 10 and bottom
    // -30 become -10 and 30. Flipping only at the end lets the maximum and minimum above work the
    // same for both signs.
    if (!first && verticalSign < 0.0f)
    {
        bounds.top = -bounds.top;
        bounds.bottom = -bounds.bottom;
    }
    return bounds;
}
} // namespace

PlinthRectangleT<float> BakedStringBox::CalculateLocalBounds() const
{
    return UnionOfLayers(m_lines, FancyBakedString::Layer_Body, BoxInterfaceOf(m_face)->GetVerticalSign());
}

PlinthRectangleT<float> BakedStringBox::CalculateShadowLocalBounds() const
{
    return UnionOfLayers(m_lines, FancyBakedString::Layer_Shadow, BoxInterfaceOf(m_face)->GetVerticalSign());
}

// Uses only the translation and the unscaled size, so the scale, rotation or matrix given to Draw
// does not show in the outline.
void BakedStringBox::DrawBounds()
{
    const float left = m_translation.x;
    const float top = m_translation.y;
    const float right = left + float(m_width);
    const float bottom = top - float(m_height);
    const _Vector3<float> corners[4] = {_Vector3<float>(left, top, 0.0f), _Vector3<float>(right, top, 0.0f),
                                        _Vector3<float>(right, bottom, 0.0f),
                                        _Vector3<float>(left, bottom, 0.0f)};
    // The remainder joins the last corner back to the first, which closes the rectangle.
    for (int i = 0; i < 4; ++i)
        Mesh::DrawLine(corners[i], corners[(i + 1) % 4], 1.0f, Colour::Red, _Vector3<float>(0.0f, 0.0f, 1.0f),
                       nullptr);
}
} // namespace Plinth
