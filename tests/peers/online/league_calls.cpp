// The loopback service's leagues: groups of accounts with one best score per UTC day, the events
// of those scores, leagues joined by name (refused when the name is rude, too short or too long,
// or the league is full), and the read calls answered with the "ttl" the test sets.

#include "tests/peers/online/online_peer.h"
#include "tests/peers/online/service_rules.h"

#include <ctime>

namespace Peers
{
namespace
{

// Days are rounded down, also before 1970, where plain division would round towards zero: 86399
// gives 0, and -1 gives -86400 / 86400 = -1 instead of 0.
int64_t UtcDay(int64_t time)
{
    return time >= 0 ? time / 86400 : (time - 86399) / 86400;
}

// Both limits are inclusive and count bytes, not characters: names of 3 and of 24 bytes are
// accepted.
constexpr size_t c_shortestName = 3;
constexpr size_t c_longestName = 24;
constexpr const char* c_rudeWord = "darn";

} // namespace

// For tests: neither the name rules nor the capacity of "joinLeague" apply, so a league can be
// filled up or overfilled. It takes the lock itself; code that already holds it must use
// JoinLeagueLocked.
void OnlinePeer::PutInLeague(const std::string& accountId, const std::string& leagueId, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    JoinLeagueLocked(accountId, leagueId, name);
    SaveStateLocked();
}

// Membership is stored twice, as the member's "league" and in the league's "members", and both are
// changed here so that they agree. The old league is left first, so an account is in one league at
// a time, and rejoining the same league ends with it still a member. The league takes the name
// given last.
void OnlinePeer::JoinLeagueLocked(const std::string& accountId, const std::string& leagueId, const std::string& name)
{
    Json::Value& member = m_state["leagueMembers"][accountId];
    const std::string before = member["league"].asString();
    if (!before.empty())
        m_state["leagues"][before]["members"].removeMember(accountId);
    Json::Value& league = m_state["leagues"][leagueId];
    league["displayName"] = name;
    // Members are the keys of an object, so its size is the member count and joining twice does
    // not count twice.
    league["members"][accountId] = true;
    member["league"] = leagueId;
}

// Merges: the given fields replace those of the same name and the others stay. A "league" set this
// way does not touch the league's own member list; PutInLeague does both.
void OnlinePeer::SetLeagueMember(const std::string& accountId, const Json::Value& fields)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value& member = m_state["leagueMembers"][accountId];
    for (const std::string& name : fields.getMemberNames())
        member[name] = fields[name];
    SaveStateLocked();
}

// The time is the caller's, so a test can place a score on yesterday or any other day.
void OnlinePeer::AddLeagueScore(const std::string& accountId, int score, int64_t time, const std::string& meta)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    RecordLeagueScoreLocked(accountId, score, time, meta);
    SaveStateLocked();
}

// The day's best stays; every score is an event of the league's activity all the same.
void OnlinePeer::RecordLeagueScoreLocked(const std::string& accountId, int score, int64_t time,
                                         const std::string& meta)
{
    Json::Value& member = m_state["leagueMembers"][accountId];
    // Scores are keyed by the day number as text: time 172800 falls under "2".
    Json::Value& day = member["scores"][std::to_string(UtcDay(time))];
    // Only a strictly higher score replaces the day's best, so a tie keeps the meta and time of
    // the earlier one.
    if (!day.isObject() || day["score"].asInt() < score)
    {
        day["score"] = score;
        day["meta"] = meta;
        day["ts"] = static_cast<Json::Int64>(time);
    }
    const std::string leagueId = member["league"].asString();
    // Outside a league the score still counts for its day but makes no event, and joining later
    // does not add one.
    if (leagueId.empty())
        return;
    Json::Value event = PlayerObject(accountId);
    event["score"] = score;
    event["ts"] = static_cast<Json::Int64>(time);
    event["scoreMetaData"] = meta;
    event["userMetaData"] = member.get("userMetaData", "");
    event["countryId"] = member.get("countryId", "");
    event["leagueId"] = leagueId;
    // The name is copied into the event, so a later change of the league's name does not reach
    // events already recorded.
    event["leagueName"] = m_state["leagues"][leagueId]["displayName"];
    m_state["leagueEvents"][leagueId].append(event);
}

// A null ttl leaves "ttl" out of the replies. The capacity is what joining and recommending
// compare with; members already in a league stay if it is lowered.
void OnlinePeer::SetLeagueReply(const Json::Value& ttl, int capacity)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_leagueTtl = ttl;
    m_leagueCapacity = capacity;
}

// An account's row: the profile's name, the test's fields, and the scores of today and yesterday.
Json::Value OnlinePeer::LeagueEntryObject(const std::string& accountId, int64_t now) const
{
    const Json::Value& member = m_state["leagueMembers"][accountId];
    Json::Value entry(Json::objectValue);
    entry["displayName"] = m_state["accounts"][accountId]["profile"].get("displayName", "");
    // Copied only if the member has them, unlike the display name, which falls back to an empty
    // string.
    for (const char* name : {"userMetaData", "countryId", "tags", "userTrophies", "leagueTrophies"})
    {
        if (member.isMember(name))
            entry[name] = member[name];
    }
    const struct
    {
        int64_t m_day;
        const char* m_prefix;
    } frames[] = {{UtcDay(now), "today"}, {UtcDay(now) - 1, "yesterday"}};
    for (const auto& frame : frames)
    {
        const Json::Value& day = member["scores"][std::to_string(frame.m_day)];
        // A day without a score leaves out all three of its members instead of sending zeros.
        if (!day.isObject())
            continue;
        // The prefix makes the member names: "today" gives "todayScore", "todayScoreMetaData" and
        // "todayScoreTs".
        const std::string prefix = frame.m_prefix;
        entry[prefix + "Score"] = day["score"];
        entry[prefix + "ScoreMetaData"] = day["meta"];
        entry[prefix + "ScoreTs"] = day["ts"];
    }
    return entry;
}

// span: 0 today, 1 yesterday, 2 every day there is.
Json::Value OnlinePeer::LeagueObject(const std::string& leagueId, int64_t now, int span) const
{
    const Json::Value& league = m_state["leagues"][leagueId];
    Json::Value object(Json::objectValue);
    object["leagueId"] = leagueId;
    object["displayName"] = league["displayName"];
    // Set before the loop so that a league without members answers an empty object and not null.
    object["results"] = Json::Value(Json::objectValue);
    int total = 0;
    const Json::Value& members = league["members"];
    for (const std::string& accountId : members.isObject() ? members.getMemberNames() : std::vector<std::string>())
    {
        // The rows show today and yesterday whatever the span; the span changes the total alone.
        object["results"][accountId] = LeagueEntryObject(accountId, now);
        const Json::Value& scores = m_state["leagueMembers"][accountId]["scores"];
        for (const std::string& day : scores.isObject() ? scores.getMemberNames() : std::vector<std::string>())
        {
            // Keys are written as day numbers by RecordLeagueScoreLocked. stoll throws on any
            // other text, so "scores" given through SetLeagueMember must use day numbers too.
            const int64_t number = std::stoll(day);
            // Below 2 the span is the number of days to go back: on day 100, span 1 adds up only
            // the scores under "99".
            if (span == 2 || number == UtcDay(now) - span)
                total += scores[day]["score"].asInt();
        }
    }
    object["score"] = total;
    return object;
}

// [token, device id, build id, ...]
Json::Value OnlinePeer::LeagueCall(const Call& call)
{
    const std::string method = call.m_envelope["method"].asString();
    const Json::Value& params = call.m_envelope["params"];
    if (!params.isArray() || params.size() < 3 || !params[1].isString() || !params[2].isString())
        return ErrorReply(400, "invalid params");
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string accountId = AccountOfToken(params[0]);
    if (accountId.empty())
        return ErrorReply(401, "invalid token");
    const int64_t now = static_cast<int64_t>(std::time(nullptr)) + m_clockOffset;
    // A copy, empty for an account in no league; it keeps the id as it was when the call came in,
    // even after the state changes below.
    const std::string leagueId = m_state["leagueMembers"][accountId]["league"].asString();
    Json::Value envelope(Json::objectValue);
    envelope["error"] = Json::Value();
    // A reference into the envelope, so whatever is assigned to result is already in the reply.
    Json::Value& result = envelope["result"];
    // The ttl goes inside the result, not beside it, so it has to be added after result has been
    // assigned; an assignment afterwards would wipe it out.
    const auto withTtl = [&]() -> Json::Value& {
        if (!m_leagueTtl.isNull())
            result["ttl"] = m_leagueTtl;
        return envelope;
    };
    // Counts the parameters after token, device id and build id. A known method with the wrong
    // count matches no branch and ends at the last reply.
    const auto plain = [&](size_t count) { return params.size() == 3 + count; };

    if (method == "getLeagueData" && plain(0))
    {
        if (leagueId.empty())
            return ErrorReply(404, "user not in league");
        result = LeagueObject(leagueId, now, 0);
        return withTtl();
    }
    if (method == "getRecentActivity" && plain(0))
    {
        result["results"] = Json::Value(Json::objectValue);
        // Events are stored oldest first and named by their place in that order: of three,
        // "event3" is the last one recorded and is added first. An account in no league gets empty
        // results here, not an error.
        const Json::Value& events = m_state["leagueEvents"][leagueId];
        // Newest first, as a service that appends would list them: the client orders them.
        for (Json::ArrayIndex i = 0; !leagueId.empty() && events.isArray() && i < events.size(); ++i)
            result["results"]["event" + std::to_string(events.size() - i)] = events[events.size() - 1 - i];
        return withTtl();
    }
    if (method == "getRecommendedLeagueExtended" && plain(0))
    {
        const Json::Value& leagues = m_state["leagues"];
        for (const std::string& id : leagues.isObject() ? leagues.getMemberNames() : std::vector<std::string>())
        {
            // Takes the first league by id that is not the caller's own and has room. The reply
            // carries no ttl.
            if (id != leagueId && static_cast<int>(leagues[id]["members"].size()) < m_leagueCapacity)
            {
                result = LeagueObject(id, now, 0);
                return envelope;
            }
        }
        return ErrorReply(404, "no league to recommend");
    }
    // The three top lists differ only in the span passed to LeagueObject, which sets the days that
    // count towards each league's score. The leagues are not ranked here.
    const struct
    {
        const char* m_method;
        int m_span;
    } tops[] = {{"getCurrentTopLeagues", 0}, {"getPreviousTopLeagues", 1}, {"getGrandTopLeagues", 2}};
    for (const auto& top : tops)
    {
        if (method != top.m_method || !plain(0))
            continue;
        result["results"] = Json::Value(Json::objectValue);
        const Json::Value& leagues = m_state["leagues"];
        for (const std::string& id : leagues.isObject() ? leagues.getMemberNames() : std::vector<std::string>())
            result["results"][id] = LeagueObject(id, now, top.m_span);
        return withTtl();
    }
    if (method == "getUserInfo" && plain(0))
    {
        Json::Value entry = LeagueEntryObject(accountId, now);
        // Added here and not in LeagueEntryObject, so the rows inside a league do not repeat its
        // name.
        entry["leagueName"] = leagueId.empty() ? Json::Value("") : m_state["leagues"][leagueId]["displayName"];
        result[accountId] = entry;
        return envelope;
    }
    if (method == "joinLeague" && plain(1) && params[3].isString())
    {
        const std::string name = params[3].asString();
        // The word is looked for before the length is checked, case-sensitively and anywhere in
        // the name, so "xdarnx" is refused as well.
        if (name.find(c_rudeWord) != std::string::npos)
            return ErrorReply(400, "league name contains inappropriate word");
        if (name.size() < c_shortestName)
            return ErrorReply(400, "leagueId too short");
        if (name.size() > c_longestName)
            return ErrorReply(400, "leagueId too long");
        std::string id;
        const Json::Value& leagues = m_state["leagues"];
        // Leagues are found by their display name, so one made by PutInLeague can be joined under
        // the name the test gave it. If two share a name, the last by id is taken.
        for (const std::string& known : leagues.isObject() ? leagues.getMemberNames() : std::vector<std::string>())
        {
            if (leagues[known]["displayName"].asString() == name)
                id = known;
        }
        // The caller's own league is exempt, since rejoining adds no member. Otherwise the count
        // before joining must be below the capacity: with a capacity of 2, the third account gets
        // 409.
        if (!id.empty() && id != leagueId && static_cast<int>(leagues[id]["members"].size()) >= m_leagueCapacity)
            return ErrorReply(409, "new league is full");
        // An unknown name starts a new league numbered after the present count, so with two
        // leagues stored the next is "league-3".
        if (id.empty())
            id = "league-" + std::to_string(leagues.size() + 1);
        JoinLeagueLocked(accountId, id, name);
        SaveStateLocked();
        result["leagueId"] = id;
        result["count"] = m_state["leagues"][id]["members"].size();
        return envelope;
    }
    if (method == "leaveLeague" && plain(0))
    {
        if (leagueId.empty())
            return ErrorReply(404, "user not in league");
        // Both records of the membership are removed. The scores and other fields of the member
        // stay, and so does a league left with no members.
        m_state["leagues"][leagueId]["members"].removeMember(accountId);
        m_state["leagueMembers"][accountId].removeMember("league");
        SaveStateLocked();
        result = true;
        return envelope;
    }
    // A score that does not fit an int, or is not a number, fails this test and falls through to
    // the last reply.
    if (method == "updateLeagueScore" && plain(2) && params[3].isInt() && params[4].isString())
    {
        if (leagueId.empty())
            return ErrorReply(404, "user not in league");
        // The score is stamped with the service's shifted clock; the client sends no time.
        RecordLeagueScoreLocked(accountId, params[3].asInt(), now, params[4].asString());
        SaveStateLocked();
        result = true;
        return envelope;
    }
    if (method == "updateUser" && plain(1) && params[3].isString())
    {
        // Works without a league too; events recorded earlier keep the value they were given.
        m_state["leagueMembers"][accountId]["userMetaData"] = params[3];
        SaveStateLocked();
        result = true;
        return envelope;
    }
    // Unknown methods end here as well, so they get 400, where CloudObjectCall answers 404.
    return ErrorReply(400, "invalid params");
}

} // namespace Peers
