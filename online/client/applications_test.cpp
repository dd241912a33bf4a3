// The applications list on the scripted platform: what a damaged list or reply leaves. The list's
// growth and the service's errors are shown over the wire (tests/online/user_wire_test.cpp).

#include "online/client/applications.h"

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/user/user.h"

#include <string>

#include <gtest/gtest.h>

namespace
{

using Aerie::JsonValue;
using Aerie::StrongPtr;
using Aerie::Testing::ScriptedPlatform;

void Quiet(const char*) {}

class Listener : public Aerie::IApplicationListener
{
public:
    void OnApplicationListUpdated(Aerie::Error* error, Aerie::ApplicationSystem*) override
    {
        ++m_heard;
        m_code = error != nullptr ? error->GetCode() : 0;
        m_message = error != nullptr ? error->GetMessage() : "";
    }
    int m_heard = 0;
    int32_t m_code = -1;
    std::string m_message;
};

class ApplicationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Aerie::SetLogHook(&Quiet);
        m_platform = new ScriptedPlatform();
        Start();
    }
    void TearDown() override
    {
        m_client = nullptr;
        Aerie::SetLogHook(nullptr);
    }
    void Start()
    {
        m_client = nullptr;
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        settings.m_universe = "https://service.example/aerie/";
        settings.m_buildId = "build-1";
        m_client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        m_client->Initialise();
    }
    Aerie::ApplicationSystem& Applications() { return *m_client->GetApplicationSystem(); }

    void Apply(const char* text)
    {
        JsonValue data;
        ASSERT_TRUE(data.Parse(text)) << text;
        Applications().ApplyList(data);
    }

    StrongPtr<ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
};

TEST_F(ApplicationsTest, MembersOfTheWrongTypeAreSkippedAndLeaveWhatWasKnown)
{
    Apply(R"({"applications":{"runner":{"name":"Grave Runner","referenceId":"ref",
              "stores":{"apple":{"localId":"a-local","storeId":"a-store"}}}}})");
    ASSERT_EQ(Applications().GetApplicationCount(), 1);
    const char* const damaged[] = {
        R"(null)",
        R"([1,2])",
        R"({"applications":[{"name":"x"}]})",
        R"({"applications":{}})",
        R"({"applications":{"other":5,"":{"name":"no key"}}})",
        R"({"applications":{"runner":{"name":7,"referenceId":null,"stores":[]}}})",
    };
    for (const char* text : damaged)
    {
        SCOPED_TRACE(text);
        Apply(text);
        EXPECT_EQ(Applications().GetApplicationCount(), 1);
        Aerie::Application* runner = Applications().FindApplication("runner");
        ASSERT_NE(runner, nullptr);
        EXPECT_STREQ(runner->GetName(), "Grave Runner");
        EXPECT_STREQ(runner->GetReferenceId(), "ref");
        EXPECT_STREQ(runner->GetLocalId("apple"), "a-local");
    }
    // The last one had no usable stores: the store ids are gone, the local id stays.
    EXPECT_FALSE(Applications().FindApplication("runner")->HasStore("apple"));

    // A store entry of the wrong type is skipped; a text of the wrong type keeps the old one.
    Apply(R"({"applications":{"runner":{"stores":{"apple":"x","google":{"localId":5,"storeId":"g-store"}}}}})");
    Aerie::Application* runner = Applications().FindApplication("runner");
    EXPECT_FALSE(runner->HasStore("apple"));
    EXPECT_STREQ(runner->GetStoreId("google"), "g-store");
    EXPECT_EQ(runner->GetLocalId("google"), nullptr);
}

TEST_F(ApplicationsTest, AListFileThatWillNotLoadIsEmptyAndAReplyOfTheWrongShapeStillEnds)
{
    m_platform->Files()["save/Applications.json"] = "no list here";
    Start();
    EXPECT_EQ(Applications().GetApplicationCount(), 0);

    StrongPtr<Aerie::User> user = m_client->CreateUser(nullptr);
    ASSERT_TRUE(user->SetAuthToken("tok", "acc", false));
    m_client->SetActiveUser(user.Get());
    StrongPtr<Listener> listener(new Listener());
    Applications().AddListener(listener.Get());
    Applications().UpdateApplicationList();
    Aerie::Testing::ScriptedRequest* request = m_platform->LastRequest();
    ASSERT_NE(request, nullptr);
    ASSERT_NE(request->GetUrl().find("/system"), std::string::npos);
    request->Answer(200, R"({"result":["not","an","object"],"error":null})", {{"Content-Type", "application/json"}});
    m_client->Update();
    EXPECT_EQ(listener->m_heard, 1);
    EXPECT_EQ(listener->m_code, 0);
    EXPECT_EQ(Applications().GetApplicationCount(), 0);

    // A user without a token is refused before anything is sent.
    StrongPtr<Aerie::User> tokenless = m_client->CreateUser(nullptr);
    m_client->SetActiveUser(tokenless.Get());
    const size_t sent = m_platform->Requests().size();
    Applications().UpdateApplicationList();
    EXPECT_EQ(listener->m_heard, 2);
    EXPECT_EQ(listener->m_code, 3);
    EXPECT_EQ(listener->m_message, "error");
    EXPECT_EQ(m_platform->Requests().size(), sent);
}

} // namespace
