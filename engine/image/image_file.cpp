#include "engine/image/image_file.h"

#include "engine/core/file.h"
#include "engine/image/texture_converter.h"

#include <FreeImage.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace Plinth
{
namespace
{
using CD = TextureInfo::ChannelDescription;

// The formats this system reads; FreeImage probes them in its own order, which is this one.
constexpr FREE_IMAGE_FORMAT c_knownFormats[] = {FIF_JPEG, FIF_PNG, FIF_TARGA, FIF_GIF};

void StartFreeImage()
{
    static std::once_flag s_started;
    std::call_once(s_started,
                   []
                   {
                       FreeImage_Initialise(TRUE);
                       // The library carries decoders for many more formats; only these four are trusted with
                       // the bytes of content files.
                       const int count = FreeImage_GetFIFCount();
                       for (int fif = 0; fif < count; ++fif)
                       {
                           const bool known = std::find(std::begin(c_knownFormats), std::end(c_knownFormats),
                                                        FREE_IMAGE_FORMAT(fif)) != std::end(c_knownFormats);
                           FreeImage_SetPluginEnabled(FREE_IMAGE_FORMAT(fif), known ? TRUE : FALSE);
                       }
                       std::atexit([] { FreeImage_DeInitialise(); });
                   });
}

// ---- The file's bytes as a FreeImage stream ----

struct MemoryStream
{
    const uint8_t* m_start;
    uint32_t m_position;
    uint32_t m_length;
};

unsigned DLL_CALLCONV MemoryRead(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    if (size == 0)
        return 0;
    const unsigned available = (stream->m_length - stream->m_position) / size;
    const unsigned items = std::min(available, count);
    std::memcpy(buffer, stream->m_start + stream->m_position, size_t(items) * size);
    // Some of FreeImage's loaders use what they asked for without looking at the count (a TGA
    // footer in a file shorter than one); they find zeros, never what their buffer held before.
    std::memset(static_cast<uint8_t*>(buffer) + size_t(items) * size, 0, (size_t(count) - items) * size);
    stream->m_position += items * size;
    return items;
}

unsigned DLL_CALLCONV MemoryWrite(void*, unsigned, unsigned, fi_handle)
{
    return 0;
}

int DLL_CALLCONV MemorySeek(fi_handle handle, long offset, int origin)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    int64_t base = 0;
    switch (origin)
    {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = stream->m_position;
        break;
    case SEEK_END:
        base = stream->m_length;
        break;
    default:
        return 0;
    }
    // Both terms fit easily in 64 bits, so the sum cannot overflow before it is clamped.
    const int64_t target = base + int64_t(offset);
    if (target < 0)
    {
        stream->m_position = 0;
        return 1;
    }
    if (target > int64_t(stream->m_length))
    {
        stream->m_position = stream->m_length;
        return 1;
    }
    stream->m_position = uint32_t(target);
    return 0;
}

long DLL_CALLCONV MemoryTell(fi_handle handle)
{
    return long(static_cast<MemoryStream*>(handle)->m_position);
}

FreeImageIO MemoryIO()
{
    FreeImageIO io;
    io.read_proc = MemoryRead;
    io.write_proc = MemoryWrite;
    io.seek_proc = MemorySeek;
    io.tell_proc = MemoryTell;
    return io;
}

// ---- Sizes before decoding ----

uint16_t ReadLE16(const uint8_t* bytes)
{
    return uint16_t(bytes[0] | (bytes[1] << 8));
}

// The size of a GIF's first frame, which is what FreeImage allocates (not the logical screen);
// FreeImage cannot read a GIF header alone.
bool GifFrameSize(const uint8_t* bytes, uint32_t length, uint32_t& width, uint32_t& height)
{
    if (length < 13)
        return false;
    uint64_t position = 13;
    if (bytes[10] & 0x80)
        position += 3u << ((bytes[10] & 7) + 1);
    // Every step moves forward by at least one byte, so the walk ends at the end of the file.
    while (position < length)
    {
        const uint8_t introducer = bytes[position];
        if (introducer == 0x2C)
        {
            if (position + 9 > length)
                return false;
            width = ReadLE16(bytes + position + 5);
            height = ReadLE16(bytes + position + 7);
            return true;
        }
        if (introducer != 0x21)
            return false;
        position += 2;
        while (position < length && bytes[position] != 0)
            position += 1 + uint64_t(bytes[position]);
        ++position;
    }
    return false;
}

// FreeImage's TGA loader trusts the header, the pixel data (and a footer it reads without checking
// that the file holds one), so they are checked here first: known image types and depths, and
// every block the header announces inside the file.
bool TgaHeaderAcceptable(const uint8_t* bytes, uint32_t length, uint32_t& width, uint32_t& height)
{
    if (length < 18)
        return false;
    const unsigned idLength = bytes[0];
    const unsigned colourMapType = bytes[1];
    const unsigned imageType = bytes[2];
    const unsigned colourMapLength = ReadLE16(bytes + 5);
    const unsigned colourMapEntryBits = bytes[7];
    const unsigned depth = bytes[16];
    width = ReadLE16(bytes + 12);
    height = ReadLE16(bytes + 14);

    const bool compressed = imageType >= 9;
    const unsigned baseType = compressed ? imageType - 8 : imageType;
    if (baseType < 1 || baseType > 3 || colourMapType > 1)
        return false;
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return false;
    uint64_t colourMapBytes = 0;
    if (colourMapType == 1)
    {
        if (colourMapEntryBits != 15 && colourMapEntryBits != 16 && colourMapEntryBits != 24 &&
            colourMapEntryBits != 32)
            return false;
        colourMapBytes = uint64_t(colourMapLength) * ((colourMapEntryBits + 7) / 8);
    }
    // A colour-mapped picture needs its map; the others are read without one.
    if (baseType == 1 && (colourMapType != 1 || depth != 8))
        return false;
    const uint64_t pixelsStart = 18 + uint64_t(idLength) + colourMapBytes;
    if (pixelsStart > length)
        return false;
    const unsigned pixelBytes = (depth + 7) / 8;
    const uint64_t pixels = uint64_t(width) * height;
    if (!compressed)
        return pixels * pixelBytes <= length - pixelsStart;

    // FreeImage's run-length decoder neither stops at the end of the file nor at the end of the
    // picture, so the packets must cover the picture exactly with bytes the file holds. Each
    // packet moves forward by at least two bytes, so the walk ends at the end of the file.
    uint64_t position = pixelsStart;
    uint64_t covered = 0;
    while (covered < pixels)
    {
        if (position >= length)
            return false;
        const unsigned header = bytes[position++];
        const unsigned count = (header & 0x7F) + 1;
        position += (header & 0x80) ? pixelBytes : uint64_t(count) * pixelBytes;
        covered += count;
        if (position > length)
            return false;
    }
    return covered == pixels;
}

bool PictureFits(uint32_t width, uint32_t height, uint32_t length)
{
    // The description holds 16-bit sizes; a larger picture could not be described truthfully.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
        return false;
    const uint64_t pixels = uint64_t(width) * height;
    // Block sizes are 32-bit, and the widest pixel described is 16-bit RGBA.
    return pixels <= UINT32_MAX / 8 &&
           pixels <= uint64_t(length) * TextureFileFormat::FreeImageLib::c_maxPixelsPerFileByte;
}

bool SizesAcceptable(FREE_IMAGE_FORMAT fif, FreeImageIO& io, MemoryStream& stream)
{
    if (fif == FIF_GIF)
    {
        uint32_t width = 0, height = 0;
        return GifFrameSize(stream.m_start, stream.m_length, width, height) &&
               PictureFits(width, height, stream.m_length);
    }
    if (fif == FIF_TARGA)
    {
        uint32_t width = 0, height = 0;
        if (!TgaHeaderAcceptable(stream.m_start, stream.m_length, width, height) ||
            !PictureFits(width, height, stream.m_length))
            return false;
    }
    if (!FreeImage_FIFSupportsNoPixels(fif))
        return false;
    stream.m_position = 0;
    FIBITMAP* header = FreeImage_LoadFromHandle(fif, &io, &stream, FIF_LOAD_NOPIXELS);
    if (header == nullptr)
        return false;
    const bool fits = PictureFits(FreeImage_GetWidth(header), FreeImage_GetHeight(header), stream.m_length);
    FreeImage_Unload(header);
    return fits;
}

// ---- The decoded record ----

class FreeImageTextureData : public TextureSource::Data
{
public:
    ~FreeImageTextureData() override
    {
        if (m_bitmap != nullptr)
            FreeImage_Unload(m_bitmap);
        if (m_ownsCopy)
            delete[] m_packedCopy;
    }

    const uint8_t* GetLayer(unsigned, unsigned, uint32_t& size) const override
    {
        const unsigned line = FreeImage_GetLine(m_bitmap);
        const unsigned height = FreeImage_GetHeight(m_bitmap);
        size = line * height;
        if (m_pixels != nullptr)
            return m_pixels;
        if (line == FreeImage_GetPitch(m_bitmap))
        {
            m_pixels = FreeImage_GetBits(m_bitmap);
            return m_pixels;
        }
        // FreeImage pads rows to four bytes; texture data has none.
        m_packedCopy = new (std::nothrow) uint8_t[size];
        if (m_packedCopy == nullptr)
        {
            size = 0;
            return nullptr;
        }
        m_ownsCopy = true;
        for (unsigned row = 0; row < height; ++row)
            std::memcpy(m_packedCopy + size_t(row) * line, FreeImage_GetScanLine(m_bitmap, int(row)), line);
        m_pixels = m_packedCopy;
        return m_pixels;
    }

    FIBITMAP* m_bitmap = nullptr;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    mutable uint8_t* m_packedCopy = nullptr;
    mutable bool m_ownsCopy = false;
    mutable const uint8_t* m_pixels = nullptr;
};

struct MaskEntry
{
    uint32_t m_mask;
    uint8_t m_bits;
    uint8_t m_type;
};

uint8_t MaskSpan(uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int lowest = __builtin_ctz(mask);
    const int highest = 31 - __builtin_clz(mask);
    return uint8_t(highest - lowest + 1);
}

// A bitmap word's channels from FreeImage's masks; bits the masks leave free are alpha, except in
// 16-bit words: FreeImage has no 16-bit format with alpha and its loaders clear the free bit, so
// calling it alpha would make every such picture invisible.
TextureInfo::PixelFormat FormatFromMasks(unsigned bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue)
{
    const uint8_t freeBitsType = bitsPerPixel == 16 ? CD::CT_X : CD::CT_A;
    const uint32_t allOnes = bitsPerPixel >= 32 ? 0xFFFFFFFFu : (1u << bitsPerPixel) - 1;
    const uint32_t covered = red | green | blue;
    const uint32_t alpha = allOnes & ~covered;
    const uint32_t beyond = covered & ~allOnes;
    MaskEntry entries[5] = {
        {red, MaskSpan(red), CD::CT_R},       {green, MaskSpan(green), CD::CT_G},
        {blue, MaskSpan(blue), CD::CT_B},     {alpha, MaskSpan(alpha), freeBitsType},
        {beyond, MaskSpan(beyond), CD::CT_X},
    };
    std::stable_sort(std::begin(entries), std::end(entries),
                     [](const MaskEntry& a, const MaskEntry& b) { return a.m_mask > b.m_mask; });

    TextureInfo::PixelFormat format;
    for (unsigned i = 0; i < 4; ++i)
    {
        format.m_channels[i].m_bits = entries[i].m_bits;
        format.m_channels[i].m_typeAndSign = entries[i].m_type;
    }
    if (format.m_channels[3].m_bits == 0)
        format.m_channels[3].m_typeAndSign = CD::CT_X;
    // One byte groups, as many as the word has bytes: the word is stored little-endian.
    const unsigned groups = std::max(1u, bitsPerPixel / 8);
    format.m_numberFormat.m_packed = uint8_t((groups - 1) << 4);
    return format;
}

void SetChannels(TextureInfo::PixelFormat& format, const uint8_t (&types)[4], const uint8_t (&bits)[4])
{
    for (unsigned i = 0; i < 4; ++i)
    {
        format.m_channels[i].m_typeAndSign = types[i];
        format.m_channels[i].m_bits = bits[i];
    }
}
} // namespace

namespace
{
// FreeImage hands 16-bit samples as machine words, while a description reads a pixel's bytes as
// big-endian: on a little-endian machine each sample is a two-byte unit with its bytes reversed.
TextureInfo::NumberFormat NativeSixteenBitSamples()
{
    TextureInfo::NumberFormat format;
    if constexpr (std::endian::native == std::endian::little)
        format.m_packed = uint8_t((2 - 1) << 4);
    return format;
}
} // namespace

namespace TextureFileFormat
{
TextureSource::Data* FreeImageLib::Read(const uint8_t* bytes, uint32_t length)
{
    if (bytes == nullptr || length == 0)
        return nullptr;
    StartFreeImage();

    FreeImageIO io = MemoryIO();
    MemoryStream stream{bytes, 0, length};
    const FREE_IMAGE_FORMAT fif =
        FreeImage_GetFileTypeFromHandle(&io, &stream, int(std::min<uint32_t>(length, INT_MAX)));
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif) || !SizesAcceptable(fif, io, stream))
        return nullptr;

    auto* data = new FreeImageTextureData();
    stream.m_position = 0;
    data->m_bitmap = FreeImage_LoadFromHandle(fif, &io, &stream, 0);
    if (data->m_bitmap == nullptr || !FreeImage_HasPixels(data->m_bitmap))
    {
        delete data;
        return nullptr;
    }
    data->m_width = FreeImage_GetWidth(data->m_bitmap);
    data->m_height = FreeImage_GetHeight(data->m_bitmap);

    switch (FreeImage_GetColorType(data->m_bitmap))
    {
    case FIC_PALETTE:
    case FIC_MINISWHITE:
    case FIC_MINISBLACK:
    case FIC_CMYK:
    {
        FIBITMAP* converted = FreeImage_ConvertTo32Bits(data->m_bitmap);
        FreeImage_Unload(data->m_bitmap);
        data->m_bitmap = converted;
        if (converted == nullptr)
        {
            delete data;
            return nullptr;
        }
        break;
    }
    default:
        break;
    }

    const FREE_IMAGE_TYPE imageType = FreeImage_GetImageType(data->m_bitmap);
    if (imageType != FIT_BITMAP && imageType != FIT_RGB16 && imageType != FIT_RGBA16)
    {
        delete data;
        return nullptr;
    }

    FreeImage_FlipVertical(data->m_bitmap);

    TextureInfo::DataInfo& info = data->m_dataInfo;
    info.m_pixelFormat.m_compression = TextureInfo::Compression::CMP_RAW;
    info.m_textureType = TextureInfo::TEXTURE_TYPE_2D;
    // The sizes were checked against 16 bits before the pixels were decoded.
    info.m_width = uint16_t(FreeImage_GetWidth(data->m_bitmap));
    info.m_height = uint16_t(FreeImage_GetHeight(data->m_bitmap));
    info.m_layers = 1;
    info.m_mipmaps = 1;
    info.m_imageWidth = data->m_width;
    info.m_imageHeight = data->m_height;
    info.m_contentRect = {};

    if (imageType == FIT_RGBA16 || imageType == FIT_RGB16)
    {
        if (imageType == FIT_RGBA16)
            SetChannels(info.m_pixelFormat, {CD::CT_R, CD::CT_G, CD::CT_B, CD::CT_A}, {16, 16, 16, 16});
        else
            SetChannels(info.m_pixelFormat, {CD::CT_R, CD::CT_G, CD::CT_B, CD::CT_X}, {16, 16, 16, 0});
        info.m_pixelFormat.m_numberFormat = NativeSixteenBitSamples();
    }
    else
    {
        info.m_pixelFormat =
            FormatFromMasks(FreeImage_GetBPP(data->m_bitmap), FreeImage_GetRedMask(data->m_bitmap),
                            FreeImage_GetGreenMask(data->m_bitmap), FreeImage_GetBlueMask(data->m_bitmap));
    }

    if (!FreeImage_HasPixels(data->m_bitmap))
    {
        delete data;
        return nullptr;
    }
    return data;
}
} // namespace TextureFileFormat

namespace
{
// ---- A Plinth::File as a FreeImage stream for writing ----

struct FileStream
{
    File* m_file;
    // FreeImage's PNG writer ignores what the write callback answers, so a failed write is
    // remembered here and turned into the writer's result.
    bool m_failed;
};

bool ByteCount(unsigned size, unsigned count, unsigned& bytes)
{
    const uint64_t total = uint64_t(size) * count;
    if (total > UINT_MAX)
        return false;
    bytes = unsigned(total);
    return true;
}

unsigned DLL_CALLCONV FileRead(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* stream = static_cast<FileStream*>(handle);
    unsigned bytes = 0;
    return ByteCount(size, count, bytes) && stream->m_file->Read(buffer, bytes) ? size : 0;
}

unsigned DLL_CALLCONV FileWrite(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* stream = static_cast<FileStream*>(handle);
    unsigned bytes = 0;
    if (ByteCount(size, count, bytes) && stream->m_file->Write(buffer, bytes))
        return size;
    stream->m_failed = true;
    return 0;
}

int DLL_CALLCONV FileSeek(fi_handle handle, long offset, int origin)
{
    auto* stream = static_cast<FileStream*>(handle);
    if (offset < INT_MIN || offset > INT_MAX)
        return -1;
    switch (origin)
    {
    case SEEK_SET:
        return stream->m_file->Seek(FileSeekMode::Start, int(offset)) ? 0 : -1;
    case SEEK_CUR:
        return stream->m_file->Seek(FileSeekMode::Current, int(offset)) ? 0 : -1;
    case SEEK_END:
        return stream->m_file->Seek(FileSeekMode::End, int(offset)) ? 0 : -1;
    default:
        return -1;
    }
}

long DLL_CALLCONV FileTell(fi_handle handle)
{
    return long(static_cast<FileStream*>(handle)->m_file->GetPosition());
}
} // namespace

bool WritePNGFile(const void* pixels, unsigned width, unsigned height, File& file, bool topDown)
{
    if (!file.IsOpen() || !file.CanWrite())
        return false;
    if (pixels == nullptr || width == 0 || height == 0 || width > INT_MAX / 4 || height > INT_MAX)
        return false;
    StartFreeImage();

    FIBITMAP* bitmap = FreeImage_ConvertFromRawBits(static_cast<BYTE*>(const_cast<void*>(pixels)), int(width),
                                                    int(height), int(width * 4), 32, 0x00FF0000, 0x0000FF00,
                                                    0x000000FF, topDown ? TRUE : FALSE);
    if (bitmap == nullptr)
        return false;

    FreeImageIO io;
    io.read_proc = FileRead;
    io.write_proc = FileWrite;
    io.seek_proc = FileSeek;
    io.tell_proc = FileTell;
    FileStream stream{&file, false};
    const bool saved = FreeImage_SaveToHandle(FIF_PNG, bitmap, &io, &stream, PNG_DEFAULT) != FALSE;
    FreeImage_Unload(bitmap);
    return saved && !stream.m_failed;
}

bool WritePNGFile(const SmartPtr<TextureSource>& source, File& file)
{
    // A R G B in four one-byte groups: the bytes B, G, R, A that the writer takes.
    TextureInfo::PixelFormat target;
    SetChannels(target, {CD::CT_A, CD::CT_R, CD::CT_G, CD::CT_B}, {8, 8, 8, 8});
    target.m_numberFormat.m_packed = uint8_t(3 << 4);

    SmartPtr<TextureSource> converter(new TextureConverter(source, target));
    TextureSource::AutoLock lock(converter);
    if (!lock)
        return false;
    uint32_t size = 0;
    const uint8_t* pixels = lock->GetLayer(0, 0, size);
    const unsigned width = lock->m_dataInfo.m_width;
    const unsigned height = lock->m_dataInfo.m_height;
    // A block shorter than its description claims would be read past its end.
    if (pixels == nullptr || size == 0 || uint64_t(size) < uint64_t(width) * height * 4)
        return false;
    return WritePNGFile(pixels, width, height, file, false);
}
} // namespace Plinth
