#pragma once

#include "engine/render/vert_batch_vertex.h"
#include "engine/render/vertex_batch_layer.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class DrawEffectContainer;
class GameTextureContainer;

namespace Lattice
{
// Free geometry a widget collects (frames, triangle lists, outlines) and replays into a vertex-batch
// layer when it draws. Adjacent adds with the same texture and blend mode share one item, so a
// nine-slice frame costs one draw call.
class UIDrawQueue
{
public:
    struct Triangle
    {
        VertBatchVertex vertices[3];
    };

    struct Item
    {
        uint32_t firstVertex = 0;
        uint32_t vertexCount = 0;
        const GameTextureContainer* texture = nullptr;
        VertBatchBlendMode blendMode = VERTBATCH_BLEND_ALPHA;
    };

    void Clear();
    // Room for this many vertices in one item, so that a queue refilled every frame up to that
    // many never makes its storage again, not even the first time it is filled.
    void ReserveVertices(uint32_t count)
    {
        m_vertices.reserve(count);
        m_items.reserve(1);
    }
    // Triangles (0, i + 1, i + 2) of the fan; nothing at all for an empty fan.
    void QueueDrawTriFan(const std::vector<VertBatchVertex>& fan, const GameTextureContainer* texture,
                         VertBatchBlendMode blendMode);
    void QueueDrawTriBuffer(const std::vector<Triangle>& triangles, const GameTextureContainer* texture,
                            VertBatchBlendMode blendMode);
    // Closes the open add into an item, merging it into the last one when texture and blend match.
    void EndAdd(const GameTextureContainer* texture, VertBatchBlendMode blendMode);
    void Draw(VertBatchLayer* layer, DrawEffectContainer* effect) const;
    bool IsEmpty() const { return m_items.empty(); }

    const std::vector<Item>& GetItems() const { return m_items; }
    const VertBatchBuffer& GetVertices() const { return m_vertices; }

private:
    void _BeginAdd();

    std::vector<Item> m_items;
    VertBatchBuffer m_vertices;
    uint32_t m_addStart = 0;
    int32_t m_adding = 0;
};
} // namespace Lattice
} // namespace Plinth
