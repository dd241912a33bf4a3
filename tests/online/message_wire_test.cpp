// Game messages against the loopback service: an immediate message rides a forced synchronisation a
// second later and its listeners hear the service's result once; a synchronisation that fails gives
// them a failure and the message is not sent later; a plain message waits in the user's files and is
// sent by the next client after a restart.

#include "online/client/core/device_clock.h"
#include "online/client/messaging/message_system.h"
#include "online/client/social/message.h"
#include "online/client/transport/authentication.h"
#include "online/client/user/user.h"
#include "tests/online/wire_fixture.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::Message;
using Aerie::MessageResponse;
using Aerie::StrongPtr;
using Aerie::User;

// What one listener heard: "true {...}" or "false null" per response, with the message's GUID.
struct Heard
{
    std::string m_guid;
    bool m_success = false;
    Json::Value m_result;
};

class MessageJournal : public Aerie::IMessageListener
{
public:
    void OnMessageProcessed(Aerie::RefCounted*, Message* message, MessageResponse* response) override
    {
        m_heard.push_back({message->GetGUID(), response->GetSuccess(), wire::ToJson(*response->GetResult())});
    }
    std::vector<Heard> m_heard;
};

class SystemJournal : public Aerie::IMessageSystemListener
{
public:
    void OnMessageResponse(User*, Message* message, MessageResponse* response) override
    {
        m_heard.push_back({message->GetGUID(), response->GetSuccess(), wire::ToJson(*response->GetResult())});
    }
    std::vector<Heard> m_heard;
};

// The device clock stands still unless the test moves it, so "a second later" is the test's to say.
int64_t g_clockBase = 0;
int64_t g_clockOffset = 0;
int64_t SteppedClock(void*)
{
    return g_clockBase + g_clockOffset;
}

Json::Value Gift(const char* to)
{
    Json::Value payload(Json::objectValue);
    payload["to"] = to;
    payload["count"] = 2;
    return payload;
}

class MessageWire : public wire::ClientOverLinux<>
{
protected:
    void SetUp() override
    {
        m_patience = 30;
        g_clockBase = 1'900'000'000;
        g_clockOffset = 0;
        Aerie::SetDeviceClock(&SteppedClock, nullptr);
        ASSERT_NO_FATAL_FAILURE(StartPeer("online-message-wire", true));
        Restart();
        Json::Value granted(Json::objectValue);
        granted["granted"] = 5;
        m_peer->SetMessageResult("gift", granted);
    }
    void TearDown() override
    {
        Aerie::SetDeviceClock(nullptr, nullptr);
        wire::ClientOverLinux<>::TearDown();
    }
    void Restart()
    {
        StartClient("message-device", "message-build");
        m_system = new SystemJournal;
        m_client->GetMessageSystem()->AddListener(m_system.Get());
    }

    StrongPtr<User> Guest()
    {
        StrongPtr<User> user = m_client->CreateUser(nullptr);
        StrongPtr<Aerie::AuthenticationRequest> guest =
            m_client->GetAuthenticationSystem()->CreateGuestLogin(user.Get());
        EXPECT_EQ(Run(*guest), Aerie::AuthenticationState_Succeeded);
        EXPECT_TRUE(PumpUntil([&] { return !user->IsBusy(); }));
        return user;
    }
    // Pumps for a moment with nothing to wait for.
    void Settle()
    {
        PumpUntil([] { return false; }, 1);
    }

    // The "msg" operations of every game.sync the service was sent, in order, one list per sync.
    std::vector<Json::Value> SentMessages()
    {
        std::vector<Json::Value> syncs;
        for (const Json::Value& call : Calls("game", "sync"))
        {
            Json::Value messages(Json::arrayValue);
            for (const Json::Value& batch : call["params"][3]["transactionsPending"])
            {
                for (const Json::Value& operation : batch["transactionals"])
                {
                    if (operation["type"] == "msg")
                        messages.append(operation["value"]);
                }
            }
            syncs.push_back(messages);
        }
        return syncs;
    }
    std::string StoredLog(User& user)
    {
        return wire::StoredData(m_dir / "client" /
                                m_client->GetUserFilePath("UserTransactions.json", user.GetId()))
            .toStyledString();
    }

    StrongPtr<SystemJournal> m_system;
};

TEST_F(MessageWire, AnImmediateMessageGoesWithAForcedSyncASecondLaterAndHearsTheResultOnce)
{
    StrongPtr<User> user = Guest();
    Settle();
    const size_t syncsBefore = SentMessages().size();
    const Json::Value payload = Gift("friend-1");
    Aerie::JsonValue value;
    ASSERT_TRUE(value.Parse(payload.toStyledString().c_str()));
    StrongPtr<Message> message = m_client->GetMessageSystem()->SendMessageNow(user.Get(), "gift", &value);
    ASSERT_TRUE(message);
    StrongPtr<MessageJournal> journal = new MessageJournal;
    message->AddListener(journal.Get());
    // Not in the log's file: a one-shot batch lives in memory until its synchronisation.
    EXPECT_EQ(StoredLog(*user).find(message->GetGUID()), std::string::npos);

    Settle();
    EXPECT_EQ(SentMessages().size(), syncsBefore);
    EXPECT_TRUE(journal->m_heard.empty());

    ++g_clockOffset;
    ASSERT_TRUE(PumpUntil([&] { return !journal->m_heard.empty(); }));
    std::vector<Json::Value> syncs = SentMessages();
    ASSERT_EQ(syncs.size(), syncsBefore + 1);
    ASSERT_EQ(syncs.back().size(), 1u);
    EXPECT_EQ(syncs.back()[0]["type"], "gift");
    EXPECT_EQ(syncs.back()[0]["guid"], message->GetGUID());
    EXPECT_EQ(syncs.back()[0]["data"], payload);

    // Later syncs neither send it again nor answer it again.
    user->Synchronize(true);
    ASSERT_TRUE(PumpUntil([&] { return SentMessages().size() == syncsBefore + 2 && !user->IsBusy(); }));
    Settle();
    EXPECT_EQ(SentMessages().back().size(), 0u);
    Json::Value granted(Json::objectValue);
    granted["granted"] = 5;
    for (const std::vector<Heard>* heard : {&journal->m_heard, &m_system->m_heard})
    {
        ASSERT_EQ(heard->size(), 1u);
        EXPECT_EQ((*heard)[0].m_guid, message->GetGUID());
        EXPECT_TRUE((*heard)[0].m_success);
        EXPECT_EQ((*heard)[0].m_result, granted);
    }
    EXPECT_EQ(m_peer->MessageEntries(user->GetAerieId()).size(), 1u);
}

// A type the service gives no result for still succeeds, with an empty result.
TEST_F(MessageWire, AMessageOfATypeWithoutAResultSucceedsWithNone)
{
    StrongPtr<User> user = Guest();
    Aerie::JsonValue value;
    StrongPtr<Message> message = m_client->GetMessageSystem()->SendMessageNow(user.Get(), "wave", &value);
    ++g_clockOffset;
    ASSERT_TRUE(PumpUntil([&] { return !m_system->m_heard.empty(); }));
    EXPECT_TRUE(m_system->m_heard[0].m_success);
    EXPECT_TRUE(m_system->m_heard[0].m_result.isNull());
}

// However the synchronisation fails, the message's listeners hear one failure and the message is not
// sent by the next synchronisation.
TEST_F(MessageWire, AFailedSyncGivesTheListenersAFailure)
{
    struct Case
    {
        const char* m_name;
        Peers::OnlineFault m_fault;
    };
    const Case cases[] = {{"service error", Peers::OnlineFault::ServiceError},
                          {"status 503", Peers::OnlineFault::Status},
                          {"connection closed", Peers::OnlineFault::Close}};
    StrongPtr<User> user = Guest();
    Settle();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.m_name);
        m_system->m_heard.clear();
        Peers::OnlineFaultPlan plan;
        plan.m_fault = test.m_fault;
        plan.m_service = "game";
        plan.m_method = "sync";
        m_peer->AddFault(plan);
        const Json::Value payload = Gift(test.m_name);
        Aerie::JsonValue value;
        ASSERT_TRUE(value.Parse(payload.toStyledString().c_str()));
        StrongPtr<Message> message = m_client->GetMessageSystem()->SendMessageNow(user.Get(), "gift", &value);
        StrongPtr<MessageJournal> journal = new MessageJournal;
        message->AddListener(journal.Get());
        ++g_clockOffset;
        ASSERT_TRUE(PumpUntil([&] { return !journal->m_heard.empty() && !user->IsBusy(); }, 90));
        Settle();
        m_peer->ClearFaults();
        // A 503 keeps every call back for a minute.
        g_clockOffset += 61;
        for (const std::vector<Heard>* heard : {&journal->m_heard, &m_system->m_heard})
        {
            ASSERT_EQ(heard->size(), 1u);
            EXPECT_FALSE((*heard)[0].m_success);
            EXPECT_TRUE((*heard)[0].m_result.isNull());
        }
        const size_t syncs = SentMessages().size();
        user->Synchronize(true);
        ASSERT_TRUE(PumpUntil([&] { return SentMessages().size() > syncs && !user->IsBusy(); }));
        EXPECT_EQ(SentMessages().back().size(), 0u);
        EXPECT_EQ(journal->m_heard.size(), 1u);
    }
    EXPECT_EQ(m_peer->MessageEntries(user->GetAerieId()).size(), 0u);
}

// A plain message is written to the user's log file at once; a client started again sends it with
// its next synchronisation and the system's listeners hear the service's result for it.
TEST_F(MessageWire, AQueuedMessageSurvivesARestart)
{
    StrongPtr<User> user = Guest();
    Settle();
    const std::string guid = user->GetId();
    const std::string account = user->GetAerieId();
    const Json::Value payload = Gift("friend-2");
    Aerie::JsonValue value;
    ASSERT_TRUE(value.Parse(payload.toStyledString().c_str()));
    StrongPtr<Message> message = m_client->GetMessageSystem()->SendMessage(user.Get(), "gift", &value);
    const std::string messageGuid = message->GetGUID();
    EXPECT_NE(StoredLog(*user).find(messageGuid), std::string::npos);
    Settle();
    EXPECT_EQ(m_peer->MessageEntries(account).size(), 0u);
    message = nullptr;
    user = nullptr;

    Restart();
    user = m_client->FindUser(nullptr, guid.c_str(), nullptr);
    ASSERT_TRUE(user);
    user->Synchronize(true);
    ASSERT_TRUE(PumpUntil([&] { return !m_system->m_heard.empty() && !user->IsBusy(); }));
    const std::vector<Json::Value> syncs = SentMessages();
    ASSERT_FALSE(syncs.empty());
    ASSERT_EQ(syncs.back().size(), 1u);
    EXPECT_EQ(syncs.back()[0]["guid"], messageGuid);
    EXPECT_EQ(syncs.back()[0]["type"], "gift");
    EXPECT_EQ(syncs.back()[0]["data"], payload);
    ASSERT_EQ(m_system->m_heard.size(), 1u);
    EXPECT_EQ(m_system->m_heard[0].m_guid, messageGuid);
    EXPECT_TRUE(m_system->m_heard[0].m_success);
    EXPECT_EQ(m_system->m_heard[0].m_result["granted"], 5);
    EXPECT_EQ(m_peer->MessageEntries(account).size(), 1u);
    EXPECT_EQ(StoredLog(*user).find(messageGuid), std::string::npos);
}

} // namespace
