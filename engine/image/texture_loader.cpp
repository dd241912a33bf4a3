/*
 * Turns a path or a block of bytes into a loader that decodes on demand. The factories only record
 * where the bytes come from; the first lock loads them and runs the reader chain, nested locks
 * share that result, and the last unlock frees it. Decoded data may point into the file or block,
 * so the source has to stay in place while a lock is held. The vector image reader is the one
 * piece of state shared by all loaders.
 */
#include "engine/image/texture_loader.h"

#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "engine/core/string_hash.h"
#include "engine/image/dds_file.h"
#include "engine/image/image_file.h"
#include "engine/image/tex_file.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace Plinth
{
namespace
{
using Reader = TextureSource::Data* (*)(const uint8_t* bytes, uint32_t length);

// Readers with a signature come first; Tex2 is known only by its version field and Tex1 only by
// its exact length, so they come late; the image library takes whatever it recognises last.
// Any bytes that parse as an XML document are taken for a vector image, before Tex2 and Tex1.
const Reader c_signedReaders[] = {
    &TextureFileFormat::Tex3Format::Read,
    &TextureFileFormat::DDSFormat::Read,
};
const Reader c_lateReaders[] = {
    &TextureFileFormat::Tex2Format::Read,
    &TextureFileFormat::Tex1Format::Read,
    &TextureFileFormat::FreeImageLib::Read,
};

// Atomic because it may be set on one thread while another decodes. Null means that step of the
// chain is skipped.
std::atomic<Reader> g_vectorImageReader{nullptr};

// Casts back to the type the block was allocated with, since delete[] cannot be used on a void
// pointer.
void FreeOwnedBlock(const void* block)
{
    delete[] static_cast<const uint8_t*>(block);
}
} // namespace

// The result belongs to the caller, who deletes it. Order matters: the first reader to return data
// ends the search.
TextureSource::Data* TextureLoader::ReadTextureData(const uint8_t* bytes, uint32_t length)
{
    if (bytes == nullptr)
        return nullptr;
    for (Reader reader : c_signedReaders)
    {
        if (Data* data = reader(bytes, length))
            return data;
    }
    // Loaded once into a local, so a change of reader on another thread cannot turn it null
    // between the test and the call.
    if (const Reader vector = g_vectorImageReader.load(std::memory_order_acquire))
    {
        if (Data* data = vector(bytes, length))
            return data;
    }
    for (Reader reader : c_lateReaders)
    {
        if (Data* data = reader(bytes, length))
            return data;
    }
    return nullptr;
}

void TextureLoader::SetVectorImageReader(VectorImageReader reader)
{
    g_vectorImageReader.store(reader, std::memory_order_release);
}

TextureLoader::VectorImageReader TextureLoader::GetVectorImageReader()
{
    return g_vectorImageReader.load(std::memory_order_acquire);
}

SmartPtr<TextureLoader> TextureLoader::CreateLoader(const char* path, IFileSystem* fileSystem)
{
    if (path == nullptr)
        return SmartPtr<TextureLoader>();
    std::string name(path);
    for (char& c : name)
    {
        if (c == '\\')
            c = '/';
    }
    const bool exists =
        fileSystem != nullptr ? fileSystem->FileExists(name.c_str()) : File::Exists(name.c_str(), 0);
    if (!exists)
        return SmartPtr<TextureLoader>();

    SmartPtr<TextureLoader> loader(new TextureLoader());
    loader->m_name = AsciiString(name.c_str());
    loader->m_fileSystem = fileSystem;
    // Hashed after the slashes are unified, so both spellings of a path give the same hash.
    loader->m_nameHash = FileStringHash(name.c_str());
    loader->m_debugText = "(TextureLoader)" + name;
    return loader;
}

SmartPtr<TextureLoader> TextureLoader::CreateLoader(const void* bytes, uint32_t length,
                                                    const ReleaseDelegate& release)
{
    SmartPtr<TextureLoader> loader(new TextureLoader());
    const uintptr_t address = reinterpret_cast<uintptr_t>(bytes);
    char text[64];
    // The longest text is 44 characters plus the terminator, so 64 bytes suffice. A block at
    // 0x12345678 of 28 bytes is named "TextureLoader(0x0000000012345678,28)"; the debug text below
    // keeps only the low 32 bits of the address.
    std::snprintf(text, sizeof(text), "TextureLoader(0x%016" PRIXPTR ",%" PRIu32 ")", address, length);
    loader->m_name = AsciiString(text);
    std::snprintf(text, sizeof(text), "(TextureLoader) mem: 0x%08" PRIx32, static_cast<uint32_t>(address));
    loader->m_debugText = text;
    loader->m_isMemoryLoader = true;
    loader->m_block = static_cast<const uint8_t*>(bytes);
    loader->m_blockLength = length;
    loader->m_release = release;
    return loader;
}

SmartPtr<TextureLoader> TextureLoader::CreateLoaderAutoDelete(uint8_t* bytes, uint32_t length)
{
    return CreateLoader(bytes, length, ReleaseDelegate(&FreeOwnedBlock));
}

SmartPtr<TextureLoader> TextureLoader::CreateLoader(const void* bytes, uint32_t length)
{
    // At least one byte is allocated, so a loader over no bytes still has a block of its own to
    // release.
    uint8_t* copy = new (std::nothrow) uint8_t[length == 0 ? 1 : length];
    if (copy == nullptr)
        return SmartPtr<TextureLoader>();
    if (length != 0 && bytes != nullptr)
        std::memcpy(copy, bytes, length);
    return CreateLoaderAutoDelete(copy, length);
}

TextureLoader::~TextureLoader()
{
    // A loader dropped while still locked would otherwise leak the file and its decoded data.
    FreeLockedState();
    if (m_block != nullptr)
    {
        // Runs after the decoded data is gone, because that data may point into the block.
        const uint8_t* block = m_block;
        m_block = nullptr;
        m_release.Call(block);
    }
}

const TextureSource::Data* TextureLoader::LockLayers()
{
    // A count above zero implies that m_data is set, since a failed first lock puts the count back
    // to zero.
    if (m_lockCount++ > 0)
        return m_data;

    if (m_isMemoryLoader)
    {
        m_data = ReadTextureData(m_block, m_blockLength);
    }
    else
    {
        m_file = new (std::nothrow) File(m_name._GetPtr(), 0);
        // The reader's data may point into the file's bytes, so the file stays loaded as long as
        // the data lives.
        if (m_file != nullptr && m_file->Load(m_fileSystem))
            m_data = ReadTextureData(static_cast<const uint8_t*>(m_file->Data()), m_file->Size());
    }

    if (m_data == nullptr)
    {
        --m_lockCount;
        delete m_file;
        m_file = nullptr;
    }
    return m_data;
}

void TextureLoader::UnlockLayers(const Data* data)
{
    if (data == nullptr || data != m_data || m_lockCount <= 0)
        return;
    if (--m_lockCount == 0)
        FreeLockedState();
}

// Also called by the destructor with locks outstanding, hence the count is set to zero, not
// decremented. With nothing held it changes nothing.
void TextureLoader::FreeLockedState()
{
    if (m_file != nullptr)
    {
        m_file->Unload();
        delete m_file;
        m_file = nullptr;
    }
    delete m_data;
    m_data = nullptr;
    m_lockCount = 0;
}
} // namespace Plinth
