/*
 * Builds a styled line of text as a stack of separately baked copies of the same string, one per
 * effect: shadow, two strokes, body, inner glow and two bevel halves. Init turns a definition into
 * those layers, and an effect that is switched off leaves its slot null, so the other methods test
 * a slot before using it. Gradients, alpha and clipping are passed on to the layers they concern.
 * Drawing goes through _DrawLayers, which walks a fixed back-to-front order and aligns every layer
 * by the body's bounds. The object owns its layers and deletes them in Shutdown or when a new Init
 * no longer wants them.
 */
#include "engine/resources/fancy_baked_string.h"

#include "engine/render/ui_convex_hull.h"

#include <cmath>

namespace Plinth
{
namespace
{
// Alpha sits in the top eight bits of the packed colour, so 0x80FF0000 gives 0x80.
uint8_t AlphaOf(Colour c)
{
    return uint8_t(c.PlatformColour() >> 24);
}

// Replaces the top byte and keeps the lower 24 bits: 0xFF336699 with alpha 0x80 becomes
// 0x80336699.
Colour ColourWithAlpha(Colour c, uint8_t alpha)
{
    return Colour((c.PlatformColour() & 0x00FFFFFFu) | (uint32_t(alpha) << 24));
}

// The alpha of a layer relative to the body's: both as fractions, multiplied.
uint8_t ScaledAlpha(uint8_t alpha, uint8_t by)
{
    // The fraction is dropped: 128 scaled by 128 comes to about 64.25 and is returned as 64. If
    // either input is 0 the result is 0.
    return uint8_t(std::floor((float(alpha) / 255.0f) * (float(by) / 255.0f) * 255.0f));
}

// The side of the bevel opposite the lit one.
constexpr float c_halfTurn = 3.14159f;
} // namespace

FancyBakedString::FancyBakedString(FontCacheObjectTTF* face, const char* text,
                                   const FancyBakedStringDefinition& definition, int characterIndexOffset,
                                   const Delegate1<void, GlyphQuad&>& transform)
{
    Init(face, text, definition, characterIndexOffset, transform);
}

// Packs the loose arguments into a definition and runs the same Init as the other constructor, so
// both build layers by the same rules. A definition field with no argument here keeps its default.
FancyBakedString::FancyBakedString(FontCacheObjectTTF* face, const char* text, float size, Colour colour,
                                   int letterSpacing, float arcRadius, float strokeSize, Colour strokeColour,
                                   float shadowSize, Colour shadowColour, float glowSize, Colour glowColour,
                                   int shadowStyle, float bevelSize, float bevelDepth, float bevelAzimuth,
                                   float bevelZenith, Colour bevelColourA, Colour bevelColourB,
                                   BakedStringTTF::TextColourisation* colourisation, int characterIndexOffset,
                                   const Delegate1<void, GlyphQuad&>& transform, float secondStrokeSize,
                                   Colour secondStrokeColour, const _Vector2<float>& secondStrokeOffset)
{
    FancyBakedStringDefinition definition;
    definition.m_pointSize = size;
    definition.m_colour = colour;
    definition.m_letterSpacing = letterSpacing;
    definition.m_arcRadius = arcRadius;
    definition.m_strokeSize = strokeSize;
    definition.m_strokeColour = strokeColour;
    definition.m_shadowSize = shadowSize;
    definition.m_shadowColour = shadowColour;
    definition.m_innerGlowSize = glowSize;
    definition.m_innerGlowColour = glowColour;
    definition.m_shadowStyle = shadowStyle;
    definition.m_bevelSize = bevelSize;
    definition.m_bevelDepth = bevelDepth;
    definition.m_bevelAzimuth = bevelAzimuth;
    definition.m_bevelZenith = bevelZenith;
    definition.m_bevelColourA = bevelColourA;
    definition.m_bevelColourB = bevelColourB;
    definition.m_colourisation = colourisation;
    definition.m_secondStrokeSize = secondStrokeSize;
    definition.m_secondStrokeColour = secondStrokeColour;
    definition.m_secondStrokeOffset = secondStrokeOffset;
    Init(face, text, definition, characterIndexOffset, transform);
}

FancyBakedString::~FancyBakedString()
{
    Shutdown();
}

// Can run again on a live object: slots already filled are rebaked in place, empty ones are
// allocated, and those the new definition doesn't ask for are deleted near the end. Each slot must
// therefore be null or hold an owned layer on entry. m_shadowOffset and m_lineOffset are not
// touched here and keep their values across calls.
void FancyBakedString::Init(FontCacheObjectTTF* face, const char* text,
                            const FancyBakedStringDefinition& definition, int characterIndexOffset,
                            const Delegate1<void, GlyphQuad&>& transform)
{
    // Only the pointer is stored, and nothing here deletes what it points to.
    m_colourisation = definition.m_colourisation;
    m_characterIndexOffset = characterIndexOffset;
    // Goes back to defaults first, so a shadow or stroke colour from an earlier Init can't linger
    // when the new definition leaves that effect out.
    m_shadowColour = Colour::White;
    m_strokeColour = Colour::White;
    m_secondStrokeColour = Colour::White;
    m_secondStrokeOffset = _Vector3<float>();
    const uint8_t bodyAlpha = AlphaOf(definition.m_colour);
    // Fades an effect along with the body: with a body alpha of 128, a shadow colour of alpha 128
    // is baked at 64. The body's own colour is used as given.
    auto layerColour = [bodyAlpha](Colour c) { return ColourWithAlpha(c, ScaledAlpha(AlphaOf(c), bodyAlpha)); };
    // A layer the line had before is baked again with the new words, keeping what it holds, so a
    // line made again (a counter's next value) needs nothing new from the heap.
    bool wanted[Layer_Count] = {};
    // Bakes one slot with the size, spacing and text common to all layers, varying only effect,
    // colour and colourisation. Marking the slot as wanted is what saves it from the deletion loop
    // below, so a new kind of layer should be made through here.
    auto make = [&](Layer slot, const FontCacheObjectTTF::EffectSettings& effect, Colour colour,
                    BakedStringTTF::TextColourisation* colourisation)
    {
        BakedStringTTF::BakedStringTTFDefinition layer;
        layer.m_pointSize = definition.m_pointSize;
        layer.m_letterSpacing = definition.m_letterSpacing;
        layer.m_colour = colour;
        layer.m_effect = effect;
        layer.m_colourisation = colourisation;
        wanted[slot] = true;
        if (m_layers[slot] != nullptr)
            m_layers[slot]->Init(face, text, layer, characterIndexOffset, transform);
        else
            m_layers[slot] = new BakedStringTTF(face, text, layer, characterIndexOffset, transform);
    };
    using Effect = FontCacheObjectTTF::EffectSettings;

    // A size of zero or less means no shadow, and so does a style other than 0 or 1.
    if (definition.m_shadowSize > 0.0f && (definition.m_shadowStyle == 0 || definition.m_shadowStyle == 1))
    {
        m_shadowColour = layerColour(definition.m_shadowColour);
        // Style 0 gives a blurred shadow, style 1 a stroked one of the same size.
        const Effect effect = definition.m_shadowStyle == 0 ? Effect::Blur(definition.m_shadowSize)
                                                            : Effect::Stroke(definition.m_shadowSize);
        make(Layer_Shadow, effect, m_shadowColour, nullptr);
    }
    if (definition.m_strokeSize > 0.0f)
    {
        m_strokeColour = layerColour(definition.m_strokeColour);
        make(Layer_Stroke, Effect::Stroke(definition.m_strokeSize), m_strokeColour, nullptr);
    }
    if (definition.m_secondStrokeSize > 0.0f)
    {
        m_secondStrokeColour = layerColour(definition.m_secondStrokeColour);
        make(Layer_SecondStroke, Effect::Stroke(definition.m_secondStrokeSize), m_secondStrokeColour, nullptr);
        m_secondStrokeOffset =
            _Vector3<float>(definition.m_secondStrokeOffset.x, definition.m_secondStrokeOffset.y, 0.0f);
    }
    // The body is made whatever the definition says, so it exists after every Init. Drawing and
    // hull clipping depend on it for their bounds. It is also the one layer given the
    // colourisation.
    make(Layer_Body, Effect(), definition.m_colour, definition.m_colourisation);
    if (definition.m_innerGlowSize > 0.0f)
        make(Layer_InnerGlow, Effect::InnerGlow(definition.m_innerGlowSize),
             layerColour(definition.m_innerGlowColour), nullptr);
    if (definition.m_bevelSize > 0.0f)
    {
        // The bevel is two layers with the same size, depth and zenith but opposite azimuths, each
        // with its own colour. Adding c_halfTurn means the azimuth is in radians: 0.5 for the
        // first gives about 3.64 for the second.
        make(Layer_BevelA,
             Effect::Bevel(definition.m_bevelSize, definition.m_bevelDepth, definition.m_bevelAzimuth,
                           definition.m_bevelZenith),
             layerColour(definition.m_bevelColourA), nullptr);
        make(Layer_BevelB,
             Effect::Bevel(definition.m_bevelSize, definition.m_bevelDepth, definition.m_bevelAzimuth + c_halfTurn,
                           definition.m_bevelZenith),
             layerColour(definition.m_bevelColourB), nullptr);
    }
    // Without this, a line that had a bevel and is made again with a bevel size of 0 would go on
    // drawing the old bevel with the old words.
    for (int slot = 0; slot < Layer_Count; ++slot)
    {
        if (!wanted[slot])
        {
            delete m_layers[slot];
            m_layers[slot] = nullptr;
        }
    }
    // Runs after the clean-up so that just the surviving layers are bent, all by the same radius
    // to keep them on the same curve. A radius of exactly 0 leaves the line straight, and a
    // negative one is passed on.
    if (definition.m_arcRadius != 0.0f)
    {
        for (BakedStringTTF* layer : m_layers)
            if (layer != nullptr)
                layer->ApplyFormatting_Circle(definition.m_arcRadius);
    }
}

void FancyBakedString::Shutdown()
{
    // Iterates by reference so that the slots themselves become null. That makes a second
    // Shutdown, such as the destructor's after an explicit call, do nothing, and lets Init fill
    // the slots afresh.
    for (BakedStringTTF*& layer : m_layers)
    {
        delete layer;
        layer = nullptr;
    }
}

// Uses one colour at both ends, which gives the body a flat fill. The other layers keep their
// colours.
void FancyBakedString::ApplyGradient(Colour colour)
{
    if (m_layers[Layer_Body] != nullptr)
        m_layers[Layer_Body]->ApplyGradient_TopBottom(colour, colour);
}

void FancyBakedString::ApplyGradient(Colour top, Colour bottom)
{
    if (m_layers[Layer_Body] != nullptr)
        m_layers[Layer_Body]->ApplyGradient_TopBottom(top, bottom);
}

void FancyBakedString::ApplyGradient(Colour top, Colour middle, Colour bottom)
{
    if (m_layers[Layer_Body] == nullptr)
        return;
    // The end colours are set first, then the middle one is placed halfway.
    m_layers[Layer_Body]->ApplyGradient_TopBottom(top, bottom);
    m_layers[Layer_Body]->ApplyGradientSplit(middle, 0.5f);
}

void FancyBakedString::ApplyMetallicGradient(Colour colour1, Colour colour2, Colour colour3, Colour colour4)
{
    if (m_layers[Layer_Body] == nullptr)
        return;
    // The outer colours go to the two ends, and the inner two are split in at 0.51 and 0.49, so
    // they meet in a narrow band around the middle instead of blending over the whole height.
    m_layers[Layer_Body]->ApplyGradient_TopBottom(colour1, colour4);
    m_layers[Layer_Body]->ApplyGradientSplit(colour2, 0.51f);
    m_layers[Layer_Body]->ApplyGradientSplit(colour3, 0.49f);
}

// Reaches the first stroke alone; the second stroke keeps its baked colour.
void FancyBakedString::ApplyStrokeGradient(Colour top, Colour bottom)
{
    if (m_layers[Layer_Stroke] != nullptr)
        m_layers[Layer_Stroke]->ApplyGradient_TopBottom(top, bottom);
}

void FancyBakedString::ApplyStrokeGradient(Colour top, Colour middle, Colour bottom)
{
    if (m_layers[Layer_Stroke] == nullptr)
        return;
    m_layers[Layer_Stroke]->ApplyGradient_TopBottom(top, bottom);
    m_layers[Layer_Stroke]->ApplyGradientSplit(middle, 0.5f);
}

// Shadow and stroke alphas are worked out from the colours stored by Init, which this method
// doesn't change. Repeated calls therefore don't compound: a stored shadow alpha of 128 gives 64
// for alpha 128, however often it is called.
void FancyBakedString::ApplyAlpha(uint8_t alpha)
{
    if (m_layers[Layer_Shadow] != nullptr)
        m_layers[Layer_Shadow]->ApplyAlpha(ScaledAlpha(AlphaOf(m_shadowColour), alpha));
    if (m_layers[Layer_Stroke] != nullptr)
        m_layers[Layer_Stroke]->ApplyAlpha(ScaledAlpha(AlphaOf(m_strokeColour), alpha));
    if (m_layers[Layer_SecondStroke] != nullptr)
        m_layers[Layer_SecondStroke]->ApplyAlpha(ScaledAlpha(AlphaOf(m_secondStrokeColour), alpha));
    for (Layer layer : {Layer_Body, Layer_InnerGlow, Layer_BevelA, Layer_BevelB})
        if (m_layers[layer] != nullptr)
            m_layers[layer]->ApplyAlpha(alpha);
}

void FancyBakedString::ResetClipping()
{
    for (BakedStringTTF* layer : m_layers)
        if (layer != nullptr)
            layer->ResetClipping();
}

void FancyBakedString::ClipAgainstPlanes(const _Vector4<float>* planes, int count)
{
    for (BakedStringTTF* layer : m_layers)
        if (layer != nullptr)
            layer->ClipAgainstPlanes(planes, count);
}

// Clips the listed layers, all with an offset taken from the body, so a stroke wider than the
// letters is still cut at the same place as they are. Does nothing without a body. The count must
// match the array passed in.
void FancyBakedString::_ClipLayersToHull(const Lattice::Clipping::UIConvexHull& hull, const Layer* layers,
                                         int count)
{
    if (m_layers[Layer_Body] == nullptr)
        return;
    // With a body left edge of 4 and a line offset of (10, 6) this gives (-14, 6).
    const _Vector2<float> offset(-float(m_layers[Layer_Body]->GetBounds().left) - m_lineOffset.x,
                                 m_lineOffset.y);
    for (int i = 0; i < count; ++i)
        if (m_layers[layers[i]] != nullptr)
            m_layers[layers[i]]->ClipAgainstConvexHull(hull, offset);
}

// Leaves out the shadow and second stroke, the two layers drawn with an offset of their own. They
// are clipped by ClipShadowAgainstConvexHull, so cutting the whole line takes both calls.
void FancyBakedString::ClipAgainstConvexHull(const Lattice::Clipping::UIConvexHull& hull)
{
    static const Layer c_textLayers[] = {Layer_Stroke, Layer_Body, Layer_InnerGlow, Layer_BevelA,
                                         Layer_BevelB};
    _ClipLayersToHull(hull, c_textLayers, 5);
}

void FancyBakedString::ClipShadowAgainstConvexHull(const Lattice::Clipping::UIConvexHull& hull)
{
    static const Layer c_shadowLayers[] = {Layer_Shadow, Layer_SecondStroke};
    _ClipLayersToHull(hull, c_shadowLayers, 2);
}

// Changes the layers that exist now and keeps no copy here. A later Init hands its own transform
// argument to the layers instead.
void FancyBakedString::SetTransformDelegate(const Delegate1<void, GlyphQuad&>& transform)
{
    for (BakedStringTTF* layer : m_layers)
        if (layer != nullptr)
            layer->SetTransformDelegate(transform);
}

bool FancyBakedString::Draw(const _Vector3<float>& position, const _Vector2<float>& scale,
                            float rotationDegrees, ALIGNMENT_TYPE alignment, VertBatchLayer* layer)
{
    return Draw(position, scale, rotationDegrees, alignment, layer, 0, Colour::White, nullptr);
}

namespace
{
// Draw order, layer-index step and whether the layer takes the full draw colour (the body) or only
// its alpha.
struct DrawStep
{
    FancyBakedString::Layer layer;
    // Added to the caller's layer index. Steps are fixed per layer, not counted from those
    // present: at index 10 a line with just a stroke and body uses 12 and 13. A line can thus take
    // up indices 10 to 16.
    int indexStep;
};
constexpr DrawStep c_drawOrder[] = {
    {FancyBakedString::Layer_Shadow, 0},    {FancyBakedString::Layer_SecondStroke, 1},
    {FancyBakedString::Layer_Stroke, 2},    {FancyBakedString::Layer_Body, 3},
    {FancyBakedString::Layer_InnerGlow, 4}, {FancyBakedString::Layer_BevelA, 5},
    {FancyBakedString::Layer_BevelB, 6},
};
} // namespace

// Holds what both full Draw overloads have in common; drawOne supplies the actual call with a
// position or a matrix. Returns false when there is no body, otherwise the result of the last
// layer drawn.
template <class DrawOne>
bool FancyBakedString::_DrawLayers(int layerIndex, Colour colour, DrawEffectContainer* effect,
                                   const DrawOne& drawOne)
{
    BakedStringTTF* body = m_layers[Layer_Body];
    if (body == nullptr)
        return false;
    // The body has to be built before its bounds are read, as they place all the layers.
    if (!body->AreSurfacesBuilt())
        body->FullInternalRebuild();
    // Every layer aligns by the body's bounds so that outlines and shadows line up with it.
    const PlinthRectangleT<int> bounds = body->GetBounds();
    // White with the draw colour's alpha, so a red tint at alpha 128 colours the body while the
    // other layers receive only the fade.
    const Colour others = ColourWithAlpha(Colour::White, AlphaOf(colour));
    bool result = false;
    for (const DrawStep& step : c_drawOrder)
    {
        BakedStringTTF* string = m_layers[step.layer];
        if (string == nullptr)
            continue;
        const _Vector3<float> offset = step.layer == Layer_Shadow         ? m_shadowOffset
                                       : step.layer == Layer_SecondStroke ? m_secondStrokeOffset
                                                                          : _Vector3<float>();
        // The bounds pointer refers to a local, so drawOne may use it only during the call. The
        // draw effect is withheld from the shadow.
        result = drawOne(*string, offset, &bounds, layerIndex + step.indexStep,
                         step.layer == Layer_Body ? colour : others,
                         step.layer == Layer_Shadow ? nullptr : effect);
    }
    return result;
}

bool FancyBakedString::Draw(const _Vector3<float>& position, const _Vector2<float>& scale,
                            float rotationDegrees, ALIGNMENT_TYPE alignment, VertBatchLayer* layer,
                            int layerIndex, Colour colour, DrawEffectContainer* effect)
{
    return _DrawLayers(layerIndex, colour, effect,
                       [&](BakedStringTTF& string, const _Vector3<float>& offset,
                           const PlinthRectangleT<int>* bounds, int index, Colour layerColour,
                           DrawEffectContainer* layerEffect)
                       {
                           // The offset is added to the position before the call, so it is neither
                           // scaled nor rotated here.
                           return string.Draw(position + offset, scale, rotationDegrees, alignment, bounds,
                                              layer, index, layerColour, layerEffect);
                       });
}

bool FancyBakedString::Draw(const _Matrix44<float>& matrix, ALIGNMENT_TYPE alignment, VertBatchLayer* layer,
                            int layerIndex, Colour colour, DrawEffectContainer* effect)
{
    return _DrawLayers(layerIndex, colour, effect,
                       [&](BakedStringTTF& string, const _Vector3<float>& offset,
                           const PlinthRectangleT<int>* bounds, int index, Colour layerColour,
                           DrawEffectContainer* layerEffect)
                       {
                           // The offsets move the matrix's translation as they are, not turned by
                           // the matrix.
                           _Matrix44<float> at = matrix;
                           // Works on a fresh copy for each layer; otherwise the shadow's offset
                           // would carry over into the layers drawn after it.
                           at.m[12] += offset.x;
                           at.m[13] += offset.y;
                           at.m[14] += offset.z;
                           return string.Draw(at, alignment, bounds, layer, index, layerColour, layerEffect);
                       });
}
} // namespace Plinth
