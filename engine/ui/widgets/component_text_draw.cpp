// Putting a text on screen: whether it lies inside, across or outside what clips it, the direct
// draw of its box or curved string, the cached render target shown as one quad, and the colour boost.
#include "engine/ui/widgets/component_text.h"

#include "engine/render/draw_effect_container.h"
#include "engine/render/effect_property.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_target.h"
#include "engine/render/vertex_batch_layer.h"
#include "engine/resources/baked_string_box.h"
#include "engine/resources/font_interface.h"
#include "engine/ui/core/lattice_util.h"
#include "engine/ui/core/user_interface_manager.h"

#include <cmath>

namespace Plinth
{
namespace
{
constexpr float c_epsilon = 0.0001f;

bool SameHull(const Lattice::Clipping::UIConvexHull& a, const Lattice::Clipping::UIConvexHull& b)
{
    if (&a == &b)
        return true;
    if (a.GetVertexCount() != 4 || b.GetVertexCount() != 4)
        return false;
    for (uint32_t i = 0; i < 4; ++i)
    {
        if (std::fabs(a[i].x - b[i].x) >= c_epsilon || std::fabs(a[i].y - b[i].y) >= c_epsilon)
            return false;
    }
    return true;
}

float GlobalFontScale()
{
    return FontInterface::GetInstance()->GetGlobalScalar();
}

// The UI's y axis grows downwards, the text's upwards.
_Matrix44<float> FlipY(_Matrix44<float> m)
{
    m.m[1] = -m.m[1];
    m.m[4] = -m.m[4];
    m.m[6] = -m.m[6];
    m.m[9] = -m.m[9];
    m.m[13] = -m.m[13];
    return m;
}

bool Upright(const ComponentVisual& component)
{
    const _Vector3<float>& scale = component.GetWorldScale();
    return std::fabs(component.GetWorldRotation()) < c_epsilon && std::fabs(scale.x - 1.0f) < c_epsilon &&
           std::fabs(scale.y - 1.0f) < c_epsilon;
}
} // namespace

bool ComponentText::HasDrawableText() const
{
    // A box held while its replacement bakes goes on being clipped and drawn, so a text that
    // changes in the background never blinks out.
    if (m_bakedBox == nullptr && m_fancyString == nullptr)
        return false;
    return m_textBoxState == Ready || m_textBoxState == Building;
}

bool ComponentText::IsUseRenderTargetEnabled() const
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr || !manager->GetTextRenderTargetsEnabled())
        return false;
    if (std::fabs(m_radius.GetValue()) >= c_epsilon)
        return false;
    if (manager->GetTextRenderTargetsForced())
        return true;
    return m_useRenderTarget.GetValue();
}

bool ComponentText::IsUsingRenderTargetReady() const
{
    return IsUseRenderTargetEnabled() && m_renderTarget.IsValid() && m_renderTarget.HasTexture();
}

void ComponentText::GetLocalSpaceClippingBounds(Lattice::Clipping::UIConvexHull& hull) const
{
    // v runs from 1 down to 0: the render target's picture is stored bottom row first.
    Lattice::Clipping::SetConvexHullFromRectangle(GetClientBounds(), _Vector2<float>(0.0f, 1.0f),
                                                  _Vector2<float>(1.0f, -1.0f), hull);
}

void ComponentText::ReserveDrawStorage()
{
    ComponentVisual::ReserveDrawStorage();
    // The text's own hulls follow the screen's clip, which a rectangle cut by a turned one leaves
    // with at most eight corners; their planes are first worked out when the text is first cut.
    constexpr uint32_t c_corners = 8;
    m_textClipHull.Reserve(c_corners);
    m_shadowClipHull.Reserve(c_corners);
    m_shadowScreenHull.Reserve(c_corners);
}

void ComponentText::UpdateClipping()
{
    ComponentVisual::UpdateClipping();
    if (IsUseRenderTargetEnabled())
        m_quadVertices.UpdateFromHull(GetConvexHull(), Colour::White);
    // The hull just worked out is new whenever this runs: the text or a holder moved, or a clip
    // changed. A holder's move reaches the text only in the post-update, after the text's own
    // update has looked for moves, so the decision made against the old hull (a column sliding in
    // across the screen's edge leaves its captions cut where the edge was) is made again here.
    m_clippingDirty = 1;
    UpdateTextClipping();
}

// Either has the box clip its lines again at its next update, so the box is unclipped only when it
// was clipped: a text moving in the open (a column easing to rest) re-decides every frame and must
// not re-lay its lines each time.
void ComponentText::UnclipBox()
{
    if (m_boxClipped == 0)
        return;
    m_bakedBox->SetClippingConvexHull(nullptr, nullptr);
    m_boxClipped = 0;
}

void ComponentText::ClipBox()
{
    m_bakedBox->SetClippingConvexHull(&m_textClipHull, &m_shadowClipHull);
    m_boxClipped = 1;
}

void ComponentText::UpdateTextClipping()
{
    if (!HasDrawableText())
        return;
    if (IsUseRenderTargetEnabled())
    {
        if (m_bakedBox != nullptr)
            UnclipBox();
        m_textVisible = 1;
        return;
    }
    if (m_bakedBox != nullptr)
    {
        m_bakedBox->Update();
        if (m_bakedBox->GetLines().empty())
            return;
    }
    const Lattice::Clipping::UIConvexHull& hull = GetScreenSpaceClippingBounds();
    if (!hull.IsValid())
    {
        m_textVisible = 0;
        return;
    }
    const Component* screen = GetParentScreen();
    if (hull.GetVertexCount() == 4 && screen != nullptr && SameHull(hull, screen->GetScreenSpaceClippingBounds()))
    {
        m_textVisible = 1;
        if (m_bakedBox != nullptr)
            UnclipBox();
        m_clippingDirty = 0;
        return;
    }
    const PlinthRectangleT<float> local =
        m_bakedBox != nullptr ? m_bakedBox->CalculateLocalBounds() : PlinthRectangleT<float>();
    if (!IsAbsoluteTransformInvertible())
    {
        m_textVisible = 0;
        return;
    }
    const _Vector3<float> position = GetTextboxPosition();
    UIComponentTransform toText = GetAbsoluteTransformInverse();
    // Screen space into the box's own space: the box sits at its position inside the component.
    UIComponentTransform shift(_Vector3<float>(-position.x, -position.y, 0.0f), 0.0f, _Vector3<float>(1.0f, 1.0f, 1.0f));
    toText = UIComponentTransform::Multiply(toText, shift);
    UIComponentTransform::Transform(toText, hull, m_textClipHull);
    const _Vector3<float>& offset = m_softShadowOffset.GetValue();
    // Shifted in a kept hull: a text re-decides every frame it moves, and a new hull would allocate.
    m_shadowScreenHull = hull;
    m_shadowScreenHull.Translate(-offset.x, offset.y);
    UIComponentTransform::Transform(toText, m_shadowScreenHull, m_shadowClipHull);

    if (m_bakedBox != nullptr)
    {
        const bool noClip = !GetClipsChildren() && screen != nullptr && &hull == &screen->GetConvexHull();
        int result = Lattice::Clipping::GetIntersectionResult(m_textClipHull, local);
        if (result != 0 && m_softShadowSize.GetValue() >= c_epsilon)
            result = Lattice::Clipping::GetIntersectionResult(m_shadowClipHull, m_bakedBox->CalculateShadowLocalBounds());
        if (result == 1)
        {
            m_textVisible = 1;
            UnclipBox();
        }
        else if (result == 2)
            m_textVisible = 0;
        else
        {
            m_textVisible = 1;
            if (noClip)
                UnclipBox();
            else
                ClipBox();
        }
        m_clipResult = result;
        m_textBounds = PlinthRectangleT<float>(local.left + position.x, local.top + position.y,
                                               local.right + position.x, local.bottom + position.y);
    }
    else
        m_textVisible = 1;
    m_clippingDirty = 0;
}

void ComponentText::PrepareToDraw()
{
    m_debugRedrawn = 0;
    m_debugTargetMissing = 0;
    if (!HasDrawableText())
        return;
    if (!IsUseRenderTargetEnabled())
    {
        m_renderTarget.SetRenderTargetBounds(PlinthRectangleT<int32_t>(0, 0, 0, 0));
        return;
    }
    if (!IsVisible() || (GetAbsoluteColour().PlatformColour() >> 24) == 0 || !GetIsOnScreen())
        return;
    const float s = GlobalFontScale();
    const float width = GetWidth() * s;
    const float height = GetHeight() * s;
    if (width < c_epsilon || height < c_epsilon)
        return;
    if (IsDisplayedStringEmpty())
    {
        if (m_bakedBox != nullptr)
            m_bakedBox->Update();
        m_renderTarget.SetRenderTargetBounds(PlinthRectangleT<int32_t>(0, 0, 0, 0));
        return;
    }
    m_renderTarget.SetRenderTargetBounds(PlinthRectangleT<int32_t>(
        0, 0, int32_t(LatticeUtil::RoundToNearestPixel(width)), int32_t(LatticeUtil::RoundToNearestPixel(height))));
    if (!m_renderTarget.IsDirty())
        return;
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return;
    m_renderTarget.SetRenderTargetModelMatrix(_Matrix44<float>::Identity);
    m_debugRedrawn = 1;
    if (!m_renderTarget.HasTexture())
        m_debugTargetMissing = 1;
    ++m_renderTargetDrawCount;
    manager->DrawToRenderTarget(m_renderTarget, Delegate<void(VertBatchLayer*)>(this, &ComponentText::DrawBoxText));
}

void ComponentText::Draw(VertBatchLayer* layer)
{
    if (layer == nullptr || !HasDrawableText() || !GetIsOnScreen() || m_textVisible != 1 ||
        (m_bakedBox == nullptr && m_fancyString == nullptr) || (GetAbsoluteColour().PlatformColour() >> 24) == 0)
        return;
    const float s = GlobalFontScale();
    if (GetWidth() * s < c_epsilon || GetHeight() * s < c_epsilon)
        return;
    if (!IsUseRenderTargetEnabled())
    {
        DrawBoxText(layer);
        return;
    }
    const VertBatchBuffer& vertices = m_quadVertices.GetVertices();
    if (!IsUsingRenderTargetReady() || vertices.size() < 3)
        return;
    const SmartPtr<Texture2DRenderTarget> texture = m_renderTarget.GetRenderTarget().Lock();
    m_textureHandler.SetTexturePtr(SmartPtr<Texture2D>(texture.GetPtr()));
    _Vector4<float> colour = GetAbsoluteColour().AsVector4();
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (s_drawRTTChangeColours || (manager != nullptr && manager->ShouldDrawTextDebug()))
    {
        if (m_debugTargetMissing == 1)
            colour = _Vector4<float>(255.0f, 0.0f, 0.0f, 255.0f);
        else if (m_debugRedrawn == 1)
            colour = _Vector4<float>(0.0f, 0.0f, 255.0f, 255.0f);
    }
    colour.x *= colour.w / 255.0f;
    colour.y *= colour.w / 255.0f;
    colour.z *= colour.w / 255.0f;
    VertBatchBuffer& quad = m_renderTarget.IsInAtlas() ? m_atlasQuad : const_cast<VertBatchBuffer&>(vertices);
    if (m_renderTarget.IsInAtlas())
    {
        m_atlasQuad = vertices;
        const PlinthRectangleT<int32_t>& place = m_renderTarget.GetAtlasPlace();
        const float size = float(UIRenderTargetAtlas::c_size);
        const float left = float(place.left) / size;
        const float bottom = float(place.top) / size;
        const float width = float(place.right - place.left) / size;
        const float height = float(place.bottom - place.top) / size;
        for (uint32_t i = 0; i < quad.size(); ++i)
        {
            quad[i].u = left + quad[i].u * width;
            quad[i].v = bottom + quad[i].v * height;
        }
    }
    for (uint32_t i = 0; i < quad.size(); ++i)
    {
        quad[i].r = colour.x;
        quad[i].g = colour.y;
        quad[i].b = colour.z;
        quad[i].a = colour.w;
    }
    // At the sub-layer of a drawn text's body, which the cached picture stands for: cached and
    // direct texts then arrive at the batch in order and it has nothing to sort.
    layer->AddTriFan(quad.data(), int(quad.size()), m_textureHandler.GetGameTextureContainer(), m_boostEffect, nullptr,
                     VERTBATCH_BLEND_PREMULTIPLIED, FancyBakedString::Layer_Body);
}

void ComponentText::DrawBoxText(VertBatchLayer* layer)
{
    if (!HasDrawableText() || layer == nullptr)
        return;
    const Colour colour = GetAbsoluteColour();
    const bool snap = m_snapTextToPixel.GetValue() && Upright(*this);
    if (m_bakedBox != nullptr)
    {
        _Matrix44<float> matrix;
        if (IsUseRenderTargetEnabled())
        {
            UnclipBox();
            m_bakedBox->Update();
            const float s = GlobalFontScale();
            const _Vector3<float> position = GetTextboxPosition();
            const _Vector3<float> origin = GetOriginFromPosition();
            const UIComponentTransform at(_Vector3<float>(s * (position.x + origin.x), s * (position.y + origin.y),
                                                          s * (position.z + origin.z)),
                                          0.0f, _Vector3<float>(s, s, s));
            matrix = FlipY(at.ToMtx44());
        }
        else
        {
            const UIComponentTransform& transform = GetAbsoluteTransform();
            const _Vector3<float> p = UIComponentTransform::Transform(transform, GetTextboxPosition());
            matrix = FlipY(transform.ToMtx44());
            _Vector3<float> translation(p.x, -p.y, p.z);
            if (snap)
            {
                translation.x = LatticeUtil::RoundToNearestPixel(translation.x);
                translation.y = LatticeUtil::RoundToNearestPixel(translation.y);
                translation.z = LatticeUtil::RoundToNearestPixel(translation.z);
            }
            matrix.m[12] = translation.x;
            matrix.m[13] = translation.y;
            matrix.m[14] = translation.z;
            m_lastDrawMatrix = matrix;
        }
        m_bakedBox->Draw(matrix, layer, 0, colour, m_boostEffect);
        return;
    }
    if (m_fancyString == nullptr)
        return;
    const _Vector3<float> origin = GetOriginFromPosition();
    const _Vector2<float> centre = UIComponentTransform::Transform(
        GetAbsoluteTransform(), _Vector2<float>(GetWidth() * 0.5f - origin.x, GetHeight() * 0.5f - origin.y));
    _Vector3<float> position(centre.x, -centre.y, GetAbsolutePosition().z);
    if (snap)
    {
        position.x = LatticeUtil::RoundToNearestPixel(position.x);
        position.y = LatticeUtil::RoundToNearestPixel(position.y);
        position.z = LatticeUtil::RoundToNearestPixel(position.z);
    }
    m_fancyString->ResetClipping();
    if (GetClipsChildren())
        m_fancyString->ClipAgainstConvexHull(m_textClipHull);
    const _Vector3<float>& scale = GetWorldScale();
    m_fancyString->Draw(position, _Vector2<float>(scale.x, scale.y), -GetWorldRotation(), ALIGNMENT_TYPE(5), layer, 0,
                        colour, m_boostEffect);
    MatrixManager::m_instance.m_worldStack.Reset();
}

void ComponentText::SetColourBoostToEffect()
{
    const _Vector4<float>& boost = m_colourBoost.GetValue();
    if (boost.x > 0.0f || boost.y > 0.0f || boost.z > 0.0f)
    {
        if (m_boostEffect == nullptr)
        {
            UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
            m_boostEffect = manager != nullptr ? manager->GetBoostColourEffect() : nullptr;
            if (m_boostEffect == nullptr)
                return;
        }
        const char* const names[3] = {"addColourValue_R", "addColourValue_G", "addColourValue_B"};
        const float values[3] = {boost.x, boost.y, boost.z};
        for (int i = 0; i < 3; ++i)
        {
            EffectProperty* property = m_boostEffect->m_propertyList.GetProperty(names[i]);
            if (property != nullptr && property->m_type == EffectDataTypes::TYPE_FLOAT)
                property->Value<float>() = values[i];
        }
        return;
    }
    delete m_boostEffect;
    m_boostEffect = nullptr;
}
} // namespace Plinth
