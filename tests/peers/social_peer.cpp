#include "tests/peers/social_peer.h"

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
    switch (fault)
    {
    case MeFault::Unauthorized:
        exchange.Reply(401, json, "{\"error\":{\"message\":\"invalid token\"}}");
        return;
    case MeFault::NotJson:
        exchange.Reply(200, "Content-Type: text/html\r\n", "<html>maintenance</html>");
        return;
    case MeFault::Cut:
    {
        const std::string body = MeBody(user.m_id, user.m_name);
        exchange.SendRaw("HTTP/1.1 200 OK\r\nConnection: close\r\n" + json +
                         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, body.size() / 2));
        return;
    }
    case MeFault::Reset:
        exchange.Reset();
        return;
    case MeFault::Stall:
        exchange.WaitForClose();
        return;
    case MeFault::None:
        break;
    }
    if (!known)
    {
        exchange.Reply(401, json, "{\"error\":{\"message\":\"invalid token\"}}");
        return;
    }
    exchange.Reply(200, json, MeBody(user.m_id, user.m_name));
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
