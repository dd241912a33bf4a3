#pragma once

// The challenges of the online client's static data (those not retired, though an id finds a
// retired one too) and each user's challenges; its listeners hear a new set of challenges and a
// user's synchronised change. The views live as long as the service. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/challenge_interfaces.h"
#include "engine/services/service_interfaces.h"
#include "online/adapters/aerie/aerie_change_callbacks.h"
#include "online/client/core/ref_counted.h"
#include "online/client/state/challenges.h"

namespace Plinth
{
class Provider_Aerie;

class AerieChallenge : public IChallenge
{
public:
    explicit AerieChallenge(Aerie::StrongPtr<Aerie::IChallenge> challenge) : m_challenge(std::move(challenge))
    {
    }

private:
    Aerie::StrongPtr<Aerie::IChallenge> m_challenge;
};

class AerieUserChallenges : public IUserChallenges
{
public:
    explicit AerieUserChallenges(Aerie::StrongPtr<Aerie::UserChallenges> challenges)
        : m_challenges(std::move(challenges))
    {
    }

private:
    Aerie::StrongPtr<Aerie::UserChallenges> m_challenges;
};

class AerieChallengeService : public IChallengeService
{
public:
    explicit AerieChallengeService(Provider_Aerie* provider);
    ~AerieChallengeService() override;
    AerieChallengeService(const AerieChallengeService&) = delete;
    AerieChallengeService& operator=(const AerieChallengeService&) = delete;

    const AsciiString& GetProviderName() const override;
    bool Initialise() override;
    void AddChallengesChangedCallback(const Delegate0<void>& callback) override
    {
        m_callbacks.AddChanged(callback);
    }
    void AddChallengesUserDataChangedCallback(const UserDataChangedCallback& callback) override
    {
        m_callbacks.AddUserDataChanged(callback);
    }
    void RemoveChallengesChangedCallback(const Delegate0<void>& callback) override
    {
        m_callbacks.RemoveChanged(callback);
    }
    void RemoveChallengesUserDataChangedCallback(const UserDataChangedCallback& callback) override
    {
        m_callbacks.RemoveUserDataChanged(callback);
    }

    int GetChallengeCount() const override;
    IChallenge* GetChallenge(int index) const override;
    IChallenge* GetChallenge(const char* name) const override;
    // Null without the user's online account.
    IUserChallenges* GetUserChallenges(User* user) const override;

private:
    class Listener;
    Aerie::ChallengeSystem* System() const;
    IChallenge* Wrap(Aerie::IChallenge* challenge) const;

    Provider_Aerie* m_provider;
    Aerie::StrongPtr<Listener> m_listener;
    mutable std::map<Aerie::IChallenge*, std::unique_ptr<AerieChallenge>> m_challenges;
    mutable std::map<Aerie::UserChallenges*, std::unique_ptr<AerieUserChallenges>> m_users;
    AerieChangeCallbacks m_callbacks;
};
} // namespace Plinth
