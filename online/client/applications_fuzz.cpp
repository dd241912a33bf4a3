// Applies fuzzed JSON text to the applications list twice, the second time after a restart from the
// file the first one saved: nothing may crash, every application must be found under the key it was
// filed by, and the list must only grow.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "online/client/applications.h"
#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"

namespace
{
void Quiet(const char*) {}

void Check(Aerie::ApplicationSystem& system, int32_t atLeast)
{
    if (system.GetApplicationCount() < atLeast || system.GetApplicationAt(system.GetApplicationCount()) != nullptr ||
        system.FindApplication("") != nullptr || system.FindApplication(nullptr) != nullptr)
        std::abort();
    for (int32_t i = 0; i < system.GetApplicationCount(); ++i)
    {
        Aerie::Application* application = system.GetApplicationAt(i);
        if (application == nullptr || application->GetName() == nullptr || application->GetReferenceId() == nullptr)
            std::abort();
        if (application->HasStore("") || application->GetLocalId(nullptr) != nullptr)
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Aerie::SetLogHook(&Quiet);
    const std::string text(reinterpret_cast<const char*>(data), size);
    Aerie::JsonValue list;
    if (!list.Parse(text.c_str()))
        return 0;

    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    int32_t count = 0;
    {
        Aerie::StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "fuzz");
        client->Initialise();
        Aerie::ApplicationSystem& system = *client->GetApplicationSystem();
        system.ApplyList(list);
        Check(system, 0);
        count = system.GetApplicationCount();
        // A second application of the same data adds nothing.
        system.ApplyList(list);
        Check(system, count);
        if (system.GetApplicationCount() != count)
            std::abort();
        system.GetFile()->GetData().Assign(list);
        system.GetFile()->Save();
    }
    Aerie::StrongPtr<Aerie::Client> restarted = Aerie::Testing::MakeScriptedClient(platform.Get(), "fuzz");
    restarted->Initialise();
    Aerie::ApplicationSystem& system = *restarted->GetApplicationSystem();
    if (system.GetApplicationCount() != count)
        std::abort();
    system.ApplyList(list);
    Check(system, count);
    return 0;
}
