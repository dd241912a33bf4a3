#pragma once

// The social networks' loopback peer, over HttpPeer: the graph's "/me" and the people resource's
// "/plus/v1/people/me", which name the user whose token comes in an "Authorization: Bearer" header
// (a token in the query is refused); the feed and requests dialogs ("/dialog/feed",
// "/dialog/apprequests") and the share page ("/share"), which answer with the redirect the test
// planned; and the consent page ("/o/oauth2/auth"), which sends the player back to the request's
// redirect URI with a code or a refusal and the request's state. It records every request and can
// write each as a line to a log.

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

    struct ConsentPlan
    {
        // False sends "error=access_denied" back instead of the code.
        bool m_allow = true;
        std::string m_code = "peer-code-1";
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
    // "share" (the share page) answers a 302 to "<bundle_id>://share?result=success" unless planned.
    void PlanDialog(const std::string& name, const DialogPlan& plan);
    // The body "/plus/v1/people/me" sends for the token, as given (see PeopleBody).
    void AddPerson(const std::string& token, const std::string& body);
    void SetPeopleFault(MeFault fault);
    // What "/o/oauth2/auth" answers until changed.
    void PlanConsent(const ConsentPlan& plan);
    // Each request is appended to the file as one line; empty stops it.
    void SetLog(const std::string& path);

    std::vector<SocialSeenCall> Calls();
    void Stop() { m_http.Stop(); }

    // The body "/me" sends for a user.
    static std::string MeBody(const std::string& id, const std::string& name);
    // {"displayName":<name>}
    static std::string PeopleBody(const std::string& displayName);

private:
    struct User
    {
        std::string m_id;
        std::string m_name;
    };
    bool Handle(HttpPeer::Exchange& exchange);
    void AnswerMe(HttpPeer::Exchange& exchange, const SocialSeenCall& call);
    void AnswerDialog(HttpPeer::Exchange& exchange, const std::string& name, const std::string& query);
    void AnswerPeople(HttpPeer::Exchange& exchange, const SocialSeenCall& call);
    void AnswerConsent(HttpPeer::Exchange& exchange, const std::string& query);
    // A reply that faults as planned; false when the fault is None and nothing was sent.
    static bool AnswerFault(HttpPeer::Exchange& exchange, MeFault fault, const std::string& body);

    HttpPeer m_http;
    std::mutex m_mutex;
    std::map<std::string, User> m_users;
    MeFault m_meFault = MeFault::None;
    std::map<std::string, std::string> m_people;
    MeFault m_peopleFault = MeFault::None;
    ConsentPlan m_consent;
    std::map<std::string, DialogPlan> m_dialogs;
    std::string m_logPath;
    std::vector<SocialSeenCall> m_calls;
};
} // namespace Peers
