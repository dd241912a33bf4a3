#pragma once

namespace Plinth
{
namespace Security
{

// SHA-1 (FIPS 180-4). Begin, any number of HashData calls, then End. A digest is only as good as
// the sequence: HashData without Begin is ignored and End without Begin reports false.
class SHA1
{
public:
    SHA1() = default;
    ~SHA1();

    // Starts a new digest, dropping one left open.
    void Begin();
    void HashData(const void* data, unsigned int length);
    // Writes the digest and frees the context. False (out untouched) when no digest was begun or a
    // HashData call had null data with a non-zero length.
    bool End(unsigned char out[20]);

private:
    struct Context;
    Context* m_context = nullptr;

    SHA1(const SHA1&) = delete;
    SHA1& operator=(const SHA1&) = delete;
};

// SHA-256 (FIPS 180-4), used exactly like SHA1.
class SHA256
{
public:
    SHA256() = default;
    ~SHA256();

    void Begin();
    void HashData(const unsigned char* data, unsigned int length);
    bool End(unsigned char out[32]);

private:
    struct Context;
    Context* m_context = nullptr;

    SHA256(const SHA256&) = delete;
    SHA256& operator=(const SHA256&) = delete;
};

// SHA-512 (FIPS 180-4) in one call. False (out untouched) for null data with a non-zero length.
class SHA512
{
public:
    static bool GetHash(const void* data, unsigned int length, unsigned char (&out)[64]);
};

} // namespace Security
} // namespace Plinth
