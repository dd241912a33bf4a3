// The host's dialogs drawn with their words in the game's face, over a frame of the game, at each
// of the three layouts, and compared with golden images. PLINTH_UPDATE_GOLDENS=1 records them.

#include "engine/shell/dialog_text_drawer.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/platform/linux/dialog_presenter.h"
#include "engine/render/display_manager.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/resources/font_interface.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
using namespace Plinth;
using Linux::DialogPresenter;
using Linux::DialogRequest;

constexpr unsigned c_contentMount = 0x7F11u;
constexpr unsigned c_faceMount = 0x7F12u;

// The content sources, whose shaders the content build copies as they are.
std::string ContentFolder()
{
    // Strips the file name and then two folders: "/src/engine/shell/x.cpp" becomes
    // "/src/engine/shell", then "/src", and the result is "/src/content/". It relies on the
    // compiler being given a path with a folder above engine.
    const std::string file(__FILE__);
    const std::string shell = file.substr(0, file.rfind('/'));
    return shell.substr(0, shell.rfind('/', shell.rfind('/') - 1)) + "/content/";
}

// Labels fill the buttons in the order given and the count grows with them, so {"No thanks", "Rate
// now"} gives indices 0 and 1 and a count of 2. The caller must not pass more labels than
// m_buttons holds.
DialogRequest Request(const char* title, const char* message, std::initializer_list<const char*> buttons)
{
    DialogRequest request;
    request.m_title = title;
    request.m_message = message;
    for (const char* label : buttons)
        request.m_buttons[request.m_buttonCount++] = label;
    return request;
}

// Present wants somewhere to send the answer, but these tests only look at the picture and the
// layout.
void Ignore(void*, int) {}

class DialogWords : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The game's face is the content's copy of a system font; a folder of one link stands in
        // for the content pack.
        char folder[] = "/tmp/plinth_dialog_face_XXXXXX";
        // A fatal assertion here would not say which tests it spoiled; an empty s_faceFolder is
        // left instead, and SetUp fails on it.
        if (mkdtemp(folder) == nullptr)
            return;
        s_faceFolder = folder;
        std::filesystem::create_directories(s_faceFolder + "/fontstruetype");
        std::filesystem::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                        s_faceFolder + "/" + DialogTextDrawer::c_face);
    }
    static void TearDownTestSuite()
    {
        if (!s_faceFolder.empty())
            std::filesystem::remove_all(s_faceFolder);
    }

    void SetUp() override
    {
        // The order below matters: the GL context comes first, then the two folders are mounted,
        // and only then are the shaders and the face, which are read from them, asked for.
        ASSERT_FALSE(s_faceFolder.empty());
        ASSERT_TRUE(Testing::ProgramContext(480, 320).IsValid()) << "no headless GL context";
        m_content = new FileSystem_Direct();
        m_content->Initialise(ContentFolder().c_str(), true);
        FileManager::GetInstance()->AddSystem(m_content, c_contentMount, 1);
        m_faces = new FileSystem_Direct();
        m_faces->Initialise((s_faceFolder + "/").c_str(), true);
        FileManager::GetInstance()->AddSystem(m_faces, c_faceMount, 1);
        DisplayManager::GetInstance()->Init(nullptr, "", false);
        ASSERT_NE(GLES2ShaderManager::GetInstance()->GetProgram(0), nullptr);
        FontInterface* fonts = FontInterface::GetInstance();
        // TearDown shuts the fonts down, so each test normally initialises them afresh; the check
        // covers fonts that are already up.
        if (!fonts->IsInitialized())
        {
            ASSERT_TRUE(fonts->Initialize(1.0f, 1.0f, TextureAtlasTextureMode_AL88));
        }
        Linux::SetDialogTextDrawer(&m_drawer);
    }

    void TearDown() override
    {
        // Takes back what DrawAndCompare presented under this same pointer, so no dialog still
        // refers to the fixture after it is gone.
        DialogPresenter::Get().Withdraw(this);
        // The drawer is a member of the fixture, so the presenter must let go of it before it is
        // destroyed.
        Linux::SetDialogTextDrawer(nullptr);
        // Before the mounts are removed, since the face was loaded through one of them.
        FontInterface::GetInstance()->Shutdown();
        FileManager::GetInstance()->RemoveSystem(m_faces);
        FileManager::GetInstance()->RemoveSystem(m_content);
    }

    // Draws the dialog over a frame of the game's colour at that layout (one pixel a point) and
    // compares it with testdata/dialogs/<name>_<width>x<height>.png.
    std::string DrawAndCompare(const DialogRequest& request, const std::string& name, int width, int height)
    {
        // Asks for the context at this layout's size and binds its frame buffer, because the size
        // changes from one call to the next within a test.
        RenderTestContext& context = Testing::ProgramContext(width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, context.GetFrameBuffer());
        glViewport(0, 0, width, height);
        glClearColor(0.16f, 0.30f, 0.24f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Whatever presenting writes to stderr is captured and dropped, which keeps it out of the
        // test's output.
        testing::internal::CaptureStderr();
        DialogPresenter::Get().Present(request, &Ignore, this);
        testing::internal::GetCapturedStderr();
        // Drawable and view are the same size, so the drawer's density works out as 1: a 17-point
        // title is baked at 17 and drawn unscaled.
        DialogPresenter::Get().Draw(width, height, static_cast<float>(width), static_cast<float>(height));
        Testing::FrameCheck check;
        check.width = width;
        check.height = height;
        check.subFolder = "dialogs/";
        check.updatable = true;
        // For example "one_button_480x320"; the output name passed below is the same with
        // "dialog_" in front.
        const std::string golden = name + "_" + std::to_string(width) + "x" + std::to_string(height);
        // An empty string means the frame matched; otherwise it is the text the test prints.
        return Testing::CompareWithGolden(__FILE__, golden, check, "dialog_" + golden);
    }

    static std::string s_faceFolder;
    Testing::RenderThreadScope m_renderThread;
    DialogTextDrawer m_drawer;
    FileSystem_Direct* m_content = nullptr;
    FileSystem_Direct* m_faces = nullptr;
};

std::string DialogWords::s_faceFolder;

TEST_F(DialogWords, OneTwoAndThreeButtonDialogsAtEveryLayout)
{
    const struct
    {
        const char* name;
        DialogRequest request;
    } dialogs[] = {
        {"one_button",
         Request("Connection lost", "The crypt cannot reach the server. Check your connection.", {"OK"})},
        {"two_buttons",
         Request("Love Grave Runner?", "Please rate it, it helps us a lot!", {"No thanks", "Rate now"})},
        {"three_buttons", Request("Unlock the catacombs", "Every level, no adverts, and the gold spade.",
                                  {"Cancel", "Restore purchases", "Buy for 0.99"})},
    };
    const int sizes[][2] = {{480, 320}, {568, 320}, {1024, 768}};
    for (const auto& dialog : dialogs)
    {
        // Nine goldens, three dialogs at three sizes. EXPECT is used so that one mismatch does not
        // hide the results of the others.
        for (const auto& size : sizes)
        {
            const std::string problem = DrawAndCompare(dialog.request, dialog.name, size[0], size[1]);
            EXPECT_TRUE(problem.empty())
                << dialog.name << " at " << size[0] << "x" << size[1] << ": " << problem;
        }
    }
}

TEST_F(DialogWords, LongMessageIsWrappedToThePanelAndCut)
{
    std::string message;
    // The sentence is 44 characters with its trailing space, so the message is 1760 characters
    // long, far more than a panel can show.
    for (int i = 0; i < 40; ++i)
        message += "The dead do not rest while the runner runs. ";
    const DialogRequest request = Request("A very long story", message.c_str(), {"Skip", "Read on"});
    const std::string problem = DrawAndCompare(request, "long_message", 480, 320);
    EXPECT_TRUE(problem.empty()) << problem;

    // Every line fits the panel, the panel fits the view, and the last line says there is more.
    const Linux::DialogLayout& layout = DialogPresenter::Get().GetLayout(480.0f, 320.0f);
    // Proves that wrapping took place; with only a few lines the checks below would say little.
    ASSERT_GT(layout.m_lines.size(), 4u);
    EXPECT_LE(layout.m_panel.m_y + layout.m_panel.m_height, 320.0f);
    const Linux::DialogTextLine* lastMessage = nullptr;
    for (const Linux::DialogTextLine& line : layout.m_lines)
    {
        // Measured with the same drawer that draws the words, so the check uses the real widths of
        // the face.
        EXPECT_LE(m_drawer.MeasureLine(line.m_text, line.m_style), layout.m_panel.m_width) << line.m_text;
        if (line.m_style == Linux::DialogTextStyle::Message)
        {
            // The line's bottom edge must not pass the buttons' top. A message line is 13 * 1.3 =
            // 16.9 points high, so one starting at 100 needs the buttons at 116.9 or lower.
            EXPECT_LE(line.m_top + m_drawer.GetLineHeight(line.m_style), layout.m_buttons[0].m_y)
                << line.m_text;
            // Overwritten on each message line, so after the loop it points at the last one, which
            // is where the cut must show.
            lastMessage = &line;
        }
    }
    ASSERT_NE(lastMessage, nullptr);
    // The ellipsis is a single character but three bytes in UTF-8, hence the last three bytes of
    // the text.
    EXPECT_EQ(lastMessage->m_text.substr(lastMessage->m_text.size() - 3), "\xE2\x80\xA6")
        << lastMessage->m_text;
}
} // namespace
