#pragma once

// The achievements of the online client's static data and each user's progress on them, kept in
// the user's synchronised state. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/service_interfaces.h"
#include "online/adapters/aerie/aerie_change_callbacks.h"
#include "online/client/core/ref_counted.h"
#include "online/client/state/static_data_systems.h"

namespace Plinth
{
class Provider_Aerie;

class AerieAchievement : public IAchievement
{
public:
    explicit AerieAchievement(Aerie::StrongPtr<Aerie::IAchievement> achievement)
        : m_achievement(std::move(achievement))
    {
    }
    const char* GetName() const override { return m_achievement->GetName(); }
    const char* GetID() const override { return m_achievement->GetId(); }
    const char* GetProviderID() const override { return m_achievement->GetId(); }
    SmartConstValue GetMetaData() const override;
    int GetMaxProgress() const override { return m_achievement->GetMaxProgress(); }
    bool IsVisible() const override { return m_achievement->IsVisible(); }

private:
    Aerie::StrongPtr<Aerie::IAchievement> m_achievement;
};

class AerieAchievementService : public IAchievementService
{
public:
    explicit AerieAchievementService(Provider_Aerie* provider);
    ~AerieAchievementService() override;
    AerieAchievementService(const AerieAchievementService&) = delete;
    AerieAchievementService& operator=(const AerieAchievementService&) = delete;

    const AsciiString& GetProviderName() const override;
    // Reads "master" of the service's element.
    bool Initialise() override;

    // Each does nothing without the user's online account.
    void IncreaseProgress(User* user, const char* id, int amount) override;
    void SetProgress(User* user, const char* id, int progress) override;
    // Takes the progress to the achievement's maximum; the unlocked callback hears it the first time.
    void Unlock(User* user, const char* id, bool show) override;
    void AddAchievementsChangedCallback(const Delegate0<void>& callback) override
    {
        m_callbacks.AddChanged(callback);
    }
    void AddAchievementsUserDataChangeCallback(const UserDataChangedCallback& callback) override
    {
        m_callbacks.AddUserDataChanged(callback);
    }
    void RemoveAchievementsChangedCallback(const Delegate0<void>& callback) override
    {
        m_callbacks.RemoveChanged(callback);
    }
    void RemoveAchievementsUserDataChangeCallback(const UserDataChangedCallback& callback) override
    {
        m_callbacks.RemoveUserDataChanged(callback);
    }

    bool IsMaster() const override { return m_master; }
    int GetAchievementCount() const override;
    bool GetAchievementProgress(User* user, const char* id, int& progress) const override;
    IAchievement* GetAchievement(int index) const override;
    IAchievement* GetAchievement(const char* id) const override;
    // 0 to 100.
    float GetPercentageComplete(User* user, const char* id) const override;
    void AddAchievementUsersDataChangeCallback(const UserDataChangedCallback& callback) override
    {
        m_callbacks.AddUserDataChanged(callback);
    }
    void CallUnlockedDelegate(const char* id) override;

private:
    class Listener;
    Aerie::AchievementSystem* System() const;
    // With a reference; null without the user's online account.
    Aerie::StrongPtr<Aerie::UserAchievements> AchievementsOf(User* user) const;
    IAchievement* Wrap(Aerie::IAchievement* achievement) const;

    Provider_Aerie* m_provider;
    bool m_master = false;
    Aerie::StrongPtr<Listener> m_listener;
    mutable std::map<std::string, std::unique_ptr<AerieAchievement>> m_achievements;
    AerieChangeCallbacks m_callbacks;
};
} // namespace Plinth
