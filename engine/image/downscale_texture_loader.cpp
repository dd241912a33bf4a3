/*
 * Shrinks raw images by an integer factor and keeps the result on the cache mount, paired with a
 * SHA-256 digest of the full-size pixels and their description. A first lock decodes the base
 * image, compares its digest with the stored one, and then serves either the cached copy or a
 * fresh DownscaledData that is also written back. A successful lock is backed by the cached loader
 * or by the owned data, not both, and the last unlock releases whichever it was.
 */
#include "engine/image/downscale_texture_loader.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system.h"
#include "engine/core/security_sha.h"
#include "engine/core/string_hash.h"
#include "engine/image/texture_loader.h"
#include "engine/image/texture_writer.h"

#include <cstring>
#include <new>

namespace Plinth
{
namespace
{
constexpr unsigned c_digestSize = 32;
// Smallest width and height DownScale accepts: 5x5 can be shrunk by 2 to 2x2, while 4x4 is
// refused.
constexpr unsigned c_minimumSide = 5;

unsigned int CacheMountId()
{
    // The 5 is the length of the name. The cache file system has to be registered under this same
    // hash, otherwise images are shrunk without being cached.
    static const unsigned int id = StringHash("cache", 5);
    return id;
}

// The part of a description that decides what the pixels mean, in a fixed little-endian layout,
// so the digest changes when an image keeps its bytes but changes its shape or format.
unsigned DescribeForDigest(const TextureInfo::DataInfo& info, uint8_t (&out)[24])
{
    // Fills 20 of the 24 bytes: 4 for compression and number format, 8 for the channels, 4 for the
    // type and 8 for the sizes. Reordering or adding a field changes the digest of unchanged
    // images, so stored copies stop matching and are rebuilt on their next use.
    const TextureInfo::PixelFormat& format = info.m_pixelFormat;
    unsigned n = 0;
    out[n++] = format.m_compression.m_kind;
    out[n++] = format.m_compression.m_variant;
    out[n++] = format.m_numberFormat.m_numberType;
    out[n++] = format.m_numberFormat.m_packed;
    for (const TextureInfo::ChannelDescription& channel : format.m_channels)
    {
        out[n++] = channel.m_bits;
        out[n++] = channel.m_typeAndSign;
    }
    const uint32_t type = info.m_textureType;
    for (unsigned i = 0; i < 4; ++i)
        out[n++] = uint8_t(type >> (8 * i));
    for (uint16_t value : {info.m_width, info.m_height, info.m_layers, info.m_mipmaps})
    {
        out[n++] = uint8_t(value);
        out[n++] = uint8_t(value >> 8);
    }
    return n;
}

// Reads a pixel of n bytes as a big-endian value.
inline uint64_t ReadPixel(const uint8_t* p, unsigned n)
{
    uint64_t value = 0;
    for (unsigned i = 0; i < n; ++i)
        value = (value << 8) | p[i];
    return value;
}

inline void WritePixel(uint8_t* p, unsigned n, uint64_t value)
{
    for (unsigned i = n; i-- > 0;)
    {
        p[i] = uint8_t(value);
        value >>= 8;
    }
}

bool WriteWholeFile(const char* path, unsigned int mountId, const void* bytes, uint32_t size)
{
    File file(path, FileOpenMode::Write | FileOpenMode::Truncate | FileOpenMode::Create, mountId);
    if (!file.Open())
        return false;
    const bool written = size == 0 || file.Write(bytes, size);
    // Close comes first in the expression so that it runs after a failed write too, and a failing
    // close counts as a failed write.
    return file.Close() && written;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// DownscaledData

DownscaledData::DownscaledData(const TextureSource::Data* data, unsigned factor)
{
    if (data == nullptr)
        return;
    m_dataInfo = data->m_dataInfo;
    m_meshVertices = data->m_meshVertices;
    m_meshIndices = data->m_meshIndices;
    m_userValue = data->m_userValue;
    // Only layer 0, level 0 is kept, so the description must not promise more than the one block.
    m_dataInfo.m_layers = 1;
    m_dataInfo.m_mipmaps = 1;

    const TextureInfo::DataInfo& info = data->m_dataInfo;
    if (factor > 0)
    {
        // For 10x7 at 32 bits and factor 3 this is 2 * 3 * 4 = 24 bytes.
        const uint64_t size = uint64_t(info.m_height / factor) * (info.m_width / factor) *
                              (info.m_pixelFormat.GetBitsPerPixel() / 8);
        uint8_t* block = size > 0 ? new (std::nothrow) uint8_t[size] : nullptr;
        if (block != nullptr && DownScale(data, factor, block))
        {
            m_block = block;
            m_size = uint32_t(size);
            m_dataInfo.m_width = uint16_t(info.m_width / factor);
            m_dataInfo.m_height = uint16_t(info.m_height / factor);
            return;
        }
        // Either the allocation or the shrink failed. Width and height have not been touched yet,
        // so the description still fits the full-size copy made below.
        delete[] block;
    }

    uint32_t size = 0;
    const uint8_t* full = data->GetLayer(0, 0, size);
    if (full != nullptr && size > 0)
    {
        m_block = new (std::nothrow) uint8_t[size];
        if (m_block != nullptr)
        {
            std::memcpy(m_block, full, size);
            m_size = size;
        }
    }
}

DownscaledData::~DownscaledData()
{
    delete[] m_block;
}

const uint8_t* DownscaledData::GetLayer(unsigned, unsigned, uint32_t& size) const
{
    size = m_size;
    return m_block;
}

bool DownscaledData::DownScale(const TextureSource::Data* data, unsigned factor, uint8_t* output)
{
    // All refusals come before the first write, so a false result leaves the output untouched.
    if (data == nullptr || output == nullptr || factor == 0)
        return false;
    const TextureInfo::DataInfo& info = data->m_dataInfo;
    const TextureInfo::PixelFormat& format = info.m_pixelFormat;
    if (format.m_compression.m_kind != TextureInfo::Compression::KIND_RAW)
        return false;
    const unsigned width = info.m_width;
    const unsigned height = info.m_height;
    if (width < c_minimumSide || height < c_minimumSide)
        return false;
    const unsigned outWidth = width / factor;
    const unsigned outHeight = height / factor;
    if (outWidth == 0 || outHeight == 0)
        return false;

    // Channels are summed in 64 bits: a channel of up to 32 bits times factor squared (a factor
    // below 65536, since the sides are 16-bit) cannot overflow.
    const unsigned bits = format.GetBitsPerPixel();
    if (bits == 0 || bits % 8 != 0 || bits > 64)
        return false;
    const unsigned n = bits / 8;
    unsigned shifts[4];
    uint64_t masks[4];
    // Channel 0 sits in the lowest bits of the big-endian value. Bit widths 5, 6, 5, 0 give shifts
    // 0, 5, 11, 16 and masks 31, 63, 31, 0, so an absent channel adds nothing.
    unsigned shift = 0;
    for (unsigned c = 0; c < 4; ++c)
    {
        const unsigned channelBits = format.m_channels[c].m_bits;
        if (channelBits > 32)
            return false;
        shifts[c] = shift;
        masks[c] = channelBits == 0 ? 0 : (uint64_t(1) << channelBits) - 1;
        shift += channelBits;
    }

    uint32_t blockSize = 0;
    const uint8_t* source = data->GetLayer(0, 0, blockSize);
    const uint64_t rowBytes = uint64_t(width) * n;
    if (source == nullptr || blockSize < rowBytes * height)
        return false;

    const uint64_t area = uint64_t(factor) * factor;
    uint8_t* out = output;
    for (unsigned y = 0; y < outHeight; ++y)
    {
        for (unsigned x = 0; x < outWidth; ++x)
        {
            uint64_t sums[4] = {0, 0, 0, 0};
            for (unsigned dy = 0; dy < factor; ++dy)
            {
                // Rows advance by the full source width, so leftover columns on the right are
                // stepped over. With factor 2, y = 1 and dy = 1 read source row 3.
                const uint8_t* row =
                    source + (uint64_t(y) * factor + dy) * rowBytes + uint64_t(x) * factor * n;
                for (unsigned dx = 0; dx < factor; ++dx)
                {
                    const uint64_t pixel = ReadPixel(row + uint64_t(dx) * n, n);
                    for (unsigned c = 0; c < 4; ++c)
                        sums[c] += (pixel >> shifts[c]) & masks[c];
                }
            }
            // Integer division rounds down: 10, 11, 11, 11 sum to 43, and 43 / 4 gives 10. A mean
            // cannot exceed its channel's maximum, so it stays within its own bits.
            uint64_t value = 0;
            for (unsigned c = 0; c < 4; ++c)
                value |= ((sums[c] / area) & masks[c]) << shifts[c];
            WritePixel(out, n, value);
            out += n;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// DownScaleTextureLoader

SmartPtr<TextureSource> DownScaleTextureLoader::CreateLoader(const char* path, bool enabled, unsigned factor)
{
    SmartPtr<TextureLoader> base = TextureLoader::CreateLoader(path, nullptr);
    if (factor <= 1 || !enabled)
        return base;
    // The constructor asks the base for its debug text, so an empty base must not get that far.
    if (!base)
        return SmartPtr<TextureSource>();
    return SmartPtr<TextureSource>(new DownScaleTextureLoader(base, path, factor));
}

DownScaleTextureLoader::DownScaleTextureLoader(const SmartPtr<TextureSource>& base, const char* path,
                                               unsigned factor)
    : m_baseSource(base), m_factor(factor)
{
    m_cachePath = "downscaled_textures_";
    m_cachePath.Append(char('0' + factor));
    m_cachePath.Append('/');
    m_cachePath.Append(path);
    m_debugText = "(DownScaleTextureLoader)";
    m_debugText.Append(m_baseSource->Debug_ToString());
}

DownScaleTextureLoader::~DownScaleTextureLoader()
{
    // Covers a loader destroyed while still locked: the cached loader gets its data back, while
    // data shrunk here is deleted directly.
    if (m_cachedLoader && m_lockedData != nullptr)
        m_cachedLoader->UnlockLayers(m_lockedData);
    delete m_ownedData;
}

const TextureSource::Data* DownScaleTextureLoader::LockLayers()
{
    if (m_lockCount++ > 0)
        return m_lockedData;

    // Held until return, since both the shrinking and the digest read these pixels. DownscaledData
    // makes its own copy, so the result outlives this lock.
    TextureSource::AutoLock base(m_baseSource);
    const unsigned int mountId = CacheMountId();
    IFileSystem* cache = FileManager::GetInstance()->FindSystem(mountId);

    AsciiString hashPath = m_cachePath;
    hashPath.Append(".hash");
    if (cache != nullptr && base && cache->FileExists(m_cachePath._GetPtr()) &&
        HashesMatch(hashPath._GetPtr(), mountId, m_baseSource))
    {
        // Read from the cache mount itself: a file of the same name on another mount is not
        // the copy the digest vouches for.
        m_cachedLoader = TextureLoader::CreateLoader(m_cachePath._GetPtr(), cache);
        if (m_cachedLoader)
        {
            const Data* cached = m_cachedLoader->LockLayers();
            if (cached != nullptr)
            {
                m_lockedData = cached;
                return cached;
            }
        }
    }

    // Drops a cached loader that gave no data, because UnlockLayers and IsServingCachedCopy take a
    // set loader to mean that the cached copy is in use.
    m_cachedLoader.Clear();
    if (!base)
    {
        // Undoes the count taken above, so that the next call tries again instead of returning the
        // null m_lockedData.
        m_lockCount = 0;
        return nullptr;
    }

    m_ownedData = new DownscaledData(base.GetData(), m_factor);
    m_lockedData = m_ownedData;
    // A failed cache write changes nothing for the caller, who gets the shrunk data either way.
    if (cache != nullptr)
        _WriteCache(base.GetData(), mountId);
    return m_lockedData;
}

void DownScaleTextureLoader::_WriteCache(const Data* base, unsigned int mountId)
{
    AsciiString hashPath = m_cachePath;
    hashPath.Append(".hash");
    // The old digest is voided before the copy is replaced and the new one written only after
    // the copy is complete, so a failure at any step never pairs a digest with a copy made from
    // other pixels.
    if (!WriteWholeFile(hashPath._GetPtr(), mountId, nullptr, 0))
        return;

    File file(m_cachePath._GetPtr(), FileOpenMode::Write | FileOpenMode::Truncate | FileOpenMode::Create,
              mountId);
    if (!file.Open())
        return;
    bool written = TextureWriter::WriteTex3Format(file, m_lockedData);
    written = file.Close() && written;
    if (!written)
        return;

    // The digest covers the full-size data and not the copy, because HashesMatch recomputes it
    // from the source. If this last write is cut short, the file has the wrong size and is
    // rejected there.
    unsigned char digest[c_digestSize];
    GetDataHash(base, digest);
    WriteWholeFile(hashPath._GetPtr(), mountId, digest, c_digestSize);
}

void DownScaleTextureLoader::UnlockLayers(const Data* data)
{
    // Ignores pointers that are not the current data, including a repeated unlock after the last
    // one, when m_lockedData is null.
    if (data == nullptr || data != m_lockedData)
        return;
    if (--m_lockCount > 0)
        return;
    m_lockCount = 0;
    if (m_cachedLoader)
    {
        // The data belongs to the cached loader, so it must be unlocked there before the reference
        // is dropped.
        m_cachedLoader->UnlockLayers(m_lockedData);
        m_cachedLoader.Clear();
    }
    delete m_ownedData;
    m_ownedData = nullptr;
    m_lockedData = nullptr;
}

uint32_t DownScaleTextureLoader::GetHash()
{
    return m_baseSource->GetHash();
}

const char* DownScaleTextureLoader::Debug_ToString()
{
    return m_debugText._GetPtr();
}

bool DownScaleTextureLoader::HashesMatch(const char* hashPath, unsigned int mountId,
                                         const SmartPtr<TextureSource>& source)
{
    if (!source || hashPath == nullptr || !File::Exists(hashPath, mountId))
        return false;
    unsigned char stored[c_digestSize];
    File file(hashPath, FileOpenMode::Read, mountId);
    if (!file.Open())
        return false;
    // Exactly 32 bytes are required, so the empty file left by an interrupted _WriteCache never
    // matches.
    const bool read = file.Size() == c_digestSize && file.Read(stored, c_digestSize);
    file.Close();
    if (!read)
        return false;

    TextureSource::AutoLock lock(source);
    if (!lock)
        return false;
    unsigned char current[c_digestSize];
    GetDataHash(lock.GetData(), current);
    return std::memcmp(stored, current, c_digestSize) == 0;
}

void DownScaleTextureLoader::GetDataHash(const TextureSource::Data* data, unsigned char* out)
{
    if (data == nullptr || out == nullptr)
        return;
    uint8_t description[24];
    const unsigned descriptionSize = DescribeForDigest(data->m_dataInfo, description);
    uint32_t size = 0;
    const uint8_t* block = data->GetLayer(0, 0, size);
    Security::SHA256 sha;
    sha.Begin();
    sha.HashData(description, descriptionSize);
    if (block != nullptr && size > 0)
        sha.HashData(block, size);
    sha.End(out);
}
} // namespace Plinth
