// Our AES-128-CBC and RSA-1024 public operation beside OpenSSL on the same data.
//
// OpenSSL picks its AES code path when libcrypto initialises, from the CPU flags or the
// OPENSSL_ia32cap environment variable, so the comparison is two runs of this program:
//
//   build/engine/core/plinth_core_security_bench                     # OpenSSL with its defaults (AES-NI)
//   OPENSSL_ia32cap="~0x200000200000000" build/engine/core/plinth_core_security_bench
//                                                                    # AES-NI and PCLMULQDQ off: software
//
// The OpenSSL rows carry the variable's value as their label, so a pasted result says which run it was.
// Targets: our CBC throughput at least half of OpenSSL's software path; our verify within 3x of OpenSSL's.

#include "engine/core/aes.h"
#include "engine/core/rsa.h"
#include "engine/core/security_sha.h"

#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

// 1024 whole blocks, so our encryptor has nothing to pad and OpenSSL can run with padding off.
constexpr size_t c_aesBytes = 16 * 1024;

// One input shared by the four AES benchmarks, so that their rows compare the same work.
struct AesData
{
    AesData() : plain(c_aesBytes), cipher(c_aesBytes)
    {
        // The generator's sequence for a given seed is set by the C++ standard, so separate runs
        // of the program measure the same bytes.
        std::mt19937 random(1);
        for (unsigned char& b : plain)
        {
            b = static_cast<unsigned char>(random());
        }
        for (int i = 0; i < 16; ++i)
        {
            key[i] = static_cast<unsigned char>(random());
            iv[i] = static_cast<unsigned char>(random());
        }
        AESLib::_AesCtx_ ctx;
        AESLib::AesSetKey(&ctx, 1, key, iv);
        // The ciphertext comes from our encryptor, so the OpenSSL decryption benchmark, which
        // compares its output with plain, also cross-checks it.
        AESLib::AesEncryptCBC(&ctx, cipher.data(), plain.data(), c_aesBytes);
    }
    std::vector<unsigned char> plain;
    std::vector<unsigned char> cipher;
    unsigned char key[16];
    unsigned char iv[16];
};

// Built on first use. The benchmarks call this before their timed loop, so building the data is
// not measured.
const AesData& Aes()
{
    static const AesData s_data;
    return s_data;
}

std::string OpenSslLabel()
{
    // getenv returns null when the variable is not set, and a null pointer must not be appended to
    // a string.
    const char* cap = std::getenv("OPENSSL_ia32cap");
    return std::string("OPENSSL_ia32cap=") + (cap != nullptr ? cap : "(default)");
}

void BM_Aes128CbcEncrypt_Plinth(benchmark::State& state)
{
    const AesData& data = Aes();
    std::vector<unsigned char> out(c_aesBytes);
    AESLib::_AesCtx_ ctx;
    for (auto _ : state)
    {
        // Key setup is timed here as it is in the OpenSSL row. It also restores the IV, so each
        // iteration produces the same ciphertext.
        AESLib::AesSetKey(&ctx, 1, data.key, data.iv);
        AESLib::AesEncryptCBC(&ctx, out.data(), data.plain.data(), c_aesBytes);
        // Keeps the compiler from dropping work whose result is not otherwise read.
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c_aesBytes));
}
BENCHMARK(BM_Aes128CbcEncrypt_Plinth);

void BM_Aes128CbcEncrypt_OpenSSL(benchmark::State& state)
{
    const AesData& data = Aes();
    std::vector<unsigned char> out(c_aesBytes + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state)
    {
        int written = 0;
        // Repeated in each iteration to restart from the IV; the padding setting follows because
        // it belongs to the operation being set up.
        EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, data.key, data.iv);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        // No final call is needed: with padding off and whole blocks, this already writes the full
        // 16384 bytes.
        EVP_EncryptUpdate(ctx, out.data(), &written, data.plain.data(), static_cast<int>(c_aesBytes));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c_aesBytes));
    state.SetLabel(OpenSslLabel());
}
BENCHMARK(BM_Aes128CbcEncrypt_OpenSSL);

void BM_Aes128CbcDecrypt_Plinth(benchmark::State& state)
{
    const AesData& data = Aes();
    std::vector<unsigned char> out(c_aesBytes);
    AESLib::_AesCtx_ ctx;
    for (auto _ : state)
    {
        AESLib::AesSetKey(&ctx, 1, data.key, data.iv);
        AESLib::AesDecryptCBC(&ctx, out.data(), data.cipher.data(), c_aesBytes);
        benchmark::DoNotOptimize(out.data());
    }
    // Compared once, outside the timed loop, so it checks the output of the last iteration. A
    // mismatch marks the row as failed instead of reporting a speed for wrong output.
    if (out != data.plain)
    {
        state.SkipWithError("decryption mismatch");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c_aesBytes));
}
BENCHMARK(BM_Aes128CbcDecrypt_Plinth);

void BM_Aes128CbcDecrypt_OpenSSL(benchmark::State& state)
{
    const AesData& data = Aes();
    std::vector<unsigned char> out(c_aesBytes + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state)
    {
        int written = 0;
        EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, data.key, data.iv);
        // With padding on, the update call would hold back the last block for the final call, and
        // the comparison after the loop would miss 16 bytes.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_DecryptUpdate(ctx, out.data(), &written, data.cipher.data(), static_cast<int>(c_aesBytes));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    // out is one block longer than plain, so the vectors cannot be compared whole as in the
    // benchmark of our own code.
    if (std::memcmp(out.data(), data.plain.data(), c_aesBytes) != 0)
    {
        state.SkipWithError("decryption mismatch");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c_aesBytes));
    state.SetLabel(OpenSslLabel());
}
BENCHMARK(BM_Aes128CbcDecrypt_OpenSSL);

// One 1024-bit key and a PKCS#1 v1.5 signature over the SHA-512 of some data, as the remote
// configuration receives them.
struct RsaData
{
    // The order matters: the public numbers are read from the key, the digest is taken from the
    // data, and the signature needs both key and digest.
    RsaData()
    {
        key = EVP_RSA_gen(1024);
        BIGNUM* n = nullptr;
        BIGNUM* e = nullptr;
        // Given a null BIGNUM pointer, OpenSSL allocates the number, and the caller frees it.
        EVP_PKEY_get_bn_param(key, "n", &n);
        EVP_PKEY_get_bn_param(key, "e", &e);
        // Pads with zeros on the left: a 1024-bit modulus takes 128 bytes, so the 129-byte field
        // starts with a zero. The engine reads it as the same number.
        BN_bn2binpad(n, modulus, sizeof(modulus));
        BN_bn2binpad(e, exponent, sizeof(exponent));
        BN_free(n);
        BN_free(e);

        std::vector<unsigned char> data(4096, 0x3c);
        Plinth::Security::SHA512::GetHash(data.data(), static_cast<unsigned>(data.size()), digest);
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
        EVP_PKEY_sign_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
        // EVP_PKEY_sign takes a finished digest. Naming the hash makes OpenSSL put the SHA-512
        // identifier in front of it inside the padded block.
        EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha512());
        // Goes in as the room available and comes back as the bytes written.
        size_t length = sizeof(signature);
        EVP_PKEY_sign(ctx, signature, &length, digest, sizeof(digest));
        EVP_PKEY_CTX_free(ctx);
    }
    EVP_PKEY* key = nullptr;
    unsigned char modulus[129];
    unsigned char exponent[3];
    unsigned char digest[64];
    unsigned char signature[128];
};

const RsaData& Rsa()
{
    static const RsaData s_data;
    return s_data;
}

// Our check: the public operation, then bytes 63..126 against the digest.
void BM_Rsa1024Verify_Plinth(benchmark::State& state)
{
    const RsaData& data = Rsa();
    // Built outside the loop, so preparing the Montgomery constants is not part of the measured
    // time.
    const Plinth::Security::RSA rsa(data.modulus, sizeof(data.modulus), data.exponent, sizeof(data.exponent));
    unsigned char block[128];
    bool verified = true;
    for (auto _ : state)
    {
        const unsigned written = rsa.Crypt(data.signature, 128, block, 128);
        // The padded block has 128 bytes and starts with a zero, which Crypt does not write,
        // leaving 127. The digest is the last 64 of them, so it starts at 127 - 64 = 63.
        verified &= written == 127 && std::memcmp(block + 63, data.digest, 64) == 0;
        benchmark::DoNotOptimize(block);
    }
    if (!verified)
    {
        state.SkipWithError("signature did not verify");
    }
}
BENCHMARK(BM_Rsa1024Verify_Plinth)->Unit(benchmark::kMicrosecond);

// The stepped form as the resolvers use it: Begin, 500-microsecond slices, End.
void BM_Rsa1024VerifySliced_Plinth(benchmark::State& state)
{
    const RsaData& data = Rsa();
    const Plinth::Security::RSA rsa(data.modulus, sizeof(data.modulus), data.exponent, sizeof(data.exponent));
    unsigned char block[128];
    bool verified = true;
    for (auto _ : state)
    {
        Plinth::Security::RSAState* computation = rsa.Begin(data.signature, 128);
        // False means the slice is used up. A frame loop would return to other work here, while
        // the benchmark asks again at once.
        while (!rsa.Crypt(computation, 500))
        {
        }
        // End also frees the state, so each Begin needs exactly one End. That allocation is part
        // of the time measured.
        const unsigned written = rsa.End(computation, block, 128);
        verified &= written == 127 && std::memcmp(block + 63, data.digest, 64) == 0;
        benchmark::DoNotOptimize(block);
    }
    if (!verified)
    {
        state.SkipWithError("signature did not verify");
    }
}
BENCHMARK(BM_Rsa1024VerifySliced_Plinth)->Unit(benchmark::kMicrosecond);

void BM_Rsa1024Verify_OpenSSL(benchmark::State& state)
{
    const RsaData& data = Rsa();
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(data.key, nullptr);
    // The padding and hash settings apply to the operation started here, so they come after it.
    // All of this setup stays outside the timed loop.
    EVP_PKEY_verify_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha512());
    bool verified = true;
    for (auto _ : state)
    {
        // Success is exactly 1; failures are 0 or negative, and a negative number would pass as
        // true without the comparison.
        verified &= EVP_PKEY_verify(ctx, data.signature, 128, data.digest, 64) == 1;
    }
    EVP_PKEY_CTX_free(ctx);
    if (!verified)
    {
        state.SkipWithError("signature did not verify");
    }
    state.SetLabel(OpenSslLabel());
}
BENCHMARK(BM_Rsa1024Verify_OpenSSL)->Unit(benchmark::kMicrosecond);

} // namespace
