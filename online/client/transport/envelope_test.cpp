#include "online/client/transport/envelope.h"

#include "online/client/json/json_value.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <zlib.h>

#include <cctype>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace
{

const OnlineData::CipherKeys& Keys()
{
    static const OnlineData::CipherKeys s_keys = OnlineData::DefaultWireKeys();
    return s_keys;
}

std::string Zlib(const std::string& text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), 9);
    out.resize(size);
    return out;
}

// A reply body with a header of our choosing over the given zlib bytes.
std::string Body(uint32_t compressed, uint32_t raw, const std::string& stream)
{
    std::string plain(8, '\0');
    for (int i = 0; i < 4; ++i)
    {
        plain[static_cast<size_t>(i)] = static_cast<char>(compressed >> (8 * i));
        plain[static_cast<size_t>(4 + i)] = static_cast<char>(raw >> (8 * i));
    }
    return OnlineData::Encrypt(plain + stream, Keys());
}

bool Decode(const std::string& body, const char* type, std::string& text)
{
    return Aerie::DecodeReplyBody(reinterpret_cast<const uint8_t*>(body.data()), static_cast<uint32_t>(body.size()),
                                  type, text);
}

TEST(RequestBody, PadsToWholeBlocksAndDecodesWithTheServicesReader)
{
    // zlib's stream of "" is 8 bytes and of "a" 9: a header and stream of exactly one block, and one
    // byte past it.
    struct Case
    {
        std::string text;
        size_t size;
    };
    const std::string large(5000, 'x');
    for (const Case& c : {Case{"", 16}, Case{"a", 32}, Case{large, 0}})
    {
        SCOPED_TRACE(c.text.size());
        std::string body;
        ASSERT_TRUE(Aerie::EncodeRequestBody(c.text.data(), static_cast<uint32_t>(c.text.size()), body));
        if (c.size != 0)
        {
            EXPECT_EQ(body.size(), c.size);
        }
        EXPECT_EQ(body.size() % 16, 0u);
        std::string text;
        std::string reason;
        // The reference insists on an exact R and on zero padding.
        ASSERT_TRUE(OnlineData::DecodeEnvelope(body, Keys(), text, reason)) << reason;
        EXPECT_EQ(text, c.text);
        // And our own reader takes back what we wrote.
        std::string back;
        ASSERT_TRUE(Decode(body, "application/x-aerie", back));
        EXPECT_EQ(back, c.text);
    }
}

TEST(RequestEnvelope, CarriesTheCallAndTheProcessSession)
{
    Aerie::JsonValue params;
    params.PushBack("token");
    params.PushBack(7);
    Aerie::EnvelopeFields fields;
    fields.m_method = "login";
    fields.m_id = 4;
    fields.m_buildId = "b-1";
    fields.m_locale = "fr-FR";
    fields.m_time = 1000000002u;
    fields.m_params = &params;
    const std::string text = Aerie::BuildEnvelopeText(fields);

    const std::string session = Aerie::GetSessionId();
    ASSERT_EQ(session.size(), 16u);
    for (char c : session)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f')) << session;
    EXPECT_EQ(session, Aerie::GetSessionId());

    // The writer keeps its own member order; the service reads members by name.
    Aerie::JsonValue parsed;
    ASSERT_TRUE(parsed.Parse(text.c_str())) << text;
    EXPECT_EQ(parsed.Size(), 8u);
    EXPECT_STREQ(parsed.GetMember("method")->AsString(), "login");
    EXPECT_EQ(parsed.GetMember("id")->AsInt(), 4);
    EXPECT_EQ(parsed.GetMember("ver")->AsUInt(), 3411u);
    EXPECT_STREQ(parsed.GetMember("buildId")->AsString(), "b-1");
    EXPECT_STREQ(parsed.GetMember("locale")->AsString(), "fr-FR");
    EXPECT_EQ(parsed.GetMember("time")->AsUInt(), 1000000002u);
    EXPECT_STREQ(parsed.GetMember("session")->AsString(), session.c_str());
    ASSERT_TRUE(parsed.GetMember("params")->IsArray());
    EXPECT_EQ(parsed.GetMember("params")->Size(), 2u);
    EXPECT_STREQ(parsed.GetMember("params")->GetAt(0)->AsString(), "token");
    EXPECT_EQ(parsed.GetMember("params")->GetAt(1)->AsInt(), 7);

    // The params are a copy: later edits of the caller's value do not reach a sent envelope.
    params.PushBack("late");
    EXPECT_EQ(text.find("late"), std::string::npos);

    fields.m_params = nullptr;
    EXPECT_NE(Aerie::BuildEnvelopeText(fields).find("\"params\":null"), std::string::npos);
}

TEST(ReplyBody, ContentTypesAndMalformedBodies)
{
    const std::string reply = "{\"result\":{\"n\":1},\"error\":null}";
    const std::string stream = Zlib(reply);
    const uint32_t c = static_cast<uint32_t>(stream.size());
    const uint32_t r = static_cast<uint32_t>(reply.size());
    const std::string good = OnlineData::EncodeEnvelope(reply, Keys());
    std::string corrupt = stream;
    corrupt[3] = static_cast<char>(corrupt[3] ^ 0x55);

    struct Case
    {
        const char* name;
        std::string body;
        const char* type;
        bool ok;
    };
    const Case cases[] = {
        {"envelope", good, "application/x-aerie", true},
        {"upper case type", good, "APPLICATION/X-AERIE", true},
        {"plain json", reply, "application/json", true},
        {"no content type", good, nullptr, false},
        {"empty", "", "application/x-aerie", false},
        {"seven bytes", good.substr(0, 7), "application/x-aerie", false},
        {"not whole blocks", good.substr(0, good.size() - 1), "application/x-aerie", false},
        {"C beyond the body", Body(static_cast<uint32_t>(good.size()), r, stream), "application/x-aerie", false},
        {"corrupt stream", Body(c, r, corrupt), "application/x-aerie", false},
        {"R of 0", Body(c, 0, stream), "application/x-aerie", true},
        {"R too small", Body(c, r / 3, stream), "application/x-aerie", true},
        {"R far too large", Body(c, 0xFFFFFFF0u, stream), "application/x-aerie", false},
        {"R just past the bound", Body(c, Aerie::MaxInflatedSize(c) + 1, stream), "application/x-aerie", false},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        std::string text = "stale";
        EXPECT_EQ(Decode(item.body, item.type, text), item.ok);
        if (item.ok)
        {
            EXPECT_EQ(text, reply);
        }
        else
        {
            EXPECT_TRUE(text.empty());
        }
    }
}

TEST(ReplyBody, InflationStopsAtTheBoundOfTheStream)
{
    // A stream that inflates past 1032 × C + 64 cannot be honest; with R of 0 the reader would
    // otherwise double its buffer until memory runs out.
    EXPECT_EQ(Aerie::MaxInflatedSize(0), 64u);
    EXPECT_EQ(Aerie::MaxInflatedSize(1000), 1032u * 1000u + 64u);
    EXPECT_EQ(Aerie::MaxInflatedSize(0xFFFFFFFFu), 64u * 1024u * 1024u);

    // zlib reaches close to its limit on a run of zeros; a real 8 MiB of them is within the bound.
    const std::string zeros(8u * 1024u * 1024u, '\0');
    const std::string stream = Zlib(zeros);
    std::string text;
    ASSERT_TRUE(Decode(Body(static_cast<uint32_t>(stream.size()), 0, stream), "application/x-aerie", text));
    EXPECT_EQ(text.size(), zeros.size());
}

} // namespace
