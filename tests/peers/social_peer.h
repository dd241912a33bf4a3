#pragma once

// The social network's loopback peer, over HttpPeer: the graph's "/me", which names the user whose
// token comes in an "Authorization: Bearer" header (a token in the query is refused), and the feed
// and requests dialogs ("/dialog/feed", "/dialog/apprequests"), which answer with the redirect the
// test planned. It records every request and can write each as a line to a log.

#include "tests/peers/http_peer.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Peers
{
struct SocialSeenCall
{
    std::string m_method;
    // With its query, as sent.
    std::string m_path;
    // The text after "Bearer ", or empty when the header was absent or of another kind.
    std::string m_bearer;
};

class SocialPeer
{
public:
    enum class MeFault
    {
        None,
        Unauthorized, // 401 whatever the token
        NotJson,      // 200 with a body that is not JSON
        Cut,          // a 200 promising more body than is sent
        Reset,
        Stall,
    };
    struct DialogPlan
    {
        int m_status = 302;
        // Sent as the Location when not empty.
        std::string m_location;
        std::string m_body;
    };

    explicit SocialPeer(int port = 0, std::chrono::seconds lifetime = std::chrono::seconds(120));
    ~SocialPeer();
    SocialPeer(const SocialPeer&) = delete;
    SocialPeer& operator=(const SocialPeer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string BaseUrl() const;
    int Port() const { return m_http.Port(); }

    // The user "/me" names for the token.
    void AddUser(const std::string& token, const std::string& id, const std::string& name);
    void SetMeFault(MeFault fault);
    // What "/dialog/<name>" answers until changed: "feed" a 302 to "fbconnect://success?post_id=1_2"
    // and "apprequests" one to "fbconnect://success?request=900&to%5B0%5D=<each "to" id>" unless
    // planned.
    void PlanDialog(const std::string& name, const DialogPlan& plan);
    // Each request is appended to the file as one line; empty stops it.
    void SetLog(const std::string& path);

    std::vector<SocialSeenCall> Calls();
    void Stop() { m_http.Stop(); }

    // The body "/me" sends for a user.
    static std::string MeBody(const std::string& id, const std::string& name);

private:
    struct User
    {
        std::string m_id;
        std::string m_name;
    };
    bool Handle(HttpPeer::Exchange& exchange);
    void AnswerMe(HttpPeer::Exchange& exchange, const SocialSeenCall& call);
    void AnswerDialog(HttpPeer::Exchange& exchange, const std::string& name, const std::string& query);

    HttpPeer m_http;
    std::mutex m_mutex;
    std::map<std::string, User> m_users;
    MeFault m_meFault = MeFault::None;
    std::map<std::string, DialogPlan> m_dialogs;
    std::string m_logPath;
    std::vector<SocialSeenCall> m_calls;
};
} // namespace Peers
