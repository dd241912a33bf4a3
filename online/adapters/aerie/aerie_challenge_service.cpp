/*
 * Presents the client's challenge system as the engine's challenge service. A lookup asks the
 * system for a record, and Wrap or GetUserChallenges turns it into a view that is made once per
 * record and kept in a map, so asking again gives the same pointer. Initialise registers the
 * listener that passes the client's events on to m_callbacks, and the destructor takes it out
 * again. While System gives null, the count is 0 and lookups give null.
 */
#include "online/adapters/aerie/aerie_challenge_service.h"

#include "engine/services/user.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/client/client.h"
#include "online/client/user/user.h"

namespace Plinth
{
// Reference-counted, so a holder other than the service may keep it alive; both events therefore
// check m_service before using it.
class AerieChallengeService::Listener : public Aerie::IChallengeListener
{
public:
    explicit Listener(AerieChallengeService* service) : m_service(service) {}
    void OnChallengesChanged(Aerie::ChallengeSystem*) override
    {
        if (m_service != nullptr)
            m_service->m_callbacks.TellChanged();
    }
    void OnUserDataChanged(Aerie::ChallengeSystem*, Aerie::IUser* user, int32_t source) override
    {
        if (m_service != nullptr)
            m_service->m_callbacks.TellUserDataChanged(*m_service->m_provider, user, source);
    }
    void Detach() { m_service = nullptr; }

private:
    AerieChallengeService* m_service;
};

AerieChallengeService::AerieChallengeService(Provider_Aerie* provider)
    : m_provider(provider), m_listener(new Listener(this))
{
}

AerieChallengeService::~AerieChallengeService()
{
    // Cut the link first: with no client the listener cannot be removed, and a holder that keeps
    // it must find a null service.
    m_listener->Detach();
    if (Aerie::ChallengeSystem* system = System())
        system->RemoveListener(m_listener.Get());
}

const AsciiString& AerieChallengeService::GetProviderName() const
{
    return AerieProviderName();
}

Aerie::ChallengeSystem* AerieChallengeService::System() const
{
    Aerie::Client* client = m_provider->GetClient();
    return client != nullptr ? client->GetChallengeSystem() : nullptr;
}

bool AerieChallengeService::Initialise()
{
    if (!IChallengeService::Initialise())
        return false;
    Aerie::ChallengeSystem* system = System();
    if (system == nullptr)
        return false;
    system->AddListener(m_listener.Get());
    return true;
}

IChallenge* AerieChallengeService::Wrap(Aerie::IChallenge* challenge) const
{
    // Takes over the caller's pointer, so the callers have nothing to release on either path.
    const Aerie::StrongPtr<Aerie::IChallenge> held = Aerie::StrongPtr<Aerie::IChallenge>::Adopt(challenge);
    if (held.Get() == nullptr)
        return nullptr;
    // The [] files an empty entry for a new record, which is filled below. The view holds the
    // record, so its address cannot pass to another record while it is a key.
    std::unique_ptr<AerieChallenge>& view = m_challenges[held.Get()];
    if (view == nullptr)
        view = std::make_unique<AerieChallenge>(held);
    return view.get();
}

int AerieChallengeService::GetChallengeCount() const
{
    Aerie::ChallengeSystem* system = System();
    return system != nullptr ? system->GetChallengeCount() : 0;
}

IChallenge* AerieChallengeService::GetChallenge(int index) const
{
    Aerie::ChallengeSystem* system = System();
    return system != nullptr ? Wrap(system->GetChallenge(index)) : nullptr;
}

IChallenge* AerieChallengeService::GetChallenge(const char* name) const
{
    Aerie::ChallengeSystem* system = System();
    return system != nullptr && name != nullptr ? Wrap(system->GetChallenge(name)) : nullptr;
}

IUserChallenges* AerieChallengeService::GetUserChallenges(User* user) const
{
    Aerie::ChallengeSystem* system = System();
    const Aerie::StrongPtr<Aerie::User> aerieUser = m_provider->AerieUserOf(user);
    if (system == nullptr || aerieUser.Get() == nullptr)
        return nullptr;
    const Aerie::StrongPtr<Aerie::UserChallenges> challenges =
        Aerie::StrongPtr<Aerie::UserChallenges>::Adopt(system->GetUserChallenges(aerieUser.Get()));
    if (challenges.Get() == nullptr)
        return nullptr;
    std::unique_ptr<AerieUserChallenges>& view = m_users[challenges.Get()];
    if (view == nullptr)
        view = std::make_unique<AerieUserChallenges>(challenges);
    return view.get();
}
} // namespace Plinth
