/*
 * Wraps zlib's CRC-32 and the system SHA-1 and SHA-2 routines in small classes. Sha1 and Sha256
 * keep the library state in a heap context that Init creates, Update feeds and Final releases, so
 * Update and Final need an Init before them. Sha512 takes its whole input in one call and keeps
 * nothing.
 */
#include "online/client/crypto/digest.h"

#include <sys/types.h>

#include <sha1.h>
#include <sha2.h>
#include <zlib.h>

namespace Aerie
{

void Crc32::Update(const void* bytes, uint32_t length)
{
    // zlib's crc32 answers a null buffer with 0, which would wipe out the CRC so far.
    if (length == 0)
        return;
    // zlib keeps the CRC value, not the complemented register, between calls.
    const uLong value = crc32(static_cast<uLong>(~m_state), static_cast<const Bytef*>(bytes), static_cast<uInt>(length));
    m_state = ~static_cast<uint32_t>(value);
}

struct Sha1::Context
{
    SHA1_CTX m_ctx;
};

Sha1::~Sha1()
{
    delete m_context;
}

void Sha1::Init()
{
    // An Init in mid-digest drops the unfinished context instead of leaking it.
    delete m_context;
    m_context = new Context;
    SHA1Init(&m_context->m_ctx);
}

void Sha1::Update(const void* bytes, uint32_t length)
{
    SHA1Update(&m_context->m_ctx, static_cast<const uint8_t*>(bytes), length);
}

void Sha1::Final(uint8_t out[c_digestSize])
{
    SHA1Final(out, &m_context->m_ctx);
    // Cleared below so that the destructor or the next Init does not free it twice.
    delete m_context;
    m_context = nullptr;
}

struct Sha256::Context
{
    SHA2_CTX m_ctx;
};

Sha256::~Sha256()
{
    delete m_context;
}

void Sha256::Init()
{
    delete m_context;
    m_context = new Context;
    SHA256Init(&m_context->m_ctx);
}

void Sha256::Update(const void* bytes, uint32_t length)
{
    SHA256Update(&m_context->m_ctx, static_cast<const uint8_t*>(bytes), length);
}

void Sha256::Final(uint8_t out[c_digestSize])
{
    SHA256Final(out, &m_context->m_ctx);
    delete m_context;
    m_context = nullptr;
}

void Sha512::GetHash(const void* bytes, uint32_t length, uint8_t out[c_digestSize])
{
    SHA2_CTX context;
    SHA512Init(&context);
    SHA512Update(&context, static_cast<const uint8_t*>(bytes), length);
    SHA512Final(out, &context);
}

} // namespace Aerie
