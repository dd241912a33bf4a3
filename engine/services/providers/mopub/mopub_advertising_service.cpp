/*
 * Turns descriptions of ad spaces from two sources into objects held by MoPubImpl, and turns calls
 * by alias into calls on the MoPub delegate. Initialise reads the provider's configuration, where
 * the first space of an alias stays; PostInit then listens for settings changes, where an entry
 * takes the place of the space already there. A request finds its space by alias, checks its type
 * where a typed object is needed, and passes it to the delegate; loading or showing an alias with
 * no space does nothing. The words for the ad types have to be filled before either source is
 * read.
 */
#include "engine/services/providers/mopub/mopub_advertising_service.h"

#include "engine/platform/kits/ads/native_ad_request.h"
#include "engine/render/texture.h"
#include "engine/services/ad_space.h"
#include "engine/services/native_ad.h"
#include "engine/services/providers/mopub/mopub_delegate.h"
#include "engine/services/providers/mopub/mopub_impl.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"

#include <tinyxml.h>

namespace Plinth
{
namespace
{
// Fetched from MoPubImpl at each call, so the service holds no reference to the delegate that
// would have to be kept up to date.
MoPubDelegate& Network()
{
    return MoPubImpl::Get().GetDelegate();
}

// The caller owns the new space until it hands it to MoPubImpl. The concrete class follows the
// type, which is what the casts to BannerAd and NativeAd further down rely on; a type outside the
// three gives null.
AdSpace* MakeSpace(AdType type, const AsciiString& alias, const AsciiString& id)
{
    switch (type)
    {
    case AD_TYPE_BANNER:
        return new BannerAd(alias, id);
    case AD_TYPE_FULLSCREEN:
        return new FullscreenAd(alias, id);
    case AD_TYPE_NATIVE:
        return new NativeAd(alias, id);
    default:
        return nullptr;
    }
}
} // namespace

MoPubAdvertisingService::MoPubAdvertisingService() = default;

MoPubAdvertisingService::~MoPubAdvertisingService()
{
    // Another service may have been registered since this one was made. Clearing the pointer
    // without the comparison would drop that service's registration.
    if (MoPubImpl::Get().GetService() == this)
        MoPubImpl::Get().SetService(nullptr);
}

const AsciiString& MoPubAdvertisingService::GetProviderName() const
{
    // Built once from the static name and kept until the program ends, so the reference returned
    // outlives the service object.
    static const AsciiString s_name(GetStaticProviderName());
    return s_name;
}

// Both the configuration's and the settings' "type" words are looked up here. Filling twice is
// harmless, as assigning through the index overwrites the same three entries with the same values.
void MoPubAdvertisingService::FillAdTypeWords()
{
    m_adTypeWords[AsciiString("banner")] = AD_TYPE_BANNER;
    m_adTypeWords[AsciiString("fullscreen")] = AD_TYPE_FULLSCREEN;
    m_adTypeWords[AsciiString("native")] = AD_TYPE_NATIVE;
}

// False tells the caller that the provider has no element for the advertising interface, or that
// there is no configuration at all. In that case no space is made and the custom data stay empty.
bool MoPubAdvertisingService::Initialise()
{
    FillAdTypeWords();
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    // The element is found by the provider's name and then the interface's name, so one provider
    // can carry separate settings for several services.
    const TiXmlElement* element =
        configuration != nullptr
            ? configuration->GetServiceConfig(GetStaticProviderName(), IAdvertisingService::GetServiceName()._GetPtr())
            : nullptr;
    if (element == nullptr)
        return false;
    ReadConfiguration(*element);
    return true;
}

void MoPubAdvertisingService::ReadConfiguration(const TiXmlElement& element)
{
    // Filled here as well as in Initialise because this method is public and can be called
    // directly with an element. With an empty map every ad space below would come out as
    // AD_TYPE_NONE and be skipped.
    FillAdTypeWords();
    if (const TiXmlElement* name = element.FirstChildElement("settingsObjectName"))
        if (const char* value = name->Attribute("value"))
            MoPubImpl::Get().SetSettingsObjectName(value);
    // TinyXML walks the siblings of this name in document order, which is what decides the "first"
    // element when an alias occurs twice.
    for (const TiXmlElement* alias = element.FirstChildElement("adSpaceAlias"); alias != nullptr;
         alias = alias->NextSiblingElement("adSpaceAlias"))
    {
        const char* type = alias->Attribute("type");
        const AdType adType = AdTypeFromString(AsciiString(type != nullptr ? type : ""));
        // An unknown word such as "video" has become AD_TYPE_NONE by now and is left out without
        // failing the rest of the configuration.
        if (adType == AD_TYPE_BANNER || adType == AD_TYPE_FULLSCREEN || adType == AD_TYPE_NATIVE)
            CreateFromElement(adType, *alias);
    }
    for (const TiXmlElement* data = element.FirstChildElement("customData"); data != nullptr;
         data = data->NextSiblingElement("customData"))
    {
        const char* id = data->Attribute("id");
        const char* value = data->Attribute("value");
        // Unlike the ad spaces, a repeated id keeps its last value: "1" followed by "2" leaves
        // "2". Both pointers are tested first because a std::string cannot be made from null.
        if (id != nullptr && value != nullptr)
            m_customData[id] = value;
    }
}

// Ownership of the space passes to MoPubImpl when AddAdSpace returns true; on each other path the
// space is deleted here.
void MoPubAdvertisingService::CreateFromElement(AdType type, const TiXmlElement& element)
{
    const char* alias = element.Attribute("alias");
    const char* value = element.Attribute("value");
    // The first element of an alias wins.
    if (alias == nullptr || value == nullptr || MoPubImpl::Get().FindAdSpace(AsciiString(alias)) != nullptr)
        return;
    // Build runs for every type, since it also reads the element's details, but its failure counts
    // for banners alone. A full-screen or native space goes on to AddAdSpace whatever Build
    // answers, and a failed banner is deleted before it gets there.
    AdSpace* space = MakeSpace(type, AsciiString(alias), AsciiString(value));
    // A banner whose size could not be read would be placed by a zero size: it is not kept.
    if (space == nullptr || (!space->Build(element) && type == AD_TYPE_BANNER) || !MoPubImpl::Get().AddAdSpace(space))
        delete space;
}

// Runs after Initialise, once the settings service can be looked up. The flag makes a second call
// harmless: registering the callback twice would read the settings and replace the spaces twice
// for each change. With no settings yet the flag stays down, so a later call can still register.
void MoPubAdvertisingService::PostInit()
{
    ISettingServiceAggregate* settings = ServiceManager::GetInstance()->GetServiceAggregate<ISettingService>();
    if (settings == nullptr || m_settingsCallbackRegistered)
        return;
    settings->AddSettingChangedCallback(Delegate0<void>(this, &MoPubAdvertisingService::OnAdSpacesSettings));
    m_settingsCallbackRegistered = true;
}

// Reads the settings anew at each change instead of taking the changed part, so every entry
// present is applied again, also those that did not change.
void MoPubAdvertisingService::OnAdSpacesSettings()
{
    ISettingService* settings = ServiceManager::GetInstance()->GetService<ISettingService>(nullptr);
    if (settings == nullptr)
        return;
    const SmartConstValue values = settings->GetValues();
    // The object's name is asked for now and not at registration, so the "settingsObjectName" read
    // from the configuration applies. Settings without that object leave the spaces as they are.
    const SmartConstValue object = values[MoPubImpl::Get().GetSettingsObjectName().c_str()];
    if (!object.IsNull())
        ReadAdSpacesSettings(object);
}

void MoPubAdvertisingService::ReadAdSpacesSettings(const SmartConstValue& object)
{
    const SmartConstValue spaces = object["adSpaces"];
    // The aliases are the member names of "adSpaces", so an array or a plain value has nothing to
    // read and is ignored.
    if (!spaces.IsObject())
        return;
    const int count = spaces.GetMemberCount();
    for (int index = 0; index < count; ++index)
    {
        const SmartConstValue entry = spaces.GetMemberAt(static_cast<unsigned>(index));
        // The handles hold the texts they answer: each is kept while its text is read.
        const SmartConstValue name = spaces.GetMemberName(static_cast<unsigned>(index));
        const SmartConstValue word = entry["type"];
        const char* alias = name.AsString(nullptr);
        // An entry without a type is passed over alone; the loop goes on to the next one.
        if (alias == nullptr || word.IsNull())
            continue;
        const AdType type = AdTypeFromString(AsciiString(word.AsString("")));
        if (type == AD_TYPE_BANNER || type == AD_TYPE_FULLSCREEN || type == AD_TYPE_NATIVE)
            CreateFromEntry(type, AsciiString(alias), entry);
    }
}

// The counterpart of CreateFromElement for settings, with the opposite rule for a known alias:
// there is no lookup first, and the new space takes over even if its type differs from the old
// one's. An entry without a text "id" changes nothing.
void MoPubAdvertisingService::CreateFromEntry(AdType type, const AsciiString& alias, const SmartConstValue& entry)
{
    const SmartConstValue idValue = entry["id"];
    const char* id = idValue.AsString(nullptr);
    if (id == nullptr)
        return;
    AdSpace* space = MakeSpace(type, alias, AsciiString(id));
    if (space == nullptr)
        return;
    // Checked before the replacement, so a banner entry with an unreadable size leaves the alias's
    // present space in use.
    if (!space->Build(entry) && type == AD_TYPE_BANNER)
    {
        delete space;
        return;
    }
    // MoPubImpl takes the new space from here on. The old one is retired by it and not deleted at
    // once, because a request in flight may still report into it.
    MoPubImpl::Get().ReplaceAdSpace(space);
}

// To be called steadily, once a frame or so: the texture refresh counts these calls and not
// seconds, so the call rate sets how often a banner's picture is renewed.
void MoPubAdvertisingService::Update()
{
    MoPubImpl::Get().RefreshTextures();
    Network().Update();
}

const char* MoPubAdvertisingService::GetCustomData(const char* id) const
{
    // The null test comes before the lookup because the key would be built as a std::string from
    // the pointer. The text returned belongs to the map and stays valid until its entry is written
    // again or the service goes.
    auto found = id != nullptr ? m_customData.find(id) : m_customData.end();
    return found != m_customData.end() ? found->second.c_str() : nullptr;
}

AdType MoPubAdvertisingService::AdTypeFromString(const AsciiString& word)
{
    // Uses find and not the index operator, which would add an entry for every unknown word.
    auto found = m_adTypeWords.find(word);
    return found != m_adTypeWords.end() ? found->second : AD_TYPE_NONE;
}

// Guards the casts of its callers: a space of another type counts as missing. For example, asking
// for the banner size of a full-screen alias gets null here and so answers (0, 0).
AdSpace* MoPubAdvertisingService::SpaceOfType(const AsciiString& alias, AdType type) const
{
    AdSpace* space = MoPubImpl::Get().FindAdSpace(alias);
    return space != nullptr && space->GetAdType() == type ? space : nullptr;
}

bool MoPubAdvertisingService::IsFullscreenAdLoaded()
{
    // Asks the delegate and takes no alias, so the answer concerns the interstitial the delegate
    // holds, whichever space it was loaded for.
    return Network().IsFullscreenAdReady();
}

void MoPubAdvertisingService::LoadFullscreenAd(const AsciiString& alias)
{
    if (!IsFullscreenAdAllowed(alias))
        return;
    if (AdSpace* space = SpaceOfType(alias, AD_TYPE_FULLSCREEN))
        Network().LoadFullscreenAd(space);
}

void MoPubAdvertisingService::ShowFullscreenAd()
{
    Network().ShowFullscreenAd();
}

void MoPubAdvertisingService::HideFullscreenAd()
{
    Network().DismissFullscreenAd();
}

AdPair MoPubAdvertisingService::GetBannerAdSize(const AsciiString& alias)
{
    AdSpace* space = SpaceOfType(alias, AD_TYPE_BANNER);
    return space != nullptr ? static_cast<BannerAd*>(space)->GetSize() : AdPair(0, 0);
}

bool MoPubAdvertisingService::IsBannerAdLoaded(const AsciiString& alias)
{
    AdSpace* space = IsBannerAdAllowed(alias) ? SpaceOfType(alias, AD_TYPE_BANNER) : nullptr;
    return space != nullptr && Network().IsBannerAdLoaded(space);
}

// The size goes along with the request, since the delegate's call takes it separately from the
// space. The cast is sound because SpaceOfType has compared the type.
void MoPubAdvertisingService::LoadBannerAd(const AsciiString& alias)
{
    AdSpace* space = IsBannerAdAllowed(alias) ? SpaceOfType(alias, AD_TYPE_BANNER) : nullptr;
    if (space == nullptr)
        return;
    const AdPair size = static_cast<BannerAd*>(space)->GetSize();
    Network().LoadBannerAd(space, size.first, size.second);
}

// Sized by a factor; the overload below takes a width and a height instead. Both pass the position
// on in viewport units, which the delegate maps onto the screen.
void MoPubAdvertisingService::ShowBannerAd(const AsciiString& alias, int x, int y, bool centred, float scale)
{
    if (AdSpace* space = IsBannerAdAllowed(alias) ? SpaceOfType(alias, AD_TYPE_BANNER) : nullptr)
        Network().ShowBannerAd(space, static_cast<float>(x), static_cast<float>(y), centred, scale);
}

void MoPubAdvertisingService::ShowBannerAd(const AsciiString& alias, int x, int y, bool centred, int width, int height)
{
    if (AdSpace* space = IsBannerAdAllowed(alias) ? SpaceOfType(alias, AD_TYPE_BANNER) : nullptr)
        Network().ShowBannerAd(space, static_cast<float>(x), static_cast<float>(y), centred, width, height);
}

void MoPubAdvertisingService::HideBannerAd(const AsciiString& alias)
{
    AdSpace* space = IsBannerAdAllowed(alias) ? SpaceOfType(alias, AD_TYPE_BANNER) : nullptr;
    if (space == nullptr)
        return;
    // The texture entry is dropped under the space's id, the key GetAdAsTexture used, and not
    // under the alias. Removing it ends the periodic refresh of a banner no longer on screen;
    // textures already handed out stay with their holders.
    Network().HideBannerAd(space);
    MoPubImpl::Get().RemoveTexture(space->GetSpaceID());
}

void MoPubAdvertisingService::MoveBannerAd(const AsciiString& alias, int x, int y, bool centred)
{
    if (AdSpace* space = IsBannerAdAllowed(alias) ? SpaceOfType(alias, AD_TYPE_BANNER) : nullptr)
        Network().MoveBannerAd(space, static_cast<float>(x), static_cast<float>(y), centred);
}

void MoPubAdvertisingService::MoveBannerAd(const AsciiString& alias, int x, int y, bool centred, float scale)
{
    if (AdSpace* space = IsBannerAdAllowed(alias) ? SpaceOfType(alias, AD_TYPE_BANNER) : nullptr)
        Network().MoveBannerAd(space, static_cast<float>(x), static_cast<float>(y), centred, scale);
}

void MoPubAdvertisingService::SetBannerAdOpacity(const AsciiString& alias, float opacity)
{
    if (AdSpace* space = IsBannerAdAllowed(alias) ? SpaceOfType(alias, AD_TYPE_BANNER) : nullptr)
        Network().SetBannerAdOpacity(space, opacity);
}

void MoPubAdvertisingService::LoadNativeAd(const AsciiString& alias)
{
    AdSpace* space = SpaceOfType(alias, AD_TYPE_NATIVE);
    if (space == nullptr)
        return;
    // Set before the request goes out. Set afterwards, it could overwrite a status the delegate
    // had already written while handling the call.
    space->SetStatus(AD_STATUS_LOADING);
    Network().LoadNativeAd(static_cast<NativeAd*>(space));
}

void MoPubAdvertisingService::ShowNativeAd(const AsciiString& alias)
{
    AdSpace* space = SpaceOfType(alias, AD_TYPE_NATIVE);
    if (space == nullptr)
        return;
    // The delegate goes first, then the status, then the event, so a listener that reads the
    // status inside its callback already finds AD_STATUS_SHOWN.
    Network().ShowNativeAd(space);
    space->SetStatus(AD_STATUS_SHOWN);
    space->TiggerCallbackEvents(AD_EVENT_SHOWN);
}

void MoPubAdvertisingService::HideNativeAd(const AsciiString& alias)
{
    // Hiding is an event alone: the delegate is not called and the status stays as it was, so
    // whoever draws the native ad takes it down on this event.
    if (AdSpace* space = SpaceOfType(alias, AD_TYPE_NATIVE))
        space->TiggerCallbackEvents(AD_EVENT_DISMISSED);
}

void MoPubAdvertisingService::ClickNativeAd(const AsciiString& alias)
{
    AdSpace* space = SpaceOfType(alias, AD_TYPE_NATIVE);
    if (space == nullptr)
        return;
    // The click goes to the delegate before the listeners hear of it. Its outcome arrives
    // separately, through NativeAdClickComplete or NativeAdClickFailed.
    Network().ClickNativeAd(space);
    space->TiggerCallbackEvents(AD_EVENT_CLICKED);
    space->SendTrackingInfo();
}

void MoPubAdvertisingService::OpenNativeAdURL(const AsciiString& alias)
{
    if (AdSpace* space = SpaceOfType(alias, AD_TYPE_NATIVE))
        Network().OpenNativeAdURL(space);
}

// Asks the space and not the delegate, and so works for each ad type alike.
bool MoPubAdvertisingService::IsAdReady(const AsciiString& alias)
{
    AdSpace* space = MoPubImpl::Get().FindAdSpace(alias);
    return space != nullptr && space->IsReady();
}

void MoPubAdvertisingService::LoadAd(const AsciiString& alias)
{
    // GetAdType answers AD_TYPE_NONE for an unknown alias, which ends in the default case.
    switch (GetAdType(alias))
    {
    case AD_TYPE_BANNER:
        LoadBannerAd(alias);
        break;
    case AD_TYPE_FULLSCREEN:
        LoadFullscreenAd(alias);
        break;
    case AD_TYPE_NATIVE:
        LoadNativeAd(alias);
        break;
    default:
        break;
    }
}

// Looks the space up itself, where LoadAd and HideAd ask for the type alone, because a banner's
// stored position and size are needed.
void MoPubAdvertisingService::ShowAd(const AsciiString& alias)
{
    AdSpace* space = MoPubImpl::Get().FindAdSpace(alias);
    if (space == nullptr)
        return;
    switch (space->GetAdType())
    {
    case AD_TYPE_BANNER:
    {
        BannerAd* banner = static_cast<BannerAd*>(space);
        const AdPair position = banner->GetPosition();
        const AdPair size = banner->GetSize();
        // Six arguments pick the overload with width and height. A banner configured as 320 by 50
        // is therefore shown at that size and not by a scale.
        ShowBannerAd(alias, position.first, position.second, banner->GetCentered(), size.first, size.second);
        break;
    }
    case AD_TYPE_FULLSCREEN:
        // The alias has served to find the type; what is shown is the interstitial the delegate
        // holds.
        ShowFullscreenAd();
        break;
    case AD_TYPE_NATIVE:
        ShowNativeAd(alias);
        break;
    default:
        break;
    }
}

void MoPubAdvertisingService::HideAd(const AsciiString& alias)
{
    switch (GetAdType(alias))
    {
    case AD_TYPE_BANNER:
        HideBannerAd(alias);
        break;
    case AD_TYPE_FULLSCREEN:
        HideFullscreenAd();
        break;
    case AD_TYPE_NATIVE:
        HideNativeAd(alias);
        break;
    default:
        break;
    }
}

void MoPubAdvertisingService::RegisterAdEventCallback(const AsciiString& alias, AdEvent event, AdEventCallback callback)
{
    // The callback is kept by the space object found now, not by the alias. When settings replace
    // that space, the old object goes on reporting to it.
    if (AdSpace* space = MoPubImpl::Get().FindAdSpace(alias))
        space->RegisterAdEventCallback(event, callback);
}

void MoPubAdvertisingService::RemoveAdEventCallback(const AsciiString& alias, AdEvent event, AdEventCallback callback)
{
    if (AdSpace* space = MoPubImpl::Get().FindAdSpace(alias))
        space->RemoveAdEventCallback(event, callback);
}

void MoPubAdvertisingService::RemoveAdEventCallback(const AsciiString& alias, AdEventCallback callback)
{
    if (AdSpace* space = MoPubImpl::Get().FindAdSpace(alias))
        space->RemoveAdEventCallback(callback);
}

void MoPubAdvertisingService::TriggerAdEvent(const AsciiString& alias, AdEvent event)
{
    if (AdSpace* space = MoPubImpl::Get().FindAdSpace(alias))
        space->TiggerCallbackEvents(event);
}

void MoPubAdvertisingService::SetViewportBounds(int left, int top, int right, int bottom)
{
    Network().SetViewportBounds(left, top, right, bottom);
}

SmartPtr<Texture> MoPubAdvertisingService::GetAdAsTexture(const AsciiString& alias) const
{
    AdSpace* space = MoPubImpl::Get().FindAdSpace(alias);
    // With no space of that alias the text is used as the key itself, so a caller may also pass an
    // ad unit id.
    return SmartPtr<Texture>(MoPubImpl::Get().GetAdAsTexture(space != nullptr ? space->GetSpaceID() : alias).GetPtr());
}

AdSpaceMap MoPubAdvertisingService::GetAvailableAdSpaces() const
{
    return MoPubImpl::Get().GetAdSpaces();
}

AdSpace* MoPubAdvertisingService::GetAdSpace(const AsciiString& alias) const
{
    return MoPubImpl::Get().FindAdSpace(alias);
}

AdType MoPubAdvertisingService::GetAdType(const AsciiString& alias) const
{
    AdSpace* space = MoPubImpl::Get().FindAdSpace(alias);
    return space != nullptr ? space->GetAdType() : AD_TYPE_NONE;
}

bool MoPubAdvertisingService::HasAdSpace(const AsciiString& alias) const
{
    return MoPubImpl::Get().FindAdSpace(alias) != nullptr;
}

void MoPubAdvertisingService::NativeAdClickComplete(const AsciiString& alias)
{
    // The outcome of a click reaches the listeners as an event; an alias without a space is
    // ignored by TriggerAdEvent.
    TriggerAdEvent(alias, AD_EVENT_CLICK_COMPLETE);
}

void MoPubAdvertisingService::NativeAdClickFailed(const AsciiString& alias)
{
    TriggerAdEvent(alias, AD_EVENT_CLICK_FAILED);
}

NativeAd* MoPubAdvertisingService::GetNativeAd(const AsciiString& alias)
{
    // A static_cast of null gives null, so a missing or differently typed space needs no test of
    // its own.
    return static_cast<NativeAd*>(SpaceOfType(alias, AD_TYPE_NATIVE));
}

bool MoPubAdvertisingService::IsNativeAdReady(const AsciiString& alias)
{
    return IsAdReady(alias);
}
} // namespace Plinth
