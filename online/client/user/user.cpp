/*
 * Keeps one account of the device: its files, its secrets, its listeners and the changes made
 * locally but not yet settled with the service. The user data file holds the state without those
 * changes; a local change becomes a transaction in a batch, the batch goes to the log, and the
 * working data is the user data with the logged batches and the open one applied on top. Getters
 * read the profile, the user data or the working data, so they can differ while changes are
 * pending. Callers open a transaction, add to it and end it; the last end applies the batch,
 * notifies the change receivers and saves the log. Secrets live in the key store and in memory and
 * are taken out of the JSON files.
 */
#include "online/client/user/user.h"

#include <cstdio>
#include <cstring>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/crypto/random.h"
#include "online/client/json/istring.h"
#include "online/client/messaging/notification_system.h"
#include "online/client/platform/platform.h"
#include "online/client/social/message.h"
#include "online/client/state/carrier_transactions.h"
#include "online/client/state/challenges.h"
#include "online/client/state/record_transactions.h"

namespace Aerie
{

namespace
{

// Each file is opened under the user's local id, so the set stays with the user when the service's
// account id changes.
const char* const c_localDataFile = "UserLocalData.json";
const char* const c_profileFile = "UserProfileData.json";
const char* const c_analyticsFile = "UserAnalyticData.json";
const char* const c_userDataFile = "UserData.json";
const char* const c_logFile = "UserTransactions.json";

// These names serve twice: as the members looked for in the JSON files and as the last part of the
// key store name. Changing one would leave values already stored under the old name unread.
const char* const c_authToken = "authToken";
const char* const c_privateKey = "userPrivateKey";
const char* const c_privateKeyEncrypted = "userPrivateKeyEncrypted";

// Upper bound QueueAnalyticsEvent keeps the pending array to: the 101st event pushes out the
// oldest.
const uint32_t c_maxPendingAnalytics = 100;

// Notification order of the change bits: achievements, bank, inventory, challenges.
const int32_t c_notifyOrder[] = {ChangeBits_Achievements, ChangeBits_Bank, ChangeBits_Inventory,
                                 ChangeBits_Challenges};

// Takes exactly one change bit, not a combination, and gives its place in c_notifyOrder, which is
// also its index in m_receivers. Returns -1 for anything else, and callers must test for that
// before indexing.
int32_t ReceiverSlot(int32_t bit)
{
    for (int32_t slot = 0; slot < 4; ++slot)
    {
        if (c_notifyOrder[slot] == bit)
            return slot;
    }
    return -1;
}

// Accepts a null object or name, so lookups can be nested without a test at each level:
// Member(Member(x, "ism"), "view") is null as soon as one step is missing or isn't an object.
IValue* Member(IValue* object, const char* name)
{
    if (!object || !name || !object->IsObject() || !object->HasMember(name))
        return nullptr;
    return object->GetMember(name);
}

// A value of another type counts as absent: a number under "email" yields null, not its text.
const char* StringOrNull(IValue* value)
{
    return value && value->IsString() ? value->AsString("") : nullptr;
}

const char* StringOrEmpty(IValue* value)
{
    const char* text = StringOrNull(value);
    return text ? text : "";
}

// Flags may arrive as a boolean or as a number. true and 1 pass; 2, 0 and the string "true" do
// not.
bool IsTrueOrOne(IValue* value)
{
    if (!value)
        return false;
    if (value->IsBool())
        return value->AsBool();
    return value->IsNumber() && value->AsDouble() == 1.0;
}

// Succeeds only when the whole content was written and the close succeeded too. OpenUserFile
// deletes the unreadable file on the strength of this answer, so a partial write must count as
// failure.
bool WriteBytes(IPlatform& platform, const char* path, const std::string& bytes)
{
    StrongPtr<IPlatformFile> file =
        StrongPtr<IPlatformFile>::Adopt(platform.OpenFile(path, FILEMODE_REPLACE));
    if (!file)
        return false;
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    if (file->Write(size, bytes.data()) != size)
        return false;
    return file->Close();
}

// Every string equal to `from` anywhere below the root becomes `to`; keys stay.
void ReplaceEverywhere(JsonFile* file, const std::string& from, const std::string& to)
{
    if (file)
        file->ReplaceString(from.c_str(), to.c_str());
}

} // namespace

// The order matters: the local id names the files and the key store entries, the files must be
// open before secrets are moved out of them, and user data and log must both be in place before
// the working data is built from them.
User::User(Client* client, const char* localId, const StartingAmounts* seeds) : m_client(client)
{
    if (localId && *localId)
    {
        m_localId = localId;
    }
    else
    {
        // Without an id, one is made from 16 random bytes written as 32 hexadecimal digits; the
        // 33rd character holds the terminator. Byte 10 becomes "0a", and each snprintf gets room
        // for two digits and a terminator, which the next pair overwrites.
        uint8_t bytes[16];
        FillRandomBytes(bytes, sizeof(bytes));
        char text[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
        m_localId = text;
    }

    m_localData = OpenUserFile(c_localDataFile, nullptr);
    m_profile = OpenUserFile(c_profileFile, nullptr);
    m_analytics = OpenUserFile(c_analyticsFile, nullptr);
    bool userDataLoaded = false;
    m_userData = OpenUserFile(c_userDataFile, &userDataLoaded);
    const std::string logPath =
        m_client ? m_client->GetUserFilePath(c_logFile, m_localId.c_str()) : c_logFile;
    m_log = new TransactionLog(m_client, logPath.c_str());
    m_log->Load();
    // Batches read from the file don't know their user yet, and must before RebuildWorkingData
    // applies them.
    for (const StrongPtr<TransactionBatch>& batch : m_log->GetBatches())
        batch->SetUser(this);

    LoadSecrets();
    // Starting amounts are given only when no user data could be loaded, so a returning player
    // isn't granted them again.
    if (!userDataLoaded)
        Seed(seeds);
    ReadSyncThrottleSettings();
    RebuildWorkingData(ChangeSource_Loaded);
    m_localData->Save();
    if (m_client)
        m_client->SaveActiveUserKeys(this);
}

User::~User()
{
    // Gives back the reference AddListener took for each listener still present.
    for (IUserListener* listener : m_listeners)
        listener->Release();
}

// A file that exists but will not load is the player's data in a state we cannot read: it is kept
// as ".bad" for whoever looks into it, never silently overwritten with fresh data.
StrongPtr<EncryptedJsonFile> User::OpenUserFile(const char* name, bool* loaded)
{
    const std::string path = m_client ? m_client->GetUserFilePath(name, m_localId.c_str()) : name;
    StrongPtr<EncryptedJsonFile> file =
        m_client ? m_client->CreateJsonFile(path.c_str())
                 : StrongPtr<EncryptedJsonFile>(new EncryptedJsonFile(nullptr, path.c_str()));
    const bool ok = file->Load();
    if (loaded)
        *loaded = ok;
    IPlatform* platform = m_client ? m_client->GetPlatform() : nullptr;
    if (ok || !platform)
        return file;
    // A file that doesn't exist is the normal case for a new user: there is nothing to keep, and
    // the empty document is returned.
    FILESTAT status{};
    if (platform->FileStatus(path.c_str(), &status) != 0)
        return file;
    std::string bytes;
    const std::string badPath = path + ".bad";
    if (ReadWholeFile(*platform, path.c_str(), bytes) && WriteBytes(*platform, badPath.c_str(), bytes))
    {
        // Deleted only after the copy was written and closed in full; if the copy fails the
        // unreadable file stays where it is.
        platform->FileDelete(path.c_str());
        Log("user file %s would not load: kept as %s", path.c_str(), badPath.c_str());
    }
    else
    {
        Log("user file %s would not load and could not be kept", path.c_str());
    }
    return file;
}

std::string UserKeyStoreName(const char* localId, const char* member)
{
    // For local id "ab12" and member "authToken" this gives "aerie.ab12.authToken". It uses the
    // local id, so secrets are still found after the account's service id changes.
    return std::string("aerie.") + (localId ? localId : "") + "." + (member ? member : "");
}

std::string User::KeyStoreName(const char* member) const
{
    return UserKeyStoreName(m_localId.c_str(), member);
}

// The secrets come from the key store. A file written before they moved there still holds them:
// they move to the key store and leave the file.
void User::LoadSecrets()
{
    struct Secret
    {
        const char* member;
        JsonFile* file;
        std::string* memory;
        bool* present;
    };
    // Both private keys share this throwaway flag: only for the token does it matter whether a
    // value was present.
    bool keyPresent = false;
    const Secret secrets[] = {
        {c_authToken, m_localData.Get(), &m_authToken, &m_hasAuthToken},
        {c_privateKey, m_profile.Get(), &m_privateKey, &keyPresent},
        {c_privateKeyEncrypted, m_profile.Get(), &m_privateKeyEncrypted, &keyPresent},
    };
    IPlatform* platform = m_client ? m_client->GetPlatform() : nullptr;
    for (const Secret& secret : secrets)
    {
        IValue& data = secret.file->GetData();
        IValue* inFile = Member(&data, secret.member);
        if (inFile)
        {
            // A member that isn't a string is not stored, yet still leaves the file below.
            if (inFile->IsString())
                StoreSecret(secret.member, inFile->AsString(""), *secret.memory, secret.present);
            data.RemoveMember(secret.member);
            secret.file->Save();
            // Memory already holds the value just moved, so the key store need not be read for it.
            continue;
        }
        if (!platform)
            continue;
        // GetKeyStoreValue hands over a reference, which Adopt takes without adding another. A
        // null result means nothing is stored: memory becomes empty and the presence flag false.
        StrongPtr<IString> stored =
            StrongPtr<IString>::Adopt(platform->GetKeyStoreValue(KeyStoreName(secret.member).c_str()));
        *secret.memory = stored ? stored->GetString() : "";
        if (secret.present)
            *secret.present = stored.Get() != nullptr;
    }
}

// Memory is set first and keeps the value even if the key store refuses it, so the running session
// can go on with it. A null value is stored as empty text with the presence flag false; empty but
// non-null text sets the flag to true.
void User::StoreSecret(const char* member, const char* value, std::string& memory, bool* present)
{
    memory = value ? value : "";
    if (present)
        *present = value != nullptr;
    IPlatform* platform = m_client ? m_client->GetPlatform() : nullptr;
    if (platform && !platform->SetKeyStoreValue(KeyStoreName(member).c_str(), memory.c_str()))
        Log("user %s: the key store refused a value", m_localId.c_str());
}

// Replaces the user data whole with the starting amounts and saves it at once, so that the next
// start finds a file that loads and doesn't seed again.
void User::Seed(const StartingAmounts* seeds)
{
    JsonValue data;
    data.Assign(JsonValue());
    if (seeds)
    {
        for (const StartingAmount& currency : seeds->m_currencies)
        {
            // An entry without an id or with less than one unit is left out, so an amount of 0.5
            // creates nothing.
            if (currency.m_id.empty() || currency.m_amount < 1.0)
                continue;
            IValue& entry = data["bank"][currency.m_id.c_str()];
            entry["currencyId"] = currency.m_id.c_str();
            entry["ts"] = 0;
            entry["qty"] = currency.m_amount;
        }
        for (const StartingAmount& item : seeds->m_items)
        {
            if (item.m_id.empty() || item.m_amount < 1.0)
                continue;
            IValue& entry = data["inventory"][item.m_id.c_str()];
            entry["catalogueId"] = item.m_id.c_str();
            entry["ts"] = 0;
            // Items are counted whole: the fraction is cut off, so 2.9 becomes 2, while a currency
            // keeps its 2.9.
            entry["count"] = static_cast<int32_t>(item.m_amount);
        }
    }
    m_userData->GetData().Assign(data);
    m_userData->Save();
}

// Null without a client or when no cloud-object system has registered; callers test it and go on
// without objects.
ISyncObjectStore* User::SyncObjects() const
{
    return m_client ? m_client->GetSyncObjectStore() : nullptr;
}

void User::AddListener(IUserListener* listener)
{
    // insert reports whether the listener was new, so adding it twice takes one reference and a
    // single RemoveListener undoes both.
    if (listener && m_listeners.insert(listener).second)
        listener->AddRef();
}

void User::RemoveListener(IUserListener* listener)
{
    // Releases only what was really in the set, so removing a stranger or removing twice does no
    // harm to the count.
    if (listener && m_listeners.erase(listener) > 0)
        listener->Release();
}

// Notifications walk this copy, because a listener may remove itself or another during its
// callback, as DeferredLoginListener does in OnSynchronize. The references held here keep each one
// alive until the walk ends, even if it was removed meanwhile.
std::vector<StrongPtr<IUserListener>> User::ListenerCopy() const
{
    return std::vector<StrongPtr<IUserListener>>(m_listeners.begin(), m_listeners.end());
}

// There is one receiver for each kind of change: a new one replaces the one before, and null ends
// the notifications. A bit outside the four kinds is ignored.
void User::SetChangeReceiver(int32_t bit, IUserDataChangeReceiver* receiver)
{
    const int32_t slot = ReceiverSlot(bit);
    if (slot >= 0)
        m_receivers[slot] = receiver;
}

IValue* User::Profile(const char* name)
{
    return Member(&m_profile->GetData(), name);
}

IValue* User::LocalData(const char* name)
{
    return Member(&m_localData->GetData(), name);
}

// Reads the state without pending local changes. Code that must see changes already made on the
// device reads m_workingData instead, as GetMetaData does.
IValue* User::UserData(const char* name)
{
    return Member(&m_userData->GetData(), name);
}

const char* User::GetPublicAerieId()
{
    return StringOrEmpty(Profile("userPublicAerieId"));
}

const char* User::GetAerieId()
{
    if (const char* id = StringOrNull(Profile("aerieId")))
        return id;
    // SetAuthToken writes the id to both files, so it is still found here after StoreProfile
    // replaced the profile with one that doesn't name it.
    return StringOrNull(LocalData("aerieId"));
}

const char* User::GetDisplayName()
{
    return StringOrNull(Profile("displayName"));
}

const char* User::GetFirstName(const char* provider)
{
    return StringOrNull(Member(Profile(provider), "firstName"));
}

const char* User::GetLastName(const char* provider)
{
    return StringOrNull(Member(Profile(provider), "lastName"));
}

const char* User::GetPreferredProvider()
{
    return StringOrNull(Profile("preferredProvider"));
}

const char* User::GetBeintooId()
{
    return StringOrEmpty(Member(Profile("beintoo"), "id"));
}

const char* User::GetBeintooToken()
{
    return StringOrEmpty(Member(UserData("beintoo"), "token"));
}

bool User::IsBeintooSupported()
{
    IValue* value = Member(Profile("beintoo"), "supported");
    return value && value->IsBool() && value->AsBool();
}

bool User::IsBeintooIsm()
{
    IValue* value = Member(Profile("beintoo"), "ism");
    return value && value->IsBool() && value->AsBool();
}

bool User::GetBeintooGeoPush()
{
    IValue* value = Member(UserData("beintoo"), "geopush");
    return value && value->AsBool(false);
}

const char* User::GetBeintooRole()
{
    return StringOrEmpty(Member(Profile("beintoo"), "role"));
}

bool User::GetBeintooBeDollars(int32_t& out)
{
    IValue* value = Member(Profile("beintoo"), "bedollars");
    if (!value || !value->IsNumber())
        return false;
    out = value->AsInt();
    return true;
}

bool User::HasBeintooIsmView()
{
    IValue* view = Member(Member(UserData("beintoo"), "ism"), "view");
    return view && view->IsString();
}

IValue* User::GetBeintooIsm()
{
    IValue* beintoo = UserData("beintoo");
    // Callers get a value they can query without a null test, whether the whole section or just
    // its "ism" part is missing.
    if (!beintoo || !beintoo->IsObject())
        return m_workingData.Null();
    IValue* ism = Member(beintoo, "ism");
    return ism ? ism : m_workingData.Null();
}

bool User::IsMember()
{
    IValue* value = Profile("isMember");
    if (!value)
        return false;
    // The flag may be a boolean or a number; here a number other than zero counts as true, unlike
    // IsTrueOrOne, where it must be 1.
    if (value->IsBool())
        return value->AsBool();
    return value->IsNumber() && value->AsInt() != 0;
}

const char* User::GetCountryId()
{
    return StringOrNull(Profile("countryId"));
}

const char* User::GetEmail()
{
    return StringOrNull(Profile("email"));
}

const char* User::GetUsername()
{
    return StringOrNull(Profile("username"));
}

const char* User::GetCountryCode()
{
    const char* country = GetCountryId();
    return country ? country : "US";
}

// Clearing the token in the key store at once: a token that only left memory would come back
// with the next start.
void User::InvalidateAuthentication()
{
    // A locked user keeps its token, and its listeners hear nothing.
    if (m_locked)
        return;
    StoreSecret(c_authToken, "", m_authToken, &m_hasAuthToken);
    // StoreSecret takes the empty text for a present value and sets the flag to true, so it has to
    // be cleared afterwards.
    m_hasAuthToken = false;
    for (const StrongPtr<IUserListener>& listener : ListenerCopy())
        listener->OnInvalidAuthentication(this);
}

bool User::SetAuthToken(const char* token, const char* aerieId, bool isMember)
{
    if (!token || !aerieId)
        return false;
    IValue* stored = LocalData("aerieId");
    const bool storedIsString = stored && stored->IsString();
    const std::string oldId = storedIsString ? stored->AsString("") : "";
    // A first login, with no id stored, is not a change of id. With "a1" stored, "a1" again isn't
    // one either, while "a2" is.
    const bool idChange = storedIsString && oldId != aerieId;
    // Asked before anything is touched, so a refusal leaves files, log and cloud objects as they
    // were.
    if (idChange && m_directory && m_directory->HasOtherUserWithAerieId(aerieId, this))
        return false;
    if (ISyncObjectStore* store = SyncObjects())
        store->RefileUserObjects(this, oldId, aerieId);

    if (idChange)
    {
        // The old id can stand in the pending batches as well as in the files. All must switch
        // together, or changes made under the old id would be sent with it after the login.
        m_log->ReplaceUserId(oldId.c_str(), aerieId);
        ReplaceEverywhere(m_localData.Get(), oldId, aerieId);
        ReplaceEverywhere(m_userData.Get(), oldId, aerieId);
        ReplaceEverywhere(m_profile.Get(), oldId, aerieId);
        m_log->Save();
        ReplaceEverywhere(m_log->GetFile(), oldId, aerieId);
        m_log->GetFile()->Save();
        // The log is saved, the id replaced in its file and the file loaded again, so that the
        // batches in memory come from the corrected text. They then need their user set again, as
        // after the load in the constructor.
        m_log->Load();
        for (const StrongPtr<TransactionBatch>& batch : m_log->GetBatches())
            batch->SetUser(this);
        // The working data still names the old id: the game would read it until the next rebuild.
        RebuildWorkingData(ChangeSource_Loaded);
    }
    m_profile->GetData()["aerieId"] = aerieId;
    m_localData->GetData()["aerieId"] = aerieId;
    if (m_client)
        m_client->RecordUserGuid(aerieId, m_localId.c_str());
    // The token takes the key store's path and is never put into the documents saved below.
    StoreSecret(c_authToken, token, m_authToken, &m_hasAuthToken);
    m_profile->GetData()["isMember"] = isMember;
    m_localData->Save();
    m_profile->Save();
    m_userData->Save();
    m_log->Save();
    return true;
}

// Takes a copy, because the secrets must be out before the profile is assigned; otherwise the next
// save would write them to the profile file. A key the new profile doesn't mention keeps its
// current value. The profile file isn't saved here.
void User::StoreProfile(const IValue& profile)
{
    JsonValue copy;
    copy.Assign(profile);
    bool unused = false;
    if (IValue* key = Member(&copy, c_privateKey))
    {
        StoreSecret(c_privateKey, StringOrEmpty(key), m_privateKey, &unused);
        copy.RemoveMember(c_privateKey);
    }
    if (IValue* key = Member(&copy, c_privateKeyEncrypted))
    {
        StoreSecret(c_privateKeyEncrypted, StringOrEmpty(key), m_privateKeyEncrypted, &unused);
        copy.RemoveMember(c_privateKeyEncrypted);
    }
    // The token is dropped, not stored: SetAuthToken is what sets it.
    if (copy.IsObject() && copy.HasMember(c_authToken))
        copy.RemoveMember(c_authToken);
    m_profile->GetData().Assign(copy);
    // The public id may have changed with the keys.
    if (m_client)
        m_client->SaveActiveUserKeys(this);
}

bool User::IsServiceOptedOut(const char* service)
{
    if (!service)
        return false;
    IValue* list = Member(UserData("metaData"), "optedOut");
    if (!list || !list->IsArray())
        return false;
    for (uint32_t i = 0; i < list->Size(); ++i)
    {
        // An entry that isn't a string matches nothing and is passed over.
        const char* text = StringOrNull(list->GetAt(i));
        if (text && std::strcmp(text, service) == 0)
            return true;
    }
    return false;
}

uint32_t User::GetServiceOptedOutCount()
{
    IValue* list = Member(UserData("metaData"), "optedOut");
    return list && list->IsArray() ? list->Size() : 0;
}

const char* User::GetServiceOptedOut(uint32_t index)
{
    IValue* list = Member(UserData("metaData"), "optedOut");
    if (!list || !list->IsArray() || index >= list->Size())
        return nullptr;
    return StringOrNull(list->GetAt(index));
}

IValue* User::LinkedAccounts()
{
    IValue* linked = Profile("linkedAccounts");
    return linked && linked->IsObject() ? linked : nullptr;
}

bool User::IsLinked(const char* provider)
{
    IValue* value = Member(LinkedAccounts(), provider);
    // true, 1 or a string of any content means linked; false, 0 and a missing entry do not.
    return value && (IsTrueOrOne(value) || value->IsString());
}

uint32_t User::GetLinkedAccountCount()
{
    IValue* linked = LinkedAccounts();
    if (!linked)
        return 0;
    uint32_t count = 0;
    for (uint32_t i = 0; i < linked->Size(); ++i)
    {
        IValue* value = linked->GetMemberAt(i);
        if (IsTrueOrOne(value) || (value && value->IsString()))
            ++count;
    }
    return count;
}

const char* User::GetLinkedAccount(uint32_t index)
{
    IValue* linked = LinkedAccounts();
    if (!linked)
        return nullptr;
    uint32_t seen = 0;
    for (uint32_t i = 0; i < linked->Size(); ++i)
    {
        if (!IsTrueOrOne(linked->GetMemberAt(i)))
            continue;
        if (seen++ == index)
            return StringOrNull(linked->GetMemberName(i));
    }
    return nullptr;
}

const char* User::GetLinkedAccountId(const char* provider)
{
    return StringOrNull(Member(Profile("linkedAccountIds"), provider));
}

bool User::IsEmailSubscribed(const char* kind)
{
    return IsTrueOrOne(Member(Profile("emailSubscriptions"), kind));
}

const char* User::GetAdStatus()
{
    IValue* value = Profile("adStatus");
    // Just the value 1 turns ads off; a missing status or another number leaves them on.
    return value && value->AsInt(0) == 1 ? "ads_off" : "ads_on";
}

const char* User::GetIapStatus()
{
    static const char* const c_names[] = {"nonpay", "pay", "cheat"};
    IValue* value = Profile("iapStatus");
    // Made unsigned so that one comparison covers both ends: -1 becomes 4294967295 and, like 3,
    // yields "nonpay".
    const uint32_t status = static_cast<uint32_t>(value ? value->AsInt(0) : 0);
    return status < 3 ? c_names[status] : "nonpay";
}

bool User::GetTrophyCount(int32_t kind, uint32_t& out)
{
    static const char* const c_kinds[] = {"gold", "silver", "bronze"};
    IValue* trophies = UserData("trophies");
    // The kind is checked before it indexes the names.
    if (kind < 0 || kind > 2 || !trophies || !trophies->IsObject())
        return false;
    IValue* value = Member(trophies, c_kinds[kind]);
    // Trophies that don't list this kind count as none of it: with {"gold": 3}, kind 1 returns
    // true and sets out to 0.
    out = value ? value->AsUInt(0) : 0;
    return true;
}

// True only for the call that changed the state, so a caller that gets false knows someone else
// holds the lock and must not unlock it. Locks don't nest.
bool User::Lock()
{
    if (m_locked)
        return false;
    m_locked = true;
    return true;
}

bool User::Unlock()
{
    if (!m_locked)
        return false;
    m_locked = false;
    return true;
}

uint32_t User::GetExpiredTokenCount()
{
    IValue* tokens = UserData("expiredTokens");
    return tokens && tokens->IsObject() ? tokens->Size() : 0;
}

const char* User::GetExpiredToken(uint32_t index)
{
    IValue* tokens = UserData("expiredTokens");
    if (!tokens || !tokens->IsObject())
        return nullptr;
    // Past the end gives empty text, whereas no list at all gives null above.
    if (index >= tokens->Size())
        return "";
    return StringOrEmpty(tokens->GetMemberName(index));
}

bool User::IsTokenExpired(const char* service)
{
    return service && Member(UserData("expiredTokens"), service) != nullptr;
}

IValue* User::GetExpiredTokens()
{
    IValue* tokens = UserData("expiredTokens");
    return tokens ? tokens : m_workingData.Null();
}

void User::ClearExpiredTokens()
{
    m_userData->GetData()["expiredTokens"].Assign(JsonValue());
    m_userData->Save();
}

// Changes and saves the list without telling listeners. A token already marked costs no write.
void User::MarkTokenExpired(const char* service)
{
    if (!service || IsTokenExpired(service))
        return;
    m_userData->GetData()["expiredTokens"][service] = true;
    m_userData->Save();
}

// Unlike MarkTokenExpired this tells the listeners, and does so even when the token wasn't marked
// as expired.
void User::MarkTokenValid(const char* service)
{
    if (!service || !*service)
        return;
    IValue* tokens = UserData("expiredTokens");
    if (tokens && tokens->IsObject() && tokens->HasMember(service))
        tokens->RemoveMember(service);
    m_userData->Save();
    for (const StrongPtr<IUserListener>& listener : ListenerCopy())
        listener->OnAuthTokenStateChanged(this, service, true);
}

// Compares the list as it was with the list now and reports the differences. With {a, b} before
// and {b, c} now, a is reported valid, c expired, and b not at all. The caller must keep the
// earlier list before changing the user data.
void User::ReportExpiredTokenChanges(const IValue& earlier)
{
    if (!earlier.IsObject())
        return;
    JsonValue before;
    before.Assign(earlier);
    JsonValue now;
    if (IValue* tokens = UserData("expiredTokens"))
        now.Assign(*tokens);
    // The changes are gathered by name before the first callback, since a listener may itself mark
    // a token and alter the list being compared.
    std::vector<std::pair<std::string, bool>> changes;
    for (uint32_t i = 0; i < before.Size(); ++i)
    {
        const char* name = StringOrNull(before.GetMemberName(i));
        if (name && !(now.IsObject() && now.HasMember(name)))
            changes.emplace_back(name, true);
    }
    for (uint32_t i = 0; now.IsObject() && i < now.Size(); ++i)
    {
        const char* name = StringOrNull(now.GetMemberName(i));
        if (name && !before.HasMember(name))
            changes.emplace_back(name, false);
    }
    for (const auto& [service, valid] : changes)
    {
        for (const StrongPtr<IUserListener>& listener : ListenerCopy())
            listener->OnAuthTokenStateChanged(this, service.c_str(), valid);
    }
}

void User::QueueAnalyticsEvent(const IValue& event)
{
    if (!event.IsObject())
        return;
    IValue& pending = m_analytics->GetData()["pending"];
    if (!pending.IsArray())
        pending.Assign(JsonValue());
    pending.PushBack(event);
    // One event is added per call, so dropping one is enough to return to the limit.
    if (pending.Size() > c_maxPendingAnalytics)
        pending.PopFront();
    m_analytics->Save();
}

void User::QueueAnalyticsEvents(const IValue& events)
{
    if (!events.IsArray())
        return;
    IValue& pending = m_analytics->GetData()["pending"];
    for (uint32_t i = 0; i < events.Size(); ++i)
    {
        JsonValue copy;
        copy.Assign(*const_cast<IValue&>(events).GetAt(i));
        pending.PushBack(copy);
    }
    // Saved once after the loop, so a long list costs one write.
    m_analytics->Save();
}

// ---- Local changes -------------------------------------------------------------------------

TransactionBatch* User::GetOpenBatch() const
{
    // The caller receives a reference of its own and has to release it; null, without a reference,
    // when no transaction is open.
    if (m_openBatch)
        m_openBatch->AddRef();
    return m_openBatch.Get();
}

// Builds the working data afresh: user data first, then the logged batches in order, then the open
// batch, so later changes win over earlier ones. Needed whenever the base or the log changes other
// than by appending, since an applied batch can't be taken out again.
void User::RebuildWorkingData(int32_t source)
{
    // In place: a rebuild mostly finds the shape it had, and a megabyte freed and made again costs
    // more than walking it.
    m_workingData.AssignInPlace(m_userData->GetData());
    // The data was replaced whole: every part a logged batch touches is news to its listeners.
    for (const StrongPtr<TransactionBatch>& batch : m_log->GetBatches())
    {
        batch->Apply(&m_workingData);
        m_changeFlags |= batch->GetChangeBits();
        // The bits move into m_changeFlags and are cleared in the batch, so the same change isn't
        // reported again for a later reason.
        batch->SetChangeBits(0);
    }
    // Changes of a transaction still open aren't in the log yet, and replacing the data would have
    // lost those already applied.
    if (m_openBatch)
    {
        m_openBatch->ApplyRemaining(&m_workingData, true);
        m_changeFlags |= m_openBatch->GetChangeBits();
        m_openBatch->SetChangeBits(0);
    }
    if (ISyncObjectStore* store = SyncObjects())
    {
        IValue* objects = Member(&m_workingData, "cloudObjectData");
        if (objects && objects->IsObject())
            store->ApplyCloudObjectData(this, *static_cast<JsonValue*>(objects), source);
    }
    if (ChallengeSystem* challenges = m_client ? m_client->GetChallengeSystem() : nullptr)
    {
        IValue* value = Member(&m_workingData, "challenges");
        if (value && value->IsObject())
        {
            StrongPtr<UserChallenges> state =
                StrongPtr<UserChallenges>::Adopt(challenges->GetUserChallenges(this));
            state->ApplyState(value);
        }
    }
    // Its listeners refetch the user's notifications: only news of them is worth that.
    if (m_notificationsChanged)
    {
        // Cleared before the call, so a rebuild started from within it doesn't announce the same
        // news again.
        m_notificationsChanged = false;
        if (NotificationSystem* notifications = m_client ? m_client->GetNotificationSystem() : nullptr)
            notifications->OnUserDataChanged(this);
    }
    // Last, so that receivers reading the user find the cloud objects and challenges already
    // updated.
    NotifyChanges(source);
}

// Calls the receivers in the order of c_notifyOrder: with the bank and challenge bits set, the
// bank's receiver comes first.
void User::NotifyChanges(int32_t source)
{
    const int32_t flags = m_changeFlags;
    // Taken and cleared before the first call: a bit raised by a receiver's own change is then
    // kept for its own notification.
    m_changeFlags = 0;
    for (int32_t slot = 0; slot < 4; ++slot)
    {
        if ((flags & c_notifyOrder[slot]) == 0 || !m_receivers[slot])
            continue;
        // Held for the length of the call, in case the receiver is replaced while it runs.
        StrongPtr<IUserDataChangeReceiver> receiver = m_receivers[slot];
        receiver->NotifyUserDataChanged(this, source);
    }
}

void User::ApplyOpenBatch()
{
    if (!m_openBatch)
        return;
    // Only what the open batch hasn't applied yet is applied, so this may be called more than once
    // in a transaction without counting a change twice.
    m_openBatch->ApplyRemaining(&m_workingData, false);
    m_changeFlags |= m_openBatch->GetChangeBits();
    m_openBatch->SetChangeBits(0);
    NotifyChanges(ChangeSource_Local);
}

void User::BeginTransaction()
{
    // A begin inside an open transaction joins it: a second batch in its place would drop the
    // first one's changes, which the caller holds as made.
    if (m_openBatch)
    {
        ++m_transactionDepth;
        return;
    }
    // What the cloud objects changed since the last transaction goes first, in a batch of its own.
    // The log is saved at once: the objects' files forget those changes only once it holds them.
    if (ISyncObjectStore* store = SyncObjects())
    {
        IValue* counter = Member(&m_workingData, "resetCounter");
        const bool hasCounter = counter && counter->IsNumber();
        StrongPtr<TransactionBatch> flushed =
            store->TakePendingTransactions(this, hasCounter, hasCounter ? counter->AsUInt() : 0, nullptr);
        if (flushed)
            AddBatchToLog(flushed.Get(), true);
    }
    m_openBatch = new TransactionBatch(m_client, false);
    m_openBatch->SetUser(this);
    m_transactionDepth = 1;
    m_reasonSet = false;
    // The batch carries the reset counter of the user data, not of the working data; ClearUserData
    // raises it there just before it begins its transaction.
    IValue* counter = UserData("resetCounter");
    if (counter && counter->IsNumber())
        m_openBatch->SetResetCount(counter->AsUInt());
}

void User::EndTransaction()
{
    if (!m_openBatch)
        return;
    // Only the outermost end goes on. After two begins the depth is 2: the first end leaves 1 and
    // returns, the second reaches 0 and commits.
    if (--m_transactionDepth > 0)
        return;
    if (ISyncObjectStore* store = SyncObjects())
    {
        // Cloud objects changed during the transaction join its batch, so both reach the log in
        // one save. The objects forget those changes once that save succeeds.
        StrongPtr<TransactionBatch> taken = store->TakePendingTransactions(this, false, 0, nullptr);
        if (taken)
        {
            const std::vector<StrongPtr<Transaction>> transactions = taken->GetTransactions();
            for (const StrongPtr<Transaction>& transaction : transactions)
                m_openBatch->AddTransaction(transaction.Get());
            IValue* counter = Member(&m_workingData, "resetCounter");
            if (counter && counter->IsNumber())
                m_openBatch->SetResetCount(counter->AsUInt());
        }
    }
    // A transaction that changed nothing leaves no trace in the log and causes no write.
    if (m_openBatch->GetTransactions().empty())
    {
        m_openBatch = nullptr;
        return;
    }
    // Applied while the batch is still the open one, since ApplyOpenBatch works on m_openBatch;
    // only then does it move to the log.
    ApplyOpenBatch();
    StrongPtr<TransactionBatch> batch = std::move(m_openBatch);
    m_openBatch = nullptr;
    m_log->Add(batch.Get());
    m_log->Save();
    m_reasonSet = false;
}

// The first reason given in a transaction stays; later ones are ignored until the next begin.
// Outside a transaction there is no batch to carry it, so the call does nothing.
void User::SetTransactionReason(const char* reason)
{
    if (m_reasonSet || !m_openBatch || !reason || !*reason)
        return;
    StrongPtr<ReasonTransaction> transaction = new ReasonTransaction(m_client);
    transaction->SetReason(reason);
    m_openBatch->AddTransaction(transaction.Get());
    m_reasonSet = true;
}

// For batches that bypass the open transaction: working data changes at once, but no receiver is
// notified. With save false the batch exists in memory only until the log is next saved.
void User::AddBatchToLog(TransactionBatch* batch, bool save)
{
    batch->SetUser(this);
    batch->Apply(&m_workingData);
    // Bits of a batch applied outside the open one are not reported: its caller tells its own.
    batch->SetChangeBits(0);
    m_log->Add(batch);
    if (save)
        m_log->Save();
}

void User::AddTransaction(Transaction* transaction, bool urgent)
{
    if (!transaction)
        return;
    // Inside a transaction the change is only collected; the working data shows it after
    // ApplyOpenBatch or a rebuild. One urgent transaction makes the whole batch urgent.
    if (m_openBatch)
    {
        m_openBatch->AddTransaction(transaction);
        if (urgent)
            m_openBatch->SetUrgent(true);
        return;
    }
    // Outside a transaction it gets a batch of its own, applied and saved before the call returns.
    StrongPtr<TransactionBatch> batch = new TransactionBatch(m_client, false);
    batch->AddTransaction(transaction);
    if (urgent)
        batch->SetUrgent(true);
    AddBatchToLog(batch.Get(), true);
}

// False when the log doesn't hold the batch, in which case nothing changes. Otherwise the working
// data is rebuilt without it, and that also informs the receivers.
bool User::CancelPendingBatch(TransactionBatch* batch)
{
    if (!batch || !m_log->Remove(batch))
        return false;
    RebuildWorkingData(ChangeSource_Local);
    return true;
}

void User::QueueMessage(Message* message)
{
    StrongPtr<MessageTransaction> transaction = new MessageTransaction(m_client);
    transaction->SetMessage(message);
    StrongPtr<TransactionBatch> batch = new TransactionBatch(m_client, false);
    batch->AddTransaction(transaction.Get());
    AddBatchToLog(batch.Get(), true);
}

// Until the forced synchronisation a second later the message waits in memory only.
void User::QueueMessageNow(Message* message)
{
    StrongPtr<MessageTransaction> transaction = new MessageTransaction(m_client);
    transaction->SetMessage(message);
    StrongPtr<TransactionBatch> batch = new TransactionBatch(m_client, true);
    batch->AddTransaction(transaction.Get());
    AddBatchToLog(batch.Get(), false);
    ScheduleSync(1, true);
}

// Saved at once like any other change: a deletion that waited for some later save would come
// back after a kill.
void User::DeleteNotification(const char* notificationId)
{
    if (!notificationId)
        return;
    StrongPtr<DeleteNotificationTransaction> transaction = new DeleteNotificationTransaction(m_client);
    transaction->Set(notificationId);
    StrongPtr<TransactionBatch> batch = new TransactionBatch(m_client, false);
    batch->AddTransaction(transaction.Get());
    AddBatchToLog(batch.Get(), true);
}

bool User::IsLogClockAtMost(uint32_t clock) const
{
    // Without a log the answer is false, whatever the clock.
    return m_log && m_log->GetClock() <= clock;
}

void User::SetMetaData(const char* key, const char* value)
{
    if (!key || !value)
        return;
    StrongPtr<MetaDataTransaction> transaction = new MetaDataTransaction(m_client);
    transaction->Set(key, value);
    if (m_openBatch)
    {
        m_openBatch->AddTransaction(transaction.Get());
        return;
    }
    // With no transaction open it runs a full one, so pending cloud-object changes are flushed
    // ahead of it. BeginTransaction leaves an open batch behind, which makes the next line valid.
    BeginTransaction();
    m_openBatch->AddTransaction(transaction.Get());
    EndTransaction();
}

// Reads the working data, so a value set on the device shows before the service has it. Missing
// values and values that aren't text both give empty text; HasMetaData tells those from a value
// stored as empty.
const char* User::GetMetaData(const char* key)
{
    if (!key)
        return "";
    IValue* metaData = Member(&m_workingData, "metaData");
    if (!metaData || !metaData->IsObject())
        return "";
    // The key is a path: its parts lead through nested objects to the value.
    const std::vector<std::string> parts = SplitValuePath(key);
    return StringOrEmpty(FindValuePath(metaData, parts, parts.size()));
}

bool User::HasMetaData(const char* key)
{
    if (!key)
        return false;
    IValue* metaData = Member(&m_workingData, "metaData");
    if (!metaData || !metaData->IsObject())
        return false;
    const std::vector<std::string> parts = SplitValuePath(key);
    IValue* value = FindValuePath(metaData, parts, parts.size());
    return value && value->IsString();
}

// Refused silently inside a transaction, whose collected changes would otherwise share a batch
// with the wipe.
void User::ClearUserData()
{
    if (m_openBatch)
        return;
    IValue& data = m_userData->GetData();
    IValue* counter = Member(&data, "resetCounter");
    // A missing or null counter becomes 1 and an unsigned one goes up by one, 4 to 5; a counter of
    // another type stays as it is. This must precede BeginTransaction, which stamps its batch from
    // this value.
    if (!counter || counter->IsNull())
        data["resetCounter"] = 1u;
    else if (counter->IsUInt())
        data["resetCounter"] = counter->AsUInt() + 1u;
    // The raised counter is what the service answers; lost in a kill, the reset would come back
    // from the service as news.
    m_userData->Save();
    BeginTransaction();
    // The batch just opened takes the transaction, and the urgent flag marks that batch.
    AddTransaction(StrongPtr<Transaction>(new ClearDataTransaction(m_client)).Get(), true);
    EndTransaction();
    // The cloud objects and challenges keep state outside the working data, so the transaction
    // alone would leave their old values standing.
    if (ISyncObjectStore* store = SyncObjects())
        store->ResetUserObjects(this);
    if (ChallengeSystem* challenges = m_client ? m_client->GetChallengeSystem() : nullptr)
        challenges->RefreshUserChallenges(this);
}

} // namespace Aerie
