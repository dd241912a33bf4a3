// Base64 decoding of a large payload, beside OpenSSL's block decoder over the same text.

#include "engine/core/base64.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Input shared by both benchmarks. They use only the size of `out`, for output vectors of their
// own.
struct Payload
{
    std::string text;
    std::vector<unsigned char> out;
};

// The static is built on the first call, before a timing loop starts, so encoding is not measured.
const Payload& MakePayload()
{
    static const Payload s_payload = []
    {
        std::vector<unsigned char> bytes(1 << 20);
        // A fixed xorshift seed gives the same bytes in every run. It must not be zero, because
        // xorshift never leaves zero.
        uint32_t state = 2463534242u;
        for (unsigned char& b : bytes)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            b = static_cast<unsigned char>(state);
        }
        Payload payload;
        payload.text.resize(Plinth::Base64::GetRequiredEncodeBufferSize(bytes.size()));
        Plinth::Base64::Encode(bytes.data(), bytes.size(), payload.text.data(), payload.text.size());
        // Drops the terminator that Encode wrote, so size() counts only encoded characters.
        payload.text.pop_back();
        // OpenSSL writes whole groups of three: 1048576 bytes take 349526 groups, or 1048578
        // bytes, two more than the data.
        payload.out.resize(bytes.size() + 3);
        return payload;
    }();
    return s_payload;
}
} // namespace

static void BM_Base64Decode(benchmark::State& state)
{
    const Payload& payload = MakePayload();
    std::vector<unsigned char> out(payload.out.size());
    for (auto _ : state)
    {
        const long written = Plinth::Base64::Decode(payload.text.c_str(), out.data(), out.size());
        if (written != 1 << 20)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.text.size()));
}
BENCHMARK(BM_Base64Decode);

static void BM_Base64DecodeOpenSSL(benchmark::State& state)
{
    const Payload& payload = MakePayload();
    std::vector<unsigned char> out(payload.out.size());
    for (auto _ : state)
    {
        const int written = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(payload.text.data()),
                                            int(payload.text.size()));
        // EVP_DecodeBlock counts the zero bytes that padding stands for, so the result is checked
        // as a lower bound.
        if (written < (1 << 20))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput is measured in encoded characters read, not in bytes produced.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.text.size()));
}
BENCHMARK(BM_Base64DecodeOpenSSL);
