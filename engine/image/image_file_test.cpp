/*
 * Builds small pictures with known corner colours, encodes them with FreeImage itself, and checks
 * what the reader and the PNG writer make of them. Most reader tests go from a bitmap through
 * Encode to Read, then compare the description and the bytes of GetLayer with c_picture. The
 * declining and truncation tests damage encoded files by hand at fixed header offsets. The writer
 * tests run the other way, from raw pixels or a texture source to a file in memory, and use the
 * reader to get the picture back. FreeImage's table of enabled plug-ins is shared by the whole
 * process, so Encode has to leave it as it found it.
 */
#include "engine/image/image_file.h"

#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "engine/core/file_system_memory.h"
#include "engine/image/texture_converter.h"
#include "engine/image/texture_test_source.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace Plinth;
using CD = TextureInfo::ChannelDescription;
using PF = TextureInfo::PixelFormat;
using Bytes = std::vector<uint8_t>;
using Reader = TextureFileFormat::FreeImageLib;

namespace
{
// Channels are listed from the top bits of the word down. The word is stored little-endian in four
// one-byte groups, so the bytes in memory run B, G, R, A, which is why the tests below look for
// red at offset 2.
const PF c_argb8 = MakeRawFormat({{CD::CT_A, 8}, {CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}}, 4, 1);
// The reader finds no free bits in a 24-bit word, and then turns the empty alpha entry into CT_X.
// The fourth channel must therefore be X with 0 bits, not A with 0 bits.
const PF c_rgb8 = MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_X, 0}}, 3, 1);
// The masks 0x7C00, 0x03E0 and 0x001F leave 0x8000 uncovered. That bit has the largest mask value,
// so the reader's sort puts it first, and in a 16-bit word it is typed X.
const PF c_x1rgb5 = MakeRawFormat({{CD::CT_X, 1}, {CD::CT_R, 5}, {CD::CT_G, 5}, {CD::CT_B, 5}}, 2, 1);
// FreeImage's samples are machine words: each two-byte unit has its bytes reversed.
const PF c_rgba16 = MakeRawFormat({{CD::CT_R, 16}, {CD::CT_G, 16}, {CD::CT_B, 16}, {CD::CT_A, 16}}, 2, 1);
// Three 16-bit samples and an empty X make 6 bytes a pixel; there is no unused fourth sample in
// memory.
const PF c_rgb16 = MakeRawFormat({{CD::CT_R, 16}, {CD::CT_G, 16}, {CD::CT_B, 16}, {CD::CT_X, 0}}, 2, 1);

// Neither FreeImage's nor the reader's byte order: both put blue first, so the fixtures and checks
// reorder these members by hand.
struct Pixel
{
    uint8_t r, g, b, a;
};

// The picture every fixture starts from, listed top row first: four distinct corners, so a flip
// or a mirror shows.
constexpr unsigned c_width = 4;
constexpr unsigned c_height = 3;
const Pixel c_picture[c_height][c_width] = {
    {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 64}, {255, 255, 0, 0}},
    {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}, {130, 140, 150, 160}},
    {{0, 255, 255, 255}, {255, 0, 255, 200}, {255, 255, 255, 255}, {0, 0, 0, 255}},
};

// Bitmaps come from FreeImage's allocator and have to go back through FreeImage_Unload, not
// delete.
struct BitmapDeleter
{
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// Deletes through the base class, whose virtual destructor unloads the decoded bitmap and frees
// the packed copy. Pointers obtained from GetLayer end with it.
struct DataDeleter
{
    void operator()(TextureSource::Data* data) const { delete data; }
};
using DataPtr = std::unique_ptr<TextureSource::Data, DataDeleter>;

// The reader keeps only its four formats enabled; a fixture of another format is written with
// that plug-in switched on for the moment.
Bytes Encode(FIBITMAP* bitmap, FREE_IMAGE_FORMAT fif, int flags = 0)
{
    // Kept so that the exact state can be put back. The reader enables its formats only once per
    // process, so nothing would repair a plug-in left in the wrong state.
    const BOOL wasEnabled = FreeImage_IsPluginEnabled(fif);
    FreeImage_SetPluginEnabled(fif, TRUE);
    FIMEMORY* memory = FreeImage_OpenMemory();
    Bytes bytes;
    // A failed save leaves the result empty. The reader declines empty input, so tests that expect
    // a null result check for this first; otherwise they would pass without testing anything.
    if (FreeImage_SaveToMemory(fif, bitmap, memory, flags))
    {
        BYTE* data = nullptr;
        DWORD size = 0;
        // The pointer refers to the memory stream's own buffer, so the bytes are copied out before
        // the stream is closed.
        FreeImage_AcquireMemory(memory, &data, &size);
        bytes.assign(data, data + size);
    }
    FreeImage_CloseMemory(memory);
    FreeImage_SetPluginEnabled(fif, wasEnabled);
    return bytes;
}

// Pictures larger than c_picture repeat it as tiles. A 16-bit bitmap is returned unpainted, for
// the caller to fill with words of its own.
Bitmap MakeBitmap(unsigned bitsPerPixel, unsigned width = c_width, unsigned height = c_height)
{
    if (bitsPerPixel == 16)
        return Bitmap(FreeImage_Allocate(int(width), int(height), 16, 0x7C00, 0x03E0, 0x001F));
    Bitmap bitmap(FreeImage_Allocate(int(width), int(height), int(bitsPerPixel)));
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
        {
            const Pixel& p = c_picture[y % c_height][x % c_width];
            // RGBQUAD's members are blue, green, red, reserved, in that order. The reserved byte
            // becomes alpha in 32-bit bitmaps and has no place in 24-bit ones.
            RGBQUAD colour{p.b, p.g, p.r, p.a};
            // FreeImage counts rows from the bottom.
            FreeImage_SetPixelColor(bitmap.get(), x, height - 1 - y, &colour);
        }
    return bitmap;
}

// A 5-5-5 picture of the same corners, the free top bit set where the picture's alpha is at least half.
Bitmap MakeBitmap555()
{
    Bitmap bitmap = MakeBitmap(16);
    for (unsigned y = 0; y < c_height; ++y)
    {
        auto* row = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(bitmap.get(), int(c_height - 1 - y)));
        for (unsigned x = 0; x < c_width; ++x)
        {
            const Pixel& p = c_picture[y][x];
            // Each 8-bit value keeps its upper five bits. For example, {0, 255, 0, 128} gives
            // 0x8000 for the alpha and 31 << 5 for the green, together 0x83E0.
            row[x] = uint16_t(((p.a >= 128) << 15) | ((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3));
        }
    }
    return bitmap;
}

// An 8-bit palette picture whose index is x + y * width, palette entry i a distinct colour.
Bitmap MakePaletteBitmap(bool greyRamp)
{
    Bitmap bitmap(FreeImage_Allocate(int(c_width), int(c_height), 8));
    RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
    // With an entry i of (i, i, i) FreeImage takes the picture for greyscale, not palette colour.
    // In the coloured case the order is again blue, green, red: entry 2 is blue 14, green 253, red
    // 6.
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = greyRamp ? RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0}
                              : RGBQUAD{BYTE(i * 7), BYTE(255 - i), BYTE(i * 3), 0};
    for (unsigned y = 0; y < c_height; ++y)
        for (unsigned x = 0; x < c_width; ++x)
        {
            // The grey indices are spread out by 20 so that neighbours differ clearly. The last
            // pixel, 3 + 2 * 4 = 11, gets 220 and still fits a byte.
            BYTE index = BYTE(greyRamp ? 20 * (x + y * c_width) : x + y * c_width);
            FreeImage_SetPixelIndex(bitmap.get(), x, c_height - 1 - y, &index);
        }
    return bitmap;
}

// Channel must be the pixel struct that belongs to type, because rows are reinterpreted as arrays
// of it. Its size selects the members to fill: 2 bytes for one sample, 6 for RGB, 8 for RGBA.
template <typename Channel>
Bitmap MakeDeepBitmap(FREE_IMAGE_TYPE type)
{
    Bitmap bitmap(FreeImage_AllocateT(type, int(c_width), int(c_height)));
    for (unsigned y = 0; y < c_height; ++y)
    {
        auto* row = reinterpret_cast<Channel*>(FreeImage_GetScanLine(bitmap.get(), int(c_height - 1 - y)));
        for (unsigned x = 0; x < c_width; ++x)
        {
            const Pixel& p = c_picture[y][x];
            if constexpr (sizeof(Channel) == 2)
                row[x] = uint16_t(p.r * 256 + 1);
            else
            {
                // Each channel gets a different low byte, so both exchanged channels and exchanged
                // bytes show. A green of 255 becomes 0xFF02, which would read 0x02FF with its
                // bytes reversed.
                row[x].red = uint16_t(p.r * 256 + 1);
                row[x].green = uint16_t(p.g * 256 + 2);
                row[x].blue = uint16_t(p.b * 256 + 3);
                if constexpr (sizeof(Channel) == 8)
                    row[x].alpha = uint16_t(p.a * 256 + 4);
            }
        }
    }
    return bitmap;
}

// The input need only live for the call: the result owns its decoded bitmap and keeps no pointer
// to the file's bytes. That is what lets tests pass a temporary straight from Encode.
DataPtr Read(const Bytes& bytes)
{
    return DataPtr(Reader::Read(bytes.data(), uint32_t(bytes.size())));
}

// Compares the raw bytes of the whole struct, so channel order, widths, types and byte grouping
// must all agree. Padding introduced into the struct could make equal formats compare unequal.
bool SameFormat(const PF& a, const PF& b)
{
    return std::memcmp(&a, &b, sizeof(PF)) == 0;
}

// The checksum PNG keeps after each chunk, worked out one bit at a time.
uint32_t Crc32(const uint8_t* bytes, size_t length)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
    {
        crc ^= bytes[i];
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// PNG stores its integers with the high byte first: 30000 is written as 00 00 75 30.
void PutBE32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

// A valid PNG whose header chunk claims another size (its checksum mended, so only the size is wrong).
Bytes PngClaimingSize(uint32_t width, uint32_t height)
{
    Bitmap bitmap = MakeBitmap(24, 1, 1);
    Bytes png = Encode(bitmap.get(), FIF_PNG);
    // Signature (8), chunk length (4), "IHDR" (4), width, height, then 5 more fields and the CRC.
    PutBE32(&png[16], width);
    PutBE32(&png[20], height);
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, and is
    // stored right after them at 29. With a stale checksum the file could be declined for that
    // alone and the size limits would go untested.
    PutBE32(&png[29], Crc32(&png[12], 17));
    return png;
}
// Where the first image descriptor of a GIF starts: after the header, the colour table and
// any extension blocks.
size_t FirstGifFrame(const Bytes& gif)
{
    // The header and the screen descriptor take 13 bytes. Bit 0x80 announces a colour table of 3
    // << (n + 1) bytes, n being the low three bits: n = 7 gives 768, so the blocks start at 781.
    size_t at = 13 + ((gif[10] & 0x80) ? 3u << ((gif[10] & 7) + 1) : 0);
    while (at < gif.size() && gif[at] == 0x21)
    {
        // Skips the introducer and the label, then the sub-blocks, each a length byte and that
        // many data bytes, up to a zero length. An extension 21 F9 04, four data bytes, 00 moves
        // the position by 2, 5 and 1, eight bytes in all.
        at += 2;
        while (at < gif.size() && gif[at] != 0)
            at += 1 + gif[at];
        ++at;
    }
    // This can be the end of the file or beyond when no descriptor was found, so the caller checks
    // the bounds before writing there.
    return at;
}
} // namespace

TEST(FreeImageReaderTest, ReadsEachFormatTopRowFirstInItsOwnPixelFormat)
{
    struct Case
    {
        const char* name;
        Bytes file;
        PF format;
        unsigned tolerance;
        bool alpha;
    };
    // The bitmaps are temporaries that live until this whole initialiser is done, so Encode can
    // take their raw pointers.
    const Case cases[] = {
        {"png 24", Encode(MakeBitmap(24).get(), FIF_PNG), c_rgb8, 0, false},
        {"png 32", Encode(MakeBitmap(32).get(), FIF_PNG), c_argb8, 0, true},
        {"tga 24", Encode(MakeBitmap(24).get(), FIF_TARGA), c_rgb8, 0, false},
        {"tga 32 rle", Encode(MakeBitmap(32).get(), FIF_TARGA, TARGA_SAVE_RLE), c_argb8, 0, true},
        {"jpeg", Encode(MakeBitmap(24, 64, 48).get(), FIF_JPEG, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444),
         c_rgb8, 48, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        DataPtr data = Read(c.file);
        ASSERT_NE(data, nullptr);
        const TextureInfo::DataInfo& info = data->m_dataInfo;
        EXPECT_TRUE(SameFormat(info.m_pixelFormat, c.format));
        EXPECT_EQ(info.m_layers, 1);
        EXPECT_EQ(info.m_mipmaps, 1);
        // The reader takes the image size from the bitmap as loaded and the texture size from the
        // bitmap it finally describes; they must agree.
        EXPECT_EQ(info.m_imageWidth, info.m_width);
        EXPECT_EQ(info.m_imageHeight, info.m_height);
        EXPECT_EQ(info.m_contentRect.left | info.m_contentRect.top | info.m_contentRect.right |
                      info.m_contentRect.bottom,
                  0);

        const unsigned bytesPerPixel = c.alpha ? 4 : 3;
        uint32_t size = 0;
        const uint8_t* pixels = data->GetLayer(0, 0, size);
        ASSERT_NE(pixels, nullptr);
        // Rows here are 12, 16 or 192 bytes, all multiples of four, so FreeImage adds no padding
        // and the block is the bitmap's own memory. Padded rows have their own test.
        ASSERT_EQ(size, info.m_width * info.m_height * bytesPerPixel);
        // The JPEG is the picture tiled; look at the middle of its blocks only.
        const unsigned step = info.m_width == c_width ? 1 : 16;
        for (unsigned y = 0; y < c_height; ++y)
            for (unsigned x = 0; x < c_width; ++x)
            {
                // With a step of 1 this is just x and y. For the 64 x 48 JPEG the step is 16, so x
                // = 1, y = 2 samples pixel (24, 40), which the tiling took from column 0, row 1 of
                // the picture.
                const unsigned px = x * step + step / 2, py = y * step + step / 2;
                const uint8_t* at = pixels + (size_t(py) * info.m_width + px) * bytesPerPixel;
                const Pixel& want =
                    c_picture[(step == 1 ? y : py) % c_height][(step == 1 ? x : px) % c_width];
                EXPECT_NEAR(at[2], want.r, c.tolerance) << x << "," << y;
                EXPECT_NEAR(at[1], want.g, c.tolerance) << x << "," << y;
                EXPECT_NEAR(at[0], want.b, c.tolerance) << x << "," << y;
                if (c.alpha)
                {
                    EXPECT_EQ(at[3], want.a) << x << "," << y;
                }
            }
    }
}

// These files load as palette or grey bitmaps, which the reader expands with
// FreeImage_ConvertTo32Bits before it describes them.
TEST(FreeImageReaderTest, PaletteAndGreyscalePicturesArriveAs32Bits)
{
    struct Case
    {
        const char* name;
        Bytes file;
        bool grey;
    };
    const Case cases[] = {
        {"palette png", Encode(MakePaletteBitmap(false).get(), FIF_PNG), false},
        {"gif", Encode(MakePaletteBitmap(false).get(), FIF_GIF), false},
        {"greyscale png", Encode(MakePaletteBitmap(true).get(), FIF_PNG), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        DataPtr data = Read(c.file);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(SameFormat(data->m_dataInfo.m_pixelFormat, c_argb8));
        uint32_t size = 0;
        const uint8_t* pixels = data->GetLayer(0, 0, size);
        ASSERT_EQ(size, c_width * c_height * 4);
        for (unsigned i = 0; i < c_width * c_height; ++i)
        {
            const uint8_t* at = pixels + i * 4;
            const unsigned grey = 20 * i;
            // Repeats the formulas of MakePaletteBitmap, where pixel i uses entry i, or entry 20 *
            // i for grey. Pixel 11 must be red 33, green 244, blue 77.
            const unsigned r = c.grey ? grey : uint8_t(i * 3), g = c.grey ? grey : 255 - i,
                           b = c.grey ? grey : uint8_t(i * 7);
            EXPECT_EQ(at[2], r) << i;
            EXPECT_EQ(at[1], g) << i;
            EXPECT_EQ(at[0], b) << i;
            // The palette entries carry 0 in their reserved byte, which must not turn up as
            // transparency.
            EXPECT_EQ(at[3], 255) << i;
        }
    }
}

TEST(FreeImageReaderTest, DeepAndPackedWordsAreDescribedByTheirChannels)
{
    {
        DataPtr data = Read(Encode(MakeBitmap555().get(), FIF_TARGA));
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(SameFormat(data->m_dataInfo.m_pixelFormat, c_x1rgb5));
        uint32_t size = 0;
        const uint8_t* pixels = data->GetLayer(0, 0, size);
        ASSERT_EQ(size, c_width * c_height * 2);
        uint16_t topLeft = 0, topRight = 0;
        std::memcpy(&topLeft, pixels, 2);
        // The fourth pixel of the row starts at 3 * 2 = 6 bytes. It is yellow, so its red and
        // green fields are full and its blue is empty.
        std::memcpy(&topRight, pixels + 6, 2);
        // FreeImage drops the free bit on loading, which is why it is not described as alpha.
        EXPECT_EQ(topLeft, 31 << 10);
        EXPECT_EQ(topRight, (31 << 10) | (31 << 5));
    }
    {
        DataPtr data = Read(Encode(MakeDeepBitmap<FIRGBA16>(FIT_RGBA16).get(), FIF_PNG));
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(SameFormat(data->m_dataInfo.m_pixelFormat, c_rgba16));
        uint32_t size = 0;
        const auto* pixels = reinterpret_cast<const FIRGBA16*>(data->GetLayer(0, 0, size));
        ASSERT_EQ(size, c_width * c_height * 8);
        EXPECT_EQ(pixels[1].green, 255 * 256 + 2);
        EXPECT_EQ(pixels[1].alpha, 128 * 256 + 4);
        // Index 2 * 4 + 3 = 11 is the bottom right pixel, so this also checks that the last row is
        // in its place.
        EXPECT_EQ(pixels[c_width * 2 + 3].alpha, 255 * 256 + 4);
    }
    {
        DataPtr data = Read(Encode(MakeDeepBitmap<FIRGB16>(FIT_RGB16).get(), FIF_PNG));
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(SameFormat(data->m_dataInfo.m_pixelFormat, c_rgb16));
        uint32_t size = 0;
        const auto* pixels = reinterpret_cast<const FIRGB16*>(data->GetLayer(0, 0, size));
        ASSERT_EQ(size, c_width * c_height * 6);
        // Pixel 4 begins the middle row, whose first blue is 30; the sample is 30 * 256 + 3 =
        // 7683.
        EXPECT_EQ(pixels[4].blue, 30 * 256 + 3);
    }
}

// A sample's high byte is what an 8-bit channel keeps: 0xECCA must become 236, not the 202 of its
// bytes read the other way round.
TEST(FreeImageReaderTest, SixteenBitPngsConvertToTheirHighBytes)
{
    struct Case
    {
        const char* name;
        FREE_IMAGE_TYPE type;
    };
    for (const Case& c : {Case{"rgba", FIT_RGBA16}, Case{"rgb", FIT_RGB16}})
    {
        SCOPED_TRACE(c.name);
        Bitmap bitmap(FreeImage_AllocateT(c.type, 2, 1));
        // The values tell truncation from rounding and from reversed bytes: 0x7F80 has to become
        // 0x7F, where rounding would give 0x80, and 0x00FF has to become 0.
        const uint16_t samples[2][4] = {{0xECCA, 0x0102, 0xFF00, 0x80FF}, {0x00FF, 0x7F80, 0x1234, 0xFFFF}};
        for (unsigned x = 0; x < 2; ++x)
        {
            BYTE* line = FreeImage_GetScanLine(bitmap.get(), 0);
            if (c.type == FIT_RGBA16)
                reinterpret_cast<FIRGBA16*>(line)[x] = {samples[x][0], samples[x][1], samples[x][2], samples[x][3]};
            else
                reinterpret_cast<FIRGB16*>(line)[x] = {samples[x][0], samples[x][1], samples[x][2]};
        }
        DataPtr data = Read(Encode(bitmap.get(), FIF_PNG));
        ASSERT_NE(data, nullptr);
        TextureSource::Data* converted = TextureConverter::TryConvert(data.get(), c_argb8);
        ASSERT_NE(converted, nullptr);
        uint32_t size = 0;
        const uint8_t* bgra = converted->GetLayer(0, 0, size);
        ASSERT_EQ(size, 8u);
        const bool alpha = c.type == FIT_RGBA16;
        // Bytes run B, G, R, A for each pixel. Alpha 0x80FF keeps 0x80, while a picture without
        // alpha must come out opaque, 0xFF.
        const uint8_t expected[8] = {0xFF, 0x01, 0xEC, uint8_t(alpha ? 0x80 : 0xFF),
                                     0x12, 0x7F, 0x00, 0xFF};
        EXPECT_EQ(std::vector<uint8_t>(bgra, bgra + 8), std::vector<uint8_t>(expected, expected + 8));
        // A result of TryConvert is handed back here and not deleted. It happens while data, the
        // source of the conversion, is still alive.
        TextureConverter::TryConvertCleanup(converted);
    }
}

TEST(FreeImageReaderTest, PaddedRowsArePackedIntoOneCopyThatLastsAsLongAsTheData)
{
    Bitmap bitmap = MakeBitmap(24, 3, 3);
    // These two checks secure the premise: 3 pixels of 3 bytes make a 9-byte line in a 12-byte
    // pitch. Without that gap GetLayer would return the bitmap's own memory and never make a copy.
    ASSERT_EQ(FreeImage_GetLine(bitmap.get()), 9u);
    ASSERT_EQ(FreeImage_GetPitch(bitmap.get()), 12u);
    DataPtr data = Read(Encode(bitmap.get(), FIF_JPEG, JPEG_QUALITYSUPERB));
    ASSERT_NE(data, nullptr);
    uint32_t size = 0;
    const uint8_t* first = data->GetLayer(0, 0, size);
    EXPECT_EQ(size, 27u);
    uint32_t again = 0;
    // The first call caches its pointer, so the second must return the same block and still report
    // its size.
    EXPECT_EQ(data->GetLayer(0, 0, again), first);
    EXPECT_EQ(again, 27u);
    // The copy holds FreeImage's own decode, top row first and without the padding.
    const Bytes jpeg = Encode(bitmap.get(), FIF_JPEG, JPEG_QUALITYSUPERB);
    // The memory stream reads the caller's buffer in place, so jpeg has to outlive it. The cast
    // only satisfies the signature, as the stream is just read.
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(jpeg.data()), DWORD(jpeg.size()));
    Bitmap decoded(FreeImage_LoadFromMemory(FIF_JPEG, memory, 0));
    FreeImage_CloseMemory(memory);
    ASSERT_NE(decoded, nullptr);
    for (unsigned row = 0; row < 3; ++row)
        EXPECT_EQ(std::memcmp(first + row * 9, FreeImage_GetScanLine(decoded.get(), int(2 - row)), 9), 0)
            << row;
}

TEST(FreeImageReaderTest, DeclinesWhatItCannotDescribe)
{
    Bitmap bmp = MakeBitmap(24);
    Bitmap grey16(FreeImage_AllocateT(FIT_UINT16, 4, 4));
    Bitmap floats(FreeImage_AllocateT(FIT_FLOAT, 4, 4));
    Bytes gif = Encode(MakePaletteBitmap(false).get(), FIF_GIF);
    Bytes hugeFrame = gif;
    const size_t frame = FirstGifFrame(gif);
    // Makes sure a descriptor was found and the four bytes overwritten next lie inside the file.
    ASSERT_LT(frame + 9, gif.size());
    // Bytes 5 to 8 of the descriptor are the frame's width and height. Both become 65535, which
    // passes the 16-bit limit, but the product is beyond UINT32_MAX / 8 pixels.
    std::fill_n(hugeFrame.begin() + long(frame) + 5, 4, 0xFF);
    // FreeImage allocates the frame, not the logical screen, so a large screen alone is harmless.
    Bytes hugeScreen = gif;
    std::fill_n(hugeScreen.begin() + 6, 4, 0xFF);
    EXPECT_NE(Read(hugeScreen), nullptr);
    const Bytes text{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    // Found by fuzzing: a TGA recognised by its footer alone, shorter than a footer, with a header
    // of no image type claiming 21321 x 20297 pixels of depth 78.
    const char footerOnly[] = "\0\0\0Lo\0\0TRUEVISION-XFILE.";
    // The length comes from sizeof because the text holds zero bytes from its very start; the
    // terminating zero is included.
    const Bytes hugeTga(footerOnly, footerOnly + sizeof(footerOnly));
    Bytes tgaPastItsEnd = Encode(MakeBitmap(24).get(), FIF_TARGA);
    // Offset 12 is the low byte of the width. The header now asks for 200 x 3 x 3 = 1800 bytes of
    // pixels where 36 were written.
    tgaPastItsEnd[12] = 200;
    // Run-length packets of four-pixel rows under a header of three-pixel rows: the last packet
    // runs past the picture, and FreeImage's decoder would write on past its pixels.
    Bytes rleBeyondPicture = Encode(MakeBitmap(32).get(), FIF_TARGA, TARGA_SAVE_RLE);
    // The header now announces 3 x 3 = 9 pixels. Packets of four cover 4, 8, then 12, and the
    // reader's walk accepts only an exact match.
    rleBeyondPicture[12] = 3;

    struct Case
    {
        const char* name;
        Bytes file;
    };
    // The two PNG sizes meet different limits. 30000 x 30000 is 900 million pixels, over the
    // 536,870,911 that UINT32_MAX / 8 allows; 70000 x 1 is few pixels, but its width exceeds
    // 65535.
    const Case cases[] = {
        {"not an image", text},
        {"a format FreeImage knows but this system does not read", Encode(bmp.get(), FIF_BMP)},
        {"16-bit greyscale (an integer image)", Encode(grey16.get(), FIF_PNG)},
        {"a floating-point TIFF", Encode(floats.get(), FIF_TIFF)},
        // A picture no file of this length could hold; the reader must not allocate it.
        {"png claiming 30000 x 30000", PngClaimingSize(30000, 30000)},
        {"png wider than a description holds", PngClaimingSize(70000, 1)},
        {"gif with a 65535 x 65535 frame", hugeFrame},
        {"tga header of an unknown depth", hugeTga},
        {"uncompressed tga larger than its file", tgaPastItsEnd},
        {"rle tga whose packets run past the picture", rleBeyondPicture},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        EXPECT_EQ(Read(c.file), nullptr);
    }
    EXPECT_EQ(Reader::Read(nullptr, 10), nullptr);
    EXPECT_EQ(Reader::Read(text.data(), 0), nullptr);
}

TEST(FreeImageReaderTest, EveryTruncationOfEachFormatIsDeclinedOrReadSafely)
{
    const Bytes files[] = {
        Encode(MakeBitmap(32).get(), FIF_PNG),
        Encode(MakeBitmap(24).get(), FIF_JPEG),
        Encode(MakeBitmap(32).get(), FIF_TARGA, TARGA_SAVE_RLE),
        Encode(MakePaletteBitmap(false).get(), FIF_GIF),
    };
    // Each prefix may decode or be declined, and the test does not say which. What it requires is
    // that a returned block is as large as its description claims.
    for (const Bytes& file : files)
        for (size_t length = 1; length < file.size(); ++length)
        {
            // An exact-size copy, so reading past the prefix is a fault the sanitizers see.
            Bytes prefix(file.begin(), file.begin() + long(length));
            DataPtr data = Read(prefix);
            if (data)
            {
                uint32_t size = 0;
                const uint8_t* pixels = data->GetLayer(0, 0, size);
                ASSERT_NE(pixels, nullptr);
                EXPECT_GE(uint64_t(size), uint64_t(data->m_dataInfo.m_width) * data->m_dataInfo.m_height *
                                              data->m_dataInfo.m_pixelFormat.GetBitsPerPixel() / 8);
            }
        }
}

namespace
{
// A file system whose files accept a fixed number of bytes and then refuse to be written.
class FullDisk : public IFileSystem
{
public:
    explicit FullDisk(unsigned capacity) : m_capacity(capacity) {}

    bool FileExists(const char*) override { return false; }
    unsigned int FileSize(const char*) override { return 0; }
    bool GetFileData(const char*, void**, unsigned int*, bool&) override { return false; }
    IFile* OpenFile(const char*, unsigned int) override { return new Stream(this); }
    bool RemoveDirectory(const char*) override { return false; }

private:
    class Stream : public IFile
    {
    public:
        explicit Stream(FullDisk* disk) : IFile(disk), m_disk(disk) {}
        unsigned int Size() override { return m_position; }
        bool Close() override { return true; }
        bool Read(void*, unsigned int) override { return false; }
        bool Write(const void*, unsigned int length) override
        {
            // A refused write leaves the position alone, so a later, shorter one can still
            // succeed: with 33 of 40 bytes used, 8 more are refused but 4 fit. The writer
            // therefore has to remember a failure and cannot go by its last write.
            if (m_position + length > m_disk->m_capacity)
                return false;
            m_position += length;
            return true;
        }
        // Writes only ever append, which is enough for PNG because its chunks are written strictly
        // forward.
        bool Seek(unsigned int, int, bool) override { return false; }
        unsigned int Tell() override { return m_position; }

    private:
        FullDisk* m_disk;
        unsigned m_position = 0;
    };

    unsigned m_capacity;
};

// The picture as the writer takes it. With topRowFirst false the bottom row comes first, so the
// list starts with row 2.
Bytes PictureBGRA(bool topRowFirst)
{
    Bytes pixels;
    for (unsigned y = 0; y < c_height; ++y)
    {
        const unsigned row = topRowFirst ? y : c_height - 1 - y;
        for (unsigned x = 0; x < c_width; ++x)
        {
            const Pixel& p = c_picture[row][x];
            pixels.insert(pixels.end(), {p.b, p.g, p.r, p.a});
        }
    }
    return pixels;
}

// Returns a copy that does not depend on the disk, or nothing when the file has no contiguous
// data.
Bytes WrittenFile(FileSystem_BasicMemFS& disk, const char* name)
{
    const unsigned size = disk.FileSize(name);
    const auto* bytes = static_cast<const uint8_t*>(disk.GetContiguousFileData(name));
    return bytes ? Bytes(bytes, bytes + size) : Bytes();
}

// Gives the picture with its top row first, however it was written. A file that is declined or has
// another format gives an empty result, which matches no expected picture.
Bytes ReadBackBGRA(const Bytes& png)
{
    DataPtr data = Read(png);
    if (!data || !SameFormat(data->m_dataInfo.m_pixelFormat, c_argb8))
        return {};
    uint32_t size = 0;
    const uint8_t* pixels = data->GetLayer(0, 0, size);
    return Bytes(pixels, pixels + size);
}
} // namespace

TEST(WritePNGFileTest, PixelsRoundTripInEitherRowOrder)
{
    for (bool topDown : {true, false})
    {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        FileSystem_BasicMemFS disk;
        File file("out.png", FileOpenMode::Write | FileOpenMode::Truncate);
        ASSERT_TRUE(file.Open(&disk));
        const Bytes pixels = PictureBGRA(topDown);
        ASSERT_TRUE(WritePNGFile(pixels.data(), c_width, c_height, file, topDown));
        file.Close();
        const Bytes png = WrittenFile(disk, "out.png");
        ASSERT_GT(png.size(), 8u);
        EXPECT_EQ(std::memcmp(png.data(), "\x89PNG", 4), 0);
        // The pixels were listed in the order the flag announces, so both passes must produce the
        // same upright picture.
        EXPECT_EQ(ReadBackBGRA(png), PictureBGRA(true));
    }
}

TEST(WritePNGFileTest, ReportsFilesItCannotWrite)
{
    const Bytes pixels = PictureBGRA(true);
    {
        File closed("out.png", FileOpenMode::Write);
        EXPECT_FALSE(WritePNGFile(pixels.data(), c_width, c_height, closed, true));
    }
    {
        FileSystem_BasicMemFS disk;
        // The file has to exist for opening it to read to succeed; the refusal must come from the
        // mode, not from a closed file.
        disk.CreateFile("old.png", 4);
        File readOnly("old.png", FileOpenMode::Read);
        ASSERT_TRUE(readOnly.Open(&disk));
        EXPECT_FALSE(WritePNGFile(pixels.data(), c_width, c_height, readOnly, true));
    }
    // A disk that fills up at each point of the file: the signature, the header, the pixels, the end.
    for (unsigned capacity : {0u, 8u, 40u, 80u})
    {
        SCOPED_TRACE(capacity);
        FullDisk disk(capacity);
        File file("out.png", FileOpenMode::Write);
        ASSERT_TRUE(file.Open(&disk));
        EXPECT_FALSE(WritePNGFile(pixels.data(), c_width, c_height, file, true));
    }
    // The control case: the same call on the same kind of disk succeeds once there is room, so the
    // failures above come from the capacity.
    FullDisk roomy(1 << 20);
    File file("out.png", FileOpenMode::Write);
    ASSERT_TRUE(file.Open(&roomy));
    EXPECT_TRUE(WritePNGFile(pixels.data(), c_width, c_height, file, true));
}

TEST(WritePNGFileTest, SourcesAreConvertedAndWrittenWithTheirFirstRowAtTheBottom)
{
    // Red and blue are exchanged compared with what the writer takes, so the pixels come out right
    // only if the source really is converted.
    const PF rgba8 = MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}});
    SmartPtr<TestTextureSource> source(new TestTextureSource(rgba8, c_width, c_height));
    uint8_t* out = source->Pixels();
    for (unsigned y = 0; y < c_height; ++y)
        for (unsigned x = 0; x < c_width; ++x)
        {
            const Pixel& p = c_picture[y][x];
            out = std::copy_n(std::initializer_list<uint8_t>{p.r, p.g, p.b, p.a}.begin(), 4, out);
        }

    FileSystem_BasicMemFS disk;
    File file("source.png", FileOpenMode::Write);
    ASSERT_TRUE(file.Open(&disk));
    ASSERT_TRUE(WritePNGFile(SmartPtr<TextureSource>(source), file));
    file.Close();
    // The source lists its top row first and the writer puts the first row at the bottom, so the
    // picture reads back upside down.
    EXPECT_EQ(ReadBackBGRA(WrittenFile(disk, "source.png")), PictureBGRA(false));
    // Each lock taken during the write must have been released by the time it returns.
    EXPECT_EQ(source->m_locks, source->m_unlocks);
}

TEST(WritePNGFileTest, ASourceWithoutPixelsWritesNothing)
{
    SmartPtr<TestTextureSource> source(new TestTextureSource(c_argb8, 2, 2));
    source->m_empty = true;
    FileSystem_BasicMemFS disk;
    File file("empty.png", FileOpenMode::Write);
    ASSERT_TRUE(file.Open(&disk));
    EXPECT_FALSE(WritePNGFile(SmartPtr<TextureSource>(source), file));
    file.Close();
    // The source is turned down before the PNG writer starts, so not even a signature reaches the
    // file.
    EXPECT_EQ(disk.FileSize("empty.png"), 0u);
}
