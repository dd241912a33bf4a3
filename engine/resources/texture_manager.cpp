#include "engine/resources/texture_manager.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/string_hash.h"
#include "engine/render/uv_list_cache.h"
#include "engine/image/texture_loader.h"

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
} // namespace

TextureManager* TextureManager::GetInstance()
{
    static TextureManager s_instance;
    return &s_instance;
}

TextureManager::TextureManager()
{
    m_textures.max_load_factor(1.0f);
}

void TextureManager::Initialise(int) {}

void TextureManager::Destroy()
{
    // The texture map is left as it is: its entries are weak and die with their textures.
    UVList_Cache::GetInstance().ClearCachedData();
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
    const unsigned int size = File::SizeOfFile(name, mountId);
    if (!File::Exists(name, mountId) || size == 0 || size == 0xFFFFFFFFu)
        return SmartPtr<Texture>();

    // Decoded once here to learn whether the file is a 2D texture; the loader keeps no pixels
    // afterwards, so the GL texture decodes it again when it first caches.
    SmartPtr<Texture> texture;
    if (SmartPtr<TextureLoader> loader = TextureLoader::CreateLoader(name, fileSystem))
        texture = Texture::Load(SmartPtr<TextureSource>(loader), Texture::Scale);
    // Stored even when empty, so the dead entry of an undecodable file is tried again next time.
    AddEntry(key, name, texture);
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

SmartPtr<Texture> TextureManager::Find(const char* name)
{
    if (name == nullptr)
        return SmartPtr<Texture>();
    return FindEntry(FileStringHash(name), name);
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
