// The remote configuration's costs on the frame and at start-up: the per-frame step while the
// configuration is fresh (no allocation), the longest slice of the stepped signature check, and the
// load of a 4 KB cached configuration (verification, decryption and parse) when the game starts.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/services/service_configuration.h"
#include "tests/peers/envelope_maker.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

using namespace Plinth;

namespace
{
const char c_key[] = "Bench-Cipher-Key";
const char c_iv[] = "Bench-Cipher-IV!";

// Makes envelopes with a key pair of its own and, on the first call, installs that key and cipher
// in place of the build's, so what it signs also verifies. Each benchmark calls it, so any of them
// can run alone.
Peers::EnvelopeMaker& Maker()
{
    static Peers::EnvelopeMaker s_maker(65537, c_key, c_iv);
    static bool s_installed = false;
    if (!s_installed)
    {
        s_installed = true;
        // Held in locals so the pointers passed below stay valid through the call.
        const Peers::Bytes modulus = s_maker.Modulus();
        const Peers::Bytes exponent = s_maker.Exponent();
        RemoteConfigEnvelope::OverrideRSAKey(modulus.data(), static_cast<unsigned int>(modulus.size()),
                                             exponent.data(), static_cast<unsigned int>(exponent.size()));
        RemoteConfigEnvelope::OverrideCipher(c_key, c_iv);
    }
    return s_maker;
}

// About 4 KB of configuration text.
std::string FourKilobytes()
{
    std::string text = R"({"version": "1.0", "update": 0, "aerie": {"universe": "bench")";
    // The size is tested before an entry of 52 or 53 characters is added, so with the two closing
    // braces the text ends between 4002 and 4054 characters.
    for (int i = 0; text.size() < 4000; ++i)
        text += ", \"key" + std::to_string(i) + "\": \"" + std::string(40, 'a' + i % 26) + "\"";
    return text + "}}";
}

// Nothing here advances this clock, so an expiry set ahead of it is never reached, however long
// the benchmark runs.
long long s_now = 1000;
long long Now()
{
    return s_now;
}

void BM_UpdateWhileFresh(benchmark::State& state)
{
    Maker();
    SetRemoteConfigClock(&Now);
    ServiceConfiguration configuration("bench/Services/", nullptr);
    const Peers::Bytes data = Maker().Encrypt(FourKilobytes());
    const Peers::Bytes signature = Maker().Sign(data);
    // Delivers the configuration as a resolver would, with no request made. It expires at 4600
    // while the clock stays at 1000, so the timed updates all see it as fresh.
    configuration.OnRemoteConfigResolved(REMOTECONFIG_SUCCESS, "bench.example.test.", FourKilobytes().c_str(),
                                         signature.data(), data.data(), static_cast<int>(data.size()),
                                         static_cast<unsigned long long>(s_now + 3600));
    // One update outside the measurement takes any first-time work, so the counter shows the
    // steady state.
    configuration.Update();
    const uint64_t before = Linux::GetHeapAllocationCount();
    for (auto _ : state)
        configuration.Update();
    state.counters["allocations_per_frame"] = static_cast<double>(Linux::GetHeapAllocationCount() - before) /
                                              static_cast<double>(state.iterations());
    // The clock is shared by the whole process; later benchmarks must not inherit the frozen one.
    SetRemoteConfigClock(nullptr);
}
BENCHMARK(BM_UpdateWhileFresh);

// One whole stepped verification per iteration; the counter is the longest single slice.
void BM_SteppedVerificationSlices(benchmark::State& state)
{
    const Peers::Bytes data = Maker().Encrypt(FourKilobytes());
    const Peers::Bytes signature = Maker().Sign(data);
    // Kept across all iterations: this is the worst slice of the whole run, because one long slice
    // is what a frame would feel, while slices_per_check is an average.
    double longest = 0;
    int slices = 0;
    for (auto _ : state)
    {
        RemoteConfigEnvelope::SteppedVerification verification(signature.data(), data.data(),
                                                               static_cast<unsigned int>(data.size()));
        for (;;)
        {
            const auto start = std::chrono::steady_clock::now();
            // The same 500 microsecond budget that SignedPayload::Step uses. The clock is read
            // right around the call, so setup is left out of the slice time.
            const bool done = verification.Step(500);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            longest = ms > longest ? ms : longest;
            ++slices;
            if (done)
                break;
        }
        benchmark::DoNotOptimize(verification.Verified());
    }
    state.counters["longest_slice_ms"] = longest;
    state.counters["slices_per_check"] = static_cast<double>(slices) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SteppedVerificationSlices);

void BM_CachedConfigurationLoad(benchmark::State& state)
{
    Maker();
    // The process id keeps runs going on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("remote-config-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Removes earlier mounts, so the "save" system added below is the only one the cache can be
    // written to and read from.
    FileManager::GetInstance()->ClearSystems();
    auto* save = new FileSystem_Direct();
    save->Initialise(folder.c_str(), false);
    FileManager::GetInstance()->AddSystem(save, StringHash("save", 4), 2);
    const Peers::Bytes data = Maker().Encrypt(FourKilobytes());
    const Peers::Bytes signature = Maker().Sign(data);
    // Written once before the timing starts; the loop measures loading alone. 128 is the signature
    // length of a 1024-bit key.
    ServiceConfiguration::SaveRemoteConfigCache("bench.example.test.", signature.data(), 128, data.data(),
                                                static_cast<unsigned int>(data.size()));
    ServiceConfiguration configuration("bench/Services/", nullptr);
    for (auto _ : state)
    {
        configuration.LoadRemoteConfigCache("bench.example.test.");
        benchmark::DoNotOptimize(configuration.HasRemoteConfig());
    }
    // A load that fails early would give a short, meaningless time, so the run is reported as an
    // error instead.
    if (!configuration.HasRemoteConfig())
        state.SkipWithError("the cached configuration did not verify");
    // Unmounts the folder before it is deleted, so no file system still refers to it.
    FileManager::GetInstance()->ClearSystems();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CachedConfigurationLoad)->Unit(benchmark::kMicrosecond);
} // namespace
