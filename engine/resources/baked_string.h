#pragma once

// One line of TrueType text in one face, size and glyph effect, turned once into textured
// triangles (one mesh per glyph-atlas page) and then drawn many times. Cache refreshes release the
// meshes; the next draw bakes them again and repeats the recorded layout and colour effects.

#include "engine/core/ascii_string.h"
#include "engine/core/colour.h"
#include "engine/core/delegate.h"
#include "engine/core/matrix.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/vector.h"
#include "engine/render/game_texture_container.h"
#include "engine/render/quad_custom_vertex.h"
#include "engine/render/vert_batch_vertex.h"
#include "engine/resources/font_interface.h"
#include "engine/resources/truetype_face.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Plinth
{
class DrawEffectContainer;
class TextureAtlasPage;
class VertBatchLayer;
namespace Lattice
{
namespace Clipping
{
class UIConvexHull;
}
} // namespace Lattice

// Where a drawn string sits against its position: bits 0-1 horizontally (3 centred, 2 right-aligned,
// otherwise starting at it), bits 2-3 vertically (3 centred, 1 top at it, otherwise baseline on it).
enum ALIGNMENT_TYPE : int32_t
{
    ALIGN_LEFT = 1,
    ALIGN_RIGHT = 2,
    ALIGN_HCENTRE = 3,
    ALIGN_TOP = 4,
    ALIGN_BASELINE = 8,
    ALIGN_VCENTRE = 12,
};

struct GradientPoint
{
    Colour m_colour;
    float m_position = 0.0f;
};

// The colour stops of a string; the first is its base colour.
class BakedStringEffect
{
public:
    void AddColour(Colour colour, float position) { m_points.push_back(GradientPoint{colour, position}); }

    std::vector<GradientPoint> m_points;
};

// What a string's transform delegate sees of one glyph before its vertices are made.
struct GlyphQuad
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_marginX = 0.0f;
    float m_marginY = 0.0f;
    Colour m_colour;
    float m_rotation = 0.0f;
    bool m_colourTagged = false;
    GlyphTTF* m_glyph = nullptr;

    // Six vertices (two triangles) into out.
    void BuildVerts(QUADCUSTOMVERTEX* out) const;
};

namespace Clipping
{
// Cuts a triangle by the plane (n . p + w, inside where positive) and appends the pieces to
// output: the inside ones, and the outside ones too unless keepInsideOnly. A triangle that the plane
// does not cross goes whole to the side it lies on. Indices of the vertices made on the plane are
// appended to createdIndices when given.
void SplitTri(const QUADCUSTOMVERTEX& a, const QUADCUSTOMVERTEX& b, const QUADCUSTOMVERTEX& c,
              std::vector<QUADCUSTOMVERTEX>& output, std::vector<int>* createdIndices,
              const _Vector4<float>& plane, bool keepInsideOnly);
} // namespace Clipping

class BakedStringTTF_Surface;

class BakedStringTTF
{
public:
    // Per-character colours from colour tags, and the names those tags may use.
    class TextColourisation
    {
    public:
        enum ColourisationMode : int32_t
        {
            ColourisationMode_Off = 0,
            ColourisationMode_Colourise = 1,
            ColourisationMode_StripTagsOnly = 2,
        };

        struct NameLess
        {
            bool operator()(const AsciiString& a, const AsciiString& b) const { return a.Compare(b) < 0; }
        };

        // "Colourise" and "StripTagsOnly"; anything else is off.
        static ColourisationMode StringToEnum(const char* name);

        // Strips the tags from the text in place and records the colour of every character they
        // enclose; the byte length the text had before.
        int ParseAndUpdateText(char* text);
        void AddColourToTable(const AsciiString& name, Colour colour);
        // False when the character has no colour (opaque black stands for none).
        bool GetColourOverrideForCharacter(int index, Colour& colour) const;

        std::map<int, Colour> m_characterColours;
        std::map<AsciiString, Colour, NameLess> m_namedColours;
    };

    struct BakedStringTTFDefinition
    {
        float m_pointSize = 12.0f;
        Colour m_colour = Colour::White;
        int m_letterSpacing = 0;
        FontCacheObjectTTF::EffectSettings m_effect;
        TextColourisation* m_colourisation = nullptr;
    };

    BakedStringTTF(FontCacheObjectTTF* face, const char* text, const BakedStringTTFDefinition& definition,
                   int characterIndexOffset, const Delegate1<void, GlyphQuad&>& transform);
    ~BakedStringTTF();
    BakedStringTTF(const BakedStringTTF&) = delete;
    BakedStringTTF& operator=(const BakedStringTTF&) = delete;

    void Init(FontCacheObjectTTF* face, const char* text, const BakedStringTTFDefinition& definition,
              int characterIndexOffset, const Delegate1<void, GlyphQuad&>& transform);
    void Shutdown();
    void FullInternalRebuild();
    // Drops glyphs, surfaces and clipping; the next draw bakes again. Init again may be called
    // with new words: the string bakes them into what it has.
    void Release();

    void BuildGlyphs();
    void ApplyFormatting_LeftJustify();
    void BuildSurfaces();
    void ApplyEffects();

    void ApplyFormatting_Circle(float radius);
    void ApplyGradient_TopBottom(Colour top, Colour bottom);
    void ApplyGradientSplit(Colour colour, float position);
    void ApplyAlpha(uint8_t alpha);

    void ClipAgainstPlanes(const _Vector4<float>* planes, int count);
    void ClipAgainstConvexHull(const Lattice::Clipping::UIConvexHull& hull, const _Vector2<float>& offset);
    void ResetClipping();

    // Builds what a draw needs; false when there is nothing to draw. The alignment offset and the
    // draw matrix are left for the draw.
    bool SetupDrawInformation(ALIGNMENT_TYPE alignment, const PlinthRectangleT<int>* rectangle,
                              const _Matrix44<float>* matrix);
    bool Draw(const _Vector3<float>& position, const _Vector2<float>& scale, float rotationDegrees,
              ALIGNMENT_TYPE alignment, const PlinthRectangleT<int>* rectangle, VertBatchLayer* layer,
              int layerIndex, Colour colour, DrawEffectContainer* effect);
    bool Draw(const _Matrix44<float>& matrix, ALIGNMENT_TYPE alignment,
              const PlinthRectangleT<int>* rectangle, VertBatchLayer* layer, int layerIndex, Colour colour,
              DrawEffectContainer* effect);

    // Cuts text to its first line no wider than maxWidth (-1: unlimited); the rest goes to rest.
    static void FitStringToWidth(FontCacheObjectTTF* face, std::string& text, std::string& rest,
                                 float pointSize, int letterSpacing, float maxWidth, float& width,
                                 bool& brokeInsideWord, int& consumed);

    const PlinthRectangleT<int>& GetBounds() const { return m_bounds; }
    float GetAdvanceWidth() const { return m_advanceWidth; }
    float GetPointSize() const { return m_pointSize; }
    float GetLetterSpacing() const { return m_letterSpacing; }
    bool IsCircular() const { return m_circular; }
    bool AreSurfacesBuilt() const { return m_surfacesBuilt; }
    const FontCacheObjectTTF::EffectSettings& GetEffect() const { return m_effect; }
    const BakedStringEffect& GetColourStops() const { return m_colourStops; }
    const std::vector<GlyphTTF*>& GetGlyphs() const { return m_glyphs; }
    const std::vector<BakedStringTTF_Surface*>& GetSurfaces() const { return m_surfaces; }
    const char* GetText() const { return m_text.c_str(); }
    FontCacheObjectTTF* GetFace() const { return m_face; }
    void SetTransformDelegate(const Delegate1<void, GlyphQuad&>& transform) { m_transform = transform; }

private:
    void _RecycleGlyphs();
    void _RecycleSurfaces();
    void _UpdateBounds();
    void _Circle(float radius);
    void _GradientTopBottom(Colour top, Colour bottom);
    void _GradientSplit(Colour colour, float position);
    void _Alpha(uint8_t alpha);
    _Vector2<float> _AlignmentOffset(ALIGNMENT_TYPE alignment, const PlinthRectangleT<int>* rectangle) const;
    bool _DrawSurfaces(const _Matrix44<float>& matrix, bool combineWithWorld, VertBatchLayer* layer,
                       int layerIndex, Colour colour, DrawEffectContainer* effect);

    PlinthRectangleT<int> m_bounds;
    uint8_t m_alpha = 255;
    bool m_alphaSet = false;
    BakedStringEffect m_colourStops;
    float m_circleRadius = 0.0f;
    float m_letterSpacing = 0.0f;
    FontCacheObjectTTF::EffectSettings m_effect;
    float m_pointSize = 12.0f;
    FontCacheObjectTTF* m_face = nullptr;
    std::vector<GlyphTTF*> m_glyphs;
    std::vector<BakedStringTTF_Surface*> m_surfaces;
    // What earlier words used, kept with their buffers' room for the next words: a text whose value
    // changes (a counter) bakes again without touching the heap.
    std::vector<GlyphTTF*> m_spareGlyphs;
    std::vector<BakedStringTTF_Surface*> m_spareSurfaces;
    std::string m_text;
    bool m_glyphsBuilt = false;
    bool m_surfacesBuilt = false;
    bool m_circular = false;
    bool m_registered = false;
    float m_advanceWidth = 0.0f;
    TextColourisation* m_colourisation = nullptr;
    int m_characterIndexOffset = 0;
    Delegate1<void, GlyphQuad&> m_transform;
};

// The glyphs of one string on one atlas page, as one mesh.
class BakedStringTTF_Surface
{
public:
    BakedStringTTF_Surface(TextureAtlasPage* page, BakedStringTTF::TextColourisation* colourisation)
        : m_page(page), m_colourisation(colourisation)
    {
    }

    // Empties it for another page and words, keeping its buffers' room.
    void Reset();
    // Builds the mesh from the pending glyphs and empties that list.
    void FinishMesh(const Delegate1<void, GlyphQuad&>& transform);
    void UpdateBounds();
    // The clipped buffer when there is one, else the mesh.
    const std::vector<QUADCUSTOMVERTEX>& GetDrawVertices() const
    {
        return m_clipIndex < 0 ? m_mesh : m_clipBuffers[m_clipIndex];
    }
    // Converts the vertices for the batches unless they were converted for this matrix and colour
    // already.
    void ConvertVerts(const std::vector<QUADCUSTOMVERTEX>& vertices, const _Matrix44<float>& matrix,
                      Colour colour);
    void ResetClipping()
    {
        m_clipIndex = -1;
        m_convertedDirty = true;
    }
    void MarkDirty() { m_convertedDirty = true; }

    TextureAtlasPage* m_page = nullptr;
    BakedStringTTF::TextColourisation* m_colourisation = nullptr;
    std::vector<QUADCUSTOMVERTEX> m_mesh;
    std::vector<QUADCUSTOMVERTEX> m_clipBuffers[2];
    // -1: not clipped, the mesh is drawn.
    int m_clipIndex = -1;
    std::vector<VertBatchVertex> m_converted;
    _Matrix44<float> m_convertedMatrix;
    Colour m_convertedColour;
    bool m_convertedDirty = true;
    GameTextureContainer m_textureContainer;
    // Floor of the smallest and ceiling of the largest vertex coordinate, y up.
    int m_minX = 0;
    int m_maxY = 0;
    int m_maxX = 0;
    int m_minY = 0;
    Colour m_colour = Colour::White;
    uint8_t m_tagAlpha = 255;
    std::vector<GlyphTTF*> m_pendingGlyphs;
    // The tinted copy an immediate draw with a colour other than white draws from.
    std::vector<QUADCUSTOMVERTEX> m_tinted;
};
} // namespace Plinth
