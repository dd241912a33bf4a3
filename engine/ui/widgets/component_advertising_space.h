#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/smart_ptr.h"
#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/widgets/component_texture.h"

#include <cstdint>

namespace Plinth
{
class Texture;

// The banner operations an ad space needs of the advertising services, each addressed by the ad
// space's name. The shell fills it from the services' advertising aggregate once a service offers
// banners; until then there is none and every ad space shows its own texture.
class IAdvertisingBanners
{
public:
    virtual ~IAdvertisingBanners() = default;
    virtual bool IsBannerAdLoaded(const AsciiString& name) = 0;
    virtual void LoadBannerAd(const AsciiString& name) = 0;
    virtual void ShowBannerAd(const AsciiString& name, int x, int y, bool flag, float scale) = 0;
    virtual void HideBannerAd(const AsciiString& name) = 0;
    virtual void MoveBannerAd(const AsciiString& name, int x, int y, bool flag, float scale) = 0;
    virtual void SetBannerAdOpacity(const AsciiString& name, float opacity) = 0;
    // Null when the banner is not available as a texture.
    virtual SmartPtr<Texture> GetAdAsTexture(const AsciiString& name) = 0;
    virtual void SetViewportBounds(int left, int top, int right, int bottom) = 0;
};

// A banner advertisement on a screen: a textured quad that, while the named banner shows, draws the
// banner's texture and keeps the service's own banner under its screen rectangle, holds its size in
// the banner's aspect ratio, and reveals a "closeButton" child some seconds after the banner shows.
class ComponentAdvertisingSpace : public ComponentTexture
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    enum State : int32_t
    {
        None = 0,
        Loading = 1,
        Hidden = 2,
        Showing = 3,
    };

    // Where every ad space finds the banners; null (the default) means there is no service.
    using BannerServiceLookup = IAdvertisingBanners* (*)();
    static void SetBannerServiceLookup(BannerServiceLookup lookup);
    static BannerServiceLookup GetBannerServiceLookup();

    // "adspaceDimensions" text: width, a lower-case x, height. No x gives (0, 0); text that does not
    // read as two numbers gives (1, 1); otherwise each side is at least 1 and at most
    // c_maxDimension (a number past any float counts as the most), and "nan" counts as 1.
    static constexpr float c_maxDimension = 100000.0f;
    static void ParseDimensions(const char* text, float& width, float& height);

    ComponentAdvertisingSpace();
    ~ComponentAdvertisingSpace() override;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void OnCreatedInEditor() override;
    void Update(float dt) override;
    // The editor changed a property by hand (not a load or a binding).
    void OnPropertyEdited(const UIPropertyMapEntryGeneric* entry);
    void EnabledFirstUpdate() override;
    void OnChildAdded(Component* child) override;
    void OnChildRemoved(Component* child) override;

    void ReloadAdvertisingSpace();
    void ParseAdspaceDimensionsStr();

    State GetState() const { return m_state; }
    bool GetReloadRequested() const { return m_reloadRequested == 1; }
    float GetAdWidth() const { return m_adWidth; }
    float GetAdHeight() const { return m_adHeight; }
    ComponentVisual* GetCloseButton() const { return m_closeButton.Get(); }
    bool GetCloseButtonTimerRunning() const { return m_closeButtonTimerRunning == 1; }
    const SmartPtr<Texture>& GetAdTexture() const { return m_adTexture; }

private:
    void UpdateStateLoading(float dt);
    void UpdateStateHidden(float dt);
    void UpdateStateShowing(float dt);
    void SwitchToStateShowing();
    void SwitchToStateHidden();
    void UpdateAdvertisingServicePositioning();
    void InitAutoShowCloseButtonTimer();
    void UpdateAdvertisingTexture();

    State m_state = None;
    int32_t m_reloadRequested = 1;
    float m_adWidth = 1.0f;
    float m_adHeight = 1.0f;
    int32_t m_widthChanged = 0;
    int32_t m_heightChanged = 0;
    float m_closeButtonTimer = 0.0f;
    int32_t m_closeButtonTimerRunning = 0;
    GameCore::GameCoreEntityWeakPtr<ComponentVisual> m_closeButton;
    SmartPtr<Texture> m_adTexture;
    AsciiString m_adSpaceName;
    IAdvertisingBanners* m_advertisingService = nullptr;
    // Whether the texture handler draws the banner's texture rather than the space's own.
    int32_t m_handlerHoldsAd = 0;
    const UIPropertyMapEntryGeneric* m_widthEntry = nullptr;
    const UIPropertyMapEntryGeneric* m_heightEntry = nullptr;

    UIProperty<AsciiString> m_adspaceDimensions;
    UIProperty<AsciiString> m_adspaceName;
    UIProperty<bool> m_autoShowCloseBtn;
    UIProperty<float> m_autoShowCloseBtnInTime;
};
} // namespace Plinth
