#pragma once

#include "engine/core/critical_section.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/weak_ptr.h"
#include "engine/render/texture.h"
#include "engine/image/texture_source.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Plinth
{
// The process-wide cache through which textures are loaded by file name. It holds only weak
// references: a texture lives exactly as long as somebody holds it, and while it lives every load
// of the same file gets the same texture. It keeps no budget and never evicts.
//
// A file that is named but cannot be had (missing, empty, or of data no reader decodes) is logged
// once with the reason and answered with the placeholder, so the gap shows on screen instead of
// drawing black or nothing. Callers that only want to know whether a file is there ask the file
// manager first.
class TextureManager
{
public:
    static TextureManager* GetInstance();

    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // The budget is accepted for the game's start-up and not used.
    void Initialise(int budget);
    // Drops the mesh data derived from textures; the textures themselves stay cached.
    void Destroy();

    // The texture of a file on any mount; empty for a null or empty path; the placeholder for a
    // missing or empty file, a file no reader decodes and data that is not a 2D texture.
    SmartPtr<Texture> Load(const char* path);
    // The same on one mount (0 searches every mount).
    SmartPtr<Texture> Load(const char* path, uint32_t mountId);
    // Registers a texture made from a source under a name taken exactly as given. A live texture
    // already registered under the name is returned and the source ignored.
    SmartPtr<Texture> Load(const char* name, const SmartPtr<TextureSource>& source);

    // The texture drawn for a file that cannot be loaded: a magenta and white checkerboard, 2D,
    // power-of-two sided, that no art of the content uses.
    SmartPtr<Texture> GetPlaceholder();
    bool IsPlaceholder(const Texture* texture);

    // The live texture registered under the name exactly as given, or empty.
    SmartPtr<Texture> Find(const char* name);
    // Every texture alive now that was loaded or registered here, the placeholder included.
    std::vector<SmartPtr<Texture>> GetLiveTextures();
    // The raw map operations: the key is a FileStringHash, and an entry added by key matches
    // every name of that hash.
    SmartPtr<Texture> Find(uint32_t key);
    void Add(uint32_t key, const SmartPtr<Texture>& texture);

private:
    // The name is kept beside the weak pointer because the 32-bit key alone would hand the texture
    // of one file to another file whose name happens to share the hash.
    struct Entry
    {
        WeakPtr<Texture> texture;
        // Empty for an entry added by key alone.
        std::string name;
    };

    TextureManager();
    ~TextureManager() = default;

    SmartPtr<Texture> FindEntry(uint32_t key, const char* name);
    void AddEntry(uint32_t key, const char* name, const SmartPtr<Texture>& texture);
    // The placeholder, after logging the file and the reason the first time that file fails.
    SmartPtr<Texture> Refused(const char* name, const char* reason);

    std::unordered_map<uint32_t, Entry> m_textures;
    // The names already logged as refused.
    std::unordered_set<std::string> m_refused;
    SmartPtr<Texture> m_placeholder;
    CriticalSection m_lock;
};
} // namespace Plinth
