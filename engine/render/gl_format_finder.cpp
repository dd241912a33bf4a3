/*
 * Decides which GL format and type a texture's pixels are uploaded in. On the render thread
 * _BuildFromGL gathers the driver's answers, and the constructor turns them into one sorted table,
 * starting from the guaranteed formats and adding the compressed and packed ones the device takes.
 * GetInstance publishes that table through g_builtFinder; until then other threads get a table of
 * the guaranteed formats. FindBestFormat looks for an exact match and otherwise ranks the
 * uncompressed entries. A table is fixed once constructed, so lookups take no lock.
 */
#include "engine/render/gl_format_finder.h"

#include "engine/core/type_info.h"
#include "engine/render/display_manager.h"
#include "engine/render/extension_support_tester.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>
#include <vector>

PLINTH_SOURCE_FILE_TYPE_IDS(Plinth::GLFormatEntry, Plinth::GuaranteedPixelFormat_OpenGLES2,
                            Plinth::iPhone::GLFormatFinder)

namespace Plinth
{
namespace
{
using CD = TextureInfo::ChannelDescription;
using PF = TextureInfo::PixelFormat;

// The endian-group word as one 16-bit value: the number type in the low byte, the packed group
// layout in the high byte.
constexpr PF Uncompressed(uint16_t endianGroupWord,
                          std::initializer_list<std::pair<uint8_t, uint8_t>> channels)
{
    // Channels beyond the given list keep their defaults. The word 0x1000 splits into number type
    // 0x00 and packed layout 0x10. The list must not be longer than m_channels, as the loop has no
    // bound of its own.
    PF format{};
    format.m_numberFormat.m_numberType = uint8_t(endianGroupWord & 0xFF);
    format.m_numberFormat.m_packed = uint8_t(endianGroupWord >> 8);
    unsigned i = 0;
    for (const auto& [type, bits] : channels)
    {
        format.m_channels[i].m_typeAndSign = type;
        format.m_channels[i].m_bits = bits;
        ++i;
    }
    return format;
}

// Vendor constants not every header carries.
constexpr uint32_t c_GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG = 0x8C00;
constexpr uint32_t c_GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG = 0x8C01;
constexpr uint32_t c_GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG = 0x8C02;
constexpr uint32_t c_GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG = 0x8C03;
constexpr uint32_t c_GL_ETC1_RGB8_OES = 0x8D64;
constexpr uint32_t c_GL_ATC_RGB_AMD = 0x8C92;
constexpr uint32_t c_GL_ATC_RGBA_EXPLICIT_ALPHA_AMD = 0x8C93;
constexpr uint32_t c_GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD = 0x87EE;
constexpr uint32_t c_GL_COMPRESSED_RGBA_S3TC_DXT1_EXT = 0x83F1;
constexpr uint32_t c_GL_COMPRESSED_RGBA_S3TC_DXT3_EXT = 0x83F2;
constexpr uint32_t c_GL_COMPRESSED_RGBA_S3TC_DXT5_EXT = 0x83F3;

// The compressed formats a device offers by listing them, in table order.
const GLFormatEntry c_listedCompressed[] = {
    {c_GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, PF::PF_PVR2},
    {c_GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, PF::PF_PVR4},
    {c_GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, PF::PF_PVR2_ALPHA},
    {c_GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, PF::PF_PVR4_ALPHA},
    {c_GL_ETC1_RGB8_OES, 0, PF::PF_ETC1},
    {c_GL_ATC_RGB_AMD, 0, PF::PF_ATITC_RGB},
    {c_GL_ATC_RGBA_EXPLICIT_ALPHA_AMD, 0, PF::PF_ATITC_RGBA_EXPL},
    {c_GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, PF::PF_ATITC_RGBA_INTERP},
};

// These three stand apart from the listed formats because the constructor adds them by extension
// name, not by searching the driver's compressed format list.
const GLFormatEntry c_dxt1{c_GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, PF::PF_DXT1};
const GLFormatEntry c_dxt3{c_GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, PF::PF_DXT3};
const GLFormatEntry c_dxt5{c_GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, PF::PF_DXT5};

// The channel bits of each row add up to 16: 4+4+4+4, 5+5+5+1 and 5+6+5.
const GLFormatEntry c_packed[] = {
    {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4,
     Uncompressed(0x1000, {{CD::CT_R, 4}, {CD::CT_G, 4}, {CD::CT_B, 4}, {CD::CT_A, 4}})},
    {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1,
     Uncompressed(0x1000, {{CD::CT_R, 5}, {CD::CT_G, 5}, {CD::CT_B, 5}, {CD::CT_A, 1}})},
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, Uncompressed(0x1000, {{CD::CT_R, 5}, {CD::CT_G, 6}, {CD::CT_B, 5}})},
};

bool Contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

iPhone::GLFormatFinder* _BuildFromGL()
{
    // A GL query that fails writes nothing, so the initial 0 then stands for an empty list.
    GLint count = 0;
    glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
    // A driver answering nonsense gets an empty list rather than an unbounded read.
    if (count < 0 || count > 4096)
        count = 0;
    // The spare element keeps the vector from being empty, so data() points at real storage even
    // with no formats. The true count is passed on, so the spare zero is not searched.
    std::vector<GLint> compressed(static_cast<size_t>(count) + 1, 0);
    if (count > 0)
        glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, compressed.data());
    return new iPhone::GLFormatFinder(*OpenGL::ExtensionSupportTester::GetInstance(),
                                      reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                                      reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                                      compressed.data(), static_cast<unsigned>(count));
}

// Set once the driver's table exists, so other threads stop settling for the guaranteed one.
const iPhone::GLFormatFinder* volatile g_builtFinder = nullptr;
} // namespace

// The array has exactly count slots: raising count without adding a row would leave a default
// entry with GL format 0 in every table.
const GLFormatEntry GuaranteedPixelFormat_OpenGLES2::formats[GuaranteedPixelFormat_OpenGLES2::count] = {
    {GL_ALPHA, GL_UNSIGNED_BYTE, Uncompressed(0, {{CD::CT_A, 8}})},
    {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, Uncompressed(0x1000, {{CD::CT_A, 8}, {CD::CT_L, 8}})},
    {GL_RGB, GL_UNSIGNED_BYTE, Uncompressed(0, {{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}})},
    {GL_RGBA, GL_UNSIGNED_BYTE,
     Uncompressed(0x3000, {{CD::CT_A, 8}, {CD::CT_B, 8}, {CD::CT_G, 8}, {CD::CT_R, 8}})},
};

namespace iPhone
{
const GLFormatFinder* GLFormatFinder::GetInstance()
{
    // The acquire pairs with the release store below: a thread that sees the pointer also sees the
    // finished table behind it.
    const GLFormatFinder* built = __atomic_load_n(&g_builtFinder, __ATOMIC_ACQUIRE);
    if (built != nullptr)
        return built;
    if (!DisplayManager::IsRenderThread())
    {
        // Later calls from the same thread may answer the driver's table instead, so an entry
        // index must not be carried from one call to the next.
        static const GLFormatFinder s_guaranteed;
        return &s_guaranteed;
    }
    // Destroyed with the process; textures may ask for formats until the very end.
    static const GLFormatFinder* s_instance = _BuildFromGL();
    // Stored only after the table is complete. From here on every thread takes the early return
    // above.
    __atomic_store_n(&g_builtFinder, s_instance, __ATOMIC_RELEASE);
    return s_instance;
}

GLFormatFinder::GLFormatFinder()
{
    _SetEntries(GuaranteedPixelFormat_OpenGLES2::formats, GuaranteedPixelFormat_OpenGLES2::count);
}

GLFormatFinder::GLFormatFinder(const OpenGL::ExtensionSupportTester& extensions, const char* renderer,
                               const char* version, const int32_t* compressedFormats,
                               unsigned compressedCount)
{
    // As an example of the size, a device with the s3tc word, none of the listed formats and
    // packed formats allowed ends up with 4 + 3 + 3 = 10 entries.
    std::vector<FormatEntry> entries(GuaranteedPixelFormat_OpenGLES2::formats,
                                     GuaranteedPixelFormat_OpenGLES2::formats +
                                         GuaranteedPixelFormat_OpenGLES2::count);
    for (const FormatEntry& entry : c_listedCompressed)
    {
        // GL returns the list as signed integers, hence the cast. A null list counts as nothing
        // listed.
        const bool listed =
            compressedFormats != nullptr &&
            std::find(compressedFormats, compressedFormats + compressedCount,
                      static_cast<int32_t>(entry.m_glFormat)) != compressedFormats + compressedCount;
        if (listed)
            entries.push_back(entry);
    }
    // The s3tc word brings in all three DXT formats, the dxt1 word alone only the first.
    const bool s3tc = extensions.IsExtensionSupported(AsciiString("GL_EXT_texture_compression_s3tc"));
    if (s3tc || extensions.IsExtensionSupported(AsciiString("GL_EXT_texture_compression_dxt1")))
        entries.push_back(c_dxt1);
    if (s3tc)
    {
        entries.push_back(c_dxt3);
        entries.push_back(c_dxt5);
    }
    if (ArePackedFormatsAllowed(renderer, version))
        entries.insert(entries.end(), std::begin(c_packed), std::end(c_packed));
    // The binary search in FindBestFormat depends on this order. Because the sort is stable,
    // entries that compare equal stay in the order they were added, with guaranteed ones first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FormatEntry& a, const FormatEntry& b)
                     { return PF::Compare(a.m_pixelFormat, b.m_pixelFormat) < 0; });
    _SetEntries(entries.data(), static_cast<unsigned>(entries.size()));
}

GLFormatFinder::~GLFormatFinder()
{
    delete[] m_entries;
}

// Runs once per object, from a constructor: it allocates without releasing an earlier array. The
// entries are copied, so the caller's vector may go away afterwards.
void GLFormatFinder::_SetEntries(const FormatEntry* entries, unsigned count)
{
    m_count = count;
    m_entries = count != 0 ? new FormatEntry[count] : nullptr;
    for (unsigned i = 0; i < count; ++i)
        m_entries[i] = entries[i];
}

// Answers false only when the renderer text holds both "SGX" and "540" and the version text holds
// one of the three build strings. With "SGX 540", "build 1.8" gives false and "build 1.9" gives
// true. These are case-sensitive substring tests, and a null text allows the formats.
bool GLFormatFinder::ArePackedFormatsAllowed(const char* renderer, const char* version)
{
    if (renderer == nullptr || version == nullptr)
        return true;
    if (!Contains(renderer, "SGX") || !Contains(renderer, "540"))
        return true;
    return !Contains(version, "build 1.6") && !Contains(version, "build 1.7") &&
           !Contains(version, "build 1.8");
}

const GLFormatFinder::FormatEntry*
GLFormatFinder::FindBestFormat(const TextureInfo::PixelFormat& format) const
{
    if (m_count == 0)
        return nullptr;
    const FormatEntry* begin = m_entries;
    const FormatEntry* end = m_entries + m_count;
    // The search gives the first entry not ordered before the wanted format, which may be a
    // different format or the end, so equality is checked separately.
    const FormatEntry* found = std::lower_bound(begin, end, format,
                                                [](const FormatEntry& entry, const PF& wanted)
                                                { return PF::Compare(entry.m_pixelFormat, wanted) < 0; });
    if (found != end && PF::Compare(found->m_pixelFormat, format) == 0)
        return found;

    const FormatEntry* best = nullptr;
    uint32_t bestRanking = 0;
    for (const FormatEntry* entry = begin; entry != end; ++entry)
    {
        // A compressed entry is returned only for an exact match; it is no candidate for
        // conversion.
        if (entry->m_pixelFormat.m_compression.m_kind != TextureInfo::Compression::KIND_RAW)
            continue;
        const uint32_t ranking =
            PF::GetConversionRanking(format.m_channels, entry->m_pixelFormat.m_channels, 4);
        // A lower ranking is better, and an equal one does not replace the current best: rankings
        // 5, 3, 3 pick the second entry. The null test admits the first candidate whatever its
        // ranking, since bestRanking starts at 0.
        if (best == nullptr || ranking < bestRanking)
        {
            best = entry;
            bestRanking = ranking;
        }
    }
    // Points into m_entries, so the result is valid only as long as this finder. It is null if no
    // uncompressed entry was found.
    return best;
}
} // namespace iPhone
} // namespace Plinth
