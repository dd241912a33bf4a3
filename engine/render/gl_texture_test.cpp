// GL textures: the format table built from the driver's answers, and the life of a texture from
// its source to its GL copy on the headless context, including uploads queued from worker threads.

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/test_temp_folder.h"
#include "engine/core/thread.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/extension_support_tester.h"
#include "engine/render/gl_format_finder.h"
#include "engine/render/render_test_context.h"
#include "engine/render/texture2d_iphone.h"
#include "engine/image/texture_loader.h"
#include "engine/image/texture_test_source.h"
#include "engine/image/texture_writer.h"
#include "engine/render/uv_list_cache.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using Plinth::AsciiString;
using Plinth::DisplayManager;
using Plinth::GLFormatEntry;
using Plinth::SmartPtr;
using Plinth::TestTextureSource;
using Plinth::Texture;
using Plinth::Texture2D;
using Plinth::TextureInfo;
using Plinth::TextureSamplerSettings;
using Plinth::iPhone::GLFormatFinder;
using Plinth::iPhone::Texture2D_iPhone;
using Plinth::OpenGL::ExtensionSupportTester;
using CD = TextureInfo::ChannelDescription;
using PF = TextureInfo::PixelFormat;

// The layouts GL takes for 8-bit RGBA and RGB, and two that need converting first.
const PF c_glRGBA = Plinth::MakeRawFormat({{CD::CT_A, 8}, {CD::CT_B, 8}, {CD::CT_G, 8}, {CD::CT_R, 8}}, 4, 1);
// With no size arguments the channels lie in memory in the order written, so a texel is the three
// bytes R, G, B. The upload test relies on this when it compares byte n of a source texel with
// channel n read back.
const PF c_glRGB = Plinth::MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}});
// With the arguments 4, 1 the channels are listed from the last byte to the first: A, R, G, B here
// means B, G, R, A in memory. By the same rule the A, B, G, R list of c_glRGBA is R, G, B, A in
// memory, which is the order GL_RGBA with bytes expects.
const PF c_argbSwapped =
    Plinth::MakeRawFormat({{CD::CT_A, 8}, {CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}}, 4, 1);
// One byte of luminance has no entry of its own in the tables tested below. The expected
// substitute is GL_LUMINANCE_ALPHA, which adds an alpha byte.
const PF c_l8 = Plinth::MakeRawFormat({{CD::CT_L, 8}});

// ---------------------------------------------------------------------------------------------
// The tables, from injected driver answers.

TEST(ExtensionSupportTester, WordsAreSortedAndMatchedExactly)
{
    // The text mixes leading blanks, a tab, a run of three spaces and trailing tabs, so a splitter
    // that cut at single spaces would yield empty words or join two names. Just three words may
    // come out.
    const ExtensionSupportTester tester(
        "  GL_OES_rgb8_rgba8\tGL_EXT_texture_compression_dxt1   gl_ext_Blend \t\t");
    // In the engine's case-insensitive string order, which puts shorter texts first.
    ASSERT_EQ(tester.GetCount(), 3u);
    // The lengths decide here: 12, 17 and 31 characters. A plain alphabetical order would put
    // GL_EXT_texture_compression_dxt1 ahead of GL_OES_rgb8_rgba8, so these three lines pin the
    // length rule too.
    EXPECT_STREQ(tester.GetExtension(0)._GetPtr(), "gl_ext_Blend");
    EXPECT_STREQ(tester.GetExtension(1)._GetPtr(), "GL_OES_rgb8_rgba8");
    EXPECT_STREQ(tester.GetExtension(2)._GetPtr(), "GL_EXT_texture_compression_dxt1");
    for (unsigned i = 1; i < tester.GetCount(); ++i)
        EXPECT_LT(tester.GetExtension(i - 1).CompareI(tester.GetExtension(i)), 0);

    // Order and lookup use different rules: the list is sorted without regard to letter case, but
    // a name counts as supported only when its case matches as well. A lookup that searches by the
    // sort order still has to compare exactly at the end.
    EXPECT_TRUE(tester.IsExtensionSupported(AsciiString("GL_OES_rgb8_rgba8")));
    EXPECT_TRUE(tester.IsExtensionSupported(AsciiString("gl_ext_Blend")));
    EXPECT_FALSE(tester.IsExtensionSupported(AsciiString("GL_OES_RGB8_RGBA8"))) << "letter case matters";
    // A name that is merely the beginning of a listed one must not match, which a substring search
    // over the driver's text would get wrong.
    EXPECT_FALSE(tester.IsExtensionSupported(AsciiString("GL_OES_rgb8")));
    EXPECT_FALSE(tester.IsExtensionSupported(AsciiString("")));
    EXPECT_FALSE(tester.IsExtensionSupported(AsciiString("zzz")));

    // A driver may answer with a null pointer when no context is current, so null has to act like
    // an empty text. Blanks alone must not produce an empty word either.
    for (const char* empty : {static_cast<const char*>(nullptr), "", " \t "})
    {
        const ExtensionSupportTester none(empty);
        EXPECT_EQ(none.GetCount(), 0u);
        EXPECT_FALSE(none.IsExtensionSupported(AsciiString("GL_OES_rgb8_rgba8")));
    }
}

// Whether the table holds exactly this format, under these GL values.
bool Offers(const GLFormatFinder& finder, const PF& format, uint32_t glFormat, uint32_t glType)
{
    // A non-null answer does not prove that the format is in the table, because FindBestFormat
    // also returns substitutes. Asked for PF_PVR4 without PVRTC it gives the GL_RGB entry, and
    // only the comparison of the entry's own format with the one asked for turns that into false.
    const GLFormatEntry* entry = finder.FindBestFormat(format);
    return entry != nullptr && PF::Compare(entry->m_pixelFormat, format) == 0 &&
           entry->m_glFormat == glFormat && entry->m_glType == glType;
}

// The packed layouts list their channels from the top bits of a 16-bit value downwards, which
// matches GL's packed types: in GL_UNSIGNED_SHORT_4_4_4_4 the first component, red, takes the
// highest four bits.
const PF c_rgba4444 =
    Plinth::MakeRawFormat({{CD::CT_R, 4}, {CD::CT_G, 4}, {CD::CT_B, 4}, {CD::CT_A, 4}}, 2, 1);
const PF c_rgba5551 =
    Plinth::MakeRawFormat({{CD::CT_R, 5}, {CD::CT_G, 5}, {CD::CT_B, 5}, {CD::CT_A, 1}}, 2, 1);
const PF c_rgb565 = Plinth::MakeRawFormat({{CD::CT_R, 5}, {CD::CT_G, 6}, {CD::CT_B, 5}}, 2, 1);

TEST(GLFormatFinder, TheTableFollowsTheDriversAnswers)
{
    // These play the driver's list of compressed formats. The checks below pair the values with
    // the engine's formats: 0x8C00 with PVR4, 0x8C01 with PVR2, 0x8C02 and 0x8C03 with their alpha
    // forms, and 0x8D64 with ETC1.
    const int32_t pvrAndEtc[] = {0x8C00, 0x8C01, 0x8C02, 0x8C03, 0x8D64};
    const int32_t atc[] = {0x8C92, 0x8C93, 0x87EE};
    struct Case
    {
        const char* name;
        const char* extensions;
        const char* renderer;
        const char* version;
        const int32_t* compressed;
        unsigned compressedCount;
        // One flag stands for a group of entries that come and go together: pvr for four, atc for
        // three, packed for three, dxt35 for two, etc and dxt1 for one. The expected table size
        // further down is the sum of these groups.
        bool pvr, etc, atc, dxt1, dxt35, packed;
    };
    // Three kinds of driver answer are varied. PVRTC, ETC1 and ATITC follow the list of numbers,
    // and the DXT formats follow extension names matched with their letter case. The packed 16-bit
    // entries are there unless renderer and version together name an SGX 540 with one of the early
    // builds; the same build on an SGX 530, or with a null renderer, keeps them.
    const Case cases[] = {
        {"plain", "GL_OES_rgb8_rgba8", "llvmpipe", "OpenGL ES 2.0 Mesa", nullptr, 0, false, false, false,
         false, false, true},
        {"listed pvrtc and etc", "", "PowerVR SGX 535", "OpenGL ES 2.0 IMGSGX535-63.24", pvrAndEtc, 5, true,
         true, false, false, false, true},
        {"listed atc", "", "Adreno", "OpenGL ES 2.0", atc, 3, false, false, true, false, false, true},
        {"dxt1 alone", "GL_EXT_texture_compression_dxt1", "x", "y", nullptr, 0, false, false, false, true,
         false, true},
        {"s3tc", "GL_EXT_texture_compression_s3tc", "x", "y", nullptr, 0, false, false, false, true, true,
         true},
        {"s3tc in other case", "GL_EXT_TEXTURE_COMPRESSION_S3TC", "x", "y", nullptr, 0, false, false, false,
         false, false, true},
        {"sgx 540 build 1.7", "", "PowerVR SGX 540", "OpenGL ES 2.0 build 1.7@785978", nullptr, 0, false,
         false, false, false, false, false},
        {"sgx 540 build 1.6", "", "PowerVR SGX 540", "OpenGL ES 2.0 build 1.6@1", nullptr, 0, false, false,
         false, false, false, false},
        {"sgx 540 build 1.9", "", "PowerVR SGX 540", "OpenGL ES 2.0 build 1.9@2", nullptr, 0, false, false,
         false, false, false, true},
        {"sgx 530 build 1.7", "", "PowerVR SGX 530", "OpenGL ES 2.0 build 1.7@2", nullptr, 0, false, false,
         false, false, false, true},
        {"unknown renderer", "", nullptr, "OpenGL ES 2.0 build 1.7@2", nullptr, 0, false, false, false, false,
         false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ExtensionSupportTester extensions(c.extensions);
        // The finder is built from the injected answers alone and is local to the loop, so the
        // cases neither need a GL context nor touch the shared instance that textures use.
        const GLFormatFinder finder(extensions, c.renderer, c.version, c.compressed, c.compressedCount);

        // These four byte formats are expected whatever the driver says; they are the 4 that the
        // size sum starts with.
        EXPECT_TRUE(Offers(finder, Plinth::MakeRawFormat({{CD::CT_A, 8}}), GL_ALPHA, GL_UNSIGNED_BYTE));
        EXPECT_TRUE(Offers(finder, Plinth::MakeRawFormat({{CD::CT_A, 8}, {CD::CT_L, 8}}, 2, 1),
                           GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE));
        EXPECT_TRUE(Offers(finder, c_glRGB, GL_RGB, GL_UNSIGNED_BYTE));
        EXPECT_TRUE(Offers(finder, c_glRGBA, GL_RGBA, GL_UNSIGNED_BYTE));

        // Comparing with the flag tests both directions: the entry has to be there when the flag
        // is true and absent when it is false. Compressed entries carry their GL value as the
        // format and 0 as the type, since GL takes no component type for compressed data.
        EXPECT_EQ(Offers(finder, PF::PF_PVR2, 0x8C01, 0), c.pvr);
        EXPECT_EQ(Offers(finder, PF::PF_PVR4, 0x8C00, 0), c.pvr);
        EXPECT_EQ(Offers(finder, PF::PF_PVR2_ALPHA, 0x8C03, 0), c.pvr);
        EXPECT_EQ(Offers(finder, PF::PF_PVR4_ALPHA, 0x8C02, 0), c.pvr);
        EXPECT_EQ(Offers(finder, PF::PF_ETC1, 0x8D64, 0), c.etc);
        EXPECT_EQ(Offers(finder, PF::PF_ATITC_RGB, 0x8C92, 0), c.atc);
        EXPECT_EQ(Offers(finder, PF::PF_ATITC_RGBA_EXPL, 0x8C93, 0), c.atc);
        EXPECT_EQ(Offers(finder, PF::PF_ATITC_RGBA_INTERP, 0x87EE, 0), c.atc);
        EXPECT_EQ(Offers(finder, PF::PF_DXT1, 0x83F1, 0), c.dxt1);
        EXPECT_EQ(Offers(finder, PF::PF_DXT3, 0x83F2, 0), c.dxt35);
        EXPECT_EQ(Offers(finder, PF::PF_DXT5, 0x83F3, 0), c.dxt35);
        EXPECT_EQ(Offers(finder, c_rgba4444, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4), c.packed);
        EXPECT_EQ(Offers(finder, c_rgba5551, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1), c.packed);
        EXPECT_EQ(Offers(finder, c_rgb565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5), c.packed);

        // The sum catches entries that no check above asks about. For "listed pvrtc and etc" it is
        // 4 + 4 + 1 + 3 = 12, for "s3tc" 4 + 1 + 2 + 3 = 10, and for the SGX 540 with build 1.7
        // just 4.
        const unsigned expected = 4u + (c.pvr ? 4 : 0) + (c.etc ? 1 : 0) + (c.atc ? 3 : 0) +
                                  (c.dxt1 ? 1 : 0) + (c.dxt35 ? 2 : 0) + (c.packed ? 3 : 0);
        ASSERT_EQ(finder.GetCount(), expected);
        // Starting at 1 lets each entry be compared with the one before it. The comparison is
        // strict, so a format entered twice fails here as surely as one out of order.
        for (unsigned i = 1; i < finder.GetCount(); ++i)
            EXPECT_LT(PF::Compare(finder.GetEntry(i - 1).m_pixelFormat, finder.GetEntry(i).m_pixelFormat), 0)
                << i;
    }
}

TEST(GLFormatFinder, FormatsNotInTheTableGoToTheCheapestUncompressedEntry)
{
    const ExtensionSupportTester none("");
    // No extensions and no compressed list, but a renderer that keeps the packed entries: this
    // table holds the four byte formats and the three packed ones, seven in all.
    const GLFormatFinder finder(none, "llvmpipe", "OpenGL ES 2.0 Mesa", nullptr, 0);
    struct Case
    {
        const char* name;
        PF wanted;
        uint32_t glFormat;
        uint32_t glType;
    };
    // The substitute has to keep the channels that were asked for without growing more than
    // needed. Compressed formats without alpha go to GL_RGB, those with alpha to GL_RGBA, and
    // 5:6:5 data stays at 16 bits because the packed entry can hold it.
    const Case cases[] = {
        {"pvrtc without pvrtc", PF::PF_PVR4, GL_RGB, GL_UNSIGNED_BYTE},
        {"pvrtc with alpha", PF::PF_PVR2_ALPHA, GL_RGBA, GL_UNSIGNED_BYTE},
        {"dxt5 without s3tc", PF::PF_DXT5, GL_RGBA, GL_UNSIGNED_BYTE},
        {"argb in swapped bytes", c_argbSwapped, GL_RGBA, GL_UNSIGNED_BYTE},
        {"rgba in written order",
         Plinth::MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}}), GL_RGBA,
         GL_UNSIGNED_BYTE},
        {"luminance", c_l8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
        {"rgb 5:6:5 in one group", Plinth::MakeRawFormat({{CD::CT_R, 5}, {CD::CT_G, 6}, {CD::CT_B, 5}}),
         GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const GLFormatEntry* entry = finder.FindBestFormat(c.wanted);
        ASSERT_NE(entry, nullptr);
        // Compression kind 0 marks an uncompressed entry. A compressed substitute would be
        // useless, because the pixels still have to be converted into whatever entry is returned.
        EXPECT_EQ(entry->m_pixelFormat.m_compression.m_kind, 0u);
        EXPECT_EQ(entry->m_glFormat, c.glFormat);
        EXPECT_EQ(entry->m_glType, c.glType);
    }

    // With the packed entries gone the 16-bit layouts fall back to 8 bits a channel.
    const GLFormatFinder sgx(none, "PowerVR SGX 540", "OpenGL ES 2.0 build 1.8@1", nullptr, 0);
    // Build 1.8 is one more of the builds that lose the packed entries, next to 1.6 and 1.7 in the
    // test above. The 5:6:5 request then takes 24 bits a texel instead of 16, and keeps every bit
    // of its colour.
    const GLFormatEntry* entry = sgx.FindBestFormat(c_rgb565);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_glFormat, static_cast<uint32_t>(GL_RGB));
    EXPECT_EQ(entry->m_glType, static_cast<uint32_t>(GL_UNSIGNED_BYTE));

    // Before the render thread has built the driver's table, other threads get the guaranteed one.
    const GLFormatFinder guaranteed;
    // The finder without arguments needs neither a driver nor a context. It has no packed entries,
    // so 5:6:5 goes to bytes here as well; a format picked from it is therefore one that the
    // fuller tables above also hold.
    ASSERT_EQ(guaranteed.GetCount(), Plinth::GuaranteedPixelFormat_OpenGLES2::count);
    EXPECT_TRUE(Offers(guaranteed, c_glRGBA, GL_RGBA, GL_UNSIGNED_BYTE));
    EXPECT_EQ(guaranteed.FindBestFormat(c_rgb565)->m_glType, static_cast<uint32_t>(GL_UNSIGNED_BYTE));
}

// ---------------------------------------------------------------------------------------------
// Textures on the headless context.

// One context for the program, made before the display singleton that asks it for its size.
Plinth::RenderTestContext& Context()
{
    // The software rasteriser's worker threads and the shader cache's writer run uninstrumented
    // code that the thread sanitizer misreads as racing with ours; rasterising on the calling
    // thread without a disk cache keeps the report to this program's own threads.
    static const bool s_environment = []
    {
        // The last argument 0 leaves a value already set in the environment alone, so a run can
        // still choose its own settings. Both variables must be set before the driver starts,
        // hence the static initialiser that runs ahead of the first ProgramContext call, and once
        // only.
        setenv("LP_NUM_THREADS", "0", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        return true;
    }();
    (void)s_environment;
    return Plinth::Testing::ProgramContext(32, 32);
}

Texture2D_iPhone* AsGL(const SmartPtr<Texture2D>& texture)
{
    // Texture2D::Load makes nothing else on this platform.
    return static_cast<Texture2D_iPhone*>(texture.GetPtr());
}

// A square source of distinct bytes, so a misplaced or dropped byte shows.
SmartPtr<TestTextureSource> MakeSource(const PF& format, unsigned side)
{
    // GetLayerWritable reports the layer's size through its last argument, so the fill loop fits
    // any format and side without working out the row length here.
    SmartPtr<TestTextureSource> source(new TestTextureSource(format, side, side));
    uint32_t size = 0;
    uint8_t* pixels = source->m_buffer.GetLayerWritable(0, 0, size);
    // Multiplying by 7, an odd number, gives 256 different bytes before the sequence repeats: 3,
    // 10, 17, 24 and so on, wrapping from 255 to 6. The largest source made this way, 8 by 8 in
    // RGBA, is exactly 256 bytes, so no value occurs twice in it.
    for (uint32_t i = 0; i < size; ++i)
        pixels[i] = static_cast<uint8_t>(i * 7 + 3);
    return source;
}

GLint TextureParameter(GLuint name, GLenum parameter)
{
    // The start value -1 is none of the GL constants the tests compare with, so a query that fails
    // and writes nothing shows up as a mismatch.
    GLint value = -1;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    // The binding ends at 0, not at what it was before. A test that wants to know which texture
    // the engine left bound has to ask GL before it calls this helper.
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

// The texture's level 0 as GL holds it, read through a frame buffer: RGBA, row 0 first.
std::vector<uint8_t> ReadTexture(GLuint name, int width, int height)
{
    // The buffer starts at full size and is emptied when the frame buffer is incomplete. Callers
    // therefore assert the size first, which also keeps their memcmp within the data.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    else
    {
        rgba.clear();
    }
    // The headless context draws into a frame buffer of its own, so that one is bound again rather
    // than 0. Doing it before the delete matters, since deleting the bound frame buffer would make
    // GL fall back to 0.
    glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
    glDeleteFramebuffers(1, &frameBuffer);
    return rgba;
}

// Runs each GL test with the calling thread in the role of the render thread and with the queue
// emptied before and after. The scope member is built with the fixture, before SetUp, so the
// format table and the first frame already see that role.
class GLTexture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_display = DisplayManager::GetInstance();
        // The display is shared by all the tests, and several of them change these defaults.
        // Setting the three here makes a test independent of which ones ran before it and of
        // whether they got as far as restoring them.
        m_display->m_mipmapsAllowed = true;
        m_display->SetTextureMagFilter(TextureSamplerSettings::TEXTURE_FILTER_LINEAR);
        m_display->SetTextureMinFilter(TextureSamplerSettings::TEXTURE_FILTER_LINEAR_MIP_NEAREST);
        // Built here, on the render thread, as the game's first texture builds it.
        ASSERT_GT(GLFormatFinder::GetInstance()->GetCount(), Plinth::GuaranteedPixelFormat_OpenGLES2::count);
        // Anything earlier tests left in the queue runs now, not inside the frame a test counts on.
        Frame();
    }

    void TearDown() override
    {
        // Uploads or releases that a test left queued are dealt with while its render thread scope
        // still stands, since fixture members are destroyed after TearDown.
        Frame();
    }

    void Frame()
    {
        // Queued texture work is done in BeginFrame, so this one call is what the tests rely on.
        // The other two complete the frame and keep begin and end paired for the next one.
        m_display->BeginFrame();
        m_display->EndFrame();
        m_display->SwapBuffers();
    }

    DisplayManager* m_display = nullptr;
    Plinth::Testing::RenderThreadScope m_renderThread;
};

TEST_F(GLTexture, LoadingOnTheRenderThreadUploadsAtOnce)
{
    SmartPtr<TestTextureSource> source = MakeSource(c_glRGBA, 4);
    // The final true asks Load to cache the texture straight away. With false, as other tests
    // show, no GL name exists and the source is not even locked until Cache or Set is called.
    SmartPtr<Texture2D> texture =
        Texture2D::Load(SmartPtr<Plinth::TextureSource>(source), 0, Texture::Pad, true);
    ASSERT_TRUE(texture);
    Texture2D_iPhone* gl = AsGL(texture);
    // The name is kept in a local because gl points into the texture and is dead once the texture
    // is cleared; the last check still needs the number.
    const GLuint name = gl->GetGLName();
    ASSERT_NE(name, 0u);
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    EXPECT_TRUE(texture->IsReady());
    EXPECT_TRUE(texture->AutoInstanceIsListed());
    EXPECT_EQ(texture->GetHandle(), name);
    EXPECT_EQ(texture->GetHash(), 77u);
    EXPECT_STREQ(texture->Debug_ToString()._GetPtr(), "Texture2D(Crop(test))");
    EXPECT_EQ(texture->GetWidth(), 4u);
    EXPECT_EQ(texture->m_hasAlpha, 1u);
    EXPECT_FALSE(gl->IsCompressed());
    // The lock is given back once the pixels are in GL.
    EXPECT_EQ(source->m_locks, source->m_unlocks);

    // The 4 by 4 RGBA source has 64 bytes and GL's layout is the same, so no conversion takes
    // place and the read must equal the source byte for byte.
    const std::vector<uint8_t> read = ReadTexture(name, 4, 4);
    ASSERT_EQ(read.size(), 64u);
    EXPECT_EQ(0, std::memcmp(read.data(), source->Pixels(), 64)) << "the bytes arrive in GL unchanged";

    // With mip levels the estimate counts a third more.
    EXPECT_EQ(texture->GetGPUMemoryEstimate(), 64u * 4 / 3);
    // Wrap modes left at their default mean repeat. Setting m_wrapS or m_wrapT to 1 means clamp to
    // edge, as the Set test shows.
    EXPECT_EQ(TextureParameter(name, GL_TEXTURE_WRAP_S), GL_REPEAT);

    // Destroyed on the render thread, the GL name goes with it.
    texture.Clear();
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

TEST_F(GLTexture, PixelsNeedingConversionAndNarrowRowsArriveIntact)
{
    // Two-pixel-wide RGB rows are 6 bytes: under GL's default 4-byte row alignment they would be
    // read with gaps and past the end of the block.
    SmartPtr<TestTextureSource> rgb = MakeSource(c_glRGB, 2);
    SmartPtr<Texture2D> rgbTexture =
        Texture2D::Load(SmartPtr<Plinth::TextureSource>(rgb), 0, Texture::Pad, true);
    ASSERT_NE(AsGL(rgbTexture)->GetGLName(), 0u);
    EXPECT_EQ(rgbTexture->m_hasAlpha, 0u);
    std::vector<uint8_t> read = ReadTexture(AsGL(rgbTexture)->GetGLName(), 2, 2);
    ASSERT_EQ(read.size(), 16u);
    // The block holds 2 * 2 * 3 = 12 bytes. With rows aligned to 4 bytes GL would look for the
    // second one at byte 8 instead of 6 and read up to byte 14. Alpha is left out of the
    // comparison, for the source has none.
    for (unsigned pixel = 0; pixel < 4; ++pixel)
    {
        for (unsigned channel = 0; channel < 3; ++channel)
            EXPECT_EQ(read[pixel * 4 + channel], rgb->Pixels()[pixel * 3 + channel])
                << pixel << " " << channel;
    }

    // Swapped ARGB bytes (B, G, R, A in memory) are converted to GL's R, G, B, A once, off GL.
    SmartPtr<TestTextureSource> argb = MakeSource(c_argbSwapped, 4);
    SmartPtr<Texture2D> argbTexture =
        Texture2D::Load(SmartPtr<Plinth::TextureSource>(argb), 0, Texture::Scale, true);
    ASSERT_NE(AsGL(argbTexture)->GetGLName(), 0u);
    // After caching, m_dataInfo describes the converted pixels and no longer the source's layout,
    // so code that reads it sees what GL was given.
    EXPECT_EQ(PF::Compare(argbTexture->m_dataInfo.m_pixelFormat, c_glRGBA), 0) << "the format as uploaded";
    EXPECT_EQ(argb->m_locks, argb->m_unlocks) << "the source is unlocked once its pixels are converted";
    read = ReadTexture(AsGL(argbTexture)->GetGLName(), 4, 4);
    ASSERT_EQ(read.size(), 64u);
    const uint8_t* in = argb->Pixels();
    for (unsigned pixel = 0; pixel < 16; ++pixel)
    {
        // The first source texel is 3, 10, 17, 24, meaning B, G, R, A. Red and blue change places
        // and the texel read back must be 17, 10, 3, 24.
        const uint8_t expected[4] = {in[pixel * 4 + 2], in[pixel * 4 + 1], in[pixel * 4], in[pixel * 4 + 3]};
        EXPECT_EQ(0, std::memcmp(&read[pixel * 4], expected, 4)) << "pixel " << pixel;
    }
}

TEST_F(GLTexture, FiltersAndMipLevels)
{
    using F = TextureSamplerSettings;
    // A case holds the three switches that can rule out mip levels, namely the load flags, the
    // display and the texture itself, followed by the filters asked for and what GL should end up
    // with.
    struct Case
    {
        const char* name;
        uint32_t flags;
        bool mipmapsAllowed;
        bool noMipLevels;
        F::TEXTURE_FILTER_TYPES mag;
        F::TEXTURE_FILTER_TYPES min;
        GLint expectedMag;
        GLint expectedMin;
        bool mips;
    };
    // One switch is enough to rule mip levels out. GL treats a texture with a mip filter but
    // without its levels as incomplete and samples black, so the filter must change as well: every
    // mip filter becomes GL_LINEAR, even NEAREST_MIP_NEAREST, while a plain GL_NEAREST stays as it
    // is.
    const Case cases[] = {
        {"display defaults", 0, true, false, F::TEXTURE_FILTER_DISPLAY_DEFAULT,
         F::TEXTURE_FILTER_DISPLAY_DEFAULT, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, true},
        {"trilinear", 0, true, false, F::TEXTURE_FILTER_NEAREST, F::TEXTURE_FILTER_LINEAR_MIP_LINEAR,
         GL_NEAREST, GL_LINEAR_MIPMAP_LINEAR, true},
        {"flags forbid mips", 1, true, false, F::TEXTURE_FILTER_LINEAR, F::TEXTURE_FILTER_LINEAR_MIP_LINEAR,
         GL_LINEAR, GL_LINEAR, false},
        {"flags keep plain filters", 1, true, false, F::TEXTURE_FILTER_NEAREST, F::TEXTURE_FILTER_NEAREST,
         GL_NEAREST, GL_NEAREST, false},
        {"display forbids mips", 0, false, false, F::TEXTURE_FILTER_DISPLAY_DEFAULT,
         F::TEXTURE_FILTER_NEAREST_MIP_NEAREST, GL_LINEAR, GL_LINEAR, false},
        {"texture forbids mips", 0, true, true, F::TEXTURE_FILTER_DISPLAY_DEFAULT,
         F::TEXTURE_FILTER_DISPLAY_DEFAULT, GL_LINEAR, GL_LINEAR, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_display->m_mipmapsAllowed = c.mipmapsAllowed;
        SmartPtr<TestTextureSource> source = MakeSource(c_glRGBA, 8);
        // Loaded without caching, because the fields set below have to be in place before the
        // first upload; Cache then reads them.
        SmartPtr<Texture2D> texture =
            Texture2D::Load(SmartPtr<Plinth::TextureSource>(source), c.flags, Texture::Pad, false);
        texture->m_noMipLevels = c.noMipLevels;
        texture->m_magFilter = c.mag;
        texture->m_minFilter = c.min;
        texture->Cache();
        const GLuint name = AsGL(texture)->GetGLName();
        ASSERT_NE(name, 0u);
        EXPECT_EQ(TextureParameter(name, GL_TEXTURE_MAG_FILTER), c.expectedMag);
        EXPECT_EQ(TextureParameter(name, GL_TEXTURE_MIN_FILTER), c.expectedMin);
        // 8 * 8 * 4 is 256 bytes. With mip levels the estimate is 256 * 4 / 3 = 341 in whole
        // numbers, so the figure also tells whether the texture counts itself as having levels.
        EXPECT_EQ(texture->GetGPUMemoryEstimate(), c.mips ? 256u * 4 / 3 : 256u);
    }
    m_display->m_mipmapsAllowed = true;

    // Filter 6 takes the defaults in force at the first Cache and keeps them.
    m_display->SetTextureMinFilter(F::TEXTURE_FILTER_NEAREST_MIP_LINEAR);
    m_display->SetTextureMagFilter(F::TEXTURE_FILTER_NEAREST);
    SmartPtr<Texture2D> texture =
        Texture2D::Load(SmartPtr<Plinth::TextureSource>(MakeSource(c_glRGBA, 8)), 0, Texture::Pad, true);
    // The "display default" value is replaced in the texture's own fields by the concrete filters,
    // and this is what makes it immune to later changes of the display.
    EXPECT_EQ(texture->m_minFilter, F::TEXTURE_FILTER_NEAREST_MIP_LINEAR);
    EXPECT_EQ(texture->m_magFilter, F::TEXTURE_FILTER_NEAREST);
    m_display->SetTextureMinFilter(F::TEXTURE_FILTER_LINEAR);
    m_display->SetTextureMagFilter(F::TEXTURE_FILTER_LINEAR);
    const GLuint name = AsGL(texture)->GetGLName();
    // The display now says linear for both filters. Applying the filters again must use the
    // texture's stored ones, otherwise the next two checks would see the new defaults.
    AsGL(texture)->UpdateFilter();
    EXPECT_EQ(TextureParameter(name, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_LINEAR);
    EXPECT_EQ(TextureParameter(name, GL_TEXTURE_MAG_FILTER), GL_NEAREST);

    // SetFilter reaches GL at once on the render thread, and leaves no texture bound.
    texture->SetFilter(F::TEXTURE_FILTER_LINEAR, F::TEXTURE_FILTER_NEAREST);
    // The binding is asked for before any TextureParameter call, because that helper unbinds the
    // texture itself and would hide one left bound by SetFilter.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    // SetFilter takes the magnifying filter first and the minifying one second. The two differ
    // here, so swapped arguments would be noticed.
    EXPECT_EQ(TextureParameter(name, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(name, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    m_display->SetTextureMinFilter(F::TEXTURE_FILTER_LINEAR_MIP_NEAREST);
}

TEST_F(GLTexture, SetCachesANeverCachedTextureAndARegionChangeDropsTheCopy)
{
    SmartPtr<TestTextureSource> source = MakeSource(c_glRGBA, 4);
    SmartPtr<Texture2D> texture =
        Texture2D::Load(SmartPtr<Plinth::TextureSource>(source), 0, Texture::Pad, false);
    Texture2D_iPhone* gl = AsGL(texture);
    EXPECT_EQ(gl->GetGLName(), 0u);
    EXPECT_FALSE(texture->IsReady());
    // A lock count of 0 shows that loading without caching has not read any pixels yet.
    EXPECT_EQ(source->m_locks, 0);

    texture->m_wrapS = 1;
    texture->Set();
    const GLuint first = gl->GetGLName();
    ASSERT_NE(first, 0u);
    // Two globals name the current texture, and Set and UnSet have to change both. If one lagged
    // behind, code that skips a bind on the strength of it could draw with the wrong texture.
    EXPECT_EQ(Plinth::g_CurrentlySetOpenGLTexture, texture.GetPtr());
    EXPECT_EQ(Plinth::iPhone::g__CurrentlySetTexture, texture.GetPtr());
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), first);
    EXPECT_EQ(TextureParameter(first, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TextureParameter(first, GL_TEXTURE_WRAP_T), GL_REPEAT);

    // A changed wrap mode is applied at the next Set.
    texture->m_wrapT = 1;
    // Writing the wrap field directly tells nobody, so the flag has to be raised by hand. Set
    // applies the sampler state when it finds the flag and lowers it again, which saves the GL
    // calls on later Sets.
    texture->m_samplerChanged = true;
    texture->Set();
    EXPECT_EQ(TextureParameter(first, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_FALSE(texture->m_samplerChanged);
    texture->UnSet(false);
    EXPECT_EQ(Plinth::g_CurrentlySetOpenGLTexture, nullptr);
    EXPECT_EQ(Plinth::iPhone::g__CurrentlySetTexture, nullptr);

    // A region change frees the GL copy; the next Set uploads the source anew.
    const int locksBefore = source->m_locks;
    source->NotifyRegionChanged(Plinth::TextureSource::c_wholeImage);
    EXPECT_EQ(gl->GetGLName(), 0u);
    EXPECT_EQ(glIsTexture(first), GL_FALSE);
    EXPECT_EQ(texture->GetGPUMemoryEstimate(), 0u);
    // Byte 0 was 3 in the first upload. Finding 0xEE in GL afterwards proves that the pixels were
    // read from the source again and not taken from an older copy.
    source->Pixels()[0] = 0xEE;
    texture->Set();
    ASSERT_NE(gl->GetGLName(), 0u);
    EXPECT_EQ(source->m_locks, locksBefore + 1);
    EXPECT_EQ(ReadTexture(gl->GetGLName(), 4, 4)[0], 0xEE);

    // So does a format change.
    source->NotifyFormatChanged();
    EXPECT_EQ(gl->GetGLName(), 0u);
    // GetGLName merely reports the copy, which is 0 after the format change. GetHandle has to
    // deliver a usable name, so asking for it brings the copy back.
    EXPECT_NE(texture->GetHandle(), 0u);

    // A destroyed texture is no longer the currently set one.
    texture->Set();
    // Destroying the texture while it is set must clear the global as well, or the global would
    // point at freed memory and a later Set would compare against it.
    texture.Clear();
    EXPECT_EQ(Plinth::g_CurrentlySetOpenGLTexture, nullptr);
}

TEST_F(GLTexture, TexturesWithoutUsablePixelsNeverBind)
{
    // An unknown rescale method gives no wrapped source.
    SmartPtr<TestTextureSource> source = MakeSource(c_glRGBA, 4);
    // The value 7 is cast into the enum to reach the unknown case. Load still returns a texture
    // object, one without a source, so the calls that follow must all cope with that instead of
    // dereferencing null.
    SmartPtr<Texture2D> unknown = Texture2D::Load(SmartPtr<Plinth::TextureSource>(source), 0,
                                                  static_cast<Texture::Pow2RescaleMethod>(7), true);
    ASSERT_TRUE(unknown);
    unknown->Set();
    EXPECT_EQ(AsGL(unknown)->GetGLName(), 0u);
    EXPECT_EQ(unknown->GetHandle(), 0u);
    EXPECT_EQ(unknown->GetHash(), 0u);
    EXPECT_STREQ(unknown->Debug_ToString()._GetPtr(), "Null Texture Source!");
    // The source handed in was dropped, not wrapped, so nobody may have locked it.
    EXPECT_EQ(source->m_locks, 0);
    unknown->UnSet(false);

    // A source without data, and data the converter cannot turn into a GL format.
    SmartPtr<TestTextureSource> empty = MakeSource(c_glRGBA, 4);
    empty->m_empty = true;
    // Three bits of red and three of green is a layout for which no conversion exists. Unlike the
    // empty source, this one does hand out data, so it takes the path that fails after a
    // successful lock.
    SmartPtr<TestTextureSource> odd = MakeSource(Plinth::MakeRawFormat({{CD::CT_R, 3}, {CD::CT_G, 3}}), 4);
    for (TestTextureSource* s : {empty.GetPtr(), odd.GetPtr()})
    {
        SmartPtr<Texture2D> texture =
            Texture2D::Load(SmartPtr<Plinth::TextureSource>(s), 0, Texture::Pad, true);
        texture->Set();
        EXPECT_EQ(AsGL(texture)->GetGLName(), 0u) << s->m_empty;
        // Caching has to have tried the source at least once. The exact number is left open, since
        // both Load and Set may try.
        EXPECT_GT(s->m_locks, 0);
        // A lock that yielded data is always given back, converted or not.
        EXPECT_EQ(s->m_unlocks, s->m_empty ? 0 : s->m_locks);
        texture->UnSet(false);
    }
    // A null source gives a null texture, which differs from the unknown rescale method above,
    // where an object without a source comes back. Callers have to test the result.
    EXPECT_EQ(Texture2D::Load(SmartPtr<Plinth::TextureSource>(), 0, Texture::Pad, true).GetPtr(), nullptr);
}

TEST_F(GLTexture, WithoutARenderThreadATextureStaysPrepared)
{
    // As in programs with no display running: nothing drains the queue.
    Plinth::s_renderThreadID = Plinth::ThreadID{};
    SmartPtr<TestTextureSource> source = MakeSource(c_glRGBA, 4);
    SmartPtr<Texture2D> texture =
        Texture2D::Load(SmartPtr<Plinth::TextureSource>(source), 0, Texture::Pad, true);
    // Ready here means that the pixels are prepared, not that GL has them: the name is still 0.
    // Code that needs the GL copy must look at the name.
    EXPECT_TRUE(texture->IsReady());
    EXPECT_EQ(AsGL(texture)->GetGLName(), 0u);
    EXPECT_EQ(source->m_locks - source->m_unlocks, 1) << "the prepared pixels stay locked for the upload";

    // Destroyed before any upload, the prepared pixels are given back.
    SmartPtr<TestTextureSource> dropped = MakeSource(c_glRGBA, 4);
    SmartPtr<Texture2D> gone =
        Texture2D::Load(SmartPtr<Plinth::TextureSource>(dropped), 0, Texture::Pad, true);
    gone.Clear();
    EXPECT_EQ(dropped->m_locks, dropped->m_unlocks);

    // The thread takes up its role again and the frame works off the queue. The upload finds the
    // pixels prepared earlier, and only then is the lock on the source released.
    Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();
    Frame();
    EXPECT_NE(AsGL(texture)->GetGLName(), 0u);
    EXPECT_EQ(source->m_locks, source->m_unlocks);
}

// Textures cached on worker threads: the pixels are prepared there, and GL sees them only inside
// the next BeginFrame.
TEST_F(GLTexture, UploadsQueuedByWorkersHappenInsideBeginFrame)
{
    constexpr int c_threads = 4;
    constexpr int c_perThread = 6;
    std::vector<SmartPtr<TestTextureSource>> sources;
    // Four threads with six textures each give 24 sources. Even numbers hold GL's own layout and
    // odd ones swapped bytes, so the workers prepare both locked source pixels and converted
    // copies.
    for (int i = 0; i < c_threads * c_perThread; ++i)
        sources.push_back(MakeSource(i % 2 == 0 ? c_glRGBA : c_argbSwapped, 8));
    // Sized before the threads start, because each worker writes just its own elements: worker 1
    // fills 6 to 11. With no element shared and no growth of the vector, no mutex is needed.
    std::vector<SmartPtr<Texture2D>> textures(sources.size());
    std::vector<SmartPtr<TestTextureSource>> droppedSources;
    for (int i = 0; i < c_threads; ++i)
        droppedSources.push_back(MakeSource(c_glRGBA, 4));

    std::vector<std::thread> workers;
    for (int t = 0; t < c_threads; ++t)
    {
        // The loop counter t is captured by value, as it moves on while the threads run. The rest
        // is captured by reference and outlives the threads thanks to the joins below.
        workers.emplace_back(
            [&, t]
            {
                // The second Cache inside this loop hits every third number, both even and odd
                // ones, so the replaced preparation is tested with and without conversion. If the
                // first were kept, its lock would be missing in the count checked after the frame.
                for (int i = t * c_perThread; i < (t + 1) * c_perThread; ++i)
                {
                    textures[i] =
                        Texture2D::Load(SmartPtr<Plinth::TextureSource>(sources[i]), 0, Texture::Pad, true);
                    // A second preparation before the upload replaces the first.
                    if (i % 3 == 0)
                        textures[i]->Cache();
                }
                // Dropped before any frame: its queued upload must do nothing.
                SmartPtr<Texture2D> dropped = Texture2D::Load(
                    SmartPtr<Plinth::TextureSource>(droppedSources[t]), 0, Texture::Pad, true);
            });
    }
    // The joins come before any look at the textures: they make the workers' writes visible to
    // this thread and end their use of the captured locals.
    for (std::thread& worker : workers)
        worker.join();

    for (const SmartPtr<Texture2D>& texture : textures)
    {
        ASSERT_TRUE(texture);
        EXPECT_TRUE(texture->IsReady());
        EXPECT_EQ(AsGL(texture)->GetGLName(), 0u) << "uploaded outside a frame";
    }
    // The texture died on the worker while its upload was still queued. Its source must be
    // unlocked by then, without waiting for a frame.
    for (const SmartPtr<TestTextureSource>& dropped : droppedSources)
        EXPECT_EQ(dropped->m_locks, dropped->m_unlocks);

    // The checks stand between BeginFrame and EndFrame on purpose: the uploads have to be finished
    // when BeginFrame returns, so that the frame can already draw with them.
    m_display->BeginFrame();
    for (size_t i = 0; i < textures.size(); ++i)
    {
        const GLuint name = AsGL(textures[i])->GetGLName();
        ASSERT_NE(name, 0u) << i;
        EXPECT_EQ(sources[i]->m_locks, sources[i]->m_unlocks) << i;
        const std::vector<uint8_t> read = ReadTexture(name, 8, 8);
        ASSERT_EQ(read.size(), 256u);
        const uint8_t* in = sources[i]->Pixels();
        // Unconverted textures are compared whole. For swapped ones the first byte, red from
        // source byte 2, is enough to tell a converted upload from a raw one; another test checks
        // every texel.
        if (i % 2 == 0)
            EXPECT_EQ(0, std::memcmp(read.data(), in, 256)) << i;
        else
            EXPECT_EQ(read[0], in[2]) << i;
    }
    m_display->EndFrame();
    m_display->SwapBuffers();

    // Textures released on a worker are freed on the render thread at the next frame.
    const GLuint name = AsGL(textures[0])->GetGLName();
    std::thread releaser([&] { textures[0]->ReleaseCache(); });
    releaser.join();
    // The GL context belongs to the render thread, so the worker can only queue the release. Until
    // the next frame the old name stays valid, and the texture must go on reporting it.
    EXPECT_EQ(AsGL(textures[0])->GetGLName(), name);
    Frame();
    EXPECT_EQ(AsGL(textures[0])->GetGLName(), 0u);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}
// A loader's own texture defaults are its thread's: a worker loading art without mip levels and
// with plain filters must not change what a texture cached on the render thread at that moment
// gets, and the worker's texture keeps its settings when the render thread uploads it later.
TEST_F(GLTexture, ATextureDefaultsScopeReachesOnlyTheTexturesOfItsThread)
{
    using F = TextureSamplerSettings;
    // Declared outside the thread so that the texture outlives it; this thread reads the pointer
    // only after the join.
    SmartPtr<Texture2D> workers;
    SmartPtr<Texture2D> renders;
    std::mutex lock;
    std::condition_variable changed;
    // Guarded by lock and moving in one direction: 1 says the worker has both scopes open and its
    // texture cached, 2 says the render thread has cached its own. Waiting on the value and not on
    // the bare signal covers a notify that comes before the wait, and spurious wake-ups.
    int step = 0;
    std::thread worker(
        [&]
        {
            Plinth::TextureDefaultsScope outer;
            outer.SetMagFilter(F::TEXTURE_FILTER_NEAREST);
            {
                Plinth::TextureDefaultsScope inner;
                inner.SetMinFilter(F::TEXTURE_FILTER_LINEAR);
                inner.SetMipmapsAllowed(false);
                // Cached under both scopes at once: nearest magnification comes from the outer
                // one, the plain linear filter and the ban on mip levels from the inner one.
                workers = Texture2D::Load(SmartPtr<Plinth::TextureSource>(MakeSource(c_glRGBA, 8)), 0,
                                          Texture::Pad, true);
                // Held while the render thread caches its own.
                std::unique_lock<std::mutex> held(lock);
                step = 1;
                changed.notify_all();
                changed.wait(held, [&] { return step == 2; });
            }
            // The inner scope restored what the outer one set, and only that.
            EXPECT_EQ(m_display->GetTextureMagFilter(), F::TEXTURE_FILTER_NEAREST);
            // The outer scope changed the magnifying filter alone, so the other two getters must
            // give the display's values again. The getters answer for the calling thread, which is
            // why these checks run on the worker.
            EXPECT_EQ(m_display->GetTextureMinFilter(), F::TEXTURE_FILTER_LINEAR_MIP_NEAREST);
            EXPECT_TRUE(m_display->AreMipmapsAllowed());
        });
    {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [&] { return step == 1; });
        // Both scopes are open on the worker at this moment, as it waits for step 2. Seeing the
        // display's own values here proves that the scopes do not write to the shared display.
        EXPECT_EQ(m_display->GetTextureMagFilter(), F::TEXTURE_FILTER_LINEAR);
        EXPECT_EQ(m_display->GetTextureMinFilter(), F::TEXTURE_FILTER_LINEAR_MIP_NEAREST);
        EXPECT_TRUE(m_display->AreMipmapsAllowed());
        renders = Texture2D::Load(SmartPtr<Plinth::TextureSource>(MakeSource(c_glRGBA, 8)), 0, Texture::Pad, true);
        step = 2;
        changed.notify_all();
    }
    worker.join();

    Frame();
    const GLuint renderName = AsGL(renders)->GetGLName();
    const GLuint workerName = AsGL(workers)->GetGLName();
    ASSERT_NE(renderName, 0u);
    ASSERT_NE(workerName, 0u);
    EXPECT_EQ(TextureParameter(renderName, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(TextureParameter(renderName, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(renders->GetGPUMemoryEstimate(), 256u * 4 / 3);
    // The upload itself ran on the render thread, where linear with mips is the default. Nearest
    // and plain linear can only come from what the texture took over when it was cached on the
    // worker.
    EXPECT_EQ(TextureParameter(workerName, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(workerName, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(workers->GetGPUMemoryEstimate(), 256u);
    // Cached again outside any scope, the worker's texture still builds no mip levels.
    workers->ReleaseCache();
    workers->Cache();
    // The defaults of this thread allow mip levels, so the answer false has to come from the
    // texture, which keeps the ban after its scope has gone.
    EXPECT_FALSE(AsGL(workers)->AreMipLevelsAllowed());
    EXPECT_EQ(workers->GetGPUMemoryEstimate(), 256u);
}

// Each texture loaded from its own file is its own UV mesh: the cache keeps one record per texture,
// built from that texture's mesh.
TEST_F(GLTexture, TexturesOfDifferentFilesAreDifferentUVMeshes)
{
    Plinth::Testing::TempFolder folder("uv-mesh-ids");
    Plinth::FileSystem_Direct* files = new Plinth::FileSystem_Direct();
    files->Initialise((folder.Path().string() + "/").c_str(), false);
    // The files written below are opened with the same value, 0xE7, which ties them to the
    // temporary folder.
    FileManager::GetInstance()->AddSystem(files, 0xE7u, 1);
    // The left edge of the mesh is the one thing in which the two files differ; the pixels are
    // identical. Textures told apart by their content alone would be confused here.
    const float offsets[2] = {0.0f, 0.25f};
    const char* const names[2] = {"first.tex", "second.tex"};
    SmartPtr<Texture2D> textures[2];
    for (int i = 0; i < 2; ++i)
    {
        SmartPtr<TestTextureSource> source = MakeSource(c_glRGBA, 4);
        Plinth::TextureSource::Data& data = source->m_buffer;
        // A rectangle from the offset to 1 across and 0 to 1 down, cut into the triangles 0, 1, 2
        // and 0, 2, 3. The first vertex carries the offset and is the one checked later.
        data.m_meshVertices = {{offsets[i], 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {offsets[i], 1.0f}};
        data.m_meshIndices = {0, 1, 2, 0, 2, 3};
        data.m_userValue = 6;
        Plinth::File out(names[i], Plinth::FileOpenMode::Write | Plinth::FileOpenMode::Truncate, 0xE7u);
        ASSERT_TRUE(out.Open());
        ASSERT_TRUE(Plinth::TextureWriter::WriteTex3Format(out, &data));
        // Closed before the loader opens the same name, so that it finds the complete file.
        out.Close();
        textures[i] = Texture2D::Load(
            SmartPtr<Plinth::TextureSource>(Plinth::TextureLoader::CreateLoader(names[i], files)), 0, Texture::Pad,
            true);
        ASSERT_TRUE(textures[i]) << names[i];
    }
    EXPECT_NE(textures[0]->GetUVMeshId(), textures[1]->GetUVMeshId());
    Plinth::UVList_Cache& cache = Plinth::UVList_Cache::GetInstance();
    // Records left by earlier tests are dropped first, so both lookups have to build theirs from
    // the textures made here.
    cache.ClearCachedData();
    Plinth::UVList_CacheData* first = cache.GetCachedUVInformation(*textures[0]);
    Plinth::UVList_CacheData* second = cache.GetCachedUVInformation(*textures[1]);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    for (int i = 0; i < 2; ++i)
    {
        const auto& vertices = (i == 0 ? first : second)->GetClipperTree().GetVertices();
        ASSERT_FALSE(vertices.empty()) << names[i];
        // Two different records could still have been built from the same mesh. The first x, 0 for
        // one and 0.25 for the other, shows that each came from its own texture.
        EXPECT_FLOAT_EQ(vertices[0].x, offsets[i]) << names[i];
    }
    // The order of the clean-up follows the dependencies: first the records built from the
    // textures, then the textures, and last the file system they were loaded from.
    cache.ClearCachedData();
    textures[0] = textures[1] = SmartPtr<Texture2D>();
    FileManager::GetInstance()->RemoveSystem(files);
}

// Draws the texture into a frame buffer of exactly the level's size, sampling the nearest texel of
// the nearest level: each pixel reads one texel of that level. RGBA, row 0 first; empty when the
// frame buffer cannot be made.
std::vector<uint8_t> SampleLevel(GLuint program, GLuint texture, int width, int height)
{
    GLuint target = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    // The target's size selects the level: GL compares texels with pixels, so a 64 by 16 texture
    // drawn into 16 by 4 covers 4 texels a pixel, and log2 of 4 gives level 2. Pixel centres then
    // fall on texel centres of that level.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    std::vector<uint8_t> rgba;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        glViewport(0, 0, width, height);
        glUseProgram(program);
        glBindTexture(GL_TEXTURE_2D, texture);
        // These filters stay on the texture that was passed in. Nearest within and between levels
        // is required, as any blending would mix texels and blur a difference.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        const GLfloat corners[] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
        // With no buffer bound the pointer in the next call is taken as an address in client
        // memory. The array must therefore live until glDrawArrays has read it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glEnableVertexAttribArray(0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        rgba.resize(static_cast<size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    // The frame buffer, the program and the texture binding are put back here, but not the
    // viewport: the caller has to save and restore that.
    glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
    glDeleteFramebuffers(1, &frameBuffer);
    glDeleteTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    return rgba;
}

GLuint CompileLevelSampler()
{
    // The corners run from 0 to 1 and serve as texture coordinates directly, while corner * 2 - 1
    // stretches them to clip space, -1 to 1. Texel row 0 thus lands in pixel row 0. The sampler
    // uniform is not set and keeps GL's initial value 0, the first texture unit.
    const char* vertex = "attribute vec2 corner; varying highp vec2 uv;\n"
                         "void main() { uv = corner; gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0); }\n";
    const char* fragment = "uniform sampler2D image; varying highp vec2 uv;\n"
                           "void main() { gl_FragColor = texture2D(image, uv); }\n";
    const GLuint program = glCreateProgram();
    for (const auto& [kind, text] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vertex},
                                     std::pair<GLenum, const char*>{GL_FRAGMENT_SHADER, fragment}})
    {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // The shader is only marked for deletion while it is attached, and goes away with the
        // program. Compile errors are not asked for here: a shader that failed makes the link
        // fail, which is checked below.
        glDeleteShader(shader);
    }
    // Must precede the link, which is when attribute locations are fixed. SampleLevel feeds its
    // corners to attribute 0 without looking the name up.
    glBindAttribLocation(program, 0, "corner");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == 0)
    {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// The levels below 0 are made on the CPU for 8-bit RGBA; every one must sample exactly as the
// driver's own generated level, or a texture drawn smaller than its size would change its look.
TEST_F(GLTexture, MipLevelsMadeOnTheCPUSampleExactlyAsTheDriversOwn)
{
    // The sides differ so that one reaches 1 before the other: 64x16, 32x8, 16x4, 8x2, 4x1, 2x1,
    // 1x1. The last levels are averaged along one direction only, an edge case a square would
    // miss.
    constexpr int c_width = 64;
    constexpr int c_height = 16;
    SmartPtr<TestTextureSource> source(new TestTextureSource(c_glRGBA, c_width, c_height));
    uint32_t size = 0;
    uint8_t* pixels = source->m_buffer.GetLayerWritable(0, 0, size);
    ASSERT_EQ(size, uint32_t(c_width * c_height * 4));
    // Noise, with runs of transparent texels and of extremes as the art has at its edges.
    uint32_t state = 12345u;
    for (uint32_t i = 0; i < size; ++i)
    {
        // A fixed start value gives the same noise in every run, so a failure can be repeated.
        // Unsigned arithmetic wraps by definition, and the upper half is used because the low bits
        // of such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        const uint32_t value = state >> 16;
        // Zeros win where the runs overlap, as in bytes 0 to 9. The periods 97 and 89 are not
        // multiples of 4, so the runs start at shifting channels: the second run of zeros begins
        // at byte 97, the green of texel 24.
        pixels[i] = i % 97 < 20 ? 0 : (i % 89 < 10 ? 255 : static_cast<uint8_t>(value));
    }
    // Copied before Load, so that the driver's texture is filled from the bytes as generated,
    // whatever loading does with the source.
    const std::vector<uint8_t> original(pixels, pixels + size);

    SmartPtr<Texture2D> texture =
        Texture2D::Load(SmartPtr<Plinth::TextureSource>(source), 0, Texture::Pad, true);
    const GLuint ours = AsGL(texture)->GetGLName();
    ASSERT_NE(ours, 0u);
    // Without mip levels there would be nothing to compare below level 0, so the test stops here
    // if they are ruled out.
    ASSERT_TRUE(AsGL(texture)->AreMipLevelsAllowed());

    GLuint drivers = 0;
    glGenTextures(1, &drivers);
    glBindTexture(GL_TEXTURE_2D, drivers);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, c_width, c_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, original.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);

    const GLuint program = CompileLevelSampler();
    ASSERT_NE(program, 0u);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Blending would mix the noise, by its alpha, with the undefined content of the fresh target
    // texture. It is switched off for the comparison and turned on again only if it was on.
    const GLboolean blending = glIsEnabled(GL_BLEND);
    glDisable(GL_BLEND);
    // The condition alone would end the loop after 64 >> 6 = 1; the break at 1 by 1 stops at that
    // same level 6. Seven levels are compared in all.
    for (int level = 0; (c_width >> level) >= 1 || (c_height >> level) >= 1; ++level)
    {
        SCOPED_TRACE(level);
        // A side that has been shifted to 0 still counts as 1: at level 5 the height is 16 >> 5 =
        // 0, and the level is 2 by 1.
        const int width = std::max(c_width >> level, 1);
        const int height = std::max(c_height >> level, 1);
        const std::vector<uint8_t> expected = SampleLevel(program, drivers, width, height);
        ASSERT_EQ(expected.size(), static_cast<size_t>(width) * height * 4);
        // The comparison is exact, with no tolerance for rounding, so the CPU filter must round
        // just as the driver does. Comparing inside EXPECT_TRUE keeps a failure from printing
        // thousands of bytes.
        EXPECT_TRUE(SampleLevel(program, ours, width, height) == expected);
        if (level == 0)
        {
            // This tests the helper itself: if the sampling shifted or blended texels, both
            // textures would suffer alike and the comparison above could pass without meaning
            // anything.
            EXPECT_TRUE(expected == original) << "level 0 is sampled texel for texel";
        }
        if (width == 1 && height == 1)
            break;
    }
    if (blending)
        glEnable(GL_BLEND);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glDeleteProgram(program);
    // Only the driver's texture is deleted by hand; the other GL name belongs to the Texture2D and
    // goes when the SmartPtr leaves the scope.
    glDeleteTextures(1, &drivers);
}
} // namespace
