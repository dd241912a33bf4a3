// A signed static-data file of 200 KB of JSON text loaded as a first load (signature checked with
// RSA, then decrypted, inflated, hashed and parsed) and as a second load of the same bytes, which
// the verified-signature list spares the RSA operation.

#include "online/client/client.h"
#include "online/client/crypto/rsa.h"
#include "online/client/files/json_file.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

constexpr int c_distinctFiles = 48;

struct Fixture
{
    OnlineData::KeyPair m_pair;
    std::unique_ptr<Aerie::RsaPublicKey> m_key;
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    Aerie::StrongPtr<Aerie::Client> m_client;
    size_t m_textSize = 0;

    Fixture()
    {
        std::string error;
        if (!OnlineData::GenerateKeyPair(1024, 65537, m_pair, error))
            std::abort();
        std::vector<uint8_t> modulus;
        std::vector<uint8_t> exponent;
        for (size_t i = 0; i + 1 < m_pair.m_modulusHex.size(); i += 2)
            modulus.push_back(static_cast<uint8_t>(std::stoi(m_pair.m_modulusHex.substr(i, 2), nullptr, 16)));
        for (size_t i = 0; i + 1 < m_pair.m_exponentHex.size(); i += 2)
            exponent.push_back(static_cast<uint8_t>(std::stoi(m_pair.m_exponentHex.substr(i, 2), nullptr, 16)));
        m_key = std::make_unique<Aerie::RsaPublicKey>(modulus.data(), static_cast<uint32_t>(modulus.size()),
                                                      exponent.data(), static_cast<uint32_t>(exponent.size()));
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "bench");

        // A catalogue-shaped document: items with ids, names, prices and flags.
        std::mt19937 engine(7);
        auto random = [&engine] { return static_cast<unsigned>(engine()); };
        for (int n = 0; n < c_distinctFiles; ++n)
        {
            std::string text = "{\"version\":\"" + std::to_string(n) + "\",\"items\":[";
            for (int i = 0; text.size() < 200 * 1024; ++i)
            {
                char item[256];
                std::snprintf(item, sizeof item,
                              "%s{\"id\":\"item_%05d\",\"name\":\"Item %u\",\"price\":%u,\"weight\":%.3f,"
                              "\"tags\":[\"t%u\",\"t%u\"],\"rare\":%s}",
                              i == 0 ? "" : ",", i, random() % 100000, random() % 5000,
                              static_cast<double>(random() % 100000) / 1000.0, random() % 50, random() % 50,
                              random() % 2 ? "true" : "false");
                text += item;
            }
            text += "]}";
            m_textSize = text.size();
            std::string file;
            std::string signature;
            if (!OnlineData::Pack(text, m_pair.m_privatePem, OnlineData::DefaultWireKeys(), file, signature, error))
                std::abort();
            const std::string path = "save/static" + std::to_string(n) + ".json";
            m_platform->Files()[path] = file;
            m_platform->Files()[path + ".sig"] = signature;
        }
    }
};

Fixture& GetFixture()
{
    static Fixture s_fixture;
    return s_fixture;
}

void FirstLoad(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    int n = 0;
    for (auto _ : state)
    {
        Aerie::SignedJsonFile file(fixture.m_client.Get(), ("save/static" + std::to_string(n++) + ".json").c_str(),
                                   fixture.m_key.get());
        if (!file.Load())
            state.SkipWithError("load failed");
    }
    state.counters["text_bytes"] = static_cast<double>(fixture.m_textSize);
}
// Each file's bytes are new to the verified list exactly once, so the run is never repeated.
BENCHMARK(FirstLoad)->Iterations(c_distinctFiles)->Repetitions(1)->Unit(benchmark::kMillisecond);

void SecondLoad(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    {
        Aerie::SignedJsonFile warm(fixture.m_client.Get(), "save/static0.json", fixture.m_key.get());
        warm.Load();
    }
    for (auto _ : state)
    {
        Aerie::SignedJsonFile file(fixture.m_client.Get(), "save/static0.json", fixture.m_key.get());
        if (!file.Load())
            state.SkipWithError("load failed");
    }
}
BENCHMARK(SecondLoad)->Unit(benchmark::kMillisecond);

} // namespace
