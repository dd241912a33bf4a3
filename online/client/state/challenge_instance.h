#pragma once

// One challenge a player holds: a copy of its entry in the user's "challenges", its progress as a
// typed cloud object and its rewards and sponsors. A sponsor stays hidden until its images are on
// the device; the instance then confirms it to the service, and cancels it when its images cannot
// be used or its offer expired. A list keeps the same instance across synchronisations while the
// entry's hash and instance id stay, so the host's references and listeners survive them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"
#include "online/client/state/listener_set.h"

namespace Aerie
{

class Challenge;
class ChallengeInstance;
class Client;
class CloudObject;
class IChallenge;
class IReward;
class Reward;
class User;

class IChallengeInstanceListener : public RefCounted
{
public:
    virtual void OnInstanceUpdated(ChallengeInstance* instance);
    virtual void OnSponsorImageDownloaded(ChallengeInstance* instance, int32_t size, const char* path);
    virtual void OnSponsorAvailable(ChallengeInstance* instance);
    virtual void OnSponsorExpired(ChallengeInstance* instance, IReward* reward);
};

class ChallengeInstance final : public Listenable<IChallengeInstanceListener>
{
public:
    ChallengeInstance(Client* owner, User* user, Challenge* challenge, const IValue& description,
                      uint32_t hash);
    ~ChallengeInstance() override;

    virtual IChallenge* GetChallenge() const;
    virtual int32_t GetEngagementRating() const;
    virtual int32_t GetInstanceId() const;
    virtual uint32_t GetHash() const { return m_hash; }
    virtual bool IsPendingRemoval() const;
    virtual IValue* GetDescriptionObject();
    virtual CloudObject* GetProgressObject() const;
    virtual int32_t GetRewardCount() const { return static_cast<int32_t>(m_visible.size()); }
    // Rewards add a reference for the caller.
    virtual IReward* GetReward(int32_t index) const;
    virtual IReward* FindReward(const char* provider, const char* id) const;
    virtual void ApplyState(IValue* entry);

    void CheckSponsors();
    // The list dropped the instance: its progress file forgets the data.
    void CloseProgress();

    Challenge* GetDefinition() const { return m_challenge.Get(); }
    size_t GetHiddenSponsorCount() const { return m_hiddenSponsors.size(); }
    size_t GetRecordCount() const { return m_byId.size(); }

private:
    void ApplyRewardLists();
    void OnRecordImage(Reward* record, int32_t size, const char* path);
    void OnRecordReport(Reward* record, int32_t report);
    void CancelSponsor(Reward* record);
    void ExpireSponsor(Reward* record);
    void ConfirmSponsor(Reward* record);
    bool IsOwnUnconfirmedSponsor(Reward* record) const;
    void RecordSponsorOperation(Reward* record, const char* op);
    void DropRecords();

    Client* m_owner;
    StrongPtr<Challenge> m_challenge;
    WeakPtr<User> m_user;
    uint32_t m_hash;
    JsonValue m_state;
    StrongPtr<CloudObject> m_progress;
    std::vector<StrongPtr<Reward>> m_visible;
    std::map<std::string, StrongPtr<Reward>> m_byId;
    std::vector<StrongPtr<Reward>> m_hiddenSponsors;
};

} // namespace Aerie
