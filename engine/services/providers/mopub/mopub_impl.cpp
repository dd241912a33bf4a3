/*
 * Owns the MoPub ad spaces and the cached banner textures, beside the one delegate that fills
 * those textures. Spaces enter by AddAdSpace or ReplaceAdSpace and are deleted only in Clear. A
 * texture is made at the first GetAdAsTexture for its name and kept fresh by RefreshTextures; both
 * go through the delegate's UpdateTexture.
 */
#include "engine/services/providers/mopub/mopub_impl.h"

#include "engine/image/memory_block_texture_source.h"
#include "engine/render/texture.h"
#include "engine/services/native_ad.h"
#include "engine/services/providers/mopub/mopub_delegate.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"

#include <json/value.h>

namespace Plinth
{
namespace
{
constexpr int32_t c_blankWidth = 320;
constexpr int32_t c_blankHeight = 50;
} // namespace

MoPubImpl& MoPubImpl::Get()
{
    // Built at the first call, together with the delegate, so the delegate's constructor must not
    // call Get itself.
    static MoPubImpl s_impl;
    return s_impl;
}

MoPubImpl::MoPubImpl() : m_delegate(std::make_unique<MoPubDelegate>()) {}

MoPubImpl::~MoPubImpl()
{
    // Clear puts a new delegate in place of the old one, so there is still one left for the reset
    // to end.
    Clear();
    m_delegate.reset();
}

void MoPubImpl::Clear()
{
    // The delegate's views and loads point at the spaces: they go first.
    m_delegate = std::make_unique<MoPubDelegate>();
    for (auto& [alias, space] : m_adSpaces)
        delete space;
    m_adSpaces.clear();
    for (AdSpace* space : m_retired)
        delete space;
    m_retired.clear();
    m_textures.clear();
    m_updateCounter = 0;
    m_service = nullptr;
    m_settingsObjectName = "mopub";
    m_targeting.clear();
    // The key is reached by a static call and is no member here, so clearing the members would
    // leave it behind.
    NativeAd::DeleteIapPromoSecretKey();
}

AdSpace* MoPubImpl::FindAdSpace(const AsciiString& alias) const
{
    auto found = m_adSpaces.find(alias);
    return found != m_adSpaces.end() ? found->second : nullptr;
}

bool MoPubImpl::AddAdSpace(AdSpace* space)
{
    if (space == nullptr || m_adSpaces.count(space->GetSpaceAlias()) != 0)
        return false;
    m_adSpaces[space->GetSpaceAlias()] = space;
    return true;
}

void MoPubImpl::ReplaceAdSpace(AdSpace* space)
{
    if (space == nullptr)
        return;
    // A new alias gets a null slot here, so nothing is retired for it.
    AdSpace*& slot = m_adSpaces[space->GetSpaceAlias()];
    // Banners, the interstitial and waterfalls hold spaces by pointer: the old one must stay valid.
    if (slot != nullptr)
        m_retired.push_back(slot);
    slot = space;
}

void MoPubImpl::ApplyRemoteConfigTargeting()
{
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    if (configuration == nullptr)
        return;
    const std::pair<const char*, const char*> keys[] = {{"version", "version"}, {"buildId", "build"}};
    for (const auto& [remote, local] : keys)
    {
        // A setting that is absent or not a string leaves the earlier targeting value as it was.
        const Json::Value* value = configuration->GetRemoteConfig(remote);
        if (value != nullptr && value->isString())
            m_targeting[local] = value->asString();
    }
}

SmartPtr<Texture2D> MoPubImpl::GetAdAsTexture(const AsciiString& name)
{
    auto found = m_textures.find(name);
    if (found != m_textures.end())
        return found->second.m_texture;
    // 320 x 50 pixels of 4 bytes each make 64000 bytes.
    SmartPtr<MemoryBlockTextureSource> source(new MemoryBlockTextureSource(
        MoPubRgbaInfo(c_blankWidth, c_blankHeight), nullptr, c_blankWidth * c_blankHeight * 4u, true, "MoPubBanner"));
    SmartPtr<Texture2D> texture = Texture2D::Load(SmartPtr<TextureSource>(source.GetPtr()), 1, Texture::Scale, true);
    // A failed load is not cached, so the next call for this name tries again.
    if (texture == nullptr)
        return texture;
    // The entry goes in before the updates, which are handed only the name.
    m_textures[name] = MoPubAdTexture{source, texture, c_blankWidth, c_blankHeight};
    // The first call draws the banner, the second uploads it: the caller gets its picture at once.
    m_delegate->UpdateTexture(name);
    m_delegate->UpdateTexture(name);
    return texture;
}

MoPubAdTexture* MoPubImpl::FindTexture(const AsciiString& name)
{
    auto found = m_textures.find(name);
    return found != m_textures.end() ? &found->second : nullptr;
}

void MoPubImpl::RemoveTexture(const AsciiString& name)
{
    // A source made later may come at the same address: it has been given nothing yet.
    if (CustomAdUnit* unit = m_delegate != nullptr ? m_delegate->FindBanner(name) : nullptr)
        unit->m_uploadedTo = nullptr;
    m_textures.erase(name);
}

void MoPubImpl::RefreshTextures()
{
    // Calls 1 to 44 return here and the 45th goes on. A pass either draws a banner or uploads it,
    // so a changed picture takes two passes to reach its texture.
    if (++m_updateCounter < c_refreshEvery)
        return;
    m_updateCounter = 0;
    for (auto& [name, entry] : m_textures)
        m_delegate->UpdateTexture(name);
}
} // namespace Plinth
