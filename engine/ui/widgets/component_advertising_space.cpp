#include "engine/ui/widgets/component_advertising_space.h"

#include "engine/render/texture.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/loaded_property.h"
#include "engine/ui/core/sku_definition.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_instantiation_definition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Plinth
{
namespace
{
ComponentAdvertisingSpace::BannerServiceLookup s_bannerServiceLookup = nullptr;

constexpr float c_dimensionTolerance = 0.0001f;

const char* CloseButtonId()
{
    return "closeButton";
}

// Text past any float reads as infinity, and "nan" as no number at all.
float Side(float value)
{
    if (std::isnan(value))
        return 1.0f;
    return std::min(std::max(value, 1.0f), ComponentAdvertisingSpace::c_maxDimension);
}

int Round(float value)
{
    // Screen bounds far outside any screen still give a pixel, not an overflow.
    const float clamped = std::min(std::max(value, -1.0e9f), 1.0e9f);
    return int(std::lround(clamped));
}

int64_t WholeMilliseconds(float seconds)
{
    return int64_t(std::max(0.0f, std::min(seconds, 1.0e9f)) * 1000.0f);
}
} // namespace

UIComponentTypeInfo ComponentAdvertisingSpace::TypeInfo(
    "ComponentAdvertisingSpace", GenerateCustomTypeId(), 1, &ComponentAdvertisingSpace::GetContracts,
    &ComponentTexture::TypeInfo,
    new GameCore::Entities::EntityBuilder<ComponentAdvertisingSpace>("ComponentAdvertisingSpace"));

void ComponentAdvertisingSpace::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

void ComponentAdvertisingSpace::SetBannerServiceLookup(BannerServiceLookup lookup)
{
    s_bannerServiceLookup = lookup;
}

ComponentAdvertisingSpace::BannerServiceLookup ComponentAdvertisingSpace::GetBannerServiceLookup()
{
    return s_bannerServiceLookup;
}

void ComponentAdvertisingSpace::ParseDimensions(const char* text, float& width, float& height)
{
    if (text == nullptr || std::strchr(text, 'x') == nullptr)
    {
        width = 0.0f;
        height = 0.0f;
        return;
    }
    width = 0.0f;
    height = 0.0f;
    (void)std::sscanf(text, "%fx%f", &width, &height);
    width = Side(width);
    height = Side(height);
}

ComponentAdvertisingSpace::ComponentAdvertisingSpace()
{
    m_adspaceDimensions.Init(this, UIPropertyMapEntryGeneric::Name("adspaceDimensions"), AsciiString());
    m_adspaceName.Init(this, UIPropertyMapEntryGeneric::Name("adspaceName"), AsciiString());
    m_autoShowCloseBtn.Init(this, UIPropertyMapEntryGeneric::Name("autoShowCloseBtn"), true);
    m_autoShowCloseBtnInTime.Init(this, UIPropertyMapEntryGeneric::Name("autoShowCloseBtnInTime"), 5.0f);
    m_widthEntry = GetPropertyMap().GetProperty<float>(AsciiString("width"));
    m_heightEntry = GetPropertyMap().GetProperty<float>(AsciiString("height"));
}

ComponentAdvertisingSpace::~ComponentAdvertisingSpace()
{
    // A banner left showing would stay on screen, and take taps, after its space is gone.
    if (m_state == Showing && m_advertisingService != nullptr)
        m_advertisingService->HideBannerAd(m_adSpaceName);
    m_closeButton.Set(nullptr);
}

void ComponentAdvertisingSpace::ParseAdspaceDimensionsStr()
{
    ParseDimensions(m_adspaceDimensions.GetValue()._GetPtr(), m_adWidth, m_adHeight);
}

void ComponentAdvertisingSpace::OnFinishedLoading()
{
    ComponentTexture::OnFinishedLoading();
    ParseAdspaceDimensionsStr();
    m_state = None;
    m_reloadRequested = 1;
}

void ComponentAdvertisingSpace::EnabledFirstUpdate()
{
    ComponentTexture::EnabledFirstUpdate();
    if (m_state == None)
        m_reloadRequested = 1;
}

void ComponentAdvertisingSpace::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentTexture::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    if (entry == GetEnabledEntry() && !GetEnabledEntry()->GetValue() && m_state == Showing)
        SwitchToStateHidden();
    if (!GetFinishedLoading())
        return;
    if (entry == m_adspaceDimensions.GetEntry())
        ParseAdspaceDimensionsStr();
    else if (entry == m_widthEntry)
        m_widthChanged = 1;
    else if (entry == m_heightEntry)
        m_heightChanged = 1;
    else if (entry == m_autoShowCloseBtn.GetEntry())
        InitAutoShowCloseButtonTimer();
    else if (entry == m_adspaceName.GetEntry())
        m_reloadRequested = 1;
}

void ComponentAdvertisingSpace::OnPropertyEdited(const UIPropertyMapEntryGeneric* entry)
{
    if (entry != m_adspaceDimensions.GetEntry())
        return;
    ParseAdspaceDimensionsStr();
    SetWidth(m_adWidth);
    SetHeight(m_adHeight);
    if (ComponentInstantiationDefinition* loaded = GetLoadedData())
    {
        loaded->SetLoadedValueAtSku<float>(AsciiString("width"), Lattice::GetCurrentSku(), m_adWidth, false);
        loaded->SetLoadedValueAtSku<float>(AsciiString("height"), Lattice::GetCurrentSku(), m_adHeight, false);
    }
    m_widthChanged = 0;
    m_heightChanged = 0;
}

void ComponentAdvertisingSpace::OnCreatedInEditor()
{
    ComponentTexture::OnCreatedInEditor();
    OnPropertyEdited(m_adspaceDimensions.GetEntry());
}

void ComponentAdvertisingSpace::OnChildAdded(Component* child)
{
    ComponentTexture::OnChildAdded(child);
    if (child == nullptr || !child->GetId().EqualsI(AsciiString(CloseButtonId())))
        return;
    m_closeButton.Set(child->GetInheritsFrom(ComponentVisual::TypeInfo) ? static_cast<ComponentVisual*>(child)
                                                                         : nullptr);
}

void ComponentAdvertisingSpace::OnChildRemoved(Component* child)
{
    ComponentTexture::OnChildRemoved(child);
    if (child != nullptr && child == m_closeButton.Get())
        m_closeButton.Set(nullptr);
}

void ComponentAdvertisingSpace::ReloadAdvertisingSpace()
{
    m_advertisingService = nullptr;
    m_adSpaceName = m_adspaceName.GetValue();
    IAdvertisingBanners* service = s_bannerServiceLookup != nullptr ? s_bannerServiceLookup() : nullptr;
    if (m_adSpaceName.IsEmpty() || service == nullptr)
    {
        m_state = None;
        m_reloadRequested = 0;
        return;
    }
    m_advertisingService = service;
    if (service->IsBannerAdLoaded(m_adSpaceName))
    {
        SwitchToStateShowing();
    }
    else
    {
        service->LoadBannerAd(m_adSpaceName);
        m_state = Loading;
    }
    m_reloadRequested = 0;
}

void ComponentAdvertisingSpace::Update(float dt)
{
    ComponentTexture::Update(dt);
    if (m_adWidth >= c_dimensionTolerance && m_adHeight >= c_dimensionTolerance)
    {
        const float aspect = m_adWidth / m_adHeight;
        if (m_heightChanged == 1)
            SetWidth(aspect * GetHeight());
        else if (m_widthChanged == 1)
            SetHeight(GetWidth() / aspect);
    }
    // Setting one side above raises the other's flag: both go, or the pair would chase each other.
    m_widthChanged = 0;
    m_heightChanged = 0;
    switch (m_state)
    {
    case None:
        if (m_reloadRequested == 1)
            ReloadAdvertisingSpace();
        break;
    case Loading:
        UpdateStateLoading(dt);
        break;
    case Hidden:
        UpdateStateHidden(dt);
        break;
    case Showing:
        UpdateStateShowing(dt);
        break;
    }
}

void ComponentAdvertisingSpace::UpdateStateLoading(float)
{
    if (m_advertisingService == nullptr || !m_advertisingService->IsBannerAdLoaded(m_adSpaceName))
        return;
    if (IsVisible())
        SwitchToStateShowing();
    else
        SwitchToStateHidden();
}

void ComponentAdvertisingSpace::UpdateStateHidden(float)
{
    if (m_reloadRequested == 1)
        ReloadAdvertisingSpace();
    else if (IsVisible())
        SwitchToStateShowing();
}

void ComponentAdvertisingSpace::UpdateStateShowing(float dt)
{
    if (m_closeButtonTimerRunning == 1)
    {
        m_closeButtonTimer = std::max(0.0f, m_closeButtonTimer + dt);
        if (WholeMilliseconds(m_closeButtonTimer) >= WholeMilliseconds(m_autoShowCloseBtnInTime.GetValue()))
        {
            if (ComponentVisual* button = m_closeButton.Get())
            {
                button->SetEnabled(true);
                button->SetVisible(true);
            }
            m_closeButtonTimerRunning = 0;
            m_closeButtonTimer = 0.0f;
        }
    }
    if (!IsVisible())
    {
        SwitchToStateHidden();
        return;
    }
    UpdateAdvertisingTexture();
    UpdateAdvertisingServicePositioning();
}

void ComponentAdvertisingSpace::SwitchToStateShowing()
{
    if (m_state == Showing)
        return;
    InitAutoShowCloseButtonTimer();
    m_state = Showing;
    if (m_advertisingService != nullptr)
    {
        // The service's own banner sits fully transparent under the quad, which draws its texture.
        m_advertisingService->ShowBannerAd(m_adSpaceName, 0, 0, false, 1.0f);
        m_advertisingService->SetBannerAdOpacity(m_adSpaceName, 0.0f);
    }
    UpdateAdvertisingServicePositioning();
}

void ComponentAdvertisingSpace::SwitchToStateHidden()
{
    if (m_state == Hidden)
        return;
    const bool wasShowing = m_state == Showing;
    m_state = Hidden;
    if (!wasShowing)
        return;
    if (m_advertisingService != nullptr)
    {
        m_advertisingService->HideBannerAd(m_adSpaceName);
        // A fresh banner is ready by the next time the space shows.
        m_advertisingService->LoadBannerAd(m_adSpaceName);
    }
    UpdateAdvertisingServicePositioning();
}

void ComponentAdvertisingSpace::UpdateAdvertisingServicePositioning()
{
    if (m_advertisingService == nullptr)
        return;
    PlinthRectangleT<int> viewport(0, 0, 0, 0);
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        viewport = manager->GetViewportBoundsi();
    m_advertisingService->SetViewportBounds(viewport.left, viewport.top, viewport.right, viewport.bottom);
    int x = 0;
    int y = 0;
    float scale = 1.0f;
    if (IsVisible() && GetIsInputEnabled())
    {
        const PlinthRectangleT<float> bounds = GetScreenBounds();
        x = Round(bounds.left);
        y = Round(bounds.top);
        if (m_adWidth >= c_dimensionTolerance)
            scale = (bounds.right - bounds.left) / m_adWidth;
    }
    else
    {
        // Parked two viewport widths to the left, off screen.
        x = viewport.left - 2 * (viewport.right - viewport.left);
        y = viewport.top;
    }
    m_advertisingService->MoveBannerAd(m_adSpaceName, x, y, false, scale);
}

void ComponentAdvertisingSpace::InitAutoShowCloseButtonTimer()
{
    if (m_autoShowCloseBtn.GetValue())
    {
        Component* child = GetComponent(AsciiString(CloseButtonId()));
        ComponentVisual* button = child != nullptr && child->GetInheritsFrom(ComponentVisual::TypeInfo)
                                      ? static_cast<ComponentVisual*>(child)
                                      : nullptr;
        m_closeButton.Set(button);
        if (button != nullptr)
        {
            button->SetCanRename(false);
            button->SetEnabled(false);
            button->SetVisible(false);
        }
        m_closeButtonTimerRunning = 1;
    }
    else
    {
        m_closeButton.Set(nullptr);
        m_closeButtonTimerRunning = 0;
    }
    m_closeButtonTimer = 0.0f;
}

void ComponentAdvertisingSpace::UpdateAdvertisingTexture()
{
    if (m_advertisingService == nullptr)
        return;
    m_adTexture = m_advertisingService->GetAdAsTexture(m_adSpaceName);
    Texture2D* texture = dynamic_cast<Texture2D*>(m_adTexture.GetPtr());
    ComponentTextureHandler& handler = GetTextureHandler();
    if (texture != nullptr)
    {
        if (handler.GetTexturePtr().GetPtr() != texture)
            handler.SetTexturePtr(SmartPtr<Texture2D>(texture));
        m_handlerHoldsAd = 1;
    }
    else if (m_handlerHoldsAd == 1)
    {
        m_handlerHoldsAd = 0;
        // Back to the space's own "texture" on the next update.
        handler.SetTexturePtr(SmartPtr<Texture2D>());
        handler.SetTextureDirty();
    }
}
} // namespace Plinth
