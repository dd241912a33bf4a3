// The credits table and the credits screen's handle: the roll found under "@Credits" is filled
// once it has finished loading, one page per entry styled by kind, and only once; a screen without
// a roll, or with something else under that name, gets nothing; and either the roll or the handle
// may go first. The shipped screen file is loaded through the real project as the game loads it.
#include "game/screens/credits_screen.h"

#include "engine/core/file_manager.h"
#include "engine/render/render_test_context.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/component_credits.h"
#include "engine/ui/widgets/component_text.h"
#include "game/screens/game_screens.h"
#include "game/screens/screens_test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
using namespace Plinth;

float FloatOf(Component& c, const char* name)
{
    const UIPropertyMapEntry<float>* entry = c.GetPropertyMap().GetProperty<float>(AsciiString(name));
    return entry != nullptr ? entry->GetValue() : -12345.0f;
}

ComponentText* TextOf(Component& page)
{
    return Component::TryCast<ComponentText>(page.GetComponent(AsciiString("@Text")));
}

// Every page of the roll against its entry: text, page height, text offset and size by kind.
void ExpectFilledFromTheTable(ComponentCredits& roll)
{
    ASSERT_EQ(roll.GetNumPages(), 87);
    for (int i = 0; i < 87; ++i)
    {
        const CreditsEntry& entry = creditsEntries()[i];
        Component* page = roll.GetPage(i);
        ASSERT_NE(page, nullptr) << i;
        ComponentText* text = TextOf(*page);
        ASSERT_NE(text, nullptr) << i;
        EXPECT_STREQ(text->GetText()._GetPtr(), entry.text) << i;
        EXPECT_FLOAT_EQ(FloatOf(*page, "height"), entry.heading ? 110.0f : 34.0f) << i;
        EXPECT_FLOAT_EQ(FloatOf(*text, "fontSize"), entry.heading ? 30.0f : 22.0f) << i;
        const ::_Vector3<float> position = text->GetPosition();
        EXPECT_FLOAT_EQ(position.x, 0.0f) << i;
        EXPECT_FLOAT_EQ(position.y, entry.heading ? 10.0f : -5.0f) << i;
    }
}

TEST(CreditsTable, HeadingsAndNamesLieAtTheirPositions)
{
    ASSERT_EQ(NumberOfCreditCategories(), 87);
    const std::pair<int, const char*> headings[] = {
        {0, "Corvane Dev Team"}, {11, "KQV"},        {23, "Sound"},         {25, "Corvane"}, {50, "Corvane QA"},
        {58, "Corvane Thanks"},  {68, "KQV Thanks"}, {82, "Visual FX system"}, {84, "Fonts"}};
    std::set<int> headingAt;
    for (const auto& [index, text] : headings)
    {
        headingAt.insert(index);
        EXPECT_TRUE(creditsEntries()[index].heading) << index;
        EXPECT_STREQ(creditsEntries()[index].text, text) << index;
    }
    int pairs = 0;
    std::set<std::string> seen;
    for (int i = 0; i < 87; ++i)
    {
        const CreditsEntry& entry = creditsEntries()[i];
        ASSERT_NE(entry.text, nullptr) << i;
        EXPECT_NE(std::string(entry.text), "") << i;
        EXPECT_EQ(entry.heading, headingAt.count(i) == 1) << i;
        // Nobody is credited twice.
        EXPECT_TRUE(seen.insert(entry.text).second || entry.heading) << entry.text;
        if (i >= 59 && i <= 67 && std::string(entry.text).find(" and ") != std::string::npos)
            ++pairs;
    }
    EXPECT_EQ(pairs, 3);
    // The two faces the pack ships, each with its maker.
    for (int i : {85, 86})
        EXPECT_NE(std::string(creditsEntries()[i].text).find(" by "), std::string::npos) << i;
}

class CreditsScreenTest : public ScreensTest::ScreensFixture
{
protected:
    // A screen as its file makes it: a roll "Credits" whose page template holds the line's text.
    static void AddRoll(UserInterfaceManager& ui, Component& screen, const char* id = "Credits")
    {
        auto* roll = Component::TryCast<ComponentCredits>(ui.CreateComponent(&screen, AsciiString("ComponentCredits"), AsciiString(id)));
        ASSERT_NE(roll, nullptr);
        roll->PostCreate();
        Set<AsciiString>(*roll, "orientation", AsciiString("vertical"));
        roll->SetSize(::_Vector2<float>(320.0f, 196.0f));
        ASSERT_NE(roll->GetPageTemplate(), nullptr);
        roll->GetPageTemplate()->SetSize(::_Vector2<float>(320.0f, 34.0f));
        ASSERT_NE(ui.CreateComponent(roll->GetPageTemplate(), AsciiString("ComponentText"), AsciiString("Text")), nullptr);
    }

    ComponentScreenWidget* LoadCredits(const std::function<void(ComponentScreenWidget&)>& build)
    {
        return LoadScreen("ComponentScreen", CreditsScreen::c_screenName, build, ::_Vector2<float>(480.0f, 320.0f));
    }

    void Remove(Component* component)
    {
        manager.MarkComponentForDelete(component);
        GameCore::Internal::FlushEntityDeleteQueue();
    }
};

TEST_F(CreditsScreenTest, TheRollIsFilledWhenItFinishesLoadingAndOnlyOnce)
{
    CreditsScreen handle;
    ComponentScreenWidget* screen = LoadCredits([this](ComponentScreenWidget& s) { AddRoll(manager, s); });
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(handle.GetScreenPtr(), screen);
    ComponentCredits* roll = handle.GetCreditsComponent();
    ASSERT_NE(roll, nullptr);
    ExpectFilledFromTheTable(*roll);
    Frame();

    // Finishing loading again, or a second build, keeps the pages made the first time.
    Component* first = roll->GetPage(0);
    TextOf(*first)->SetText(AsciiString("kept"));
    bool handled = false;
    roll->GetOnFinishedLoadingEvent().Raise(roll, handled);
    handle.BuildCredits();
    EXPECT_EQ(roll->GetNumPages(), 87);
    EXPECT_EQ(roll->GetPage(0), first);
    EXPECT_STREQ(TextOf(*first)->GetText()._GetPtr(), "kept");
    EXPECT_EQ(roll->GetOnFinishedLoadingEvent().GetDelegateCount(), 1u);
}

TEST_F(CreditsScreenTest, WithoutARollUnderItsNameNothingIsSubscribedOrBuilt)
{
    struct Case
    {
        const char* what;
        std::function<void(UserInterfaceManager&, ComponentScreenWidget&)> build;
    };
    const Case cases[] = {
        {"no roll", [](UserInterfaceManager&, ComponentScreenWidget&) {}},
        {"a text under the name",
         [](UserInterfaceManager& ui, ComponentScreenWidget& s)
         { ui.CreateComponent(&s, AsciiString("ComponentText"), AsciiString("Credits")); }},
        {"a roll of another name", [](UserInterfaceManager& ui, ComponentScreenWidget& s) { AddRoll(ui, s, "Roll"); }},
    };
    for (const Case& c : cases)
    {
        CreditsScreen handle;
        ComponentScreenWidget* screen = LoadCredits([&](ComponentScreenWidget& s) { c.build(manager, s); });
        ASSERT_NE(screen, nullptr) << c.what;
        EXPECT_EQ(handle.GetScreenPtr(), screen) << c.what;
        EXPECT_EQ(handle.GetCreditsComponent(), nullptr) << c.what;
        handle.BuildCredits();
        for (const char* id : {"Credits", "Roll"})
        {
            Component* other = screen->GetComponent(AsciiString((std::string("@") + id).c_str()));
            if (other == nullptr)
                continue;
            EXPECT_EQ(other->GetOnFinishedLoadingEvent().GetDelegateCount(), 0u) << c.what;
            if (auto* roll = Component::TryCast<ComponentCredits>(other))
            {
                EXPECT_EQ(roll->GetNumPages(), 0) << c.what;
            }
        }
        Remove(screen);
    }
}

TEST_F(CreditsScreenTest, TheRollOrTheHandleMayGoFirst)
{
    // The handle goes while its screen stays: the roll no longer calls back into it.
    ComponentScreenWidget* screen = nullptr;
    {
        CreditsScreen handle;
        screen = LoadCredits([this](ComponentScreenWidget& s) { AddRoll(manager, s); });
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(handle.GetCreditsComponent(), nullptr);
    }
    auto* roll = Component::TryCast<ComponentCredits>(screen->GetComponent(AsciiString("@Credits")));
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->GetOnFinishedLoadingEvent().GetDelegateCount(), 0u);
    bool handled = false;
    roll->GetOnFinishedLoadingEvent().Raise(roll, handled);
    Remove(screen);

    // The roll goes with its screen while the handle stays: nothing is left to fill, and a screen
    // loaded again binds its new roll.
    CreditsScreen handle;
    screen = LoadCredits([this](ComponentScreenWidget& s) { AddRoll(manager, s); });
    ASSERT_NE(handle.GetCreditsComponent(), nullptr);
    Remove(screen);
    EXPECT_EQ(handle.GetCreditsComponent(), nullptr);
    handle.BuildCredits();
    screen = LoadCredits([this](ComponentScreenWidget& s) { AddRoll(manager, s); });
    ASSERT_NE(handle.GetCreditsComponent(), nullptr);
    ExpectFilledFromTheTable(*handle.GetCreditsComponent());
}

// The shipped screen file, through the shipped project, opened the way the settings screen opens it.
TEST(CreditsScreenContent, TheShippedScreenFillsItsRoll)
{
    FileSystem_Direct* content = Testing::MountBuiltContent(0xC4EDu);
    ComponentDefinitionXml::Install();
    LatticeProjectConfigurationXml::Install();
    UILoading::Install();
    Lattice::InstallWidgets();
    ScreensRegisterComponentBuilders();
    {
        UserInterfaceManager ui;
        ui.SetViewportSize(480.0f, 320.0f);
        ASSERT_EQ(ui.Init("SkuLayout.xml", AsciiString("~base")), 0);
        ui.LoadComponentStyleSet("ui/styles/Game.lss");
        // The shell's loader, through which the handle loads its screen when it is displayed.
        const Lattice::UIScreen::ScreenLoader previous = Lattice::UIScreen::GetScreenLoader();
        Lattice::UIScreen::SetScreenLoader(&UserInterfaceManager::LoadScreenForHandle);
        {
            CreditsScreen handle;
            handle.Display();
            Component* screen = handle.GetScreenPtr();
            ASSERT_NE(screen, nullptr);
            EXPECT_TRUE(handle.IsEnabled());
            ComponentCredits* roll = handle.GetCreditsComponent();
            ASSERT_NE(roll, nullptr);
            ExpectFilledFromTheTable(*roll);
            // Names are shown as they stand, never looked up as keys.
            const UIPropertyMapEntry<bool>* localise =
                TextOf(*roll->GetPage(1))->GetPropertyMap().GetProperty<bool>(AsciiString("localiseText"));
            ASSERT_NE(localise, nullptr);
            EXPECT_FALSE(localise->GetValue());
            EXPECT_NE(screen->GetComponent(AsciiString("@CloseButton")), nullptr);
        }
        Lattice::UIScreen::SetScreenLoader(previous);
        ui.Destroy();
    }
    GameCore::Internal::FlushEntityDeleteQueue();
    FileManager::GetInstance()->RemoveSystem(content);
}
} // namespace
