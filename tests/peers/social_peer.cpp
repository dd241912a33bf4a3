#include "tests/peers/social_peer.h"

#include <cctype>
#include <fstream>
#include <utility>

namespace Peers
{
namespace
{
std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20)
        {
            static const char* const c_hex = "0123456789abcdef";
            out += "\\u00";
            out += c_hex[(c >> 4) & 0xf];
            out += c_hex[c & 0xf];
            continue;
        }
        out += c;
    }
    return out + "\"";
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The first value of the key in the query, percent-decoded ("+" a blank); empty when absent.
std::string QueryValue(const std::string& query, const std::string& key)
{
    size_t start = 0;
    while (start <= query.size())
    {
        const size_t end = std::min(query.find('&', start), query.size());
        if (query.compare(start, key.size() + 1, key + "=") == 0)
        {
            std::string value;
            for (size_t i = start + key.size() + 1; i < end; ++i)
            {
                if (query[i] == '+')
                    value += ' ';
                else if (query[i] == '%' && i + 2 < end && HexDigit(query[i + 1]) >= 0 && HexDigit(query[i + 2]) >= 0)
                {
                    value += static_cast<char>(HexDigit(query[i + 1]) * 16 + HexDigit(query[i + 2]));
                    i += 2;
                }
                else
                    value += query[i];
            }
            return value;
        }
        start = end + 1;
    }
    return std::string();
}

std::string Escaped(const std::string& text)
{
    static const char* const c_hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~')
            out += c;
        else
        {
            out += '%';
            out += c_hex[byte >> 4];
            out += c_hex[byte & 0xf];
        }
    }
    return out;
}

// The values of every "to" key of the query, still escaped as sent.
std::vector<std::string> ToIds(const std::string& query)
{
    std::vector<std::string> ids;
    size_t start = 0;
    while (start <= query.size())
    {
        const size_t end = std::min(query.find('&', start), query.size());
        const std::string piece = query.substr(start, end - start);
        if (piece.compare(0, 3, "to=") == 0)
        {
            const std::string list = piece.substr(3);
            size_t from = 0;
            while (from <= list.size())
            {
                size_t comma = list.find("%2C", from);
                if (comma == std::string::npos)
                    comma = list.find(',', from);
                const size_t stop = comma == std::string::npos ? list.size() : comma;
                if (stop > from)
                    ids.push_back(list.substr(from, stop - from));
                if (comma == std::string::npos)
                    break;
                from = comma + (list[comma] == ',' ? 1 : 3);
            }
        }
        start = end + 1;
    }
    return ids;
}
} // namespace

SocialPeer::SocialPeer(int port, std::chrono::seconds lifetime) : m_http(lifetime, port)
{
    m_http.SetHandler([this](HttpPeer::Exchange& exchange) { return Handle(exchange); });
}

SocialPeer::~SocialPeer()
{
    m_http.Stop();
}

std::string SocialPeer::BaseUrl() const
{
    std::string base = m_http.BaseUrl();
    if (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

void SocialPeer::AddUser(const std::string& token, const std::string& id, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_users[token] = User{id, name};
}

void SocialPeer::SetMeFault(MeFault fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_meFault = fault;
}

void SocialPeer::PlanDialog(const std::string& name, const DialogPlan& plan)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dialogs[name] = plan;
}

void SocialPeer::SetLog(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logPath = path;
}

void SocialPeer::AddPerson(const std::string& token, const std::string& body)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_people[token] = body;
}

void SocialPeer::SetPeopleFault(MeFault fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_peopleFault = fault;
}

void SocialPeer::PlanConsent(const ConsentPlan& plan)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_consent = plan;
}

std::string SocialPeer::PeopleBody(const std::string& displayName)
{
    return "{\"displayName\":" + JsonText(displayName) + "}";
}

std::vector<SocialSeenCall> SocialPeer::Calls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::string SocialPeer::MeBody(const std::string& id, const std::string& name)
{
    return "{\"id\":" + JsonText(id) + ",\"name\":" + JsonText(name) + "}";
}

bool SocialPeer::Handle(HttpPeer::Exchange& exchange)
{
    SocialSeenCall call;
    call.m_method = exchange.Request().m_method;
    call.m_path = exchange.Request().m_path;
    const std::string authorization = exchange.Request().Get("authorization");
    if (authorization.compare(0, 7, "Bearer ") == 0)
        call.m_bearer = authorization.substr(7);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
        if (!m_logPath.empty())
        {
            // The token itself is never written: only whether one came.
            std::ofstream log(m_logPath, std::ios::app);
            log << call.m_method << ' ' << call.m_path << (call.m_bearer.empty() ? "" : " bearer") << '\n';
        }
    }
    const std::string path = exchange.Path();
    const size_t mark = call.m_path.find('?');
    const std::string query = mark == std::string::npos ? "" : call.m_path.substr(mark + 1);
    if (path == "/me")
        AnswerMe(exchange, call);
    else if (path == "/dialog/feed" || path == "/dialog/apprequests")
        AnswerDialog(exchange, path.substr(8), query);
    else if (path == "/share")
        AnswerDialog(exchange, "share", query);
    else if (path == "/plus/v1/people/me")
        AnswerPeople(exchange, call);
    else if (path == "/o/oauth2/auth")
        AnswerConsent(exchange, query);
    else
        exchange.Reply(404, "Content-Type: text/plain\r\n", "not here");
    return true;
}

void SocialPeer::AnswerMe(HttpPeer::Exchange& exchange, const SocialSeenCall& call)
{
    MeFault fault = MeFault::None;
    bool known = false;
    User user;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        fault = m_meFault;
        const auto found = m_users.find(call.m_bearer);
        if (found != m_users.end() && !call.m_bearer.empty())
        {
            known = true;
            user = found->second;
        }
    }
    const std::string json = "Content-Type: application/json\r\n";
    if (call.m_path.find("access_token=") != std::string::npos)
    {
        exchange.Reply(400, json, "{\"error\":{\"message\":\"tokens travel in the Authorization header\"}}");
        return;
    }
    if (AnswerFault(exchange, fault, MeBody(user.m_id, user.m_name)))
        return;
    if (!known)
    {
        exchange.Reply(401, json, "{\"error\":{\"message\":\"invalid token\"}}");
        return;
    }
    exchange.Reply(200, json, MeBody(user.m_id, user.m_name));
}

bool SocialPeer::AnswerFault(HttpPeer::Exchange& exchange, MeFault fault, const std::string& body)
{
    const std::string json = "Content-Type: application/json\r\n";
    switch (fault)
    {
    case MeFault::Unauthorized:
        exchange.Reply(401, json, "{\"error\":{\"message\":\"invalid token\"}}");
        return true;
    case MeFault::NotJson:
        exchange.Reply(200, "Content-Type: text/html\r\n", "<html>maintenance</html>");
        return true;
    case MeFault::Cut:
        exchange.SendRaw("HTTP/1.1 200 OK\r\nConnection: close\r\n" + json +
                         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, body.size() / 2));
        return true;
    case MeFault::Reset:
        exchange.Reset();
        return true;
    case MeFault::Stall:
        exchange.WaitForClose();
        return true;
    case MeFault::None:
        break;
    }
    return false;
}

void SocialPeer::AnswerPeople(HttpPeer::Exchange& exchange, const SocialSeenCall& call)
{
    MeFault fault = MeFault::None;
    bool known = false;
    std::string body;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        fault = m_peopleFault;
        const auto found = m_people.find(call.m_bearer);
        if (found != m_people.end() && !call.m_bearer.empty())
        {
            known = true;
            body = found->second;
        }
    }
    const std::string json = "Content-Type: application/json\r\n";
    const std::string unauthorized = "{\"error\":{\"code\":401,\"message\":\"Invalid Credentials\"}}";
    if (call.m_path.find("access_token=") != std::string::npos)
    {
        exchange.Reply(400, json, "{\"error\":{\"message\":\"tokens travel in the Authorization header\"}}");
        return;
    }
    if (AnswerFault(exchange, fault, known ? body : PeopleBody("")))
        return;
    if (!known)
    {
        exchange.Reply(401, json, unauthorized);
        return;
    }
    exchange.Reply(200, json, body);
}

void SocialPeer::AnswerConsent(HttpPeer::Exchange& exchange, const std::string& query)
{
    ConsentPlan plan;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        plan = m_consent;
    }
    const std::string redirect = QueryValue(query, "redirect_uri");
    if (redirect.empty())
    {
        exchange.Reply(400, "Content-Type: text/plain\r\n", "no redirect_uri");
        return;
    }
    std::string location = redirect + (plan.m_allow ? "?code=" + Escaped(plan.m_code) : "?error=access_denied");
    location += "&state=" + Escaped(QueryValue(query, "state"));
    exchange.Reply(302, "Content-Type: text/html\r\nLocation: " + location + "\r\n", "");
}

void SocialPeer::AnswerDialog(HttpPeer::Exchange& exchange, const std::string& name, const std::string& query)
{
    DialogPlan plan;
    bool planned = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_dialogs.find(name);
        if (found != m_dialogs.end())
        {
            plan = found->second;
            planned = true;
        }
    }
    if (!planned)
    {
        if (name == "feed")
            plan.m_location = "fbconnect://success?post_id=1_2";
        else if (name == "share")
        {
            const std::string bundle = QueryValue(query, "bundle_id");
            if (bundle.empty())
            {
                exchange.Reply(400, "Content-Type: text/plain\r\n", "no bundle_id");
                return;
            }
            plan.m_location = bundle + "://share?result=success";
        }
        else
        {
            plan.m_location = "fbconnect://success?request=900";
            const std::vector<std::string> ids = ToIds(query);
            for (size_t i = 0; i < ids.size(); ++i)
                plan.m_location += "&to%5B" + std::to_string(i) + "%5D=" + ids[i];
        }
    }
    const std::string location = plan.m_location.empty() ? "" : "Location: " + plan.m_location + "\r\n";
    exchange.Reply(plan.m_status, "Content-Type: text/html\r\n" + location, plan.m_body);
}
} // namespace Peers
