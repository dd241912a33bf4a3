// The loopback service's orders and news feed. "order" "create" registers an order for the token's
// account; "finish" checks the receipt against those the tests' platform store issued ("VALID" the
// first time, "VALID_RESTORE" for one seen before, "INVALID" for any other) and grants the item in
// a "sync" member (a finish with a null order id and an item is an order of its own); "cancel"
// closes it. Finish and cancel refuse a token that is not the order owner's. "news" "sync" answers
// the feed the test set, leaving "news" out when the client's hash is current.

#include "tests/peers/online/online_peer.h"
#include "tests/peers/online/service_rules.h"

#include <ctime>

namespace Peers
{
namespace
{

constexpr int c_codeRefused = 403;
constexpr int c_codeInvalid = 400;

std::string FeedHash(const Json::Value& feed)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    const std::string text = Json::writeString(writer, feed);
    uint32_t hash = 2166136261u;
    for (unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    return std::to_string(hash);
}

} // namespace

void OnlinePeer::IssueReceipt(const std::string& receipt)
{
    IssueReceipts({receipt});
}

void OnlinePeer::IssueReceipts(const std::vector<std::string>& receipts)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::string& receipt : receipts)
        m_state["store"]["issued"][receipt] = true;
    SaveStateLocked();
}

void OnlinePeer::SetCannotPurchase(bool refuse)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state["store"]["cannotPurchase"] = refuse;
}

Json::Value OnlinePeer::Orders() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state["store"]["orders"];
}

bool OnlinePeer::ReceiptIssuedLocked(const std::string& receipt) const
{
    return m_state["store"]["issued"].isMember(receipt);
}

// [token, device id, build id, {...}]
Json::Value OnlinePeer::OrderCall(const Call& call)
{
    const Json::Value& params = call.m_envelope["params"];
    const std::string method = call.m_envelope["method"].asString();
    if (!params.isArray() || params.size() != 4 || !params[3].isObject())
        return ErrorReply(c_codeInvalid, "invalid params");
    const Json::Value& p = params[3];
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string accountId = AccountOfToken(params[0]);
    if (accountId.empty())
        return ErrorReply(401, "invalid token");
    Json::Value& store = m_state["store"];
    if (method == "create")
    {
        if (store["cannotPurchase"].asBool())
            return ErrorReply(c_codeRefused, "cannot purchase");
        if (!p["itemReferenceId"].isString() || !p["params"].isObject())
            return ErrorReply(c_codeInvalid, "invalid params");
        const std::string orderId = "order-" + std::to_string(store["orders"].size() + 1);
        Json::Value& order = store["orders"][orderId];
        order["account"] = accountId;
        order["item"] = p["itemReferenceId"];
        order["params"] = p["params"];
        order["status"] = "PENDING";
        SaveStateLocked();
        Json::Value result(Json::objectValue);
        result["orderId"] = orderId;
        result["status"] = "PENDING";
        return Result(result);
    }
    std::string orderId = p["orderId"].isString() ? p["orderId"].asString() : "";
    if (method == "finish" && p["orderId"].isNull() && p["itemReferenceId"].isString() &&
        !p["itemReferenceId"].asString().empty())
    {
        // A receipt the platform reported on its own (a restore, or a purchase whose order was
        // lost) comes without an order: it is settled by the receipt alone, as an order of its own.
        orderId = "order-" + std::to_string(store["orders"].size() + 1);
        Json::Value& order = store["orders"][orderId];
        order["account"] = accountId;
        order["item"] = p["itemReferenceId"];
        order["status"] = "PENDING";
        order["unsolicited"] = true;
    }
    if (orderId.empty() || !store["orders"].isMember(orderId))
        return ErrorReply(404, "order not found");
    Json::Value& order = store["orders"][orderId];
    if (order["account"].asString() != accountId)
        return ErrorReply(c_codeRefused, "not the order's owner");
    Json::Value result(Json::objectValue);
    result["orderId"] = orderId;
    if (method == "cancel")
    {
        order["status"] = "CANCELLED";
        result["status"] = "CANCELLED";
        SaveStateLocked();
        return Result(result);
    }
    if (method != "finish")
        return ErrorReply(404, "unknown method");
    const std::string receipt = p["transactionReceipt"].asString();
    order["finishes"] = order["finishes"].asInt() + 1;
    if (!ReceiptIssuedLocked(receipt))
        order["status"] = "INVALID";
    else if (store["used"].isMember(receipt) && store["used"][receipt] == Json::Value(orderId))
    {
        // The same order finished again (its answer was lost): the same verdict, granted once.
    }
    else if (store["used"].isMember(receipt))
        order["status"] = "VALID_RESTORE";
    else
    {
        store["used"][receipt] = orderId;
        order["status"] = "VALID";
        Json::Value& account = m_state["accounts"][accountId];
        const Json::Value before = account["userData"];
        Json::Value grant(Json::objectValue);
        grant["type"] = "inventory";
        grant["op"] = "add";
        grant["obj"] = order["item"];
        grant["value"] = 1;
        if (!account["userData"].isObject())
            account["userData"] = Json::Value(Json::objectValue);
        ApplyOperationEntry(account["userData"], grant, static_cast<uint32_t>(std::time(nullptr)));
        StampChanges(account, before);
    }
    result["status"] = order["status"];
    if (order["status"].asString() == "VALID" || order["status"].asString() == "VALID_RESTORE")
        result["sync"] = SyncResult(accountId, Json::Value(Json::objectValue));
    SaveStateLocked();
    return Result(result);
}

// A forged receipt in an "iap" operation fails its batch: true when every receipt the batch carries
// is empty (a purchase in the game's currencies) or one the store issued.
bool OnlinePeer::BatchReceiptsValidLocked(const Json::Value& batch) const
{
    const Json::Value& entries = batch["transactionals"];
    for (Json::ArrayIndex i = 0; entries.isArray() && i < entries.size(); ++i)
    {
        const Json::Value& entry = entries[i];
        if (!entry.isObject() || entry["type"] != Json::Value("iap"))
            continue;
        const std::string receipt = entry["value"]["transactionReceipt"].asString();
        if (!receipt.empty() && !ReceiptIssuedLocked(receipt))
            return false;
    }
    return true;
}

void OnlinePeer::SetNews(const std::string& accountId, const Json::Value& posts, const Json::Value& readNews,
                         const Json::Value& ttl)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value& feed = m_state["newsFeeds"][accountId];
    feed["news"] = posts;
    feed["readNews"] = readNews;
    feed["ttl"] = ttl;
    SaveStateLocked();
}

Json::Value OnlinePeer::NewsReads(const std::string& accountId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state["newsFeeds"][accountId]["reads"];
}

// [token, device id, build id, hash, {read id: true}]
Json::Value OnlinePeer::NewsCall(const Call& call)
{
    const Json::Value& params = call.m_envelope["params"];
    if (call.m_envelope["method"].asString() != "sync")
        return ErrorReply(404, "unknown method");
    if (!params.isArray() || params.size() != 5 || !params[3].isString() || !params[4].isObject())
        return ErrorReply(c_codeInvalid, "invalid params");
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string accountId = AccountOfToken(params[0]);
    if (accountId.empty())
        return ErrorReply(401, "invalid token");
    Json::Value& feed = m_state["newsFeeds"][accountId];
    feed["reads"].append(params[4]);
    const Json::Value posts = feed["news"].isArray() ? feed["news"] : Json::Value(Json::arrayValue);
    const std::string hash = FeedHash(posts);
    Json::Value result(Json::objectValue);
    result["hash"] = hash;
    if (params[3].asString() != hash)
        result["news"] = posts;
    if (feed["readNews"].isObject())
        result["readNews"] = feed["readNews"];
    SaveStateLocked();
    Json::Value envelope = Result(result);
    if (!feed["ttl"].isNull())
        envelope["ttl"] = feed["ttl"];
    return envelope;
}

} // namespace Peers
