/*
 * Turns notification payloads into plain data and passes opened URLs to listeners. The two Extract
 * functions reset their output, then fill it from a NotificationPayload passed as an untyped
 * pointer, with ReadNotificationKey turning text keys into numbers. DispatchOpenURL first raises
 * OnOpenURL and then hands the URL to HandleOpenURL, which holds it until the first NotifyOfOpen;
 * from then on a URL is delivered as it arrives. This state is global and has no locking, so calls
 * must not overlap across threads.
 */
#include "engine/platform/app_events.h"

#include "engine/core/os_string.h"
#include "engine/core/type_info.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
namespace
{
bool g_applicationActive = false;

// Nested entries recurse, giving text such as {aps = {alert = Hi; }; p = 1; }. An entry with
// children shows those and not its own value.
void _Describe(const std::vector<NotificationPayload::Entry>& entries, std::string& out)
{
    out += "{";
    for (const NotificationPayload::Entry& entry : entries)
    {
        out += entry.m_key;
        out += " = ";
        if (entry.m_children.empty())
            out += entry.m_value;
        else
            _Describe(entry.m_children, out);
        out += "; ";
    }
    out += "}";
}

AsciiString _ToAscii(const std::string& text)
{
    return AsciiString(text.c_str(), static_cast<unsigned int>(text.size()));
}

// "1||abc|,|2||def": items split at "|,|", each item split at "||" into key and value; an item
// without "||" is skipped and parts after the second are ignored.
void _ReadOptions(const std::string& text, std::map<int, AsciiString>& options)
{
    // For the sample above the separator is at 6, so the next item starts at 9; with none left,
    // end becomes 15 and start 18, which ends the loop. Empty text makes one pass over an empty
    // item.
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find("|,|", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        const size_t split = item.find("||");
        if (split != std::string::npos)
        {
            const size_t valueStart = split + 2;
            size_t valueEnd = item.find("||", valueStart);
            if (valueEnd == std::string::npos)
                valueEnd = item.size();
            // A repeated key keeps the later value, and keys that are not numbers share the entry
            // 0.
            options[ReadNotificationKey(item.substr(0, split).c_str())] =
                _ToAscii(item.substr(valueStart, valueEnd - valueStart));
        }
        start = end + 3;
    }
}
} // namespace

AppEvents* AppEvents::GetInstance()
{
    static AppEvents s_instance;
    return &s_instance;
}

// Returns the first match, or null. The pointer refers into the given vector, so it lasts only
// while that vector is unchanged.
const NotificationPayload::Entry* NotificationPayload::Find(const std::vector<Entry>& entries,
                                                            const char* key)
{
    for (const Entry& entry : entries)
    {
        if (entry.m_key == key)
            return &entry;
    }
    return nullptr;
}

void SetApplicationActiveForNotifications(bool active)
{
    g_applicationActive = active;
}

void ExtractRemoteNotificationData(void* userInfo, PushNotificationData& out)
{
    out.m_receivedWhileRunning = true;
    out.m_source = 2;
    out.m_options.clear();
    out.m_extras.clear();
    out.m_alert = AsciiString();
    out.m_p = AsciiString();
    out.m_s = AsciiString();
    out.m_t = AsciiString();
    out.m_receivedWhileRunning = g_applicationActive;
    if (userInfo == nullptr)
        return;
    const NotificationPayload& payload = *static_cast<const NotificationPayload*>(userInfo);

    std::string description;
    _Describe(payload.m_entries, description);
    OS_PutString(description.c_str());

    if (const NotificationPayload::Entry* aps = payload.Find("aps"))
    {
        if (const NotificationPayload::Entry* alert = NotificationPayload::Find(aps->m_children, "alert"))
            out.m_alert = _ToAscii(alert->m_value);
    }
    if (const NotificationPayload::Entry* p = payload.Find("p"))
        out.m_p = _ToAscii(p->m_value);
    if (const NotificationPayload::Entry* s = payload.Find("s"))
        out.m_s = _ToAscii(s->m_value);
    if (const NotificationPayload::Entry* t = payload.Find("t"))
        out.m_t = _ToAscii(t->m_value);
    if (const NotificationPayload::Entry* o = payload.Find("o"))
        _ReadOptions(o->m_value, out.m_options);
}

void ExtractLocalNotificationData(void* notification, LocalNotificationData& out)
{
    out.m_userData.clear();
    out.m_body.clear();
    out.m_delaySeconds = 0;
    if (notification == nullptr)
        return;
    const NotificationPayload& payload = *static_cast<const NotificationPayload*>(notification);
    out.m_body = payload.m_alertBody;
    for (const NotificationPayload::Entry& entry : payload.m_entries)
        out.m_userData[ReadNotificationKey(entry.m_key.c_str())] = _ToAscii(entry.m_value);
}

// Reads a decimal number much as atoi does, but with a defined result on overflow: leading blanks
// and one sign are accepted, and reading stops at the first other character, so "42abc" gives 42.
int ReadNotificationKey(const char* text)
{
    if (text == nullptr)
        return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    // Gathered as a negative number, which reaches INT_MIN.
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 - (*text - '0');
        // Testing after each digit returns before the 64-bit value can overflow, however long the
        // text is. A number out of range reads as 0, the same as no digits at all.
        if (value < -static_cast<long long>(INT_MAX) - 1)
            return 0;
    }
    if (!negative)
    {
        if (value < -static_cast<long long>(INT_MAX))
            return 0;
        value = -value;
    }
    return static_cast<int>(value);
}

namespace HandleOpenURL
{
std::string s_url;
std::string s_sourceApp;
std::vector<Delegate1<void, const char*>> s_callbacks;
bool s_hasNotified = false;

// Before the first NotifyOfOpen the URL is only kept, and a second one replaces it. Null counts as
// empty and so discards a waiting URL.
void OpenedFromURL(const char* url)
{
    s_url = url != nullptr ? url : "";
    if (s_hasNotified)
        NotifyOfOpen();
}

void SetSourceApp(const char* app)
{
    if (app != nullptr)
        s_sourceApp = app;
}

void NotifyOfOpen()
{
    // Set even when no URL is waiting, so that later URLs are delivered at once.
    s_hasNotified = true;
    if (s_url.empty())
        return;
    // A callback may open another URL or register another callback; work on copies so neither
    // disturbs this delivery, and forget the URL before anyone can replace it.
    const std::string url = s_url;
    s_url.clear();
    const std::vector<Delegate1<void, const char*>> callbacks = s_callbacks;
    for (const Delegate1<void, const char*>& callback : callbacks)
    {
        // The live list is searched again because an earlier callback may have unregistered this
        // one, whose target may be gone. A callback first registered during the delivery waits for
        // the next URL.
        if (callback.IsEmpty() || std::find(s_callbacks.begin(), s_callbacks.end(), callback) == s_callbacks.end())
            continue;
        callback.Call(url.c_str());
    }
}

void RegisterCallback(const Delegate1<void, const char*>& callback)
{
    s_callbacks.push_back(callback);
}

void UnregisterCallback(const Delegate1<void, const char*>& callback)
{
    s_callbacks.erase(std::remove(s_callbacks.begin(), s_callbacks.end(), callback), s_callbacks.end());
}
} // namespace HandleOpenURL

bool DispatchOpenURL(const char* url, const char* sourceApplication)
{
    const char* text = url != nullptr ? url : "";
    AppEvents* events = AppEvents::GetInstance();
    // Cleared before the dispatch, as the flag is shared and a refusal of the previous URL would
    // otherwise be reported for this one.
    events->m_urlOpenRefused = false;
    events->OnOpenURL.Dispatch(text, sourceApplication);
    if (sourceApplication != nullptr)
        HandleOpenURL::SetSourceApp(sourceApplication);
    HandleOpenURL::OpenedFromURL(text);
    return !events->m_urlOpenRefused;
}
} // namespace Plinth
