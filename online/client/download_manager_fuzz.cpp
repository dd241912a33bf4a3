// Feeds "DownloadManager.json" to the download manager's Load on the in-memory platform, then asks
// for every URL it recorded: a stored path that exists is answered at once, any other becomes a
// download. Nothing may crash, and a request answered from the table must name a stored file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/client.h"
#include "online/client/download_manager.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "tools/online_data_tool/online_data_tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    platform->Files()["save/DownloadManager.json"] =
        OnlineData::Encrypt(std::string(reinterpret_cast<const char*>(data), size), OnlineData::DefaultFileKeys());
    platform->Files()["save/ota/a.png"] = "a";
    Aerie::StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "fuzz");
    Aerie::DownloadManager& manager = *client->GetDownloadManager();
    manager.Load();
    for (const char* url : {"http://127.0.0.1/a.png", "http://127.0.0.1/b.png", "", "/", "a"})
    {
        manager.Download(
            url,
            [&platform](bool success, const char* path) {
                if (success && (path == nullptr || platform->Files().count(path) == 0))
                    std::abort();
            },
            nullptr, false, true);
    }
    client->Update();
    manager.Save();
    return 0;
}
