#pragma once

// The Linux-platform client against the loopback service for the account and social wire tests:
// a guest that becomes a member, the peer's log of calls and a pump.

#include "engine/platform/key_store.h"
#include "online/adapters/platform/aerie_platform.h"
#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/crypto/rsa.h"
#include "online/client/download_manager.h"
#include "online/client/json/istring.h"
#include "online/client/static_data.h"
#include "online/client/transport/authentication.h"
#include "online/client/user/user.h"
#include "tests/peers/online/online_peer.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <algorithm>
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

namespace social_wire
{

namespace fs = std::filesystem;
using Aerie::StrongPtr;
using Aerie::User;

inline void Quiet(const char*) {}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline Json::Value ToJson(const Aerie::IValue& value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    Json::Value parsed;
    std::istringstream stream(text->GetString());
    Json::CharReaderBuilder builder;
    std::string errors;
    Json::parseFromStream(builder, stream, &parsed, &errors);
    return parsed;
}

// The data of one of the client's files as the independent reader sees it.
inline Json::Value StoredData(const fs::path& path)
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

inline Json::Value Parse(const std::string& text)
{
    Json::Value parsed;
    std::istringstream stream(text);
    Json::CharReaderBuilder builder;
    std::string errors;
    Json::parseFromStream(builder, stream, &parsed, &errors);
    return parsed;
}

class AccountKeys : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::string modulus;
        std::string exponent;
        std::string error;
        ASSERT_TRUE(OnlineData::PublicValues(ReadFile(fs::path(ONLINE_TEST_KEYS) / "public.pem"), modulus, exponent,
                                             error))
            << error;
        ASSERT_TRUE(Aerie::ConfigureStaticDataPublicKey(modulus.c_str(), exponent.c_str()));
    }
};
inline const ::testing::Environment* const c_accountKeys = ::testing::AddGlobalTestEnvironment(new AccountKeys);

inline std::string Said(const char* message)
{
    return message ? message : "null";
}

class AccountJournal : public Aerie::IUserListener
{
public:
    void Add(const std::string& name, int32_t error, const char* message)
    {
        m_heard.push_back(name + " " + std::to_string(error) + " " + Said(message));
    }
    void OnProcessNotifications(User*, int32_t e, const char* m) override { Add("notifications", e, m); }
    void OnChangeEmail(User*, int32_t e, const char* m) override { Add("email", e, m); }
    void OnChangePassword(User*, int32_t e, const char* m) override { Add("password", e, m); }
    void OnChangeDisplayName(User*, int32_t e, const char* m) override { Add("name", e, m); }
    void OnChangeEmailSubscriptions(User*, int32_t e, const char* m) override { Add("subscriptions", e, m); }
    void OnRegister(User*, int32_t e, const char* m) override { Add("register", e, m); }
    void OnLinkFacebook(User*, int32_t e, const char* m, Aerie::IValue* result) override
    {
        Add("facebook", e, m);
        m_result = ToJson(*result);
    }
    void OnLinkKakao(User*, int32_t e, const char* m, Aerie::IValue* result) override
    {
        Add("kakao", e, m);
        m_result = ToJson(*result);
    }
    void OnLinkOAuth(User*, int32_t e, const char* m, Aerie::IValue* result) override
    {
        Add("oauth", e, m);
        m_result = ToJson(*result);
    }
    void OnRenewToken(User*, int32_t e, const char* m) override { Add("renew", e, m); }
    void OnOptOutOfService(User*, int32_t e, const char* m) override { Add("optout", e, m); }
    void OnCheckForBeintooISM(User*, bool completed, const char* m, double ttl, double delta) override
    {
        m_heard.push_back(std::string("ism ") + (completed ? "true " : "false ") + Said(m) + " " +
                          std::to_string(static_cast<int>(ttl)) + " " + std::to_string(static_cast<int>(delta)));
    }
    void OnUpdateBeintooUserDetails(User*, int32_t e, const char* m) override { Add("details", e, m); }
    void OnAuthTokenStateChanged(User*, const char* service, bool valid) override
    {
        m_heard.push_back(std::string("token ") + service + (valid ? " valid" : " expired"));
    }
    std::vector<std::string> m_heard;
    Json::Value m_result;
};

class SocialWire : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Aerie::SetLogHook(&Quiet);
        char pattern[] = "/tmp/online-account-wire-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        fs::create_directories(m_dir / "documents");
        Plinth::KeyStoreHost::SetDocumentsFolder((m_dir / "documents").c_str());
        Peers::OnlinePeerOptions options;
        options.m_stateDir = (m_dir / "peer").string();
        options.m_staticSource = (fs::path(ONLINE_STATIC_SOURCES) / "game").string();
        m_peer = std::make_unique<Peers::OnlinePeer>(options);
        ASSERT_TRUE(m_peer->IsReady()) << m_peer->Error();
        RestartClient();
    }
    // A new client (and platform) over the same storage, as after the game started again.
    void RestartClient()
    {
        m_client = nullptr;
        Plinth::Aerie_Platform::Options platform;
        platform.m_storageRoot = (m_dir / "client").string();
        platform.m_deviceId = "account-device";
        m_platform = new Plinth::Aerie_Platform(platform);
        const std::string universe = m_peer->UniverseUrl();
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        settings.m_universe = universe.c_str();
        settings.m_buildId = "account-build";
        m_client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        m_client->Initialise();
    }
    void TearDown() override
    {
        m_client = nullptr;
        m_platform = nullptr;
        m_peer.reset();
        Plinth::KeyStoreHost::SetDocumentsFolder(nullptr);
        Aerie::SetLogHook(nullptr);
        fs::remove_all(m_dir);
    }

    bool PumpUntil(const std::function<bool()>& done, int seconds = 30)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            m_client->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    StrongPtr<User> Guest()
    {
        StrongPtr<User> user = m_client->CreateUser(nullptr);
        StrongPtr<Aerie::AuthenticationRequest> guest =
            m_client->GetAuthenticationSystem()->CreateGuestLogin(user.Get());
        guest->Start();
        EXPECT_TRUE(PumpUntil([&] {
            return guest->GetState() == Aerie::AuthenticationState_Succeeded ||
                   guest->GetState() == Aerie::AuthenticationState_Failed;
        }));
        EXPECT_EQ(guest->GetState(), Aerie::AuthenticationState_Succeeded);
        EXPECT_TRUE(PumpUntil([&] {
            return !m_client->GetStaticData()->IsUpdatePending() && !m_client->GetDownloadManager()->IsBusy() &&
                   !user->IsBusy();
        }));
        return user;
    }

    std::vector<Json::Value> UserCalls() const
    {
        std::vector<Json::Value> found;
        for (const Json::Value& entry : m_peer->Log())
        {
            if (entry["kind"].asString() == "call" && entry["service"].asString() == "user")
                found.push_back(entry);
        }
        return found;
    }

    std::string AccountOf(User& user) { return user.GetAerieId() ? user.GetAerieId() : ""; }

    fs::path m_dir;
    std::unique_ptr<Peers::OnlinePeer> m_peer;
    StrongPtr<Plinth::Aerie_Platform> m_platform;
    StrongPtr<Aerie::Client> m_client;
};

} // namespace social_wire
