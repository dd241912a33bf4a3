// Request bodies made by the client's encoder, posted over the Linux platform to the loopback
// service, which decodes them with its own reader; its replies come back through the client's decoder.

#include "online/adapters/platform/aerie_platform.h"
#include "online/client/json/json_value.h"
#include "online/client/transport/envelope.h"
#include "tests/peers/online/online_peer.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using Aerie::StrongPtr;

// Each test gets its own loopback peer and its own platform, both rooted in a fresh temporary
// directory, so no log, fault or stored file carries over. Post sends one envelope and waits for
// it to finish. Reply then turns the finished request into JSON, so the two are called in that
// order.
class EnvelopeWire : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/envelope-wire-XXXXXX";
        // mkdtemp overwrites the six X characters in place, which is why pattern is a writable
        // array rather than a pointer to a literal. m_dir can take the name only after the call.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        Peers::OnlinePeerOptions options;
        options.m_stateDir = (m_dir / "peer").string();
        m_peer = std::make_unique<Peers::OnlinePeer>(options);
        ASSERT_TRUE(m_peer->IsReady()) << m_peer->Error();
        Plinth::Aerie_Platform::Options platform;
        platform.m_storageRoot = (m_dir / "client").string();
        // Five seconds is below the ten that Post waits, so a stalled request meets the platform's
        // own timeout before the test's loop gives up.
        platform.m_requestTimeoutSeconds = 5;
        m_platform = new Plinth::Aerie_Platform(platform);
    }

    void TearDown() override
    {
        // The platform goes first, then the peer it talks to, and the directory last, because the
        // storage of both lies under m_dir.
        m_platform = nullptr;
        m_peer.reset();
        fs::remove_all(m_dir);
    }

    // One call as the transport makes it: the envelope posted to universe + service.
    StrongPtr<Aerie::IWebRequest> Post(const std::string& service, const Aerie::EnvelopeFields& fields)
    {
        const std::string text = Aerie::BuildEnvelopeText(fields);
        std::string body;
        // This is EXPECT and not ASSERT because a fatal assertion returns without a value, which a
        // function returning a StrongPtr cannot do.
        EXPECT_TRUE(Aerie::EncodeRequestBody(text.data(), static_cast<uint32_t>(text.size()), body));
        const std::string url = m_peer->UniverseUrl() + service;
        StrongPtr<Aerie::IWebRequest> request =
            StrongPtr<Aerie::IWebRequest>::Adopt(m_platform->CreateWebRequest(url.c_str(), Aerie::WEBREQUESTMODE_POST));
        request->SetRequestHeader("Content-Type", "application/x-aerie");
        request->Send(body.data(), static_cast<uint32_t>(body.size()));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The request is driven from this thread by Update, so sleeping alone would not be enough.
        // If the deadline passes, the request is returned still in the SENT state, and the
        // callers' check for WEBREQUESTSTATUS_OK reports it.
        while (request->GetStatus() == Aerie::WEBREQUESTSTATUS_SENT && std::chrono::steady_clock::now() < deadline)
        {
            m_platform->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return request;
    }

    // The reply as the transport reads it; false when it does not decode.
    static bool Reply(Aerie::IWebRequest* request, Aerie::JsonValue& envelope)
    {
        std::string bytes(request->GetBytesAvailable(), '\0');
        // The buffer is cut to the count Read returned, so zero bytes left over from the first
        // sizing never reach the decoder.
        bytes.resize(request->Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
        std::string text;
        if (!Aerie::DecodeReplyBody(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                                    request->GetResponseContentType(), text))
            return false;
        return envelope.Parse(text.c_str());
    }

    fs::path m_dir;
    std::unique_ptr<Peers::OnlinePeer> m_peer;
    StrongPtr<Plinth::Aerie_Platform> m_platform;
};

TEST_F(EnvelopeWire, TheServiceReadsTheEnvelopeAndItsReplyDecodes)
{
    Json::Value scripted(Json::objectValue);
    scripted["result"]["answer"] = 42;
    // A default-constructed Json::Value is null, so the scripted reply carries "error": null next
    // to the result, and the client side is expected to find a null member there.
    scripted["error"] = Json::Value();
    m_peer->ScriptReply("system", "echo", scripted);

    Aerie::JsonValue params;
    params.PushBack("tok");
    // The empty second parameter checks that an empty string keeps its place in the array. The
    // peer's log is read back at params[1] for it.
    params.PushBack("");
    Aerie::EnvelopeFields fields;
    fields.m_method = "echo";
    fields.m_id = 0;
    fields.m_buildId = "build-7";
    fields.m_time = 1000000002u;
    fields.m_params = &params;

    // The request stays the same and only the form of the reply changes. Three forms make three
    // calls, which is the log size expected after the loop.
    for (Peers::ReplyForm form : {Peers::ReplyForm::Envelope, Peers::ReplyForm::UpperCaseType, Peers::ReplyForm::PlainJson})
    {
        SCOPED_TRACE(static_cast<int>(form));
        m_peer->SetReplyForm(form);
        StrongPtr<Aerie::IWebRequest> request = Post("system", fields);
        ASSERT_EQ(request->GetStatus(), Aerie::WEBREQUESTSTATUS_OK);
        Aerie::JsonValue envelope;
        ASSERT_TRUE(Reply(request.Get(), envelope));
        // GetMember's result is dereferenced without a test, so the ASSERT on Reply above has to
        // stop the test when the envelope was not parsed.
        EXPECT_TRUE(envelope.GetMember("error")->IsNull());
        EXPECT_EQ(envelope.GetMember("result")->GetMember("answer")->AsInt(), 42);
    }

    const std::vector<Json::Value> log = m_peer->Log();
    ASSERT_EQ(log.size(), 3u);
    for (const Json::Value& entry : log)
    {
        EXPECT_EQ(entry["kind"].asString(), "call") << entry.toStyledString();
        EXPECT_EQ(entry["service"].asString(), "system");
        EXPECT_EQ(entry["method"].asString(), "echo");
        EXPECT_EQ(entry["id"].asInt(), 0);
        EXPECT_EQ(entry["time"].asUInt(), 1000000002u);
        EXPECT_EQ(entry["session"].asString(), Aerie::GetSessionId());
        EXPECT_EQ(entry["params"][1].asString(), "");
        // The header was set as "Content-Type" but is looked up in lower case, the spelling under
        // which the peer's log files it.
        EXPECT_EQ(entry["headers"]["content-type"].asString(), "application/x-aerie") << entry["headers"];
    }
}

TEST_F(EnvelopeWire, TheServicesDamagedRepliesDecodeOnlyWhereTheyStillCan)
{
    Json::Value scripted(Json::objectValue);
    scripted["result"]["answer"] = 42;
    scripted["error"] = Json::Value();
    m_peer->ScriptReply("system", "echo", scripted);
    Aerie::EnvelopeFields fields;
    fields.m_method = "echo";
    fields.m_buildId = "build-7";

    struct Case
    {
        Peers::OnlineFault fault;
        bool decodes;
    };
    // A flipped byte lands in the zlib stream or its header: either way nothing usable is read.
    for (const Case& c : {Case{Peers::OnlineFault::RawZero, true}, Case{Peers::OnlineFault::RawTooSmall, true},
                          Case{Peers::OnlineFault::NoContentType, false}, Case{Peers::OnlineFault::CompressedTooLarge, false},
                          Case{Peers::OnlineFault::NotBlocks, false}, Case{Peers::OnlineFault::FlippedBytes, false}})
    {
        SCOPED_TRACE(static_cast<int>(c.fault));
        Peers::OnlineFaultPlan plan;
        // Old faults are cleared before the new one is added, so each case meets just its own
        // fault, planned for one reply.
        plan.m_fault = c.fault;
        plan.m_count = 1;
        m_peer->ClearFaults();
        m_peer->AddFault(plan);
        StrongPtr<Aerie::IWebRequest> request = Post("system", fields);
        // A damaged reply still ends with status OK, since the damage is in the body or its
        // content type. It shows only when Reply tries to decode.
        ASSERT_EQ(request->GetStatus(), Aerie::WEBREQUESTSTATUS_OK);
        Aerie::JsonValue envelope;
        const bool decoded = Reply(request.Get(), envelope);
        EXPECT_EQ(decoded, c.decodes);
        if (decoded)
        {
            // The answer is read only after a successful decode, because a failed one leaves no
            // members to dereference.
            EXPECT_EQ(envelope.GetMember("result")->GetMember("answer")->AsInt(), 42);
        }
    }
}

} // namespace
