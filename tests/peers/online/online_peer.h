#pragma once

// The online service on 127.0.0.1 for tests: the request envelope, "auth", "game" / "sync",
// "game" / "merge" and "game" / "shouldMerge",
// "system" / "getApplicationList", the server clock, a signed static-data set and a content server, each with faults a test plans. It is
// written from the wire formats alone, over the tests' HTTP server and the online data tool, and
// shares nothing with the client it serves.
//
// Its state lives in one folder: accounts, tokens, device ids, profiles and sections in
// "state.json", the static-data set under "static/", and every request in "requests.jsonl". A
// peer started again on the same folder is the same service; a fresh folder is a new one.

#include "tests/peers/http_peer.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Peers
{
struct OnlinePeerOptions
{
    std::string m_stateDir;
    // Calls are POSTs to <universe path><service>; the clock is GET <universe path>utc.
    std::string m_universePath = "/aerie/";
    // The content server's files lie under this path, the static-data set under "<it>static/".
    std::string m_contentPath = "/content/";
    OnlineData::CipherKeys m_wireKeys = OnlineData::DefaultWireKeys();
    // The private key that signs the static data, in PEM; empty: the build's test key.
    std::string m_signingKeyPem;
    // When set, the sources of this folder ("<Kind>.json", each a {"data": ...} document) are packed
    // into the state folder's set at start.
    std::string m_staticSource;
    std::string m_staticVersion = "1";
    // 0: until destroyed (the program); tests keep the HTTP server's guard.
    std::chrono::seconds m_lifetime{120};
    int m_port = 0;
    // Whether answered connections stay open for the client's next request.
    bool m_keepAlive = false;
};

enum class OnlineFault
{
    // transport
    Close,   // the connection closes without a reply
    Stall,   // nothing is sent until the client gives up
    CutBody, // the headers promise the whole body, m_cutAfter bytes of it come
    // status
    Status, // m_status (503 by default) with a short text body
    // envelope (replies)
    FlippedBytes,
    NoContentType,
    WrongContentType,
    CompressedTooLarge, // C larger than the body
    RawZero,            // R of 0
    RawTooSmall,        // R half of what it is
    NotBlocks,          // the body one byte short of whole blocks
    // service
    ServiceError, // [code, m_word] as "error", with m_extra's members at the top (e.g. "delay")
    PlainStringError,
    // content
    FullInsteadOfPartial, // 200 and the whole file for a range
    WrongRangeStart,
    WrongRangeEnd,
    WrongRangeTotal,
    SizeChanged,        // a GET finds the file one byte longer than HEAD said
    NoContentLength,
    ZeroContentLength,
    FlippedFileByte,    // one byte of the file (or of its ".sig") changed
};

struct OnlineFaultPlan
{
    OnlineFault m_fault = OnlineFault::Status;
    // Which requests: a call by service and method (either empty: any), a path (a content file's
    // name or "utc"), or, naming none, whatever request comes next.
    std::string m_service;
    std::string m_method;
    std::string m_path;
    // How many matching requests it hits; -1 every one.
    int m_count = -1;
    int m_status = 503;
    size_t m_cutAfter = 0;
    std::string m_word = "retry";
    Json::Value m_extra = Json::Value(Json::objectValue);
};

enum class ReplyForm
{
    Envelope,       // "application/x-aerie", encrypted
    PlainJson,      // "application/json", the JSON text as it is
    UpperCaseType,  // "APPLICATION/X-AERIE", encrypted
};

class OnlinePeer
{
public:
    // The request as decoded: its envelope, service and HTTP headers. A handler returns the whole
    // reply envelope ({"result", "error", ...}).
    struct Call
    {
        std::string m_service;
        Json::Value m_envelope;
        std::vector<std::pair<std::string, std::string>> m_headers;
    };
    using CallHandler = std::function<Json::Value(const Call&)>;

    explicit OnlinePeer(OnlinePeerOptions options);
    ~OnlinePeer();
    OnlinePeer(const OnlinePeer&) = delete;
    OnlinePeer& operator=(const OnlinePeer&) = delete;

    // False when the state folder, the key or the static sources could not be used (Error says why).
    bool IsReady() const { return m_ready; }
    const std::string& Error() const { return m_error; }
    int Port() const { return m_http->Port(); }
    // "http://127.0.0.1:<port><universe path>"
    std::string UniverseUrl() const;
    std::string ContentUrl(const std::string& name) const;

    // Scripting: a reply envelope for the next `times` calls (-1: every call) or a handler.
    void ScriptReply(const std::string& service, const std::string& method, const Json::Value& envelope, int times = -1);
    void SetHandler(const std::string& service, const std::string& method, CallHandler handler);
    void SetReplyForm(ReplyForm form);
    void AddFault(const OnlineFaultPlan& plan);
    void ClearFaults();

    // Accounts.
    std::string CreateAccount();
    void RegisterEmail(const std::string& email, const std::string& password, const std::string& accountId);
    // provider: "facebook" (the "fbauth" token), "kakao" (the "userId"), or an OAuth service name
    // (the "access_token" or the "authCode").
    void RegisterProvider(const std::string& provider, const std::string& key, const std::string& accountId);
    void SetProfile(const std::string& accountId, const Json::Value& profile);
    // The sections the next syncs send, and the reset counter (null: none). Every section given is
    // stamped as changed now.
    void SetUserData(const std::string& accountId, const Json::Value& sections,
                     const Json::Value& resetCounter = Json::Value());
    // Changes "from another device": one section replaced, one value of a cloud object's data set
    // (path: member names split at "."; owner: the account's own objects when empty), the counter.
    void SetSection(const std::string& accountId, const std::string& name, const Json::Value& value);
    void SetObjectValue(const std::string& accountId, const std::string& owner, const std::string& name,
                        const std::string& path, const Json::Value& value);
    void SetResetCounter(const std::string& accountId, const Json::Value& resetCounter);
    // The next synchronisation reply to the account reports these rewards as given ("beintoo"
    // "rewardsGiven"), once.
    void SetRewardsGiven(const std::string& accountId, const Json::Value& rewards);
    // Batches with these clocks are neither applied nor listed, and nothing after them is processed,
    // so the client keeps them.
    void HoldClocks(const std::set<uint32_t>& clocks);
    // What a sync recorded for the account: "clocks", "analytics", "sectionTimes",
    // "cloudObjectData", "staticData", "deviceIds".
    Json::Value Account(const std::string& accountId) const;
    std::vector<std::string> AccountIds() const;
    void FailClocks(const std::set<uint32_t>& clocks);
    void SetDoMerge(bool doMerge);
    void SetSyncSettings(const Json::Value& settings);
    // What "system" "getApplicationList" answers the account's tokens with (an empty object until
    // set).
    void SetApplications(const std::string& accountId, const Json::Value& applications);

    // The clock "utc" answers: the peer's own plus this offset.
    void SetClockOffset(int64_t seconds);

    // The static-data set served and announced.
    std::string StaticDataHash() const;
    Json::Value StaticDataHashTable() const;
    std::string StaticDataUrl() const;
    // Another set packed from a source folder and served beside the first under the same url; the
    // peer goes on announcing its current set until told to announce this one.
    bool AddStaticSet(const std::string& sourceDir, OnlineData::PackedSet& set);
    void AnnounceStaticSet(const OnlineData::PackedSet& set);

    // A file of the content server, at ContentUrl(name).
    void SetContent(const std::string& name, const std::string& bytes);

    // Every request in order: decoded calls (passwords masked), refused ones with their "reason",
    // clock and content requests with their "range". Kept across restarts in "requests.jsonl".
    std::vector<Json::Value> Log() const;

    // The client's own calls (client_calls.cpp): "game" "update" answers this result (2 until set);
    // "device" "linkDeviceId" and "regenerateDeviceId" move the accounts whose tokens it knows to the
    // new device id; "aerie2" "sync" answers these sections (null: the uploaded ones, the device
    // section left out) and keeps every upload.
    void SetGameUpdateResult(const Json::Value& result);
    void SetLegacySections(const Json::Value& sections);
    std::vector<Json::Value> LegacyUploads() const;
    // POST /upload?hash=: the hash must be SHA-1 over this salt (bytes) and the body; the peer keeps
    // every document it could decrypt and inflate.
    void SetSupportSalt(const std::string& salt);
    std::string SupportUploadUrl() const;
    std::vector<Json::Value> SupportUploads() const;
    // GET <universe>aeriepass/pass: each record's digest checked with the key of the account its
    // public id names (the profile's "userPublicAerieId" and "userPrivateKey"), the signature with
    // the local account's; every link as {"verified", "reason", "local", "remote", "sig"}.
    std::vector<Json::Value> PassLinks() const;
    // The "msg" and "deleteNotification" operations the account's syncs carried, each once.
    Json::Value MessageEntries(const std::string& accountId) const;
    // What game.sync answers a "msg" operation of this message type with, in its batch's results
    // (unset types get none).
    void SetMessageResult(const std::string& type, const Json::Value& result);

    // The account calls of "user" (account_calls.cpp): what "checkForBeintooISM" answers as "ism"
    // (an empty object until set), the place the call sent added as "place".
    void SetBeintooIsm(const Json::Value& ism);
    // "getProfileImageURL" answers with this envelope "ttl" (null: left out).
    void SetPictureTtl(const Json::Value& ttl);

    // Friends (social_calls.cpp): friendships both ways, a player's fields beside the profile's
    // display name ("pF" 1 unless set), the providers whose tokens "getAllFriends" reports invalid,
    // and the envelope's "ttl" and "expiry" (null: left out).
    void MakeFriends(const std::string& first, const std::string& second);
    void SetPlayer(const std::string& accountId, const Json::Value& fields);
    void SetInvalidTokens(const std::string& accountId, const Json::Value& providers);
    void SetFriendsTimes(const Json::Value& ttl, const Json::Value& expiry);
    // Leaderboards: a score of an account on a board at a time (the peer's clock seconds); the
    // envelope's "ttl" and "expiry" (null: left out) and the "errorHandler" of "getFriendLeaderboard"
    // (null: an empty object). Boards rank the account and its friends by their best score in the
    // UTC day, the week from Monday, or all time.
    void AddScore(const std::string& accountId, const std::string& board, int score, int64_t time,
                  const Json::Value& meta = Json::Value());
    void SetLeaderboardReply(const Json::Value& ttl, const Json::Value& expiry, const Json::Value& errorHandler);
    // Other players' objects (cloud_calls.cpp): "getObjects" and "updateObjects" over the accounts'
    // own objects, update programs run on the service's copy; "updatePlayerObject" finds the owner by
    // a linked provider id (or "aerie" and the account id) and answers with this "ttl" (120 unset).
    void SetPlayerObjectTtl(const Json::Value& ttl);
    // Leagues (league_calls.cpp): an account put in a league (made when new), its row's fields
    // ("userMetaData", "countryId", "tags", "userTrophies", "leagueTrophies"), a score at a time (the
    // peer's clock seconds; a UTC day keeps its best, every score is an event), and the read calls'
    // result "ttl" (null: left out) and how many members a league takes (50 unset).
    void PutInLeague(const std::string& accountId, const std::string& leagueId, const std::string& name);
    void SetLeagueMember(const std::string& accountId, const Json::Value& fields);
    void AddLeagueScore(const std::string& accountId, int score, int64_t time, const std::string& meta = "");
    void SetLeagueReply(const Json::Value& ttl, int capacity = 50);

    // Orders and news (store_calls.cpp): the receipts the tests' platform store issued, "cannot
    // purchase" for every create while set, the orders by id ({"account", "item", "params",
    // "status", "finishes"}); an account's feed (its posts, "readNews" and the envelope "ttl", null
    // left out) and the read ids each news sync sent.
    void IssueReceipt(const std::string& receipt);
    void IssueReceipts(const std::vector<std::string>& receipts);
    void SetCannotPurchase(bool refuse);
    Json::Value Orders() const;
    void SetNews(const std::string& accountId, const Json::Value& posts, const Json::Value& readNews,
                 const Json::Value& ttl);
    Json::Value NewsReads(const std::string& accountId) const;

private:
    bool Start();
    bool LoadState();
    bool LoadStaticData();
    void SaveStateLocked();
    void Append(Json::Value entry);
    bool Serve(HttpPeer::Exchange& exchange);
    void ServeCall(HttpPeer::Exchange& exchange, const std::string& service);
    void ServeContent(HttpPeer::Exchange& exchange, const std::string& name);
    void ServeClock(HttpPeer::Exchange& exchange);
    void Refuse(HttpPeer::Exchange& exchange, const std::string& service, const std::string& reason);
    bool TakeFault(const std::string& service, const std::string& method, const std::string& path,
                   OnlineFaultPlan& plan);
    bool TransportFault(HttpPeer::Exchange& exchange, const OnlineFaultPlan& plan, const std::string& body);
    void SendReply(HttpPeer::Exchange& exchange, const Json::Value& envelope, const OnlineFaultPlan* fault);
    Json::Value Answer(const Call& call);
    Json::Value Auth(const Call& call);
    Json::Value Sync(const Call& call);
    Json::Value ApplicationList(const Call& call);
    Json::Value Merge(const Call& call);
    Json::Value ShouldMerge(const Call& call);
    Json::Value SyncResult(const std::string& accountId, const Json::Value& request);
    // The account a token names, or empty (the lock is held).
    std::string AccountOfToken(const Json::Value& token) const;
    Json::Value NewAccount(const std::string& id);
    void ReadGifts();
    uint32_t NextTime();
    void StampChanges(Json::Value& account, const Json::Value& before);
    std::string NewId(size_t bytes);
    Json::Value GameUpdate(const Call& call);
    Json::Value DeviceIds(const Call& call);
    Json::Value LegacySync(const Call& call);
    Json::Value AccountCall(const Call& call);
    Json::Value ProfileImageUrl(const Call& call);
    Json::Value FriendsCall(const Call& call);
    Json::Value LeaderboardCall(const Call& call);
    Json::Value CloudObjectCall(const Call& call);
    Json::Value ReturnedObject(const std::string& owner, const std::string& name);
    Json::Value PlayerObject(const std::string& accountId) const;
    Json::Value FriendsResult(const std::string& accountId, const std::string& sentHash) const;
    Json::Value LeagueCall(const Call& call);
    void JoinLeagueLocked(const std::string& accountId, const std::string& leagueId, const std::string& name);
    void RecordLeagueScoreLocked(const std::string& accountId, int score, int64_t time, const std::string& meta);
    Json::Value LeagueEntryObject(const std::string& accountId, int64_t now) const;
    Json::Value LeagueObject(const std::string& leagueId, int64_t now, int span) const;
    void ServeSupportUpload(HttpPeer::Exchange& exchange);
    void ServePassLink(HttpPeer::Exchange& exchange);
    Json::Value OrderCall(const Call& call);
    Json::Value NewsCall(const Call& call);
    bool ReceiptIssuedLocked(const std::string& receipt) const;
    bool BatchReceiptsValidLocked(const Json::Value& batch) const;
    Json::Value SucceededEntryLocked(uint32_t clock, const Json::Value& operations) const;

    OnlinePeerOptions m_options;
    bool m_ready = false;
    std::string m_error;
    mutable std::mutex m_mutex;
    Json::Value m_state; // "accounts", "tokens", "credentials", "deviceIds"
    std::vector<Json::Value> m_log;
    std::map<std::string, std::vector<std::pair<Json::Value, int>>> m_scripts; // "service/method"
    std::map<std::string, CallHandler> m_handlers;
    std::vector<OnlineFaultPlan> m_faults;
    ReplyForm m_form = ReplyForm::Envelope;
    std::set<uint32_t> m_failedClocks;
    std::set<uint32_t> m_heldClocks;
    // What a new account starts from: the static data's currency gifts and cloud-object values.
    Json::Value m_giftSections = Json::Value(Json::objectValue);
    uint32_t m_lastTime = 0;
    bool m_doMerge = false;
    Json::Value m_syncSettings;
    int64_t m_clockOffset = 0;
    std::string m_staticHash;
    Json::Value m_staticTable = Json::Value(Json::objectValue);
    std::map<std::string, std::string> m_content;
    Json::Value m_gameUpdate = Json::Value(2);
    Json::Value m_legacySections;
    std::vector<Json::Value> m_legacyUploads;
    std::string m_supportSalt;
    std::vector<Json::Value> m_supportUploads;
    std::vector<Json::Value> m_passLinks;
    Json::Value m_beintooIsm;
    Json::Value m_pictureTtl;
    Json::Value m_friendsTtl;
    Json::Value m_friendsExpiry;
    Json::Value m_boardTtl;
    Json::Value m_boardExpiry;
    Json::Value m_boardErrors;
    Json::Value m_playerObjectTtl;
    Json::Value m_leagueTtl;
    int m_leagueCapacity = 50;
    Json::Value m_messageResults = Json::Value(Json::objectValue); // message type -> result
    std::unique_ptr<HttpPeer> m_http; // stopped first by the destructor, and destroyed first
};
} // namespace Peers
