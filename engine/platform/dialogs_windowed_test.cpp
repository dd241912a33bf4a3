// The dialog queue in the windowed host, answered by SDL input events as the window would deliver
// them. It needs a display; CTest runs it under xvfb-run, and without a display it is skipped.

#include "engine/platform/dialog.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/dialog_presenter.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/platform/linux/host_events.h"
#include "engine/platform/linux/options.h"
#include "engine/platform/linux/view.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace Plinth;
using Linux::DialogPresenter;

namespace
{

bool HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

uint64_t CurrentFrame()
{
    return Linux::Application::GetShared()->GetFrameNumber();
}

// Button presses as "dialog:index@frame", the frame being the one whose events answered it.
struct Presses
{
    std::vector<std::string> m_log;

    struct Action
    {
        Presses* m_presses;
        const char* m_name;
        void operator()(int index) const
        {
            m_presses->m_log.push_back(std::string(m_name) + ":" + std::to_string(index) + "@" +
                                       std::to_string(CurrentFrame()));
        }
        bool operator==(const Action& other) const
        {
            return m_presses == other.m_presses && m_name == other.m_name;
        }
    };

    Delegate1<void, int> For(const char* name)
    {
        return Delegate1<void, int>(Action{this, name}, &Action::operator());
    }
};

const char* ShownTitle()
{
    return DialogPresenter::Get().IsPresenting() ? DialogPresenter::Get().GetPresented().m_title.c_str()
                                                 : "<none>";
}

void PushMouse(Uint32 type, float x, float y)
{
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION)
    {
        event.motion.x = static_cast<Sint32>(x);
        event.motion.y = static_cast<Sint32>(y);
        event.motion.state = SDL_BUTTON_LMASK;
    }
    else
    {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = static_cast<Sint32>(x);
        event.button.y = static_cast<Sint32>(y);
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushClick(float x, float y)
{
    PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    PushMouse(SDL_MOUSEBUTTONUP, x, y);
}

// A key going down and up, with the text a typed character brings along and, when it is held, one
// repeat that types it again.
void PushKey(SDL_Keycode key, const char* text, bool held = false)
{
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&down), 1) << SDL_GetError();
    if (text != nullptr)
    {
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        SDL_strlcpy(typed.text.text, text, sizeof(typed.text.text));
        ASSERT_EQ(SDL_PushEvent(&typed), 1) << SDL_GetError();
        if (held)
        {
            SDL_Event repeat = down;
            repeat.key.repeat = 1;
            ASSERT_EQ(SDL_PushEvent(&repeat), 1) << SDL_GetError();
            ASSERT_EQ(SDL_PushEvent(&typed), 1) << SDL_GetError();
        }
    }
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&up), 1) << SDL_GetError();
}

struct Point
{
    float m_x;
    float m_y;
};

// The app plays the game and the user at once: its Update queues the dialogs and then pushes,
// as SDL events, what the user does about the dialog on screen. Events pushed during one frame are
// polled at the start of the next.
class DialogApp : public Linux::IHostEvents
{
public:
    explicit DialogApp(Presses& presses) : m_presses(presses) {}

    // The life cycle
    bool DidFinishLaunching(Linux::Application& application, const Linux::LaunchOptions&) override
    {
        m_headless = application.IsHeadless();
        return true;
    }

    // The frame
    void ViewDidLoad(Linux::View& view) override
    {
        m_view = &view;
        m_hasContext = view.CreateContext();
    }
    void Update() override
    {
        const uint64_t frame = CurrentFrame();
        if (frame == 1)
        {
            DialogManager* manager = DialogManager::GetInstance();
            manager->NewDialogWithText("Save", "Keep the run?", "No", m_presses.For("save"), "Yes",
                                       m_presses.For("save"), true);
            manager->NewDialogWithText("Rate", "Like it?", "Never", m_presses.For("rate"), "Later",
                                       m_presses.For("rate"), "Now", m_presses.For("rate"), true);
            manager->NewDialogWithText("Bye", "Leaving", "Stay", m_presses.For("bye"), "Leave",
                                       m_presses.For("bye"), true);
        }
        m_shown.push_back(ShownTitle());

        if (frame == 1)
        {
            // "Save": a click on "Yes".
            PushClick(ButtonCentre(2, 1).m_x, ButtonCentre(2, 1).m_y);
        }
        else if (frame == 2)
        {
            // "Rate": a click on the panel away from the buttons, and a press that slides from
            // "Never" to "Later", answer nothing and reach nobody; then Escape presses the first
            // button added, not the last.
            const Linux::DialogRect& panel = Layout(3).m_panel;
            PushClick(panel.m_x + 2.0f, panel.m_y + 2.0f);
            PushMouse(SDL_MOUSEBUTTONDOWN, ButtonCentre(3, 0).m_x, ButtonCentre(3, 0).m_y);
            PushMouse(SDL_MOUSEMOTION, ButtonCentre(3, 1).m_x, ButtonCentre(3, 1).m_y);
            PushMouse(SDL_MOUSEBUTTONUP, ButtonCentre(3, 1).m_x, ButtonCentre(3, 1).m_y);
            PushKey(SDLK_ESCAPE, nullptr);
        }
        else if (frame == 3)
        {
            // "Bye": "2", held long enough to repeat, presses "Leave". That press empties the
            // queue, yet its text, its repeat and its release are still the dialog's.
            PushKey(SDLK_2, "2", true);
        }
        else if (frame == 4)
        {
            // Nothing is on screen: the same key and a click reach the game again.
            PushKey(SDLK_2, "2");
            PushClick(ButtonCentre(2, 1).m_x, ButtonCentre(2, 1).m_y);
        }
    }
    void Draw() override
    {
        if (!m_hasContext)
            return;
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void Touches(const Linux::Touch* touches, unsigned int count) override
    {
        static const char* const c_phases[] = {"Began", "Moved", "Stationary", "Ended", "Cancelled"};
        for (unsigned int i = 0; i < count; ++i)
            m_game.push_back(std::string("Touch ") + c_phases[touches[i].m_phase] + "@" +
                             std::to_string(CurrentFrame()));
    }
    bool IsPaused() const override { return false; }

    // Typing
    void OnKey(const Linux::KeyEvent& event) override
    {
        m_game.push_back(std::string("Key ") + (event.m_down ? "down " : "up ") +
                         std::to_string(event.m_keyCode) + "@" + std::to_string(CurrentFrame()));
    }
    void OnText(const char* utf8) override
    {
        m_game.push_back(std::string("Text ") + utf8 + "@" + std::to_string(CurrentFrame()));
    }

    Linux::DialogLayout Layout(int buttons) const
    {
        return Linux::LayoutDialog(buttons, m_view->GetBoundsWidth(), m_view->GetBoundsHeight());
    }
    Point ButtonCentre(int buttons, int index) const
    {
        const Linux::DialogRect& b = Layout(buttons).m_buttons[index];
        return Point{b.m_x + b.m_width * 0.5f, b.m_y + b.m_height * 0.5f};
    }

    std::vector<std::string> m_shown; // the dialog on screen at each frame's Update
    std::vector<std::string> m_game;  // the input that reached the game
    Linux::View* m_view = nullptr;
    bool m_headless = true;
    bool m_hasContext = false;

private:
    Presses& m_presses;
};

TEST(DialogsWindowed, ClicksAndKeysAnswerQueuedDialogsInOrder)
{
    if (!HasDisplay())
        GTEST_SKIP() << "no display; CTest runs this under xvfb-run";

    char folder[] = "/tmp/plinth_dialogs_windowed_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Linux::Options options;
    options.m_frameLimit = 6;
    options.m_documentsPath = std::string(folder) + "/documents";
    options.m_cachesPath = std::string(folder) + "/caches";
    // Frame 1 shows "Save" over the game's black frame.
    options.m_saveFrames.push_back(Linux::FrameSave{1, std::string(folder) + "/frame1.png"});
    Presses presses;
    DialogApp app(presses);
    testing::internal::CaptureStderr();
    const int result = Linux::RunApplication(options, app);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, 0) << log;
    ASSERT_FALSE(app.m_headless) << log;
    ASSERT_TRUE(app.m_hasContext) << log;

    EXPECT_EQ(presses.m_log, (std::vector<std::string>{"save:1@2", "rate:0@3", "bye:1@4"}));
    EXPECT_EQ(app.m_shown, (std::vector<std::string>{"<none>", "Save", "Rate", "Bye", "<none>", "<none>"}));
    EXPECT_EQ(app.m_game, (std::vector<std::string>{"Key down 50@5", "Text 2@5", "Key up 50@5",
                                                    "Touch Began@5", "Touch Ended@5"}))
        << "no click, key or text meant for a dialog reaches the game";
    EXPECT_EQ(DialogManager::GetInstance()->GetDialogCount(), 0);
    EXPECT_FALSE(DialogPresenter::Get().IsPresenting());

    // Each dialog is logged once, in queue order.
    const size_t save = log.find("dialog \"Save\": \"Keep the run?\" buttons 0=\"No\" 1=\"Yes\"\n");
    const size_t rate = log.find("dialog \"Rate\": \"Like it?\" buttons 0=\"Never\" 1=\"Later\" 2=\"Now\"\n");
    const size_t bye = log.find("dialog \"Bye\": \"Leaving\" buttons 0=\"Stay\" 1=\"Leave\"\n");
    ASSERT_NE(save, std::string::npos) << log;
    ASSERT_NE(rate, std::string::npos) << log;
    ASSERT_NE(bye, std::string::npos) << log;
    EXPECT_LT(save, rate);
    EXPECT_LT(rate, bye);
    EXPECT_EQ(log.find("dialog \"Save\"", save + 1), std::string::npos) << "shown once";

    // The click landed where the window drew the button it answered.
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Linux::ReadPngRGBA(std::string(folder) + "/frame1.png", rgba, width, height));
    std::filesystem::remove_all(folder);
    const float scaleX = static_cast<float>(width) / app.m_view->GetBoundsWidth();
    const float scaleY = static_cast<float>(height) / app.m_view->GetBoundsHeight();
    auto pixel = [&](Point at)
    {
        const size_t x = static_cast<size_t>(at.m_x * scaleX);
        const size_t y = static_cast<size_t>(at.m_y * scaleY);
        const uint8_t* p = &rgba[(y * static_cast<size_t>(width) + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(Point{1.0f, 1.0f}), (std::vector<int>{0, 0, 0}))
        << "outside the panel the game's frame stays";
    const std::vector<int> yes = pixel(app.ButtonCentre(2, 1));
    const std::vector<int> no = pixel(app.ButtonCentre(2, 0));
    EXPECT_NEAR(yes[0], 51, 2);
    EXPECT_NEAR(yes[1], 115, 2);
    EXPECT_NEAR(yes[2], 204, 2);
    EXPECT_NEAR(no[0], 115, 2);
    EXPECT_NEAR(no[1], 115, 2);
    EXPECT_NEAR(no[2], 128, 2);
}

} // namespace
