#pragma once

#include "engine/core/boolean.h"
#include "engine/core/data_stream.h"
#include "engine/core/vector.h"

#include <vector>

namespace Plinth
{
// Float vectors in screen files: their components as float words, in order x, y, z, w.
inline void Read(DataStreamReader& stream, _Vector2<float>& value)
{
    stream.ReadValue(value.x);
    stream.ReadValue(value.y);
}
inline void Read(DataStreamReader& stream, _Vector3<float>& value)
{
    stream.ReadValue(value.x);
    stream.ReadValue(value.y);
    stream.ReadValue(value.z);
}
inline void Read(DataStreamReader& stream, _Vector4<float>& value)
{
    stream.ReadValue(value.x);
    stream.ReadValue(value.y);
    stream.ReadValue(value.z);
    stream.ReadValue(value.w);
}

namespace Lattice
{
namespace Serialization
{
// Ends the stream the way a read past its end does: cursor at the end, overrun flag set.
inline void ForceOverrun(DataStreamReader& stream)
{
    unsigned char ignored = 0;
    if (stream.GetRemaining() == 0xFFFFFFFFu)
        stream.ReadBytes(&ignored, 1); // so the count below cannot wrap to 0
    stream.ReadBytes(&ignored, stream.GetRemaining() + 1);
}

// The fewest bytes one element of T can take in a file. Every element takes at least one word, so a
// count is never believed beyond the bytes that remain; types that are surely longer say so, which
// bounds what a damaged count can make the reader allocate more tightly.
template <typename T>
struct SerializedMinimumBytes
{
    static constexpr unsigned int value = 4;
};
template <>
struct SerializedMinimumBytes<_Vector2<float>>
{
    static constexpr unsigned int value = 8;
};
template <>
struct SerializedMinimumBytes<_Vector3<float>>
{
    static constexpr unsigned int value = 12;
};
template <>
struct SerializedMinimumBytes<_Vector4<float>>
{
    static constexpr unsigned int value = 16;
};

// A count word followed by that many elements. `GetCount` is the number of elements read completely;
// `GetCountAsRead` the word the file gave.
template <typename T>
class SerializedPacketArray
{
public:
    unsigned int GetCount() const { return static_cast<unsigned int>(m_elements.size()); }
    unsigned int GetCountAsRead() const { return m_countAsRead; }
    bool IsEmpty() const { return m_elements.empty(); }
    T& operator[](unsigned int index) { return m_elements[index]; }
    const T& operator[](unsigned int index) const { return m_elements[index]; }
    typename std::vector<T>::iterator begin() { return m_elements.begin(); }
    typename std::vector<T>::iterator end() { return m_elements.end(); }
    typename std::vector<T>::const_iterator begin() const { return m_elements.begin(); }
    typename std::vector<T>::const_iterator end() const { return m_elements.end(); }

    // Frees the elements and reads the count; the caller reads the elements (ReadElements).
    void ReadHeader(DataStreamReader& stream)
    {
        Clear();
        stream.ReadValue(m_countAsRead);
    }

    // Reads the elements the header announced, each with `readElement` (stream position to element).
    // Storage is sized once, by the count, but never beyond what the remaining bytes can hold: a
    // count larger than that cannot be met and ends in an overrun anyway, so a damaged count costs
    // no more memory than the file's own size allows. An element during which the stream overran is
    // dropped with everything after it.
    template <typename ReadElement>
    void ReadElements(DataStreamReader& stream, ReadElement readElement)
    {
        const unsigned int fit = stream.GetRemaining() / SerializedMinimumBytes<T>::value;
        m_elements.reserve(m_countAsRead < fit ? m_countAsRead : fit);
        for (unsigned int i = 0; i < m_countAsRead; ++i)
        {
            if (stream.HasOverrun())
                break;
            m_elements.emplace_back();
            readElement(m_elements.back());
            if (stream.HasOverrun())
            {
                m_elements.pop_back();
                break;
            }
        }
    }

    // For writers and tests that build packets in code.
    T& Append()
    {
        m_elements.emplace_back();
        m_countAsRead = GetCount();
        return m_elements.back();
    }
    void Clear()
    {
        m_elements.clear();
        m_elements.shrink_to_fit();
        m_countAsRead = 0;
    }

private:
    std::vector<T> m_elements;
    unsigned int m_countAsRead = 0;
};

// Plain values of property maps and keyframes.
inline void ReadValue(DataStreamReader& stream, Boolean& value)
{
    Plinth::Read(stream, value);
}
inline void ReadValue(DataStreamReader& stream, float& value)
{
    stream.ReadValue(value);
}
inline void ReadValue(DataStreamReader& stream, int& value)
{
    stream.ReadValue(value);
}
inline void ReadValue(DataStreamReader& stream, unsigned int& value)
{
    stream.ReadValue(value);
}
inline void ReadValue(DataStreamReader& stream, _Vector2<float>& value)
{
    Plinth::Read(stream, value);
}
inline void ReadValue(DataStreamReader& stream, _Vector3<float>& value)
{
    Plinth::Read(stream, value);
}
inline void ReadValue(DataStreamReader& stream, _Vector4<float>& value)
{
    Plinth::Read(stream, value);
}
} // namespace Serialization
} // namespace Lattice
} // namespace Plinth
