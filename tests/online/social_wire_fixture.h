/*
 * Turns asynchronous account work into plain values that a test can compare. SocialWire starts the
 * peer and then a client before each test, and Guest() pumps that client until a guest login and
 * the work that follows it are over. AccountJournal keeps the client's side, one line of text for
 * each listener callback in order of arrival, while UserCalls() reads the peer's side from its
 * log. Both sides grow only as the client is pumped, so a test pumps first and compares
 * afterwards.
 */
#pragma once

// The Linux-platform client against the loopback service for the account and social wire tests:
// a guest that becomes a member, the peer's log of calls and a pump.

#include "online/client/client.h"
#include "online/client/crypto/rsa.h"
#include "online/client/download_manager.h"
#include "online/client/json/istring.h"
#include "online/client/static_data.h"
#include "online/client/transport/authentication.h"
#include "online/client/user/user.h"
#include "tests/online/wire_fixture.h"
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
using wire::ReadFile;
using wire::StoredData;
using wire::ToJson;

// The parser's verdict and error text stay in here, so a caller notices malformed text only
// through the value it gets back.
inline Json::Value Parse(const std::string& text)
{
    Json::Value parsed;
    std::istringstream stream(text);
    Json::CharReaderBuilder builder;
    std::string errors;
    Json::parseFromStream(builder, stream, &parsed, &errors);
    return parsed;
}

// Building a std::string from a null pointer is undefined, so a missing message becomes the word
// "null" in the journal.
inline std::string Said(const char* message)
{
    return message ? message : "null";
}

// Add() gives most callbacks one shape, name, error and message: an email change with error 0 and
// no message reads "email 0 null". Tests compare these strings, so a change of format breaks their
// expectations.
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
    // The three link callbacks dereference result even when e reports an error, so it must not be
    // null. Each overwrites m_result, which therefore belongs to the latest link only.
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
    // Both times are cut towards zero to keep the text stable: completed, no message, 59.9 and 1.5
    // give "ism true null 59 1".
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

class SocialWire : public wire::ClientOverLinux<>
{
protected:
    void SetUp() override
    {
        m_patience = 30;
        // A fatal failure in StartPeer ends SetUp here, so no client is started without its peer.
        ASSERT_NO_FATAL_FAILURE(StartPeer("online-account-wire", true));
        RestartClient();
    }
    // A new client (and platform) over the same storage, as after the game started again.
    void RestartClient() { StartClient("account-device", "account-build"); }

    StrongPtr<User> Guest()
    {
        StrongPtr<User> user = m_client->CreateUser(nullptr);
        StrongPtr<Aerie::AuthenticationRequest> guest =
            m_client->GetAuthenticationSystem()->CreateGuestLogin(user.Get());
        guest->Start();
        // Waiting for either end state lets a refused login stop the pump at once instead of using
        // up the whole wait; the check below then tells the two apart.
        EXPECT_TRUE(PumpUntil([&] {
            return guest->GetState() == Aerie::AuthenticationState_Succeeded ||
                   guest->GetState() == Aerie::AuthenticationState_Failed;
        }));
        // EXPECT is used throughout because ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_EQ(guest->GetState(), Aerie::AuthenticationState_Succeeded);
        // A finished login can leave static data, downloads or user requests under way. Waiting
        // for all three keeps their traffic out of what the test does next.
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

    // A user without an id gives an empty string, since a null pointer cannot become a
    // std::string.
    std::string AccountOf(User& user) { return user.GetAerieId() ? user.GetAerieId() : ""; }
};

} // namespace social_wire
