// Game messages and notifications on the scripted platform: where a message goes, when and how
// often its response is delivered, and what the notices of a user's data become.

#include "online/client/messaging/message_system.h"
#include "online/client/messaging/notification_system.h"

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/state/transaction_batch.h"
#include "online/client/state/transaction_log.h"
#include "online/client/user/user.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::JsonValue;
using Aerie::Message;
using Aerie::MessageResponse;
using Aerie::StrongPtr;
using Aerie::User;
using Aerie::Testing::ScriptedPlatform;

void Quiet(const char*) {}

std::string Json(const Aerie::IValue& value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

// One journal for everything told, so the order across listeners shows.
using Journal = std::vector<std::string>;

class SystemListener : public Aerie::IMessageSystemListener
{
public:
    SystemListener(Journal& journal, const char* name) : m_journal(journal), m_name(name) {}
    void OnMessageSent(User*, Message* message) override { m_journal.push_back(m_name + " sent " + message->GetType()); }
    void OnMessageResponse(User*, Message* message, MessageResponse* response) override
    {
        // The result is written as JSON, so a text result shows in the journal with its quotation
        // marks.
        m_journal.push_back(m_name + " response " + message->GetType() + " " + Json(*response->GetResult()));
    }
    Journal& m_journal;
    std::string m_name;
};

class MessageListener : public Aerie::IMessageListener
{
public:
    MessageListener(Journal& journal, const char* name) : m_journal(journal), m_name(name) {}
    void OnMessageProcessed(Aerie::RefCounted*, Message* message, MessageResponse*) override
    {
        m_journal.push_back(m_name + " processed " + message->GetType());
    }
    Journal& m_journal;
    std::string m_name;
};

// Answers at once, or keeps the response for the test to answer later.
class Handler : public Aerie::IMessageHandler
{
public:
    explicit Handler(bool answerAtOnce) : m_answerAtOnce(answerAtOnce) {}
    void OnMessage(User*, Message* message, MessageResponse* response) override
    {
        // The payload is kept as text taken at the time of the call, while the response itself is
        // held so that a test can still send it after OnMessage has returned.
        m_payloads.push_back(Json(*message->GetPayload()));
        m_responses.emplace_back(response);
        if (m_answerAtOnce)
            Answer(response, "done");
    }
    static void Answer(MessageResponse* response, const char* result)
    {
        response->SetSuccess(true);
        response->SetResult(JsonValue(result));
        // Sent last: sending may deliver to the listeners on the spot, and they must find the
        // success and the result already filled in.
        response->Send();
    }
    bool m_answerAtOnce;
    std::vector<std::string> m_payloads;
    std::vector<StrongPtr<MessageResponse>> m_responses;
};

class MessagingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Aerie::SetLogHook(&Quiet);
        m_platform = new ScriptedPlatform();
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        settings.m_universe = "https://service.example/aerie/";
        settings.m_buildId = "build-1";
        m_client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        m_client->Initialise();
        // The user is created but not made active; the tests name it in each call that needs a
        // user.
        m_user = m_client->CreateUser(nullptr);
    }
    void TearDown() override
    {
        // The user is let go before the client that created it, and the log hook comes off last so
        // that the shutdown stays quiet.
        m_user = nullptr;
        m_client = nullptr;
        Aerie::SetLogHook(nullptr);
    }
    Aerie::MessageSystem& Messages() { return *m_client->GetMessageSystem(); }
    Aerie::NotificationSystem& Notifications() { return *m_client->GetNotificationSystem(); }

    // The types of the logged operations of the user, in order.
    std::vector<std::string> Logged(User& user)
    {
        std::vector<std::string> types;
        for (const StrongPtr<Aerie::TransactionBatch>& batch : user.GetTransactionLog()->GetBatches())
        {
            for (const StrongPtr<Aerie::Transaction>& transaction : batch->GetTransactions())
            {
                // Each transaction is read through the JSON it writes. A text value is added after
                // the type, so a deletion shows as "deleteNotification a", while a message shows
                // as plain "msg".
                JsonValue entry;
                transaction->Write(&entry);
                types.push_back(entry["type"].AsString(""));
                if (entry.HasMember("value") && entry["value"].IsString())
                    types.back() += std::string(" ") + entry["value"].AsString("");
            }
        }
        return types;
    }

    void SetNotifications(User& user, const char* json)
    {
        // This writes straight into the working data without a rebuild, so a list the notification
        // system has already cached does not change. A failed assertion ends this helper, not the
        // test that called it.
        ASSERT_TRUE(user.GetWorkingData()["notifications"].Parse(json)) << json;
    }

    StrongPtr<ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    StrongPtr<User> m_user;
};

TEST_F(MessagingTest, ALocallyHandledMessageStaysOnTheDeviceAndItsResponseWaitsForTheNextUpdate)
{
    Journal journal;
    StrongPtr<SystemListener> first(new SystemListener(journal, "first"));
    StrongPtr<SystemListener> second(new SystemListener(journal, "second"));
    Messages().AddListener(first.Get());
    Messages().AddListener(second.Get());
    // Added a second time on purpose: the journal below must still show one "first" entry for each
    // event.
    Messages().AddListener(first.Get());
    StrongPtr<Handler> handler(new Handler(true));
    Messages().RegisterHandler("gift", handler.Get());

    // The requests and log entries that exist already are noted, so the checks at the end measure
    // what this message added.
    const size_t requests = m_platform->Requests().size();
    const std::vector<std::string> logged = Logged(*m_user);
    JsonValue payload;
    payload["amount"] = 3;
    // The immediate send is used so that the more urgent route, too, is shown to stay on the
    // device when a handler exists.
    StrongPtr<Message> message = Messages().SendMessageNow(m_user.Get(), "gift", &payload);
    ASSERT_TRUE(message);
    EXPECT_EQ(std::string(message->GetGUID()).size(), 32u);
    StrongPtr<MessageListener> own(new MessageListener(journal, "own"));
    // The listener is added after the handler has already answered, and it still hears the
    // response because delivery waits for the update.
    message->AddListener(own.Get());
    ASSERT_EQ(handler->m_payloads, std::vector<std::string>{R"({"amount":3})"});
    // Answered inside the handler, but nobody hears before the update.
    EXPECT_EQ(journal, (Journal{"first sent gift", "second sent gift"}));
    m_client->Update();
    // The message's own listener comes before the system's, and those follow in the order they
    // were added.
    EXPECT_EQ(journal, (Journal{"first sent gift", "second sent gift", "own processed gift",
                                "first response gift \"done\"", "second response gift \"done\""}));
    m_client->Update();
    // Two sendings and three deliveries make five; the second update adds none, because the first
    // one emptied the waiting list.
    EXPECT_EQ(journal.size(), 5u);
    EXPECT_EQ(Logged(*m_user), logged);
    EXPECT_EQ(m_platform->Requests().size(), requests);

    // A response completed after the update is delivered the moment it is sent, once.
    StrongPtr<Handler> later(new Handler(false));
    // Registering the same type again replaces the first handler, so the next message reaches this
    // one alone.
    Messages().RegisterHandler("gift", later.Get());
    journal.clear();
    StrongPtr<Message> waiting = Messages().SendMessage(m_user.Get(), "gift", nullptr);
    // The response is not sent yet, so this update delivers nothing and drops the entry. That is
    // why the answer below reaches the listeners without a further update.
    m_client->Update();
    EXPECT_EQ(journal, (Journal{"first sent gift", "second sent gift"}));
    ASSERT_EQ(later->m_responses.size(), 1u);
    Handler::Answer(later->m_responses[0].Get(), "late");
    // There is no "own" entry this time, since that listener belongs to the earlier message.
    EXPECT_EQ(journal, (Journal{"first sent gift", "second sent gift", "first response gift \"late\"",
                                "second response gift \"late\""}));
    // Sending a response that has already gone out must not deliver it again: the journal stays at
    // two sendings and two deliveries.
    later->m_responses[0]->Send();
    m_client->Update();
    EXPECT_EQ(journal.size(), 4u);
}

TEST_F(MessagingTest, UnregisteringWithAnotherHandlerKeepsTheFirstAndUnhandledTypesGoToTheLog)
{
    StrongPtr<Handler> registered(new Handler(true));
    StrongPtr<Handler> stranger(new Handler(true));
    Messages().RegisterHandler("gift", registered.Get());
    // The handler given is not the one registered, so the call changes nothing and the message
    // below is still handled on the device.
    Messages().UnregisterHandler("gift", stranger.Get());
    Messages().SendMessage(m_user.Get(), "gift", nullptr);
    EXPECT_EQ(registered->m_payloads.size(), 1u);

    Messages().UnregisterHandler("gift", registered.Get());
    const std::vector<std::string> before = Logged(*m_user);
    StrongPtr<Message> queued = Messages().SendMessage(m_user.Get(), "gift", nullptr);
    // "request" never had a handler, while "gift" has just lost its own. Both take the same route,
    // and each adds one "msg" to the log.
    StrongPtr<Message> now = Messages().SendMessageNow(m_user.Get(), "request", nullptr);
    EXPECT_EQ(registered->m_payloads.size(), 1u);
    std::vector<std::string> expected = before;
    expected.push_back("msg");
    expected.push_back("msg");
    EXPECT_EQ(Logged(*m_user), expected);
    ASSERT_TRUE(queued->GetTransaction());
    ASSERT_TRUE(now->GetTransaction());
    // Without a user no message is made at all, so the pointer returned is null.
    EXPECT_FALSE(Messages().SendMessage(nullptr, "gift", nullptr));
}

TEST_F(MessagingTest, NotificationsAreReadFromTheWorkingDataAndAnEmptyListIsReadAgain)
{
    // An empty list is not kept as a cached result: the count of 0 here must not hide the entries
    // written next.
    SetNotifications(*m_user, "[]");
    EXPECT_EQ(Notifications().GetNotificationCount(m_user.Get()), 0);
    // The three entries are a full one, one with a time stamp that is text and an empty action
    // list, and a bare number that is not an object at all.
    SetNotifications(*m_user, R"([{"type":"gift","id":"n1","ts":1500000000123,"data":{"gems":2},"metadata":{"from":"f"},
                                   "actions":["acceptGift","ignore"],"batchActionable":true,"collationCount":4},
                                  {"id":"n2","ts":"soon","actions":[],"batchDeletable":true},
                                  7])");
    // The bare number counts as well, so positions match the list; it becomes a notification with
    // an empty id.
    ASSERT_EQ(Notifications().GetNotificationCount(m_user.Get()), 3);
    StrongPtr<Aerie::Notification> gift = Notifications().GetNotification(m_user.Get(), 0);
    StrongPtr<Aerie::Notification> plain = Notifications().GetNotification(m_user.Get(), 1);
    StrongPtr<Aerie::Notification> junk = Notifications().GetNotification(m_user.Get(), 2);
    // Index 3 is one past the last of the three entries and -1 lies before the first; both give
    // null.
    EXPECT_FALSE(Notifications().GetNotification(m_user.Get(), 3));
    EXPECT_FALSE(Notifications().GetNotification(m_user.Get(), -1));
    EXPECT_STREQ(gift->GetType(), "gift");
    EXPECT_STREQ(gift->GetId(), "n1");
    // The data holds milliseconds and the notification whole seconds: 1500000000123 becomes
    // 1500000000, and the 123 are lost.
    EXPECT_EQ(gift->GetTimeStamp(), 1500000000);
    EXPECT_EQ(gift->GetCollationCount(), 4);
    EXPECT_TRUE(gift->HasActions());
    EXPECT_TRUE(gift->IsBatchActionable());
    EXPECT_FALSE(gift->IsBatchDeletable());
    // A time stamp that is not a number reads as 0.
    EXPECT_EQ(plain->GetTimeStamp(), 0);
    EXPECT_FALSE(plain->HasActions());
    EXPECT_TRUE(plain->IsBatchDeletable());
    EXPECT_STREQ(junk->GetId(), "");

    // Cached until the working data is rebuilt.
    SetNotifications(*m_user, "[]");
    // The working data is empty by now, but the three entries read before are still served.
    EXPECT_EQ(Notifications().GetNotificationCount(m_user.Get()), 3);

    // The action goes as a message named by the first action, its time back in milliseconds.
    StrongPtr<Handler> handler(new Handler(true));
    Messages().RegisterHandler("acceptGift", handler.Get());
    StrongPtr<Message> sent = gift->PerformAction();
    ASSERT_TRUE(sent);
    EXPECT_STREQ(sent->GetType(), "acceptGift");
    JsonValue expected;
    // The seconds are multiplied back, 1500000000 to 1500000000000, so the lost 123 milliseconds
    // do not return. The actions, the batch flags and the collation count are not part of the
    // payload.
    ASSERT_TRUE(expected.Parse(R"({"id":"n1","type":"gift","ts":1500000000000,"data":{"gems":2},"metadata":{"from":"f"}})"));
    EXPECT_TRUE(*sent->GetPayload() == expected) << Json(*sent->GetPayload());
    // Compared as text too, which shows that the large number is written out in full as an
    // integer.
    EXPECT_EQ(Json((*sent->GetPayload())["ts"]), "1500000000000");
    // With an empty action list there is no type to send, so no message results.
    EXPECT_FALSE(plain->PerformAction());
}

TEST_F(MessagingTest, ABatchIsHandedOverOnceEveryActionHasItsResponseAndOnlyDeletableOnesAreDeleted)
{
    // The entries differ in their flags: "a" may be acted on and deleted in a batch, "b" neither,
    // "c" only acted on.
    SetNotifications(*m_user, R"([{"id":"a","actions":["accept"],"batchActionable":true,"batchDeletable":true},
                                  {"id":"b","actions":["accept"]},
                                  {"id":"c","actions":["accept"],"batchActionable":true}])");
    ASSERT_EQ(Notifications().GetNotificationCount(m_user.Get()), 3);
    std::vector<StrongPtr<Aerie::Notification>> held;
    std::vector<Aerie::Notification*> list;
    for (int32_t i = 0; i < 3; ++i)
    {
        // The strong pointers keep the notifications alive, because the list passed to the batch
        // calls holds plain ones.
        held.push_back(Notifications().GetNotification(m_user.Get(), i));
        list.push_back(held.back().Get());
    }
    StrongPtr<Handler> handler(new Handler(false));
    Messages().RegisterHandler("accept", handler.Get());
    EXPECT_FALSE(Notifications().PerformBatchAction(list.data(), 0));
    StrongPtr<Aerie::MessageBatch> batch = Notifications().PerformBatchAction(list.data(), 3);
    ASSERT_TRUE(batch);
    // The count is that of the notifications passed in, not of the messages sent: "b" keeps its
    // place as a null.
    ASSERT_EQ(batch->GetMessageCount(), 3u);
    EXPECT_TRUE(batch->GetMessage(0));
    EXPECT_FALSE(batch->GetMessage(1));
    EXPECT_TRUE(batch->GetMessage(2));

    struct BatchListener : Aerie::IMessageBatchListener
    {
        void OnMessageBatchProcessed(Aerie::MessageBatch*, Message* const* messages, MessageResponse* const* responses,
                                     uint32_t count) override
        {
            ++m_calls;
            m_seen.clear();
            // Each entry has "m" or "-" for the message, then the result as JSON or "-" for a
            // missing response, so an empty slot reads "--".
            for (uint32_t i = 0; i < count; ++i)
                m_seen.push_back(std::string(messages[i] ? "m" : "-") + (responses[i] ? Json(*responses[i]->GetResult()) : "-"));
        }
        int m_calls = 0;
        std::vector<std::string> m_seen;
    };
    StrongPtr<BatchListener> listener(new BatchListener());
    batch->AddListener(listener.Get());
    // Just "a" and "c" reached the handler, so response 0 belongs to "a" and response 1 to "c".
    ASSERT_EQ(handler->m_responses.size(), 2u);
    // Answered in reverse order, to show that the batch reports by position and not by time of
    // arrival.
    Handler::Answer(handler->m_responses[1].Get(), "second");
    m_client->Update();
    EXPECT_EQ(listener->m_calls, 0);
    // The update above dropped the unanswered entry of "a", so this answer is delivered at once
    // and, as the second of two, completes the batch without another update.
    Handler::Answer(handler->m_responses[0].Get(), "first");
    EXPECT_EQ(listener->m_calls, 1);
    EXPECT_EQ(listener->m_seen, (std::vector<std::string>{"m\"first\"", "--", "m\"second\""}));
    m_client->Update();
    EXPECT_EQ(listener->m_calls, 1);

    const std::vector<std::string> before = Logged(*m_user);
    Notifications().DeleteBatch(list.data(), 3);
    std::vector<std::string> expected = before;
    // "b" and "c" lack the deletable flag, so three notifications lead to a single deletion in the
    // log.
    expected.push_back("deleteNotification a");
    EXPECT_EQ(Logged(*m_user), expected);
}

TEST_F(MessagingTest, ADeletionThatWentThroughRemovesTheIdFromTheFirstListOnlyAndTellsTheListeners)
{
    // A second user has a notification with the same id, to show that a removal stops at the first
    // list that contains it.
    StrongPtr<User> other = m_client->CreateUser(nullptr);
    SetNotifications(*m_user, R"([{"id":"x"},{"id":"shared"},{"id":"y"}])");
    SetNotifications(*other, R"([{"id":"shared"}])");
    // Asking for the counts also has both lists read and cached before the deletion.
    ASSERT_EQ(Notifications().GetNotificationCount(m_user.Get()), 3);
    ASSERT_EQ(Notifications().GetNotificationCount(other.Get()), 1);
    struct Listener : Aerie::INotificationListener
    {
        void OnNotificationsChanged(User* user) override { m_users.push_back(user); }
        std::vector<User*> m_users;
    };
    StrongPtr<Listener> listener(new Listener());
    Notifications().AddListener(listener.Get());

    StrongPtr<Aerie::Notification> shared = Notifications().GetNotification(m_user.Get(), 1);
    shared->Delete();
    const auto& batches = m_user->GetTransactionLog()->GetBatches();
    ASSERT_FALSE(batches.empty());
    // The service's success is played by hand on the newest transaction of the newest batch, which
    // is the one that Delete has just logged.
    batches.back()->GetTransactions().back()->OnResult(true, nullptr);
    EXPECT_EQ(listener->m_users, std::vector<User*>{m_user.Get()});
    ASSERT_EQ(Notifications().GetNotificationCount(m_user.Get()), 2);
    // With "shared" gone from the middle, "y" moves from index 2 to index 1.
    EXPECT_STREQ(Notifications().GetNotification(m_user.Get(), 1)->GetId(), "y");
    EXPECT_EQ(Notifications().GetNotificationCount(other.Get()), 1);
    // An id that no list contains changes nothing, so the listener's count stays at one.
    Notifications().RemoveNotification("unknown");
    EXPECT_EQ(listener->m_users.size(), 1u);

    // A rebuild that brings no news of the notifications keeps the lists and tells no one.
    m_user->RebuildWorkingData(Aerie::ChangeSource_Sync);
    EXPECT_EQ(listener->m_users.size(), 1u);
    EXPECT_EQ(Notifications().GetNotificationCount(m_user.Get()), 2);
    EXPECT_EQ(Notifications().GetNotificationCount(other.Get()), 1);
}

} // namespace

namespace
{

// Cancelling takes a waiting message's batch out of the log; a batch of messages stops at the first
// that cannot be cancelled and leaves the rest alone.
TEST_F(MessagingTest, CancellingTakesWaitingMessagesOutOfTheLogAndStopsAtTheFirstThatStays)
{
    const JsonValue payload("p");
    // The messages are built directly and not through the message system, so no handler or system
    // listener takes part and each test step decides what is queued.
    const auto make = [&](const char* type) { return StrongPtr<Message>(new Message(m_client.Get(), type, &payload)); };
    StrongPtr<Message> first = make("first");
    StrongPtr<Message> stranger = make("never queued");
    StrongPtr<Message> third = make("third");
    m_user->QueueMessage(first.Get());
    m_user->QueueMessage(third.Get());
    ASSERT_EQ(Logged(*m_user).size(), 2u);

    // A message that was never queued has nothing in the log to take out, so cancelling it fails.
    EXPECT_FALSE(stranger->TryCancel());
    // The batch cancels the first, passes over the null and fails at the stranger, so it never
    // gets to the third.
    Message* messages[] = {first.Get(), nullptr, stranger.Get(), third.Get()};
    StrongPtr<Aerie::MessageBatch> batch = new Aerie::MessageBatch(m_client.Get(), messages, 4);
    EXPECT_FALSE(batch->TryCancel());
    // The first went, the third was never asked.
    EXPECT_EQ(Logged(*m_user), std::vector<std::string>{"msg"});
    // Cancelling cuts the link to the transaction, so a second attempt has nothing to cancel and
    // returns false.
    EXPECT_FALSE(first->GetTransaction());
    EXPECT_FALSE(first->TryCancel());

    // On its own the third can still be cancelled, which shows that the failed batch left it
    // untouched.
    EXPECT_TRUE(third->TryCancel());
    EXPECT_TRUE(Logged(*m_user).empty());

    StrongPtr<Aerie::MessageBatch> empty = new Aerie::MessageBatch(m_client.Get(), nullptr, 0);
    // With no message that could refuse, cancelling counts as a success; the same holds below for
    // a batch made of nulls alone.
    EXPECT_TRUE(empty->TryCancel());
    Message* none[] = {nullptr, nullptr};
    StrongPtr<Aerie::MessageBatch> holes = new Aerie::MessageBatch(m_client.Get(), none, 2);
    EXPECT_TRUE(holes->TryCancel());
}

} // namespace
