// Request encoding and reply decoding of service calls, each timed beside the same chain built from
// zlib, OpenSSL (its software AES path: AES-NI masked, the fair comparison for a table-driven
// cipher) and jsoncpp on the same bytes within one run. "speed" is the reference's time over ours:
// 1.0 means as fast, above 1 faster.

#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"
#include "online/client/transport/envelope.h"

#include <json/json.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

const unsigned char* c_key = reinterpret_cast<const unsigned char*>("E4F29A0C7B3D6E15");
const unsigned char* c_iv = reinterpret_cast<const unsigned char*>("3F0E6C2B9D4A7E60");

// A small deterministic generator, so every run compresses the same text.
struct Noise
{
    uint32_t m_state = 0x2545F491u;
    uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
};

// A game.sync request: the token, then 50 batches of transactions as the user's log keeps them.
std::string SyncRequestText()
{
    static const char* const c_kinds[] = {"marker", "currency", "inventory", "progress", "message", "analytics"};
    Noise noise;
    Aerie::JsonValue params;
    params.PushBack("0123456789abcdef0123456789abcdef");
    Aerie::JsonValue sync;
    Aerie::IValue* batches = sync.GetMember("batches");
    for (int32_t batch = 0; batch < 50; ++batch)
    {
        Aerie::IValue* entry = batches->GetMember(batch);
        *entry->GetMember("batch") = batch + 1000;
        *entry->GetMember("clock") = 1'700'000'000u + noise.Next() % 100000u;
        Aerie::IValue* transactions = entry->GetMember("transactions");
        for (int32_t i = 0; i < 23; ++i)
        {
            Aerie::IValue* transaction = transactions->GetMember(i);
            *transaction->GetMember("type") = c_kinds[noise.Next() % 6];
            *transaction->GetMember("key") = ("item." + std::to_string(noise.Next() % 500)).c_str();
            *transaction->GetMember("value") = static_cast<int32_t>(noise.Next() % 100000);
            *transaction->GetMember("delta") = static_cast<double>(noise.Next() % 1000) / 8.0;
            *transaction->GetMember("section") = ("section-" + std::to_string(noise.Next() % 12)).c_str();
            *transaction->GetMember("note") = ("run " + std::to_string(noise.Next()) + " at stage " +
                                               std::to_string(noise.Next() % 40) + ", grave " +
                                               std::to_string(noise.Next() % 9))
                                                  .c_str();
        }
    }
    *sync.GetMember("staticData") = "5f2c0d9a1b7e4c3d8a6f0e1b2c3d4e5f60718293";
    params.PushBack(sync);
    Aerie::EnvelopeFields fields;
    fields.m_method = "sync";
    fields.m_id = 12;
    fields.m_buildId = "1.4.2-1234";
    fields.m_time = 1'700'000'000u;
    fields.m_params = &params;
    return Aerie::BuildEnvelopeText(fields);
}

// A reply envelope whose JSON text is about `size` bytes.
std::string ReplyText(size_t size)
{
    Noise noise;
    std::string text = R"({"error":null,"result":{"sections":[)";
    bool first = true;
    while (text.size() + 200 < size)
    {
        if (!first)
            text += ',';
        first = false;
        text += R"({"name":"section-)" + std::to_string(noise.Next() % 64) + R"(","time":)" +
                std::to_string(1'700'000'000u + noise.Next() % 100000u) + R"(,"value":{"coins":)" +
                std::to_string(noise.Next() % 100000) + R"(,"level":)" + std::to_string(noise.Next() % 90) +
                R"(,"owned":[)" + std::to_string(noise.Next() % 300) + "," + std::to_string(noise.Next() % 300) +
                R"(],"label":"grave )" + std::to_string(noise.Next()) + R"("}})";
    }
    text += R"(]},"ttl":600})";
    return text;
}

// Our wire body of a reply (the same layout as a request's).
std::string ReplyBody(const std::string& text)
{
    std::string body;
    Aerie::EncodeRequestBody(text.data(), static_cast<uint32_t>(text.size()), body);
    return body;
}

class Reference
{
public:
    Reference() : m_context(EVP_CIPHER_CTX_new()) {}
    ~Reference() { EVP_CIPHER_CTX_free(m_context); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    // compress2 at level 9 after the 8-byte header, zero padding, AES-128-CBC.
    bool Encode(const std::string& text, std::string& body)
    {
        uLongf compressed = compressBound(static_cast<uLong>(text.size()));
        m_buffer.assign((compressed + 8 + 15) & ~uLongf(15), '\0');
        uint8_t* out = reinterpret_cast<uint8_t*>(m_buffer.data());
        if (compress2(out + 8, &compressed, reinterpret_cast<const Bytef*>(text.data()),
                      static_cast<uLong>(text.size()), 9) != Z_OK)
            return false;
        for (int i = 0; i < 4; ++i)
        {
            out[i] = static_cast<uint8_t>(compressed >> (8 * i));
            out[4 + i] = static_cast<uint8_t>(text.size() >> (8 * i));
        }
        const size_t padded = (compressed + 8 + 15) & ~uLongf(15);
        body.resize(padded);
        return Crypt(true, out, padded, reinterpret_cast<uint8_t*>(body.data()));
    }

    bool Decode(const std::string& body, std::string& text)
    {
        m_buffer.resize(body.size());
        uint8_t* plain = reinterpret_cast<uint8_t*>(m_buffer.data());
        if (!Crypt(false, reinterpret_cast<const uint8_t*>(body.data()), body.size(), plain))
            return false;
        uint32_t compressed = 0;
        uint32_t raw = 0;
        for (int i = 0; i < 4; ++i)
        {
            compressed |= static_cast<uint32_t>(plain[i]) << (8 * i);
            raw |= static_cast<uint32_t>(plain[4 + i]) << (8 * i);
        }
        text.resize(raw);
        uLongf length = raw;
        if (uncompress(reinterpret_cast<Bytef*>(text.data()), &length, plain + 8, compressed) != Z_OK)
            return false;
        text.resize(length);
        return true;
    }

private:
    bool Crypt(bool encrypt, const uint8_t* in, size_t length, uint8_t* out)
    {
        EVP_CipherInit_ex(m_context, EVP_aes_128_cbc(), nullptr, c_key, c_iv, encrypt ? 1 : 0);
        EVP_CIPHER_CTX_set_padding(m_context, 0);
        int written = 0;
        return EVP_CipherUpdate(m_context, out, &written, in, static_cast<int>(length)) == 1 &&
               static_cast<size_t>(written) == length;
    }

    EVP_CIPHER_CTX* m_context;
    std::string m_buffer;
};

// Each iteration runs ours on the benchmark's clock and the reference chain beside it, timed
// apart; both are also timed by hand so that "speed" compares like with like.
class SideBySide
{
public:
    SideBySide(benchmark::State& state, size_t bytes) : m_state(state), m_bytes(bytes) {}
    SideBySide(const SideBySide&) = delete;
    SideBySide& operator=(const SideBySide&) = delete;
    ~SideBySide()
    {
        const double iterations = double(std::max<benchmark::IterationCount>(m_state.iterations(), 1));
        const double ownMs = std::chrono::duration<double, std::milli>(m_own).count() / iterations;
        const double referenceMs = std::chrono::duration<double, std::milli>(m_reference).count() / iterations;
        m_state.counters["own_ms"] = ownMs;
        m_state.counters["reference_ms"] = referenceMs;
        m_state.counters["speed"] = ownMs > 0 ? referenceMs / ownMs : 0;
        m_state.counters["json_bytes"] = double(m_bytes);
        m_state.SetBytesProcessed(static_cast<int64_t>(m_state.iterations()) * static_cast<int64_t>(m_bytes));
    }

    template <typename Step>
    void Own(Step&& step)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!step())
            m_state.SkipWithError("our chain failed");
        m_own += std::chrono::steady_clock::now() - start;
    }

    template <typename Step>
    void Reference(Step&& step)
    {
        m_state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!step())
            m_state.SkipWithError("the reference chain failed");
        m_reference += std::chrono::steady_clock::now() - start;
        m_state.ResumeTiming();
    }

private:
    benchmark::State& m_state;
    size_t m_bytes;
    std::chrono::steady_clock::duration m_own{};
    std::chrono::steady_clock::duration m_reference{};
};

// About 150 KB of JSON: ours against compress2 at level 9 and OpenSSL's AES-CBC.
void EncodeSyncRequest(benchmark::State& state)
{
    const std::string text = SyncRequestText();
    Reference reference;
    std::string ours;
    std::string theirs;
    {
        SideBySide side(state, text.size());
        for (auto _ : state)
        {
            side.Own([&] { return Aerie::EncodeRequestBody(text.data(), static_cast<uint32_t>(text.size()), ours); });
            side.Reference([&] { return reference.Encode(text, theirs); });
        }
    }
    if (ours != theirs)
        state.SkipWithError("the two bodies differ");
}
BENCHMARK(EncodeSyncRequest)->Unit(benchmark::kMillisecond);

// A reply decrypted and inflated: ours against OpenSSL's decrypt and uncompress.
void DecodeReply(benchmark::State& state)
{
    const std::string text = ReplyText(static_cast<size_t>(state.range(0)));
    const std::string body = ReplyBody(text);
    Reference reference;
    std::string ours;
    std::string theirs;
    {
        SideBySide side(state, text.size());
        for (auto _ : state)
        {
            side.Own([&] {
                return Aerie::DecodeReplyBody(reinterpret_cast<const uint8_t*>(body.data()),
                                              static_cast<uint32_t>(body.size()), "application/x-aerie", ours);
            });
            side.Reference([&] { return reference.Decode(body, theirs); });
        }
    }
    if (ours != text || theirs != text)
        state.SkipWithError("a decoded text differs");
}
BENCHMARK(DecodeReply)->Arg(100 * 1024)->Unit(benchmark::kMicrosecond);

// The same with the JSON text parsed: ours against the reference chain with jsoncpp. The 10 KB
// row is the reply of an ordinary call, to be read in well under a frame (0.3 ms of CPU).
void DecodeAndParseReply(benchmark::State& state)
{
    const std::string text = ReplyText(static_cast<size_t>(state.range(0)));
    const std::string body = ReplyBody(text);
    Reference reference;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string ours;
    std::string theirs;
    {
        SideBySide side(state, text.size());
        for (auto _ : state)
        {
            side.Own([&] {
                Aerie::JsonValue envelope;
                return Aerie::DecodeReplyBody(reinterpret_cast<const uint8_t*>(body.data()),
                                              static_cast<uint32_t>(body.size()), "application/x-aerie", ours) &&
                       envelope.Parse(ours.c_str()) && envelope.IsObject();
            });
            side.Reference([&] {
                Json::Value root;
                std::string errors;
                return reference.Decode(body, theirs) &&
                       reader->parse(theirs.data(), theirs.data() + theirs.size(), &root, &errors) && root.isObject();
            });
        }
    }
}
BENCHMARK(DecodeAndParseReply)->Arg(100 * 1024)->Arg(10 * 1024)->Unit(benchmark::kMicrosecond);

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
