// Drives a login's reply over fuzzed replies with a loaded user present. The first byte picks the
// request (a guest login for the loaded user, for a user without an account or for no user; a
// Facebook or an OAuth login for the loaded user) and how the reply arrives (as the body of the
// call's answer, so that the envelope's members such as "doMerge" are read, or handed straight to
// the handler as its result or its error); the rest is the JSON text. Nothing may crash, every
// request must end exactly once, and no user may be left busy.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/transport/authentication.h"
#include "online/client/transport/service_call.h"
#include "online/client/user/user.h"

namespace
{

using Aerie::StrongPtr;

class Counter : public Aerie::IAuthenticationListener
{
public:
    void OnAuthenticationFinished(Aerie::IAuthenticationRequest*) override { ++m_heard; }
    int m_heard = 0;
};

struct Fixture
{
    StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    StrongPtr<Counter> m_counter;

    Fixture()
    {
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_platform->SetDeviceProperty(Aerie::DEVICEPROPERTY_DEVICE_ID, "fuzz-device");
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "fuzz";
        settings.m_universe = "https://service.example/aerie/";
        settings.m_buildId = "fuzz-build";
        m_client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        m_client->Initialise();
        m_counter = new Counter();
        m_client->GetAuthenticationSystem()->AddListener(m_counter.Get());
    }
};

void Quiet(const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static Fixture fixture;
    Aerie::SetLogHook(&Quiet);
    Aerie::Client& client = *fixture.m_client;
    Aerie::AuthenticationSystem& system = *client.GetAuthenticationSystem();
    client.RemoveAllUsers();

    StrongPtr<Aerie::User> loaded = client.GetUser("loaded-user");
    loaded->SetAuthToken("loaded-token", "acc-loaded", false);
    loaded->MarkTokenExpired("facebook");
    StrongPtr<Aerie::User> fresh = client.GetUser("fresh-user");

    const uint8_t pick = data[0];
    StrongPtr<Aerie::AuthenticationRequest> request;
    switch (pick % 5)
    {
    case 0: request = system.CreateGuestLogin(loaded.Get()); break;
    case 1: request = system.CreateGuestLogin(fresh.Get()); break;
    case 2: request = system.CreateGuestLogin(nullptr); break;
    case 3: request = system.CreateFacebookLogin(loaded.Get(), "fb", "60"); break;
    default: request = system.CreateOAuthCodeLogin(loaded.Get(), "google", "code"); break;
    }
    if (!request)
        std::abort();
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const int before = fixture.m_counter->m_heard;

    const int way = (pick / 5) % 3;
    if (way == 0 && pick % 5 < 3)
    {
        request->Start();
        Aerie::Testing::ScriptedRequest* sent = fixture.m_platform->LastRequest();
        if (sent == nullptr || sent->GetUrl().find("/auth") == std::string::npos)
            std::abort();
        sent->Answer(200, text, {{"Content-Type", "application/json"}});
        client.Update();
    }
    else
    {
        Aerie::JsonValue value;
        if (!value.Parse(text.c_str()))
            value.Assign(Aerie::JsonValue(text.c_str()));
        Aerie::JsonValue null;
        Aerie::ServiceCall call("auth", request->GetMethodName());
        if (way == 1)
            request->OnReply(call, &null, &value);
        else
            request->OnReply(call, value.IsNull() ? static_cast<Aerie::IValue*>(&null) : &value, &null);
    }
    client.Update();

    const int32_t state = request->GetState();
    if (state != Aerie::AuthenticationState_Succeeded && state != Aerie::AuthenticationState_Failed)
        std::abort();
    if (fixture.m_counter->m_heard != before + 1)
        std::abort();
    if (system.IsBusy(loaded.Get()) || system.IsBusy(fresh.Get()) || system.GetRunningCount() != 0)
        std::abort();
    // Whatever the reply said, the account the loaded user had stays its own.
    StrongPtr<Aerie::User> holder = client.FindUser("acc-loaded", nullptr, nullptr);
    if (!holder)
        std::abort();
    fixture.m_platform->Files().clear();
    return 0;
}
