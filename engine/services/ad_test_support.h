/*
 * Lets a test script what advertising, rewarded, time and mediation services answer, and see how
 * they were asked. A plain field holds the answer; a recorded call writes its trace line and gives
 * the field back, so a test sets fields first, acts, then reads the trace or a counter. The two
 * quiet services derive from the recording ones, find ad spaces by name and still record shows.
 * Spaces and placements are held as raw pointers and never deleted here, so the test keeps them
 * alive.
 */
#pragma once

// Recording advertising and rewarded-video services for the ad model's tests and benchmarks: each
// answers what the test sets and, unless told to keep quiet, records every call into the shared
// trace as "<operation> <id> [arguments]".

#include "engine/services/ad_space.h"
#include "engine/services/native_ad.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/services_test_support.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace Plinth
{
namespace Testing
{
// A texture that is only an object to hand around: nothing of it reaches the GPU.
class TokenTexture : public Texture2D
{
public:
    // ProfiledResourceInternal is a virtual base, so the most derived class has to initialise it;
    // an initialiser for it in Texture2D's constructor is ignored here.
    TokenTexture() : Internal::ProfiledResourceInternal(TextureResourceName), Texture2D(1)
    {
        AutoInstanceDecrementDelayedAdd();
    }
    void Set() override {}
    void UnSet(bool) override {}
    // The hash is the same for each token, so tests tell textures apart by pointer.
    uint32_t GetHash() const override { return 0x70CE4u; }
    uint32_t GetHandle() override { return 0; }
};

class RecordingAdvertisingService : public Recorded<IAdvertisingService>
{
public:
    explicit RecordingAdvertisingService(const char* id) : Recorded(id), m_id(id) {}

    bool IsFullscreenAdLoaded() override { return Note("fullscreen-loaded?", "", m_fullscreenLoaded); }
    void LoadFullscreenAd(const AsciiString& name) override { Note("load-fullscreen", Name(name)); }
    void ShowFullscreenAd() override { Note("show-fullscreen", ""); }
    AdPair GetBannerAdSize(const AsciiString& name) override
    {
        // The name goes into the trace but does not affect the answer: one size serves whatever
        // name is asked.
        return Note("size?", Name(name), m_bannerSize);
    }
    bool IsBannerAdLoaded(const AsciiString& name) override
    {
        return Note("loaded?", Name(name), m_bannerLoaded);
    }
    void LoadBannerAd(const AsciiString& name) override { Note("load", Name(name)); }
    void ShowBannerAd(const AsciiString& name, int x, int y, bool flag, float scale) override
    {
        Note("show", Name(name) + " " + Place(x, y, flag, scale));
    }
    void HideBannerAd(const AsciiString& name) override { Note("hide", Name(name)); }
    void MoveBannerAd(const AsciiString& name, int x, int y, bool flag, float scale) override
    {
        Note("move", Name(name) + " " + Place(x, y, flag, scale));
    }
    void SetBannerAdOpacity(const AsciiString& name, float opacity) override
    {
        // Opacity is traced as a whole percent with the fraction cut off: 0.257 becomes 25.
        Note("opacity", Name(name) + " " + std::to_string(static_cast<int>(opacity * 100.0f)));
    }
    bool IsAdReady(const AsciiString& name) override { return Note("ready?", Name(name), m_adReady); }
    void RegisterAdEventCallback(const AsciiString& name, AdEvent event, AdEventCallback) override
    {
        // The callback is dropped, so this service never fires it; the event is traced as its
        // number, as in "register first space 0".
        Note("register", Name(name) + " " + std::to_string(event));
    }
    void TriggerAdEvent(const AsciiString& name, AdEvent event) override
    {
        Note("trigger", Name(name) + " " + std::to_string(event));
    }
    void SetViewportBounds(int left, int top, int right, int bottom) override
    {
        Note("viewport", std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) +
                             "," + std::to_string(bottom));
    }
    SmartPtr<Texture> GetAdAsTexture(const AsciiString& name) const override
    {
        return Note("texture?", Name(name), m_texture);
    }
    AdSpaceMap GetAvailableAdSpaces() const override { return Note("spaces?", "", m_spaces); }
    AdSpace* GetAdSpace(const AsciiString& name) const override
    {
        // find leaves the map unchanged, and a missing name is still traced before nullptr goes
        // back.
        auto found = m_spaces.find(name);
        return Note("space?", Name(name), found != m_spaces.end() ? found->second : nullptr);
    }
    AdType GetAdType(const AsciiString& name) const override { return Note("type?", Name(name), m_adType); }
    bool HasAdSpace(const AsciiString& name) const override { return Note("has?", Name(name), m_hasAdSpace); }
    void AddCallbackFullscreenAdWasDismissed(Delegate0<void>) override { Note("dismissed-callback", ""); }

    bool IsFullscreenAdAllowed(const AsciiString&) override { return true; }
    bool IsBannerAdAllowed(const AsciiString&) override { return true; }
    bool SupportsAdTextures() const override { return Note("textures?", "", m_supportsTextures); }
    void Reserved1() override {}
    void Reserved2() override {}
    AdType AdTypeFromString(const AsciiString&) override { return AD_TYPE_NONE; }

    // Silences Note but not direct calls to Record, which is how a derived service can stay quiet
    // and still trace its shows.
    bool m_quiet = false;
    bool m_fullscreenLoaded = false;
    AdPair m_bannerSize{0, 0};
    bool m_bannerLoaded = false;
    bool m_adReady = false;
    bool m_supportsTextures = true;
    bool m_hasAdSpace = false;
    AdType m_adType = AD_TYPE_NONE;
    SmartPtr<Texture> m_texture;
    AdSpaceMap m_spaces;

private:
    static std::string Name(const AsciiString& name) { return name._GetPtr(); }
    // Gives "3,4 flag x0.50" for 3, 4, true and 0.5. snprintf cuts the text at 63 characters, so
    // extreme values shorten it instead of overrunning the buffer.
    static std::string Place(int x, int y, bool flag, float scale)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%d,%d %s x%.2f", x, y, flag ? "flag" : "-",
                      static_cast<double>(scale));
        return text;
    }
    // Builds "load first space", or "show-fullscreen first" when there are no arguments, so
    // expected lines need no trailing blank. It is const because const questions are traced as
    // well.
    void Note(const char* what, const std::string& arguments) const
    {
        if (!m_quiet)
            Record(std::string(what) + " " + m_id + (arguments.empty() ? "" : " " + arguments));
    }
    // Traces the question, then returns the answer even when quiet. T comes from the argument, so
    // one overload serves bool, AdPair, maps and pointers; the two-argument call inside picks the
    // plain Note above.
    template <typename T>
    T Note(const char* what, const std::string& arguments, T answer) const
    {
        Note(what, arguments);
        return answer;
    }
    std::string m_id;
};

class RecordingRewardedService : public Recorded<IRewardedAdvertisingService>
{
public:
    explicit RecordingRewardedService(const char* provider) : Recorded(provider), m_id(provider) {}

    // Fills in the reward before answering, even when the answer is false. An amount of 25 becomes
    // "25"; 0 or less becomes an empty text.
    bool CheckIfRewardedAdIsAvailable(RewardData& data) override
    {
        if (!m_quiet)
            Record("check " + m_id);
        data.m_rewardName = "gems";
        data.m_rewardAmount = m_amount > 0 ? std::to_string(m_amount) : std::string();
        return m_available;
    }
    void ShowAd(const AsciiString& name) override
    {
        Record(std::string("show ") + m_id + " " + name._GetPtr());
    }
    AdType AdTypeFromString(const AsciiString&) override { return AD_TYPE_NONE; }

    bool m_quiet = false;
    bool m_available = false;
    int m_amount = 0;

private:
    std::string m_id;
};
// An advertising service whose loads answer at once as the test tells each alias (loaded by
// default), or not until the test fires the space's event; shows are recorded.
class AnsweringAdvertisingService : public RecordingAdvertisingService
{
public:
    // Waits matches neither branch in LoadAd, so the space keeps its status until the test calls
    // Loaded or Failed.
    enum Answer
    {
        Loads,
        Fails,
        Waits,
    };
    // Quiet from the start, so the GetAdSpace lookup inside LoadAd leaves no line between the
    // shows.
    explicit AnsweringAdvertisingService(const char* id) : RecordingAdvertisingService(id) { m_quiet = true; }

    // A Loads or Fails answer arrives inside the call: the space's callbacks are triggered before
    // LoadAd returns, so a caller must be ready for that re-entry.
    void LoadAd(const AsciiString& name) override
    {
        // Counted before the lookup, so a load of an unknown name counts too.
        ++m_loads;
        AdSpace* space = GetAdSpace(name);
        if (space == nullptr)
            return;
        auto found = m_answers.find(name);
        const Answer answer = found != m_answers.end() ? found->second : Loads;
        if (answer == Loads)
            Loaded(*space);
        else if (answer == Fails)
            Failed(*space);
    }
    void ShowAd(const AsciiString& name) override { Record(std::string("show ") + name._GetPtr()); }

    static void Loaded(AdSpace& space)
    {
        // The status is set before the callbacks are triggered, so a listener that reads it
        // already finds the new one; Failed keeps the same order.
        space.SetStatus(AD_STATUS_LOADED);
        space.TiggerCallbackEvents(AD_EVENT_LOADED);
    }
    static void Failed(AdSpace& space)
    {
        space.SetStatus(AD_STATUS_LOAD_FAILED);
        space.TiggerCallbackEvents(AD_EVENT_LOAD_FAILED);
    }

    std::map<AsciiString, Answer> m_answers;
    int m_loads = 0;
};

// A rewarded service over video spaces it holds; shows are recorded.
class HoldingRewardedService : public RecordingRewardedService
{
public:
    explicit HoldingRewardedService(const char* provider) : RecordingRewardedService(provider)
    {
        m_quiet = true;
    }
    AdSpace* GetAdSpace(const AsciiString& name) const override
    {
        auto found = m_spaces.find(name);
        return found != m_spaces.end() ? found->second : nullptr;
    }
    AdSpaceMap m_spaces;
};

// A clock the test sets.
class TestTimeService : public Recorded<ITimeService>
{
public:
    TestTimeService() : Recorded("Provider_TestTime") {}
    uint64_t GetTime() const override { return m_time; }
    bool IsReliable() const override { return m_reliable; }
    void Update() override {}
    // Moves only when the test writes it; Update leaves it alone.
    uint64_t m_time = 0;
    bool m_reliable = true;
};

// A mediation service whose rule results the test decides; it holds nothing else.
class DecidingMediationService : public Recorded<IAdMediationService>
{
public:
    explicit DecidingMediationService(const char* provider = "Provider_TestMediation")
        : Recorded(provider), m_id(provider)
    {
    }
    // A set m_decide takes precedence over m_answer, since an empty std::function tests false.
    // m_asked counts the call either way.
    bool GetMediationResult(SmartConstValue rule, AdMediationState* state) override
    {
        ++m_asked;
        return m_decide ? m_decide(rule, state) : m_answer;
    }
    void PreparePlacement(const AsciiString& name) override
    {
        Record("prepare " + m_id + " " + name._GetPtr());
    }
    bool IsPlacementReady(const AsciiString& name) const override
    {
        Record("ready? " + m_id + " " + name._GetPtr());
        // Ready means that an entry exists under the name; the placement itself is not looked at,
        // so a null one counts as ready.
        return m_placements.count(name) > 0;
    }
    std::map<AsciiString, AdPlacement*> GetAvailableAdPlacements() const override { return m_placements; }
    void Update() override {}
    void SetWaterfallTemplates(const SmartConstValue&) override {}
    void Reserved() override {}
    // Keeps nothing and gives nullptr, as AddPlacement does; the placements are those the test
    // puts into m_placements.
    MediationCondition* AddMediationCondition(const AsciiString&, MediationFunction, unsigned int,
                                              SmartConstValue) override
    {
        return nullptr;
    }
    AdPlacement* AddPlacement(const AsciiString&, const AsciiString&) override { return nullptr; }

    std::string m_id;
    std::map<AsciiString, AdPlacement*> m_placements;
    bool m_answer = true;
    int m_asked = 0;
    std::function<bool(SmartConstValue, AdMediationState*)> m_decide;
};
} // namespace Testing
} // namespace Plinth
