#include "engine/shell/plinth_host_events.h"

#include "engine/platform/app_events.h"
#include "engine/platform/keyboard.h"
#include "engine/shell/plinth_app_delegate.h"
#include "engine/shell/plinth_view_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

int g_memoryWarnings = 0;

void CountMemoryWarning(int)
{
    ++g_memoryWarnings;
}

// The edits the keyboard reports to the one field there is.
std::vector<std::string> g_edits;

Plinth::TextInputField* TheField()
{
    static int s_field = 0;
    return reinterpret_cast<Plinth::TextInputField*>(&s_field);
}

// What the shell receives from the host beyond the delegate's and the controller's own calls: the
// typing, which has no object of the shell to go to, and the memory warning, which two objects
// could each raise.
TEST(PlinthHostEvents, TypingEditsTheActiveFieldAndAMemoryWarningIsRaisedOnce)
{
    PlinthAppDelegate delegate;
    PlinthViewController controller;
    // The delegate reaches the controller, as in a running game.
    controller.awakeFromNib();
    ASSERT_EQ(delegate.viewController(), &controller);
    PlinthHostEvents events(delegate, controller);

    Plinth::AppEvents::GetInstance()->OnMemoryWarning.Add(&CountMemoryWarning);
    events.DidReceiveMemoryWarning();
    Plinth::AppEvents::GetInstance()->OnMemoryWarning.Remove(&CountMemoryWarning);
    EXPECT_EQ(g_memoryWarnings, 1);

    Plinth::TextInputFieldHooks hooks;
    hooks.KeyboardUpdate = [](Plinth::TextInputField*, const std::string& text, int, int, int, int)
    { g_edits.push_back(text); };
    Plinth::SetTextInputFieldHooks(hooks);
    // Typing before any field is active is dropped, not typed later.
    events.OnText("early");
    Plinth::Keyboard::GetInstance()->SetActiveField(TheField());
    events.OnText("hi");
    events.OnKey(Plinth::Linux::KeyEvent{true, false, 8, 0});
    Plinth::Keyboard::GetInstance()->SetActiveField(nullptr);
    events.OnText("late");
    Plinth::SetTextInputFieldHooks(Plinth::TextInputFieldHooks());
    EXPECT_EQ(g_edits, (std::vector<std::string>{"hi", "h"}));
}

} // namespace
