#include "game/core/batch.h"

#include "engine/render/simple2d_system.h"
#include "engine/render/texture.h"

using Plinth::Simple2DSystem;

namespace
{
const char c_poolName[] = "Batch pool";

bool ValidLayer(int layer)
{
    return layer >= 0 && layer < Batch::c_layerCount;
}
} // namespace

Batch::Batch()
{
    m_entryPool.Create(c_poolName, c_poolSize);
    m_nodePool.Create(c_poolName, c_poolSize);
}

Batch::~Batch()
{
    for (LayerList& layer : m_layers)
        layer.Destroy();
    // Destroying the entries releases the textures they still hold.
    m_entryPool.Destroy();
    m_nodePool.Destroy();
}

void Batch::Begin()
{
    for (LayerList& layer : m_layers)
        layer.Clear();
    m_entryPool.Reset();
    m_nodePool.Reset();
    m_droppedCount = 0;
}

void Batch::Add(int layer, const Plinth::SmartPtr<Plinth::Texture2D>& texture,
                const _Vector2<float>& position, Colour colour, float width, float height, float uFrom,
                float uTo, float vFrom, float vTo, float rotation,
                Plinth::DisplayManager::PlinthBlendMode sourceBlend,
                Plinth::DisplayManager::PlinthBlendMode destinationBlend)
{
    // Both pools are taken from together and reset together, so they run out together; checking
    // both first keeps an entry from being taken without a node to queue it.
    if (!ValidLayer(layer) || m_entryPool.GetFreeCount() == 0 || m_nodePool.GetFreeCount() == 0)
    {
        ++m_droppedCount;
        return;
    }
    QuadBatchEntry* entry = m_entryPool.Take();
    LayerList::Node* node = m_nodePool.Take();
    entry->m_texture = texture;
    entry->m_position = position;
    entry->m_size = _Vector2<float>(width, height);
    entry->m_colour = colour;
    entry->m_uFrom = uFrom;
    entry->m_uTo = uTo;
    entry->m_vFrom = vFrom;
    entry->m_vTo = vTo;
    entry->m_rotation = rotation;
    entry->m_sourceBlend = sourceBlend;
    entry->m_destinationBlend = destinationBlend;
    node->value = entry;
    m_layers[layer].AddTail(node);
    if (m_recorder != nullptr)
        m_recorder->push_back(RecordedQuad{layer, *entry});
}

void Batch::Draw()
{
    for (int layer = 0; layer < c_layerCount; ++layer)
    {
        Draw(layer);
        m_layers[layer].Clear();
    }
}

void Batch::Draw(int layer)
{
    if (!ValidLayer(layer))
        return;
    LayerList& list = m_layers[layer];
    // Each group takes every quad of its texture out of the list, so the head is always the first
    // quad of a texture not met yet in this flush.
    int textures = 0;
    while (LayerList::Node* node = list.GetHead())
    {
        if (textures == c_texturesPerLayer)
        {
            // The 2D system drops what does not fit rather than draw out of order; a texture
            // beyond the limit goes the same way, one count per quad.
            ++m_droppedCount;
            list.RemoveNode(node);
            continue;
        }
        DrawBatchTexture(list, node);
        ++textures;
        list.RemoveNode(node);
    }
}

void Batch::DrawBatchTexture(LayerList& list, LayerList::Node* node)
{
    const Plinth::Texture2D* texture = node->value->m_texture.GetPtr();
    Submit(*node->value);
    LayerList::Node* later = node->next;
    while (later != nullptr)
    {
        LayerList::Node* next = later->next;
        if (later->value->m_texture.GetPtr() == texture)
        {
            Submit(*later->value);
            list.RemoveNode(later);
        }
        later = next;
    }
}

void Batch::Submit(const QuadBatchEntry& entry)
{
    Simple2DSystem::GetInstance()->_DrawSprite(
        entry.m_texture, entry.m_position, entry.m_size, entry.m_rotation, entry.m_uFrom, entry.m_uTo,
        entry.m_vFrom, entry.m_vTo, entry.m_colour, nullptr, Simple2DSystem::ALPHA_AUTOMATIC, -1, -1,
        entry.m_sourceBlend, entry.m_destinationBlend);
}

void Batch::ClearBatch(int layer)
{
    if (ValidLayer(layer))
        m_layers[layer].Clear();
}

unsigned Batch::GetQueuedCount(int layer) const
{
    return ValidLayer(layer) ? m_layers[layer].GetCount() : 0u;
}
