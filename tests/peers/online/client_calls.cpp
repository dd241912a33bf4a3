// The loopback service's answers to the client's own calls: the game update check, the device-id
// calls, the legacy sync, the support upload and the pass link. Written from the wire formats with
// OpenSSL, zlib and jsoncpp; nothing of the client.

#include "tests/peers/online/online_peer.h"
#include "tests/peers/online/service_rules.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Peers
{
namespace
{

// Refuses anything but blanks after the JSON document, which the reader would otherwise ignore.
// The parser's error text is dropped, so callers learn only that the text did not parse.
bool ParseText(const std::string& text, Json::Value& value)
{
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Hex to bytes; empty for anything but whole bytes of hex.
std::string Unhex(const std::string& hex)
{
    if (hex.size() % 2 != 0)
        return {};
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2)
    {
        // Both characters are tested before stoi sees them, because stoi alone would accept a sign
        // or a blank, as in "+f", and throw where there is no digit at all. "0aFF" gives the two
        // bytes 0x0A and 0xFF.
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
            return {};
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// URL-safe base64 with "." as the pad character.
bool FromBase64Url(std::string text, std::string& out)
{
    for (char& c : text)
        c = c == '-' ? '+' : c == '_' ? '/' : c == '.' ? '=' : c;
    // An empty value fails here, so a query value that is missing is refused in the same way as a
    // malformed one.
    if (text.empty() || text.size() % 4 != 0)
        return false;
    std::string decoded(text.size(), '\0');
    // EVP_DecodeBlock turns every 4 characters into 3 bytes and counts the pads as zero bytes, so
    // a buffer as long as the text is large enough and the length it returns is still too long by
    // the number of pads.
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0)
        return false;
    // At most two pads are legal at the end of base64. A 32-byte value arrives as 43 characters
    // and one pad: 44 characters decode to 33 bytes, and taking off the one pad leaves 32.
    size_t pads = 0;
    while (pads < 2 && text[text.size() - 1 - pads] == '=')
        ++pads;
    decoded.resize(static_cast<size_t>(length) - pads);
    // The caller's string changes only on success.
    out = decoded;
    return true;
}

// Hashes the parts as one run of bytes with no separators, so the order of the parts matters but
// where they are split does not. The answer is 32 raw bytes, not hex.
std::string Sha256(const std::vector<std::string>& parts)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    for (const std::string& part : parts)
        EVP_DigestUpdate(context, part.data(), part.size());
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    return std::string(reinterpret_cast<char*>(digest), 32);
}

// Reads four bytes with the most significant first: 00 00 00 8C gives 140. There is no bounds
// check, so the caller must know that at + 4 lies within the string.
uint32_t BigEndian(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The first pair with the name wins and its value comes back as sent, with no percent-decoding. A
// missing name and an empty value both give an empty string. For "/upload?hash=ab&x=1" and "hash"
// the answer is "ab".
std::string QueryValue(const std::string& target, const std::string& name)
{
    const size_t query = target.find('?');
    if (query == std::string::npos)
        return {};
    size_t at = query + 1;
    while (at < target.size())
    {
        // The last pair has no "&" after it; min turns npos into the end of the target, and the
        // next position then lies past it and ends the loop.
        const size_t end = std::min(target.find('&', at), target.size());
        const std::string pair = target.substr(at, end - at);
        // Searching backwards from position 0 tests the start of the pair alone, and the "=" keeps
        // "local" from matching "localId=".
        if (pair.rfind(name + "=", 0) == 0)
            return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

} // namespace

// The value is answered to every well-formed update check until it is set again.
void OnlinePeer::SetGameUpdateResult(const Json::Value& result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gameUpdate = result;
}

// An object replaces the echo that LegacySync otherwise gives; any other value, such as null,
// brings the echo back.
void OnlinePeer::SetLegacySections(const Json::Value& sections)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_legacySections = sections;
}

// Hands out a copy made under the lock, so a test can walk it while further calls are being
// served.
std::vector<Json::Value> OnlinePeer::LegacyUploads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_legacyUploads;
}

// The salt goes before the body in the upload's hash. While it is empty, ServeSupportUpload
// refuses every upload.
void OnlinePeer::SetSupportSalt(const std::string& salt)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_supportSalt = salt;
}

std::string OnlinePeer::SupportUploadUrl() const
{
    return m_http->Url("/upload");
}

// Holds just the documents that passed every check; a refused upload shows up in the call log
// alone.
std::vector<Json::Value> OnlinePeer::SupportUploads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_supportUploads;
}

// Holds refused links too, with "verified" false and the "reason"; accepted ones carry the two
// account ids and the nonce instead.
std::vector<Json::Value> OnlinePeer::PassLinks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_passLinks;
}

// Null for an account that does not exist, and also for one that has no entries yet.
Json::Value OnlinePeer::MessageEntries(const std::string& accountId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Json::Value& accounts = m_state["accounts"];
    return accounts.isMember(accountId) ? accounts[accountId]["messageEntries"] : Json::Value();
}

// [device id, build id]
Json::Value OnlinePeer::GameUpdate(const Call& call)
{
    // The two ids are checked for their shape only and have no influence on the answer.
    const Json::Value& params = call.m_envelope["params"];
    if (!params.isArray() || params.size() != 2 || !params[0].isString() || !params[1].isString())
        return ErrorReply(400, "invalid params");
    std::lock_guard<std::mutex> lock(m_mutex);
    return Result(m_gameUpdate);
}

// [old device id, new device id, {account id: token}]
Json::Value OnlinePeer::DeviceIds(const Call& call)
{
    const std::string method = call.m_envelope["method"].asString();
    const bool regenerate = method == "regenerateDeviceId";
    if (!regenerate && method != "linkDeviceId")
        return ErrorReply(404, "unknown method");
    const Json::Value& params = call.m_envelope["params"];
    if (!params.isArray() || params.size() != 3 || !params[0].isString() || !params[1].isString() ||
        !params[2].isObject())
        return ErrorReply(400, "invalid params");
    const std::string oldDevice = params[0].asString();
    const std::string newDevice = params[1].asString();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tokens and accounts are references into m_state, so the edits below change the stored state
    // directly and need the lock until it is saved.
    Json::Value& tokens = m_state["tokens"];
    Json::Value& accounts = m_state["accounts"];
    Json::Value result(Json::objectValue);
    // Both members are set up front so that the reply carries an empty object or array when
    // nothing falls under them.
    result["tokens"] = Json::Value(Json::objectValue);
    result["invalid"] = Json::Value(Json::arrayValue);
    // Each account is judged by itself: one with a bad token is listed as invalid and the others
    // are still moved, so the call succeeds as a whole.
    for (const std::string& accountId : params[2].getMemberNames())
    {
        const Json::Value& given = params[2][accountId];
        const std::string token = given.isString() ? given.asString() : std::string();
        // The membership tests come before the lookups because indexing a non-const Json object
        // creates the missing member. A token that exists but belongs to another account counts as
        // invalid.
        if (token.empty() || !tokens.isMember(token) || tokens[token]["account"].asString() != accountId ||
            !accounts.isMember(accountId))
        {
            result["invalid"].append(accountId);
            continue;
        }
        Json::Value& devices = accounts[accountId]["deviceIds"];
        // The list is rebuilt without the old device and with the new one at its end: ["A", "B"]
        // with old "A" and new "C" becomes ["B", "C"].
        Json::Value kept(Json::arrayValue);
        for (const Json::Value& device : devices)
        {
            if (device.asString() != oldDevice)
                kept.append(device);
        }
        kept.append(newDevice);
        devices = kept;
        // The old device's entry goes only if it names this account, so another account's link is
        // left alone. This must come before the new entry is written: if both ids are the same,
        // the removal would otherwise delete it.
        if (m_state["deviceIds"].isMember(oldDevice) && m_state["deviceIds"][oldDevice].asString() == accountId)
            m_state["deviceIds"].removeMember(oldDevice);
        // A device maps to a single account, so when several accounts are given the last one in
        // the loop keeps the entry.
        m_state["deviceIds"][newDevice] = accountId;
        // Regenerating moves the token's record to a new token and the old one stops working;
        // linking leaves the token as it is. The reply differs too: an object with "token" and
        // "aerieId" for the first, the bare token string for the second.
        if (regenerate)
        {
            const std::string fresh = NewId(16);
            tokens[fresh] = tokens[token];
            tokens.removeMember(token);
            result["tokens"][accountId]["token"] = fresh;
            result["tokens"][accountId]["aerieId"] = accountId;
        }
        else
            result["tokens"][accountId] = token;
    }
    SaveStateLocked();
    return Result(result);
}

// [sections, true, true]
Json::Value OnlinePeer::LegacySync(const Call& call)
{
    const Json::Value& params = call.m_envelope["params"];
    // The comparison includes the JSON type, so a 1 in place of true is refused.
    if (!params.isArray() || params.size() != 3 || !params[0].isObject() || params[1] != Json::Value(true) ||
        params[2] != Json::Value(true))
        return ErrorReply(400, "invalid params");
    std::lock_guard<std::mutex> lock(m_mutex);
    // Recorded before the answer is chosen and with "device" still in it, so a test sees exactly
    // what was sent.
    m_legacyUploads.push_back(params[0]);
    if (m_legacySections.isObject())
        return Result(m_legacySections);
    // With nothing set by the test, the client gets its own sections back without "device".
    Json::Value sections = params[0];
    sections.removeMember("device");
    return Result(sections);
}

void OnlinePeer::ServeSupportUpload(HttpPeer::Exchange& exchange)
{
    const HttpSeenRequest& request = exchange.Request();
    const std::string hash = QueryValue(request.m_path, "hash");
    std::string salt;
    {
        // One short lock covers reading the salt and logging the attempt, which is logged even if
        // it is refused below. Decrypting and inflating then run without the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        salt = m_supportSalt;
        Json::Value entry(Json::objectValue);
        entry["kind"] = "upload";
        entry["method"] = request.m_method;
        entry["hash"] = hash;
        Append(entry);
    }
    if (request.m_method != "POST")
        return exchange.Reply(405, "Content-Type: text/plain\r\n", "POST");
    // The hash covers the salt and the body as sent, still encrypted, so it is checked before any
    // decryption.
    if (salt.empty() || hash != OnlineData::Sha1Hex(salt + request.m_body))
        return exchange.Reply(400, "Content-Type: text/plain\r\n", "hash does not match");
    std::string plain;
    if (!OnlineData::Decrypt(request.m_body, m_options.m_wireKeys, plain) || plain.size() < 8)
        return exchange.Reply(400, "Content-Type: text/plain\r\n", "not whole blocks");
    // The plain text starts with two little-endian lengths, compressed then raw, so the loop reads
    // from byte 3 down: 10 01 00 00 gives 272. For 32 plain bytes, 24 follow the header: a
    // compressed length of 20 leaves 4 of padding and passes, 5 leaves 19 and is refused. Testing
    // for too large a length first keeps the subtraction from wrapping.
    uint32_t compressed = 0;
    uint32_t raw = 0;
    for (int i = 3; i >= 0; --i)
    {
        compressed = (compressed << 8) | static_cast<uint8_t>(plain[static_cast<size_t>(i)]);
        raw = (raw << 8) | static_cast<uint8_t>(plain[4 + static_cast<size_t>(i)]);
    }
    // Zero padding only, less than a block of it.
    if (compressed > plain.size() - 8 || plain.size() - 8 - compressed >= 16 || raw > (16u << 20))
        return exchange.Reply(400, "Content-Type: text/plain\r\n", "header does not fit the body");
    // The raw length has been held to 16 MiB by now, which bounds this allocation.
    std::string text(raw, '\0');
    // uncompress takes the buffer's size in length and writes back the size it produced, so a
    // stream shorter than the header promises is caught by the comparison with raw.
    uLongf length = raw;
    Json::Value document;
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &length, reinterpret_cast<const Bytef*>(plain.data() + 8),
                   compressed) != Z_OK ||
        length != raw || !ParseText(text, document))
        return exchange.Reply(400, "Content-Type: text/plain\r\n", "does not inflate to JSON");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_supportUploads.push_back(document);
    }
    exchange.Reply(200, "Content-Type: text/plain\r\n", "kept");
}

void OnlinePeer::ServePassLink(HttpPeer::Exchange& exchange)
{
    const std::string& target = exchange.Request().m_path;
    Json::Value link(Json::objectValue);
    link["verified"] = false;
    link["sig"] = QueryValue(target, "sig");
    std::string signature;
    std::string local;
    std::string remote;
    // Records the link and answers 400 in one step. It takes m_mutex, which is not recursive, so
    // it must never be called while the lock is held.
    const auto refuse = [&](const std::string& reason) {
        link["reason"] = reason;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_passLinks.push_back(link);
        }
        exchange.Reply(400, "Content-Type: text/plain\r\n", reason);
    };
    if (exchange.Request().m_method != "GET")
        return refuse("not a GET");
    if (!FromBase64Url(QueryValue(target, "sig"), signature) || !FromBase64Url(QueryValue(target, "local"), local) ||
        !FromBase64Url(QueryValue(target, "remote"), remote))
        return refuse("a value is not base64url");
    if (signature.size() != 32)
        return refuse("the signature is not 32 bytes");

    // The account a record names and whether its digest holds under that account's key.
    std::string localKey;
    // Index 0 is the local side and 1 the remote, in step with records.
    std::string accounts[2];
    const std::string* records[2] = {&local, &remote};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Json::Value& all = m_state["accounts"];
        for (int r = 0; r < 2; ++r)
        {
            const std::string& record = *records[r];
            // The record starts with a zero word and its total size, then the digest at 8, 100
            // fixed bytes at 40 and a tail at 140. The word at 136 is the tail's length, so 172
            // bytes need a 32 there. The size test comes first because BigEndian does not check
            // its bounds.
            if (record.size() < 140 || BigEndian(record, 0) != 0 || BigEndian(record, 4) != record.size() ||
                BigEndian(record, 136) + 140 != record.size())
            {
                // Only the reason is noted here, since the lock is held; refuse runs after the
                // block.
                link["reason"] = std::string(r == 0 ? "local" : "remote") + " record is malformed";
                break;
            }
            // Both sides of the comparison are lowered, so the letter case of the stored id does
            // not matter.
            const std::string publicId = Lower(OnlineData::Hex(record.substr(52, 32)));
            for (const std::string& id : all.getMemberNames())
            {
                const Json::Value& profile = all[id]["profile"];
                if (profile.isObject() && Lower(profile["userPublicAerieId"].asString()) == publicId)
                {
                    const std::string key = Unhex(profile["userPrivateKey"].asString());
                    // The key comes first, then everything but the digest itself, with the two
                    // header words last. Changing this order changes the digest and no record
                    // would match. A stored key that is not hex comes out of Unhex empty and fails
                    // the length test.
                    const std::string digest = Sha256({key, record.substr(40, 100), record.substr(140),
                                                       record.substr(0, 4), record.substr(4, 4)});
                    if (key.size() == 32 && digest == record.substr(8, 32))
                    {
                        accounts[r] = id;
                        if (r == 0)
                            localKey = key;
                    }
                }
            }
            // Still empty when no account has the public id, or when one has it but the digest
            // fails under its key; both get the same reason.
            if (accounts[r].empty())
            {
                link["reason"] = std::string(r == 0 ? "local" : "remote") + " record is not an account's";
                break;
            }
        }
    }
    if (link.isMember("reason"))
        return refuse(link["reason"].asString());
    // The link is signed with the local account's key over the two record digests, local first.
    // Those digests were checked above, so this ties the full content of both records together.
    if (Sha256({localKey, local.substr(8, 32), remote.substr(8, 32)}) != signature)
        return refuse("the link signature does not hold");
    link["verified"] = true;
    link["local"] = accounts[0];
    link["remote"] = accounts[1];
    link["localNonce"] = OnlineData::Hex(local.substr(40, 12));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_passLinks.push_back(link);
    }
    exchange.Reply(200, "Content-Type: text/plain\r\n", "linked");
}

} // namespace Peers
