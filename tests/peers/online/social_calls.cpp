// The loopback service's friends: friendships the test makes between accounts, answered by
// "friends" "getAllFriends" as player objects with the list's hash, "UP_TO_DATE" when the client
// sent the hash it would get, and the providers whose tokens the test marked invalid.

#include "tests/peers/online/online_peer.h"

#include <functional>

namespace Peers
{
namespace
{

Json::Value Failure(int code, const std::string& word)
{
    Json::Value envelope(Json::objectValue);
    envelope["result"] = Json::Value();
    envelope["error"] = Json::Value(Json::arrayValue);
    envelope["error"].append(code);
    envelope["error"].append(word);
    return envelope;
}

} // namespace

void OnlinePeer::MakeFriends(const std::string& first, const std::string& second)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value& friendships = m_state["friendships"];
    friendships[first][second] = true;
    friendships[second][first] = true;
    SaveStateLocked();
}

void OnlinePeer::SetPlayer(const std::string& accountId, const Json::Value& fields)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value& player = m_state["players"][accountId];
    for (const std::string& name : fields.getMemberNames())
        player[name] = fields[name];
    SaveStateLocked();
}

void OnlinePeer::SetInvalidTokens(const std::string& accountId, const Json::Value& providers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state["invalidTokens"][accountId] = providers;
    SaveStateLocked();
}

void OnlinePeer::SetFriendsTimes(const Json::Value& ttl, const Json::Value& expiry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_friendsTtl = ttl;
    m_friendsExpiry = expiry;
}

// The player object of an account: its display name, "pF" 1 unless set, and what the test set.
Json::Value OnlinePeer::PlayerObject(const std::string& accountId) const
{
    Json::Value player(Json::objectValue);
    player["aerieId"] = accountId;
    const Json::Value& profile = m_state["accounts"][accountId]["profile"];
    player["displayName"] = profile.get("displayName", "");
    player["pF"] = 1;
    const Json::Value& set = m_state["players"][accountId];
    for (const std::string& name : set.isObject() ? set.getMemberNames() : std::vector<std::string>())
        player[name] = set[name];
    return player;
}

// [token, device id, 1, build id, masterHash]
Json::Value OnlinePeer::FriendsCall(const Call& call)
{
    if (call.m_envelope["method"].asString() != "getAllFriends")
        return Failure(404, "unknown method");
    const Json::Value& params = call.m_envelope["params"];
    if (!params.isArray() || params.size() != 5 || !params[1].isString() || !params[2].isInt() ||
        !params[3].isString() || !params[4].isString())
        return Failure(400, "invalid params");
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string accountId = AccountOfToken(params[0]);
    if (accountId.empty())
        return Failure(401, "invalid token");
    Json::Value data(Json::arrayValue);
    const Json::Value& mine = m_state["friendships"][accountId];
    for (const std::string& other : mine.isObject() ? mine.getMemberNames() : std::vector<std::string>())
        data.append(PlayerObject(other));
    const std::string hash = std::to_string(std::hash<std::string>()(data.toStyledString()));
    Json::Value result(Json::objectValue);
    result["metaData"]["masterHash"] = hash;
    if (params[4].asString() == hash)
        result["metaData"]["dataState"] = "UP_TO_DATE";
    else
    {
        result["metaData"]["dataState"] = "CHANGED";
        result["data"] = data;
    }
    result["errorHandler"] = Json::Value(Json::objectValue);
    const Json::Value& invalid = m_state["invalidTokens"][accountId];
    for (const Json::Value& provider : invalid.isArray() ? invalid : Json::Value(Json::arrayValue))
        result["errorHandler"][provider.asString()]["ERROR_INVALID_TOKEN"] = "token rejected";
    Json::Value envelope(Json::objectValue);
    envelope["result"] = result;
    envelope["error"] = Json::Value();
    if (!m_friendsTtl.isNull())
        envelope["ttl"] = m_friendsTtl;
    if (!m_friendsExpiry.isNull())
        envelope["expiry"] = m_friendsExpiry;
    return envelope;
}

} // namespace Peers
