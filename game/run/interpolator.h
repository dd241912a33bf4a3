#pragma once

#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"

#include <cstddef>
#include <vector>

class LevelChunk;

// Turns the chunks' ground heights into a continuous surface: each chunk gets a start, middle and
// end height, eased where the ground steps, so the hero runs over slopes and across the joins of
// steps. The level adds a node with every chunk it links and removes it with the chunk.
class Interpolator
{
public:
    class ChunkNode : public virtual Plinth::ReferenceCounter
    {
    public:
        const LevelChunk* chunk = nullptr;
        int start = 0;
        int middle = 0;
        int end = 0;
        // The chunk's start height when it was added.
        int base = 0;
        // World units.
        int width = 0;
        bool gap = false;
    };

    Interpolator();

    // The chunk must already be linked into the level's list: its neighbours are eased with it.
    // widthValue is the chunk's (64 for ground, halves for a gap).
    void AddChunkNode(const LevelChunk* chunk, int startHeight, int widthValue);
    // Every node of the chunk; the others keep their order.
    void RemoveChunkNode(const LevelChunk* chunk);
    void Clear();
    // The ground offset x units from the chunk's left edge; 0 for a chunk without a node.
    int GetOffset(const LevelChunk* chunk, int x) const;

    // The newest node of the chunk, or null.
    ChunkNode* FindNode(const LevelChunk* chunk) const;
    size_t GetNodeCount() const { return m_nodes.size(); }

private:
    // More nodes than a level holds at once: the level keeps a screen or two of chunks.
    static constexpr size_t c_nodeRoom = 256;

    void KeepSpare(const Plinth::SmartPtr<ChunkNode>& node);

    std::vector<Plinth::SmartPtr<ChunkNode>> m_nodes;
    // Nodes removed from the level, for the next chunks it links.
    std::vector<Plinth::SmartPtr<ChunkNode>> m_spare;
};
