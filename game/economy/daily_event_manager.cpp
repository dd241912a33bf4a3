/*
 * Keeps a ladder of daily events in step with the online settings and the player's cloud progress,
 * and turns play into unlocks, medals, gems and call-back notifications. UpdateEventData rebuilds
 * m_events from the definitions, sorts it by key and lays the stored progress over it; the
 * lookups, scoring and debug methods then work on that vector. Scores go through ProcessScore to
 * SaveEventProgress and come back at the next rebuild. The current event is held as a key with
 * copied fields, so its key may be set before the settings arrive. Away times reported before the
 * retention table is read wait in a static, and screens learn of changes through m_listDirty and
 * RefreshDataSource.
 */
#include "game/economy/daily_event_manager.h"

#include "engine/core/file.h"
#include "engine/platform/platform_log.h"
#include "engine/services/cloud_object.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/ui/core/data_source.h"
#include "game/core/configuration.h"
#include "game/core/game_interfaces.h"
#include "game/core/singleton.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"
#include "game/economy/leaderboard_manager.h"
#include "game/economy/local_notifications.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
void DailyEventManagerLog(const std::string& line)
{
    Plinth::PlatformLog(("Daily events: " + line).c_str());
}

// Gives null when either the cloud service or the default user is absent, so each caller tests the
// result before it reads or writes progress.
Plinth::ICloudObject* UserObject(const char* name)
{
    auto* cloud =
        Plinth::ServiceManager::GetInstance()->GetService<Plinth::ICloudService>(static_cast<const char*>(nullptr));
    Plinth::User* user = Plinth::ServiceManager::GetDefaultUser();
    if (cloud == nullptr || user == nullptr)
        return nullptr;
    return cloud->GetUserObject(user, name);
}

// Null until the settings manager exists. Callers also check IsObject, since a non-null value need
// not be an object.
const Plinth::SmartConstValue* EventSettings()
{
    return Singleton<AerieSettingsManager>::Exists() ? Singleton<AerieSettingsManager>::instance->GetEventSettings()
                                                     : nullptr;
}

const Plinth::SmartConstValue* AllSettings()
{
    return Singleton<AerieSettingsManager>::Exists() ? Singleton<AerieSettingsManager>::instance->GetSettings()
                                                     : nullptr;
}

std::string StringMember(const Plinth::SmartConstValue& object, const char* name, const char* fallback)
{
    const Plinth::SmartConstValue member = object[name];
    return member.IsString() ? std::string(member.AsString(fallback)) : std::string(fallback);
}

// The fallback is returned again when the read fails, so nothing the failed read may have left in
// value gets out.
int32_t IntMember(const Plinth::SmartConstValue& object, const char* name, int32_t fallback)
{
    int value = fallback;
    return ReadSettingInt(object[name], value) ? value : fallback;
}

// A stored integer of any shape: numbers held at the int range's edges, anything else the fallback.
int32_t StoredInt(const Plinth::SmartConstValue& member, int32_t fallback)
{
    if (!member.IsNumber() || member.GetPtr() == nullptr)
        return fallback;
    const double number = member.GetPtr()->AsDouble(0.0);
    // NaN has to go before the clamp: it compares false with both limits, would pass through
    // unchanged, and converting it to an integer is undefined. After the clamp the cast is always
    // in range; a stored 3000000000 becomes 2147483647.
    if (std::isnan(number))
        return fallback;
    return static_cast<int32_t>(std::clamp<double>(number, INT_MIN, INT_MAX));
}

// An entry's progress field. The service keeps it nested under the entry's key; a store that holds
// only flat members keeps it under "key.field", the same path written as one name.
int32_t ProgressField(const Plinth::SmartConstValue& tree, const std::string& key, const char* field)
{
    // Progress that was never stored ends as 0 on either path, which callers read as locked, no
    // score and no collectible found.
    const Plinth::SmartConstValue entry = tree[key.c_str()];
    if (entry.IsObject())
        return StoredInt(entry[field], 0);
    return StoredInt(tree[(key + "." + field).c_str()], 0);
}

std::string FieldPath(const std::string& key, const char* field)
{
    return key + "." + field;
}

// The longest away time seen while the retention table was still empty.
int32_t s_pendingTimeDelta = 0;

bool IsCapital(char c)
{
    return c >= 'A' && c <= 'Z';
}
} // namespace

// Compares the whole reward name, so a prize that is not one of these four weapons gives an empty
// string just as an event run does.
std::string DailyEvent::GetWeaponId() const
{
    static const std::pair<const char*, const char*> c_weapons[] = {{"weapon_smg", "smg"},
                                                                    {"weapon_mrzappy", "mrzappy"},
                                                                    {"weapon_thepacifier", "pacifier"},
                                                                    {"weapon_rpg", "rocketlauncher"}};
    for (const auto& [rewardName, weapon] : c_weapons)
    {
        if (reward == rewardName)
            return weapon;
    }
    return std::string();
}

// Shortens a display name to a key made from its words. With fewer than three capitals each
// capital brings the letter after it: "Wraith Warden" gives "WrWa". With three or more only the
// capitals count, so "Run The Bank" gives "RTB". A lower-case letter after a space is added too:
// "Run to Win" gives "RutWi". A null name gives an empty key.
std::string DailyEventManager::GetKey(const char* name)
{
    if (name == nullptr)
        return std::string();
    int capitals = 0;
    for (const char* c = name; *c != '\0'; ++c)
        capitals += IsCapital(*c) ? 1 : 0;
    std::string key;
    bool takeNext = false;
    for (size_t i = 0; name[i] != '\0'; ++i)
    {
        const char c = name[i];
        if (IsCapital(c) || takeNext)
        {
            key += c;
            // The toggle turns on at a capital and off again at the letter it brought along, so
            // one extra letter is taken at most.
            if (capitals < 3)
                takeNext = !takeNext;
        }
        else
        {
            if (i > 0 && name[i - 1] == ' ')
                key += c;
            takeNext = false;
        }
    }
    // A name without capitals or spaces, such as "coins", collects nothing and serves as its own
    // key.
    return key.empty() ? std::string(name) : key;
}

const char* DailyEventManager::GetWeekDayString(int day)
{
    static const char* const c_days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // A shifted date can land anywhere: outside the week there is no name.
    return day >= 0 && day < 7 ? c_days[day] : "";
}

// Without a time service the clock reads 0, which UpdateEventData takes as the time not being
// known yet.
int64_t DailyEventManager::ServerTime() const
{
    const Plinth::ITimeService* time =
        Plinth::ServiceManager::GetInstance()->GetService<Plinth::ITimeService>(static_cast<const char*>(nullptr));
    return time != nullptr ? static_cast<int64_t>(time->GetTime()) : 0;
}

int DailyEventManager::GetTimeRemaining() const
{
    // Worked out in 64 bits and then held to the int range, so no combination of end time, clock
    // and shift wraps. The result goes negative once the end has passed.
    const int64_t remaining = static_cast<int64_t>(m_eventEndTime) - ServerTime() - m_timeShift;
    return static_cast<int>(std::clamp<int64_t>(remaining, INT_MIN, INT_MAX));
}

// Rebuilds the whole ladder, so pointers got earlier from FindEvent or GetHighestUnlockedLevelPtr
// must not be used afterwards. Unless forced, it leaves everything as it is while the server time
// reads 0. Progress held only in m_events is replaced by what the cloud object returns.
void DailyEventManager::UpdateEventData(bool force)
{
    if (!force && ServerTime() == 0)
        return;
    // Read before the ladder and whether or not there is one, so retention rewards do not depend
    // on event definitions being present.
    ReadNotificationParams();
    Plinth::ICloudObject* progress = UserObject("events");

    m_events.clear();
    const Plinth::SmartConstValue* definitions = EventSettings();
    if (definitions == nullptr || !definitions->IsObject())
    {
        // The flag is never cleared here, so the message appears once per manager however often
        // the rebuild runs.
        if (!m_loggedNoLadder)
            DailyEventManagerLog("the online settings hold no \"events230\" object; there is no ladder");
        m_loggedNoLadder = true;
    }
    else
    {
        const int count = definitions->GetMemberCount();
        for (int i = 0; i < count; ++i)
        {
            const Plinth::SmartConstValue definition = definitions->GetMemberAt(static_cast<unsigned>(i));
            const Plinth::SmartConstValue keyValue = definitions->GetMemberName(static_cast<unsigned>(i));
            if (!definition.IsObject() || !keyValue.IsString())
                continue;
            DailyEvent entry;
            entry.key = keyValue.AsString("");
            const Plinth::SmartConstValue reward = definition["reward"];
            if (reward.IsString() && reward.AsString("")[0] != '\0')
            {
                entry.reward = reward.AsString("");
                // A goal of 1 keeps a prize without a score from counting as beaten: with 0, the
                // test bestScore >= bronzeGoal below would hold at once and open the entry after a
                // prize that is still locked.
                entry.bronzeGoal = entry.silverGoal = entry.goldGoal = 1;
            }
            else if (definition["name"].IsString())
            {
                entry.name = StringMember(definition, "name", "");
                entry.attr = StringMember(definition, "attr", "");
                entry.displayName = StringMember(definition, "displayName", "");
                entry.desc = StringMember(definition, "desc", "");
                entry.promoLogo = StringMember(definition, "promoLogo", "");
                // A goal left out of the settings becomes 0 here, while the current event's copy
                // in m_goals falls back to 100, 200 and 1000. A bronze goal of 0 is met by a best
                // score of 0, so such an event opens the next one straight away.
                entry.bronzeGoal = IntMember(definition, "bronze", 0);
                entry.silverGoal = IntMember(definition, "silver", 0);
                entry.goldGoal = IntMember(definition, "gold", 0);
                entry.forceWeapon = IntMember(definition, "ForceWeapon", -1);
                entry.tracksBombs = IntMember(definition, "TrackMonster", -1) == 9;
            }
            else
                continue;
            m_events.push_back(std::move(entry));
        }
    }
    // The order of keys is the order of the ladder, and unlocking runs along it. Keys compare as
    // text, so "10" sorts before "2"; numbered keys need equal widths to keep their numeric order.
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const DailyEvent& a, const DailyEvent& b) { return a.key < b.key; });

    // Without the cloud object the entries keep their defaults, locked and with no score, and only
    // the first is opened below.
    if (progress != nullptr)
    {
        const Plinth::SmartConstValue tree = progress->GetValue();
        // Carries an unlock from one entry to the next, so it relies on the sort above. An event
        // with bronze 100 and best score 120 opens the prize after it; that prize, being open,
        // opens the event behind it; that event passes nothing on until it reaches its own bronze
        // goal.
        bool carry = false;
        for (DailyEvent& entry : m_events)
        {
            entry.locked = ProgressField(tree, entry.key, "l") == 0;
            // The carry only ever opens: an entry stored as unlocked stays so even if the one
            // before it no longer meets its goal, for instance after the settings raised it.
            if (carry)
                entry.locked = false;
            entry.bestScore = ProgressField(tree, entry.key, "hs");
            entry.collectibleFound = ProgressField(tree, entry.key, "b") != 0;
            carry = entry.bestScore >= entry.bronzeGoal || (!entry.locked && entry.IsRewardEntry());
        }
    }
    if (!m_events.empty())
    {
        // The first rung is open whatever the store says, so there is always an event to play.
        // Both this and SetTutorialTokens call front(), which needs a non-empty ladder.
        m_events.front().locked = false;
        SetTutorialTokens();
    }

    // Reads the current event again from the new settings. This also completes a SetCurrentEvent
    // call that came before its definition was there.
    if (definitions != nullptr && definitions->IsObject())
    {
        const Plinth::SmartConstValue current = (*definitions)[m_currentKey.c_str()];
        if (!m_currentKey.empty() && current.IsObject())
            ReadCurrentEvent(current);
    }
}

// Takes over everything the current event defines and then tells its users, whereas
// SetCurrentEvent copies only part of it. The fields must all be set before the refresh calls at
// the end.
void DailyEventManager::ReadCurrentEvent(const Plinth::SmartConstValue& definition)
{
    m_currentName = StringMember(definition, "name", "");
    m_currentAttr = StringMember(definition, "attr", "");
    m_goals[0] = IntMember(definition, "bronze", 100);
    m_goals[1] = IntMember(definition, "silver", 200);
    m_goals[2] = IntMember(definition, "gold", 1000);
    m_leaderboard = StringMember(definition, "leaderboard", "ExtraDailyEvent");
    m_gcLeaderboard = StringMember(definition, "GCLeaderboard", "");
    m_forceCharacter = StringMember(definition, "ForceCharacter", "");
    m_eventIcon = StringMember(definition, "eventIcon", "");
    m_medalSprite = StringMember(definition, "medalSprite", "medal_silver.png");
    // Both become image names: one that would leave its mount shows no image.
    if (!Plinth::IsMountRelativePath(m_eventIcon.c_str()))
        m_eventIcon.clear();
    if (!Plinth::IsMountRelativePath(m_medalSprite.c_str()))
        m_medalSprite.clear();

    // The medal rewards: the event's own, else the settings' common "event" ones, else the defaults.
    Plinth::SmartConstValue common;
    if (const Plinth::SmartConstValue* settings = AllSettings(); settings != nullptr && settings->IsObject())
        common = (*settings)["event"];
    static const char* const c_gems[3] = {"bronzeGems", "silverGems", "goldGems"};
    static const char* const c_coins[3] = {"bronzeCoins", "silverCoins", "goldCoins"};
    static const char* const c_specials[3] = {"bronzeSpecial", "silverSpecial", "goldSpecial"};
    static const int32_t c_defaultGems[3] = {0, 1, 3};
    static const int32_t c_defaultCoins[3] = {250, 0, 0};
    // Each medal's gems and coins are looked up in three steps. If the event has no "goldGems" but
    // the common object says 5, gold pays 5; if neither has it, gold pays the default 3. The
    // special prize has no common step and is empty when the event names none.
    for (int medal = 0; medal < 3; ++medal)
    {
        const int32_t commonGems = common.IsObject() ? IntMember(common, c_gems[medal], c_defaultGems[medal])
                                                     : c_defaultGems[medal];
        const int32_t commonCoins = common.IsObject() ? IntMember(common, c_coins[medal], c_defaultCoins[medal])
                                                      : c_defaultCoins[medal];
        m_medalGems[medal] = IntMember(definition, c_gems[medal], commonGems);
        m_medalCoins[medal] = IntMember(definition, c_coins[medal], commonCoins);
        m_medalSpecials[medal] = StringMember(definition, c_specials[medal], "");
    }

    RefreshDataSource();
    // The event board follows the event; the boards exist once the services are set up.
    if (Singleton<LeaderboardManager>::Exists())
        Singleton<LeaderboardManager>::instance->RefreshLeaderboards(false);

    // The event's numbers tune its runs; every variable first goes back to its default so that the
    // previous event leaves nothing behind.
    ConfigurationManager::ApplySettings(definition, true);
}

// Not forced, so loading before the server time is known keeps the ladder as it stands. The list
// is marked dirty either way.
void DailyEventManager::OnGameLoad()
{
    UpdateEventData(false);
    m_listDirty = true;
    RefreshDataSource();
}

void DailyEventManager::SetTutorialTokens() const
{
    // The tutorial's goals are the first two rungs'; a one-rung ladder has only the first to offer.
    const DailyEvent& first = m_events.front();
    const DailyEvent& second = m_events.size() > 1 ? m_events[1] : first;
    GetGameScreens().SetTutorialToken("[TUT_DIST_GOAL]", std::to_string(first.bronzeGoal));
    GetGameScreens().SetTutorialToken("[TUT_COIN_GOAL]", std::to_string(second.bronzeGoal));
}

// The key is kept even when its definition cannot be found, and UpdateEventData picks it up later;
// until then the other fields still describe the previous event. Leaderboards, medal sprite, medal
// rewards and the applied configuration are not touched here but in ReadCurrentEvent. A null key
// clears the current one.
void DailyEventManager::SetCurrentEvent(const char* key)
{
    m_currentKey = key != nullptr ? key : "";
    const Plinth::SmartConstValue* definitions = EventSettings();
    if (definitions == nullptr || !definitions->IsObject() || m_currentKey.empty())
        return;
    const Plinth::SmartConstValue definition = (*definitions)[m_currentKey.c_str()];
    if (!definition.IsObject())
        return;
    m_currentName = StringMember(definition, "name", "");
    m_currentAttr = StringMember(definition, "attr", "");
    m_forceCharacter = StringMember(definition, "ForceCharacter", "");
    m_eventIcon = StringMember(definition, "eventIcon", "");
    if (!Plinth::IsMountRelativePath(m_eventIcon.c_str()))
        m_eventIcon.clear();
    m_goals[0] = IntMember(definition, "bronze", 100);
    m_goals[1] = IntMember(definition, "silver", 200);
    m_goals[2] = IntMember(definition, "gold", 1000);
    RefreshDataSource();
}

// The pointer leads into m_events and lasts only until the vector is rebuilt. On a miss index is
// not written, so callers preset it, as GetCurrentEventIndex does with -1.
DailyEvent* DailyEventManager::FindEvent(const char* key, int* index)
{
    if (key == nullptr)
        return nullptr;
    for (size_t i = 0; i < m_events.size(); ++i)
    {
        if (m_events[i].key == key)
        {
            if (index != nullptr)
                *index = static_cast<int>(i);
            return &m_events[i];
        }
    }
    return nullptr;
}

int DailyEventManager::GetCurrentEventIndex()
{
    int index = -1;
    FindEvent(m_currentKey.c_str(), &index);
    return index;
}

// Searches from the top, so locked gaps below do not matter. 0 can mean the first rung or a ladder
// with nothing open; GetHighestUnlockedLevelPtr tells the two apart by returning null.
int DailyEventManager::GetHighestUnlockedLevel() const
{
    for (size_t i = m_events.size(); i-- > 0;)
    {
        if (!m_events[i].locked)
            return static_cast<int>(i);
    }
    return 0;
}

DailyEvent* DailyEventManager::GetHighestUnlockedLevelPtr()
{
    for (size_t i = m_events.size(); i-- > 0;)
    {
        if (!m_events[i].locked)
            return &m_events[i];
    }
    return nullptr;
}

// Records a run's score for the current event and does nothing if that event is not on the ladder.
// Unlocking happens only with a new best score: with bronze 100, going from 80 to 120 opens the
// next entry, while a later 110 changes nothing.
void DailyEventManager::ProcessScore(int score)
{
    int index = -1;
    if (FindEvent(m_currentKey.c_str(), &index) == nullptr)
        return;
    const size_t at = static_cast<size_t>(index);
    if (score > m_events[at].bestScore)
    {
        m_events[at].bestScore = score;
        if (at + 1 < m_events.size() && score >= m_events[at].bronzeGoal && m_events[at + 1].locked)
        {
            m_events[at + 1].locked = false;
            // A prize passes straight on to the event after it; the stored scores bring that back at
            // the next rebuild.
            if (m_events[at + 1].IsRewardEntry() && at + 2 < m_events.size())
                m_events[at + 2].locked = false;
            SaveEventProgress(m_events[at + 1], false);
        }
        m_listDirty = true;
    }
    // Runs even when the score is no improvement, so an earlier best that did not reach the cloud
    // object gets another chance to be written.
    SaveEventProgress(m_events[at], false);
}

// Grants the best medal reached by the current attribute's value. Goals are tested from gold down,
// and one of 0 or below is skipped, so that it cannot be met by a value of 0.
void DailyEventManager::UpdateRewards()
{
    const int32_t value = GameGetAttr(m_currentAttr.c_str());
    int medal = 0;
    if (m_goals[2] > 0 && value >= m_goals[2])
        medal = 3;
    else if (m_goals[1] > 0 && value >= m_goals[1])
        medal = 2;
    else if (m_goals[0] > 0 && value >= m_goals[0])
        medal = 1;
    // A medal held is one of the table's three; damaged or foreign cloud data may hold any number.
    if (medal <= std::clamp(GameGetAttr("currentMedal"), 0, 3))
        return;
    GameSetAttr("currentMedal", medal);
    // The reward is overwritten and not added up: moving from bronze to gold leaves the gold
    // amounts alone in the attributes.
    GameSetAttr("gemsReward", m_medalGems[medal - 1]);
    GameSetAttr("coinsReward", m_medalCoins[medal - 1]);
    GameSaveGame(true);
}

void DailyEventManager::SaveEventProgress(DailyEvent& entry, bool force)
{
    // Without a cloud service or the player's object there is nowhere to keep the progress.
    Plinth::ICloudObject* progress = UserObject("events");
    if (progress == nullptr || entry.key.empty())
        return;
    // Stored the other way round from the field: 1 means unlocked. ProgressField gives 0 for an
    // absent value, so an entry never saved reads as locked.
    progress->ConditionalSetGreaterThan(FieldPath(entry.key, "l").c_str(), entry.locked ? 0 : 1);
    progress->ConditionalSetGreaterThan(FieldPath(entry.key, "hs").c_str(), entry.bestScore);
    // A collectible not yet found is normally left out of the save; force writes its 0 as well,
    // which the cogling debug methods ask for.
    if (entry.collectibleFound || force)
        progress->ConditionalSetGreaterThan(FieldPath(entry.key, "b").c_str(), entry.collectibleFound ? 1 : 0);
    progress->SaveLocalChanges();
}

// Uses ConditionalSetNewer where SaveEventProgress uses the greater-than call, since
// DebugLockEvent passes a best score of 0 and a closed lock, both lower than what may be stored.
// The collectible is left alone.
void DailyEventManager::DebugForceSaveEvent(DailyEvent& entry)
{
    Plinth::ICloudObject* progress = UserObject("events");
    if (progress == nullptr || entry.key.empty())
        return;
    progress->ConditionalSetNewer(FieldPath(entry.key, "l").c_str(), int64_t{entry.locked ? 0 : 1});
    progress->ConditionalSetNewer(FieldPath(entry.key, "hs").c_str(), int64_t{entry.bestScore});
    progress->SaveLocalChanges();
}

void DailyEventManager::SaveMedalData()
{
    Plinth::ICloudObject* medals = UserObject("medals");
    if (medals == nullptr)
        return;
    for (const auto& [key, record] : m_medals)
    {
        if (key.empty())
            continue;
        // One object per event: the friends' tables are read by it.
        medals->ConditionalSetNewer(key.c_str(), "b", int64_t{record.bronze});
        medals->ConditionalSetNewer(key.c_str(), "s", int64_t{record.silver});
        medals->ConditionalSetNewer(key.c_str(), "g", int64_t{record.gold});
        // The maximum is written through the greater-than call, unlike the three medal counts
        // above it.
        medals->ConditionalSetGreaterThan(key.c_str(), "max", record.max);
    }
    medals->SaveLocalChanges();
}

// Restricts only weapons that stand on the ladder: an empty id, an owned weapon and one no entry
// gives all count as unlocked. Ids are the short ones from GetWeaponId, such as "smg" and not
// "weapon_smg". The empty id must be caught first, because entries that give no weapon return an
// empty string and would match it.
bool DailyEventManager::IsWeaponUnlocked(const char* weaponId)
{
    if (weaponId == nullptr || *weaponId == '\0' || GameHasInventoryItem(weaponId))
        return true;
    for (const DailyEvent& entry : m_events)
    {
        if (entry.GetWeaponId() == weaponId)
            return !entry.locked;
    }
    return true;
}

bool DailyEventManager::HasArmour()
{
    const DailyEvent* armour = GetArmourEvent();
    return armour != nullptr && !armour->locked;
}

int DailyEventManager::GetNumCoglings() const
{
    return static_cast<int>(
        std::count_if(m_events.begin(), m_events.end(), [](const DailyEvent& e) { return e.collectibleFound; }));
}

namespace
{
void SetCoglingAvailable()
{
    Plinth::SmartPtr<Plinth::Lattice::DataSource>& globals =
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource("Globals");
    globals->GetModifier()["IsCoglingAvailable"] = Json::Value(true);
}
} // namespace

void DailyEventManager::ResetAllCoglings()
{
    for (DailyEvent& entry : m_events)
    {
        entry.collectibleFound = false;
        SaveEventProgress(entry, true);
    }
    SetCoglingAvailable();
    m_listDirty = true;
}

// Entries without collectibles are passed over, so the one left to find is the first in ladder
// order that has any.
void DailyEventManager::CollectAllCoglingsButOne()
{
    bool first = true;
    for (DailyEvent& entry : m_events)
    {
        if (entry.collectibleCount <= 0)
            continue;
        entry.collectibleFound = !first;
        first = false;
        SaveEventProgress(entry, true);
    }
    GameSetAttr("coglingState", 1);
    SetCoglingAvailable();
    m_listDirty = true;
}

// Opens the ladder up to and including index. For index 2, entries 0 and 1 get their bronze goal
// as best score if they are below it, and entry 2 is opened with a score of 0, ready to play.
// Entries already at bronze keep their scores.
void DailyEventManager::DebugUnlockEvent(int index)
{
    for (int i = 0; i <= index && i < static_cast<int>(m_events.size()); ++i)
    {
        DailyEvent& entry = m_events[static_cast<size_t>(i)];
        if (entry.bestScore < entry.bronzeGoal)
        {
            entry.bestScore = i == index ? 0 : entry.bronzeGoal;
            entry.locked = false;
            DebugForceSaveEvent(entry);
        }
    }
    m_listDirty = true;
    m_refreshMenuPages = true;
    UpdateEventList();
}

// Entries before index keep their progress, index itself is open with a score of 0, and all after
// it are locked and cleared. A negative index matches no entry, so the whole ladder is locked
// until a rebuild opens the first rung again.
void DailyEventManager::DebugLockEvent(int index)
{
    for (int i = std::max(index, 0); i < static_cast<int>(m_events.size()); ++i)
    {
        DailyEvent& entry = m_events[static_cast<size_t>(i)];
        entry.bestScore = 0;
        entry.locked = i != index;
        DebugForceSaveEvent(entry);
    }
    m_listDirty = true;
    m_refreshMenuPages = true;
    UpdateEventList();
}

// Clears the table first, so settings without one leave it empty and ProcessTimeDelta goes on
// holding away times. Reading ends at the first missing number or zero delay: with entries 1, 2
// and 4, the fourth is never read.
void DailyEventManager::ReadNotificationParams()
{
    m_notificationParams.clear();
    const Plinth::SmartConstValue* settings = AllSettings();
    if (settings == nullptr || !settings->IsObject())
        return;
    const Plinth::SmartConstValue table = (*settings)["notifications"];
    if (!table.IsObject())
        return;
    // The table is numbered from 1; the members cannot outnumber the object's.
    const int count = table.GetMemberCount();
    for (int n = 1; n <= count; ++n)
    {
        const Plinth::SmartConstValue entry = table[std::to_string(n).c_str()];
        if (!entry.IsObject())
            break;
        NotificationParams params;
        params.hours = IntMember(entry, "t", 0);
        if (params.hours == 0)
            break;
        params.gems = IntMember(entry, "gems", 0);
        m_notificationParams.push_back(params);
    }
}

void DailyEventManager::ProcessTimeDelta(int seconds)
{
    if (m_notificationParams.empty())
    {
        s_pendingTimeDelta = std::max(s_pendingTimeDelta, seconds);
        return;
    }
    // The held time takes part once and is then cleared, so a long absence cannot be rewarded
    // again on the next call.
    const int64_t away = std::max(seconds, s_pendingTimeDelta);
    s_pendingTimeDelta = 0;
    int32_t gems = 0;
    // A delay counts from half an hour before it is up: 24 hours needs more than 24 * 3600 - 1800
    // = 84600 seconds. The last entry that matches wins, not the one with the most gems, so the
    // table has to list its delays in rising order.
    for (const NotificationParams& params : m_notificationParams)
    {
        // In 64 bits: a remote delay of a million hours does not wrap into the past.
        if (params.gems != 0 && static_cast<int64_t>(params.hours) * 3600 - 1800 < away)
            gems = params.gems;
    }
    if (gems == 0)
        return;
    GameAddGems(gems);
    // The gems are already granted above; this keeps the largest single grant until
    // ClearPendingRetentionGems, not their sum.
    if (m_pendingRetentionGems < gems)
        m_pendingRetentionGems = gems;
}

namespace
{
// Fills a placeholder of a notification text: its first occurrence only, as the texts use each once.
std::string Fill(std::string text, const char* placeholder, const std::string& value)
{
    const size_t at = text.find(placeholder);
    if (at != std::string::npos)
        text.replace(at, std::strlen(placeholder), value);
    return text;
}

// Whether a score is just short of a goal: within its last tenth, not on it. A goal of 0 or below
// has no such band.
bool NearGoal(int32_t score, int32_t goal)
{
    if (goal <= 0)
        return false;
    const float ratio = static_cast<float>(score) / static_cast<float>(goal);
    return ratio > 0.9f && ratio < 1.0f;
}
} // namespace

// Without services the key comes back marked with an asterisk, so "Gold" shows as "*Gold"; a null
// key gives just the asterisk.
std::string DailyEventManager::Translate(const char* key) const
{
    return m_services != nullptr ? m_services->Translate(key) : "*" + std::string(key != nullptr ? key : "");
}

void DailyEventManager::ScheduleLocalNotification()
{
    struct Candidate
    {
        const char* medal;
        std::string event;
        int64_t missing;
    };
    std::vector<Candidate> candidates;
    std::string lastEvent;
    for (const DailyEvent& entry : m_events)
    {
        if (entry.locked)
            continue;
        // Prize entries have neither name, so they never replace lastEvent. They never become
        // candidates either: with goals of 1, no whole score lies between nine tenths and the
        // goal.
        const std::string& shown = entry.displayName.empty() ? entry.name : entry.displayName;
        if (!shown.empty())
            lastEvent = shown;
        if (NearGoal(entry.bestScore, entry.silverGoal))
            candidates.push_back({"Silver", shown, int64_t{entry.silverGoal} - entry.bestScore});
        if (NearGoal(entry.bestScore, entry.goldGoal))
            candidates.push_back({"Gold", shown, int64_t{entry.goldGoal} - entry.bestScore});
    }

    for (size_t j = 0; j < m_notificationParams.size(); ++j)
    {
        const NotificationParams& params = m_notificationParams[j];
        std::string text;
        if (params.gems != 0)
            text = Fill(Translate("NotifyRetainReward"), "[X]", std::to_string(params.gems));
        // The first call-back is always the plain one or a reward: the nudge waits for a later one.
        else if (j > 0 && !candidates.empty())
        {
            // The last candidate is the one highest on the ladder, with gold after silver for the
            // same event, not the one with the fewest points missing. With gold at 1000 and a best
            // score of 950, the text asks for 50 more.
            const Candidate& nearest = candidates.back();
            text = Fill(Translate("NotifyRetainMedal"), "[EVENT]", Translate(nearest.event.c_str()));
            text = Fill(text, "[X]", std::to_string(nearest.missing));
            text = Fill(text, "[MEDAL]", Translate(nearest.medal));
        }
        else
            text = Fill(Translate("NotifyRetainBasic"), "[EVENT]",
                        lastEvent.empty() ? std::string() : Translate(lastEvent.c_str()));
        // In 64 bits: a remote delay of a million hours stays in the future.
        ScheduleProviderNotification("dailyevent", text, int64_t{params.hours} * 3600, "Hooray!");
    }
}

// The held time is static and so shared by all managers; without this reset it would carry over
// from one test to the next.
void DailyEventManager::ResetPendingTimeDelta()
{
    s_pendingTimeDelta = 0;
}
