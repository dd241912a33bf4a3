// Hands a user with logged batches, queued events and a stored counter a synchronisation reply whose
// result is the fuzzed text (as JSON, made to name the user's account when the first byte is odd),
// then makes the user again from its files: nothing may crash, and the files written must load.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/client.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/core/log.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/state/record_transactions.h"
#include "online/client/transport/service_call.h"
#include "online/client/user/user.h"

namespace
{

struct Fixture
{
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    Aerie::StrongPtr<Aerie::Client> m_client;

    Fixture()
    {
        m_platform = new Aerie::Testing::ScriptedPlatform();
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "fuzz";
        settings.m_universe = "https://service.example/aerie/";
        settings.m_buildId = "fuzz-build";
        m_client = Aerie::StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
    }
};

void Quiet(const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A client of its own for each input: the cloud objects keep their users for the client's life,
    // and the platform keeps every request.
    Fixture fixture;
    Aerie::SetLogHook(&Quiet);

    Aerie::StrongPtr<Aerie::User> user(new Aerie::User(fixture.m_client.Get(), "fuzz"));
    user->SetAuthToken("token", "fuzz-id", false);
    for (int i = 0; i < 3; ++i)
    {
        user->BeginTransaction();
        Aerie::StrongPtr<Aerie::BankTransaction> coins(new Aerie::BankTransaction(fixture.m_client.Get()));
        coins->Set("add", "coins", 1 + i);
        user->AddTransaction(coins.Get(), false);
        user->EndTransaction();
    }
    Aerie::JsonValue event;
    event.Parse(R"({"evt":"run"})");
    user->QueueAnalyticsEvent(event);

    const std::string text(reinterpret_cast<const char*>(data), size);
    Aerie::JsonValue result;
    if (!result.Parse(text.c_str()))
        result = text.c_str();
    if (size > 0 && (data[0] & 1) != 0 && result.IsObject())
        result["user"]["aerieId"] = "fuzz-id";
    Aerie::ServiceCall call("game", "sync");
    Aerie::JsonValue noError;
    user->Synchronize(true);
    user->ApplySyncReply(call, &noError, &result);
    // The same text as a failed call's error.
    user->ApplySyncReply(call, &result, &noError);
    const size_t batches = user->GetTransactionLog()->GetBatches().size();
    user = nullptr;
    fixture.m_client->RemoveAllUsers();
    fixture.m_client->GetCloudObjectSystem()->Clear();

    Aerie::StrongPtr<Aerie::User> again(new Aerie::User(fixture.m_client.Get(), "fuzz"));
    if (again->GetTransactionLog()->GetBatches().size() != batches)
        std::abort();
    return 0;
}
