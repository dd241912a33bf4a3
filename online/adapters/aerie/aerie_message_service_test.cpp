// Game messages against the loopback online service: one sent at once and one that waits for the
// next synchronisation, each answered to the listeners of its type.

#include "online/adapters/aerie/aerie_message_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/event.h"
#include "online/adapters/aerie/aerie_social_test_support.h"

namespace Plinth
{
namespace Testing
{
namespace
{

class AerieMessageTest : public AerieSocialTest
{
protected:
    IMessageService* Service()
    {
        return Manager().GetService<IMessageService>(Provider_Aerie::GetStaticProviderName());
    }
    SmartConstValue Payload(int amount)
    {
        SmartValue value =
            Manager().GetService<IValueService>(Provider_Aerie::GetStaticProviderName())->CreateValue();
        *value.GetPtr()->GetMember("amount").GetPtr() = amount;
        return value;
    }
    struct Heard
    {
        User* user;
        bool response;
        std::string type;
    };
    std::vector<Heard> m_heard;
    MessageListener ListenerFor(const char* type)
    {
        const std::string name = type;
        auto heard = [this, name](User* user, const IMessage* message, IMessageResponse* response) {
            m_heard.push_back({user, message != nullptr && response != nullptr, name});
        };
        return MessageListener(heard, &decltype(heard)::operator());
    }
};

TEST_F(AerieMessageTest, MessagesReachTheServiceAndTheirResponsesTheListenersOfTheirType)
{
    IMessageService* messages = Service();
    ASSERT_NE(messages, nullptr);
    Json::Value result(Json::objectValue);
    result["granted"] = true;
    m_peer->SetMessageResult("gift", result);
    m_peer->SetMessageResult("nudge", result);
    messages->RegisterListener("gift", ListenerFor("gift"));
    messages->RegisterListener("nudge", ListenerFor("nudge"));

    messages->SendMessageSynchronous(nullptr, "gift", Payload(1));
    messages->SendMessageSynchronous(m_guest, "gift", Payload(5));
    ASSERT_TRUE(PumpUntil([&] { return !m_heard.empty(); }));
    ASSERT_EQ(m_heard.size(), 1u);
    EXPECT_EQ(m_heard[0].user, m_guest);
    EXPECT_TRUE(m_heard[0].response);
    EXPECT_EQ(m_heard[0].type, "gift");
    const Json::Value entries = m_peer->MessageEntries(m_account);
    ASSERT_TRUE(entries.isArray());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["value"]["type"].asString(), "gift");
    EXPECT_EQ(entries[0]["value"]["data"]["amount"].asInt(), 5);

    // One that waits goes with the game's next synchronisation.
    messages->SendMessageAsynchronous(m_guest, "nudge", Payload(2));
    Frames(120);
    EXPECT_EQ(m_heard.size(), 1u);
    Event("syncpoint").Trigger();
    ASSERT_TRUE(PumpUntil([&] { return m_heard.size() == 2; }));
    EXPECT_EQ(m_heard[1].type, "nudge");
    EXPECT_EQ(m_peer->MessageEntries(m_account).size(), 2u);
}

} // namespace
} // namespace Testing
} // namespace Plinth
