#pragma once

// For tests, goldens and benchmarks: the smallest visual component that draws. It fills its clipped
// outline through the vertex-buffer handler, flat in its absolute colour or textured, with an
// optional effect; the texture may be a draw layer's render target, looked up as it draws.

#include "engine/render/draw_effect_container.h"
#include "engine/render/game_texture_container.h"
#include "engine/render/render_target.h"
#include "engine/render/vertex_batch_layer.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/draw_layer.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_vertex_buffer_handler.h"

namespace Plinth
{
namespace DrawFixture
{
// Answers the render target of a draw layer, whatever texture the layer holds at the moment.
class LayerTextureContainer : public GameTextureContainer
{
public:
    LayerTextureContainer() { m_type = TYPE_PRODUCED; }
    SmartPtr<Texture> GetTexture() const override
    {
        if (m_layer == nullptr)
            return SmartPtr<Texture>();
        SmartPtr<Texture2DRenderTarget> target = m_layer->GetRenderTarget().Lock();
        return SmartPtr<Texture>(target.GetPtr());
    }
    const ComponentDrawLayer* m_layer = nullptr;
};

// A screen whose outline is the viewport, so the visual components under it have something to be
// clipped to; screen and workspace space are the same.
class Screen : public ComponentScreen
{
public:
    static inline UIComponentTypeInfo TypeInfo{"DrawFixtureScreen", GenerateCustomTypeId(), 1, nullptr,
                                               &ComponentScreen::TypeInfo,
                                               new GameCore::Entities::EntityBuilder<Screen>("DrawFixtureScreen")};

    void SetViewport(float width, float height)
    {
        m_rect = PlinthRectangleT<float>(0.0f, 0.0f, width, height);
        Lattice::Clipping::SetConvexHullFromRectangle(m_rect, m_hull);
    }
    PlinthRectangleT<float> GetClientBounds() const override { return m_rect; }
    PlinthRectangleT<float> GetClientSpaceLayoutBounds() const override { return m_rect; }
    const Lattice::Clipping::UIConvexHull& GetScreenSpaceClippingBounds() const override { return m_hull; }

private:
    PlinthRectangleT<float> m_rect;
    Lattice::Clipping::UIConvexHull m_hull;
};

class Quad : public ComponentVisual
{
public:
    static inline UIComponentTypeInfo TypeInfo{"DrawFixtureQuad", GenerateCustomTypeId(), 1,
                                               &ComponentVisual::GetContracts, &ComponentVisual::TypeInfo,
                                               new GameCore::Entities::EntityBuilder<Quad>("DrawFixtureQuad")};

    // Its own outline is needed to draw, clipping its children or not.
    Quad() { SetNeedsClipHull(true); }

    void SetTexture(const SmartPtr<Texture>& texture)
    {
        m_texture.m_texture = texture;
        m_source = texture ? &m_texture : nullptr;
    }
    void SetLayerTexture(const ComponentDrawLayer* layer)
    {
        m_layerTexture.m_layer = layer;
        m_source = layer != nullptr ? &m_layerTexture : nullptr;
    }
    // Not owned.
    void SetEffect(DrawEffectContainer* effect) { m_effect = effect; }
    void SetBlendMode(VertBatchBlendMode mode) { m_blendMode = mode; }
    void SetStrictSorting(bool strict)
    {
        GetPropertyMap().SetProperty<bool>(UIPropertyMap::Name("strictSorting"), strict);
    }

    // The vertices follow the outline and the colour only when either changed.
    void PrepareToDraw() override
    {
        const Colour colour = GetAbsoluteColour();
        if (GetClippingChangeTag() != m_builtClippingTag || colour.PlatformColour() != m_builtColour)
            m_vertices.SetDirty();
        if (!m_vertices.IsDirty())
            return;
        m_vertices.UpdateFromHull(GetConvexHull(), colour);
        // Texture coordinates run over the rectangle whatever was clipped away: each vertex goes
        // back into client space and is measured against the client bounds.
        m_drawn.Set(m_vertices.GetVertices());
        const PlinthRectangleT<float> client = GetClientBounds();
        const float width = client.right - client.left;
        const float height = client.bottom - client.top;
        for (uint32_t i = 0; i < m_drawn.size() && width > 0.0f && height > 0.0f; ++i)
        {
            const _Vector2<float> local = ScreenToClient(_Vector2<float>(m_drawn[i].x, m_drawn[i].y));
            m_drawn[i].u = (local.x - client.left) / width;
            m_drawn[i].v = (local.y - client.top) / height;
            // A render target's rows run bottom-up and its bind leaves v alone: the sampler turns it.
            if (m_source == &m_layerTexture)
                m_drawn[i].v = 1.0f - m_drawn[i].v;
        }
        m_builtClippingTag = GetClippingChangeTag();
        m_builtColour = colour.PlatformColour();
        ++rebuilds;
    }
    void Draw(VertBatchLayer* layer) override
    {
        drawnInto = layer->GetLayerIndex();
        ++draws;
        const VertBatchBuffer& vertices = m_drawn;
        if (vertices.size() >= 3)
            layer->AddTriFan(vertices.data(), static_cast<int>(vertices.size()), m_source, m_effect, nullptr,
                             m_blendMode, 0);
    }

    int drawnInto = -1;
    int draws = 0;
    int rebuilds = 0;

private:
    UIVertexBufferHandler m_vertices;
    VertBatchBuffer m_drawn;
    GameTextureContainer m_texture;
    LayerTextureContainer m_layerTexture;
    const GameTextureContainer* m_source = nullptr;
    DrawEffectContainer* m_effect = nullptr;
    VertBatchBlendMode m_blendMode = VERTBATCH_BLEND_ALPHA;
    int32_t m_builtClippingTag = 0;
    uint32_t m_builtColour = 0;
};
} // namespace DrawFixture
} // namespace Plinth
