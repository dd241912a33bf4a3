// The loopback service's friends: friendships the test makes between accounts, answered by
// "friends" "getAllFriends" as player objects with the list's hash, "UP_TO_DATE" when the client
// sent the hash it would get, and the providers whose tokens the test marked invalid.

#include "tests/peers/online/online_peer.h"
#include "tests/peers/online/service_rules.h"

#include <ctime>
#include <functional>

namespace Peers
{
// Stores the friendship under both accounts, because FriendsResult and LeaderboardCall look up
// just the asking account's own members. Repeating a pair changes nothing, as the names are object
// keys.
void OnlinePeer::MakeFriends(const std::string& first, const std::string& second)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value& friendships = m_state["friendships"];
    friendships[first][second] = true;
    friendships[second][first] = true;
    SaveStateLocked();
}

// Merges fields into what earlier calls set for the account: a name given again is overwritten,
// the others stay. PlayerObject lays these over its defaults.
void OnlinePeer::SetPlayer(const std::string& accountId, const Json::Value& fields)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value& player = m_state["players"][accountId];
    for (const std::string& name : fields.getMemberNames())
        player[name] = fields[name];
    SaveStateLocked();
}

// Replaces the account's whole list, unlike the merge in SetPlayer. A value that is not an array
// reads as no invalid providers in FriendsResult.
void OnlinePeer::SetInvalidTokens(const std::string& accountId, const Json::Value& providers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state["invalidTokens"][accountId] = providers;
    SaveStateLocked();
}

// Kept in members outside m_state, so nothing is saved here. A null value leaves its field out of
// the answer.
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
    // Copied last, so a field the test set wins over the id, display name and "pF" above. The
    // method is const, so looking up an unknown account yields null and adds nothing to the state.
    const Json::Value& set = m_state["players"][accountId];
    for (const std::string& name : set.isObject() ? set.getMemberNames() : std::vector<std::string>())
        player[name] = set[name];
    return player;
}

// The friend list as "getAllFriends" answers it (the lock is held).
Json::Value OnlinePeer::FriendsResult(const std::string& accountId, const std::string& sentHash) const
{
    Json::Value data(Json::arrayValue);
    const Json::Value& mine = m_state["friendships"][accountId];
    for (const std::string& other : mine.isObject() ? mine.getMemberNames() : std::vector<std::string>())
        data.append(PlayerObject(other));
    // Hashes the serialized player objects, not just the ids, so a changed display name or
    // SetPlayer field also changes the hash. Member names come out sorted, which keeps the text
    // the same for the same friends. std::hash promises equal results only within one run of the
    // program.
    const std::string hash = std::to_string(std::hash<std::string>()(data.toStyledString()));
    Json::Value result(Json::objectValue);
    result["metaData"]["masterHash"] = hash;
    if (sentHash == hash)
        result["metaData"]["dataState"] = "UP_TO_DATE";
    else
    {
        result["metaData"]["dataState"] = "CHANGED";
        result["data"] = data;
    }
    result["errorHandler"] = Json::Value(Json::objectValue);
    const Json::Value& invalid = m_state["invalidTokens"][accountId];
    // The conditional yields a value, not a reference, so the loop walks a copy that lives as long
    // as the loop.
    for (const Json::Value& provider : invalid.isArray() ? invalid : Json::Value(Json::arrayValue))
        result["errorHandler"][provider.asString()]["ERROR_INVALID_TOKEN"] = "token rejected";
    return result;
}

// [token, device id, 1, build id, masterHash]
Json::Value OnlinePeer::FriendsCall(const Call& call)
{
    if (call.m_envelope["method"].asString() != "getAllFriends")
        return ErrorReply(404, "unknown method");
    const Json::Value& params = call.m_envelope["params"];
    // The size test must come before the element tests, which rely on five entries being there.
    // The third entry is checked for its type alone, so an integer other than 1 passes too.
    if (!params.isArray() || params.size() != 5 || !params[1].isString() || !params[2].isInt() ||
        !params[3].isString() || !params[4].isString())
        return ErrorReply(400, "invalid params");
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string accountId = AccountOfToken(params[0]);
    if (accountId.empty())
        return ErrorReply(401, "invalid token");
    // Built by hand because "ttl" and "expiry" sit beside "result" and "error", not inside the
    // result.
    Json::Value envelope(Json::objectValue);
    envelope["result"] = FriendsResult(accountId, params[4].asString());
    envelope["error"] = Json::Value();
    if (!m_friendsTtl.isNull())
        envelope["ttl"] = m_friendsTtl;
    if (!m_friendsExpiry.isNull())
        envelope["expiry"] = m_friendsExpiry;
    return envelope;
}

} // namespace Peers

namespace Peers
{
namespace
{

// The UTC day and the week from Monday that a time falls in.
int64_t DayOf(int64_t time)
{
    // Division truncates toward zero, so times before 1970 are shifted first to round down: -1
    // gives -86400 / 86400 = -1, the day before day 0, where plain division would give 0.
    return time >= 0 ? time / 86400 : (time - 86399) / 86400;
}

int64_t WeekOf(int64_t time)
{
    // 1970-01-01 was a Thursday: day 4 is the first Monday.
    const int64_t days = DayOf(time) - 4;
    // Rounds down in the same way. Days 0 to 3 become -4 to -1 and all give week -1; day 4 gives
    // week 0 and day 11 week 1.
    return days >= 0 ? days / 7 : (days - 6) / 7;
}

// Spans are calendar periods in UTC, not the last 24 hours or 7 days: a score from 23:59 counts as
// "daily_yesterday" two minutes later. An unknown span matches no record, which leaves the
// leaderboard empty and is not refused.
bool InSpan(const std::string& span, int64_t time, int64_t now)
{
    if (span == "allTime")
        return true;
    if (span == "daily")
        return DayOf(time) == DayOf(now);
    if (span == "daily_yesterday")
        return DayOf(time) == DayOf(now) - 1;
    if (span == "weekly")
        return WeekOf(time) == WeekOf(now);
    if (span == "weekly_lastweek")
        return WeekOf(time) == WeekOf(now) - 1;
    return false;
}

} // namespace

// Appends without comparing with earlier scores; the best one is picked when a leaderboard is
// read. The time is given by the caller, so a test can place a score in a past day or week.
void OnlinePeer::AddScore(const std::string& accountId, const std::string& board, int score, int64_t time,
                          const Json::Value& meta)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value record(Json::objectValue);
    record["score"] = score;
    record["time"] = static_cast<Json::Int64>(time);
    record["meta"] = meta;
    m_state["scores"][accountId][board].append(record);
    SaveStateLocked();
}

void OnlinePeer::SetLeaderboardReply(const Json::Value& ttl, const Json::Value& expiry, const Json::Value& errorHandler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boardTtl = ttl;
    m_boardExpiry = expiry;
    m_boardErrors = errorHandler;
}

// [token, device id, build id, ...]
Json::Value OnlinePeer::LeaderboardCall(const Call& call)
{
    const std::string method = call.m_envelope["method"].asString();
    const Json::Value& params = call.m_envelope["params"];
    // Covers what the methods below share, so bad parameters or a bad token are answered before an
    // unknown method name is. Each method then checks its own exact count.
    if (!params.isArray() || params.size() < 4 || !params[1].isString() || !params[2].isString())
        return ErrorReply(400, "invalid params");
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string accountId = AccountOfToken(params[0]);
    if (accountId.empty())
        return ErrorReply(401, "invalid token");
    // The offset moves the service's clock, and with it the day and week that spans are measured
    // against.
    const int64_t now = static_cast<int64_t>(std::time(nullptr)) + m_clockOffset;
    Json::Value envelope(Json::objectValue);
    envelope["error"] = Json::Value();
    if (method == "getFriendLeaderboard")
    {
        if (params.size() != 6 || !params[3].isString() || !params[4].isString() || !params[5].isBool())
            return ErrorReply(400, "invalid params");
        const std::string board = params[3].asString();
        const std::string span = params[4].asString();
        // The caller comes first, then the friends in name order. The answer keeps this order and
        // is not sorted by score.
        std::vector<std::string> members{accountId};
        const Json::Value& mine = m_state["friendships"][accountId];
        for (const std::string& other : mine.isObject() ? mine.getMemberNames() : std::vector<std::string>())
            members.push_back(other);
        Json::Value data(Json::arrayValue);
        for (const std::string& member : members)
        {
            const Json::Value& records = m_state["scores"][member][board];
            Json::Value best;
            for (Json::ArrayIndex i = 0; records.isArray() && i < records.size(); ++i)
            {
                const Json::Value& record = records[i];
                // The strict comparison keeps the earliest record on a tie: of 50, 70, 70 the
                // second is taken. The null test lets the first record in the span through
                // whatever its score, even zero or below.
                if (InSpan(span, record["time"].asInt64(), now) &&
                    (best.isNull() || record["score"].asInt() > best["score"].asInt()))
                    best = record;
            }
            // A member without a score in the span is left out, not listed with zero.
            if (best.isNull())
                continue;
            Json::Value entry = PlayerObject(member);
            // Set after PlayerObject, so the record's values replace a "score" or "metaData" given
            // through SetPlayer.
            entry["score"] = best["score"];
            entry["metaData"] = best["meta"];
            data.append(entry);
        }
        envelope["result"]["data"] = data;
        envelope["result"]["errorHandler"] =
            m_boardErrors.isNull() ? Json::Value(Json::objectValue) : m_boardErrors;
        if (!m_boardTtl.isNull())
            envelope["ttl"] = m_boardTtl;
        if (!m_boardExpiry.isNull())
            envelope["expiry"] = m_boardExpiry;
        return envelope;
    }
    if (method == "submitScoreFriendLeaderboard")
    {
        if (params.size() != 6 || !params[3].isString() || !params[4].isInt())
            return ErrorReply(400, "invalid params");
        Json::Value record(Json::objectValue);
        record["score"] = params[4];
        // Stamped with the service's shifted clock; this call carries no time of its own.
        record["time"] = static_cast<Json::Int64>(now);
        record["meta"] = params[5];
        m_state["scores"][accountId][params[3].asString()].append(record);
        SaveStateLocked();
        envelope["result"] = true;
        return envelope;
    }
    if (method == "submitScoreOfflineFriendLeaderboard")
    {
        if (params.size() != 4 || !params[3].isObject())
            return ErrorReply(400, "invalid params");
        Json::Value saved(Json::arrayValue);
        for (const std::string& board : params[3].getMemberNames())
        {
            const Json::Value& records = params[3][board];
            for (const char* period : {"allTime", "weekly", "daily"})
            {
                const Json::Value& one = records[period];
                // A missing period reads as null and is skipped, so a board may send any of the
                // three.
                if (!one.isObject() || !one["score"].isInt())
                    continue;
                Json::Value record(Json::objectValue);
                record["score"] = one["score"];
                // The period name is not stored; the timestamp alone decides which spans the
                // record counts in. One score sent under all three periods becomes three records,
                // which does not alter the leaderboard, since a single best record is taken per
                // member.
                record["time"] = one["timestamp"].isNumeric() ? one["timestamp"].asInt64() : now;
                record["meta"] = one["meta"];
                m_state["scores"][accountId][board].append(record);
            }
            // Names the board even when all its periods were skipped.
            saved.append(board);
        }
        // One save after the loop covers all boards.
        SaveStateLocked();
        envelope["result"]["user"] = accountId;
        envelope["result"]["saved"] = saved;
        return envelope;
    }
    return ErrorReply(404, "unknown method");
}

} // namespace Peers
