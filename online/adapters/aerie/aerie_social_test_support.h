#pragma once

// The provider's social services against the loopback online service: a guest that logs in and is
// then taken for a member (as a sign-in would leave it, with the guest's token), friends the test
// makes on the service, and frames pumped until an answer comes.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/services/service_manager.h"
#include "engine/services/services_test_support.h"
#include "engine/services/user.h"
#include "online/adapters/aerie/aerie_test_support.h"
#include "online/client/files/json_file.h"
#include "online/client/net/server_time.h"
#include "online/client/user/user.h"
#include "tests/peers/online/online_peer.h"

namespace Plinth
{
namespace Testing
{
class AerieSocialTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Peers::OnlinePeerOptions options;
        options.m_stateDir = (m_peerFolder.Path() / "peer").string();
        options.m_signingKeyPem = ReadText(AERIE_SIGNING_KEY);
        m_peer = std::make_unique<Peers::OnlinePeer>(options);
        ASSERT_TRUE(m_peer->IsReady()) << m_peer->Error();
        UseAerieTestFolders(m_documents.Path(), m_content.Path());
        std::map<std::string, std::string> sources = BareAerieSources();
        sources["Leaderboards.json"] =
            R"({"data":[{"referenceId":"ClassicSprint","leaderboardName":"Classic Sprint"}]})";
        AddSources(sources);
        std::string error;
        ASSERT_TRUE(WriteAerieOfflineSet(m_content.Path() / "aerie", sources, error)) << error;
        Provider_Aerie::SetUniverseOverride(m_peer->UniverseUrl());
        Write("xml/Services/Provider_Aerie.xml",
              "<provider gameFamily=\"GraveRunner\">" + ServiceElements() + "</provider>");
        Start();
        ServiceProviders::RegisterProvider_Aerie();
        Manager().InitialiseProviders();
        m_provider = Manager().GetProvider<Provider_Aerie>();
        ASSERT_NE(m_provider, nullptr);
        m_guest = ServiceManager::GetDefaultUser();
        ASSERT_NE(m_guest, nullptr);
        // The client's boards and lists need the service's clock.
        ASSERT_TRUE(PumpUntil(
            [&]
            { return m_guest->HasId("aeid") && m_provider->GetClient()->GetServerTimeSystem()->IsValid(); }));
        m_account = m_guest->GetId("aeid");
    }
    void TearDown() override
    {
        ServicesTest::TearDown();
        m_peer.reset();
        Provider_Aerie::SetUniverseOverride("");
        Provider_Aerie::ClearPlatformOptions();
    }
    // More sources of the offline set.
    virtual void AddSources(std::map<std::string, std::string>&) {}
    // The service elements of the provider's file; every service the provider has unless told.
    virtual std::string ServiceElements() const { return ""; }

    // The guest as it stands once signed in: a member with the guest's account and token.
    void BecomeMember()
    {
        Aerie::User* user = m_provider->AerieUserOf(m_guest).Get();
        ASSERT_NE(user, nullptr);
        ASSERT_TRUE(user->SetAuthToken(user->GetAuthTokenString().c_str(), m_account.c_str(), true));
        ASSERT_TRUE(user->IsMember());
    }
    // A friend of the guest on the service, with a display name.
    std::string AddFriend(const std::string& name)
    {
        const std::string account = m_peer->CreateAccount();
        Json::Value profile(Json::objectValue);
        profile["displayName"] = name;
        m_peer->SetProfile(account, profile);
        m_peer->MakeFriends(m_account, account);
        return account;
    }
    int CallsOf(const char* service, const char* method) const
    {
        int count = 0;
        for (const Json::Value& entry : m_peer->Log())
            count += entry["service"].asString() == service && entry["method"].asString() == method ? 1 : 0;
        return count;
    }
    // Frames of the framework until done, or until ten seconds have passed; whether done.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            Manager().Update(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    void Frames(int count)
    {
        for (int frame = 0; frame < count; ++frame)
            Manager().Update(1.0f / 60.0f);
    }
    static int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

    TempFolder m_peerFolder{"aerie-social-peer"};
    std::unique_ptr<Peers::OnlinePeer> m_peer;
    Provider_Aerie* m_provider = nullptr;
    User* m_guest = nullptr;
    std::string m_account;
};
} // namespace Testing
} // namespace Plinth
