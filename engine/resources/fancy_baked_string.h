/*
 * Declares a stack of baked strings held as one drawable object, and the plain struct of style
 * values it is built from. The strings sit in a fixed array indexed by Layer, where a null slot
 * stands for a style the text does not have. Gradient, alpha, clipping and transform calls act on
 * the object between building and drawing. The offsets and outline colours are stored beside the
 * array, so they can be read back without touching a baked string.
 */
#pragma once

// One line of styled TrueType text: up to seven baked strings of the same text, face and size, each
// with its own glyph effect and colour, drawn on top of each other (shadow, second outline, outline,
// body, inner glow, the two sides of a bevel).

#include "engine/core/colour.h"
#include "engine/core/delegate.h"
#include "engine/core/matrix.h"
#include "engine/core/vector.h"
#include "engine/resources/baked_string.h"

#include <cstdint>

namespace Plinth
{
class DrawEffectContainer;
class FontCacheObjectTTF;
class VertBatchLayer;

// The defaults describe plain white 10 point text on a straight line: every effect size is zero,
// so a caller fills in just the effects it wants.
struct FancyBakedStringDefinition
{
    float m_pointSize = 10.0f;
    Colour m_colour = Colour::White;
    int m_letterSpacing = 0;
    // 0: a straight line.
    float m_arcRadius = 0.0f;
    float m_strokeSize = 0.0f;
    Colour m_strokeColour = Colour::White;
    float m_shadowSize = 0.0f;
    Colour m_shadowColour = Colour::White;
    float m_innerGlowSize = 0.0f;
    Colour m_innerGlowColour = Colour::White;
    // 0 soft (blurred), 1 hard (the outline shape), 2 or more no shadow.
    int m_shadowStyle = 0;
    float m_bevelSize = 0.0f;
    float m_bevelDepth = 0.0f;
    float m_bevelAzimuth = 0.0f;
    float m_bevelZenith = 0.0f;
    Colour m_bevelColourA = Colour::White;
    Colour m_bevelColourB = Colour::White;
    // The struct has no destructor, so it never frees this, and copies of a definition share the
    // one object pointed to.
    BakedStringTTF::TextColourisation* m_colourisation = nullptr;
    float m_secondStrokeSize = 0.0f;
    Colour m_secondStrokeColour = Colour::White;
    // Two components here, while FancyBakedString keeps its second stroke offset as a
    // three-component vector like its other offsets.
    _Vector2<float> m_secondStrokeOffset;
};

class FancyBakedString
{
public:
    // The values index m_layers and run from back to front, so moving an entry changes which
    // string covers which.
    enum Layer : int
    {
        Layer_Shadow = 0,
        Layer_SecondStroke,
        Layer_Stroke,
        Layer_Body,
        Layer_InnerGlow,
        Layer_BevelA,
        Layer_BevelB,
        // Must stay last: counting from Layer_Shadow = 0 it comes out as 7, the length of
        // m_layers. It is not a layer itself, and GetLayer does no range check, so passing it
        // would read past the array.
        Layer_Count
    };

    FancyBakedString(FontCacheObjectTTF* face, const char* text, const FancyBakedStringDefinition& definition,
                     int characterIndexOffset, const Delegate1<void, GlyphQuad&>& transform);
    // The same style values as separate arguments. Neighbouring floats and colours share a type,
    // so two swapped arguments still compile; note that the second stroke's values come last,
    // after the transform, and not beside the first stroke's.
    FancyBakedString(FontCacheObjectTTF* face, const char* text, float size, Colour colour, int letterSpacing,
                     float arcRadius, float strokeSize, Colour strokeColour, float shadowSize,
                     Colour shadowColour, float glowSize, Colour glowColour, int shadowStyle, float bevelSize,
                     float bevelDepth, float bevelAzimuth, float bevelZenith, Colour bevelColourA,
                     Colour bevelColourB, BakedStringTTF::TextColourisation* colourisation,
                     int characterIndexOffset, const Delegate1<void, GlyphQuad&>& transform,
                     float secondStrokeSize, Colour secondStrokeColour,
                     const _Vector2<float>& secondStrokeOffset);
    ~FancyBakedString();
    // A memberwise copy would leave two objects pointing at the same baked strings. Deleting the
    // copies also suppresses the implicit moves, so the object has to be built in place or held by
    // pointer.
    FancyBakedString(const FancyBakedString&) = delete;
    FancyBakedString& operator=(const FancyBakedString&) = delete;

    void Init(FontCacheObjectTTF* face, const char* text, const FancyBakedStringDefinition& definition,
              int characterIndexOffset, const Delegate1<void, GlyphQuad&>& transform);
    void Shutdown();

    void ApplyGradient(Colour colour);
    void ApplyGradient(Colour top, Colour bottom);
    void ApplyGradient(Colour top, Colour middle, Colour bottom);
    void ApplyMetallicGradient(Colour colour1, Colour colour2, Colour colour3, Colour colour4);
    void ApplyStrokeGradient(Colour top, Colour bottom);
    void ApplyStrokeGradient(Colour top, Colour middle, Colour bottom);
    // Takes a byte from 0 to 255; a fraction such as 0.5f would convert silently to 0.
    void ApplyAlpha(uint8_t alpha);

    void ResetClipping();
    // The array's length travels separately, so planes must point to at least count elements.
    void ClipAgainstPlanes(const _Vector4<float>* planes, int count);
    void ClipAgainstConvexHull(const Lattice::Clipping::UIConvexHull& hull);
    void ClipShadowAgainstConvexHull(const Lattice::Clipping::UIConvexHull& hull);

    void SetTransformDelegate(const Delegate1<void, GlyphQuad&>& transform);

    bool Draw(const _Vector3<float>& position, const _Vector2<float>& scale, float rotationDegrees,
              ALIGNMENT_TYPE alignment, VertBatchLayer* layer);
    bool Draw(const _Vector3<float>& position, const _Vector2<float>& scale, float rotationDegrees,
              ALIGNMENT_TYPE alignment, VertBatchLayer* layer, int layerIndex, Colour colour,
              DrawEffectContainer* effect);
    // Takes a ready matrix in place of the position, scale and rotation of the other forms.
    bool Draw(const _Matrix44<float>& matrix, ALIGNMENT_TYPE alignment, VertBatchLayer* layer, int layerIndex,
              Colour colour, DrawEffectContainer* effect);

    // Null when the layer is absent.
    BakedStringTTF* GetLayer(Layer layer) const { return m_layers[layer]; }
    BakedStringTTF* GetBody() const { return m_layers[Layer_Body]; }
    Colour GetShadowColour() const { return m_shadowColour; }
    Colour GetStrokeColour() const { return m_strokeColour; }
    Colour GetSecondStrokeColour() const { return m_secondStrokeColour; }

    // Stores the value and does nothing else, so it matters from the next use of the offset
    // onwards.
    void SetShadowOffset(const _Vector3<float>& offset) { m_shadowOffset = offset; }
    const _Vector3<float>& GetShadowOffset() const { return m_shadowOffset; }
    void SetLineOffset(const _Vector3<float>& offset) { m_lineOffset = offset; }
    const _Vector3<float>& GetLineOffset() const { return m_lineOffset; }
    const _Vector3<float>& GetSecondStrokeOffset() const { return m_secondStrokeOffset; }

private:
    void _ClipLayersToHull(const Lattice::Clipping::UIConvexHull& hull, const Layer* layers, int count);
    // Both draw forms: every present layer in drawing order, each given the layer, its offset, the
    // body's bounds, its layer index, colour and effect.
    template <class DrawOne>
    bool _DrawLayers(int layerIndex, Colour colour, DrawEffectContainer* effect, const DrawOne& drawOne);

    _Vector3<float> m_shadowOffset;
    _Vector3<float> m_lineOffset;
    // The empty braces null every slot, which is what lets GetLayer report an absent layer before
    // one has been made.
    BakedStringTTF* m_layers[Layer_Count] = {};
    Colour m_shadowColour = Colour::White;
    Colour m_strokeColour = Colour::White;
    Colour m_secondStrokeColour = Colour::White;
    _Vector3<float> m_secondStrokeOffset;
    BakedStringTTF::TextColourisation* m_colourisation = nullptr;
    int m_characterIndexOffset = 0;
};
} // namespace Plinth
