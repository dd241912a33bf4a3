#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/semaphore.h"
#include "engine/core/smart_ptr.h"
#include "engine/image/texture_data_buffer.h"
#include "engine/image/texture_info.h"
#include "engine/image/texture_source.h"

#include <cstdint>

namespace Plinth
{
// A texture source whose pixels live in a block of memory that code may write: atlas pages,
// particle atlases, heat maps and blank textures draw into one and hand it to a texture. It can
// also stand in front of a backing source, serving that source's pixels until a RAM copy is asked
// for, and it can move its pixels out to a texture file in the engine cache and read them back.
//
// One guard orders everything that touches the pixels: a texture's lock of the layers (from the
// first lock to the last unlock), every edit lock and every update. The guard is not recursive:
// a thread holding an edit lock must not lock the layers nor build a second edit lock (assign
// from the held one instead).
class MemoryBlockTextureSource : public TextureSourceLockTracking
{
public:
    // Grants write access to the pixel block while it lives. Empty when the source has no own
    // block to write (borrowed pixels or a backing source: call CreateRAMCopy first).
    class EditLock
    {
    public:
        EditLock() = default;
        // With a source, waits for its guard and takes it; with an empty pointer, an empty lock.
        explicit EditLock(const SmartPtr<MemoryBlockTextureSource>& source);
        // Shares the other's hold on the guard without waiting for it.
        EditLock(const EditLock& other);
        EditLock& operator=(const EditLock& other);
        ~EditLock() { Clear(); }

        // The last lock on a source gives its guard back.
        void Clear();
        // The writable pixel block, null for an empty lock.
        uint8_t* GetData() const;
        explicit operator bool() const { return static_cast<bool>(m_source); }

    private:
        void _Share(const SmartPtr<MemoryBlockTextureSource>& source);

        SmartPtr<MemoryBlockTextureSource> m_source;
    };

    // Takes the description and the pixels as UpdateFormat does, without notifying. Null pixels
    // with copy give a zero-filled own block of `byteSize` bytes.
    MemoryBlockTextureSource(const TextureInfo::DataInfo& info, const void* pixels, uint32_t byteSize,
                             bool copy, const char* name);
    MemoryBlockTextureSource(const TextureInfo::DataInfo& info, const void* pixels, uint32_t byteSize,
                             const char* name);
    // Serves the backing source's pixels until a RAM copy is made.
    MemoryBlockTextureSource(const SmartPtr<TextureSource>& backing, bool ownsPixels, const char* name);
    ~MemoryBlockTextureSource() override;

    // New pixels in the current format; reports the whole image changed.
    void UpdateData(const void* pixels, uint32_t byteSize, bool copy);
    // Serves the given source from now on; reports nothing.
    void UpdateData(const SmartPtr<TextureSource>& backing);
    // A new description with its pixels; reports a format change.
    void UpdateFormat(const TextureInfo::DataInfo& info, const void* pixels, uint32_t byteSize, bool copy);
    // Brings uncompressed pixels into an own block so they can be edited.
    void CreateRAMCopy();
    // An edit lock when the source owns its pixel block (waiting for the guard), else empty.
    EditLock LockForEdit();
    // Writes the pixels as a Tex3 file on the engine-cache file system ("MemoryBlockTextureSource{id}.tex"
    // when `fileName` is null), frees the block and reads them back from the file on the next lock.
    // False, with the source unchanged, when the file cannot be opened or written. Defined by the
    // resources library beside the Tex3 writer and the loader, so only programs linking it may call this.
    bool SaveToDisk(const char* fileName);

    // The same steps for callers that already hold the guard (an edit lock or a layer lock).
    void UpdateFormat_Unsafe(const TextureInfo::DataInfo& info, const void* pixels, uint32_t byteSize,
                             bool copy);
    void SetData_Unsafe(const void* pixels, uint32_t byteSize, bool copy);
    void CreateRAMCopy_Unsafe();
    void DeleteRAMCopy_Unsafe();

    uint32_t GetHash() override { return 0; }
    const char* Debug_ToString() override;
    const Data* GenerateData() override;
    void DestroyData(const Data* data) override;

    // Read these only while holding the guard (an edit lock or a layer lock).
    const TextureInfo::DataInfo& GetDataInfo() const { return m_dataInfo; }
    uint32_t GetByteSize() const { return m_record.m_size; }
    bool OwnsPixels() const { return m_ownsPixels; }
    bool HasBackingSource() const { return static_cast<bool>(m_backingSource); }

    uint32_t GetId() const { return m_id; }
    unsigned GetEditCount() const;

    // Ids come from here; the first source made gets 1.
    static volatile unsigned s_sourceCount;

private:
    // The one level handed out for every layer and mip level a lock asks for.
    class BlockData : public Data
    {
    public:
        const uint8_t* GetLayer(unsigned layer, unsigned level, uint32_t& size) const override;

        const uint8_t* m_block = nullptr;
        uint32_t m_size = 0;
    };

    void _TakeGuard();
    void _ReleaseGuard();
    void _FreeOwnBlock();
    void _DropBacking();
    void _SyncRecord();

    uint8_t* m_pixels = nullptr;
    uint32_t m_allocatedSize = 0;
    bool m_ownsPixels = false;
    TextureInfo::DataInfo m_dataInfo;
    BlockData m_record;
    AsciiString m_name;
    SmartPtr<TextureSource> m_backingSource;
    const Data* m_backingData = nullptr;
    uint32_t m_id = 0;
    PThreadSemaphore m_guard{1, 1};
    volatile unsigned m_editCount = 0;
};
} // namespace Plinth
