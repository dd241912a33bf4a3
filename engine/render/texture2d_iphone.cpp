/*
 * Turns a texture source into a GL texture in two stages. PreCache locks the source, picks a GL
 * format, converts the pixels if needed and may build mip levels on the calling thread; GLUpload
 * then sends the result to GL with the render context. The stages meet in m_pendingUpload, which
 * is swapped atomically, so whoever takes a record out owns it and must destroy it. When the
 * source changes or the device is lost, the GL name is deleted, and a later Set or GetHandle
 * starts the two stages again through Cache.
 */
#include "engine/render/texture2d_iphone.h"

#include "engine/core/interlocked.h"
#include "engine/core/timing.h"
#include "engine/core/type_info.h"
#include "engine/core/weak_ptr.h"
#include "engine/render/display_manager.h"
#include "engine/image/texture_converter.h"
#include "engine/image/texture_crop.h"
#include "engine/image/texture_scaler.h"

#include <GLES2/gl2.h>

PLINTH_SOURCE_FILE_TYPE_IDS(Plinth::iPhone::Texture2D_iPhone)

namespace Plinth
{
namespace
{
using PF = TextureInfo::PixelFormat;

// Deletes a GL name on the render thread after its texture is gone; GL ignores name 0.
struct DeleteGLTexture
{
    // A copy of the name, so the queued call needs nothing from the texture.
    GLuint m_name;
    void operator()() const { glDeleteTextures(1, &m_name); }
};

// Binds the method through a weak pointer, so a call waiting in the queue does not prolong the
// texture's life.
template <typename T>
Delegate<void()> WeakCall(T* object, void (T::*method)())
{
    return Delegate<void()>(WeakPtr<T>(object), method);
}

// Clears a process-wide "currently set" record that still names a texture being destroyed, so no
// draw reads a dead object through it.
void ForgetIfCurrent(Texture*& current, Texture* texture)
{
    // One atomic compare and swap, because another texture may become current between a separate
    // test and store, and its record must stay. On failure the builtin writes the value it found
    // into expected, hence the local.
    Texture* expected = texture;
    __atomic_compare_exchange_n(&current, &expected, static_cast<Texture*>(nullptr), false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
}
} // namespace

SmartPtr<Texture2D> Texture2D::Load(const SmartPtr<TextureSource>& source, uint32_t flags,
                                    Pow2RescaleMethod method, bool cacheNow)
{
    if (!source)
        return SmartPtr<Texture2D>();
    // The texture finishes construction when this first reference is taken (OnFirstAddRef).
    return SmartPtr<Texture2D>(new iPhone::Texture2D_iPhone(source, flags, method, cacheNow));
}

namespace iPhone
{
// One registration step is left for OnFirstAddRef: until then the object is not complete.
Texture2D_iPhone::Texture2D_iPhone(const SmartPtr<TextureSource>& source, uint32_t flags,
                                   Pow2RescaleMethod method, bool cacheNow)
    : Internal::ProfiledResourceInternal(TextureResourceName), Texture2D(1)
{
    // The arguments wait here because SetSource may call Cache, which makes weak pointers to this
    // object, and nobody holds a reference yet.
    m_pendingConstruction = new PendingConstruction{source, flags, method, cacheNow};
}

Texture2D_iPhone::~Texture2D_iPhone()
{
    // Done here as well as in the base destructor, so that device events stop before this class's
    // part of the object is torn down.
    AutoInstanceListRemoveFromList();
    // Still set only if no first reference was taken.
    delete m_pendingConstruction;
    m_pendingConstruction = nullptr;
    // Has to come before m_wrappedSource is cleared below, since the delegates are removed through
    // it.
    _StopListening();
    ForgetIfCurrent(g_CurrentlySetOpenGLTexture, this);
    ForgetIfCurrent(g__CurrentlySetTexture, this);
    // Pixels prepared but never uploaded still hold the source's lock or converted memory.
    _DestroyPrecachedData(static_cast<PrecachedData*>(
        Interlocked::Swap(reinterpret_cast<void* volatile*>(&m_pendingUpload), nullptr)));
    const DeleteGLTexture deleteName{GetGLName()};
    DisplayManager::GetInstance()->RunWithRenderContextAsync(
        Delegate<void()>(deleteName, &DeleteGLTexture::operator()));
    m_wrappedSource.Clear();
}

void Texture2D_iPhone::OnFirstAddRef()
{
    PendingConstruction* pending = m_pendingConstruction;
    if (pending == nullptr)
        return;
    // Cleared before SetSource runs, so a nested call finds nothing pending and returns.
    m_pendingConstruction = nullptr;
    SetSource(pending->m_source, pending->m_flags, pending->m_method, pending->m_cacheNow);
    delete pending;
    Debug_FinishedConstructing(0);
    // The last registration step, taken once the source is in place, so that device events meet a
    // finished texture.
    AutoInstanceDecrementDelayedAdd();
}

void Texture2D_iPhone::SetSource(const SmartPtr<TextureSource>& source, uint32_t flags,
                                 Pow2RescaleMethod method, bool cacheNow)
{
    Interlocked::Store(&m_ready, 0u);
    m_flags = flags;
    ReleaseCache();
    // Pixels of the old source must not reach GL after the switch.
    _DestroyPrecachedData(static_cast<PrecachedData*>(
        Interlocked::Swap(reinterpret_cast<void* volatile*>(&m_pendingUpload), nullptr)));
    // Works on the old m_wrappedSource and so must run before it is replaced.
    _StopListening();

    SmartPtr<TextureSource> wrapped;
    if (source)
    {
        // Either wrapper raises the sides to the next power of two, so 100 x 60 becomes 128 x 64;
        // the method decides between cropping class and scaler. Any other method value leaves the
        // texture without a source.
        if (method == Pad)
            wrapped = SmartPtr<TextureSource>(new TextureCrop(source, TextureCrop::RESIZE_NEXT_POW2));
        else if (method == Scale)
            wrapped = SmartPtr<TextureSource>(
                new TextureSourceScaler(source, TextureSourceScaler::RESIZE_NEXT_POW2));
    }
    m_wrappedSource = wrapped;
    if (m_wrappedSource)
    {
        m_wrappedSource->m_dataChanged.Add(
            Delegate<void(PlinthRectangleT<int>)>(this, &Texture2D_iPhone::SourceDataChanged));
        m_wrappedSource->m_formatChanged.Add(Delegate<void()>(this, &Texture2D_iPhone::SourceFormatChanged));
    }
    if (cacheNow)
        Cache();
}

void Texture2D_iPhone::_StopListening()
{
    if (!m_wrappedSource)
        return;
    // The object and method must be the same as those given to Add in SetSource, or the removal
    // would find no match.
    m_wrappedSource->m_dataChanged.Remove(
        Delegate<void(PlinthRectangleT<int>)>(this, &Texture2D_iPhone::SourceDataChanged));
    m_wrappedSource->m_formatChanged.Remove(Delegate<void()>(this, &Texture2D_iPhone::SourceFormatChanged));
}

void Texture2D_iPhone::Cache()
{
    // An existing GL name makes this a no-op, so GetHandle can call it each time.
    if (!m_wrappedSource || GetGLName() != 0)
        return;
    const uint64_t start = Timing::GetMachineTimeMicroseconds();
    DisplayManager* display = DisplayManager::GetInstance();

    // The display's defaults in force now stay with the texture, whatever the display says later.
    TextureSamplerSettings::TEXTURE_FILTER_TYPES magFilter = m_magFilter;
    TextureSamplerSettings::TEXTURE_FILTER_TYPES minFilter = m_minFilter;
    if (minFilter == TextureSamplerSettings::TEXTURE_FILTER_DISPLAY_DEFAULT)
        minFilter = display->GetTextureMinFilter();
    if (magFilter == TextureSamplerSettings::TEXTURE_FILTER_DISPLAY_DEFAULT)
        magFilter = display->GetTextureMagFilter();
    // The base version is called on purpose: the override would also queue an UpdateFilter, while
    // GLUpload applies the filters itself.
    Texture::SetFilter(magFilter, minFilter);
    // Remembered on the texture, so it stays without mip levels even if the display allows them
    // later.
    if (!display->AreMipmapsAllowed())
        m_madeWithoutMipLevels = true;

    // Prepared before the upload is queued, so the record is there when GLUpload runs. If
    // preparation fails with nothing pending, GLUpload finds null and returns.
    PreCache();
    display->RunWithRenderContextAsync(WeakCall(this, &Texture2D_iPhone::GLUpload));
    // Converted to seconds: 250000 microseconds become 0.25. An upload still waiting in the queue
    // is not included.
    Debug_SetLoadTime(static_cast<float>(Timing::GetMachineTimeMicroseconds() - start) * 1e-6f);
}

void Texture2D_iPhone::PreCache()
{
    // A local reference keeps the source alive for the whole call, even if m_wrappedSource is
    // replaced meanwhile.
    SmartPtr<TextureSource> source = m_wrappedSource;
    if (!source)
        return;
    // A successful lock must be released once on each path: below when no format fits, right after
    // a conversion, or in _DestroyPrecachedData when the record keeps the source's own pixels.
    const TextureSource::Data* data = source->LockLayers();
    if (data == nullptr)
        return;
    const GLFormatEntry* entry =
        GLFormatFinder::GetInstance()->FindBestFormat(data->m_dataInfo.m_pixelFormat);
    if (entry == nullptr)
    {
        source->UnlockLayers(data);
        return;
    }

    m_dataInfo = data->m_dataInfo;
    m_dataInfo.m_pixelFormat = entry->m_pixelFormat;
    m_dataInfo.m_mipmaps = 1;
    m_hasAlpha = data->m_dataInfo.m_pixelFormat.HasChannel(TextureInfo::ChannelDescription::CT_A) ? 1u : 0u;
    m_meshPoints = data->m_meshVertices;
    m_meshIndices = data->m_meshIndices;
    m_meshSplitCount = data->m_userValue;

    PrecachedData* record = new PrecachedData;
    record->m_format = entry;
    record->m_source = source;
    // Compare gives 0 for equal formats, and the record then borrows the locked pixels without a
    // copy. Otherwise it holds converted data and the source can be unlocked at once. A null
    // conversion result stays in the record, and GLUpload then uploads nothing.
    if (PF::Compare(entry->m_pixelFormat, data->m_dataInfo.m_pixelFormat) != 0)
    {
        record->m_data = TextureConverter::TryConvert(data, entry->m_pixelFormat);
        source->UnlockLayers(data);
        record->m_converted = true;
    }
    else
    {
        record->m_data = data;
    }

    // 8-bit RGBA as it stands is what the driver's own generation would halve; its levels are made
    // here, on the preparing thread, instead of by a draw per level on the render thread.
    if (record->m_data != nullptr && AreMipLevelsAllowed() && entry->m_glFormat == GL_RGBA &&
        entry->m_glType == GL_UNSIGNED_BYTE &&
        entry->m_pixelFormat.m_compression.m_kind == TextureInfo::Compression::KIND_RAW)
    {
        uint32_t size = 0;
        if (const uint8_t* pixels = record->m_data->GetLayer(0, 0, size))
            record->m_mipChain.Build(pixels, size, record->m_data->m_dataInfo.m_width,
                                     record->m_data->m_dataInfo.m_height);
    }

    // A second preparation before the upload replaces the first.
    _DestroyPrecachedData(static_cast<PrecachedData*>(
        Interlocked::Swap(reinterpret_cast<void* volatile*>(&m_pendingUpload), record)));
    // Ready means that pixels are prepared; the GL name may not exist yet.
    Interlocked::Store(&m_ready, 1u);
}

// Undoes what PreCache took: converted data goes to the converter's cleanup, borrowed data is
// unlocked at its source. The record must already be out of m_pendingUpload, so that no other
// thread can take it too. Null is accepted, so the result of a swap can be passed directly.
void Texture2D_iPhone::_DestroyPrecachedData(PrecachedData* record)
{
    if (record == nullptr)
        return;
    if (record->m_converted)
    {
        TextureConverter::TryConvertCleanup(const_cast<TextureSource::Data*>(record->m_data));
    }
    else if (record->m_data != nullptr && record->m_source)
    {
        record->m_source->UnlockLayers(record->m_data);
    }
    delete record;
}

// Evaluated separately during preparation, upload and filter setup, so the answer can differ if
// the display's setting changes in between.
bool Texture2D_iPhone::AreMipLevelsAllowed() const
{
    return DisplayManager::GetInstance()->m_mipmapsAllowed && !m_noMipLevels && !m_madeWithoutMipLevels &&
           m_flags == 0;
}

// Acts on whatever texture is bound, so the caller binds first. OpenGL ES 2.0 permits GL_REPEAT
// only for power-of-two sides, which the wrappers made in SetSource provide.
void Texture2D_iPhone::_ApplyWrap()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, m_wrapS != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, m_wrapT != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    m_samplerChanged = false;
}

// Takes the record out of the slot, so when two uploads are queued before either has run, the
// first uploads the newest pixels and the second finds null.
void Texture2D_iPhone::GLUpload()
{
    PrecachedData* record = static_cast<PrecachedData*>(
        Interlocked::Swap(reinterpret_cast<void* volatile*>(&m_pendingUpload), nullptr));
    if (record == nullptr)
        return;

    uint32_t size = 0;
    const uint8_t* pixels = record->m_data != nullptr ? record->m_data->GetLayer(0, 0, size) : nullptr;
    const GLFormatEntry& entry = *record->m_format;
    const bool compressed = entry.m_pixelFormat.m_compression.m_kind != TextureInfo::Compression::KIND_RAW;
    GLsizei width = 0;
    GLsizei height = 0;
    if (pixels != nullptr)
    {
        width = record->m_data->m_dataInfo.m_width;
        height = record->m_data->m_dataInfo.m_height;
        // GL reads width x height pixels whatever the block holds: a short block is not uploaded.
        const uint64_t needed =
            uint64_t(width) * uint64_t(height) * (entry.m_pixelFormat.GetBitsPerPixel() / 8u);
        // At 32 bits per pixel, 64 x 32 pixels need 64 * 32 * 4 = 8192 bytes. The product is
        // formed in 64 bits so that large sides cannot overflow it. Compressed blocks are exempt,
        // as their size does not follow from whole bytes per pixel.
        if (!compressed && size < needed)
            pixels = nullptr;
    }

    if (pixels != nullptr)
    {
        // No path may return between here and LeaveCriticalSection, or the section would stay
        // held.
        DisplayManager::EnterCriticalSection();
        GLuint name = GetGLName();
        // An existing name is reused, so new pixels replace the old ones under the same handle.
        if (name == 0)
        {
            glGenTextures(1, &name);
            __atomic_store_n(&m_glName, name, __ATOMIC_RELEASE);
        }
        glBindTexture(GL_TEXTURE_2D, name);
        _ApplyWrap();
        glGetError();

        uint32_t estimate = size;
        if (compressed)
        {
            // Must be set before UpdateFilterDontBind, which chooses the filters by it.
            m_compressed = true;
            UpdateFilterDontBind();
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, entry.m_glFormat, width, height, 0,
                                   static_cast<GLsizei>(size), pixels);
        }
        else
        {
            m_compressed = false;
            UpdateFilterDontBind();
            // The blocks are tightly packed; the default 4-byte row alignment would make GL read
            // past the end of rows of 1- to 3-byte pixels.
            GLint alignment = 4;
            // The previous alignment is read so it can be put back; other uploads may rely on it.
            glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(entry.m_glFormat), width, height, 0,
                         entry.m_glFormat, entry.m_glType, pixels);
            glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
            if (AreMipLevelsAllowed())
            {
                const TextureMipChain& chain = record->m_mipChain;
                if (chain.GetLevelCount() != 0)
                {
                    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                    // Level 0 is already uploaded, so this runs from 1 up to and including the
                    // level count. GL treats a mipmapped texture as complete only when its levels
                    // go down to 1 x 1.
                    for (unsigned level = 1; level <= chain.GetLevelCount(); ++level)
                    {
                        unsigned levelWidth = 0;
                        unsigned levelHeight = 0;
                        const uint8_t* levelPixels = chain.GetLevel(level, levelWidth, levelHeight);
                        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA,
                                     static_cast<GLsizei>(levelWidth), static_cast<GLsizei>(levelHeight), 0, GL_RGBA,
                                     GL_UNSIGNED_BYTE, levelPixels);
                    }
                    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
                }
                else
                {
                    // Reached when no chain was prepared, for instance for pixels other than 8-bit
                    // RGBA.
                    glGenerateMipmap(GL_TEXTURE_2D);
                }
                // The smaller levels add 1/4 + 1/16 and so on, about a third: 262144 bytes become
                // 349525. The product needs 64 bits because four times the size can exceed 32.
                estimate = static_cast<uint32_t>((uint64_t(size) * 4u) / 3u);
            }
        }
        SetGPUMemoryUsageEstimate(estimate);
        glGetError();
        Interlocked::Store(&m_ready, 1u);
        DisplayManager::LeaveCriticalSection();
    }
    // Also reached when nothing was uploaded, so the lock or converted memory is released either
    // way.
    _DestroyPrecachedData(record);
}

// Runs with the render context, queued by ReleaseCache. Setting the name back to 0 is what lets
// Cache prepare the texture again.
void Texture2D_iPhone::GLFree()
{
    GLuint name = GetGLName();
    if (name != 0)
        glDeleteTextures(1, &name);
    SetGPUMemoryUsageEstimate(0);
    __atomic_store_n(&m_glName, 0u, __ATOMIC_RELEASE);
}

// Changes the texture currently bound: GLUpload calls it with its own texture bound, UpdateFilter
// binds first.
void Texture2D_iPhone::UpdateFilterDontBind()
{
    // Compressed textures keep these linear filters, since only their level 0 is uploaded and a
    // mipmap filter would need the rest.
    GLint magFilter = GL_LINEAR;
    GLint minFilter = GL_LINEAR;
    if (!m_compressed)
    {
        magFilter = static_cast<GLint>(DisplayManager::GetPlatformMagFilter(m_magFilter));
        minFilter = static_cast<GLint>(DisplayManager::GetPlatformMinFilter(m_minFilter));
        // Without mip levels a mipmap filter would leave the texture incomplete (it samples black).
        if (!AreMipLevelsAllowed())
        {
            if (magFilter != GL_NEAREST && magFilter != GL_LINEAR)
                magFilter = GL_LINEAR;
            if (minFilter != GL_NEAREST && minFilter != GL_LINEAR)
                minFilter = GL_LINEAR;
        }
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
}

void Texture2D_iPhone::UpdateFilter()
{
    const GLuint name = GetGLName();
    // Without a name there is nothing to change yet; GLUpload will apply the stored filters.
    if (name == 0)
        return;
    glBindTexture(GL_TEXTURE_2D, name);
    UpdateFilterDontBind();
    glBindTexture(GL_TEXTURE_2D, 0);
}

void Texture2D_iPhone::SetFilter(TextureSamplerSettings::TEXTURE_FILTER_TYPES magFilter,
                                 TextureSamplerSettings::TEXTURE_FILTER_TYPES minFilter)
{
    Texture::SetFilter(magFilter, minFilter);
    // The values are stored at once, but GL calls need the render context and are queued.
    DisplayManager::GetInstance()->RunWithRenderContextAsync(WeakCall(this, &Texture2D_iPhone::UpdateFilter));
}

void Texture2D_iPhone::Set()
{
    g_CurrentlySetOpenGLTexture = this;
    g__CurrentlySetTexture = this;
    if (GetGLName() == 0)
    {
        Cache();
        // Cache only queues the upload, so the name can still be 0 here, as it is when the source
        // yields no pixels. There is then nothing to bind.
        if (GetGLName() == 0)
            return;
    }
    glBindTexture(GL_TEXTURE_2D, GetGLName());
    // Comes after the bind because _ApplyWrap changes the bound texture.
    if (m_samplerChanged)
        _ApplyWrap();
}

// Clears only the two records; the GL binding itself is left alone.
void Texture2D_iPhone::UnSet(bool)
{
    g_CurrentlySetOpenGLTexture = nullptr;
    g__CurrentlySetTexture = nullptr;
}

uint32_t Texture2D_iPhone::GetHash() const
{
    return m_wrappedSource ? m_wrappedSource->GetHash() : 0u;
}

AsciiString Texture2D_iPhone::Debug_ToString() const
{
    if (!m_wrappedSource)
        return AsciiString("Null Texture Source!");
    AsciiString text("Texture2D(");
    text.Append(m_wrappedSource->Debug_ToString());
    text.Append(")");
    return text;
}

uint32_t Texture2D_iPhone::GetHandle()
{
    // The result is 0 while the upload is still queued or when the source gives no pixels.
    Cache();
    return GetGLName();
}

void Texture2D_iPhone::ReleaseCache()
{
    // The name stays non-zero until the queued GLFree has run.
    if (GetGLName() != 0)
        DisplayManager::GetInstance()->RunWithRenderContextAsync(WeakCall(this, &Texture2D_iPhone::GLFree));
}

bool Texture2D_iPhone::IsReady() const
{
    return Interlocked::Load(&m_ready) == 1u;
}

void Texture2D_iPhone::SourceDataChanged(PlinthRectangleT<int>)
{
    // The changed rectangle is ignored: the whole GL texture is dropped, not patched.
    ReleaseCache();
}

void Texture2D_iPhone::SourceFormatChanged()
{
    ReleaseCache();
}

void Texture2D_iPhone::DeviceLost(DisplayManager*)
{
    ReleaseCache();
}

void Texture2D_iPhone::DeviceReset(DisplayManager*)
{
    // Prepares the pixels again without waiting for the next Set.
    Cache();
}
} // namespace iPhone
} // namespace Plinth
