// The support upload runs on the main thread when a player asks for help: with 30 open files of
// about 10 KB each it must stay under 30 ms of CPU (the "target_ms" counter), so the help screen
// does not stall. Each iteration builds the document, strips the secrets, serialises, compresses
// at level 9, encrypts and hashes, as the real upload does.

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{

void Quiet(const char*) {}

// About 10 KB of JSON: a player's file of records with a few nested secrets among them.
void Fill(Aerie::IValue& data, int file)
{
    Aerie::IValue& records = data["records"];
    for (int i = 0; i < 120; ++i)
    {
        Aerie::JsonValue record;
        record["id"] = ("item-" + std::to_string(file) + "-" + std::to_string(i)).c_str();
        record["count"] = i * 7 + file;
        record["note"] = "a short note of the kind the game keeps";
        if (i % 20 == 0)
            record["token"] = "third-party-token";
        records.PushBack(record);
    }
}

void UploadSupportData(benchmark::State& state)
{
    Aerie::SetLogHook(&Quiet);
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    Aerie::ClientSettings settings;
    settings.m_gameFamily = "bench";
    settings.m_universe = "https://service.example/aerie/";
    settings.m_buildId = "bench-build";
    Aerie::StrongPtr<Aerie::Client> client = Aerie::StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, platform.Get()));
    client->SetLibraryEventHandler([](const char*, Aerie::IValue&) {});
    client->Initialise();
    Aerie::ConfigureSupportUpload("https://support.example/upload", std::string(64, '5').c_str());
    std::vector<Aerie::StrongPtr<Aerie::EncryptedJsonFile>> files;
    size_t bytes = 0;
    for (int i = 0; i < 30; ++i)
    {
        files.push_back(client->CreateJsonFile(("save/bench-" + std::to_string(i) + ".json").c_str()));
        Fill(files.back()->GetData(), i);
        Aerie::StrongPtr<Aerie::IString> text = Aerie::StrongPtr<Aerie::IString>::Adopt(files.back()->GetData().ToString());
        bytes += text->GetLength();
    }
    for (auto _ : state)
    {
        Aerie::StrongPtr<Aerie::String> hash = Aerie::StrongPtr<Aerie::String>::Adopt(client->UploadSupportData());
        benchmark::DoNotOptimize(hash.Get());
        state.PauseTiming();
        platform->LastRequest()->Answer(200, "");
        client->Update();
        state.ResumeTiming();
    }
    state.counters["file_kb"] = static_cast<double>(bytes) / 30.0 / 1024.0;
    state.counters["target_ms"] = 30.0;
    Aerie::ConfigureSupportUpload("", "");
    Aerie::SetLogHook(nullptr);
}
BENCHMARK(UploadSupportData)->Unit(benchmark::kMillisecond);

} // namespace
