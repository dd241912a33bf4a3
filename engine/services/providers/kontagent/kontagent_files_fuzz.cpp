// Feeds any bytes to the readers of the Kontagent files, on a memory file system: the input is
// split at "\n--\n" into the queue header, chunks 0, 1 and 2, the legacy queue file, the stored
// events, the state file and a parameter text. The queue is loaded and drained, the legacy file
// converted, the stored events and the state parsed, and the parameters decoded and encoded again.
// Nothing may crash, run away or allocate past what the files hold, and a decoded parameter text
// must read back the same.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/services/providers/kontagent/analytics_queue.h"
#include "engine/services/providers/kontagent/analytics_service_kontagent.h"
#include "engine/services/providers/kontagent/kontagent_api.h"
#include "engine/services/service_manager.h"

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Plinth;
    static const char* const c_names[] = {"kontagent/queueInfo.dat",
                                          "kontagent/queue/chunk_0.dat",
                                          "kontagent/queue/chunk_1.dat",
                                          "kontagent/queue/chunk_2.dat",
                                          "kontagent.dat",
                                          "kontagent-precompiled.dat",
                                          "kontagent/state.dat",
                                          nullptr};
    constexpr unsigned int c_mount = 0x73617665u;
    FileManager::GetInstance()->ClearSystems();
    auto* files = new FileSystem_BasicMemFS();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pieces;
    size_t start = 0;
    for (const char* name : c_names)
    {
        if (start > input.size())
            break;
        size_t end = input.find("\n--\n", start);
        if (end == std::string::npos)
            end = input.size();
        pieces.push_back(input.substr(start, end - start));
        if (name != nullptr)
            if (void* buffer = files->CreateFile(name, static_cast<int>(pieces.back().size())))
                std::memcpy(buffer, pieces.back().data(), pieces.back().size());
        start = end + 4;
    }
    FileManager::GetInstance()->AddSystem(files, c_mount, 5);
    ServiceManager::GetInstance()->SetStorageMount(c_mount);

    {
        AnalyticsQueue queue("kontagent");
        // A drain touches at most the calls of three chunk files and the steps between them.
        for (int step = 0; step < 200000; ++step)
        {
            AnalyticsCall* call = queue.Dequeue();
            if (call != nullptr)
            {
                call->BuildCallURL();
                queue.RemoveCall(call);
            }
            else if (queue.GetQueueInfo().m_readChunk == 0 && queue.GetQueueInfo().m_writeChunk == 0)
                break;
            if (step % 64 == 0)
                queue.Update(0.0f);
        }
    }
    {
        KontagentAPI api(nullptr);
        api.Update(0.0f);
    }
    if (pieces.size() > 5)
    {
        Json::Value events;
        AnalyticsService_Kontagent::ParseStoredEvents(pieces[5], events);
        for (const Json::Value& event : events)
            if (!event.isObject())
                __builtin_trap();
    }
    if (pieces.size() > 6)
    {
        uint32_t first = 0;
        uint32_t sessions = 0;
        AnalyticsService_Kontagent::ParseAnalyticsState(pieces[6], first, sessions);
    }
    if (pieces.size() > 7)
    {
        AnalyticsCall call("evt", 1, nullptr, "key", pieces[7].c_str());
        const std::string text = call.GetCallDataRef().m_urlParameters;
        AnalyticsCall again("evt", 1, nullptr, "key", nullptr);
        for (const auto& [key, value] : call.GetParameters())
            again.SetCallParameter(key._GetPtr(), value._GetPtr());
        AnalyticsCall reread("evt", 1, nullptr, "key", again.GetCallDataRef().m_urlParameters);
        if (reread.GetParameters() != again.GetParameters())
            __builtin_trap();
    }
    FileManager::GetInstance()->ClearSystems();
    return 0;
}
