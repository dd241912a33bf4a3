#pragma once

// Recording advertising and rewarded-video services for the ad model's tests and benchmarks: each
// answers what the test sets and, unless told to keep quiet, records every call into the shared
// trace as "<operation> <id> [arguments]".

#include "engine/services/ad_space.h"
#include "engine/services/native_ad.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/services_test_support.h"

#include <cstdio>
#include <string>

namespace Plinth
{
namespace Testing
{
// A texture that is only an object to hand around: nothing of it reaches the GPU.
class TokenTexture : public Texture2D
{
public:
    TokenTexture() : Internal::ProfiledResourceInternal(TextureResourceName), Texture2D(1)
    {
        AutoInstanceDecrementDelayedAdd();
    }
    void Set() override {}
    void UnSet(bool) override {}
    uint32_t GetHash() const override { return 0x70CE4u; }
    uint32_t GetHandle() override { return 0; }
};

class RecordingAdvertisingService : public Recorded<IAdvertisingService>
{
public:
    explicit RecordingAdvertisingService(const char* id) : Recorded(id), m_id(id) {}

    bool IsFullscreenAdLoaded() override { return Note("fullscreen-loaded?", "", m_fullscreenLoaded); }
    void LoadFullscreenAd(const AsciiString& name) override { Note("load-fullscreen", Name(name)); }
    AdPair GetBannerAdSize(const AsciiString& name) override
    {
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
        Note("opacity", Name(name) + " " + std::to_string(static_cast<int>(opacity * 100.0f)));
    }
    bool IsAdReady(const AsciiString& name) override { return Note("ready?", Name(name), m_adReady); }
    void RegisterAdEventCallback(const AsciiString& name, AdEvent event, AdEventCallback) override
    {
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
    static std::string Place(int x, int y, bool flag, float scale)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%d,%d %s x%.2f", x, y, flag ? "flag" : "-",
                      static_cast<double>(scale));
        return text;
    }
    void Note(const char* what, const std::string& arguments) const
    {
        if (!m_quiet)
            Record(std::string(what) + " " + m_id + (arguments.empty() ? "" : " " + arguments));
    }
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
} // namespace Testing
} // namespace Plinth
