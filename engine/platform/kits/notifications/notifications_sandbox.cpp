/*
 * Keeps the schedule in memory, sorted by fire time, and mirrors it to a JSON file in the
 * documents folder. The file is read once, at the first call that needs the schedule, and written
 * again after each scheduling, cancelling or taking of due notifications. Parsing and scheduling
 * apply the same limits on texts, pairs and entries. Due notifications are a run at the front of
 * the list, found by comparing fire times with the clock plus the run's offset; at launch the
 * latest of them may count as the one the player opened.
 */
#include "engine/platform/kits/notifications/notifications_sandbox.h"

#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/platform_log.h"

#include <json/writer.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace Plinth
{
namespace Kits
{
namespace
{
const char c_kit[] = "notifications";
const char c_file[] = "notifications.json";

bool FireSooner(const LocalNotification& a, const LocalNotification& b)
{
    return a.fireTime < b.fireTime;
}

// A text of at most 4 KiB; `what` names it in the error.
bool ReadBoundedText(const Json::Value& value, const std::string& what, std::string& out, std::string& error)
{
    if (!value.isString())
    {
        error = what + " is not a text";
        return false;
    }
    const char* begin = nullptr;
    const char* end = nullptr;
    // The begin and end form keeps zero bytes inside a text, where a plain C string would stop at
    // the first. The limit therefore counts bytes, not characters.
    value.getString(&begin, &end);
    if (static_cast<size_t>(end - begin) > c_maxNotificationText)
    {
        error = what + " is longer than 4 KiB";
        return false;
    }
    out.assign(begin, end);
    return true;
}

bool ReadText(const Json::Value& entry, const char* key, std::string& out, std::string& error)
{
    // A missing key reads as a null value, which is not a text, so all four texts must be present
    // even when empty.
    return ReadBoundedText(entry[key], std::string("\"") + key + "\"", out, error);
}

bool ReadNotification(const Json::Value& entry, LocalNotification& out, std::string& error)
{
    if (!entry.isObject())
    {
        error = "an entry of \"scheduled\" is not an object";
        return false;
    }
    const Json::Value& fireTime = entry["fireTime"];
    // Not-a-number or infinity would break the ordering that the sort and the due check rely on.
    if (!fireTime.isNumeric() || !std::isfinite(fireTime.asDouble()))
    {
        error = "\"fireTime\" is not a number";
        return false;
    }
    out.fireTime = fireTime.asDouble();
    if (!ReadText(entry, "timeZone", out.timeZone, error) || !ReadText(entry, "alertBody", out.alertBody, error) ||
        !ReadText(entry, "alertAction", out.alertAction, error) ||
        !ReadText(entry, "soundName", out.soundName, error))
        return false;
    const Json::Value& userInfo = entry["userInfo"];
    if (!userInfo.isArray())
    {
        error = "\"userInfo\" is not an array";
        return false;
    }
    if (userInfo.size() > c_maxUserInfoPairs)
    {
        error = "\"userInfo\" holds more than 64 pairs";
        return false;
    }
    out.userInfo.clear();
    for (const Json::Value& pair : userInfo)
    {
        if (!pair.isArray() || pair.size() != 2)
        {
            error = "a \"userInfo\" entry is not a pair";
            return false;
        }
        std::string key;
        std::string value;
        // The index is written 0u because a plain 0 could also be taken as a null key pointer.
        if (!ReadBoundedText(pair[0u], "a \"userInfo\" key or value", key, error) ||
            !ReadBoundedText(pair[1u], "a \"userInfo\" key or value", value, error))
            return false;
        out.userInfo.emplace_back(std::move(key), std::move(value));
    }
    return true;
}

// The zone's name as the system's database knows it: TZ when set, else what /etc/localtime links to.
std::string SystemTimeZone()
{
    // An empty TZ counts as unset. A leading colon is dropped, so ":Europe/Paris" gives
    // "Europe/Paris".
    if (const char* tz = std::getenv("TZ"); tz != nullptr && tz[0] != '\0')
        return tz[0] == ':' ? std::string(tz + 1) : std::string(tz);
    char target[PATH_MAX];
    // readlink adds no terminating zero, so the text is built from the returned length. When the
    // path is not a link it returns -1 and the zone falls back to UTC.
    const ssize_t length = ::readlink("/etc/localtime", target, sizeof(target) - 1);
    if (length > 0)
    {
        const std::string link(target, static_cast<size_t>(length));
        const size_t at = link.find("zoneinfo/");
        // 9 is the length of "zoneinfo/". In "/usr/share/zoneinfo/Europe/Paris" it is found at 11,
        // so the name starts at 20. A link that ends right there is passed over, as its name would
        // be empty.
        if (at != std::string::npos && at + 9 < link.size())
            return link.substr(at + 9);
    }
    return "UTC";
}

std::string Describe(const LocalNotification& notification)
{
    std::string text = "\"" + notification.alertBody + "\"";
    if (const std::string* identifier = notification.Find("identifier"))
        text += " (" + *identifier + ")";
    return text;
}
} // namespace

NotificationsAnswers ReadNotificationsAnswers(const Json::Value& member)
{
    NotificationsAnswers answers;
    // A null member gives the defaults without a log line; other values that are not objects are
    // logged.
    if (member.isNull())
        return answers;
    if (!member.isObject())
    {
        PlatformLog("Sandbox answers: \"notifications\" is not an object; the defaults are used");
        return answers;
    }
    answers.clockOffsetSeconds = AnswerNumber(member, c_kit, "clockOffsetSeconds", answers.clockOffsetSeconds);
    // The offset is added to each clock reading, so one that is not finite would make the due
    // check meaningless.
    if (!std::isfinite(answers.clockOffsetSeconds))
        answers.clockOffsetSeconds = 0.0;
    const std::string launch = AnswerString(member, c_kit, "deliverAtLaunch", "latest");
    if (launch == "none")
        answers.deliverLatestAtLaunch = false;
    else if (launch != "latest")
        PlatformLog("Sandbox answers: \"notifications\" \"deliverAtLaunch\" is neither \"latest\" nor \"none\"; "
                    "\"latest\" is used");
    return answers;
}

bool ParseScheduledNotifications(const std::string& text, std::vector<LocalNotification>& out, std::string& error)
{
    out.clear();
    // Checked before parsing, so an oversized file costs no JSON work.
    if (text.size() > c_maxNotificationsFileBytes)
    {
        error = "the file is larger than 2 MiB";
        return false;
    }
    Json::Value root;
    if (!ParseSandboxJson(text, root) || !root.isObject())
    {
        error = "the file is not a JSON object";
        return false;
    }
    const Json::Value& scheduled = root["scheduled"];
    if (!scheduled.isArray())
    {
        error = "\"scheduled\" is not an array";
        return false;
    }
    if (scheduled.size() > c_maxScheduledNotifications)
    {
        error = "\"scheduled\" holds more than 64 notifications";
        return false;
    }
    // Entries are read into a local list, so one bad entry rejects the whole file and leaves `out`
    // empty rather than half filled.
    std::vector<LocalNotification> read(scheduled.size());
    for (Json::ArrayIndex i = 0; i < scheduled.size(); ++i)
    {
        if (!ReadNotification(scheduled[i], read[i], error))
            return false;
    }
    // The file may list entries in any order, but the due check looks at the front alone. The
    // stable sort leaves entries of the same time in file order.
    std::stable_sort(read.begin(), read.end(), FireSooner);
    out = std::move(read);
    return true;
}

std::string WriteScheduledNotifications(const std::vector<LocalNotification>& scheduled)
{
    Json::Value list(Json::arrayValue);
    for (const LocalNotification& notification : scheduled)
    {
        Json::Value entry(Json::objectValue);
        entry["fireTime"] = notification.fireTime;
        entry["timeZone"] = notification.timeZone;
        entry["alertBody"] = notification.alertBody;
        entry["alertAction"] = notification.alertAction;
        entry["soundName"] = notification.soundName;
        // Pairs are arrays of two, since a JSON object would keep one value per key and lose the
        // order given.
        Json::Value userInfo(Json::arrayValue);
        for (const auto& pair : notification.userInfo)
        {
            Json::Value item(Json::arrayValue);
            item.append(pair.first);
            item.append(pair.second);
            userInfo.append(item);
        }
        entry["userInfo"] = userInfo;
        list.append(entry);
    }
    Json::Value root(Json::objectValue);
    root["scheduled"] = list;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, root) + "\n";
}

NotificationsSandbox& NotificationsSandbox::Get()
{
    static NotificationsSandbox s_sandbox;
    return s_sandbox;
}

void NotificationsSandbox::SetAnswers(const NotificationsAnswers& answers)
{
    // Also keeps GetAnswers from reading the run's member over these until Reset.
    m_answers = answers;
    m_answersSet = true;
}

const NotificationsAnswers& NotificationsSandbox::GetAnswers()
{
    if (!m_answersSet)
    {
        m_answers = ReadNotificationsAnswers(SandboxAnswers::Get().Member(c_kit));
        m_answersSet = true;
    }
    return m_answers;
}

void NotificationsSandbox::SetClockForTesting(std::function<double()> clock)
{
    m_clock = std::move(clock);
}

void NotificationsSandbox::Reset()
{
    // Only memory is forgotten. The file stays, so the next call loads it as a new launch would. A
    // test clock is dropped too and must be set again afterwards.
    m_loaded = false;
    m_answersSet = false;
    m_answers = NotificationsAnswers();
    m_clock = nullptr;
    m_scheduled.clear();
}

double NotificationsSandbox::Now()
{
    // The offset applies to a test clock as well: a clock at 1000 with an offset of 3600 gives
    // 4600, so a notification for 4000 is due.
    const double device =
        m_clock ? m_clock()
                : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return device + GetAnswers().clockOffsetSeconds;
}

std::string NotificationsSandbox::DefaultTimeZone()
{
    return SystemTimeZone();
}

std::string NotificationsSandbox::FilePath() const
{
    // With no documents folder the path is empty: loading then finds nothing, and each save logs a
    // failure while the schedule lives on in memory.
    const std::string folder = SandboxDocumentsFolder();
    return folder.empty() ? std::string() : folder + "/" + c_file;
}

void NotificationsSandbox::EnsureLoaded()
{
    if (m_loaded)
        return;
    // Set before reading, so a missing or unreadable file is not tried again on each frame's due
    // check.
    m_loaded = true;
    m_scheduled.clear();
    const std::string path = FilePath();
    std::string text;
    if (path.empty() || !ReadSandboxFile(path, text))
        return;
    std::string error;
    if (!ParseScheduledNotifications(text, m_scheduled, error))
    {
        // Moved out of the way so that the next save does not overwrite it. The failed parse has
        // left the schedule empty.
        std::rename(path.c_str(), (path + ".bad").c_str());
        PlatformLog(("Sandbox notifications: notifications.json does not read (" + error +
                     "); it is put aside as notifications.json.bad and nothing is scheduled")
                        .c_str());
    }
}

void NotificationsSandbox::Save()
{
    const std::string path = FilePath();
    if (path.empty() || !WriteSandboxFile(path, WriteScheduledNotifications(m_scheduled)))
        PlatformLog("Sandbox notifications: notifications.json cannot be written");
}

void NotificationsSandbox::ScheduleLocalNotification(const LocalNotification& notification)
{
    // Without loading first, the save below would replace the file's earlier notifications with
    // this one alone.
    EnsureLoaded();
    LocalNotification kept = notification;
    // What the file could not hold back is cut here, so that the next launch reads what this one wrote.
    for (std::string* text : {&kept.timeZone, &kept.alertBody, &kept.alertAction, &kept.soundName})
    {
        if (text->size() > c_maxNotificationText)
            text->resize(c_maxNotificationText);
    }
    if (kept.userInfo.size() > c_maxUserInfoPairs)
        kept.userInfo.resize(c_maxUserInfoPairs);
    for (auto& pair : kept.userInfo)
    {
        if (pair.first.size() > c_maxNotificationText)
            pair.first.resize(c_maxNotificationText);
        if (pair.second.size() > c_maxNotificationText)
            pair.second.resize(c_maxNotificationText);
    }
    // A time that is not finite could not be ordered and the reader would refuse the file, so the
    // notification is made due now.
    if (!std::isfinite(kept.fireTime))
        kept.fireTime = Now();
    // After those of the same time: they keep the order they were given in.
    m_scheduled.insert(std::upper_bound(m_scheduled.begin(), m_scheduled.end(), kept, FireSooner), std::move(kept));
    // The loaded list is within the limit and each call adds one, so dropping one is enough. The
    // one dropped may be the notification just given, if it fires last.
    if (m_scheduled.size() > c_maxScheduledNotifications)
    {
        PlatformLog(("Sandbox notifications: more than 64 scheduled; the latest, " +
                     Describe(m_scheduled.back()) + ", is dropped")
                        .c_str());
        m_scheduled.pop_back();
    }
    Save();
}

void NotificationsSandbox::CancelAllLocalNotifications()
{
    // Loading first means that a later call cannot bring the cancelled ones back from the file if
    // the save fails, and that an unreadable file is put aside before it is overwritten.
    EnsureLoaded();
    m_scheduled.clear();
    Save();
}

std::vector<LocalNotification> NotificationsSandbox::ScheduledLocalNotifications()
{
    EnsureLoaded();
    return m_scheduled;
}

bool NotificationsSandbox::TakeDueInto(std::vector<LocalNotification>& due)
{
    // Frames with nothing due end here, without writing the file. The check also loads the
    // schedule.
    if (!HasDue())
        return false;
    // One reading serves the whole loop. A fire time equal to it is due: with times 10, 20 and 30
    // at 20, the first two are taken and 30 stays.
    const double now = Now();
    auto end = m_scheduled.begin();
    while (end != m_scheduled.end() && end->fireTime <= now)
        ++end;
    due.insert(due.end(), std::make_move_iterator(m_scheduled.begin()), std::make_move_iterator(end));
    m_scheduled.erase(m_scheduled.begin(), end);
    // Saved before the caller acts on them, so a launch that reads this file does not deliver them
    // again.
    Save();
    return true;
}

bool NotificationsSandbox::TakeLaunchNotifications(LocalNotification& opened,
                                                   std::vector<LocalNotification>& shownWhileAway)
{
    std::vector<LocalNotification> due;
    if (!TakeDueInto(due))
        return false;
    // The list is soonest first, so the back is the latest: of 10, 20 and 30, the game is opened
    // from 30 and the others were shown while away. With "none", all three go to `shownWhileAway`,
    // `opened` is left untouched and the answer is false.
    const bool opens = GetAnswers().deliverLatestAtLaunch;
    if (opens)
    {
        opened = std::move(due.back());
        due.pop_back();
    }
    for (const LocalNotification& notification : due)
        PlatformLog(("Sandbox notifications: shown while the game was away: " + Describe(notification)).c_str());
    if (opens)
        PlatformLog(("Sandbox notifications: the game is opened from " + Describe(opened)).c_str());
    shownWhileAway.insert(shownWhileAway.end(), std::make_move_iterator(due.begin()),
                          std::make_move_iterator(due.end()));
    return opens;
}

bool NotificationsSandbox::HasDue()
{
    EnsureLoaded();
    // The front is the soonest, so if it is not due nothing behind it is. An empty schedule does
    // not ask for the time.
    return !m_scheduled.empty() && m_scheduled.front().fireTime <= Now();
}

void NotificationsSandbox::TakeDue(std::vector<LocalNotification>& due)
{
    // `due` may already hold the caller's entries; only those appended after this position are
    // logged.
    const size_t first = due.size();
    if (!TakeDueInto(due))
        return;
    for (size_t i = first; i < due.size(); ++i)
        PlatformLog(("Sandbox notifications: delivered " + Describe(due[i])).c_str());
}
} // namespace Kits
} // namespace Plinth
