// The shipped tuning file and fade textures, read from the built content where the game finds them.
#include "engine/core/binary_xml.h"
#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/image/texture_loader.h"
#include "game/core/configuration.h"
#include "game/core/game_core_test_support.h"
#include "game/core/settings.h"
#include "game/core/tuning_table.h"
#include "game/flow/game.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace
{
// Checks the built content directory against the code that reads it. The fixture mounts that
// directory in the shared FileManager before each test and takes it out again afterwards, so the
// game's loader and the tests' own parser reach the same file. ReadFile parses the settings a
// second time without the game, giving values to check for range and playability and to compare
// with what Game loaded. One test swaps the mount for a folder that does not exist, and the
// texture test hands the file system straight to the loader.
constexpr unsigned int c_mountId = 0xC047u;

class BuiltContent : public ::testing::Test
{
protected:
    // The shipped tuning the game loads is the test's only.
    GameCoreTest::TuningRestore m_tuningRestore;
    void SetUp() override
    {
        m_content = new Plinth::FileSystem_Direct();
        m_content->Initialise(GRAVE_RUNNER_CONTENT_DIR, true);
        FileManager::GetInstance()->AddSystem(m_content, c_mountId, 1);
    }
    // Removal goes by pointer, so a test that replaces the mounted system must leave the new one
    // in m_content.
    void TearDown() override { FileManager::GetInstance()->RemoveSystem(m_content); }

    struct Setting
    {
        float min;
        float max;
        float step;
        float value;
    };

    // Every setting of the file by name, and how often each name came.
    void ReadFile(std::map<std::string, Setting>& settings, std::map<std::string, int>& counts)
    {
        // The id selects the mount made in SetUp, so SetUp must have run first.
        Plinth::File file("xml/settings.xml", Plinth::FileOpenMode::Read, c_mountId);
        ASSERT_TRUE(file.Load());
        TiXmlDocument document;
        ASSERT_TRUE(LoadFileFromMemory(document, static_cast<const char*>(file.Data()), file.Size()));
        const TiXmlElement* settingsFile = document.RootElement()->FirstChildElement("settings_file");
        ASSERT_NE(settingsFile, nullptr);
        for (const TiXmlElement* e = settingsFile->FirstChildElement(); e; e = e->NextSiblingElement())
        {
            ASSERT_STREQ(e->Value(), "setting");
            const char* name = e->Attribute("name");
            ASSERT_NE(name, nullptr);
            // Counted apart from the values because a repeated name overwrites its earlier
            // Setting, leaving no other trace of the repeat.
            ++counts[name];
            Setting& setting = settings[name];
            // Pairs each attribute with the member it fills, so one loop demands all four. Text
            // that is not a number becomes 0, as strtof does not report it.
            for (auto [attribute, field] : {std::pair{"min", &setting.min}, std::pair{"max", &setting.max},
                                            std::pair{"step", &setting.step}, std::pair{"value", &setting.value}})
            {
                const char* text = e->Attribute(attribute);
                ASSERT_NE(text, nullptr) << name << " " << attribute;
                *field = std::strtof(text, nullptr);
            }
        }
    }

    Plinth::FileSystem_Direct* m_content = nullptr;
};

TEST_F(BuiltContent, TheTuningFileNamesEveryEntryOnceWithinItsRange)
{
    std::map<std::string, Setting> settings;
    std::map<std::string, int> counts;
    ReadFile(settings, counts);
    // Counts distinct names, so a repeat does not raise it. It must come before the lookups below,
    // because operator[] inserts a missing name with a count of 0, which then fails the comparison
    // with 1.
    EXPECT_EQ(counts.size(), 413u);
    for (const TuningEntry& entry : c_tuningEntries)
        EXPECT_EQ(counts[entry.name], 1) << entry.name;
    for (const auto& [name, setting] : settings)
    {
        EXPECT_LE(setting.min, setting.value) << name;
        EXPECT_LE(setting.value, setting.max) << name;
        EXPECT_GT(setting.step, 0.0f) << name;
    }

    // What the game divides by or takes a remainder of: 1 or more, and kept there by stepping.
    std::vector<std::string> divisors = {"DISTANCE_DIVISOR", "LEVEL_VELOCITY_STEP", "TRANSITION_DISTANCE",
                                         "QUASAR_OVERHEAT_COOLDOWN_TIME", "BIGHEAD_DISTANCE", "BRICK_VELOCITY_RAND",
                                         "ENERGY_RECOVERY_TIME", "HEAD_VELOCITY", "HEAD_RND_VELOCITY", "DANGER_SIZE"};
    for (const TuningEntry& entry : c_tuningEntries)
    {
        const std::string name = entry.name;
        // The suffix is 13 characters long. Asking for more than that keeps the subtraction from
        // wrapping below zero and requires a prefix: a 14-character name is compared from position
        // 1.
        if (name.size() > 13 && name.compare(name.size() - 13, 13, "_EMIT_PER_SEC") == 0)
            divisors.push_back(name);
    }
    // Ten names listed above plus thirteen found by suffix. Adding or renaming an emitter entry
    // fails here instead of silently changing what is checked.
    EXPECT_EQ(divisors.size(), 10u + 13u);
    for (const std::string& name : divisors)
    {
        // A name absent from the file yields a zeroed Setting, so a misspelt divisor fails too.
        EXPECT_GE(settings[name].value, 1.0f) << name;
        EXPECT_GE(settings[name].min, 1.0f) << name;
    }
    // Differences the game divides by.
    EXPECT_GE(settings["LEVEL_VELOCITY_MAX"].value - settings["LEVEL_VELOCITY_MIN"].value, 1.0f);
    // The factor is one sixteenth, so the two heights must lie at least 16 apart: 15 gives 0.9375
    // and fails.
    EXPECT_GE((settings["HEIGHT_CHANGE_MAX"].value - settings["HEIGHT_CHANGE_MIN"].value) * 0.0625f, 1.0f);
    EXPECT_GT(settings["QUASAR_OVERHEAT_END_TIME"].value, settings["QUASAR_OVERHEAT_START_TIME"].value);

    // A run that plays at 480 by 320: the start speed crosses the screen in about two seconds, and the
    // first environment change comes after one to two minutes at the start band's speeds.
    const float start = settings["LEVEL_VELOCITY_MIN"].value;
    // Allows 1.75 to 2.25 seconds, which is a start speed of roughly 213 to 274 units per second.
    EXPECT_NEAR(480.0f / start, 2.0f, 0.25f);
    const float worldUnits = settings["TRANSITION_DISTANCE"].value * settings["DISTANCE_DIVISOR"].value;
    const float fastest = settings["LEVEL_VELOCITY_MAX"].value;
    // The top speed gives the shortest possible time and the start speed the longest. With 24000
    // units and a start speed of 240, the longest is 100 seconds, and the top speed may be at most
    // 400.
    EXPECT_GE(worldUnits / fastest, 60.0f);
    EXPECT_LE(worldUnits / start, 120.0f);
}

TEST_F(BuiltContent, TheGameLoadsTheTuningFileThroughTheFileLayer)
{
    float rateOfFire = 0.0f;
    Game game;
    // Registration comes before loading, and rateOfFire is declared before the game so that it
    // outlives it.
    game.AddConfigurationVariables(&rateOfFire);
    ASSERT_TRUE(game.LoadSettings());
    std::map<std::string, Setting> settings;
    std::map<std::string, int> counts;
    ReadFile(settings, counts);
    const ConfigurationManager& manager = *game.GetConfigurationManager();
    for (int set = 0; set < 2; ++set)
    {
        for (int group = 0; group < ConfigurationManager::GroupCount; ++group)
        {
            for (int i = 0; i < manager.GetCount(set == 1, group); ++i)
            {
                // The cast is unchecked, so this relies on every registered entry being a
                // FloatConfiguration.
                const auto* entry = static_cast<const FloatConfiguration*>(manager.Get(set == 1, group, i));
                // An exact comparison: the game's loader must arrive at the very float that strtof
                // gives for the same text.
                EXPECT_EQ(*entry->GetTarget(), settings[entry->GetName()].value) << entry->GetName();
                EXPECT_EQ(entry->GetMin(), settings[entry->GetName()].min) << entry->GetName();
            }
        }
    }
    EXPECT_EQ(Settings::LEVEL_VELOCITY_START_MIN, settings["LEVEL_VELOCITY_MIN"].value);
    // The override table's defaults are the file's values.
    EXPECT_EQ(configurationSettings[0].stored, settings["PROBABILITY_GAP"].value);
}

TEST_F(BuiltContent, AMissingTuningFileIsReportedNotWaitedForever)
{
    // The real content has to go first, or the settings could still be found under the same id.
    FileManager::GetInstance()->RemoveSystem(m_content);
    m_content = new Plinth::FileSystem_Direct();
    m_content->Initialise(GRAVE_RUNNER_CONTENT_DIR "/no-such-folder", true);
    FileManager::GetInstance()->AddSystem(m_content, c_mountId, 1);
    float rateOfFire = 0.0f;
    Game game;
    game.AddConfigurationVariables(&rateOfFire);
    EXPECT_FALSE(game.LoadSettings());
}

TEST_F(BuiltContent, TheFadeTexturesAreOpaqueBlackAndWhite)
{
    struct Case
    {
        const char* path;
        uint8_t colour;
    };
    for (const Case& c : {Case{"textures/black.tex", 0}, Case{"textures/white.tex", 255}})
    {
        Plinth::SmartPtr<Plinth::TextureLoader> loader = Plinth::TextureLoader::CreateLoader(c.path, m_content);
        ASSERT_TRUE(loader) << c.path;
        const Plinth::TextureSource::Data* data = loader->LockLayers();
        ASSERT_NE(data, nullptr) << c.path;
        uint32_t size = 0;
        const uint8_t* pixels = data->GetLayer(0, 0, size);
        // Four bytes per pixel with no padding, so a 4 by 4 layer is 64 bytes. This also keeps the
        // i + 3 read below inside the buffer.
        ASSERT_EQ(size, uint32_t(data->m_dataInfo.m_width) * data->m_dataInfo.m_height * 4u) << c.path;
        // An empty layer would otherwise pass, since the loop would compare nothing.
        ASSERT_GT(size, 0u);
        // Blue, green, red, alpha.
        for (uint32_t i = 0; i < size; i += 4)
        {
            ASSERT_EQ(pixels[i], c.colour) << c.path;
            ASSERT_EQ(pixels[i + 1], c.colour) << c.path;
            ASSERT_EQ(pixels[i + 2], c.colour) << c.path;
            ASSERT_EQ(pixels[i + 3], 255) << c.path;
        }
        // The pixels are read only while the layers are locked, so this follows the last
        // comparison.
        loader->UnlockLayers(data);
    }
}
} // namespace
