/*
 * Wraps the C routines of sha1.h and sha2.h as digest objects. Begin allocates the context,
 * HashData feeds it, and End writes the digest and frees it, so a null m_context means that no
 * digest is open. SHA-512 runs in one call on a stack context instead.
 */
#include "engine/core/security_sha.h"

#include <sha1.h>
#include <sha2.h>

namespace Plinth
{
namespace Security
{

struct SHA1::Context
{
    SHA1_CTX m_ctx;
    bool m_refused = false; // data was missing, so no digest may be reported
};

struct SHA256::Context
{
    SHA2_CTX m_ctx;
    bool m_refused = false;
};

SHA1::~SHA1()
{
    delete m_context;
}

void SHA1::Begin()
{
    // A context still open from an earlier Begin is reused, so restarting does not leak it.
    if (m_context == nullptr)
    {
        m_context = new Context;
    }
    SHA1Init(&m_context->m_ctx);
    m_context->m_refused = false;
}

void SHA1::HashData(const void* data, unsigned int length)
{
    // Length is tested before the pointer, so null data with length 0 is a no-op and does not
    // refuse the digest.
    if (m_context == nullptr || length == 0)
    {
        return;
    }
    if (data == nullptr)
    {
        m_context->m_refused = true;
        return;
    }
    SHA1Update(&m_context->m_ctx, static_cast<const uint8_t*>(data), length);
}

bool SHA1::End(unsigned char out[20])
{
    if (m_context == nullptr || out == nullptr)
    {
        return false;
    }
    const bool complete = !m_context->m_refused;
    if (complete)
    {
        SHA1Final(out, &m_context->m_ctx);
    }
    // A refused digest is closed too, so the next one needs Begin. The early return for a null out
    // leaves the context open.
    delete m_context;
    m_context = nullptr;
    return complete;
}

SHA256::~SHA256()
{
    delete m_context;
}

void SHA256::Begin()
{
    if (m_context == nullptr)
    {
        m_context = new Context;
    }
    SHA256Init(&m_context->m_ctx);
    m_context->m_refused = false;
}

void SHA256::HashData(const unsigned char* data, unsigned int length)
{
    if (m_context == nullptr || length == 0)
    {
        return;
    }
    if (data == nullptr)
    {
        m_context->m_refused = true;
        return;
    }
    SHA256Update(&m_context->m_ctx, data, length);
}

bool SHA256::End(unsigned char out[32])
{
    if (m_context == nullptr || out == nullptr)
    {
        return false;
    }
    const bool complete = !m_context->m_refused;
    if (complete)
    {
        SHA256Final(out, &m_context->m_ctx);
    }
    delete m_context;
    m_context = nullptr;
    return complete;
}

bool SHA512::GetHash(const void* data, unsigned int length, unsigned char (&out)[64])
{
    if (data == nullptr && length != 0)
    {
        return false;
    }
    SHA2_CTX ctx;
    SHA512Init(&ctx);
    if (length != 0)
    {
        SHA512Update(&ctx, static_cast<const uint8_t*>(data), length);
    }
    SHA512Final(out, &ctx);
    return true;
}

} // namespace Security
} // namespace Plinth
