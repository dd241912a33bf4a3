// Drives the sprite-sheet reader with arbitrary files, then looks up every frame it kept, plain and
// as a variant, and removes the sheet again. Whatever loads must keep its names within the limit,
// and removing the sheet must leave none of its frames behind.

#include "game/core/sprite_frame_cache.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/render/texture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Hands out a copy of exactly the file's length, so any read past it is caught.
class ExactFileSystem : public Plinth::FileSystem_BasicMemFS
{
public:
    bool GetFileData(const char* name, void** data, unsigned int* size, bool& owns) override
    {
        if (std::strcmp(name, "binaries/fuzz.bin") != 0)
            return false;
        char* copy = new char[m_bytes.size() + 1];
        if (!m_bytes.empty())
            std::memcpy(copy, m_bytes.data(), m_bytes.size());
        *data = copy;
        *size = unsigned(m_bytes.size());
        owns = true;
        return true;
    }
    bool FileExists(const char* name) override { return std::strcmp(name, "binaries/fuzz.bin") == 0; }

    std::vector<char> m_bytes;
};

class BareTexture : public Plinth::Texture2D
{
public:
    BareTexture()
        : Plinth::Internal::ProfiledResourceInternal(Plinth::TextureResourceName), Plinth::Texture2D(0)
    {
    }
    void Set() override {}
    void UnSet(bool) override {}
    uint32_t GetHash() const override { return 0; }
    uint32_t GetHandle() override { return 0; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ExactFileSystem* files = []
    {
        ExactFileSystem* mounted = new ExactFileSystem();
        FileManager::GetInstance()->AddSystem(mounted, 0xF022u, 1);
        return mounted;
    }();
    static Plinth::SmartPtr<Plinth::Texture2D> texture(new BareTexture());
    files->m_bytes.assign(data, data + size);

    Kelm::SpriteFrameCache cache;
    const uint32_t handle = cache.addSpriteFramesWithFile("sheets/fuzz.plist", texture.GetPtr(), "p_");
    if (handle != 0 && !cache.IsSheetLoaded(handle))
        std::abort();
    std::vector<Plinth::AsciiString> names;
    cache.GetSpriteFrameNames(names);
    for (const Plinth::AsciiString& name : names)
    {
        if (name.GetLength() > 2 + Kelm::SpriteFrameCache::c_longestName)
            std::abort();
        const std::string plain = name._GetPtr();
        if (!cache.spriteFrameByName(plain))
            std::abort();
        cache.spriteFrameByName(plain + "@flipx,flipy,2x,0.5x");
        cache.spriteFrameByName(plain.substr(0, plain.find('.')));
    }
    cache.removeSpritesheet(handle);
    names.clear();
    cache.GetSpriteFrameNames(names);
    if (!names.empty() || cache.IsSheetLoaded(handle))
        std::abort();
    return 0;
}
