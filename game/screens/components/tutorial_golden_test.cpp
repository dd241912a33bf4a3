// The shipped tutorial screen through the shipped project, with the shipped steps and texts, drawn
// at the moments a player meets it: the hero's first lesson, the connection prompt's spinner, its
// error with the offline phone, and a question with both buttons; and every prompt's wrapped texts
// laid out a whole line apart.
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_table.h"
#include "engine/core/timing.h"
#include "engine/core/translated_string.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/resources/baked_string_box.h"
#include "engine/resources/font_interface.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_text.h"
#include "game/core/sprite_frame_cache.h"
#include "game/screens/game_screens.h"
#include "game/screens/screens_interface_test_support.h"
#include "game/screens/tutorial.h"
#include "game/screens/ui_component_path.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>

namespace
{
using namespace Plinth;

// Drives the tutorial by step name and checks it in two ways: by comparing drawn frames with
// stored images at three display sizes, and by measuring the line spacing of its wrapped texts.
// Start opens the manager, displays the screen and then sets up the Tutorial object over it.
// Frames steps both together, and Check draws and compares. The Tutorial must be released before
// the manager, both between sizes and at the end of a test.
constexpr auto& Context = Testing::SharedContext<1024, 768>;

class TutorialGolden : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = Testing::MountBuiltContent(0xC9u);
        ScreensTest::InstallInterface();
        UIComponentAnimation::InstallFactory();
        m_stage.Initialise(GRAVE_RUNNER_ARCHIVE_STAGE_DIR, true);
        ASSERT_TRUE(m_strings.Load("StringTables/translations.str", IFileSystemReference{&m_stage, 0}, "en", "en"));
    }
    // Takes down whatever a test left open, including after a failed assertion; the pointers may
    // already be empty. The mounted content is removed last, once nothing built from it remains.
    void TearDown() override
    {
        m_tutorial.reset();
        if (m_manager)
            m_manager->Destroy();
        m_manager.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
        FileManager::GetInstance()->RemoveSystem(m_content);
    }

    // The order matters: the screen is displayed before the Tutorial is made, and the translator
    // and token are set before Initialise. A failed ASSERT here leaves only this method, so
    // callers check HasFatalFailure before going on.
    void Start(int width, int height)
    {
        DisplayManager::GetInstance()->SetWindowSize(0, height, 0, width);
        ScreensTest::InstallScreenLoading();
        ASSERT_TRUE(ScreensTest::OpenManager(m_manager, width, height));
        ASSERT_NE(m_manager->DisplayScreen(AsciiString("Tutorial")), nullptr);
        m_tutorial = std::make_unique<Tutorial>();
        m_tutorial->SetTranslator(
            [this](const std::string& key)
            {
                const StringTableData::StringEntry* entry = m_strings.GetString(key.c_str()).GetValue();
                // An untranslated key is returned with an asterisk in front, so it shows in the
                // image.
                return entry != nullptr && entry->text != nullptr ? std::string(entry->text, entry->bytes) : "*" + key;
            });
        // Gives the distance token a fixed value, so a text that contains it reads the same on
        // each run.
        m_tutorial->m_tokens["[TUT_DIST_GOAL]"] = "500";
        m_tutorial->Initialise();
    }
    // Needs a successful Start, since both pointers are used unchecked. The tutorial is stepped
    // before the manager, so its changes are in place for the manager's update in the same frame;
    // 0.1 seconds makes six such steps.
    void Frames(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f)
        {
            Timing::Update();
            m_tutorial->Update(1.0f / 60.0f);
            m_manager->Update(1.0f / 60.0f);
        }
    }
    std::string Check(const std::string& name, int width, int height)
    {
        ScreensTest::DrawLayers(*m_manager, Context().GetFrameBuffer(), width, height, 0.25f, 0.35f, 0.45f);
        const Testing::FrameCheck check{.width = width, .height = height, .tolerance = 3, .updatable = true};
        return Testing::CompareWithGolden(__FILE__, name, check);
    }

    Testing::RenderThreadScope m_renderThread;
    FileSystem_Direct* m_content = nullptr;
    FileSystem_Direct m_stage;
    StringTable m_strings;
    std::unique_ptr<UserInterfaceManager> m_manager;
    std::unique_ptr<Tutorial> m_tutorial;
};

TEST_F(TutorialGolden, TheHerosLessonAndThePromptsAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
    };
    for (const Size& size : {Size{480, 320}, Size{568, 320}, Size{1024, 768}})
    {
        const int width = size.width;
        const int height = size.height;
        const std::string suffix = "_" + std::to_string(width) + "x" + std::to_string(height);
        SCOPED_TRACE(suffix);
        Start(width, height);
        if (HasFatalFailure())
            return;
        // With nothing asked for, the displayed screen draws nothing.
        Frames(0.1f);
        EXPECT_EQ(Check("tutorial_idle" + suffix, width, height), "");

        m_tutorial->ShowStep("evt_1_menu_1");
        Frames(0.6f);
        EXPECT_EQ(Check("tutorial_hero" + suffix, width, height), "");
        // The hero's popup has its own way of being dismissed; the dialog prompts below are closed
        // with HideTutorial.
        m_tutorial->CancelRufusPopup();

        // Both steps are asked for at once, but the second waits behind the first. The first image
        // shows the connecting prompt, and hiding that brings up the error for the second image
        // without another ShowStep.
        m_tutorial->ShowStep("Connecting");
        m_tutorial->ShowStep("ConnectionErrorDesc");
        Frames(0.25f);
        EXPECT_EQ(Check("tutorial_connecting" + suffix, width, height), "");
        m_tutorial->HideTutorial();
        Frames(0.1f);
        EXPECT_EQ(Check("tutorial_connection_error" + suffix, width, height), "");
        // The error has to be closed before the next step is asked for, or that step would wait
        // behind it as the error did.
        m_tutorial->HideTutorial();

        m_tutorial->ShowStep("MedalQuitDesc");
        Frames(0.1f);
        EXPECT_EQ(Check("tutorial_medal_quit" + suffix, width, height), "");
        // Start builds a new manager for the next size, so the old one is taken down here, in the
        // same order as in TearDown.
        m_tutorial.reset();
        m_manager->Destroy();
        m_manager.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
    }
}
// A text shrunk to fit its box steps its lines by less than its size unless the box lets it shrink
// to its height first: the prompts' wrapped lines must never run into each other.
TEST_F(TutorialGolden, EveryPromptsWrappedLinesStandAWholeLineApart)
{
    Start(480, 320);
    if (HasFatalFailure())
        return;
    const char* const prompts[] = {"thanks_video", "MedalQuitDesc", "ConnectionErrorDesc", "AccountUpdateDesc", "Connecting"};
    // Counts the texts that were really measured. The loop skips those on a single line, so
    // without this count the test could pass having compared nothing.
    int wrapped = 0;
    for (const char* prompt : prompts)
    {
        SCOPED_TRACE(prompt);
        m_tutorial->ShowStep(prompt);
        Frames(0.1f);
        for (const char* part : {"@Title", "@Text"})
        {
            // Joins into a path such as .Tutorial@Dialog@Title, looked up anew for each prompt.
            UIComponentPath path = UIComponentPath(".Tutorial@Dialog") + part;
            ComponentText* text = path.getText();
            ASSERT_NE(text, nullptr) << part;
            BakedStringBox* box = text->GetBakedStringBox();
            // Spacing between lines means something only from two lines up, and a disabled text is
            // not on show, so its box is not judged.
            if (!text->IsEnabled() || box == nullptr || box->GetLines().size() < 2)
                continue;
            ++wrapped;
            EXPECT_GE(box->GetCurrentVerticalSpacing(), box->GetCurrentFirstLineVerticalSpacing())
                << part << " on " << box->GetLines().size() << " lines";
        }
        // Closes this prompt and lets a few frames run, so the next one is shown at once and its
        // own texts are measured.
        m_tutorial->HideTutorial();
        Frames(0.1f);
    }
    // The thanks after a revive video is too long for one line of the title it takes the place of.
    EXPECT_GT(wrapped, 0);
}
} // namespace
