#include "engine/core/zip_aes_entry.h"

#include "engine/core/job.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/work_group.h"

// The key derivation runs SHA-1 block by block (see DeriveKeys); those calls are deprecated in
// OpenSSL 3 but kept, and nothing else offers them.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace Plinth
{
namespace ZipAes
{
namespace
{
constexpr size_t c_verifierBytes = 2;
constexpr size_t c_macBytes = 10;
constexpr int c_keyIterations = 1000;
constexpr size_t c_blockBytes = 16;
// Key stream made a run of counter blocks at a time, so the cipher works on long inputs.
constexpr size_t c_streamBlocks = 256;

struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

const EVP_CIPHER* EcbCipher(unsigned keyBits)
{
    switch (keyBits)
    {
    case 128:
        return EVP_aes_128_ecb();
    case 192:
        return EVP_aes_192_ecb();
    case 256:
        return EVP_aes_256_ecb();
    default:
        return nullptr;
    }
}

// The format's counter is little-endian and starts at 1, unlike the big-endian counter of
// OpenSSL's own counter mode, so the key stream is the cipher over counter blocks made here.
bool DecryptInPlace(const EVP_CIPHER* cipher, const uint8_t* key, uint8_t* data, size_t length)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!context || EVP_EncryptInit_ex(context.get(), cipher, nullptr, key, nullptr) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    uint8_t counters[c_streamBlocks * c_blockBytes];
    uint8_t stream[c_streamBlocks * c_blockBytes];
    std::memset(counters, 0, sizeof(counters));
    uint64_t counter = 0;
    for (size_t done = 0; done < length;)
    {
        const size_t chunk = std::min(length - done, sizeof(stream));
        const size_t blocks = (chunk + c_blockBytes - 1) / c_blockBytes;
        for (size_t b = 0; b < blocks; ++b)
        {
            ++counter;
            for (size_t i = 0; i < 8; ++i)
                counters[b * c_blockBytes + i] = static_cast<uint8_t>(counter >> (8 * i));
        }
        int produced = 0;
        if (EVP_EncryptUpdate(context.get(), stream, &produced, counters, static_cast<int>(blocks * c_blockBytes)) !=
                1 ||
            produced != static_cast<int>(blocks * c_blockBytes))
            return false;
        for (size_t i = 0; i < chunk; ++i)
            data[done + i] ^= stream[i];
        done += chunk;
    }
    return true;
}

void StoreBigEndian(const SHA_CTX& state, uint8_t* out)
{
    const SHA_LONG words[5] = {state.h0, state.h1, state.h2, state.h3, state.h4};
    for (int w = 0; w < 5; ++w)
    {
        out[w * 4 + 0] = static_cast<uint8_t>(words[w] >> 24);
        out[w * 4 + 1] = static_cast<uint8_t>(words[w] >> 16);
        out[w * 4 + 2] = static_cast<uint8_t>(words[w] >> 8);
        out[w * 4 + 3] = static_cast<uint8_t>(words[w]);
    }
}

// PBKDF2 with HMAC-SHA1. Every entry pays 1000 rounds for each 20 bytes of keys, which would
// dominate loading small entries through a general HMAC call; here each round is the two SHA-1
// blocks it needs: the HMAC's padded key blocks are hashed once, and the 20-byte message of every
// round after the first fits one block whose padding is laid out in advance.
struct Prf
{
    SHA_CTX inner;
    SHA_CTX outer;
    const uint8_t* salt;
    size_t saltLength;
};

void StartPrf(const std::string& password, const uint8_t* salt, size_t saltLength, Prf& prf)
{
    uint8_t key[SHA_CBLOCK] = {};
    if (password.size() > SHA_CBLOCK)
        SHA1(reinterpret_cast<const unsigned char*>(password.data()), password.size(), key);
    else
        std::memcpy(key, password.data(), password.size());
    uint8_t pad[SHA_CBLOCK];
    SHA1_Init(&prf.inner);
    SHA1_Init(&prf.outer);
    for (size_t i = 0; i < SHA_CBLOCK; ++i)
        pad[i] = key[i] ^ 0x36;
    SHA1_Transform(&prf.inner, pad);
    for (size_t i = 0; i < SHA_CBLOCK; ++i)
        pad[i] = key[i] ^ 0x5c;
    SHA1_Transform(&prf.outer, pad);
    // Past the padded key block the hashed length counts it.
    prf.inner.Nl = prf.outer.Nl = SHA_CBLOCK * 8;
    prf.salt = salt;
    prf.saltLength = saltLength;
    OPENSSL_cleanse(key, sizeof(key));
    OPENSSL_cleanse(pad, sizeof(pad));
}

// One 20-byte block of the output; blocks share nothing but the read-only start. Worked on in
// this thread's own memory and stored once: the start and the blocks of one derivation sit side by
// side in the deriver's frame, and touching them every round from several threads would make the
// threads fight over those cache lines.
void DeriveBlock(const Prf& prf, uint32_t block, uint8_t* out)
{
    const SHA_CTX inner = prf.inner;
    const SHA_CTX outer = prf.outer;
    // 20 message bytes, the end mark, and the length of 84 bytes.
    uint8_t round[SHA_CBLOCK] = {};
    round[SHA_DIGEST_LENGTH] = 0x80;
    round[SHA_CBLOCK - 2] = static_cast<uint8_t>(((SHA_CBLOCK + SHA_DIGEST_LENGTH) * 8) >> 8);
    round[SHA_CBLOCK - 1] = static_cast<uint8_t>((SHA_CBLOCK + SHA_DIGEST_LENGTH) * 8);

    // The first round hashes the salt and the block number, of whatever length.
    SHA_CTX state = inner;
    const uint8_t number[4] = {static_cast<uint8_t>(block >> 24), static_cast<uint8_t>(block >> 16),
                               static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block)};
    uint8_t u[SHA_DIGEST_LENGTH];
    SHA1_Update(&state, prf.salt, prf.saltLength);
    SHA1_Update(&state, number, sizeof(number));
    SHA1_Final(u, &state);
    state = outer;
    SHA1_Update(&state, u, sizeof(u));
    SHA1_Final(u, &state);
    uint8_t t[SHA_DIGEST_LENGTH];
    std::memcpy(t, u, sizeof(t));
    for (int r = 1; r < c_keyIterations; ++r)
    {
        std::memcpy(round, u, SHA_DIGEST_LENGTH);
        state = inner;
        SHA1_Transform(&state, round);
        StoreBigEndian(state, round);
        state = outer;
        SHA1_Transform(&state, round);
        StoreBigEndian(state, u);
        for (size_t i = 0; i < SHA_DIGEST_LENGTH; ++i)
            t[i] ^= u[i];
    }
    std::memcpy(out, t, sizeof(t));
    OPENSSL_cleanse(t, sizeof(t));
    OPENSSL_cleanse(u, sizeof(u));
    OPENSSL_cleanse(round, sizeof(round));
    OPENSSL_cleanse(&state, sizeof(state));
}

// Holds pointers into its deriver's frame: the deriver waits for every job it queued before it
// returns, and a job cancelled before it started never touches them.
class BlockJob : public Job
{
public:
    BlockJob(const Prf& prf, uint32_t block, uint8_t* out) : m_prf(prf), m_block(block), m_out(out) {}
    void Begin() override { DeriveBlock(m_prf, m_block, m_out); }

private:
    const Prf& m_prf;
    uint32_t m_block;
    uint8_t* m_out;
};

// All of an AES-256 entry's 66 bytes of keys in one pass.
constexpr size_t c_blocksAtOnce = 4;
} // namespace

bool DeriveKeys(const std::string& password, const uint8_t* salt, size_t saltLength, uint8_t* out, size_t length,
                WorkGroup* workers)
{
    Prf prf;
    StartPrf(password, salt, saltLength, prf);
    const bool spread = workers != nullptr && workers->GetNumberOfWorkerThreads() > 0;
    uint8_t blocks[c_blocksAtOnce][SHA_DIGEST_LENGTH];
    for (uint32_t first = 1; length > 0; first += c_blocksAtOnce)
    {
        const size_t count =
            std::min<size_t>(c_blocksAtOnce, (length + SHA_DIGEST_LENGTH - 1) / SHA_DIGEST_LENGTH);
        // Queued before this thread starts its own block, so the workers wake while it works.
        SmartPtr<Job> jobs[c_blocksAtOnce - 1];
        for (size_t b = 1; spread && b < count; ++b)
        {
            jobs[b - 1] = SmartPtr<Job>(new BlockJob(prf, first + static_cast<uint32_t>(b), blocks[b]));
            workers->QueueJob(jobs[b - 1]);
        }
        DeriveBlock(prf, first, blocks[0]);
        for (size_t b = 1; b < count; ++b)
        {
            // Runs here when no worker has taken it yet; a job cancelled by a shutdown is redone.
            if (jobs[b - 1])
                jobs[b - 1]->WaitUntilDone();
            if (!jobs[b - 1] || jobs[b - 1]->GetState() != Job::Done)
                DeriveBlock(prf, first + static_cast<uint32_t>(b), blocks[b]);
        }
        for (size_t b = 0; b < count; ++b)
        {
            const size_t take = std::min<size_t>(length, SHA_DIGEST_LENGTH);
            std::memcpy(out, blocks[b], take);
            out += take;
            length -= take;
        }
    }
    OPENSSL_cleanse(blocks, sizeof(blocks));
    OPENSSL_cleanse(&prf, sizeof(prf));
    return true;
}

namespace
{
// A whole entry must end exactly where its size says; a part stops when the caller's buffer is
// full and must not end before it.
bool Inflate(const uint8_t* in, size_t inLength, uint8_t* out, size_t length, bool whole)
{
    if (inLength > UINT_MAX || length > UINT_MAX)
        return false;
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    // One spare byte shows data past the stated size.
    uint8_t spare = 0;
    stream.next_out = length > 0 ? out : &spare;
    stream.avail_out = static_cast<uInt>(length > 0 ? length : 1);
    const int result = inflate(&stream, Z_FINISH);
    const size_t produced = length > 0 ? length - stream.avail_out : 1 - stream.avail_out;
    const bool ok = whole ? result == Z_STREAM_END && produced == length
                          : (result == Z_STREAM_END || result == Z_BUF_ERROR || result == Z_OK) && produced == length;
    inflateEnd(&stream);
    return ok;
}
} // namespace

bool Decode(const Entry& entry, const std::string& password, uint8_t* raw, size_t rawLength, uint8_t* out,
            size_t length)
{
    const EVP_CIPHER* cipher = EcbCipher(entry.keyBits);
    if (cipher == nullptr || password.empty() || length > entry.size)
        return false;
    const size_t keyBytes = entry.keyBits / 8;
    const size_t saltBytes = keyBytes / 2;
    if (rawLength < saltBytes + c_verifierBytes + c_macBytes)
        return false;
    const uint8_t* salt = raw;
    const uint8_t* verifier = raw + saltBytes;
    uint8_t* data = raw + saltBytes + c_verifierBytes;
    const size_t dataLength = rawLength - saltBytes - c_verifierBytes - c_macBytes;
    const uint8_t* mac = data + dataLength;
    if (entry.method == Method::Stored && dataLength != entry.size)
        return false;

    // Encryption key, authentication key, then the two bytes that tell a wrong password.
    uint8_t keys[2 * 32 + c_verifierBytes];
    const size_t keysLength = 2 * keyBytes + c_verifierBytes;
    if (!DeriveKeys(password, salt, saltBytes, keys, keysLength, WorkGroup::GetInstance()))
        return false;
    if (CRYPTO_memcmp(keys + 2 * keyBytes, verifier, c_verifierBytes) != 0)
        return false;
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (HMAC(EVP_sha1(), keys + keyBytes, static_cast<int>(keyBytes), data, dataLength, digest, &digestLength) ==
            nullptr ||
        digestLength < c_macBytes || CRYPTO_memcmp(digest, mac, c_macBytes) != 0)
        return false;
    if (!DecryptInPlace(cipher, keys, data, dataLength))
        return false;
    OPENSSL_cleanse(keys, sizeof(keys));

    const bool whole = length == entry.size;
    if (entry.method == Method::Stored)
        std::memcpy(out, data, length);
    else if (!Inflate(data, dataLength, out, length, whole))
        return false;
    if (whole && entry.crc != 0)
    {
        uLong crc = crc32(0L, Z_NULL, 0);
        for (size_t done = 0; done < length;)
        {
            const size_t piece = std::min<size_t>(length - done, UINT_MAX);
            crc = crc32(crc, out + done, static_cast<uInt>(piece));
            done += piece;
        }
        if (static_cast<uint32_t>(crc) != entry.crc)
            return false;
    }
    return true;
}
} // namespace ZipAes
} // namespace Plinth
