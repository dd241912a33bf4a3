/*
 * Shows a picture from a web address in a texture component, taking it from a disk cache when it
 * is there and fetching it otherwise. LoadHTTPImage runs once loading has finished and again when
 * the address changes: it fills in placeholders, derives a cache name and either reads that file
 * or starts a request. The response reaches HttpImageFetchClosure, which checks the body, has it
 * decoded and then stores it. Cache reads and writes share one mount and one naming scheme, so
 * both must change together. A failed fetch leaves the current texture alone.
 */
#include "game/screens/components/component_http_image.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/security_sha.h"
#include "engine/core/string_hash.h"
#include "engine/image/texture_loader.h"
#include "engine/platform/device_properties.h"
#include "engine/platform/http_client.h"
#include "engine/platform/http_request.h"
#include "engine/render/texture.h"
#include "engine/ui/core/entity_system.h"
#include "game/core/game_context.h"
#include "game/economy/game_services.h"

#include <json/value.h>

#include <cstring>

namespace Plinth
{

UIComponentTypeInfo ComponentHTTPImage::TypeInfo("ComponentHTTPImage", GenerateCustomTypeId(), 1,
                                                 &ComponentHTTPImage::GetContracts, &ComponentTexture::TypeInfo,
                                                 new GameCore::Entities::EntityBuilder<ComponentHTTPImage>(
                                                     "ComponentHTTPImage"));

namespace
{
// A text shorter than the prefix compares as different, so no length check is needed. The
// comparison is case sensitive.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Letters, digits and four marks pass through; each other byte becomes a percent sign and two hex
// digits. A space turns into %20 and a slash into %2F, so a value cannot add path parts or
// parameters to the address. Characters beyond ASCII are encoded byte by byte.
void AppendPercentEncoded(std::string& out, const std::string& value)
{
    static const char c_hex[] = "0123456789ABCDEF";
    for (const char c : value)
    {
        // Plain char may be signed, and a negative value shifted right would index outside the hex
        // table.
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~')
        {
            out.push_back(c);
        }
        else
        {
            out.push_back('%');
            out.push_back(c_hex[byte >> 4]);
            out.push_back(c_hex[byte & 15]);
        }
    }
}
} // namespace

// --- The closure -----------------------------------------------------------------------------------

HttpImageFetchClosure::HttpImageFetchClosure(ComponentHTTPImage* component, const std::string& cacheFile)
    : m_shared(std::make_shared<Shared>())
{
    // The state sits behind a shared pointer, so copies of the closure all refer to the same
    // component reference and file name. The component may be gone by the time the response
    // arrives, and RequestResponse tests for that.
    m_shared->m_component.Set(component);
    m_shared->m_cacheFile = cacheFile;
}

void HttpImageFetchClosure::RequestResponse(HttpRequest*, HttpResponse* response) const
{
    // The client calls this after failures too: only a whole picture may reach the cache, or every
    // later look-up of the address would serve the error for good.
    if (response == nullptr || response->GetResponseCode() != 200)
        return;
    const size_t size = response->GetResponseBufferSize();
    // The size is limited before the buffer is allocated. The announced length is checked as well,
    // so a response that declares too much is refused even if less of it has arrived.
    if (size == 0 || size > ComponentHTTPImage::c_maxBodyBytes ||
        response->GetContentLength() > ComponentHTTPImage::c_maxBodyBytes)
        return;
    std::vector<uint8_t> bytes(size);
    if (response->ReadFromResponseBuffer(bytes.data(), static_cast<unsigned int>(size), false) != size)
        return;
    ComponentHTTPImage* component = m_shared->m_component.Get();
    // With the component gone the bytes are still test-decoded and cached, so the download is not
    // wasted and the next look-up finds the file. With it present, showing the picture is itself
    // the test.
    const bool decoded = component != nullptr ? component->SetTextureData(bytes) : ComponentHTTPImage::IsImage(bytes);
    if (decoded)
        ComponentHTTPImage::CacheTextureData(m_shared->m_cacheFile, bytes);
}

// --- The component ---------------------------------------------------------------------------------

void ComponentHTTPImage::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    ComponentTexture::GetContracts(sets);
}

ComponentHTTPImage::ComponentHTTPImage()
{
    m_imageUrl.Init(this, UIPropertyMapEntryGeneric::Name("imageUrl"), AsciiString());
}

ComponentHTTPImage::~ComponentHTTPImage() = default;

// The hash is computed on the first call and kept. The existence check, the read and the write all
// use it, which makes a stored picture findable again.
unsigned int ComponentHTTPImage::CacheMountId()
{
    static const unsigned int s_id = FileStringHash("cache");
    return s_id;
}

void ComponentHTTPImage::OnFinishedLoading()
{
    ComponentTexture::OnFinishedLoading();
    // The flag goes up only after the base class has finished, so a property change during that
    // step does not start a look-up of its own ahead of the one below.
    m_finishedLoading = true;
    LoadHTTPImage();
}

void ComponentHTTPImage::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentTexture::OnPropertyChanged(entry);
    // An address set while the component is being made is looked up once, when it has finished
    // loading, rather than fetched twice.
    if (m_finishedLoading && entry != nullptr && entry == m_imageUrl.GetEntry())
        LoadHTTPImage();
}

// Each {name} is replaced by the device fact of that name, percent-encoded. If m is "A 1" and q is
// unknown, "?d={m}&z={q}" becomes "?d=A%201&z=". Unknown names and facts that are not strings
// vanish, and from a brace that is never closed the rest is copied unchanged.
std::string ComponentHTTPImage::SubstitutePlaceholders(const std::string& url)
{
    // Without device properties this stays an empty object, and each placeholder is replaced by
    // nothing.
    Json::Value facts(Json::objectValue);
    if (DeviceProperties::m_instance != nullptr)
        DeviceProperties::m_instance->ToJson(facts);
    std::string out;
    out.reserve(url.size());
    size_t at = 0;
    while (at < url.size())
    {
        const size_t open = url.find('{', at);
        const size_t close = open == std::string::npos ? std::string::npos : url.find('}', open + 1);
        if (close == std::string::npos)
            break;
        out.append(url, at, open - at);
        const std::string name = url.substr(open + 1, close - open - 1);
        const Json::Value& value = facts.isObject() ? facts[name] : Json::Value::nullSingleton();
        if (value.isString())
            AppendPercentEncoded(out, value.asString());
        // The search goes on after the placeholder, so nothing a value holds is read as one.
        at = close + 1;
    }
    if (at < url.size())
        out.append(url, at, std::string::npos);
    return out;
}

// The address is hashed after substitution, so different device values get different files. The
// name has a fixed 76 characters, 64 of them hex digits, and no character of the address gets into
// the file path.
std::string ComponentHTTPImage::CacheFileName(const std::string& url)
{
    unsigned char digest[32] = {};
    Security::SHA256 sha;
    sha.Begin();
    sha.HashData(reinterpret_cast<const unsigned char*>(url.data()), static_cast<unsigned int>(url.size()));
    sha.End(digest);
    static const char c_hex[] = "0123456789abcdef";
    std::string name = "image_";
    for (const unsigned char byte : digest)
    {
        name.push_back(c_hex[byte >> 4]);
        name.push_back(c_hex[byte & 15]);
    }
    return name + ".cache";
}

void ComponentHTTPImage::LoadHTTPImage()
{
    const char* raw = m_imageUrl.GetValue()._GetPtr();
    const std::string given = raw != nullptr ? raw : "";
    // The scheme is tested on the address as given, so a placeholder cannot supply it. An empty
    // address stops here too, and the texture stays as it is.
    if (!StartsWith(given, "http://") && !StartsWith(given, "https://"))
        return;
    const std::string url = SubstitutePlaceholders(given);
    const std::string cacheFile = CacheFileName(url);

    if (FileManager::GetInstance()->FileExists(cacheFile.c_str(), CacheMountId()))
    {
        File file(cacheFile.c_str(), 0, CacheMountId());
        if (file.Open())
        {
            const unsigned int size = file.Size();
            // An empty or oversized file leaves the buffer empty, which skips the read and falls
            // through to a fresh fetch.
            std::vector<uint8_t> bytes(size <= c_maxBodyBytes ? size : 0u);
            const bool read = !bytes.empty() && file.Read(bytes.data(), size);
            file.Close();
            if (read)
            {
                SetTextureData(bytes);
                return;
            }
        }
    }

    GameContext* game = GameContext::GetInstance();
    HttpClient* client = game != nullptr ? game->GetServices().GetHttpClient() : nullptr;
    // With no running game or no client there is nothing to fetch with, and the component keeps
    // what it shows.
    if (client == nullptr)
        return;
    const HttpImageFetchClosure closure(this, cacheFile);
    HttpRequest request(url.c_str(), Network::HttpRequestType::Get);
    request.SetResponseCallback(HttpRequest::ResponseCallback(closure, &HttpImageFetchClosure::RequestResponse));
    client->BeginRequest(request);
}

// Decodes the picture only to learn whether that works. The result belongs to this function, and
// deleting a null pointer is harmless.
bool ComponentHTTPImage::IsImage(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return false;
    TextureSource::Data* data = TextureLoader::ReadTextureData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const bool decoded = data != nullptr;
    delete data;
    return decoded;
}

// Everything that can fail comes before the first change to the component, so false means it is
// untouched. True tells RequestResponse that the bytes are worth caching.
bool ComponentHTTPImage::SetTextureData(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return false;
    SmartPtr<TextureLoader> loader = TextureLoader::CreateLoader(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!loader)
        return false;
    const SmartPtr<TextureSource> source(loader);
    // Held while the texture is made, so the picture is decoded once: what does not decode makes
    // no texture, and the component keeps what it had.
    TextureSource::AutoLock lock(source);
    if (!lock)
        return false;
    SmartPtr<Texture2D> texture = Texture2D::Load(source, 1, Texture::Scale, true);
    if (!texture)
        return false;
    SetEnabled(true);
    SetTexturePtr(texture);
    // The component may have been showing just a part of its previous texture. Without this reset
    // the new picture would be cropped to that same part.
    if (UIPropertyMapEntry<_Vector2<float>>* pos = GetPropertyMap().GetProperty<_Vector2<float>>(AsciiString("texCoordPos")))
        pos->SetValue(_Vector2<float>(0.0f, 0.0f));
    if (UIPropertyMapEntry<_Vector2<float>>* size = GetPropertyMap().GetProperty<_Vector2<float>>(AsciiString("texCoordSize")))
        size->SetValue(_Vector2<float>(1.0f, 1.0f));
    // A texture that reports a size of 0 or 1 is not believed, and the decoded picture's own size
    // is used: 1 against 200 gives 200. This reads through the lock, so it must still be held
    // here.
    const unsigned width = texture->GetWidth() > 1 ? texture->GetWidth() : lock->m_dataInfo.m_width;
    const unsigned height = texture->GetHeight() > 1 ? texture->GetHeight() : lock->m_dataInfo.m_height;
    SetWidth(static_cast<float>(width));
    SetHeight(static_cast<float>(height));
    return true;
}

void ComponentHTTPImage::CacheTextureData(const std::string& fileName, const std::vector<uint8_t>& bytes)
{
    if (fileName.empty() || bytes.empty())
        return;
    File file(fileName.c_str(), 7, CacheMountId());
    if (!file.Open())
        return;
    // A failed write ends in Abandon rather than Close, because LoadHTTPImage takes whatever it
    // can read under this name for the picture.
    if (!file.Write(bytes.data(), static_cast<unsigned int>(bytes.size())))
    {
        file.Abandon();
        return;
    }
    file.Close();
}

} // namespace Plinth
