#pragma once

// Test support: builds model chunk stream bytes by hand, so tests can make files the model compiler
// would never write (cut short, out of order, with damaged counts).

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace Plinth
{
namespace Testing
{
class ChunkBytes
{
public:
    ChunkBytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    ChunkBytes& F(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    ChunkBytes& Fs(std::initializer_list<float> values)
    {
        for (float v : values)
            F(v);
        return *this;
    }
    ChunkBytes& Str(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        m_bytes.push_back(0);
        return *this;
    }
    ChunkBytes& Tag(const std::string& name) { return Str(name); }
    // A "verts" record: position, normal, uv, colour.
    ChunkBytes& Vertex(float x, float y, float z, float a = 1.0f, float u = 0.0f, float v = 0.0f)
    {
        return Fs({x, y, z, 0, 0, 1, u, v, 1, 1, 1, a});
    }
    ChunkBytes& Trailer() { return U32(0); }
    ChunkBytes& Append(const ChunkBytes& other)
    {
        m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end());
        return *this;
    }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    const unsigned char* Data() const { return m_bytes.data(); }
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};
} // namespace Testing
} // namespace Plinth
