// The shipped news reader, unlock stinger and power-up panel through the shipped project, drawn at
// the three display sizes the game runs at: a news item with its link and pager, the weapon
// stinger in the middle of its pop, and the panel over the real power-up manager with a free
// power-up's uses and another's countdown. The panel's timers, fired as a player's press fires
// them, name their power-ups to the store.
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_table.h"
#include "engine/core/timing.h"
#include "engine/core/translated_string.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/resources/font_interface.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_callback.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/sprite_frame_source.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/game_services.h"
#include "game/economy/power_up_manager.h"
#include "game/economy/store_manager.h"
#include "game/run/actors/weapon.h"
#include "game/screens/game_screens.h"
#include "game/screens/power_up_panel.h"
#include "game/screens/screens_interface_test_support.h"
#include "game/screens/unlock_stinger_screen.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// Compares whole drawn frames with stored images, once per display size. Start opens a new
// interface manager, the test puts a screen up and gives it data, Frames steps time on by
// sixtieths of a second, Check draws and compares, and Stop takes everything down ready for the
// next size. The store is reached through a singleton pointer, which the fixture aims at a
// recording store during a test and puts back afterwards.
constexpr auto& Context = Testing::SharedContext<1024, 768>;

// Registers itself as a service for as long as it lives and gives the same second at each call, so
// a countdown measured against it stays put however many frames are stepped. The registration is
// made with a pointer to this object, which is why the destructor withdraws it.
class Clock : public ITimeService
{
public:
    Clock()
    {
        m_backend.AddService(this);
        SetInitialised(true);
    }
    ~Clock() override { m_backend.RemoveService(this); }
    const AsciiString& GetProviderName() const override { return m_name; }
    uint64_t GetTime() const override { return 1700000000; }
    bool IsReliable() const override { return true; }

private:
    AsciiString m_name{"Clock"};
    ServiceManagerBackend m_backend{ServiceManager::GetInstance()};
};

// Keeps the names it is given in call order, so a test can compare the whole sequence of prompts.
class RecordingStore : public StoreManager
{
public:
    void ShowPurchasePowerupPrompt(const std::string& name) override { prompts.push_back(name); }
    std::vector<std::string> prompts;
};

class MenuPopupsGolden : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = Testing::MountBuiltContent(0xCBu);
        ScreensTest::InstallInterface();
        UIComponentAnimation::InstallFactory();
        Lattice::SetUICallbackTrigger(&Lattice::UICallbackRegistry::TriggerUICallback);
        m_stage.Initialise(GRAVE_RUNNER_ARCHIVE_STAGE_DIR, true);
        ASSERT_TRUE(m_strings.Load("StringTables/translations.str", IFileSystemReference{&m_stage, 0}, "en", "en"));
        ASSERT_TRUE(Weapon::LoadContent());
        // Data sources hang off one shared instance, so they are dropped here and again in
        // TearDown; otherwise values written by one test could show in the next.
        Lattice::DataSourceManager::GetInstance().Destroy();
        m_services.SetStringTable(&m_strings);
        // m_store dies with the fixture, so the earlier pointer is kept for TearDown to put back;
        // the singleton must not go on pointing at a destroyed store.
        m_savedStore = Singleton<StoreManager>::instance;
        Singleton<StoreManager>::instance = &m_store;
    }
    // Stop comes first because a test that left early on a failed assertion still has its manager
    // open, and that should go while the store, strings and content are in place. After a test
    // that ran to its end this is a second Stop, which finds the manager and panel pointers
    // already empty.
    void TearDown() override
    {
        Stop();
        Singleton<StoreManager>::instance = m_savedStore;
        m_services.SetStringTable(nullptr);
        Lattice::DataSourceManager::GetInstance().Destroy();
        FileManager::GetInstance()->RemoveSystem(m_content);
    }

    void Start(int width, int height)
    {
        DisplayManager::GetInstance()->SetWindowSize(0, height, 0, width);
        ScreensTest::InstallScreenLoading();
        ASSERT_TRUE(ScreensTest::OpenManager(m_manager, width, height));
    }
    // The objects that drive the screens go before the manager that holds those screens. The
    // entity queue is flushed last, so that deletions queued on the way are carried out before the
    // next Start.
    void Stop()
    {
        Singleton<UnlockStingerScreen>::Destroy();
        m_panel.reset();
        if (m_manager)
            m_manager->Destroy();
        m_manager.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
    }
    // A missing key, or an entry without text, comes back as the key with an asterisk in front, so
    // a gap in the table shows in the image instead of passing as a blank. The text is built from
    // its byte count and does not rely on a terminator.
    std::string Translate(const std::string& key)
    {
        const StringTableData::StringEntry* entry = m_strings.GetString(key.c_str()).GetValue();
        return entry != nullptr && entry->text != nullptr ? std::string(entry->text, entry->bytes) : "*" + key;
    }
    // The step is constant, so 0.1 seconds is six updates and 0.45 about 27, whatever the
    // machine's speed. The panel is stepped before the manager, so what it changes is in place for
    // the manager's update of the same frame.
    void Frames(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
        {
            Timing::Update();
            if (m_panel)
                m_panel->Update(1.0f / 60.0f);
            m_manager->Update(1.0f / 60.0f);
        }
    }
    // The result is an empty string on a match. Callers test it with EXPECT_EQ, so one bad image
    // does not keep the remaining sizes from being compared.
    std::string Check(const std::string& name, int width, int height)
    {
        ScreensTest::DrawLayers(*m_manager, Context().GetFrameBuffer(), width, height, 0.25f, 0.35f, 0.45f);
        const Testing::FrameCheck check{.width = width, .height = height, .tolerance = 3, .updatable = true};
        return Testing::CompareWithGolden(__FILE__, name, check);
    }

    // Declared first, so it is in force before the fixture's other members are built and until
    // they have been destroyed.
    Testing::RenderThreadScope m_renderThread;
    FileSystem_Direct* m_content = nullptr;
    FileSystem_Direct m_stage;
    StringTable m_strings;
    GameServices m_services;
    RecordingStore m_store;
    StoreManager* m_savedStore = nullptr;
    std::unique_ptr<UserInterfaceManager> m_manager;
    std::unique_ptr<PowerUpPanel> m_panel;
};

struct Size
{
    int width, height;
};
// The shapes are 3:2, about 16:9 and 4:3. The last is as large as the shared context whose frame
// buffer Check draws into.
constexpr Size c_sizes[] = {{480, 320}, {568, 320}, {1024, 768}};

// Turns 480 by 320 into _480x320. This ends the golden image's name, so a change of format would
// look for the images under other names.
std::string Suffix(const Size& size)
{
    return "_" + std::to_string(size.width) + "x" + std::to_string(size.height);
}

TEST_F(MenuPopupsGolden, ANewsItemWithItsLink)
{
    for (const Size& size : c_sizes)
    {
        SCOPED_TRACE(Suffix(size));
        Start(size.width, size.height);
        // A failed ASSERT inside Start leaves only Start, so the test must look for it here before
        // it uses the manager.
        if (HasFatalFailure())
            return;
        // The values are written before the screen is displayed, so its first frame already has
        // them.
        Lattice::DataSourceModifier news =
            Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("News"))->GetModifier();
        news["body"] = Json::Value("The Wraithwarden rides again! A new event opens this weekend, with double coins "
                                   "for every run and a fresh suit of armour for the bravest.");
        news["link"] = Json::Value("Read the full story");
        news["hasLink"] = Json::Value(true);
        news["hasMultiple"] = Json::Value(true);
        news["unreadItems"] = Json::Value(2);
        ASSERT_NE(m_manager->DisplayScreen(AsciiString("News")), nullptr);
        Frames(0.1f);
        EXPECT_EQ(Check("news_link" + Suffix(size), size.width, size.height), "");
        Stop();
    }
}

TEST_F(MenuPopupsGolden, TheWeaponStingerMidPop)
{
    const WeaponInfo* beam = Weapon::FindWeaponInfo(WEAPON_LIGHTNING);
    ASSERT_NE(beam, nullptr);
    for (const Size& size : c_sizes)
    {
        SCOPED_TRACE(Suffix(size));
        Start(size.width, size.height);
        if (HasFatalFailure())
            return;
        // The screen is loaded before the stinger object is created, and the IsLoaded check below
        // confirms that the object found it.
        ASSERT_NE(m_manager->LoadScreen(AsciiString(UnlockStingerScreen::c_screenName)), nullptr);
        UnlockStingerScreen* stinger = Singleton<UnlockStingerScreen>::Create();
        stinger->SetTranslator([this](const std::string& key) { return Translate(key); });
        ASSERT_TRUE(stinger->IsLoaded());
        stinger->ShowWeaponUnlock(*beam);
        // The pop is still moving at this moment, so a different time or step size gives a
        // different image.
        Frames(0.45f);
        EXPECT_EQ(Check("stinger_weapon" + Suffix(size), size.width, size.height), "");
        Stop();
    }
}

TEST_F(MenuPopupsGolden, ThePanelOverTheRealManager)
{
    Clock clock;
    EconomyTest::TestPlayer player;
    PowerUpManager* powerUps = Singleton<PowerUpManager>::Create();
    powerUps->SetPlayerProgress(&player.Database(), nullptr, nullptr);
    powerUps->SetGameServices(&m_services);
    player.Database().setAttr("magnetUsed", 1);
    player.Database().setAttr("bubbleUsed", 3);
    // Ninety-five seconds past the second that Clock reports, so the bubble has 95 seconds left at
    // each display size. The magnet is given no clear time.
    player.Database().setAttr("bubbleClearTime", 1700000000 + 95);
    for (const Size& size : c_sizes)
    {
        SCOPED_TRACE(Suffix(size));
        Start(size.width, size.height);
        // The power-up manager is shared by the three sizes and destroyed after the loop, so this
        // leaves by break where the other tests return.
        if (HasFatalFailure())
            break;
        // Here the panel object exists before its screen is displayed, the reverse of the
        // stinger's order.
        m_panel = std::make_unique<PowerUpPanel>();
        ASSERT_NE(m_manager->DisplayScreen(AsciiString(PowerUpPanel::c_screenName)), nullptr);
        ASSERT_TRUE(m_panel->IsLoaded());
        Frames(0.1f);
        EXPECT_EQ(Check("powerup_panel" + Suffix(size), size.width, size.height), "");

        // A press fires the timer's trigger, whose script names its power-up to the store.
        m_store.prompts.clear();
        // The presses follow the order of the manager's power-up list, because the comparison
        // below checks order and number as well as names. A power-up added to that list needs its
        // trigger added here.
        for (const char* timer : {"MagnetTimerPressed", "BubbleTimerPressed"})
            EXPECT_TRUE(m_panel->InvokeCodeTrigger(AsciiString(timer))) << timer;
        std::vector<std::string> names;
        for (const PowerUp& p : powerUps->GetPowerUps())
            names.push_back(p.inventoryName);
        EXPECT_EQ(m_store.prompts, names);
        Stop();
    }
    Singleton<PowerUpManager>::Destroy();
}
} // namespace
