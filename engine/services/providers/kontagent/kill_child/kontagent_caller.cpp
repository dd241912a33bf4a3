// The kill test's child: over a documents folder and the real API and queue it makes numbered
// calls and sends them to the analytics peer, printing "saved N" once the call numbered N is in
// its chunk file. With "drain" it makes none and prints "drained" when the queue is empty.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/platform/http_client.h"
#include "engine/platform/linux/network_reachability.h"
#include "engine/services/providers/kontagent/kontagent_api.h"
#include "engine/services/service_manager.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    using namespace Plinth;
    if (argc < 4)
        return 2;
    const bool drain = std::strcmp(argv[3], "drain") == 0;
    auto* documents = new FileSystem_Direct();
    documents->Initialise(argv[1], false);
    const unsigned int mount = StringHash("save", 4);
    FileManager::GetInstance()->AddSystem(documents, mount, 2);
    ServiceManager::GetInstance()->SetStorageMount(mount);
    Linux::SetForcedReachability(Linux::kReachabilityViaWiFi);
    std::unique_ptr<HttpClient> client(HttpClient::CreateInstance());
    KontagentAPI api(client.get());
    api.SetAPITargets(argv[2], "K");
    api.SetRequestTimeout(2);
    // On a busy machine children live too short to send much, and the calls pile up: the bound on
    // the queue would drop them by design, which is not what this test is about.
    api.SetMaxQueueSize(1 << 20);
    for (int frame = 0;; ++frame)
    {
        AnalyticsCall* made = nullptr;
        if (!drain && frame % 2 == 0)
        {
            made = api.GetQueue()->CreateCall("evt", 1, nullptr, nullptr, nullptr, 0);
            made->SetCallParameter("n", std::to_string(made->GetCallID()).c_str());
            api.GetQueue()->Enqueue(made);
        }
        const unsigned int number = made != nullptr ? made->GetCallID() : 0;
        client->Update();
        api.Update(1.0f);
        if (number != 0 && !api.GetQueue()->IsDirty())
        {
            std::printf("saved %u\n", number);
            std::fflush(stdout);
        }
        if (drain && api.GetCallInFlight() == nullptr && api.GetQueue()->GetQueuedCount() == 0 &&
            api.GetQueue()->GetQueueInfo().m_writeChunk == 0 && !api.GetQueue()->IsDirty())
        {
            std::printf("drained\n");
            std::fflush(stdout);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
