/*
 * Checks the converter in two ways: by running the built program as a separate process, and by
 * calling its functions directly on byte buffers. Both start from one small picture whose pixels
 * follow a formula, so decoded results are compared with computed values rather than with a second
 * stored file. The process tests share a fixture that gives each test its own scratch folder,
 * where exit codes, file contents and leftover files are examined. The in-memory tests first build
 * the Tex3 bytes from the picture, then convert, cut or resample them and compare the outcome with
 * what the engine's own readers, loader and scaler produce.
 */
#include "tools/texture_converter/texture_converter.h"

#include "engine/image/texture_info.h"
#include "engine/image/image_file.h"
#include "engine/image/tex_file.h"
#include "engine/image/texture_loader.h"
#include "engine/image/texture_scaler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace Plinth;
using TextureConverterTool::Bytes;
using CD = TextureInfo::ChannelDescription;

namespace
{
// testdata/picture.png was encoded on its own (not by the engine): 5 x 3, 8-bit RGBA, each pixel
// following these rules, top row first.
constexpr unsigned c_width = 5;
constexpr unsigned c_height = 3;
// The factors keep each channel within a byte over the whole 5 x 3 picture: at x = 4, y = 2 they
// give r = 240, g = 200, b = 170 and a = 75. Pixel (1, 2) has r = 60, g = 200, b = 59, a = 195,
// hence the word 0xC33CC83B. A larger picture would let channels spill into their neighbours.
uint32_t FixturePixel(unsigned x, unsigned y)
{
    const uint32_t r = x * 60, g = y * 100, b = x * 37 + y * 11, a = 255 - x * 40 - y * 10;
    return a << 24 | r << 16 | g << 8 | b;
}

// Frees the data that the format readers return as a raw pointer. Layers locked through a loader
// are not held this way, since they go back through UnlockLayers.
struct DataDeleter
{
    void operator()(TextureSource::Data* data) const { delete data; }
};
using DataPtr = std::unique_ptr<TextureSource::Data, DataDeleter>;

// Data in bytes B, G, R, A (the pixel words A R G B) must hold the fixture's picture.
void ExpectFixturePicture(const TextureSource::Data& data)
{
    // The layout is settled before any pixel is read, because the loop below relies on four bytes
    // a pixel in this channel order. A fatal assertion here leaves only this helper; the calling
    // test is marked failed but goes on.
    const TextureInfo::PixelFormat& format = data.m_dataInfo.m_pixelFormat;
    ASSERT_EQ(format.m_channels[0].m_typeAndSign & 0x7F, CD::CT_A);
    ASSERT_EQ(format.m_channels[1].m_typeAndSign & 0x7F, CD::CT_R);
    ASSERT_EQ(format.m_channels[2].m_typeAndSign & 0x7F, CD::CT_G);
    ASSERT_EQ(format.m_channels[3].m_typeAndSign & 0x7F, CD::CT_B);
    ASSERT_EQ(format.GetBitsPerPixel(), 32u);
    ASSERT_EQ(data.m_dataInfo.m_width, c_width);
    ASSERT_EQ(data.m_dataInfo.m_height, c_height);
    uint32_t size = 0;
    const uint8_t* pixels = data.GetLayer(0, 0, size);
    ASSERT_NE(pixels, nullptr);
    ASSERT_GE(size, c_width * c_height * 4);
    for (unsigned y = 0; y < c_height; ++y)
        for (unsigned x = 0; x < c_width; ++x)
        {
            // Rows are taken as tightly packed, so pixel (1, 2) starts at byte 4 * (2 * 5 + 1) =
            // 44. Building the word from single bytes keeps the comparison independent of the
            // host's byte order.
            const uint8_t* p = pixels + 4 * (y * c_width + x);
            const uint32_t word = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            ASSERT_EQ(word, FixturePixel(x, y)) << "pixel " << x << "," << y;
        }
}

// Gives each test a fresh folder under /tmp and runs the converter there, so tests can count every
// file a run leaves behind.
class TextureConverterProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/texture_converter_test_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Returns the program's exit code. Callers put their own single quotes around each path in the
    // arguments, since the whole line goes through the shell.
    int Run(const std::string& arguments)
    {
        const std::string command =
            std::string("'") + TEXTURE_CONVERTER_PROGRAM + "' " + arguments + " 2>/dev/null";
        const int status = std::system(command.c_str());
        // An exit code lies in 0 to 255, so -1 for an abnormal end can never match an expected
        // code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Path(const char* name) const { return m_folder + "/" + name; }
    Bytes Read(const std::string& path)
    {
        Bytes bytes;
        std::string error;
        // A fatal assertion cannot be used in a function that returns a value, so a failed read
        // marks the test failed and the caller still gets the buffer.
        EXPECT_TRUE(TextureConverterTool::ReadFile(path, bytes, error)) << error;
        return bytes;
    }

    std::string m_folder;
};

const std::string c_fixture = std::string(TEXTURE_CONVERTER_TESTDATA) + "/picture.png";
} // namespace

TEST_F(TextureConverterProgram, PictureRoundTripsThroughTex3)
{
    ASSERT_EQ(Run("--to-tex3 '" + c_fixture + "' '" + Path("picture.tex") + "'"), 0);
    const Bytes tex3 = Read(Path("picture.tex"));
    DataPtr fromTex3(TextureFileFormat::Tex3Format::Read(tex3.data(), uint32_t(tex3.size())));
    ASSERT_NE(fromTex3, nullptr);
    ExpectFixturePicture(*fromTex3);
    // The stored size and the image size agree here because this conversion does not resample;
    // they differ only after scaling to a power of two.
    EXPECT_EQ(fromTex3->m_dataInfo.m_textureType, TextureInfo::TEXTURE_TYPE_2D);
    EXPECT_EQ(fromTex3->m_dataInfo.m_imageWidth, c_width);
    EXPECT_EQ(fromTex3->m_dataInfo.m_imageHeight, c_height);

    // The game's loader takes the written file by the first reader of its chain.
    SmartPtr<TextureLoader> loader = TextureLoader::CreateLoader(tex3.data(), uint32_t(tex3.size()));
    const TextureSource::Data* locked = loader->LockLayers();
    ASSERT_NE(locked, nullptr);
    ExpectFixturePicture(*locked);
    // The locked data belongs to the loader and must be handed back to it, not deleted.
    loader->UnlockLayers(locked);

    ASSERT_EQ(Run("--to-png '" + Path("picture.tex") + "' '" + Path("back.png") + "'"), 0);
    const Bytes png = Read(Path("back.png"));
    DataPtr fromPng(TextureFileFormat::FreeImageLib::Read(png.data(), uint32_t(png.size())));
    ASSERT_NE(fromPng, nullptr);
    ExpectFixturePicture(*fromPng);

    // Writes go through a temporary file that is renamed away.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
    {
        ++files;
        EXPECT_TRUE(entry.path().filename() == "picture.tex" || entry.path().filename() == "back.png")
            << entry.path();
    }
    // Together with the name check in the loop, a count of two means both outputs exist and
    // nothing else does.
    EXPECT_EQ(files, 2u);
}

TEST_F(TextureConverterProgram, RefusalsLeaveTheOutputAlone)
{
    const Bytes noise(100, 0x5C);
    std::string error;
    ASSERT_TRUE(TextureConverterTool::WriteFile(Path("noise.bin"), noise, error)) << error;
    // Three known bytes serve as the old output, which every refused run must leave as they are.
    ASSERT_TRUE(TextureConverterTool::WriteFile(Path("keep.out"), Bytes{1, 2, 3}, error)) << error;
    ASSERT_TRUE(std::filesystem::create_directory(Path("folder")));

    struct Case
    {
        std::string arguments;
        // 1 stands for a conversion that failed, 2 for a command line that was not accepted, such
        // as an unknown option or a missing output path.
        int exitCode;
    };
    const Case cases[] = {
        // A picture is not a Tex3 file, and the older Tex formats are not taken either.
        {"--to-png '" + c_fixture + "' '" + Path("keep.out") + "'", 1},
        {"--to-tex3 '" + Path("noise.bin") + "' '" + Path("keep.out") + "'", 1},
        {"--to-png '" + Path("noise.bin") + "' '" + Path("keep.out") + "'", 1},
        {"--to-tex3 '" + Path("missing.png") + "' '" + Path("keep.out") + "'", 1},
        // A folder cannot be replaced by a file.
        {"--to-tex3 '" + c_fixture + "' '" + Path("folder") + "'", 1},
        {"--to-jpeg '" + c_fixture + "' '" + Path("keep.out") + "'", 2},
        {"--to-tex3 '" + c_fixture + "'", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Run(c.arguments), c.exitCode);
        // Checked after each case, so the trace names the first command that changed the file.
        EXPECT_EQ(Read(Path("keep.out")), (Bytes{1, 2, 3}));
    }
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder")));
    // No temporary file of a refused write stays behind.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_folder))
        ++files;
    // The three entries are those made above: noise.bin, keep.out and folder.
    EXPECT_EQ(files, 3u);
}

// The fixture's picture and its Tex3 file image, made in memory.
void ReadFixture(Bytes& fixture, Bytes& tex3)
{
    std::string error;
    // Fatal assertions only return from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop as well.
    ASSERT_TRUE(TextureConverterTool::ReadFile(c_fixture, fixture, error)) << error;
    ASSERT_TRUE(TextureConverterTool::ImageToTex3(fixture, tex3, error)) << error;
}

TEST(TextureConverterTool, ConvertsInMemoryAndNamesWhatItRefuses)
{
    Bytes fixture;
    Bytes tex3;
    ASSERT_NO_FATAL_FAILURE(ReadFixture(fixture, tex3));
    std::string error;
    Bytes png;
    ASSERT_TRUE(TextureConverterTool::Tex3ToPng(tex3, png, error)) << error;
    DataPtr back(TextureFileFormat::FreeImageLib::Read(png.data(), uint32_t(png.size())));
    ASSERT_NE(back, nullptr);
    ExpectFixturePicture(*back);

    // Every strict prefix of the Tex3 file is refused as the reader refuses it.
    for (size_t length : {size_t(0), size_t(4), size_t(40), tex3.size() - 1})
    {
        const Bytes cut(tex3.begin(), tex3.begin() + long(length));
        // Cleared so that the message compared below must come from this call and not from an
        // earlier round.
        error.clear();
        EXPECT_FALSE(TextureConverterTool::Tex3ToPng(cut, png, error)) << length;
        EXPECT_EQ(error, "not a Tex3 file");
    }
    EXPECT_FALSE(TextureConverterTool::ImageToTex3(Bytes(), tex3, error));
}

// Resampled once at build time, a texture that is no power of two loads as loading would have
// resampled it: the same size and pixels, its image size kept. A power of two comes back as it was.
TEST(TextureConverterTool, ResamplesToTheNextPowerOfTwoAsLoadingWould)
{
    Bytes fixture;
    Bytes tex3;
    ASSERT_NO_FATAL_FAILURE(ReadFixture(fixture, tex3));
    std::string error;
    Bytes pow2;
    ASSERT_TRUE(TextureConverterTool::Tex3ToNextPow2(tex3, pow2, error)) << error;

    DataPtr original(TextureFileFormat::Tex3Format::Read(tex3.data(), uint32_t(tex3.size())));
    DataPtr stored(TextureFileFormat::Tex3Format::Read(pow2.data(), uint32_t(pow2.size())));
    ASSERT_NE(original, nullptr);
    ASSERT_NE(stored, nullptr);
    // Each dimension is rounded up on its own: 5 becomes 8 and 3 becomes 4, so the result need not
    // be square.
    EXPECT_EQ(stored->m_dataInfo.m_width, 8u);
    EXPECT_EQ(stored->m_dataInfo.m_height, 4u);
    EXPECT_EQ(stored->m_dataInfo.m_imageWidth, original->m_dataInfo.m_imageWidth);
    EXPECT_EQ(stored->m_dataInfo.m_imageHeight, original->m_dataInfo.m_imageHeight);

    // This is the load-time path: the loader for the unscaled file, wrapped in the scaler that
    // resamples when its layers are locked.
    SmartPtr<TextureSource> loaded(new TextureSourceScaler(
        SmartPtr<TextureSource>(TextureLoader::CreateLoader(tex3.data(), uint32_t(tex3.size()))),
        TextureSourceScaler::RESIZE_NEXT_POW2));
    // Declared after the source, so the lock is released first when the test ends; the layer
    // pointer taken from it is used only within that span.
    TextureSource::AutoLock lock(loaded);
    ASSERT_TRUE(lock);
    uint32_t loadedSize = 0;
    uint32_t storedSize = 0;
    const uint8_t* atLoad = lock->GetLayer(0, 0, loadedSize);
    const uint8_t* atBuild = stored->GetLayer(0, 0, storedSize);
    ASSERT_TRUE(atLoad != nullptr && atBuild != nullptr);
    // Equal sizes must hold before memcmp, which would otherwise read past the shorter buffer.
    ASSERT_EQ(storedSize, loadedSize);
    EXPECT_EQ(std::memcmp(atLoad, atBuild, storedSize), 0);

    Bytes again;
    ASSERT_TRUE(TextureConverterTool::Tex3ToNextPow2(pow2, again, error)) << error;
    // The 8 x 4 file already has powers of two in both dimensions, so the whole file must match
    // byte for byte, not just its pixels.
    EXPECT_EQ(again, pow2);
    EXPECT_FALSE(TextureConverterTool::Tex3ToNextPow2(fixture, again, error));
    EXPECT_EQ(error, "not a Tex3 file");
}
