#pragma once

#include "engine/core/plinth_rectangle.h"

#include <cstdint>

namespace Plinth
{
class DataStreamReader;
class SmartValue;

// The vocabulary every texture reader, converter and texture speaks: how pixels are compressed,
// how the bytes of a pixel are ordered, which channels it has and how large the image is. The
// in-memory layouts are fixed (readers and writers of texture files depend on the field sizes).
struct TextureInfo
{
    struct ChannelDescription
    {
        enum ChannelType : uint8_t
        {
            CT_X = 0,
            CT_A = 1,
            CT_R = 2,
            CT_G = 3,
            CT_B = 4,
            CT_L = 5,
        };
        // Letters of the channel types, indexed by type.
        static constexpr const char* ChannelTypeCharID = "XARGBL";

        uint8_t m_bits = 0;
        // Bits 0 to 6: the channel type; bit 7: a signed channel.
        uint8_t m_typeAndSign = 0;

        uint8_t GetType() const { return m_typeAndSign & 0x7F; }
        bool IsSigned() const { return (m_typeAndSign & 0x80) != 0; }

        static int Compare(const ChannelDescription& a, const ChannelDescription& b);
    };

    struct Compression
    {
        enum Kind : uint8_t
        {
            KIND_RAW = 0,
            KIND_DXT = 1,
            KIND_PVR = 2,
            KIND_ETC = 3,
            KIND_PALETTE = 4,
            KIND_ATITC = 5,
            KIND_ETC1_A8 = 6,
        };
        static const Compression CMP_RAW;

        uint8_t m_kind = 0;
        uint8_t m_variant = 0;

        // "<Invalid>" for a kind this system does not know.
        static const char* GetKindName(unsigned kind);
    };

    struct NumberFormat
    {
        uint8_t m_numberType = 0;
        // Bit 0: a flag; bits 1 to 3: endian group size - 1; bits 4 to 7: endian group count - 1.
        uint8_t m_packed = 0;

        unsigned GetEndianGroupCount() const { return ((m_packed >> 4) & 0x0F) + 1; }
        unsigned GetEndianGroupSize() const { return ((m_packed >> 1) & 0x07) + 1; }
        unsigned GetFlag() const { return m_packed & 1; }

        // Files pack the same fields in another bit order: bits 0 to 3 group count - 1, bits 4 to 6
        // group size - 1, bit 7 the flag.
        static uint8_t PackedFromStream(uint8_t streamByte);
        static uint8_t PackedToStream(uint8_t packed);

        static int Compare(const NumberFormat& a, const NumberFormat& b);
    };

    enum TextureType : uint32_t
    {
        TEXTURE_TYPE_2D = 0,
        TEXTURE_TYPE_VOLUME = 1,
        TEXTURE_TYPE_CUBE = 2,
    };

    struct PixelFormat
    {
        Compression m_compression;
        NumberFormat m_numberFormat;
        // Channel 0 holds the most significant bits of a pixel.
        ChannelDescription m_channels[4];

        unsigned GetBitsPerPixel() const;
        bool HasChannel(unsigned channelType) const;
        void WriteDebugInfo(SmartValue& out) const;

        static int Compare(const PixelFormat& a, const PixelFormat& b);
        static uint32_t GetConversionRanking(const ChannelDescription* from, const ChannelDescription* to,
                                             unsigned count);

        static const PixelFormat PF_DXT1;
        static const PixelFormat PF_DXT3;
        static const PixelFormat PF_DXT5;
        static const PixelFormat PF_PVR2;
        static const PixelFormat PF_PVR2_ALPHA;
        static const PixelFormat PF_PVR4;
        static const PixelFormat PF_PVR4_ALPHA;
        static const PixelFormat PF_ETC1;
        static const PixelFormat PF_ETC1_A8;
        static const PixelFormat PF_ATITC_RGB;
        static const PixelFormat PF_ATITC_RGBA_EXPL;
        static const PixelFormat PF_ATITC_RGBA_INTERP;
    };

    struct DataInfo
    {
        PixelFormat m_pixelFormat;
        TextureType m_textureType = TEXTURE_TYPE_2D;
        uint16_t m_width = 1;
        uint16_t m_height = 1;
        // Images per mip level (the depth of a volume texture).
        uint16_t m_layers = 1;
        // Levels, level 0 the full size.
        uint16_t m_mipmaps = 1;
        // In pixels of level 0; all 0 means unset.
        PlinthRectangleT<int32_t> m_contentRect;
        // The picture's size before any padding or rescaling.
        uint32_t m_imageWidth = 1;
        uint32_t m_imageHeight = 1;

        void WriteDebugInfo(SmartValue& out) const;
    };
};

static_assert(sizeof(TextureInfo::ChannelDescription) == 2);
static_assert(sizeof(TextureInfo::Compression) == 2);
static_assert(sizeof(TextureInfo::NumberFormat) == 2);
static_assert(sizeof(TextureInfo::PixelFormat) == 12);

inline constexpr TextureInfo::Compression TextureInfo::Compression::CMP_RAW{0, 0};

namespace TextureInfoDetail
{
constexpr TextureInfo::PixelFormat MakeFormat(uint8_t kind, uint8_t variant, uint8_t t0, uint8_t b0,
                                              uint8_t t1, uint8_t b1, uint8_t t2, uint8_t b2, uint8_t t3,
                                              uint8_t b3)
{
    return TextureInfo::PixelFormat{{kind, variant}, {0, 0}, {{b0, t0}, {b1, t1}, {b2, t2}, {b3, t3}}};
}
} // namespace TextureInfoDetail

// Every named format is constant data, so none depends on the order of static initialisation.
inline constexpr TextureInfo::PixelFormat TextureInfo::PixelFormat::PF_DXT1 =
    TextureInfoDetail::MakeFormat(1, 1, ChannelDescription::CT_B, 8, ChannelDescription::CT_G, 8,
                                  ChannelDescription::CT_R, 8, ChannelDescription::CT_X, 8);
inline constexpr TextureInfo::PixelFormat TextureInfo::PixelFormat::PF_DXT3 =
    TextureInfoDetail::MakeFormat(1, 3, ChannelDescription::CT_B, 8, ChannelDescription::CT_G, 8,
                                  ChannelDescription::CT_R, 8, ChannelDescription::CT_A, 8);
inline constexpr TextureInfo::PixelFormat TextureInfo::PixelFormat::PF_DXT5 =
    TextureInfoDetail::MakeFormat(1, 5, ChannelDescription::CT_B, 8, ChannelDescription::CT_G, 8,
                                  ChannelDescription::CT_R, 8, ChannelDescription::CT_A, 8);
inline constexpr TextureInfo::PixelFormat TextureInfo::PixelFormat::PF_PVR2 =
    TextureInfoDetail::MakeFormat(2, 2, ChannelDescription::CT_R, 8, ChannelDescription::CT_G, 8,
                                  ChannelDescription::CT_B, 8, ChannelDescription::CT_X, 0);
inline constexpr TextureInfo::PixelFormat TextureInfo::PixelFormat::PF_PVR2_ALPHA =
    TextureInfoDetail::MakeFormat(2, 2, ChannelDescription::CT_R, 8, ChannelDescription::CT_G, 8,
                                  ChannelDescription::CT_B, 8, ChannelDescription::CT_A, 8);
inline constexpr TextureInfo::PixelFormat TextureInfo::PixelFormat::PF_PVR4 =
    TextureInfoDetail::MakeFormat(2, 4, ChannelDescription::CT_R, 8, ChannelDescription::CT_G, 8,
                                  ChannelDescription::CT_B, 8, ChannelDescription::CT_X, 0);
inline constexpr TextureInfo::PixelFormat TextureInfo::PixelFormat::PF_PVR4_ALPHA =
    TextureInfoDetail::MakeFormat(2, 4, ChannelDescription::CT_R, 8, ChannelDescription::CT_G, 8,
                                  ChannelDescription::CT_B, 8, ChannelDescription::CT_A, 8);
inline constexpr TextureInfo::PixelFormat TextureInfo::PixelFormat::PF_ETC1 =
    TextureInfoDetail::MakeFormat(3, 1, ChannelDescription::CT_R, 8, ChannelDescription::CT_G, 8,
                                  ChannelDescription::CT_B, 8, ChannelDescription::CT_X, 0);
inline constexpr TextureInfo::PixelFormat TextureInfo::PixelFormat::PF_ETC1_A8 =
    TextureInfoDetail::MakeFormat(6, 0, ChannelDescription::CT_R, 8, ChannelDescription::CT_G, 8,
                                  ChannelDescription::CT_B, 8, ChannelDescription::CT_A, 8);
inline constexpr TextureInfo::PixelFormat TextureInfo::PixelFormat::PF_ATITC_RGB =
    TextureInfoDetail::MakeFormat(5, 0, ChannelDescription::CT_R, 8, ChannelDescription::CT_G, 8,
                                  ChannelDescription::CT_B, 8, ChannelDescription::CT_X, 0);
inline constexpr TextureInfo::PixelFormat TextureInfo::PixelFormat::PF_ATITC_RGBA_EXPL =
    TextureInfoDetail::MakeFormat(5, 1, ChannelDescription::CT_R, 8, ChannelDescription::CT_G, 8,
                                  ChannelDescription::CT_B, 8, ChannelDescription::CT_A, 8);
inline constexpr TextureInfo::PixelFormat TextureInfo::PixelFormat::PF_ATITC_RGBA_INTERP =
    TextureInfoDetail::MakeFormat(5, 2, ChannelDescription::CT_R, 8, ChannelDescription::CT_G, 8,
                                  ChannelDescription::CT_B, 8, ChannelDescription::CT_A, 8);

// Stream readers; missing bytes read as 0 and set the reader's overrun flag, which the caller checks.
void Read(DataStreamReader& reader, TextureInfo::Compression& value);
void Read(DataStreamReader& reader, TextureInfo::NumberFormat& value);
void Read(DataStreamReader& reader, TextureInfo::ChannelDescription& value);
void Read(DataStreamReader& reader, TextureInfo::TextureType& value);
void Read(DataStreamReader& reader, TextureInfo::PixelFormat& value);
void Read(DataStreamReader& reader, TextureInfo::DataInfo& value);
// A mip level's side: the level-0 side halved per level, never below 1 pixel. Levels past the 16
// halvings of a 16-bit side are 1 pixel (shifting a 32-bit value by 32 or more is undefined).
inline unsigned MipLevelSize(unsigned size, unsigned level)
{
    return level < 32 && (size >> level) > 0 ? size >> level : 1u;
}
} // namespace Plinth
