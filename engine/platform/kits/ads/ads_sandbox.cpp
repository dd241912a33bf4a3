/*
 * Answers ad requests locally from a list of house ads, with configured shares deciding how many
 * are filled. A request waits in a queue until its due frame; a tick posted to the main queue then
 * settles it, which counts it, looks up an ad by unit and kind, and hands the answer that ad or
 * null. Settings and house ads are read on first need and kept until Reset, unless a setter
 * supplied them earlier. The free functions parse both inputs and restrict which paths can name a
 * house file. Requests and their results are also appended to a log in the caches folder.
 */
#include "engine/platform/kits/ads/ads_sandbox.h"

#include "engine/core/timing.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/platform_log.h"
#include "engine/platform/ui_image_helper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

namespace Plinth
{
namespace Kits
{
namespace Ads
{
namespace
{
const char* const c_kit = "ads";
// Indexed by the value of AdKind: KindFromWord casts the index back to the enum, so the order here
// must match it.
const char* const c_kindWords[c_adKindCount] = {"banner", "interstitial", "native", "video"};
// Larger house files are not ads.
constexpr size_t c_maxHouseFile = 256 * 1024;

bool KindFromWord(const std::string& word, AdKind& kind)
{
    // The match is exact, so "Banner" is refused, and kind is written only on success.
    for (int index = 0; index < c_adKindCount; ++index)
        if (word == c_kindWords[index])
        {
            kind = static_cast<AdKind>(index);
            return true;
        }
    return false;
}

bool ReadShare(const Json::Value& value, double& share)
{
    // Booleans are refused explicitly so that true cannot pass as a share of 1.
    if (!value.isNumeric() || value.isBool())
        return false;
    share = value.asDouble();
    // The share is already overwritten when the range check fails, so use it only after a true
    // result.
    return std::isfinite(share) && share >= 0.0 && share <= 1.0;
}

bool ReadFrames(const Json::Value& member, const char* key, int low, int& frames, std::string& reason)
{
    const Json::Value& value = member[key];
    // A missing key and an explicit null look the same here; both succeed and leave frames at its
    // default.
    if (value.isNull())
        return true;
    // isInt must come before asInt, which raises an error for a value that does not fit an int.
    if (!value.isInt() || value.asInt() < low || value.asInt() > 1000000)
    {
        reason = std::string("\"ads\" \"") + key + "\" is not a whole number from " + std::to_string(low) +
                 " to 1000000";
        return false;
    }
    frames = value.asInt();
    return true;
}

std::string Text(const Json::Value& entry, const char* key)
{
    // A value of the wrong type reads as empty, just like a missing one, so callers need only one
    // test.
    const Json::Value& value = entry[key];
    return value.isString() ? value.asString() : std::string();
}
} // namespace

const char* AdKindWord(AdKind kind)
{
    const int index = static_cast<int>(kind);
    // A number outside the enum gives "unknown" instead of reading past the table.
    return index >= 0 && index < c_adKindCount ? c_kindWords[index] : "unknown";
}

bool ReadAdsAnswers(const Json::Value& member, AdsAnswers& answers, std::string& reason)
{
    // Members left out keep these defaults. After a false return the answers may be partly filled,
    // so the caller has to discard them.
    answers = AdsAnswers();
    if (member.isNull())
        return true;
    if (!member.isObject())
    {
        reason = "\"ads\" is not an object";
        return false;
    }
    const Json::Value& fill = member["fill"];
    if (fill.isObject())
    {
        // Kinds the object does not name keep their default share: {"banner": 0.5} changes banners
        // alone.
        for (const std::string& name : fill.getMemberNames())
        {
            AdKind kind;
            double share = 0.0;
            if (!KindFromWord(name, kind))
            {
                reason = "\"ads\" \"fill\" names no kind of ad: " + name;
                return false;
            }
            if (!ReadShare(fill[name], share))
            {
                reason = "\"ads\" \"fill\" \"" + name + "\" is not a number from 0 to 1";
                return false;
            }
            answers.fill[static_cast<int>(kind)] = share;
        }
    }
    else if (!fill.isNull())
    {
        double share = 0.0;
        if (!ReadShare(fill, share))
        {
            reason = "\"ads\" \"fill\" is neither a number from 0 to 1 nor an object of them";
            return false;
        }
        // A single number applies to all kinds.
        for (double& each : answers.fill)
            each = share;
    }
    // A delay may be 0 frames, but a video lasts at least 1.
    if (!ReadFrames(member, "delay", 0, answers.delayFrames, reason) ||
        !ReadFrames(member, "videoLength", 1, answers.videoFrames, reason))
        return false;
    const Json::Value& outcome = member["outcome"];
    if (!outcome.isNull())
    {
        // Anything but a string becomes empty text, which the test below refuses along with
        // unknown words.
        const std::string word = outcome.isString() ? outcome.asString() : std::string();
        if (word != "ask" && word != "complete" && word != "close")
        {
            reason = "\"ads\" \"outcome\" is not ask, complete or close";
            return false;
        }
        answers.outcome = word;
    }
    const Json::Value& custom = member["customEvents"];
    if (!custom.isNull())
    {
        if (!custom.isBool())
        {
            reason = "\"ads\" \"customEvents\" is not true or false";
            return false;
        }
        answers.customEvents = custom.asBool();
    }
    return true;
}

bool ParseHouseAds(const std::string& text, std::vector<HouseAd>& ads, std::string& reason)
{
    // Cleared before any check, so a false return leaves the list empty.
    ads.clear();
    Json::Value root;
    if (text.size() > c_maxHouseFile || !ParseSandboxJson(text, root) || !root.isObject())
    {
        reason = "not a JSON object";
        return false;
    }
    const Json::Value& list = root["ads"];
    if (!list.isArray())
    {
        reason = "no \"ads\" array";
        return false;
    }
    for (Json::ArrayIndex index = 0; index < list.size(); ++index)
    {
        const Json::Value& entry = list[index];
        HouseAd ad;
        // The object test comes first because looking up a key in another type of value raises an
        // error. KindFromWord also fills in ad.kind here. A bad entry is skipped without losing
        // the rest of the list.
        if (!entry.isObject() || !KindFromWord(Text(entry, "kind"), ad.kind) || Text(entry, "unit").empty())
        {
            PlatformLog(("Sandbox ads: house ad " + std::to_string(index) + " has no unit or kind; skipped").c_str());
            continue;
        }
        ad.unit = Text(entry, "unit");
        ad.image = Text(entry, "image");
        ad.icon = Text(entry, "icon");
        ad.link = Text(entry, "link");
        ad.title = Text(entry, "title");
        ad.text = Text(entry, "text");
        ad.callToAction = Text(entry, "callToAction");
        ad.customEvent = Text(entry, "customEvent");
        ads.push_back(std::move(ad));
    }
    return true;
}

bool IsHousePath(const std::string& path)
{
    static const std::string c_prefix = "house:ads/";
    if (path.compare(0, c_prefix.size(), c_prefix) != 0 || path.size() == c_prefix.size() || path.size() > 256)
        return false;
    // Each part between slashes: not empty, not only dots, only plain characters.
    size_t start = c_prefix.size();
    // The bound is inclusive to catch a trailing slash: in "house:ads/a/" the last start is 12,
    // equal to the size, so the part is empty and the path is refused. Without that slash, start
    // ends one past the size and the loop stops.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end == start)
            return false;
        // Refuses "." and "..", which would lead out of the ads folder, while a name such as
        // "a..b" passes.
        bool onlyDots = true;
        for (size_t at = start; at < end; ++at)
        {
            const char c = path[at];
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               c == '_' || c == '-' || c == '.';
            if (!plain)
                return false;
            onlyDots = onlyDots && c == '.';
        }
        if (onlyDots)
            return false;
        start = end + 1;
    }
    return true;
}

std::string& HouseBundleFolder()
{
    static std::string s_folder;
    return s_folder;
}

void SetHouseBundleFolder(const std::string& folder)
{
    HouseBundleFolder() = folder;
}

std::string HouseFilePath(const std::string& path)
{
    // Checked before joining, so the folder is only ever combined with a path in the accepted
    // form. An empty result means a refused path or no application.
    if (!IsHousePath(path))
        return std::string();
    // A folder that was set wins over the application's bundle. Dropping the six characters of
    // "house:" turns "house:ads/a.png" into "ads/a.png" below it.
    if (!HouseBundleFolder().empty())
        return HouseBundleFolder() + "/" + path.substr(6);
    Linux::Application* application = Linux::Application::GetShared();
    if (application == nullptr)
        return std::string();
    return application->GetBundlePath() + "/" + path.substr(6);
}

std::unique_ptr<PlinthImage> LoadHousePicture(const std::string& path)
{
    const std::string file = HouseFilePath(path);
    return file.empty() ? nullptr : PlinthImage::LoadFromFile(file);
}

bool FillsRequest(uint64_t n, double fill)
{
    // Requests count from 1; at 0 the n - 1 below would wrap. The negated comparison also turns
    // away NaN.
    if (n == 0 || !(fill > 0.0))
        return false;
    if (fill >= 1.0)
        return true;
    // Fills whenever the running total n * fill reaches a new whole number, which spreads fills
    // evenly and repeats exactly from run to run. At 0.25, request 3 compares 0 with 0 and fails,
    // while request 4 compares 1 with 0 and fills.
    return std::floor(static_cast<double>(n) * fill) > std::floor(static_cast<double>(n - 1) * fill);
}

std::string HouseAdHtml(const HouseAd& ad)
{
    return "<html><body><a class=\"house\" href=\"" + ad.link + "\"><img src=\"" + ad.image + "\" alt=\"" + ad.title +
           "\"></a></body></html>";
}

AdsSandbox& AdsSandbox::Get()
{
    // Never destroyed: the ad networks' providers are statics too, and the banners they free at
    // exit cancel their requests here, whichever of the two the exit destroys first.
    static AdsSandbox* const s_sandbox = new AdsSandbox();
    return *s_sandbox;
}

void AdsSandbox::SetAnswers(const AdsAnswers& answers)
{
    m_answers = answers;
    // Keeps GetAnswers from replacing these with the sandbox's own answers.
    m_answersSet = true;
}

const AdsAnswers& AdsSandbox::GetAnswers()
{
    if (!m_answersSet)
    {
        std::string reason;
        if (!ReadAdsAnswers(SandboxAnswers::Get().Member(c_kit), m_answers, reason))
        {
            // The host refuses such a run before it starts; a test that set them wrong gets this.
            PlatformLog(("Sandbox answers: " + reason + "; the defaults are used").c_str());
            // The failed read may have stored some members already, so all of them go back to the
            // defaults.
            m_answers = AdsAnswers();
        }
        // Set after a failure too, so wrong answers are logged once and not at each request.
        m_answersSet = true;
    }
    return m_answers;
}

void AdsSandbox::SetHouseAds(std::vector<HouseAd> ads)
{
    m_houseAds = std::move(ads);
    m_houseAdsSet = true;
}

void AdsSandbox::LoadHouseAds()
{
    // Set whatever the outcome: a file that cannot be used is tried once, and the list then stays
    // empty until Reset or SetHouseAds.
    m_houseAdsSet = true;
    m_houseAds.clear();
    const std::string path = HouseFilePath("house:ads/house_ads.json");
    std::string text;
    // Stands for the checks that run before the parser; ParseHouseAds puts its own reason in its
    // place.
    std::string reason = "it cannot be read";
    struct stat info;
    // Checked before reading: a huge file is refused without taking its bytes in.
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || static_cast<size_t>(info.st_size) > c_maxHouseFile ||
        !ReadSandboxFile(path, text) || !ParseHouseAds(text, m_houseAds, reason))
        PlatformLog(("Sandbox ads: the house ads (ads/house_ads.json) are not used: " + reason +
                     "; no request fills")
                        .c_str());
}

const HouseAd* AdsSandbox::FindHouseAd(const std::string& unit, AdKind kind)
{
    if (!m_houseAdsSet)
        LoadHouseAds();
    // The first match wins when entries repeat. The pointer leads into m_houseAds, so it is valid
    // only until that list is replaced or cleared.
    for (const HouseAd& ad : m_houseAds)
        if (ad.unit == unit && ad.kind == kind)
            return &ad;
    return nullptr;
}

void AdsSandbox::Reset()
{
    m_answersSet = false;
    m_answers = AdsAnswers();
    m_houseAdsSet = false;
    m_houseAds.clear();
    for (uint64_t& count : m_requests)
        count = 0;
    // Waiting requests are dropped without their answers being called. Ticket numbers carry on, so
    // an old ticket cannot cancel a later request.
    m_pending.clear();
    m_ticking = false;
    // A tick posted before the reset still runs, but finds a different generation and does
    // nothing.
    ++m_generation;
}

uint64_t AdsSandbox::Request(AdKind kind, const std::string& unit, Answer answer)
{
    const uint64_t ticket = m_nextTicket++;
    Log(kind, unit, "request");
    // Asked at frame 100 with a delay of 30, the request is due at 130. Even a delay of 0 goes
    // through the posted tick instead of being answered here.
    m_pending.push_back(Pending{ticket, Timing::GetCurrentFrameCount() + static_cast<uint64_t>(GetAnswers().delayFrames),
                                kind, unit, std::move(answer)});
    EnsureTicking();
    return ticket;
}

void AdsSandbox::Cancel(uint64_t ticket)
{
    // A ticket already settled or cancelled matches nothing and is ignored. A cancelled request is
    // never counted, so it does not shift which later ones fill.
    for (size_t index = 0; index < m_pending.size(); ++index)
        if (m_pending[index].ticket == ticket)
        {
            m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(index));
            return;
        }
}

void AdsSandbox::AnswerAllNow()
{
    // Due frames are ignored. Requests made by the answers are settled as well, so the loop ends
    // only once they stop asking.
    while (!m_pending.empty())
        Settle(0);
}

void AdsSandbox::EnsureTicking()
{
    // At most one tick per generation is outstanding, and none is posted for an empty queue.
    if (m_ticking || m_pending.empty())
        return;
    m_ticking = true;
    MainQueue::Get().Post([this, generation = m_generation] {
        if (generation == m_generation)
            Tick();
    });
}

void AdsSandbox::Tick()
{
    // Cleared before settling, so that an answer's new request, or the call at the end, can post
    // the next tick.
    m_ticking = false;
    const uint64_t now = Timing::GetCurrentFrameCount();
    // In the order asked; an answer may ask again, which lands at the end.
    for (size_t index = 0; index < m_pending.size();)
    {
        // Settle erases the entry, which moves the next one into this index; only a request not
        // yet due advances it.
        if (m_pending[index].dueFrame <= now)
            Settle(index);
        else
            ++index;
    }
    EnsureTicking();
}

void AdsSandbox::Settle(size_t index)
{
    // Taken out of the queue before the answer runs, because the answer may add or cancel requests
    // and so change the vector.
    Pending pending = std::move(m_pending[index]);
    m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(index));
    const int kind = static_cast<int>(pending.kind);
    // Counted per kind, not per unit, and before the lookup: a request for a unit without a house
    // ad still uses up a place in the fill pattern.
    const uint64_t n = ++m_requests[kind];
    const HouseAd* ad = FindHouseAd(pending.unit, pending.kind);
    const bool fills = ad != nullptr && FillsRequest(n, GetAnswers().fill[kind]);
    Log(pending.kind, pending.unit, fills ? "fill" : "no-fill");
    if (pending.answer)
        pending.answer(fills ? ad : nullptr);
}

std::string AdsSandbox::LogPath()
{
    const std::string caches = SandboxCachesFolder();
    // No caches folder means an empty path, which turns logging off.
    return caches.empty() ? std::string() : caches + "/ads.log";
}

void AdsSandbox::Log(const char* kind, const std::string& unit, const char* what)
{
    // The path is kept between lines and built again only when the folders' version changes.
    if (m_logPathVersion != SandboxFoldersVersion())
    {
        m_logPath = LogPath();
        m_logPathVersion = SandboxFoldersVersion();
    }
    if (m_logPath.empty())
        return;
    // Unit ids come from content and settings: a blank or line break would break the line apart,
    // and a long one is cut to what a line holds.
    char plain[200];
    size_t length = 0;
    // Stops at 199 characters to leave room for the terminator; "my unit" is written as "my_unit".
    for (; length < unit.size() && length + 1 < sizeof plain; ++length)
    {
        const unsigned char c = static_cast<unsigned char>(unit[length]);
        plain[length] = c <= ' ' || c == 0x7f ? '_' : static_cast<char>(c);
    }
    // An empty unit becomes "-", so each line keeps its four fields.
    if (length == 0)
        plain[length++] = '-';
    plain[length] = '\0';
    char line[320];
    const int size = std::snprintf(line, sizeof line, "%llu %s %s %s\n",
                                   static_cast<unsigned long long>(Timing::GetCurrentFrameCount()), kind, plain, what);
    if (size <= 0)
        return;
    // Opened and closed for each line, with appending left to the system, so no descriptor
    // outlives a change of folder.
    int fd = ::open(m_logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENOENT)
    {
        // The caches' sandbox folder went since the path was made: made again.
        m_logPath = LogPath();
        fd = m_logPath.empty() ? -1 : ::open(m_logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    }
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    // snprintf returns the length it wanted, which may exceed the buffer, so the count is capped
    // at what the buffer holds.
    const size_t bytes = std::min(static_cast<size_t>(size), sizeof line - 1);
    // Only an interrupted write is repeated; after another error the line is dropped and the
    // request goes on.
    ssize_t written = 0;
    do
        written = ::write(fd, line, bytes);
    while (written < 0 && errno == EINTR);
    ::close(fd);
}
} // namespace Ads
} // namespace Kits
} // namespace Plinth
