#pragma once

// Challenges: goals the service defines in the static data ("Challenges") and a player takes on,
// completes and clears. The definitions live in the challenge system; a retired definition is no
// longer offered but stays known to the players who hold it. What a player holds lives in the
// user's synchronised data under "challenges" ("active" and "complete", keyed by the instance hash,
// and "meta"); the user challenges read it into two lists of instances and turn the player's actions
// into "challenge" operations of the user's open batch. Entries whose definition is unknown are
// removed by the client itself with the same operations. Host thread only.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"
#include "online/client/state/listener_set.h"
#include "online/client/user/user.h"

namespace Aerie
{

class ChallengeInstance;
class ChallengeList;
class ChallengeSystem;
class Client;
class CloudObject;
class IReward;
class TransactionBatch;
class UserChallenges;

// The key of a held challenge: a CRC-32 over the description that the service computes too. Null
// members count (unlike the cloud objects' hash) and numbers are hashed through their text.
uint32_t ChallengeHash(const IValue& value);

class IChallenge : public RefCounted
{
public:
    virtual const char* GetReferenceId() const = 0;
    virtual const char* GetName() const = 0;
    // Shared with the static data, not copied; a fresh null value until a set gives an object.
    virtual IValue* GetMetaData() const = 0;
    virtual const char* GetRequirement() const = 0;
    virtual IValue* GetRequirementObject() const = 0;
    // The metadata's integer "difficulty", else -1.
    virtual int32_t GetDifficulty() const = 0;
};

class Challenge final : public IChallenge
{
public:
    explicit Challenge(Client* owner);

    const char* GetReferenceId() const override { return m_referenceId.c_str(); }
    const char* GetName() const override { return m_name.c_str(); }
    IValue* GetMetaData() const override { return m_metaData.Get(); }
    const char* GetRequirement() const override { return m_requirement.c_str(); }
    IValue* GetRequirementObject() const override { return m_requirementObject.Get(); }
    int32_t GetDifficulty() const override;

    void ReadStaticData(IValue& element);

private:
    [[maybe_unused]] Client* m_owner;
    std::string m_referenceId;
    std::string m_name;
    StrongPtr<IValue> m_metaData;
    std::string m_requirement;
    StrongPtr<IValue> m_requirementObject;
};

// Every operation has an empty default, so a host implements only what it listens for.
class IChallengeListener : public RefCounted
{
public:
    virtual void OnChallengesChanged(ChallengeSystem* system);
    // The user's report that its synchronised challenge data changed.
    virtual void OnUserDataChanged(ChallengeSystem* system, IUser* user, int32_t source);
};

class IUserChallengesListener : public RefCounted
{
public:
    virtual void OnRewardReceived(UserChallenges* challenges, ChallengeList* list,
                                  ChallengeInstance* instance, IReward* reward);
    virtual void OnUserChallengesCleared(UserChallenges* challenges);
};

class IChallengeListListener : public RefCounted
{
public:
    virtual void OnChallengeListChanged(ChallengeList* list);
};

class ChallengeSystem final : public Listenable<IChallengeListener>
{
public:
    explicit ChallengeSystem(Client* owner);
    ~ChallengeSystem() override;

    virtual void Update() {}
    virtual int32_t GetChallengeCount() const { return static_cast<int32_t>(m_active.size()); }
    // Lookups add a reference for the caller. By position only active challenges count; by id a
    // retired one is found too.
    virtual IChallenge* GetChallenge(int32_t index) const;
    virtual IChallenge* GetChallenge(const char* referenceId) const;
    // Made on the first request and kept; a reference added. Null for a null user.
    virtual UserChallenges* GetUserChallenges(User* user);
    virtual void Initialise() {}

    // The "Challenges" array.
    void ApplyStaticData(IValue& section);
    // The user's lists empty until the next rebuild of its working data fills them again.
    void RefreshUserChallenges(User* user);
    // The meta object back to nothing, then the lists emptied.
    void ResetUserChallenges(User* user);
    // The user's challenges, without making them; no reference added.
    UserChallenges* FindUserChallenges(User* user) const;
    Challenge* FindChallenge(const std::string& referenceId) const;
    // Until a "Challenges" section has been applied every entry is of an unknown challenge; such
    // entries are not yet a reason to remove anything from the player's data.
    bool HasDefinitions() const { return m_hasDefinitions; }
    // What the user tells when its challenge data changed: this system's listeners hear it.
    IUserDataChangeReceiver* GetChangeReceiver() const { return m_receiver.Get(); }
    // The users and their challenges go (they hold each other's references with the client).
    void Clear();

private:
    class Receiver;

    Client* m_owner;
    std::map<std::string, Challenge*, std::less<>> m_activeById;
    std::vector<Challenge*> m_active;
    std::map<std::string, Challenge*, std::less<>> m_retiredById;
    std::map<User*, std::pair<StrongPtr<User>, StrongPtr<UserChallenges>>> m_users;
    StrongPtr<IUserDataChangeReceiver> m_receiver;
    bool m_hasDefinitions = false;
};

class IPendingChallenge : public RefCounted
{
public:
    virtual IChallenge* GetChallenge() const = 0;
    virtual IValue* GetDescriptionObject() = 0;
    virtual void SetEngagementRating(int32_t rating) = 0;
    virtual int32_t GetEngagementRating() const = 0;
};

// A challenge the host is about to take on: it fills the description before adding it.
class PendingChallenge final : public IPendingChallenge
{
public:
    explicit PendingChallenge(Challenge* challenge);

    IChallenge* GetChallenge() const override;
    IValue* GetDescriptionObject() override { return &m_description; }
    void SetEngagementRating(int32_t rating) override { m_engagementRating = rating; }
    int32_t GetEngagementRating() const override { return m_engagementRating; }
    Challenge* GetDefinition() const { return m_challenge.Get(); }

private:
    StrongPtr<Challenge> m_challenge;
    JsonValue m_description;
    int32_t m_engagementRating = 0;
};

enum CHALLENGELIST : int32_t
{
    CHALLENGELIST_ACTIVE = 0,
    CHALLENGELIST_COMPLETED = 1,
};

class ChallengeList final : public Listenable<IChallengeListListener>
{
public:
    ChallengeList(Client* owner, User* user, int32_t kind);
    ~ChallengeList() override;

    virtual User* GetUser() const;
    virtual int32_t GetChallengeInstanceCount() const { return static_cast<int32_t>(m_ordered.size()); }
    // Instances add a reference for the caller; null for an unknown position or hash.
    virtual ChallengeInstance* GetChallengeInstance(int32_t index) const;
    virtual ChallengeInstance* GetChallengeInstance(uint32_t hash) const;
    virtual void ApplyState(IValue* list);
    virtual void Update() {}
    virtual void CheckSponsors();

    // ApplyState, leaving alone the entries the user challenges have already removed in this pass
    // (inside an open batch their removal is not applied yet).
    void ApplyStateExcept(IValue* list, const std::set<uint32_t>& alreadyDropped);
    // Every instance released; the listeners are told.
    void Clear();
    void NotifyChanged();
    int32_t GetKind() const { return m_kind; }
    ChallengeInstance* FindInstance(uint32_t hash) const;

private:
    Client* m_owner;
    StrongPtr<User> m_user;
    int32_t m_kind;
    std::vector<StrongPtr<ChallengeInstance>> m_ordered;
    std::map<uint32_t, StrongPtr<ChallengeInstance>> m_byHash;
};

class UserChallenges final : public Listenable<IUserChallengesListener>
{
public:
    // The completed list holds at most this many before the user must clear one.
    static constexpr int32_t c_maxCompleted = 16;

    UserChallenges(Client* owner, User* user);
    ~UserChallenges() override;

    virtual User* GetUser() const;
    virtual ChallengeList* GetActiveChallenges() const;
    virtual ChallengeList* GetCompletedChallenges() const;
    virtual IPendingChallenge* PrepareChallengeForAdd(IChallenge* challenge);
    // Between the user's BeginTransaction and EndTransaction. The new instance (a reference added)
    // or null.
    virtual ChallengeInstance* AddChallenge(IPendingChallenge* pending);
    virtual void RemoveActiveChallenge(ChallengeInstance* instance);
    virtual void CompleteActiveChallenge(ChallengeInstance* instance);
    virtual void RemoveCompletedChallenge(ChallengeInstance* instance);
    virtual CloudObject* GetMetaDataObject() const;
    // The working data's "challenges".
    virtual void ApplyState(IValue* challenges);
    virtual void Update() {}
    virtual void CheckSponsors();

    // The active instances' progress changes for the synchronisation, in one batch, or null.
    StrongPtr<TransactionBatch> CollectProgressTransactions();
    // The log's file now holds what CollectProgressTransactions took: the objects' files may forget it.
    void CommitProgressTakes();
    void Reset();
    void Clear();
    // The reply's report of a reward given for a completed challenge.
    void NotifyRewardGiven(uint32_t challengeHash, const char* rewardId);
    // Entries whose definition is neither active nor retired leave the data; their hashes.
    std::set<uint32_t> DropUnknownEntries(IValue* challenges);

private:
    void Record(ChallengeInstance* instance, const char* op);

    Client* m_owner;
    StrongPtr<User> m_user;
    StrongPtr<ChallengeList> m_active;
    StrongPtr<ChallengeList> m_completed;
    std::vector<StrongPtr<PendingChallenge>> m_prepared;
    std::map<uint32_t, StrongPtr<PendingChallenge>> m_added;
    StrongPtr<CloudObject> m_meta;
};

} // namespace Aerie
