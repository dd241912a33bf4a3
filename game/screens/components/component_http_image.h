#pragma once

#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/widgets/component_texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
class HttpRequest;
class HttpResponse;

class ComponentHTTPImage;

// What a web image's request needs when its answer comes: the component, which may be gone by
// then, and the cache file the answer goes to. Copies share one record, so the weak reference (which
// the component clears when it is destroyed) lives once.
class HttpImageFetchClosure
{
public:
    HttpImageFetchClosure(ComponentHTTPImage* component, const std::string& cacheFile);

    void RequestResponse(HttpRequest* request, HttpResponse* response) const;

private:
    struct Shared
    {
        GameCore::GameCoreEntityWeakPtr<ComponentHTTPImage> m_component;
        std::string m_cacheFile;
    };
    std::shared_ptr<Shared> m_shared;
};

// A picture from a web address ("imageUrl", http or https) with the device's facts put in for
// its placeholders ("{LANGUAGE}", "{DEVICE_ID}" ...). Every picture that arrives is kept in the
// "cache" mount under "image_<SHA-256 of the address in hex>.cache" and served from there from then
// on; the game's HTTP client fetches the rest. A successful load sizes the component to the picture.
class ComponentHTTPImage : public ComponentTexture
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    // Bodies above this are refused unread: a picture for a screen is far smaller.
    static constexpr uint32_t c_maxBodyBytes = 4u * 1024u * 1024u;

    ComponentHTTPImage();
    ~ComponentHTTPImage() override;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;

    void LoadHTTPImage();
    // Whether the bytes made the component's texture; nothing changes when they do not.
    bool SetTextureData(const std::vector<uint8_t>& bytes);
    static void CacheTextureData(const std::string& fileName, const std::vector<uint8_t>& bytes);

    // The address with each "{NAME}" replaced, in one pass from left to right, by the device fact
    // of that name percent-encoded (nothing for an unknown name); a "{" without a "}" after it is
    // left as it stands with the rest of the address.
    static std::string SubstitutePlaceholders(const std::string& url);
    static std::string CacheFileName(const std::string& url);
    // Whether the bytes decode as a picture of a supported format.
    static bool IsImage(const std::vector<uint8_t>& bytes);
    static unsigned int CacheMountId();

private:
    UIProperty<AsciiString> m_imageUrl;
    bool m_finishedLoading = false;
};
} // namespace Plinth
