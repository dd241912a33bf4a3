#pragma once

// The analytics service's loopback peer, over HttpPeer: it records each GET /<key>/<type>/?...
// (the key, the type, the parameters in their order with their values decoded, "ts", and "data"
// decoded from Base64 into its JSON text) and answers 200, or what the test planned for a type or
// for the next requests. It decodes with OpenSSL, nothing of the code under test.

#include "tests/peers/http_peer.h"

#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Peers
{
struct AnalyticsSeenCall
{
    std::string m_key;
    std::string m_type;
    // In the order of the query, "ts" and "data" among them as sent.
    std::vector<std::pair<std::string, std::string>> m_parameters;
    std::string m_ts;
    // The JSON text "data" carried, or empty without one.
    std::string m_data;
    std::string m_query;
    // The connection that carried it, numbered as the peer accepted them.
    int m_connection = 0;

    std::string Get(const std::string& name) const;
    // "k1,k2,..." in the order sent.
    std::string Keys() const;
};

class AnalyticsPeer
{
public:
    enum class Answer
    {
        Status, // the planned status with an empty body
        Reset,
        Stall,
        Cut, // a 200 header promising a body that never comes whole
    };
    struct Plan
    {
        Answer m_answer = Answer::Status;
        int m_status = 200;
    };

    AnalyticsPeer();
    ~AnalyticsPeer();

    // "http://127.0.0.1:<port>/"
    std::string BaseUrl() const { return m_http.BaseUrl(); }
    // What the next count requests get, whatever their type, before the per-type plans.
    void PlanNext(int count, Plan plan);
    // What every request of the type gets until changed.
    void PlanType(const std::string& type, Plan plan);
    // In the order they arrived. Each connection is served on a thread of its own, which may record
    // its call after a later connection's (a killed client's last call, read late on a loaded
    // machine), so they are kept in the order the connections were accepted, each connection's in
    // the order it carried them.
    std::vector<AnalyticsSeenCall> Calls();
    // Requests that reached the peer, answered or not.
    size_t Count();
    void Stop() { m_http.Stop(); }

    // Splits and decodes a query "a=b&c=d" ('+' a space, %XX a byte).
    static std::vector<std::pair<std::string, std::string>> DecodeQuery(const std::string& query);
    static std::string DecodeBase64(const std::string& text);

private:
    bool Handle(HttpPeer::Exchange& exchange);

    HttpPeer m_http;
    std::mutex m_mutex;
    std::vector<AnalyticsSeenCall> m_calls;
    std::deque<Plan> m_next;
    std::vector<std::pair<std::string, Plan>> m_byType;
};
} // namespace Peers
