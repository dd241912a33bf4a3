/*
 * Holds a texture's pixels in one memory block, which is either its own, borrowed from a caller,
 * or absent while another texture source supplies the data. One guard semaphore covers the block,
 * the description and the backing source. Layer locks and edit locks keep it from the moment they
 * succeed until their last release, so updates wait for them. Methods ending in _Unsafe expect the
 * guard to be held already, or the object to be unshared. Changes to the block end in _SyncRecord,
 * because readers are handed the record rather than the fields.
 */
#include "engine/image/memory_block_texture_source.h"

#include "engine/core/interlocked.h"

#include <cstring>
#include <new>

namespace Plinth
{
// Goes up with each source built and is not lowered on destruction, so a later source does not
// take over the id of a dead one.
volatile unsigned MemoryBlockTextureSource::s_sourceCount = 0;

// ---------------------------------------------------------------------------------------------
// Edit locks

MemoryBlockTextureSource::EditLock::EditLock(const SmartPtr<MemoryBlockTextureSource>& source)
{
    if (!source)
        return;
    // Blocks until current layer locks and edit locks are gone. The count is raised after that, so
    // it covers holders of the guard and not waiters.
    source->_TakeGuard();
    m_source = source;
    Interlocked::Increment(&m_source->m_editCount);
}

MemoryBlockTextureSource::EditLock::EditLock(const EditLock& other)
{
    _Share(other.m_source);
}

MemoryBlockTextureSource::EditLock& MemoryBlockTextureSource::EditLock::operator=(const EditLock& other)
{
    // A lock already sharing the other's hold keeps its one count: counting it again would leave
    // the guard taken after both locks are gone.
    if (other.m_source == m_source)
        return *this;
    // _Share overwrites m_source without releasing it, so the old hold has to be given up first.
    Clear();
    _Share(other.m_source);
    return *this;
}

void MemoryBlockTextureSource::EditLock::_Share(const SmartPtr<MemoryBlockTextureSource>& source)
{
    if (!source)
        return;
    // The guard is already held through the lock shared from.
    m_source = source;
    Interlocked::Increment(&m_source->m_editCount);
}

void MemoryBlockTextureSource::EditLock::Clear()
{
    if (!m_source)
        return;
    // The local reference keeps the source alive until its guard is released, even if this lock
    // held the last one. The destructor takes the guard too, so it must not run before that
    // release.
    SmartPtr<MemoryBlockTextureSource> source = m_source;
    m_source.Clear();
    // With two copies of a lock the count is 2: clearing one leaves 1 and the guard stays taken,
    // clearing the other reaches 0 and frees it.
    if (Interlocked::Decrement(&source->m_editCount) == 0)
        source->_ReleaseGuard();
}

uint8_t* MemoryBlockTextureSource::EditLock::GetData() const
{
    return m_source ? m_source->m_pixels : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Construction

MemoryBlockTextureSource::MemoryBlockTextureSource(const TextureInfo::DataInfo& info, const void* pixels,
                                                   uint32_t byteSize, bool copy, const char* name)
    : m_name(name != nullptr ? name : ""), m_id(Interlocked::Increment(&s_sourceCount))
{
    // No guard is needed here, as no other thread can know the object yet.
    UpdateFormat_Unsafe(info, pixels, byteSize, copy);
}

MemoryBlockTextureSource::MemoryBlockTextureSource(const TextureInfo::DataInfo& info, const void* pixels,
                                                   uint32_t byteSize, const char* name)
    : MemoryBlockTextureSource(info, pixels, byteSize, true, name)
{
}

MemoryBlockTextureSource::MemoryBlockTextureSource(const SmartPtr<TextureSource>& backing, bool ownsPixels,
                                                   const char* name)
    : m_ownsPixels(ownsPixels), m_name(name != nullptr ? name : ""),
      m_id(Interlocked::Increment(&s_sourceCount))
{
    // No pixels are fetched now; the backing source is first locked when layers or a RAM copy are
    // asked for.
    m_backingSource = backing;
    _SyncRecord();
}

MemoryBlockTextureSource::~MemoryBlockTextureSource()
{
    // Waits for outstanding locks, so the block is not deleted under a reader.
    _TakeGuard();
    _DropBacking();
    _FreeOwnBlock();
    _ReleaseGuard();
}

// ---------------------------------------------------------------------------------------------
// Pixels and description

void MemoryBlockTextureSource::UpdateData(const void* pixels, uint32_t byteSize, bool copy)
{
    _TakeGuard();
    _DropBacking();
    SetData_Unsafe(pixels, byteSize, copy);
    _ReleaseGuard();
    // Reported once the guard is free, so a listener may lock the source again at once.
    NotifyRegionChanged(c_wholeImage);
}

void MemoryBlockTextureSource::UpdateData(const SmartPtr<TextureSource>& backing)
{
    _TakeGuard();
    _DropBacking();
    _FreeOwnBlock();
    m_backingSource = backing;
    _SyncRecord();
    _ReleaseGuard();
}

void MemoryBlockTextureSource::UpdateFormat(const TextureInfo::DataInfo& info, const void* pixels,
                                            uint32_t byteSize, bool copy)
{
    _TakeGuard();
    UpdateFormat_Unsafe(info, pixels, byteSize, copy);
    _ReleaseGuard();
    NotifyFormatChanged();
}

void MemoryBlockTextureSource::CreateRAMCopy()
{
    _TakeGuard();
    CreateRAMCopy_Unsafe();
    _ReleaseGuard();
}

MemoryBlockTextureSource::EditLock MemoryBlockTextureSource::LockForEdit()
{
    // Whether the block may be written is decided under the guard: an update on another thread
    // may be changing it right now.
    EditLock lock{SmartPtr<MemoryBlockTextureSource>(this)};
    if (!m_ownsPixels || m_pixels == nullptr || m_backingSource)
        lock.Clear();
    return lock;
}

void MemoryBlockTextureSource::UpdateFormat_Unsafe(const TextureInfo::DataInfo& info, const void* pixels,
                                                   uint32_t byteSize, bool copy)
{
    _DropBacking();
    // Must be set before SetData_Unsafe, which ends by copying the description into the record.
    m_dataInfo = info;
    SetData_Unsafe(pixels, byteSize, copy);
}

void MemoryBlockTextureSource::SetData_Unsafe(const void* pixels, uint32_t byteSize, bool copy)
{
    // Frees an own block of another size before allocating, so the two do not exist side by side.
    // With 64 bytes held, an update of 64 reuses the block, while one of 256 frees it and
    // allocates anew.
    if (m_ownsPixels && m_pixels != nullptr && m_allocatedSize != byteSize)
        _FreeOwnBlock();

    // Null pixels lead here even when copy is false: there is nothing to borrow, so the source
    // gets a zeroed block of its own.
    if (pixels == nullptr || copy)
    {
        uint8_t* block = nullptr;
        if (m_ownsPixels && m_pixels != nullptr && m_allocatedSize == byteSize)
            block = m_pixels;
        else
        {
            // A borrowed block is simply forgotten: it belongs to the caller.
            block = new (std::nothrow) uint8_t[byteSize > 0 ? byteSize : 1];
            m_allocatedSize = block != nullptr ? byteSize : 0;
        }
        m_pixels = block;
        m_ownsPixels = true;
        if (block != nullptr)
        {
            // The caller's pixels may be this very block (an edit-lock holder handing back its own
            // data); an overlapping copy is then a no-op in effect.
            if (pixels == nullptr)
                std::memset(block, 0, byteSize);
            else if (pixels != block)
                std::memmove(block, pixels, byteSize);
        }
    }
    else
    {
        if (m_ownsPixels && m_pixels != nullptr)
            _FreeOwnBlock();
        m_pixels = static_cast<uint8_t*>(const_cast<void*>(pixels));
        // Zero marks that nothing here was allocated by this class; the caller must keep a
        // borrowed block alive while it is in use.
        m_allocatedSize = 0;
        m_ownsPixels = false;
    }
    // Set before _SyncRecord, which can only reset the size to zero. A failed allocation gives
    // size 0, and so does an update of 0 bytes although one byte was allocated; GenerateData
    // treats both as having no pixels.
    m_record.m_size = m_pixels != nullptr ? byteSize : 0;
    _SyncRecord();
}

void MemoryBlockTextureSource::CreateRAMCopy_Unsafe()
{
    if (m_dataInfo.m_pixelFormat.m_compression.m_kind != TextureInfo::Compression::KIND_RAW)
        return;
    const bool hasOwnBlock = m_ownsPixels && m_pixels != nullptr;
    if (!hasOwnBlock && m_backingSource)
    {
        const Data* data = m_backingData;
        // A layer lock may already have the backing data open. It is then reused, and _DropBacking
        // below closes it; a lock opened here is closed here.
        const bool lockedHere = data == nullptr;
        if (lockedHere)
            data = m_backingSource->LockLayers();
        if (data != nullptr)
        {
            uint32_t size = 0;
            const uint8_t* block = data->GetLayer(0, 0, size);
            if (block != nullptr)
            {
                const TextureInfo::DataInfo info = data->m_dataInfo;
                if (m_ownsPixels)
                    _FreeOwnBlock();
                m_ownsPixels = true;
                m_dataInfo = info;
                // Has to copy, because the block belongs to the backing source and may go once its
                // layers are unlocked.
                SetData_Unsafe(block, size, true);
            }
            if (lockedHere)
                m_backingSource->UnlockLayers(data);
        }
    }
    _DropBacking();
    _SyncRecord();
}

void MemoryBlockTextureSource::DeleteRAMCopy_Unsafe()
{
    _FreeOwnBlock();
    _SyncRecord();
}

const char* MemoryBlockTextureSource::Debug_ToString()
{
    return m_name.IsEmpty() ? "<MemoryBlockTextureSource>" : m_name._GetPtr();
}

unsigned MemoryBlockTextureSource::GetEditCount() const
{
    return Interlocked::Load(&m_editCount);
}

// ---------------------------------------------------------------------------------------------
// Layer locks: the guard is held from the first lock to the last unlock, so uploads and edits
// never overlap.

const TextureSource::Data* MemoryBlockTextureSource::GenerateData()
{
    // On success the guard stays taken after the return and DestroyData releases it. On a null
    // return it is already free, so no unlock may follow.
    _TakeGuard();
    if (m_record.m_size != 0)
        return &m_record;
    if (m_backingSource)
    {
        const Data* data = m_backingSource->LockLayers();
        if (data != nullptr)
        {
            // Remembered so that DestroyData can hand the same data back to the backing source.
            m_backingData = data;
            m_dataInfo = data->m_dataInfo;
            m_record.m_dataInfo = m_dataInfo;
            return data;
        }
    }
    _ReleaseGuard();
    return nullptr;
}

void MemoryBlockTextureSource::DestroyData(const Data*)
{
    if (m_backingSource)
    {
        // While a backing source is set it remains the provider of the pixels, so no own block is
        // kept past the unlock.
        _FreeOwnBlock();
        _SyncRecord();
        if (m_backingData != nullptr)
        {
            const Data* data = m_backingData;
            m_backingData = nullptr;
            m_backingSource->UnlockLayers(data);
        }
    }
    _ReleaseGuard();
}

const uint8_t* MemoryBlockTextureSource::BlockData::GetLayer(unsigned, unsigned, uint32_t& size) const
{
    // There is a single block, so the layer arguments are ignored.
    size = m_block != nullptr ? m_size : 0;
    return m_block;
}

// ---------------------------------------------------------------------------------------------
// Helpers (callers hold the guard, or the object is not shared yet)

void MemoryBlockTextureSource::_TakeGuard()
{
    m_guard.SemaphoreWait(PThreadSemaphore::c_waitForever);
}

void MemoryBlockTextureSource::_ReleaseGuard()
{
    m_guard.Release();
}

void MemoryBlockTextureSource::_FreeOwnBlock()
{
    // Leaves m_ownsPixels as it was, and the record still points at the old block until
    // _SyncRecord runs, so callers must sync or set new pixels before releasing the guard.
    if (m_ownsPixels && m_pixels != nullptr)
    {
        delete[] m_pixels;
        m_pixels = nullptr;
    }
    else if (!m_ownsPixels)
    {
        // A borrowed block is dropped, never freed.
        m_pixels = nullptr;
    }
    m_allocatedSize = 0;
}

void MemoryBlockTextureSource::_DropBacking()
{
    // Open layers are handed back first, while the reference to the backing source still exists.
    if (m_backingSource && m_backingData != nullptr)
        m_backingSource->UnlockLayers(m_backingData);
    m_backingData = nullptr;
    m_backingSource.Clear();
}

void MemoryBlockTextureSource::_SyncRecord()
{
    m_record.m_block = m_pixels;
    // Keeps the rule that a record without a block has size 0, which GenerateData relies on to
    // fall through to the backing source.
    if (m_pixels == nullptr)
        m_record.m_size = 0;
    m_record.m_dataInfo = m_dataInfo;
}
} // namespace Plinth
