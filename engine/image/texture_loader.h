#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/delegate.h"
#include "engine/core/smart_ptr.h"
#include "engine/image/texture_source.h"

#include <cstdint>
#include <string>

namespace Plinth
{
class File;
class IFileSystem;

// The texture source of an image file, or of file bytes already in memory. Nothing is read when
// it is made: the first lock reads and decodes the whole file on the locking thread and the last
// unlock frees it all again, so an idle loader costs only its name. It takes no lock of its own;
// one thread at a time may use it.
class TextureLoader : public TextureSource
{
public:
    // Called with the memory block when a memory loader is destroyed.
    using ReleaseDelegate = Delegate<void(const void*)>;

    // A file loader, or empty when the file does not exist: on the given file system, or on any
    // mount when it is null. "\" in the path is read as "/". Nothing is read yet.
    static SmartPtr<TextureLoader> CreateLoader(const char* path, IFileSystem* fileSystem);
    // A loader over the caller's block, which must stay valid until the loader is destroyed and
    // `release` is called with it.
    static SmartPtr<TextureLoader> CreateLoader(const void* bytes, uint32_t length,
                                                const ReleaseDelegate& release);
    // Takes ownership of a block allocated with new uint8_t[] and frees it with the loader.
    static SmartPtr<TextureLoader> CreateLoaderAutoDelete(uint8_t* bytes, uint32_t length);
    // Works on a copy, so the caller may free its bytes at once; empty when no copy can be had.
    static SmartPtr<TextureLoader> CreateLoader(const void* bytes, uint32_t length);

    // The reader chain: the first reader that accepts the whole file makes the data, null when
    // none does. The engine's own formats point into the bytes, which must outlive the data.
    static Data* ReadTextureData(const uint8_t* bytes, uint32_t length);

    // Vector images are drawn by a library above this one, which hands its reader in at start-up.
    // The chain tries it right after DDS; while none is set, vector images are not recognised.
    using VectorImageReader = Data* (*)(const uint8_t* bytes, uint32_t length);
    static void SetVectorImageReader(VectorImageReader reader);
    static VectorImageReader GetVectorImageReader();

    ~TextureLoader() override;

    // Null when the file cannot be loaded or no reader accepts it; the next lock tries afresh.
    const Data* LockLayers() override;
    // Ignored unless `data` is what this loader's lock returned.
    void UnlockLayers(const Data* data) override;
    // The FileStringHash of the path for a file loader, 0 for a memory loader.
    uint32_t GetHash() override { return m_nameHash; }
    const char* Debug_ToString() override { return m_debugText.c_str(); }

    const AsciiString& GetName() const { return m_name; }
    unsigned GetLockCount() const { return static_cast<unsigned>(m_lockCount); }

private:
    TextureLoader() = default;
    void FreeLockedState();

    AsciiString m_name;
    IFileSystem* m_fileSystem = nullptr;
    File* m_file = nullptr;
    Data* m_data = nullptr;
    int32_t m_lockCount = 0;
    uint32_t m_nameHash = 0;
    // Set for a memory loader, whose block may be null (it then decodes nothing).
    bool m_isMemoryLoader = false;
    const uint8_t* m_block = nullptr;
    uint32_t m_blockLength = 0;
    ReleaseDelegate m_release;
    std::string m_debugText;
};
} // namespace Plinth
