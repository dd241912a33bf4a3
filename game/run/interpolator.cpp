#include "game/run/interpolator.h"

#include "game/core/game_rect.h"
#include "game/run/level_chunk.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

void Interpolator::AddChunkNode(const LevelChunk* chunk, int startHeight, int widthValue)
{
    // Nodes the level let go of come back for the chunks it links next: the level links a chunk or
    // two in many frames of a run.
    Plinth::SmartPtr<ChunkNode> node;
    if (!m_spare.empty())
    {
        node = m_spare.back();
        m_spare.pop_back();
    }
    else
        node = Plinth::SmartPtr<ChunkNode>(new ChunkNode());
    node->chunk = chunk;
    node->start = node->middle = node->end = node->base = startHeight;
    node->gap = chunk != nullptr && chunk->IsGap();
    // A gap's width is counted in 32nds; absurd tuning can make it wider than an int holds.
    node->width = node->gap ? static_cast<int>(std::clamp<int64_t>(int64_t{widthValue} * 32, INT32_MIN, INT32_MAX))
                            : widthValue;

    if (FindNode(chunk) != nullptr)
        std::printf("found\n");

    const LevelChunk* previous = chunk != nullptr ? chunk->Previous() : nullptr;
    ChunkNode* p = previous != nullptr ? FindNode(previous) : nullptr;
    if (p != nullptr)
    {
        const int a = startHeight;
        if (node->gap)
        {
            node->start = p->middle;
            node->middle = p->middle;
        }
        else if (p->gap)
        {
            p->end = a;
            if (p->middle < a)
            {
                // The ground rises after the gap: the approach and the gap's own curve climb
                // with it, a quarter, a half and three quarters of the way.
                const LevelChunk* beforeGap = previous->Previous();
                ChunkNode* q = beforeGap != nullptr ? FindNode(beforeGap) : nullptr;
                if (q != nullptr)
                {
                    const int d = node->middle - q->middle;
                    q->middle += d / 4;
                    q->end += d / 2;
                    p->start = q->end;
                    p->middle += 3 * d / 4;
                }
            }
            if (node->middle < p->middle)
                p->middle = (p->start + p->end) / 2;
        }
        else if (p->end > a)
        {
            const int meet = (p->middle + node->middle) / 2;
            p->end = meet;
            node->start = meet;
        }
    }
    m_nodes.push_back(node);
}

void Interpolator::RemoveChunkNode(const LevelChunk* chunk)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        if (m_nodes[i]->chunk == chunk)
        {
            KeepSpare(m_nodes[i]);
            continue;
        }
        if (kept != i)
            m_nodes[kept] = m_nodes[i];
        ++kept;
    }
    m_nodes.resize(kept);
}

Interpolator::Interpolator()
{
    m_nodes.reserve(c_nodeRoom);
    m_spare.reserve(c_nodeRoom);
}

void Interpolator::KeepSpare(const Plinth::SmartPtr<ChunkNode>& node)
{
    if (m_spare.size() < m_spare.capacity())
        m_spare.push_back(node);
}

void Interpolator::Clear()
{
    for (const Plinth::SmartPtr<ChunkNode>& node : m_nodes)
        KeepSpare(node);
    m_nodes.clear();
}

Interpolator::ChunkNode* Interpolator::FindNode(const LevelChunk* chunk) const
{
    for (size_t i = m_nodes.size(); i-- > 0;)
    {
        if (m_nodes[i]->chunk == chunk)
            return m_nodes[i].GetPtr();
    }
    return nullptr;
}

int Interpolator::GetOffset(const LevelChunk* chunk, int x) const
{
    const ChunkNode* node = FindNode(chunk);
    if (node == nullptr)
        return 0;
    // A node narrower than two units has no halves to ease across: the fraction through the half
    // is taken as 0 rather than divided out.
    const int half = node->width / 2;
    const float first = static_cast<float>(x < half ? node->start : node->middle);
    const float second = static_cast<float>(x < half ? node->middle : node->end);
    const float along = static_cast<float>(x < half ? x : x - half);
    const float t = half >= 1 ? along / static_cast<float>(half) : 0.0f;
    const float v = (1.0f - t) * first + t * second;
    const int64_t offset = int64_t{16} - node->base + TruncateToInt(v);
    return static_cast<int>(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX));
}
