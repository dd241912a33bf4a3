#pragma once

// The game network's achievements: the service keeps each user's progress in memory, reports what
// changed as completion percentages a second after the last change (61 seconds after the first at
// the latest), and merges in once what the network already holds of the player.

#include "engine/services/providers/gamecenter/provider_gamecenter.h"
#include "engine/services/service_interfaces.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
class AchievementService_GameCenter;

class Achievement_GameCenter : public IAchievement
{
public:
    Achievement_GameCenter(std::string id, std::string providerId, std::string name, int maxProgress, bool visible)
        : m_id(std::move(id)), m_providerId(std::move(providerId)), m_name(std::move(name)),
          m_maxProgress(maxProgress), m_visible(visible)
    {
    }
    const char* GetName() const override { return m_name.c_str(); }
    const char* GetID() const override { return m_id.c_str(); }
    const char* GetProviderID() const override { return m_providerId.c_str(); }
    SmartConstValue GetMetaData() const override { return SmartConstValue(); }
    int GetMaxProgress() const override { return m_maxProgress; }
    bool IsVisible() const override { return m_visible; }

private:
    std::string m_id;
    std::string m_providerId;
    std::string m_name;
    int m_maxProgress;
    bool m_visible;
};

// One user's progress, by engine id.
class UserAchievements_GameCenter
{
public:
    UserAchievements_GameCenter(User* user, const AchievementService_GameCenter* service)
        : m_user(user), m_service(service)
    {
    }
    User* GetUser() const { return m_user; }
    // False, with 0, for an id that has no progress (or none).
    bool GetProgress(const char* id, int& progress) const;
    // Raises the progress by a delta of 0 or more, kept within 0 and the maximum, and answers it; a
    // negative delta, or an id without a definition, changes nothing.
    int AddProgress(const char* id, int delta);

private:
    User* m_user;
    const AchievementService_GameCenter* m_service;
    // Looked up by the texts game code passes, without making a string of them.
    std::map<std::string, int, std::less<>> m_progress;
};

class AchievementService_GameCenter : public IAchievementService
{
public:
    using Clock = uint64_t (*)();

    AchievementService_GameCenter();
    ~AchievementService_GameCenter() override;

    // False without the service's element; reads the definitions up to the first "range" below 1.
    bool Initialise() override;
    void Update() override;
    const AsciiString& GetProviderName() const override { return GameCenter::ProviderName(); }
    const AsciiString& ServiceName() const override { return GetServiceName(); }

    void Sync(User*) override {}
    void IncreaseProgress(User* user, const char* id, int amount) override;
    void SetProgress(User* user, const char* id, int value) override;
    void Unlock(User* user, const char* id, bool) override;
    bool IsMaster() const override { return m_master; }
    int GetAchievementCount() const override { return static_cast<int>(m_definitions.size()); }
    bool GetAchievementProgress(User* user, const char* id, int& progress) const override;
    IAchievement* GetAchievement(int index) const override;
    IAchievement* GetAchievement(const char* id) const override;
    float GetPercentageComplete(User* user, const char* id) const override;
    void AddAchievementUsersDataChangeCallback(const UserDataChangedCallback&) override {}
    void CallUnlockedDelegate(const char* id) override;

    // Seconds since the epoch; the system clock unless a test sets one.
    void SetClock(Clock clock) { m_clock = clock; }
    // What is waiting to be reported: for tests and benchmarks.
    size_t GetPendingCount() const { return m_pending.size(); }

private:
    struct ReportJob;

    UserAchievements_GameCenter* RecordOf(User* user);
    void MarkPending(const char* id, UserAchievements_GameCenter* record);
    // On the main thread, with what the network reported.
    void Merge(const std::vector<std::pair<std::string, double>>& reported);

    uint64_t m_nextReportTime = 0;
    uint64_t m_reportDeadline = 0;
    uint64_t m_nextRequestTime = 0;
    bool m_master = false;
    bool m_requested = false;
    std::vector<std::unique_ptr<Achievement_GameCenter>> m_definitions;
    std::map<User*, std::unique_ptr<UserAchievements_GameCenter>> m_records;
    std::map<std::string, Achievement_GameCenter*, std::less<>> m_byId;
    std::map<std::string, UserAchievements_GameCenter*> m_pending;
    Clock m_clock;
    // What is handed to the network's thread to report, so that a report allocates nothing on the
    // main thread.
    std::unique_ptr<ReportJob> m_job;
    GameCenter::Lifetime m_lifetime;
};
} // namespace Plinth
