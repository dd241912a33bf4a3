// Feeds the bytes as "IncrementalDownloadManager.json" (encrypted as the client keeps it) beside
// chunk files of every length that matters, then runs a 1048577-byte transfer against answers that
// are always right. Nothing may crash, and a transfer that reports success must have written exactly
// the served bytes: an entry that does not fit the plan is rebuilt, never trusted.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/downloads/incremental_download_manager.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/state/error.h"
#include "tools/online_data_tool/online_data_tool.h"

namespace
{

constexpr uint32_t c_size = 2 * 524288 + 1;
constexpr const char* c_url = "http://127.0.0.1/big.zip";
constexpr const char* c_destination = "save/ota/big.zip";

int64_t g_now = 1700000000;
int64_t Clock(void*)
{
    return g_now;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string content = [] {
        std::string bytes(c_size, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7 + (i >> 11));
        return bytes;
    }();
    Aerie::SetDeviceClock(&Clock, nullptr);
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    const std::string document = R"({"data":{")" + std::string(c_url) + "-" + c_destination + R"(":)" +
                                 std::string(reinterpret_cast<const char*>(data), size) + "}}";
    platform->Files()["save/IncrementalDownloadManager.json"] =
        OnlineData::Encrypt(document, OnlineData::DefaultFileKeys());
    // Chunk files already there: one downloaded, one reserved, one of a wrong length.
    platform->Files()[std::string(c_destination) + "_c0"] = content.substr(0, 524288);
    platform->Files()[std::string(c_destination) + "_c1"] = std::string(524289, '\0');
    platform->Files()[std::string(c_destination) + "_c2"] = std::string(5, '\0');
    platform->Files()[c_destination] = std::string(524289, '\0');
    Aerie::StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "fuzz");
    bool done = false;
    bool success = false;
    client->GetIncrementalDownloadManager()->StartDownload(
        c_url, 0, {}, c_destination, true, {},
        [&](const char*, const char*, Aerie::Error* error, const Aerie::DownloadStatistics*) {
            done = true;
            success = error == nullptr;
        });
    for (int frame = 0; frame < 200 && !done; ++frame)
    {
        client->Update();
        for (Aerie::Testing::ScriptedRequest* request : platform->Requests())
        {
            if (!request->WasSent() || request->GetStatus() != Aerie::WEBREQUESTSTATUS_SENT)
                continue;
            if (request->GetMode() == Aerie::WEBREQUESTMODE_HEAD)
            {
                request->Answer(200, "", {{"Content-Length", std::to_string(c_size)}});
                continue;
            }
            unsigned first = 0;
            unsigned last = 0;
            for (const auto& [name, value] : request->GetRequestHeaders())
                if (name == "Range")
                    std::sscanf(value.c_str(), "bytes=%u-%u", &first, &last);
            if (last >= c_size || last < first)
                std::abort();
            request->Answer(206, content.substr(first, last - first + 1),
                            {{"Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                   std::to_string(c_size)}});
        }
        ++g_now;
    }
    // The one chunk of a wrong length on disk cannot be taken, so every fitting run asks and ends.
    if (!done || (success && platform->Files()[c_destination] != content))
        std::abort();
    client = nullptr;
    Aerie::SetDeviceClock(nullptr, nullptr);
    return 0;
}
