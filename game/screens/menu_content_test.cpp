// What the title, the settings, the menu and its lab scene and the play screen draw and say, in
// the built content: the lab's backdrop whole and opaque, and a text in every language for every
// key those screens show or the game translates for them. (The sheets' frames are checked with the
// other built sheets, beside the packer.)
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_table.h"
#include "engine/core/translated_string.h"
#include "engine/image/texture_loader.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

class MenuContent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(fs::path(GRAVE_RUNNER_CONTENT_DIR) / "SkuLayout.xml")) << GRAVE_RUNNER_CONTENT_DIR;
        m_files = new Plinth::FileSystem_Direct();
        m_files->Initialise((std::string(GRAVE_RUNNER_CONTENT_DIR) + "/").c_str(), true);
        FileManager::GetInstance()->AddSystem(m_files, 0x7E11u, 5);
    }
    void TearDown() override { FileManager::GetInstance()->RemoveSystem(m_files); }

    Plinth::FileSystem_Direct* m_files = nullptr;
};

TEST_F(MenuContent, TheLabBackdropIsWholeAndOpaque)
{
    std::ifstream in(fs::path(GRAVE_RUNNER_CONTENT_DIR) / "textures/lab_02.tex", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    const std::unique_ptr<Plinth::TextureSource::Data> pixels(
        Plinth::TextureLoader::ReadTextureData(bytes.data(), uint32_t(bytes.size())));
    ASSERT_TRUE(pixels);
    // 960 by 576 units, drawn at the art's two pixels a unit and resampled by the build to the next
    // power of two, which loading then takes as it is. Its middle stands some 130 units from the
    // screen's left edge, so it reaches past the right edge of the widest layout (568 units) and is
    // taller than any display's view of the lab.
    const unsigned width = pixels->m_dataInfo.m_width;
    const unsigned height = pixels->m_dataInfo.m_height;
    EXPECT_EQ(pixels->m_dataInfo.m_imageWidth, 960u);
    EXPECT_EQ(pixels->m_dataInfo.m_imageHeight, 576u);
    ASSERT_EQ(width, 2048u);
    ASSERT_EQ(height, 2048u);
    uint32_t size = 0;
    const uint8_t* block = pixels->GetLayer(0, 0, size);
    ASSERT_TRUE(block != nullptr && size >= width * height * 4u);
    // Nothing of the clear colour may show through: every texel on a coarse grid, edges included.
    // (Translucent shapes laid over opaque ones come out of the rasteriser at 254, not 255.)
    int holes = 0;
    const auto hole = [&](unsigned x, unsigned y) { return block[(size_t(y) * width + x) * 4 + 3] < 250; };
    for (unsigned y = 0; y < height; y += 7)
        for (unsigned x = 0; x < width; x += 7)
            holes += hole(x, y);
    for (unsigned x = 0; x < width; ++x)
        holes += hole(x, 0) + hole(x, height - 1);
    for (unsigned y = 0; y < height; ++y)
        holes += hole(0, y) + hole(width - 1, y);
    EXPECT_EQ(holes, 0);
}

// The keys the screens show through the interface's table, in every language it has.
TEST_F(MenuContent, EveryKeyTheScreensShowHasItsTextInEveryLanguage)
{
    const char* const keys[] = {"arcade_mode", "Mind the Gap_desc", "TAP TO PLAY", "PLAY", "SETTINGS", "CREDITS",
                                "MUSIC", "SOUND FX", "CONTROLS", "DEFAULT CONTROLS", "ALTERNATE CONTROLS",
                                "MANAGE ACCOUNT", "SIGN IN", "NEWS", "PRIVACY", "SUPPORT", "RESTORE PURCHASES",
                                "BUY", "MENU_BACK", "SHOW ME", "NEW_CONTENT_AVAILABLE",
                                // The end of a run.
                                "REVIVE", "WATCH", "NO THANKS", "COLLECT", "REPLAY", "MENU", "SCORE", "BEST",
                                "NEW BEST!", "NEW MEDAL", "KEEP GOING TO SET AN", "MORE FOR A", "BronzeAward",
                                "SilverAward", "GoldAward"};
    for (const char* language : {"en", "fr"})
    {
        Plinth::StringTable table;
        ASSERT_TRUE(table.Load("stringtables/Menu_header.str", Plinth::IFileSystemReference{m_files, 0}, language, "en"));
        ASSERT_NE(table.GetCurrentLanguage(), nullptr);
        for (const char* key : keys)
        {
            const Plinth::StringTableData::StringEntry* entry = table.GetString(key).GetValue();
            ASSERT_NE(entry, nullptr) << language << " " << key;
            EXPECT_GT(entry->bytes, 0u) << language << " " << key;
        }
    }
}

// What the game translates for the menu itself: the price label and every weapon's name.
TEST_F(MenuContent, TheGamesTableTranslatesThePriceLabelAndEveryWeaponName)
{
    Plinth::FileSystem_Direct stage;
    stage.Initialise(GRAVE_RUNNER_ARCHIVE_STAGE_DIR, true);
    Plinth::StringTable table;
    ASSERT_TRUE(table.Load("StringTables/translations.str", Plinth::IFileSystemReference{&stage, 0}, "en", "en"));
    std::vector<std::string> keys = {"BUY", "arcade_mode"};
    TiXmlDocument weapons((std::string(GRAVE_RUNNER_CONTENT_DIR) + "/xml/weapons.xml").c_str());
    ASSERT_TRUE(weapons.LoadFile());
    const TiXmlElement* file = weapons.RootElement()->FirstChildElement("weapons_file");
    ASSERT_NE(file, nullptr);
    for (const TiXmlElement* w = file->FirstChildElement("weapon"); w != nullptr; w = w->NextSiblingElement("weapon"))
    {
        const TiXmlElement* name = w->FirstChildElement("displayName");
        if (name != nullptr && name->GetText() != nullptr)
            keys.push_back(name->GetText());
    }
    EXPECT_GE(keys.size(), 11u);
    for (const std::string& key : keys)
    {
        const Plinth::StringTableData::StringEntry* entry = table.GetString(key.c_str()).GetValue();
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_GT(entry->bytes, 0u) << key;
    }
}
} // namespace
