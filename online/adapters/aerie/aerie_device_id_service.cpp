/*
 * Keeps the accounts of the slots' users tied to the device id in use. A check of the users or a
 * request from the client gathers the affected accounts into a Move, files it and makes one client
 * call; the answer comes back through the listener and is matched to its Move by call number. Each
 * user's recorded device id changes only when an account has no record yet or when an answer is
 * applied, so a failed move is found again by a later check. A user listed in a filed Move is left
 * out of further calls until that Move is answered.
 */
#include "online/adapters/aerie/aerie_device_id_service.h"

#include "engine/platform/local_key_file.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "engine/services/user_store.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/adapters/aerie/provider_aerie_log.h"
#include "online/client/user/user.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace Plinth
{
namespace
{
// One record per local GUID; a null GUID shares the key that is just the prefix.
std::string RecordKey(const char* localGUID)
{
    return std::string("AerieDeviceId.") + (localGUID != nullptr ? localGUID : "");
}

// A std::string must not be built from a null pointer, so null becomes empty text here.
std::string TextOf(const char* text)
{
    return text != nullptr ? text : "";
}

// The slots' users, each with its client user.
template <typename Visit>
void ForEachSlotUser(Provider_Aerie& provider, Visit visit)
{
    UserStore* store = ServiceManager::GetInstance()->GetUserStore();
    for (int slot = 0; store != nullptr && slot < store->GetUserSlotCount(); ++slot)
    {
        UserHandle* handle = store->GetUserSlotHandle(slot);
        User* user = handle != nullptr ? handle->GetUser() : nullptr;
        // The strong pointer keeps the client user alive for the length of the visit; a visitor
        // that needs it longer must take its own reference, as Send does.
        const Aerie::StrongPtr<Aerie::User> account = provider.AerieUserOf(user);
        if (account.Get() != nullptr)
            visit(*user, *account.Get());
    }
}
} // namespace

// Stands between the client and the service so that the service can go first: after Detach the
// callbacks do nothing, even if the client still holds a reference to the listener.
class AerieDeviceIdService::Listener : public Aerie::IAerieProviderListener
{
public:
    explicit Listener(AerieDeviceIdService* service) : m_service(service) {}

    void OnRegenerateDeviceIdRequested(Aerie::Client*) override
    {
        if (m_service != nullptr)
            m_service->Regenerate();
    }
    void OnRegenerateDeviceId(Aerie::Client*, int32_t callNumber, int32_t status, const char* message,
                              const Aerie::IAerieProvider::TokenResult* results, int32_t resultCount) override
    {
        if (m_service != nullptr)
            m_service->Answered(callNumber, status, message, results, resultCount);
    }
    void OnLinkDeviceId(Aerie::Client*, int32_t callNumber, int32_t status, const char* message,
                        const Aerie::IAerieProvider::TokenResult* results, int32_t resultCount) override
    {
        if (m_service != nullptr)
            m_service->Answered(callNumber, status, message, results, resultCount);
    }
    void Detach() { m_service = nullptr; }

private:
    AerieDeviceIdService* m_service;
};

AerieDeviceIdService::AerieDeviceIdService(Provider_Aerie* provider) : m_provider(provider) {}

AerieDeviceIdService::~AerieDeviceIdService()
{
    // No listener means Initialise never got as far as registering one, so there is nothing to
    // undo.
    if (m_listener.Get() == nullptr)
        return;
    m_listener->Detach();
    if (Aerie::Client* client = m_provider->GetClient())
        client->RemoveListener(m_listener.Get());
}

const AsciiString& AerieDeviceIdService::GetProviderName() const
{
    return AerieProviderName();
}

// Without a client there is nothing to listen to, and the service reports failure and stays
// without a listener.
bool AerieDeviceIdService::Initialise()
{
    Aerie::Client* client = m_provider->GetClient();
    if (!IDeviceIdService::Initialise() || client == nullptr)
        return false;
    m_listener = Aerie::StrongPtr<Listener>(new Listener(this));
    client->AddListener(m_listener.Get());
    return true;
}

// A null id is stored as empty text, which the callers treat as no record.
void AerieDeviceIdService::RecordDeviceId(const char* localGUID, const char* deviceId)
{
    LocalKeyStore::SetValue(RecordKey(localGUID).c_str(), deviceId != nullptr ? deviceId : "");
}

std::string AerieDeviceIdService::RecordedDeviceId(const char* localGUID)
{
    std::string recorded;
    LocalKeyStore::GetValue(RecordKey(localGUID).c_str(), recorded);
    return recorded;
}

// Looks through the users of all unanswered moves; the lists are as short as the number of slots,
// so a linear search will do.
bool AerieDeviceIdService::InFlight(const std::string& localGUID) const
{
    return std::any_of(m_moves.begin(), m_moves.end(),
                       [&](const Move& move)
                       {
                           return std::find(move.m_localGUIDs.begin(), move.m_localGUIDs.end(), localGUID) !=
                                  move.m_localGUIDs.end();
                       });
}

void AerieDeviceIdService::CheckUsers()
{
    Aerie::Client* client = m_provider->GetClient();
    if (client == nullptr || m_provider->GetUniverse().empty() || !IsInitialised())
        return;
    const std::string current = TextOf(client->GetDeviceId());
    if (current.empty())
        return;
    // Old ids are collected first, without duplicates, and sent afterwards. With two users
    // recorded under "A" and one under "B" while the current id is "C", this makes two calls, and
    // the one for "A" carries both accounts.
    std::vector<std::string> oldIds;
    ForEachSlotUser(*m_provider,
                    [&](User& user, Aerie::User& account)
                    {
                        // A user in flight still has the old id on record until the answer is
                        // applied, so without this test the same account would be sent twice.
                        if (!account.IsAuthenticated() || InFlight(user.GetLocalGUID()))
                            return;
                        const std::string recorded = RecordedDeviceId(user.GetLocalGUID());
                        if (recorded.empty())
                            RecordDeviceId(user.GetLocalGUID(), current.c_str());
                        else if (recorded != current &&
                                 std::find(oldIds.begin(), oldIds.end(), recorded) == oldIds.end())
                            oldIds.push_back(recorded);
                    });
    // Unrecorded accounts need no call here, since the loop above has just recorded them under the
    // current id.
    for (const std::string& oldId : oldIds)
        Send(false, oldId, current, false);
}

void AerieDeviceIdService::Regenerate()
{
    Aerie::Client* client = m_provider->GetClient();
    if (client == nullptr || !IsInitialised())
        return;
    // Must be read, and copied, before the id is regenerated; afterwards the client reports the
    // new one and the accounts recorded under the old one could not be picked out.
    const std::string old = TextOf(client->GetDeviceId());
    if (!m_provider->RegenerateDeviceId())
    {
        LogProviderAerie("the service asked for a new device id, and none could be kept");
        return;
    }
    const std::string fresh = TextOf(client->GetDeviceId());
    LogProviderAerie("the service asked for a new device id; the accounts move to it");
    // Accounts without a record are taken along, because they count as made under the id that has
    // just been replaced.
    Send(true, old, fresh, true);
}

void AerieDeviceIdService::Send(bool regenerate, const std::string& oldDeviceId, const std::string& newDeviceId,
                                bool withUnrecorded)
{
    Move move;
    move.m_newDeviceId = newDeviceId;
    // The texts the tokens point at live in the client's users, held here until the call is made.
    std::vector<Aerie::StrongPtr<Aerie::User>> accounts;
    std::vector<Aerie::IAerieProvider::Token> tokens;
    ForEachSlotUser(*m_provider,
                    [&](User& user, Aerie::User& account)
                    {
                        // An account joins the call if it is signed in, not already in flight, and
                        // recorded under the old id, or has no record and the caller asked for
                        // those too.
                        const std::string recorded = RecordedDeviceId(user.GetLocalGUID());
                        if (!account.IsAuthenticated() || InFlight(user.GetLocalGUID()) ||
                            !(recorded == oldDeviceId || (withUnrecorded && recorded.empty())))
                            return;
                        accounts.emplace_back(&account);
                        tokens.push_back({account.GetAuthToken(), account.GetAerieId()});
                        // Users are remembered by GUID rather than by pointer, since the answer
                        // comes later and the slots may hold other users by then.
                        move.m_localGUIDs.push_back(user.GetLocalGUID());
                    });
    if (tokens.empty())
        return;
    Aerie::Client* client = m_provider->GetClient();
    const int32_t count = static_cast<int32_t>(tokens.size());
    // The answer can only come in a later frame, so the move is filed before the call is made.
    m_moves.push_back(move);
    // The client writes the call number straight into the filed move, where Answered looks for it.
    // The reference points into the vector, so m_moves must not be changed before that write.
    int32_t& callNumber = m_moves.back().m_callNumber;
    if (regenerate)
        client->RegenerateDeviceId(oldDeviceId.c_str(), newDeviceId.c_str(), tokens.data(), count, &callNumber);
    else
        client->LinkDeviceId(oldDeviceId.c_str(), newDeviceId.c_str(), tokens.data(), count, &callNumber);
}

// The lowest slot wins if two users share the account id; a null id on either side matches nobody.
User* AerieDeviceIdService::UserOfAccount(const char* aerieId) const
{
    User* found = nullptr;
    ForEachSlotUser(*m_provider,
                    [&](User& user, Aerie::User& account)
                    {
                        const char* id = account.GetAerieId();
                        if (found == nullptr && aerieId != nullptr && id != nullptr && std::strcmp(id, aerieId) == 0)
                            found = &user;
                    });
    return found;
}

void AerieDeviceIdService::Answered(int32_t callNumber, int32_t status, const char* message,
                                    const Aerie::IAerieProvider::TokenResult* results, int32_t resultCount)
{
    // An answer whose number belongs to no filed move is ignored, which also covers a second
    // answer to the same call.
    const auto found = std::find_if(m_moves.begin(), m_moves.end(),
                                    [&](const Move& move) { return move.m_callNumber == callNumber; });
    if (found == m_moves.end())
        return;
    // Copied because erasing invalidates the iterator. Erasing before the results are looked at
    // takes the users out of flight whatever the outcome, so a later check can pick them up again.
    const Move move = *found;
    m_moves.erase(found);
    if (status != Aerie::AERIEERROR_SUCCESS)
    {
        // The accounts stay recorded under the old id, so the next check moves them again.
        LogProviderAerie(std::string("the accounts could not move to the new device id: ") +
                         (message != nullptr ? message : "no reason given"));
        return;
    }
    // An account the answer leaves out keeps its old record, so the next check finds it again.
    for (int32_t index = 0; results != nullptr && index < resultCount; ++index)
    {
        const Aerie::IAerieProvider::TokenResult& result = results[index];
        User* user = UserOfAccount(result.m_aerieId);
        // Results are applied only to users who were part of this call; an account now held by
        // another slot user is skipped.
        if (user == nullptr ||
            std::find(move.m_localGUIDs.begin(), move.m_localGUIDs.end(), user->GetLocalGUID()) == move.m_localGUIDs.end())
            continue;
        const Aerie::StrongPtr<Aerie::User> account = m_provider->AerieUserOf(user);
        if (result.m_invalid || result.m_authToken == nullptr)
        {
            // The service no longer knows the account: the user goes back to having none, and a
            // guest logs in afresh at the next syncpoint.
            LogProviderAerie(std::string("the service no longer accepts account ") + TextOf(result.m_aerieId) +
                             "; it is unlinked");
            account->InvalidateAuthentication();
            user->UnmapId(UserComponent_Aerie::c_idKey);
            user->SetId("");
            // Clearing the record keeps the user's next account from being judged by the old one's
            // device id.
            RecordDeviceId(user->GetLocalGUID(), "");
            continue;
        }
        // The service may rename the account: a new id that is neither null nor empty replaces the
        // old one, otherwise the old id stays.
        const char* id = result.m_newAerieId != nullptr && result.m_newAerieId[0] != '\0' ? result.m_newAerieId
                                                                                        : result.m_aerieId;
        account->SetAuthToken(result.m_authToken, id, account->IsMember());
        // The mapping is rewritten only when the id really differs.
        if (std::strcmp(TextOf(user->GetId(UserComponent_Aerie::c_idKey)).c_str(), id) != 0)
            user->MapId(UserComponent_Aerie::c_idKey, id);
        user->SetId(id);
        // Records the id this call moved the account to, not the client's present one. If the
        // device id has changed again meanwhile, the next check sees the difference and moves the
        // account once more.
        RecordDeviceId(user->GetLocalGUID(), move.m_newDeviceId.c_str());
    }
}
} // namespace Plinth
