#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Plinth
{

// One vertex of the 2D batches. The batch hands its vertex array to GL with stride 48 and the
// attribute offsets below, so the layout is part of the renderer's contract with its shaders.
struct VertBatchVertex
{
    // Byte 0: position.
    float x;
    float y;
    float z;
    // Byte 12: texture coordinate.
    float u;
    float v;
    // Byte 20: colour, each channel on a 0 to 255 scale.
    float r;
    float g;
    float b;
    float a;
    // Byte 36: normal; effects write their per-vertex values here.
    float nx;
    float ny;
    float nz;
};

static_assert(sizeof(VertBatchVertex) == 48, "the batch vertex buffer is uploaded with stride 48");
static_assert(offsetof(VertBatchVertex, u) == 12, "texture coordinates start at byte 12");
static_assert(offsetof(VertBatchVertex, r) == 20, "the colour starts at byte 20");
static_assert(offsetof(VertBatchVertex, nx) == 36, "the normal starts at byte 36");

// The renderer's growable vertex array. Growth is exact (no growth factor): UI code sizes these
// buffers once for the shape they hold, and a reserve of n leaves room for exactly n vertices.
class VertBatchBuffer
{
public:
    constexpr VertBatchBuffer() = default;
    VertBatchBuffer(const VertBatchBuffer& other) { Set(other); }
    VertBatchBuffer& operator=(const VertBatchBuffer& other)
    {
        Set(other);
        return *this;
    }
    ~VertBatchBuffer() { delete[] m_data; }

    VertBatchVertex* data() { return m_data; }
    const VertBatchVertex* data() const { return m_data; }
    uint32_t size() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }
    VertBatchVertex& operator[](uint32_t index) { return m_data[index]; }
    const VertBatchVertex& operator[](uint32_t index) const { return m_data[index]; }

    // Grows the storage to exactly `count` vertices, keeping the old ones; never shrinks.
    void reserve(uint32_t count)
    {
        if (count <= m_capacity)
        {
            return;
        }
        VertBatchVertex* grown = new VertBatchVertex[count];
        if (m_count != 0)
        {
            std::memcpy(grown, m_data, sizeof(VertBatchVertex) * m_count);
        }
        delete[] m_data;
        m_data = grown;
        m_capacity = count;
    }

    // Vertices beyond the old count become copies of `fill`; a smaller count keeps the storage.
    void resize(uint32_t count, const VertBatchVertex& fill)
    {
        reserve(count);
        for (uint32_t i = m_count; i < count; ++i)
        {
            m_data[i] = fill;
        }
        m_count = count;
    }

    void push_back(const VertBatchVertex& vertex)
    {
        // The vertex may live in this buffer, so it is copied before the storage moves.
        const VertBatchVertex copy = vertex;
        if (m_capacity < m_count + 1)
        {
            reserve(m_count + 1);
        }
        m_data[m_count++] = copy;
    }

    // Empties the buffer and keeps the storage.
    void clear() { m_count = 0; }

    void Set(const VertBatchBuffer& other)
    {
        if (&other == this)
        {
            return;
        }
        m_count = 0;
        reserve(other.m_count);
        if (other.m_count != 0)
        {
            std::memcpy(m_data, other.m_data, sizeof(VertBatchVertex) * other.m_count);
        }
        m_count = other.m_count;
    }

private:
    VertBatchVertex* m_data = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

} // namespace Plinth
