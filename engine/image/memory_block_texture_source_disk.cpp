#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system.h"
#include "engine/core/string_format.h"
#include "engine/image/memory_block_texture_source.h"
#include "engine/image/texture_loader.h"
#include "engine/image/texture_writer.h"

namespace Plinth
{
bool MemoryBlockTextureSource::SaveToDisk(const char* fileName)
{
    AsciiString name;
    if (fileName != nullptr)
        name = fileName;
    else
        StringFormat(name, "MemoryBlockTextureSource{0}.tex", m_id);

    IFileSystem* engineCache = FileManager::GetInstance()->GetEngineCache();
    if (engineCache == nullptr)
        return false;
    // The whole move happens under one hold of the guard: pixels edited between the write and the
    // switch to the file would otherwise be lost.
    _TakeGuard();
    const Data* data = nullptr;
    bool lockedBacking = false;
    if (m_record.m_size != 0)
        data = &m_record;
    else if (m_backingData != nullptr)
        data = m_backingData;
    else if (m_backingSource)
    {
        data = m_backingSource->LockLayers();
        lockedBacking = data != nullptr;
    }
    File file(name._GetPtr(), FileOpenMode::Write | FileOpenMode::Create, 0);
    bool written = false;
    if (data != nullptr && file.Open(engineCache))
    {
        written = TextureWriter::WriteTex3Format(file, data);
        // A file that was not completely written and replaced must never take the pixels' place.
        written = file.Close() && written;
    }
    if (lockedBacking)
        m_backingSource->UnlockLayers(data);
    if (written)
    {
        SmartPtr<TextureSource> loader = TextureLoader::CreateLoader(name._GetPtr(), engineCache);
        if (loader)
        {
            _DropBacking();
            m_backingSource = loader;
            _FreeOwnBlock();
            _SyncRecord();
        }
        else
            written = false;
    }
    _ReleaseGuard();
    return written;
}
} // namespace Plinth
