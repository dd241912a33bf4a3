// Applying a new server value to a 50 KB "save" that carries 1 000 local instructions: the copies,
// the replay of the local program and the compare that decides the announcement (the in-memory
// platform: no file is written on this path).

#include <string>

#include <benchmark/benchmark.h>

#include "online/client/client.h"
#include "online/client/cloud/cloud_object.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/json/istring.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/user/user.h"

namespace
{

// About 50 KB of text.
std::string SaveText()
{
    std::string text = R"({"data":{"gameCount":12,"maxDistRan":4000,"stats":{"coins":100,"gems":3},"rounds":[)";
    for (int i = 0; i < 2000; ++i)
        text += (i ? "," : "") + std::to_string(100000 + i);
    text += R"(],"runs":[)";
    for (int i = 0; i < 300; ++i)
        text += (i ? "," : "") + std::string(R"({"distance":)") + std::to_string(1000 + i) +
                R"(,"coins":56,"time":78.5,"medal":"gold"})";
    text += R"(],"strings":{)";
    for (int i = 0; i < 250; ++i)
        text += (i ? "," : "") + std::string(R"("s)") + std::to_string(i) +
                R"(":"a line of text that the game keeps in its save for one of its screens")";
    return text + R"(}},"meta":{"~":0},"crc":1})";
}

void ApplyServerValueOfASaveWithLocalChanges(benchmark::State& state)
{
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform = new Aerie::Testing::ScriptedPlatform();
    Aerie::StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "bench");
    Aerie::JsonValue definitions;
    definitions.Parse(R"({"save":{"initialValue":{}}})");
    client->GetCloudObjectSystem()->ApplyStaticData(definitions);
    Aerie::StrongPtr<Aerie::User> user = client->GetUser("bench");
    user->SetAuthToken("token", "a1", false);
    Aerie::StrongPtr<Aerie::CloudObject> save =
        client->GetCloudObjectSystem()->GetUserObjects(user.Get())->GetUserObject("save");

    const std::string text = SaveText();
    Aerie::JsonValue value;
    value.Parse(text.c_str());
    save->ApplyServerValue(value, Aerie::ChangeSource_Sync);
    // 1 000 instructions: half nested (with their descend and climb), half on direct members.
    for (int i = 0; i < 500; ++i)
    {
        Aerie::StrongPtr<Aerie::IValue> data = Aerie::StrongPtr<Aerie::IValue>::Adopt(save->GetValue());
        save->Atomic(&(*data)["stats"]["coins"], Aerie::CLOUDOPERATION_ADD, 1);
        save->ConditionalSet(&(*data)["maxDistRan"], Aerie::CLOUDCONDITION_GREATER_THAN, 4000 + i);
    }
    uint32_t crc = 2;
    for (auto _ : state)
    {
        value["crc"] = crc++;
        save->ApplyServerValue(value, Aerie::ChangeSource_Sync);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["local"] = static_cast<double>(save->GetFile()->GetData()["local"].Size());
}
BENCHMARK(ApplyServerValueOfASaveWithLocalChanges)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
