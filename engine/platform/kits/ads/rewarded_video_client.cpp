/*
 * Runs rewarded videos and interstitials by location over one process-wide state. A location is
 * requested, marked as cached when an ad is found, and unmarked when it is shown, with one ad on
 * screen at a time. A video then either plays through its frames and completes or is closed early,
 * and both ways end in EndShown, which reports to the delegate and caches another. Answers and
 * posted steps carry the generation they were made under, so those from before a Reset do nothing.
 */
#include "engine/platform/kits/ads/rewarded_video_client.h"

#include "engine/core/timing.h"
#include "engine/platform/kits/ads/ads_sandbox.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/ui_image_helper.h"
#include "engine/platform/web_helpers.h"

#include <cstdint>
#include <set>

namespace Plinth
{
namespace Kits
{
namespace Ads
{
namespace
{
// All that the client knows between calls. The caching sets hold locations with a request under
// way, the cached sets those ready to show; they hold names, not ads, so caching a location twice
// still gives one show.
struct ClientState
{
    bool started = false;
    RewardedVideoClientDelegate* delegate = nullptr;
    std::string customId;
    std::set<std::string> cachedVideos;
    std::set<std::string> cachingVideos;
    std::set<std::string> cachedInterstitials;
    std::set<std::string> cachingInterstitials;
    // What is shown: a video or an interstitial at a location.
    bool showingVideo = false;
    bool showingInterstitial = false;
    std::string shownLocation;
    std::string shownLink;
    uint64_t videoStartFrame = 0;
    uint64_t videoEndFrame = 0;
    ModalOverlay overlay;
    // Raised by Reset and compared by each delayed callback.
    uint64_t generation = 0;
};

ClientState& State()
{
    static ClientState s_state;
    return s_state;
}

// Asks the sandbox for an ad at a location and reports the answer. Callers check whether the
// location is already cached.
void Cache(bool video, const std::string& location)
{
    ClientState& state = State();
    std::set<std::string>& caching = video ? state.cachingVideos : state.cachingInterstitials;
    // A failed insert means a request for this location is already waiting, and its answer serves
    // both callers.
    if (!caching.insert(location).second)
        return;
    const AdKind kind = video ? AdKind::Video : AdKind::Interstitial;
    AdsSandbox::Get().Request(kind, location, [video, location, generation = state.generation](const HouseAd* ad) {
        ClientState& now = State();
        if (generation != now.generation)
            return;
        (video ? now.cachingVideos : now.cachingInterstitials).erase(location);
        // Removed before the delegate is told, so a delegate that asks again after a failure gets
        // a new request.
        RewardedVideoClientDelegate* delegate = now.delegate;
        if (ad == nullptr)
        {
            if (delegate != nullptr)
            {
                if (video)
                    delegate->DidFailToLoadRewardedVideo(location, RewardedVideoClient::c_errorNoAdFound);
                else
                    delegate->DidFailToLoadInterstitial(location, RewardedVideoClient::c_errorNoAdFound);
            }
            return;
        }
        (video ? now.cachedVideos : now.cachedInterstitials).insert(location);
        if (delegate == nullptr)
            return;
        if (video)
            delegate->DidCacheRewardedVideo(location);
        else
            delegate->DidCacheInterstitial(location);
    });
}

// Moves a playing video on by one step and posts itself again until the end frame. With a start at
// frame 100 and a length of 60, frame 130 shows a share of 0.5 and frame 160 finishes the video.
void WatchVideo(uint64_t generation)
{
    ClientState& state = State();
    // Ends the chain of posts when the video was closed or the client reset in the meantime.
    if (generation != state.generation || !state.showingVideo)
        return;
    const uint64_t now = Timing::GetCurrentFrameCount();
    if (now >= state.videoEndFrame)
    {
        RewardedVideoClient::FinishVideo();
        return;
    }
    // Reached before the end frame only, so the length is above zero and the share stays below 1.
    const uint64_t length = state.videoEndFrame - state.videoStartFrame;
    state.overlay.SetProgress(static_cast<float>(now - state.videoStartFrame) / static_cast<float>(length));
    MainQueue::Get().Post([generation] { WatchVideo(generation); });
}

// The one way a show ends, whether played out or closed. A call with nothing on screen does
// nothing, so a late close is harmless.
void EndShown(bool completed)
{
    ClientState& state = State();
    if (!state.showingVideo && !state.showingInterstitial)
        return;
    const bool video = state.showingVideo;
    // Copied because the delegate may start another show from its report, which overwrites the
    // shown location.
    const std::string location = state.shownLocation;
    // Cleared before the reports, so the delegate can show the next ad at once and a nested close
    // finds nothing to end.
    state.showingVideo = false;
    state.showingInterstitial = false;
    state.overlay.Hide();
    AdsSandbox::Get().Log(video ? AdKind::Video : AdKind::Interstitial, location, completed ? "complete" : "close");
    RewardedVideoClientDelegate* delegate = state.delegate;
    if (delegate != nullptr)
    {
        // The completion comes before the dismissal, so a delegate can grant the reward first. A
        // video closed early gets the dismissal alone.
        if (video && completed)
            delegate->DidCompleteRewardedVideo(location, 0);
        if (video)
            delegate->DidDismissRewardedVideo(location);
        else
        {
            delegate->DidCloseInterstitial(location);
            delegate->DidDismissInterstitial(location);
        }
    }
    // One more is made ready after each show.
    if (video && State().started)
        Cache(true, location);
}

// Shows the cached ad of a location and uses it up. Every call that cannot show ends in a
// dismissal report, so a delegate waiting for the end of the show is not left hanging.
void Show(bool video, const std::string& location)
{
    ClientState& state = State();
    std::set<std::string>& cached = video ? state.cachedVideos : state.cachedInterstitials;
    RewardedVideoClientDelegate* delegate = state.delegate;
    // The order matters. While something is on screen the erase is not reached and the cached ad
    // is kept; otherwise the erase both tests for the ad and takes it.
    if (state.showingVideo || state.showingInterstitial || cached.erase(location) == 0)
    {
        // Nothing to show: the show ends where it starts.
        if (delegate != nullptr)
        {
            if (video)
                delegate->DidDismissRewardedVideo(location);
            else
                delegate->DidDismissInterstitial(location);
        }
        return;
    }
    // The cache holds just the location, so the ad is looked up again here. If none is found the
    // show goes on without a picture or link.
    const HouseAd* ad = AdsSandbox::Get().FindHouseAd(location, video ? AdKind::Video : AdKind::Interstitial);
    state.shownLink = ad != nullptr ? ad->link : std::string();
    state.shownLocation = location;
    const std::unique_ptr<PlinthImage> picture = ad != nullptr ? LoadHousePicture(ad->image) : nullptr;
    // A click on a video's panel does nothing, while one on an interstitial follows its link. The
    // close mark ends either kind.
    const bool shown = state.overlay.Show(
        [video] {
            if (!video)
                RewardedVideoClient::ClickInterstitial();
        },
        [] { RewardedVideoClient::CloseShown(); }, picture.get());
    // No showing flag has been set yet, so the client can show again, but the location has already
    // left the cache and must be cached anew.
    if (!shown)
    {
        if (delegate != nullptr)
        {
            if (video)
                delegate->DidDismissRewardedVideo(location);
            else
                delegate->DidDismissInterstitial(location);
        }
        return;
    }
    (video ? state.showingVideo : state.showingInterstitial) = true;
    AdsSandbox& sandbox = AdsSandbox::Get();
    sandbox.Log(video ? AdKind::Video : AdKind::Interstitial, location, "show");
    if (!video && delegate != nullptr)
        delegate->DidDisplayInterstitial(location);
    const std::string& outcome = sandbox.GetAnswers().outcome;
    const uint64_t generation = state.generation;
    // This outcome closes the ad at a later pump instead of playing it, so a video ends without
    // completing.
    if (outcome == "close")
        MainQueue::Get().Post([generation] {
            if (generation == State().generation)
                RewardedVideoClient::CloseShown();
        });
    else if (video)
    {
        state.videoStartFrame = Timing::GetCurrentFrameCount();
        // With a start at frame 100 and videoFrames at 60, the video ends at frame 160.
        state.videoEndFrame = state.videoStartFrame + static_cast<uint64_t>(sandbox.GetAnswers().videoFrames);
        state.overlay.SetProgress(0.0f);
        MainQueue::Get().Post([generation] { WatchVideo(generation); });
    }
}
} // namespace

// Starts the client once and prefetches a video for the default location. A second start is
// ignored whole, including its delegate, until Reset.
void RewardedVideoClient::StartWithAppId(const std::string& appId, const std::string& appSignature,
                                         RewardedVideoClientDelegate* delegate)
{
    (void)appSignature;
    ClientState& state = State();
    if (state.started)
        return;
    state.started = true;
    state.delegate = delegate;
    // The signature is a secret: it is never written down.
    AdsSandbox::Get().Log(AdKind::Video, appId.empty() ? std::string("-") : appId, "start");
    const uint64_t generation = state.generation;
    // This request does not go through Cache, because its answer is reported differently: the
    // delegate hears that prefetching is over whether or not an ad was found, and gets no failure
    // report.
    AdsSandbox::Get().Request(AdKind::Video, c_defaultLocation, [generation](const HouseAd* ad) {
        ClientState& now = State();
        if (generation != now.generation)
            return;
        if (ad != nullptr)
            now.cachedVideos.insert(c_defaultLocation);
        if (now.delegate == nullptr)
            return;
        now.delegate->DidPrefetchVideos();
        if (ad != nullptr)
            now.delegate->DidCacheRewardedVideo(c_defaultLocation);
    });
}

bool RewardedVideoClient::IsStarted()
{
    return State().started;
}

bool RewardedVideoClient::HasRewardedVideo(const std::string& location)
{
    return State().cachedVideos.count(location) != 0;
}

void RewardedVideoClient::CacheRewardedVideo(const std::string& location)
{
    // Does nothing, and tells the delegate nothing, before the start or when a video is already
    // cached here.
    if (State().started && !HasRewardedVideo(location))
        Cache(true, location);
}

void RewardedVideoClient::ShowRewardedVideo(const std::string& location)
{
    Show(true, location);
}

bool RewardedVideoClient::HasInterstitial(const std::string& location)
{
    return State().cachedInterstitials.count(location) != 0;
}

void RewardedVideoClient::CacheInterstitial(const std::string& location)
{
    if (State().started && !HasInterstitial(location))
        Cache(false, location);
}

void RewardedVideoClient::ShowInterstitial(const std::string& location)
{
    Show(false, location);
}

void RewardedVideoClient::SetCustomId(const std::string& customId)
{
    State().customId = customId;
}

const std::string& RewardedVideoClient::GetCustomId()
{
    return State().customId;
}

bool RewardedVideoClient::IsShowingVideo()
{
    return State().showingVideo;
}

bool RewardedVideoClient::IsShowingInterstitial()
{
    return State().showingInterstitial;
}

void RewardedVideoClient::FinishVideo()
{
    // Checked here because EndShown ends whatever is on screen, and an interstitial must not be
    // logged as complete.
    if (State().showingVideo)
        EndShown(true);
}

void RewardedVideoClient::CloseShown()
{
    EndShown(false);
}

// Reports the click and opens the link, if the ad has one. The interstitial stays on screen until
// it is closed.
void RewardedVideoClient::ClickInterstitial()
{
    ClientState& state = State();
    if (!state.showingInterstitial)
        return;
    AdsSandbox::Get().Log(AdKind::Interstitial, state.shownLocation, "click");
    if (state.delegate != nullptr)
        state.delegate->DidClickInterstitial(state.shownLocation);
    // Read after the delegate's call, so a Reset made there leaves no link to open.
    if (!state.shownLink.empty())
        Web::OpenUrl(state.shownLink.c_str());
}

const ModalOverlay& RewardedVideoClient::GetShownOverlay()
{
    return State().overlay;
}

// Puts the client back to its state before the start, taking down a shown ad without any report to
// the delegate.
void RewardedVideoClient::Reset()
{
    ClientState& state = State();
    state.overlay.Hide();
    state.started = false;
    state.delegate = nullptr;
    state.customId.clear();
    state.cachedVideos.clear();
    state.cachingVideos.clear();
    state.cachedInterstitials.clear();
    state.cachingInterstitials.clear();
    state.showingVideo = false;
    state.showingInterstitial = false;
    state.shownLocation.clear();
    state.shownLink.clear();
    state.videoStartFrame = 0;
    state.videoEndFrame = 0;
    // Requests and posts still waiting are not cancelled but outdated. One made under generation 0
    // finds 1 here and returns before it can mark a location as cached in the new run, so the
    // counter is raised and not cleared with the rest.
    ++state.generation;
}
} // namespace Ads
} // namespace Kits
} // namespace Plinth
