/*
 * Records the analytics requests that reach a loopback HTTP server and answers each as the test
 * planned. The server's handler, Handle, splits the target into key, type and decoded parameters,
 * files the call and picks its plan under m_mutex, then answers once the mutex is free. The test
 * queues plans and copies the recorded calls out under the same mutex, so a plan has to be set
 * before the request it is meant for arrives.
 */
#include "tests/peers/analytics_peer.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <iterator>

namespace Peers
{
namespace
{
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A '%' without two hex digits behind it stays as it is, so "100%" is unchanged while "%41+b"
// becomes "A b".
std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '+')
            out += ' ';
        else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
                 HexDigit(text[i + 2]) >= 0)
        {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}
} // namespace

// The first parameter of that name wins; the marker tells a missing parameter from one sent empty.
std::string AnalyticsSeenCall::Get(const std::string& name) const
{
    for (const auto& [key, value] : m_parameters)
        if (key == name)
            return value;
    return "<none>";
}

std::string AnalyticsSeenCall::Keys() const
{
    std::string keys;
    for (const auto& parameter : m_parameters)
        keys += (keys.empty() ? "" : ",") + parameter.first;
    return keys;
}

std::vector<std::pair<std::string, std::string>> AnalyticsPeer::DecodeQuery(const std::string& query)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    // Pieces are split before they are unescaped, so an encoded '&' or '=' stays inside its value.
    // "a=b&&c" gives ("a", "b") and ("c", ""): the empty piece is skipped.
    while (start <= query.size())
    {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string piece = query.substr(start, end - start);
        if (!piece.empty())
        {
            const size_t equals = piece.find('=');
            if (equals == std::string::npos)
                pairs.emplace_back(Unescape(piece), "");
            else
                pairs.emplace_back(Unescape(piece.substr(0, equals)), Unescape(piece.substr(equals + 1)));
        }
        start = end + 1;
    }
    return pairs;
}

std::string AnalyticsPeer::DecodeBase64(const std::string& text)
{
    if (text.empty() || text.size() % 4 != 0)
        return "<not base64>";
    std::string out(text.size() / 4 * 3, '\0');
    const int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0)
        return "<not base64>";
    // EVP_DecodeBlock counts padding as decoded zero bytes: "QQ==" gives a length of 3, and taking
    // off its two '=' leaves the one byte "A".
    size_t padding = 0;
    if (text[text.size() - 1] == '=')
        ++padding;
    if (text[text.size() - 2] == '=')
        ++padding;
    out.resize(static_cast<size_t>(length) - padding);
    return out;
}

AnalyticsPeer::AnalyticsPeer()
{
    m_http.SetHandler([this](HttpPeer::Exchange& exchange) { return Handle(exchange); });
}

AnalyticsPeer::~AnalyticsPeer()
{
    // The handler uses the mutex and the lists, which are destroyed before m_http, so the server
    // has to stop first.
    m_http.Stop();
}

void AnalyticsPeer::PlanNext(int count, Plan plan)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < count; ++i)
        m_next.push_back(plan);
}

void AnalyticsPeer::PlanType(const std::string& type, Plan plan)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Keeps one entry per type; Handle's search relies on that, as it doesn't stop at a match.
    for (auto& entry : m_byType)
        if (entry.first == type)
        {
            entry.second = plan;
            return;
        }
    m_byType.emplace_back(type, plan);
}

std::vector<AnalyticsSeenCall> AnalyticsPeer::Calls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

size_t AnalyticsPeer::Count()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls.size();
}

bool AnalyticsPeer::Handle(HttpPeer::Exchange& exchange)
{
    const std::string& target = exchange.Request().m_path;
    AnalyticsSeenCall call;
    const size_t question = target.find('?');
    const std::string path = target.substr(0, question);
    call.m_query = question != std::string::npos ? target.substr(question + 1) : "";
    // "/<key>/<type>/"
    const size_t second = path.find('/', 1);
    // For "/key/type/" second is 4 and third is 9, giving "key" and "type". A path without a
    // second slash leaves both empty and is recorded all the same.
    if (path.size() > 1 && second != std::string::npos)
    {
        call.m_key = path.substr(1, second - 1);
        const size_t third = path.find('/', second + 1);
        call.m_type =
            path.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
    }
    call.m_connection = exchange.Request().m_connection;
    call.m_parameters = DecodeQuery(call.m_query);
    for (const auto& [key, value] : call.m_parameters)
    {
        if (key == "ts")
            call.m_ts = value;
        else if (key == "data")
            call.m_data = DecodeBase64(value);
    }
    Plan plan;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After every call of an earlier or the same connection.
        auto at = m_calls.end();
        // With calls of connections 1 and 3 stored, one of connection 2 steps back over 3 and
        // lands between them.
        while (at != m_calls.begin() && std::prev(at)->m_connection > call.m_connection)
            --at;
        m_calls.insert(at, call);
        if (!m_next.empty())
        {
            plan = m_next.front();
            m_next.pop_front();
        }
        else
        {
            for (const auto& entry : m_byType)
                if (entry.first == call.m_type)
                    plan = entry.second;
        }
    }
    // Answered outside the lock, so a stalled exchange doesn't hold up other connections or a test
    // reading Calls().
    switch (plan.m_answer)
    {
    case Answer::Status:
        exchange.Reply(plan.m_status, "", "");
        break;
    case Answer::Reset:
        exchange.Reset();
        break;
    case Answer::Stall:
        exchange.WaitForClose();
        break;
    case Answer::Cut:
        exchange.SendRaw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nshort");
        break;
    }
    return true;
}
} // namespace Peers
