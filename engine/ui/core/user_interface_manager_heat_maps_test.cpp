// The manager's touch heat maps: the maps its project names, the current one, recording touches,
// and saving and loading them on the documents mount.

#include "engine/ui/core/user_interface_manager.h"

#include "engine/core/data_stream.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/core/test_temp_folder.h"
#include "engine/core/timing.h"
#include "engine/render/display_manager.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/ui/core/touch_heat_map.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <filesystem>
#include <fstream>
#include <array>
#include <initializer_list>
#include <string>

namespace
{
using namespace Plinth;
using Plinth::Lattice::Analytics::TouchHeatMap;
using Definition = LatticeProjectConfigurationTypes::HeatMapDefinition;

Definition Map(const char* name, unsigned int width, unsigned int height, bool isDefault = false)
{
    Definition definition;
    definition.name = AsciiString(name);
    definition.width = width;
    definition.height = height;
    definition.isDefault = isDefault;
    return definition;
}

// Counts the changes of the current map the manager announces.
class HeatMapManager : public UserInterfaceManager
{
public:
    void OnCurrentHeatMapChanged(TouchHeatMap* previous, TouchHeatMap* current) override
    {
        ++changes;
        UserInterfaceManager::OnCurrentHeatMapChanged(previous, current);
    }
    int changes = 0;
};

// Each test has its own documents folder mounted as "save", and a content folder mounted beside
// it that the heat maps must never be read from.
class ManagerHeatMaps : public testing::Test
{
protected:
    void SetUp() override
    {
        auto* save = new FileSystem_Direct();
        save->Initialise(m_documents.Path().c_str(), false);
        FileManager::GetInstance()->AddSystem(save, StringHash("save", 4), 2);
        auto* content = new FileSystem_Direct();
        content->Initialise(m_content.Path().c_str(), false);
        FileManager::GetInstance()->AddSystem(content, StringHash("content", 7), 1);
        m_mounts = {save, content};
    }
    void TearDown() override
    {
        m_manager.reset();
        for (IFileSystem* mount : m_mounts)
            FileManager::GetInstance()->RemoveSystem(mount);
    }

    HeatMapManager& Start(std::initializer_list<Definition> maps, const char* fileName = "heatmaps.bin")
    {
        LatticeProjectConfiguration configuration;
        configuration.m_heatMapsEnabled = 1;
        configuration.m_heatMapSaveFilePath = AsciiString(fileName);
        configuration.m_heatMaps.assign(maps.begin(), maps.end());
        // One manager at a time: the running one is process-wide state.
        m_manager.reset();
        m_manager = std::make_unique<HeatMapManager>();
        m_manager->Init(configuration, AsciiString("~base"));
        return *m_manager;
    }

    // A touch that is down and moved from one viewport position to another since the last frame.
    void Touch(uint32_t id, float fromX, float fromY, float toX, float toY)
    {
        UITouchInfo* touch = m_manager->GetOrCreateTouchInfo(id);
        touch->state = 1;
        touch->previousPosition[0] = fromX;
        touch->previousPosition[1] = fromY;
        touch->position[0] = toX;
        touch->position[1] = toY;
    }

    Testing::TempFolder m_documents{"heat-maps-save"};
    Testing::TempFolder m_content{"heat-maps-content"};
    std::vector<IFileSystem*> m_mounts;
    std::unique_ptr<HeatMapManager> m_manager;
};

TEST_F(ManagerHeatMaps, TheProjectsMapsAreMadeWithTheLaterDefaultCurrent)
{
    HeatMapManager& manager =
        Start({Map("Wide", 300, 0), Map("Square", 100, 100, true), Map(" \t", 8, 8, true), Map("Last", 16, 16, true)});
    TouchHeatMap* wide = manager.FindHeatMap(AsciiString("wide"));
    TouchHeatMap* square = manager.FindHeatMap(AsciiString("SQUARE"));
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(wide->GetWidth(), 256u);
    EXPECT_EQ(wide->GetHeight(), 128u);
    EXPECT_EQ(square->GetWidth(), 128u);
    EXPECT_EQ(square->GetHeight(), 128u);
    // The blank name makes no map; of the defaults, the last one made is current.
    EXPECT_EQ(manager.GetHeatMapContainer()->GetHeatMaps().size(), 3u);
    EXPECT_EQ(manager.GetCurrentHeatMap(), manager.FindHeatMap(AsciiString("Last")));
    EXPECT_EQ(manager.changes, 1);

    // Again without replacing: the same maps stay, with what they hold.
    wide->AddScreenValue(_Vector2<float>(0.5f, 0.5f), 1.0f);
    manager.InitEmptyHeatMaps(false);
    EXPECT_EQ(manager.FindHeatMap(AsciiString("Wide")), wide);
    EXPECT_EQ(wide->GetTotal(), 1.0);
    // Replacing: fresh maps, and the current one is the fresh default.
    manager.InitEmptyHeatMaps(true);
    EXPECT_EQ(manager.FindHeatMap(AsciiString("Wide"))->GetTotal(), 0.0);
    EXPECT_EQ(manager.GetCurrentHeatMap(), manager.FindHeatMap(AsciiString("Last")));
}

TEST_F(ManagerHeatMaps, SelectingByNameBlankAndUnknown)
{
    HeatMapManager& manager = Start({Map("Menus", 8, 8, true), Map("Run", 8, 8)});
    TouchHeatMap* menus = manager.FindHeatMap(AsciiString("Menus"));
    TouchHeatMap* run = manager.FindHeatMap(AsciiString("Run"));
    const struct
    {
        const char* name;
        bool result;
        TouchHeatMap* current;
    } cases[] = {
        {"rUN", true, run}, {"Run", true, run}, {"", true, nullptr},      {"Menus", true, menus},
        {"nowhere", false, nullptr}, {"Menus", true, menus}, {" \r\n", true, nullptr},
    };
    // The statistics hear of every change of the current map, and of no selection that keeps it.
    const LatticeStatistics& statistics = manager.GetDrawStatistics();
    uint64_t changes = statistics.heatMapChanges;
    TouchHeatMap* previous = manager.GetCurrentHeatMap();
    for (const auto& c : cases)
    {
        EXPECT_EQ(manager.SetCurrentHeatMap(AsciiString(c.name)), c.result) << '"' << c.name << '"';
        EXPECT_EQ(manager.GetCurrentHeatMap(), c.current) << '"' << c.name << '"';
        changes += c.current != previous ? 1 : 0;
        previous = c.current;
        EXPECT_EQ(statistics.heatMapChanges, changes) << '"' << c.name << '"';
        EXPECT_EQ(statistics.GetCurrentHeatMap(), c.current) << '"' << c.name << '"';
    }
    EXPECT_EQ(manager.FindHeatMap(AsciiString("")), nullptr);
}

TEST_F(ManagerHeatMaps, OnlyTheCurrentMapRecordsTheTouchesThatAreDown)
{
    HeatMapManager& manager = Start({Map("Menus", 8, 8), Map("Run", 8, 8)});
    ASSERT_EQ(manager.GetCurrentHeatMap(), nullptr);
    Touch(1, 10.0f, 10.0f, 200.0f, 100.0f);
    manager.UpdateAnalytics(0.5f);
    EXPECT_EQ(manager.FindHeatMap(AsciiString("Menus"))->GetTotal(), 0.0);
    EXPECT_EQ(manager.FindHeatMap(AsciiString("Run"))->GetTotal(), 0.0);

    ASSERT_TRUE(manager.SetCurrentHeatMap(AsciiString("Run")));
    TouchHeatMap* run = manager.GetCurrentHeatMap();
    // One touch down, one released: only the first counts. The viewport is the workspace
    // (480 x 320), so (470, 310) is the bottom right cell.
    Touch(2, 470.0f, 310.0f, 470.0f, 310.0f);
    m_manager->GetOrCreateTouchInfo(1)->state = 0;
    manager.UpdateAnalytics(0.25f);
    EXPECT_FLOAT_EQ(run->GetValue(7, 7), 0.25f);
    EXPECT_NEAR(run->GetTotal(), 0.25, 1e-6);
    EXPECT_EQ(manager.FindHeatMap(AsciiString("Menus"))->GetTotal(), 0.0);
}

TEST_F(ManagerHeatMaps, SavedMapsLoadBackFromTheDocumentsMount)
{
    HeatMapManager& manager = Start({Map("Menus", 8, 4, true), Map("Run", 2, 2)});
    Touch(1, 0.0f, 0.0f, 480.0f, 320.0f);
    manager.UpdateAnalytics(1.0f);
    const std::vector<float> recorded = manager.GetCurrentHeatMap()->GetValues();
    manager.GetHeatMapContainer()->GetMetadata()["device"] = "tablet";
    ASSERT_TRUE(manager.SaveAllHeatMaps());
    EXPECT_TRUE(std::filesystem::exists(m_documents.Path() / "heatmaps.bin"));

    // A new manager starting from the same project reads them back as it initialises.
    HeatMapManager& next = Start({Map("Menus", 8, 4, true), Map("Run", 2, 2)});
    ASSERT_NE(next.GetCurrentHeatMap(), nullptr);
    EXPECT_STREQ(next.GetCurrentHeatMap()->GetName().c_str(), "Menus");
    EXPECT_EQ(next.GetCurrentHeatMap()->GetValues(), recorded);
    EXPECT_EQ(next.GetHeatMapContainer()->GetMetadata()["device"].asString(), "tablet");
    EXPECT_EQ(next.FindHeatMap(AsciiString("Run"))->GetTotal(), 0.0);
}

TEST_F(ManagerHeatMaps, ALoadedMapOfTheCurrentNameBecomesCurrent)
{
    HeatMapManager& manager = Start({Map("Menus", 8, 8, true), Map("Run", 8, 8)});
    // A file holding a "MENUS" of another size, with something in it, and a map the project
    // does not name.
    TouchHeatMap loadedMenus(AsciiString("MENUS"), 4, 4);
    loadedMenus.AddScreenValue(_Vector2<float>(0.0f, 0.0f), 2.0f);
    TouchHeatMap extra(AsciiString("Extra"), 2, 2);
    Lattice::Analytics::Serialization::SerializedTouchHeatMapsFile file;
    file.m_heatMaps = {&loadedMenus, &extra};
    DataStreamWriter writer(Endian::Big);
    ASSERT_TRUE(Lattice::Analytics::Serialization::SerializedTouchHeatMapsFile::Save(writer, file, 2));

    const int changesBefore = manager.changes;
    DataStreamReader reader(writer.GetData(), writer.GetSize(), Endian::Big);
    ASSERT_TRUE(manager.LoadHeatMaps(reader));
    TouchHeatMap* current = manager.GetCurrentHeatMap();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current, manager.FindHeatMap(AsciiString("menus")));
    EXPECT_EQ(current->GetWidth(), 4u);
    EXPECT_FLOAT_EQ(current->GetValue(0, 0), 2.0f);
    EXPECT_EQ(manager.changes, changesBefore + 1);
    EXPECT_NE(manager.FindHeatMap(AsciiString("Extra")), nullptr);
    EXPECT_EQ(manager.GetHeatMapContainer()->GetHeatMaps().size(), 3u);

    // Recording after the swap lands in the loaded map.
    Touch(1, 0.0f, 0.0f, 0.0f, 0.0f);
    manager.UpdateAnalytics(1.0f);
    EXPECT_FLOAT_EQ(current->GetValue(0, 0), 3.0f);
}

TEST_F(ManagerHeatMaps, ARefusedFileChangesNothing)
{
    HeatMapManager& manager = Start({Map("Menus", 8, 8, true)});
    TouchHeatMap* current = manager.GetCurrentHeatMap();
    current->AddScreenValue(_Vector2<float>(0.5f, 0.5f), 1.0f);
    manager.GetHeatMapContainer()->GetMetadata()["kept"] = true;

    // A well-formed file whose metadata is not JSON, and bytes that are no heat-maps file.
    TouchHeatMap replacement(AsciiString("Menus"), 2, 2);
    Lattice::Analytics::Serialization::SerializedTouchHeatMapsFile file;
    file.m_heatMaps = {&replacement};
    file.m_metadata = "{not json";
    DataStreamWriter badMetadata(Endian::Big);
    ASSERT_TRUE(Lattice::Analytics::Serialization::SerializedTouchHeatMapsFile::Save(badMetadata, file, 2));
    const unsigned char garbage[] = {'H', 'M', 'A', 'P', 0, 0};
    DataStreamReader readers[] = {
        DataStreamReader(badMetadata.GetData(), badMetadata.GetSize(), Endian::Big),
        DataStreamReader(garbage, sizeof(garbage), Endian::Big),
    };
    for (DataStreamReader& reader : readers)
    {
        EXPECT_FALSE(manager.LoadHeatMaps(reader));
        EXPECT_EQ(manager.GetCurrentHeatMap(), current);
        EXPECT_EQ(current->GetTotal(), 1.0);
        EXPECT_TRUE(manager.GetHeatMapContainer()->GetMetadata()["kept"].asBool());
    }
}

TEST_F(ManagerHeatMaps, FilesAreKeptUnderPlainNamesOnTheDocumentsMountOnly)
{
    HeatMapManager& manager = Start({Map("Menus", 8, 8, true)});
    // Names that would leave the documents folder, or reach another mount, are refused whole.
    for (const char* name : {"", "  ", "../escape.bin", "sub/dir.bin", "/tmp/abs.bin", "content:x.bin", ".hidden",
                             "C:\\maps.bin", "..", "a\\b.bin"})
    {
        EXPECT_FALSE(manager.SaveAllHeatMaps(AsciiString(name))) << name;
        EXPECT_FALSE(manager.LoadHeatMaps(AsciiString(name))) << name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_documents.Path()));
    EXPECT_TRUE(std::filesystem::is_empty(m_content.Path()));

    // A file of that name on another mount is not the documents' file.
    ASSERT_TRUE(manager.SaveAllHeatMaps(AsciiString("maps.bin")));
    std::filesystem::rename(m_documents.Path() / "maps.bin", m_content.Path() / "maps.bin");
    EXPECT_FALSE(manager.LoadHeatMaps(AsciiString("maps.bin")));
    std::filesystem::rename(m_content.Path() / "maps.bin", m_documents.Path() / "maps.bin");
    EXPECT_TRUE(manager.LoadHeatMaps(AsciiString("maps.bin")));

    // Saving again replaces the file whole and leaves no temporary file beside it.
    ASSERT_TRUE(manager.SaveAllHeatMaps(AsciiString(" maps.bin ")));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_documents.Path()))
    {
        EXPECT_EQ(entry.path().filename(), "maps.bin");
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(ManagerHeatMaps, WithoutTheSwitchNothingIsMadeOrLoaded)
{
    LatticeProjectConfiguration configuration;
    configuration.m_heatMaps.push_back(Map("Menus", 8, 8, true));
    m_manager.reset();
    m_manager = std::make_unique<HeatMapManager>();
    m_manager->Init(configuration, AsciiString("~base"));
    EXPECT_EQ(m_manager->GetHeatMapContainer(), nullptr);
    EXPECT_EQ(m_manager->GetCurrentHeatMap(), nullptr);
    // Without maps, saving writes nothing and succeeds; a touch records nowhere.
    DataStreamWriter writer(Endian::Big);
    EXPECT_TRUE(m_manager->SaveAllHeatMaps(writer));
    EXPECT_EQ(writer.GetSize(), 0u);
    Touch(1, 0.0f, 0.0f, 10.0f, 10.0f);
    m_manager->UpdateAnalytics(1.0f);
}
// --- The picture over the screen -------------------------------------------------------------

constexpr int c_side = 64;
constexpr auto& Context = Testing::SharedContext<c_side, c_side>;

class HeatMapDrawing : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        // This folder's programs sit one level deeper than the render folder's.
        m_content = new FileSystem_Direct();
        m_content->Initialise(Testing::BuiltContentFolder().c_str(), true);
        FileManager::GetInstance()->AddSystem(m_content, 0xC2u, 1);
        MatrixManager::m_instance.Init();
        DisplayManager* display = DisplayManager::GetInstance();
        display->Init(nullptr, "", false);
        // The display took its size from whatever view there was when it was made, and other
        // tests resize it; the frame update reads the manager's viewport from it, so it must be
        // the context's, or the touches land outside the map.
        m_savedViewport = display->GetViewport();
        display->SetWindowSize(0, c_side, 0, c_side);
        LatticeProjectConfiguration configuration;
        configuration.m_heatMapsEnabled = 1;
        configuration.m_heatMaps.push_back(Map("Menus", 2, 2, true));
        m_manager = std::make_unique<UserInterfaceManager>();
        m_manager->SetViewportSize(c_side, c_side);
        m_manager->Init(configuration, AsciiString("~base"));
        glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
        glViewport(0, 0, c_side, c_side);
    }
    void TearDown() override
    {
        m_manager.reset();
        DisplayManager::GetInstance()->SetWindowSize(m_savedViewport.y0, m_savedViewport.y1, m_savedViewport.x0,
                                                     m_savedViewport.x1);
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    void Clear()
    {
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The centre of a cell of the 2 x 2 map, rows counted from the top as the map counts them.
    static std::array<uint8_t, 4> Cell(int x, int y) { return Testing::PixelAt(16 + 32 * x, c_side - 16 - 32 * y); }

    Testing::RenderThreadScope m_renderThread;
    FileSystem_Direct* m_content = nullptr;
    DisplayManager::Viewport m_savedViewport{};
    std::unique_ptr<UserInterfaceManager> m_manager;
};

TEST_F(HeatMapDrawing, TheCurrentMapCoversTheSafeZoneOnTheDebugLayerOnlyWhenAskedFor)
{
    TouchHeatMap* map = m_manager->GetCurrentHeatMap();
    ASSERT_NE(map, nullptr);
    map->AddScreenValue(_Vector2<float>(0.1f, 0.1f), 1.0f);
    const std::array<uint8_t, 4> blue = {0, 0, 255, 255};

    Clear();
    m_manager->DrawComponentBounds();
    EXPECT_EQ(Cell(0, 0), blue) << "drawn while switched off";

    m_manager->SetDrawHeatMap(true);
    Clear();
    m_manager->DrawComponentBounds();
    const std::array<uint8_t, 4> hot = Cell(0, 0);
    EXPECT_GT(hot[0], 200) << "the busiest cell is red";
    EXPECT_LT(hot[2], 60);
    EXPECT_EQ(Cell(1, 0), blue);
    EXPECT_EQ(Cell(1, 1), blue);

    // The frame update records the touches that are down, weighted by its time step, and the
    // next draw shows it: the busiest cell is now the other one.
    UITouchInfo* touch = m_manager->GetOrCreateTouchInfo(1);
    touch->state = 1;
    touch->position[0] = touch->previousPosition[0] = 50.0f;
    touch->position[1] = touch->previousPosition[1] = 50.0f;
    Timing::Update();
    m_manager->Update(4.0f);
    EXPECT_FLOAT_EQ(map->GetValue(1, 1), 4.0f);
    Clear();
    m_manager->DrawComponentBounds();
    EXPECT_GT(Cell(1, 1)[0], 200);
    EXPECT_GT(Cell(0, 0)[2], Cell(0, 0)[0]) << "the first cell is the quiet one now";

    // With no current map there is nothing to show.
    m_manager->SetCurrentHeatMap(AsciiString(""));
    Clear();
    m_manager->DrawComponentBounds();
    EXPECT_EQ(Cell(1, 1), blue);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
} // namespace
