#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Plinth
{
class ICloudObject;
class SmartConstValue;
} // namespace Plinth

class GameServices;

// One entry of the daily-event ladder: an event run with its goal attribute and three score goals,
// or a reward entry (a weapon, the armour or another prize) standing between two events.
struct DailyEvent
{
    bool locked = true;
    std::string key;
    std::string name;
    std::string attr;
    std::string displayName;
    std::string desc;
    std::string promoLogo;
    int32_t bestScore = 0;
    int32_t bronzeGoal = 0;
    int32_t silverGoal = 0;
    int32_t goldGoal = 0;
    int32_t forceWeapon = -1;
    int32_t collectibleCount = 0;
    bool collectibleFound = false;
    bool tracksBombs = false;
    std::string reward;

    bool IsRewardEntry() const { return !reward.empty(); }
    // The weapon a reward entry gives ("smg", "rocketlauncher" ...), "" for any other entry.
    std::string GetWeaponId() const;
};

struct NotificationParams
{
    int32_t hours = 0;
    int32_t gems = 0;
};

// The ladder of daily events: built from the online settings' "events230" definitions and the
// player's progress in the cloud object "events", it unlocks each event when the one before it
// reached bronze, records best scores and medals, and holds the current event's definition. Main
// thread only.
class DailyEventManager
{
public:
    // While the highest unlocked ladder index is below this the player is in the tutorial.
    static constexpr int32_t TutorialEndLevel = 4;
    // The film tie-in's event as our settings name it: its badge and the hero's torso key on it.
    static constexpr const char* TIE_IN_EVENT_NAME = "Wraith Warden";

    struct MedalRecord
    {
        int32_t bronze = 0;
        int32_t silver = 0;
        int32_t gold = 0;
        int32_t max = 0;
    };

    DailyEventManager() = default;

    static std::string GetKey(const char* name);
    static const char* GetWeekDayString(int day);

    void UpdateEventData(bool force);
    void OnGameLoad();
    void SetCurrentEvent(const char* key);
    DailyEvent* GetCurrentEvent() { return FindEvent(m_currentKey.c_str()); }
    DailyEvent* FindEvent(const char* key, int* index = nullptr);
    int GetCurrentEventIndex();
    std::string GetCurrentEventNameKey() const { return GetKey(m_currentName.c_str()); }
    int GetHighestUnlockedLevel() const;
    DailyEvent* GetHighestUnlockedLevelPtr();

    void ProcessScore(int score);
    void UpdateRewards();
    void SaveEventProgress(DailyEvent& entry, bool force);
    void DebugForceSaveEvent(DailyEvent& entry);
    void SaveMedalData();

    bool IsWeaponUnlocked(const char* weaponId);
    DailyEvent* GetArmourEvent() { return FindEvent("perkArmour"); }
    bool HasArmour();

    int GetNumCoglings() const;
    void ResetAllCoglings();
    void CollectAllCoglingsButOne();

    void SetTimeShift(int seconds) { m_timeShift = seconds; }
    int GetTimeShift() const { return m_timeShift; }
    int GetTimeRemaining() const;
    // The events' clock: the service's time moved by the time shift, as the remaining time counts.
    int64_t GetShiftedTime() const { return ServerTime() + m_timeShift; }
    // "HH:MM:SS" of a time left, 0 for one already past.
    static std::string FormatTimeRemaining(int64_t seconds);
    void ToggleTestLevel() { UpdateEventData(false); }
    void DebugUnlockEvent(int index);
    void DebugLockEvent(int index);

    // The retention table from the settings' "notifications" ("1", "2" ... until a delay of 0).
    void ReadNotificationParams();
    // Grants the gems of the longest retention delay the player stayed away for. An away time
    // reported before the table is read is held (the longest) until it is.
    void ProcessTimeDelta(int seconds);
    const std::vector<NotificationParams>& GetNotificationParams() const { return m_notificationParams; }
    int32_t GetPendingRetentionGems() const { return m_pendingRetentionGems; }
    void ClearPendingRetentionGems() { m_pendingRetentionGems = 0; }
    // Forgets an away time held for the table, for tests.
    static void ResetPendingTimeDelta();

    // Schedules the call-back notifications, one per retention entry, when the game goes to the
    // background (after the game has cancelled the pending ones).
    void ScheduleLocalNotification();
    // Where the notification texts are translated; without it they show as missing keys.
    void SetGameServices(GameServices* services) { m_services = services; }

    // Every frame on the main menu.
    void Update() { UpdateEventList(); }
    // The event screens' data sources: the ladder list "EventData" (rebuilt when dirty), the
    // current event's panel "DailyEvent" for an event run or the classic run, the panel's layout for
    // the player's leaderboard position, and the remaining time.
    void UpdateEventList();
    void RefreshDataSource();
    void RefreshDataSourceClassic();
    static void UpdatePlayerPosition(int position);
    void UpdateTimeRemainingDisplayString();
    // The badge of an event by its name, and the image of an entry's score unit (a found entry).
    static std::string GetBadgeIconForEvent(const std::string& name);
    static std::string GetEventIcon(const DailyEvent* entry);

    // The medal a score earns against the current event's goals (the boards' rule): 0 none,
    // 1 bronze, 2 silver, 3 gold; none at all while the gold goal is 0.
    int MedalForScore(int64_t score) const;

    const std::vector<DailyEvent>& GetEvents() const { return m_events; }
    std::vector<DailyEvent>& Events() { return m_events; }
    const std::string& GetCurrentKey() const { return m_currentKey; }
    const std::string& GetCurrentName() const { return m_currentName; }
    const std::string& GetCurrentAttr() const { return m_currentAttr; }
    const std::string& GetLeaderboard() const { return m_leaderboard; }
    const std::string& GetGCLeaderboard() const { return m_gcLeaderboard; }
    const std::string& GetMedalSprite() const { return m_medalSprite; }
    const std::string& GetEventIcon() const { return m_eventIcon; }
    const std::string& GetForceCharacter() const { return m_forceCharacter; }
    // Medal 0 bronze, 1 silver, 2 gold.
    int32_t GetGoal(int medal) const { return m_goals[medal]; }
    int32_t GetMedalGems(int medal) const { return m_medalGems[medal]; }
    int32_t GetMedalCoins(int medal) const { return m_medalCoins[medal]; }
    const std::string& GetMedalSpecial(int medal) const { return m_medalSpecials[medal]; }
    bool IsListDirty() const { return m_listDirty; }
    void SetListDirty() { m_listDirty = true; }
    std::map<std::string, MedalRecord>& Medals() { return m_medals; }

private:
    void ReadCurrentEvent(const Plinth::SmartConstValue& definition);
    int64_t ServerTime() const;
    std::string Translate(const char* key) const;
    void SetTutorialTokens() const;

    int32_t m_timeShift = 0;
    int32_t m_eventEndTime = 0;
    std::string m_currentKey;
    std::string m_currentName;
    std::string m_currentAttr;
    std::string m_leaderboard;
    std::string m_gcLeaderboard;
    std::string m_medalSprite;
    std::string m_eventIcon;
    std::string m_forceCharacter;
    int32_t m_goals[3] = {0, 0, 0};
    int32_t m_medalGems[3] = {0, 0, 0};
    int32_t m_medalCoins[3] = {0, 0, 0};
    std::string m_medalSpecials[3];
    bool m_listDirty = true;
    bool m_refreshMenuPages = false;
    std::map<std::string, MedalRecord> m_medals;
    std::vector<DailyEvent> m_events;
    int32_t m_pendingRetentionGems = 0;
    std::vector<NotificationParams> m_notificationParams;
    bool m_loggedNoLadder = false;
    GameServices* m_services = nullptr;
};
