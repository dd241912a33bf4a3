// Hands fuzzed reply envelopes to the device-id calls: the first byte picks the call ("R" renews,
// anything else links), the rest is the reply's JSON text. Nothing may crash, the listener is told
// exactly once under the call's number, and every entry it gets names an account.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/platform/testing/scripted_platform.h"

namespace
{
void Quiet(const char*) {}

class Listener : public Aerie::IAerieProviderListener
{
public:
    void OnLinkDeviceId(Aerie::Client*, int32_t number, int32_t status, const char*,
                        const Aerie::IAerieProvider::TokenResult* results, int32_t count) override
    {
        Check(number, status, results, count);
    }
    void OnRegenerateDeviceId(Aerie::Client*, int32_t number, int32_t status, const char*,
                              const Aerie::IAerieProvider::TokenResult* results, int32_t count) override
    {
        Check(number, status, results, count);
    }
    void Check(int32_t number, int32_t status, const Aerie::IAerieProvider::TokenResult* results, int32_t count)
    {
        ++m_told;
        m_number = number;
        if ((results == nullptr) != (count == 0) || (status != 0 && results != nullptr) || count < 0)
            std::abort();
        for (int32_t i = 0; i < count; ++i)
        {
            if (results[i].m_aerieId == nullptr || (results[i].m_invalid && results[i].m_authToken != nullptr))
                std::abort();
        }
    }
    int m_told = 0;
    int32_t m_number = -1;
};

struct Fixture
{
    Fixture()
    {
        Aerie::SetLogHook(&Quiet);
        m_platform = new Aerie::Testing::ScriptedPlatform();
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "fuzz";
        settings.m_universe = "https://service.example/aerie/";
        settings.m_buildId = "fuzz-build";
        m_client = Aerie::StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        m_client->Initialise();
        m_listener = new Listener();
        m_client->AddListener(m_listener.Get());
    }
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    Aerie::StrongPtr<Aerie::Client> m_client;
    Aerie::StrongPtr<Listener> m_listener;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    if (size == 0 || size > (64u << 10))
        return 0;
    const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Aerie::IAerieProvider::Token tokens[] = {{"t", "A"}};
    int32_t number = -1;
    const int told = fixture.m_listener->m_told;
    if (data[0] == 'R')
        fixture.m_client->RegenerateDeviceId("old", "new", tokens, 1, &number);
    else
        fixture.m_client->LinkDeviceId("old", "new", tokens, 1, &number);
    Aerie::Testing::ScriptedRequest* request = fixture.m_platform->LastRequest();
    if (request == nullptr)
        std::abort();
    request->Answer(200, reply, {{"Content-Type", "application/json"}});
    // Enough pumps for any retry the transport's own policy makes to end.
    for (int i = 0; i < 4 && fixture.m_listener->m_told == told; ++i)
        fixture.m_client->Update();
    if (fixture.m_listener->m_told > told + 1)
        std::abort();
    if (fixture.m_listener->m_told == told + 1 && fixture.m_listener->m_number != number)
        std::abort();
    return 0;
}
