/*
 * Plays an online game service over HTTP for tests: it answers encrypted calls, a clock and
 * downloadable content. Serve sorts a request by its path; a call goes through ServeCall, which
 * decodes, checks and logs it and picks a planned fault, then Answer, which makes the envelope,
 * and SendReply, which encodes and perhaps damages it. Accounts, tokens and credentials live in
 * m_state, written to state.json after changes, while scripts, handlers, faults and content stay
 * in memory. m_mutex guards what the serving threads and the test's own calls share; it is not
 * recursive, so helpers such as SyncResult and NextTime expect the caller to hold it.
 */
#include "tests/peers/online/online_peer.h"

#include "tests/peers/online/service_rules.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Peers
{
namespace
{
namespace fs = std::filesystem;

// A request body is read up to 16 MiB; a longer one is refused unread.
constexpr size_t c_bodyLimit = 16u << 20;
// EnvelopeRule compares "ver" with this number but spells 3411 out in its message, so the two
// change together.
constexpr int c_apiVersion = 3411;

// The service's error codes: the client reads only the words.
constexpr int c_codeInvalidToken = 401;
constexpr int c_codeNotFound = 404;
constexpr int c_codeBadParams = 400;

std::string Lower(std::string text)
{
    // tolower is undefined for a negative value other than EOF, and a char above 127 may be
    // negative, hence the cast to unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Compact(const Json::Value& value)
{
    // The empty indentation puts the whole value on one line, which requests.jsonl depends on.
    // Members come out sorted by name, so equal values give equal text and ObjectCrc stays stable
    // whatever order the members were set in.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

bool Parse(const std::string& text, Json::Value& value)
{
    Json::CharReaderBuilder builder;
    // Text after the first value makes the parse fail: "{} x" is refused, not read as an empty
    // object.
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

bool ReadFile(const fs::path& path, std::string& out)
{
    // False means that the file could not be opened; an empty file gives true and an empty text.
    // Binary mode keeps signed and packed bytes as they are on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// Accepts "0123456789abcdef" but not its upper-case form, nor a text of any other length.
bool IsSession(const Json::Value& value)
{
    if (!value.isString() || value.asString().size() != 16)
        return false;
    const std::string text = value.asString();
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The envelope's rules past its framing; empty when it keeps them all.
std::string EnvelopeRule(const Json::Value& envelope)
{
    // The object test has to come first, because looking up a member by name in a number, text or
    // array throws. A member that is absent reads as null from the const envelope, so the type
    // tests below refuse it as well.
    if (!envelope.isObject())
        return "envelope is not an object";
    if (!envelope["method"].isString())
        return "\"method\" is not text";
    if (!envelope["id"].isInt())
        return "\"id\" is not an integer";
    if (!envelope["ver"].isIntegral() || envelope["ver"].asLargestInt() != c_apiVersion)
        return "\"ver\" is not 3411";
    if (!envelope["buildId"].isString() || envelope["buildId"].asString().empty())
        return "\"buildId\" is missing or empty";
    if (!envelope["locale"].isString())
        return "\"locale\" is not text";
    if (!envelope["time"].isUInt())
        return "\"time\" is not an unsigned number";
    // Presence is enough here, and even null passes; the method that answers the call checks the
    // shape it needs.
    if (!envelope.isMember("params"))
        return "\"params\" is missing";
    if (!IsSession(envelope["session"]))
        return "\"session\" is not 16 lower-case hexadecimal digits";
    return {};
}

Json::Value Headers(const HttpSeenRequest& request)
{
    Json::Value headers(Json::objectValue);
    for (const auto& [name, value] : request.m_headers)
        headers[name] = value;
    return headers;
}

// Passwords are kept as a salted PBKDF2 digest, never as given.
std::string PasswordDigest(const std::string& password, const std::string& salt)
{
    // 32 bytes is the length of a SHA-256 result. The salt goes in as its stored text, not decoded
    // to bytes, and login repeats this very computation, so a change to the 1000 rounds or the
    // salt's form would shut out the credentials already in state.json.
    unsigned char digest[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), 1000,
                      EVP_sha256(), sizeof digest, digest);
    return OnlineData::Hex(std::string(reinterpret_cast<char*>(digest), sizeof digest));
}

// The log keeps what a call carried, but no password: "password" members anywhere are masked.
Json::Value Masked(Json::Value value)
{
    // The value arrives as a copy, so masking leaves the call's own envelope intact for Auth to
    // check the password. A "password" member is replaced whatever its type, without descending
    // into it.
    if (value.isObject())
    {
        for (const std::string& name : value.getMemberNames())
            value[name] = name == "password" ? Json::Value("<masked>") : Masked(value[name]);
    }
    else if (value.isArray())
    {
        for (Json::ArrayIndex i = 0; i < value.size(); ++i)
            value[i] = Masked(value[i]);
    }
    return value;
}

// Each entry is a name of c_sections with "_ts" added. StampChanges and SyncResult build the names
// that way, so a new section needs an entry in both lists.
const char* const c_sectionTimes[] = {"inventory_ts", "bank_ts", "achievements_ts", "challenges_ts",
                                      "trophies_ts",  "metaData_ts", "notifications_ts"};
// Only these sections carry times. "cloudObjectData" is left out because its objects are compared
// one by one through their crc.
const char* const c_sections[] = {"inventory", "bank", "achievements", "challenges", "trophies", "metaData",
                                  "notifications"};

// An object's crc names its content, and is never 0 once the object has been written.
uint32_t ObjectCrc(const Json::Value& record)
{
    // The crc member itself is not part of the text, so stamping an unchanged object twice gives
    // the same number. "meta" counts too: a change there alone also makes the next sync send the
    // object.
    const std::string text = Compact(record["data"]) + Compact(record["meta"]);
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    // A client that names 0 for an object therefore differs from the stored crc, and SyncResult
    // sends it the object.
    return crc == 0 ? 1u : crc;
}

// Every object's crc brought up to its content.
void RestampObjects(Json::Value& sections)
{
    // This lookup is on a non-const value and adds a null "cloudObjectData" where there was none,
    // so code that reads the member must test isObject, not mere presence.
    if (!sections.isObject() || !sections["cloudObjectData"].isObject())
        return;
    Json::Value& owners = sections["cloudObjectData"];
    for (const std::string& owner : owners.getMemberNames())
    {
        if (!owners[owner].isObject())
            continue;
        for (const std::string& name : owners[owner].getMemberNames())
        {
            Json::Value& record = owners[owner][name];
            if (record.isObject())
                record["crc"] = ObjectCrc(record);
        }
    }
}

uint32_t TimeOf(const Json::Value& value)
{
    // A missing or malformed time counts as 0, older than any time NextTime gives, so a client
    // that names no time gets the section.
    return value.isUInt() ? value.asUInt() : 0u;
}
} // namespace

OnlinePeer::OnlinePeer(OnlinePeerOptions options) : m_options(std::move(options))
{
    // These four members are the shape the other methods expect. They are set before Start because
    // LoadState replaces m_state whole when a state.json exists.
    m_state = Json::Value(Json::objectValue);
    for (const char* member : {"accounts", "tokens", "credentials", "deviceIds"})
        m_state[member] = Json::Value(Json::objectValue);
    // Start runs before the HttpPeer exists, so no serving thread can see half-loaded state and no
    // lock is needed.
    m_ready = Start();
    m_http = std::make_unique<HttpPeer>(m_options.m_lifetime, m_options.m_port);
    m_http->SetBodyLimit(c_bodyLimit);
    m_http->SetKeepSeen(false);
    m_http->SetKeepAlive(m_options.m_keepAlive);
    // The handler keeps a bare pointer to this peer, which ties the serving threads' life to it;
    // the destructor stops them for that reason.
    m_http->SetHandler([this](HttpPeer::Exchange& exchange) { return Serve(exchange); });
    if (m_http->Port() == 0)
    {
        // Overrides a successful Start, and replaces any error Start left, since a peer without a
        // port can answer nothing.
        m_ready = false;
        m_error = "cannot listen on 127.0.0.1";
    }
}

OnlinePeer::~OnlinePeer()
{
    // The serving threads read this peer's state and m_http itself (the urls a reply names), so
    // they are joined while all of it still stands; resetting m_http first would clear the pointer
    // under a reply still being made.
    if (m_http)
        m_http->Stop();
}

// The steps build on each other: the folder must exist before the state is read, and the key must
// be known before LoadStaticData signs a set with it. The first failure leaves its reason in
// m_error.
bool OnlinePeer::Start()
{
    std::error_code failure;
    // create_directories returns false both when it fails and when the folder was already there,
    // so the inner test tells the two apart: an existing folder goes on, an empty path or an error
    // stops.
    if (m_options.m_stateDir.empty() || !fs::create_directories(m_options.m_stateDir, failure))
    {
        if (failure || !fs::is_directory(m_options.m_stateDir))
        {
            m_error = "no state folder";
            return false;
        }
    }
    // A key given in the options wins. Otherwise the test key is read into the options themselves,
    // where AddStaticSet also finds it later.
    if (m_options.m_signingKeyPem.empty() && !ReadFile(fs::path(ONLINE_TEST_KEYS) / "private.pem", m_options.m_signingKeyPem))
    {
        m_error = "no signing key";
        return false;
    }
    if (!LoadState() || !LoadStaticData())
        return false;
    // Runs after the set is packed and before any account can be made, as NewAccount copies from
    // m_giftSections.
    ReadGifts();
    return true;
}

// A new account gets the static data's currency gifts and the initial values of its cloud objects,
// as the service would give them.
void OnlinePeer::ReadGifts()
{
    // Without a source there are no gifts, and a new account starts with no bank and no objects.
    if (m_options.m_staticSource.empty())
        return;
    const fs::path dir = m_options.m_staticSource;
    // A source is the document as signed; what the client applies is its "data".
    const auto data = [&dir](const char* name) {
        std::string text;
        Json::Value document;
        // A missing, damaged or non-object file gives null, which the isArray and isObject tests
        // below pass over; it costs the gifts but does not fail the start.
        if (!ReadFile(dir / name, text) || !Parse(text, document) || !document.isObject())
            return Json::Value();
        return document["data"];
    };
    const Json::Value currencies = data("Currencies.json");
    if (currencies.isArray())
    {
        for (const Json::Value& currency : currencies)
        {
            // An amount below 1 is skipped instead of giving an empty record. Fractions are cut by
            // asInt: 2.7 gives a quantity of 2, while 0.5 gives no record at all.
            if (!currency.isObject() || !currency["referenceId"].isString() ||
                !currency["currencyInitialGiftAmount"].isNumeric() || currency["currencyInitialGiftAmount"].asDouble() < 1)
                continue;
            const std::string id = currency["referenceId"].asString();
            Json::Value& record = m_giftSections["bank"][id];
            record["currencyId"] = id;
            record["ts"] = 0;
            record["qty"] = currency["currencyInitialGiftAmount"].asInt();
        }
    }
    const Json::Value objects = data("CloudObjects.json");
    if (objects.isObject())
    {
        for (const std::string& name : objects.getMemberNames())
        {
            // Just the initial value is kept, under the object's name; the owner's id is not known
            // until NewAccount fills it in.
            if (objects[name].isObject() && objects[name]["initialValue"].isObject())
                m_giftSections["objects"][name] = objects[name]["initialValue"];
        }
    }
}

// The lock is held.
Json::Value OnlinePeer::NewAccount(const std::string& id)
{
    Json::Value account(Json::objectValue);
    account["profile"] = Json::Value(Json::objectValue);
    // Sections the account does not have stay absent, along with their times, and SyncResult
    // leaves out what is absent.
    account["userData"] = Json::Value(Json::objectValue);
    account["clocks"] = Json::Value(Json::arrayValue);
    account["analytics"] = Json::Value(Json::arrayValue);
    account["deviceIds"] = Json::Value(Json::arrayValue);
    // The bank gets its time together with its content. Without "bank_ts" it would count as time 0
    // and a first sync would not send it.
    if (m_giftSections.isMember("bank"))
    {
        account["userData"]["bank"] = m_giftSections["bank"];
        account["userData"]["bank_ts"] = NextTime();
    }
    const Json::Value& objects = m_giftSections["objects"];
    for (const std::string& name : objects.isObject() ? objects.getMemberNames() : std::vector<std::string>())
    {
        // Objects are stored by owner and then by name; a gift belongs to the new account itself,
        // so the owner is its own id.
        Json::Value& record = account["userData"]["cloudObjectData"][id][name];
        record["data"] = objects[name];
        record["meta"]["~"] = 0;
    }
    // The crcs are computed last, once both data and meta are in place, because they cover the
    // two.
    RestampObjects(account["userData"]);
    return account;
}

// The times the sections are stamped with only grow, also within one second.
uint32_t OnlinePeer::NextTime()
{
    // With m_lastTime at 1000 and the clock also at 1000 the result is 1001, then 1002; when the
    // clock reads 1005 the result is 1005. The offset of SetClockOffset has no part in it, so
    // moving the service's clock back does not make sections look old.
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    m_lastTime = now > m_lastTime ? now : m_lastTime + 1;
    return m_lastTime;
}

// Sections that differ from `before` get a new time; objects a new crc.
void OnlinePeer::StampChanges(Json::Value& account, const Json::Value& before)
{
    // `before` must be a copy taken before the change, as the comparison is by value. A section
    // that was added, altered or removed gets a new time; one set to an equal value keeps its old
    // time and is not sent again.
    Json::Value& sections = account["userData"];
    if (!sections.isObject())
        sections = Json::Value(Json::objectValue);
    for (const char* name : c_sections)
    {
        // find gives a null pointer for an absent section, where indexing the non-const sections
        // would add a null member and make it look present. It may not be called on text or an
        // array, hence the isObject test.
        const Json::Value* was = before.isObject() ? before.find(name, name + std::strlen(name)) : nullptr;
        const Json::Value* now = sections.find(name, name + std::strlen(name));
        const bool same = (was == nullptr && now == nullptr) || (was != nullptr && now != nullptr && *was == *now);
        if (!same)
            sections[std::string(name) + "_ts"] = NextTime();
    }
    RestampObjects(sections);
}

// Returns an empty id for anything that does not lead to an existing account, including a token
// whose account is gone, so callers need just one test. The caller holds the lock.
std::string OnlinePeer::AccountOfToken(const Json::Value& token) const
{
    if (!token.isString())
        return {};
    const Json::Value& tokens = m_state["tokens"];
    const std::string text = token.asString();
    const Json::Value* found = tokens.find(text.data(), text.data() + text.size());
    if (found == nullptr || !found->isObject() || !(*found)["account"].isString())
        return {};
    const std::string accountId = (*found)["account"].asString();
    return m_state["accounts"].isMember(accountId) ? accountId : std::string();
}

bool OnlinePeer::LoadState()
{
    const fs::path dir = m_options.m_stateDir;
    std::string text;
    // No state.json means a new folder and keeps the empty shape from the constructor; one that
    // does not parse stops the start, so it is not overwritten by the next save.
    if (ReadFile(dir / "state.json", text))
    {
        Json::Value state;
        if (!Parse(text, state) || !state.isObject())
        {
            m_error = "state.json is damaged";
            return false;
        }
        m_state = state;
    }
    std::ifstream log(dir / "requests.jsonl");
    for (std::string line; std::getline(log, line);)
    {
        Json::Value entry;
        // A line that does not parse, such as one cut short when the process was killed, is
        // skipped and the rest of the log is kept. Log therefore also returns the entries of
        // earlier runs on the same folder.
        if (Parse(line, entry))
            m_log.push_back(entry);
    }
    return true;
}

// A given source is packed and described in set.json, and then read back by the same path as a set
// from an earlier run. A later peer on the same folder can thus announce the set without its
// source.
bool OnlinePeer::LoadStaticData()
{
    const fs::path dir = fs::path(m_options.m_stateDir) / "static";
    if (!m_options.m_staticSource.empty())
    {
        OnlineData::PackedSet set;
        if (!OnlineData::PackSet(m_options.m_staticSource, dir.string(), m_options.m_staticVersion,
                                 m_options.m_signingKeyPem, m_options.m_wireKeys, false, set, m_error))
            return false;
        Json::Value written(Json::objectValue);
        written["hash"] = set.m_hash;
        written["hashTable"] = Json::Value(Json::objectValue);
        for (const auto& [member, name] : set.m_hashTable)
            written["hashTable"][member] = name;
        // The stream is a temporary that closes at the end of this statement, so the read below
        // finds the whole text.
        std::ofstream(dir / "set.json", std::ios::trunc) << Compact(written);
    }
    std::string text;
    Json::Value set;
    if (!ReadFile(dir / "set.json", text))
        return true; // no set: nothing is announced
    if (!Parse(text, set) || !set["hash"].isString() || !set["hashTable"].isObject())
    {
        m_error = "static/set.json is damaged";
        return false;
    }
    m_staticHash = set["hash"].asString();
    m_staticTable = set["hashTable"];
    // A set is loaded only if each file it names and that file's signature can be read, as a
    // client told of the hash will ask for them.
    for (const std::string& member : m_staticTable.getMemberNames())
    {
        const std::string name = m_staticTable[member].asString();
        std::string file;
        std::string signature;
        if (!ReadFile(dir / name, file) || !ReadFile(dir / (name + ".sig"), signature))
        {
            m_error = "static/" + name + " is missing";
            return false;
        }
        // The key is the path below m_contentPath: a table entry "x" is served at the address
        // SyncResult announces, followed by "x".
        m_content["static/" + name] = file;
        m_content["static/" + name + ".sig"] = signature;
    }
    return true;
}

void OnlinePeer::SaveStateLocked()
{
    const fs::path dir = m_options.m_stateDir;
    {
        // The state goes to a second file first and the rename then puts it in place, so a kill
        // during the write leaves the former state.json whole. The inner block closes the stream
        // before the rename; without it, text could still sit in the buffer.
        std::ofstream out(dir / "state.json.new", std::ios::trunc);
        out << Compact(m_state);
    }
    std::error_code failure;
    fs::rename(dir / "state.json.new", dir / "state.json", failure);
}

void OnlinePeer::Append(Json::Value entry)
{
    // Under the lock: the log's order is the order requests were decoded.
    std::ofstream(fs::path(m_options.m_stateDir) / "requests.jsonl", std::ios::app) << Compact(entry) << "\n";
    // The entry is moved away here, so the write to the file has to come first.
    m_log.push_back(std::move(entry));
}

std::string OnlinePeer::UniverseUrl() const
{
    return m_http->Url(m_options.m_universePath);
}

std::string OnlinePeer::ContentUrl(const std::string& name) const
{
    return m_http->Url(m_options.m_contentPath + name);
}

std::string OnlinePeer::StaticDataUrl() const
{
    return ContentUrl("static/");
}

void OnlinePeer::ScriptReply(const std::string& service, const std::string& method, const Json::Value& envelope,
                             int times)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replies for one method queue up, and Answer uses the first until its times run out: a reply
    // with times 2 answers two calls, then the next one takes over. With times 0 or less it is
    // never used up and keeps those behind it waiting.
    m_scripts[service + "/" + method].emplace_back(envelope, times);
}

void OnlinePeer::SetHandler(const std::string& service, const std::string& method, CallHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces an earlier handler for the same method. Answer runs it without the lock, so it may
    // call this peer's own methods, but it can run on several serving threads at once. An empty
    // handler brings the built-in answer back.
    m_handlers[service + "/" + method] = std::move(handler);
}

void OnlinePeer::SetReplyForm(ReplyForm form)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Affects what SendReply sends; the clock, content and refusals do not pass through it.
    m_form = form;
}

void OnlinePeer::AddFault(const OnlineFaultPlan& plan)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Order matters: TakeFault uses the first plan that fits, so a general plan added early hides
    // a narrower one added later.
    m_faults.push_back(plan);
}

void OnlinePeer::ClearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

// The result is text with two hexadecimal digits for each byte, so NewId(12) gives an id of 24
// characters.
std::string OnlinePeer::NewId(size_t bytes)
{
    std::string raw(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes));
    return OnlineData::Hex(raw);
}

// The account has no token yet. A client reaches it by logging in with a credential tied to the
// returned id through RegisterEmail or RegisterProvider.
std::string OnlinePeer::CreateAccount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string id = NewId(12);
    m_state["accounts"][id] = NewAccount(id);
    SaveStateLocked();
    return id;
}

void OnlinePeer::RegisterEmail(const std::string& email, const std::string& password, const std::string& accountId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value credential(Json::objectValue);
    credential["account"] = accountId;
    credential["salt"] = NewId(8);
    credential["password"] = PasswordDigest(password, credential["salt"].asString());
    // Auth builds the same "email:" key when a client logs in. Registering an address again
    // replaces the account, salt and digest together. Whether the account exists is tested at
    // login, not here.
    m_state["credentials"]["email:" + email] = credential;
    SaveStateLocked();
}

void OnlinePeer::RegisterProvider(const std::string& provider, const std::string& key, const std::string& accountId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value credential(Json::objectValue);
    credential["account"] = accountId;
    // The key must equal what Auth puts together: "facebook:" with the "fbauth" text, "kakao:"
    // with "userId", or for oauth the service's name with its code or access token. No password is
    // involved.
    m_state["credentials"][provider + ":" + key] = credential;
    SaveStateLocked();
}

void OnlinePeer::SetProfile(const std::string& accountId, const Json::Value& profile)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The profile is replaced whole; SyncResult copies it into "user" and adds the id there.
    // Indexing by an unknown id creates a bare account, without the members and gifts NewAccount
    // would give.
    m_state["accounts"][accountId]["profile"] = profile;
    SaveStateLocked();
}

void OnlinePeer::SetUserData(const std::string& accountId, const Json::Value& sections, const Json::Value& resetCounter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value& account = m_state["accounts"][accountId];
    const Json::Value before = account["userData"];
    // This has to be a copy, since the next statement overwrites the sections it was taken from.
    Json::Value kept = account["userData"].isObject() ? account["userData"] : Json::Value(Json::objectValue);
    account["userData"] = sections;
    // The account's objects and section times are not sections the test replaces.
    if (kept.isMember("cloudObjectData") && !account["userData"].isMember("cloudObjectData"))
        account["userData"]["cloudObjectData"] = kept["cloudObjectData"];
    for (const char* name : c_sections)
    {
        // A section given here gets a new time even if its value is the same, so the next sync
        // sends it. One left out loses its content but keeps its time: giving just "bank" drops
        // "inventory" while "inventory_ts" stays.
        if (sections.isObject() && sections.isMember(name))
            account["userData"][std::string(name) + "_ts"] = NextTime();
        else if (kept.isMember(std::string(name) + "_ts"))
            account["userData"][std::string(name) + "_ts"] = kept[std::string(name) + "_ts"];
    }
    RestampObjects(account["userData"]);
    account["resetCounter"] = resetCounter;
    SaveStateLocked();
}

void OnlinePeer::SetSection(const std::string& accountId, const std::string& name, const Json::Value& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value& account = m_state["accounts"][accountId];
    const Json::Value before = account["userData"];
    // Unlike SetUserData this leaves the other sections alone, and a new time is given only when
    // the value really differs. A name outside c_sections is stored but gets no time.
    account["userData"][name] = value;
    StampChanges(account, before);
    SaveStateLocked();
}

void OnlinePeer::SetRewardsGiven(const std::string& accountId, const Json::Value& rewards)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Delivered once: SyncResult puts the rewards into its answer and removes them from the
    // account.
    m_state["accounts"][accountId]["rewardsGiven"] = rewards;
    SaveStateLocked();
}

void OnlinePeer::SetObjectValue(const std::string& accountId, const std::string& owner, const std::string& name,
                                const std::string& path, const Json::Value& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value& account = m_state["accounts"][accountId];
    Json::Value& record = account["userData"]["cloudObjectData"][owner.empty() ? accountId : owner][name];
    Json::Value* target = &record["data"];
    size_t start = 0;
    // The path "a.b" leads to data["a"]["b"], and steps that do not exist are created on the way.
    // Empty parts are skipped, so an empty path goes through the loop once and the value replaces
    // the whole of "data".
    while (start <= path.size())
    {
        const size_t dot = path.find('.', start);
        const std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!part.empty())
            target = &(*target)[part];
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    *target = value;
    if (!record["meta"].isObject())
        record["meta"]["~"] = 0;
    // The new crc is what makes the change visible: the next sync that names the old one gets the
    // object.
    RestampObjects(account["userData"]);
    SaveStateLocked();
}

void OnlinePeer::SetResetCounter(const std::string& accountId, const Json::Value& resetCounter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state["accounts"][accountId]["resetCounter"] = resetCounter;
    SaveStateLocked();
}

void OnlinePeer::HoldClocks(const std::set<uint32_t>& clocks)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces the former set, so an empty set releases all clocks. SyncResult stops at the first
    // held batch and leaves it and those after it unanswered, for the client to send again.
    m_heldClocks = clocks;
}

Json::Value OnlinePeer::Account(const std::string& accountId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Gives a copy taken under the lock, or null for an unknown id. The method is const, so asking
    // does not create the account.
    return m_state["accounts"].isMember(accountId) ? m_state["accounts"][accountId] : Json::Value();
}

std::vector<std::string> OnlinePeer::AccountIds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state["accounts"].getMemberNames();
}

void OnlinePeer::SetMessageResult(const std::string& type, const Json::Value& result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messageResults[type] = result;
}

// A batch's clock, or [clock, {index: result}] when some of its "msg" operations are of a type the
// test gave a result for.
Json::Value OnlinePeer::SucceededEntryLocked(uint32_t clock, const Json::Value& operations) const
{
    Json::Value results(Json::objectValue);
    // The index counts all operations of the batch, not just messages. For clock 7 with an
    // ordinary operation followed by a message that has a result R, the entry is [7, {"1": R}];
    // with no results it is plain 7.
    for (Json::ArrayIndex j = 0; operations.isArray() && j < operations.size(); ++j)
    {
        const Json::Value& operation = operations[j];
        if (!operation.isObject() || operation["type"] != Json::Value("msg") || !operation["value"].isObject())
            continue;
        const Json::Value& type = operation["value"]["type"];
        if (type.isString() && m_messageResults.isMember(type.asString()))
            results[std::to_string(j)] = m_messageResults[type.asString()];
    }
    if (results.empty())
        return Json::Value(clock);
    Json::Value entry(Json::arrayValue);
    entry.append(clock);
    entry.append(results);
    return entry;
}

void OnlinePeer::FailClocks(const std::set<uint32_t>& clocks)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A batch with one of these clocks is listed as failed and not applied, yet it still raises
    // the highest processed clock, so its operations are not applied later under that clock id
    // either.
    m_failedClocks = clocks;
}

void OnlinePeer::SetDoMerge(bool doMerge)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Adds "doMerge" to the envelope of a guest or login answer; other calls do not look at it.
    m_doMerge = doMerge;
}

void OnlinePeer::SetSyncSettings(const Json::Value& settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Sent as "settings" with each sync result until it is set to null, which leaves the member
    // out.
    m_syncSettings = settings;
}

void OnlinePeer::SetApplications(const std::string& accountId, const Json::Value& applications)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state["accounts"][accountId]["applications"] = applications;
    SaveStateLocked();
}

void OnlinePeer::SetClockOffset(int64_t seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Moves the time the clock address reports and the time batches are applied with. Section
    // times come from NextTime and do not follow it.
    m_clockOffset = seconds;
}

// Makes a further set available for download without telling clients; AnnounceStaticSet does that
// and belongs after this call, as a client that learns the hash goes on to fetch the files.
// Content already served stays. set.json is not touched, so a restart announces the set it
// describes.
bool OnlinePeer::AddStaticSet(const std::string& sourceDir, OnlineData::PackedSet& set)
{
    const fs::path dir = fs::path(m_options.m_stateDir) / "static";
    // Packing works on files and runs before the lock is taken, so calls are still answered
    // meanwhile.
    if (!OnlineData::PackSet(sourceDir, dir.string(), m_options.m_staticVersion, m_options.m_signingKeyPem,
                             m_options.m_wireKeys, false, set, m_error))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [member, name] : set.m_hashTable)
    {
        std::string file;
        std::string signature;
        if (!ReadFile(dir / name, file) || !ReadFile(dir / (name + ".sig"), signature))
        {
            m_error = "static/" + name + " is missing";
            return false;
        }
        m_content["static/" + name] = file;
        m_content["static/" + name + ".sig"] = signature;
    }
    return true;
}

void OnlinePeer::AnnounceStaticSet(const OnlineData::PackedSet& set)
{
    // Hash and table change under one lock, so a sync cannot answer with the hash of one set and
    // the files of another.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_staticHash = set.m_hash;
    m_staticTable = Json::Value(Json::objectValue);
    for (const auto& [member, name] : set.m_hashTable)
        m_staticTable[member] = name;
}

std::string OnlinePeer::StaticDataHash() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_staticHash;
}

Json::Value OnlinePeer::StaticDataHashTable() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_staticTable;
}

void OnlinePeer::SetContent(const std::string& name, const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The name is the path below m_contentPath. Packed sets share this map under "static/", so
    // such a name replaces a packed file. It lasts as long as the peer does.
    m_content[name] = bytes;
}

std::vector<Json::Value> OnlinePeer::Log() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

bool OnlinePeer::TakeFault(const std::string& service, const std::string& method, const std::string& path,
                           OnlineFaultPlan& plan)
{
    // The caller holds the lock and passes either a service and method or a path, leaving the
    // other side empty. A plan with a path ignores its service and method; one with just a service
    // fits all methods of it.
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it)
    {
        const bool byPath = !it->m_path.empty();
        // A plan naming nothing hits whatever comes next; one naming a call hits only calls.
        const bool any = !byPath && it->m_service.empty() && it->m_method.empty();
        const bool matches = byPath ? it->m_path == path
                                    : any || (!service.empty() && (it->m_service.empty() || it->m_service == service) &&
                                              (it->m_method.empty() || it->m_method == method));
        if (!matches)
            continue;
        plan = *it;
        // A plan with m_count 2 is used twice and then removed, and one with 0 stays until
        // ClearFaults. The copy into `plan` comes first, and the loop ends right after, because
        // erase makes `it` invalid.
        if (it->m_count > 0 && --it->m_count == 0)
            m_faults.erase(it);
        return true;
    }
    return false;
}

bool OnlinePeer::Serve(HttpPeer::Exchange& exchange)
{
    // The order of the tests counts: "utc" directly below the universe path would also fit the
    // general rule for calls and be taken for a service. A service name holds no slash, so a
    // longer path below the universe path gets 404.
    const std::string path = exchange.Path();
    const std::string& universe = m_options.m_universePath;
    const std::string& content = m_options.m_contentPath;
    if (path == "/upload")
        ServeSupportUpload(exchange);
    else if (path == universe + "aeriepass/pass")
        ServePassLink(exchange);
    else if (path.compare(0, content.size(), content) == 0 && path.size() > content.size())
        ServeContent(exchange, path.substr(content.size()));
    else if (path == universe + "utc")
        ServeClock(exchange);
    else if (path.compare(0, universe.size(), universe) == 0 && path.size() > universe.size() &&
             path.find('/', universe.size()) == std::string::npos)
        ServeCall(exchange, path.substr(universe.size()));
    else
        exchange.Reply(404, "Content-Type: text/plain\r\n", "not here");
    return true;
}

// For requests that cannot be read as a call: the answer is a plain HTTP 400, not an encrypted
// envelope. The inner block frees the lock before the reply, so a slow client does not hold up the
// others.
void OnlinePeer::Refuse(HttpPeer::Exchange& exchange, const std::string& service, const std::string& reason)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Json::Value entry(Json::objectValue);
        entry["kind"] = "refused";
        entry["service"] = service;
        entry["reason"] = reason;
        entry["headers"] = Headers(exchange.Request());
        Append(entry);
    }
    exchange.Reply(400, "Content-Type: text/plain\r\n", reason);
}

void OnlinePeer::ServeCall(HttpPeer::Exchange& exchange, const std::string& service)
{
    const HttpSeenRequest& request = exchange.Request();
    if (request.m_method != "POST")
        return Refuse(exchange, service, "not a POST");
    // Apart from case the type must match exactly; one followed by a parameter such as a charset
    // is refused.
    if (Lower(request.Get("content-type")) != "application/x-aerie")
        return Refuse(exchange, service, "content type is not application/x-aerie");
    if (request.m_bodyTooLarge)
        return Refuse(exchange, service, "body larger than 16 MiB");
    std::string text;
    std::string reason;
    if (!OnlineData::DecodeEnvelope(request.m_body, m_options.m_wireKeys, text, reason))
        return Refuse(exchange, service, reason);
    Call call;
    call.m_service = service;
    call.m_headers = request.m_headers;
    if (!Parse(text, call.m_envelope))
        return Refuse(exchange, service, "not JSON");
    // Past this point the method is text and "params" exists, which the logging and Answer build
    // on.
    reason = EnvelopeRule(call.m_envelope);
    if (!reason.empty())
        return Refuse(exchange, service, reason);
    const std::string method = call.m_envelope["method"].asString();

    OnlineFaultPlan plan;
    bool faulted = false;
    {
        // Logging and choosing the fault share one lock, so when calls arrive together the plans
        // are used up in the order the log shows. The lock ends before any reply, since a Stall
        // would otherwise block the whole peer.
        std::lock_guard<std::mutex> lock(m_mutex);
        Json::Value entry(Json::objectValue);
        entry["kind"] = "call";
        entry["service"] = service;
        for (const char* member : {"method", "id", "ver", "buildId", "locale", "time", "session"})
            entry[member] = call.m_envelope[member];
        entry["params"] = Masked(call.m_envelope["params"]);
        entry["headers"] = Headers(request);
        Append(entry);
        faulted = TakeFault(service, method, {}, plan);
    }
    // Close, Stall and Status end the exchange here, so the call is in the log but has changed no
    // account. The body is empty, so CutBody returns false and waits for SendReply.
    if (faulted && TransportFault(exchange, plan, {}))
        return;
    if (faulted && plan.m_fault == OnlineFault::ServiceError)
    {
        Json::Value envelope = ErrorReply(c_codeBadParams, plan.m_word);
        // Extra members are laid over the error envelope and replace those of the same name. The
        // call itself is not carried out.
        for (const std::string& name : plan.m_extra.getMemberNames())
            envelope[name] = plan.m_extra[name];
        return SendReply(exchange, envelope, nullptr);
    }
    // Here "error" is the bare word as text, in place of what ErrorReply builds.
    if (faulted && plan.m_fault == OnlineFault::PlainStringError)
    {
        Json::Value envelope(Json::objectValue);
        envelope["result"] = Json::Value();
        envelope["error"] = plan.m_word;
        return SendReply(exchange, envelope, nullptr);
    }
    // The remaining faults damage a finished answer: Answer has already carried out and saved the
    // call, so the client sees a failure for something the service did do.
    SendReply(exchange, Answer(call), faulted ? &plan : nullptr);
}

// True means the exchange is dealt with and the caller must send nothing more; false leaves the
// normal reply to the caller.
bool OnlinePeer::TransportFault(HttpPeer::Exchange& exchange, const OnlineFaultPlan& plan, const std::string& body)
{
    switch (plan.m_fault)
    {
    case OnlineFault::Close:
        return true; // the exchange's socket closes unanswered
    case OnlineFault::Stall:
        exchange.WaitForClose();
        return true;
    case OnlineFault::Status:
        exchange.Reply(plan.m_status, "Content-Type: text/plain\r\n", "status " + std::to_string(plan.m_status));
        return true;
    case OnlineFault::CutBody:
        if (body.empty())
            return false; // a call's body is cut once it is made (SendReply)
        // The header gives the full length while fewer bytes follow: with a body of 100 bytes and
        // m_cutAfter 40 it says 100 and 40 are sent. min keeps the cut within the body.
        exchange.SendRaw("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\n\r\n" + body.substr(0, std::min(plan.m_cutAfter, body.size())));
        return true;
    default:
        return false;
    }
}

void OnlinePeer::SendReply(HttpPeer::Exchange& exchange, const Json::Value& envelope, const OnlineFaultPlan* fault)
{
    ReplyForm form;
    {
        // The form is copied once, so a change by the test in the middle of a reply cannot mix two
        // forms.
        std::lock_guard<std::mutex> lock(m_mutex);
        form = m_form;
    }
    const std::string text = Compact(envelope);
    std::string type = "application/x-aerie";
    std::string body;
    if (form == ReplyForm::PlainJson)
    {
        type = "application/json";
        body = text;
    }
    else
    {
        if (form == ReplyForm::UpperCaseType)
            type = "APPLICATION/X-AERIE";
        // The framing faults change the header before encryption, as a broken service would.
        body = OnlineData::EncodeEnvelope(text, m_options.m_wireKeys);
        if (fault != nullptr)
        {
            std::string plain;
            OnlineData::Decrypt(body, m_options.m_wireKeys, plain);
            // Writes 32 bits with the lowest byte first: 0x01020304 at 0 becomes 04 03 02 01. The
            // header changed here has one such number at 0 and another at 4.
            const auto put = [&](size_t at, uint32_t value) {
                for (size_t i = 0; i < 4; ++i)
                    plain[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
            };
            switch (fault->m_fault)
            {
            case OnlineFault::CompressedTooLarge:
                // The size of the whole plain text counts the header too, so it is more than can
                // follow the header.
                put(0, static_cast<uint32_t>(plain.size()));
                break;
            case OnlineFault::RawZero:
                put(4, 0);
                break;
            case OnlineFault::RawTooSmall:
                // Half the true length: a text of 200 bytes is announced as 100, so it unpacks to
                // more than the header allows.
                put(4, static_cast<uint32_t>(text.size() / 2));
                break;
            default:
                break;
            }
            body = OnlineData::Encrypt(plain, m_options.m_wireKeys);
        }
    }
    if (fault != nullptr)
    {
        switch (fault->m_fault)
        {
        case OnlineFault::FlippedBytes:
            // Up to four bytes from the middle on are changed, for 64 bytes those at 32 to 35. XOR
            // with a value that is not 0 alters a byte for certain.
            for (size_t i = body.size() / 2; i < body.size() / 2 + 4 && i < body.size(); ++i)
                body[i] = static_cast<char>(body[i] ^ 0x5A);
            break;
        case OnlineFault::NotBlocks:
            // One byte less leaves an encrypted body that is no longer a whole number of cipher
            // blocks.
            body.pop_back();
            break;
        case OnlineFault::NoContentType:
            exchange.Reply(200, "", body);
            return;
        case OnlineFault::WrongContentType:
            type = "text/html";
            break;
        case OnlineFault::CutBody:
            // Now that the body is made, TransportFault can cut it; ServeCall's earlier try had
            // nothing to cut.
            TransportFault(exchange, *fault, body);
            return;
        default:
            break;
        }
    }
    exchange.Reply(200, "Content-Type: " + type + "\r\n", body);
}

// A scripted reply comes first, then the test's handler, then the built-in services. What none of
// them knows gets the service's own "unknown method" error, which still travels in an HTTP 200
// reply.
Json::Value OnlinePeer::Answer(const Call& call)
{
    const std::string key = call.m_service + "/" + call.m_envelope["method"].asString();
    // The handler is copied out and run after the lock is released, as are the built-in answers,
    // because they take the same lock themselves.
    CallHandler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto script = m_scripts.find(key);
        if (script != m_scripts.end() && !script->second.empty())
        {
            // The envelope is copied before the erase below destroys the entry, and `times` refers
            // into that entry too, so it may not be used after it.
            Json::Value envelope = script->second.front().first;
            int& times = script->second.front().second;
            if (times > 0 && --times == 0)
                script->second.erase(script->second.begin());
            return envelope;
        }
        const auto found = m_handlers.find(key);
        if (found != m_handlers.end())
            handler = found->second;
    }
    if (handler)
        return handler(call);
    // Services matched by name alone take all their methods and refuse unknown ones themselves;
    // where the whole key is compared, another method such as "game/other" falls through to the
    // last line.
    if (call.m_service == "auth")
        return Auth(call);
    if (key == "game/sync")
        return Sync(call);
    if (key == "game/merge")
        return Merge(call);
    if (key == "game/shouldMerge")
        return ShouldMerge(call);
    if (key == "system/getApplicationList")
        return ApplicationList(call);
    if (key == "game/update")
        return GameUpdate(call);
    if (call.m_service == "device")
        return DeviceIds(call);
    if (key == "aerie2/sync")
        return LegacySync(call);
    if (call.m_service == "user")
        return AccountCall(call);
    if (call.m_service == "friends")
        return FriendsCall(call);
    if (call.m_service == "leaderboards")
        return LeaderboardCall(call);
    if (call.m_service == "cloudObject")
        return CloudObjectCall(call);
    if (call.m_service == "leagues")
        return LeagueCall(call);
    if (call.m_service == "order")
        return OrderCall(call);
    if (call.m_service == "news")
        return NewsCall(call);
    return ErrorReply(c_codeNotFound, "unknown method");
}

Json::Value OnlinePeer::Auth(const Call& call)
{
    const Json::Value& params = call.m_envelope["params"];
    const std::string method = call.m_envelope["method"].asString();
    if (!params.isArray() || params.size() != 1 || !params[0].isObject() || !params[0]["deviceId"].isString() ||
        !params[0]["productBuildId"].isString())
        return ErrorReply(c_codeBadParams, "invalid params");
    const Json::Value& p = params[0];
    // A missing member or one that is not text reads as empty, so the lookups below fail to match
    // instead of throwing.
    const auto text = [&](const char* name) { return p[name].isString() ? p[name].asString() : std::string(); };

    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value& accounts = m_state["accounts"];
    Json::Value& tokens = m_state["tokens"];
    std::string accountId;
    if (method == "logout")
    {
        if (!tokens.isMember(text("token")))
            return ErrorReply(c_codeInvalidToken, "invalid token");
        // Ends this one token; others of the same account stay valid.
        tokens.removeMember(text("token"));
        SaveStateLocked();
        return Result(Json::Value(Json::objectValue));
    }
    if (method == "sendForgotPasswordEmail")
    {
        if (!m_state["credentials"].isMember("email:" + text("email")))
            return ErrorReply(c_codeNotFound, "user not found");
        return Result(Json::Value(Json::objectValue));
    }
    if (method == "guest")
    {
        accountId = NewId(12);
        accounts[accountId] = NewAccount(accountId);
    }
    else if (method == "login")
    {
        const std::string kind = text("method");
        std::string credential;
        // Each kind leads to the key that RegisterEmail or RegisterProvider stored. For oauth,
        // "authCode" is preferred and "access_token" is used when it is absent.
        if (kind == "email")
            credential = "email:" + text("email");
        else if (kind == "facebook")
            credential = "facebook:" + text("fbauth");
        else if (kind == "kakao")
            credential = "kakao:" + text("userId");
        else if (kind == "oauth")
            credential = text("service") + ":" + (p.isMember("authCode") ? text("authCode") : text("access_token"));
        else
            return ErrorReply(c_codeBadParams, "invalid params");
        const Json::Value& credentials = m_state["credentials"];
        const Json::Value found = credentials.isMember(credential) ? credentials[credential] : Json::Value();
        // An unknown address and a wrong password get the same answer. Just the email kind
        // compares a password; for the others, having the registered key is enough.
        if (!found.isObject() || (kind == "email" && found["password"].asString() != PasswordDigest(text("password"), found["salt"].asString())) ||
            !accounts.isMember(found["account"].asString()))
            return ErrorReply(c_codeNotFound, "user not found");
        accountId = found["account"].asString();
    }
    else
        return ErrorReply(c_codeNotFound, "unknown method");

    const std::string token = NewId(16);
    Json::Value record(Json::objectValue);
    record["account"] = accountId;
    // "from" records which account the client's previous token belonged to. That token is not
    // removed.
    if (tokens.isMember(text("lastToken")))
        record["from"] = tokens[text("lastToken")]["account"];
    tokens[token] = record;
    // The account lists each device once, however often it logs in, while the top-level
    // "deviceIds" names the account that last used the device.
    Json::Value& devices = accounts[accountId]["deviceIds"];
    if (std::find(devices.begin(), devices.end(), p["deviceId"]) == devices.end())
        devices.append(p["deviceId"]);
    m_state["deviceIds"][text("deviceId")] = accountId;
    Json::Value result(Json::objectValue);
    result["id"] = accountId;
    result["token"] = token;
    // The empty request names no times and no crcs, so the client gets all stamped sections and
    // objects. The state is saved after this, because SyncResult changes the account.
    result["sync"] = SyncResult(accountId, Json::Value(Json::objectValue));
    SaveStateLocked();
    Json::Value envelope = Result(result);
    if (m_doMerge)
        envelope["doMerge"] = true;
    return envelope;
}

Json::Value OnlinePeer::Sync(const Call& call)
{
    const Json::Value& params = call.m_envelope["params"];
    // The four parameters are the token, two texts that are checked but not used further, and the
    // request object that SyncResult works through.
    if (!params.isArray() || params.size() != 4 || !params[0].isString() || !params[1].isString() ||
        !params[2].isString() || !params[3].isObject())
        return ErrorReply(c_codeBadParams, "invalid params");
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string accountId = AccountOfToken(params[0]);
    if (accountId.empty())
        return ErrorReply(c_codeInvalidToken, "invalid token");
    const Json::Value result = SyncResult(accountId, params[3]);
    // Saved before the reply goes out, so batches already applied are known even if the peer is
    // killed and the client sends them again.
    SaveStateLocked();
    return Result(result);
}

// [token, device id, build id, guest token, device-id text]: the guest's progress moves into the
// account, whose answer is a sync's; the guest keeps nothing.
Json::Value OnlinePeer::Merge(const Call& call)
{
    const Json::Value& params = call.m_envelope["params"];
    if (!params.isArray() || params.size() != 5)
        return ErrorReply(c_codeBadParams, "invalid params");
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string accountId = AccountOfToken(params[0]);
    if (accountId.empty())
        return ErrorReply(c_codeInvalidToken, "invalid token");
    const std::string guestId = AccountOfToken(params[3]);
    if (guestId.empty())
        return ErrorReply(c_codeNotFound, "user not found");
    Json::Value& account = m_state["accounts"][accountId];
    Json::Value& guest = m_state["accounts"][guestId];
    // When both tokens lead to the same account nothing is moved, since adding would double its
    // amounts and clearing would empty it; the answer is then a plain sync.
    if (guestId != accountId)
    {
        const Json::Value before = account["userData"];
        Json::Value& sections = account["userData"];
        const Json::Value& from = guest["userData"];
        struct Amount
        {
            const char* section;
            const char* amount;
        };
        for (const Amount& part : {Amount{"bank", "qty"}, Amount{"inventory", "count"}})
        {
            if (!from[part.section].isObject())
                continue;
            for (const std::string& id : from[part.section].getMemberNames())
            {
                // Amounts add up: 100 in the account and 25 from the guest give 125, stored as a
                // double. A record the account does not have is taken over whole, with its other
                // members.
                Json::Value& record = sections[part.section][id];
                const Json::Value& add = from[part.section][id];
                if (!record.isObject())
                    record = add;
                else
                    record[part.amount] = record[part.amount].asDouble() + add[part.amount].asDouble();
            }
        }
        const Json::Value& objects = from["cloudObjectData"][guestId];
        if (objects.isObject())
        {
            for (const std::string& name : objects.getMemberNames())
            {
                // The account's own object wins over the guest's of the same name. Just objects
                // the guest owns under its own id are considered, and they are filed under the
                // account's id.
                if (!sections["cloudObjectData"][accountId].isMember(name))
                    sections["cloudObjectData"][accountId][name] = objects[name];
            }
        }
        // The changes are stamped here so that the guest's additions get new times and crcs.
        // `from` refers to the guest's live data, so that is cleared only after the copying.
        StampChanges(account, before);
        guest["userData"] = Json::Value(Json::objectValue);
        // With no processed batches left, ShouldMerge answers false for this guest from now on.
        guest["processed"] = Json::Value(Json::objectValue);
    }
    const Json::Value result = SyncResult(accountId, Json::Value(Json::objectValue));
    SaveStateLocked();
    return Result(result);
}

// [token, device id, build id, guest token, device-id text]: true when the guest has made progress,
// that is the service has processed a batch of it.
Json::Value OnlinePeer::ShouldMerge(const Call& call)
{
    const Json::Value& params = call.m_envelope["params"];
    if (!params.isArray() || params.size() != 5)
        return ErrorReply(c_codeBadParams, "invalid params");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (AccountOfToken(params[0]).empty())
        return ErrorReply(c_codeInvalidToken, "invalid token");
    const std::string guestId = AccountOfToken(params[3]);
    if (guestId.empty())
        return ErrorReply(c_codeNotFound, "user not found");
    // {"c": 3} counts as progress, an empty object or null does not. This relies on SyncResult
    // removing the null entry it makes for a clock id under which nothing was processed.
    const Json::Value& processed = m_state["accounts"][guestId]["processed"];
    return Result(Json::Value(processed.isObject() && !processed.empty()));
}

// [token, device id]: the account's applications object.
Json::Value OnlinePeer::ApplicationList(const Call& call)
{
    const Json::Value& params = call.m_envelope["params"];
    if (!params.isArray() || params.size() != 2 || !params[0].isString() || !params[1].isString())
        return ErrorReply(c_codeBadParams, "invalid params");
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string token = params[0].asString();
    const Json::Value& tokens = m_state["tokens"];
    // The token is looked up here and not through AccountOfToken, because an unknown token and a
    // token whose account is gone get different errors.
    if (!tokens.isMember(token) || !tokens[token].isObject())
        return ErrorReply(c_codeInvalidToken, "invalid token");
    const std::string accountId = tokens[token]["account"].asString();
    if (!m_state["accounts"].isMember(accountId))
        return ErrorReply(c_codeNotFound, "user not found");
    const Json::Value& applications = m_state["accounts"][accountId]["applications"];
    return Result(applications.isObject() ? applications : Json::Value(Json::objectValue));
}

// Applies what the request carries, records it and answers it (the lock is held). Batches are
// taken in order, each once: one at or below the highest clock processed under its clock id (sent
// again after a kill before the answer arrived) is listed again, not applied.
Json::Value OnlinePeer::SyncResult(const std::string& accountId, const Json::Value& request)
{
    Json::Value& account = m_state["accounts"][accountId];
    const uint32_t now = static_cast<uint32_t>(static_cast<int64_t>(std::time(nullptr)) + m_clockOffset);
    Json::Value success(Json::arrayValue);
    Json::Value failed(Json::arrayValue);
    const std::string clockId = request["transactionsClockId"].isString() ? request["transactionsClockId"].asString() : "";
    // This is a reference into the account, and indexing creates it as null for a new clock id.
    // Assigning to it below records the highest clock.
    Json::Value& processed = account["processed"][clockId];
    // A copy for StampChanges to compare with once all batches are in.
    const Json::Value before = account["userData"];
    const Json::Value& pending = request["transactionsPending"];
    for (Json::ArrayIndex i = 0; pending.isArray() && i < pending.size(); ++i)
    {
        if (!pending[i].isObject() || !pending[i]["clock"].isUInt())
            continue;
        const uint32_t clock = pending[i]["clock"].asUInt();
        // A held batch ends the loop instead of being skipped: a later one would raise the highest
        // clock past it, and it would then count as already processed. With 4, 5 and 6 pending and
        // 5 held, just 4 is answered and the next clock is 5.
        if (m_heldClocks.count(clock) != 0)
            break;
        account["clocks"].append(clock);
        // With 4 as the highest processed clock, 4 is a repeat and 5 is new. The "clocks" list
        // above also records repeats, which lets a test see that a batch was sent again.
        const bool seen = processed.isUInt() && clock <= processed.asUInt();
        const Json::Value& operations = pending[i]["transactionals"];
        for (Json::ArrayIndex j = 0; !seen && operations.isArray() && j < operations.size(); ++j)
        {
            const Json::Value& type = operations[j]["type"];
            if (type == Json::Value("msg") || type == Json::Value("deleteNotification"))
                account["messageEntries"].append(operations[j]);
        }
        // A clock the test marked to fail does so on a repeat as well; receipts are checked only
        // for a batch that is new.
        if (m_failedClocks.count(clock) != 0 || (!seen && !BatchReceiptsValidLocked(pending[i])))
            failed.append(clock);
        else if (seen)
            success.append(SucceededEntryLocked(clock, operations));
        else
        {
            Json::Value& sections = account["userData"];
            if (!sections.isObject())
                sections = Json::Value(Json::objectValue);
            if (ApplyBatchEntry(sections, pending[i], now))
                success.append(SucceededEntryLocked(clock, operations));
            else
            {
                // The first operation the service refuses is named in the batch's results.
                Json::Value results(Json::objectValue);
                // The batch is gone through again on a copy, so finding the refused operation does
                // not touch the account. If the second operation of clock 7 is refused, the entry
                // is [7, {"1": "refused"}].
                Json::Value work = sections;
                const Json::Value& entries = pending[i]["transactionals"];
                for (Json::ArrayIndex j = 0; entries.isArray() && j < entries.size(); ++j)
                {
                    if (!ApplyOperationEntry(work, entries[j], now))
                    {
                        results[std::to_string(j)] = "refused";
                        break;
                    }
                }
                Json::Value entry(Json::arrayValue);
                entry.append(clock);
                entry.append(results);
                failed.append(entry);
            }
        }
        // A failed batch raises the clock too, while a repeat must not, since it could lower it.
        if (!seen)
            processed = clock;
    }
    // Drops the null entry made above when no batch was processed. `processed` refers to what is
    // removed here, so it may not be used from this point on.
    if (!processed.isUInt())
        account["processed"].removeMember(clockId);
    // Sections are compared once for the whole request: if one batch adds 5 and the next takes 5
    // away, the section keeps its old time.
    StampChanges(account, before);

    const Json::Value& analytics = request["analytics"];
    for (Json::ArrayIndex i = 0; analytics.isArray() && i < analytics.size(); ++i)
        account["analytics"].append(analytics[i]);
    const Json::Value& userData = request["userData"];
    if (userData.isObject())
    {
        // What the client said it had is kept on the account, where a test can read it through
        // Account. It does not decide what is sent; the request itself does.
        for (const char* name : c_sectionTimes)
            account["sectionTimes"][name] = userData[name];
        if (userData.isMember("cloudObjectData"))
            account["cloudObjectData"] = userData["cloudObjectData"];
    }
    if (request.isMember("staticData"))
        account["staticData"] = request["staticData"];

    Json::Value result(Json::objectValue);
    Json::Value user = account["profile"].isObject() ? account["profile"] : Json::Value(Json::objectValue);
    user["aerieId"] = accountId;
    result["user"] = user;
    result["transactionsProcessed"]["success"] = success;
    result["transactionsProcessed"]["failed"] = failed;
    // Indexing makes a null entry again if the one above was removed, hence the second removal in
    // the else branch. The answer names the next clock expected: after 6 it is 7.
    const Json::Value& highest = account["processed"][clockId];
    if (highest.isUInt())
        result["transactionsClock"] = highest.asUInt() + 1;
    else
        account["processed"].removeMember(clockId);

    // Every section newer than the time the request names for it, and every object whose crc differs
    // from the one the request names.
    Json::Value sections(Json::objectValue);
    const Json::Value& stored = account["userData"];
    for (const char* name : c_sections)
    {
        const std::string time = std::string(name) + "_ts";
        // The comparison is strict: a section stamped 1005 is sent to a client that names 1004 and
        // left out for one that names 1005.
        if (!stored.isObject() || !stored.isMember(name) || TimeOf(stored[time]) <= TimeOf(userData[time]))
            continue;
        sections[name] = stored[name];
        sections[time] = stored[time];
    }
    const Json::Value& owners = stored.isObject() ? stored["cloudObjectData"] : Json::Value::nullSingleton();
    for (const std::string& owner : owners.isObject() ? owners.getMemberNames() : std::vector<std::string>())
    {
        for (const std::string& name : owners[owner].isObject() ? owners[owner].getMemberNames() : std::vector<std::string>())
        {
            const Json::Value& record = owners[owner][name];
            const Json::Value& known = userData["cloudObjectData"][owner][name];
            // An object the client does not mention, or mentions with something other than an
            // unsigned number, is sent.
            if (record.isObject() && (!known.isUInt() || known.asUInt() != record["crc"].asUInt()))
                sections["cloudObjectData"][owner][name] = record;
        }
    }
    if (!account["resetCounter"].isNull())
        sections["resetCounter"] = account["resetCounter"];
    if (account.isMember("rewardsGiven"))
    {
        sections["beintoo"]["rewardsGiven"] = account["rewardsGiven"];
        // Removed as soon as it is in the answer, so a later sync does not give the same rewards
        // again. The caller's save makes that last.
        account.removeMember("rewardsGiven");
    }
    result["userData"] = sections;
    // A client that already names the current hash is told nothing, and neither is anyone while no
    // set is loaded. The names in the table are relative to the url given with them.
    if (!m_staticHash.empty() && request["staticData"] != Json::Value(m_staticHash))
    {
        result["staticData"]["hash"] = m_staticHash;
        result["staticData"]["url"] = m_http->Url(m_options.m_contentPath + "static/");
        result["staticData"]["hashTable"] = m_staticTable;
    }
    if (!m_syncSettings.isNull())
        result["settings"] = m_syncSettings;
    return result;
}

void OnlinePeer::ServeClock(HttpPeer::Exchange& exchange)
{
    OnlineFaultPlan plan;
    bool faulted;
    int64_t now;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Json::Value entry(Json::objectValue);
        entry["kind"] = "utc";
        entry["method"] = exchange.Request().m_method;
        entry["headers"] = Headers(exchange.Request());
        Append(entry);
        // A plan with the path "utc" aims at this address; one that names nothing can be used up
        // here as well.
        faulted = TakeFault({}, {}, "utc", plan);
        now = static_cast<int64_t>(std::time(nullptr)) + m_clockOffset;
    }
    // The body is the bare number of seconds, which is valid JSON by itself.
    const std::string body = std::to_string(now);
    if (faulted && TransportFault(exchange, plan, body))
        return;
    exchange.Reply(200, "Content-Type: application/json\r\n", body);
}

void OnlinePeer::ServeContent(HttpPeer::Exchange& exchange, const std::string& name)
{
    const HttpSeenRequest& request = exchange.Request();
    const bool head = request.m_method == "HEAD";
    const std::string range = request.Get("range");
    OnlineFaultPlan plan;
    bool faulted;
    std::string file;
    bool found;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Json::Value entry(Json::objectValue);
        entry["kind"] = "content";
        entry["method"] = request.m_method;
        entry["path"] = name;
        entry["range"] = range == "<none>" ? Json::Value() : Json::Value(range);
        entry["headers"] = Headers(request);
        Append(entry);
        // The request is logged and a fault taken before the method is checked, so even one that
        // ends in 405 can use up a plan.
        faulted = TakeFault({}, {}, name, plan);
        const auto it = m_content.find(name);
        found = it != m_content.end();
        // The bytes are copied under the lock, so SetContent can replace the entry while this
        // reply is still being sent.
        if (found)
            file = it->second;
    }
    if (request.m_method != "GET" && !head)
        return exchange.Reply(405, "Content-Type: text/plain\r\n", "GET or HEAD");
    // Comes before the 404, so a planned fault also strikes for a name that has no content.
    if (faulted && TransportFault(exchange, plan, file))
        return;
    if (!found)
        return exchange.Reply(404, "Content-Type: text/plain\r\n", "not here");
    // Without a fault, Status serves as a filler that none of the tests below look for; a real
    // Status fault has already been answered above.
    const OnlineFault fault = faulted ? plan.m_fault : OnlineFault::Status;
    // GET and HEAD disagree on purpose here: for a file of 100 bytes HEAD still goes by 100, while
    // GET works with 101.
    if (faulted && fault == OnlineFault::SizeChanged && !head)
        file += '\n';
    const size_t total = file.size();
    const std::string type = "Content-Type: application/octet-stream\r\n";

    // One range: "bytes=a-b", "bytes=a-" or "bytes=-n"; anything else gets the whole file.
    size_t first = 0;
    // An empty file would make total - 1 wrap round to a huge number, so it gets 0.
    size_t last = total == 0 ? 0 : total - 1;
    bool ranged = false;
    if (range.rfind("bytes=", 0) == 0 && range.find(',') == std::string::npos)
    {
        const std::string bounds = range.substr(6);
        const size_t dash = bounds.find('-');
        const auto number = [](const std::string& digits, size_t& value) {
            // At most 18 digits fit in 64 bits, so stoull cannot throw; a longer number makes the
            // range invalid and the whole file is sent.
            if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
                digits.size() > 18)
                return false;
            value = std::stoull(digits);
            return true;
        };
        size_t a = 0;
        size_t b = 0;
        if (dash != std::string::npos)
        {
            const std::string left = bounds.substr(0, dash);
            const std::string right = bounds.substr(dash + 1);
            // "bytes=-n" asks for the last n bytes: for 100 bytes "bytes=-10" starts at 90, and an
            // n of 100 or more starts at 0. "bytes=-0" is not taken as a range.
            if (left.empty() && number(right, b) && b > 0)
            {
                ranged = true;
                first = b >= total ? 0 : total - b;
                if (total == 0)
                    first = 1; // nothing to give: past the end
            }
            else if (number(left, a) && (right.empty() || (number(right, b) && b >= a)))
            {
                ranged = true;
                first = a;
                if (!right.empty() && b < last)
                    last = b;
            }
        }
    }
    // A range that starts at or past the end has no bytes to give. This also keeps `last - first`
    // below from wrapping round, and an empty file ends here for any valid range.
    if (ranged && first >= total)
        return exchange.Reply(416, "Content-Range: bytes */" + std::to_string(total) + "\r\n", "");
    std::string headers = type;
    int status = 200;
    std::string body = file;
    if (ranged && !(faulted && fault == OnlineFault::FullInsteadOfPartial))
    {
        status = 206;
        body = file.substr(first, last - first + 1);
        // The range faults alter just the numbers shown in the header; the body remains the right
        // piece of the file.
        size_t shownFirst = first;
        size_t shownLast = last;
        size_t shownTotal = total;
        if (faulted && fault == OnlineFault::WrongRangeStart)
            ++shownFirst;
        if (faulted && fault == OnlineFault::WrongRangeEnd)
            ++shownLast;
        if (faulted && fault == OnlineFault::WrongRangeTotal)
            ++shownTotal;
        headers += "Content-Range: bytes " + std::to_string(shownFirst) + "-" + std::to_string(shownLast) + "/" +
                   std::to_string(shownTotal) + "\r\n";
    }
    // One bit in the middle of what is sent changes, while the length and headers stay true, so
    // only a check of the content itself can notice it.
    if (faulted && fault == OnlineFault::FlippedFileByte && !body.empty())
        body[body.size() / 2] = static_cast<char>(body[body.size() / 2] ^ 0x01);
    headers += "Accept-Ranges: bytes\r\n";
    // The head is written by hand so that no true length gets into it. With ZeroContentLength no
    // body follows either, and the same goes for a HEAD request.
    if (faulted && (fault == OnlineFault::NoContentLength || fault == OnlineFault::ZeroContentLength))
    {
        // The length is left out (or says 0) and the connection's end marks the body's.
        exchange.SendRaw("HTTP/1.1 " + std::to_string(status) + " Whatever\r\nConnection: close\r\n" + headers +
                         (fault == OnlineFault::ZeroContentLength ? "Content-Length: 0\r\n" : "") + "\r\n" +
                         (head || fault == OnlineFault::ZeroContentLength ? "" : body));
        return;
    }
    exchange.Reply(status, headers, body);
}
} // namespace Peers
