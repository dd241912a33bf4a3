// The loopback service's "user" calls: account changes kept in the account's profile, linked
// outside accounts (a key already linked to another account fails with that account in the
// result), renewed tokens, opting out, platform notifications and the rewards service.

#include "tests/peers/online/online_peer.h"
#include "tests/peers/online/service_rules.h"

namespace Peers
{
namespace
{

// How many parameters each call carries, and which of them are flags or an object (the rest are
// texts).
struct Shape
{
    const char* method;
    Json::ArrayIndex count;
    int firstFlag; // index of the first of two flags, -1 none
    int object;    // index of an object, -1 none
};

// {"changeEmailSubscriptions", 5, 2, -1} reads as five parameters with flags at 2 and 3 and texts
// elsewhere. Index 0 is the token in each call. A method added here also needs its own branch in
// AccountCall, or it ends in the last one.
const Shape c_shapes[] = {
    {"processNotifications", 4, -1, 3}, {"changeEmail", 4, -1, -1},     {"changePassword", 5, -1, -1},
    {"changeDisplayName", 4, -1, -1},   {"changeEmailSubscriptions", 5, 2, -1},
    {"register", 8, 5, -1},             {"linkFacebook", 5, -1, -1},    {"linkKakao", 5, -1, -1},
    {"linkOAuth", 7, -1, -1},           {"linkOAuthCode", 5, -1, -1},   {"renewToken", 7, -1, -1},
    {"renewTokenWithAuthCode", 5, -1, -1}, {"optOutOfService", 4, -1, -1}, {"checkForBeintooISM", 4, -1, 2},
    {"updateBeintooUserDetails", 3, -1, -1},
};

// Null means the method is unknown. Otherwise the pointer leads into the constant table and stays
// valid.
const Shape* ShapeOf(const std::string& method)
{
    for (const Shape& shape : c_shapes)
    {
        if (method == shape.method)
            return &shape;
    }
    return nullptr;
}

// The count must match exactly. Once this passes, AccountCall can index params and read its texts
// without checking their types again.
bool Fits(const Shape& shape, const Json::Value& params)
{
    if (!params.isArray() || params.size() != shape.count)
        return false;
    for (Json::ArrayIndex i = 0; i < shape.count; ++i)
    {
        const int at = static_cast<int>(i);
        // The test for firstFlag >= 0 matters: with -1, firstFlag + 1 is 0, and the token at index
        // 0 would be expected to be a flag.
        const bool flag = shape.firstFlag >= 0 && (at == shape.firstFlag || at == shape.firstFlag + 1);
        if (flag ? !params[i].isBool() : at == shape.object ? !params[i].isObject() : !params[i].isString())
            return false;
    }
    return true;
}

} // namespace

// [token, device id, provider, width, height, build id]: the address of
// "pictures/<provider>_<width>x<height>.jpg" on the content server.
Json::Value OnlinePeer::ProfileImageUrl(const Call& call)
{
    const Json::Value& params = call.m_envelope["params"];
    // Has its own check because width and height are integers, which Shape cannot express. isArray
    // comes first, so that size and the indexing work on an array.
    if (!params.isArray() || params.size() != 6 || !params[1].isString() || !params[2].isString() ||
        !params[3].isInt() || !params[4].isInt() || !params[5].isString())
        return ErrorReply(400, "invalid params");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (AccountOfToken(params[0]).empty())
        return ErrorReply(401, "invalid token");
    // Provider "p" with 64 and 32 gives "pictures/p_64x32.jpg".
    Json::Value envelope = Result(ContentUrl("pictures/" + params[2].asString() + "_" + params[3].asString() + "x" +
                                            params[4].asString() + ".jpg"));
    // The ttl goes beside the result in the envelope, not inside it, and is left out altogether
    // while none is set.
    if (!m_pictureTtl.isNull())
        envelope["ttl"] = m_pictureTtl;
    return envelope;
}

// A null value takes the ttl out of later replies.
void OnlinePeer::SetPictureTtl(const Json::Value& ttl)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pictureTtl = ttl;
}

// Null goes back to an empty object. Any other value should be an object, since checkForBeintooISM
// writes a member into its copy.
void OnlinePeer::SetBeintooIsm(const Json::Value& ism)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_beintooIsm = ism;
}

// Checks run in a fixed order: unknown method 404, wrong parameters 400, bad token 401. A call
// with several things wrong gets the first of these.
Json::Value OnlinePeer::AccountCall(const Call& call)
{
    const std::string method = call.m_envelope["method"].asString();
    const Json::Value& params = call.m_envelope["params"];
    // Has to come before the lock below, because ProfileImageUrl takes m_mutex itself and a
    // std::mutex cannot be locked twice by one thread.
    if (method == "getProfileImageURL")
        return ProfileImageUrl(call);
    const Shape* shape = ShapeOf(method);
    if (!shape)
        return ErrorReply(404, "unknown method");
    if (!Fits(*shape, params))
        return ErrorReply(400, "invalid params");

    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string accountId = AccountOfToken(params[0]);
    if (accountId.empty())
        return ErrorReply(401, "invalid token");
    // account, profile and links are references into m_state, so writing through them changes the
    // service's state at once. Branches that change it call SaveStateLocked before they reply,
    // with the lock still held.
    Json::Value& account = m_state["accounts"][accountId];
    Json::Value& profile = account["profile"];
    const auto text = [&](Json::ArrayIndex i) { return params[i].asString(); };
    Json::Value& links = m_state["credentials"];

    // A provider key names at most one account: linking it to a second fails with the first.
    const auto link = [&](const std::string& provider, const std::string& key) -> Json::Value {
        // Key "k1" at Kakao becomes "kakao:k1", so the same key at two providers makes two
        // separate credentials.
        const std::string credential = provider + ":" + key;
        // Linking again from the same account passes and writes the same link once more, so a
        // client may repeat the call.
        if (links.isMember(credential) && links[credential]["account"].asString() != accountId)
        {
            Json::Value other(Json::objectValue);
            other["aerieId"] = links[credential]["account"];
            return ErrorReply(409, "already linked", other);
        }
        links[credential]["account"] = accountId;
        profile["isMember"] = true;
        profile["linkedAccounts"][provider] = 1;
        // The latest link becomes the preferred provider, whatever was preferred before.
        profile["preferredProvider"] = provider;
        Json::Value result(Json::objectValue);
        // The fallback name, "player " and the first four characters of the account id, goes into
        // the reply only and is not stored in the profile.
        result["displayName"] = profile.get("displayName", "player " + accountId.substr(0, 4));
        result["preferredProvider"] = provider;
        result["service"] = provider;
        SaveStateLocked();
        return Result(result);
    };

    if (method == "processNotifications")
    {
        const Json::Value& request = params[3];
        // Fits has checked only that this parameter is an object, so its members are checked here.
        // An empty list is refused.
        if (!request["provider"].isString() || !request["accessToken"].isString() ||
            !request["notifications"].isArray() || request["notifications"].empty())
            return ErrorReply(400, "invalid params");
        Json::Value result(Json::objectValue);
        result["notifications_ts"] = NextTime();
        result["notifications"] = Json::Value(Json::arrayValue);
        for (const Json::Value& id : request["notifications"])
        {
            Json::Value entry(Json::objectValue);
            entry["id"] = id;
            entry["provider"] = request["provider"];
            result["notifications"].append(entry);
        }
        // Replaces the list kept from the previous call instead of adding to it.
        account["userData"]["notifications"] = result["notifications"];
        SaveStateLocked();
        return Result(result);
    }
    if (method == "changeEmail")
    {
        profile["email"] = text(2);
        SaveStateLocked();
        return Result(profile["email"]);
    }
    if (method == "changePassword")
    {
        // Only compares the two texts: no password is stored, so nothing is saved either.
        if (text(2) != text(3))
            return ErrorReply(400, "passwords differ");
        return Result(Json::Value(true));
    }
    if (method == "changeDisplayName")
    {
        if (text(2).empty())
            return ErrorReply(400, "empty name");
        profile["displayName"] = text(2);
        SaveStateLocked();
        return Result(profile["displayName"]);
    }
    if (method == "changeEmailSubscriptions")
    {
        profile["emailSubscriptions"]["news"] = params[2];
        profile["emailSubscriptions"]["partners"] = params[3];
        SaveStateLocked();
        return Result(profile["emailSubscriptions"]);
    }
    if (method == "register")
    {
        // Stricter than link: an address that is already registered is refused even when this same
        // account holds it.
        if (links.isMember("email:" + text(2)))
            return ErrorReply(409, "email taken");
        // Shares the credentials table with the linked providers; the "email:" prefix keeps
        // addresses apart from their keys.
        links["email:" + text(2)]["account"] = accountId;
        profile["email"] = text(2);
        profile["displayName"] = text(4);
        profile["emailSubscriptions"]["news"] = params[5];
        profile["emailSubscriptions"]["partners"] = params[6];
        profile["isMember"] = true;
        // Counts as a link of its own, so renewToken for "aerie" succeeds after registering.
        profile["linkedAccounts"]["aerie"] = 1;
        SaveStateLocked();
        Json::Value result(Json::objectValue);
        result["email"] = profile["email"];
        result["displayName"] = profile["displayName"];
        result["emailSubscriptions"] = profile["emailSubscriptions"];
        return Result(result);
    }
    if (method == "linkFacebook")
        return link("facebook", text(2));
    if (method == "linkKakao")
        return link("kakao", text(2));
    // Here the caller names the provider in parameter 2, and the key follows in 3.
    if (method == "linkOAuth" || method == "linkOAuthCode")
        return link(text(2), text(3));
    if (method == "renewToken" || method == "renewTokenWithAuthCode")
    {
        // Succeeds only for a provider linked or registered earlier on this account. The reply
        // just names the service.
        if (!profile["linkedAccounts"].isMember(text(2)))
            return ErrorReply(404, "not linked");
        Json::Value result(Json::objectValue);
        result["service"] = text(2);
        return Result(result);
    }
    if (method == "optOutOfService")
    {
        Json::Value& optedOut = account["userData"]["metaData"]["optedOut"];
        // The first opt-out finds no array here and starts one. Opting out of the same service
        // twice lists it twice.
        if (!optedOut.isArray())
            optedOut = Json::Value(Json::arrayValue);
        optedOut.append(text(2));
        SaveStateLocked();
        return Result(optedOut);
    }
    if (method == "checkForBeintooISM")
    {
        Json::Value result(Json::objectValue);
        // Works on a copy, so the place added next goes into this reply and not into m_beintooIsm.
        result["ism"] = m_beintooIsm.isNull() ? Json::Value(Json::objectValue) : m_beintooIsm;
        result["ism"]["place"] = params[2];
        return Result(result);
    }
    // updateBeintooUserDetails
    Json::Value details(Json::objectValue);
    // Reached by elimination, as the one method of c_shapes without a branch above. Account
    // "abcdef12" gets the id "bt-abcdef", the same on each call.
    details["id"] = "bt-" + accountId.substr(0, 6);
    details["role"] = "player";
    profile["beintoo"] = details;
    SaveStateLocked();
    return Result(details);
}

} // namespace Peers
