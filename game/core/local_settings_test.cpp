// The local switches against a real "settings.xml" in a private folder mounted as the only
// writable file system.

#include "game/core/local_settings.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/test_temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Gives each test its own folder and settings object, and records the name of every change event
// in the order heard.
class LocalSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_mount = new Plinth::FileSystem_Direct();
        m_mount->Initialise(m_folder.Path().string().c_str(), false);
        FileManager::GetInstance()->AddSystem(m_mount, 0x5E77u, 1);
        // Hooked up before any test body runs, so m_events holds the whole history of m_settings.
        m_settings.m_changed.Add(Plinth::Delegate<void(const std::string&)>(this, &LocalSettingsTest::Changed));
    }
    // Runs before the members are destroyed, so the mount is withdrawn while its folder still
    // exists.
    void TearDown() override { FileManager::GetInstance()->RemoveSystem(m_mount); }

    void Changed(const std::string& name) { m_events.push_back(name); }
    // Gives an empty string when the file is missing.
    std::string FileText() const
    {
        std::ifstream file(m_folder.Path() / "settings.xml", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    void WriteFile(const std::string& text) const
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the next load.
        std::ofstream(m_folder.Path() / "settings.xml", std::ios::binary | std::ios::trunc) << text;
    }
    bool FileExists() const { return std::filesystem::exists(m_folder.Path() / "settings.xml"); }

    Plinth::Testing::TempFolder m_folder{"local-settings"};
    Plinth::FileSystem_Direct* m_mount = nullptr;
    Kelm::LocalSettings m_settings;
    std::vector<std::string> m_events;
};

// The values are set as volume, b, a, but the file must list a, b, volume: booleans are written
// before integers, and each map iterates in name order. The events keep the order of the calls.
TEST_F(LocalSettingsTest, TheFileListsBoolsThenIntsByNameAndReadsBack)
{
    m_settings.setInt("volume", -7);
    m_settings.setBool("b", false);
    m_settings.setBool("a", true);
    const std::string text = FileText();
    const size_t a = text.find("<bool name=\"a\" val=\"true\" />");
    const size_t b = text.find("<bool name=\"b\" val=\"false\" />");
    const size_t volume = text.find("<int name=\"volume\" val=\"-7\" />");
    ASSERT_NE(a, std::string::npos) << text;
    ASSERT_NE(b, std::string::npos) << text;
    ASSERT_NE(volume, std::string::npos) << text;
    EXPECT_LT(a, b);
    EXPECT_LT(b, volume);
    EXPECT_EQ(m_events, (std::vector<std::string>{"volume", "b", "a"}));

    // Reading fires for every value and writes nothing back.
    std::filesystem::remove(m_folder.Path() / "settings.xml");
    // A second object with empty maps, so whatever it returns must have come from the file.
    Kelm::LocalSettings fresh;
    std::vector<std::string> heard;
    auto listener = [&heard](const std::string& name) { heard.push_back(name); };
    fresh.m_changed.Add(Plinth::Delegate<void(const std::string&)>(listener, &decltype(listener)::operator()));
    WriteFile(text);
    std::filesystem::remove(m_folder.Path() / "settings.xml.tmp");
    fresh.init();
    EXPECT_EQ(heard.size(), 3u);
    // Each default passed here differs from the stored value, so a name that was not loaded would
    // show up.
    EXPECT_TRUE(fresh.getBool("a", false));
    EXPECT_FALSE(fresh.getBool("b", true));
    EXPECT_EQ(fresh.getInt("volume", 0), -7);
    EXPECT_EQ(FileText(), text);
}

// Covers the reader's rules one element at a time: "TRUE" matches whatever its case, "yes" counts
// as false, a missing val becomes false or 0, and elements without a name or of another kind are
// passed over.
TEST_F(LocalSettingsTest, DamagedAndHandWrittenEntriesReadSafely)
{
    WriteFile("<settings>"
              "<bool name=\"caps\" val=\"TRUE\"/>"
              "<bool name=\"yes\" val=\"yes\"/>"
              "<bool name=\"noval\"/>"
              "<bool val=\"true\"/>"
              "<int val=\"5\"/>"
              "<int name=\"noint\"/>"
              "<int name=\"text\" val=\"abc\"/>"
              "<other name=\"x\" val=\"1\"/>"
              "<int name=\"n\" val=\"42\"/>"
              "</settings>");
    m_settings.load();
    EXPECT_TRUE(m_settings.getBool("caps", false));
    // The default is true, so false proves that the entry was stored and not skipped.
    EXPECT_FALSE(m_settings.getBool("yes", true));
    EXPECT_FALSE(m_settings.getBool("noval", true));
    EXPECT_EQ(m_settings.getInt("noint", 9), 0);
    EXPECT_EQ(m_settings.getInt("text", 9), 0);
    EXPECT_EQ(m_settings.getInt("n", 0), 42);
    // Nameless elements named nothing, not the empty name.
    EXPECT_TRUE(m_settings.getBool("", true));
    // The element naming x is neither bool nor int, so x is still unknown and takes the default.
    EXPECT_EQ(m_settings.getInt("x", 3), 3);
    // Six of the nine elements fire, in document order; the getters above add no events.
    EXPECT_EQ(m_events, (std::vector<std::string>{"caps", "yes", "noval", "noint", "text", "n"}));

    // Broken text and a missing root leave what was there.
    for (const char* text : {"<settings><bool name=", "<other><bool name=\"caps\" val=\"false\"/></other>", ""})
    {
        // The first text is cut off inside a tag, the second has the wrong root and the third is
        // empty. The second would turn caps to false if its root were not checked.
        WriteFile(text);
        m_settings.load();
        EXPECT_TRUE(m_settings.getBool("caps", false)) << text;
    }
}

TEST_F(LocalSettingsTest, AnUnknownGetStoresTheDefaultSilentlyAndAnEqualSetStillWrites)
{
    EXPECT_TRUE(m_settings.getBool("MUSIC_ENABLED", true));
    EXPECT_TRUE(m_settings.getBool("MUSIC_ENABLED", false)); // kept, not the new default
    EXPECT_EQ(m_settings.getInt("level", 3), 3);
    // Neither getter saves, though both names are now in memory.
    EXPECT_FALSE(FileExists());
    EXPECT_TRUE(m_events.empty());

    m_settings.setBool("MUSIC_ENABLED", true);
    EXPECT_EQ(m_events, (std::vector<std::string>{"MUSIC_ENABLED"}));
    const std::string text = FileText();
    // level was only ever asked for, yet it is in the file: a save writes the maps whole,
    // including defaults taken by a getter.
    EXPECT_NE(text.find("<int name=\"level\" val=\"3\" />"), std::string::npos) << text;

    // With the file gone, its return can only come from the setInt below, which repeats the value
    // already held.
    std::filesystem::remove(m_folder.Path() / "settings.xml");
    m_settings.setInt("level", 3);
    EXPECT_TRUE(FileExists());
    EXPECT_EQ(m_events.size(), 2u);
}
} // namespace
