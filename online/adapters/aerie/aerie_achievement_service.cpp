/*
 * Presents the Aerie client's achievement system as the engine's achievement service. The system
 * is fetched from the provider's client on each call, so while there is none, queries answer zero,
 * null or false and changes do nothing. Definitions are handed out as views cached by id, while
 * progress goes through the achievements object of the Aerie user that matches the engine's user.
 * News flows the other way: a listener added during initialisation forwards the system's events to
 * the service's callbacks until the destructor detaches it.
 */
#include "online/adapters/aerie/aerie_achievement_service.h"

#include <algorithm>
#include <cstring>

#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/adapters/aerie_value.h"
#include "online/client/client.h"
#include "online/client/state/user_state.h"
#include "online/client/user/user.h"

#include <tinyxml.h>

namespace Plinth
{
SmartConstValue AerieAchievement::GetMetaData() const
{
    // Each call makes a new wrapper, which the returned smart value takes over.
    return SmartConstValue(new AerieValue(m_achievement->GetMetaData()));
}

// Stands between the system and the service so that the two can end at different times: once
// detached, it ignores any event that still arrives.
class AerieAchievementService::Listener : public Aerie::IAchievementListener
{
public:
    explicit Listener(AerieAchievementService* service) : m_service(service) {}
    void OnAchievementsChanged(Aerie::AchievementSystem*) override
    {
        if (m_service != nullptr)
            m_service->m_callbacks.TellChanged();
    }
    void OnUserDataChanged(Aerie::AchievementSystem*, Aerie::IUser* user, int32_t source) override
    {
        if (m_service != nullptr)
            m_service->m_callbacks.TellUserDataChanged(*m_service->m_provider, user, source);
    }
    void Detach() { m_service = nullptr; }

private:
    AerieAchievementService* m_service;
};

// The listener only stores the pointer here; no event can reach the half-built service, as
// registration waits for Initialise.
AerieAchievementService::AerieAchievementService(Provider_Aerie* provider)
    : m_provider(provider), m_listener(new Listener(this))
{
}

AerieAchievementService::~AerieAchievementService()
{
    // Detaching comes first and needs no client. If the system is already gone, or something else
    // still holds the listener, it can no longer call into the destroyed service.
    m_listener->Detach();
    if (Aerie::AchievementSystem* system = System())
        system->RemoveListener(m_listener.Get());
}

const AsciiString& AerieAchievementService::GetProviderName() const
{
    return AerieProviderName();
}

Aerie::AchievementSystem* AerieAchievementService::System() const
{
    Aerie::Client* client = m_provider->GetClient();
    return client != nullptr ? client->GetAchievementSystem() : nullptr;
}

bool AerieAchievementService::Initialise()
{
    if (!IAchievementService::Initialise())
        return false;
    Aerie::AchievementSystem* system = System();
    if (system == nullptr)
        return false;
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    const TiXmlElement* element =
        configuration != nullptr
            ? configuration->GetServiceConfig(GetProviderName()._GetPtr(), ServiceName()._GetPtr())
            : nullptr;
    const char* master = element != nullptr ? element->Attribute("master") : nullptr;
    // Only the exact text "true" counts: "True", "1", a missing attribute or a missing
    // configuration all leave it false.
    m_master = master != nullptr && std::strcmp(master, "true") == 0;
    system->AddListener(m_listener.Get());
    return true;
}

// Gives an empty pointer when either the system or the matching Aerie user is missing, so callers
// need a single check for both.
Aerie::StrongPtr<Aerie::UserAchievements> AerieAchievementService::AchievementsOf(User* user) const
{
    Aerie::AchievementSystem* system = System();
    const Aerie::StrongPtr<Aerie::User> aerieUser = m_provider->AerieUserOf(user);
    if (system == nullptr || aerieUser.Get() == nullptr)
        return {};
    return Aerie::StrongPtr<Aerie::UserAchievements>::Adopt(system->GetUserAchievements(aerieUser.Get()));
}

IAchievement* AerieAchievementService::Wrap(Aerie::IAchievement* achievement) const
{
    // The raw pointer goes straight into a strong one, so neither the null return nor the already
    // cached case has to release it.
    const Aerie::StrongPtr<Aerie::IAchievement> held =
        Aerie::StrongPtr<Aerie::IAchievement>::Adopt(achievement);
    if (held.Get() == nullptr)
        return nullptr;
    // The lookup inserts an empty entry for a new id, which is then filled, so even the const
    // getters change the map. Later calls for that id return the same view, which the service owns
    // and callers must not delete.
    std::unique_ptr<AerieAchievement>& view = m_achievements[held->GetId()];
    if (view == nullptr)
        view = std::make_unique<AerieAchievement>(held);
    return view.get();
}

int AerieAchievementService::GetAchievementCount() const
{
    Aerie::AchievementSystem* system = System();
    return system != nullptr ? system->GetAchievementCount() : 0;
}

IAchievement* AerieAchievementService::GetAchievement(int index) const
{
    Aerie::AchievementSystem* system = System();
    return system != nullptr ? Wrap(system->GetAchievement(index)) : nullptr;
}

IAchievement* AerieAchievementService::GetAchievement(const char* id) const
{
    Aerie::AchievementSystem* system = System();
    return system != nullptr && id != nullptr ? Wrap(system->GetAchievement(id)) : nullptr;
}

bool AerieAchievementService::GetAchievementProgress(User* user, const char* id, int& progress) const
{
    const Aerie::StrongPtr<Aerie::UserAchievements> achievements = AchievementsOf(user);
    // Looking up the achievement also turns away a null or unknown id before it reaches the user's
    // data. On false, the caller's progress is left untouched.
    if (achievements.Get() == nullptr || GetAchievement(id) == nullptr)
        return false;
    progress = achievements->GetProgress(id);
    return true;
}

float AerieAchievementService::GetPercentageComplete(User* user, const char* id) const
{
    const IAchievement* achievement = GetAchievement(id);
    int progress = 0;
    // The maximum is checked first because it is the divisor and the clamp's upper bound, which
    // must not lie below 0.
    if (achievement == nullptr || achievement->GetMaxProgress() <= 0 ||
        !GetAchievementProgress(user, id, progress))
        return 0.0f;
    // With a maximum of 4, a progress of 3 gives 75, while 9 is clamped to 4 and gives 100.
    return 100.0f * static_cast<float>(std::clamp(progress, 0, achievement->GetMaxProgress())) /
           static_cast<float>(achievement->GetMaxProgress());
}

void AerieAchievementService::IncreaseProgress(User* user, const char* id, int amount)
{
    const Aerie::StrongPtr<Aerie::UserAchievements> achievements = AchievementsOf(user);
    // The amount is passed on unclamped, and the unlocked delegate is not called from here, nor
    // from SetProgress.
    if (achievements.Get() != nullptr && GetAchievement(id) != nullptr)
        achievements->AddProgress(id, amount);
}

void AerieAchievementService::SetProgress(User* user, const char* id, int progress)
{
    const Aerie::StrongPtr<Aerie::UserAchievements> achievements = AchievementsOf(user);
    if (achievements.Get() != nullptr && GetAchievement(id) != nullptr)
        achievements->SetProgress(id, progress);
}

// Unlocking means raising the progress to the achievement's maximum; the last argument is ignored.
void AerieAchievementService::Unlock(User* user, const char* id, bool)
{
    const Aerie::StrongPtr<Aerie::UserAchievements> achievements = AchievementsOf(user);
    const IAchievement* achievement = GetAchievement(id);
    if (achievements.Get() == nullptr || achievement == nullptr)
        return;
    const int maximum = achievement->GetMaxProgress();
    // With a maximum of 10, a progress of 4 is raised to 10 and the delegate told. Once it reads
    // 10, another call ends here, so the unlock is not announced again.
    if (achievements->GetProgress(id) >= maximum)
        return;
    achievements->SetProgress(id, maximum);
    CallUnlockedDelegate(id);
}

void AerieAchievementService::CallUnlockedDelegate(const char* id)
{
    m_unlockedCallback(id);
}
} // namespace Plinth
