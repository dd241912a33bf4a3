#pragma once

// The process-wide state of the MoPub provider: the ad spaces by alias (owned), the ad spaces a
// settings change replaced (kept until exit, since banners, the interstitial and waterfalls may
// still hold them), the banners' texture cache by ad unit id and its refresh, the settings object
// name, the targeting parameters and the one delegate. Main thread only.

#include "engine/core/ascii_string.h"
#include "engine/core/smart_ptr.h"
#include "engine/services/ad_space.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
class MemoryBlockTextureSource;
class MoPubAdvertisingService;
class MoPubDelegate;
class Texture2D;

struct MoPubAdTexture
{
    SmartPtr<MemoryBlockTextureSource> m_source;
    SmartPtr<Texture2D> m_texture;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

class MoPubImpl
{
public:
    // The refresh snapshots or uploads every cached banner at this many updates.
    static constexpr int c_refreshEvery = 45;

    static MoPubImpl& Get();
    ~MoPubImpl();

    MoPubDelegate& GetDelegate() { return *m_delegate; }

    const AdSpaceMap& GetAdSpaces() const { return m_adSpaces; }
    AdSpace* FindAdSpace(const AsciiString& alias) const;
    // Takes the space unless its alias is taken: false, and the caller keeps it.
    bool AddAdSpace(AdSpace* space);
    // Takes the space in place of the one of its alias, which is retired, not deleted.
    void ReplaceAdSpace(AdSpace* space);
    size_t GetRetiredCount() const { return m_retired.size(); }

    void SetService(MoPubAdvertisingService* service) { m_service = service; }
    MoPubAdvertisingService* GetService() const { return m_service; }
    const std::string& GetSettingsObjectName() const { return m_settingsObjectName; }
    void SetSettingsObjectName(const std::string& name) { m_settingsObjectName = name; }
    const std::map<std::string, std::string>& GetTargeting() const { return m_targeting; }
    void ApplyRemoteConfigTargeting();

    // The banner texture of an ad unit id: made blank (320 x 50) on first use and filled with the
    // banner's picture at once. Null when no texture can be made.
    SmartPtr<Texture2D> GetAdAsTexture(const AsciiString& name);
    MoPubAdTexture* FindTexture(const AsciiString& name);
    void RemoveTexture(const AsciiString& name);
    size_t GetTextureCount() const { return m_textures.size(); }
    // Once a frame.
    void RefreshTextures();

    // Back to a new process's state: every ad space, retired or not, and every texture go. For
    // the provider's end and for tests.
    void Clear();

private:
    MoPubImpl();

    std::map<AsciiString, MoPubAdTexture> m_textures;
    int m_updateCounter = 0;
    AdSpaceMap m_adSpaces;
    std::vector<AdSpace*> m_retired;
    MoPubAdvertisingService* m_service = nullptr;
    std::string m_settingsObjectName = "mopub";
    std::map<std::string, std::string> m_targeting;
    std::unique_ptr<MoPubDelegate> m_delegate;
};

} // namespace Plinth
