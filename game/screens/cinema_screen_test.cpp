// The cinema on the shipped screen file, with the online settings and the player's attributes of the
// test's own: the list and the badge the menu reads ("VideoData"), watching a movie (its mark, the
// attribute "ViewedMovies", the silenced and restored sound) and the back, stop and close presses.
#include "game/screens/cinema_screen.h"

#include "engine/audio/sound_manager.h"
#include "engine/core/file_manager.h"
#include "engine/render/render_test_context.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_swipie.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/economy/economy_test_support.h"
#include "game/screens/game_screens.h"
#include "game/screens/main_menu.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include <algorithm>
#include <string>

namespace
{
using namespace Plinth;

// The second movie has no thumbnail on purpose, so that the tests can see a missing text read as
// empty.
const char* const c_twoMovies = R"({"Movies": [
    {"name": "The Crypt", "url": "crypt01", "thumbnail": "http://127.0.0.1:1/crypt.png"},
    {"name": "Night Run", "url": "night02"}]})";

// Gives each test a loaded interface, its own attribute database and a new CinemaScreen that has
// not been displayed yet. Tests that need the real components call Display themselves; the others
// work on the data source and the sound alone.
class Cinema : public ::testing::Test
{
protected:
    // The content is mounted and the loaders installed before the interface reads its layout. The
    // cinema comes last, since its constructor registers its callback with the current interface.
    void SetUp() override
    {
        m_content = Testing::MountBuiltContent(0xC1E7u);
        ComponentDefinitionXml::Install();
        LatticeProjectConfigurationXml::Install();
        UILoading::Install();
        UIComponentAnimation::InstallFactory();
        Lattice::InstallWidgets();
        ScreensRegisterComponentBuilders();
        m_ui = std::make_unique<UserInterfaceManager>();
        m_ui->SetViewportSize(480.0f, 320.0f);
        ASSERT_EQ(m_ui->Init("SkuLayout.xml", AsciiString("~base")), 0);
        m_ui->LoadComponentStyleSet("ui/styles/Game.lss");
        m_previousLoader = Lattice::UIScreen::GetScreenLoader();
        Lattice::UIScreen::SetScreenLoader(&UserInterfaceManager::LoadScreenForHandle);
        // The installation holds a plain pointer to the fixture's database, so TearDown has to
        // clear it before the member is destroyed.
        EconomyTest::Installation().database = &m_database;
        EconomyTest::Reinstall();
        ASSERT_TRUE(EconomyTest::LoadOnlineSettings(c_twoMovies));
        // The data source belongs to a global manager and outlives a single test, so what an
        // earlier test wrote is emptied here.
        Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("VideoData"))->SetData(Json::Value());
        // Two different volumes, neither 0 nor 1, so that a swapped or default value shows up when
        // the sound is restored.
        SoundManagerPAM::GetInstance().SetMusicVolume(0.8f);
        SoundManagerPAM::GetInstance().SetSFXVolume(0.6f);
        m_cinema = std::make_unique<CinemaScreen>(m_menu);
    }
    // Runs against the order of SetUp: the cinema goes while its interface still exists, the
    // interface is destroyed next, and the queue of deleted entities is flushed after that. The
    // volumes, the loader and the database are global and are put back for the tests that follow.
    void TearDown() override
    {
        m_cinema.reset();
        Lattice::UIScreen::SetScreenLoader(m_previousLoader);
        if (m_ui)
            m_ui->Destroy();
        m_ui.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
        EconomyTest::ResetSettings();
        EconomyTest::Installation().database = nullptr;
        EconomyTest::Reinstall();
        SoundManagerPAM::GetInstance().SetMusicVolume(1.0f);
        SoundManagerPAM::GetInstance().SetSFXVolume(1.0f);
        FileManager::GetInstance()->RemoveSystem(m_content);
    }

    static const Json::Value& Data() { return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("VideoData"))->GetData(); }
    // The same upper limit that RefreshDataSource puts on "SwipieWidth", worked out from the real
    // workspace so that the tests do not depend on its size.
    int WorkspaceStrip() const
    {
        float width = 0.0f;
        float height = 0.0f;
        m_ui->GetWorkspaceSize(width, height);
        return static_cast<int>(width + 64.0f);
    }
    // Each frame advances the interface by 0.05 s, so ten of them make half a second.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Timing::Update();
            m_ui->Update(0.05f);
        }
    }

    // Kept so that TearDown can name the mounted system to RemoveSystem.
    FileSystem_Direct* m_content = nullptr;
    std::unique_ptr<UserInterfaceManager> m_ui;
    Lattice::UIScreen::ScreenLoader m_previousLoader = nullptr;
    InternalDatabase m_database;
    // Declared before m_cinema, which holds a reference to it; members are destroyed in reverse
    // order, so the menu outlives the screen.
    MainMenu m_menu;
    std::unique_ptr<CinemaScreen> m_cinema;
};

// Runs RefreshDataSource over a table of settings and watched texts, then looks at the single
// entries of one list.
TEST_F(Cinema, TheListTheStripAndTheBadgeFollowTheSettingsAndTheWatchedSet)
{
    struct Case
    {
        const char* settings;
        const char* viewed;
        int entries;
        // Any other value is the width before the workspace limit, at 220 for each entry.
        int strip; // 0: the workspace's
        double rate;
        bool newMovies;
    };
    // Four entries are the smallest list that scrolls, as the rate changes above three. They carry
    // only urls, because neither the badge nor the strip looks at names.
    const std::string four = R"({"Movies": [{"url": "a"}, {"url": "b"}, {"url": "c"}, {"url": "d"}]})";
    // The second case has nothing listed but one movie watched: the empty set differs from
    // {"crypt01"}, so the badge is lit.
    const Case cases[] = {
        {"{}", "", 0, 220, 0.0, false},
        {"{}", "crypt01", 0, 220, 0.0, true},
        {R"({"Movies": []})", "", 0, 220, 0.0, false},
        {c_twoMovies, "", 2, 440, 0.0, true},
        {c_twoMovies, "crypt01,night02", 2, 440, 0.0, false},
        // A watched movie that is no longer listed keeps the badge lit.
        {c_twoMovies, "crypt01,gone09,night02", 2, 440, 0.0, true},
        {four.c_str(), "", 4, 0, 0.95, true},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(EconomyTest::LoadOnlineSettings(c.settings));
        // Each case starts from an empty source, so the entry count comes from this case's refresh
        // alone.
        Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("VideoData"))->SetData(Json::Value());
        GameSetStringAttr(CinemaScreen::c_viewedAttribute, c.viewed);
        m_cinema->RefreshDataSource();
        const Json::Value& data = Data();
        const std::string label = std::string(c.settings) + " / " + c.viewed;
        EXPECT_EQ(data["List"].size(), static_cast<unsigned>(c.entries)) << label;
        // The four-movie case asks for 4 × 220 = 880 and gets that or the workspace limit,
        // whichever is smaller.
        EXPECT_EQ(data["SwipieWidth"].asInt(), c.strip != 0 ? std::min(c.strip, WorkspaceStrip()) : std::min(880, WorkspaceStrip())) << label;
        EXPECT_DOUBLE_EQ(data["ScrollRate"].asDouble(), c.rate) << label;
        EXPECT_EQ(data["NewMovies"].asBool(), c.newMovies) << label;
    }
    // The entries as the settings give them; a missing text reads empty.
    ASSERT_TRUE(EconomyTest::LoadOnlineSettings(c_twoMovies));
    // With just the second movie watched, the two entries have to differ in "IsNew".
    GameSetStringAttr(CinemaScreen::c_viewedAttribute, "night02");
    m_cinema->RefreshDataSource();
    const Json::Value& list = Data()["List"];
    EXPECT_EQ(list[0]["Name"].asString(), "The Crypt");
    EXPECT_EQ(list[0]["Url"].asString(), "crypt01");
    EXPECT_EQ(list[0]["Thumbnail"].asString(), "http://127.0.0.1:1/crypt.png");
    EXPECT_TRUE(list[0]["IsNew"].asBool());
    EXPECT_EQ(list[1]["Thumbnail"].asString(), "");
    EXPECT_FALSE(list[1]["IsNew"].asBool());
}

// Calls ShowInlineURL without displaying the screen, so the marks, the attribute and the sound are
// checked apart from the panel and its player.
TEST_F(Cinema, WatchingMarksTheMovieSilencesTheGameAndIsRememberedOnce)
{
    m_cinema->ShowInlineURL("night02");
    EXPECT_FALSE(Data()["List"][1]["IsNew"].asBool());
    EXPECT_TRUE(Data()["List"][0]["IsNew"].asBool());
    // One of the two movies is still unwatched, so the watched set {"night02"} does not equal the
    // listed one.
    EXPECT_TRUE(Data()["NewMovies"].asBool());
    EXPECT_FLOAT_EQ(SoundManagerPAM::GetInstance().GetMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(SoundManagerPAM::GetInstance().GetSFXVolume(), 0.0f);
    m_cinema->OnStopPressed();
    EXPECT_FLOAT_EQ(SoundManagerPAM::GetInstance().GetMusicVolume(), 0.8f);
    EXPECT_FLOAT_EQ(SoundManagerPAM::GetInstance().GetSFXVolume(), 0.6f);

    m_cinema->ShowInlineURL("crypt01");
    EXPECT_FALSE(Data()["NewMovies"].asBool()) << "the last new movie was watched";
    // Watching the same movie again must not add its url a second time.
    m_cinema->ShowInlineURL("crypt01");
    // "night02" was watched first, but the attribute is written from a sorted set, so "crypt01"
    // leads.
    EXPECT_EQ(GameGetStringAttr(CinemaScreen::c_viewedAttribute), "crypt01,night02");
    EXPECT_EQ(CinemaScreen::ReadViewed().size(), 2u);

    // Dropped from the list after being watched: the badge stays lit from then on.
    ASSERT_TRUE(EconomyTest::LoadOnlineSettings(R"({"Movies": [{"name": "Night Run", "url": "night02"}]})"));
    // The list now holds "night02" alone while both urls are watched, so the sets differ again.
    m_cinema->RefreshDataSource();
    EXPECT_TRUE(Data()["NewMovies"].asBool());
}

// Follows a press on the displayed screen, from the url in the page's "comment" to the title, the
// player's id and the panel's animation.
TEST_F(Cinema, APressPlaysTheMovieItsComponentNames)
{
    m_cinema->Display();
    ASSERT_TRUE(m_cinema->IsLoaded());
    Frames(3);
    ComponentScreen* screen = m_cinema->GetScreenPtr();
    ASSERT_NE(screen, nullptr);
    // The shipped list: one page per movie, each carrying its url.
    auto* movies = Component::TryCast<ComponentSwipie>(screen->GetComponent(AsciiString("@Movies")));
    ASSERT_NE(movies, nullptr);
    EXPECT_EQ(movies->GetNumPages(), 2);
    Component* page = movies->GetPage(0);
    ASSERT_NE(page, nullptr);
    const UIPropertyMapEntry<AsciiString>* comment = page->GetPropertyMap().GetProperty<AsciiString>(AsciiString("comment"));
    ASSERT_NE(comment, nullptr);
    EXPECT_STREQ(comment->GetValue()._GetPtr(), "crypt01");

    // The page itself is passed as the caller, since OnPlayPressed reads the "comment" of the
    // component it is given.
    EXPECT_EQ(m_cinema->OnPlayPressed(page), 0u);
    EXPECT_EQ(Data()["currentName"].asString(), "The Crypt");
    Component* video = screen->GetComponent(AsciiString("@BlackoutMovie@VideoPlayer"));
    ASSERT_NE(video, nullptr);
    EXPECT_STREQ(video->GetPropertyMap().GetProperty<AsciiString>(AsciiString("youtubeId"))->GetValue()._GetPtr(), "crypt01");
    Component* panel = screen->GetComponent(AsciiString("@BlackoutMovie"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->ContainsAnimation(AsciiString("showMovie")));
    EXPECT_TRUE(panel->ContainsAnimation(AsciiString("hideMovie")));
    // With one animation playing and that one being "showMovie", "hideMovie" cannot be running as
    // well.
    EXPECT_EQ(panel->GetPlayingAnimations().size(), 1u);
    EXPECT_TRUE(panel->IsAnimationPlaying(AsciiString("showMovie"), false));
    // A component without a url names no movie.
    EXPECT_EQ(m_cinema->OnPlayPressed(nullptr), 0u);
    // A null caller leaves the url empty, and the name looked up for it is empty too, so the
    // earlier title is replaced.
    EXPECT_EQ(Data()["currentName"].asString(), "");
}

TEST_F(Cinema, BackHidesAMovieOnShowAndOtherwiseClosesTheScreen)
{
    m_cinema->Display();
    ASSERT_TRUE(m_cinema->IsLoaded());
    Frames(3);
    ComponentScreen* screen = m_cinema->GetScreenPtr();
    auto* panel = Component::TryCast<ComponentVisual>(screen->GetComponent(AsciiString("@BlackoutMovie")));
    ASSERT_NE(panel, nullptr);
    // OnBackPressed takes y 0 to mean a movie on show, so the resting place must be somewhere else
    // for the second half to mean anything.
    ASSERT_NE(panel->GetPosition().y, 0.0f) << "the panel rests off screen";

    // A movie on show: back hides it and gives the sound back, and the screen stays.
    m_cinema->ShowInlineURL("crypt01");
    // Puts the panel where OnBackPressed looks for it, without waiting for "showMovie" to move it
    // there.
    panel->SetPosition(::_Vector3<float>(0.0f, 0.0f, 0.0f));
    // Goes through the trigger hooked up in OnScreenPtrBound, so the dispatch by id is tested as
    // well.
    ASSERT_TRUE(m_cinema->InvokeCodeTrigger(AsciiString("BackPressed")));
    EXPECT_TRUE(panel->IsAnimationPlaying(AsciiString("hideMovie"), false));
    EXPECT_FLOAT_EQ(SoundManagerPAM::GetInstance().GetMusicVolume(), 0.8f);
    EXPECT_TRUE(m_menu.IsBackSuppressed());
    EXPECT_FALSE(screen->IsTransitioningOut());

    // No movie: back closes the screen.
    Frames(10);
    ASSERT_NE(panel->GetPosition().y, 0.0f);
    ASSERT_TRUE(m_cinema->InvokeCodeTrigger(AsciiString("BackPressed")));
    EXPECT_TRUE(screen->IsTransitioningOut());
}

TEST_F(Cinema, StopBeforeAnyMovieRestoresNothingAndCloseLeaves)
{
    // 0.3 differs from the 0.8 of SetUp and from the 1.0 the saved volume starts with, so
    // restoring either would be noticed.
    SoundManagerPAM::GetInstance().SetMusicVolume(0.3f);
    m_cinema->OnStopPressed();
    EXPECT_FLOAT_EQ(SoundManagerPAM::GetInstance().GetMusicVolume(), 0.3f);
    m_cinema->Display();
    Frames(3);
    ComponentScreen* screen = m_cinema->GetScreenPtr();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(m_cinema->InvokeCodeTrigger(AsciiString("ClosePressed")));
    EXPECT_TRUE(screen->IsTransitioningOut());
    EXPECT_TRUE(m_menu.IsBackSuppressed());
}
} // namespace
