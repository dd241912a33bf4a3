/*
 * Plays the device's part for the location managers: it turns the run's answers into fixes and
 * region crossings and calls the delegates. While a manager updates or monitors a region, one Tick
 * at a time waits on the main queue; it counts frames, hands a fix to the managers that are due
 * and queues the next. Posted work names a manager by its serial and looks it up again when it
 * runs, so a manager destroyed in between is skipped.
 */
#include "engine/platform/kits/location/location_sandbox.h"

#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/platform_log.h"

#include <algorithm>

namespace Plinth
{
namespace Kits
{
namespace
{
const char c_kit[] = "location";
} // namespace

// A missing member gives the defaults and the text "denied" refuses location altogether. Otherwise
// each number stands alone, so one left out keeps its default without affecting the rest.
LocationAnswers ReadLocationAnswers(const Json::Value& member)
{
    LocationAnswers answers;
    if (member.isString() && member.asString() == "denied")
    {
        answers.denied = true;
        return answers;
    }
    if (!member.isNull() && !member.isObject())
    {
        PlatformLog("Sandbox answers: \"location\" is neither an object nor \"denied\"; the defaults are used");
        return answers;
    }
    answers.latitude = AnswerNumber(member, c_kit, "latitude", answers.latitude);
    answers.longitude = AnswerNumber(member, c_kit, "longitude", answers.longitude);
    answers.altitude = AnswerNumber(member, c_kit, "altitude", answers.altitude);
    answers.horizontalAccuracy = AnswerNumber(member, c_kit, "horizontalAccuracy", answers.horizontalAccuracy);
    answers.ageSeconds = AnswerNumber(member, c_kit, "ageSeconds", answers.ageSeconds);
    const int every = AnswerInt(member, c_kit, "fixEveryFrames", answers.fixEveryFrames);
    if (every < 1)
        PlatformLog("Sandbox answers: \"location\" \"fixEveryFrames\" is below 1; the default is used");
    else
        answers.fixEveryFrames = every;
    return answers;
}

LocationSandbox& LocationSandbox::Get()
{
    static LocationSandbox s_sandbox;
    return s_sandbox;
}

void LocationSandbox::SetAnswers(const LocationAnswers& answers)
{
    m_answers = answers;
    m_answersSet = true;
    // Ticking stops while location is denied, so new answers may have to start it again for
    // managers already waiting.
    EnsureTicking();
}

// Read once and kept: answers parsed later are not seen until Reset.
const LocationAnswers& LocationSandbox::GetAnswers()
{
    if (!m_answersSet)
    {
        m_answers = ReadLocationAnswers(SandboxAnswers::Get().Member(c_kit));
        m_answersSet = true;
    }
    return m_answers;
}

// Managers stay registered with their regions, but ticking does not resume by itself; the next
// change to a manager or SetAnswers starts it.
void LocationSandbox::Reset()
{
    m_answersSet = false;
    m_answers = LocationAnswers();
    m_ticking = false;
    // Turns a tick still in the queue into a no-op. Without this it would run beside the newly
    // started one, and frames would be counted twice.
    ++m_generation;
    for (LocationManager* manager : m_managers)
        manager->m_framesSinceFix = 0;
}

// An age of 30 gives a timestamp 30 seconds back, so the fix looks old to a delegate that checks
// TimeIntervalSinceNow.
Location LocationSandbox::CurrentFix()
{
    const LocationAnswers& answers = GetAnswers();
    return Location({answers.latitude, answers.longitude}, answers.altitude, answers.horizontalAccuracy,
                    Location::Now() - answers.ageSeconds);
}

void LocationSandbox::Deliver(LocationManager& manager, const std::vector<Location>& locations)
{
    if (manager.m_delegate != nullptr)
        manager.m_delegate->DidUpdateLocations(manager, locations);
}

// Calls the delegate at once and not through the queue. The region is marked as left beforehand,
// so a next fix outside does not report the exit again, and one inside reports an entry.
void LocationSandbox::SimulateRegionExit(LocationManager& manager, const CircularRegion& region)
{
    for (LocationManager::Monitored& monitored : manager.m_regions)
    {
        if (monitored.region.Identifier() == region.Identifier())
            monitored.inside = false;
    }
    if (manager.m_delegate != nullptr)
        manager.m_delegate->DidExitRegion(manager, region);
}

void LocationSandbox::Add(LocationManager* manager)
{
    manager->m_serial = m_nextSerial++;
    m_managers.push_back(manager);
}

void LocationSandbox::Remove(LocationManager* manager)
{
    m_managers.erase(std::remove(m_managers.begin(), m_managers.end(), manager), m_managers.end());
}

void LocationSandbox::Changed(LocationManager*)
{
    EnsureTicking();
}

// With region set, fence must not be null: it is copied into the posted work, because the caller's
// region may be gone by the time that runs.
void LocationSandbox::PostFailure(LocationManager* manager, bool region, const CircularRegion* fence)
{
    const uint64_t serial = manager->m_serial;
    if (!region)
    {
        MainQueue::Get().Post([this, serial] {
            if (LocationManager* found = Find(serial); found != nullptr && found->m_delegate != nullptr)
                found->m_delegate->DidFailWithError(*found, LocationErrorDenied);
        });
        return;
    }
    MainQueue::Get().Post([this, serial, fence = *fence] {
        if (LocationManager* found = Find(serial); found != nullptr && found->m_delegate != nullptr)
            found->m_delegate->MonitoringDidFailForRegion(*found, fence, LocationErrorRegionMonitoringDenied);
    });
}

void LocationSandbox::PostStartedMonitoring(LocationManager* manager, const CircularRegion& region)
{
    MainQueue::Get().Post([this, serial = manager->m_serial, region] {
        if (LocationManager* found = Find(serial); found != nullptr && found->m_delegate != nullptr)
            found->m_delegate->DidStartMonitoringForRegion(*found, region);
    });
}

LocationManager* LocationSandbox::Find(uint64_t serial) const
{
    for (LocationManager* manager : m_managers)
    {
        if (manager->m_serial == serial)
            return manager;
    }
    return nullptr;
}

// Can be called at any time: it does nothing while a tick is queued, location is denied or no
// manager has work, which is also how the ticking ends.
void LocationSandbox::EnsureTicking()
{
    if (m_ticking || GetAnswers().denied)
        return;
    const bool active = std::any_of(m_managers.begin(), m_managers.end(), [](const LocationManager* manager) {
        return manager->m_updating || !manager->m_regions.empty();
    });
    if (!active)
        return;
    m_ticking = true;
    MainQueue::Get().Post([this, generation = m_generation] {
        if (generation == m_generation)
            Tick();
    });
}

void LocationSandbox::Tick()
{
    // Cleared before any delegate is called, so that a manager started from one can queue the next
    // tick; the call at the end then finds it queued and adds no second.
    m_ticking = false;
    const int every = GetAnswers().fixEveryFrames;
    m_due.clear();
    for (LocationManager* manager : m_managers)
    {
        if (!manager->m_updating && manager->m_regions.empty())
            continue;
        // With an interval of 3 the count goes 1, 2, 3 and the third tick delivers.
        if (++manager->m_framesSinceFix >= every)
        {
            manager->m_framesSinceFix = 0;
            m_due.push_back(manager->m_serial);
        }
    }
    if (!m_due.empty())
    {
        const Location fix = CurrentFix();
        // A delegate may start or end managers, so each is found again by its number.
        for (uint64_t serial : m_due)
            HandOut(serial, fix);
    }
    EnsureTicking();
}

// Gives the fix to an updating manager first and then reports each region whose side has changed.
void LocationSandbox::HandOut(uint64_t serial, const Location& fix)
{
    LocationManager* manager = Find(serial);
    if (manager != nullptr && manager->m_updating && manager->m_delegate != nullptr)
        manager->m_delegate->DidUpdateLocations(*manager, {fix});
    for (size_t i = 0;; ++i)
    {
        // The call before may have destroyed the manager or changed its regions, so both are
        // checked anew in each round.
        manager = Find(serial);
        if (manager == nullptr || i >= manager->m_regions.size())
            return;
        LocationManager::Monitored& monitored = manager->m_regions[i];
        const bool inside = monitored.region.ContainsCoordinate(fix.Coordinate());
        if (inside == monitored.inside)
            continue;
        // Noted even without a delegate, so a crossing nobody heard is not reported later.
        monitored.inside = inside;
        // A copy, since the delegate may stop monitoring this region and so destroy the stored one
        // while still using its argument.
        const CircularRegion region = monitored.region;
        if (manager->m_delegate == nullptr)
            continue;
        if (inside)
            manager->m_delegate->DidEnterRegion(*manager, region);
        else
            manager->m_delegate->DidExitRegion(*manager, region);
    }
}
} // namespace Kits
} // namespace Plinth
