#pragma once

#include "engine/core/colour.h"
#include "engine/core/list.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/display_manager.h"
#include "game/core/memory_pool.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class Texture2D;
}

// One queued quad. A fresh pool entry has no texture and opaque black colour.
struct QuadBatchEntry
{
    // Held until the entry is reused or the pool is destroyed.
    Plinth::SmartPtr<Plinth::Texture2D> m_texture;
    _Vector2<float> m_position;
    // Handed to the 2D system as the sprite's size.
    _Vector2<float> m_size;
    Colour m_colour = Colour(0xFF000000u);
    // uFrom and uTo are the quad's two sides, vFrom and vTo its top and bottom.
    float m_uFrom = 0.0f;
    float m_uTo = 0.0f;
    float m_vFrom = 0.0f;
    float m_vTo = 0.0f;
    // In the 2D system's unit, degrees.
    float m_rotation = 0.0f;
    Plinth::DisplayManager::PlinthBlendMode m_sourceBlend = Plinth::DisplayManager::BLEND_SRC_ALPHA;
    Plinth::DisplayManager::PlinthBlendMode m_destinationBlend = Plinth::DisplayManager::BLEND_INV_SRC_ALPHA;
};

// The game's queue of textured quads for one frame, in 15 layers. Game objects add their quads;
// the owner of the frame flushes the batch layer by layer into the engine's 2D system. Within a
// layer the quads are submitted grouped by texture, the groups in the order each texture is first
// met and each group in insertion order, so the 2D system can draw a group in one call while the
// layers keep the painter's order the callers chose. Nothing is allocated per quad: entries and
// list nodes come from two pools of 800, made available again only by Begin. Main thread only.
class Batch
{
public:
    static constexpr int c_layerCount = 15;
    static constexpr int c_poolSize = 800;
    // Distinct textures one flush of a layer keeps apart.
    static constexpr int c_texturesPerLayer = 128;

    using LayerList = Plinth::List<QuadBatchEntry*>;

    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Empties every layer, discarding what is still queued, and makes every entry and node
    // available again.
    void Begin();

    // Queues a quad at the tail of the layer. Dropped and counted when the layer is not 0 to 14 or
    // a pool has run out.
    void Add(int layer, const Plinth::SmartPtr<Plinth::Texture2D>& texture, const _Vector2<float>& position,
             Colour colour, float width, float height, float uFrom, float uTo, float vFrom, float vTo,
             float rotation, Plinth::DisplayManager::PlinthBlendMode sourceBlend,
             Plinth::DisplayManager::PlinthBlendMode destinationBlend);

    // Flushes layers 0 to 14 in that order, leaving every layer empty.
    void Draw();
    // Flushes one layer only.
    void Draw(int layer);
    // Empties one layer without drawing it.
    void ClearBatch(int layer);
    // Closes the Begin / Add / Draw bracket; there is nothing to do.
    void End() {}

    // Quads dropped since the last Begin: added once a pool was out, added to a layer that does
    // not exist, or met as the 129th distinct texture of a layer's flush.
    uint32_t GetDroppedCount() const { return m_droppedCount; }
    unsigned GetQueuedCount(int layer) const;

    // Tests read what was queued, though the frame's owner flushes the layers as it goes: while a
    // recorder is set, every quad queued is also copied there with its layer. Null stops.
    struct RecordedQuad
    {
        int layer;
        QuadBatchEntry quad;
    };
    void SetRecorder(std::vector<RecordedQuad>* recorder) { m_recorder = recorder; }

private:
    // Submits the quad of `node` and every later quad of the layer with the same texture, in list
    // order, taking the later ones out of the list.
    void DrawBatchTexture(LayerList& list, LayerList::Node* node);
    static void Submit(const QuadBatchEntry& entry);

    LayerList m_layers[c_layerCount];
    MemoryPool<QuadBatchEntry> m_entryPool;
    MemoryPool<LayerList::Node> m_nodePool;
    uint32_t m_droppedCount = 0;
    std::vector<RecordedQuad>* m_recorder = nullptr;
};
