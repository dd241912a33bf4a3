#pragma once

#include <cstdint>

namespace Aerie
{

// The common reflected CRC-32 (zlib's, IEEE 802.3). A CRC can be continued in a new accumulator by
// resetting it to the value of the earlier one.
class Crc32
{
public:
    Crc32() = default;
    // Resetting with 0 starts a fresh CRC.
    void Reset(uint32_t start) { m_state = ~start; }
    void Update(const void* bytes, uint32_t length);
    uint32_t Value() const { return ~m_state; }

private:
    uint32_t m_state = 0xFFFFFFFFu;
};

// Init, Updates, Final; Final frees the context and a new Init starts the next digest.
class Sha1
{
public:
    static constexpr uint32_t c_digestSize = 20;
    Sha1() = default;
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;
    ~Sha1();
    void Init();
    void Update(const void* bytes, uint32_t length);
    void Final(uint8_t out[c_digestSize]);

private:
    struct Context;
    Context* m_context = nullptr;
};

class Sha256
{
public:
    static constexpr uint32_t c_digestSize = 32;
    Sha256() = default;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    ~Sha256();
    void Init();
    void Update(const void* bytes, uint32_t length);
    void Final(uint8_t out[c_digestSize]);

private:
    struct Context;
    Context* m_context = nullptr;
};

class Sha512
{
public:
    static constexpr uint32_t c_digestSize = 64;
    static void GetHash(const void* bytes, uint32_t length, uint8_t out[c_digestSize]);
};

} // namespace Aerie
