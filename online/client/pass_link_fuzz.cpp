// Opens a pass link from fuzzed container bytes for a user with keys: nothing may crash or read
// outside the bytes, a found record must lie inside them and be of a consistent length, and a link
// is requested exactly when a record was found.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/json/json_value.h"
#include "online/client/pass_link.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/user/user.h"

namespace
{
void Quiet(const char*) {}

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
        Aerie::StrongPtr<Aerie::User> user = m_client->CreateUser(nullptr);
        Aerie::JsonValue profile;
        profile["userPublicAerieId"] = std::string(64, 'a').c_str();
        profile["userPrivateKey"] = std::string(64, 'b').c_str();
        profile["userPrivateKeyEncrypted"] = std::string(64, 'c').c_str();
        user->StoreProfile(profile);
        m_client->SetActiveUser(user.Get());
    }
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    Aerie::StrongPtr<Aerie::Client> m_client;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    if (size > (1u << 20))
        return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    uint32_t offset = 0;
    uint32_t recordLength = 0;
    const bool found = Aerie::PassLinkSystem::FindRemoteRecord(data, length, offset, recordLength);
    if (found && (offset < 4 || recordLength < Aerie::PassLinkSystem::c_recordSize || offset > length ||
                  recordLength > length - offset))
        std::abort();
    const size_t before = fixture.m_platform->Requests().size();
    const bool opened = fixture.m_client->GetPassLinkSystem()->OpenPassLink(data, length);
    if (opened != found || fixture.m_platform->Requests().size() != before + (opened ? 1 : 0))
        std::abort();
    // The queue keeps what was sent; answered so that it empties.
    if (opened)
    {
        fixture.m_platform->LastRequest()->Answer(200, "");
        fixture.m_client->Update();
    }
    return 0;
}
