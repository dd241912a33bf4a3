// Start-up with the shipped offline set: 17 kinds, about 300 KB of signed JSON, verified, decoded
// and handed to the client's systems (target under 15 ms of CPU); and the download manager's frame
// with nothing to fetch, which runs every frame (target under 0.2 µs, no allocation).

#include "online/client/client.h"
#include "online/client/core/testing/allocation_counter.h"
#include "online/client/download_manager.h"
#include "online/client/files/json_file.h"
#include "online/client/crypto/rsa.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/static_data.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// Sixteen names for seventeen kinds: OfflineInfo has no source here, because packing with the
// offline flag writes that file itself. Each name also becomes the name of a source file.
const char* const c_kinds[] = {"Catalogue",  "Items",        "Categories",   "Scripts",     "Currencies", "PaymentProviders",
                               "Achievements", "Leaderboards", "Settings",    "ItemGroups",  "CloudObjects",
                               "Challenges", "Actions",      "ObjectSets",   "System",      "OtaPackages"};

// Filled as a side effect of OfflineFiles, with the plain JSON before packing; the offline info's
// text is not counted.
size_t s_jsonBytes = 0;

// The offline set's files by name: 16 sources of about 19 KB of JSON each and the offline info.
const std::map<std::string, std::string>& OfflineFiles()
{
    static std::map<std::string, std::string> s_files;
    // The set is built once per process. The benchmark library may call a benchmark function
    // several times, and later calls must get the same files, signed with the key the client was
    // given.
    if (!s_files.empty())
        return s_files;
    OnlineData::KeyPair pair;
    std::string error;
    // The public key has to be configured before the first client starts, otherwise the signatures
    // made below would not match. Without a key pair there is nothing to measure, so the process
    // ends.
    if (!OnlineData::GenerateKeyPair(1024, 65537, pair, error) ||
        !Aerie::ConfigureStaticDataPublicKey(pair.m_modulusHex.c_str(), pair.m_exponentHex.c_str()))
        std::abort();
    const fs::path root = fs::temp_directory_path() / ("static-data-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "src");
    for (const char* kind : c_kinds)
    {
        const std::string name = kind;
        // These kinds hold an object of named entries under "data", the rest an array. The flag
        // picks both the brackets and whether an entry gets a key.
        const bool object = name == "Actions" || name == "ObjectSets" || name == "CloudObjects" ||
                            name == "Settings" || name == "System" || name == "OtaPackages" ||
                            name == "Catalogue" || name == "Scripts";
        std::ostringstream text;
        text << "{\"data\":" << (object ? "{" : "[");
        for (int i = 0; i < 110; ++i)
        {
            if (i > 0)
                text << ",";
            if (object)
                text << "\"" << name << i << "\":";
            // For Items and i = 8 this writes referenceId "Items.8", category "c1" (8 % 7) and a
            // quantity of 8, so entries differ while categories repeat.
            text << "{\"referenceId\":\"" << name << "." << i << "\",\"itemName\":\"A name for entry " << i
                 << "\",\"category\":\"c" << i % 7 << "\",\"itemMaxQty\":" << i << ",\"itemTags\":[\"a\",\"b\"],"
                 << "\"instances\":[\"x\",\"y\"],\"currencyInitialGiftAmount\":" << i << "}";
        }
        text << (object ? "}" : "]") << "}";
        s_jsonBytes += text.str().size();
        // The temporary stream closes at the end of the statement, so the source is complete on
        // disk before PackSet reads it.
        std::ofstream(root / "src" / (name + ".json")) << text.str();
    }
    OnlineData::PackedSet set;
    if (!OnlineData::PackSet((root / "src").string(), (root / "out").string(), "1", pair.m_privatePem,
                             OnlineData::DefaultWireKeys(), true, set, error))
        std::abort();
    // Data files and their ".sig" companions both go into the map, under the bare names the
    // platform will be asked for.
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "out"))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        s_files[entry.path().filename().string()] = bytes.str();
    }
    fs::remove_all(root);
    return s_files;
}

// Initialise loads the static data, so the returned client has already been through the whole
// start-up. Adopt takes over the reference that CreateClient hands out instead of adding one.
Aerie::StrongPtr<Aerie::Client> StartClient(Aerie::Testing::ScriptedPlatform* platform)
{
    Aerie::ClientSettings settings;
    settings.m_gameFamily = "bench";
    settings.m_staticDataVersion = "1";
    Aerie::StrongPtr<Aerie::Client> client =
        Aerie::StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, platform));
    client->Initialise();
    return client;
}

void StartUpWithTheOfflineSet(benchmark::State& state)
{
    const std::map<std::string, std::string>& files = OfflineFiles();
    size_t bytes = 0;
    for (const auto& [name, content] : files)
        bytes += content.size();
    // The first start-up in a process checks every signature; later ones find them verified.
    double firstMs = 0;
    {
        Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform);
        for (const auto& [name, content] : files)
            platform->Files()[name] = content;
        // std::clock counts the process's CPU time, not elapsed time, which is what the target is
        // stated in.
        const std::clock_t start = std::clock();
        Aerie::StrongPtr<Aerie::Client> client = StartClient(platform.Get());
        firstMs = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        std::string hash;
        client->GetStaticData()->ComputeHash(hash);
        // A set that failed to load would make start-up look fast, so a missing file marks the run
        // as an error.
        if (client->GetStaticData()->GetFile(Aerie::STATICDATAKIND_OTA_PACKAGES) == nullptr)
            state.SkipWithError("the offline set did not load");
    }
    for (auto _ : state)
    {
        // Filling the in-memory platform is preparation and stays outside the measured time.
        state.PauseTiming();
        Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform);
        for (const auto& [name, content] : files)
            platform->Files()[name] = content;
        state.ResumeTiming();
        Aerie::StrongPtr<Aerie::Client> client = StartClient(platform.Get());
        benchmark::DoNotOptimize(client.Get());
        state.PauseTiming();
        // The client is released before the platform it was given as a plain pointer, and neither
        // release is timed. The timer then runs again, as the next turn's PauseTiming expects.
        client = nullptr;
        platform = nullptr;
        state.ResumeTiming();
    }
    state.counters["first_start_ms"] = firstMs;
    state.counters["stored_kb"] = static_cast<double>(bytes) / 1024.0;
    state.counters["json_kb"] = static_cast<double>(s_jsonBytes) / 1024.0;
    // Two files per kind, data and signature: 34 entries give 17.
    state.counters["kinds"] = static_cast<double>(files.size() / 2);
}
BENCHMARK(StartUpWithTheOfflineSet)->Unit(benchmark::kMillisecond);

void DownloadManagerIdleFrame(benchmark::State& state)
{
    // No files are installed, so start-up ends with an empty set and the manager has no downloads
    // queued.
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform);
    Aerie::StrongPtr<Aerie::Client> client = StartClient(platform.Get());
    Aerie::DownloadManager& manager = *client->GetDownloadManager();
    // Read after start-up, so that only allocations made by the frames count. The counter reported
    // below is the total over the whole run, not per frame.
    const long long before = Aerie::Testing::AllocationCount();
    for (auto _ : state)
        manager.Update();
    state.counters["allocations"] = static_cast<double>(Aerie::Testing::AllocationCount() - before);
}
BENCHMARK(DownloadManagerIdleFrame);

} // namespace
