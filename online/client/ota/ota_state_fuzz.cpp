// Feeds the bytes as the data of "OTAState.json" (encrypted as the client keeps it), with two
// packages in the registry and a trusted definition on disk, then runs frames and saves. Nothing may
// crash, no file may be named outside the storage folder, and a second client must read the saved
// file as well.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/files/json_file.h"
#include "online/client/json/json_value.h"
#include "online/client/ota/ota_test_files.h"
#include "online/client/ota/package_registry.h"
#include "online/client/ota/package_system_manager.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "tools/online_data_tool/online_data_tool.h"

namespace
{

const std::string c_hash1 = "0123456789abcdef0123456789abcdef01234567";
const std::string c_hash2 = "89abcdef0123456789abcdef0123456789abcdef";
const std::string c_definition = R"({"add":{"a.txt":"00"}})";

int64_t g_now = 1700000000;
int64_t Clock(void*)
{
    return g_now;
}

std::string Config()
{
    return Aerie::Testing::TwoPackageConfig(c_definition, c_hash1, c_hash2);
}

void Check(Aerie::Testing::ScriptedPlatform& platform)
{
    for (const auto& [path, bytes] : platform.Files())
        if (!Aerie::IsContainedPath(path.c_str()))
            std::abort();
}

void Run(Aerie::Testing::ScriptedPlatform& platform)
{
    Aerie::StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(&platform, "fuzz");
    Aerie::JsonValue config;
    if (!config.Parse(Config().c_str()))
        std::abort();
    client->GetPackageSystemManager()->GetPackageRegistry()->ApplyConfig(config);
    Aerie::PackageSystemManager& manager = *client->GetPackageSystemManager()->GetManager();
    for (int frame = 0; frame < 5; ++frame)
    {
        client->Update();
        g_now += 30;
    }
    manager.MountPackages();
    manager.SaveState();
    Check(platform);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Aerie::SetDeviceClock(&Clock, nullptr);
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    platform->SetConnectivity(0);
    const std::string document = R"({"data":)" + std::string(reinterpret_cast<const char*>(data), size) + "}";
    platform->Files()["save/OTAState.json"] = OnlineData::Encrypt(document, OnlineData::DefaultFileKeys());
    for (const std::string& hash : {c_hash1, c_hash2})
    {
        platform->Files()["save/Game/fuzz/OTA/levels_def_" + hash + ".json"] = c_definition;
        platform->Files()["save/Game/fuzz/OTA/music_def_" + hash + ".json"] = c_definition;
    }
    Run(*platform);
    // What was saved reads again.
    Run(*platform);
    Aerie::SetDeviceClock(nullptr, nullptr);
    return 0;
}
