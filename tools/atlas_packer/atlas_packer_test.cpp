// The packer's output read back through the engine: the atlas file by TextureAtlas::Load with the
// page textures by the texture loader, every image found by name with its pixels in place.

#include "tools/atlas_packer/atlas_packer.h"
#include "tools/texture_converter/texture_converter.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/string_hash.h"
#include "engine/core/test_temp_folder.h"
#include "engine/render/texture_atlas.h"
#include "engine/image/image_file.h"
#include "engine/image/texture_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Plinth;

namespace
{
using AtlasPackerTool::Bytes;

// Serves as both the input to the PNG writer and the expected values when the packed page is
// compared.
struct Picture
{
    std::string name;
    unsigned width;
    unsigned height;
    // B, G, R, A as the PNG writer takes them; pixel (x, y) is a pattern of the picture's seed.
    Bytes bgra;
};

// The channels mix x, y and seed differently, so a shifted picture, swapped axes or swapped
// channels show up as a mismatch. With seed 1, pixel (2, 3) gets B 15, G 36, R 4 and A 134; larger
// sums wrap at 256.
Picture MakePicture(const std::string& name, unsigned width, unsigned height, uint8_t seed)
{
    Picture picture{name, width, height, Bytes(size_t(width) * height * 4)};
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
        {
            uint8_t* p = &picture.bgra[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(seed + x * 7);
            p[1] = uint8_t(seed * 3 + y * 11);
            p[2] = uint8_t(seed ^ (x + y));
            p[3] = uint8_t(128 + (x * y) % 128);
        }
    return picture;
}

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns one.
Bytes EncodePng(const Picture& picture)
{
    FileSystem_BasicMemFS scratch;
    File file("p.png", FileOpenMode::Write | FileOpenMode::Truncate);
    EXPECT_TRUE(file.Open(&scratch));
    EXPECT_TRUE(WritePNGFile(picture.bgra.data(), picture.width, picture.height, file, true));
    EXPECT_TRUE(file.Close());
    const uint8_t* bytes = static_cast<const uint8_t*>(scratch.GetContiguousFileData("p.png"));
    return Bytes(bytes, bytes + scratch.FileSize("p.png"));
}

// The page texture's pixel at page coordinates, as R, G, B, A.
void ExpectImageOnPage(const Picture& picture, const TextureAtlasRec& node, const TextureSource::Data& page)
{
    uint32_t size = 0;
    const uint8_t* pixels = page.GetLayer(0, 0, size);
    ASSERT_NE(pixels, nullptr);
    const unsigned pageWidth = page.m_dataInfo.m_width;
    // The atlas stores normalised coordinates. Adding a half before truncating rounds to the
    // nearest pixel, so 17/64 on a 64 pixel page gives 17 even if the float product lands just
    // below it.
    const unsigned left = unsigned(node.m_uMin * float(pageWidth) + 0.5f);
    const unsigned top = unsigned(node.m_vMin * float(page.m_dataInfo.m_height) + 0.5f);
    for (unsigned y = 0; y < picture.height; ++y)
        for (unsigned x = 0; x < picture.width; ++x)
        {
            const uint8_t* expected = &picture.bgra[(size_t(y) * picture.width + x) * 4];
            // The page is stepped by its own width and the picture by its own; mixing up the two
            // strides would compare unrelated pixels.
            const uint8_t* actual = &pixels[(size_t(top + y) * pageWidth + left + x) * 4];
            // The page holds R first and the picture B first, so indices 0 and 2 are crossed while
            // G and A match directly.
            ASSERT_EQ(actual[0], expected[2]) << picture.name << " " << x << "," << y;
            ASSERT_EQ(actual[1], expected[1]) << picture.name << " " << x << "," << y;
            ASSERT_EQ(actual[2], expected[0]) << picture.name << " " << x << "," << y;
            ASSERT_EQ(actual[3], expected[3]) << picture.name << " " << x << "," << y;
        }
}

class AtlasPackerProgram : public ::testing::Test
{
protected:

    Testing::TempFolder m_folder{"atlas-packer"};
};

// Runs the built program as a separate process, so its argument handling and file writing are
// tested along with the packing, and then reads the results back through the engine.
TEST_F(AtlasPackerProgram, PackedImagesAreFoundByNameWithTheirPixels)
{
    // The sizes cover a wide, a tall and a single-pixel picture besides ordinary ones.
    const std::vector<Picture> pictures = {
        MakePicture("button", 40, 20, 1), MakePicture("icon", 16, 16, 2), MakePicture("banner", 60, 10, 3),
        MakePicture("dot", 1, 1, 4),      MakePicture("tall", 12, 50, 5),
    };
    // Options come first, then folder and atlas name; the loop appends the picture paths, which is
    // the order the program expects.
    std::string command = std::string(ATLAS_PACKER_PROGRAM) + " --size 64 --padding 1 " +
                          m_folder.Path().string() + " ui_atlas";
    std::string error;
    for (const Picture& picture : pictures)
    {
        const std::string path = (m_folder.Path() / (picture.name + ".png")).string();
        ASSERT_TRUE(TextureConverterTool::WriteFile(path, EncodePng(picture), error)) << error;
        command += " " + path;
    }
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    FileSystem_Direct* folder = new FileSystem_Direct();
    folder->Initialise(m_folder.Path().string().c_str(), true);
    // The literal has 17 characters, matching the second argument. The resulting id ties the File
    // below to this mounted folder.
    const unsigned mount = StringHash("atlas-packer-test", 17);
    // Mounted before anything is loaded, because the atlas and its pages are opened by bare file
    // names.
    FileManager::GetInstance()->AddSystem(folder, mount, 5);

    SmartPtr<TextureAtlas> atlas(new TextureAtlas(1));
    File file("ui_atlas.atlas", FileOpenMode::Read, mount);
    ASSERT_TRUE(atlas->Load(file, true));
    // 64 x 64 pages cannot hold all five, so the packer opened more than one.
    ASSERT_GT(atlas->GetPageCount(), 1u);
    EXPECT_EQ(atlas->GetPageWidth(), 64u);
    EXPECT_EQ(atlas->GetDefaultPadding(), 1u);
    for (unsigned i = 0; i < atlas->GetPageCount(); ++i)
    {
        EXPECT_STREQ(atlas->GetPage(i)->GetName()._GetPtr(),
                     ("ui_atlas_" + std::to_string(i) + ".tex").c_str());
        EXPECT_TRUE(atlas->GetPage(i)->GetTexture());
    }

    for (const Picture& picture : pictures)
    {
        // Hashes the name with the same function the packer uses for its keys; a different one
        // would find nothing.
        TextureAtlasRec* node = atlas->FindItem(TextureAtlasRecHashType::FromImageName(picture.name.c_str()));
        ASSERT_NE(node, nullptr) << picture.name;
        // The record holds the picture's own size, without the padding around it.
        EXPECT_EQ(node->m_width, picture.width);
        EXPECT_EQ(node->m_height, picture.height);
        // The page's own texture file, read by the engine's loader, holds the picture where the
        // atlas says.
        SmartPtr<TextureSource> page(TextureLoader::CreateLoader(node->m_page->GetName()._GetPtr(), nullptr));
        ASSERT_TRUE(page) << picture.name;
        // Stays in scope until the comparison is done, since the page's pixels are read through
        // this lock.
        TextureSource::AutoLock lock(page);
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock->m_dataInfo.m_width, 64u);
        ExpectImageOnPage(picture, *node, *lock.GetData());
    }
    // The atlas is released before the folder it was loaded from is unmounted; the page sources
    // have already gone with their loop iterations.
    atlas = SmartPtr<TextureAtlas>();
    FileManager::GetInstance()->RemoveSystem(folder);
}

// The message is checked as well as the result, so a case refused for some other reason does not
// pass.
TEST(AtlasPackerTool, RefusesWhatItCannotPack)
{
    AtlasPackerTool::Output output;
    std::string error;
    // An 8 x 8 picture fits a 64 page easily, which leaves the repeated name as the cause of the
    // refusal.
    const Bytes small = EncodePng(MakePicture("a", 8, 8, 1));
    EXPECT_FALSE(AtlasPackerTool::Pack({{"a", small}, {"a", small}}, 64, 1, "x", output, error));
    EXPECT_NE(error.find("two images"), std::string::npos) << error;
    // At 80 pixels wide it exceeds the 64 page whatever the padding.
    EXPECT_FALSE(
        AtlasPackerTool::Pack({{"big", EncodePng(MakePicture("big", 80, 8, 1))}}, 64, 1, "x", output, error));
    EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
    EXPECT_FALSE(AtlasPackerTool::Pack({{"junk", Bytes{1, 2, 3}}}, 64, 1, "x", output, error));
    EXPECT_NE(error.find("not a picture"), std::string::npos) << error;
    EXPECT_EQ(AtlasPackerTool::ImageNameOf("ui/art/button.png"), "button");
}
} // namespace
