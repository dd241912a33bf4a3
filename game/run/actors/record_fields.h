/*
 * Splits 32-bit values into four bytes, lowest first, and joins them again; ints and floats pass
 * through the same word pair, so each Get undoes its Put.
 */
#pragma once

// The little-endian fields the actors' run-state records are written in, the same on every host.

#include <cstdint>
#include <cstring>

namespace RecordFields
{
// The caller provides four writable bytes: 0x01020304 is stored as 04 03 02 01.
inline void PutWord(uint8_t* at, uint32_t bits)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

inline uint32_t GetWord(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

inline void PutInt(uint8_t* at, int32_t value)
{
    PutWord(at, static_cast<uint32_t>(value));
}

inline int32_t GetInt(const uint8_t* at)
{
    return static_cast<int32_t>(GetWord(at));
}

inline void PutFloat(uint8_t* at, float value)
{
    uint32_t bits = 0;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&bits, &value, sizeof(bits));
    PutWord(at, bits);
}

inline float GetFloat(const uint8_t* at)
{
    const uint32_t bits = GetWord(at);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
} // namespace RecordFields
