#include "engine/resources/texture_manager.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/string_hash.h"
#include "engine/image/memory_block_texture_source.h"
#include "engine/image/texture_loader.h"
#include "engine/platform/platform_log.h"
#include "engine/render/uv_list_cache.h"

#include <string>
#include <vector>

namespace Plinth
{
namespace
{
char FoldForFileName(char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    return c == '\\' ? '/' : c;
}

// Equal in the sense of FileStringHash: letter case and slash direction do not count.
bool SameFileName(const std::string& stored, const char* name)
{
    size_t i = 0;
    for (; i < stored.size(); ++i)
    {
        if (name[i] == '\0' || FoldForFileName(stored[i]) != FoldForFileName(name[i]))
            return false;
    }
    return name[i] == '\0';
}

constexpr unsigned c_placeholderSide = 64;
// Squares of this many texels: a sprite cut from an eighth of a sheet still shows a check.
constexpr unsigned c_placeholderSquare = 4;

SmartPtr<Texture> MakePlaceholder()
{
    // Red, green, blue, alpha bytes, as the channel list below reads them.
    std::vector<uint8_t> pixels(c_placeholderSide * c_placeholderSide * 4u);
    for (unsigned y = 0; y < c_placeholderSide; ++y)
    {
        for (unsigned x = 0; x < c_placeholderSide; ++x)
        {
            const bool magenta = ((x / c_placeholderSquare) + (y / c_placeholderSquare)) % 2u == 0;
            uint8_t* texel = &pixels[(y * c_placeholderSide + x) * 4u];
            texel[0] = 0xFF;
            texel[1] = magenta ? 0x00 : 0xFF;
            texel[2] = 0xFF;
            texel[3] = 0xFF;
        }
    }
    TextureInfo::DataInfo info;
    info.m_pixelFormat = TextureInfo::PixelFormat{TextureInfo::Compression::CMP_RAW,
                                                  {0, 0x30},
                                                  {{8, TextureInfo::ChannelDescription::CT_A},
                                                   {8, TextureInfo::ChannelDescription::CT_B},
                                                   {8, TextureInfo::ChannelDescription::CT_G},
                                                   {8, TextureInfo::ChannelDescription::CT_R}}};
    info.m_width = c_placeholderSide;
    info.m_height = c_placeholderSide;
    info.m_mipmaps = 1;
    info.m_imageWidth = c_placeholderSide;
    info.m_imageHeight = c_placeholderSide;
    SmartPtr<TextureSource> source(new MemoryBlockTextureSource(
        info, pixels.data(), static_cast<uint32_t>(pixels.size()), true, "TextureManager.placeholder"));
    return Texture::Load(source, Texture::Scale);
}
} // namespace

TextureManager* TextureManager::GetInstance()
{
    // Never destroyed: the placeholder it holds is a GL texture, whose release needs the display
    // manager and the device resources' list, which the process's exit may already have taken down.
    static TextureManager* const s_instance = new TextureManager();
    return s_instance;
}

TextureManager::TextureManager()
{
    m_textures.max_load_factor(1.0f);
}

void TextureManager::Initialise(int) {}

void TextureManager::Destroy()
{
    // The texture map is left as it is: its entries are weak and die with their textures. The
    // placeholder is made again when next needed, and a file that fails then is logged again.
    UVList_Cache::GetInstance().ClearCachedData();
    m_lock.Enter();
    m_placeholder.Clear();
    m_refused.clear();
    m_lock.Leave();
}

SmartPtr<Texture> TextureManager::Load(const char* path)
{
    return Load(path, 0u);
}

SmartPtr<Texture> TextureManager::Load(const char* path, uint32_t mountId)
{
    if (path == nullptr || path[0] == '\0')
        return SmartPtr<Texture>();
    const AsciiString normalised = PathNormalize(AsciiString(path));
    const char* name = normalised._GetPtr();
    const uint32_t key = FileStringHash(name);

    if (SmartPtr<Texture> cached = FindEntry(key, name))
        return cached;

    IFileSystem* fileSystem = mountId != 0 ? FileManager::GetInstance()->FindSystem(mountId) : nullptr;
    // A missing file answers its size as 0xFFFFFFFF, which counts as no bytes too.
    if (!File::Exists(name, mountId))
        return Refused(name, "no such file");
    const unsigned int size = File::SizeOfFile(name, mountId);
    if (size == 0 || size == 0xFFFFFFFFu)
        return Refused(name, "the file is empty");

    // Decoded once here to learn whether the file is a 2D texture; the loader keeps no pixels
    // afterwards, so the GL texture decodes it again when it first caches.
    SmartPtr<Texture> texture;
    if (SmartPtr<TextureLoader> loader = TextureLoader::CreateLoader(name, fileSystem))
        texture = Texture::Load(SmartPtr<TextureSource>(loader), Texture::Scale);
    // Stored even when empty, so the dead entry of an undecodable file is tried again next time.
    AddEntry(key, name, texture);
    if (!texture)
        return Refused(name, "its data is damaged or not a 2D image any reader knows");
    return texture;
}

SmartPtr<Texture> TextureManager::Load(const char* name, const SmartPtr<TextureSource>& source)
{
    if (name == nullptr)
        return SmartPtr<Texture>();
    const uint32_t key = FileStringHash(name);
    if (SmartPtr<Texture> registered = FindEntry(key, name))
        return registered;
    if (!source)
        return SmartPtr<Texture>();
    SmartPtr<Texture> texture = Texture::Load(source, Texture::Scale);
    AddEntry(key, name, texture);
    return texture;
}

SmartPtr<Texture> TextureManager::GetPlaceholder()
{
    m_lock.Enter();
    SmartPtr<Texture> placeholder = m_placeholder;
    m_lock.Leave();
    if (placeholder)
        return placeholder;
    // Made outside the lock; when two threads make one at once, the first stored is kept.
    SmartPtr<Texture> made = MakePlaceholder();
    m_lock.Enter();
    if (!m_placeholder)
        m_placeholder = made;
    placeholder = m_placeholder;
    m_lock.Leave();
    return placeholder;
}

bool TextureManager::IsPlaceholder(const Texture* texture)
{
    m_lock.Enter();
    const bool same = texture != nullptr && texture == m_placeholder.GetPtr();
    m_lock.Leave();
    return same;
}

SmartPtr<Texture> TextureManager::Refused(const char* name, const char* reason)
{
    m_lock.Enter();
    const bool first = m_refused.insert(name).second;
    m_lock.Leave();
    if (first)
        PlatformLog(
            (std::string("Texture ") + name + " cannot be loaded (" + reason + "); a placeholder is drawn")
                .c_str());
    return GetPlaceholder();
}

SmartPtr<Texture> TextureManager::Find(const char* name)
{
    if (name == nullptr)
        return SmartPtr<Texture>();
    return FindEntry(FileStringHash(name), name);
}

std::vector<SmartPtr<Texture>> TextureManager::GetLiveTextures()
{
    std::vector<SmartPtr<Texture>> live;
    m_lock.Enter();
    live.reserve(m_textures.size() + 1);
    for (const auto& [key, entry] : m_textures)
    {
        if (SmartPtr<Texture> texture = entry.texture.Lock())
            live.push_back(texture);
    }
    if (m_placeholder)
        live.push_back(m_placeholder);
    m_lock.Leave();
    return live;
}

SmartPtr<Texture> TextureManager::Find(uint32_t key)
{
    return FindEntry(key, nullptr);
}

void TextureManager::Add(uint32_t key, const SmartPtr<Texture>& texture)
{
    AddEntry(key, nullptr, texture);
}

SmartPtr<Texture> TextureManager::FindEntry(uint32_t key, const char* name)
{
    WeakPtr<Texture> found;
    m_lock.Enter();
    auto entry = m_textures.find(key);
    if (entry != m_textures.end() &&
        (name == nullptr || entry->second.name.empty() || SameFileName(entry->second.name, name)))
        found = entry->second.texture;
    m_lock.Leave();
    // The weak pointer itself decides whether the texture still lives, so it is locked outside the
    // map's lock.
    return found.Lock();
}

void TextureManager::AddEntry(uint32_t key, const char* name, const SmartPtr<Texture>& texture)
{
    m_lock.Enter();
    Entry& entry = m_textures[key];
    entry.texture = texture;
    entry.name = name != nullptr ? name : "";
    m_lock.Leave();
}
} // namespace Plinth
