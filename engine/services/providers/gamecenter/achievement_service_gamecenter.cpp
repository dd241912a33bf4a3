/*
 * Keeps the achievement progress of each user in memory and exchanges it with Game Center, driven
 * by Update on the main thread. IncreaseProgress and SetProgress raise a user's record and note
 * the id in m_pending; a later Update turns the waiting ids into percentages and stages them in
 * the ReportJob, whose Run sends them from the network's worker. In the other direction Update
 * asks for what the network holds, and the answer is posted back for Merge to raise the records.
 * Initialise has to come first, as ids without a definition are ignored. The records and m_pending
 * have no lock and belong to the main thread, while the staged list is shared under the job's
 * mutex.
 */
#include "engine/services/providers/gamecenter/achievement_service_gamecenter.h"

#include "engine/platform/kits/gamekit/game_kit.h"
#include "engine/platform/kits/gamekit/gamekit_sandbox.h"
#include "engine/platform/platform_log.h"
#include "engine/services/service_aggregates.h"
#include "engine/services/service_manager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace Plinth
{
namespace GameKit = Kits::GameKit;

namespace
{
uint64_t SystemSeconds()
{
    return static_cast<uint64_t>(std::time(nullptr));
}

// The comparison is exact and case-sensitive, so each caller lists the spellings it accepts; a
// missing attribute arrives as null and counts as no.
bool IsYes(const char* value, std::initializer_list<const char*> words)
{
    if (value == nullptr)
        return false;
    for (const char* word : words)
        if (std::strcmp(value, word) == 0)
            return true;
    return false;
}

// A failed request of what the network holds is asked again after this long.
constexpr uint64_t c_requestRetrySeconds = 60;
// A change goes out a second after the last one, and at most this long after the first.
constexpr uint64_t c_reportDelaySeconds = 1;
constexpr uint64_t c_reportDeadlineSeconds = 61;
} // namespace

bool UserAchievements_GameCenter::GetProgress(const char* id, int& progress) const
{
    // Set before any return, so callers such as AddProgress and GetPercentageComplete can ignore
    // the result and still read 0 for an id without progress.
    progress = 0;
    if (id == nullptr)
        return false;
    const auto found = m_progress.find(id);
    if (found == m_progress.end())
        return false;
    progress = found->second;
    return true;
}

int UserAchievements_GameCenter::AddProgress(const char* id, int delta)
{
    if (id == nullptr)
        return 0;
    const IAchievement* definition = m_service->GetAchievement(id);
    int current = 0;
    GetProgress(id, current);
    // Without a definition there is no maximum to hold the progress to.
    if (definition == nullptr || delta < 0)
        return current;
    // The sum is made in 64 bits because current + delta can pass the range of int. With 90 of 100
    // reached and a delta of INT_MAX, the sum stays correct and is then cut to 100.
    long long value = static_cast<long long>(current) + delta;
    if (value < 1)
        value = 0;
    if (value > definition->GetMaxProgress())
        value = definition->GetMaxProgress();
    m_progress[id] = static_cast<int>(value);
    return static_cast<int>(value);
}

// The achievements due, staged on the main thread and reported from the network's thread, where
// their texts and the network's record are made.
struct AchievementService_GameCenter::ReportJob
{
    // Guards staged and posted, which the main thread fills in Update and the worker empties in
    // Run.
    std::mutex lock;
    std::vector<std::pair<const Achievement_GameCenter*, float>> staged;
    // True from the moment Update decides to queue a Run until that Run takes the list. Entries
    // staged in between go out with the Run already queued, so no second one is posted.
    bool posted = false;

    void Run()
    {
        std::vector<GameKit::Achievement> reports;
        {
            std::lock_guard<std::mutex> hold(lock);
            // Read in place rather than moved out: clear() keeps the vector's capacity, so the
            // room reserved in Initialise is still there for the main thread's next report.
            for (const auto& [definition, percent] : staged)
                reports.push_back({definition->GetProviderID(), static_cast<double>(percent)});
            staged.clear();
            // Reset under the same lock that empties the list. An Update that stages afterwards
            // sees false and posts a new Run; reset any later, its entries could be left with no
            // Run to take them.
            posted = false;
        }
        if (reports.empty())
            return;
        // Called with the lock released, so the main thread can stage more meanwhile. The outcome
        // is only logged: Update drops the ids from m_pending when it hands them over, and an id
        // is reported again with its next change.
        GameKit::Achievement::ReportAchievements(
            reports,
            [](const GameKit::Error* error)
            {
                if (error != nullptr)
                    PlatformLog(("Failed to submit achievements: " + error->description).c_str());
                else
                    PlatformLog("Achievements submitted successfully");
            });
    }
};

AchievementService_GameCenter::AchievementService_GameCenter()
    : m_clock(&SystemSeconds), m_job(std::make_unique<ReportJob>())
{
}

// The wait sits in the destructor's body because members are destroyed after it: a queued Run
// holds a raw pointer to m_job and reads the provider ids of m_definitions.
AchievementService_GameCenter::~AchievementService_GameCenter()
{
    // A report handed over may still be running on the network's thread.
    GameKit::Sandbox::Get().GetWorker().WaitUntilIdle();
}

bool AchievementService_GameCenter::Initialise()
{
    if (!IService::Initialise())
        return false;
    const TiXmlElement* provider = GameCenter::ProviderConfig();
    const TiXmlElement* master = provider != nullptr ? provider->FirstChildElement("isMaster") : nullptr;
    // "TRUE" is not among these words and leaves m_master false, although the visible attribute
    // below does accept it.
    m_master = master != nullptr && IsYes(master->Attribute("value"), {"true", "yes", "1"});
    const TiXmlElement* element = GameCenter::ServiceConfig("IAchievementService");
    if (element == nullptr)
        return false;
    for (const TiXmlElement* entry = element->FirstChildElement("achievement"); entry != nullptr;
         entry = entry->NextSiblingElement("achievement"))
    {
        const char* range = entry->Attribute("range");
        // Without a range the maximum is 100. Text that does not start with a number makes atoi
        // return 0, which ends the reading below like any other range under 1.
        const int maximum = range != nullptr ? std::atoi(range) : 100;
        // Ends the loop instead of skipping the entry: ranges of "2", none, "0" and none give two
        // definitions, with maxima 2 and 100. It also keeps each maximum at 1 or more, which
        // Update relies on when it divides by it.
        if (range != nullptr && maximum < 1)
            break;
        const char* id = entry->Attribute("id");
        const char* name = entry->Attribute("name");
        const char* providerId = entry->Attribute("providerID");
        const char* visible = entry->Attribute("visible");
        auto definition = std::make_unique<Achievement_GameCenter>(
            id != nullptr ? id : "", providerId != nullptr ? providerId : "", name != nullptr ? name : "", maximum,
            visible == nullptr || IsYes(visible, {"TRUE", "True", "true", "1"}));
        // For a duplicate id emplace keeps the first definition, the same one GetAchievement finds
        // by scanning from the front. The raw pointer stays valid as m_definitions grows, because
        // the vector moves the unique_ptrs and not the objects.
        m_byId.emplace(definition->GetID(), definition.get());
        m_definitions.push_back(std::move(definition));
    }
    // Room for two reports' worth before the network's thread takes them.
    m_job->staged.reserve(2 * m_definitions.size());
    return true;
}

// Makes the record on first use. A null user is a key like any other, which lets an unlock without
// a user be stored and reported. The records sit behind unique_ptr, so the raw pointers in
// m_pending stay valid when users are added.
UserAchievements_GameCenter* AchievementService_GameCenter::RecordOf(User* user)
{
    std::unique_ptr<UserAchievements_GameCenter>& record = m_records[user];
    if (record == nullptr)
        record = std::make_unique<UserAchievements_GameCenter>(user, this);
    return record.get();
}

void AchievementService_GameCenter::MarkPending(const char* id, UserAchievements_GameCenter* record)
{
    const uint64_t now = m_clock();
    m_nextReportTime = now + c_reportDelaySeconds;
    // Zero means that no change is waiting, so only the first change of a batch sets the deadline.
    // With changes each second from 200 on, m_nextReportTime keeps moving ahead but the deadline
    // stays at 261, and the report goes out then.
    if (m_reportDeadline == 0)
        m_reportDeadline = now + c_reportDeadlineSeconds;
    // One entry per id: repeated changes collapse into a single report, whose percentage is read
    // from the record when it is staged, not now.
    m_pending[id] = record;
}

void AchievementService_GameCenter::IncreaseProgress(User* user, const char* id, int amount)
{
    const IAchievement* definition = GetAchievement(id);
    // An id without a definition has no maximum to reach: nothing happens, as for SetProgress.
    if (amount < 0 || definition == nullptr)
        return;
    UserAchievements_GameCenter* record = RecordOf(user);
    const int value = record->AddProgress(id, amount);
    if (amount > 0)
        MarkPending(id, record);
    // Tests the value reached, not whether it changed, so each call that ends at the maximum tells
    // the game again, even with an amount of 0.
    if (value >= definition->GetMaxProgress())
        CallUnlockedDelegate(id);
}

void AchievementService_GameCenter::SetProgress(User* user, const char* id, int value)
{
    if (id == nullptr)
        return;
    const auto found = m_byId.find(id);
    if (found == m_byId.end())
        return;
    Achievement_GameCenter* definition = found->second;
    UserAchievements_GameCenter* record = RecordOf(user);
    int current = 0;
    record->GetProgress(definition->GetID(), current);
    // Subtracted in 64 bits, since a very low value minus the current progress can leave the range
    // of int; the clamp below brings it back for AddProgress. Setting 2 over a progress of 4 gives
    // -2, which AddProgress ignores, so the progress stays 4 and nothing is marked.
    const long long delta = static_cast<long long>(value) - current;
    const int reached = record->AddProgress(definition->GetID(), static_cast<int>(std::clamp<long long>(delta, INT32_MIN, INT32_MAX)));
    if (delta > 0)
        MarkPending(id, record);
    if (reached >= definition->GetMaxProgress())
        CallUnlockedDelegate(id);
}

void AchievementService_GameCenter::Unlock(User* user, const char* id, bool)
{
    const IAchievement* definition = GetAchievement(id);
    // Through SetProgress an achievement already at its maximum is not reported again, but the
    // unlocked callback is still called.
    if (definition != nullptr)
        SetProgress(user, id, definition->GetMaxProgress());
}

bool AchievementService_GameCenter::GetAchievementProgress(User* user, const char* id, int& progress) const
{
    progress = 0;
    // Looks the user up without making a record, unlike RecordOf, so asking leaves m_records
    // unchanged.
    const auto found = m_records.find(user);
    return found != m_records.end() && found->second->GetProgress(id, progress);
}

IAchievement* AchievementService_GameCenter::GetAchievement(int index) const
{
    return index >= 0 && index < GetAchievementCount() ? m_definitions[static_cast<size_t>(index)].get() : nullptr;
}

IAchievement* AchievementService_GameCenter::GetAchievement(const char* id) const
{
    if (id == nullptr)
        return nullptr;
    for (const std::unique_ptr<Achievement_GameCenter>& definition : m_definitions)
        if (std::strcmp(definition->GetID(), id) == 0)
            return definition.get();
    return nullptr;
}

// Answers a share from 0 to 1, not a percentage: 1 of 3 gives about 0.33. A null user gets 0 even
// when progress is stored under the null key.
float AchievementService_GameCenter::GetPercentageComplete(User* user, const char* id) const
{
    const IAchievement* definition = GetAchievement(id);
    if (user == nullptr || definition == nullptr)
        return 0.0f;
    if (definition->GetMaxProgress() == 0)
        return 1.0f;
    int progress = 0;
    GetAchievementProgress(user, id, progress);
    const float share = static_cast<float>(progress) / static_cast<float>(definition->GetMaxProgress());
    return share <= 0.0f ? 0.0f : std::min(share, 1.0f);
}

void AchievementService_GameCenter::CallUnlockedDelegate(const char* id)
{
    if (!m_unlockedCallback.IsEmpty())
        m_unlockedCallback(id);
}

void AchievementService_GameCenter::Update()
{
    if (!IsEnabled())
        return;
    const uint64_t now = m_clock();
    // Nobody signed in: the network would only refuse, so nothing is asked (nor made for the asking)
    // until a player is; the first update after the sign-in asks.
    if (!m_requested && now >= m_nextRequestTime && GameKit::LocalPlayer::IsAuthenticated())
    {
        // Set when asking, so a retry is timed from the request and not from its failure: asked at
        // 1002 and failed, it is asked again at 1062. After a success m_requested stays true and
        // no further request is made.
        m_nextRequestTime = now + c_requestRetrySeconds;
        m_requested = true;
        // The answer may come after the service is gone. On the network's thread the callback only
        // carries this along and copies the answer; the members are touched in the posted
        // function, which PostWhileAlive ties to this token.
        const GameCenter::Lifetime::Token alive = m_lifetime.GetToken();
        GameKit::Achievement::LoadAchievements(
            [this, alive](const std::vector<GameKit::Achievement>* achievements, const GameKit::Error* error)
            {
                // The network answers on its own thread: the records are the main thread's.
                auto reported = std::make_shared<std::vector<std::pair<std::string, double>>>();
                if (error == nullptr && achievements != nullptr)
                    for (const GameKit::Achievement& achievement : *achievements)
                        reported->emplace_back(achievement.identifier, achievement.percentComplete);
                const bool failed = error != nullptr || achievements == nullptr;
                GameCenter::PostWhileAlive(alive, 
                    [this, alive, reported, failed]
                    {
                        if (failed)
                        {
                            // Asked again once the next request time comes (the player may sign in
                            // meanwhile).
                            m_requested = false;
                            return;
                        }
                        Merge(*reported);
                    });
            });
    }
    // Waits only while both times lie ahead; whichever comes first lets the report out.
    if ((now < m_nextReportTime && now < m_reportDeadline) || m_pending.empty())
        return;
    m_reportDeadline = 0;
    bool post = false;
    {
        std::lock_guard<std::mutex> hold(m_job->lock);
        for (const auto& [id, record] : m_pending)
        {
            const auto found = m_byId.find(id);
            if (found == m_byId.end())
                continue;
            int progress = 0;
            record->GetProgress(id.c_str(), progress);
            // Computed in single precision and widened to double in Run, so 1 of 3 is handed over
            // as 33.33333587646484375. Doubles here would change the reported values.
            const float percent =
                static_cast<float>(progress) / static_cast<float>(found->second->GetMaxProgress()) * 100.0f;
            m_job->staged.emplace_back(found->second, percent);
        }
        post = !m_job->posted;
        m_job->posted = true;
    }
    m_nextReportTime = now + c_reportDelaySeconds;
    // Posted after the lock is released, so a Run that starts at once need not wait for this
    // thread.
    if (post)
        GameKit::Sandbox::Get().GetWorker().Post([job = m_job.get()] { job->Run(); });
    m_pending.clear();
}

void AchievementService_GameCenter::Merge(const std::vector<std::pair<std::string, double>>& reported)
{
    User* user = ServiceManager::GetDefaultUser();
    // Gives the default user a record before the loop below, which visits existing records only;
    // otherwise a player without progress yet would receive nothing.
    RecordOf(user);
    for (const auto& [identifier, percent] : reported)
    {
        const auto definition = std::find_if(m_definitions.begin(), m_definitions.end(),
                                             [&id = identifier](const auto& candidate)
                                             { return id == candidate->GetProviderID(); });
        if (definition == m_definitions.end())
            continue;
        // The cast drops the fraction: 50 percent of a maximum of 5 is 2.5 and becomes 2.
        const int value = static_cast<int>(percent / 100.0 * (*definition)->GetMaxProgress());
        for (auto& [owner, record] : m_records)
        {
            int current = 0;
            record->GetProgress((*definition)->GetID(), current);
            // Goes straight to the record, past MarkPending and the unlocked callback, so merged
            // progress is neither sent back nor announced. A record at 4 that meets a value of 2
            // gets a delta of -2 and keeps its 4.
            record->AddProgress((*definition)->GetID(), value - current);
        }
    }
    if (IAchievementServiceAggregate* aggregate = ServiceManager::GetInstance()->GetServiceAggregate<IAchievementService>())
        aggregate->Sync(user);
}
} // namespace Plinth
