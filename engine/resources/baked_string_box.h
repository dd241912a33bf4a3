#pragma once

// A rectangle of multi-line TrueType text: wrapped to the box width, shrunk until it fits the
// allowed number of lines, one fancy string per line, placed by the box's alignment, scroll position
// and translation, clipped and drawn. Setters only mark work; Update or a draw does it.

#include "engine/core/colour.h"
#include "engine/core/delegate.h"
#include "engine/core/matrix.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/vector.h"
#include "engine/resources/baked_string.h"
#include "engine/resources/fancy_baked_string.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
class DrawEffectContainer;
class FontCacheObjectTTF;
class VertBatchLayer;

namespace FontAlignment
{
// Bits 0-1 horizontal (2 right, 3 centre, otherwise left); bits 2-3 vertical (0xc centre, 8 bottom,
// otherwise top); 0x20 single-line input style; 0x40 lines stacked from the point size.
enum Type : uint32_t
{
    Left = 0x0,
    Right = 0x2,
    HCentre = 0x3,
    HorizontalMask = 0x3,
    Top = 0x0,
    Bottom = 0x8,
    VCentre = 0xC,
    VerticalMask = 0xC,
    InputStyle = 0x20,
    StackedFromPointSize = 0x40,
};
} // namespace FontAlignment

struct BakedStringBoxSettings
{
    FontCacheObjectTTF* m_face = nullptr;
    float m_pointSize = 12.0f;
    int m_width = 0;
    int m_height = 0;
    FontAlignment::Type m_alignment = FontAlignment::Left;
    // 0 or less: no limit.
    int m_maxLines = 0;
    int m_verticalSpacing = 0;
    // Ascending; not owned.
    const std::vector<float>* m_allowedPointSizes = nullptr;
};

class BakedStringBox
{
public:
    explicit BakedStringBox(const BakedStringBoxSettings& settings);
    ~BakedStringBox();
    BakedStringBox(const BakedStringBox&) = delete;
    BakedStringBox& operator=(const BakedStringBox&) = delete;

    void Init(FontCacheObjectTTF* face, float pointSize, int width, int height, FontAlignment::Type alignment,
              int maxLines, int verticalSpacing);
    void Shutdown();

    // Colourisation must be enabled first: the tags are stripped when the text is set.
    void SetText(const char* text);
    void SetColourisationEnabled(BakedStringTTF::TextColourisation::ColourisationMode mode);
    BakedStringTTF::TextColourisation* GetColourisation() const { return m_colourisation; }

    void SetColour(Colour colour, bool unused = false);
    void SetGradient(Colour colour1, Colour colour2, bool unused = false);
    void SetMetallicGradient(Colour colour1, Colour colour2, Colour colour3, Colour colour4,
                             bool unused = false);
    void SetStroke(float size, Colour colour);
    void SetInnerGlow(float size, Colour colour);
    void SetShadow(float size, Colour colour, const _Vector3<float>& offset, int style);
    void SetBevel(float size, float depth, float azimuth, float zenith, Colour colourA, Colour colourB);
    void SetSecondStroke(float size, Colour colour, const _Vector2<float>& offset);
    void SetFontSize(float pointSize);
    void SetHorizontalLineSpacing(int spacing);

    void SetScrollPos(const _Vector2<float>& position);
    const _Vector2<float>& GetScrollPos() const { return m_scroll; }
    void SetTranslation(const _Vector3<float>& translation, bool centred);
    const _Vector3<float>& GetTranslation() const { return m_translation; }
    void SetClippingConvexHull(const Lattice::Clipping::UIConvexHull* textHull,
                               const Lattice::Clipping::UIConvexHull* shadowHull);
    // The owner's clip rectangle (relative to the translation) and the clip to the box itself.
    void SetClipRectangle(int x, int y, int width, int height, bool enabled);
    void SetClipToBox(bool enabled);
    void SetFirstLineFlushWithTop(bool flush);
    void SetTransformDelegate(const Delegate1<void, GlyphQuad&>& transform);
    void DisableFitToSize() { m_fitToSizeDisabled = true; }

    void Update();
    void Draw(const _Vector2<float>& scale, float rotationDegrees, bool centred);
    void Draw(const _Matrix44<float>& matrix, VertBatchLayer* layer, int layerIndex, Colour colour,
              DrawEffectContainer* effect);

    // Shrinks the point size until the lines fit the box height; whether the last fit broke a word.
    bool FitIntoVerticalBounds();
    // Wraps text into lines (and their first code points' indices); whether a word was broken.
    static bool FitStrings(FontCacheObjectTTF* face, float pointSize, const char* text, int horizontalSpacing,
                           float maxWidth, std::vector<std::string>& lines, std::vector<int>& lineStarts);

    void RebuildMeshes();
    void RebuildAlignments();
    void RebuildClipping();
    void ClipToRectangle(int x, int y, int width, int height);
    void ClipToConvexHull(const Lattice::Clipping::UIConvexHull& hull);
    void ClipShadowToConvexHull(const Lattice::Clipping::UIConvexHull& hull);

    PlinthRectangleT<int> GetBounds() const;
    PlinthRectangleT<float> CalculateLocalBounds() const;
    PlinthRectangleT<float> CalculateShadowLocalBounds() const;
    int GetCurrentVerticalSpacing() const;
    int GetCurrentFirstLineVerticalSpacing() const { return int(m_currentPointSize); }
    void DrawBounds();

    float GetPointSize() const { return m_pointSize; }
    float GetCurrentPointSize() const { return m_currentPointSize; }
    const std::vector<std::string>& GetLineTexts() const { return m_lineTexts; }
    const std::vector<int>& GetLineStarts() const { return m_lineStarts; }
    const std::vector<FancyBakedString*>& GetLines() const { return m_lines; }
    const char* GetText() const { return m_hasText ? m_text.c_str() : nullptr; }
    bool AreMeshesDirty() const { return m_meshesDirty; }
    bool AreAlignmentsDirty() const { return m_alignmentsDirty; }

    // Every draw also outlines its box.
    static bool s_drawAllBoundingBoxes;

private:
    bool _LinesFit(size_t lineCount, bool broke) const;
    void _Fit(float pointSize, float maxWidth, bool& broke);

    bool m_meshesDirty = true;
    // Set by a mesh rebuild until the new meshes are first clipped, and first drawn.
    bool m_freshMeshesToClip = false;
    bool m_freshMeshesToDraw = false;
    bool m_alignmentsDirty = true;
    std::vector<FancyBakedString*> m_lines;
    float m_builtScalar = 0.0f;
    _Vector2<float> m_scroll;
    _Vector3<float> m_shadowOffset;
    int m_width = 0;
    int m_height = 0;
    int m_maxLines = 0;
    bool m_fitToSizeDisabled = false;
    FontAlignment::Type m_alignment = FontAlignment::Left;
    std::string m_text;
    bool m_hasText = false;
    _Vector3<float> m_translation;
    int m_horizontalSpacing = 0;
    int m_verticalSpacing = 0;
    float m_pointSize = 12.0f;
    FontCacheObjectTTF* m_face = nullptr;
    float m_strokeSize = 0.0f;
    uint32_t m_strokeColourMode = 0;
    Colour m_strokeColours[3] = {Colour::White, Colour::White, Colour::White};
    float m_innerGlowSize = 0.0f;
    Colour m_innerGlowColour = Colour::White;
    float m_shadowSize = 0.0f;
    Colour m_shadowColour = Colour::White;
    int m_shadowStyle = 0;
    Colour m_colours[4] = {Colour(0xFF000000u), Colour(0xFF000000u), Colour(0xFF000000u),
                           Colour(0xFF000000u)};
    uint32_t m_colourMode = 1;
    uint32_t m_metallic = 0;
    int m_clipX = 0;
    int m_clipY = 0;
    int m_clipWidth = 0;
    int m_clipHeight = 0;
    bool m_clipRectangleEnabled = false;
    bool m_clipToBox = false;
    bool m_hullClipping = false;
    const Lattice::Clipping::UIConvexHull* m_textHull = nullptr;
    const Lattice::Clipping::UIConvexHull* m_shadowHull = nullptr;
    float m_bevelSize = 0.0f;
    float m_bevelDepth = 0.0f;
    float m_bevelAzimuth = 0.0f;
    float m_bevelZenith = 0.0f;
    Colour m_bevelColourA = Colour::White;
    Colour m_bevelColourB = Colour::White;
    std::vector<std::string> m_lineTexts;
    std::vector<int> m_lineStarts;
    float m_currentPointSize = 12.0f;
    const std::vector<float>* m_allowedPointSizes = nullptr;
    bool m_firstLineFlushWithTop = false;
    BakedStringTTF::TextColourisation* m_colourisation = nullptr;
    Delegate1<void, GlyphQuad&> m_transform;
    _Vector2<float> m_secondStrokeOffset;
    float m_secondStrokeSize = 0.0f;
    Colour m_secondStrokeColour = Colour::White;
};
} // namespace Plinth
