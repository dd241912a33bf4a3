// The client's own cipher, RSA operation and digests side by side with OpenSSL, libmd and zlib on
// the same bytes. OpenSSL's AES runs on its software path (AES-NI masked), the fair comparison for a
// table-driven cipher.

#include "online/client/crypto/cipher.h"
#include "online/client/crypto/digest.h"
#include "online/client/crypto/rsa.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <sys/types.h>

#include <sha1.h>
#include <sha2.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

constexpr size_t c_cipherBytes = 1u << 20;
constexpr size_t c_digestBytes = 512u << 10;

std::vector<uint8_t> Bytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 131 + 7);
    return bytes;
}

void OursEncrypt(benchmark::State& state)
{
    const std::vector<uint8_t> in = Bytes(c_cipherBytes);
    std::vector<uint8_t> out(c_cipherBytes);
    for (auto _ : state)
    {
        Aerie::GetWireCipher().EncryptBlocks(in.data(), static_cast<uint32_t>(in.size()), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c_cipherBytes));
}
BENCHMARK(OursEncrypt);

void OursDecrypt(benchmark::State& state)
{
    const std::vector<uint8_t> in = Bytes(c_cipherBytes);
    std::vector<uint8_t> out(c_cipherBytes);
    for (auto _ : state)
    {
        Aerie::GetWireCipher().DecryptBlocks(in.data(), static_cast<uint32_t>(in.size()), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c_cipherBytes));
}
BENCHMARK(OursDecrypt);

void OpenSslCbc(benchmark::State& state, bool encrypt)
{
    const std::vector<uint8_t> in = Bytes(c_cipherBytes);
    std::vector<uint8_t> out(c_cipherBytes + 16);
    const unsigned char* key = reinterpret_cast<const unsigned char*>("E4F29A0C7B3D6E15");
    const unsigned char* iv = reinterpret_cast<const unsigned char*>("3F0E6C2B9D4A7E60");
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    for (auto _ : state)
    {
        EVP_CipherInit_ex(context, EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0);
        EVP_CIPHER_CTX_set_padding(context, 0);
        int written = 0;
        EVP_CipherUpdate(context, out.data(), &written, in.data(), static_cast<int>(in.size()));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(context);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c_cipherBytes));
}
BENCHMARK_CAPTURE(OpenSslCbc, Encrypt, true);
BENCHMARK_CAPTURE(OpenSslCbc, Decrypt, false);

struct RsaFixture
{
    EVP_PKEY* m_key = nullptr;
    std::vector<uint8_t> m_modulus;
    std::vector<uint8_t> m_exponent;
    std::vector<uint8_t> m_input;

    explicit RsaFixture(unsigned long exponent)
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_CTX_set_rsa_keygen_bits(context, 1024);
        BIGNUM* e = BN_new();
        BN_set_word(e, exponent);
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context, e);
        BN_free(e);
        EVP_PKEY_keygen(context, &m_key);
        EVP_PKEY_CTX_free(context);
        BIGNUM* n = nullptr;
        BIGNUM* pub = nullptr;
        EVP_PKEY_get_bn_param(m_key, OSSL_PKEY_PARAM_RSA_N, &n);
        EVP_PKEY_get_bn_param(m_key, OSSL_PKEY_PARAM_RSA_E, &pub);
        m_modulus.resize(static_cast<size_t>(BN_num_bytes(n)));
        BN_bn2bin(n, m_modulus.data());
        m_exponent.resize(static_cast<size_t>(BN_num_bytes(pub)));
        BN_bn2bin(pub, m_exponent.data());
        BN_free(n);
        BN_free(pub);
        m_input = m_modulus;
        m_input[0] = static_cast<uint8_t>(m_input[0] - 1);
    }
    ~RsaFixture() { EVP_PKEY_free(m_key); }
};

void OursRsa(benchmark::State& state, unsigned long exponent)
{
    const RsaFixture fixture(exponent);
    const Aerie::RsaPublicKey key(fixture.m_modulus.data(), static_cast<uint32_t>(fixture.m_modulus.size()),
                                  fixture.m_exponent.data(), static_cast<uint32_t>(fixture.m_exponent.size()));
    std::vector<uint8_t> out(128);
    for (auto _ : state)
        benchmark::DoNotOptimize(key.Crypt(fixture.m_input.data(), 128, out.data(), 128));
}
BENCHMARK_CAPTURE(OursRsa, E3, 3ul);
BENCHMARK_CAPTURE(OursRsa, E65537, 65537ul);

void OpenSslRsa(benchmark::State& state, unsigned long exponent)
{
    const RsaFixture fixture(exponent);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(fixture.m_key, nullptr);
    EVP_PKEY_encrypt_init(context);
    EVP_PKEY_CTX_set_rsa_padding(context, RSA_NO_PADDING);
    std::vector<uint8_t> out(128);
    for (auto _ : state)
    {
        size_t length = out.size();
        benchmark::DoNotOptimize(EVP_PKEY_encrypt(context, out.data(), &length, fixture.m_input.data(), 128));
    }
    EVP_PKEY_CTX_free(context);
}
BENCHMARK_CAPTURE(OpenSslRsa, E3, 3ul);
BENCHMARK_CAPTURE(OpenSslRsa, E65537, 65537ul);

void OursSha1(benchmark::State& state)
{
    const std::vector<uint8_t> in = Bytes(c_digestBytes);
    uint8_t out[20];
    Aerie::Sha1 sha;
    for (auto _ : state)
    {
        sha.Init();
        sha.Update(in.data(), static_cast<uint32_t>(in.size()));
        sha.Final(out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c_digestBytes));
}
BENCHMARK(OursSha1);

void LibmdSha1(benchmark::State& state)
{
    const std::vector<uint8_t> in = Bytes(c_digestBytes);
    uint8_t out[20];
    for (auto _ : state)
    {
        SHA1_CTX context;
        SHA1Init(&context);
        SHA1Update(&context, in.data(), in.size());
        SHA1Final(out, &context);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c_digestBytes));
}
BENCHMARK(LibmdSha1);

void OursSha512(benchmark::State& state)
{
    const std::vector<uint8_t> in = Bytes(c_digestBytes);
    uint8_t out[64];
    for (auto _ : state)
    {
        Aerie::Sha512::GetHash(in.data(), static_cast<uint32_t>(in.size()), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c_digestBytes));
}
BENCHMARK(OursSha512);

void LibmdSha512(benchmark::State& state)
{
    const std::vector<uint8_t> in = Bytes(c_digestBytes);
    uint8_t out[64];
    for (auto _ : state)
    {
        SHA2_CTX context;
        SHA512Init(&context);
        SHA512Update(&context, in.data(), in.size());
        SHA512Final(out, &context);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c_digestBytes));
}
BENCHMARK(LibmdSha512);

void OursCrc32(benchmark::State& state)
{
    const std::vector<uint8_t> in = Bytes(c_digestBytes);
    for (auto _ : state)
    {
        Aerie::Crc32 crc;
        crc.Update(in.data(), static_cast<uint32_t>(in.size()));
        benchmark::DoNotOptimize(crc.Value());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c_digestBytes));
}
BENCHMARK(OursCrc32);

void ZlibCrc32(benchmark::State& state)
{
    const std::vector<uint8_t> in = Bytes(c_digestBytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, in.data(), static_cast<uInt>(in.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c_digestBytes));
}
BENCHMARK(ZlibCrc32);

} // namespace

int main(int argc, char** argv)
{
    // OpenSSL reads its processor capabilities when it loads, before main: mask AES-NI (and the
    // carry-less multiply beside it) for the run by starting again with the setting in place.
    if (std::getenv("OPENSSL_ia32cap") == nullptr)
    {
        setenv("OPENSSL_ia32cap", "~0x200000200000000", 1);
        execv("/proc/self/exe", argv);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
