#include "online/client/transport/service_call.h"

#include "online/client/core/device_clock.h"
#include "online/client/core/log.h"
#include "online/client/json/json_value.h"
#include "online/client/net/request_queue.h"
#include "online/client/net/service_host.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/transport/envelope.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::IValue;
using Aerie::JsonValue;
using Aerie::ServiceCall;
using Aerie::StrongPtr;
using Aerie::Testing::ScriptedPlatform;
using Aerie::Testing::ScriptedRequest;

std::string Json(const IValue* value)
{
    IValue* copy = value->CreateCopy();
    Aerie::IString* text = copy->ToString();
    std::string result = text->GetString();
    text->Release();
    copy->Release();
    return result;
}

class Host : public Aerie::ServiceHost
{
public:
    Aerie::IPlatform* GetPlatform() override { return m_platform.Get(); }
    Aerie::RequestQueue* GetRequestQueue() override { return &m_queue; }
    const char* GetUniverse() override { return m_universe.c_str(); }
    const char* GetBuildId() override { return m_buildId.c_str(); }
    const char* GetDeviceId() override { return m_deviceId.c_str(); }
    uint32_t GetServerTime() override { return static_cast<uint32_t>(Aerie::GetDeviceTime()) + m_serverOffset; }
    void NotifyRegenerateDeviceIdRequested() override { ++m_regenerateRequests; }

    StrongPtr<ScriptedPlatform> m_platform{new ScriptedPlatform};
    Aerie::RequestQueue m_queue{nullptr};
    std::string m_universe = "https://service.example/aerie/";
    std::string m_buildId = "build-1";
    std::string m_deviceId = "device-a";
    uint32_t m_serverOffset = 5000;
    int m_regenerateRequests = 0;
};

class User : public Aerie::IServiceCallUser
{
public:
    bool IsLocked() override { return m_locked; }
    void ClearAuthToken() override { ++m_cleared; }
    bool m_locked = false;
    int m_cleared = 0;
};

struct Completion
{
    int64_t m_time = 0;
    int32_t m_callNumber = 0;
    int32_t m_tag = 0;
    std::string m_error; // JSON text; "null" on success
    std::string m_result;
};

class Recorder : public Aerie::RefCounted
{
public:
    void OnDone(ServiceCall& call, IValue* error, IValue* result)
    {
        m_done.push_back({Aerie::GetDeviceTime(), call.GetCallNumber(), call.GetTag(), Json(error), Json(result)});
    }
    std::vector<Completion> m_done;
};

std::vector<std::string> s_logLines;
void KeepLogLine(const char* line)
{
    s_logLines.emplace_back(line);
}

class ServiceCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Aerie::SetDeviceClock(&ServiceCallTest::Now, this);
        Aerie::SetLogHook(&KeepLogLine);
        s_logLines.clear();
    }
    void TearDown() override
    {
        Aerie::SetDeviceClock(nullptr, nullptr);
        Aerie::SetLogHook(nullptr);
    }
    static int64_t Now(void* context) { return static_cast<ServiceCallTest*>(context)->m_now; }

    void Dispatch(ServiceCall& call, int32_t retries, Aerie::IServiceCallUser* user = nullptr,
                  int32_t tag = 0)
    {
        call.Dispatch(&m_host, m_recorder.Get(), &Recorder::OnDone, user, tag, retries);
    }

    const std::vector<ScriptedRequest*>& Requests() const { return m_host.m_platform->Requests(); }

    // Requests that went out and have no answer yet.
    std::vector<ScriptedRequest*> Unanswered() const
    {
        std::vector<ScriptedRequest*> result;
        for (ScriptedRequest* request : Requests())
        {
            if (request->WasSent() && request->GetStatus() == Aerie::WEBREQUESTSTATUS_SENT)
                result.push_back(request);
        }
        return result;
    }

    // One frame: due sends go out, the answerer answers whatever went out, completions run.
    template <typename Answer>
    void Frame(Answer&& answer)
    {
        m_host.m_queue.Update();
        for (ScriptedRequest* request : Unanswered())
        {
            m_sendTimes.push_back(m_now);
            answer(request);
        }
        m_host.m_queue.Update();
    }

    // The envelope the service would read from a request's body.
    static JsonValue Envelope(const ScriptedRequest* request)
    {
        std::string text;
        std::string reason;
        EXPECT_TRUE(OnlineData::DecodeEnvelope(request->GetSentBody(), OnlineData::DefaultWireKeys(), text, reason))
            << reason;
        JsonValue envelope;
        EXPECT_TRUE(envelope.Parse(text.c_str())) << text;
        return envelope;
    }

    static void Reply(ScriptedRequest* request, const std::string& envelopeText)
    {
        request->Answer(200, OnlineData::EncodeEnvelope(envelopeText, OnlineData::DefaultWireKeys()),
                        {{"Content-Type", "application/x-aerie"}});
    }

    int64_t m_now = 1'700'000'000;
    Host m_host;
    StrongPtr<Recorder> m_recorder{new Recorder};
    std::vector<int64_t> m_sendTimes;
};

TEST_F(ServiceCallTest, TheEnvelopeCarriesTheCallAndTheClientsFields)
{
    m_host.m_platform->SetDeviceProperty(Aerie::DEVICEPROPERTY_LOCALE, "fr-CA");
    ServiceCall call("system", "getApplicationList");
    call.AddParams("token-1", nullptr, "b");
    Dispatch(call, 0);
    ASSERT_EQ(Requests().size(), 1u);
    ScriptedRequest* request = Requests()[0];
    EXPECT_EQ(request->GetUrl(), "https://service.example/aerie/system");
    EXPECT_EQ(request->GetMode(), Aerie::WEBREQUESTMODE_POST);
    using Header = std::pair<std::string, std::string>;
    EXPECT_EQ(request->GetRequestHeaders(), (std::vector<Header>{{"Content-Type", "application/x-aerie"}}));
    EXPECT_EQ(request->GetSentBody().size() % 16, 0u);

    JsonValue envelope = Envelope(request);
    EXPECT_STREQ(envelope.GetMember("method")->AsString(), "getApplicationList");
    EXPECT_EQ(envelope.GetMember("id")->AsInt(-1), 0);
    EXPECT_EQ(envelope.GetMember("ver")->AsUInt(), 3411u);
    EXPECT_STREQ(envelope.GetMember("buildId")->AsString(), "build-1");
    EXPECT_STREQ(envelope.GetMember("locale")->AsString(), "fr-CA");
    EXPECT_EQ(envelope.GetMember("time")->AsUInt(), static_cast<uint32_t>(m_now) + 5000u);
    EXPECT_EQ(Json(envelope.GetMember("params")), R"(["token-1","","b"])");
    EXPECT_STREQ(envelope.GetMember("session")->AsString(), Aerie::GetSessionId());

    // Without a locale from the device the service is told "en-US"; a call without parameters
    // sends null.
    m_host.m_platform->SetDeviceProperty(Aerie::DEVICEPROPERTY_LOCALE, "");
    ServiceCall bare("system", "ping");
    Dispatch(bare, 0);
    ASSERT_EQ(Requests().size(), 2u);
    JsonValue second = Envelope(Requests()[1]);
    EXPECT_STREQ(second.GetMember("locale")->AsString(), "en-US");
    EXPECT_TRUE(second.GetMember("params")->IsNull());
    EXPECT_EQ(second.GetMember("id")->AsInt(-1), 1);
}

TEST_F(ServiceCallTest, CallNumbersComeFromTheClientAndARedispatchKeepsItsNumber)
{
    ServiceCall first("game", "a");
    Dispatch(first, 0, nullptr, 77);
    ServiceCall second("game", "b");
    Dispatch(second, 0);
    EXPECT_EQ(first.GetCallNumber(), 0);
    EXPECT_EQ(second.GetCallNumber(), 1);
    // Sent again: the service sees the same id, and the counter is not touched.
    Dispatch(first, 0, nullptr, 78);
    ServiceCall third("game", "c");
    Dispatch(third, 0);
    ASSERT_EQ(Requests().size(), 4u);
    EXPECT_EQ(Envelope(Requests()[2]).GetMember("id")->AsInt(-1), 0);
    EXPECT_EQ(third.GetCallNumber(), 2);

    Frame([](ScriptedRequest* request) { Reply(request, R"({"result":{"n":1},"error":null})"); });
    ASSERT_EQ(m_recorder->m_done.size(), 4u);
    EXPECT_EQ(m_recorder->m_done[0].m_tag, 77);
    EXPECT_EQ(m_recorder->m_done[0].m_error, "null");
    EXPECT_EQ(m_recorder->m_done[0].m_result, R"({"n":1})");
    EXPECT_EQ(m_recorder->m_done[2].m_callNumber, 0);
    EXPECT_EQ(m_recorder->m_done[2].m_tag, 78);
}

TEST_F(ServiceCallTest, DispatchRefusesWithoutSendingWhenTheCallCannotGo)
{
    // An empty token fails at once, nothing is sent, and the number is still used up.
    ServiceCall noToken("user", "renewToken");
    noToken.AddParams(std::string(), "facebook", "x");
    EXPECT_TRUE(noToken.HasMissingToken());
    Dispatch(noToken, 4);
    ASSERT_EQ(m_recorder->m_done.size(), 1u);
    EXPECT_EQ(m_recorder->m_done[0].m_error, R"("error")");
    EXPECT_EQ(m_recorder->m_done[0].m_result, "null");
    EXPECT_EQ(noToken.GetCallNumber(), 0);

    StrongPtr<User> locked(new User);
    locked->m_locked = true;
    ServiceCall forLocked("user", "sync");
    Dispatch(forLocked, 4, locked.Get());
    ASSERT_EQ(m_recorder->m_done.size(), 2u);
    EXPECT_EQ(m_recorder->m_done[1].m_error, R"("user locked")");

    // Without a handler, callback or client nothing happens at all, not even a number.
    ServiceCall orphan("game", "x");
    orphan.Dispatch(&m_host, static_cast<Recorder*>(nullptr), &Recorder::OnDone, nullptr, 0, 0);
    orphan.Dispatch(&m_host, m_recorder.Get(), static_cast<void (Recorder::*)(ServiceCall&, IValue*, IValue*)>(nullptr),
                    nullptr, 0, 0);
    orphan.Dispatch(nullptr, m_recorder.Get(), &Recorder::OnDone, nullptr, 0, 0);
    EXPECT_EQ(orphan.GetCallNumber(), -1);
    EXPECT_EQ(m_recorder->m_done.size(), 2u);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(ServiceCallTest, ParameterBuildersAppendInOrder)
{
    JsonValue value;
    *value.GetMember("k") = 3;
    struct Case
    {
        const char* name;
        void (*build)(ServiceCall&, const std::string& token, const JsonValue& value);
        const char* params;
    };
    const Case cases[] = {
        {"one text", [](ServiceCall& c, const std::string& t, const JsonValue&) { c.AddParams(t, "a"); }, R"(["T","a"])"},
        {"two texts", [](ServiceCall& c, const std::string& t, const JsonValue&) { c.AddParams(t, "a", nullptr); },
         R"(["T","a",""])"},
        {"three texts", [](ServiceCall& c, const std::string& t, const JsonValue&) { c.AddParams(t, "a", "b", "c"); },
         R"(["T","a","b","c"])"},
        {"texts and a value", [](ServiceCall& c, const std::string& t, const JsonValue& v) { c.AddParams(t, "a", "b", v); },
         R"(["T","a","b",{"k":3}])"},
        {"texts, a number, a text",
         [](ServiceCall& c, const std::string& t, const JsonValue&) { c.AddParams(t, "a", "b", -12, nullptr); },
         R"(["T","a","b",-12,""])"},
        {"texts and two strings",
         [](ServiceCall& c, const std::string& t, const JsonValue&) {
             c.AddParams(t, "a", "b", std::string("c"), std::string());
         },
         R"(["T","a","b","c",""])"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ServiceCall withToken("s", "m");
        c.build(withToken, "T", value);
        EXPECT_EQ(Json(&withToken.GetParams()), c.params);
        EXPECT_FALSE(withToken.HasMissingToken());
        ServiceCall withoutToken("s", "m");
        c.build(withoutToken, "", value);
        EXPECT_TRUE(withoutToken.HasMissingToken());
    }
    // The value was copied, not linked.
    *value.GetMember("k") = 4;
    ServiceCall call("s", "m");
    call.AddParams("T", "a", "b", value);
    *value.GetMember("k") = 5;
    EXPECT_EQ(Json(&call.GetParams()), R"(["T","a","b",{"k":4}])");
}

TEST_F(ServiceCallTest, TransportFailuresAreRetriedWithDoublingDelaysThatRestartWhileOffline)
{
    // A delayed send goes on the first whole second past its due time, so a delay of d seconds shows
    // as d + 1 frames of a one-second clock.
    struct Case
    {
        const char* name;
        int32_t code; // -1: no response at all
        int32_t retries;
        bool online;
        std::vector<int64_t> sends; // seconds after dispatch
    };
    const Case cases[] = {
        {"no response, 2 retries", -1, 2, true, {0, 2, 5}},
        {"404, 2 retries", 404, 2, true, {0, 2, 5}},
        {"500, 2 retries", 500, 2, true, {0, 2, 5}},
        {"500, 4 retries", 500, 4, true, {0, 2, 5, 10, 19}},
        {"offline, 2 retries", -1, 2, false, {0, 2, 4}},
        {"offline, 4 retries", 500, 4, false, {0, 2, 4, 6, 8}},
        {"no retries", 404, 0, true, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_recorder->m_done.clear();
        m_sendTimes.clear();
        m_host.m_platform->SetConnectivity(c.online ? 1 : 0);
        const int64_t start = m_now;
        ServiceCall call("game", "sync");
        Dispatch(call, c.retries);
        for (int second = 0; second < 30 && m_recorder->m_done.empty(); ++second)
        {
            Frame([&](ScriptedRequest* request) {
                if (c.code < 0)
                    request->Fail();
                else
                    request->Answer(c.code, "no");
            });
            if (m_recorder->m_done.empty())
                ++m_now;
        }
        std::vector<int64_t> sends;
        for (int64_t time : m_sendTimes)
            sends.push_back(time - start);
        EXPECT_EQ(sends, c.sends);
        ASSERT_EQ(m_recorder->m_done.size(), 1u);
        EXPECT_EQ(m_recorder->m_done[0].m_error, R"("error")");
        EXPECT_EQ(m_recorder->m_done[0].m_time - start, c.sends.back());
        EXPECT_EQ(m_host.m_queue.GetPendingCount(), 0u);
    }
}

TEST_F(ServiceCallTest, A503ClosesTheServiceForSixtySecondsOfServerTime)
{
    ServiceCall first("game", "sync");
    Dispatch(first, 4);
    Frame([](ScriptedRequest* request) { request->Answer(503, "busy"); });
    ASSERT_EQ(m_recorder->m_done.size(), 1u);
    EXPECT_EQ(m_recorder->m_done[0].m_error, R"("service unavailable")");
    EXPECT_EQ(Requests().size(), 1u);

    // Inside the window every call fails at once, its retries used up without a request.
    for (int64_t offset : {0, 30, 59})
    {
        SCOPED_TRACE(offset);
        m_host.m_serverOffset = 5000 + static_cast<uint32_t>(offset);
        m_recorder->m_done.clear();
        ServiceCall call("game", "sync");
        Dispatch(call, 4);
        ASSERT_EQ(m_recorder->m_done.size(), 1u);
        EXPECT_EQ(m_recorder->m_done[0].m_error, R"("error")");
        EXPECT_EQ(Requests().size(), 1u);
    }
    m_host.m_serverOffset = 5060;
    ServiceCall after("game", "sync");
    Dispatch(after, 0);
    EXPECT_EQ(Requests().size(), 2u);
}

TEST_F(ServiceCallTest, TheServicesErrorWordsAreAppliedBeforeTheHandlerHearsOfThem)
{
    struct Case
    {
        const char* name;
        const char* reply;
        std::string error; // what the handler gets
        int cleared;       // auth tokens cleared
        int regenerate;    // listeners told
    };
    const Case cases[] = {
        {"success", R"({"result":1,"error":null})", "null", 0, 0},
        {"invalid token", R"({"result":null,"error":[7,"invalid token"]})", R"([7,"invalid token"])", 1, 0},
        {"user not found", R"({"result":null,"error":[7,"user not found"]})", R"([7,"user not found"])", 1, 0},
        {"regenerate", R"({"result":null,"error":[1,"regenerate deviceid"]})", R"([1,"regenerate deviceid"])", 0, 1},
        {"another word", R"({"result":null,"error":[1,"Invalid Token"]})", R"([1,"Invalid Token"])", 0, 0},
        // A plain string is not a word of the service: it reaches the handler and nothing else.
        {"plain string", R"({"result":null,"error":"invalid token"})", R"("invalid token")", 0, 0},
        {"array without a text", R"({"result":null,"error":[1,2]})", "[1,2]", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_recorder->m_done.clear();
        m_host.m_regenerateRequests = 0;
        StrongPtr<User> user(new User);
        ServiceCall call("game", "sync");
        Dispatch(call, 2, user.Get());
        Frame([&](ScriptedRequest* request) { Reply(request, c.reply); });
        ASSERT_EQ(m_recorder->m_done.size(), 1u);
        EXPECT_EQ(m_recorder->m_done[0].m_error, c.error);
        EXPECT_EQ(user->m_cleared, c.cleared);
        EXPECT_EQ(m_host.m_regenerateRequests, c.regenerate);
    }

    // A locked user keeps its token.
    StrongPtr<User> user(new User);
    ServiceCall call("game", "sync");
    Dispatch(call, 0, user.Get());
    user->m_locked = true;
    Frame([](ScriptedRequest* request) { Reply(request, R"({"error":[7,"invalid token"]})"); });
    EXPECT_EQ(user->m_cleared, 0);

    // When the device id changed since dispatch the request is already answered: no listener.
    m_host.m_regenerateRequests = 0;
    ServiceCall regenerate("game", "sync");
    Dispatch(regenerate, 0);
    m_host.m_deviceId = "device-b";
    Frame([](ScriptedRequest* request) { Reply(request, R"({"error":[1,"regenerate deviceid"]})"); });
    EXPECT_EQ(m_host.m_regenerateRequests, 0);
}

TEST_F(ServiceCallTest, RetryIsHonouredOnceAfterItsDelay)
{
    ServiceCall call("game", "sync");
    Dispatch(call, 0, nullptr, 9);
    const int64_t start = m_now;
    for (int second = 0; second < 12 && m_recorder->m_done.empty(); ++second)
    {
        Frame([](ScriptedRequest* request) { Reply(request, R"({"result":null,"error":[0,"retry"],"delay":5})"); });
        if (m_recorder->m_done.empty())
            ++m_now;
    }
    EXPECT_EQ(m_sendTimes, (std::vector<int64_t>{start, start + 6}));
    ASSERT_EQ(m_recorder->m_done.size(), 1u);
    EXPECT_EQ(m_recorder->m_done[0].m_error, R"([0,"retry"])");
    EXPECT_EQ(m_recorder->m_done[0].m_tag, 9);
    ASSERT_EQ(Requests().size(), 2u);
    EXPECT_EQ(Envelope(Requests()[1]).GetMember("id")->AsInt(-1), 0);

    // Without a delay the call goes again at once.
    m_sendTimes.clear();
    m_recorder->m_done.clear();
    ServiceCall quick("game", "sync");
    Dispatch(quick, 0);
    Frame([](ScriptedRequest* request) { Reply(request, R"({"error":[0,"retry"]})"); });
    EXPECT_TRUE(m_recorder->m_done.empty());
    Frame([](ScriptedRequest* request) { Reply(request, R"({"result":2,"error":null})"); });
    ASSERT_EQ(m_recorder->m_done.size(), 1u);
    EXPECT_EQ(m_recorder->m_done[0].m_result, "2");
    EXPECT_EQ(m_sendTimes, (std::vector<int64_t>{m_now, m_now}));
}

TEST_F(ServiceCallTest, RepliesThatDoNotReadGiveErrorWithoutARetry)
{
    const std::string good = R"({"result":1,"error":null})";
    const std::string encoded = OnlineData::EncodeEnvelope(good, OnlineData::DefaultWireKeys());
    struct Case
    {
        const char* name;
        std::string body;
        std::map<std::string, std::string> headers;
        std::string error;
    };
    const Case cases[] = {
        {"envelope", encoded, {{"Content-Type", "application/x-aerie"}}, "null"},
        {"envelope in capitals", encoded, {{"Content-Type", "APPLICATION/X-AERIE"}}, "null"},
        {"plain json", good, {{"Content-Type", "application/json"}}, "null"},
        {"no content type", encoded, {}, R"("error")"},
        {"empty body", "", {{"Content-Type", "application/json"}}, R"("error")"},
        {"not json", "{result", {{"Content-Type", "application/json"}}, R"("error")"},
        {"json but no object", "[1,2]", {{"Content-Type", "application/json"}}, R"("error")"},
        {"not whole blocks", encoded.substr(0, encoded.size() - 1), {{"Content-Type", "application/x-aerie"}},
         R"("error")"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_recorder->m_done.clear();
        const size_t before = Requests().size();
        ServiceCall call("game", "sync");
        Dispatch(call, 2);
        Frame([&](ScriptedRequest* request) { request->Answer(200, c.body, c.headers); });
        m_now += 5;
        Frame([](ScriptedRequest*) {});
        ASSERT_EQ(m_recorder->m_done.size(), 1u);
        EXPECT_EQ(m_recorder->m_done[0].m_error, c.error);
        EXPECT_EQ(Requests().size(), before + 1);
    }
}

TEST_F(ServiceCallTest, OnlyHttpsOrALoopbackHostMayCarryCalls)
{
    struct Case
    {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://service.example/aerie/", true},
        {"HTTPS://service.example/", true},
        {"http://127.0.0.1:8080/aerie/", true},
        {"http://127.9.0.1/", true},
        {"http://localhost:99/", true},
        {"http://[::1]:99/", true},
        {"http://service.example/aerie/", false},
        {"http://127.0.0.1.service.example/", false},
        {"http://127.0.0.1@service.example/", false},
        {"https://user@service.example/", false},
        {"http://128.0.0.1/", false},
        {"http://127.0.0.256/", false},
        {"http://localhost.example/", false},
        {"ftp://127.0.0.1/", false},
        {"service.example/aerie/", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Aerie::IsSecureOrLoopbackUrl(c.url), c.allowed) << c.url;

    // A refused universe takes the retry path to "error" at once, and is logged once.
    m_host.m_universe = "http://service.example/aerie/";
    for (int i = 0; i < 3; ++i)
    {
        ServiceCall call("auth", "login");
        Dispatch(call, 2);
    }
    EXPECT_TRUE(Requests().empty());
    ASSERT_EQ(m_recorder->m_done.size(), 3u);
    EXPECT_EQ(m_recorder->m_done[2].m_error, R"("error")");
    EXPECT_EQ(s_logLines.size(), 1u);
    m_host.m_universe = "http://other.example/";
    ServiceCall other("auth", "login");
    Dispatch(other, 0);
    EXPECT_EQ(s_logLines.size(), 2u);
    EXPECT_TRUE(Requests().empty());

    // No universe or no buildId: nothing goes out either.
    m_host.m_universe = "";
    ServiceCall noUniverse("auth", "login");
    Dispatch(noUniverse, 1);
    m_host.m_universe = "https://service.example/";
    m_host.m_buildId = "";
    ServiceCall noBuild("auth", "login");
    Dispatch(noBuild, 1);
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(m_recorder->m_done.size(), 6u);
}

TEST_F(ServiceCallTest, TheHandlerIsHeldUntilTheLastAttemptAndTheCallersObjectMayGo)
{
    Recorder* handler = new Recorder;
    handler->AddRef();
    {
        ServiceCall call("game", "sync");
        call.AddParams("T", "a");
        call.Dispatch(&m_host, handler, &Recorder::OnDone, nullptr, 0, 1);
    }
    EXPECT_EQ(handler->GetRefCount(), 2);
    Frame([](ScriptedRequest* request) { request->Fail(); });
    EXPECT_EQ(handler->GetRefCount(), 2);
    m_now += 2;
    Frame([](ScriptedRequest* request) { Reply(request, R"({"result":true,"error":null})"); });
    ASSERT_EQ(handler->m_done.size(), 1u);
    EXPECT_EQ(handler->m_done[0].m_result, "true");
    EXPECT_EQ(handler->GetRefCount(), 1);
    ASSERT_EQ(Requests().size(), 2u);
    EXPECT_EQ(Json(Envelope(Requests()[1]).GetMember("params")), R"(["T","a"])");
    handler->Release();
}

} // namespace
