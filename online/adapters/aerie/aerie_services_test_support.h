#pragma once

// A test of the online provider's services through the framework, against the loopback online
// service: the client's offline set and the provider's service elements are the test's, the guest
// has logged in before the test body runs, and frames are pumped until what the test waits for.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/services/service_manager.h"
#include "engine/services/services_test_support.h"
#include "engine/services/user.h"
#include "online/adapters/aerie/aerie_test_support.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "tests/peers/online/online_peer.h"

namespace Plinth
{
namespace Testing
{
// What an authentication service's completion reported, and how often.
struct AuthenticationOutcome
{
    int calls = 0;
    AuthenticationResult result = AuthenticationResult_Cancelled;
    std::string message;

    void Heard(AuthenticationResult r, MergeResult, AuthenticationState, const char* text, SmartConstValue, const char*)
    {
        ++calls;
        result = r;
        message = text != nullptr ? text : "";
    }
};

class AerieServicesTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Peers::OnlinePeerOptions options;
        options.m_stateDir = (m_peerFolder.Path() / "peer").string();
        options.m_signingKeyPem = ReadText(AERIE_SIGNING_KEY);
        options.m_staticSource = PeerStaticSource();
        m_peer = std::make_unique<Peers::OnlinePeer>(options);
        ASSERT_TRUE(m_peer->IsReady()) << m_peer->Error();
        UseAerieTestFolders(m_documents.Path(), m_content.Path());
        std::string error;
        ASSERT_TRUE(WriteAerieOfflineSet(m_content.Path() / "aerie", OfflineSources(), error)) << error;
        Provider_Aerie::SetUniverseOverride(m_peer->UniverseUrl());
        Write("xml/Services/Provider_Aerie.xml", "<provider gameFamily=\"GraveRunner\">" + ServiceElements() + "</provider>");
        Start();
        ServiceProviders::RegisterProvider_Aerie();
        RegisterPlatformProviders();
        Manager().InitialiseProviders();
        m_provider = Manager().GetProvider<Provider_Aerie>();
        ASSERT_NE(m_provider, nullptr);
        m_user = ServiceManager::GetDefaultUser();
        ASSERT_NE(m_user, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return m_user->HasId("aeid"); }));
    }
    void TearDown() override
    {
        ServicesTest::TearDown();
        m_peer.reset();
        Provider_Aerie::SetUniverseOverride("");
        Provider_Aerie::ClearPlatformOptions();
    }

    virtual std::map<std::string, std::string> OfflineSources() const { return BareAerieSources(); }
    // A folder of sources the peer serves as its static data; empty: none.
    virtual std::string PeerStaticSource() const { return std::string(); }
    virtual std::string ServiceElements() const = 0;
    virtual void RegisterPlatformProviders() {}

    // Frames of the framework and the platform kits' answers until done, or ten seconds.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            Manager().Update(1.0f / 60.0f);
            Kits::PumpSandboxes();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    int CallsOf(const char* service, const char* method) const
    {
        return static_cast<int>(Calls(service, method).size());
    }
    // The peer's log entries of the method, oldest first.
    std::vector<Json::Value> Calls(const char* service, const char* method) const
    {
        std::vector<Json::Value> found;
        for (const Json::Value& entry : m_peer->Log())
            if (entry["service"].asString() == service && entry["method"].asString() == method)
                found.push_back(entry);
        return found;
    }

    TempFolder m_peerFolder{"aerie-services-peer"};
    std::unique_ptr<Peers::OnlinePeer> m_peer;
    Provider_Aerie* m_provider = nullptr;
    User* m_user = nullptr;
};
} // namespace Testing
} // namespace Plinth
