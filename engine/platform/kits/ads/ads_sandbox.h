#pragma once

// The ads kit on a machine with no ad network: every request is answered from the house ads the
// content ships ("ads/house_ads.json" in the bundle) after a delay on the frame clock, and the run's
// answers (--platform-sandbox, member "ads") say how often each kind fills, how long the delay and
// a video last, how a shown ad ends and whether the custom-event classes are there. Each request
// and outcome is a line "FRAME KIND UNIT WHAT" of "ads.log" in the sandbox's caches folder.
// Main thread only.

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PlinthImage;

namespace Plinth
{
namespace Kits
{
namespace Ads
{
enum class AdKind
{
    Banner = 0,
    Interstitial = 1,
    Native = 2,
    Video = 3,
};
constexpr int c_adKindCount = 4;
// "banner", "interstitial", "native", "video".
const char* AdKindWord(AdKind kind);

struct AdsAnswers
{
    // The share of requests of each kind that fill, 0 to 1, by AdKind.
    double fill[c_adKindCount] = {1.0, 1.0, 1.0, 1.0};
    // Frames between a request and its answer.
    int delayFrames = 30;
    // Frames a video plays before it counts as watched.
    int videoFrames = 300;
    // How a shown interstitial or video ends: "ask" (the player closes it), "complete" (a video
    // plays to its end, an interstitial stays until closed) or "close" (closed on the next frame).
    std::string outcome = "ask";
    // Whether the classes that house ads name as their custom events are there.
    bool customEvents = true;
};

// The answers in the member; an absent member gives the defaults. False, with the reason, for a
// member that is not an object or holds a key of the wrong type or range.
bool ReadAdsAnswers(const Json::Value& member, AdsAnswers& answers, std::string& reason);

// One ad of the house, as "ads/house_ads.json" lists it under "ads".
struct HouseAd
{
    // The ad unit id it answers.
    std::string unit;
    AdKind kind = AdKind::Banner;
    // "house:ads/..." (or an http/https URL for a native ad's images).
    std::string image;
    std::string icon;
    std::string link;
    std::string title;
    std::string text;
    std::string callToAction;
    // The custom-event class an interstitial goes through; empty for none.
    std::string customEvent;
};

// The ads of the file's text; entries that are not ads are logged and skipped. False, with the
// reason, when the text is not a JSON object with an "ads" array.
bool ParseHouseAds(const std::string& text, std::vector<HouseAd>& ads, std::string& reason);

// A picture of the house: "house:" and a plain relative path under "ads/" (letters, digits, "_",
// "-", ".", "/"; no empty or dot-only part). The file it names in the bundle; empty when refused
// or when there is no bundle.
bool IsHousePath(const std::string& path);
std::string HouseFilePath(const std::string& path);
// The folder house paths are found in: the running application's bundle unless set; tests set a
// temporary one, and an empty text goes back.
void SetHouseBundleFolder(const std::string& folder);
// The house picture the path names, decoded; null when it is refused or cannot be read.
std::unique_ptr<PlinthImage> LoadHousePicture(const std::string& path);

// Whether the n-th request (from 1) of a kind fills at that share: the fills spread evenly, so
// a share of one half fills every second request.
bool FillsRequest(uint64_t n, double fill);

// The ad's HTML as the network would serve it: a link around its picture.
std::string HouseAdHtml(const HouseAd& ad);

class AdsSandbox
{
public:
    // The ad when the request filled, else null; runs on the main thread after the delay.
    using Answer = std::function<void(const HouseAd* ad)>;

    static AdsSandbox& Get();

    // The run's answers and the bundle's house ads are read at first use unless set here.
    void SetAnswers(const AdsAnswers& answers);
    const AdsAnswers& GetAnswers();
    void SetHouseAds(std::vector<HouseAd> ads);
    // The house ad of that kind for the unit; null for none.
    const HouseAd* FindHouseAd(const std::string& unit, AdKind kind);
    // Forgets answers, house ads, counts and requests in flight (they answer nothing). For tests.
    void Reset();

    // Answers a request of the kind for the unit after the delay; the ticket cancels it.
    uint64_t Request(AdKind kind, const std::string& unit, Answer answer);
    void Cancel(uint64_t ticket);
    bool HasPending() const { return !m_pending.empty(); }
    // Runs, now, every request in flight whose delay has not run out yet: for tests.
    void AnswerAllNow();

    // Appends "FRAME KIND UNIT WHAT".
    void Log(AdKind kind, const std::string& unit, const char* what) { Log(AdKindWord(kind), unit, what); }
    void Log(const char* kind, const std::string& unit, const char* what);
    // The file the lines go to; empty when there is no caches folder.
    static std::string LogPath();

private:
    struct Pending
    {
        uint64_t ticket;
        uint64_t dueFrame;
        AdKind kind;
        std::string unit;
        Answer answer;
    };

    AdsSandbox() = default;
    void LoadHouseAds();
    void EnsureTicking();
    void Tick();
    void Settle(size_t index);

    bool m_answersSet = false;
    AdsAnswers m_answers;
    bool m_houseAdsSet = false;
    std::vector<HouseAd> m_houseAds;
    uint64_t m_requests[c_adKindCount] = {0, 0, 0, 0};
    std::vector<Pending> m_pending;
    uint64_t m_nextTicket = 1;
    bool m_ticking = false;
    uint64_t m_generation = 0;
    // The log's path, kept from one line to the next: an answer lands in a steady frame of the menu
    // or a run, which must not touch the heap.
    std::string m_logPath;
    uint64_t m_logPathVersion = UINT64_MAX;
};
} // namespace Ads
} // namespace Kits
} // namespace Plinth
