#include "engine/ui/core/ui_draw_queue.h"

#include "engine/render/ui_convex_hull.h"
#include "engine/ui/core/ui_vertex_buffer_handler.h"

namespace Plinth
{
namespace Lattice
{
void UIDrawQueue::Clear()
{
    m_items.clear();
    m_vertices.clear();
    m_addStart = 0;
    m_adding = 0;
}

void UIDrawQueue::_BeginAdd()
{
    m_addStart = m_vertices.size();
    m_adding = 1;
}

void UIDrawQueue::QueueDrawTriFan(const std::vector<VertBatchVertex>& fan, const GameTextureContainer* texture,
                                  VertBatchBlendMode blendMode)
{
    if (fan.empty())
        return;
    _BeginAdd();
    if (fan.size() >= 3)
    {
        // One reserve for the whole fan instead of one exact-size growth per vertex.
        const size_t triangles = fan.size() - 2;
        m_vertices.reserve(m_vertices.size() + uint32_t(triangles * 3));
        for (size_t i = 0; i < triangles; ++i)
        {
            m_vertices.push_back(fan[0]);
            m_vertices.push_back(fan[i + 1]);
            m_vertices.push_back(fan[i + 2]);
        }
    }
    EndAdd(texture, blendMode);
}

void UIDrawQueue::QueueDrawTriBuffer(const std::vector<Triangle>& triangles, const GameTextureContainer* texture,
                                     VertBatchBlendMode blendMode)
{
    if (triangles.empty())
        return;
    _BeginAdd();
    m_vertices.reserve(m_vertices.size() + uint32_t(triangles.size() * 3));
    for (const Triangle& triangle : triangles)
    {
        m_vertices.push_back(triangle.vertices[0]);
        m_vertices.push_back(triangle.vertices[1]);
        m_vertices.push_back(triangle.vertices[2]);
    }
    EndAdd(texture, blendMode);
}

void UIDrawQueue::EndAdd(const GameTextureContainer* texture, VertBatchBlendMode blendMode)
{
    // An add closed without being opened starts where the vertices end, adding nothing.
    const uint32_t start = m_adding ? m_addStart : m_vertices.size();
    const uint32_t count = m_vertices.size() - start;
    if (!m_items.empty() && m_items.back().texture == texture && m_items.back().blendMode == blendMode)
    {
        m_items.back().vertexCount += count;
    }
    else
    {
        m_items.push_back(Item{start, count, texture, blendMode});
    }
    m_adding = 0;
}

void UIDrawQueue::Draw(VertBatchLayer* layer, DrawEffectContainer* effect) const
{
    if (layer == nullptr || m_items.empty() || m_vertices.size() == 0)
        return;
    for (const Item& item : m_items)
    {
        if (item.vertexCount == 0 || item.firstVertex + item.vertexCount > m_vertices.size())
            continue;
        layer->AddTriangles(m_vertices.data() + item.firstVertex, int(item.vertexCount), item.texture, effect,
                            nullptr, item.blendMode, 0);
    }
}
} // namespace Lattice

void UIVertexBufferHandler::UpdateFromHull(const Lattice::Clipping::UIConvexHull& hull, Colour colour)
{
    const uint32_t argb = colour.PlatformColour();
    if (!hull.IsValid() || (argb >> 24) == 0)
    {
        m_vertices.clear();
        m_dirty = 0;
        return;
    }
    const uint32_t n = hull.GetVertexCount();
    m_vertices.reserve(n);
    m_vertices.resize(n, Lattice::Clipping::UIConvexHull::s_defaultVertex);
    const VertBatchVertex* source = hull.GetVertexConstPtr();
    const float r = float((argb >> 16) & 0xFF);
    const float g = float((argb >> 8) & 0xFF);
    const float b = float(argb & 0xFF);
    const float a = float(argb >> 24);
    for (uint32_t i = 0; i < n; ++i)
    {
        VertBatchVertex& v = m_vertices[n - 1 - i];
        v = source[i];
        v.r = r;
        v.g = g;
        v.b = b;
        v.a = a;
    }
    m_dirty = 0;
}
} // namespace Plinth
