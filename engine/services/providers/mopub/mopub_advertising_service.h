#pragma once

// The advertising service of the MoPub provider: banner, full-screen and native ad spaces by alias,
// made from the provider's configuration and from the settings' "adSpaces", each forwarded to the
// one MoPub delegate. The service keeps no ad state of its own: the spaces live in MoPubImpl.
// Main thread only.

#include "engine/services/service_interfaces.h"

#include <map>
#include <string>

class TiXmlElement;

namespace Plinth
{
class MoPubAdvertisingService : public IAdvertisingService
{
public:
    static const char* GetStaticProviderName() { return "Provider_MoPub"; }

    MoPubAdvertisingService();
    ~MoPubAdvertisingService() override;

    bool Initialise() override;
    void PostInit() override;
    void Update() override;
    const AsciiString& GetProviderName() const override;

    bool IsFullscreenAdLoaded() override;
    void LoadFullscreenAd(const AsciiString& alias) override;
    void ShowFullscreenAd() override;
    void HideFullscreenAd() override;
    AdPair GetBannerAdSize(const AsciiString& alias) override;
    bool IsBannerAdLoaded(const AsciiString& alias) override;
    void LoadBannerAd(const AsciiString& alias) override;
    void ShowBannerAd(const AsciiString& alias, int x, int y, bool centred, float scale) override;
    void ShowBannerAd(const AsciiString& alias, int x, int y, bool centred, int width, int height) override;
    void HideBannerAd(const AsciiString& alias) override;
    void MoveBannerAd(const AsciiString& alias, int x, int y, bool centred) override;
    void MoveBannerAd(const AsciiString& alias, int x, int y, bool centred, float scale) override;
    void SetBannerAdOpacity(const AsciiString& alias, float opacity) override;
    void LoadNativeAd(const AsciiString& alias) override;
    void ShowNativeAd(const AsciiString& alias) override;
    void HideNativeAd(const AsciiString& alias) override;
    void ClickNativeAd(const AsciiString& alias) override;
    void OpenNativeAdURL(const AsciiString& alias) override;
    bool IsAdReady(const AsciiString& alias) override;
    void LoadAd(const AsciiString& alias) override;
    void ShowAd(const AsciiString& alias) override;
    void HideAd(const AsciiString& alias) override;
    void RegisterAdEventCallback(const AsciiString& alias, AdEvent event, AdEventCallback callback) override;
    void RemoveAdEventCallback(const AsciiString& alias, AdEvent event, AdEventCallback callback) override;
    void RemoveAdEventCallback(const AsciiString& alias, AdEventCallback callback) override;
    void TriggerAdEvent(const AsciiString& alias, AdEvent event) override;
    void SetViewportBounds(int left, int top, int right, int bottom) override;
    // The banner texture of the alias's ad space, cached under its ad unit id, so that the
    // snapshots, which find banners by id, and HideBannerAd meet the same entry.
    SmartPtr<Texture> GetAdAsTexture(const AsciiString& alias) const override;
    AdSpaceMap GetAvailableAdSpaces() const override;
    AdSpace* GetAdSpace(const AsciiString& alias) const override;
    AdType GetAdType(const AsciiString& alias) const override;
    bool HasAdSpace(const AsciiString& alias) const override;
    void NativeAdClickComplete(const AsciiString& alias) override;
    void NativeAdClickFailed(const AsciiString& alias) override;
    NativeAd* GetNativeAd(const AsciiString& alias) override;
    bool IsNativeAdReady(const AsciiString& alias) override;

    bool IsFullscreenAdAllowed(const AsciiString&) override { return true; }
    bool IsBannerAdAllowed(const AsciiString&) override { return true; }
    bool SupportsAdTextures() const override { return true; }
    void Reserved1() override {}
    void Reserved2() override {}
    AdType AdTypeFromString(const AsciiString& word) override;

    // Null for an id with no entry.
    const char* GetCustomData(const char* id) const;
    // The settings' "adSpaces": each entry makes an ad space in place of the one of its alias.
    void OnAdSpacesSettings();
    // The steps of the two above without their sources: the configuration's element, and the
    // settings' object named by the settings object name.
    void ReadConfiguration(const TiXmlElement& element);
    void ReadAdSpacesSettings(const SmartConstValue& object);

private:
    void FillAdTypeWords();
    AdSpace* SpaceOfType(const AsciiString& alias, AdType type) const;
    void CreateFromElement(AdType type, const TiXmlElement& element);
    void CreateFromEntry(AdType type, const AsciiString& alias, const SmartConstValue& entry);

    std::map<AsciiString, AdType> m_adTypeWords;
    std::map<std::string, std::string> m_customData;
    bool m_settingsCallbackRegistered = false;
};
} // namespace Plinth
