// The loopback service's "cloudObject" calls over other players' objects: fetched by owner and
// name, pushed with update programs that the service runs over its copy, one player's object by a
// provider id, and the objects of the friends who play the product with the friend list.

#include "tests/peers/online/online_peer.h"
#include "tests/peers/online/service_rules.h"

#include <zlib.h>

#include <ctime>

namespace Peers
{
namespace
{

// CRC-32 over the compact JSON text of data followed by meta. jsoncpp writes members in sorted
// order, so equal contents give an equal value whatever order they were set in.
uint32_t RecordCrc(const Json::Value& record)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    const std::string text = Json::writeString(builder, record["data"]) + Json::writeString(builder, record["meta"]);
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    // Zero is never returned; a checksum that comes out as 0 is reported as 1.
    return crc == 0 ? 1u : crc;
}

} // namespace

// Needs the lock held by the caller. An object that does not exist yet is created empty, and the
// crc is refreshed in the stored record, so even a read can change m_state; that is why the
// callers save afterwards.
Json::Value OnlinePeer::ReturnedObject(const std::string& owner, const std::string& name)
{
    // The owner appears twice because the objects in an account's userData are themselves grouped
    // by owner.
    Json::Value& record = m_state["accounts"][owner]["userData"]["cloudObjectData"][owner][name];
    if (!record.isObject())
    {
        record["data"] = Json::Value(Json::objectValue);
        record["meta"] = Json::Value(Json::objectValue);
    }
    record["crc"] = RecordCrc(record);
    // A copy, so the two ids added below go into the reply and not into the stored record.
    Json::Value object = record;
    object["ownerId"] = owner;
    object["cloudObjectId"] = name;
    return object;
}

// [token, device id, build id, ...]
Json::Value OnlinePeer::CloudObjectCall(const Call& call)
{
    const std::string method = call.m_envelope["method"].asString();
    const Json::Value& params = call.m_envelope["params"];
    if (!params.isArray() || params.size() < 4 || !params[1].isString() || !params[2].isString())
        return ErrorReply(400, "invalid params");
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string accountId = AccountOfToken(params[0]);
    if (accountId.empty())
        return ErrorReply(401, "invalid token");
    // The sum is made in 64 bits so that a negative offset works, and narrowed afterwards. The
    // update programs get this shifted time.
    const uint32_t now = static_cast<uint32_t>(static_cast<int64_t>(std::time(nullptr)) + m_clockOffset);
    Json::Value envelope(Json::objectValue);
    envelope["error"] = Json::Value();
    // Entries [owner, name, programs or crc]; only accounts' own objects exist.
    const auto apply = [&](const Json::Value& entries, Json::Value& out) -> bool {
        for (const Json::Value& entry : entries)
        {
            if (!entry.isArray() || entry.size() != 3 || !entry[0u].isString() || !entry[1u].isString())
                return false;
            const std::string owner = entry[0u].asString();
            // Entries of unknown owners are skipped without an error, so the reply may be shorter
            // than the request and has to be matched by "ownerId" and "cloudObjectId", not by
            // position.
            if (!m_state["accounts"].isMember(owner))
                continue;
            // An array is a program to run before the object is returned. Anything else is taken
            // as a crc but not compared: the whole object goes back either way.
            if (entry[2u].isArray())
            {
                // Indexing creates a missing record, so a program can run on an object that was
                // never stored; its data and meta are null at that point.
                Json::Value& record = m_state["accounts"][owner]["userData"]["cloudObjectData"][owner][entry[1u].asString()];
                Json::Value& data = record["data"];
                Json::Value& meta = record["meta"];
                if (!RunUpdateProgram(entry[2u], data, meta, now))
                    return false;
            }
            out.append(ReturnedObject(owner, entry[1u].asString()));
        }
        return true;
    };
    // Both names share one path, because the third part of each entry, not the method, decides
    // whether a program runs.
    if (method == "getObjects" || method == "updateObjects")
    {
        if (params.size() != 4 || !params[3].isArray())
            return ErrorReply(400, "invalid params");
        Json::Value out(Json::arrayValue);
        if (!apply(params[3], out))
            return ErrorReply(422, "program refused");
        // Needed after plain reads as well, since ReturnedObject may have created records or
        // refreshed a crc.
        SaveStateLocked();
        envelope["result"] = out;
        return envelope;
    }
    if (method == "updatePlayerObject")
    {
        if (params.size() != 5 || !params[3].isObject() || !params[4].isString())
            return ErrorReply(400, "invalid params");
        // Credentials are keyed as provider and id joined by a colon, so provider "x" with id "42"
        // is looked up as "x:42".
        const std::string credential = params[3]["provider"].asString() + ":" + params[3]["providerId"].asString();
        const Json::Value& found = m_state["credentials"][credential];
        std::string owner = found.isObject() ? found["account"].asString() : std::string();
        // For "aerie" the provider id is the account id itself; if such an account exists, it
        // takes precedence over a credential of that name.
        if (params[3]["provider"].asString() == "aerie" && m_state["accounts"].isMember(params[3]["providerId"].asString()))
            owner = params[3]["providerId"].asString();
        if (owner.empty())
            return ErrorReply(404, "player not found");
        envelope["result"] = Json::Value(Json::arrayValue);
        envelope["result"].append(ReturnedObject(owner, params[4].asString()));
        // 120 stands in until a test sets a value with SetPlayerObjectTtl.
        envelope["ttl"] = m_playerObjectTtl.isNull() ? Json::Value(120) : m_playerObjectTtl;
        SaveStateLocked();
        return envelope;
    }
    if (method == "updateProductFriendsObjects")
    {
        // [.., entries, name, 1, masterHash]: the pushed programs first, then the named object of
        // every friend who plays, with the friend list as "getAllFriends" would answer it.
        if (params.size() != 7 || !params[3].isArray() || !params[4].isString() || !params[6].isString())
            return ErrorReply(400, "invalid params");
        // Filled because apply needs somewhere to put its objects; the reply does not include
        // them.
        Json::Value pushed(Json::arrayValue);
        if (!apply(params[3], pushed))
            return ErrorReply(422, "program refused");
        Json::Value objects(Json::arrayValue);
        // Friendships are keyed by the other account's id. An account without any has null here,
        // hence the empty list in the loop.
        const Json::Value& mine = m_state["friendships"][accountId];
        for (const std::string& other : mine.isObject() ? mine.getMemberNames() : std::vector<std::string>())
        {
            // The account test comes first so that an id without an account is passed over before
            // anything is built for it. A "pF" of 0 leaves the friend out of "objects".
            if (m_state["accounts"].isMember(other) && PlayerObject(other)["pF"].asInt() != 0)
                objects.append(ReturnedObject(other, params[4].asString()));
        }
        SaveStateLocked();
        envelope["result"]["objects"] = objects;
        envelope["result"]["friends"] = FriendsResult(accountId, params[6].asString());
        // Each of these two members is left out entirely while its setting is null.
        if (!m_friendsTtl.isNull())
            envelope["ttl"] = m_friendsTtl;
        if (!m_friendsExpiry.isNull())
            envelope["expiry"] = m_friendsExpiry;
        return envelope;
    }
    return ErrorReply(404, "unknown method");
}

// Null brings back the default of 120.
void OnlinePeer::SetPlayerObjectTtl(const Json::Value& ttl)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_playerObjectTtl = ttl;
}

} // namespace Peers
