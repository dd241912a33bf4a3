/*
 * Tests loaders end to end over an in-memory file system: which reader gets which file, when files
 * are read and freed, how loaders are named, and what PNG saving, padding, scaling and conversion
 * make of the pixels. Small builders produce one valid file per format, either byte by byte or
 * through the engine's own writers. Pixel values are computed from their position, so a flipped
 * row or swapped channel shows up as a wrong word. The fixture mounts a file system that counts
 * loads, which reveals whether a lock read the file or reused what was held.
 */
#include "engine/image/texture_loader.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/string_hash.h"
#include "engine/image/texture_test_source.h"
#include "engine/image/image_file.h"
#include "engine/image/tex_file.h"
#include "engine/image/texture_converter.h"
#include "engine/image/texture_crop.h"
#include "engine/image/texture_scaler.h"
#include "engine/image/texture_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Plinth;
using CD = TextureInfo::ChannelDescription;
using Bytes = std::vector<uint8_t>;

namespace
{
constexpr unsigned c_mountId = 0x7E57u;

// The 4 groups the channels into one 32-bit word, listed from the top bits down: A in bits 24 to
// 31, B in bits 0 to 7. This is the layout PixelAt builds.
const TextureInfo::PixelFormat c_argb8 =
    MakeRawFormat({{CD::CT_A, 8}, {CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}}, 4);
const TextureInfo::PixelFormat c_abgr8 =
    MakeRawFormat({{CD::CT_A, 8}, {CD::CT_B, 8}, {CD::CT_G, 8}, {CD::CT_R, 8}}, 4);
// Single-byte groups, so the channels lie in memory as listed. The 0-bit X is absent and a pixel
// takes 3 bytes.
const TextureInfo::PixelFormat c_bgr8 =
    MakeRawFormat({{CD::CT_B, 8}, {CD::CT_G, 8}, {CD::CT_R, 8}, {CD::CT_X, 0}}, 1);

// Counts whole-file loads, which is how a loader reads its file.
class CountingFileSystem : public FileSystem_BasicMemFS
{
public:
    bool GetFileData(const char* name, void** data, unsigned int* size, bool& owns) override
    {
        ++m_loads;
        return FileSystem_BasicMemFS::GetFileData(name, data, size, owns);
    }
    // The ASSERT returns from this helper only; the calling test goes on.
    void Put(const char* name, const Bytes& bytes)
    {
        void* data = CreateFile(name, int(bytes.size()));
        ASSERT_NE(data, nullptr);
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
    }

    int m_loads = 0;
};

// Gives an empty vector when the file system has no contiguous data for the name, so a failed
// write surfaces in the caller as missing bytes.
Bytes ReadBack(FileSystem_BasicMemFS& fs, const char* name)
{
    const unsigned size = fs.FileSize(name);
    const uint8_t* bytes = static_cast<const uint8_t*>(fs.GetContiguousFileData(name));
    return bytes != nullptr ? Bytes(bytes, bytes + size) : Bytes();
}

// A PNG of a picture whose every pixel differs, written top row first; the pixel words hold
// red in bits 16 to 23 as the PNG writer takes them.
uint32_t PixelAt(unsigned x, unsigned y)
{
    // For example (3, 2) gives red 120, green 100 and blue 17, so 0x80786411. From x = 7 or y = 6
    // on, a product exceeds 255 and runs into the next field up; the tests stay valid because they
    // compare with this same function and not with separate channels.
    return 0x80000000u | (x * 40u) << 16 | (y * 50u) << 8 | (x + y * 7u);
}

Bytes MakePng(unsigned width, unsigned height)
{
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] = PixelAt(x, y);
    FileSystem_BasicMemFS fs;
    File file("p.png", FileOpenMode::Write | FileOpenMode::Truncate);
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(file.Open(&fs));
    EXPECT_TRUE(WritePNGFile(pixels.data(), width, height, file, true));
    // Closed before the bytes are read back, so that the whole picture is in the file system by
    // then.
    EXPECT_TRUE(file.Close());
    return ReadBack(fs, "p.png");
}

// 2 x 2 Tex1 of code 1 (A B G R bytes): a 12-byte header, then exactly 16 bytes of pixels.
Bytes MakeTex1(size_t extraBytes = 0)
{
    // The first two bytes are the sides as powers of two, 1 meaning 2, and the third is the format
    // code. The length must be exactly 12 + 2 x 2 x 4 = 28, so a single extra byte is enough to
    // have the file declined.
    Bytes bytes(12 + 16 + extraBytes, 0x11);
    bytes[0] = 1;
    bytes[1] = 1;
    bytes[2] = 1;
    bytes[3] = 0;
    return bytes;
}

// An 8 x 4 greyscale TGA of raw run-length packets, written by hand: its first three bytes
// (0, 0, 11) also read as a 1 x 1 Tex1 of a PVR code.
Bytes MakeRleGreyTga()
{
    // The 18-byte TGA header: type 11 is run-length greyscale, width 8 and height 4 are
    // little-endian pairs, then come 8 bits per pixel and 0x20 for top row first. As Tex1 reads
    // these bytes too and is tried before the image library, only the file's length of 18 + 4 x 9
    // = 54 bytes keeps it from being taken for one.
    Bytes bytes = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 4, 0, 8, 0x20};
    for (unsigned row = 0; row < 4; ++row)
    {
        // A packet header with the top bit clear announces raw pixels, one more than its low bits
        // say: 7 means 8, a full row.
        bytes.push_back(0x07);
        for (unsigned x = 0; x < 8; ++x)
            bytes.push_back(uint8_t(row * 60 + x));
    }
    return bytes;
}

// 2 x 2 Tex2 of category 1, layout 6 (B G R bytes), one level.
Bytes MakeTex2()
{
    // A 16-byte header and 2 x 2 x 3 = 12 bytes of pixels. Header bytes not assigned below keep
    // the 0x22 filler, which must not stop the reader from accepting the file.
    Bytes bytes(16 + 12, 0x22);
    bytes[2] = 4;
    bytes[3] = 0;
    bytes[4] = 6;
    bytes[5] = 1;
    bytes[6] = 0;
    bytes[7] = 0;
    bytes[8] = 1;
    bytes[9] = 1;
    bytes[11] = 1;
    return bytes;
}

Bytes MakeTex3(unsigned width, unsigned height)
{
    TestTextureSource source(c_argb8, width, height);
    uint32_t size = 0;
    // Called for the size alone, which the fill below needs.
    source.m_buffer.GetLayerWritable(0, 0, size);
    // The lock nesting test looks for this 0x44 in the decoded pixels.
    std::memset(source.Pixels(), 0x44, size);
    FileSystem_BasicMemFS fs;
    File file("t.tex", FileOpenMode::Write | FileOpenMode::Truncate);
    EXPECT_TRUE(file.Open(&fs));
    EXPECT_TRUE(TextureWriter::WriteTex3Format(file, &source.m_buffer));
    EXPECT_TRUE(file.Close());
    return ReadBack(fs, "t.tex");
}

class TextureLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a new file system, so load counts start at zero. Mounting it lets loaders
        // made without a file system find the same files.
        m_files = new CountingFileSystem();
        FileManager::GetInstance()->AddSystem(m_files, c_mountId, 5);
    }
    void TearDown() override { FileManager::GetInstance()->RemoveSystem(m_files); }

    CountingFileSystem* m_files = nullptr;
};

// The engine's own formats hand out pointers into the loaded file instead of copies.
bool PointsInto(const TextureSource::Data* data, const uint8_t* begin, size_t length)
{
    // Checks both ends of the first layer: one that starts inside the file but runs past its end
    // does not count as pointing into it.
    uint32_t size = 0;
    const uint8_t* block = data->GetLayer(0, 0, size);
    return block >= begin && block + size <= begin + length;
}
} // namespace

TEST_F(TextureLoaderTest, ChainGivesEachFileToTheReaderOfItsFormat)
{
    // One row per file. For a declined file the format and sizes are placeholders, since the loop
    // moves on before comparing them.
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool accepted;
        TextureInfo::PixelFormat format;
        unsigned width, height;
        bool pointsIntoFile;
    };
    const Case cases[] = {
        {"tex3.tex", MakeTex3(4, 2), true, c_argb8, 4, 2, true},
        {"tex2.tex", MakeTex2(), true, c_bgr8, 2, 2, true},
        {"tex1.tex", MakeTex1(), true, c_abgr8, 2, 2, true},
        {"picture.png", MakePng(5, 3), true, c_argb8, 5, 3, false},
        {"grey.tga", MakeRleGreyTga(), true, c_argb8, 8, 4, false},
        // One byte beyond Tex1's length formula: Tex1 declines it and so does the image library.
        {"tex1long.tex", MakeTex1(1), false, {}, 0, 0, false},
        {"noise.bin", Bytes(64, 0xC3), false, {}, 0, 0, false},
        {"empty.tex", Bytes(), false, {}, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_files->Put(c.name, c.bytes);
        SmartPtr<TextureLoader> loader = TextureLoader::CreateLoader(c.name, m_files);
        ASSERT_TRUE(loader);
        const TextureSource::Data* data = loader->LockLayers();
        // An ASSERT, because the checks below follow the pointer when the row says the file is
        // accepted.
        ASSERT_EQ(data != nullptr, c.accepted);
        if (data == nullptr)
        {
            // A failed lock must not be counted, as the caller has no data to unlock with.
            EXPECT_EQ(loader->GetLockCount(), 0u);
            continue;
        }
        EXPECT_EQ(TextureInfo::PixelFormat::Compare(data->m_dataInfo.m_pixelFormat, c.format), 0);
        EXPECT_EQ(data->m_dataInfo.m_width, c.width);
        EXPECT_EQ(data->m_dataInfo.m_height, c.height);
        EXPECT_EQ(data->m_dataInfo.m_textureType, TextureInfo::TEXTURE_TYPE_2D);
        uint32_t size = 0;
        EXPECT_NE(data->GetLayer(0, 0, size), nullptr);
        // Three bytes is the smallest pixel among the accepted formats, so this lower bound fits
        // every row: the 2 x 2 B G R file needs 12.
        EXPECT_GE(size, c.width * c.height * 3);
        // A memory loader over the same bytes sees the same and points into its own block.
        SmartPtr<TextureLoader> memory = TextureLoader::CreateLoader(c.bytes.data(), uint32_t(c.bytes.size()),
                                                                     TextureLoader::ReleaseDelegate());
        // This loader uses c.bytes directly, without a copy; the pointer check below depends on
        // that. The bytes belong to the table and outlive the loader, so its release delegate can
        // be empty.
        const TextureSource::Data* memoryData = memory->LockLayers();
        ASSERT_NE(memoryData, nullptr);
        // The PNG and TGA pixels are unpacked into storage of their own, hence false for those two
        // rows.
        EXPECT_EQ(PointsInto(memoryData, c.bytes.data(), c.bytes.size()), c.pointsIntoFile);
        memory->UnlockLayers(memoryData);
        loader->UnlockLayers(data);
    }
}

TEST_F(TextureLoaderTest, LocksNestAndTheLastUnlockFreesTheFile)
{
    m_files->Put("a.tex", MakeTex3(2, 2));
    SmartPtr<TextureLoader> loader = TextureLoader::CreateLoader("a.tex", m_files);
    ASSERT_TRUE(loader);
    EXPECT_EQ(m_files->m_loads, 0) << "nothing is read when the loader is made";

    const TextureSource::Data* first = loader->LockLayers();
    const TextureSource::Data* second = loader->LockLayers();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Still one load after two locks: the second only raised the count.
    EXPECT_EQ(m_files->m_loads, 1);

    // A pointer the loader does not hold changes nothing.
    TestTextureSource other(c_argb8, 2, 2);
    // A buffer with the same format and size, so only the pointer itself can tell the loader that
    // it is not its own.
    loader->UnlockLayers(&other.m_buffer);
    loader->UnlockLayers(nullptr);
    EXPECT_EQ(loader->GetLockCount(), 2u);

    loader->UnlockLayers(first);
    EXPECT_EQ(loader->GetLockCount(), 1u);
    uint32_t size = 0;
    ASSERT_NE(second->GetLayer(0, 0, size), nullptr);
    EXPECT_EQ(second->GetLayer(0, 0, size)[0], 0x44) << "the first unlock keeps the data";

    loader->UnlockLayers(second);
    EXPECT_EQ(loader->GetLockCount(), 0u);
    // The pointer is stale by now. It is compared with the loader's own, which is null after the
    // last unlock, and is not followed.
    loader->UnlockLayers(second);
    EXPECT_EQ(loader->GetLockCount(), 0u) << "an unlock too many is ignored";

    // Everything went with the last unlock: the next lock reads the file as it is now.
    m_files->Put("a.tex", MakeTex3(8, 4));
    const TextureSource::Data* again = loader->LockLayers();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(m_files->m_loads, 2);
    // The width went from 2 to 8, which shows that the file was decoded again and no old result
    // reused.
    EXPECT_EQ(again->m_dataInfo.m_width, 8u);
    loader->UnlockLayers(again);
}

TEST_F(TextureLoaderTest, FailedLockLeavesTheLoaderIdleAndTheNextLockTriesAgain)
{
    // The file exists, so a loader can be made, but no reader accepts its contents. The failure
    // therefore comes at the lock.
    m_files->Put("late.png", Bytes(40, 0x01));
    SmartPtr<TextureLoader> loader = TextureLoader::CreateLoader("late.png", m_files);
    ASSERT_TRUE(loader);
    EXPECT_EQ(loader->LockLayers(), nullptr);
    EXPECT_EQ(loader->GetLockCount(), 0u);

    // This time loading itself fails, a different path through the lock that must leave the count
    // at zero just the same.
    m_files->DeleteFile("late.png");
    EXPECT_EQ(loader->LockLayers(), nullptr) << "a file gone since the loader was made";
    EXPECT_EQ(loader->GetLockCount(), 0u);

    // The same loader is used again: its earlier failures must leave nothing behind that blocks a
    // later success.
    m_files->Put("late.png", MakePng(3, 3));
    const TextureSource::Data* data = loader->LockLayers();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_dataInfo.m_width, 3u);
    loader->UnlockLayers(data);
}

TEST_F(TextureLoaderTest, FileLoaderNamesAndFindsItsFile)
{
    m_files->Put("textures/ui/button.tex", MakeTex3(2, 2));
    // Backslashes find the file stored with slashes, on the given file system or on any mount.
    for (IFileSystem* fileSystem : {static_cast<IFileSystem*>(m_files), static_cast<IFileSystem*>(nullptr)})
    {
        // Existence is checked with the slashes already turned round. On the null pass the file is
        // found through the mount made in SetUp.
        SmartPtr<TextureLoader> loader = TextureLoader::CreateLoader("textures\\ui\\button.tex", fileSystem);
        ASSERT_TRUE(loader);
        EXPECT_STREQ(loader->GetName()._GetPtr(), "textures/ui/button.tex");
        // The expected hash is that of the slash form, though the path was given with backslashes.
        EXPECT_EQ(loader->GetHash(), FileStringHash("textures/ui/button.tex"));
        EXPECT_NE(loader->GetHash(), 0u);
        EXPECT_STREQ(loader->Debug_ToString(), "(TextureLoader)textures/ui/button.tex");
        const TextureSource::Data* data = loader->LockLayers();
        EXPECT_NE(data, nullptr);
        loader->UnlockLayers(data);
    }
    EXPECT_FALSE(TextureLoader::CreateLoader("textures/ui/missing.tex", m_files));
    EXPECT_FALSE(TextureLoader::CreateLoader("textures/ui/missing.tex", nullptr));
    // A null path gives an empty pointer before any file system is asked.
    EXPECT_FALSE(TextureLoader::CreateLoader(static_cast<const char*>(nullptr), nullptr));
}

TEST(TextureLoaderMemoryTest, MemoryLoadersNameTheirBlockAndReleaseItOnce)
{
    // Static so that the lambda below can reach it without a capture. Only a lambda without
    // captures converts to the plain function pointer that the + asks for.
    static std::vector<const void*> released;
    // A static outlives the test body, so entries from an earlier run in the same process must go
    // first.
    released.clear();
    const Bytes bytes = MakeTex1();
    {
        SmartPtr<TextureLoader> loader = TextureLoader::CreateLoader(
            bytes.data(), uint32_t(bytes.size()),
            TextureLoader::ReleaseDelegate(+[](const void* block) { released.push_back(block); }));
        const uintptr_t address = reinterpret_cast<uintptr_t>(bytes.data());
        char expected[64];
        // All 16 digits, in upper case, then the length of the 2 x 2 Tex1, 28. The debug text
        // below instead has the low half of the address in lower case.
        std::snprintf(expected, sizeof(expected), "TextureLoader(0x%016llX,28)", (unsigned long long)address);
        EXPECT_STREQ(loader->GetName()._GetPtr(), expected);
        std::snprintf(expected, sizeof(expected), "(TextureLoader) mem: 0x%08x",
                      unsigned(address & 0xFFFFFFFFu));
        EXPECT_STREQ(loader->Debug_ToString(), expected);
        EXPECT_EQ(loader->GetHash(), 0u);
        const TextureSource::Data* data = loader->LockLayers();
        ASSERT_NE(data, nullptr);
        loader->UnlockLayers(data);
        EXPECT_TRUE(released.empty()) << "the block stays until the loader goes";
    }
    // Leaving the inner scope dropped the last reference, and the destructor passed on the block
    // exactly once, by its original address.
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], bytes.data());
}

TEST(TextureLoaderMemoryTest, CopyingLoaderOutlivesTheCallersBytes)
{
    // Held by pointer so that the caller's bytes can be destroyed while the loader lives on.
    auto bytes = std::make_unique<Bytes>(MakePng(4, 4));
    SmartPtr<TextureLoader> loader = TextureLoader::CreateLoader(bytes->data(), uint32_t(bytes->size()));
    ASSERT_TRUE(loader);
    bytes.reset();
    // The unlock at the end of the first round frees the decoded picture, so the second round has
    // to decode the loader's copy anew.
    for (int round = 0; round < 2; ++round)
    {
        const TextureSource::Data* data = loader->LockLayers();
        ASSERT_NE(data, nullptr);
        uint32_t size = 0;
        const uint8_t* pixels = data->GetLayer(0, 0, size);
        ASSERT_NE(pixels, nullptr);
        uint32_t word = 0;
        // Skips two rows of 4 pixels and 3 more, 44 bytes in, to the pixel at (3, 2). Copied with
        // memcpy because a byte pointer need not be aligned for a 32-bit read.
        std::memcpy(&word, pixels + 4 * (4 * 2 + 3), 4);
        EXPECT_EQ(word, PixelAt(3, 2));
        loader->UnlockLayers(data);
    }
}

TEST(TextureLoaderMemoryTest, LoaderDroppedWhileLockedFreesWhatItHeld)
{
    // Leak checking in the sanitizer build is what watches this one.
    uint8_t* block = new uint8_t[28];
    const Bytes tex1 = MakeTex1();
    std::memcpy(block, tex1.data(), tex1.size());
    // From here on the loader owns the block, so the test does not delete it.
    SmartPtr<TextureLoader> loader = TextureLoader::CreateLoaderAutoDelete(block, 28);
    ASSERT_NE(loader->LockLayers(), nullptr);
    // Two locks are left open, so the destructor has to free everything whatever the count, not
    // just take one lock back.
    ASSERT_NE(loader->LockLayers(), nullptr);
    loader.Clear();

    // A null block still makes a loader, one marked as a memory loader. Its lock finds nothing to
    // decode and does not go looking for a file.
    SmartPtr<TextureLoader> empty = TextureLoader::CreateLoader(nullptr, 0, TextureLoader::ReleaseDelegate());
    EXPECT_EQ(empty->LockLayers(), nullptr);
}

// The PNG form of a source puts its first row at the bottom of the picture, the row order of GL
// read-backs; a source decoded from a file, first row on top, therefore comes back upside down.
TEST(TextureSourcePngTest, SaveAsPNGWritesTheSourceFirstRowAtTheBottom)
{
    const Bytes png = MakePng(6, 5);
    SmartPtr<TextureLoader> loader = TextureLoader::CreateLoader(png.data(), uint32_t(png.size()));
    FileSystem_BasicMemFS fs;
    {
        File file("saved.png", FileOpenMode::Write | FileOpenMode::Truncate);
        ASSERT_TRUE(file.Open(&fs));
        ASSERT_TRUE(loader->SaveAsPNG(file));
        ASSERT_TRUE(file.Close());
    }
    EXPECT_EQ(loader->GetLockCount(), 0u) << "the save unlocks what it locked";
    const Bytes saved = ReadBack(fs, "saved.png");
    // The chain hands over ownership, which the unique_ptr takes. The bytes in `saved` are
    // declared first and so destroyed last, as decoded data may point into them.
    std::unique_ptr<TextureSource::Data> data(
        TextureLoader::ReadTextureData(saved.data(), uint32_t(saved.size())));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->m_dataInfo.m_width, 6u);
    ASSERT_EQ(data->m_dataInfo.m_height, 5u);
    uint32_t size = 0;
    const uint8_t* pixels = data->GetLayer(0, 0, size);
    // Guards the loop below, which reads 30 words of 4 bytes.
    ASSERT_GE(size, 6u * 5u * 4u);
    for (unsigned y = 0; y < 5; ++y)
        for (unsigned x = 0; x < 6; ++x)
        {
            uint32_t word = 0;
            std::memcpy(&word, pixels + 4 * (6 * y + x), 4);
            // The rows come back reversed: row 0 of the saved picture is row 4 of the source, and
            // the middle row 2 stays where it is. Columns keep their order, so this is a flip and
            // not a rotation.
            ASSERT_EQ(word, PixelAt(x, 4 - y)) << x << "," << y;
        }
}

TEST(TextureSourcePngTest, SaveAsPNGRefusesEmptySourcesAndUnwritableFiles)
{
    FileSystem_BasicMemFS fs;
    // A source nobody holds by a counted pointer survives its own save.
    TestTextureSource source(c_argb8, 2, 2);
    source.m_empty = true;
    {
        File file("empty.png", FileOpenMode::Write | FileOpenMode::Truncate);
        ASSERT_TRUE(file.Open(&fs));
        EXPECT_FALSE(source.SaveAsPNG(file));
        file.Close();
    }
    EXPECT_EQ(fs.FileSize("empty.png"), 0u) << "nothing is written for a source without pixels";
    // A refused save must still give back every lock it took.
    EXPECT_EQ(source.m_locks, source.m_unlocks);

    source.m_empty = false;
    // Not opened, so the source has pixels but the write has nowhere to go.
    File closed("closed.png", FileOpenMode::Write | FileOpenMode::Truncate);
    EXPECT_FALSE(source.SaveAsPNG(closed));
    EXPECT_EQ(source.m_locks, source.m_unlocks);
    // The source lives on the stack, outside any counted pointer, so whatever references the save
    // takes must be gone again without the object being deleted.
    EXPECT_EQ(source.GetRefCount(), 0u);
}

// What a GL texture wraps a loaded image in: a zero pad or a rescale to power-of-two sides, and a
// conversion to the pixel format GL takes.
TEST(TextureLoaderWrappers, LoadedImagesPadScaleAndConvertToWhatGLTakes)
{
    // The width has to grow from 100 to 128, while 64 is already a power of two and must stay as
    // it is.
    const Bytes png = MakePng(100, 64);
    SmartPtr<TextureSource> loader(TextureLoader::CreateLoader(png.data(), uint32_t(png.size())));
    for (const bool pad : {true, false})
    {
        SmartPtr<TextureSource> pow2 =
            pad ? SmartPtr<TextureSource>(new TextureCrop(loader, TextureCrop::RESIZE_NEXT_POW2))
                : SmartPtr<TextureSource>(new TextureSourceScaler(loader, TextureSourceScaler::RESIZE_NEXT_POW2));
        // Declared inside the loop, so each wrapper's lock ends before the next wrapper is made
        // over the same loader.
        TextureSource::AutoLock lock(pow2);
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock->m_dataInfo.m_width, 128u);
        EXPECT_EQ(lock->m_dataInfo.m_height, 64u);
        uint32_t size = 0;
        const uint8_t* pixels = lock->GetLayer(0, 0, size);
        ASSERT_NE(pixels, nullptr);
        uint32_t topLeft = 0;
        std::memcpy(&topLeft, pixels, 4);
        // Both ways of resizing must leave the corner pixel exactly as it was: padding is added
        // away from it, and scaling must not blend it.
        EXPECT_EQ(topLeft, PixelAt(0, 0));
        if (pad)
        {
            // Starts at 1, so the zero expected below can only come from the pixels.
            uint32_t padded = 1;
            // Column 127 is the last of the padded row and column 99 the last of the picture, so
            // 100 to 127 is padding.
            std::memcpy(&padded, pixels + 4 * 127, 4);
            EXPECT_EQ(padded, 0u) << "padding is zero pixels";
            std::memcpy(&padded, pixels + 4 * 99, 4);
            EXPECT_EQ(padded, PixelAt(99, 0));
        }
    }

    // A R G B words to A B G R words: red and blue trade places.
    TextureSource::AutoLock lock(loader);
    ASSERT_TRUE(lock);
    TextureSource::Data* converted = TextureConverter::TryConvert(lock.GetData(), c_abgr8);
    ASSERT_NE(converted, nullptr);
    uint32_t size = 0;
    const uint8_t* pixels = converted->GetLayer(0, 0, size);
    ASSERT_NE(pixels, nullptr);
    uint32_t word = 0;
    // Row 1, column 2 of a 100-pixel row is pixel 102, at byte 408.
    std::memcpy(&word, pixels + 4 * (100 * 1 + 2), 4);
    const uint32_t original = PixelAt(2, 1);
    // A and G stay in place while the low byte and bits 16 to 23 swap: 0x80503209 becomes
    // 0x80093250.
    EXPECT_EQ(word, (original & 0xFF00FF00u) | (original & 0xFF) << 16 | (original >> 16 & 0xFF));
    TextureConverter::TryConvertCleanup(converted);
    // Null here means that no conversion was needed, so there is nothing to clean up.
    EXPECT_EQ(TextureConverter::TryConvert(lock.GetData(), c_argb8), nullptr) << "already in that format";
}
