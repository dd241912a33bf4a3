#pragma once

// The wire tests' common ground: a fresh folder, the loopback service started in it and a client over
// the Linux platform against it, with a pump and readers of what the client stored.

#include "engine/platform/key_store.h"
#include "online/adapters/platform/aerie_platform.h"
#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/crypto/rsa.h"
#include "online/client/json/istring.h"
#include "online/client/static_data.h"
#include "online/client/transport/authentication.h"
#include "tests/peers/online/online_peer.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace wire
{

inline void Quiet(const char*) {}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The data of one of the client's files as the independent reader sees it.
inline Json::Value StoredData(const std::filesystem::path& path)
{
    std::string text;
    std::string error;
    Json::Value root;
    if (!OnlineData::Unseal(ReadFile(path), OnlineData::DefaultFileKeys(), false, text, error))
        return Json::Value("unreadable: " + error);
    std::istringstream stream(text);
    Json::CharReaderBuilder builder;
    std::string errors;
    if (!Json::parseFromStream(builder, stream, &root, &errors))
        return Json::Value("not JSON: " + errors);
    return root;
}

inline Json::Value ToJson(const Aerie::IValue& value)
{
    Aerie::StrongPtr<Aerie::IString> text = Aerie::StrongPtr<Aerie::IString>::Adopt(value.ToString());
    Json::Value parsed;
    std::istringstream stream(text->GetString());
    Json::CharReaderBuilder builder;
    std::string errors;
    Json::parseFromStream(builder, stream, &parsed, &errors);
    return parsed;
}

// The static data the loopback service signs is checked against the test key pair's public half.
class StaticDataKeys : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::string modulus;
        std::string exponent;
        std::string error;
        ASSERT_TRUE(OnlineData::PublicValues(ReadFile(std::filesystem::path(ONLINE_TEST_KEYS) / "public.pem"),
                                             modulus, exponent, error))
            << error;
        ASSERT_TRUE(Aerie::ConfigureStaticDataPublicKey(modulus.c_str(), exponent.c_str()));
    }
};
inline const ::testing::Environment* const c_staticDataKeys = ::testing::AddGlobalTestEnvironment(new StaticDataKeys);

// The results of a user's synchronisations, in order.
class SyncHeard : public Aerie::IUserListener
{
public:
    void OnSynchronize(Aerie::User*, int32_t error, const char*) override { m_results.push_back(error); }
    std::vector<int32_t> m_results;
};

// The loopback service and a client over the Linux platform (or a Platform derived from it), both
// keeping their files in one fresh folder that the tear-down removes.
template <class Platform = Plinth::Aerie_Platform>
class ClientOverLinux : public ::testing::Test
{
protected:
    // The folder, the key store inside it and the service; the game's static data when asked. Call
    // through ASSERT_NO_FATAL_FAILURE.
    // staticSet names the folder of the game's static data among the tests' sets.
    void StartPeer(const std::string& folderPrefix, bool withStaticData, const char* staticSet = "game")
    {
        Aerie::SetLogHook(&Quiet);
        std::string pattern = "/tmp/" + folderPrefix + "-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        std::filesystem::create_directories(m_dir / "documents");
        Plinth::KeyStoreHost::SetDocumentsFolder((m_dir / "documents").c_str());
        Peers::OnlinePeerOptions options;
        options.m_stateDir = (m_dir / "peer").string();
        if (withStaticData)
            options.m_staticSource = (std::filesystem::path(ONLINE_STATIC_SOURCES) / staticSet).string();
        m_peer = std::make_unique<Peers::OnlinePeer>(options);
        ASSERT_TRUE(m_peer->IsReady()) << m_peer->Error();
    }

    // A new platform over the same storage (the client before it let go first), as after the game
    // started again on the same device.
    void MakePlatform(const char* deviceId)
    {
        m_client = nullptr;
        Plinth::Aerie_Platform::Options options;
        options.m_storageRoot = (m_dir / "client").string();
        options.m_deviceId = deviceId;
        m_platform = new Platform(options);
    }

    // A client on the current platform against the service, initialised.
    void MakeClient(const char* buildId, const char* skuId = nullptr)
    {
        const std::string universe = m_peer->UniverseUrl();
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        settings.m_universe = universe.c_str();
        settings.m_buildId = buildId;
        if (skuId != nullptr)
            settings.m_skuId = skuId;
        m_client = Aerie::StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        m_client->Initialise();
    }

    void StartClient(const char* deviceId, const char* buildId, const char* skuId = nullptr)
    {
        MakePlatform(deviceId);
        MakeClient(buildId, skuId);
    }

    void TearDown() override
    {
        m_client = nullptr;
        m_platform = nullptr;
        m_peer.reset();
        Plinth::KeyStoreHost::SetDocumentsFolder(nullptr);
        Aerie::SetLogHook(nullptr);
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }

    // Updates the client until done or until the patience (in seconds) runs out; whether done.
    bool PumpUntil(const std::function<bool()>& done, int seconds = 0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds > 0 ? seconds : m_patience);
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            m_client->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    static bool Finished(const Aerie::AuthenticationRequest& request)
    {
        return request.GetState() == Aerie::AuthenticationState_Succeeded ||
               request.GetState() == Aerie::AuthenticationState_Failed;
    }

    // Starts the request and waits for its end; its final state.
    int32_t Run(Aerie::AuthenticationRequest& request)
    {
        request.Start();
        EXPECT_TRUE(PumpUntil([&] { return Finished(request); }));
        return request.GetState();
    }

    // A new user logged in as a guest, its login's work done.
    Aerie::StrongPtr<Aerie::User> Guest()
    {
        Aerie::StrongPtr<Aerie::User> user = m_client->CreateUser(nullptr);
        Aerie::StrongPtr<Aerie::AuthenticationRequest> guest =
            m_client->GetAuthenticationSystem()->CreateGuestLogin(user.Get());
        EXPECT_EQ(Run(*guest), Aerie::AuthenticationState_Succeeded);
        EXPECT_TRUE(PumpUntil([&] { return !user->IsBusy(); }));
        return user;
    }

    // One forced synchronisation of the user and what followed it; whether it succeeded.
    bool SyncNow(Aerie::User& user)
    {
        Aerie::StrongPtr<SyncHeard> heard(new SyncHeard());
        user.AddListener(heard.Get());
        user.Synchronize(true);
        const bool done = PumpUntil([&] { return !heard->m_results.empty() && !user.IsBusy(); });
        user.RemoveListener(heard.Get());
        return done && heard->m_results.back() == 0;
    }

    // The calls of one method the service logged, oldest first.
    std::vector<Json::Value> Calls(const std::string& service, const std::string& method) const
    {
        std::vector<Json::Value> found;
        for (const Json::Value& entry : m_peer->Log())
        {
            if (entry["kind"].asString() == "call" && entry["service"].asString() == service &&
                entry["method"].asString() == method)
                found.push_back(entry);
        }
        return found;
    }

    // How long PumpUntil waits by default, in seconds.
    int m_patience = 20;
    std::filesystem::path m_dir;
    std::unique_ptr<Peers::OnlinePeer> m_peer;
    Aerie::StrongPtr<Platform> m_platform;
    Aerie::StrongPtr<Aerie::Client> m_client;
};

} // namespace wire
